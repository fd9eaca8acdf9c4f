// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Authorization.h"
#include "platform/linux/Polkit.h"
#include "platform/ChildProcess.h"

#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace quorvel::platform {

namespace {

// Quorvel's own polkit action, declared in helpers/linux/authopen/org.quorvel.Quorvel.policy.in.
constexpr auto writeAction = "org.quorvel.Quorvel.write-disk";

// "pid,start-time,uid": polkit's race-free way to name this process.
QString processSubject() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  QString startTime;
  // If the file can't be opened, the start time stays empty and the subject comes out as
  // "pid,,uid".
  if (stat.open(QIODevice::ReadOnly)) {
    const QByteArray line = stat.readAll();
    // Fields after the command name, which sits in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // The list begins at field 3, since the split starts past the last parenthesis and its blank:
    // index 19 is field 3 + 19 = 22. A shorter line gives an empty start time.
    startTime = QString::fromLatin1(fields.value(19));  // field 22 overall
  }
  return QStringLiteral("%1,%2,%3").arg(getpid()).arg(startTime).arg(getuid());
}

}  // namespace

Authorization::Authorization(void* reference, const ExternalForm& externalForm)
    : reference_(reference), externalForm_(externalForm) {}

// Nothing to free: the objects made in this file hold a null reference.
Authorization::~Authorization() = default;

// The right names and the prompt go unused: pkcheck is asked about the one fixed action instead.
AuthorizationResult systemAuthorization(const QStringList&, const QString&) {
  // Root needs nobody's consent.
  if (geteuid() == 0) return AuthorizationResult::authorized(std::make_shared<Authorization>(nullptr, Authorization::ExternalForm{}));
  return polkitAuthorization(QStringLiteral("/usr/bin/pkcheck"));
}

AuthorizationResult polkitAuthorization(const QString& program) {
  const auto pkcheck = ChildProcess::start(program, {QStringLiteral("--action-id"), QString::fromLatin1(writeAction),
                                                     QStringLiteral("--process"), processSubject(),
                                                     QStringLiteral("--allow-user-interaction")});
  if (!pkcheck) return AuthorizationResult::failed(QStringLiteral("AuthorizationCreate failed"));
  QByteArray said;
  // Read up to the first empty chunk before waiting, since a child blocked on a full pipe would
  // never exit.
  for (QByteArray chunk = pkcheck->readChunk(); !chunk.isEmpty(); chunk = pkcheck->readChunk()) said += chunk;
  const int raw = pkcheck->wait();
  // A raw 137 becomes -1, which matches neither case below and is reported as "Authorization
  // failed (-1)".
  const int status = raw >= 128 ? -1 : raw;  // ended by a signal
  if (status == 0) return AuthorizationResult::authorized(std::make_shared<Authorization>(nullptr, Authorization::ExternalForm{}));
  if (status == 3) return AuthorizationResult::cancelled();  // the user dismissed the dialog
  AuthorizationResult refusal = AuthorizationResult::failed(QStringLiteral("Authorization failed (%1)").arg(status));
  refusal.status = status;
  // Only the last 2000 bytes are kept, so a long output loses its beginning.
  refusal.diagnostic = QString::fromUtf8(said.right(2000)).trimmed();
  return refusal;
}

// Must agree with the root shortcut in systemAuthorization, which asks nothing.
bool consentAsksPassword() { return geteuid() != 0; }

// Program first, then its leading arguments: for a user the tool becomes pkexec's first argument,
// so the tool's own arguments have to follow it.
std::pair<QString, QStringList> privilegedLaunch(const QString& tool) {
  if (geteuid() == 0) return {tool, {}};
  return {QStringLiteral("/usr/bin/pkexec"), {tool}};
}

}  // namespace quorvel::platform
