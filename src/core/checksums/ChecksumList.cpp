// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/checksums/ChecksumList.h"

#include "core/checksums/ClearsignedText.h"

#include <QVarLengthArray>

#include <algorithm>

namespace quorvel {

namespace {

std::optional<DigestAlgorithm> algorithmOfLength(qsizetype hexLength) {
  if (hexLength == 64) return DigestAlgorithm::sha256;
  if (hexLength == 128) return DigestAlgorithm::sha512;
  return std::nullopt;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The length of the run of hex digits `line` starts with.
qsizetype hexRun(QByteArrayView line) {
  qsizetype length = 0;
  while (length < line.size() && isHexDigit(line[length])) ++length;
  return length;
}

struct Parsed {
  QByteArrayView hex;
  QByteArrayView name;
  std::optional<DigestAlgorithm> tagged;
};

// "SHA256 (NAME) = HEX", also without the blanks (openssl's form).
std::optional<Parsed> bsdLine(QByteArrayView line) {
  std::optional<DigestAlgorithm> tag;
  if (line.startsWith("SHA256")) tag = DigestAlgorithm::sha256;
  else if (line.startsWith("SHA512")) tag = DigestAlgorithm::sha512;
  else return std::nullopt;
  line = line.sliced(6);
  if (line.startsWith(' ')) line = line.sliced(1);
  if (!line.startsWith('(')) return std::nullopt;
  // The name may hold parentheses; the digest after the last one can't.
  const qsizetype close = line.lastIndexOf(')');
  if (close < 2) return std::nullopt;
  QByteArrayView rest = line.sliced(close + 1);
  if (rest.startsWith(' ')) rest = rest.sliced(1);
  if (!rest.startsWith('=')) return std::nullopt;
  rest = rest.sliced(1);
  if (rest.startsWith(' ')) rest = rest.sliced(1);
  if (rest.isEmpty() || hexRun(rest) != rest.size()) return std::nullopt;
  return Parsed{rest, line.sliced(1, close - 1), tag};
}

// "HEX  NAME", "HEX *NAME" (coreutils; a leading backslash marks an escaped name).
std::optional<Parsed> coreutilsLine(QByteArrayView line) {
  if (line.startsWith('\\')) line = line.sliced(1);
  const qsizetype hex = hexRun(line);
  if (hex == 0 || hex >= line.size() || line[hex] != ' ') return std::nullopt;
  QByteArrayView name = line.sliced(hex + 1);
  if (name.size() > 1 && (name.front() == ' ' || name.front() == '*')) name = name.sliced(1);
  if (name.isEmpty()) return std::nullopt;
  return Parsed{line.first(hex), name, std::nullopt};
}

// A "### B2SUMS:" line (GParted's and Clonezilla's CHECKSUMS.TXT) starts a
// section of one algorithm's lines: BLAKE2's and BLAKE3's digests are as long
// as SHA-512's and SHA-256's, so they are told apart by it, not by length.
struct Section {
  bool known = false;  // SHA256SUMS or SHA512SUMS: lines of that algorithm
  DigestAlgorithm algorithm = DigestAlgorithm::sha256;
};

std::optional<Section> sectionHeader(QByteArrayView line) {
  while (line.startsWith('#')) line = line.sliced(1);
  line = line.trimmed();
  if (line.endsWith(':')) line = line.chopped(1);
  if (!line.endsWith("SUMS") || line.size() <= 4) return std::nullopt;
  for (const char c : line)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
  if (line == "SHA256SUMS") return Section{true, DigestAlgorithm::sha256};
  if (line == "SHA512SUMS") return Section{true, DigestAlgorithm::sha512};
  return Section{};
}

}  // namespace

QString toText(DigestAlgorithm algorithm) {
  return algorithm == DigestAlgorithm::sha512 ? QStringLiteral("SHA-512") : QStringLiteral("SHA-256");
}

// By hand rather than by regular expressions: lists come from downloads, and
// a line costs no allocation unless it is an entry.
ChecksumList ChecksumList::parse(QByteArrayView text, const QString& soleFileName) {
  ChecksumList list;
  // Without a signature tool to say what the signature covers, its signed
  // part as armor marks it; with one, callers pass the tool's text.
  QByteArray body;
  if (isClearsigned(text)) {
    list.clearsigned = true;
    body = clearsignedBody(text);
    text = body;
  }
  std::optional<Section> section;
  while (!text.isEmpty()) {
    const qsizetype end = text.indexOf('\n');
    const QByteArrayView line = (end < 0 ? text : text.first(end)).trimmed();
    text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
    // A NUL in a line makes it no one's word; gpgv reads past one elsewhere.
    if (line.startsWith('#')) {
      if (auto header = sectionHeader(line)) section = header;
      continue;
    }
    if (line.isEmpty() || line.contains('\0')) continue;
    if (section && !section->known) continue;
    std::optional<Parsed> parsed = bsdLine(line);
    if (!parsed) parsed = coreutilsLine(line);
    if (!parsed && !soleFileName.isEmpty() && hexRun(line) == line.size()) parsed = Parsed{line, {}, std::nullopt};
    if (!parsed) continue;
    const std::optional<DigestAlgorithm> algorithm = algorithmOfLength(parsed->hex.size());
    if (!algorithm || (parsed->tagged && parsed->tagged != algorithm) || (section && section->algorithm != algorithm)) continue;
    const QString name = parsed->name.isEmpty() ? soleFileName : QString::fromUtf8(parsed->name);
    list.entries.append({*algorithm, parsed->hex.toByteArray().toLower(), name});
  }
  return list;
}

std::optional<ChecksumEntry> ChecksumList::entryFor(const QString& fileName) const {
  std::optional<ChecksumEntry> found;
  for (const ChecksumEntry& entry : entries) {
    const QString listed = entry.fileName.section(u'/', -1);
    if (listed != fileName) continue;
    // SHA-256 where both are listed: the writer computes it as it reads.
    if (!found || entry.algorithm == DigestAlgorithm::sha256) found = entry;
  }
  return found;
}

bool ChecksumList::contradicts(const QString& fileName) const {
  std::optional<ChecksumEntry> first[2];
  for (const ChecksumEntry& entry : entries) {
    if (entry.fileName.section(u'/', -1) != fileName) continue;
    std::optional<ChecksumEntry>& seen = first[entry.algorithm == DigestAlgorithm::sha512 ? 1 : 0];
    if (seen && seen->digest != entry.digest) return true;
    if (!seen) seen = entry;
  }
  return false;
}

std::optional<PastedDigest> PastedDigest::parse(const QString& text) {
  // Words that are all hex digits, in runs; a digest is some stretch of one
  // run (grouped by spaces or not), beside words like a file name.
  const QStringView head = QStringView(text).left(4096);
  QVarLengthArray<QStringView, 64> words;
  for (qsizetype index = 0; index < head.size();) {
    while (index < head.size() && head[index].isSpace()) ++index;
    const qsizetype start = index;
    while (index < head.size() && !head[index].isSpace()) ++index;
    if (index > start) words.append(head.sliced(start, index - start));
  }
  const auto isHexWord = [](QStringView word) {
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 128 && isHexDigit(char(c.unicode())); });
  };
  std::optional<PastedDigest> found;
  for (qsizetype first = 0; first < words.size(); ++first) {
    QString joined;
    for (qsizetype last = first; last < words.size() && isHexWord(words[last]); ++last) {
      joined += words[last];
      if (joined.size() > 128) break;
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
