// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/RunningDigest.h"
#include "core/disks/UsbDisk.h"
#include "core/images/ImageInfo.h"
#include "core/jobs/StickJob.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QWidget;

namespace quorvel::app {

// One image written to several sticks at once from the window: read once
// for all of them, each stick its own job and its own row (its name, a bar,
// its status), each outcome shown in its row.
class SeveralSticks {
public:
  using MakeWriter = std::function<std::shared_ptr<StickJob>(const ImageInfo& image)>;
  // `rows`: the window's place for the sticks' rows, emptied and filled here.
  // `ended`: once every stick's job has ended, with how many finished.
  SeveralSticks(QWidget* rows, std::function<void(int finished, int all)> ended);
  ~SeveralSticks();
  SeveralSticks(const SeveralSticks&) = delete;
  SeveralSticks& operator=(const SeveralSticks&) = delete;

  void start(const ImageInfo& image, const QList<UsbDisk>& disks, const MakeWriter& writerFor,
             const std::optional<ExpectedDigest>& expected);
  // Every stick's job asked to stop; each row then says how far it got.
  void stop();
  bool isRunning() const { return running > 0; }

private:
  struct Row {
    UsbDisk disk;
    std::shared_ptr<StickJob> job;
    QLabel* status = nullptr;
    QProgressBar* bar = nullptr;
    QElapsedTimer phaseClock;
    std::optional<JobPhase> phase;
    bool stopping = false;  // asked to stop: its progress says so until it ends
    bool ended = false;
  };
  void see(Row& row, const JobEvent& event);

  QPointer<QWidget> rows;
  std::function<void(int, int)> ended;
  std::vector<std::unique_ptr<Row>> sticks;
  // Events queued for the main thread may arrive after the window closed.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  int running = 0;
  int finished = 0;
};

}  // namespace quorvel::app
