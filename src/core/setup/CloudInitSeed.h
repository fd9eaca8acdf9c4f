// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/setup/SystemSetup.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvel {

// What of the written system's cloud-init the seed is made for.
struct CloudInitTarget {
  QString version;  // cloud-init's own ("22.4.2"): its modules differ by version
  bool debianLocales = true;  // locale-gen builds only what /etc/locale.gen lists (Debian, Raspberry Pi OS)

  friend bool operator==(const CloudInitTarget&, const CloudInitTarget&) = default;
};

// A NoCloud seed: the three files cloud-init reads from a CIDATA volume.
struct CloudInitSeed {
  QByteArray userData;  // "#cloud-config" …
  QByteArray metaData;  // a fresh instance-id each write, so the first start applies it
  std::optional<QByteArray> networkConfig;  // netplan v2; only where Wi-Fi was asked for

  friend bool operator==(const CloudInitSeed&, const CloudInitSeed&) = default;
};

// The seed for `setup` (its values checked already: see SetupNames), built
// against what makes settings silently not apply: the locale added to
// /etc/locale.gen before it is set, passwords as hashes a login accepts and
// unlocked, password logins off over SSH where keys are given, and no
// network entry but the Wi-Fi asked for (one for an interface a machine
// lacks stalls its first start).
CloudInitSeed cloudInitSeed(const SystemSetup& setup, const CloudInitTarget& target, const QString& instanceId);

}  // namespace quorvel
