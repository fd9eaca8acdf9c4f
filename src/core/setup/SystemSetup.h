// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// A user the written system is to have. The password is kept only as its
// hash: what the stick holds is what anyone holding it can read.
struct SetupUser {
  QString name;
  QString passwordHash;       // crypt(3) form ("$y$…", "$6$…"); empty: no password (keys only)
  QStringList sshKeys;        // public keys, one line each
  bool administrator = true;  // may use sudo

  friend bool operator==(const SetupUser&, const SetupUser&) = default;
};

struct SetupWifi {
  QString ssid;     // as typed: any bytes but a line break, up to 32 bytes of UTF-8
  QString psk;      // 64 hex digits, derived from the passphrase and the SSID
  QString country;  // two upper-case letters (ISO 3166-1), the radio's rules

  friend bool operator==(const SetupWifi&, const SetupWifi&) = default;
};

// What a person asked the written system to be set up with; each part
// absent or empty where they didn't.
struct SystemSetup {
  QString hostName;
  QList<SetupUser> users;
  std::optional<SetupWifi> wifi;
  QString locale;    // "de_DE.UTF-8"
  QString timeZone;  // "Europe/Berlin"
  QString keyboard;  // an XKB layout: "de"

  friend bool operator==(const SystemSetup&, const SystemSetup&) = default;

  bool isEmpty() const { return *this == SystemSetup{}; }
};

}  // namespace quorvel
