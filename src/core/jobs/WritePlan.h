// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/PublisherCheck.h"
#include "core/disks/UsbDisk.h"
#include "core/images/ImageInfo.h"
#include "core/jobs/AnswerFile.h"
#include "core/jobs/JobKind.h"
#include "core/jobs/LivePersistence.h"

#include <QList>

#include <optional>
#include <variant>

namespace quorvel {

// What the person chose for a write, however they were asked.
struct WriteChoices {
  bool sparse = true;                      // off: every byte of a disk image
  std::optional<PersistenceSize> kept;     // a live stick that keeps files, with this room
  WindowsAnswers answers;                  // what Windows Setup answers by itself
  bool unattended = false;                 // nobody is asked (--yes): a disowned image is refused

  friend bool operator==(const WriteChoices&, const WriteChoices&) = default;
};

// What the publisher's checksum makes of a write, for every kind of write alike.
enum class PublisherStance {
  none,     // nothing given to hold it to
  holds,    // the write checks the image against the digest and fails on a difference
  warns,    // its publisher disowns it: said before the erase, written only if the person still says so
  refuses,  // disowned, and nobody to ask: nothing is erased
};
// How a verdict (absent: none yet) stands toward the write.
PublisherStance stanceOn(const std::optional<PublisherVerdict>& verdict, bool unattended);

// A write decided once, before anything is erased: the window and the
// command line both make it with `planWrite` and differ only in how they ask.
struct WritePlan {
  ImageInfo image;
  QList<UsbDisk> disks;
  JobKind writer = JobKind::writeImage;  // writeImage, writeWindows or writeLive
  WriteChoices choices;
  std::optional<PublisherVerdict> publisher;  // as known when planned
  PublisherStance stance = PublisherStance::none;
  // What the write is to find in the image's bytes, where a digest is given.
  std::optional<ExpectedDigest> expected;
  // What the publisher will have vouched for once the write finishes (a
  // write held to a digest finishes only where it matched): its end names it.
  std::optional<PublisherVerdict> publisherIfWritten;
  // The publisher's signature over the image itself, checked as the write reads it.
  std::optional<ImageSignature> imageSignature;

  friend bool operator==(const WritePlan&, const WritePlan&) = default;
};

// Why a write is refused before anything is asked or erased.
struct WriteRefusal {
  enum class Kind {
    tooSmall,              // `disk` can't hold the image
    notLive,               // kept files asked of an image that starts no live system
    keptFilesUnsupported,  // this computer can't make the kept files' volume
    noRoomToKeep,          // `disk` can't hold the files and the least room to keep
    answersNeedWindows11,  // a Windows 11 option for another Windows
    answersArchitecture,   // an image the answer file can't name
    disowned,              // its publisher disowns it (`publisher`) and nobody is asked
  };
  Kind kind = Kind::tooSmall;
  std::optional<UsbDisk> disk;
  std::optional<PublisherVerdict> publisher;

  friend bool operator==(const WriteRefusal&, const WriteRefusal&) = default;
};

// The plan for writing `image` to `disks` as chosen, with what is known of
// its publisher's checksum; or why not.
std::variant<WritePlan, WriteRefusal> planWrite(const ImageInfo& image, const QList<UsbDisk>& disks,
                                                const WriteChoices& choices, const PublisherEvidence& evidence);

}  // namespace quorvel
