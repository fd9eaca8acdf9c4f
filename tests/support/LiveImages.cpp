// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveImages.h"

#include "TestFiles.h"

#include "core/system/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace quorvel::fakes::LiveImages {

namespace {

QByteArray randomBytes(qint64 count, quint32 seed) {
  QByteArray bytes(count, Qt::Uninitialized);
  QRandomGenerator generator(seed);
  for (char& byte : bytes) byte = static_cast<char>(generator.bounded(256));
  return bytes;
}

}  // namespace

void put(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

void casperTree(const QString& root, const QByteArray& efiLoader) {
  put(root + "/casper/vmlinuz", randomBytes(400'000, 11));
  put(root + "/casper/initrd", randomBytes(700'000, 12));
  put(root + "/casper/filesystem.squashfs", randomBytes(3'000'000, 13));
  put(root + "/.disk/info", "Ubuntu 24.04.1 LTS \"Noble Numbat\" - Release amd64 (20240827)");
  put(root + "/EFI/BOOT/BOOTX64.EFI", efiLoader);
  put(root + "/boot/grub/grub.cfg",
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
  put(root + "/boot/grub/loopback.cfg",
      "menuentry \"Try or Install Ubuntu\" {\n"
      "\tlinux\t/casper/vmlinuz boot=casper iso-scan/filename=${iso_path} persistent quiet splash ---\n"
      "\tinitrd\t/casper/initrd\n"
      "}\n");
}

void liveBootTree(const QString& root) {
  put(root + "/live/vmlinuz", randomBytes(400'000, 21));
  put(root + "/live/initrd.img", randomBytes(600'000, 22));
  put(root + "/live/filesystem.squashfs", randomBytes(2'500'000, 23));
  put(root + "/.disk/info", "Debian GNU/Linux 12.8.0 \"Bookworm\" - Official amd64 LIVE Binary 20241109");
  QFile loader("/usr/lib/ISOLINUX/isolinux.bin");
  put(root + "/isolinux/isolinux.bin", loader.open(QIODevice::ReadOnly) ? loader.readAll() : QByteArray("isolinux"));
  put(root + "/isolinux/isolinux.cfg", "include menu.cfg\ndefault vesamenu.c32\nprompt 0\ntimeout 0\n");
  put(root + "/isolinux/menu.cfg", "menu hshift 0\nmenu width 82\ninclude live.cfg\n");
  put(root + "/isolinux/live.cfg",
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
  put(root + "/boot/grub/grub.cfg",
      "search --no-floppy --set=root --label \"d-live 12.8.0 gn amd64\"\n"
      "set prefix=($root)/boot/grub\n"
      "menuentry \"Live system (amd64)\" --hotkey=l {\n"
      "\tlinux\t/live/vmlinuz boot=live components quiet splash findiso=${iso_path}\n"
      "\tinitrd\t/live/initrd.img\n"
      "}\n");
  put(root + "/EFI/boot/bootx64.efi", randomBytes(900'000, 24));
}

QString isoOf(const QString& tree, const QString& volumeId, const QString& image, bool hybrid) {
  QStringList arguments{"-as", "mkisofs", "-quiet", "-iso-level", "3", "-R", "-J", "-V", volumeId, "-o", image};
  if (hybrid)
    arguments << QStringList{"-isohybrid-mbr", "/usr/lib/ISOLINUX/isohdpfx.bin", "-b", "isolinux/isolinux.bin", "-c",
                             "isolinux/boot.cat", "-no-emul-boot", "-boot-load-size", "4", "-boot-info-table"};
  const ToolOutput made = runTool("/usr/bin/xorriso", arguments << tree);
  return made.code == 0 ? image : QString();
}

}  // namespace quorvel::fakes::LiveImages
