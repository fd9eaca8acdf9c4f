// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/JobWatch.h"

#include "core/words/EraseWords.h"
#include "core/words/JobWords.h"
#include "core/words/Localization.h"

namespace quorvel {

namespace {

// A good write's words; they name the publisher's list the image matched.
QString writtenText(const std::optional<PublisherVerdict>& publisher, const JobEvent& end) {
  // Only a write whose image's own signature held finishes with one.
  if (end.imageSigned)
    return fill(L("Done! The USB stick was written and checked; its image is signed by %@. It has been ejected — you can unplug it."),
                {end.imageSigned->signer});
  // A digest of the decompressed image was compared by the write itself: it
  // finished, so it matched.
  const bool matched = publisher && (publisher->match == PublisherVerdict::Match::matches ||
                                     publisher->match == PublisherVerdict::Match::atWrite);
  if (matched && !publisher->listName.isEmpty() && !disowns(publisher->signature)) {
    if (publisher->isSigned())
      return fill(L("Done! The USB stick was written and checked; it matches %@ (signed by %@). It has been ejected — you can unplug it."),
                  {publisher->listName, publisher->signature.signer});
    return fill(L("Done! The USB stick was written and checked; it matches %@. It has been ejected — you can unplug it."),
                {publisher->listName});
  }
  return L(traitsOf(JobKind::writeImage).done);
}

}  // namespace

QString endText(JobKind kind, const JobEvent& end, const std::optional<PublisherVerdict>& publisher, bool afterFailedWrite) {
  const JobTraits& traits = traitsOf(kind);
  switch (end.kind) {
    case JobEvent::Kind::progress: break;
    case JobEvent::Kind::cancelledPassword: return L("Nothing was written: the password was cancelled.");
    case JobEvent::Kind::failed: {
      if (end.verdict) return verdictText(*end.verdict, afterFailedWrite);
      const QString text = failureText(end.failure.value_or(JobFailure{}));
      return text.isEmpty() ? L("Something went wrong. Nothing more was written.") : text;
    }
    case JobEvent::Kind::finished:
      // How the stick starts, where only the write could tell: said before its done.
      return judgedBootText(end) + (end.verdict            ? verdictText(*end.verdict, afterFailedWrite)
                                    : traits.namesChecksum ? writtenText(publisher, end) + mapShareText(end)
                                                           : L(traits.done));
  }
  return {};
}

JobWatch::JobWatch(JobKind kind, std::optional<PublisherVerdict> publisher, bool afterFailedWrite)
    : kind_(kind), publisher_(std::move(publisher)), afterFailedWrite_(afterFailedWrite) {}

JobWatch::Seen JobWatch::see(const JobEvent& event) {
  if (event.kind == JobEvent::Kind::progress && event.phase != phase_) phaseClock_.start();
  return see(event, phaseClock_.isValid() ? static_cast<double>(phaseClock_.nsecsElapsed()) / 1e9 : 0.0);
}

JobWatch::Seen JobWatch::see(const JobEvent& event, double phaseSeconds) {
  Seen seen;
  seen.phaseSeconds = phaseSeconds;
  if (event.kind == JobEvent::Kind::progress) {
    phase_ = event.phase;
    // What this stick writes a second, for a later test's estimate.
    if (event.phase == JobPhase::write && phaseSeconds >= 2 && event.done > 0)
      writeSpeed_ = static_cast<qint64>(static_cast<double>(event.done) / phaseSeconds);
    seen.fraction = barFraction(kind_, event);
    seen.secondsLeft = timeLeft_.update(event, phaseSeconds);
    // A step under way when Stop was pressed still reports; the words stay.
    seen.status = stopping_ ? L("Stopping…") : progressText(kind_, event, phaseSeconds);
    return seen;
  }
  using End = Seen::End;
  seen.end = event.kind == JobEvent::Kind::finished ? End::done
             : event.kind == JobEvent::Kind::failed ? End::failed
                                                    : End::passwordCancelled;
  seen.fraction = seen.end == End::done ? 1.0 : 0.0;
  seen.status = endText(kind_, event, publisher_, afterFailedWrite_);
  return seen;
}

}  // namespace quorvel
