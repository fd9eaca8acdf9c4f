// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/catalogue/Release.h"

#include <QRegularExpression>

namespace quorvel {

// Orders version strings and picks the newest from a list of names. compareVersions walks both
// strings side by side, taking runs of digits as whole numbers and other characters one at a time.
// pickNewest hands it the version captured from each matching name and keeps the names that share
// the highest one so far.
int compareVersions(const QString& a, const QString& b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      const qsizetype startA = i;
      const qsizetype startB = j;
      while (i < a.size() && a[i].isDigit()) ++i;
      while (j < b.size() && b[j].isDigit()) ++j;
      // Leading zeros don't count; then the longer run is the bigger number.
      QStringView left = QStringView(a).mid(startA, i - startA);
      QStringView right = QStringView(b).mid(startB, j - startB);
      while (left.size() > 1 && left.front() == u'0') left = left.mid(1);
      while (right.size() > 1 && right.front() == u'0') right = right.mid(1);
      // The digits are never converted to an integer, so a run of any length can't overflow: "10"
      // beats "9" because it is longer.
      if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
      if (const int order = left.compare(right); order != 0) return order < 0 ? -1 : 1;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::variant<Picked, NotPicked> pickNewest(const QStringList& names, const QString& pattern) {
  const QRegularExpression matcher(QRegularExpression::anchoredPattern(pattern));
  // Without a capturing group there is no version to compare.
  if (!matcher.isValid() || matcher.captureCount() < 1) return NotPicked{};
  QList<Picked> newest;
  for (const QString& name : names) {
    const QRegularExpressionMatch match = matcher.match(name);
    if (!match.hasMatch()) continue;
    const Picked candidate{name, match.captured(1)};
    if (newest.isEmpty()) {
      newest = {candidate};
      continue;
    }
    const int order = compareVersions(candidate.version, newest.first().version);
    // A newer version drops the ties gathered so far. A name listed twice doesn't tie with itself.
    if (order > 0) newest = {candidate};
    else if (order == 0 && !newest.contains(candidate)) newest << candidate;
  }
  if (newest.isEmpty()) return NotPicked{};
  if (newest.size() > 1) {
    QStringList tied;
    for (const Picked& each : newest) tied << each.name;
    return NotPicked{NotPicked::Kind::ambiguous, tied};
  }
  return newest.first();
}

}  // namespace quorvel
