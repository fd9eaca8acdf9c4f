// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ChecksumList.h"

#include <QRegularExpression>
#include <QStringList>

namespace quorvel {

namespace {

// Reads digests from a published checksum list or from pasted text, telling the algorithm by the
// number of hex digits: 64 or 128, other lengths being dropped. ChecksumList::parse takes its
// lines from messageLines, which unwraps a clearsigned message, and tries three line forms;
// entryFor then picks a file's entry. PastedDigest::parse works alone on loose words. Digests are
// stored in lower case, so the same one compares equal however it was typed.
std::optional<DigestAlgorithm> algorithmOfLength(qsizetype hexLength) {
  if (hexLength == 64) return DigestAlgorithm::sha256;
  if (hexLength == 128) return DigestAlgorithm::sha512;
  return std::nullopt;
}

// The signed text of a clearsigned message, dash-escaping undone; the text
// itself when it isn't one.
QList<QByteArray> messageLines(QByteArrayView text, bool* clearsigned) {
  QList<QByteArray> lines = QByteArray(text.data(), text.size()).split('\n');
  for (QByteArray& line : lines) {
    if (line.endsWith('\r')) line.chop(1);
  }
  *clearsigned = !lines.isEmpty() && lines.first() == "-----BEGIN PGP SIGNED MESSAGE-----";
  if (!*clearsigned) return lines;
  QList<QByteArray> message;
  qsizetype index = 1;
  while (index < lines.size() && !lines[index].isEmpty()) ++index;  // armor headers ("Hash: SHA256")
  // Starts past the blank line and ends at the signature or the end of the text. Without a blank
  // line the message comes out empty.
  for (++index; index < lines.size() && lines[index] != "-----BEGIN PGP SIGNATURE-----"; ++index)
    message.append(lines[index].startsWith("- ") ? lines[index].mid(2) : lines[index]);
  return message;
}

}  // namespace

QString toText(DigestAlgorithm algorithm) {
  return algorithm == DigestAlgorithm::sha512 ? QStringLiteral("SHA-512") : QStringLiteral("SHA-256");
}

ChecksumList ChecksumList::parse(QByteArrayView text, const QString& soleFileName) {
  ChecksumList list;
  // A NUL byte means binary data, not a list: no entries.
  if (text.contains('\0')) return list;
  static const QRegularExpression bsd(QStringLiteral("^(SHA256|SHA512) ?\\((.+)\\) ?= ?([0-9A-Fa-f]+)$"));
  // The hex, a space, perhaps a second space or an asterisk, then the name; a leading backslash is
  // let through and dropped.
  static const QRegularExpression coreutils(QStringLiteral("^\\\\?([0-9A-Fa-f]+) [ *]?(.+)$"));
  static const QRegularExpression sole(QStringLiteral("^([0-9A-Fa-f]+)$"));
  for (const QByteArray& bytes : messageLines(text, &list.clearsigned)) {
    const QString line = QString::fromUtf8(bytes).trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    QString hex;
    QString name;
    std::optional<DigestAlgorithm> tagged;
    if (const auto match = bsd.match(line); match.hasMatch()) {
      tagged = match.captured(1) == QStringLiteral("SHA512") ? DigestAlgorithm::sha512 : DigestAlgorithm::sha256;
      name = match.captured(2);
      hex = match.captured(3);
    } else if (const auto match = coreutils.match(line); match.hasMatch()) {
      hex = match.captured(1);
      name = match.captured(2);
    } else if (const auto match = sole.match(line); match.hasMatch() && !soleFileName.isEmpty()) {
      // A bare digest names no file, so it counts only when the caller gave a name for it.
      hex = match.captured(1);
      name = soleFileName;
    } else {
      continue;
    }
    const std::optional<DigestAlgorithm> algorithm = algorithmOfLength(hex.size());
    // A tag must agree with the length: SHA512 beside 64 digits is skipped.
    if (!algorithm || (tagged && tagged != algorithm)) continue;
    list.entries.append({*algorithm, hex.toLower().toLatin1(), name});
  }
  return list;
}

// Among several entries for one name the last SHA-256 wins, or failing that the first SHA-512.
std::optional<ChecksumEntry> ChecksumList::entryFor(const QString& fileName) const {
  std::optional<ChecksumEntry> found;
  for (const ChecksumEntry& entry : entries) {
    // Only the part after the last slash counts: "./iso/a.iso" is found as "a.iso".
    const QString listed = entry.fileName.section(u'/', -1);
    if (listed != fileName) continue;
    // SHA-256 where both are listed: the writer computes it as it reads.
    if (!found || entry.algorithm == DigestAlgorithm::sha256) found = entry;
  }
  return found;
}

std::optional<PastedDigest> PastedDigest::parse(const QString& text) {
  static const QRegularExpression hexWord(QStringLiteral("^[0-9A-Fa-f]+$"));
  static const QRegularExpression space(QStringLiteral("\\s+"));
  // Words that are all hex digits, in runs; a digest is some stretch of one
  // run (grouped by spaces or not), beside words like a file name.
  const QStringList words = text.left(4096).split(space, Qt::SkipEmptyParts);
  std::optional<PastedDigest> found;
  // Each word is tried as the start, and words are joined until one isn't hex. Eight groups of
  // eight digits before "a.iso" reach 64 from the first group; from the second they stop at 56, so
  // one digest is found.
  for (qsizetype first = 0; first < words.size(); ++first) {
    QString joined;
    for (qsizetype last = first; last < words.size() && hexWord.match(words[last]).hasMatch(); ++last) {
      joined += words[last];
      const std::optional<DigestAlgorithm> algorithm = algorithmOfLength(joined.size());
      if (!algorithm) continue;
      const PastedDigest digest{*algorithm, joined.toLower().toLatin1()};
      // Two different digests: which one was meant isn't clear.
      if (found && found != digest) return std::nullopt;
      found = digest;
    }
  }
  return found;
}

}  // namespace quorvel
