#include "platform/Locations.h"
#include "platform/SystemMounts.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel::platform {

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

}  // namespace

Locations productionLocations() {
  const QString prefix = installPrefix();
  const QString libexec = prefix + QStringLiteral("/libexec/quorvel/");
  QStringList systemMounts;
  for (const std::string& point : systemMountPoints()) systemMounts.append(QString::fromStdString(point));
  return Locations{
      .diskTool = libexec + QStringLiteral("diskutil"),
      .diskImageTool = libexec + QStringLiteral("hdiutil"),
      .authopen = libexec + QStringLiteral("authopen"),
      .splitter = libexec + QStringLiteral("wimlib-imagex"),
      .logFile = QDir::homePath() + QStringLiteral("/.local/state/Quorvel/Quorvel.log"),
      .temporaryDirectory = QDir::tempPath(),
      .bundle = prefix,
      .translations = prefix + QStringLiteral("/share/quorvel"),
      .systemMountPoints = systemMounts,
  };
}

void prepareLogDirectory(const QString& logFile) {
  // Linux has no standing logs folder, so the first line creates it.
  QDir().mkpath(QFileInfo(logFile).absolutePath());
}

}  // namespace quorvel::platform
