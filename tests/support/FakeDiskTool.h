// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeAuthopen.h"
#include "RecordingScript.h"
#include "ScopedLocations.h"

#include <memory>

#include <QVariant>

namespace quorvel::fakes {

// A stand-in `diskutil`: answers each exact argument list with a recorded
// output and exit status, and anything unknown as the real tool does
// ("Could not find disk", exit 1). Constructing it installs it (and a
// private log file, and a stand-in authopen that makes the jobs' claims in a
// private folder, where the test has none of its own yet) as the platform's;
// destroying it restores the locations it found.
class FakeDiskTool : public RecordingScript {
public:
  FakeDiskTool();
  ~FakeDiskTool();

  void answer(const QStringList& arguments, const QByteArray& output, int code = 0);
  void answerWithFixture(const QStringList& arguments, const QString& fixtureName);

private:
  std::unique_ptr<FakeAuthopen> claims_;  // installed first, so put back last
  std::unique_ptr<ScopedLocations> installed_;
};

// The info answer for an external physical whole disk of `size` bytes on USB,
// named `media` when given.
QVariantMap externalDiskInfo(qint64 size, const QString& media = {});

// The bytes of a file under tests/fixtures.
QByteArray fixture(const QString& relativePath);

// An XML property list of `value`, as the disk tool writes one: QVariantMap
// becomes dict, QVariantList array, QString string, bool true/false,
// integers integer, double real, QByteArray data.
QByteArray xmlPlist(const QVariant& value);

}  // namespace quorvel::fakes
