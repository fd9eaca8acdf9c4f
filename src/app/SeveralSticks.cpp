// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SeveralSticks.h"

#include "app/JobSession.h"
#include "app/Style.h"
#include "core/words/JobWords.h"
#include "core/words/Localization.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

namespace quorvel::app {

// Runs one job per stick in a single session and shows each job's progress and outcome in its own
// row. start() rebuilds the grid and hands the jobs to a JobSession, whose events come back with a
// stick's index and go to see(). There the row's watch turns the event into progress or an end.
// Disks, jobs and rows share that index, so their order must agree. The last end reports the
// totals and releases the session.
SeveralSticks::SeveralSticks(QWidget* rows, std::function<void(int, int)> ended) : rows(rows), ended(std::move(ended)) {}

// Jobs still running end on their own threads; the session shows nothing more.
SeveralSticks::~SeveralSticks() {
  if (session) session->stop();
}

void SeveralSticks::start(const WritePlan& plan, WriteJobs made) {
  auto* grid = qobject_cast<QGridLayout*>(rows->layout());
  // takeAt gives up the layout item but not its widget, so both are deleted. The old rows' label
  // and bar pointers dangle until sticks.clear() drops them.
  while (QLayoutItem* item = grid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  sticks.clear();
  finished = 0;
  shared = made.shared;
  std::vector<UsbDisk> disks(plan.disks.begin(), plan.disks.end());
  for (std::size_t index = 0; index < disks.size(); ++index) {
    // The jobs must be in the order of plan.disks, with at least one for each disk.
    const JobKind kind = made.jobs[index]->kind();
    auto row = std::make_unique<Row>(Row{disks[index], JobWatch(kind, plan.publisherIfWritten)});
    const int line = static_cast<int>(index);
    auto* name = new QLabel(diskTitle(row->disk));
    row->bar = new QProgressBar;
    row->bar->setRange(0, 1000);
    row->bar->setTextVisible(false);
    row->bar->setAccessibleName(row->disk.name);
    row->status = new QLabel(openingText(kind));
    row->status->setWordWrap(true);
    useSecondaryColor(row->status);
    grid->addWidget(name, 2 * line, 0);
    grid->addWidget(row->bar, 2 * line, 1);
    grid->addWidget(row->status, 2 * line + 1, 0, 1, 2);
    sticks.push_back(std::move(row));
  }
  rows->show();
  // Set before the session starts, so that the first end counts down from the full number.
  running = static_cast<int>(sticks.size());
  session = std::make_unique<JobSession>(std::move(made.jobs), [this](std::size_t stick, const JobEvent& event) {
    see(*sticks[stick], event);
  });
  session->start(disks);
}

void SeveralSticks::stop() {
  if (session) session->stop();
  for (const auto& row : sticks) {
    // A row that has ended keeps its outcome. The others still count down through see() when their
    // end arrives.
    if (row->ended) continue;
    row->watch.stopping();
    row->status->setText(L("Stopping…"));
  }
}

void SeveralSticks::see(Row& row, const JobEvent& event) {
  const JobWatch::Seen seen = row.watch.see(event);
  using End = JobWatch::Seen::End;
  if (seen.end == End::none) {
    // The bar has 1000 steps: a fraction of 0.25 sets it to 250.
    row.bar->setValue(static_cast<int>(seen.fraction * row.bar->maximum()));
    row.status->setText(seen.status);
    return;
  }
  row.ended = true;
  if (seen.end == End::done) {
    ++finished;
    row.bar->setValue(row.bar->maximum());
  }
  row.status->setText(seen.end == End::done ? QStringLiteral("\u2713 ") + seen.status : seen.status);
  QPalette palette = row.status->palette();
  palette.setColor(QPalette::WindowText, seen.end == End::done ? successColor : failureColor);
  row.status->setPalette(palette);
  // With three sticks, the first two ends leave 2 and 1 and return here; only the third goes on to
  // report.
  if (--running > 0) return;
  // The last end: the session (its keep-awake, the launcher's bar) let go after it is shown.
  shared.reset();
  ended(finished, static_cast<int>(sticks.size()));
  session.reset();
}

}  // namespace quorvel::app
