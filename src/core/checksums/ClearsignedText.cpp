// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/checksums/ClearsignedText.h"

namespace quorvel {

namespace {

constexpr QByteArrayView messageHeader = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr QByteArrayView signatureHeader = "-----BEGIN PGP SIGNATURE-----";

// Armor lines are compared without the blanks (and NULs) gpgv reads past
// after them, so none can hide where the signed text ends.
bool isArmorLine(QByteArrayView line, QByteArrayView armor) {
  while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\0')) line.chop(1);
  return line == armor;
}

template <typename Take>
void forEachLine(QByteArrayView text, Take take) {
  while (!text.isEmpty()) {
    const qsizetype end = text.indexOf('\n');
    if (!take(end < 0 ? text : text.first(end))) return;
    text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
  }
}

}  // namespace

bool isClearsigned(QByteArrayView text) {
  bool found = false;
  forEachLine(text, [&](QByteArrayView line) { return !(found = isArmorLine(line, messageHeader)); });
  return found;
}

QByteArray clearsignedBody(QByteArrayView message) {
  QByteArray body;
  enum { before, headers, text } state = before;
  forEachLine(message, [&](QByteArrayView line) {
    if (state == before) {
      if (isArmorLine(line, messageHeader)) state = headers;
    } else if (state == headers) {  // armor headers ("Hash: SHA256") up to an empty line
      if (isArmorLine(line, "")) state = text;
    } else {
      if (isArmorLine(line, signatureHeader)) return false;
      if (line.startsWith("- ")) line = line.sliced(2);
      body.append(line);
      body.append('\n');
    }
    return true;
  });
  return body;
}

}  // namespace quorvel
