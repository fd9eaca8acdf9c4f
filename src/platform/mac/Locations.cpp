// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Locations.h"
#include "platform/SystemMounts.h"

#include <QDir>
#include <QFileInfo>

#include <mach-o/dyld.h>

#include <vector>

namespace quorvel::platform {

const char* const platformWording = nullptr;
const bool makesKeptFilesVolume = false;

namespace {

// Quorvel.app/Contents/MacOS/Quorvel → Quorvel.app
QString bundlePath() {
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
  const QFileInfo executable(QFileInfo(QString::fromUtf8(buffer.data())).canonicalFilePath());
  return QDir::cleanPath(executable.absolutePath() + QStringLiteral("/../.."));
}

}  // namespace

Locations productionLocations() {
  const QString bundle = bundlePath();
  QStringList systemMounts;
  for (const std::string& point : macSystemMountPoints()) systemMounts.append(QString::fromStdString(point));
  return Locations{
      .diskTool = QStringLiteral("/usr/sbin/diskutil"),
      .diskImageTool = QStringLiteral("/usr/bin/hdiutil"),
      .authopen = QStringLiteral("/usr/libexec/authopen"),
      .splitter = bundle + QStringLiteral("/Contents/Resources/bin/wimlib-imagex"),
      .logFile = QDir::homePath() + QStringLiteral("/Library/Logs/Quorvel.log"),
      .temporaryDirectory = QDir::tempPath(),
      .claimRoot = QStringLiteral("/private/var/run"),
      .bundle = bundle,
      .translations = bundle + QStringLiteral("/Contents/Resources"),
      .systemMountPoints = systemMounts,
      // No file here tells of disk changes (Disk Arbitration does): every tick lists.
      // GPG Suite's gpgv; the user's keyring is where it keeps the keys.
      .signatureTool = QStringLiteral("/usr/local/MacGPG2/bin/gpgv"),
      .keyrings = {QDir::homePath() + QStringLiteral("/.gnupg/pubring.kbx"), QDir::homePath() + QStringLiteral("/.gnupg/pubring.gpg")},
      .cacheFolder = QDir::homePath() + QStringLiteral("/Library/Caches/org.quorvel.Quorvel"),
      .catalogue = bundle + QStringLiteral("/Contents/Resources/catalogue"),
  };
}

void prepareLogDirectory(const QString&) {
  // ~/Library/Logs always exists; when it doesn't, the line is lost.
}

void giveLogToHomeOwner(int) {}

}  // namespace quorvel::platform
