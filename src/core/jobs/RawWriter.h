// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/ImageSignature.h"
#include "core/system/FileDescriptor.h"
#include "core/images/ImageStream.h"
#include "core/jobs/SparseWrite.h"
#include "core/jobs/StickJob.h"
#include "core/disks/UsbDisk.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quorvel {

// What a raw write is to do, decided before it starts.
struct RawWrite {
  QString image;
  bool diskImage = false;  // a disk image, not an ISO: its failures say so
  bool sparse = true;      // off: every byte of the image is written, as before there were block maps
  // Once written and checked, the stick's loaders are judged (the inspection
  // couldn't reach them): the finished event says how it starts.
  bool judgeBoot = false;
  // A digest the publisher gave (or the user pasted): the bytes read are
  // checked against it as they are read, so what is written is what was
  // checked, and the write fails otherwise.
  std::optional<ExpectedDigest> expected;
  // The publisher's signature over the image itself: checked beside the
  // write, and the stick is good only once it holds.
  std::optional<ImageSignature> signature;
  // What of the image to write, picked once for all its sticks; absent: by this job alone.
  std::shared_ptr<SparseOnce> sparseOnce;

  friend bool operator==(const RawWrite&, const RawWrite&) = default;
};

// The image's content from a read shared by `sharers` writers in all (a
// SharedImage's reader) instead of opening the file; let go when the job
// ends, or by `letGo` (any thread) once the stick stops answering.
struct SharedSource {
  std::unique_ptr<ImageStream> stream;
  int sharers = 1;
  std::function<void()> letGo;
};

// Copies an image byte for byte onto a stick's raw device, reads it back and
// compares each block's SHA-256 with the block written, then ejects the stick.
class RawWriter : public StickJob {
public:
  explicit RawWriter(RawWrite write, SharedSource shared = {});

  using Event = JobEvent;

  // The smallest transfer; a device with bigger logical blocks (4Kn) sets its own.
  static constexpr qint64 sectorSize = 512;

  JobKind kind() const override { return JobKind::writeImage; }
  // What the writers of a shared read hold of their own, together, however
  // many sticks there are (up to a few hundred).
  static constexpr qint64 sharedMemory = 64 * 1024 * 1024;

protected:
  JobEvent run(const UsbDisk& disk, const Send& send) override;
  void letGoOfStick() override;

private:
  // A failure about the image, in an ISO's words or a disk image's.
  JobFailure aboutImage(JobFailure failure) const {
    failure.diskImage = write_.diskImage;
    return failure;
  }
  JobFailure aboutImage(JobFailure::Kind kind) const { return aboutImage(JobFailure::of(kind)); }
  JobFailure imageFailure(const ImageFailure& failure) const { return aboutImage(JobFailure::ofImage(failure)); }
  // What of the image to write: a block map's ranges, its file systems' use, or all.
  SparsePick pickSparse(const ImageStream& content) const;
  // The image's bytes differ from the digest expected.
  JobFailure mismatch() const;

  const RawWrite write_;
  std::unique_ptr<ImageStream> source_;  // a shared read's, taken by the run
  std::function<void()> letGoOfSource_;
  qint64 blockBytes = blockSize;  // smaller for each of many sticks sharing a read
};

}  // namespace quorvel
