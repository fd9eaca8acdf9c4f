// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/JobKind.h"

#include "core/system/TextKey.h"

#include <algorithm>

namespace quorvel {

namespace {

using Figures = PhaseShow::Figures;

// Keeps the texts, phases and switches of the jobs in one constant table and answers lookups in
// it. traitsOf finds a job's entry, phaseShow picks a phase within that entry, and barFraction
// places an event's share inside the stretch of the bar that the phase covers. Both lookups fall
// back to a first entry instead of failing, so callers get a reference in any case.
const char* const erasing = N_("Erasing the USB stick…");
// The placeholders have to stay in step with Figures::bytesAndSpeed, which the table pairs with
// this text.
const char* const writing = N_("Writing… %d%% (%@ of %@, %@)");
const char* const checking = N_("Checking the USB stick… %d%%");
const char* const written = N_("Done! The USB stick was written and checked. It has been ejected — you can unplug it.");

// The writers that copy an image's files onto a fresh stick: one way to
// erase, copy and check, under their own names in the log.
JobTraits filesCopied(JobKind kind, const char* logName) {
  // Fields not named here keep the defaults of JobTraits, so these jobs can be stopped. The
  // initializers must follow the order in which the struct declares its fields.
  return {.kind = kind,
          .phases = {{JobPhase::erase, 0, 1, erasing},
                     {JobPhase::write, 0, 1, writing, Figures::bytesAndSpeed},
                     {JobPhase::verify, 0, 1, checking, Figures::percentOfPhase}},
          .opening = N_("Opening the ISO…"),
          .done = written,
          .doneTitle = N_("USB stick ready"),
          .failedTitle = N_("Writing failed"),
          .keepAwake = N_("Writing a USB stick"),
          .offersTest = true,
          .checksImage = true,
          .namesChecksum = true,
          .asksConsent = true,
          .logName = logName};
}

// Each phase of a write fills the bar on its own; the stick test's two
// passes share it.
const JobTraits table[] = {
    {.kind = JobKind::writeImage,
     .phases = {{JobPhase::write, 0, 1, writing, Figures::bytesAndSpeed},
                {JobPhase::verify, 0, 1, checking, Figures::percentOfPhase}},
     .opening = N_("Preparing the USB stick…"),
     .done = written,
     .doneTitle = N_("USB stick ready"),
     .failedTitle = N_("Writing failed"),
     .keepAwake = N_("Writing a USB stick"),
     .offersTest = true,
     .checksImage = true,
     .namesChecksum = true,
     .asksConsent = true,
     .logName = ""},
    filesCopied(JobKind::writeWindows, "windows "),
    filesCopied(JobKind::writeLive, "live "),
    {.kind = JobKind::restore,
     .phases = {{JobPhase::erase, 0, 1, erasing}},
     .opening = erasing,
     .done = N_("Done! The USB stick is ready to use."),
     .doneTitle = N_("USB stick ready"),
     .failedTitle = N_("Restoring failed"),
     .keepAwake = N_("Restoring a USB stick"),
     .canStop = false,
     .asksConsent = true,
     .logName = "restore "},
    {.kind = JobKind::test,
     .phases = {{JobPhase::write, 0, 0.5, N_("Testing the USB stick… %d%%"), Figures::percent, true},
                {JobPhase::verify, 0.5, 1, N_("Testing the USB stick… %d%%"), Figures::percent, true}},
     .opening = N_("Preparing the USB stick…"),
     .done = N_("The stick passed this test."),
     .doneTitle = N_("USB stick tested"),
     .failedTitle = N_("USB stick tested"),
     .keepAwake = N_("Testing a USB stick"),
     .asksConsent = true,
     .logName = "stick test "},
};

}  // namespace

// The reference points into the static table, so it stays valid after the call and needs no copy.
const JobTraits& traitsOf(JobKind kind) {
  for (const JobTraits& traits : table)
    if (traits.kind == kind) return traits;
  // A kind without an entry gets the first one, writeImage's, so that entry has to stay first.
  return table[0];
}

// Returns a reference into the table's own vector, found by a linear search.
const PhaseShow& phaseShow(JobKind kind, JobPhase phase) {
  const JobTraits& traits = traitsOf(kind);
  const auto found = std::find_if(traits.phases.begin(), traits.phases.end(),
                                  [phase](const PhaseShow& show) { return show.phase == phase; });
  // front() needs at least one phase, so an entry added to the table must not leave its phases
  // empty. A write phase asked of restore, for example, gives its erase phase.
  return found == traits.phases.end() ? traits.phases.front() : *found;
}

// Scales the phase's share into its stretch: halfway through the stick test's verify phase, 0.5 +
// (1 - 0.5) * 0.5 gives 0.75. Final events built by JobEvent's own functions carry no totals, so
// they give 0 and not a full bar.
double barFraction(JobKind kind, const JobEvent& event) {
  const PhaseShow& show = phaseShow(kind, event.phase);
  return show.from + (show.to - show.from) * event.share();
}

}  // namespace quorvel
