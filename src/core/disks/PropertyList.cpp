// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/disks/PropertyList.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QVariantList>

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace quorvel::PropertyList {

namespace {

// Turns property-list bytes into Qt values and reads typed entries out of them. `parseDictionary`
// walks XML input strictly, then has libplist build its tree, which `convert` copies recursively
// into QVariants before the tree is freed. One value that can't be converted, at whatever depth,
// makes the whole answer absent. The typed reads compare the stored type exactly, so they depend
// on the QVariant type `convert` picks for each node.
struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPointer = std::unique_ptr<void, PlistFree>;

// Deeper nesting than any disk tool answer has is treated as damage, which
// keeps the conversion's recursion bounded whatever the input claims.
constexpr int maximumDepth = 128;

std::optional<QVariant> convert(plist_t node, int depth);

std::optional<QVariant> convertDictionary(plist_t node, int depth) {
  QVariantMap map;
  plist_dict_iter iterator = nullptr;
  plist_dict_new_iter(node, &iterator);
  if (!iterator) return QVariantMap{};
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(node, iterator, &key, &value);
    // Both stay null once the entries run out. The key is a copy to be freed here, while the value
    // still belongs to the tree.
    if (!key || !value) {
      std::free(key);
      break;
    }
    const QString keyText = QString::fromUtf8(key);
    std::free(key);
    auto converted = convert(value, depth + 1);
    if (!converted) {
      std::free(iterator);
      return std::nullopt;
    }
    // Inserting replaces, so a key that came twice would keep its later value.
    map.insert(keyText, *converted);
  }
  std::free(iterator);
  return map;
}

std::optional<QVariant> convertArray(plist_t node, int depth) {
  QVariantList list;
  const uint32_t count = plist_array_get_size(node);
  list.reserve(static_cast<qsizetype>(count));
  for (uint32_t index = 0; index < count; ++index) {
    auto converted = convert(plist_array_get_item(node, index), depth + 1);
    if (!converted) return std::nullopt;
    list.append(*converted);
  }
  return list;
}

std::optional<QVariant> convert(plist_t node, int depth) {
  // The root is depth 0 and each container adds one: a node at depth 128 still converts, one at
  // 129 fails the whole answer.
  if (!node || depth > maximumDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_DICT:
      return convertDictionary(node, depth);
    case PLIST_ARRAY:
      return convertArray(node, depth);
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return QVariant(value != 0);
    }
    case PLIST_UINT: {
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      // libplist keeps negative integers in two's complement.
      return QVariant(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return QVariant(value);
    }
    case PLIST_STRING: {
      // By pointer and length: libplist's copying read aborts the program
      // on a string that holds a NUL.
      uint64_t length = 0;
      // The pointer is into the node itself, so nothing is freed here, unlike the key and data
      // reads below.
      const char* value = plist_get_string_ptr(node, &length);
      if (!value || length > static_cast<uint64_t>(std::numeric_limits<qsizetype>::max())) return std::nullopt;
      return QVariant(QString::fromUtf8(value, static_cast<qsizetype>(length)));
    }
    case PLIST_KEY: {
      char* value = nullptr;
      plist_get_key_val(node, &value);
      QString text = value ? QString::fromUtf8(value) : QString();
      std::free(value);
      return QVariant(text);
    }
    case PLIST_DATA: {
      char* value = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &value, &length);
      // Copied by length, since data may hold NUL bytes; libplist's buffer can then be freed.
      QByteArray bytes(value, static_cast<qsizetype>(length));
      std::free(value);
      return QVariant(bytes);
    }
    case PLIST_DATE: {
      int32_t seconds = 0;
      int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      // Property-list dates count from 2001-01-01 UTC.
      const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
      // 86400 seconds and 2500 microseconds give 2001-01-02 00:00:00.002: what is below a
      // millisecond is dropped.
      return QVariant(epoch.addMSecs(qint64{seconds} * 1000 + microseconds / 1000));
    }
    case PLIST_UID: {
      uint64_t value = 0;
      plist_get_uid_val(node, &value);
      return QVariant(static_cast<qint64>(value));
    }
    default:
      return std::nullopt;
  }
}

// libplist's XML reader forgives what the format forbids (a key without a
// value, text after the end, an integer that is no number); such an answer
// is damaged and counts as absent. This walks the XML strictly first.
bool strictValue(QXmlStreamReader& reader, int depth);

// Walks the children up to the parent's end tag. In a dictionary `expectKey` flips with each
// child, so keys and values must alternate; an array flips it too but never looks at it.
bool strictChildren(QXmlStreamReader& reader, int depth, bool keysAndValues) {
  bool expectKey = true;
  while (reader.readNextStartElement()) {
    if (keysAndValues && expectKey) {
      if (reader.name() != u"key") return false;
      // Reads through the key's end tag, so the next step lands on its sibling; an element nested
      // in the key raises an error.
      reader.readElementText();
      if (reader.hasError()) return false;
    } else if (!strictValue(reader, depth + 1)) {
      return false;
    }
    expectKey = !expectKey;
  }
  // The loop also stops on malformed XML, hence the error test. `<key>a</key><true/>` ends with
  // `expectKey` true again, while a key without its value leaves it false.
  return !reader.hasError() && (!keysAndValues || expectKey);
}

// Expects the reader on the value's start tag and, on success, leaves it at the matching end tag,
// which the callers' next read relies on. Depth counts from 0 as in `convert`, so this recursion
// is bounded too.
bool strictValue(QXmlStreamReader& reader, int depth) {
  if (depth > maximumDepth) return false;
  const QStringView name = reader.name();
  if (name == u"dict") return strictChildren(reader, depth, true);
  if (name == u"array") return strictChildren(reader, depth, false);
  if (name == u"true" || name == u"false") {
    reader.readElementText();
    return !reader.hasError();
  }
  if (name != u"string" && name != u"integer" && name != u"real" && name != u"data" && name != u"date") return false;
  const QString text = reader.readElementText().trimmed();
  if (reader.hasError()) return false;
  if (name == u"integer") {
    static const QRegularExpression integer(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?([0-9]+|0[xX][0-9a-fA-F]+)")));
    // "-12" and "0x1F" pass; "12a" and an empty element don't.
    return integer.match(text).hasMatch();
  }
  if (name == u"real") {
    bool ok = false;
    text.toDouble(&ok);
    return ok || text == u"nan" || text == u"+infinity" || text == u"-infinity" || text == u"inf" || text == u"-inf";
  }
  return true;
}

bool isStrictXml(const QByteArray& bytes) {
  if (bytes.contains('\0')) return false;  // no XML holds a NUL
  QXmlStreamReader reader(bytes);
  if (!reader.readNextStartElement() || reader.name() != u"plist") return false;
  if (!reader.readNextStartElement() || !strictValue(reader, 0)) return false;
  if (reader.readNextStartElement()) return false;  // a second value in the plist
  while (!reader.atEnd()) reader.readNext();         // only white space and comments may follow
  // The reader finds errors only as it reaches them, so this answer counts only after the rest has
  // been read.
  return !reader.hasError();
}

// Judges by the first byte that isn't white space. A binary list starts with "bplist", so it skips
// the strict walk; blank input isn't XML either.
bool looksLikeXml(const QByteArray& bytes) {
  for (const char byte : bytes) {
    if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r') continue;
    return byte == '<';
  }
  return false;
}

}  // namespace

std::optional<QVariantMap> parseDictionary(const QByteArray& bytes) {
  // libplist takes the length as 32 bits, so a longer input is refused before the cast could cut
  // it short.
  if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  if (looksLikeXml(bytes) && !isStrictXml(bytes)) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
  // Owns the tree before the first return below, so each way out frees it.
  const PlistPointer owner(root);
  if (!root || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
  auto converted = convert(root, 0);
  if (!converted) return std::nullopt;
  return converted->toMap();
}

std::optional<QString> text(const QVariantMap& dictionary, const QString& key) {
  const auto found = dictionary.constFind(key);
  if (found == dictionary.constEnd() || found->typeId() != QMetaType::QString) return std::nullopt;
  return found->toString();
}

// No conversion is made: an integer 1 is absent, not true. Callers that compare with `!= false`
// therefore turn away a missing value as well.
std::optional<bool> boolean(const QVariantMap& dictionary, const QString& key) {
  const auto found = dictionary.constFind(key);
  if (found == dictionary.constEnd() || found->typeId() != QMetaType::Bool) return std::nullopt;
  return found->toBool();
}

std::optional<qint64> number(const QVariant& value) {
  if (value.typeId() == QMetaType::LongLong) return value.toLongLong();
  if (value.typeId() == QMetaType::Double) {
    const double real = value.toDouble();
    // Truncation toward zero, as a number object's integer value reads;
    // values an integer can't hold are pinned rather than left undefined.
    if (std::isnan(real)) return 0;
    // The bound is 2^63, one more than the largest qint64, so equality has to be pinned too. In
    // between, 2.9 gives 2 and -2.9 gives -2.
    if (real >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
    if (real <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(real);
  }
  return std::nullopt;
}

// A missing key, a value that is no list and an empty list all give an empty result, so callers
// can loop without a check.
QList<QVariantMap> dictionaries(const QVariantMap& dictionary, const QString& key) {
  QList<QVariantMap> result;
  const auto found = dictionary.constFind(key);
  if (found == dictionary.constEnd() || found->typeId() != QMetaType::QVariantList) return result;
  for (const QVariant& entry : found->toList()) {
    if (entry.typeId() == QMetaType::QVariantMap) result.append(entry.toMap());
  }
  return result;
}

}  // namespace quorvel::PropertyList
