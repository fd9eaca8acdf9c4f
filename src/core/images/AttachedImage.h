// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

namespace quorvel {

class FileDescriptor;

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
  // At start: removes the folders (and detaches the dead mounts) that a
  // program killed mid-attach left in the temporary directory. A folder in
  // use is locked by its owner and stays.
  static void sweepLeftovers();
  // The folder, symbolic links resolved; the image's root once attached.
  const QString& mountPoint() const { return mountPoint_; }

private:
  QString mountPoint_;
  std::unique_ptr<FileDescriptor> ownership_;  // a lock on the folder, held while it is ours
  bool attached_ = false;
};

}  // namespace quorvel
