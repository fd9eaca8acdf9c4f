// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// Why a value can't be written into a system's set-up: checked before
// anything is erased, so the system never starts with a setting it refuses.
enum class SetupValueProblem {
  empty,
  tooLong,
  badCharacters,  // outside what the system takes (a host name's letters, digits and dashes, …)
  badStart,       // a host name's dash at either end, a user name that doesn't start with a letter
  reserved,       // a name the system keeps for itself ("root")
  lineBreak,      // a line break, which would end the value in the file it goes in
};

// A host name as RFC 1123 has it, one label: letters, digits and dashes, no
// dash at either end, at most 63 characters.
std::optional<SetupValueProblem> hostNameProblem(const QString& name);

// A Linux user name as Debian's adduser takes it: a lower-case letter, then
// lower-case letters, digits, '-' and '_', at most 32.
std::optional<SetupValueProblem> userNameProblem(const QString& name);

// A Wi-Fi network's name: 1 to 32 bytes of UTF-8, no line break.
std::optional<SetupValueProblem> ssidProblem(const QString& ssid);

// A WPA passphrase: 8 to 63 printable ASCII characters.
std::optional<SetupValueProblem> wifiPassphraseProblem(const QString& passphrase);

// "de_DE.UTF-8", "en_US.UTF-8", "C.UTF-8"; a time zone "Europe/Berlin"; an
// XKB layout "de"; a country "DE": only their letters, so that each can go
// into a file or a command's argument as it is.
std::optional<SetupValueProblem> localeProblem(const QString& locale);
std::optional<SetupValueProblem> timeZoneProblem(const QString& zone);
std::optional<SetupValueProblem> keyboardProblem(const QString& layout);
std::optional<SetupValueProblem> countryProblem(const QString& country);

// An OpenSSH public key line: a key type, base64, an optional comment; no line break.
std::optional<SetupValueProblem> sshKeyProblem(const QString& key);

}  // namespace quorvel
