// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace quorvel::platform {

// An administrator's consent to open what a job needs opened for it: its
// claim's lock file, and the raw device where it writes that. Owns the
// platform's authorization reference and frees it when the last holder lets go.
class Authorization {
public:
  using ExternalForm = std::array<unsigned char, 32>;

  Authorization(void* reference, const ExternalForm& externalForm);
  ~Authorization();
  Authorization(const Authorization&) = delete;
  Authorization& operator=(const Authorization&) = delete;

  // The 32 bytes that stand for this consent across processes.
  const ExternalForm& externalForm() const { return externalForm_; }

private:
  void* reference_;  // AuthorizationRef on macOS; unused on Linux
  ExternalForm externalForm_;
};

// The three ways asking for consent can end.
struct AuthorizationResult {
  enum class Kind { authorized, failed, cancelled };

  Kind kind = Kind::failed;
  std::shared_ptr<Authorization> authorization;  // with `authorized`
  QString message;                               // with `failed`, used unchanged
  int status = 0;                                // with `failed`: the consent tool's exit status, when one ran
  QString diagnostic;                            // with `failed`: what that tool said, for the log

  static AuthorizationResult authorized(std::shared_ptr<Authorization> authorization) {
    return {Kind::authorized, std::move(authorization), {}, 0, {}};
  }
  static AuthorizationResult failed(const QString& message) { return {Kind::failed, nullptr, message, 0, {}}; }
  static AuthorizationResult cancelled() { return {Kind::cancelled, nullptr, {}, 0, {}}; }
};

// Asks for all of `rightNames` at once, one dialog (sys.openfile.readwrite. +
// device path, sys.openfile.readwritecreate. + claim file), showing `prompt`
// where the platform's dialog can (polkit shows its policy's own, translated
// message, and asks for Quorvel's one action). Blocks while the dialog is up.
AuthorizationResult requestAuthorization(const QStringList& rightNames, const QString& prompt);

// Replaces the platform's consent dialog for the whole process (tests only);
// an empty function restores it.
using ConsentProvider = std::function<AuthorizationResult(const QStringList& rightNames, const QString& prompt)>;
void installConsentProvider(ConsentProvider provider);

// Whether the consent to write asks the user for a password: not where
// Quorvel already runs as the administrator (root on Linux).
bool consentAsksPassword();

// How the privileged-open tool is started: on Linux through pkexec unless
// this process already runs as root. Returns program and leading arguments.
std::pair<QString, QStringList> privilegedLaunch(const QString& tool);

}  // namespace quorvel::platform
