// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SeveralSticks.h"
#include "core/words/EraseWords.h"

#include "app/JobRun.h"
#include "app/Style.h"
#include "core/jobs/SharedImage.h"
#include "core/words/JobWords.h"
#include "core/words/Localization.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

namespace quorvel::app {

SeveralSticks::SeveralSticks(QWidget* rows, std::function<void(int, int)> ended) : rows(rows), ended(std::move(ended)) {}

SeveralSticks::~SeveralSticks() {
  // Jobs still running end on their own threads; their events are dropped.
  *alive = false;
  for (const auto& row : sticks) row->job->cancel();
}

void SeveralSticks::start(const ImageInfo& image, const QList<UsbDisk>& disks, const MakeWriter& writerFor,
                          const std::optional<ExpectedDigest>& expected) {
  auto* grid = qobject_cast<QGridLayout*>(rows->layout());
  while (QLayoutItem* item = grid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  sticks.clear();
  finished = 0;
  std::vector<std::shared_ptr<StickJob>> jobs;
  for (qsizetype index = 0; index < disks.size(); ++index) jobs.push_back(writerFor(image));
  // One read for every stick a raw writer writes; where the image won't
  // open, each job says so itself.
  (void)shareOneRead(image.url.toLocalFile(), jobs);
  for (const UsbDisk& disk : disks) {
    auto row = std::make_unique<Row>();
    row->disk = disk;
    row->job = jobs[sticks.size()];
    if (expected) row->job->expectDigest(*expected);
    row->job->setConsentPrompt(consentPrompt(disk));
    const int line = static_cast<int>(sticks.size());
    auto* name = new QLabel(diskTitle(disk));
    row->bar = new QProgressBar;
    row->bar->setRange(0, 1000);
    row->bar->setTextVisible(false);
    row->bar->setAccessibleName(disk.name);
    row->status = new QLabel(openingText(row->job->kind()));
    row->status->setWordWrap(true);
    useSecondaryColor(row->status);
    grid->addWidget(name, 2 * line, 0);
    grid->addWidget(row->bar, 2 * line, 1);
    grid->addWidget(row->status, 2 * line + 1, 0, 1, 2);
    sticks.push_back(std::move(row));
  }
  rows->show();
  running = static_cast<int>(sticks.size());
  for (const auto& row : sticks) {
    row->job->start(image.url, row->disk, [this, alive = alive, stick = row.get()](const JobEvent& event) {
      if (*alive) see(*stick, event);
    });
  }
}

void SeveralSticks::stop() {
  for (const auto& row : sticks) {
    row->job->cancel();
    if (!row->ended) {
      row->stopping = true;
      row->status->setText(L("Stopping…"));
    }
  }
}

void SeveralSticks::see(Row& row, const JobEvent& event) {
  const JobKind kind = row.job->kind();
  if (!event.isFinal()) {
    if (row.phase != event.phase) {
      row.phase = event.phase;
      row.phaseClock.start();
    }
    const ProgressView view = progressView(kind, event, static_cast<double>(row.phaseClock.elapsed()) / 1000.0);
    row.bar->setValue(static_cast<int>(view.fraction * row.bar->maximum()));
    row.status->setText(row.stopping ? L("Stopping…") : view.status);
    return;
  }
  row.ended = true;
  QString words;
  if (event.kind == JobEvent::Kind::finished) {
    ++finished;
    row.bar->setValue(row.bar->maximum());
    words = judgedBootText(event) + QStringLiteral("\u2713 ") + L(traitsOf(kind).done) + mapShareText(event);
  } else if (event.kind == JobEvent::Kind::cancelledPassword) {
    words = L("Nothing was written: the password was cancelled.");
  } else {
    words = failureText(event.failure.value_or(JobFailure{}));
  }
  row.status->setText(words);
  QPalette palette = row.status->palette();
  palette.setColor(QPalette::WindowText, event.kind == JobEvent::Kind::finished ? successColor : failureColor);
  row.status->setPalette(palette);
  if (--running == 0) ended(finished, static_cast<int>(sticks.size()));
}

}  // namespace quorvel::app
