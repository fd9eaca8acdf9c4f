// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/JobWords.h"
#include "core/words/Localization.h"
#include "core/words/ByteCount.h"
#include "core/disks/UsbDisk.h"
#include "core/words/Localization.h"
#include "platform/Locations.h"

#include "Translated.h"

#include <QCoreApplication>
#include <QTranslator>

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace quorvel;

using fakes::Translated;

// Counts under a kilobyte read in each language, with its plural forms.
TEST(FormatBytes, SmallCountsAndUnitsInEachLanguage) {
  // formatBytes takes its decimal separator from the default locale and its words from the
  // translation, so the locale is fixed here and only the language changes.
  QLocale::setDefault(QLocale::c());
  const struct {
    QLocale::Language language;
    std::vector<std::pair<qint64, const char*>> cases;
  } languages[] = {
      {QLocale::English, {{0, "Zero KB"}, {1, "1 byte"}, {2, "2 bytes"}, {999, "999 bytes"}}},
      {QLocale::German, {{0, "Null KB"}, {1, "1 Byte"}, {2, "2 Byte"}}},
      {QLocale::Arabic, {{1, "بايت واحد"}, {2, "بايتان"}, {5, "5 بايتات"}, {11, "11 بايتًا"}, {100, "100 بايت"},
                         // Units in the sentence's own words, as the messages around them have them.
                         {0, "0 كيلوبايت"}, {6'200'000, "6.2 ميغابايت"}, {16'000'000'000, "16 غيغابايت"}}},
  };
  for (const auto& language : languages) {
    // Lives for one pass of the loop, so each language's cases run under their own translation.
    const Translated translated(language.language);
    for (const auto& [count, expected] : language.cases)
      EXPECT_EQ(formatBytes(count), QString::fromUtf8(expected)) << count;
  }
}

// Units go up in steps of 1000. KB shows no decimals, MB up to one, GB and above up to two, and
// trailing zeros are dropped. Rounding comes before the final choice of unit: 999,500 is 999.5 KB,
// which rounds to 1000 and so reads “1 MB”, and 999,995,000,000 goes to “1 TB” in the same way.
// The lowest qint64 is included because its positive counterpart doesn't fit the type.
TEST(FormatBytes, FollowsTheDecimalRules) {
  const Translated english(QLocale::English);
  const std::pair<qint64, const char*> cases[] = {
      {0, "Zero KB"},
      {1, "1 byte"},
      {2, "2 bytes"},
      {999, "999 bytes"},
      {1000, "1 KB"},
      {1499, "1 KB"},
      {1500, "2 KB"},          // half to even: 1.5 → 2
      {2500, "2 KB"},          // half to even: 2.5 → 2
      {999'499, "999 KB"},
      {999'500, "1 MB"},       // 1000 KB shows as 1 MB
      {1'234'567, "1.2 MB"},
      {1'250'000, "1.2 MB"},   // half to even at one digit
      {1'350'000, "1.4 MB"},
      {4'700'000'000, "4.7 GB"},
      {31'914'983'424, "31.91 GB"},
      {299'999'999'999, "300 GB"},
      {300'000'000'000, "300 GB"},
      {999'995'000'000, "1 TB"},
      {1'234'567'890'123, "1.23 TB"},
      {1'000'000'000'000'000'000, "1 EB"},
      {std::numeric_limits<qint64>::max(), "9.22 EB"},
      {-1, "-1 byte"},
      {-1'234'567, "-1.2 MB"},
      {std::numeric_limits<qint64>::min(), "-9.22 EB"},
  };
  QLocale::setDefault(QLocale::c());
  for (const auto& [count, expected] : cases)
    EXPECT_EQ(formatBytes(count), QString::fromUtf8(expected)) << count;
}

TEST(FormatBytes, UsesTheLocalesDecimalSeparator) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Only the locale is German here, with no translation loaded, so the comma changes and the unit
  // stays as it is.
  EXPECT_EQ(formatBytes(6'200'000), QString("6,2 MB"));
  EXPECT_EQ(formatBytes(31'914'983'424), QString("31,91 GB"));
  // Arabic in Egypt writes other digits; the window's numbers stay Western.
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  EXPECT_EQ(formatBytes(6'200'000), QString("6.2 MB"));
  // The default locale belongs to the whole process, so it is put back for the tests that run
  // after this one.
  QLocale::setDefault(QLocale::c());
}

TEST(UsbDisk, IsBigFromThreeHundredDecimalGigabytes) {
  UsbDisk disk{.id = "disk4", .name = "Stick", .size = 299'999'999'999, .bus = "USB"};
  // One byte below the limit isn't big, though formatBytes shows this size as “300 GB”. The bytes
  // decide, not the rounded text.
  EXPECT_FALSE(disk.isBig());
  disk.size = 300'000'000'000;
  // The limit itself already counts as big.
  EXPECT_TRUE(disk.isBig());
}

TEST(UsbDisk, TitleShowsVolumesOnlyWhenThereAreSome) {
  UsbDisk disk{.id = "disk4", .name = "Cruzer Fit", .size = 31'914'983'424, .bus = "USB"};
  EXPECT_EQ(diskTitle(disk), QString::fromUtf8("Cruzer Fit — 31.91 GB"));
  disk.volumes = {"UNTITLED", "Backup"};
  // The volumes keep the order of the list, and two spaces set them apart from the size.
  EXPECT_EQ(diskTitle(disk), QString::fromUtf8("Cruzer Fit — 31.91 GB  (UNTITLED, Backup)"));
}

TEST(UsbDisk, EqualityComparesEveryFieldAndVolumeOrder) {
  const UsbDisk disk{.id = "disk4", .name = "Stick", .size = 8'000'000'000, .volumes = {"A", "B"}, .bus = "USB"};
  EXPECT_EQ(disk, (UsbDisk{.id = "disk4", .name = "Stick", .size = 8'000'000'000, .volumes = {"A", "B"}, .bus = "USB"}));
  // The same volumes in another order make a different disk, so a list of disks compared with an
  // earlier one counts as changed.
  EXPECT_NE(disk, (UsbDisk{.id = "disk4", .name = "Stick", .size = 8'000'000'000, .volumes = {"B", "A"}, .bus = "USB"}));
  EXPECT_NE(disk, (UsbDisk{.id = "disk4", .name = "Stick", .size = 8'000'000'000, .volumes = {"A", "B"}, .bus = ""}));
  EXPECT_NE(disk, (UsbDisk{.id = "disk5", .name = "Stick", .size = 8'000'000'000, .volumes = {"A", "B"}, .bus = "USB"}));
}
