#pragma once

#include <QString>

class QLocale;

namespace quorvel {

// The localized form of an English text; the text itself when no table has it.
QString L(const char* key);
// The same for a text about `count` things: the table's plural form for it,
// with %n replaced by the count (callers replace the key's own placeholders).
QString L(const char* key, int count);

// Loads the shipped translation table for `locale` (if any) into the
// application. Returns whether a table was installed.
bool installTranslation(const QLocale& locale);

// The first of the user's languages that Quorvel ships ("en", "de", "ar"),
// or "en" when none is.
QString preferredLocalization();

}  // namespace quorvel
