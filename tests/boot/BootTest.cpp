// SPDX-License-Identifier: GPL-3.0-or-later
// Sticks made by the real jobs on loop devices, started by real firmware in
// QEMU: SeaBIOS, OVMF, and OVMF with Microsoft's Secure Boot keys. The
// loaders on the test images say on the serial port that they ran.
#include "core/images/ImageInfo.h"
#include "core/jobs/RawWriter.h"
#include "core/jobs/StickRestorer.h"
#include "core/system/ToolRunner.h"
#include "core/jobs/LiveWriter.h"
#include "core/jobs/WindowsWriter.h"

#include "LoopStick.h"
#include "QemuBoot.h"
#include "WindowsWriterSteps.h"
#include "WriterRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;
using namespace std::chrono_literals;

namespace {

constexpr qint64 MiB = 1024 * 1024;
const QString failures = QStringLiteral(QUORVEL_TEST_HELPERS "/boot-failures");

QString bootImage(const char* name) { return QStringLiteral(QUORVEL_BOOT_IMAGES "/") + name; }

// Boots the stick; on a miss the test says where the screen and logs are kept.
BootRun boot(const LoopStick& stick, Firmware firmware, const QByteArray& until, const QString& name) {
  const BootRun run = bootStick(stick.device(), firmware, until, 90s, failures, name);
  std::printf("  %s, %s: %s after %.1f s\n", name.toUtf8().constData(), toText(firmware), run.seen ? "seen" : "not seen",
              run.seconds);
  if (!run.seen) ADD_FAILURE() << "no \"" << until.toStdString() << "\" from " << toText(firmware) << "; screen and logs in "
                               << (failures + u'/' + name).toStdString() << "\nserial:\n"
                               << run.serial.right(2000).toStdString();
  return run;
}

}  // namespace

TEST(Boot, AHybridIsoStartsOnBiosAndUefi) {
  LoopStick stick(64 * MiB);
  ASSERT_TRUE(stick.isValid());
  ASSERT_EQ(runWriter(std::make_shared<RawWriter>(), bootImage("boot-hybrid.iso"), stick.disk()).final(),
            JobEvent::finished());
  boot(stick, Firmware::bios, "QUORVEL-BOOTED hybrid", "hybrid-bios");
  boot(stick, Firmware::uefi, "QUORVEL-BOOTED hybrid", "hybrid-uefi");

  // Made a normal stick again, nothing is left that a firmware would start.
  ASSERT_EQ(runWriter(std::make_shared<StickRestorer>(), {}, stick.disk()).final(), JobEvent::finished());
  const BootRun bios = boot(stick, Firmware::bios, "No bootable device", "restored-bios");
  EXPECT_FALSE(bios.serial.contains("QUORVEL-BOOTED"));
  // OVMF tries the stick, its only disk, and finds no loader on it.
  const BootRun tried = boot(stick, Firmware::uefi, ": Not Found", "restored-uefi");
  EXPECT_TRUE(tried.serial.contains("failed to load")) << tried.serial.right(1500).toStdString();
  EXPECT_FALSE(tried.serial.contains("QUORVEL-BOOTED"));
}

TEST(Boot, ADiskImageStartsOnUefiCompressedOrNot) {
  for (const char* name : {"boot-gpt.img", "boot-gpt.img.xz"}) {
    SCOPED_TRACE(name);
    LoopStick stick(64 * MiB);
    ASSERT_TRUE(stick.isValid());
    // A stick that held other things: what a sparse write leaves out is not zeros.
    {
      QFile device(stick.device());
      ASSERT_TRUE(device.open(QIODevice::WriteOnly));
      ASSERT_EQ(device.write(QByteArray(64 * MiB, char(0xA5))), 64 * MiB);
    }
    ASSERT_EQ(runWriter(std::make_shared<RawWriter>(true), bootImage(name), stick.disk()).final(), JobEvent::finished());
    boot(stick, Firmware::uefi, "QUORVEL-BOOTED disk", QFileInfo(name).completeSuffix() == "img" ? "disk" : "disk-xz");
  }
}

// The inspection's Secure Boot verdict is the firmware's: the shim image
// starts with Microsoft's keys enrolled, GRUB made here is refused.
TEST(Boot, SecureBootFirmwareAgreesWithTheInspection) {
  const struct {
    const char* image;
    SecureBoot verdict;
    const char* marker;  // what shows when the firmware has decided
    bool starts;
  } cases[] = {
      {"boot-shim.iso", SecureBoot::signed_, "QUORVEL-BOOTED shim", true},
      {"boot-hybrid.iso", SecureBoot::unsigned_, "Access Denied", false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.image);
    LoopStick stick(64 * MiB);
    ASSERT_TRUE(stick.isValid());
    const std::optional<ImageInfo> inspected = ImageInfo::inspect(QUrl::fromLocalFile(bootImage(testCase.image)));
    ASSERT_TRUE(inspected);
    EXPECT_EQ(inspected->secureBoot, testCase.verdict);
    ASSERT_EQ(runWriter(std::make_shared<RawWriter>(), bootImage(testCase.image), stick.disk()).final(), JobEvent::finished());
    const BootRun run = boot(stick, Firmware::uefiSecureBoot, testCase.marker,
                             QString("secure-boot-") + QFileInfo(testCase.image).baseName());
    EXPECT_EQ(run.serial.contains("QUORVEL-BOOTED"), testCase.starts);
  }
}

// The Windows writer's FAT32 stick, read by the firmware's FAT driver (it
// finds the loader) and by GRUB's (it finds the stick by a file on it and
// lists the files with their sizes).
TEST(Boot, AWindowsStickIsReadByTheFirmwareAndItsLoader) {
  LoopStick stick(256 * MiB);
  ASSERT_TRUE(stick.isValid());
  ASSERT_EQ(runWriter(std::make_shared<WindowsWriter>(), bootImage("boot-windows.iso"), stick.disk()).final(),
            JobEvent::finished());
  const BootRun run = boot(stick, Firmware::uefi, "QUORVEL-END", "windows");
  EXPECT_TRUE(run.serial.contains("QUORVEL-BOOTED windows"));
  // The sizes GRUB read are the files' own on the stick, as mtools reads them.
  QTemporaryDir copied;
  for (const char* file : {"boot.wim", "install.wim"}) {
    ASSERT_EQ(runTool("/usr/bin/mcopy", {"-i", stick.partition(), QString("::/sources/") + file, copied.path()}).code, 0);
    const QByteArray size = QByteArray::number(QFileInfo(copied.filePath(file)).size());
    EXPECT_TRUE(run.serial.contains(size + " ") && run.serial.contains(file))
        << file << " of " << size.toStdString() << " bytes: " << run.serial.right(1500).toStdString();
  }
}

// A live stick that keeps files, started by OVMF through the image's own
// GRUB, which reads the stick's patched configuration and starts a real
// Debian kernel; the kernel says its command line before it stops for want
// of a root file system.
TEST(Boot, ALiveStickStartsItsKernelToldToKeepFiles) {
  const QString image = bootImage("boot-live.iso");
  if (!QFileInfo::exists(image)) GTEST_SKIP() << "no test kernel: scripts/bootstrap --tests unpacks Debian's";
  LoopStick stick(1280 * MiB);
  ASSERT_TRUE(stick.isValid());
  ASSERT_EQ(runWriter(std::make_shared<LiveWriter>(PersistenceRest{}), image, stick.disk()).final(), JobEvent::finished());
  const BootRun run = boot(stick, Firmware::uefi, "persistent ---", "live-kept");
  EXPECT_TRUE(run.serial.contains("QUORVEL-BOOTED live"));
  // The kernel's first words of it; "Kernel command line:" follows later.
  const QRegularExpression commandLine("\\] Command line: ([^\\r\\n]*)");
  EXPECT_EQ(commandLine.match(QString::fromUtf8(run.serial)).captured(1),
            "BOOT_IMAGE=/casper/vmlinuz boot=casper console=ttyS0 persistent ---")
      << run.serial.right(3000).toStdString();
}

// An install.wim split by the Windows writer: the firmware's FAT driver and
// GRUB's read the parts Setup will look for. Without the kernel's FAT driver
// the stick's volume is served by fusefat, which writes no file past 2 GiB:
// the writer splits a 42 MiB install.wim into parts of 38 MiB, as it splits
// one over 4 GiB into parts of 3800 MiB.
TEST(Boot, AStickWithASplitInstallWimIsRead) {
  QTemporaryDir directory(QDir::homePath() + "/quorvel-boot-XXXXXX");  // /tmp may be a small tmpfs
  const ToolOutput made = runTool(QUORVEL_SOURCE_DIR "/tests/images/make-big-windows.sh",
                                  {directory.path(), bootImage("windows-loader.efi"), "14M"});
  ASSERT_EQ(made.code, 0) << made.text().toStdString();
  ASSERT_GT(QFileInfo(directory.filePath("install.wim")).size(), 40 * MiB);
  LoopStick stick(512 * MiB);
  ASSERT_TRUE(stick.isValid());
  auto writer = std::make_shared<WindowsWriter>();
  WindowsWriterSteps::splitInto(*writer, {.over = 40 * MiB, .partMiB = 38});
  ASSERT_EQ(runWriter(writer, directory.filePath("big-windows.iso"), stick.disk()).final(), JobEvent::finished());
  const BootRun run = boot(stick, Firmware::uefi, "QUORVEL-END", "windows-split");
  EXPECT_TRUE(run.serial.contains("QUORVEL-BOOTED windows"));
  // Each part's size as GRUB read it is its size on the stick, as mtools reads it.
  const ToolOutput listed = runTool("/usr/bin/mdir", {"-b", "-i", stick.partition(), "::/sources"});
  ASSERT_EQ(listed.code, 0) << listed.text().toStdString();
  QTemporaryDir copied;
  int parts = 0;
  for (const QString& path : listed.text().split('\n', Qt::SkipEmptyParts)) {
    if (!path.endsWith(".swm", Qt::CaseInsensitive)) continue;
    ++parts;
    const QString name = QFileInfo(path).fileName().toLower();
    ASSERT_EQ(runTool("/usr/bin/mcopy", {"-n", "-i", stick.partition(), path, copied.filePath(name)}).code, 0);
    const qint64 bytes = QFileInfo(copied.filePath(name)).size();
    EXPECT_LE(bytes, 38 * MiB) << name.toStdString();
    const QByteArray size = QByteArray::number(bytes);
    EXPECT_TRUE(run.serial.contains(size + " ") && run.serial.contains(name.toUtf8()))
        << name.toStdString() << " of " << size.toStdString() << " bytes: " << run.serial.right(1500).toStdString();
  }
  EXPECT_EQ(parts, 2) << listed.text().toStdString();
}
