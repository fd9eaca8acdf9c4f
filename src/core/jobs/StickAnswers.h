// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace quorvel {

// The requests a job has made of its stick and not yet had answered: an
// open, a write, a read, a flush. A stick that leaves one so for longer
// than `bound` is taken for dead; the thread waiting on it can't be woken
// (the kernel holds it), so the job ends without it.
class StickAnswers {
public:
  // Asked on construction, answered on destruction.
  class Request {
  public:
    explicit Request(StickAnswers& answers);
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

  private:
    StickAnswers& answers;
    std::uint64_t number;
  };

  // How long the oldest request still unanswered has waited; absent when none is.
  std::optional<std::chrono::nanoseconds> longestWait() const;

  // 30 s: far past any stick's slowest write of a block, well short of a
  // person's patience. Shorter in tests (QUORVEL_STICK_ANSWER_MS).
  static std::chrono::milliseconds bound();
  static void setBound(std::chrono::milliseconds bound);

private:
  mutable std::mutex lock;
  std::map<std::uint64_t, std::chrono::steady_clock::time_point> waiting;
  std::uint64_t next = 0;
};

}  // namespace quorvel
