// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <vector>

namespace quorvel::fakes {

// The firmware a stick is started by: SeaBIOS, or OVMF without and with
// Microsoft's Secure Boot keys enrolled.
enum class Firmware { bios, uefi, uefiSecureBoot };

const char* toText(Firmware firmware);

// What the firmware and the stick's loader said while the stick started.
struct BootRun {
  QByteArray serial;    // the serial port: OVMF's console and the loader's words
  QByteArray firmware;  // SeaBIOS's own log (its debug port)
  bool seen = false;    // `until` appeared
  double seconds = 0;
};

// Starts QEMU (software emulation; KVM with QUORVEL_TEST_KVM=1, falling back
// where it fails) with `device` — a loop device's node or an
// image file, read-only — as its only disk, a USB stick on an xHCI bus, and
// waits until `until` appears on the serial port or in the firmware's log,
// QEMU ends (the loader powers off), or `limit` passes. Where `until` didn't
// appear, the serial log, the firmware's log and a picture of the screen are
// kept under `keepIn`/NAME for a person to look at.
BootRun bootStick(const QString& device, Firmware firmware, const QByteArray& until, std::chrono::seconds limit,
                  const QString& keepIn, const QString& name);

// One start of a stick, for `bootSticks`.
struct BootOrder {
  QString device;
  Firmware firmware = Firmware::uefi;
  QByteArray until;
  QString name;
};

// `bootStick` for each order, up to `atOnce` machines at a time, each in a
// thread of its own; the runs in the orders' order.
std::vector<BootRun> bootSticks(const std::vector<BootOrder>& orders, std::chrono::seconds limit, const QString& keepIn,
                                int atOnce);

}  // namespace quorvel::fakes
