// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/EraseWords.h"
#include "core/words/Localization.h"
#include "core/jobs/StickJob.h"
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace quorvel;

// Checks that an English source text, used as the key, comes back in the language whose table is
// installed, and that placeholders are filled with values afterwards. installLocations says where
// the tables lie, installTranslation adds one to the application, and L then looks texts up.
// Locations, translators and the default QLocale belong to the whole process, so a test that
// changes them puts them back, or later tests would see its language.
TEST(Localization, MissingKeysComeBackUnchanged) {
  EXPECT_EQ(L("A text nobody translated — “quoted” · …"),
            QString::fromUtf8("A text nobody translated — “quoted” · …"));
}

// The texts that name macOS read in Linux words on Linux, in every shipped
// language, and counts take each language's plural forms.
TEST(Localization, LinuxWordsAndPluralsInEachLanguage) {
  auto locations = platform::productionLocations();
  locations.translations = QUORVEL_STAGE_SHARE;
  platform::installLocations(locations);
  // English needs a table too: the key's "drive(s)" isn't in the expected texts, which have
  // separate forms for 1 and 3.
  const char* bigDrives = "%d big drive(s) hidden so they can't be erased by mistake.";
  const struct {
    QLocale::Language language;
    const char* password;
    const char* oneDrive;
    const char* threeDrives;
    const char* oneMinute;  // a sentence with two counts, each in its own plural form
  } cases[] = {
      {QLocale::English, "Waiting for your password…", "1 big drive hidden so it can't be erased by mistake.",
       "3 big drives hidden so they can't be erased by mistake.", "Testing every block takes about 1 minute."},
      {QLocale::German, "Warten auf Ihr Passwort…", "1 großes Laufwerk ausgeblendet, damit es nicht versehentlich gelöscht wird.",
       "3 große Laufwerke ausgeblendet, damit sie nicht versehentlich gelöscht werden.",
       "Jeden Block zu testen, dauert etwa 1 Minute."},
      {QLocale::Arabic, "في انتظار كلمة المرور…", "قرص كبير واحد مخفي كي لا يُمسح عن طريق الخطأ.",
       "3 أقراص كبيرة مخفية كي لا تُمسح عن طريق الخطأ.", "يستغرق اختبار كل كتلة نحو دقيقة واحدة."},
  };
  // The size divided by the 10,000,000 passed below is 25.6, low enough that the estimate reads as
  // one minute and takes the singular form.
  const UsbDisk small{.id = "disk5", .name = "Tiny", .size = 256'000'000, .bus = "USB"};
  for (const auto& testCase : cases) {
    ASSERT_TRUE(installTranslation(QLocale(testCase.language)));
    EXPECT_EQ(L("Waiting for your Mac password…"), QString::fromUtf8(testCase.password));
    EXPECT_EQ(L(bigDrives, 1), QString::fromUtf8(testCase.oneDrive));
    EXPECT_EQ(L(bigDrives, 3), QString::fromUtf8(testCase.threeDrives));
    const QString test = testConfirmationFor(small, false, 10'000'000).informative;
    EXPECT_TRUE(test.contains(QString::fromUtf8(testCase.oneMinute))) << test.toStdString();
    // The key itself contains the word, so a text left untranslated would come back as the key and
    // be caught here too.
    EXPECT_FALSE(L("macOS didn't allow writing to the USB stick.").contains("macOS"));
    // Qt's own dialogs speak the same language, where the system has Qt's tables.
    if (testCase.language == QLocale::German && QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm")) {
      EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
    }
    // Qt falls back to translators installed earlier, so one left here could answer for a text the
    // next language lacks. findChildren returns its own list, which deleting the children doesn't
    // disturb.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
  }
  platform::installLocations(platform::productionLocations());
}

TEST(Localization, ShippedTablesTranslateTheirKeys) {
  auto locations = platform::productionLocations();
  locations.translations = QUORVEL_STAGE_SHARE;
  platform::installLocations(locations);
  ASSERT_TRUE(installTranslation(QLocale(QLocale::German)));
  EXPECT_EQ(L("The USB stick is gone."), QString::fromUtf8("Der USB-Stick ist nicht mehr da."));
  EXPECT_EQ(L("Not in any table."), QString("Not in any table."));
  EXPECT_FALSE(installTranslation(QLocale(QLocale::Zulu)));

  // Leave the process untranslated for the other tests.
  for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  platform::installLocations(platform::productionLocations());
  EXPECT_EQ(L("The USB stick is gone."), QString("The USB stick is gone."));
}

// One filler for every text: values in order, "%%" a percent sign, and in a
// right-to-left language each value isolated, core's messages included.
TEST(Localization, FillPutsValuesInOrderAndIsolatesThemRightToLeft) {
  // Values are strings whatever the placeholder's type: "42" fills %d, "1 GB" and "2 GB" the two
  // %@, "7" the %lld, and %% uses up no value.
  EXPECT_EQ(fill("%d%% (%@ of %@) at %lld MB", {"42", "1 GB", "2 GB", "7"}), QString("42% (1 GB of 2 GB) at 7 MB"));
  // With too few values, a leftover placeholder becomes empty and doesn't stay in the text.
  EXPECT_EQ(fill("%@ and %@", {"only one"}), QString("only one and "));
  EXPECT_FALSE(isRightToLeft());

  // A default-constructed QLocale copies the current default, so it must be made before
  // setDefault.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  ASSERT_TRUE(isRightToLeft());
  // U+2068 opens an isolate and U+2069 closes it, which keeps the parts of a path from being
  // reordered by the Arabic text around it.
  const QString isolated = QChar(0x2068) + QString("sources/boot.wim") + QChar(0x2069);
  EXPECT_EQ(fill("%@ (%d%%)", {"sources/boot.wim", "5"}), isolated + " (" + QChar(0x2068) + "5" + QChar(0x2069) + "%)");
  EXPECT_TRUE(fill(L("The check failed for %@. The stick may be faulty."), {"sources/boot.wim"}).contains(isolated));
  QLocale::setDefault(saved);
  EXPECT_FALSE(isRightToLeft());
}
