// SPDX-License-Identifier: GPL-3.0-or-later
// fake_udisks BUS_ADDRESS LOG: answers as org.freedesktop.UDisks2 on a private
// bus, logging each call as "path interface.member arguments" to LOG.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>

namespace {

// Calls itself for the values inside a dictionary. QVariantMap keeps its keys sorted, so the same
// options log the same way whatever order they were sent in: b=true and a=x give {a=x,b=true}, and
// no options give {}.
QString render(const QVariant& value) {
  if (value.canConvert<QDBusArgument>()) {
    // a{sv} option dictionaries arrive as QDBusArgument
    const QDBusArgument argument = value.value<QDBusArgument>();
    QVariantMap map;
    argument >> map;
    QStringList pairs;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
      pairs.append(it.key() + '=' + render(it.value().canConvert<QDBusVariant>() ? it.value().value<QDBusVariant>().variant() : it.value()));
    return '{' + pairs.join(',') + '}';
  }
  return value.toString();
}

class FakeUdisks : public QDBusVirtualObject {
public:
  explicit FakeUdisks(QString log) : log_(std::move(log)) {}

  QString introspect(const QString&) const override { return {}; }

  // Goes by the member name alone, for every path and interface. Returning true tells QtDBus the
  // call was answered; false would make it send an error of its own.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    QStringList arguments;
    for (const QVariant& argument : message.arguments()) arguments.append(render(argument));
    // Opened to append on each call, so earlier lines stay. If it can't be opened, the call is
    // still answered.
    QFile file(log_);
    if (file.open(QIODevice::Append))
      file.write((message.path() + ' ' + message.interface() + '.' + message.member() + ' ' + arguments.join(' ') + '\n').toUtf8());

    // A member not named below gets this reply with no values, which the caller sees as success.
    QDBusMessage reply = message.createReply();
    const QString member = message.member();
    if (member == "Get") {
      // Get's arguments are the interface, then the property.
      const QString name = message.arguments().value(1).toString();
      if (name == "Drive") reply << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath("/org/freedesktop/UDisks2/drives/Cruzer"))));
      else reply << QVariant::fromValue(QDBusVariant(true));  // Ejectable, CanPowerOff
    } else if (member == "CreatePartitionAndFormat") {
      // The new partition's path is the called object's with a 1 added: .../sdb gives .../sdb1.
      reply << QVariant::fromValue(QDBusObjectPath(message.path() + "1"));
    } else if (member == "Mount") {
      reply << QString("/media/user/WININSTALL");
    }
    connection.send(reply);
    return true;
  }

private:
  QString log_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  if (argc != 3) return 2;
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), "fake-udisks");
  FakeUdisks udisks(QString::fromLocal8Bit(argv[2]));
  // SubPath sends calls for all paths below this one to the same object. The name is taken last,
  // so whoever sees it finds the object in place.
  if (!bus.isConnected() || !bus.registerVirtualObject("/org/freedesktop/UDisks2", &udisks, QDBusConnection::SubPath) ||
      !bus.registerService("org.freedesktop.UDisks2"))
    return 1;
  return application.exec();
}
