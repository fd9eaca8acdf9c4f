// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/StickAnswers.h"

#include <QtGlobal>

#include <atomic>

namespace quorvel {

namespace {

// Tests of whole programs shorten it through the environment.
std::atomic<std::chrono::milliseconds::rep> boundMilliseconds{
    qEnvironmentVariableIntValue("QUORVEL_STICK_ANSWER_MS") > 0 ? qEnvironmentVariableIntValue("QUORVEL_STICK_ANSWER_MS") : 30'000};

}  // namespace

StickAnswers::Request::Request(StickAnswers& answers) : answers(answers) {
  std::lock_guard guard(answers.lock);
  number = answers.next++;
  answers.waiting.emplace(number, std::chrono::steady_clock::now());
}

StickAnswers::Request::~Request() {
  std::lock_guard guard(answers.lock);
  answers.waiting.erase(number);
}

std::optional<std::chrono::nanoseconds> StickAnswers::longestWait() const {
  std::lock_guard guard(lock);
  if (waiting.empty()) return std::nullopt;
  // Numbers rise with time: the first is the oldest.
  return std::chrono::steady_clock::now() - waiting.begin()->second;
}

std::chrono::milliseconds StickAnswers::bound() { return std::chrono::milliseconds(boundMilliseconds.load()); }

void StickAnswers::setBound(std::chrono::milliseconds bound) { boundMilliseconds.store(bound.count()); }

}  // namespace quorvel
