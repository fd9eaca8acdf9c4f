// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>

class QLocale;

class QWidget;

namespace quorvel::app {

// The accent colour: badges, the drop highlight, the write button.
const QColor& brandColor();

// The system's red and green: what failed, what is done.
inline const QColor failureColor{0xFF, 0x3B, 0x30};
inline const QColor successColor{0x34, 0xC7, 0x59};

// A label's text in the quieter colour of secondary text.
void useSecondaryColor(QWidget* widget);

// Whether the first preferred localization is written right to left.
// Computed once per process.
bool isRTL();

// How much the design's sizes grow with the desktop's font (1 or more), and a
// design size in pixels scaled by it.
qreal designScale();
int scaled(int designPixels);

// Western digits, as everywhere in the window, in the locale's own order of day, month and time.
QString westernDigits(QString text, const QLocale& locale);

}  // namespace quorvel::app
