// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/JobKind.h"
#include "core/words/JobWatch.h"
#include "core/words/JobWords.h"
#include "core/words/Localization.h"
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <QSet>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// A job's end with a failure of every kind, with the data its words take.
QList<JobEvent> everyFailure() {
  QList<JobEvent> failures;
  for (int kind = 0; kind <= static_cast<int>(JobFailure::Kind::stickTest); ++kind) {
    JobFailure failure = JobFailure::of(static_cast<JobFailure::Kind>(kind), "sources/boot.wim");
    failure.image = ImageFailure{ImageFailure::Kind::damaged, "xz data is corrupt"};
    failure.offset = 12 * 1024 * 1024;
    failure.size = 3'000'000'000;
    failure.error = 5;
    std::optional<StickVerdict> verdict;
    if (failure.kind == JobFailure::Kind::stickTest)
      verdict = StickVerdict{.kind = StickVerdict::Kind::fake, .realCapacity = 8'000'000'000, .claimedSize = 64'000'000'000};
    failures << JobEvent::failed(failure, verdict);
  }
  return failures;
}

}  // namespace

// Every outcome a job can end with has words of its own, in every language
// shipped, and a name of its own in the log.
TEST(JobWords, EveryFailureHasItsOwnWordsAndLogName) {
  const QString fallback = failureText(JobFailure{});
  auto locations = platform::productionLocations();
  locations.translations = QUORVEL_STAGE_SHARE;
  platform::installLocations(locations);
  const auto untranslated = [] {
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
  };
  for (const char* language : {"en", "de", "ar"}) {
    SCOPED_TRACE(language);
    untranslated();
    installTranslation(QLocale(QString::fromLatin1(language)));
    QSet<QString> logNames;
    for (const JobEvent& end : everyFailure()) {
      const JobFailure& failure = *end.failure;
      const QString text = endText(JobKind::writeImage, end);
      EXPECT_FALSE(text.isEmpty()) << toText(failure.kind).toStdString();
      if (failure.kind != JobFailure::Kind::unknown) {
        EXPECT_NE(text, endText(JobKind::writeImage, JobEvent::failed(JobFailure{}))) << toText(failure.kind).toStdString();
      }
      logNames.insert(toText(failure.kind));
    }
    EXPECT_EQ(logNames.size(), everyFailure().size());
    // The language's own words, not English passed through.
    if (QString(language) != "en") {
      EXPECT_NE(failureText(JobFailure::of(JobFailure::Kind::stickGone)), "The USB stick is gone.");
    }
  }
  untranslated();
  platform::installLocations(platform::productionLocations());
  EXPECT_EQ(fallback, "Something went wrong. Nothing more was written.");
  // An ISO's words, or a disk image's, as the failure says.
  JobFailure empty = JobFailure::of(JobFailure::Kind::imageEmpty);
  EXPECT_EQ(failureText(empty), "The ISO file is empty.");
  empty.diskImage = true;
  EXPECT_EQ(failureText(empty), "The image file is empty.");
}

// The job table: each job's phases lie within the bar, in order, and every
// text a job shows is there.
TEST(JobWords, EveryJobHasItsPhasesAndTexts) {
  for (const JobKind kind : {JobKind::writeImage, JobKind::writeWindows, JobKind::writeLive, JobKind::restore, JobKind::test}) {
    const JobTraits& traits = traitsOf(kind);
    EXPECT_EQ(traits.kind, kind);
    ASSERT_FALSE(traits.phases.empty());
    for (const PhaseShow& show : traits.phases) {
      EXPECT_TRUE(0 <= show.from && show.from <= show.to && show.to <= 1);
      EXPECT_NE(show.text, nullptr);
      EXPECT_EQ(barFraction(kind, JobEvent::progress(show.phase, 1, 1)), show.to);
    }
    for (const char* text : {traits.opening, traits.done, traits.doneTitle, traits.failedTitle, traits.keepAwake})
      EXPECT_TRUE(text && *text);
  }
  EXPECT_NE(L(traitsOf(JobKind::restore).keepAwake), L(traitsOf(JobKind::writeImage).keepAwake));
  EXPECT_NE(L(traitsOf(JobKind::test).failedTitle), L(traitsOf(JobKind::writeImage).failedTitle));
}
