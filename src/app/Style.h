// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

namespace quorvel::app {

// The accent colour: badges, the drop highlight, the write button.
const QColor& brandColor();

// Whether the first preferred localization is written right to left.
// Computed once per process.
bool isRTL();

// How much the design's sizes grow with the desktop's font (1 or more), and a
// design size in pixels scaled by it.
qreal designScale();
int scaled(int designPixels);

}  // namespace quorvel::app
