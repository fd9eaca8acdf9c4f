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
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(withPersistence(testCase.config, testCase.family), QByteArray(testCase.patched)) << testCase.config;
    // Patching again changes nothing.
    EXPECT_EQ(withPersistence(testCase.patched, testCase.family), QByteArray(testCase.patched));
  }
  EXPECT_EQ(persistenceFor(Family::casper), (Persistence{"persistent", "casper-rw", {}}));
  EXPECT_EQ(persistenceFor(Family::liveBoot), (Persistence{"persistence", "persistence", "/ union\n"}));
}
