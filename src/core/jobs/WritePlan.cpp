// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/WritePlan.h"

#include "platform/Locations.h"

namespace quorvel {

// Decides whether and how a write may go ahead, without touching a disk. `planWrite` picks the
// writer, then tests the choices, each stick's size, the Windows answers and the publisher's
// verdict in that order, and returns the first refusal it meets. `stanceOn` supplies the last
// test: the same disowned image is refused when unattended and only warned about otherwise.
PublisherStance stanceOn(const std::optional<PublisherVerdict>& verdict, bool unattended) {
  if (!verdict) return PublisherStance::none;
  if (disowns(*verdict)) return unattended ? PublisherStance::refuses : PublisherStance::warns;
  return PublisherStance::holds;
}

std::variant<WritePlan, WriteRefusal> planWrite(const ImageInfo& image, const QList<UsbDisk>& disks,
                                                const WriteChoices& choices, const PublisherEvidence& evidence) {
  using Kind = WriteRefusal::Kind;
  WritePlan plan{.image = image, .disks = disks, .choices = choices};
  // Kept files win over the image's kind: a Windows image with `kept` set becomes a live write,
  // and is then refused as notLive unless it has live details.
  plan.writer = choices.kept ? JobKind::writeLive : image.kind == ImageKind::windows ? JobKind::writeWindows : JobKind::writeImage;
  if (choices.kept) {
    if (!image.live) return WriteRefusal{.kind = Kind::notLive};
    if (!platform::makesKeptFilesVolume) return WriteRefusal{.kind = Kind::keptFilesUnsupported};
  }
  // The first stick that fails ends the planning, so a refusal names one stick even when several
  // are too small.
  for (const UsbDisk& disk : disks) {
    // A size the container doesn't record is checked as the write reaches the stick's end.
    if (image.bytesToWrite() && disk.size < *image.bytesToWrite()) return WriteRefusal{.kind = Kind::tooSmall, .disk = disk};
    // The ISO's size bounds its files'; the writer counts them exactly.
    if (choices.kept && !persistenceOffer(image.size, disk.size)) return WriteRefusal{.kind = Kind::noRoomToKeep, .disk = disk};
  }
  if (plan.writer == JobKind::writeWindows && image.windows) {
    if (const auto wrong = misfit(choices.answers, *image.windows))
      return WriteRefusal{.kind = *wrong == AnswersMisfit::notWindows11 ? Kind::answersNeedWindows11 : Kind::answersArchitecture};
  }
  plan.publisher = evidence.verdict();
  plan.stance = stanceOn(plan.publisher, choices.unattended);
  if (plan.stance == PublisherStance::refuses) return WriteRefusal{.kind = Kind::disowned, .publisher = plan.publisher};
  plan.expected = evidence.expected();
  // Checked by reading the image's bytes in order: a raw write's reading.
  if (plan.writer == JobKind::writeImage) plan.imageSignature = evidence.imageSignature;
  // With no verdict yet but a digest to check, the outcome is worked out ahead: a pasted digest
  // can only have matched if the write finishes, while a published one is judged as if the image
  // had the expected digest. `publisher` itself stays absent.
  plan.publisherIfWritten = plan.publisher;
  if (!plan.publisher && plan.expected) {
    if (evidence.pasted) plan.publisherIfWritten = PublisherVerdict{{}, PublisherVerdict::Match::matches, {}};
    else if (evidence.published) plan.publisherIfWritten = judge(plan.expected->digest, *evidence.published);
  }
  return plan;
}

}  // namespace quorvel
