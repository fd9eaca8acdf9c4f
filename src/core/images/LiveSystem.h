// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel {

class ISO9660;

// A live image that can keep files and settings between starts: its boot
// configuration starts Ubuntu's family's casper (`boot=casper`, persistence
// with `persistent` and a partition labelled casper-rw or writable) or
// Debian's live-boot (`boot=live`, `persistence` and a partition labelled
// persistence holding persistence.conf).
struct LiveSystem {
  enum class Family { casper, liveBoot };
  Family family = Family::casper;
  // The configuration files (paths in the image) whose kernel lines start it.
  QStringList configs;

  friend bool operator==(const LiveSystem&, const LiveSystem&) = default;
};

// "casper", "liveBoot": the log's and the diagnostics' words.
QString toText(LiveSystem::Family family);

// The family one line of a boot configuration starts, where it is a kernel
// line (GRUB's `linux`/`linuxefi`, isolinux's `append` and `kernel`) with
// `boot=casper` or `boot=live` as a word of its own, or a kernel under
// /casper/ (Ubuntu's images leave `boot=casper` to their initrd).
std::optional<LiveSystem::Family> kernelLineFamily(QByteArrayView line);

// A boot configuration's line as GRUB reads it: one that ends in a
// backslash goes on in the next. `first` and `last` index the text's lines
// split at '\n'; `text` is them joined, less the backslashes and carriage returns.
struct LogicalLine {
  qsizetype first = 0;
  qsizetype last = 0;
  QByteArray text;

  friend bool operator==(const LogicalLine&, const LogicalLine&) = default;
};
std::vector<LogicalLine> logicalLines(const QList<QByteArray>& lines);

// The family a boot configuration's kernel lines start (GRUB's `linux`,
// isolinux's `append` and `kernel` lines, `boot=casper` or `boot=live` as a
// word of their own), or absent. Comments don't count.
std::optional<LiveSystem::Family> liveFamilyOf(QByteArrayView config);

// The boot configurations where the families keep them (GRUB's grub.cfg and
// loopback.cfg, isolinux's and syslinux's), read from the image.
std::optional<LiveSystem> findLiveSystem(const ISO9660& image);

}  // namespace quorvel
