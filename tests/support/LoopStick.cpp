// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoopStick.h"

#include "core/disks/Disks.h"
#include "core/system/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvel::fakes {

// Presents loop devices to the program as USB sticks. The constructors make the devices, then
// install() writes wrapper scripts that pass the devices' names to the test helpers, and points
// the platform's locations at them. disk() looks the first device up in the ordinary disk list,
// and the destructor unmounts through the same script while the devices still exist. StickAuthopen
// is the smaller form, which replaces just authopen and the claim folder.
LoopStick::LoopStick(qint64 size) : loop_(size, false, true) { install(); }

LoopStick::LoopStick(const QString& backing) : loop_(backing) { install(); }

LoopStick::LoopStick(qint64 size, int others) : loop_(size, false, true) {
  for (int index = 0; index < others; ++index) {
    others_.push_back(std::make_unique<LoopDevice>(size, false, true));
    if (!others_.back()->isValid()) return;
  }
  // The scripts hold the devices' names as text, so install() comes after the last device is made.
  install();
}

void LoopStick::install() {
  if (!loop_.isValid()) return;
  QStringList names{QFileInfo(loop_.device()).fileName()};
  for (const auto& other : others_) names << QFileInfo(other->device()).fileName();
  // With two devices this is, say, loop7,loop8: one argument to the helper, ahead of the tool's
  // own, which "$@" passes on unsplit.
  const QByteArray loop = names.join(u',').toUtf8();
  tool_ = std::make_unique<RecordingScript>(QStringLiteral("diskutil"),
                                            "exec '" QUORVEL_TEST_HELPERS "/stick_diskutil' " + loop + " \"$@\"\n");
  authopen_ = std::make_unique<RecordingScript>(QStringLiteral("authopen"),
                                                "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " + loop + " \"$@\"\n");
  QDir().mkpath(temporaryDirectory());
  installed_ = std::make_unique<ScopedLocations>([this](platform::Locations& locations) {
    // Starts from the production locations, so an override set earlier doesn't carry over into
    // those not named below.
    locations = platform::productionLocations();
    locations.diskTool = tool_->path();
    locations.diskImageTool = QStringLiteral(QUORVEL_STAGE_LIBEXEC "/hdiutil");
    locations.authopen = authopen_->path();
    locations.splitter = QStringLiteral(QUORVEL_STAGE_LIBEXEC "/wimlib-imagex");
    locations.temporaryDirectory = temporaryDirectory();
    locations.logFile = folder_.path() + QStringLiteral("/Quorvel.log");
  });
}

LoopStick::~LoopStick() {
  // Whatever a failed test left mounted on the stick goes before the loop device.
  if (tool_) runTool(tool_->path(), {QStringLiteral("unmountDisk"), QStringLiteral("force"), QStringLiteral("disk") + loop_.sequence()});
  for (const auto& other : others_) {
    if (tool_) runTool(tool_->path(), {QStringLiteral("unmountDisk"), QStringLiteral("force"), QStringLiteral("disk") + other->sequence()});
  }
}

QByteArray LoopStick::putAtStart(const QByteArray& bytes) const {
  QFile device(this->device());
  // Qt's WriteOnly truncates a regular file, but a block device keeps its size, and what lies
  // beyond `bytes` stays.
  return device.open(QIODevice::WriteOnly) && device.write(bytes) == bytes.size() ? bytes : QByteArray();
}

UsbDisk LoopStick::disk() const {
  // The identifier is "disk" and the kernel's sequence number, as the destructor builds it too:
  // number 42 gives disk42.
  const QString identifier = QStringLiteral("disk") + loop_.sequence();
  for (const UsbDisk& listed : Disks::list()) {
    if (listed.id == identifier) return listed;
  }
  return UsbDisk{.id = identifier, .size = 0};
}

StickAuthopen::StickAuthopen(const LoopDevice& loop)
    : RecordingScript("authopen", "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " +
                                      QFileInfo(loop.device()).fileName().toUtf8() + " \"$@\"\n"),
      installed_([this](platform::Locations& locations) {
        // The base class is built before installed_, so path() already names the script when this
        // runs.
        locations.authopen = path();
        // The real tool's claims, where it keeps them.
        locations.claimRoot = platform::productionLocations().claimRoot;
      }) {}

}  // namespace quorvel::fakes
