// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/checksums/BlockMap.h"

#include "core/checksums/ChecksumSearch.h"
#include "core/checksums/ClearsignedText.h"

#include <QFileInfo>
#include <QXmlStreamReader>

namespace quorvel {

namespace {

// Maps list a range per line; a few MiB hold any image's.
constexpr qint64 maximumSize = 16 * 1024 * 1024;
constexpr qint64 maximumSignatureSize = 1024 * 1024;

// Absent for empty text, trailing letters, a negative number or one too big for 64 bits, so
// callers have one thing to test.
std::optional<qint64> number(const QString& text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 0) return std::nullopt;
  return value;
}

}  // namespace

QString toText(BlockMapProblem problem) {
  switch (problem) {
    case BlockMapProblem::unreadable: return QStringLiteral("unreadable");
    case BlockMapProblem::unsupported: return QStringLiteral("unsupported");
    case BlockMapProblem::changed: return QStringLiteral("changed");
    case BlockMapProblem::badSignature: return QStringLiteral("badSignature");
    case BlockMapProblem::otherImage: return QStringLiteral("otherImage");
  }
  return {};
}

// Collects the elements in whatever order they come, then checks the figures against each other,
// and last the map's digest of itself. It sees only the map and no image, so otherImage never
// comes from here.
std::variant<BlockMap, BlockMapProblem> parseBlockMap(QByteArrayView xml) {
  QXmlStreamReader reader(xml.toByteArray());
  if (!reader.readNextStartElement() || reader.name() != QLatin1String("bmap")) return BlockMapProblem::unreadable;
  const QStringList version = reader.attributes().value(QLatin1String("version")).toString().split(QLatin1Char('.'));
  // value() gives an empty string for a missing part and toInt() makes that 0, so "2" reads as
  // 2.0.
  const int major = version.value(0).toInt();
  const int minor = version.value(1).toInt();
  // 1.3 digests with SHA-1 under other names; 1.4 is 2.0 released by mistake.
  const bool sha1Names = major == 1 && minor == 3;
  if (major > 2 || major < 1 || (major == 1 && minor < 3)) return BlockMapProblem::unsupported;

  BlockMap map;
  std::optional<qint64> imageSize;
  std::optional<qint64> blockSize;
  std::optional<qint64> blocksCount;
  QString checksumType = sha1Names ? QStringLiteral("sha1") : QString();
  QString ownDigest;
  const QString digestAttribute = sha1Names ? QStringLiteral("sha1") : QStringLiteral("chksum");
  while (reader.readNextStartElement()) {
    const QStringView name = reader.name();
    if (name == QLatin1String("BlockMap")) {
      while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("Range")) return BlockMapProblem::unreadable;
        BlockMap::Range range;
        // Read before readElementText(), which moves the reader on to the end element, where the
        // attributes are gone.
        const QString digest = reader.attributes().value(digestAttribute).toString();
        range.digest = QByteArray::fromHex(digest.toLatin1());
        const QStringList ends = reader.readElementText().trimmed().split(QLatin1Char('-'));
        const std::optional<qint64> first = number(ends.value(0));
        // A lone number is a range of one block: "7" gives 7 to 7, while "0-15" covers 16 blocks.
        const std::optional<qint64> last = ends.size() == 2 ? number(ends[1]) : first;
        if (!first || !last || *last < *first || ends.size() > 2) return BlockMapProblem::unreadable;
        // Keeps the ranges ascending and apart: after "0-3", a range starting at 3 is refused and
        // one starting at 4 is taken.
        if (!map.ranges.empty() && *first <= map.ranges.back().last) return BlockMapProblem::unreadable;
        range.first = *first;
        range.last = *last;
        map.ranges.push_back(range);
      }
      continue;
    }
    const QString text = reader.readElementText();
    if (name == QLatin1String("ImageSize")) imageSize = number(text);
    else if (name == QLatin1String("BlockSize")) blockSize = number(text);
    else if (name == QLatin1String("BlocksCount")) blocksCount = number(text);
    else if (name == QLatin1String("ChecksumType")) checksumType = text.trimmed();
    else if (name == QLatin1String("BmapFileChecksum") || name == QLatin1String("BmapFileSHA1")) ownDigest = text.trimmed();
  }
  // The loops above end on broken XML just as they do at a closing tag, so only hasError() tells a
  // truncated map from a complete one.
  if (reader.hasError() || !imageSize || !blockSize || !blocksCount || *blockSize <= 0 || *blockSize % 512 != 0)
    return BlockMapProblem::unreadable;
  // Rounded up, as the last block may be partly filled: 10000 bytes in blocks of 4096 make 3.
  if ((*imageSize + *blockSize - 1) / *blockSize != *blocksCount) return BlockMapProblem::unreadable;
  // Blocks count from 0, so the highest valid one is blocksCount - 1. The ranges ascend, so
  // checking the last covers them all.
  if (!map.ranges.empty() && map.ranges.back().last >= *blocksCount) return BlockMapProblem::unreadable;
  if (checksumType == QLatin1String("sha256")) map.algorithm = QCryptographicHash::Sha256;
  else if (checksumType == QLatin1String("sha1")) map.algorithm = QCryptographicHash::Sha1;
  else return BlockMapProblem::unsupported;
  const int digestSize = QCryptographicHash::hashLength(map.algorithm);
  for (const BlockMap::Range& range : map.ranges) {
    if (!range.digest.isEmpty() && range.digest.size() != digestSize) return BlockMapProblem::unreadable;
  }
  // The map's digest of itself is taken with its own value written as zeros.
  if (ownDigest.size() != digestSize * 2) return BlockMapProblem::unreadable;
  QByteArray zeroed = xml.toByteArray();
  // Searched as the file spells it, since the bytes must match; the digest is lower-cased only for
  // the comparison with toHex(). The zeros are as many as the digits they replace, so the length
  // stays the same.
  const qsizetype at = zeroed.indexOf(ownDigest.toLatin1());
  if (at < 0) return BlockMapProblem::unreadable;
  zeroed.replace(at, ownDigest.size(), QByteArray(ownDigest.size(), '0'));
  if (QCryptographicHash::hash(zeroed, map.algorithm).toHex() != ownDigest.toLatin1().toLower()) return BlockMapProblem::changed;
  map.imageSize = *imageSize;
  map.blockSize = *blockSize;
  return map;
}

std::optional<FoundBlockMap> findBlockMap(const QString& imagePath) {
  QString stem = QFileInfo(imagePath).absoluteFilePath();
  const QString folder = QFileInfo(imagePath).absolutePath();
  for (;;) {
    const QString path = stem + QStringLiteral(".bmap");
    // Where nothing can be read under this name, the search goes on with a shorter one. The first
    // file that is read ends it, even if its map turns out unusable: the problem is then returned
    // in `map`.
    if (const std::optional<QByteArray> text = readSmallFile(path, maximumSize)) {
      FoundBlockMap found{path, BlockMapProblem::unreadable, {}};
      if (isClearsigned(*text)) {
        // Only the text the check hands back is parsed, not the whole file with its armor.
        const SignedText checked = checkClearsigned(*text);
        found.signature = checked.signature;
        found.map = parseBlockMap(checked.text);
      } else {
        found.map = parseBlockMap(*text);
        for (const char* suffix : {".asc", ".sig", ".gpg"}) {
          const std::optional<QByteArray> signature = readSmallFile(path + QLatin1String(suffix), maximumSignatureSize);
          if (!signature) continue;
          found.signature = checkDetached(*text, *signature);
          break;
        }
      }
      // Comes after parsing so that it replaces even a map that parsed well.
      if (disowns(found.signature)) found.map = BlockMapProblem::badSignature;
      return found;
    }
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    // Stops once the name has no suffix left to cut, so a dot in a folder's name or at the start
    // of a hidden file's is left alone. For /tmp/disk.img.xz the name starts at 5: the dots at 13
    // and 9 are cut in turn, then none is found and the search ends.
    if (dot <= folder.size() + 1) return std::nullopt;
    stem.truncate(dot);
  }
}

}  // namespace quorvel
