// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/Bzip2Decoders.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

// Worker threads decode queued blocks while a taker drains the oldest one, both through a deque of
// shared jobs under one mutex and one condition variable. A job goes from queued to running, then
// to done or failed; its worker appends pieces at the back and `take` copies from the front.
// `held` counts the bytes in `pieces` not yet taken and pauses the worker at the limit, while
// `frontTaken` is how far into the first piece the taker has got.
struct Bzip2Decoders::Job {
  enum class State { queued, running, done, failed };
  QByteArray bytes;
  Bzip2Block block;
  State state = State::queued;
  std::deque<QByteArray> pieces;
  qint64 held = 0;
  qsizetype frontTaken = 0;
  bool begun = false;
};

Bzip2Decoders::Bzip2Decoders(int count, qint64 heldPerBlock) : heldPerBlock(heldPerBlock) {
  for (int index = 0; index < count; ++index) workers.emplace_back([this] { work(); });
}

Bzip2Decoders::~Bzip2Decoders() {
  {
    std::lock_guard locked(lock);
    // Set under the lock so that a worker can't check its condition, miss the change and then
    // sleep through the notification.
    stopping = true;
  }
  changed.notify_all();
  workers.clear();  // joins
}

void Bzip2Decoders::add(QByteArray bytes, const Bzip2Block& block) {
  auto job = std::make_shared<Job>();
  job->bytes = std::move(bytes);
  job->block = block;
  {
    std::lock_guard locked(lock);
    jobs.push_back(std::move(job));
  }
  changed.notify_all();
}

qsizetype Bzip2Decoders::waiting() const {
  std::lock_guard locked(lock);
  return static_cast<qsizetype>(jobs.size());
}

void Bzip2Decoders::work() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock locked(lock);
      // Blocks are started in order, so the oldest is always being decoded
      // and a decoder waiting for its taker never holds the taker up.
      changed.wait(locked, [&] {
        if (stopping) return true;
        return std::any_of(jobs.begin(), jobs.end(), [](const auto& each) { return each->state == Job::State::queued; });
      });
      if (stopping) return;
      job = *std::find_if(jobs.begin(), jobs.end(), [](const auto& each) { return each->state == Job::State::queued; });
      job->state = Job::State::running;
    }
    const bool whole = decodeBzip2Block(job->bytes, job->block, [&](QByteArray&& piece) {
      std::unique_lock locked(lock);
      // Checked before the piece is added, so `held` may pass the limit by up to one piece, and a
      // piece larger than the limit still gets through.
      changed.wait(locked, [&] { return stopping || job->held < heldPerBlock; });
      if (stopping) return false;
      job->held += piece.size();
      job->pieces.push_back(std::move(piece));
      changed.notify_all();
      return true;
    });
    {
      std::lock_guard locked(lock);
      job->state = whole ? Job::State::done : Job::State::failed;
      // The job may stay queued long after decoding, so its compressed bytes are freed now.
      job->bytes = {};
    }
    changed.notify_all();
  }
}

// `capacity` must be above 0, since a count of 0 tells the caller that the block is finished. A
// failed job stays at the front, so further calls report the failure again.
Bzip2Decoders::Taken Bzip2Decoders::take(char* buffer, qint64 capacity) {
  std::unique_lock locked(lock);
  if (jobs.empty()) return {};
  const std::shared_ptr<Job> job = jobs.front();
  changed.wait(locked, [&] { return !job->pieces.empty() || job->state == Job::State::done || job->state == Job::State::failed; });
  // A failed block's content is never handed on, even the part decoded.
  if (job->state == Job::State::failed) return {0, true, job->begun};
  if (job->pieces.empty()) {
    jobs.pop_front();
    return {};
  }
  QByteArray& piece = job->pieces.front();
  const qint64 count = std::min<qint64>(capacity, piece.size() - job->frontTaken);
  std::memcpy(buffer, piece.constData() + job->frontTaken, static_cast<size_t>(count));
  job->frontTaken += count;
  job->held -= count;
  job->begun = true;
  if (job->frontTaken == piece.size()) {
    job->pieces.pop_front();
    job->frontTaken = 0;
  }
  locked.unlock();
  // Wakes a worker that waits for room in this block.
  changed.notify_all();
  return {count, false, false};
}

}  // namespace quorvel
