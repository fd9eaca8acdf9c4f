// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordingScript.h"
#include "ScopedLocations.h"

#include <memory>

namespace quorvel::fakes {

// A stand-in `hdiutil` that speaks the real attach and detach command lines.
// "Attaching" extracts the image into the mount point with 7z (which reads
// UDF and ISO 9660); detaching empties it again, as an unmount would.
// Constructing it installs it, with a private temporary directory, as the
// platform's; destroying it restores the locations it found.
class FakeImageTool : public RecordingScript {
public:
  FakeImageTool();
  ~FakeImageTool();

  // From now on every attach serves a copy of `folder` (sparse files stay
  // sparse), whatever the image.
  void serveFolder(const QString& folder);

  // From now on every attach fails, as for an image the tool can't read.
  void refuseAttach();

  // What is left in the private temporary directory.
  QStringList temporaryEntries() const;
  QString temporaryDirectory() const;

private:
  std::unique_ptr<ScopedLocations> installed_;
};

}  // namespace quorvel::fakes
