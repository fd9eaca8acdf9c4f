// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Locations.h"
#include "platform/DiskClaimTarget.h"
#include "platform/SystemMounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform {

const char* const platformWording = "linux";
const bool makesKeptFilesVolume = true;

namespace {

// The install prefix holds the application at prefix/bin/quorvel and the
// helpers at prefix/libexec/quorvel/, each found from its own folder. The
// kernel's link is used rather than argv[0] or PATH.
QString installPrefix() {
  const QFileInfo executable(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
  const QString folder = executable.absolutePath();
  const bool helper = folder.endsWith(QStringLiteral("/libexec/quorvel"));
  return QDir::cleanPath(folder + (helper ? QStringLiteral("/../..") : QStringLiteral("/..")));
}

// XDG's cache home: only an absolute path counts.
QString cacheHome() {
  const QString given = qEnvironmentVariable("XDG_CACHE_HOME");
  return given.startsWith(u'/') ? given : QDir::homePath() + QStringLiteral("/.cache");
}

}  // namespace

Locations productionLocations() {
  const QString prefix = installPrefix();
  const QString libexec = prefix + QStringLiteral("/libexec/quorvel/");
  QStringList systemMounts;
  for (const std::string& point : linuxSystemMountPoints()) systemMounts.append(QString::fromStdString(point));
  return Locations{
      .diskTool = libexec + QStringLiteral("diskutil"),
      .diskImageTool = libexec + QStringLiteral("hdiutil"),
      .authopen = libexec + QStringLiteral("authopen"),
      .splitter = libexec + QStringLiteral("wimlib-imagex"),
      .logFile = QDir::homePath() + QStringLiteral("/.local/state/Quorvel/Quorvel.log"),
      .temporaryDirectory = QDir::tempPath(),
      .claimRoot = QString::fromLatin1(linuxClaimFolder),
      .bundle = prefix,
      .translations = prefix + QStringLiteral("/share/quorvel"),
      .systemMountPoints = systemMounts,
      // What the disk tool reads answers from, short of sysfs itself: udev
      // renames a record into its folder on every device event.
      .diskStateSources = {QStringLiteral("/proc/partitions"), QStringLiteral("/proc/self/mountinfo"),
                           QStringLiteral("/proc/swaps"), QStringLiteral("/run/udev/data")},
      .mountTable = QStringLiteral("/proc/self/mountinfo"),
      .signatureTool = QStringLiteral("/usr/bin/gpgv"),
      // Distributions' keys as Debian's keyring packages install them
      // (debian-keyring's role keys sign Debian's images), then the user's.
      .keyrings = {QStringLiteral("/usr/share/keyrings"), QDir::homePath() + QStringLiteral("/.gnupg/pubring.kbx"),
                   QDir::homePath() + QStringLiteral("/.gnupg/pubring.gpg")},
      .cacheFolder = cacheHome() + QStringLiteral("/Quorvel"),
      .catalogue = prefix + QStringLiteral("/share/quorvel/catalogue"),
      .fatFormatter = QStringLiteral("/usr/sbin/mkfs.fat"),
      .fatCopier = QStringLiteral("/usr/bin/mcopy"),
  };
}

namespace {

// Who owns the home folder, when that is someone other than the running user.
std::optional<std::pair<uid_t, gid_t>> foreignHomeOwner() {
  struct stat home {};
  if (::stat(QFile::encodeName(QDir::homePath()).constData(), &home) != 0 || home.st_uid == ::geteuid()) return std::nullopt;
  return std::pair{home.st_uid, home.st_gid};
}

}  // namespace

void prepareLogDirectory(const QString& logFile) {
  // Linux has no standing logs folder, so the first line creates it.
  const QString folder = QFileInfo(logFile).absolutePath();
  const auto owner = foreignHomeOwner();
  if (!owner) {
    QDir().mkpath(folder);
    return;
  }
  // Root in a user's home: each new folder is the user's, or none is made,
  // so the user's own runs can still log there afterwards.
  if (::geteuid() != 0 || !folder.startsWith(QDir::homePath() + u'/')) return;
  QString path = QDir::homePath();
  for (const QString& part : folder.mid(path.size() + 1).split(u'/', Qt::SkipEmptyParts)) {
    path += u'/' + part;
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0755) == 0) {
      if (::chown(name.constData(), owner->first, owner->second) != 0) {
        ::rmdir(name.constData());
        return;
      }
    } else if (errno != EEXIST) {
      return;
    }
  }
}

void giveLogToHomeOwner(int descriptor) {
  if (::geteuid() != 0) return;
  if (const auto owner = foreignHomeOwner()) {
    if (::fchown(descriptor, owner->first, owner->second) != 0) return;
  }
}

}  // namespace quorvel::platform
