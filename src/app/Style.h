#pragma once

#include <QColor>

namespace quorvel::app {

// The accent colour: badges, the drop highlight, the write button.
const QColor& brandColor();

// Whether the first preferred localization is written right to left.
// Computed once per process.
bool isRTL();

}  // namespace quorvel::app
