// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quorvel {

// An image attached read-only by the disk image tool in a private folder of
// the temporary directory ("<prefix><UUID>"). On every way out the image is
// detached and then the folder removed; failures there are ignored.
class AttachedImage {
public:
  AttachedImage(const QString& folderPrefix, const QString& imagePath);
  ~AttachedImage();
  AttachedImage(const AttachedImage&) = delete;
  AttachedImage& operator=(const AttachedImage&) = delete;

  bool isAttached() const { return attached_; }

  // On the way out of the program: waits up to `milliseconds` for the images
  // still attached (an inspection under way) to be detached by their owners,
  // then detaches what is left, so no mount outlives the program.
  static void detachAllBeforeExit(int milliseconds);
  // The folder, symbolic links resolved; the image's root once attached.
  const QString& mountPoint() const { return mountPoint_; }

private:
  QString mountPoint_;
  bool attached_ = false;
};

}  // namespace quorvel
