// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/Localization.h"

#include "platform/Locations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quorvel {

namespace {
constexpr const char* translationContext = "Quorvel";
}

QString L(const char* key) { return L(key, -1); }

QString L(const char* key, int count) {
  // The platform's own words first: tables carry them as a variant of the
  // same key, so every language can have them and the key never changes.
  if (platform::platformWording) {
    const QString variant = QCoreApplication::translate(translationContext, key, platform::platformWording, count);
    if (variant != QCoreApplication::translate(nullptr, key, nullptr, count)) return variant;
  }
  return QCoreApplication::translate(translationContext, key, nullptr, count);
}

QString fill(const QString& text, QStringList values) {
  if (isRightToLeft()) {
    for (QString& value : values) value = QChar(0x2068) + value + QChar(0x2069);
  }
  QString filled;
  qsizetype next = 0;
  for (qsizetype index = 0; index < text.size(); ++index) {
    const QStringView rest = QStringView(text).mid(index);
    if (rest.startsWith(u"%%")) {
      filled += u'%';
      ++index;
    } else if (rest.startsWith(u"%@") || rest.startsWith(u"%d")) {
      filled += values.value(next++);
      ++index;
    } else if (rest.startsWith(u"%lld")) {
      filled += values.value(next++);
      index += 3;
    } else {
      filled += text[index];
    }
  }
  return filled;
}

bool isRightToLeft() { return QLocale(preferredLocalization()).textDirection() == Qt::RightToLeft; }

QString preferredLocalization() {
  static const QStringList shipped{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("ar")};
  for (const QString& language : QLocale().uiLanguages()) {
    const QString code = language.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    if (shipped.contains(code)) return code;
  }
  return QStringLiteral("en");
}

bool installTranslation(const QLocale& locale) {
  // English has a table too, for its plural forms and this platform's own
  // words; installed first, so that another language's table comes before it
  // and English only fills what that table leaves out.
  auto* english = new QTranslator(QCoreApplication::instance());
  const bool hasEnglish = english->load(QStringLiteral("quorvel_en"), platform::locations().translations);
  if (hasEnglish) QCoreApplication::installTranslator(english);
  else delete english;
  if (locale.language() == QLocale::English) return hasEnglish;
  // Qt's own words (buttons of its dialogs), when the system has them.
  auto* qtWords = new QTranslator(QCoreApplication::instance());
  if (qtWords->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qtWords);
  else
    delete qtWords;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(locale, QStringLiteral("quorvel"), QStringLiteral("_"),
                        platform::locations().translations)) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace quorvel
