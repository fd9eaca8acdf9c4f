// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveImages.h"

#include "TestFiles.h"

#include "core/system/ToolRunner.h"

#include <QFile>

namespace quorvel::fakes::LiveImages {

// Writes small file trees that look like live images, which isoOf then packs into an ISO 9660
// image. Kernels, initrds and file systems are filler of fixed sizes; the boot configurations and
// .disk/info carry the text that matters. A tree must be complete before isoOf runs, and its
// hybrid mode needs isolinux/isolinux.bin, which liveBootTree writes and casperTree doesn't.
void casperTree(const QString& root, const QByteArray& efiLoader) {
  putFile(root + "/casper/vmlinuz", randomBytes(400'000, 11));
  putFile(root + "/casper/initrd", randomBytes(700'000, 12));
  putFile(root + "/casper/filesystem.squashfs", randomBytes(3'000'000, 13));
  putFile(root + "/.disk/info", "Ubuntu 24.04.1 LTS \"Noble Numbat\" - Release amd64 (20240827)");
  putFile(root + "/EFI/BOOT/BOOTX64.EFI", efiLoader);
  putFile(root + "/boot/grub/grub.cfg",
      "set timeout=30\n"
      "\n"
      "loadfont unicode\n"
      "\n"
      "menuentry \"Try or Install Ubuntu\" {\n"
      "\tset gfxpayload=keep\n"
      "\tlinux\t/casper/vmlinuz boot=casper quiet splash ---\n"
      "\tinitrd\t/casper/initrd\n"
      "}\n"
      "menuentry \"Ubuntu (safe graphics)\" {\n"
      "\tset gfxpayload=keep\n"
      "\tlinux\t/casper/vmlinuz boot=casper nomodeset quiet splash ---\n"
      "\tinitrd\t/casper/initrd\n"
      "}\n"
      "menuentry 'UEFI Firmware Settings' {\n"
      "\tfwsetup\n"
      "}\n");
  // ${iso_path} is a GRUB variable and goes into the file as it stands; nothing here replaces it.
  putFile(root + "/boot/grub/loopback.cfg",
      "menuentry \"Try or Install Ubuntu\" {\n"
      "\tlinux\t/casper/vmlinuz boot=casper iso-scan/filename=${iso_path} persistent quiet splash ---\n"
      "\tinitrd\t/casper/initrd\n"
      "}\n");
}

void liveBootTree(const QString& root) {
  putFile(root + "/live/vmlinuz", randomBytes(400'000, 21));
  putFile(root + "/live/initrd.img", randomBytes(600'000, 22));
  putFile(root + "/live/filesystem.squashfs", randomBytes(2'500'000, 23));
  putFile(root + "/.disk/info", "Debian GNU/Linux 12.8.0 \"Bookworm\" - Official amd64 LIVE Binary 20241109");
  QFile loader("/usr/lib/ISOLINUX/isolinux.bin");
  // Where the loader isn't installed, a short text takes its place, so the tree has the same files
  // on every machine.
  putFile(root + "/isolinux/isolinux.bin", loader.open(QIODevice::ReadOnly) ? loader.readAll() : QByteArray("isolinux"));
  // The boot entries are two includes away: isolinux.cfg names menu.cfg, which names live.cfg. A
  // reader that stops at the first file finds no kernel line.
  putFile(root + "/isolinux/isolinux.cfg", "include menu.cfg\ndefault vesamenu.c32\nprompt 0\ntimeout 0\n");
  putFile(root + "/isolinux/menu.cfg", "menu hshift 0\nmenu width 82\ninclude live.cfg\n");
  // Unlike in GRUB's files, the kernel's path and its parameters are on separate lines, `linux`
  // and `append`.
  putFile(root + "/isolinux/live.cfg",
      "label live-amd64\n"
      "\tmenu label ^Live system (amd64)\n"
      "\tmenu default\n"
      "\tlinux /live/vmlinuz\n"
      "\tinitrd /live/initrd.img\n"
      "\tappend boot=live components quiet splash\n"
      "\n"
      "label live-amd64-failsafe\n"
      "\tmenu label Live system (amd64 fail-safe mode)\n"
      "\tlinux /live/vmlinuz\n"
      "\tinitrd /live/initrd.img\n"
      "\tappend boot=live components memtest noapic noapm nodma nomce nolapic nosmp nosplash vga=788\n");
  // For the search to find the volume, the image must be made with this same label as its
  // volumeId.
  putFile(root + "/boot/grub/grub.cfg",
      "search --no-floppy --set=root --label \"d-live 12.8.0 gn amd64\"\n"
      "set prefix=($root)/boot/grub\n"
      "menuentry \"Live system (amd64)\" --hotkey=l {\n"
      "\tlinux\t/live/vmlinuz boot=live components quiet splash findiso=${iso_path}\n"
      "\tinitrd\t/live/initrd.img\n"
      "}\n");
  // The lower-case names differ from casperTree's EFI/BOOT/BOOTX64.EFI, so a case-sensitive lookup
  // for one misses the other.
  putFile(root + "/EFI/boot/bootx64.efi", randomBytes(900'000, 24));
}

QString isoOf(const QString& tree, const QString& volumeId, const QString& image, bool hybrid) {
  QStringList arguments{"-as", "mkisofs", "-quiet", "-iso-level", "3", "-R", "-J", "-V", volumeId, "-o", image};
  // Boot paths are relative to the tree's root. xorriso creates boot.cat itself, and the load size
  // counts 512-byte sectors: 4 make 2048 bytes.
  if (hybrid)
    arguments << QStringList{"-isohybrid-mbr", "/usr/lib/ISOLINUX/isohdpfx.bin", "-b", "isolinux/isolinux.bin", "-c",
                             "isolinux/boot.cat", "-no-emul-boot", "-boot-load-size", "4", "-boot-info-table"};
  // The tree goes last, after every option.
  const ToolOutput made = runTool("/usr/bin/xorriso", arguments << tree);
  return made.code == 0 ? image : QString();
}

}  // namespace quorvel::fakes::LiveImages
