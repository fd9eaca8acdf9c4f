// SPDX-License-Identifier: GPL-3.0-or-later
// An image chosen from the very stick it is to be written to: refused before
// anything is unmounted or written, whether the file is on the stick's own
// volume or inside a file system image stored there.
#include "core/jobs/RawWriter.h"
#include "core/jobs/StickRestorer.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

#include "LoopStick.h"
#include "TestFiles.h"
#include "WriterRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

constexpr qint64 MiB = 1024 * 1024;

QByteArray digestOf(const QString& path, qint64 length) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(file.read(length), QCryptographicHash::Sha256);
}

bool mounted(const QString& point) {
  QFile mounts("/proc/self/mountinfo");
  return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(' ' + QString(point).replace(' ', "\\040").toUtf8() + ' ');
}

}  // namespace

TEST(SourceOnStick, AnImageOnTheStickItWouldOverwriteIsRefused) {
  LoopStick stick(256 * MiB);
  ASSERT_TRUE(stick.isValid());
  // A normal stick, with its volume mounted as a desktop mounts it.
  ASSERT_EQ(runWriter(std::make_shared<StickRestorer>(), stick.disk()).final(), JobEvent::finished());
  const QString diskTool = platform::locations().diskTool;
  ASSERT_EQ(runTool(diskTool, {"mountDisk", stick.disk().id}).code, 0);
  QString volume;
  for (const QString& point : QDir("/media").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (mounted("/media/" + point)) volume = "/media/" + point;
  }
  ASSERT_FALSE(volume.isEmpty());

  QTemporaryDir elsewhere;
  const QString image = randomImage(elsewhere, "image.img", 3 * MiB);
  ASSERT_TRUE(QFile::copy(image, volume + "/image.img"));
  // Inside a FAT image stored on the stick, served by FUSE through a loop
  // device (named as its source, as FUSE servers of block devices name it).
  const QString made = elsewhere.filePath("inner.fat");
  ASSERT_EQ(runTool("/usr/sbin/mkfs.fat", {"-C", made, "8192"}).code, 0);
  ASSERT_EQ(runTool("/usr/bin/mcopy", {"-i", made, image, "::image.img"}).code, 0);
  const QString inner = volume + "/inner.fat";
  ASSERT_TRUE(QFile::copy(made, inner));
  ToolOutput loop = runTool("/usr/sbin/losetup", {"--find", "--show", inner});
  ASSERT_EQ(loop.code, 0) << loop.text().toStdString();
  const QString loopDevice = loop.text().trimmed();
  QTemporaryDir innerMount;
  ASSERT_EQ(runTool("/usr/bin/fusefat", {"-o", "ro,fsname=" + loopDevice, loopDevice, innerMount.path()}).code, 0);
  runTool("/bin/sync", {});

  for (const QString& source : {volume + "/image.img", innerMount.path() + "/image.img"}) {
    SCOPED_TRACE(source.toStdString());
    ASSERT_TRUE(QFile::exists(source));
    const WriterRun run = runWriter(std::make_shared<RawWriter>(RawWrite{.image = source}), stick.disk());
    EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::imageOnStick);
    EXPECT_TRUE(mounted(volume)) << "nothing unmounted";
  }
  runTool("/bin/umount", {innerMount.path()});
  runTool("/usr/sbin/losetup", {"--detach", loopDevice});
  runTool(diskTool, {"unmountDisk", stick.disk().id});
  runTool("/bin/sh", {"-c", "for i in $(seq 50); do pgrep -x 'fusefat|mount.exfat-fus' >/dev/null || exit 0; sleep 0.1; done"});
  // The stick untouched: its volume still holds the image, whole.
  const QString copied = elsewhere.filePath("copied.img");
  ASSERT_EQ(runTool("/usr/bin/mcopy", {"-i", stick.partition(), "::image.img", copied}).code, 0);
  EXPECT_EQ(digestOf(copied, 4 * MiB), digestOf(image, 4 * MiB));

  // The same image elsewhere is written.
  EXPECT_EQ(runWriter(std::make_shared<RawWriter>(RawWrite{.image = image}), stick.disk()).final(), JobEvent::finished());
}
