// SPDX-License-Identifier: GPL-3.0-or-later
// Sticks made by the real jobs on loop devices, started by real firmware in
// QEMU: SeaBIOS, OVMF, and OVMF with Microsoft's Secure Boot keys. The
// loaders on the test images say on the serial port that they ran.
#include "core/disks/Disks.h"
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

#include <algorithm>
#include <map>
#include <vector>

using namespace quorvel;
using namespace quorvel::fakes;
using namespace std::chrono_literals;

namespace {

constexpr qint64 MiB = 1024 * 1024;
const QString failures = QStringLiteral(QUORVEL_TEST_HELPERS "/boot-failures");

QString bootImage(const QString& name) { return QStringLiteral(QUORVEL_BOOT_IMAGES "/") + name; }

// Says how a start went; on a miss, also where the screen and logs are kept.
void report(const BootOrder& order, const BootRun& run) {
  std::printf("  %s, %s: %s after %.1f s\n", order.name.toUtf8().constData(), toText(order.firmware),
              run.seen ? "seen" : "not seen", run.seconds);
  if (!run.seen)
    ADD_FAILURE() << "no \"" << order.until.toStdString() << "\" from " << toText(order.firmware) << "; screen and logs in "
                  << (failures + u'/' + order.name).toStdString() << "\nserial:\n"
                  << run.serial.right(2000).toStdString();
}

// Boots the stick.
BootRun boot(const LoopStick& stick, Firmware firmware, const QByteArray& until, const QString& name) {
  const BootRun run = bootStick(stick.device(), firmware, until, 90s, failures, name);
  report({stick.device(), firmware, until, name}, run);
  return run;
}

// One of a LoopStick's other loop devices as the disk list shows it.
UsbDisk diskOf(const LoopDevice& loop) {
  const QString identifier = QStringLiteral("disk") + loop.sequence();
  for (const UsbDisk& listed : Disks::list()) {
    if (listed.id == identifier) return listed;
  }
  return UsbDisk{.id = identifier, .size = 0};
}

}  // namespace

TEST(Boot, AHybridIsoStartsOnBiosAndUefi) {
  LoopStick stick(64 * MiB);
  ASSERT_TRUE(stick.isValid());
  ASSERT_EQ(runWriter(std::make_shared<RawWriter>(RawWrite{.image = bootImage("boot-hybrid.iso")}), stick.disk()).final(),
            JobEvent::finished());
  boot(stick, Firmware::bios, "QUORVEL-BOOTED hybrid", "hybrid-bios");
  boot(stick, Firmware::uefi, "QUORVEL-BOOTED hybrid", "hybrid-uefi");

  // Made a normal stick again, nothing is left that a firmware would start.
  ASSERT_EQ(runWriter(std::make_shared<StickRestorer>(), stick.disk()).final(), JobEvent::finished());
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
    ASSERT_EQ(runWriter(std::make_shared<RawWriter>(RawWrite{.image = bootImage(name), .diskImage = true}), stick.disk()).final(), JobEvent::finished());
    boot(stick, Firmware::uefi, "QUORVEL-BOOTED disk", QFileInfo(name).completeSuffix() == "img" ? "disk" : "disk-xz");
  }
}

// The inspection's verdict is the firmware's. Each image is written to a
// stick of its own and started by the firmware its verdict names: the signed
// chain starts under Secure Boot; the shim, started by the firmware, refuses
// the GRUB nobody signed; the firmware refuses an unsigned GRUB itself; 64-bit
// UEFI finds no loader on a stick made for BIOS PCs or for 32-bit UEFI. Where
// the verdict names a firmware that takes a refused stick, that firmware
// starts it: the refusal is the signature's, not a broken stick's.
TEST(Boot, FirmwareAgreesWithTheInspection) {
  // OVMF's words on the serial port about the stick's boot entry.
  const QString started = QStringLiteral("starting Boot\\d+ \"[^\"]*USB HARDDRIVE");
  const auto refused = [](const char* why) {
    return QStringLiteral("failed to load Boot\\d+ \"[^\"]*USB HARDDRIVE[^\\r\\n]*: ") + QLatin1String(why);
  };
  const struct {
    const char* image;
    SecureBoot verdict;
    Firmware firmware;
    const char* until;  // what shows when the firmware (or the shim) has decided
    bool starts;
    QString firmwareSaid;  // a pattern that shows on the serial port too
  } cases[] = {
      {"boot-shim.iso", SecureBoot::signed_, Firmware::uefiSecureBoot, "QUORVEL-BOOTED shim", true, started},
      {"boot-shim-unsigned-grub.iso", SecureBoot::nextStageUnsigned, Firmware::uefiSecureBoot,
       "Verification failed: (0x1A) Security Violation", false, started},
      {"boot-shim-unsigned-grub.iso", SecureBoot::nextStageUnsigned, Firmware::uefi, "QUORVEL-BOOTED unsigned-grub", true,
       started},
      {"boot-hybrid.iso", SecureBoot::unsigned_, Firmware::uefiSecureBoot, "Access Denied", false, refused("Access Denied")},
      {"boot-hybrid.iso", SecureBoot::unsigned_, Firmware::uefi, "QUORVEL-BOOTED hybrid", true, started},
      {"boot-bios.iso", SecureBoot::noUEFI, Firmware::bios, "QUORVEL-BOOTED bios", true, {}},
      {"boot-bios.iso", SecureBoot::noUEFI, Firmware::uefi, ": Not Found", false, refused("Not Found")},
      {"boot-ia32.iso", SecureBoot::uefi32Only, Firmware::uefi, ": Not Found", false, refused("Not Found")},
  };
  // One stick for each image, written by the raw writer, its verdict the inspection's.
  std::vector<QString> images;
  for (const auto& testCase : cases) {
    if (std::find(images.begin(), images.end(), testCase.image) == images.end()) images.emplace_back(testCase.image);
  }
  LoopStick sticks(64 * MiB, static_cast<int>(images.size()) - 1);
  ASSERT_TRUE(sticks.isValid());
  std::map<QString, QString> devices;
  for (std::size_t index = 0; index < images.size(); ++index) {
    const QString& image = images[index];
    SCOPED_TRACE(image.toStdString());
    const auto verdict =
        std::find_if(std::begin(cases), std::end(cases), [&](const auto& row) { return image == row.image; });
    const std::optional<ImageInfo> inspected = ImageInfo::inspect(QUrl::fromLocalFile(bootImage(image)));
    ASSERT_TRUE(inspected);
    EXPECT_EQ(toText(inspected->secureBoot), toText(verdict->verdict));
    const LoopDevice* other = index == 0 ? nullptr : &sticks.other(static_cast<int>(index) - 1);
    ASSERT_EQ(runWriter(std::make_shared<RawWriter>(RawWrite{.image = bootImage(image)}), other ? diskOf(*other) : sticks.disk()).final(),
              JobEvent::finished());
    devices[image] = other ? other->device() : sticks.device();
  }
  // Four machines at a time: each is a core's work under software emulation.
  std::vector<BootOrder> orders;
  for (const auto& testCase : cases) {
    const Firmware firmware = testCase.firmware;
    const char* suffix = firmware == Firmware::bios ? "-bios" : firmware == Firmware::uefi ? "-uefi" : "-secure-boot";
    orders.push_back({devices[testCase.image], firmware, testCase.until, QFileInfo(testCase.image).baseName() + suffix});
  }
  const std::vector<BootRun> runs = bootSticks(orders, 90s, failures, 4);
  for (std::size_t index = 0; index < orders.size(); ++index) {
    const auto& testCase = cases[index];
    const BootRun& run = runs[index];
    SCOPED_TRACE(orders[index].name.toStdString());
    report(orders[index], run);
    EXPECT_EQ(run.serial.contains("QUORVEL-BOOTED"), testCase.starts) << run.serial.right(2000).toStdString();
    if (!testCase.firmwareSaid.isEmpty()) {
      EXPECT_TRUE(QRegularExpression(testCase.firmwareSaid).match(QString::fromLatin1(run.serial)).hasMatch())
          << testCase.firmwareSaid.toStdString() << " not in:\n" << run.serial.right(2000).toStdString();
    }
  }
}

// The Windows writer's FAT32 stick, read by the firmware's FAT driver (it
// finds the loader) and by GRUB's (it finds the stick by a file on it and
// lists the files with their sizes).
TEST(Boot, AWindowsStickIsReadByTheFirmwareAndItsLoader) {
  LoopStick stick(256 * MiB);
  ASSERT_TRUE(stick.isValid());
  ASSERT_EQ(runWriter(std::make_shared<WindowsWriter>(WindowsWrite{.image = bootImage("boot-windows.iso")}), stick.disk()).final(),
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
  ASSERT_EQ(runWriter(std::make_shared<LiveWriter>(LiveWrite{.image = image, .kept = PersistenceRest{}}), stick.disk()).final(), JobEvent::finished());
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
  auto writer = std::make_shared<WindowsWriter>(WindowsWrite{.image = directory.filePath("big-windows.iso")});
  WindowsWriterSteps::splitInto(*writer, {.over = 40 * MiB, .partMiB = 38});
  ASSERT_EQ(runWriter(writer, stick.disk()).final(), JobEvent::finished());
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
