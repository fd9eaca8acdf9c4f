// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/Localization.h"
#include "core/system/ToolRunner.h"
#include "core/system/Log.h"
#include "core/jobs/RawWriter.h"
#include "platform/DescriptorPassing.h"
#include "platform/ChildProcess.h"
#include "platform/Locations.h"
#include "platform/RawDevice.h"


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

RawWriter::AuthResult RawWriter::authorize(const QString& devicePath, const QString& prompt) {
  AuthResult result = platform::requestAuthorization(QStringLiteral("sys.openfile.readwrite.") + devicePath, prompt);
  if (result.kind != AuthResult::Kind::failed || result.status == 0) return result;
  log(QStringLiteral("pkcheck %1: %2").arg(result.status).arg(result.diagnostic));
  // polkit's exit statuses: 1 not allowed, 2 nobody to ask (no agent), 126
  // polkit not reached (its service isn't running), 127 the check itself
  // failed (most often: the action's policy isn't installed).
  switch (result.status) {
    case 1: result.message = L("You aren't allowed to write USB sticks on this computer. Ask its administrator."); break;
    case 2:
      result.message = L("Quorvel couldn't ask for your password: no authentication agent is running. Start Quorvel from your desktop session.");
      break;
    case 126:
      result.message = L("Quorvel couldn't ask for your password: polkit isn't running on this computer. Install or start polkit, then try again.");
      break;
    case 127:
      result.message = L("Quorvel couldn't ask for your password: its polkit policy isn't installed. Install Quorvel under /usr.");
      break;
    default: break;
  }
  return result;
}

RawWriter::OpenResult RawWriter::authOpen(const QString& devicePath, const platform::Authorization::ExternalForm& ext,
                                          const std::function<void()>& meanwhile) {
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
  // The tool's standard output is its end of the socket; the pipe carries its standard error.
  const auto tool = platform::ChildProcess::start(program, arguments, {.standardOutput = sockets.tools, .writableInput = true});
  if (!tool) return {OpenResult::Kind::failed, -1, QStringLiteral("authopen didn't start")};
  ::close(sockets.tools);
  sockets.tools = -1;
  if (meanwhile) meanwhile();
  tool->writeInputAndClose(QByteArray(reinterpret_cast<const char*>(ext.data()), static_cast<qsizetype>(ext.size())));

  const int descriptor = platform::receiveDescriptor(sockets.ours);
  ::close(sockets.ours);
  sockets.ours = -1;
  QByteArray errors;
  for (QByteArray chunk = tool->readChunk(); !chunk.isEmpty(); chunk = tool->readChunk()) errors += chunk;
  const int status = tool->wait();
  if (descriptor >= 0) return {OpenResult::Kind::opened, descriptor, {}};

  const QString errorText = QString::fromUtf8(errors);
  log(QStringLiteral("authopen ") + QString::number(status) + QStringLiteral(": ") + errorText);
  QString message = L("macOS didn't allow writing to the USB stick.");
  const QString trimmed = errorText.trimmed();
  if (!errorText.isEmpty()) message += QStringLiteral(" (") + trimmed + u')';
  return {OpenResult::Kind::failed, -1, message};
}

RawWriter::OpenedStick RawWriter::openStick(const UsbDisk& disk, const std::function<bool()>& stopped) {
  const QString devicePath = QStringLiteral("/dev/r") + disk.id;
  const AuthResult consent = authorize(devicePath, fill(L("Quorvel needs your Mac password to write to “%@”."), {disk.name}));
  if (consent.kind == AuthResult::Kind::failed) return JobEvent::failed(consent.message);
  if (consent.kind == AuthResult::Kind::cancelled) return JobEvent::cancelledPassword();
  if (stopped()) return JobEvent::failed(L("Stopped. Nothing was written."));

  const QString diskTool = platform::locations().diskTool;
  // The open tool waits for the form until the stick's volumes are unmounted.
  const OpenResult opened = authOpen(devicePath, consent.authorization->externalForm(), [&diskTool, &disk] {
    ToolOutput unmount = runTool(diskTool, {QStringLiteral("unmountDisk"), disk.id});
    if (unmount.code != 0) unmount = runTool(diskTool, {QStringLiteral("unmountDisk"), QStringLiteral("force"), disk.id});
    log(QStringLiteral("unmountDisk ") + QString::number(unmount.code) + QStringLiteral(": ") + unmount.text().trimmed());
  });
  if (opened.kind == OpenResult::Kind::failed) {
    runTool(diskTool, {QStringLiteral("mountDisk"), disk.id});
    return JobEvent::failed(opened.message);
  }
  auto device = std::make_unique<FileDescriptor>(opened.descriptor);
  platform::bypassCache(device->get());
  return device;
}

}  // namespace quorvel
