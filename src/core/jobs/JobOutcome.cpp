// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/JobOutcome.h"

#include "core/system/Log.h"

namespace quorvel {

// Names failures and stick verdicts for the log, sorts failures into groups for callers, and
// renders a failure as one line of fields. The switches name their enumerators one by one and have
// no default, so a new kind needs a case in toText and in groupOf alike. logRendering builds on
// toText and adds just the fields that differ from their unset values.
QString toText(JobFailure::Kind kind) {
  using K = JobFailure::Kind;
  switch (kind) {
    case K::unknown: return QStringLiteral("unknown");
    case K::refused: return QStringLiteral("refused");
    case K::stickBusy: return QStringLiteral("stickBusy");
    case K::stickGone: return QStringLiteral("stickGone");
    case K::claimFailed: return QStringLiteral("claimFailed");
    case K::imageOnStick: return QStringLiteral("imageOnStick");
    case K::stickChanged: return QStringLiteral("stickChanged");
    case K::writeProtected: return QStringLiteral("writeProtected");
    case K::notAllowed: return QStringLiteral("notAllowed");
    case K::noAgent: return QStringLiteral("noAgent");
    case K::noPolkit: return QStringLiteral("noPolkit");
    case K::noPolicy: return QStringLiteral("noPolicy");
    case K::consentFailed: return QStringLiteral("consentFailed");
    case K::openRefused: return QStringLiteral("openRefused");
    case K::stoppedUntouched: return QStringLiteral("stoppedUntouched");
    case K::stoppedIncomplete: return QStringLiteral("stoppedIncomplete");
    case K::stoppedInCheck: return QStringLiteral("stoppedInCheck");
    case K::image: return QStringLiteral("image");
    case K::imageEmpty: return QStringLiteral("imageEmpty");
    case K::imageTooBig: return QStringLiteral("imageTooBig");
    case K::imageChanged: return QStringLiteral("imageChanged");
    case K::blockMapMismatch: return QStringLiteral("blockMapMismatch");
    case K::imageMismatch: return QStringLiteral("imageMismatch");
    case K::imageNotSigned: return QStringLiteral("imageNotSigned");
    case K::writeFailed: return QStringLiteral("writeFailed");
    case K::readBackFailed: return QStringLiteral("readBackFailed");
    case K::checkFailed: return QStringLiteral("checkFailed");
    case K::stickRemoved: return QStringLiteral("stickRemoved");
    case K::stickUnanswered: return QStringLiteral("stickUnanswered");
    case K::stickInUse: return QStringLiteral("stickInUse");
    case K::eraseFailed: return QStringLiteral("eraseFailed");
    case K::notBackAfterErase: return QStringLiteral("notBackAfterErase");
    case K::notBackForCheck: return QStringLiteral("notBackForCheck");
    case K::installerEmpty: return QStringLiteral("installerEmpty");
    case K::unsplittable: return QStringLiteral("unsplittable");
    case K::unfitName: return QStringLiteral("unfitName");
    case K::splitterMissing: return QStringLiteral("splitterMissing");
    case K::splitFailed: return QStringLiteral("splitFailed");
    case K::cantReadFile: return QStringLiteral("cantReadFile");
    case K::cantWriteFile: return QStringLiteral("cantWriteFile");
    case K::answersUnreadable: return QStringLiteral("answersUnreadable");
    case K::answersNeedWindows11: return QStringLiteral("answersNeedWindows11");
    case K::answersArchitecture: return QStringLiteral("answersArchitecture");
    case K::answersFailed: return QStringLiteral("answersFailed");
    case K::notLive: return QStringLiteral("notLive");
    case K::keptFileTooBig: return QStringLiteral("keptFileTooBig");
    case K::bootConfigUnreadable: return QStringLiteral("bootConfigUnreadable");
    case K::bootConfigByUuid: return QStringLiteral("bootConfigByUuid");
    case K::noRoomToKeep: return QStringLiteral("noRoomToKeep");
    case K::keptTooBig: return QStringLiteral("keptTooBig");
    case K::keptCheckFailed: return QStringLiteral("keptCheckFailed");
    case K::stickTest: return QStringLiteral("stickTest");
  }
  // Reached only by a value outside the enum or a kind without a case; the log would then show an
  // empty name.
  return {};
}

// JobEvent's log rendering puts this word after verdict=, so changing one changes the log's lines
// as well.
QString toText(StickVerdict::Kind kind) {
  switch (kind) {
    case StickVerdict::Kind::passed: return QStringLiteral("passed");
    case StickVerdict::Kind::fake: return QStringLiteral("fake");
    case StickVerdict::Kind::failing: return QStringLiteral("failing");
    case StickVerdict::Kind::slow: return QStringLiteral("slow");
  }
  return {};
}

// Goes by the kind alone; the failure's data, such as onStick, has no say in the group. A kind
// moved to another group changes what callers do with it, while its name in the log stays the
// same.
FailureGroup groupOf(JobFailure::Kind kind) {
  using K = JobFailure::Kind;
  switch (kind) {
    // JobEvent::failureKind gives unknown for an event without a failure, so such an event would
    // count as a refusal here. Check the event's kind before asking for its group.
    case K::unknown:
    case K::refused:
    case K::stickBusy:
    case K::stickGone:
    case K::claimFailed:
    case K::imageOnStick:
    case K::stickChanged:
    case K::writeProtected: return FailureGroup::refusal;
    case K::notAllowed:
    case K::noAgent:
    case K::noPolkit:
    case K::noPolicy:
    case K::consentFailed:
    case K::openRefused: return FailureGroup::consent;
    case K::stoppedUntouched:
    case K::stoppedIncomplete:
    // The stops share a group although they leave the stick in different states: untouched,
    // written in part, or written but not checked. A caller that needs the difference has to look
    // at the kind.
    case K::stoppedInCheck: return FailureGroup::stop;
    case K::image:
    case K::imageEmpty:
    case K::imageTooBig:
    case K::imageChanged:
    case K::imageMismatch:
    case K::imageNotSigned:
    // A block map mismatch belongs to the image, not to the transfers, although it carries an
    // offset as they do: that offset is a place in the image.
    case K::blockMapMismatch: return FailureGroup::image;
    case K::writeFailed:
    case K::readBackFailed:
    // These are failed transfers and comparisons; a stick that went away or whose volume didn't
    // return belongs to the next group.
    case K::checkFailed: return FailureGroup::transfer;
    case K::stickRemoved:
    case K::stickUnanswered:
    case K::stickInUse:
    case K::eraseFailed:
    case K::notBackAfterErase:
    case K::notBackForCheck: return FailureGroup::stick;
    case K::installerEmpty:
    case K::unsplittable:
    case K::unfitName:
    case K::splitterMissing:
    case K::splitFailed:
    // Failing to read a file from the image counts with the installer's files, not with the image
    // group.
    case K::cantReadFile:
    case K::cantWriteFile: return FailureGroup::files;
    case K::answersUnreadable:
    case K::answersNeedWindows11:
    case K::answersArchitecture:
    case K::answersFailed: return FailureGroup::answers;
    case K::notLive:
    case K::keptFileTooBig:
    case K::bootConfigUnreadable:
    case K::bootConfigByUuid:
    case K::noRoomToKeep:
    case K::keptTooBig:
    case K::keptCheckFailed: return FailureGroup::kept;
    case K::stickTest: return FailureGroup::stickTest;
  }
  // A kind without a case falls in with the refusals, the group that stands for a stick not yet
  // touched.
  return FailureGroup::refusal;
}

// Writes the kind first, then the fields that are set, in a fixed order and parted by spaces. A
// writeFailed with onStick, offset 4096 and error 5 reads: writeFailed onStick offset=4096
// error=5.
QString logRendering(const JobFailure& failure) {
  QStringList fields{toText(failure.kind)};
  if (failure.onStick) fields << QStringLiteral("onStick");
  if (failure.diskImage) fields << QStringLiteral("diskImage");
  // Unset is -1, so offset 0, the very first byte, is still logged; the same goes for a size of 0.
  if (failure.offset >= 0) fields << QStringLiteral("offset=") + QString::number(failure.offset);
  if (failure.size >= 0) fields << QStringLiteral("size=") + QString::number(failure.size);
  // Here 0 means that there is no system error, unlike offset and size, where 0 is a value.
  if (failure.error != 0) fields << QStringLiteral("error=") + QString::number(failure.error);
  // Goes through quotedDebugText, as a detail can be a file name or a tool's words with spaces of
  // their own, and spaces part the fields.
  if (!failure.detail.isEmpty()) fields << QStringLiteral("detail=") + quotedDebugText(failure.detail);
  // The image failure's own kind follows image=, and its detail is added only when there is one,
  // so no stray space is left at the end.
  if (failure.image)
    fields << QStringLiteral("image=") + toText(failure.image->kind) +
                  (failure.image->detail.isEmpty() ? QString() : u' ' + quotedDebugText(failure.image->detail));
  return fields.join(u' ');
}

}  // namespace quorvel
