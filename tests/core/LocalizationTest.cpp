#include "core/Localization.h"
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace quorvel;

TEST(Localization, MissingKeysComeBackUnchanged) {
  EXPECT_EQ(L("A text nobody translated — “quoted” · …"),
            QString::fromUtf8("A text nobody translated — “quoted” · …"));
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
