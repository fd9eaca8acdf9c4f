// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/ByteCount.h"

#include "core/words/Localization.h"

#include <QLocale>

#include <array>
#include <cstdint>

namespace quorvel {

namespace {

constexpr std::size_t unitCount = 6;

// In the language's own words: a right-to-left sentence around Latin units
// would read one way in one place and another in the next.
QString unitName(std::size_t unit) {
  switch (unit) {
    case 0: return L("KB");
    case 1: return L("MB");
    case 2: return L("GB");
    case 3: return L("TB");
    case 4: return L("PB");
    default: return L("EB");
  }
}

std::uint64_t powerOfTen(int exponent) {
  std::uint64_t value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

// Fraction digits shown per unit: none for KB, one for MB, two from GB on.
int fractionDigits(std::size_t unit) { return unit == 0 ? 0 : unit == 1 ? 1 : 2; }

// `magnitude` / 1000^(unit+1) rounded half to even at the unit's precision,
// as an integer count of the smallest shown step.
std::uint64_t roundedSteps(std::uint64_t magnitude, std::size_t unit) {
  const int digits = fractionDigits(unit);
  const std::uint64_t divisor = powerOfTen(3 * static_cast<int>(unit + 1) - digits);
  std::uint64_t steps = magnitude / divisor;
  const std::uint64_t remainder = magnitude % divisor;
  // Compare 2r with the divisor without overflowing.
  if (remainder > divisor - remainder || (remainder == divisor - remainder && steps % 2 == 1))
    ++steps;
  return steps;
}

// The locale's decimal separator (German "6,2 MB"); digits stay Western
// everywhere in the window, so a locale with other digits keeps the point.
QString decimalSeparator() {
  const QLocale locale;
  return locale.zeroDigit() == QStringLiteral("0") ? locale.decimalPoint() : QStringLiteral(".");
}

QString formatMagnitude(std::uint64_t magnitude) {
  if (magnitude == 0) return L("Zero KB");
  if (magnitude < 1000) {
    const int count = static_cast<int>(magnitude);
    return fill(L("%d byte(s)", count), {QString::number(count)});
  }

  std::size_t unit = 0;
  while (unit + 1 < unitCount && magnitude >= powerOfTen(3 * static_cast<int>(unit + 2)))
    ++unit;
  std::uint64_t steps = roundedSteps(magnitude, unit);
  // Rounding up to 1000 of a unit shows as 1 of the next.
  if (unit + 1 < unitCount && steps >= 1000 * powerOfTen(fractionDigits(unit))) {
    ++unit;
    steps = roundedSteps(magnitude, unit);
  }

  const std::uint64_t scale = powerOfTen(fractionDigits(unit));
  QString text = QString::number(steps / scale);
  if (scale > 1) {
    QString fraction =
        QString::number(steps % scale).rightJustified(fractionDigits(unit), u'0');
    while (fraction.endsWith(u'0')) fraction.chop(1);
    if (!fraction.isEmpty()) text += decimalSeparator() + fraction;
  }
  return text + u' ' + unitName(unit);
}

}  // namespace

QString formatBytes(qint64 count) {
  if (count < 0) {
    // Negating in unsigned arithmetic keeps the minimum value representable.
    return u'-' + formatMagnitude(std::uint64_t{0} - static_cast<std::uint64_t>(count));
  }
  return formatMagnitude(static_cast<std::uint64_t>(count));
}

}  // namespace quorvel
