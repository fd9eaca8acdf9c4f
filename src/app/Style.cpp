#include "app/Style.h"

#include "core/Localization.h"

#include <QLocale>

namespace quorvel::app {

const QColor& brandColor() {
  static const QColor color = QColor::fromRgbF(1.0f, 0.54f, 0.24f, 1.0f);
  return color;
}

bool isRTL() {
  static const bool rightToLeft = QLocale(preferredLocalization()).textDirection() == Qt::RightToLeft;
  return rightToLeft;
}

}  // namespace quorvel::app
