// The actions for a desktop user: udisks2 over the system bus, which asks
// polkit (and so the user) where its policy wants consent.
#include "DiskActions.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

#include <memory>

namespace quorvel::diskutil {

namespace {

constexpr auto service = "org.freedesktop.UDisks2";
const QString blockPrefix = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");

// udisks2 names objects after the kernel name, with characters outside
// [A-Za-z0-9] written as _xx (hex).
QString objectPath(const QString& kernelName) {
  QString escaped;
  for (const QChar character : kernelName) {
    if (character.isLetterOrNumber() && character.unicode() < 128)
      escaped += character;
    else
      escaped += QStringLiteral("_%1").arg(character.unicode(), 2, 16, QChar(u'0'));
  }
  return blockPrefix + escaped;
}

QDBusInterface interface(const QString& path, const char* name) {
  return QDBusInterface(QString::fromLatin1(service), path, QString::fromLatin1(name), QDBusConnection::systemBus());
}

QVariantMap interactive(QVariantMap options = {}) {
  options.insert(QStringLiteral("auth.no_user_interaction"), false);
  return options;
}

QString callError(const QDBusMessage& reply) {
  return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
}

QList<const BlockDevice*> volumesOf(const System& system, const BlockDevice& disk) {
  QList<const BlockDevice*> volumes = system.partitionsOf(disk);
  if (volumes.isEmpty()) volumes.append(&disk);
  return volumes;
}

}  // namespace

ActionResult UdisksActions::unmountDisk(const BlockDevice& disk, bool force) {
  const System system = System::scan(QStringLiteral("/"));
  QStringList failures;
  for (const BlockDevice* volume : volumesOf(system, disk)) {
    if (volume->mountPoint.isEmpty()) continue;
    auto filesystem = interface(objectPath(volume->name), "org.freedesktop.UDisks2.Filesystem");
    const QString error = callError(
        filesystem.call(QStringLiteral("Unmount"), interactive({{QStringLiteral("force"), force}})));
    if (!error.isEmpty()) failures.append(volume->mountPoint + QStringLiteral(": ") + error);
  }
  if (!failures.isEmpty())
    return {1, QStringLiteral("Unmount of %1 failed: at least one volume could not be unmounted\n%2\n")
                   .arg(disk.identifier(), failures.join(u'\n'))};
  return {0, QStringLiteral("Unmount of all volumes on %1 was successful\n").arg(disk.identifier())};
}

ActionResult UdisksActions::mountDisk(const BlockDevice& disk) {
  const System system = System::scan(QStringLiteral("/"));
  int mounted = 0;
  for (const BlockDevice* volume : volumesOf(system, disk)) {
    if (!volume->mountPoint.isEmpty()) continue;
    auto filesystem = interface(objectPath(volume->name), "org.freedesktop.UDisks2.Filesystem");
    if (callError(filesystem.call(QStringLiteral("Mount"), interactive())).isEmpty()) ++mounted;
  }
  return {0, mounted > 0 ? QStringLiteral("Volume(s) mounted successfully\n")
                         : QStringLiteral("Volume(s) on %1 were not mounted\n").arg(disk.identifier())};
}

ActionResult UdisksActions::eject(const BlockDevice& disk) {
  const ActionResult unmounted = unmountDisk(disk, false);
  if (unmounted.status != 0) return {1, QStringLiteral("Disk %1 couldn't be ejected\n").arg(disk.identifier()) + unmounted.output};
  auto block = interface(objectPath(disk.name), "org.freedesktop.UDisks2.Block");
  const QDBusObjectPath drivePath = block.property("Drive").value<QDBusObjectPath>();
  if (drivePath.path().isEmpty() || drivePath.path() == QStringLiteral("/"))
    return {1, QStringLiteral("Disk %1 couldn't be ejected: no drive\n").arg(disk.identifier())};
  auto drive = interface(drivePath.path(), "org.freedesktop.UDisks2.Drive");
  QString error;
  if (drive.property("Ejectable").toBool()) error = callError(drive.call(QStringLiteral("Eject"), interactive()));
  if (error.isEmpty() && drive.property("CanPowerOff").toBool())
    error = callError(drive.call(QStringLiteral("PowerOff"), interactive()));
  if (!error.isEmpty()) return {1, QStringLiteral("Disk %1 couldn't be ejected: %2\n").arg(disk.identifier(), error)};
  return {0, QStringLiteral("Disk %1 ejected\n").arg(disk.identifier())};
}

ActionResult UdisksActions::eraseFat32(const BlockDevice& disk, const QString& name) {
  QString output = QStringLiteral("Started erase on %1\nUnmounting disk\n").arg(disk.identifier());
  const ActionResult unmounted = unmountDisk(disk, false);
  if (unmounted.status != 0) return {1, output + unmounted.output};
  output += QStringLiteral("Creating the partition map\n");
  auto block = interface(objectPath(disk.name), "org.freedesktop.UDisks2.Block");
  QString error = callError(block.call(QStringLiteral("Format"), QStringLiteral("dos"), interactive()));
  if (!error.isEmpty()) return {1, output + error + u'\n'};

  output += QStringLiteral("Formatting %1 as MS-DOS (FAT32) with name %2\n").arg(disk.identifier() + QStringLiteral("s1"), name);
  auto table = interface(objectPath(disk.name), "org.freedesktop.UDisks2.PartitionTable");
  const QDBusMessage created = table.call(
      QStringLiteral("CreatePartitionAndFormat"), QVariant::fromValue<quint64>(1024 * 1024), QVariant::fromValue<quint64>(0),
      QStringLiteral("0x0c"), QString(), interactive(), QStringLiteral("vfat"),
      interactive({{QStringLiteral("label"), name}}));
  error = callError(created);
  if (!error.isEmpty()) return {1, output + error + u'\n'};
  const QString partitionPath = created.arguments().value(0).value<QDBusObjectPath>().path();

  // udisks2 may already have mounted it; otherwise mount it now.
  std::unique_ptr<QDBusInterface> filesystem;
  QElapsedTimer clock;
  clock.start();
  do {
    filesystem = std::make_unique<QDBusInterface>(QString::fromLatin1(service), partitionPath,
                                                  QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                                                  QDBusConnection::systemBus());
    if (filesystem->isValid()) break;
    QThread::msleep(100);
  } while (clock.elapsed() < 10'000);
  error = callError(filesystem->call(QStringLiteral("Mount"), interactive()));
  if (!error.isEmpty() && !error.contains(QStringLiteral("already mounted"), Qt::CaseInsensitive))
    return {1, output + error + u'\n'};
  return {0, output + QStringLiteral("Mounting disk\nFinished erase on %1\n").arg(disk.identifier())};
}

}  // namespace quorvel::diskutil
