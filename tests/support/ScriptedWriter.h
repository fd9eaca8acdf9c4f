// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/StickWriter.h"

#include <QList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace quorvel::fakes {

// A writer that touches no disk: its job sends the progress events it was
// given, then waits until the test ends it (or a stop does), so that the
// window shows a write that lasts exactly as long as the test wants.
class ScriptedWriter : public StickWriter {
public:
  // The job's own body instead, for writers that send as they go.
  using Script = std::function<WriterEvent(const Send& send, const std::function<bool()>& stopped)>;

  explicit ScriptedWriter(QList<WriterEvent> progress = {});
  explicit ScriptedWriter(Script script);

  // Ends a waiting job with `final`.
  void end(const WriterEvent& final);

protected:
  WriterEvent run(const QUrl& image, const UsbDisk& disk, const Send& send) override;
  QString logPrefix() const override { return QStringLiteral("scripted "); }

private:
  QList<WriterEvent> progress_;
  Script script_;
  std::mutex endLock_;
  std::condition_variable ended_;
  std::optional<WriterEvent> final_;
};

}  // namespace quorvel::fakes
