// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>

namespace quorvel::platform {

// How urgent background work is: disk listings are `utility`,
// inspections and writes are `userInitiated`.
enum class Priority { utility, userInitiated };

// Runs `job` on the main thread's event loop, after what is already queued there.
void runOnMain(std::function<void()> job);

// Runs `job` on a background thread of its own. A job that blocks (a child
// process, a stuck device) never delays another job.
void runInBackground(Priority priority, std::function<void()> job);

// Runs `job` on the main thread once `delay` has passed.
void runOnMainAfter(std::chrono::milliseconds delay, std::function<void()> job);

// Waits up to `limit` for every background job to end; whether all did.
// Before the process exits: a job still running then would meet the
// application and the statics it uses already destroyed.
bool waitForBackgroundJobs(std::chrono::milliseconds limit);

}  // namespace quorvel::platform
