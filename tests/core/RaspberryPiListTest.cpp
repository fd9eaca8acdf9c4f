// SPDX-License-Identifier: GPL-3.0-or-later
// The list Raspberry Pi publishes for its imaging tool, read as a catalogue
// source: images with the list's digests, categories inline or apart.
#include "core/catalogue/RaspberryPiList.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(RaspberryPiList, ImagesCategoriesAndWhatCantBeHeldToADigest) {
  const auto list = parseRaspberryPiList(fakes::fileBytes(QUORVEL_FIXTURES_DIR "/raspberrypi/os_list_imagingutility_v4.json"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->images.size(), 3);
  const RaspberryPiImage& desktop = list->images[0];
  EXPECT_EQ(desktop.name, "Raspberry Pi OS (64-bit)");
  EXPECT_EQ(desktop.path, QStringList{});
  EXPECT_EQ(desktop.url.fileName(), "2026-11-24-raspios-trixie-arm64.img.xz");
  EXPECT_EQ(desktop.extractSize, 6144655360);
  EXPECT_EQ(desktop.extractSha256, "3d4f5a1b2c3d4e5f60718293a4b5c6d7e8f90123456789abcdef0123456789ab");
  EXPECT_EQ(desktop.downloadSha256, "9a8b7c6d5e4f30211f2e3d4c5b6a79880123456789abcdef0123456789abcdef");
  EXPECT_EQ(desktop.downloadSize, 1311653412);
  EXPECT_EQ(desktop.released, QDate(2026, 11, 24));
  EXPECT_EQ(desktop.initFormat, "cloudinit-rpi");
  EXPECT_EQ(desktop.devices, (QStringList{"pi5-64bit", "pi4-64bit", "pi3-64bit"}));
  // Inline categories keep their path; an image without the download's digest is still held to its content's.
  EXPECT_EQ(list->images[1].path, QStringList{"Raspberry Pi OS (other)"});
  EXPECT_EQ(list->images[2].name, "Raspberry Pi OS (Legacy, 64-bit) Lite");
  EXPECT_TRUE(list->images[2].downloadSha256.isEmpty());
  EXPECT_EQ(list->images[2].initFormat, "systemd");
  // A category kept in another document; an entry with no address is passed over.
  EXPECT_EQ(list->sublists, (QList<RaspberryPiSublist>{
                                {{"Other general-purpose OS"}, QUrl("https://downloads.raspberrypi.com/os_list_imagingutility_v4_gpos.json")}}));
  EXPECT_EQ(list->passedOver, 1);
  // A sublist's document read under its category.
  const auto nested = parseRaspberryPiList(R"({"os_list": [{"name": "Ubuntu", "subitems": [{"name": "Ubuntu Server 24.04",
      "description": "x", "url": "https://cdimage.ubuntu.com/ubuntu-server.img.xz", "extract_size": 10,
      "extract_sha256": "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD", "release_date": "2026-08-07", "devices": []}]}]})",
                                           {"Other general-purpose OS"});
  ASSERT_TRUE(nested);
  ASSERT_EQ(nested->images.size(), 1);
  EXPECT_EQ(nested->images[0].path, (QStringList{"Other general-purpose OS", "Ubuntu"}));
  EXPECT_EQ(nested->images[0].extractSha256, QByteArray(64, 'd'));
  // Not such a list; an image over plain http.
  EXPECT_EQ(parseRaspberryPiList(R"({"entries": []})"), std::nullopt);
  const auto plain = parseRaspberryPiList(R"({"os_list": [{"name": "x", "url": "http://example.org/x.img.xz", "extract_size": 1,
      "extract_sha256": "0000000000000000000000000000000000000000000000000000000000000000"}]})");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->images.isEmpty());
  EXPECT_EQ(plain->passedOver, 1);
}
