// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/system/ToolRunner.h"

#include "platform/ChildProcess.h"

#include <QElapsedTimer>

#include <csignal>
#include <memory>

namespace quorvel {

namespace {

// How often a running step asks whether to stop, and how long an ended one
// gets for each of SIGTERM and SIGKILL.
constexpr int askEvery = 50;
constexpr int grace = 2000;

// Ends a stopped tool's whole group: asked, then killed; a child that not
// even SIGKILL ends within the grace is left to a reaper.
ToolOutput endStopped(const std::shared_ptr<platform::ChildProcess>& process, QByteArray data) {
  process->signalGroup(SIGTERM);
  bool ended = process->endedWithin(grace);
  // Whatever of its group outlived it or ignored the request goes too.
  process->signalGroup(SIGKILL);
  if (!ended) ended = process->endedWithin(grace);
  if (!ended) {
    platform::ChildProcess::abandon(process);
    return ToolOutput{-1, data, true};
  }
  return ToolOutput{process->wait(), data, true};
}

}  // namespace

ToolOutput runTool(const QString& path, const QStringList& arguments) {
  // One pipe for both streams keeps their bytes in the order written;
  // standard input is inherited.
  const auto process = platform::ChildProcess::start(path, arguments);
  if (!process) return ToolOutput{-1, {}};
  QByteArray data;
  // Drained while it runs, so a child writing more than a pipe holds never stalls.
  for (QByteArray chunk = process->readChunk(); !chunk.isEmpty(); chunk = process->readChunk()) data += chunk;
  return ToolOutput{process->wait(), data};
}

ToolOutput runTool(const QString& path, const QStringList& arguments, const StopAsked& stop) {
  if (stop && stop()) return ToolOutput{-1, {}, true};
  // A group of its own, so that a stop reaches what the tool started (a
  // formatter, a partitioner) and not only the tool.
  const auto process = platform::ChildProcess::start(path, arguments, {.ownGroup = true});
  if (!process) return ToolOutput{-1, {}};
  QByteArray data;
  bool outputEnded = false;
  for (;;) {
    if (stop && stop()) return endStopped(process, data);
    if (!outputEnded) {
      if (const std::optional<QByteArray> chunk = process->readChunkWithin(askEvery)) {
        outputEnded = chunk->isEmpty();
        data += *chunk;
      }
    } else if (process->endedWithin(askEvery)) {
      return ToolOutput{process->wait(), data};
    }
  }
}

StopAsked afterGrace(StopAsked stop, std::chrono::milliseconds grace) {
  auto since = std::make_shared<QElapsedTimer>();
  return [stop = std::move(stop), grace, since] {
    if (!stop || !stop()) return false;
    if (!since->isValid()) since->start();
    return since->elapsed() >= grace.count();
  };
}

}  // namespace quorvel
