// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/JobEvent.h"

#include <vector>

namespace quorvel {

// Every job Quorvel runs on a stick.
enum class JobKind { writeImage, writeWindows, writeLive, restore, test };

// How one phase of a job shows: the stretch of the progress bar it fills
// and its status text (an English key, looked up where it is shown).
struct PhaseShow {
  // What the status text's placeholders take.
  enum class Figures {
    none,           // the text alone
    percent,        // %d%%: of the whole bar
    percentOfPhase, // %d%%: of this phase
    bytesAndSpeed,  // %d%% (%@ of %@, %@): of this phase, bytes done, total, speed
  };

  JobPhase phase = JobPhase::write;
  double from = 0;  // the bar's fraction where the phase begins
  double to = 1;    // and where it ends
  const char* text = nullptr;
  Figures figures = Figures::none;
  bool speed = false;  // the phase's speed after the figures

  friend bool operator==(const PhaseShow&, const PhaseShow&) = default;
};

// One job's entry in the table: its phases and texts.
struct JobTraits {
  JobKind kind = JobKind::writeImage;
  std::vector<PhaseShow> phases;
  const char* opening = nullptr;        // the status before its first event
  const char* done = nullptr;           // the status of its good end
  const char* doneTitle = nullptr;      // a notification's title for a good end
  const char* failedTitle = nullptr;    // and for a failed one
  const char* keepAwake = nullptr;      // why the computer stays awake meanwhile
  bool canStop = true;                  // a Stop button: false where one tool call does it all
  bool offersTest = false;              // a failure the stick is blamed for offers a stick test
  bool checksImage = false;             // it checks the image's bytes against the publisher's digest
  bool namesChecksum = false;           // its good end names the publisher's list the image matched
  bool asksConsent = false;             // it claims the stick: the consent dialog may come first
  const char* logName = "";             // the log's prefix for its lines

  friend bool operator==(const JobTraits&, const JobTraits&) = default;
};

// The table's entry for `kind`.
const JobTraits& traitsOf(JobKind kind);

// The progress bar's fraction for a progress event of `kind`.
double barFraction(JobKind kind, const JobEvent& event);

// The entry for the phase of `event`; the first phase where the table has none.
const PhaseShow& phaseShow(JobKind kind, JobPhase phase);

}  // namespace quorvel
