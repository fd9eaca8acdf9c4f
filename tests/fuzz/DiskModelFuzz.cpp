// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target over the diskutil stand-in's reading of the mount table
// and /proc/swaps, and its tracing of mounts to disks (device-mapper names,
// loop devices over files, overlays). Input: mountinfo text, a NUL, swaps.
#include "BlockDevices.h"

#include <cstdint>
#include <cstdlib>

using namespace quorvel::diskutil;

namespace {

BlockDevice device(const char* name, const char* numbers, bool whole, const char* parent = "") {
  BlockDevice made;
  made.name = QString::fromLatin1(name);
  made.devNumbers = QString::fromLatin1(numbers);
  made.whole = whole;
  made.parent = QString::fromLatin1(parent);
  made.sequence = QStringLiteral("1");
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype split = input.indexOf('\0');
  System system;
  system.root = QStringLiteral("/nonexistent-fuzz-root");
  system.mounts = parseMountInfo(split < 0 ? input : input.left(split));
  system.swaps = split < 0 ? QByteArray() : input.mid(split + 1);
  system.devices = {device("sda", "8:0", true), device("sda1", "8:1", false, "sda"), device("dm-0", "254:0", true),
                    device("loop0", "7:0", true), device("sdb", "8:16", true)};
  system.devices[2].slaves = {QStringLiteral("sda1")};
  system.devices[2].mapperName = QStringLiteral("luks-x");
  system.devices[3].backingFile = QStringLiteral("/cdrom/casper/filesystem.squashfs");
  (void)system.systemDisks();
  for (const Mount& mount : system.mounts) {
    (void)system.storesUnder(mount.mountPoint);
    (void)system.deviceOf(mount);
  }
  return 0;
}
