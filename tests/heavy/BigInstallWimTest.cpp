// SPDX-License-Identifier: GPL-3.0-or-later
// An install.wim over 4 GiB, written by the Windows writer with the real
// image tool and the real wimlib-imagex. The stick is a folder here: the FUSE
// FAT server this machine has (no vfat in its kernel) can't hold files over
// 2 GiB, and the parts are up to 3800 MiB.
#include "core/jobs/WindowsWriter.h"

#include "FakeDiskTool.h"
#include "WriterRun.h"

#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

const QString wimlib = QUORVEL_STAGE_LIBEXEC "/wimlib-imagex";

// Every file in image 1 with each stream's SHA-1 and size, as wimlib lists them.
QStringList detailedListing(const QStringList& wimAndReferences) {
  QStringList arguments{"dir"};
  arguments << wimAndReferences.first() << "1" << "--detailed";
  for (const QString& reference : wimAndReferences.mid(1)) arguments << "--ref=" + reference;
  const ToolOutput listing = runTool(wimlib, arguments);
  EXPECT_EQ(listing.code, 0) << listing.text().toStdString();
  QStringList kept;
  for (const QString& line : listing.text().split('\n')) {
    if (line.startsWith("Full Path") || line.startsWith("Hash") || line.startsWith("Uncompressed size")) kept.append(line);
  }
  return kept;
}

}  // namespace

TEST(BigInstallWim, IsSplitIntoPartsThatHoldTheSameImage) {
  QTemporaryDir directory(QDir::homePath() + "/quorvel-heavy-XXXXXX");  // /tmp may be a small tmpfs
  const ToolOutput made = runTool(QUORVEL_SOURCE_DIR "/tests/images/make-big-windows.sh", {directory.path()});
  ASSERT_EQ(made.code, 0) << made.text().toStdString();
  const QString original = directory.filePath("install.wim");
  const qint64 wimSize = QFileInfo(original).size();
  ASSERT_GT(wimSize, WindowsWriter::fat32Limit);

  FakeDiskTool tool;
  const QString volume = directory.filePath("stick");
  QDir().mkpath(volume);
  const qint64 total = wimSize + 9;  // and setup.exe
  const qint64 size = 16'000'000'000;
  tool.answer({"info", "-plist", "disk7"}, xmlPlist(externalDiskInfo(size)));
  tool.answer({"eraseDisk", "FAT32", "WININSTALL", "MBRFormat", "disk7"}, "Finished erase on disk7\n");
  tool.answer({"info", "-plist", "disk7s1"}, xmlPlist(QVariantMap{{"MountPoint", volume}}));
  tool.answer({"eject", "disk7"}, "Disk disk7 ejected\n");
  platform::Locations locations = platform::locations();
  locations.diskImageTool = QUORVEL_STAGE_LIBEXEC "/hdiutil";
  locations.splitter = wimlib;
  locations.temporaryDirectory = directory.filePath("tmp");
  QDir().mkpath(locations.temporaryDirectory);
  platform::installLocations(locations);

  const WriterRun run = runWriter(std::make_shared<WindowsWriter>(WindowsWrite{.image = directory.filePath("big-windows.iso")}),
                                  UsbDisk{.id = "disk7", .name = "Stick", .size = size, .bus = "USB"});
  ASSERT_EQ(run.final(), JobEvent::finished());

  // Parts that FAT32 can hold, named as Windows Setup looks for them.
  const QString sources = volume + "/sources";
  EXPECT_EQ(QDir(sources).entryList(QDir::Files), (QStringList{"install.swm", "install2.swm"}));
  for (const QString& part : QDir(sources).entryList(QDir::Files))
    EXPECT_LE(QFileInfo(sources + '/' + part).size(), WindowsWriter::fat32Limit) << part.toStdString();

  // Together they verify, and hold the original's one image, stream for stream.
  const QStringList parts{sources + "/install.swm", sources + "/install2.swm"};
  const ToolOutput verified = runTool(wimlib, {"verify", parts[0], "--ref=" + parts[1]});
  EXPECT_EQ(verified.code, 0) << verified.text().toStdString();
  EXPECT_TRUE(runTool(wimlib, {"info", parts[0]}).text().contains(QRegularExpression("Image Count:\\s+1\\n")));
  const QStringList listing = detailedListing(parts);
  EXPECT_EQ(listing.filter("Uncompressed size = 1468006400 bytes").size(), 3);  // the three 1400 MiB files
  EXPECT_EQ(listing, detailedListing({original}));

  // The splitter's percentages moved the bar through the big file.
  int duringSplit = 0;
  qint64 last = 0;
  for (const JobEvent& event : run.progress(JobPhase::write)) {
    EXPECT_GE(event.done, last);
    EXPECT_EQ(event.total, total);
    last = event.done;
    if (event.done > 9 && event.done < total) ++duringSplit;
  }
  EXPECT_GT(duringSplit, 3);
  EXPECT_TRUE(QDir(locations.temporaryDirectory).isEmpty());
}
