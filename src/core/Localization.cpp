/*
 * Looks up interface texts by their English wording and tells which shipped language suits the
 * user. installTranslation gives the application a table and L reads from it; without a match L
 * returns the English key.
 */
#include "core/Localization.h"

#include "platform/Locations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace quorvel {

namespace {
constexpr const char* translationContext = "Quorvel";
}

QString L(const char* key) { return QCoreApplication::translate(translationContext, key); }

QString preferredLocalization() {
  static const QStringList shipped{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("ar")};
  for (const QString& language : QLocale().uiLanguages()) {
    // Keeps the language alone: "de-AT" and "de_AT" both become "de".
    const QString code = language.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    if (shipped.contains(code)) return code;
  }
  return QStringLiteral("en");
}

bool installTranslation(const QLocale& locale) {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(locale, QStringLiteral("quorvel"), QStringLiteral("_"),
                        platform::locations().translations)) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace quorvel
