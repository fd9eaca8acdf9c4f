// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/JobRun.h"
#include "core/words/EraseWords.h"

#include "app/JobSession.h"
#include "app/SourceCheck.h"
#include "core/system/Log.h"
#include "core/words/JobWords.h"
#include "core/words/Localization.h"

namespace quorvel::app {

JobRun::JobRun(SourceCheck& source, Show show) : source_(source), show_(std::move(show)) {}

JobRun::~JobRun() = default;

void JobRun::start(std::shared_ptr<StickJob> job, const UsbDisk& disk, const std::optional<PublisherVerdict>& publisherIfWritten,
                   bool holdsDigest) {
  kind_ = job->kind();
  // Started on the stick a write blamed: the test's words say so.
  const bool followsFailedWrite = blamed_ && blamed_->id == disk.id && !traits().offersTest;
  blamed_.reset();
  blamedRegion_.reset();
  disk_ = disk;
  watch_ = JobWatch(kind_, publisherIfWritten, followsFailedWrite);
  // The job checks the bytes against the publisher's digest, so what is
  // written is what was checked; a hash still running in the background
  // then has nothing left to say.
  tookDigest_ = holdsDigest && traits().checksImage;
  if (tookDigest_) source_.handOverToWriter();
  session_ = std::make_unique<JobSession>(std::vector<std::shared_ptr<StickJob>>{std::move(job)},
                                          [this](std::size_t, const JobEvent& event) {
                                            // An end already shown (pictures show theirs) is the last word.
                                            if (running_) show_(see(event));
                                            // Its end shown first, then the launcher's bar and the keep-awake let go.
                                            if (event.isFinal()) session_.reset();
                                          });
  running_ = true;
  show_({.bar = 0.0, .status = openingText(kind_), .opening = true});
  session_->start({disk});
}

void JobRun::stop() {
  if (!session_ || !running_) return;
  session_->stop();
  watch_.stopping();
  show_({.status = L("Stopping…")});
}

void JobRun::forgetBlamed() {
  blamed_.reset();
  blamedRegion_.reset();
}

std::optional<qint64> JobRun::speedOf(const QString& disk) const {
  const auto seen = speeds_.find(disk);
  return seen == speeds_.end() ? std::nullopt : std::optional(seen->second);
}

JobShown JobRun::see(const JobEvent& event) { return shown(event, watch_.see(event)); }

JobShown JobRun::see(const JobEvent& event, double phaseSeconds) { return shown(event, watch_.see(event, phaseSeconds)); }

JobShown JobRun::shown(const JobEvent& event, const JobWatch::Seen& seen) {
  const JobTraits& traits = this->traits();
  JobShown shown;
  shown.status = seen.status;
  using End = JobWatch::Seen::End;
  switch (seen.end) {
    case End::none:
      shown.bar = seen.fraction;
      if (seen.secondsLeft && !shown.status.isEmpty() && shown.status != L("Stopping…"))
        shown.status += QStringLiteral(" · ") + timeLeftText(*seen.secondsLeft);
      return shown;
    case End::failed: {
      const JobFailure failure = event.failure.value_or(JobFailure{});
      shown.tone = JobShown::Tone::failure;
      shown.announce = L(traits.failedTitle);
      if (traits.offersTest && failure.onStick) {
        // The stick failed: a test can say whether it is fake or failing,
        // and looks hard where it failed.
        blamed_ = disk_;
        blamedRegion_ = event.failedRegion;
        shown.offerTest = true;
      }
      break;
    }
    case End::passwordCancelled: shown.hideBar = true; break;
    case End::done:
      shown.bar = 1.0;
      shown.tone = JobShown::Tone::success;
      shown.announce = L(traits.doneTitle);
      shown.status = QStringLiteral("\u2713 ") + shown.status;
      break;
  }
  // The write's end says whether the image's bytes were those expected.
  if (tookDigest_) source_.writerEnded(event.kind == JobEvent::Kind::finished);
  tookDigest_ = false;
  if (seen.end != End::passwordCancelled) log(QStringLiteral("shown: ") + quotedDebugText(shown.status));
  // What this stick wrote a second, for the next test's estimate.
  if (watch_.writeSpeed()) speeds_[disk_.id] = *watch_.writeSpeed();
  shown.ended = true;
  running_ = false;
  return shown;
}

}  // namespace quorvel::app
