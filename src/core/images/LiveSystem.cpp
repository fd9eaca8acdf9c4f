// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/LiveSystem.h"

#include "core/images/ISO9660.h"

#include <QList>

namespace quorvel {

namespace {

// Where the families' images keep what starts them.
constexpr const char* grubConfigs[] = {"boot/grub/grub.cfg", "boot/grub/loopback.cfg", "EFI/boot/grub.cfg"};
constexpr const char* biosConfigs[] = {"isolinux/isolinux.cfg", "isolinux/txt.cfg",    "isolinux/live.cfg",
                                       "isolinux/menu.cfg",     "syslinux/syslinux.cfg", "syslinux/txt.cfg",
                                       "syslinux/live.cfg"};

}  // namespace

QString toText(LiveSystem::Family family) {
  return family == LiveSystem::Family::casper ? QStringLiteral("casper") : QStringLiteral("liveBoot");
}

std::optional<LiveSystem::Family> liveFamilyOf(QByteArrayView config) {
  std::optional<LiveSystem::Family> found;
  for (QByteArray line : QByteArray(config.data(), config.size()).split('\n')) {
    line = line.simplified();
    if (line.startsWith('#')) continue;
    const QList<QByteArray> words = line.split(' ');
    const QByteArray& first = words.value(0).toLower();
    // GRUB's linux/linuxefi lines, isolinux's append and kernel lines.
    if (first != "linux" && first != "linuxefi" && first != "append" && first != "kernel") continue;
    if (words.contains("boot=casper")) found = LiveSystem::Family::casper;
    else if (words.contains("boot=live")) found = LiveSystem::Family::liveBoot;
    if (found) return found;
  }
  return std::nullopt;
}

std::optional<LiveSystem> findLiveSystem(const ISO9660& image) {
  std::optional<LiveSystem> live;
  bool bios = false;
  const auto look = [&](const char* path, bool isBios) {
    const std::optional<QByteArray> text = image.file(QString::fromLatin1(path));
    if (!text) return;
    const std::optional<LiveSystem::Family> family = liveFamilyOf(*text);
    if (!family) return;
    if (!live) live = LiveSystem{*family, {}, false};
    if (live->family != *family) return;  // a config of another family is left as it is
    live->configs << QString::fromLatin1(path);
    bios = bios || isBios;
  };
  for (const char* path : grubConfigs) look(path, false);
  for (const char* path : biosConfigs) look(path, true);
  if (live) live->biosLoader = bios && (image.file(QStringLiteral("isolinux/isolinux.bin")) ||
                                        image.file(QStringLiteral("syslinux/isolinux.bin")));
  return live;
}

}  // namespace quorvel
