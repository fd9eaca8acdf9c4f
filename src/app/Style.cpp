// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Style.h"

#include <QPalette>
#include <QWidget>

#include "core/words/Localization.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLocale>

#include <algorithm>

namespace quorvel::app {

const QColor& brandColor() {
  static const QColor color = QColor::fromRgbF(1.0f, 0.54f, 0.24f, 1.0f);
  return color;
}

bool isRTL() {
  static const bool rightToLeft = isRightToLeft();
  return rightToLeft;
}

// The design's sizes are for a 13-pixel body font. A desktop with a bigger
// font gets everything (fonts and window) scaled up alike, so that the text,
// longer translations included, keeps the room the design gave it.
qreal designScale() {
  static const qreal scale = [] {
    const QFont desktop = QApplication::font();
    const qreal pixels = desktop.pixelSize() > 0 ? desktop.pixelSize()
                                                 : desktop.pointSizeF() * QFontMetricsF(desktop).fontDpi() / 72.0;
    return std::max<qreal>(1.0, pixels / 13.0);
  }();
  return scale;
}

int scaled(int designPixels) { return qRound(designPixels * designScale()); }

QString westernDigits(QString text, const QLocale& locale) {
  const QString zero = locale.zeroDigit();
  if (zero == QStringLiteral("0") || zero.size() != 1) return text;
  for (QChar& c : text) {
    const int digit = c.unicode() - zero.at(0).unicode();
    if (digit >= 0 && digit <= 9) c = QChar(u'0' + digit);
  }
  return text;
}

void useSecondaryColor(QWidget* widget) {
  QPalette palette = widget->palette();
  QColor secondary = palette.color(QPalette::WindowText);
  secondary.setAlphaF(0.55f);
  palette.setColor(QPalette::WindowText, secondary);
  widget->setPalette(palette);
}

}  // namespace quorvel::app
