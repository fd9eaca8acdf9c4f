// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace quorvel::PropertyList {

// Parses an XML or binary property list whose top level is a dictionary.
// Values become QVariant: dictionaries QVariantMap, arrays QVariantList,
// strings QString, booleans bool, integers qint64, reals double, data
// QByteArray, dates QDateTime. Absent on any parse error or another top level.
std::optional<QVariantMap> parseDictionary(const QByteArray& bytes);

// Typed reads: absent when the key is missing or holds another type.
std::optional<QString> text(const QVariantMap& dictionary, const QString& key);
std::optional<bool> boolean(const QVariantMap& dictionary, const QString& key);

// A number (integer or real) read as a signed 64-bit integer; absent otherwise.
std::optional<qint64> number(const QVariant& value);

// The dictionaries in the list at `key`, in order; other entries are passed over.
QList<QVariantMap> dictionaries(const QVariantMap& dictionary, const QString& key);

}  // namespace quorvel::PropertyList
