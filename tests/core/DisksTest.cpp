// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/disks/Disks.h"
#include "platform/Locations.h"

#include "FakeDiskTool.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quorvel;
using quorvel::fakes::FakeDiskTool;
using quorvel::fakes::xmlPlist;

namespace {

// Runs the disk listing against a fake diskutil that answers each argument list with a set output
// and exit code. The helpers below build those argument lists, which serve both as keys for the
// answers and as the runs a test expects. A test first registers answers, then calls Disks, then
// compares the disks found and, where the order or absence of runs matters, the calls the fake
// recorded. Answering the same arguments again replaces the earlier answer, so a test can start
// from the standard machine and spoil one part.
const QStringList externalList{"list", "-plist", "external", "physical"};
const QStringList fullList{"list", "-plist"};
// The target may be a whole disk, a partition such as disk0s2, or a mount point such as "/".
QStringList info(const QString& target) { return {"info", "-plist", target}; }

// A Mac with its APFS system on disk0 and three sticks, as the fixtures describe.
void answerStandardMachine(FakeDiskTool& tool) {
  tool.answerWithFixture(externalList, "list-external-physical.plist");
  tool.answerWithFixture(fullList, "list.plist");
  tool.answerWithFixture(info("/"), "info-root.plist");
  tool.answerWithFixture(info("/System/Volumes/Data"), "info-data.plist");
  tool.answerWithFixture(info("disk0s2"), "info-disk0s2.plist");
  for (const char* disk : {"disk4", "disk5", "disk6"})
    tool.answerWithFixture(info(disk), QString("info-%1.plist").arg(disk));
}

// The smallest answer that gets a disk listed. Size is set here as well, so the cases below can
// remove or change it apart from TotalSize.
QVariantMap stickInfo() {
  QVariantMap info = fakes::externalDiskInfo(16'000'000'000, "Stick");
  info.insert("Size", qint64(16'000'000'000));
  return info;
}

// The entries carry an identifier and nothing else, so disks listed from them have no volume
// names.
QVariantMap listOf(const QStringList& identifiers) {
  QVariantList entries;
  for (const QString& identifier : identifiers) entries.append(QVariantMap{{"DeviceIdentifier", identifier}});
  return {{"AllDisksAndPartitions", entries}};
}

}  // namespace

TEST(DisksList, ListsTheSticksOfARealLookingMacWithTheSpecifiedRuns) {
  FakeDiskTool tool;
  answerStandardMachine(tool);

  const QList<UsbDisk> expected{
      {"disk4", "Cruzer Fit", 31'914'983'424, {"UNTITLED"}, "USB"},
      {"disk5", "Generic Flash Disk", 8'004'304'896, {}, "USB"},
      {"disk6", "Extreme", 64'023'257'088, {"Backup", "Photos"}, "Secure Digital"},
  };
  EXPECT_EQ(Disks::list(), expected);
  // The system disks are worked out before any stick is asked about: the root and the data volume
  // each lead to the physical store disk0s2, which is asked about both times. The full list,
  // needed for the names in APFS containers, comes next, then one query for each stick.
  const QList<QStringList> expectedCalls{
      externalList,     info("/"),     info("disk0s2"), info("/System/Volumes/Data"),
      info("disk0s2"),  fullList,      info("disk4"),   info("disk5"),
      info("disk6"),
  };
  EXPECT_EQ(tool.calls(), expectedCalls);

  // A listing a terminal waits for: the same runs, those that can at the same time.
  tool.clearCalls();
  // Running at once may change the order of the runs but not the order of the disks returned.
  EXPECT_EQ(Disks::list(Disks::Runs::atOnce), expected);
  // Both lists are sorted because runs at the same time can be recorded in any order. Sorting
  // keeps duplicates, so disk0s2 must still be asked about twice.
  QList<QStringList> calls = tool.calls();
  QList<QStringList> sortedExpected = expectedCalls;
  std::sort(calls.begin(), calls.end());
  std::sort(sortedExpected.begin(), sortedExpected.end());
  EXPECT_EQ(calls, sortedExpected);
}

TEST(DisksList, AFailedOrMalformedExternalListRunsNothingElse) {
  const std::pair<QByteArray, int> answers[] = {
      {fakes::fixture("diskutil/list-external-physical.plist"), 1},  // valid plist, failed run
      {"Unable to run because unable to use the DiskManagement framework.\n", 0},
      {xmlPlist(QVariantList{"disk4"}), 0},
      {{}, 0},
  };
  for (const auto& [output, code] : answers) {
    FakeDiskTool tool;
    answerStandardMachine(tool);
    // Set after the standard answers, so everything else would still succeed: an empty result can
    // come only from the bad external list.
    tool.answer(externalList, output, code);
    EXPECT_TRUE(Disks::list().isEmpty());
    // One recorded call shows that the listing stopped there, before the system disks and the full
    // list.
    EXPECT_EQ(tool.calls(), QList<QStringList>{externalList});
  }
}

TEST(DisksList, NeverListsSystemDisksDiskZeroOrEntriesWithoutIdentifier) {
  FakeDiskTool tool;
  QVariantMap external = listOf({"disk0", "disk8", "disk9", "disk4"});
  auto entries = external["AllDisksAndPartitions"].toList();
  // The index counts the entry just before it: the list is now disk0, this one, disk8, disk9,
  // disk4. The text put at 2 then follows this one, and disk4 stays last.
  entries.insert(1, QVariantMap{{"Partitions", QVariantList{}}});  // no identifier
  entries.insert(2, QString("disk7"));                              // not a dictionary
  external["AllDisksAndPartitions"] = entries;
  tool.answer(externalList, xmlPlist(external));
  // The root volume sits directly on disk8; the data volume's container lies
  // on disk9s2 and on the whole disk5, which is its own whole disk unasked.
  tool.answer(info("/"), xmlPlist(QVariantMap{{"ParentWholeDisk", "disk8"}}));
  // A volume's system disks are its own whole disk and the whole disk of each store. The
  // dictionary without an APFSPhysicalStore key must be passed over without ending the walk, since
  // disk5 comes after it.
  tool.answer(info("/System/Volumes/Data"),
              xmlPlist(QVariantMap{{"ParentWholeDisk", "disk3"},
                                   {"APFSPhysicalStores",
                                    QVariantList{QVariantMap{{"APFSPhysicalStore", "disk9s2"}},
                                                 QVariantMap{{"Other", "x"}},
                                                 QVariantMap{{"APFSPhysicalStore", "disk5"}}}}}));
  tool.answer(info("disk9s2"), xmlPlist(QVariantMap{{"ParentWholeDisk", "disk9"}}));
  // The excluded disks get good answers too, so they would be listed if only their info decided.
  for (const char* disk : {"disk0", "disk8", "disk9", "disk4"}) tool.answer(info(disk), xmlPlist(stickInfo()));

  const QList<UsbDisk> disks = Disks::list();
  ASSERT_EQ(disks.size(), 1);
  EXPECT_EQ(disks[0].id, "disk4");
  // disk8 comes from the root, disk3 from the data volume itself, disk9 through the query for
  // disk9s2, and disk5 straight from its store entry.
  EXPECT_EQ(Disks::systemDisks(), (QSet<QString>{"disk8", "disk3", "disk9", "disk5"}));
  // Excluded disks are dropped before their info is asked for, and a store that is already a whole
  // disk needs no query to find its parent.
  for (const QStringList& call : tool.calls()) {
    EXPECT_NE(call, info("disk5"));
    EXPECT_NE(call, info("disk0"));
    EXPECT_NE(call, info("disk8"));
    EXPECT_NE(call, info("disk9"));
  }
}

TEST(DisksList, InfoAnswerTestsAndSize) {
  // Each case alters one good answer: keys in removals are taken out, then those in changes are
  // set.
  struct Case {
    const char* what;
    QVariantMap changes;
    QStringList removals;
    std::optional<qint64> size;  // absent: not listed
  };
  // Internal must be a real false and WholeDisk must be true; a missing key fails either test.
  // VirtualOrPhysical rejects only when it is text other than "Physical", so a missing or numeric
  // value passes. TotalSize decides whenever it is present: zero, a negative number or text there
  // drops the disk even though Size still holds 16,000,000,000.
  const Case cases[] = {
      {"a plain stick", {}, {}, 16'000'000'000},
      {"Internal missing", {}, {"Internal"}, std::nullopt},
      {"Internal true", {{"Internal", true}}, {}, std::nullopt},
      {"Internal as text", {{"Internal", "false"}}, {}, std::nullopt},
      {"WholeDisk missing", {}, {"WholeDisk"}, std::nullopt},
      {"WholeDisk false", {{"WholeDisk", false}}, {}, std::nullopt},
      {"VirtualOrPhysical missing", {}, {"VirtualOrPhysical"}, 16'000'000'000},
      {"VirtualOrPhysical Virtual", {{"VirtualOrPhysical", "Virtual"}}, {}, std::nullopt},
      {"VirtualOrPhysical lower case", {{"VirtualOrPhysical", "physical"}}, {}, std::nullopt},
      {"VirtualOrPhysical not text", {{"VirtualOrPhysical", 1}}, {}, 16'000'000'000},
      {"no size at all", {}, {"TotalSize", "Size"}, std::nullopt},
      {"size zero", {{"TotalSize", 0}}, {}, std::nullopt},
      {"negative size", {{"TotalSize", -4096}}, {}, std::nullopt},
      {"Size only", {{"Size", qint64(8'000'000'000)}}, {"TotalSize"}, 8'000'000'000},
      {"TotalSize wins", {{"TotalSize", qint64(7'000'000'000)}, {"Size", 9}}, {}, 7'000'000'000},
      {"TotalSize not a number", {{"TotalSize", "16000000000"}}, {}, std::nullopt},
      {"TotalSize as real", {{"TotalSize", 15'500'000'000.0}}, {}, 15'500'000'000},
  };
  for (const Case& testCase : cases) {
    FakeDiskTool tool;
    // Only this list and disk4 have answers. The queries for the system volumes and the full list
    // fail, and the stick must be listed all the same.
    tool.answer(externalList, xmlPlist(listOf({"disk4"})));
    QVariantMap stick = stickInfo();
    for (const QString& key : testCase.removals) stick.remove(key);
    for (auto it = testCase.changes.begin(); it != testCase.changes.end(); ++it) stick[it.key()] = it.value();
    tool.answer(info("disk4"), xmlPlist(stick));

    const QList<UsbDisk> disks = Disks::list();
    if (!testCase.size) {
      EXPECT_TRUE(disks.isEmpty()) << testCase.what;
      continue;
    }
    ASSERT_EQ(disks.size(), 1) << testCase.what;
    EXPECT_EQ(disks[0].size, *testCase.size) << testCase.what;
  }
}

TEST(DisksList, NamesAreCleanedAndFallBack) {
  struct Case {
    // The name keys put into the answer; the test removes MediaName first, so no default name
    // hides what a case leaves out.
    QVariantMap names;
    const char* expected;
  };
  // The word goes together with the blank before it, wherever it stands: "My Media Stick" becomes
  // "My Stick". This happens before trimming, or " Media" would end as "Media" and not fall back
  // to disk4. An empty MediaName still counts as given and keeps IORegistryEntryName from being
  // used, while one that isn't text, like 5, lets it through.
  const Case cases[] = {
      {{{"MediaName", "Cruzer Fit Media"}}, "Cruzer Fit"},
      {{{"MediaName", "My Media Stick"}}, "My Stick"},
      {{{"MediaName", "Multimedia Card"}}, "Multimedia Card"},   // no blank before Media
      {{{"MediaName", "Stick media"}}, "Stick media"},           // exact case only
      {{{"MediaName", " Media"}}, "disk4"},
      {{{"MediaName", " \t "}}, "disk4"},
      {{{"MediaName", "\tStick \n"}}, "Stick \n"},               // line breaks are not trimmed
      {{{"MediaName", "\u00A0Cruzer\u2007\u3000"}}, "Cruzer"},    // every Unicode space is
      {{{"MediaName", ""}, {"IORegistryEntryName", "Other"}}, "disk4"},
      {{{"IORegistryEntryName", "SanDisk' Cruzer Fit Media"}}, "SanDisk' Cruzer Fit"},
      {{{"MediaName", 5}, {"IORegistryEntryName", "Kingston Media"}}, "Kingston"},
      {{}, "disk4"},
  };
  for (const Case& testCase : cases) {
    FakeDiskTool tool;
    tool.answer(externalList, xmlPlist(listOf({"disk4"})));
    QVariantMap stick = stickInfo();
    stick.remove("MediaName");
    stick.remove("BusProtocol");
    stick.insert(testCase.names);
    tool.answer(info("disk4"), xmlPlist(stick));
    const QList<UsbDisk> disks = Disks::list();
    ASSERT_EQ(disks.size(), 1);
    EXPECT_EQ(disks[0].name, QString::fromUtf8(testCase.expected));
    EXPECT_EQ(disks[0].bus, QString());
  }
}

TEST(DisksList, VolumeNamesComeFromPartitionsAndApfsContainers) {
  FakeDiskTool tool;
  // Names follow the partitions' order, each partition's own name before those of the containers
  // lying on it. So disk4s2 gives Boot, Alpha, Beta and Delta, disk4s3 has no name and gives only
  // Gamma, and Loose needs no identifier. EFI is left out.
  const QVariantList partitions{
      QVariantMap{{"DeviceIdentifier", "disk4s1"}, {"VolumeName", "EFI"}},
      QVariantMap{{"DeviceIdentifier", "disk4s2"}, {"VolumeName", "Boot"}},
      QVariantMap{{"DeviceIdentifier", "disk4s3"}, {"VolumeName", ""}},
      QVariantMap{{"VolumeName", "Loose"}},
      QString("not a partition"),
  };
  tool.answer(externalList, xmlPlist(QVariantMap{{"AllDisksAndPartitions",
      QVariantList{QVariantMap{{"DeviceIdentifier", "disk4"}, {"Partitions", partitions}}}}}));
  // Two containers share disk4s2; one lies on disk4s3; one volume has no name.
  auto container = [](const QStringList& names, const QStringList& stores) {
    QVariantList volumes, physicalStores;
    for (const QString& name : names) volumes.append(QVariantMap{{"VolumeName", name}});
    // Every container also gets a volume without a name, which must add no empty entry.
    volumes.append(QVariantMap{{"DeviceIdentifier", "unnamed"}});
    // In the list a store is keyed by DeviceIdentifier, while the info answer for a volume uses
    // APFSPhysicalStore.
    for (const QString& store : stores) physicalStores.append(QVariantMap{{"DeviceIdentifier", store}});
    return QVariantMap{{"APFSVolumes", volumes}, {"APFSPhysicalStores", physicalStores}, {"Partitions", QVariantList{}}};
  };
  tool.answer(fullList, xmlPlist(QVariantMap{{"AllDisksAndPartitions", QVariantList{
      container({"Alpha", "Beta"}, {"disk4s2"}), container({"Gamma"}, {"disk4s3"}),
      container({"Delta"}, {"disk4s2"})}}}));
  tool.answer(info("disk4"), xmlPlist(stickInfo()));

  const QList<UsbDisk> disks = Disks::list();
  ASSERT_EQ(disks.size(), 1);
  EXPECT_EQ(disks[0].volumes, (QStringList{"Boot", "Alpha", "Beta", "Delta", "Gamma", "Loose"}));

  // Without the full list the stick is still offered, only without container names.
  tool.answer(fullList, "", 1);
  // value(0) gives a default disk if the list is empty, so a lost stick fails the comparison
  // without an index out of range.
  EXPECT_EQ(Disks::list().value(0).volumes, (QStringList{"Boot", "Loose"}));
}

TEST(DisksList, KeepsTheToolsOrderAndDropsOnlyTheDiskThatFails) {
  FakeDiskTool tool;
  tool.answer(externalList, xmlPlist(listOf({"disk9", "disk2", "disk5", "disk3", "disk9"})));  // disk9 twice: once
  QVariantMap stick = stickInfo();
  tool.answer(info("disk9"), xmlPlist(stick));
  tool.answer(info("disk3"), xmlPlist(stick));
  tool.answer(info("disk5"), "garbage");  // disk2 has no answer at all: pulled out
  // Both ways of running must skip disk2 and disk5, keep disk9 ahead of disk3 and list disk9 once.
  for (const auto runs : {Disks::Runs::inTurn, Disks::Runs::atOnce}) {
    const QList<UsbDisk> disks = Disks::list(runs);
    ASSERT_EQ(disks.size(), 2);
    EXPECT_EQ(disks[0].id, "disk9");
    EXPECT_EQ(disks[1].id, "disk3");
  }
}

TEST(DisksList, AMissingDiskToolListsNothing) {
  FakeDiskTool tool;
  // Only the tool's path changes in this copy of the current locations; the others are installed
  // again as they were.
  auto locations = platform::locations();
  locations.diskTool = "/nonexistent/diskutil";
  platform::installLocations(locations);
  EXPECT_TRUE(Disks::list().isEmpty());
  EXPECT_TRUE(Disks::systemDisks().isEmpty());
}

TEST(DisksPlist, ReadsOnlySuccessfulRuns) {
  FakeDiskTool tool;
  tool.answerWithFixture(info("disk4"), "info-disk4.plist");
  EXPECT_TRUE(Disks::plist(info("disk4")));
  // The output is the same readable plist as before, so only the exit code can turn the answer
  // down.
  tool.answer(info("disk4"), fakes::fixture("diskutil/info-disk4.plist"), 1);
  EXPECT_EQ(Disks::plist(info("disk4")), std::nullopt);
  EXPECT_EQ(Disks::plist(info("disk99")), std::nullopt);
}
