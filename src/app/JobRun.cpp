// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/JobRun.h"
#include "core/words/EraseWords.h"

#include "app/JobSession.h"
#include "app/SourceCheck.h"
#include "core/system/Log.h"
#include "core/words/JobWords.h"
#include "core/words/Localization.h"

namespace quorvel::app {

ProgressView progressView(JobKind kind, const JobEvent& event, double phaseSeconds) {
  return {barFraction(kind, event), progressText(kind, event, phaseSeconds)};
}

QString writtenText(const std::optional<PublisherVerdict>& publisher) {
  // A digest of the decompressed image was compared by the write itself: it
  // finished, so it matched.
  const bool matched = publisher && (publisher->match == PublisherVerdict::Match::matches ||
                                     publisher->match == PublisherVerdict::Match::atWrite);
  if (matched && !publisher->listName.isEmpty() &&
      !disowns(publisher->signature)) {
    if (publisher->isSigned())
      return fill(L("Done! The USB stick was written and checked; it matches %@ (signed by %@). It has been ejected — you can unplug it."),
                  {publisher->listName, publisher->signature.signer});
    return fill(L("Done! The USB stick was written and checked; it matches %@. It has been ejected — you can unplug it."),
                {publisher->listName});
  }
  return L("Done! The USB stick was written and checked. It has been ejected — you can unplug it.");
}

JobRun::JobRun(SourceCheck& source, Show show) : source_(source), show_(std::move(show)) {}

JobRun::~JobRun() = default;

void JobRun::start(std::shared_ptr<StickJob> job, const QUrl& image, const UsbDisk& disk) {
  kind_ = job->kind();
  // Started on the stick a write blamed: the test's words say so.
  followsFailedWrite_ = suspect_ && suspect_->id == disk.id && !traits().offersTest;
  suspect_.reset();
  suspectRegion_.reset();
  disk_ = disk;
  stopping_ = false;
  timeLeft_ = TimeLeft();
  // The job checks the bytes it reads against the publisher's digest, so
  // what is written is what was checked; a hash still running in the
  // background then has nothing left to say.
  tookDigest_ = false;
  if (const auto expected = source_.expectedDigest(); expected && traits().checksImage) {
    job->expectDigest(*expected);
    source_.handOverToWriter();
    tookDigest_ = true;
  }
  session_ = std::make_unique<JobSession>(std::move(job), [this](const JobEvent& event, double phaseSeconds) {
    // An end already shown (pictures show theirs) is the last word.
    if (running_) show_(see(event, phaseSeconds));
    // Its end shown first, then the launcher's bar and the keep-awake let go.
    if (event.isFinal()) session_.reset();
  });
  running_ = true;
  show_({.bar = 0.0, .status = openingText(kind_), .opening = true});
  session_->start(image, disk);
}

void JobRun::stop() {
  if (!session_ || !running_) return;
  session_->stop();
  stopping_ = true;
  show_({.status = L("Stopping…")});
}

void JobRun::forgetSuspect() {
  suspect_.reset();
  suspectRegion_.reset();
}

std::optional<qint64> JobRun::speedOf(const QString& disk) const {
  const auto seen = speeds_.find(disk);
  return seen == speeds_.end() ? std::nullopt : std::optional(seen->second);
}

JobShown JobRun::see(const JobEvent& event, double phaseSeconds) {
  const JobTraits& traits = this->traits();
  JobShown shown;
  switch (event.kind) {
    case JobEvent::Kind::progress: {
      // What this stick writes a second, for the next test's estimate.
      if (event.phase == JobPhase::write && phaseSeconds >= 2 && event.done > 0)
        speeds_[disk_.id] = static_cast<qint64>(static_cast<double>(event.done) / phaseSeconds);
      const ProgressView view = progressView(kind_, event, phaseSeconds);
      shown.bar = view.fraction;
      shown.status = view.status;
      if (const auto left = timeLeft_.update(event, phaseSeconds)) shown.status += QStringLiteral(" · ") + timeLeftText(*left);
      // A step under way when Stop was pressed still reports; the words stay.
      if (stopping_) shown.status = L("Stopping…");
      return shown;
    }
    case JobEvent::Kind::failed: {
      const JobFailure failure = event.failure.value_or(JobFailure{});
      shown.status = failureText(failure);
      shown.tone = JobShown::Tone::failure;
      shown.announce = L(traits.failedTitle);
      if (traits.offersTest && failure.onStick) {
        // The stick failed: a test can say whether it is fake or failing,
        // and looks hard where it failed.
        suspect_ = disk_;
        suspectRegion_ = session_ ? session_->job().failedRegion() : std::nullopt;
        shown.offerTest = true;
      }
      break;
    }
    case JobEvent::Kind::cancelledPassword:
      shown.status = L("Nothing was written.");
      shown.hideBar = true;
      break;
    case JobEvent::Kind::finished:
      shown.bar = 1.0;
      shown.tone = JobShown::Tone::success;
      shown.announce = L(traits.doneTitle);
      break;
  }
  // The write's end says whether the image's bytes were those expected.
  if (tookDigest_) source_.writerEnded(event.kind == JobEvent::Kind::finished);
  tookDigest_ = false;
  if (event.kind == JobEvent::Kind::finished)
    shown.status = judgedBootText(event) + QStringLiteral("\u2713 ") + (event.verdict          ? verdictText(*event.verdict, followsFailedWrite_)
                                                : traits.namesChecksum ? writtenText(source_.verdict()) + mapShareText(event)
                                                                       : L(traits.done));
  if (event.kind == JobEvent::Kind::failed && shown.status.isEmpty()) shown.status = L("Something went wrong. Nothing more was written.");
  if (event.kind == JobEvent::Kind::failed || event.kind == JobEvent::Kind::finished)
    log(QStringLiteral("shown: ") + quotedDebugText(shown.status));
  shown.ended = true;
  running_ = false;
  return shown;
}

}  // namespace quorvel::app
