#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quorvel::fakes {

// A stand-in `diskutil` executable: answers each exact argument list with a
// recorded output and exit status, records every call in order, and answers
// anything unknown as the real tool does ("Could not find disk", exit 1).
// Constructing it installs it (and a private log file) as the platform's.
class FakeDiskTool {
public:
  FakeDiskTool();
  ~FakeDiskTool();

  void answer(const QStringList& arguments, const QByteArray& output, int code = 0);
  void answerWithFixture(const QStringList& arguments, const QString& fixtureName);
  void forget(const QStringList& arguments);

  // Every run so far, oldest first, each as its argument list.
  QList<QStringList> calls() const;
  void clearCalls();

  QString path() const;
  QString directory() const { return directory_.path(); }

private:
  QTemporaryDir directory_;
};

// The bytes of a file under tests/fixtures.
QByteArray fixture(const QString& relativePath);

// An XML property list of `value`, as the disk tool writes one: QVariantMap
// becomes dict, QVariantList array, QString string, bool true/false,
// integers integer, double real, QByteArray data.
QByteArray xmlPlist(const QVariant& value);

}  // namespace quorvel::fakes
