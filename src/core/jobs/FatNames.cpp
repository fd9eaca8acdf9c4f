// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/FatNames.h"

#include <QHash>

namespace quorvel {

namespace {

// Finds the first path that FAT32 can't hold unchanged. Each path is checked name by name from its
// top folder down, and a map from case-folded paths to their first spelling is shared by all of
// them.
bool fits(const QString& name) {
  if (name.isEmpty() || name.endsWith(u'.') || name.endsWith(u' ')) return false;
  for (const QChar character : name) {
    if (character.unicode() < 0x20 || QStringView(u"\"*:<>?\\|").contains(character)) return false;
  }
  return true;
}

}  // namespace

std::optional<QString> unfitForFat(QStringList paths) {
  paths.sort();
  QHash<QString, QString> byFoldedPath;  // each folder and file, as first seen
  for (const QString& path : paths) {
    QString sofar;
    for (const QString& name : path.split(u'/', Qt::SkipEmptyParts)) {
      sofar += (sofar.isEmpty() ? QString() : QStringLiteral("/")) + name;
      if (!fits(name)) return sofar;
      const QString folded = sofar.toCaseFolded();
      const auto seen = byFoldedPath.constFind(folded);
      // After "Docs/a", the path "docs/b" folds its folder to the same key with another spelling,
      // so "docs" is returned; an equal spelling is just the same folder again.
      if (seen == byFoldedPath.constEnd()) byFoldedPath.insert(folded, sofar);
      else if (*seen != sofar) return sofar;
    }
  }
  return std::nullopt;
}

}  // namespace quorvel
