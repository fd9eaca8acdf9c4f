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

// `simplified` trims the line and folds tabs and runs of spaces, so the split yields no empty
// words between arguments. Only the command and the kernel's path are lowercased; the `boot=`
// words must match exactly and whole. For example, `linux /casper/vmlinuz quiet` has no `boot=`
// word and is casper by its second word.
std::optional<LiveSystem::Family> kernelLineFamily(QByteArrayView text) {
  const QByteArray line = QByteArray(text.data(), text.size()).simplified();
  if (line.startsWith('#')) return std::nullopt;
  const QList<QByteArray> words = line.split(' ');
  const QByteArray first = words.value(0).toLower();
  if (first != "linux" && first != "linuxefi" && first != "append" && first != "kernel") return std::nullopt;
  if (words.contains("boot=casper")) return LiveSystem::Family::casper;
  if (words.contains("boot=live")) return LiveSystem::Family::liveBoot;
  // GRUB only: isolinux puts the words on an append line of their own.
  if (first.startsWith("linux") && words.value(1).toLower().startsWith("/casper/")) return LiveSystem::Family::casper;
  return std::nullopt;
}

// Each pass gathers one logical line, with `last` moving on while parts continue. The lines `linux
// /vmlinuz \` and `boot=live` become one with `first` 0 and `last` 1, so the kernel command and
// its `boot=` word are seen together.
std::vector<LogicalLine> logicalLines(const QList<QByteArray>& lines) {
  std::vector<LogicalLine> logical;
  for (qsizetype index = 0; index < lines.size(); ++index) {
    LogicalLine line{index, index, {}};
    for (;; ++line.last) {
      QByteArray part = lines[line.last];
      // The carriage return goes first; otherwise it would hide a backslash before it in a file
      // with CRLF line ends.
      if (part.endsWith('\r')) part.chop(1);
      // A comment ends at its line, backslash or not.
      const bool continues = part.endsWith('\\') && !part.trimmed().startsWith('#') && line.last + 1 < lines.size();
      // The text's last line never gets here, so a backslash ending it stays in the text.
      if (continues) part.chop(1);
      line.text += (line.last > line.first ? " " : "") + part;
      if (!continues) break;
    }
    // Skips the lines already joined; the loop's increment then moves to the one after them.
    index = line.last;
    logical.push_back(std::move(line));
  }
  return logical;
}

// The first kernel line with a known family decides, even if a later one names the other.
std::optional<LiveSystem::Family> liveFamilyOf(QByteArrayView config) {
  for (const LogicalLine& line : logicalLines(QByteArray(config.data(), config.size()).split('\n')))
    if (const auto family = kernelLineFamily(line.text)) return family;
  return std::nullopt;
}

std::optional<LiveSystem> findLiveSystem(const ISO9660& image) {
  std::optional<LiveSystem> live;
  const auto look = [&](const char* path) {
    const std::optional<QByteArray> text = image.file(QString::fromLatin1(path));
    if (!text) return;
    const std::optional<LiveSystem::Family> family = liveFamilyOf(*text);
    if (!family) return;
    // The first configuration with a family settles it for the whole image; later ones are added
    // only if they agree.
    if (!live) live = LiveSystem{*family, {}};
    if (live->family != *family) return;  // a config of another family is left as it is
    live->configs << QString::fromLatin1(path);
  };
  // GRUB's files are looked at first, so where they and the isolinux ones disagree, GRUB's family
  // wins.
  for (const char* path : grubConfigs) look(path);
  for (const char* path : biosConfigs) look(path);
  return live;
}

}  // namespace quorvel
