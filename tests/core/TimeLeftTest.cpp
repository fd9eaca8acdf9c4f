// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/JobWords.h"
#include "core/words/Localization.h"
#include "core/jobs/TimeLeft.h"

#include "Translated.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace quorvel;

namespace {

constexpr qint64 MB = 1'000'000;

// One event for the estimator and the words expected after it. A fileTotal above 0 makes it a
// progressReading event, and total is then left unused, so a row with an unknown total needs both
// file fields.
struct Step {
  JobPhase phase;
  qint64 done;
  qint64 total;
  // Counted from the start of the phase, not of the write: in the first sequence the check's 100
  // MB comes at 2 after the write reached 300.
  double seconds;
  const char* shown;  // nullptr: no estimate
  qint64 fileDone = 0;   // a total no one knows: the share of the file read instead
  qint64 fileTotal = 0;
};

}  // namespace

// Progress sequences as a write sends them, and what the status line adds.
TEST(TimeLeft, EstimatesFromTheRunningPhaseAndTheCheckAfterIt) {
  const fakes::Translated english(QLocale::English);
  // The slow stick, worked out: 100 MB in 100 s is 1 MB/s, so 63,900 s of writing and 64,000 s of
  // checking make about 35.5 hours, shown as 36.
  const struct {
    const char* what;
    std::vector<Step> steps;
  } sequences[] = {
      {"a raw write at 10 MB/s: its rest, then the check of it all",
       {{JobPhase::write, 10 * MB, 6000 * MB, 1, nullptr},          // first seconds: nothing yet
        {JobPhase::write, 50 * MB, 6000 * MB, 5, "about 20 minutes left"},  // 595 s + 600 s
        {JobPhase::write, 3000 * MB, 6000 * MB, 300, "about 19 minutes left"},  // smoothed toward 15
        {JobPhase::verify, 100 * MB, 6000 * MB, 2, nullptr},        // a new phase settles first
        {JobPhase::verify, 1000 * MB, 6000 * MB, 50, "about 4 minutes left"}}},
      {"the last of a check", {{JobPhase::verify, 5950 * MB, 6000 * MB, 119, "less than a minute left"}}},
      {"a slow stick", {{JobPhase::write, 100 * MB, 64000 * MB, 100, "about 36 hours left"}}},
      {"erasing, or no total", {{JobPhase::erase, 0, 100, 30, nullptr}, {JobPhase::write, 5 * MB, 0, 30, nullptr}}},
      {"a bzip2 write, a quarter of its file read in a minute: three more, then the check of it all",
       {{JobPhase::write, 300 * MB, 0, 60, "about 7 minutes left", 25 * MB, 100 * MB}}},
  };
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(sequence.what);
    // One estimator serves a whole sequence, since each answer leans on the steps before it; a
    // fresh one per step would show 15 minutes where 19 are expected. Sequences must not share
    // one.
    TimeLeft estimate;
    for (const Step& step : sequence.steps) {
      // The bzip2 row: a quarter of the file gave 300 MB in 60 s, so the whole is about 1200 MB at
      // 5 MB/s. That leaves 180 s of writing and 240 s of checking, 7 minutes.
      const JobEvent event = step.fileTotal > 0 ? JobEvent::progressReading(step.phase, step.done, step.fileDone, step.fileTotal)
                                                : JobEvent::progress(step.phase, step.done, step.total);
      const auto left = estimate.update(event, step.seconds);
      // Both sides become optionals, so a missing estimate matches only a row whose text is
      // nullptr.
      EXPECT_EQ(left ? std::optional(timeLeftText(*left)) : std::nullopt,
                step.shown ? std::optional(QString(step.shown)) : std::nullopt)
          << step.done << " after " << step.seconds << " s";
    }
  }
}

// Arabic has its own forms for one and for two, so 60, 120 and 240 s need three different wordings
// there, and a translation with a single plural form fails.
TEST(TimeLeft, InEachLanguage) {
  const struct {
    QLocale::Language language;
    std::vector<std::pair<double, const char*>> cases;
  } languages[] = {
      {QLocale::English, {{30, "less than a minute left"}, {60, "about 1 minute left"}, {7200, "about 2 hours left"}}},
      {QLocale::German, {{30, "noch knapp eine Minute"}, {240, "noch etwa 4 Minuten"}, {3600 * 5, "noch etwa 5 Stunden"}}},
      {QLocale::Arabic, {{60, "يتبقى نحو دقيقة واحدة"}, {120, "يتبقى نحو دقيقتين"}, {240, "يتبقى نحو 4 دقائق"}}},
  };
  for (const auto& language : languages) {
    const fakes::Translated translated(language.language);
    for (const auto& [seconds, expected] : language.cases)
      EXPECT_EQ(timeLeftText(seconds), QString::fromUtf8(expected)) << seconds;
  }
}
