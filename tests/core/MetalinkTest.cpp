// SPDX-License-Identifier: GPL-3.0-or-later
// Metalinks as mirror redirectors serve them: Metalink 4 (MirrorCache) and
// Metalink 3 (MirrorBrain); the file's addresses best first, only http(s).
#include "core/downloads/Metalink.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace quorvel;

// Feeds saved and hand-written XML to parseMetalink and compares the whole result, so name, size,
// digests and the order of the addresses all have to match. Anything that isn't a metalink with an
// address to download from gives nullopt, not a partly filled file. namesMetalink is separate: it
// judges a URL without reading any document.
TEST(Metalink, ReadsTheFileItsAddressesAndItsDigests) {
  const struct {
    const char* fixture;
    std::optional<MetalinkFile> file;
  } cases[] = {
      {"opensuse-Current.iso.meta4",
       MetalinkFile{
           .name = "openSUSE-Tumbleweed-DVD-x86_64-Current.iso",
           .size = 4614782976,
           .hashes = {{"md5", "0123456789abcdef0123456789abcdef"},
                      {"sha-256", "5a1c3e7d0b2f4a6c8e9d1b3f5a7c9e0d2b4f6a8c0e1d3b5f7a9c0e2d4b6f8a1c"}},
           .urls = {QUrl("https://ftp.fau.de/opensuse/tumbleweed/iso/openSUSE-Tumbleweed-DVD-x86_64-Snapshot20270101-Media.iso"),
                    QUrl("https://mirror.example.cz/opensuse/tumbleweed/iso/openSUSE-Tumbleweed-DVD-x86_64-Snapshot20270101-Media.iso"),
                    QUrl("http://mirror.example.de/opensuse/tumbleweed/iso/openSUSE-Tumbleweed-DVD-x86_64-Snapshot20270101-Media.iso")}}},
      {"mirrorbrain-v3.metalink",
       MetalinkFile{.name = "gparted-live-1.6.0-3-amd64.iso",
                    .size = 548405248,
                    .hashes = {{"md5", "fedcba9876543210fedcba9876543210"},
                               {"sha-256", "c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00"}},
                    .urls = {QUrl("https://mirror.example.se/gparted/gparted-live-1.6.0-3-amd64.iso"),
                             QUrl("http://mirror.example.nl/gparted/gparted-live-1.6.0-3-amd64.iso")}}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.fixture);
    const QByteArray xml = fakes::fileBytes(QStringLiteral(QUORVEL_FIXTURES_DIR "/metalink/") + testCase.fixture);
    // A fixture that couldn't be read would otherwise show up as a parsing failure.
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_EQ(parseMetalink(xml), testCase.file);
  }
  // What isn't one: a web page, a metalink with no usable address, XML of another kind.
  EXPECT_EQ(parseMetalink("<html><body>Not found</body></html>"), std::nullopt);
  // The root and the file name are right, but ftp isn't accepted, so no address is left and the
  // whole document counts for nothing.
  EXPECT_EQ(parseMetalink("<metalink xmlns=\"urn:ietf:params:xml:ns:metalink\"><file name=\"a.iso\">"
                          "<url>ftp://example.org/a.iso</url></file></metalink>"),
            std::nullopt);
  // The https address would do; the root element alone rules this out.
  EXPECT_EQ(parseMetalink("<feed><file name=\"a.iso\"><url>https://example.org/a.iso</url></file></feed>"), std::nullopt);
  // The ending of the address decides: x.iso.meta4 names a metalink, x.iso the image itself.
  EXPECT_TRUE(namesMetalink(QUrl("https://download.example.org/x.iso.meta4")));
  EXPECT_TRUE(namesMetalink(QUrl("https://download.example.org/x.iso.metalink")));
  EXPECT_FALSE(namesMetalink(QUrl("https://download.example.org/x.iso")));
}
