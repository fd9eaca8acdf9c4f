// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordingScript.h"
#include "ScopedLocations.h"

#include <QByteArray>

namespace quorvel::fakes {

// A stand-in authopen with the real command line and socket protocol that
// opens a file of the test's choosing for the raw device (or misbehaves as
// told), makes and opens claim files where asked (or refuses them as told),
// and records its arguments and the bytes it got on standard input.
class FakeAuthopen : public RecordingScript {
public:
  FakeAuthopen();
  ~FakeAuthopen();
  void openFile(const QString& path);    // pass a descriptor for `path`
  void failWith(const QByteArray& errorOutput, int status);  // no descriptor
  void failClaimWith(const QByteArray& errorOutput, int status);  // no claim file
  void sendWrongControlMessage();        // credentials instead of rights
  QByteArray receivedInput() const;

private:
  ScopedLocations installed_;
};

}  // namespace quorvel::fakes
