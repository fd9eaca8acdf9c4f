// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Authorization.h"

#include <QStringList>

#include <Security/Authorization.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace quorvel::platform {

// Gets consent from macOS Authorization Services and wraps it in an object that owns the system's
// reference. systemAuthorization creates a reference without rights, asks for them all on it, then
// exports it as bytes. Only when all three steps succeed does the reference pass to an
// Authorization, whose destructor frees it; the failing exits after creation free it themselves.
Authorization::Authorization(void* reference, const ExternalForm& externalForm)
    : reference_(reference), externalForm_(externalForm) {}

Authorization::~Authorization() {
  if (reference_) AuthorizationFree(static_cast<AuthorizationRef>(reference_), kAuthorizationFlagDefaults);
}

AuthorizationResult systemAuthorization(const QStringList& rightNames, const QString& prompt) {
  AuthorizationRef reference = nullptr;
  OSStatus status = AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &reference);
  if (status != errAuthorizationSuccess || !reference)
    return AuthorizationResult::failed(QStringLiteral("AuthorizationCreate failed"));

  // All rights in one request: one dialog for the claim and the raw device.
  std::vector<QByteArray> names;  // NUL-terminated by QByteArray
  for (const QString& name : rightNames) names.push_back(name.toUtf8());
  std::vector<AuthorizationItem> items;
  // The items borrow their name pointers, so the names must stay alive and unchanged until
  // AuthorizationCopyRights returns; the same goes for the prompt's bytes.
  for (const QByteArray& name : names) items.push_back(AuthorizationItem{name.constData(), 0, nullptr, 0});
  AuthorizationRights rights{static_cast<UInt32>(items.size()), items.data()};
  QByteArray promptBytes = prompt.toUtf8();
  AuthorizationItem promptItem{kAuthorizationEnvironmentPrompt, static_cast<size_t>(promptBytes.size()),
                               promptBytes.data(), 0};
  AuthorizationEnvironment environment{1, &promptItem};
  // Without the interaction flag a right that needs a password would be refused instead of
  // bringing up the dialog.
  const AuthorizationFlags flags =
      kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights | kAuthorizationFlagPreAuthorize;
  status = AuthorizationCopyRights(reference, &rights, &environment, flags, nullptr);
  // Kept apart from the other errors, so that a dismissed dialog is reported as cancelled and not
  // as a failure.
  if (status == errAuthorizationCanceled) {
    AuthorizationFree(reference, kAuthorizationFlagDefaults);
    return AuthorizationResult::cancelled();
  }
  if (status != errAuthorizationSuccess) {
    AuthorizationFree(reference, kAuthorizationFlagDefaults);
    return AuthorizationResult::failed(QStringLiteral("Authorization failed (%1)").arg(status));
  }
  AuthorizationExternalForm external;
  if (AuthorizationMakeExternalForm(reference, &external) != errAuthorizationSuccess) {
    AuthorizationFree(reference, kAuthorizationFlagDefaults);
    return AuthorizationResult::failed(QStringLiteral("AuthorizationMakeExternalForm failed"));
  }
  Authorization::ExternalForm form;
  // The form has to be at least as long as the system's byte array, since std::copy checks no
  // bounds.
  std::copy(std::begin(external.bytes), std::end(external.bytes), form.begin());
  return AuthorizationResult::authorized(std::make_shared<Authorization>(reference, form));
}

bool consentAsksPassword() { return true; }

// The tool starts directly, with no wrapper program and no leading arguments.
std::pair<QString, QStringList> privilegedLaunch(const QString& tool) { return {tool, {}}; }

}  // namespace quorvel::platform
