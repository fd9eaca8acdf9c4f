// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/PublisherCheck.h"
#include "core/jobs/JobEvent.h"
#include "core/jobs/JobKind.h"
#include "core/jobs/TimeLeft.h"

#include <QElapsedTimer>
#include <QString>

#include <optional>

namespace quorvel {

// What a job's end says, whoever shows it. `publisher`: what the image's
// publisher will have vouched for if the write finishes (named then);
// `afterFailedWrite`: a stick test of a stick a write blamed.
QString endText(JobKind kind, const JobEvent& end, const std::optional<PublisherVerdict>& publisher = std::nullopt,
                bool afterFailedWrite = false);

// One job followed as a person watches it, in the window's rows and on the
// command line alike: each phase timed from its first event, the speed and
// time left, "Stopping…" once a stop was asked, and the end in words.
class JobWatch {
public:
  explicit JobWatch(JobKind kind, std::optional<PublisherVerdict> publisher = std::nullopt, bool afterFailedWrite = false);

  struct Seen {
    enum class End { none, done, failed, passwordCancelled };
    End end = End::none;
    double fraction = 0;  // of the bar; 1 once done
    QString status;       // the phase's words and figures, or the end's words
    std::optional<double> secondsLeft;
    double phaseSeconds = 0;

    friend bool operator==(const Seen&, const Seen&) = default;
  };

  // `event` as it arrives now.
  Seen see(const JobEvent& event);
  // As though its phase had run `phaseSeconds`: for pictures of the window.
  Seen see(const JobEvent& event, double phaseSeconds);
  // A stop was asked: its progress reads so until its end.
  void stopping() { stopping_ = true; }
  JobKind kind() const { return kind_; }
  // The stick's write speed in bytes a second, once a write phase has run a while.
  std::optional<qint64> writeSpeed() const { return writeSpeed_; }

private:
  JobKind kind_;
  std::optional<PublisherVerdict> publisher_;
  bool afterFailedWrite_ = false;
  bool stopping_ = false;
  std::optional<JobPhase> phase_;
  QElapsedTimer phaseClock_;
  TimeLeft timeLeft_;
  std::optional<qint64> writeSpeed_;
};

}  // namespace quorvel
