// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace quorvel {

// Version order: runs of digits compare as numbers, the rest as text, so
// "24.04.1" follows "24.04" and "10" follows "9". Negative, zero or positive.
int compareVersions(const QString& a, const QString& b);

// The name a pattern picked, and the version its first group read.
struct Picked {
  QString name;
  QString version;

  friend bool operator==(const Picked&, const Picked&) = default;
};

// Why no name was picked.
struct NotPicked {
  enum class Kind {
    none,       // nothing matches
    ambiguous,  // two names carry the newest version: nothing says which is meant
  };
  Kind kind = Kind::none;
  QStringList names;  // ambiguous: the names that tie

  friend bool operator==(const NotPicked&, const NotPicked&) = default;
};

// The newest of `names` the pattern matches whole, its first group the version.
std::variant<Picked, NotPicked> pickNewest(const QStringList& names, const QString& pattern);

}  // namespace quorvel
