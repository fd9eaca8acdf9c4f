// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Authorization.h"

#include <mutex>

namespace quorvel::platform {

namespace {
std::mutex providerMutex;
ConsentProvider installedProvider;
}  // namespace

AuthorizationResult systemAuthorization(const QString& rightName, const QString& prompt);

void installConsentProvider(ConsentProvider provider) {
  std::lock_guard lock(providerMutex);
  installedProvider = std::move(provider);
}

AuthorizationResult requestAuthorization(const QString& rightName, const QString& prompt) {
  ConsentProvider provider;
  {
    std::lock_guard lock(providerMutex);
    // The provider is copied under the lock but called after it is released: consent can block for
    // as long as a dialog is up, and a provider that calls installConsentProvider itself would
    // otherwise deadlock.
    provider = installedProvider;
  }
  return provider ? provider(rightName, prompt) : systemAuthorization(rightName, prompt);
}

}  // namespace quorvel::platform
