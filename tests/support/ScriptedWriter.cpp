// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedWriter.h"

namespace quorvel::fakes {

ScriptedWriter::ScriptedWriter(QList<JobEvent> progress) : progress_(std::move(progress)) {}

ScriptedWriter::ScriptedWriter(Script script) : script_(std::move(script)) {}

void ScriptedWriter::end(const JobEvent& final) {
  std::lock_guard held(endLock_);
  final_ = final;
  ended_.notify_all();
}

JobEvent ScriptedWriter::run(const UsbDisk&, const Send& send) {
  if (script_) return script_(send, [this] { return isCancelled(); });
  for (const JobEvent& event : progress_) send(event);
  std::unique_lock held(endLock_);
  // A stop is noted but, like a writer in the middle of a block, not obeyed
  // at once: the test decides how the job ends.
  ended_.wait(held, [this] { return final_.has_value(); });
  return *final_;
}

}  // namespace quorvel::fakes
