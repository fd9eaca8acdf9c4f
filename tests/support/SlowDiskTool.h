// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordingScript.h"
#include "ScopedLocations.h"

#include <QList>

namespace quorvel::fakes {

// A stand-in disk tool that takes `seconds` a run and knows one 16 GB stick,
// disk4, on a system whose only path is "/". It notes how many of its runs
// were under way as each one started. Installed while it lives.
class SlowDiskTool : public RecordingScript {
public:
  explicit SlowDiskTool(double seconds);
  QList<int> runsAtOnce() const;

private:
  ScopedLocations installed_;
};

}  // namespace quorvel::fakes
