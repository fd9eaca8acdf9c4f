// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QLocale;

namespace quorvel {

// The localized form of an English text; the text itself when no table has it.
QString L(const char* key);
// The same for a text about `count` things: the table's plural form for it,
// with %n replaced by the count (callers replace the key's own placeholders).
QString L(const char* key, int count);

// Fills the placeholders %@, %d and %lld of a looked-up text with `values` in
// order; "%%" is a percent sign. In a right-to-left language each value is
// isolated, so that "2.48 GB" or a disk's name stays one left-to-right island.
QString fill(const QString& text, QStringList values);

// Whether the language Quorvel shows is written right to left.
bool isRightToLeft();

// Loads the shipped translation table for `locale` (if any) into the
// application. Returns whether a table was installed.
bool installTranslation(const QLocale& locale);

// The first of the user's languages that Quorvel ships ("en", "de", "ar"),
// or "en" when none is.
QString preferredLocalization();

}  // namespace quorvel
