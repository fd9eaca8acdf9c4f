// SPDX-License-Identifier: GPL-3.0-or-later
#include "BlockDevices.h"
#include "DiskActions.h"
#include "DiskAnswers.h"
#include "PrivilegedOpen.h"

#include "core/jobs/TargetCheck.h"
#include "core/disks/Disks.h"
#include "core/disks/PropertyList.h"
#include "core/system/ToolRunner.h"
#include "core/jobs/RawWriter.h"
#include "platform/Locations.h"
#include "platform/MountTable.h"

#include "RecordingScript.h"
#include "SysfsTree.h"
#include "FaultStick.h"
#include "LoopDevice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quorvel;
using namespace quorvel::diskutil;
using quorvel::fakes::SysfsTree;

namespace {

constexpr qint64 GB = 1'000'000'000;
const QString usbHost = "pci0000:00/0000:00:14.0/usb2/2-%1/2-%1:1.0/host%1/target%1:0:0/%1:0:0:0";

// A laptop: NVMe and SATA inside, root on LVM on LUKS on the NVMe; a USB
// stick with two labelled partitions (one mounted), an unpartitioned stick,
// an SD card in the built-in reader beside the built-in eMMC, a 500 GB USB
// SSD, and loop, zram and device-mapper devices of its own.
void buildLaptop(SysfsTree& tree) {
  tree.addDisk({"nvme0n1", "1", 512 * GB, "pci0000:00/0000:00:1d.0/0000:3c:00.0/nvme/nvme0", "259:0", false, {},
                "Samsung SSD 980 PRO 512GB", {}, {}, {}});
  tree.addPartition("nvme0n1", "nvme0n1p1", 1, GB / 2, "259:1");
  tree.addPartition("nvme0n1", "nvme0n1p3", 3, 500 * GB, "259:3");
  tree.addDisk({"sda", "2", 1000 * GB, "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", "8:0", false,
                "ATA", "WDC WD10EZEX-08W", {}, {}, {}});
  tree.addDisk({"dm-0", "3", 500 * GB, {}, "254:0", false, {}, {}, {}, {}, {"nvme0n1p3"}});  // LUKS
  tree.addDisk({"dm-1", "4", 400 * GB, {}, "254:1", false, {}, {}, {}, {}, {"dm-0"}});       // LVM root
  tree.addDisk({"sdb", "23", 32 * GB, usbHost.arg(6), "8:16", true, "SanDisk", "Cruzer Fit", {}, {}, {}});
  tree.addPartition("sdb", "sdb1", 1, 16 * GB, "8:17");
  tree.addPartition("sdb", "sdb2", 2, 16 * GB, "8:18");
  tree.addDisk({"sdc", "24", 8 * GB, usbHost.arg(7), "8:32", false, "Generic", "Flash Disk", {}, {}, {}});
  tree.addDisk({"mmcblk0", "25", 64 * GB, "pci0000:00/0000:00:1e.6/mmc_host/mmc0/mmc0:aaaa", "179:0", false, {}, {},
                "SD64G", "SD", {}});
  tree.addPartition("mmcblk0", "mmcblk0p1", 1, 64 * GB, "179:1");
  tree.addDisk({"mmcblk1", "5", 32 * GB, "pci0000:00/0000:00:1e.4/mmc_host/mmc1/mmc1:0001", "179:32", false, {}, {},
                "DA4032", "MMC", {}});
  tree.addDisk({"sdd", "26", 500 * GB, usbHost.arg(8), "8:48", false, "Samsung", "Portable SSD T7", {}, {}, {}});
  tree.addDisk({"loop0", "6", GB, {}, "7:0", false, {}, {}, {}, {}, {}});
  tree.addDisk({"zram0", "7", 8 * GB, {}, "252:0", false, {}, {}, {}, {}, {}});
  tree.addDisk({"dm-2", "8", GB, {}, "254:2", false, {}, {}, {}, {}, {"loop0"}});
  tree.setVolume("8:17", "BOOT", "vfat");
  tree.setVolume("8:18", "My Data", "exfat");
  tree.setVolume("8:32", "FLASH", "vfat");
  tree.setVolume("179:1", "CARD", "exfat");
  tree.setVolume("254:1", "root", "ext4");
  tree.addMount("254:1", "/", "ext4", "/dev/mapper/vg-root");
  tree.addMount("259:1", "/boot/efi", "vfat", "/dev/nvme0n1p1");
  tree.addMount("8:18", "/media/user/DATA", "fuseblk", "/dev/sdb2");
  tree.addMount("0:44", "/media/user/My Card", "fuse", "/dev/mmcblk0p1");
}

QStringList identifiersIn(const QVariantMap& list) {
  QStringList identifiers;
  for (const QVariantMap& entry : PropertyList::dictionaries(list, "AllDisksAndPartitions"))
    identifiers.append(entry.value("DeviceIdentifier").toString());
  return identifiers;
}

}  // namespace

TEST(DiskutilFixtures, ListsOnlyExternalPhysicalDisks) {
  SysfsTree tree;
  buildLaptop(tree);
  const System system = System::scan(tree.root());
  EXPECT_EQ(identifiersIn(listAnswer(system, true)), (QStringList{"disk23", "disk24", "disk25", "disk26"}));
  EXPECT_EQ(identifiersIn(listAnswer(system, false)),
            (QStringList{"disk1", "disk2", "disk3", "disk4", "disk5", "disk6", "disk7", "disk8", "disk23", "disk24",
                         "disk25", "disk26"}));
}

TEST(DiskutilFixtures, AnswersKeyByKey) {
  SysfsTree tree;
  buildLaptop(tree);
  const System system = System::scan(tree.root());
  const QVariantMap stick = listAnswer(system, true).value("AllDisksAndPartitions").toList().value(0).toMap();
  EXPECT_EQ(stick, (QVariantMap{
                       {"DeviceIdentifier", "disk23"},
                       {"Size", 32 * GB},
                       {"Content", "FDisk_partition_scheme"},
                       {"OSInternal", false},
                       {"Partitions", QVariantList{
                            QVariantMap{{"DeviceIdentifier", "disk23s1"}, {"Size", 16 * GB}, {"Content", "vfat"},
                                        {"VolumeName", "BOOT"}},
                            QVariantMap{{"DeviceIdentifier", "disk23s2"}, {"Size", 16 * GB}, {"Content", "exfat"},
                                        {"VolumeName", "My Data"}, {"MountPoint", "/media/user/DATA"}}}},
                   }));
  // The unpartitioned stick carries its volume itself and has no Partitions key.
  const QVariantMap flat = listAnswer(system, true).value("AllDisksAndPartitions").toList().value(1).toMap();
  EXPECT_FALSE(flat.contains("Partitions"));
  EXPECT_EQ(flat.value("VolumeName"), "FLASH");

  const struct {
    QString target;
    QVariantMap expected;  // the keys the core reads
  } cases[] = {
      {"disk23", {{"Internal", false}, {"WholeDisk", true}, {"VirtualOrPhysical", "Physical"}, {"TotalSize", 32 * GB},
                  {"MediaName", "SanDisk Cruzer Fit"}, {"BusProtocol", "USB"}, {"ParentWholeDisk", "disk23"},
                  {"MountPoint", ""}}},
      {"disk23s2", {{"Internal", false}, {"WholeDisk", false}, {"ParentWholeDisk", "disk23"},
                    {"MountPoint", "/media/user/DATA"}, {"VolumeName", "My Data"}}},
      {"disk25", {{"Internal", false}, {"BusProtocol", "Secure Digital"}, {"MediaName", "SD64G"}}},
      {"disk25s1", {{"MountPoint", "/media/user/My Card"}}},  // a FUSE mount found by its source
      {"disk5", {{"Internal", true}, {"BusProtocol", "Secure Digital"}}},  // built-in eMMC
      {"disk1", {{"Internal", true}, {"BusProtocol", "NVMe"}, {"MediaName", "Samsung SSD 980 PRO 512GB"}}},
      {"disk2", {{"Internal", true}, {"BusProtocol", "SATA"}, {"MediaName", "ATA WDC WD10EZEX-08W"}}},
      {"disk26", {{"Internal", false}, {"TotalSize", 500 * GB}}},
      {"disk6", {{"Internal", true}, {"VirtualOrPhysical", "Virtual"}, {"BusProtocol", "Virtual"}}},
      {"disk7", {{"VirtualOrPhysical", "Virtual"}}},
      {"disk8", {{"VirtualOrPhysical", "Virtual"},
                 {"APFSPhysicalStores", QVariantList{QVariantMap{{"APFSPhysicalStore", "disk6"}}}}}},
      // Root on LVM on LUKS: the stores lead to the NVMe partition, whose parent is a system disk.
      {"/", {{"DeviceIdentifier", "disk4"}, {"ParentWholeDisk", "disk4"}, {"MountPoint", "/"},
             {"APFSPhysicalStores", QVariantList{QVariantMap{{"APFSPhysicalStore", "disk1s3"}}}}}},
      {"disk1s3", {{"ParentWholeDisk", "disk1"}, {"WholeDisk", false}}},
      {"/boot/efi", {{"ParentWholeDisk", "disk1"}}},
  };
  for (const auto& testCase : cases) {
    const auto info = infoAnswer(system, testCase.target);
    ASSERT_TRUE(info) << testCase.target.toStdString();
    for (auto it = testCase.expected.begin(); it != testCase.expected.end(); ++it)
      EXPECT_EQ(info->value(it.key()), it.value()) << testCase.target.toStdString() << " " << it.key().toStdString();
  }
  for (const char* unknown : {"disk99", "disk23s9", "/media", "/System/Volumes/Data", "sdb", ""})
    EXPECT_FALSE(infoAnswer(system, unknown)) << unknown;
}

TEST(DiskutilFixtures, RootOnRaidMakesBothMembersSystemDisks) {
  SysfsTree tree;
  tree.addDisk({"sda", "1", 1000 * GB, "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", "8:0", false, "ATA",
                "Disk A", {}, {}, {}});
  tree.addPartition("sda", "sda1", 1, 1000 * GB, "8:1");
  // A USB disk that is a member of the root array: external, yet never offered.
  tree.addDisk({"sdb", "2", 1000 * GB, usbHost.arg(3), "8:16", false, "WD", "Elements", {}, {}, {}});
  tree.addPartition("sdb", "sdb1", 1, 1000 * GB, "8:17");
  tree.addDisk({"md0", "3", 1000 * GB, {}, "9:0", false, {}, {}, {}, {}, {"sda1", "sdb1"}});
  tree.addMount("9:0", "/", "ext4", "/dev/md0");

  // Through the core, with the tool answering from this tree.
  fakes::RecordingScript tool("diskutil", "exec '" QUORVEL_TEST_HELPERS "/fixture_diskutil' '" +
                                              tree.root().toUtf8() + "' \"$@\"\n");
  auto locations = platform::productionLocations();
  locations.diskTool = tool.path();
  locations.mountTable = tree.root() + "/proc/self/mountinfo";  // the tool's machine, not this one
  platform::installLocations(locations);
  EXPECT_EQ(Disks::systemDisks(), (QSet<QString>{"disk3", "disk1", "disk2"}));
  EXPECT_TRUE(Disks::list().isEmpty());

  // The external member is refused by the tool itself, whatever it is asked.
  const ToolOutput refused = runTool(tool.path(), {"eraseDisk", "FAT32", "WININSTALL", "MBRFormat", "disk2"});
  EXPECT_NE(refused.code, 0);
  EXPECT_TRUE(refused.text().contains("holds the running system")) << refused.text().toStdString();

  const auto info = infoAnswer(System::scan(tree.root()), "/");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->value("APFSPhysicalStores"),
            (QVariantList{QVariantMap{{"APFSPhysicalStore", "disk1s1"}}, QVariantMap{{"APFSPhysicalStore", "disk2s1"}}}));
  platform::installLocations(platform::productionLocations());
}

TEST(DiskutilFixtures, TheCoreOffersTheLaptopsSticksOnly) {
  SysfsTree tree;
  buildLaptop(tree);
  fakes::RecordingScript tool("diskutil", "exec '" QUORVEL_TEST_HELPERS "/fixture_diskutil' '" +
                                              tree.root().toUtf8() + "' \"$@\"\n");
  auto locations = platform::productionLocations();
  locations.diskTool = tool.path();
  locations.mountTable = tree.root() + "/proc/self/mountinfo";  // the tool's machine, not this one
  platform::installLocations(locations);
  const QList<UsbDisk> expected{
      {"disk23", "SanDisk Cruzer Fit", 32 * GB, {"BOOT", "My Data"}, "USB"},  // the label as it is, blank and all
      {"disk24", "Generic Flash Disk", 8 * GB, {}, "USB"},
      {"disk25", "SD64G", 64 * GB, {"CARD"}, "Secure Digital"},
      {"disk26", "Samsung Portable SSD T7", 500 * GB, {}, "USB"},
  };
  EXPECT_EQ(Disks::list(), expected);
  platform::installLocations(platform::productionLocations());
}

TEST(DiskutilFixtures, MountInfoFieldsAreUnescaped) {
  const QList<Mount> mounts = parseMountInfo(
      "36 35 98:0 /mnt1 /mnt/My\\040Stick\\134x rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
      "37 35 8:17 / /media/a rw - vfat /dev/sdb1 rw\n"
      "garbage line\n\n");
  ASSERT_EQ(mounts.size(), 2);
  EXPECT_EQ(mounts[0], (Mount{"98:0", "/mnt/My Stick\\x", "ext3", "/dev/root", "rw,errors=continue"}));
  EXPECT_EQ(mounts[1], (Mount{"8:17", "/media/a", "vfat", "/dev/sdb1", "rw"}));
}

TEST(DiskutilLive, ThisMachineOffersNothingAndKnowsItsSystemDisk) {
  auto locations = platform::productionLocations();
  locations.diskTool = QUORVEL_STAGE_LIBEXEC "/diskutil";
  platform::installLocations(locations);
  EXPECT_TRUE(Disks::list().isEmpty());  // no loop device, no vda, and not an error
  const ToolOutput external = runTool(locations.diskTool, {"list", "-plist", "external", "physical"});
  EXPECT_EQ(external.code, 0);
  EXPECT_TRUE(PropertyList::parseDictionary(external.data));
  EXPECT_FALSE(Disks::systemDisks().isEmpty());

  for (const QStringList& wrong : QList<QStringList>{{}, {"list"}, {"info", "-plist", "disk999999"},
                                                      {"unmountDisk", "disk999999"}, {"frobnicate", "disk1"},
                                                      {"eraseDisk", "FAT32", "X", "GPTFormat", "disk1"}}) {
    const ToolOutput output = runTool(locations.diskTool, wrong);
    EXPECT_NE(output.code, 0) << wrong.join(' ').toStdString();
    EXPECT_FALSE(output.text().isEmpty());
  }
  platform::installLocations(platform::productionLocations());
}

TEST(DiskutilLive, EraseProcedureOnALoopDeviceAndTheToolsRefusal) {
  fakes::LoopDevice loop(64 * 1024 * 1024, false, true);
  ASSERT_TRUE(loop.isValid());
  const QString tool = QUORVEL_STAGE_LIBEXEC "/diskutil";
  const QString identifier = "disk" + loop.sequence();

  // The tool itself refuses every action: a loop device is internal and virtual.
  for (const QStringList& action : {QStringList{"eraseDisk", "FAT32", "WININSTALL", "MBRFormat", identifier},
                                    QStringList{"eraseDisk", "ExFAT", "USB STICK", "MBRFormat", identifier},
                                    QStringList{"unmountDisk", identifier}, QStringList{"unmountDisk", "force", identifier},
                                    QStringList{"mountDisk", identifier}, QStringList{"eject", identifier}}) {
    const ToolOutput refused = runTool(tool, action);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.text(), action[0] + " refused: " + identifier + " is an internal disk\n");
  }
  const auto info = PropertyList::parseDictionary(runTool(tool, {"info", "-plist", identifier}).data);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->value("Internal"), true);
  EXPECT_EQ(info->value("VirtualOrPhysical"), "Virtual");

  // The procedure that runs once the refusal has passed.
  const EraseOutcome erased = partitionFormatAndMount(loop.device(), FileSystem::fat32, "WININSTALL");
  ASSERT_TRUE(erased.error.isEmpty()) << erased.error.toStdString();
  EXPECT_TRUE(erased.mountPoint.startsWith("/media/WININSTALL"));
  const auto partition = PropertyList::parseDictionary(runTool(tool, {"info", "-plist", identifier + "s1"}).data);
  ASSERT_TRUE(partition);
  EXPECT_EQ(partition->value("MountPoint"), erased.mountPoint);
  EXPECT_EQ(partition->value("VolumeName"), "WININSTALL");
  QFile file(erased.mountPoint + "/hello.txt");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("written through the mount\n");
  file.close();

  // The rest through the test-only tool that counts this loop device as a stick.
  fakes::RecordingScript stickTool("diskutil", "exec '" QUORVEL_TEST_HELPERS "/stick_diskutil' " +
                                                   QFileInfo(loop.device()).fileName().toUtf8() + " \"$@\"\n");
  const ToolOutput unmounted = runTool(stickTool.path(), {"unmountDisk", identifier});
  EXPECT_EQ(unmounted.code, 0) << unmounted.text().toStdString();
  const auto after = PropertyList::parseDictionary(runTool(tool, {"info", "-plist", identifier + "s1"}).data);
  EXPECT_EQ(after.value_or(QVariantMap{}).value("MountPoint"), "");
  EXPECT_FALSE(QFileInfo::exists(erased.mountPoint)) << "the folder made for the mount goes with it";
  const ToolOutput ejected = runTool(stickTool.path(), {"eject", identifier});
  EXPECT_EQ(ejected.code, 0) << ejected.text().toStdString();
  EXPECT_EQ(ejected.text(), "Disk " + identifier + " ejected\n");

  const QString partitionNode = partitionPath(loop.device(), 1);
  EXPECT_EQ(runTool("/usr/sbin/fsck.fat", {"-n", partitionNode}).code, 0);
  const QString dump = runTool("/usr/sbin/sfdisk", {"--dump", loop.device()}).text();
  EXPECT_TRUE(dump.contains("label: dos")) << dump.toStdString();
  EXPECT_TRUE(dump.contains(partitionNode + " : start=        2048, size=      129024, type=c")) << dump.toStdString();
  EXPECT_EQ(dump.count("start="), 1);
  EXPECT_TRUE(runTool("/usr/bin/mlabel", {"-i", partitionNode, "-s", "::"}).text().contains("Volume label is WININSTALL"));
  const QString listing = runTool("/usr/bin/mdir", {"-i", partitionNode, "-b", "::"}).text();
  EXPECT_TRUE(listing.contains("hello.txt", Qt::CaseInsensitive)) << listing.toStdString();
}

// The desktop user's way: the same command lines become udisks2 calls.
TEST(DiskutilUdisks, ActionsBecomeUdisksCalls) {
  SysfsTree tree;
  buildLaptop(tree);
  QTemporaryDir bus;
  const QString address = "unix:path=" + bus.filePath("system_bus");
  fakes::writeFile(bus.filePath("bus.conf"), QString(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>custom</type><listen>%1</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow receive_sender="*"/></policy></busconfig>
)").arg(address).toUtf8());
  QProcess daemon;
  daemon.setProcessChannelMode(QProcess::ForwardedOutputChannel);
  daemon.setStandardErrorFile(QProcess::nullDevice());
  daemon.start("/usr/bin/dbus-daemon", {"--nofork", "--config-file=" + bus.filePath("bus.conf")});
  ASSERT_TRUE(daemon.waitForStarted());
  QProcess udisks;
  for (int attempt = 0; attempt < 50 && !QFile::exists(bus.filePath("system_bus")); ++attempt) QThread::msleep(20);
  udisks.start(QUORVEL_TEST_HELPERS "/fake_udisks", {address, bus.filePath("calls")});
  ASSERT_TRUE(udisks.waitForStarted());
  // Ready once its name is on the bus.
  QDBusConnection probe = QDBusConnection::connectToBus(address, "udisks-probe");
  for (int attempt = 0; attempt < 100 && !probe.interface()->isServiceRegistered("org.freedesktop.UDisks2"); ++attempt)
    QThread::msleep(50);
  ASSERT_TRUE(probe.interface()->isServiceRegistered("org.freedesktop.UDisks2"));

  const auto diskutil = [&](const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", address);
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QUORVEL_TEST_HELPERS "/fixture_diskutil", QStringList{tree.root()} + arguments);
    tool.waitForFinished(30'000);
    QFile log(bus.filePath("calls"));
    const std::string calls = log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
    log.remove();
    return std::pair{tool.exitCode(), QString::fromStdString(calls)};
  };
  const QString block = "/org/freedesktop/UDisks2/block_devices/";
  const QString noInteraction = "auth.no_user_interaction=false";

  auto [status, calls] = diskutil({"unmountDisk", "force", "disk23"});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(calls, block + "sdb2 org.freedesktop.UDisks2.Filesystem.Unmount {" + noInteraction + ",force=true}\n");

  std::tie(status, calls) = diskutil({"mountDisk", "disk23"});
  EXPECT_EQ(calls, block + "sdb1 org.freedesktop.UDisks2.Filesystem.Mount {" + noInteraction + "}\n");

  std::tie(status, calls) = diskutil({"eject", "disk25"});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(calls, block + "mmcblk0p1 org.freedesktop.UDisks2.Filesystem.Unmount {" + noInteraction + ",force=false}\n" +
                       block + "mmcblk0 org.freedesktop.DBus.Properties.Get org.freedesktop.UDisks2.Block Drive\n"
                       "/org/freedesktop/UDisks2/drives/Cruzer org.freedesktop.DBus.Properties.Get org.freedesktop.UDisks2.Drive Ejectable\n"
                       "/org/freedesktop/UDisks2/drives/Cruzer org.freedesktop.UDisks2.Drive.Eject {" + noInteraction + "}\n"
                       "/org/freedesktop/UDisks2/drives/Cruzer org.freedesktop.DBus.Properties.Get org.freedesktop.UDisks2.Drive CanPowerOff\n"
                       "/org/freedesktop/UDisks2/drives/Cruzer org.freedesktop.UDisks2.Drive.PowerOff {" + noInteraction + "}\n");

  std::tie(status, calls) = diskutil({"eraseDisk", "FAT32", "WININSTALL", "MBRFormat", "disk23"});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(calls, block + "sdb2 org.freedesktop.UDisks2.Filesystem.Unmount {" + noInteraction + ",force=false}\n" +
                       block + "sdb org.freedesktop.UDisks2.Block.Format dos {" + noInteraction + "}\n" +
                       block + "sdb org.freedesktop.UDisks2.PartitionTable.CreatePartitionAndFormat 1048576 0 0x0c  {" +
                       noInteraction + "} vfat {" + noInteraction + ",label=WININSTALL}\n" +
                       block + "sdb1 org.freedesktop.UDisks2.Filesystem.Mount {" + noInteraction + "}\n");

  // Refused before anything is asked of udisks2: internal, virtual, system, or a bad name.
  for (const QStringList& refused : QList<QStringList>{{"eraseDisk", "FAT32", "WININSTALL", "MBRFormat", "disk1"},
                                                        {"eraseDisk", "FAT32", "WININSTALL", "MBRFormat", "disk6"},
                                                        {"eraseDisk", "FAT32", "WININSTALL", "MBRFormat", "disk4"},
                                                        {"eraseDisk", "FAT32", "a,b;c", "MBRFormat", "disk23"}}) {
    std::tie(status, calls) = diskutil(refused);
    EXPECT_NE(status, 0) << refused.join(' ').toStdString();
    EXPECT_EQ(calls, QString()) << refused.join(' ').toStdString();
  }
  udisks.kill();
  udisks.waitForFinished();
  daemon.kill();
  daemon.waitForFinished();
}

namespace {

const QString ataHost = "pci0000:00/0000:00:17.0/ata%1/host%1/target%1:0:0/%1:0:0:0";

// An internal NVMe with its own partitions, and a plain USB stick that must
// stay on offer whatever else the layout holds.
void addInternalDiskAndStick(SysfsTree& tree) {
  tree.addDisk({"nvme0n1", "1", 512 * GB, "pci0000:00/0000:00:1d.0/0000:3c:00.0/nvme/nvme0", "259:0", false, {},
                "Samsung SSD 980", {}, {}, {}});
  tree.addPartition("nvme0n1", "nvme0n1p1", 1, GB / 2, "259:1");
  tree.addPartition("nvme0n1", "nvme0n1p2", 2, GB, "259:2");
  tree.addPartition("nvme0n1", "nvme0n1p3", 3, 500 * GB, "259:3");
  tree.addDisk({"sdc", "40", 16 * GB, usbHost.arg(7), "8:32", true, "SanDisk", "Ultra", {}, {}, {}});
}

// Fedora on a USB SSD: btrfs on LUKS, whose mounts carry anonymous device
// numbers and name only /dev/mapper/luks-….
void buildFedoraOnUsbSsd(SysfsTree& tree) {
  addInternalDiskAndStick(tree);
  tree.addDisk({"sdb", "30", 1000 * GB, usbHost.arg(6), "8:16", false, "Samsung", "Portable SSD T7", {}, {}, {}});
  tree.addPartition("sdb", "sdb1", 1, 600 * 1000 * 1000, "8:17");
  tree.addPartition("sdb", "sdb2", 2, GB, "8:18");
  tree.addPartition("sdb", "sdb3", 3, 998 * GB, "8:19");
  tree.addDisk({"dm-0", "31", 998 * GB, {}, "253:0", false, {}, {}, {}, {}, {"sdb3"},
                "luks-7c1e0f5a-1d2b-4c8e-9f00-3a5b6c7d8e9f"});
  tree.addDeviceLink("/dev/mapper/luks-7c1e0f5a-1d2b-4c8e-9f00-3a5b6c7d8e9f", "../dm-0");
  tree.addDeviceLink("/dev/disk/by-uuid/A1B2-C3D4", "../../sdb1");
  tree.addMount("0:35", "/", "btrfs", "/dev/mapper/luks-7c1e0f5a-1d2b-4c8e-9f00-3a5b6c7d8e9f", "rw,subvol=/root");
  tree.addMount("0:35", "/home", "btrfs", "/dev/mapper/luks-7c1e0f5a-1d2b-4c8e-9f00-3a5b6c7d8e9f", "rw,subvol=/home");
  tree.addMount("0:40", "/boot/efi", "vfat", "/dev/disk/by-uuid/A1B2-C3D4");
}

// An Ubuntu-style live session booted from a stick: the medium mounted
// where no list names it, the root an overlay on a squashfs loop device
// whose file is on the medium, the changes on tmpfs.
void buildLiveSession(SysfsTree& tree) {
  addInternalDiskAndStick(tree);
  tree.addDisk({"sdb", "30", 32 * GB, usbHost.arg(6), "8:16", true, "Kingston", "DataTraveler 3.0", {}, {}, {}});
  tree.addPartition("sdb", "sdb1", 1, 5 * GB, "8:17");
  tree.addPartition("sdb", "sdb2", 2, 5 * 1000 * 1000, "8:18");
  tree.addDisk({"loop0", "32", 2 * GB, {}, "7:0", false, {}, {}, {}, {}, {}, {}, "/isodevice/casper/filesystem.squashfs"});
  tree.addMount("8:17", "/isodevice", "iso9660", "/dev/sdb1", "ro");
  tree.addMount("7:0", "/rofs", "squashfs", "/dev/loop0", "ro");
  tree.addMount("0:27", "/cow", "tmpfs", "tmpfs");
  tree.addMount("0:30", "/", "overlay", "/cow", "rw,lowerdir=/rofs,upperdir=/cow/upper,workdir=/cow/work");
}

// A btrfs RAID1 root over the internal disk and a USB disk: the mount names
// only the internal member; the kernel and udev know both.
void buildBtrfsRaidAcrossUsb(SysfsTree& tree) {
  addInternalDiskAndStick(tree);
  tree.addDisk({"sdb", "30", 500 * GB, usbHost.arg(6), "8:16", false, "WD", "My Passport", {}, {}, {}});
  tree.addPartition("sdb", "sdb1", 1, 500 * GB, "8:17");
  const QString uuid = "5d3f8c2e-0b7a-4f61-9e2d-8a4c1b6e7f90";
  tree.setVolume("259:3", "fedora", "btrfs", uuid);
  tree.setVolume("8:17", "fedora", "btrfs", uuid);
  tree.addBtrfs(uuid, {"nvme0n1p3", "sdb1"});
  tree.addMount("0:33", "/", "btrfs", "/dev/nvme0n1p3", "rw,subvol=/root");
  tree.addMount("259:1", "/boot/efi", "vfat", "/dev/nvme0n1p1");
}

// Ubuntu's ZFS layout with its root pool on a USB disk: datasets name their
// pool, not a device; the members carry the pool's name as their label.
void buildZfsRootOnUsb(SysfsTree& tree) {
  addInternalDiskAndStick(tree);
  tree.addDisk({"sdb", "30", 1000 * GB, usbHost.arg(6), "8:16", false, "Samsung", "Portable SSD T7", {}, {}, {}});
  tree.addPartition("sdb", "sdb1", 1, 990 * GB, "8:17");
  tree.setVolume("259:2", "bpool", "zfs_member", "1187306519421532771");
  tree.setVolume("8:17", "rpool", "zfs_member", "9024311956843725216");
  tree.addMount("0:45", "/", "zfs", "rpool/ROOT/ubuntu_x4f2k1", "rw,xattr,posixacl");
  tree.addMount("0:46", "/boot", "zfs", "bpool/BOOT/ubuntu_x4f2k1", "rw,xattr,posixacl");
  tree.addMount("0:47", "/home/ana", "zfs", "rpool/USERDATA/ana_x4f2k1", "rw,xattr,posixacl");
  tree.addMount("259:1", "/boot/efi", "vfat", "/dev/nvme0n1p1");
}

// /home on a USB disk, the rest inside; swap on another USB disk's partition.
void buildHomeOnUsbDisk(SysfsTree& tree) {
  addInternalDiskAndStick(tree);
  tree.addDisk({"sdb", "30", 2000 * GB, usbHost.arg(6), "8:16", false, "WD", "Elements", {}, {}, {}});
  tree.addPartition("sdb", "sdb1", 1, 2000 * GB, "8:17");
  tree.addDisk({"sdd", "33", 64 * GB, usbHost.arg(8), "8:48", true, "Lexar", "JumpDrive", {}, {}, {}});
  tree.addPartition("sdd", "sdd1", 1, 8 * GB, "8:49");
  tree.addMount("259:3", "/", "ext4", "/dev/nvme0n1p3");
  tree.addMount("8:17", "/home", "ext4", "/dev/sdb1");
  tree.setSwaps("Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n/dev/sdd1                               partition\t8388604\t\t0\t\t-2\n");
}

// The authopen stand-in's answer for raw disk `sequence` in `system`, given
// the writer's form on standard input: its status and what it said.
std::pair<int, QString> authopenAnswer(const System& system, const QString& sequence) {
  int input[2], errors[2];
  if (::pipe(input) != 0 || ::pipe(errors) != 0) return {-1, {}};
  const QByteArray form(32, '\0');
  if (::write(input[1], form.constData(), 32) != 32) return {-1, {}};
  ::close(input[1]);
  const int savedInput = ::dup(STDIN_FILENO), savedErrors = ::dup(STDERR_FILENO);
  ::dup2(input[0], STDIN_FILENO);
  ::dup2(errors[1], STDERR_FILENO);
  const int status = runAuthopen({"-stdoutpipe", "-extauth", "-o", "2", "/dev/rdisk" + sequence.toStdString()},
                                [&system] { return system; });
  std::fflush(stderr);
  ::dup2(savedInput, STDIN_FILENO);
  ::dup2(savedErrors, STDERR_FILENO);
  ::close(savedInput);
  ::close(savedErrors);
  ::close(input[0]);
  ::close(errors[1]);
  char said[512] = {};
  const ssize_t length = ::read(errors[0], said, sizeof said - 1);
  ::close(errors[0]);
  return {status, QString::fromUtf8(said, length > 0 ? static_cast<int>(length) : 0)};
}

// A SATA DVD drive, which sysfs marks removable.
void buildDvdDrive(SysfsTree& tree) {
  addInternalDiskAndStick(tree);
  tree.addMount("259:3", "/", "ext4", "/dev/nvme0n1p3");
  tree.addDisk({"sr0", "30", GB, ataHost.arg(2), "11:0", true, "HL-DT-ST", "DVDRAM GH24NSD1", {}, {}, {}, {}, {}, "5"});
}

}  // namespace

TEST(DiskutilFixtures, TheDisksThatRunTheSystemAreNeverOffered) {
  const struct {
    const char* name;
    void (*build)(SysfsTree&);
    QStringList refused;  // identifiers
    const char* reason;
  } layouts[] = {
      {"Fedora, btrfs on LUKS on a USB SSD", buildFedoraOnUsbSsd, {"disk30"}, "holds the running system"},
      {"live session from a stick", buildLiveSession, {"disk30"}, "holds the running system"},
      {"/home and swap on USB disks", buildHomeOnUsbDisk, {"disk30", "disk33"}, "holds the running system"},
      {"btrfs RAID1 root over internal and USB disks", buildBtrfsRaidAcrossUsb, {"disk30"}, "holds the running system"},
      {"ZFS root pool on a USB disk", buildZfsRootOnUsb, {"disk30"}, "holds the running system"},
      {"SATA DVD drive", buildDvdDrive, {"disk30"}, "is an optical drive"},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    SysfsTree tree;
    layout.build(tree);
    fakes::RecordingScript tool("diskutil", "exec '" QUORVEL_TEST_HELPERS "/fixture_diskutil' '" +
                                                tree.root().toUtf8() + "' \"$@\"\n");
    auto locations = platform::productionLocations();
    locations.diskTool = tool.path();
    locations.mountTable = tree.root() + "/proc/self/mountinfo";  // the tool's machine, not this one
    // What /proc/swaps names on that system the core asks about too.
    for (const QString& line : QString::fromUtf8(tree.swaps()).split('\n').mid(1))
      if (!line.isEmpty()) locations.systemMountPoints.append(line.section(' ', 0, 0));
    platform::installLocations(locations);

    // Only the plain stick is offered.
    QStringList offered;
    for (const UsbDisk& disk : Disks::list()) offered.append(disk.id);
    EXPECT_EQ(offered, QStringList{"disk40"});
    // Of the system's paths, only those mounted on that machine were asked about.
    const auto mounted = platform::mountPoints(locations.mountTable);
    ASSERT_TRUE(mounted);
    for (const QStringList& call : tool.calls()) {
      const QString asked = call.value(2);
      if (call.value(0) == "info" && asked.startsWith('/') && !asked.startsWith("/dev/")) {
        EXPECT_TRUE(mounted->contains(asked)) << asked.toStdString();
      }
    }
    for (const QString& identifier : layout.refused) {
      // The check before writing refuses it, as listed or not.
      const auto info = PropertyList::parseDictionary(runTool(tool.path(), {"info", "-plist", identifier}).data);
      ASSERT_TRUE(info);
      const UsbDisk disk{.id = identifier, .name = "Disk", .size = info->value("TotalSize").toLongLong(), .bus = "USB"};
      EXPECT_TRUE(checkTarget(disk).has_value()) << identifier.toStdString();
      // Every action of the tool refuses it.
      for (const QStringList& action : {QStringList{"eraseDisk", "FAT32", "WININSTALL", "MBRFormat", identifier},
                                        QStringList{"eraseDisk", "ExFAT", "USB STICK", "MBRFormat", identifier},
                                        QStringList{"unmountDisk", identifier}, QStringList{"unmountDisk", "force", identifier},
                                        QStringList{"mountDisk", identifier}, QStringList{"eject", identifier}}) {
        const ToolOutput refused = runTool(tool.path(), action);
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.text(), action[0] + " refused: " + identifier + " " + layout.reason + "\n");
      }
      // And so does the privileged open, whoever asks it.
      EXPECT_EQ(authopenAnswer(System::scan(tree.root()), identifier.mid(4)),
                (std::pair{1, "refused: " + identifier + " " + layout.reason + "\n"}));
    }
    EXPECT_TRUE(checkTarget(UsbDisk{.id = "disk40", .name = "SanDisk Ultra", .size = 16 * GB, .bus = "USB"}) == std::nullopt);
  }
  platform::installLocations(platform::productionLocations());
}

TEST(DiskutilFixtures, MountFoldersAreOneSafePathComponent) {
  const struct {
    const char* label;
    const char* folder;
  } cases[] = {
      {"WININSTALL", "WININSTALL"}, {"My Stick", "My Stick"}, {"../../srv", ".._.._srv"}, {"/", "_"},
      {"..", "sdb1"},               {"", "sdb1"},             {"a\nb\tc", "a_b_c"},     {" . ", "sdb1"},
  };
  for (const auto& item : cases) EXPECT_EQ(mountFolderName(item.label, "sdb1"), QString(item.folder)) << item.label;
}

// A disk's name can pass to another disk between the look-up and the open
// (a stick pulled, another plugged in): the privileged open notices.
TEST(DiskutilLive, AuthopenRefusesADiskThatIsNoLongerTheOneAskedFor) {
  auto first = std::make_unique<fakes::LoopDevice>(8 * 1024 * 1024);
  ASSERT_TRUE(first->isValid());
  const QString name = QFileInfo(first->device()).fileName();
  const QString asked = first->sequence();
  // The disks as authopen saw them, the loop device counted as a stick.
  System seen = System::scan("/");
  for (BlockDevice& device : seen.devices) {
    if (device.name != name) continue;
    device.external = true;
    device.isVirtual = false;
  }
  first.reset();
  fakes::LoopDevice second(8 * 1024 * 1024);  // the same node, another disk
  ASSERT_TRUE(second.isValid());
  if (QFileInfo(second.device()).fileName() != name) GTEST_SKIP() << "the kernel gave the new disk another node";
  ASSERT_NE(second.sequence(), asked);
  EXPECT_EQ(authopenAnswer(seen, asked),
            (std::pair{1, "refused: /dev/" + name + " is no longer disk" + asked + "\n"}));
}

// A dying disk (every read held for ten minutes) costs the disk tool nothing
// when a command is about another disk, and only a bounded wait when it is
// the stick itself: its label is given up, never waited for.
TEST(DiskutilLive, ADiskThatStallsEveryReadHoldsNoCommand) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  auto dying = std::make_unique<fakes::FaultStick>(64 * 1024 * 1024, QStringList{"--stall-reads-ms", "600000"});
  ASSERT_TRUE(dying->isValid());
  const fakes::LoopDevice dyingDisk(dying->path(), false);
  ASSERT_TRUE(dyingDisk.isValid());
  // The stall ends before the loop device goes: detaching waits for its reads.
  const auto endStall = qScopeGuard([&dying] { dying.reset(); });
  // A command that outlives the bound is a hang; it is left to the stall's
  // end (the fault stick's own) rather than waited for here.
  const auto answered = [](const QString& program, const QStringList& arguments) {
    auto* process = new QProcess;
    process->start(program, arguments);
    const bool ended = process->waitForFinished(20'000);
    if (!ended) return false;
    const bool succeeded = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return succeeded;
  };
  const QString tool = QUORVEL_STAGE_LIBEXEC "/diskutil";
  EXPECT_TRUE(answered(tool, {"list", "-plist", "external", "physical"}));
  EXPECT_TRUE(answered(tool, {"list", "-plist"}));
  EXPECT_TRUE(answered(tool, {"info", "-plist", "/"}));
  // The dying disk presented as the stick: listed and described all the same.
  const QString stickTool = QUORVEL_TEST_HELPERS "/stick_diskutil";
  const QString loop = QFileInfo(dyingDisk.device()).fileName();
  EXPECT_TRUE(answered(stickTool, {loop, "list", "-plist", "external", "physical"}));
  EXPECT_TRUE(answered(stickTool, {loop, "info", "-plist", "disk" + dyingDisk.sequence()}));
}

// A loop device without partition scanning gets its partition node from the
// tool itself. Used again for a bigger stick, the node formatted is the one
// the new table has, never the old one left over; ejecting takes it away.
TEST(DiskutilLive, AReusedDeviceIsFormattedAsItsNewTableSays) {
  constexpr qint64 MiB = 1024 * 1024;
  fakes::LoopDevice loop(64 * MiB, false, false);
  ASSERT_TRUE(loop.isValid());
  const QString name = QFileInfo(loop.device()).fileName();
  const QString node = partitionPath(loop.device(), 1);
  fakes::RecordingScript stickTool("diskutil", "exec '" QUORVEL_TEST_HELPERS "/stick_diskutil' " + name.toUtf8() + " \"$@\"\n");
  const QString identifier = "disk" + loop.sequence();
  const auto sectorsOfNode = [&] {
    QFile size("/sys/class/block/" + name + "/" + QFileInfo(node).fileName() + "/size");
    return size.open(QIODevice::ReadOnly) ? size.readAll().trimmed().toLongLong() : -1;
  };

  EraseOutcome erased = partitionFormatAndMount(loop.device(), FileSystem::fat32, "FIRST");
  ASSERT_TRUE(erased.error.isEmpty()) << erased.error.toStdString();
  EXPECT_EQ(sectorsOfNode(), 64 * MiB / 512 - 2048);
  ASSERT_EQ(runTool(stickTool.path(), {"unmountDisk", identifier}).code, 0);

  // The same device, four times the size: as a bigger stick on the same node.
  QFile backing("/sys/block/" + name + "/loop/backing_file");
  ASSERT_TRUE(backing.open(QIODevice::ReadOnly));
  ASSERT_EQ(::truncate(backing.readAll().trimmed().constData(), 256 * MiB), 0);
  ASSERT_EQ(runTool("/usr/sbin/losetup", {"--set-capacity", loop.device()}).code, 0);
  ASSERT_TRUE(QFileInfo::exists(node)) << "the node left from before";

  erased = partitionFormatAndMount(loop.device(), FileSystem::fat32, "SECOND");
  ASSERT_TRUE(erased.error.isEmpty()) << erased.error.toStdString();
  EXPECT_EQ(sectorsOfNode(), 256 * MiB / 512 - 2048);
  ASSERT_EQ(runTool(stickTool.path(), {"unmountDisk", identifier}).code, 0);
  runTool("/bin/sh", {"-c", "for i in $(seq 50); do pgrep -x fusefat >/dev/null || exit 0; sleep 0.1; done"});
  const ToolOutput checked = runTool("/usr/sbin/fsck.fat", {"-n", "-v", node});
  EXPECT_EQ(checked.code, 0) << checked.text().toStdString();

  const ToolOutput ejected = runTool(stickTool.path(), {"eject", identifier});
  EXPECT_EQ(ejected.code, 0) << ejected.text().toStdString();
  EXPECT_FALSE(QFileInfo::exists(node)) << "the node added by hand goes with the stick";
}
