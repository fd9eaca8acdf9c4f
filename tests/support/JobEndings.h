// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/PublisherCheck.h"
#include "core/jobs/JobEvent.h"
#include "core/jobs/JobKind.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvel::fakes {

// Each way a job ends, and the words every front end says for it: the
// window's one stick and its several sticks' rows (after a check mark where
// it finished), and the command line.
struct JobEnding {
  const char* what;
  JobKind kind;
  JobEvent end;
  std::optional<PublisherVerdict> publisher;  // what the write's good end names
  // The whole text expected, punctuation included; the check mark a front end may put before it
  // isn't part of it.
  QString words;
};

// Builds the rows anew at each call. A plain JobEvent::finished() has different words by kind: a
// written image gets `done`, a restored stick its own sentence.
inline QList<JobEnding> jobEndings() {
  // Three rows reuse this sentence: alone, with the block map's share after it, and with the
  // Secure Boot warning before it. The publisher rows spell theirs out, since the list's name goes
  // into the middle.
  const QString done = QString::fromUtf8("Done! The USB stick was written and checked. It has been ejected — you can unplug it.");
  // The signer's name stands in brackets after the list's; the Windows row below has a match with
  // no signature given, and so no brackets.
  const PublisherVerdict signedList{"SHA256SUMS", PublisherVerdict::Match::matches,
                                    {SignatureVerdict::Kind::good, "Debian CD signing key"}};
  JobEvent byMap = JobEvent::finished();
  // The counts are shown in millions of bytes with one decimal: 4,700,000 of 5,100,000 reads "4.7
  // MB of 5.1 MB".
  byMap.byMap = MapShare{4'700'000, 5'100'000};
  JobEvent judged = JobEvent::finished();
  // A stick judged unsigned still ends well: the warning stands before `done`, not in its place.
  judged.judgedBoot = JudgedBoot{SecureBoot::unsigned_, true};
  // The rows that fail or are cancelled name no publisher, even the checksum mismatch, as that
  // field belongs to a good end. A JobFailure{} with nothing set expects the general sentence.
  return {
      {"written", JobKind::writeImage, JobEvent::finished(), std::nullopt, done},
      {"written, as its signed list says", JobKind::writeImage, JobEvent::finished(), signedList,
       QString::fromUtf8("Done! The USB stick was written and checked; it matches SHA256SUMS (signed by Debian CD signing key). "
                         "It has been ejected — you can unplug it.")},
      {"a Windows stick, as its list says", JobKind::writeWindows, JobEvent::finished(),
       PublisherVerdict{"SHA256SUMS", PublisherVerdict::Match::matches, {}},
       QString::fromUtf8("Done! The USB stick was written and checked; it matches SHA256SUMS. It has been ejected — you can "
                         "unplug it.")},
      {"written by its block map", JobKind::writeImage, byMap, std::nullopt, done + " Written by its block map: 4.7 MB of 5.1 MB."},
      {"written, its loaders judged on the stick", JobKind::writeImage, judged, std::nullopt,
       QString::fromUtf8("⚠️ This image isn't signed for Secure Boot. Most Windows PCs have Secure Boot on and will refuse to "
                         "start from this stick unless Secure Boot is turned off in the PC's settings. ") +
           done},
      {"the password cancelled", JobKind::writeLive, JobEvent::cancelledPassword(), std::nullopt,
       "Nothing was written: the password was cancelled."},
      {"stopped midway", JobKind::writeImage, JobEvent::failed(JobFailure::Kind::stoppedIncomplete), std::nullopt,
       QString::fromUtf8("Stopped. The USB stick is incomplete now — write it again or erase it.")},
      {"not what the publisher listed", JobKind::writeWindows, JobEvent::failed(JobFailure::Kind::imageMismatch), std::nullopt,
       "The image doesn't match its checksum: the download is damaged or was changed. Download it again."},
      {"a failure without words", JobKind::writeImage, JobEvent::failed(JobFailure{}), std::nullopt,
       "Something went wrong. Nothing more was written."},
      {"restored", JobKind::restore, JobEvent::finished(), std::nullopt, "Done! The USB stick is ready to use."},
      {"tested sound", JobKind::test, JobEvent::finished(StickVerdict{.claimedSize = 16'000'000'000}), std::nullopt,
       "The stick passed this test."},
  };
}

}  // namespace quorvel::fakes
