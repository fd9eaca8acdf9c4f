// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoopDevice.h"
#include "RecordingScript.h"
#include "ScopedLocations.h"

#include "core/disks/UsbDisk.h"

#include <memory>
#include <vector>

namespace quorvel::fakes {

// The real authopen refuses loop devices; its test-only twin, installed
// here, counts `loop` as a stick.
struct StickAuthopen : RecordingScript {
  explicit StickAuthopen(const LoopDevice& loop);

private:
  ScopedLocations installed_;
};

// A loop device that the test-only disk tool and authopen present as an
// external USB stick, with the real image tool and splitter, a
// private temporary folder and a private log installed as the platform's.
// Everything then runs the real code on it: erase, mount, copy, eject.
class LoopStick {
public:
  explicit LoopStick(qint64 size);
  explicit LoopStick(const QString& backing);  // over a fault stick's file
  // This and `others` more loop devices of the same size, each a stick.
  LoopStick(qint64 size, int others);
  ~LoopStick();                                // restores the locations it found
  bool isValid() const { return loop_.isValid(); }
  UsbDisk disk() const;                        // as the disk list shows it
  QString device() const { return loop_.device(); }
  QString partition() const { return loop_.device() + QStringLiteral("p1"); }
  QString temporaryDirectory() const { return folder_.path() + QStringLiteral("/tmp"); }
  QByteArray contents(qint64 length) const { return loop_.contents(length); }
  // Puts `bytes` at the stick's start, as what it held before a job; returns
  // them, or nothing where they couldn't be written.
  QByteArray putAtStart(const QByteArray& bytes) const;
  // The other sticks, where there are.
  const LoopDevice& other(int index) const { return *others_[static_cast<std::size_t>(index)]; }

private:
  void install();

  LoopDevice loop_;
  std::vector<std::unique_ptr<LoopDevice>> others_;
  QTemporaryDir folder_;
  std::unique_ptr<RecordingScript> tool_;
  std::unique_ptr<RecordingScript> authopen_;
  std::unique_ptr<ScopedLocations> installed_;
};

}  // namespace quorvel::fakes
