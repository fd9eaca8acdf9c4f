// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/system/ToolRunner.h"
#include "core/system/Log.h"
#include "core/jobs/StickAccess.h"
#include "platform/DescriptorPassing.h"
#include "platform/ChildProcess.h"
#include "platform/DiskClaimTarget.h"
#include "platform/Locations.h"
#include "platform/RawDevice.h"


#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Both ends of a local socket pair, closed on every way out.
struct SocketPair {
  // -1 means no descriptor is held. Code that closes an end early must set it back to -1, or the
  // destructor closes the number a second time, by when it may belong to another open file.
  int ours = -1;
  int tools = -1;
  ~SocketPair() {
    if (ours >= 0) ::close(ours);
    if (tools >= 0) ::close(tools);
  }
};

}  // namespace

namespace StickAccess {

// Pairs with the O_RDWR | O_CREAT that openClaim passes to the tool; change one and the other has
// to follow.
QString claimRight(const QString& claimPath) { return QStringLiteral("sys.openfile.readwritecreate.") + claimPath; }

// Pairs with the plain O_RDWR that `open` passes: a device node is opened, not created.
QString deviceRight(const QString& devicePath) { return QStringLiteral("sys.openfile.readwrite.") + devicePath; }

Consent authorize(const QStringList& rightNames, const QString& prompt) {
  using Kind = platform::AuthorizationResult::Kind;
  const platform::AuthorizationResult result = platform::requestAuthorization(rightNames, prompt);
  if (result.kind == Kind::authorized) return result.authorization;
  // The empty optional stands for a dismissed dialog, which `claim` turns into a cancelled
  // password rather than a failure.
  if (result.kind == Kind::cancelled) return std::nullopt;
  if (result.status != 0) log(QStringLiteral("pkcheck %1: %2").arg(result.status).arg(result.diagnostic));
  // polkit's exit statuses: 1 not allowed, 2 nobody to ask (no agent), 126
  // polkit not reached (its service isn't running), 127 the check itself
  // failed (most often: the action's policy isn't installed).
  switch (result.status) {
    case 1: return JobFailure::of(JobFailure::Kind::notAllowed);
    case 2: return JobFailure::of(JobFailure::Kind::noAgent);
    case 126: return JobFailure::of(JobFailure::Kind::noPolkit);
    case 127: return JobFailure::of(JobFailure::Kind::noPolicy);
    // Also taken for status 0, which the line above doesn't log; the result's message goes into
    // the failure instead.
    default: return JobFailure::of(JobFailure::Kind::consentFailed, result.message);
  }
}

namespace {

// Runs the privileged-open tool with `toolArguments` (its open mode and the
// path), hands it the form, and takes the descriptor it passes back.
Opened openThroughTool(const QStringList& toolArguments, const platform::Authorization::ExternalForm& form,
                       const std::function<void()>& meanwhile) {
  const auto failed = [](const QString& detail) { return JobFailure::of(JobFailure::Kind::openRefused, detail); };
  SocketPair sockets;
  int ends[2];
#if defined(SOCK_CLOEXEC)
  const int type = SOCK_STREAM | SOCK_CLOEXEC;
#else
  const int type = SOCK_STREAM;
#endif
  // A UNIX socket pair rather than a pipe, because an open descriptor can be passed to another
  // process over such a socket but not through an ordinary pipe.
  if (::socketpair(AF_UNIX, type, 0, ends) != 0) return failed(QStringLiteral("socketpair failed"));
  // Neither end may leak into other children; the tool gets its end as stdout.
  ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  // From here the struct owns both ends, so the returns below need no closing of their own.
  sockets.ours = ends[0];
  sockets.tools = ends[1];

  auto [program, arguments] = platform::privilegedLaunch(platform::locations().authopen);
  arguments << QStringLiteral("-stdoutpipe") << QStringLiteral("-extauth") << toolArguments;
  // The tool's standard output is its end of the socket; the pipe carries its standard error.
  const auto tool = platform::ChildProcess::start(program, arguments, {.standardOutput = sockets.tools, .writableInput = true});
  // Returning here closes both ends through the struct.
  if (!tool) return failed(QStringLiteral("authopen didn't start"));
  ::close(sockets.tools);
  // Our copy of the tool's end has to be closed before the receive below: while this process kept
  // it open, a tool that exits without sending a descriptor would give no end of file, and the
  // receive could wait for good.
  sockets.tools = -1;
  // The tool is running but has no form yet, so whatever runs here is finished before the tool can
  // be authorized to open the path.
  if (meanwhile) meanwhile();
  // The form goes over as raw bytes, and closing the input marks its end.
  tool->writeInputAndClose(QByteArray(reinterpret_cast<const char*>(form.data()), static_cast<qsizetype>(form.size())));

  const int descriptor = platform::receiveDescriptor(sockets.ours);
  ::close(sockets.ours);
  sockets.ours = -1;
  QByteArray errors;
  // Standard error is drained to its end before the wait; otherwise a tool with more to say than
  // the pipe holds would block on writing while this side waits for its exit.
  for (QByteArray chunk = tool->readChunk(); !chunk.isEmpty(); chunk = tool->readChunk()) errors += chunk;
  const int status = tool->wait();
  // The descriptor decides, not the exit status: once one has arrived the open succeeded, and the
  // status and error text are dropped.
  if (descriptor >= 0) return std::make_unique<FileDescriptor>(descriptor);

  const QString errorText = QString::fromUtf8(errors);
  log(QStringLiteral("authopen ") + QString::number(status) + QStringLiteral(": ") + errorText);
  return failed(errorText.trimmed());
}

}  // namespace

Opened open(const QString& devicePath, const platform::Authorization::ExternalForm& form,
            const std::function<void()>& meanwhile) {
  // O_RDWR is 2 on macOS and Linux, so the tool is run with "-o 2" and the device path.
  return openThroughTool({QStringLiteral("-o"), QString::number(O_RDWR), devicePath}, form, meanwhile);
}

Opened openClaim(const QString& claimPath, const platform::Authorization::ExternalForm& form) {
  // The open mode in decimal, as open(2) takes it here; the file the administrator's alone.
  return openThroughTool({QStringLiteral("-o"), QString::number(O_RDWR | O_CREAT), QStringLiteral("-m"),
                          QStringLiteral("0600"), claimPath},
                         form, {});
}

Claimed claim(const UsbDisk& disk, const QStringList& moreRights, const QString& prompt,
              const std::function<bool()>& stopped) {
  const std::optional<QString> path = platform::claimPath(disk.id);
  if (!path) return JobEvent::failed(JobFailure::Kind::stickGone);
  // The claim's right and the caller's are asked for together, so openStick's later open of the
  // device needs no second dialog.
  const Consent consent = authorize(QStringList{claimRight(*path)} + moreRights, prompt);
  // Two layers: the variant says there is no authorization, the optional inside says why. With a
  // failure in it the job fails; empty, the dialog was dismissed.
  if (const auto* refusal = std::get_if<std::optional<JobFailure>>(&consent))
    return *refusal ? JobEvent::failed(**refusal) : JobEvent::cancelledPassword();
  // The dialog blocks for as long as the user leaves it up, so a stop may have come meanwhile.
  // Nothing on the stick has changed yet, hence stoppedUntouched.
  if (stopped()) return JobEvent::failed(JobFailure::Kind::stoppedUntouched);

  auto authorization = std::get<std::shared_ptr<platform::Authorization>>(consent);
  Opened opened = openClaim(*path, authorization->externalForm());
  if (auto* failure = std::get_if<JobFailure>(&opened)) return JobEvent::failed(*failure);
  // The descriptor moves into the lock, so the claim file stays open as long as the lock object
  // needs it.
  auto lock = std::make_unique<DiskLock>(std::move(std::get<std::unique_ptr<FileDescriptor>>(opened)));
  // Tested before held(), since a busy lock isn't held either and would otherwise be reported as
  // claimFailed.
  if (lock->state() == DiskLock::State::busy) return JobEvent::failed(JobFailure::Kind::stickBusy);
  if (!lock->held()) return JobEvent::failed(JobFailure{.kind = JobFailure::Kind::claimFailed, .error = lock->error()});
  return Claim{std::move(authorization), std::move(lock)};
}

OpenedStick openStick(const UsbDisk& disk, const QString& prompt, const std::function<bool()>& stopped,
                      StickAnswers& answers) {
  // An id of disk4 gives /dev/rdisk4, on macOS the raw, unbuffered node of that disk.
  const QString devicePath = QStringLiteral("/dev/r") + disk.id;
  Claimed claimed = claim(disk, {deviceRight(devicePath)}, prompt, stopped);
  if (const auto* end = std::get_if<JobEvent>(&claimed)) return *end;
  Claim held = std::move(std::get<Claim>(claimed));

  const QString diskTool = platform::locations().diskTool;
  // The open tool waits for the form until the stick's volumes are unmounted.
  Opened opened = open(devicePath, held.consent->externalForm(),
                       [&diskTool, &disk, &answers] {
                         // Counts the unmount as a request of the stick for as long as this
                         // function runs, so an unmount that hangs past the bound lets the job's
                         // watch end the job.
                         const StickAnswers::Request asking(answers);
                         ToolOutput unmount = runTool(diskTool, {QStringLiteral("unmountDisk"), disk.id});
                         // Force is the second try: the plain unmount first gives programs with
                         // open files the chance to object.
                         if (unmount.code != 0)
                           unmount = runTool(diskTool, {QStringLiteral("unmountDisk"), QStringLiteral("force"), disk.id});
                         log(QStringLiteral("unmountDisk ") + QString::number(unmount.code) + QStringLiteral(": ") +
                             unmount.text().trimmed());
                       });
  // By now the volumes may be unmounted, so they are mounted again before the failure is returned.
  // The claim in `held` is still in force while that runs.
  if (auto* failure = std::get_if<JobFailure>(&opened)) {
    runTool(diskTool, {QStringLiteral("mountDisk"), disk.id});
    return JobEvent::failed(*failure);
  }
  auto device = std::move(std::get<std::unique_ptr<FileDescriptor>>(opened));
  // A new request, as the unmount's ended with its function. It lasts until this function returns
  // and so covers the cache call below.
  const StickAnswers::Request asking(answers);
  platform::bypassCache(device->get());
  return OpenStick{std::move(held), std::move(device)};
}

}  // namespace StickAccess

}  // namespace quorvel
