// SPDX-License-Identifier: GPL-3.0-or-later
// Live images that can keep files between starts, told by their own boot
// configurations: images made here by xorriso in the two families' layouts.
#include "core/images/ImageInfo.h"
#include "core/images/LiveSystem.h"
#include "core/system/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace quorvel;
using Family = LiveSystem::Family;

namespace {

void put(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

TEST(LiveSystem, KernelLinesSayTheFamily) {
  const struct {
    const char* config;
    std::optional<Family> family;
  } cases[] = {
      {"menuentry \"Try Ubuntu\" {\n\tset gfxpayload=keep\n\tlinux\t/casper/vmlinuz  boot=casper quiet splash ---\n\tinitrd\t/casper/initrd\n}\n",
       Family::casper},
      {"label live\n  kernel /live/vmlinuz\n  append initrd=/live/initrd.img boot=live components quiet splash\n", Family::liveBoot},
      {"menuentry \"Live\" {\n  linuxefi /live/vmlinuz boot=live components\n}\n", Family::liveBoot},
      // A comment, a word that only starts the same, a line that starts no kernel.
      {"# linux /casper/vmlinuz boot=casper\nlinux /install/vmlinuz boot=casperish\necho boot=live\n", std::nullopt},
      {"menuentry \"Install\" {\n  linux /install.amd/vmlinuz vga=788 --- quiet\n}\n", std::nullopt},
      // Ubuntu's own images since 20.04 leave boot=casper to the initrd: the kernel's place says it.
      {"menuentry \"Try or Install Ubuntu\" {\n\tlinux\t/casper/vmlinuz  --- quiet splash\n}\n", Family::casper},
      // isolinux names the kernel on a line of its own: only its append line's words count.
      {"label x\n  kernel /casper/vmlinuz\n  append quiet\n", std::nullopt},
      // A line continued with a backslash is one line to GRUB; a comment isn't continued.
      {"menuentry \"Live\" {\n  linux /live/vmlinuz \\\r\n    boot=live components\n}\n", Family::liveBoot},
      {"# linux /live/vmlinuz \\\nboot=live\n", std::nullopt},
  };
  for (const auto& testCase : cases) EXPECT_EQ(liveFamilyOf(testCase.config), testCase.family) << testCase.config;
}

TEST(LiveSystem, TheInspectionFindsEachFamilysConfigurations) {
  QTemporaryDir directory;
  const QString casper = directory.filePath("casper");
  put(casper + "/casper/vmlinuz", "kernel");
  put(casper + "/.disk/info", "Ubuntu 24.04.1 LTS \"Noble Numbat\" - Release amd64");
  put(casper + "/boot/grub/grub.cfg", "menuentry \"Try or Install Ubuntu\" {\n  linux /casper/vmlinuz boot=casper quiet splash ---\n}\n");
  put(casper + "/boot/grub/loopback.cfg", "menuentry \"Try Ubuntu\" {\n  linux /casper/vmlinuz boot=casper iso-scan/filename=${iso_path} ---\n}\n");
  put(casper + "/EFI/boot/bootx64.efi", "MZ loader");
  const QString live = directory.filePath("live");
  put(live + "/live/vmlinuz", "kernel");
  put(live + "/isolinux/isolinux.bin", QByteArray(2048, '\x90'));
  put(live + "/isolinux/live.cfg", "label live-amd64\n  kernel /live/vmlinuz\n  append initrd=/live/initrd.img boot=live components quiet\n");
  put(live + "/boot/grub/grub.cfg", "menuentry \"Live system\" {\n  linux /live/vmlinuz boot=live components quiet\n}\n");
  const QString installer = directory.filePath("installer");
  put(installer + "/boot/grub/grub.cfg", "menuentry \"Install\" {\n  linux /install.amd/vmlinuz vga=788 --- quiet\n}\n");
  for (const char* tree : {"casper", "live", "installer"}) {
    const ToolOutput made = runTool("/usr/bin/xorriso", {"-as", "mkisofs", "-quiet", "-o", directory.filePath(QString(tree) + ".iso"),
                                                         directory.filePath(tree)});
    ASSERT_EQ(made.code, 0) << made.text().toStdString();
  }
  const auto liveOf = [&](const char* name) {
    const auto info = ImageInfo::inspect(QUrl::fromLocalFile(directory.filePath(name)));
    return info ? info->live : std::nullopt;
  };
  EXPECT_EQ(liveOf("casper.iso"), (LiveSystem{Family::casper, {"boot/grub/grub.cfg", "boot/grub/loopback.cfg"}}));
  EXPECT_EQ(liveOf("live.iso"), (LiveSystem{Family::liveBoot, {"boot/grub/grub.cfg", "isolinux/live.cfg"}}));
  EXPECT_EQ(liveOf("installer.iso"), std::nullopt);
}
