// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/setup/CidataVolume.h"

#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace quorvel {

// Builds a FAT volume in an ordinary file by running two outside tools, one to format it and one
// to copy the seed in. The seed passes through a temporary folder that is removed on return, so
// the copier has to finish first. Success gives the file's size as found on disk.
std::variant<qint64, CidataFailure> makeCidataVolume(const CloudInitSeed& seed, const QString& path, qint64 size) {
  const platform::Locations& places = platform::locations();
  // Tested before anything is removed, so a missing tool leaves an existing file at `path` alone.
  if (places.fatFormatter.isEmpty() || places.fatCopier.isEmpty() || !QFileInfo(places.fatFormatter).isExecutable() ||
      !QFileInfo(places.fatCopier).isExecutable())
    return CidataFailure{};
  // The formatter is to create the file, so an earlier one goes first. The size reaches it in
  // whole KiB: 4 MiB becomes 4096.
  QFile::remove(path);
  // -C makes the file itself; its size in KiB.
  const ToolOutput formatted =
      runTool(places.fatFormatter, {QStringLiteral("-C"), QStringLiteral("-n"), QStringLiteral("CIDATA"), path, QString::number(size / 1024)});
  if (formatted.code != 0) return CidataFailure{CidataFailure::Kind::toolFailed, formatted.text().trimmed()};
  // The seed's files under their own names, from a folder only this process writes.
  const QTemporaryDir files(places.temporaryDirectory + QStringLiteral("/quorvel-seed-XXXXXX"));
  if (!files.isValid()) return CidataFailure{CidataFailure::Kind::toolFailed, QStringLiteral("no temporary folder")};
  QStringList arguments{QStringLiteral("-i"), path};
  // A short write counts as failure. The file closes when the lambda returns, so its bytes are
  // handed over before the copier opens it.
  const auto put = [&](const QString& name, const QByteArray& bytes) {
    QFile file(files.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
    arguments << files.filePath(name);
    return true;
  };
  if (!put(QStringLiteral("user-data"), seed.userData) || !put(QStringLiteral("meta-data"), seed.metaData) ||
      (seed.networkConfig && !put(QStringLiteral("network-config"), *seed.networkConfig)))
    return CidataFailure{CidataFailure::Kind::toolFailed, QStringLiteral("the seed's files couldn't be written")};
  // The destination has to follow the sources, so it is added after the last `put`.
  arguments << QStringLiteral("::/");
  const ToolOutput copied = runTool(places.fatCopier, arguments);
  if (copied.code != 0) return CidataFailure{CidataFailure::Kind::toolFailed, copied.text().trimmed()};
  return QFileInfo(path).size();
}

}  // namespace quorvel
