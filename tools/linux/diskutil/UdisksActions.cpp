// The actions for a desktop user: udisks2 over the system bus, which asks
// polkit (and so the user) where its policy wants consent.
#include "DiskActions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

namespace quorvel::diskutil {

namespace {

// Every request below goes to this one service name; block objects are addressed by prefix plus
// escaped kernel name, while drive and new partition paths are taken from udisks2's own answers.
const QString service = QStringLiteral("org.freedesktop.UDisks2");
const QString blockPrefix = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");
const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");

// udisks2 names objects after the kernel name, with characters outside
// [A-Za-z0-9] written as _xx (hex).
QString objectPath(const QString& kernelName) {
  // For example, "sdb1" passes unchanged, while "dm-0" becomes "dm_2d0" because '-' is 0x2d. An
  // underscore is escaped too, as "_5f". The test below 128 is needed because isLetterOrNumber()
  // also accepts letters outside ASCII, which a D-Bus object path can't hold.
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
  // Without this flag on the message, a service may refuse at once where it would otherwise ask
  // the user for consent.
  message.setInteractiveAuthorizationAllowed(true);
  // Formatting a stick can take minutes; so can a password dialog.
  const QDBusMessage answer = QDBusConnection::systemBus().call(message, QDBus::Block, 10 * 60 * 1000);
  // Callers take an empty string as success, so an error without a message falls back to its name.
  if (answer.type() == QDBusMessage::ErrorMessage) return answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage();
  if (reply) *reply = answer.arguments();
  return {};
}

// Get wraps its answer in a D-Bus variant, which is unpacked here. A failed call gives an invalid
// QVariant, which callers then see as false or as an empty path.
QVariant property(const QString& path, const QString& interface, const QString& name) {
  QVariantList reply;
  if (!call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name}, &reply)
           .isEmpty())
    return {};
  return reply.value(0).value<QDBusVariant>().variant();
}

QVariantMap interactive(QVariantMap options = {}) {
  options.insert(QStringLiteral("auth.no_user_interaction"), false);
  return options;
}

// A disk without partitions may carry a file system directly, so it then counts as its own single
// volume. That entry points at the caller's `disk`, so the list must not outlive it.
QList<const BlockDevice*> volumesOf(const System& system, const BlockDevice& disk) {
  QList<const BlockDevice*> volumes = system.partitionsOf(disk);
  if (volumes.isEmpty()) volumes.append(&disk);
  return volumes;
}

}  // namespace

ActionResult UdisksActions::unmountDisk(const BlockDevice& disk, bool force) {
  QStringList failures;
  for (const BlockDevice* volume : volumesOf(system_, disk)) {
    // Mount points come from the stored System or the passed disk and aren't read again here. With
    // nothing mounted, the loop makes no calls and the result is success.
    if (volume->mountPoint.isEmpty()) continue;
    const QString error = call(objectPath(volume->name), filesystemInterface, QStringLiteral("Unmount"),
                               {interactive({{QStringLiteral("force"), force}})});
    // One failure doesn't stop the loop: the remaining volumes are still tried, and those already
    // unmounted stay so even though the status becomes 1.
    if (!error.isEmpty()) failures.append(volume->mountPoint + QStringLiteral(": ") + error);
  }
  if (!failures.isEmpty())
    return {1, QStringLiteral("Unmount of %1 failed: at least one volume could not be unmounted\n%2\n")
                   .arg(disk.identifier(), failures.join(u'\n'))};
  return {0, (force ? QStringLiteral("Forced unmount of all volumes on %1 was successful\n")
                    : QStringLiteral("Unmount of all volumes on %1 was successful\n"))
                 .arg(disk.identifier())};
}

ActionResult UdisksActions::mountDisk(const BlockDevice& disk) {
  int mounted = 0;
  for (const BlockDevice* volume : volumesOf(system_, disk)) {
    if (!volume->mountPoint.isEmpty() || volume->fileSystem.isEmpty()) continue;
    // A volume that fails to mount is just not counted and its error text is dropped; the status
    // is 0 either way, and only the text differs.
    if (call(objectPath(volume->name), filesystemInterface, QStringLiteral("Mount"), {interactive()}).isEmpty()) ++mounted;
  }
  return {0, mounted > 0 ? QStringLiteral("Volume(s) mounted successfully\n")
                         : QStringLiteral("Volume(s) on %1 were not mounted\n").arg(disk.identifier())};
}

ActionResult UdisksActions::eject(const BlockDevice& disk) {
  // Volumes must be released before the drive goes away, so a failed unmount ends the eject before
  // the drive is touched.
  const ActionResult unmounted = unmountDisk(disk, false);
  if (unmounted.status != 0) return {1, QStringLiteral("Disk %1 couldn't be ejected\n").arg(disk.identifier()) + unmounted.output};
  const QString drive =
      property(objectPath(disk.name), QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Drive"))
          .value<QDBusObjectPath>()
          .path();
  // udisks2 gives "/" for a block device that has no drive; an empty path means the property
  // couldn't be read.
  if (drive.isEmpty() || drive == QStringLiteral("/"))
    return {1, QStringLiteral("Disk %1 couldn't be ejected: no drive\n").arg(disk.identifier())};
  const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
  QString error;
  if (property(drive, driveInterface, QStringLiteral("Ejectable")).toBool())
    error = call(drive, driveInterface, QStringLiteral("Eject"), {interactive()});
  // Power is cut only after Eject succeeded or wasn't applicable, so an Eject error is kept and
  // reported rather than overwritten.
  if (error.isEmpty() && property(drive, driveInterface, QStringLiteral("CanPowerOff")).toBool())
    error = call(drive, driveInterface, QStringLiteral("PowerOff"), {interactive()});
  if (!error.isEmpty()) return {1, QStringLiteral("Disk %1 couldn't be ejected: %2\n").arg(disk.identifier(), error)};
  return {0, QStringLiteral("Disk %1 ejected\n").arg(disk.identifier())};
}

ActionResult UdisksActions::eraseFat32(const BlockDevice& disk, const QString& name) {
  QString output = QStringLiteral("Started erase on %1\nUnmounting disk\n").arg(disk.identifier());
  // The unmount isn't forced, so a volume in use stops the erase before anything is written.
  // eraseRefusal isn't consulted here; callers must do that first.
  const ActionResult unmounted = unmountDisk(disk, false);
  if (unmounted.status != 0) return {1, output + unmounted.output};
  output += QStringLiteral("Creating the partition map\n");
  // Formatting as "dos" writes an empty MBR table. This has to come first, since the disk's object
  // offers the PartitionTable interface used next only once it has a table.
  QString error = call(objectPath(disk.name), QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Format"),
                       {QStringLiteral("dos"), interactive()});
  if (!error.isEmpty()) return {1, output + error + u'\n'};

  output += QStringLiteral("Formatting %1 as MS-DOS (FAT32) with name %2\n").arg(disk.identifier() + QStringLiteral("s1"), name);
  QVariantList created;
  // The partition starts at 1048576 bytes (1 MiB), and size 0 lets udisks2 use the remaining
  // space. Both are explicitly quint64 because the D-Bus signature expects unsigned 64-bit values
  // and a plain int would not match. The empty string is the partition name, which MBR has no room
  // for.
  error = call(objectPath(disk.name), QStringLiteral("org.freedesktop.UDisks2.PartitionTable"),
               QStringLiteral("CreatePartitionAndFormat"),
               {QVariant::fromValue<quint64>(1024 * 1024), QVariant::fromValue<quint64>(0), QStringLiteral("0x0c"),
                QString(), interactive(), QStringLiteral("vfat"), interactive({{QStringLiteral("label"), name}})},
               &created);
  if (!error.isEmpty()) return {1, output + error + u'\n'};
  const QString partition = created.value(0).value<QDBusObjectPath>().path();

  // The new file system may take a moment to appear on the bus.
  QElapsedTimer clock;
  clock.start();
  // Mounting is tried at least once, then about every 200 ms until 10 seconds have passed. Any
  // error leads to another try, except "already mounted", which counts as success because the
  // desktop may have mounted the volume first. The limit is checked only between tries, so a slow
  // call can exceed it.
  do {
    error = call(partition, filesystemInterface, QStringLiteral("Mount"), {interactive()});
    if (error.isEmpty() || error.contains(QStringLiteral("already mounted"), Qt::CaseInsensitive)) {
      return {0, output + QStringLiteral("Mounting disk\nFinished erase on %1\n").arg(disk.identifier())};
    }
    QThread::msleep(200);
  } while (clock.elapsed() < 10'000);
  // By now the disk has been repartitioned and formatted; only the mount failed, and the last
  // error says why.
  return {1, output + error + u'\n'};
}

}  // namespace quorvel::diskutil
