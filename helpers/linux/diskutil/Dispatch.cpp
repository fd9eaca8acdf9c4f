// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dispatch.h"
#include "LabelProbe.h"

#include "BlockDevices.h"
#include "DiskActions.h"
#include "DiskAnswers.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace quorvel::diskutil {

namespace {

int fail(const QString& message) {
  std::fputs(message.toUtf8().constData(), stderr);
  std::fputc('\n', stderr);
  return 1;
}

int answer(const QVariantMap& dictionary) {
  const QByteArray xml = toXmlPlist(dictionary);
  // Written by length and without an added newline, so standard output carries exactly the
  // property list.
  std::fwrite(xml.constData(), 1, static_cast<size_t>(xml.size()), stdout);
  return 0;
}

int report(const ActionResult& result) {
  // Unlike fail, this adds no newline, because the texts from DiskActions already end in one. A
  // failed action's whole text, progress lines included, goes to standard error.
  std::fputs(result.output.toUtf8().constData(), result.status == 0 ? stdout : stderr);
  return result.status;
}

constexpr auto usage =
    "usage: diskutil list -plist [external physical] | info -plist DISK|MOUNTPOINT | unmountDisk [force] DISK |\n"
    "       mountDisk DISK | eject DISK | eraseDisk FAT32|ExFAT NAME MBRFormat DISK |\n"
    "       partitionDisk DISK MBR FAT32 NAME SIZE ext4 LABEL SIZE|R [CONF] | verifyVolume VOLUME\n"
    "SIZE: bytes, as 1048576B. CONF: the text of persistence.conf on the ext4 volume.";

// "1048576B": a whole number of sectors; "R" (the rest) as 0 where allowed.
std::optional<qint64> sizeArgument(const QString& text, bool rest) {
  // Zero can stand for the rest because a written size of 0B is rejected below, so the two can't
  // be confused.
  if (rest && text == QStringLiteral("R")) return 0;
  if (!text.endsWith(u'B')) return std::nullopt;
  bool read = false;
  const qint64 bytes = text.chopped(1).toLongLong(&read);
  // 1048576B passes as 2048 sectors of 512 bytes; 1000B fails with 488 left over. A number too
  // large for 64 bits fails through `read`.
  if (!read || bytes <= 0 || bytes % 512 != 0) return std::nullopt;
  return bytes;
}

}  // namespace

bool onlyReads(const QStringList& arguments) {
  // Looks at the first word alone, so a malformed list command counts as reading too; runDiskutil
  // then answers it with the usage text.
  return !arguments.isEmpty() && (arguments[0] == QStringLiteral("list") || arguments[0] == QStringLiteral("info"));
}

int runDiskutil(const QStringList& arguments, const QString& root, MakeActions makeActions) {
  System system = System::scan(root);
  // Opening the device nodes takes root, and a fixture tree describes disks that aren't there to
  // be read. This has to come before the dispatch: list prints the labels, and mountDisk skips a
  // volume whose file system type is empty.
  if (geteuid() == 0 && root == QStringLiteral("/")) probeLabels(system, devicesToLabel(system, arguments));
  return runDiskutil(arguments, system, makeActions);
}

int runDiskutil(const QStringList& arguments, const System& system, MakeActions makeActions) {

  // The whole argument list is compared, so the words must come in this order with nothing added.
  // Both queries return before makeActions is looked at, and so work with a null one.
  if (arguments == QStringList{"list", "-plist"}) return answer(listAnswer(system, false));
  if (arguments == QStringList{"list", "-plist", "external", "physical"}) return answer(listAnswer(system, true));
  if (arguments.size() == 3 && arguments[0] == "info" && arguments[1] == "-plist") {
    const auto info = infoAnswer(system, arguments[2]);
    return info ? answer(*info) : fail(QStringLiteral("Could not find disk: ") + arguments[2]);
  }

  // The actions name a disk last (partitionDisk first, as diskutil has
  // it); a partition stands for its whole disk.
  if (arguments.isEmpty()) return fail(QString::fromLatin1(usage));
  // Nine words without CONF, ten with it. The disk is at index 1 here, so the last word, a size or
  // the CONF text, must not be looked up as a disk.
  const bool live = arguments[0] == "partitionDisk" && (arguments.size() == 9 || arguments.size() == 10) &&
                    arguments[2] == "MBR" && arguments[3] == "FAT32" && arguments[6] == "ext4";
  const bool verify = arguments.size() == 2 && arguments[0] == "verifyVolume";
  const QString named = live ? arguments[1] : arguments.last();
  const BlockDevice* volume = system.byIdentifier(named);
  const BlockDevice* target = volume;
  // `volume` keeps the partition as named, for verifyVolume, while `target` moves up to its disk.
  // Both are null for an unknown name.
  if (target && !target->whole) target = system.byName(target->parent);
  // Called only once an action's checks have passed. The temporary object lives until the end of
  // the return statement, long enough for its result to be reported.
  const auto actions = [&] { return makeActions(system); };
  const bool known = arguments.size() == 2 && QStringList{"unmountDisk", "mountDisk", "eject"}.contains(arguments[0]);
  const bool forced = arguments.size() == 3 && arguments[0] == "unmountDisk" && arguments[1] == "force";
  const bool erase = arguments.size() == 5 && arguments[0] == "eraseDisk" &&
                     (arguments[1] == "FAT32" || arguments[1] == "ExFAT") && arguments[3] == "MBRFormat";
  // Comes before the disk lookup is judged, so a mistyped command gets the usage text and not a
  // complaint about a missing disk.
  if (!known && !forced && !erase && !live && !verify) return fail(QString::fromLatin1(usage));
  if (!makeActions) return fail(QStringLiteral("Actions are not available here"));
  if (!target) return fail(QStringLiteral("Could not find disk: ") + named);
  // No action touches an internal, virtual or system disk, whatever the caller checked.
  const QString refusal = actionRefusal(system, *target);
  // Every action passes this point, verifyVolume included, and a partition is judged by its whole
  // disk.
  if (!refusal.isEmpty()) return fail(arguments[0] + QStringLiteral(" refused: ") + refusal);

  if (forced || arguments[0] == "unmountDisk") return report(actions()->unmountDisk(*target, forced));
  if (arguments[0] == "mountDisk") return report(actions()->mountDisk(*target));
  if (arguments[0] == "eject") return report(actions()->eject(*target));
  if (verify) {
    // `volume` can't be null here, since `target` was derived from it and has been tested.
    if (volume->whole) return fail(QStringLiteral("Not a volume: ") + named);
    return report(actions()->verifyVolume(*volume));
  }

  // What both file systems hold in a label: eleven characters, blanks inside.
  static const QRegularExpression volumeName(QStringLiteral("^[A-Z0-9_-]([A-Z0-9 _-]{0,9}[A-Z0-9_-])?$"));
  if (live) {
    // All values are tested before partitionLiveDisk is called, so a bad size or name leaves the
    // disk mounted and unchanged. R is not allowed for the FAT32 partition, because the ext4 one
    // has to fit after it.
    const auto fatSize = sizeArgument(arguments[5], false);
    const auto keptSize = sizeArgument(arguments[8], true);
    if (!fatSize || !keptSize) return fail(QStringLiteral("Invalid size"));
    if (!volumeName.match(arguments[4]).hasMatch()) return fail(QStringLiteral("Invalid volume name: ") + arguments[4]);
    // What mke2fs takes as a label: at most 16 bytes, kept to plain characters here.
    static const QRegularExpression extLabel(QStringLiteral("^[A-Za-z0-9_-]{1,16}$"));
    if (!extLabel.match(arguments[7]).hasMatch()) return fail(QStringLiteral("Invalid volume name: ") + arguments[7]);
    const QByteArray conf = arguments.size() == 10 ? arguments[9].toUtf8() : QByteArray();
    static const QRegularExpression plainText(QStringLiteral("^[\\x20-\\x7e\\n]{0,4096}$"));
    // With nine words value(9) gives an empty string, which the pattern accepts, and the empty
    // `conf` means that no persistence.conf is written.
    if (!plainText.match(arguments.value(9)).hasMatch()) return fail(QStringLiteral("Invalid persistence.conf"));
    return report(actions()->partitionLiveDisk(*target, LiveLayout{*fatSize, arguments[4], arguments[7], *keptSize, conf}));
  }
  // The pattern takes one character, up to nine more with blanks allowed, then a last one, eleven
  // in all: MY STICK passes, while lower case or a blank at either end fails.
  if (!volumeName.match(arguments[2]).hasMatch()) return fail(QStringLiteral("Invalid volume name: ") + arguments[2]);
  // The `erase` test above let only two names through, so whatever isn't FAT32 is ExFAT.
  const FileSystem fileSystem = arguments[1] == "FAT32" ? FileSystem::fat32 : FileSystem::exfat;
  return report(actions()->erase(*target, fileSystem, arguments[2]));
}

}  // namespace quorvel::diskutil
