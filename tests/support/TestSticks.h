#pragma once

#include "RecordingScript.h"

#include "core/StickWriter.h"
#include "core/UsbDisk.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace quorvel {
// Test failures show events as text.
inline void PrintTo(const WriterEvent& event, std::ostream* out) {
  *out << logRendering(event).toStdString();
  if (event.kind == WriterEvent::Kind::progress)
    *out << '(' << event.phase.toStdString() << ", " << event.done << ", " << event.total << ')';
}
}  // namespace quorvel

namespace quorvel::platform {
class ChildProcess;
}

namespace quorvel::fakes {

// A real block device: a loop device over a file in a private folder. With
// `directIo` the loop device bypasses the page cache of its backing file, so
// it runs at the speed of the disk beneath, as a stick would at its own.
class LoopDevice {
public:
  explicit LoopDevice(qint64 size, bool directIo = false, bool partitions = false, int sectorSize = 512);
  // Over an existing file (a fault stick's), with partitions scanned.
  explicit LoopDevice(const QString& backing);
  ~LoopDevice();
  bool isValid() const { return !device_.isEmpty(); }
  QString device() const { return device_; }  // /dev/loopN
  QString sequence() const;                   // the kernel's diskseq
  QByteArray contents(qint64 length) const;   // read through the device

private:
  QTemporaryDir directory_;
  QString device_;
};

// The real authopen refuses loop devices; its test-only twin, installed
// here, counts `loop` as a stick.
struct StickAuthopen : RecordingScript {
  explicit StickAuthopen(const LoopDevice& loop);
};

// A loop device that the test-only disk tool and authopen present as an
// external USB stick, with the real image tool and splitter, a
// private temporary folder and a private log installed as the platform's.
// Everything then runs the real code on it: erase, mount, copy, eject.
class LoopStick {
public:
  explicit LoopStick(qint64 size);
  explicit LoopStick(const QString& backing);  // over a fault stick's file
  ~LoopStick();                                // restores production
  bool isValid() const { return loop_.isValid(); }
  UsbDisk disk() const;                        // as the disk list shows it
  QString device() const { return loop_.device(); }
  QString partition() const { return loop_.device() + QStringLiteral("p1"); }
  QString temporaryDirectory() const { return folder_.path() + QStringLiteral("/tmp"); }
  QByteArray contents(qint64 length) const { return loop_.contents(length); }

private:
  void install();

  LoopDevice loop_;
  QTemporaryDir folder_;
  std::unique_ptr<RecordingScript> tool_;
  std::unique_ptr<RecordingScript> authopen_;
};

// A stick with faults to order, served through FUSE (tests/helpers/FaultStick.cpp).
class FaultStick {
public:
  // `options` are the helper's own, such as {"--fail-write-at", "8388608"}.
  FaultStick(qint64 size, const QStringList& options = {});
  ~FaultStick();
  bool isValid() const { return mounted_; }
  QString path() const { return directory_.path() + QStringLiteral("/mount/stick"); }
  QByteArray contents(qint64 offset, qint64 length) const;

private:
  QTemporaryDir directory_;
  std::shared_ptr<platform::ChildProcess> server_;
  bool mounted_ = false;
};

// A stand-in authopen with the real command line and socket protocol that
// opens a file of the test's choosing (or misbehaves as told) and records
// its arguments and the bytes it got on standard input.
class FakeAuthopen : public RecordingScript {
public:
  FakeAuthopen();
  ~FakeAuthopen();
  void openFile(const QString& path);    // pass a descriptor for `path`
  void failWith(const QByteArray& errorOutput, int status);  // no descriptor
  void sendWrongControlMessage();        // credentials instead of rights
  QByteArray receivedInput() const;
};

// Runs a writer to its final event on the main loop. Records every event and
// whether each arrived on the main thread. A writer still running after
// `limit` fails the run; benchmarks pass no limit.
struct WriterRun {
  QList<WriterEvent> events;
  bool allOnMainThread = true;

  WriterEvent final() const { return events.isEmpty() ? WriterEvent::progress({}, -1, -1) : events.last(); }
  QList<WriterEvent> progress(const QString& phase) const;
};
WriterRun runWriter(const std::shared_ptr<StickWriter>& writer, const QString& image, const UsbDisk& disk,
                    const std::function<void(const WriterEvent&)>& onEachEvent = {},
                    std::optional<std::chrono::milliseconds> limit = std::chrono::minutes(15));

// The lines of the platform's current log file.
QStringList logLines();

// Relative path → contents of every file under `root`.
QMap<QString, QByteArray> filesUnder(const QString& root);

// A file of `size` pseudo-random bytes (seeded, so runs repeat).
QString randomImage(const QTemporaryDir& directory, const QString& name, qint64 size);

}  // namespace quorvel::fakes
