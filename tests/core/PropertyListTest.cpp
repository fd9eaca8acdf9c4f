// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/disks/PropertyList.h"

#include "FakeDiskTool.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>

using namespace quorvel;
using quorvel::fakes::xmlPlist;

namespace {

// Feeds XML and binary property lists to PropertyList::parseDictionary and reads the results with
// the typed readers. A malformed list is absent as a whole, while a value of the wrong type in a
// good list is missing only to the reader that asked for it. The input comes from fixture files,
// from xmlPlist, from XML written out in the tests and from this helper, which has libplist turn
// XML into its binary form so that both forms of the same content can be compared.
QByteArray binaryPlist(const QByteArray& xml) {
  plist_t root = nullptr;
  plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  // QByteArray copies the bytes, so libplist's buffer can be freed on the next line.
  QByteArray result(bytes, length);
  std::free(bytes);
  plist_free(root);
  return result;
}

}  // namespace

TEST(PropertyList, ReadsTheTypesTheDiskToolWrites) {
  const auto parsed = PropertyList::parseDictionary(fakes::fixture("diskutil/info-disk5.plist"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(PropertyList::text(*parsed, "DeviceIdentifier"), QString("disk5"));
  // Compared with false rather than tested for truth, because an absent value must not pass for a
  // false one.
  EXPECT_EQ(PropertyList::boolean(*parsed, "Internal"), false);
  EXPECT_EQ(PropertyList::boolean(*parsed, "WholeDisk"), true);
  // The size is beyond 32 bits and must arrive exact, though it is stored as a floating-point
  // number.
  EXPECT_EQ(PropertyList::number(parsed->value("TotalSize")), 8004304896);  // a <real>
  EXPECT_EQ(PropertyList::number(parsed->value("DeviceBlockSize")), 512);
  // Wrong types read as missing.
  EXPECT_EQ(PropertyList::text(*parsed, "Internal"), std::nullopt);
  EXPECT_EQ(PropertyList::boolean(*parsed, "DeviceIdentifier"), std::nullopt);
  EXPECT_EQ(PropertyList::number(parsed->value("DeviceIdentifier")), std::nullopt);
  // A boolean is not read as 0 or 1, although QVariant would convert it.
  EXPECT_EQ(PropertyList::number(parsed->value("Internal")), std::nullopt);
  EXPECT_EQ(PropertyList::text(*parsed, "NoSuchKey"), std::nullopt);
}

TEST(PropertyList, NumbersReadAsSignedSixtyFourBitIntegers) {
  // Valid XML passes the strict check: a declaration, a comment, padded
  // numbers, nested arrays and empty dictionaries.
  const auto parsed = PropertyList::parseDictionary(
      "<?xml version=\"1.0\"?>\n<!-- a comment -->\n<plist><dict><key>n</key><integer> -5 </integer>"
      "<key>r</key><real>2.9</real><key>e</key><real>2.5e3</real><key>a</key><array><string>x</string></array>"
      "<key>d</key><dict/><key>big</key><real>1e300</real><key>neg</key><real>-1e300</real></dict></plist>\n");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(PropertyList::number(parsed->value("n")), -5);
  // The fraction is cut off, not rounded: 2.9 gives 2.
  EXPECT_EQ(PropertyList::number(parsed->value("r")), 2);
  EXPECT_EQ(PropertyList::number(parsed->value("e")), 2500);
  // Values out of range stop at the nearest limit. A plain C++ conversion of 1e300 to a 64-bit
  // integer would be undefined behaviour.
  EXPECT_EQ(PropertyList::number(parsed->value("big")), std::numeric_limits<qint64>::max());
  EXPECT_EQ(PropertyList::number(parsed->value("neg")), std::numeric_limits<qint64>::min());
}

TEST(PropertyList, BinaryPropertyListsParseLikeXml) {
  const QByteArray xml = fakes::fixture("diskutil/list.plist");
  EXPECT_EQ(PropertyList::parseDictionary(binaryPlist(xml)), PropertyList::parseDictionary(xml));
}

// One fault anywhere refuses the whole list: in several cases key A is sound and still must not be
// returned.
TEST(PropertyList, MalformedAnswersAreAbsent) {
  const QByteArray cases[] = {
      "",
      "Could not find disk: disk9\n",
      "\x00\x01\x02garbage",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>A</key>",  // cut short
      xmlPlist(QVariantList{"disk4", "disk5"}),                             // array at the top
      xmlPlist(QString("disk4")),                                           // text at the top
      "bplist00\xff\xff\xff\xff",                                           // damaged binary
      // What libplist forgives and the format forbids:
      "<plist version=\"1.0\"><dict><key>A</key><true/><key>B</key></dict></plist>",   // a key without value
      "<plist version=\"1.0\"><dict><key>A</key><true/></dict></plist>garbage",         // text after the end
      "<plist version=\"1.0\"><dict><key>A</key><integer>abc</integer></dict></plist>", // no number
      "<plist version=\"1.0\"><dict><key>A</key><real>1.5x</real></dict></plist>",
      "<plist version=\"1.0\"><dict/><dict/></plist>",                                  // two values
      "<plist version=\"1.0\"><dict><true/><true/></dict></plist>",                     // a value for a key
  };
  for (const QByteArray& bytes : cases)
    EXPECT_EQ(PropertyList::parseDictionary(bytes), std::nullopt) << bytes.left(60).toStdString();
}

// Found by fuzzing: libplist's string read aborted the program on a NUL.
TEST(PropertyList, AStringHoldingANulNeitherAbortsNorPasses) {
  EXPECT_EQ(PropertyList::parseDictionary(fakes::fixture("fuzzed/nul-in-string.plist")), std::nullopt);
  // In a binary property list the NUL is data the format allows.
  plist_t root = plist_new_dict();
  // The dictionary takes ownership of the string node, so freeing the root later frees both.
  plist_dict_set_item(root, "Name", plist_new_string("x"));
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  plist_free(root);
  QByteArray binary(bytes, length);
  std::free(bytes);
  // In the byte 0x51 the high half, 5, marks an ASCII string and the low half, 1, is its length.
  const qsizetype at = binary.indexOf("Qx");  // a one-character ASCII string: 0x51, then the byte
  ASSERT_GE(at, 0);
  binary[at] = 0x52;  // two characters now: "x" and the byte after it
  // This byte belonged to whatever follows the string, so the list may now count as damaged. Both
  // refusing it and reading it are accepted below.
  binary[at + 2] = '\0';
  const auto parsed = PropertyList::parseDictionary(binary);  // must not abort
  if (parsed) {
    // The NUL counts as a character: "x" and the NUL make 2, where a read that stops at the NUL
    // would give 1.
    EXPECT_EQ(PropertyList::text(*parsed, "Name")->size(), 2);
  }
}

// The arrays are properly closed, so only their depth of 10,000 can be the reason for refusal. A
// parser that calls itself for each level could run out of stack here.
TEST(PropertyList, HostileNestingIsRefusedNotOverflowed) {
  QByteArray deep = "<plist><dict><key>k</key>";
  for (int i = 0; i < 10'000; ++i) deep += "<array>";
  for (int i = 0; i < 10'000; ++i) deep += "</array>";
  deep += "</dict></plist>";
  EXPECT_EQ(PropertyList::parseDictionary(deep), std::nullopt);
}

TEST(PropertyList, HugeAnswersParse) {
  QVariantList partitions;
  for (int i = 0; i < 40'000; ++i)
    partitions.append(QVariantMap{{"DeviceIdentifier", QString("disk4s%1").arg(i)},
                                  {"VolumeName", QString(64, u'v')}});
  const QByteArray xml = xmlPlist(QVariantMap{{"Partitions", partitions}});
  // Makes sure the input really is huge. The volume names alone are 40,000 × 64 = 2,560,000 bytes;
  // the tags and identifiers must bring it past 4,194,304.
  ASSERT_GT(xml.size(), 4 * 1024 * 1024);
  const auto parsed = PropertyList::parseDictionary(xml);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(PropertyList::dictionaries(*parsed, "Partitions").size(), 40'000);
}

TEST(PropertyList, DictionariesSkipsEntriesOfOtherTypes) {
  const auto parsed = PropertyList::parseDictionary(xmlPlist(QVariantMap{
      {"L", QVariantList{QVariantMap{{"a", 1}}, "text", 3, QVariantMap{{"b", 2}}}},
      {"S", "not a list"}}));
  ASSERT_TRUE(parsed);
  // Of the four entries only the two dictionaries count; the text and the number are passed over
  // without spoiling the rest.
  EXPECT_EQ(PropertyList::dictionaries(*parsed, "L").size(), 2);
  EXPECT_TRUE(PropertyList::dictionaries(*parsed, "S").isEmpty());
  // A missing key gives an empty list, just as a value of another type does, so callers can loop
  // over the result but can't tell the two apart.
  EXPECT_TRUE(PropertyList::dictionaries(*parsed, "Missing").isEmpty());
}
