// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ImageStream.h"

#include <QString>

#include <optional>

namespace quorvel {

// A stretch of the stick where a write's check found other bytes, or a
// transfer failed: what a stick test probes densely, twice.
struct StickRegion {
  qint64 offset = 0;
  qint64 length = 0;

  friend bool operator==(const StickRegion&, const StickRegion&) = default;
};

// What a stick holds, found by the stick test.
struct StickVerdict {
  enum class Kind { passed, fake, failing, slow };
  Kind kind = Kind::passed;
  qint64 realCapacity = 0;  // fake: about what it really holds
  qint64 failingAt = 0;     // failing: the first place that lost data
  qint64 writeSpeed = 0;    // bytes a second, measured while flushing its cache (0: not measured)
  qint64 readSpeed = 0;
  qint64 usable = 0;        // failing, full test: the bytes that held what was written
  int badRegions = 0;       // failing, full test: stretches that lost it
  qint64 claimedSize = 0;   // what the stick says it holds

  friend bool operator==(const StickVerdict&, const StickVerdict&) = default;
};

// Why a job ended without finishing, as data: what happened and where. The
// words for it are made at the edge, from this alone. Each field means one
// thing whatever the kind: `offset` a place in bytes (on the stick, or in
// the image where it leaves its block map), `size` a number of bytes,
// `error` the system's error, `detail` a file or the words of a tool or a
// rule, `image` what is wrong with the image.
struct JobFailure {
  enum class Kind {
    unknown,
    // Before the stick is touched.
    refused,         // the disk rules said no (`detail`: which, in the log's words)
    stickBusy,       // another job holds it
    stickGone,       // the disk tool no longer knows it
    claimFailed,     // it couldn't be reserved (`error`)
    imageOnStick,    // the image file lies on the stick itself
    stickChanged,    // another disk answers to its name now
    writeProtected,  // its lock switch, or the system's read-only flag
    notAllowed,      // the consent tool said no for good
    noAgent,         // nobody to ask for the password
    noPolkit,        // the consent service isn't running
    noPolicy,        // Quorvel's consent policy isn't installed
    consentFailed,   // any other refusal (`detail`: the system's words)
    openRefused,     // the privileged open failed (`detail`: the tool's words)
    // Stops.
    stoppedUntouched,   // nothing was written
    stoppedIncomplete,  // the stick was written in part
    stoppedInCheck,     // written, not checked
    // The image.
    image,          // `image` says what
    imageEmpty,
    imageTooBig,    // bigger than the stick
    imageChanged,   // the file changed while it was written
    imageMismatch,  // its bytes don't match the publisher's digest
    imageNotSigned,  // its publisher's signature over it doesn't hold (`detail`: the verdict's kind)
    blockMapMismatch,  // its bytes leave its block map at `offset`
    // The stick's transfers and checks.
    writeFailed,     // at `offset` (-1: not known), system error `error`
    readBackFailed,  // at `offset`
    checkFailed,     // `detail`: the file that differs; empty: the whole image
    stickRemoved,
    stickUnanswered,      // a request of it went unanswered past the bound
    stickInUse,           // files open on it kept the disk tool from erasing it
    eraseFailed,
    notBackAfterErase,    // its new volume never appeared
    notBackForCheck,      // its volume didn't come back for the check
    // A Windows installer's files.
    installerEmpty,
    unsplittable,     // `detail`: a file over 4 GB that can't be split
    unfitName,        // `detail`: a name FAT32 can't hold
    splitterMissing,
    splitFailed,
    cantReadFile,     // `detail`: from the image
    cantWriteFile,    // `detail`: to the stick
    // Windows Setup's answers.
    answersUnreadable,     // boot.wim's Setup image can't be read
    answersNeedWindows11,  // an option only Windows 11's Setup knows
    answersArchitecture,   // an image the answer file can't name
    answersFailed,         // adding the answer file to the stick failed
    // A live system's stick that keeps files between starts.
    notLive,               // the image starts no live system that can keep them
    keptFileTooBig,        // `detail`: a file over 4 GB that its FAT32 volume can't hold
    bootConfigUnreadable,  // `detail`: a boot configuration that can't be read
    bootConfigByUuid,      // `detail`: one that finds the image's volume by its UUID
    noRoomToKeep,          // the stick can't hold the files and the least room to keep
    keptTooBig,            // `size`: the most room the stick has for them
    keptCheckFailed,       // the kept files' volume isn't as it was made
    // The stick test found it fake, failing or slow (its final event's `verdict`).
    stickTest,
  };

  Kind kind = Kind::unknown;
  // The stick itself is to blame (a transfer it refused, a check it failed)
  // while it is still plugged in: a stick test may say why.
  bool onStick = false;
  // Image texts in a disk image's words, not an ISO's.
  bool diskImage = false;
  qint64 offset = -1;
  qint64 size = -1;
  int error = 0;
  QString detail;
  std::optional<ImageFailure> image;

  friend bool operator==(const JobFailure&, const JobFailure&) = default;

  static JobFailure of(Kind kind, const QString& detail = {}) { return JobFailure{.kind = kind, .detail = detail}; }
  static JobFailure ofImage(const ImageFailure& failure) { return JobFailure{.kind = Kind::image, .image = failure}; }
};

// The kinds that share their data and their handling: what a caller
// decides by, where a kind's own word isn't needed.
enum class FailureGroup {
  refusal,   // before the stick is touched: its rules, its claim, its lock switch
  consent,   // the system didn't allow it
  stop,      // asked to stop
  image,     // the image itself (`image`; a block map's `offset`)
  transfer,  // a transfer or a check of the stick (`offset`, `error`; `detail` a file)
  stick,     // the stick went away, or its volume didn't come back
  files,     // an installer's files (`detail`: which)
  answers,   // Windows Setup's answers
  kept,      // a live stick's kept files (`detail`, `size`)
  stickTest, // the stick test's verdict
};
FailureGroup groupOf(JobFailure::Kind kind);

// "writeFailed" and so on: how the log names a failure's kind.
QString toText(JobFailure::Kind kind);
// "passed", "fake", "failing", "slow": how the log and the JSON name a stick test's verdict.
QString toText(StickVerdict::Kind kind);

// The failure as the log keeps it: its kind and every field that is set.
QString logRendering(const JobFailure& failure);

}  // namespace quorvel
