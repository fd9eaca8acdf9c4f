// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace quorvel::cli {

// Runs `work` on a thread of its own while the event loop turns (timers,
// Ctrl+C's watch), and returns once it has.
void runBeside(const std::function<void()>& work);

}  // namespace quorvel::cli
