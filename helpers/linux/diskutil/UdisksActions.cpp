// SPDX-License-Identifier: GPL-3.0-or-later
// The actions for a desktop user: udisks2 over the system bus, which asks
// polkit (and so the user) where its policy wants consent.
#include "DiskActions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusArgument>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace quorvel::diskutil {

namespace {

// Carries out disk actions by sending udisks2 blocking method calls over the system bus. An action
// turns a kernel name into an object path and sends its request through one shared helper, whose
// answer is an empty string for success or the error text otherwise. Actions of several steps stop
// at the first error and hand it back, leaving the steps already done in place. Partitioning
// replaces the disk's table first, then creates the volumes, and mounts one through a retry loop,
// since a new object may not be ready at once.
const QString service = QStringLiteral("org.freedesktop.UDisks2");
const QString blockPrefix = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");
const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");

// udisks2 names objects after the kernel name, with characters outside
// [A-Za-z0-9] written as _xx (hex).
QString objectPath(const QString& kernelName) {
  // For example, dm-0 becomes dm_2d0, as the code of "-" is hex 2d, while sda1 stays as it is. The
  // test against 128 is needed because isLetterOrNumber also accepts letters beyond ASCII.
  QString escaped;
  for (const QChar character : kernelName) {
    if (character.isLetterOrNumber() && character.unicode() < 128)
      escaped += character;
    else
      escaped += QStringLiteral("_%1").arg(character.unicode(), 2, 16, QChar(u'0'));
  }
  return blockPrefix + escaped;
}

// Calls a method; empty on success, else the bus's error text. `reply`
// receives the answer's arguments.
QString call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments,
             QVariantList* reply = nullptr) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
  message.setArguments(arguments);
  message.setInteractiveAuthorizationAllowed(true);
  // Formatting a stick can take minutes; so can a password dialog.
  const QDBusMessage answer = QDBusConnection::systemBus().call(message, QDBus::Block, 10 * 60 * 1000);
  // An empty message would read as success to callers, so the error's name stands in for it.
  if (answer.type() == QDBusMessage::ErrorMessage) return answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage();
  if (reply) *reply = answer.arguments();
  return {};
}

// Get wraps its answer in a D-Bus variant, which is unwrapped here. A failed call gives an invalid
// QVariant, which callers then see as false or as an empty path.
QVariant property(const QString& path, const QString& interface, const QString& name) {
  QVariantList reply;
  if (!call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name}, &reply)
           .isEmpty())
    return {};
  return reply.value(0).value<QDBusVariant>().variant();
}

// Works on a copy of the caller's options, and replaces the entry if they already hold one of that
// name.
QVariantMap interactive(QVariantMap options = {}) {
  options.insert(QStringLiteral("auth.no_user_interaction"), false);
  return options;
}

// Mounts the new file system at `partition`, which may take a moment to
// appear on the bus; udisks2 may also have mounted it already.
QString mountWhenThere(const QString& partition) {
  QElapsedTimer clock;
  clock.start();
  QString error;
  // The clock is read after each attempt, so at least one is made, and whatever the error, another
  // follows until ten seconds have passed. An attempt waiting on the user isn't cut short by this
  // limit; only the call's own ten minutes bound it.
  do {
    error = call(partition, filesystemInterface, QStringLiteral("Mount"), {interactive()});
    if (error.isEmpty() || error.contains(QStringLiteral("already mounted"), Qt::CaseInsensitive)) return {};
    QThread::msleep(200);
  } while (clock.elapsed() < 10'000);
  return error;
}

}  // namespace

// Needs a volume whose device is set, as its kernel name gives the object to unmount.
QString UdisksActions::unmountVolume(const MountedVolume& volume, bool force) {
  return call(objectPath(volume.device->name), filesystemInterface, QStringLiteral("Unmount"),
              {interactive({{QStringLiteral("force"), force}})});
}

QString UdisksActions::mountVolume(const BlockDevice& volume) {
  return call(objectPath(volume.name), filesystemInterface, QStringLiteral("Mount"), {interactive()});
}

QString UdisksActions::ejectDrive(const BlockDevice& disk) {
  const QString drive =
      property(objectPath(disk.name), QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Drive"))
          .value<QDBusObjectPath>()
          .path();
  // udisks2 gives "/" for a block device that belongs to no drive; the empty path comes from a
  // failed property call.
  if (drive.isEmpty() || drive == QStringLiteral("/")) return QStringLiteral("no drive");
  const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
  QString error;
  if (property(drive, driveInterface, QStringLiteral("Ejectable")).toBool())
    error = call(drive, driveInterface, QStringLiteral("Eject"), {interactive()});
  // Powering off comes after ejecting and only if that didn't fail. A drive that isn't ejectable
  // leaves the error empty, so it goes straight to this step.
  if (error.isEmpty() && property(drive, driveInterface, QStringLiteral("CanPowerOff")).toBool())
    error = call(drive, driveInterface, QStringLiteral("PowerOff"), {interactive()});
  return error;
}

QString UdisksActions::partitionAndFormat(const BlockDevice& disk, FileSystem fileSystem, const QString& name) {
  const bool fat = fileSystem == FileSystem::fat32;
  // udisks2 wipes every signature it knows (both GPT headers among them)
  // before it writes the new table.
  QString error = call(objectPath(disk.name), QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Format"),
                       {QStringLiteral("dos"), interactive()});
  if (!error.isEmpty()) return error;
  QVariantList created;
  // The partition starts at 1 MiB (1048576 bytes), and size 0 asks udisks2 for the largest that
  // fits. Both must be sent as quint64, since the method's signature wants 64-bit unsigned numbers
  // and a plain int would travel as another type.
  error = call(objectPath(disk.name), QStringLiteral("org.freedesktop.UDisks2.PartitionTable"),
               QStringLiteral("CreatePartitionAndFormat"),
               {QVariant::fromValue<quint64>(1024 * 1024), QVariant::fromValue<quint64>(0),
                fat ? QStringLiteral("0x0c") : QStringLiteral("0x07"), QString(), interactive(),
                fat ? QStringLiteral("vfat") : QStringLiteral("exfat"), interactive({{QStringLiteral("label"), name}})},
               &created);
  if (!error.isEmpty()) return error;
  return mountWhenThere(created.value(0).value<QDBusObjectPath>().path());
}

// Lays out two primary partitions one after the other: a vfat one for the files and an ext4 one
// for what is kept. The table must be written first, because that erases the old layout and gives
// the disk the interface that creates partitions.
QString UdisksActions::partitionLive(const BlockDevice& disk, const LiveLayout& layout) {
  constexpr quint64 mebibyte = 1024 * 1024;
  const QString table = QStringLiteral("org.freedesktop.UDisks2.PartitionTable");
  QString error = call(objectPath(disk.name), QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Format"),
                       {QStringLiteral("dos"), interactive()});
  if (!error.isEmpty()) return error;
  QVariantList files;
  error = call(objectPath(disk.name), table, QStringLiteral("CreatePartitionAndFormat"),
               {QVariant::fromValue<quint64>(mebibyte), QVariant::fromValue<quint64>(layout.fatSize), QStringLiteral("0xef"),
                QString(), interactive({{QStringLiteral("partition-type"), QStringLiteral("primary")}}),
                QStringLiteral("vfat"), interactive({{QStringLiteral("label"), layout.fatName}})},
               &files);
  if (!error.isEmpty()) return error;
  // The user's own root folder on the kept files' volume, so that what the
  // live system keeps there is its user's (and persistence.conf can be written).
  QVariantList kept;
  // Begins exactly where the first partition was asked to end: with a fatSize of 4 GiB, that is
  // 1048576 + 4294967296 = 4296015872 bytes.
  error = call(objectPath(disk.name), table, QStringLiteral("CreatePartitionAndFormat"),
               {QVariant::fromValue<quint64>(mebibyte + static_cast<quint64>(layout.fatSize)),
                QVariant::fromValue<quint64>(layout.keptSize), QStringLiteral("0x83"), QString(),
                interactive({{QStringLiteral("partition-type"), QStringLiteral("primary")}}), QStringLiteral("ext4"),
                interactive({{QStringLiteral("label"), layout.keptLabel}, {QStringLiteral("take-ownership"), true}})},
               &kept);
  if (!error.isEmpty()) return error;
  if (!layout.conf.isEmpty()) {
    const QString keptPath = kept.value(0).value<QDBusObjectPath>().path();
    // The volume has to be mounted before its MountPoints property can tell where to write the
    // file.
    error = mountWhenThere(keptPath);
    if (!error.isEmpty()) return error;
    QVariant points = property(keptPath, filesystemInterface, QStringLiteral("MountPoints"));
    const QList<QByteArray> mounted = qdbus_cast<QList<QByteArray>>(points);
    if (mounted.isEmpty()) return QStringLiteral("the kept files' volume isn't mounted");
    // udisks2 ends each mount point with a zero byte. Going through constData stops the name
    // there, so the zero doesn't land in the middle of the path.
    QFile conf(QFile::decodeName(mounted.first().constData()) + QStringLiteral("/persistence.conf"));
    // QFile buffers writes, so flush is what brings out an error such as a full disk. The error
    // text is taken before close, which clears it.
    if (!conf.open(QIODevice::WriteOnly) || conf.write(layout.conf) != layout.conf.size() || !conf.flush())
      error = QStringLiteral("persistence.conf not written: ") + conf.errorString();
    conf.close();
    // Unmounted even when the write failed, so the volume isn't left mounted; the write's error is
    // then reported ahead of the unmount's.
    const QString unmounted = call(keptPath, filesystemInterface, QStringLiteral("Unmount"), {interactive()});
    if (!error.isEmpty()) return error;
    if (!unmounted.isEmpty()) return unmounted;
  }
  return mountWhenThere(files.value(0).value<QDBusObjectPath>().path());
}

QString UdisksActions::checkVolume(const BlockDevice& volume) {
  QVariantList reply;
  const QString error = call(objectPath(volume.name), filesystemInterface, QStringLiteral("Check"), {interactive()}, &reply);
  if (!error.isEmpty()) return error;
  // The call itself can succeed and still answer false, meaning the check found the file system
  // inconsistent, so both results are tested.
  return reply.value(0).toBool() ? QString() : QStringLiteral("the file system has errors");
}

// Has the shape runDiskutil expects for its choice of actions, so the desktop program passes this
// function itself rather than a finished object.
std::unique_ptr<DiskActions> udisksActions(const System& system) { return std::make_unique<UdisksActions>(system); }

}  // namespace quorvel::diskutil
