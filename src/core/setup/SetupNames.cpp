// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/setup/SetupNames.h"

#include <QRegularExpression>

namespace quorvel {

namespace {

// Checks each value a person enters for a system's set-up and returns the first problem found, or
// nothing where the value can be used. Emptiness is tested first; the later tests rely on that, or
// narrow down what the following ones can meet. Patterns must match the whole text, so a good
// piece inside a longer value isn't enough. The functions share no state and change nothing they
// are given.
bool matches(const QString& text, const char* pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern))).match(text).hasMatch();
}

// Beyond LF and CR this takes in NEL, LS and PS, which YAML may also read as line breaks.
bool hasLineBreak(const QString& text) {
  for (const QChar c : text)
    if (c == u'\n' || c == u'\r' || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029)) return true;
  return false;
}

}  // namespace

std::optional<SetupValueProblem> hostNameProblem(const QString& name) {
  using P = SetupValueProblem;
  if (name.isEmpty()) return P::empty;
  if (name.size() > 63) return P::tooLong;
  // The pattern has no dot, so "my.host" is refused: one label only. A line break ends up here
  // too, as badCharacters.
  if (!matches(name, "[A-Za-z0-9-]+")) return P::badCharacters;
  if (name.startsWith(u'-') || name.endsWith(u'-')) return P::badStart;
  return std::nullopt;
}

std::optional<SetupValueProblem> userNameProblem(const QString& name) {
  using P = SetupValueProblem;
  if (name.isEmpty()) return P::empty;
  if (name.size() > 32) return P::tooLong;
  if (!matches(name, "[a-z0-9_-]+")) return P::badCharacters;
  // front() needs the empty test above. The pattern has left only a-z as letters, so "9pi" and
  // "_pi" get badStart, while "Pi" has already got badCharacters.
  if (!name.front().isLetter()) return P::badStart;
  // The accounts every Debian-like system has already.
  static const QStringList kept{QStringLiteral("root"),   QStringLiteral("daemon"), QStringLiteral("bin"),
                                QStringLiteral("sys"),    QStringLiteral("sync"),   QStringLiteral("nobody"),
                                QStringLiteral("systemd-network"), QStringLiteral("messagebus"), QStringLiteral("sshd")};
  if (kept.contains(name)) return P::reserved;
  return std::nullopt;
}

std::optional<SetupValueProblem> ssidProblem(const QString& ssid) {
  using P = SetupValueProblem;
  if (ssid.isEmpty()) return P::empty;
  if (hasLineBreak(ssid)) return P::lineBreak;
  // The limit counts bytes, not characters: 16 times "ü" is 32 bytes and passes, 17 times is 34
  // and doesn't.
  if (ssid.toUtf8().size() > 32) return P::tooLong;
  return std::nullopt;
}

std::optional<SetupValueProblem> wifiPassphraseProblem(const QString& passphrase) {
  using P = SetupValueProblem;
  if (passphrase.isEmpty()) return P::empty;
  if (hasLineBreak(passphrase)) return P::lineBreak;
  // tooLong stands for both ends of the range: 7 characters get it as well as 64.
  if (passphrase.size() < 8 || passphrase.size() > 63) return P::tooLong;
  for (const QChar c : passphrase)
    if (c.unicode() < 0x20 || c.unicode() > 0x7e) return P::badCharacters;
  return std::nullopt;
}

std::optional<SetupValueProblem> localeProblem(const QString& locale) {
  if (locale.isEmpty()) return SetupValueProblem::empty;
  if (hasLineBreak(locale)) return SetupValueProblem::lineBreak;
  // The ".UTF-8" is required in just this spelling: "de_DE" and "de_DE.utf8" are refused,
  // "ca_ES.UTF-8@valencia" passes.
  if (!matches(locale, "(C|[a-z]{2,3}(_[A-Z]{2})?)\\.UTF-8(@[a-z]+)?")) return SetupValueProblem::badCharacters;
  return std::nullopt;
}

std::optional<SetupValueProblem> timeZoneProblem(const QString& zone) {
  if (zone.isEmpty()) return SetupValueProblem::empty;
  if (hasLineBreak(zone)) return SetupValueProblem::lineBreak;
  // tzdata's names: no "..", no leading slash.
  if (!matches(zone, "[A-Za-z][A-Za-z0-9_+-]*(/[A-Za-z0-9_+-]+)*")) return SetupValueProblem::badCharacters;
  return std::nullopt;
}

std::optional<SetupValueProblem> keyboardProblem(const QString& layout) {
  if (layout.isEmpty()) return SetupValueProblem::empty;
  if (hasLineBreak(layout)) return SetupValueProblem::lineBreak;
  // One bare layout: a list such as "de,us" is refused for its comma.
  if (!matches(layout, "[a-z]{2,8}")) return SetupValueProblem::badCharacters;
  return std::nullopt;
}

std::optional<SetupValueProblem> countryProblem(const QString& country) {
  if (country.isEmpty()) return SetupValueProblem::empty;
  if (!matches(country, "[A-Z]{2}")) return SetupValueProblem::badCharacters;
  return std::nullopt;
}

// Tests a trimmed copy, so a key pasted with a newline at its end passes, and the caller's text
// still holds that newline. The base64 is checked by its characters, not decoded.
std::optional<SetupValueProblem> sshKeyProblem(const QString& key) {
  if (key.trimmed().isEmpty()) return SetupValueProblem::empty;
  if (hasLineBreak(key.trimmed())) return SetupValueProblem::lineBreak;
  // Options before the type ("command=…") would give the key's holder more than a login.
  if (!matches(key.trimmed(), "(ssh-(ed25519|rsa|dss)|ecdsa-sha2-nistp(256|384|521)|sk-(ssh-ed25519|ecdsa-sha2-nistp256)@openssh\\.com) "
                              "[A-Za-z0-9+/]+={0,3}( [^\\x00-\\x1f]*)?"))
    return SetupValueProblem::badCharacters;
  return std::nullopt;
}

}  // namespace quorvel
