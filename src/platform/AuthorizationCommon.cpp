// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Authorization.h"

#include <mutex>

namespace quorvel::platform {

namespace {
// Routes a consent request to the installed provider, or to the platform's own dialog when there
// is none; the mutex guards that shared provider.
std::mutex providerMutex;
ConsentProvider installedProvider;
}  // namespace

AuthorizationResult systemAuthorization(const QStringList& rightNames, const QString& prompt);

void installConsentProvider(ConsentProvider provider) {
  std::lock_guard lock(providerMutex);
  installedProvider = std::move(provider);
}

AuthorizationResult requestAuthorization(const QStringList& rightNames, const QString& prompt) {
  // Copied under the lock but called after its release, so a blocking provider can't hold up
  // installConsentProvider, or deadlock by calling it itself.
  ConsentProvider provider;
  {
    std::lock_guard lock(providerMutex);
    provider = installedProvider;
  }
  return provider ? provider(rightNames, prompt) : systemAuthorization(rightNames, prompt);
}

}  // namespace quorvel::platform
