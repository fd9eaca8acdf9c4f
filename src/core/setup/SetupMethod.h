// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/setup/CloudInitSeed.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace quorvel {

// What a disk image's own files say about the system it starts, as read
// from its boot volume and its root file system.
struct SystemFacts {
  std::optional<QByteArray> osRelease;  // the root's /etc/os-release (or /usr/lib/os-release)
  std::optional<QByteArray> dpkgStatus; // /var/lib/dpkg/status: what is installed, and which version
  QMap<QString, QByteArray> cloudConfigs;  // /etc/cloud/cloud.cfg and cloud.cfg.d/*.cfg, by name
  QString bootLabel;                    // the boot volume's label ("bootfs", "system-boot")
  bool bootHasCmdline = false;          // cmdline.txt on the boot volume (a Raspberry Pi's)
  bool hasFirstBootScript = false;      // raspberrypi-sys-mods' firstboot, which runs firstrun.sh

  friend bool operator==(const SystemFacts&, const SystemFacts&) = default;
};

// How the system will take a set-up written with it, or why none can be.
struct SetupMethod {
  enum class Kind {
    cloudInit,        // a NoCloud seed
    firstRunScript,   // Raspberry Pi OS before cloud-init: firstrun.sh, run by systemd.run= in cmdline.txt
    none,
  };
  enum class Seed {
    onBootVolume,  // where the image's own cloud-init reads it: its configuration names that volume
    onCidata,      // a CIDATA volume added after the image on the stick
  };
  enum class Unknown {
    noRoot,        // no root file system with /etc/os-release was found
    noCloudInit,   // the system has no cloud-init and no other way Quorvel knows
    noNoCloud,     // its cloud-init reads only other datasources (a cloud's): no seed Quorvel writes
  };
  Kind kind = Kind::none;
  Seed seed = Seed::onCidata;
  std::optional<Unknown> unknown;
  CloudInitTarget target;
  QString system;  // os-release's PRETTY_NAME ("Debian GNU/Linux 12 (bookworm)")

  friend bool operator==(const SetupMethod&, const SetupMethod&) = default;
};

// The method `facts` say the system honours. The seed goes onto the boot
// volume only where the image's cloud-init configuration names NoCloud with
// that volume's label; otherwise onto a CIDATA volume of its own, which every
// NoCloud reads whole (a seed named only on the kernel line isn't: cloud-init
// 22.4 then reads no network-config and still reports done).
SetupMethod setupMethodOf(const SystemFacts& facts);

// The method a catalogue's list names for an image ("init_format" in
// Raspberry Pi's), known before a byte of it is downloaded or decompressed:
// "systemd" the first-boot script, "cloudinit" a CIDATA seed,
// "cloudinit-rpi" a seed on its boot volume, as Raspberry Pi's imaging
// writes it there. Absent for a word Quorvel doesn't know.
std::optional<SetupMethod> setupMethodOfInitFormat(const QString& initFormat);

// os-release's `key` ("PRETTY_NAME", "ID"), unquoted; empty where absent.
QString osReleaseValue(const QByteArray& osRelease, const QString& key);

// The version dpkg's status gives for `package` installed ("22.4.2" of
// "22.4.2-1+deb12u1"); empty where it isn't installed.
QString installedVersion(const QByteArray& dpkgStatus, const QString& package);

}  // namespace quorvel
