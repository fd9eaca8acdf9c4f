// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dispatch.h"
#include "LabelProbe.h"

#include "BlockDevices.h"
#include "DiskActions.h"
#include "DiskAnswers.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <memory>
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
  std::fwrite(xml.constData(), 1, static_cast<size_t>(xml.size()), stdout);
  return 0;
}

int report(const ActionResult& result) {
  std::fputs(result.output.toUtf8().constData(), result.status == 0 ? stdout : stderr);
  return result.status;
}

constexpr auto usage =
    "usage: diskutil list -plist [external physical] | info -plist DISK|MOUNTPOINT | unmountDisk [force] DISK |\n"
    "       mountDisk DISK | eject DISK | eraseDisk FAT32|ExFAT NAME MBRFormat DISK";

}  // namespace

int runDiskutil(const QStringList& arguments, const QString& root, Actions mode) {
  System system = System::scan(root);
  if (geteuid() == 0 && root == QStringLiteral("/")) probeLabels(system, devicesToLabel(system, arguments));
  return runDiskutil(arguments, system, mode);
}

int runDiskutil(const QStringList& arguments, const System& system, Actions mode) {

  if (arguments == QStringList{"list", "-plist"}) return answer(listAnswer(system, false));
  if (arguments == QStringList{"list", "-plist", "external", "physical"}) return answer(listAnswer(system, true));
  if (arguments.size() == 3 && arguments[0] == "info" && arguments[1] == "-plist") {
    const auto info = infoAnswer(system, arguments[2]);
    return info ? answer(*info) : fail(QStringLiteral("Could not find disk: ") + arguments[2]);
  }

  // The actions name a disk last; a partition stands for its whole disk.
  if (arguments.isEmpty()) return fail(QString::fromLatin1(usage));
  const BlockDevice* target = system.byIdentifier(arguments.last());
  if (target && !target->whole) target = system.byName(target->parent);
  const auto actions = [&]() -> std::unique_ptr<DiskActions> {
    if (mode == Actions::direct) return std::make_unique<DirectActions>(system);
    return std::make_unique<UdisksActions>(system);
  };
  const bool known = arguments.size() == 2 && QStringList{"unmountDisk", "mountDisk", "eject"}.contains(arguments[0]);
  const bool forced = arguments.size() == 3 && arguments[0] == "unmountDisk" && arguments[1] == "force";
  const bool erase = arguments.size() == 5 && arguments[0] == "eraseDisk" &&
                     (arguments[1] == "FAT32" || arguments[1] == "ExFAT") && arguments[3] == "MBRFormat";
  if (!known && !forced && !erase) return fail(QString::fromLatin1(usage));
  if (mode == Actions::none) return fail(QStringLiteral("Actions are not available here"));
  if (!target) return fail(QStringLiteral("Could not find disk: ") + arguments.last());
  // No action touches an internal, virtual or system disk, whatever the caller checked.
  const QString refusal = actionRefusal(system, *target);
  if (!refusal.isEmpty()) return fail(arguments[0] + QStringLiteral(" refused: ") + refusal);

  if (forced || arguments[0] == "unmountDisk") return report(actions()->unmountDisk(*target, forced));
  if (arguments[0] == "mountDisk") return report(actions()->mountDisk(*target));
  if (arguments[0] == "eject") return report(actions()->eject(*target));

  // What both file systems hold in a label: eleven characters, blanks inside.
  static const QRegularExpression volumeName(QStringLiteral("^[A-Z0-9_-]([A-Z0-9 _-]{0,9}[A-Z0-9_-])?$"));
  if (!volumeName.match(arguments[2]).hasMatch()) return fail(QStringLiteral("Invalid volume name: ") + arguments[2]);
  const FileSystem fileSystem = arguments[1] == "FAT32" ? FileSystem::fat32 : FileSystem::exfat;
  return report(actions()->erase(*target, fileSystem, arguments[2]));
}

}  // namespace quorvel::diskutil
