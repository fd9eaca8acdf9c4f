/*
 * Gives tests real block devices to write to, and scripts in place of the system's disk tools.
 * LoopDevice attaches a file through losetup; LoopStick puts such a device behind helper scripts,
 * while FaultStick waits for a helper program to serve its file. runWriter starts a writer, sleeps
 * in an event loop and gathers its events. The installed locations are shared by these fakes, and
 * LoopStick and FakeAuthopen put production's back when they end, not the ones they found.
 */
#include "TestSticks.h"

#include "core/Disks.h"
#include "core/ToolRunner.h"
#include "platform/ChildProcess.h"
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel::fakes {

// Any failure leaves device_ unset, so the device must be asked isValid() before use.
LoopDevice::LoopDevice(qint64 size, bool directIo, bool partitions, int sectorSize) {
  const QString backing = directory_.filePath(QStringLiteral("backing.img"));
  QFile file(backing);
  // Only the length is set; on most file systems the file takes up space as it is written.
  if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) return;
  file.close();
  QStringList arguments{QStringLiteral("--find"), QStringLiteral("--show"), backing};
  if (directIo) arguments.prepend(QStringLiteral("--direct-io=on"));
  if (partitions) arguments.prepend(QStringLiteral("--partscan"));
  // 512 is what losetup uses unasked; another size, such as 4096, has to be named.
  if (sectorSize != 512) arguments.prepend(QStringLiteral("--sector-size=") + QString::number(sectorSize));
  const ToolOutput attached = runTool(QStringLiteral("/usr/sbin/losetup"), arguments);
  // --show makes losetup print the node it chose, such as /dev/loop3, with a newline.
  if (attached.code == 0) device_ = attached.text().trimmed();
}

// Attaches the caller's own file, with its partitions, instead of making one.
LoopDevice::LoopDevice(const QString& backing) {
  const ToolOutput attached =
      runTool(QStringLiteral("/usr/sbin/losetup"), {QStringLiteral("--partscan"), QStringLiteral("--find"), QStringLiteral("--show"), backing});
  if (attached.code == 0) device_ = attached.text().trimmed();
}

LoopDevice::~LoopDevice() {
  if (!isValid()) return;
  // The partitions' nodes go before the device they belong to. Neither result is checked.
  runTool(QStringLiteral("/usr/bin/partx"), {QStringLiteral("--delete"), device_});
  runTool(QStringLiteral("/usr/sbin/losetup"), {QStringLiteral("--detach"), device_});
}

QString LoopDevice::sequence() const {
  // /dev/loop3 is looked up as /sys/block/loop3/diskseq. The kernel numbers each attachment anew,
  // so the number tells two uses of loop3 apart.
  QFile file(QStringLiteral("/sys/block/") + QFileInfo(device_).fileName() + QStringLiteral("/diskseq"));
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

// Reads from the device's start. The result is shorter than `length` when the device is, and empty
// when it can't be opened.
QByteArray LoopDevice::contents(qint64 length) const {
  QFile file(device_);
  return file.open(QIODevice::ReadOnly) ? file.read(length) : QByteArray();
}

LoopStick::LoopStick(qint64 size) : loop_(size, false, true) { install(); }

LoopStick::LoopStick(const QString& backing) : loop_(backing) { install(); }

void LoopStick::install() {
  // Without a device no locations are installed and tool_ stays null, which the destructor checks.
  if (!loop_.isValid()) return;
  const QByteArray loop = QFileInfo(loop_.device()).fileName().toUtf8();
  // The loop's name goes before the caller's arguments: "list" reaches the helper as "loop3 list".
  // exec replaces the shell, so signals and the exit status are the helper's own.
  tool_ = std::make_unique<RecordingScript>(QStringLiteral("diskutil"),
                                            "exec '" QUORVEL_TEST_HELPERS "/stick_diskutil' " + loop + " \"$@\"\n");
  authopen_ = std::make_unique<RecordingScript>(QStringLiteral("authopen"),
                                                "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " + loop + " \"$@\"\n");
  QDir().mkpath(temporaryDirectory());
  // Built on production's locations, so changes made by an earlier fake don't carry over.
  platform::Locations locations = platform::productionLocations();
  locations.diskTool = tool_->path();
  locations.diskImageTool = QStringLiteral(QUORVEL_STAGE_LIBEXEC "/hdiutil");
  locations.authopen = authopen_->path();
  locations.splitter = QStringLiteral(QUORVEL_STAGE_LIBEXEC "/wimlib-imagex");
  locations.temporaryDirectory = temporaryDirectory();
  locations.logFile = folder_.path() + QStringLiteral("/Quorvel.log");
  platform::installLocations(locations);
}

// The body runs before the members go, so the script and the loop device are both still there for
// the unmount.
LoopStick::~LoopStick() {
  // Whatever a failed test left mounted on the stick goes before the loop device.
  if (tool_) runTool(tool_->path(), {QStringLiteral("unmountDisk"), QStringLiteral("force"), QStringLiteral("disk") + loop_.sequence()});
  platform::installLocations(platform::productionLocations());
}

// The identifier is "disk" and the loop's sequence: 57 gives disk57. When the list doesn't have
// it, the result carries the identifier alone, with a size of 0.
UsbDisk LoopStick::disk() const {
  const QString identifier = QStringLiteral("disk") + loop_.sequence();
  for (const UsbDisk& listed : Disks::list()) {
    if (listed.id == identifier) return listed;
  }
  return UsbDisk{identifier, {}, 0, {}, {}};
}

// Starts the server and waits up to ten seconds for its file. mounted_ is set only once the file
// shows its full size.
FaultStick::FaultStick(qint64 size, const QStringList& options) {
  const QString mountPoint = directory_.filePath(QStringLiteral("mount"));
  QDir().mkpath(mountPoint);
  // Started as the core starts its children, so thread checkers follow it.
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  server_ = platform::ChildProcess::start(QStringLiteral(QUORVEL_TEST_HELPERS "/fault_stick"),
                                          QStringList{mountPoint, QStringLiteral("--size"), QString::number(size)} + options,
                                          {.standardOutput = quiet});
  ::close(quiet);
  if (!server_) return;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 10'000) {
    // A file that isn't there has size 0, so the full size shows that the server answers.
    if (QFileInfo(path()).size() == size) {
      mounted_ = true;
      return;
    }
    QThread::msleep(20);
  }
}

FaultStick::~FaultStick() {
  // -u unmounts; -z detaches the mount at once, even with a file on it still open.
  const QStringList unmount{QStringLiteral("-u"), QStringLiteral("-z"), directory_.filePath(QStringLiteral("mount"))};
  runTool(QStringLiteral("/usr/bin/fusermount3"), unmount);
  // Unmounted lazily, the server ends by itself; the request makes sure.
  if (server_) {
    server_->terminate();
    server_->wait();
  }
}

QByteArray FaultStick::contents(qint64 offset, qint64 length) const {
  QFile file(path());
  if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) return {};
  return file.read(length);
}

// The here-document takes standard input for the Python program, so the caller's input is first
// moved to descriptor 3 and read from there. The mode file then decides: open:PATH passes an open
// descriptor over standard output, which has to be a Unix socket; "credentials" sends another kind
// of control message; otherwise a status and a text are split at the first colon.
FakeAuthopen::FakeAuthopen()
    : RecordingScript(QStringLiteral("authopen"), R"SCRIPT(exec python3 - "$dir" "$@" 3<&0 <<'PYTHON'
import array, os, socket, sys
folder = sys.argv[1]
with os.fdopen(3, 'rb') as standard_input:
    received = standard_input.read()
open(os.path.join(folder, 'input'), 'wb').write(received)
mode = open(os.path.join(folder, 'mode')).read()
channel = socket.socket(fileno=1)
if mode.startswith('open:'):
    descriptor = os.open(mode[5:], os.O_RDWR)
    channel.sendmsg([b'\0'], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array('i', [descriptor]))])
    sys.exit(0)
if mode == 'credentials':
    credentials = array.array('i', [os.getpid(), os.getuid(), os.getgid()])
    channel.sendmsg([b'\0'], [(socket.SOL_SOCKET, socket.SCM_CREDENTIALS, credentials)])
    sys.exit(0)
status, _, text = mode.partition(':')
sys.stderr.write(text)
sys.exit(int(status))
PYTHON
)SCRIPT") {
  // Each run reads the mode file, so it must exist before the first: until told otherwise, runs
  // exit with 1 and say nothing.
  failWith({}, 1);
  // Starts from the locations in force, so only authopen changes.
  platform::Locations locations = platform::locations();
  locations.authopen = path();
  platform::installLocations(locations);
}

FakeAuthopen::~FakeAuthopen() { platform::installLocations(platform::productionLocations()); }

void FakeAuthopen::openFile(const QString& file) {
  writeFile(directory() + QStringLiteral("/mode"), "open:" + file.toUtf8());
}

void FakeAuthopen::failWith(const QByteArray& errorOutput, int status) {
  // Only the first colon divides, so the text may hold more: "1:a:b" exits with 1 and says a:b.
  writeFile(directory() + QStringLiteral("/mode"), QByteArray::number(status) + ':' + errorOutput);
}

void FakeAuthopen::sendWrongControlMessage() { writeFile(directory() + QStringLiteral("/mode"), "credentials"); }

// Empty as well when no run has left its input yet.
QByteArray FakeAuthopen::receivedInput() const {
  QFile file(directory() + QStringLiteral("/input"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<WriterEvent> WriterRun::progress(const QString& phase) const {
  QList<WriterEvent> found;
  for (const WriterEvent& event : events) {
    if (event.kind == WriterEvent::Kind::progress && event.phase == phase) found.append(event);
  }
  return found;
}

// Only the loop's name is taken, and it is fixed in the script, so the device must be attached by
// now.
StickAuthopen::StickAuthopen(const LoopDevice& loop)
    : RecordingScript("authopen", "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " +
                                      QFileInfo(loop.device()).fileName().toUtf8() + " \"$@\"\n") {
  auto locations = platform::locations();
  locations.authopen = path();
  platform::installLocations(locations);
}

// Returns after the final event or once `limit` has passed; without a limit it waits as long as
// the writer takes. After a timeout the last event isn't a final one, which is how a caller can
// tell.
WriterRun runWriter(const std::shared_ptr<StickWriter>& writer, const QString& image, const UsbDisk& disk,
                    const std::function<void(const WriterEvent&)>& onEachEvent,
                    std::optional<std::chrono::milliseconds> limit) {
  // Shared with the callback, which may still be called after a timeout has ended this function.
  auto run = std::make_shared<WriterRun>();
  // The loop sleeps until an event comes: a busy wait would take a core
  // from the writer on a small machine.
  QEventLoop loop;
  // Turns null when the loop is destroyed, so a late final event doesn't reach a dead loop.
  QPointer<QEventLoop> waiting(&loop);
  writer->start(QUrl::fromLocalFile(image), disk, [run, onEachEvent, waiting](const WriterEvent& event) {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) run->allOnMainThread = false;
    run->events.append(event);
    if (onEachEvent) onEachEvent(event);
    if (event.isFinal() && waiting) waiting->quit();
  });
  if (limit) QTimer::singleShot(*limit, &loop, &QEventLoop::quit);  // a hung writer fails the test
  // The final event may have come during start. A quit before exec has no effect, so the loop
  // would then wait for an event already past.
  if (run->events.isEmpty() || !run->events.last().isFinal()) loop.exec();
  // Anything after the final event would be a fault; give it a moment to show.
  QTimer::singleShot(50, &loop, &QEventLoop::quit);
  loop.exec();
  return *run;
}

QStringList logLines() {
  QFile file(platform::locations().logFile);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  // The newline that ends the log leaves an empty last piece, which is no line.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QMap<QString, QByteArray> filesUnder(const QString& root) {
  QMap<QString, QByteArray> files;
  // Hidden files are asked for by name, since Qt leaves them out otherwise.
  QDirIterator entries(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    QFile file(entries.next());
    if (file.open(QIODevice::ReadOnly)) files.insert(QDir(root).relativeFilePath(file.fileName()), file.readAll());
  }
  return files;
}

QString randomImage(const QTemporaryDir& directory, const QString& name, qint64 size) {
  // Whole 32-bit words are filled: 5 bytes take 8, and truncate cuts the extra 3.
  QByteArray bytes((size + 3) / 4 * 4, Qt::Uninitialized);
  QRandomGenerator generator(static_cast<quint32>(size));
  generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  bytes.truncate(size);
  const QString path = directory.filePath(name);
  writeFile(path, bytes);
  return path;
}

}  // namespace quorvel::fakes
