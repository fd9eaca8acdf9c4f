// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// How a password is hashed for the written system's /etc/shadow: yescrypt
// where its libcrypt verifies it (Debian 11 and later, Raspberry Pi OS on
// them, Ubuntu 22.04 and later), sha512crypt otherwise.
enum class PasswordScheme { yescrypt, sha512crypt };

// `password` hashed with a fresh random salt by this computer's libcrypt;
// absent where it can't (no randomness, a scheme it lacks).
std::optional<QString> hashPassword(const QString& password, PasswordScheme scheme);

// Whether `hash` is `password`'s, as the target's libcrypt would check it at a login.
bool passwordMatches(const QString& password, const QString& hash);

// The WPA pre-shared key (64 hex digits) of `passphrase` on the network
// `ssid`, as wpa_passphrase derives it (PBKDF2-HMAC-SHA1, 4096 rounds): the
// stick holds the key, not the passphrase.
QString wpaPsk(const QString& ssid, const QString& passphrase);

}  // namespace quorvel
