/*
 * Gets a read-write descriptor for a device from the system's authopen tool. authorize asks for
 * the right to open that one path; the external form of the resulting authorization then goes to
 * authOpen, which starts the tool, hands it the form on standard input and receives the open
 * descriptor over a socket that serves as the tool's standard output. On success the caller owns
 * the descriptor and must close it; on failure it gets -1 and a message.
 */
#include "core/Localization.h"
#include "core/Log.h"
#include "core/Writer.h"
#include "platform/DescriptorPassing.h"
#include "platform/Locations.h"

#include <QProcess>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Both ends of a local socket pair, closed on every way out.
struct SocketPair {
  int ours = -1;
  int tools = -1;
  ~SocketPair() {
    if (ours >= 0) ::close(ours);
    if (tools >= 0) ::close(tools);
  }
};

}  // namespace

Writer::AuthResult Writer::authorize(const QString& devicePath, const QString& prompt) {
  return platform::requestAuthorization(QStringLiteral("sys.openfile.readwrite.") + devicePath, prompt);
}

Writer::OpenResult Writer::authOpen(const QString& devicePath, const platform::Authorization::ExternalForm& ext) {
  SocketPair sockets;
  int ends[2];
#if defined(SOCK_CLOEXEC)
  const int type = SOCK_STREAM | SOCK_CLOEXEC;
#else
  const int type = SOCK_STREAM;
#endif
  if (::socketpair(AF_UNIX, type, 0, ends) != 0)
    return {OpenResult::Kind::failed, -1, QStringLiteral("socketpair failed")};
  // Neither end may leak into other children; the tool gets its end as stdout.
  ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  sockets.ours = ends[0];
  sockets.tools = ends[1];

  auto [program, arguments] = platform::privilegedLaunch(platform::locations().authopen);
  arguments << QStringLiteral("-stdoutpipe") << QStringLiteral("-extauth") << QStringLiteral("-o")
            << QStringLiteral("2") << devicePath;
  QProcess tool;
  tool.setProcessChannelMode(QProcess::SeparateChannels);
  // The tool's standard output is its end of the socket.
  const int toolEnd = sockets.tools;
  // Runs in the child before the tool starts. The copy dup2 makes doesn't inherit close-on-exec,
  // so it survives into the tool while the original end closes.
  tool.setChildProcessModifier([toolEnd] { ::dup2(toolEnd, STDOUT_FILENO); });
  tool.start(program, arguments);
  if (!tool.waitForStarted(-1)) return {OpenResult::Kind::failed, -1, QStringLiteral("authopen didn't start")};
  ::close(sockets.tools);
  // With this process's copy gone, the wait for the descriptor can end when the tool exits without
  // sending one. The -1 keeps the destructor from closing the same number twice.
  sockets.tools = -1;

  tool.write(reinterpret_cast<const char*>(ext.data()), static_cast<qint64>(ext.size()));
  tool.waitForBytesWritten(-1);
  tool.closeWriteChannel();

  const int descriptor = platform::receiveDescriptor(sockets.ours);
  ::close(sockets.ours);
  sockets.ours = -1;
  tool.waitForFinished(-1);
  if (descriptor >= 0) return {OpenResult::Kind::opened, descriptor, {}};

  const QString errorText = QString::fromUtf8(tool.readAllStandardError());
  // A tool that crashed has no usable exit code, so -1 is logged.
  const int status = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
  log(QStringLiteral("authopen ") + QString::number(status) + QStringLiteral(": ") + errorText);
  QString message = L("macOS didn't allow writing to the USB stick.");
  const QString trimmed = errorText.trimmed();
  if (!errorText.isEmpty()) message += QStringLiteral(" (") + trimmed + u')';
  return {OpenResult::Kind::failed, -1, message};
}

}  // namespace quorvel
