// SPDX-License-Identifier: GPL-3.0-or-later
// The persistence word added to the kernel lines that start a live system:
// once, in the right place, nothing else touched.
#include "core/jobs/LivePersistence.h"

#include <gtest/gtest.h>

using namespace quorvel;
using Family = LiveSystem::Family;

TEST(LivePersistence, EachKernelLineThatStartsTheLiveSystemGetsTheWordOnce) {
  const struct {
    Family family;
    const char* config;
    const char* patched;
  } cases[] = {
      // GRUB, casper: before "---", whose words are the installed system's.
      {Family::casper, "menuentry \"Try Ubuntu\" {\n\tlinux\t/casper/vmlinuz  boot=casper quiet splash ---\n\tinitrd\t/casper/initrd\n}\n",
       "menuentry \"Try Ubuntu\" {\n\tlinux\t/casper/vmlinuz  boot=casper quiet splash persistent ---\n\tinitrd\t/casper/initrd\n}\n"},
      // isolinux, live-boot, Windows line endings kept; at the line's end.
      {Family::liveBoot, "label live\r\n  kernel /live/vmlinuz\r\n  append initrd=/live/initrd.img boot=live components quiet\r\n",
       "label live\r\n  kernel /live/vmlinuz\r\n  append initrd=/live/initrd.img boot=live components quiet persistence\r\n"},
      // Never doubled; a comment, an installer's line and an "---" inside a word are left alone.
      {Family::casper, "linux /casper/vmlinuz boot=casper persistent ---\n# linux /casper/vmlinuz boot=casper\nlinux /install/vmlinuz ---\n",
       "linux /casper/vmlinuz boot=casper persistent ---\n# linux /casper/vmlinuz boot=casper\nlinux /install/vmlinuz ---\n"},
      {Family::liveBoot, "linux /live/vmlinuz boot=live hooks=---x\n", "linux /live/vmlinuz boot=live hooks=---x persistence\n"},
      // Ubuntu's own line, without boot=casper.
      {Family::casper, "\tlinux\t/casper/vmlinuz  --- quiet splash\n", "\tlinux\t/casper/vmlinuz  persistent --- quiet splash\n"},
      // A kernel line continued with backslashes is patched whole: before its "---" on whichever
      // line that is, else at the end of its last line; found by a word on a later line too.
      {Family::casper, "\tlinux /casper/vmlinuz boot=casper \\\n\t\tquiet splash ---\n",
       "\tlinux /casper/vmlinuz boot=casper \\\n\t\tquiet splash persistent ---\n"},
      {Family::casper, "linux /casper/vmlinuz boot=casper \\\n--- quiet\n", "linux /casper/vmlinuz boot=casper \\\npersistent --- quiet\n"},
      {Family::casper, "linux /casper/vmlinuz quiet ---\\\n splash\n", "linux /casper/vmlinuz quiet persistent ---\\\n splash\n"},
      {Family::liveBoot, "linux /live/vmlinuz \\\r\n  boot=live components\r\ninitrd /live/initrd.img\r\n",
       "linux /live/vmlinuz \\\r\n  boot=live components persistence\r\ninitrd /live/initrd.img\r\n"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(withPersistence(testCase.config, testCase.family), QByteArray(testCase.patched)) << testCase.config;
    // Patching again changes nothing.
    EXPECT_EQ(withPersistence(testCase.patched, testCase.family), QByteArray(testCase.patched));
  }
  EXPECT_EQ(persistenceFor(Family::casper), (Persistence{"persistent", "casper-rw", {}}));
  EXPECT_EQ(persistenceFor(Family::liveBoot), (Persistence{"persistence", "persistence", "/ union\n"}));
}

TEST(LivePersistence, RoomOnTheStickAndSizesAsTyped) {
  constexpr qint64 GiB = qint64(1) << 30;
  // A 5.7 GB image's files on a 16 GB stick: about 9.4 GB left for files kept.
  const auto room = persistenceOffer(5'700'000'000, 16'000'000'000);
  ASSERT_TRUE(room);
  EXPECT_GE(room->fatSize, 5'700'000'000 + 570'000'000);
  EXPECT_EQ(room->fatSize + room->most + 2 * 1024 * 1024 <= 16'000'000'000, true);
  EXPECT_GT(room->most, 9 * GiB - 1024 * 1024 * 1024);
  // Too small for even 1 GiB beside the files: not offered.
  EXPECT_EQ(persistenceOffer(5'700'000'000, 7'000'000'000), std::nullopt);

  const struct {
    const char* typed;
    std::optional<PersistenceSize> size;
  } sizes[] = {
      {"4G", PersistenceSize(4 * GiB)},
      {"512M", PersistenceSize(qint64(512) * 1024 * 1024)},
      {"1.5GiB", PersistenceSize(GiB + GiB / 2)},
      {"4GB", PersistenceSize(qint64(4'000'000'000))},
      {"rest", PersistenceSize(PersistenceRest{})},
      {"REST", PersistenceSize(PersistenceRest{})},
      {"4", std::nullopt},
      {"-1G", std::nullopt},
      {"4X", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& testCase : sizes) EXPECT_EQ(parsePersistenceSize(testCase.typed), testCase.size) << testCase.typed;
}

TEST(LivePersistence, SearchesForTheImagesVolumeFindTheSticksInstead) {
  EXPECT_EQ(fatVolumeName("Ubuntu 24.04.1 LTS amd64"), "UBUNTU_24_0");
  EXPECT_EQ(fatVolumeName("d-live 12.8.0 gn amd64"), "D-LIVE_12_8");
  EXPECT_EQ(fatVolumeName("   "), "LIVE");
  EXPECT_EQ(fatVolumeName({}), "LIVE");

  const auto patched = [](const char* config) {
    const auto result = patchedConfig(config, Family::casper, "UBUNTU_24_0");
    return std::holds_alternative<QByteArray>(result) ? std::get<QByteArray>(result) : QByteArray("refused");
  };
  EXPECT_EQ(patched("search --no-floppy --set=root --label \"Ubuntu 24.04.1 LTS amd64\"\nlinux /casper/vmlinuz ---\n"),
            "search --no-floppy --set=root --label \"UBUNTU_24_0\"\nlinux /casper/vmlinuz persistent ---\n");
  EXPECT_EQ(patched("search -s root -l ISOIMAGE\n"), "search -s root -l \"UBUNTU_24_0\"\n");
  // A search by file finds the copied file; the label's words elsewhere are no search.
  EXPECT_EQ(patched("search --set=root --file /.disk/info\necho --label x\n"), "search --set=root --file /.disk/info\necho --label x\n");
  EXPECT_EQ(patched("search --no-floppy --fs-uuid --set=root 2024-04-23-12-00-00-00\n"), "refused");
}
