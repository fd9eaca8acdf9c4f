// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/downloads/Arrival.h"

#include <QFileInfo>

#include <map>

namespace quorvel {

namespace {

// Lets a download tell readers on other threads how far its file has got. `begin` enters each
// Arrival under its absolute path in a registry of weak pointers, where `of` finds it; the shared
// pointers handed out keep it alive, and the destructor clears its place. The downloader's calls
// change `state_` under the object's own mutex, and those that can end a wait then wake the
// readers blocked in `waitBeyond`.
std::mutex registryMutex;
std::map<QString, std::weak_ptr<Arrival>>& registry() {
  static std::map<QString, std::weak_ptr<Arrival>> arrivals;
  return arrivals;
}

// Relative and absolute spellings of a path give the same key. Symbolic links aren't resolved, so
// a path through a link is a different key.
QString keyOf(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

}  // namespace

std::shared_ptr<Arrival> Arrival::begin(const QString& path) {
  std::shared_ptr<Arrival> arrival(new Arrival(keyOf(path)));
  const std::lock_guard lock(registryMutex);
  registry()[arrival->path_] = arrival;
  return arrival;
}

std::shared_ptr<Arrival> Arrival::of(const QString& path) {
  const std::lock_guard lock(registryMutex);
  const auto found = registry().find(keyOf(path));
  return found == registry().end() ? nullptr : found->second.lock();
}

Arrival::~Arrival() {
  const std::lock_guard lock(registryMutex);
  const auto found = registry().find(path_);
  // A later `begin` for the same path may have put its own pointer here. That one hasn't expired,
  // so it stays.
  if (found != registry().end() && found->second.expired()) registry().erase(found);
}

void Arrival::announce(qint64 total) {
  const std::lock_guard lock(mutex);
  state_.total = total;
}

void Arrival::grew(qint64 have) {
  {
    const std::lock_guard lock(mutex);
    state_.have = have;
    state_.retry = 0;
  }
  changed.notify_all();
}

void Arrival::waiting(int retry, int retries) {
  const std::lock_guard lock(mutex);
  state_.retry = retry;
  state_.retries = retries;
}

void Arrival::ended(const QString& renamedTo) {
  {
    const std::lock_guard lock(mutex);
    state_.whole = true;
    state_.renamedTo = renamedTo;
    state_.retry = 0;
  }
  changed.notify_all();
}

void Arrival::failed(DownloadFailure why) {
  {
    const std::lock_guard lock(mutex);
    // The first failure is kept, and none is recorded once the file is whole.
    if (!state_.whole && !state_.failure) state_.failure = std::move(why);
  }
  changed.notify_all();
}

Arrival::Wait Arrival::waitBeyond(qint64 offset) {
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return state_.have > offset || state_.whole || state_.failure; });
  // Bytes on disk come before the outcome: with `have` at 100 and a failure recorded, offset 99
  // still gives more, offset 100 gives broken.
  if (state_.have > offset) return Wait::more;
  return state_.whole ? Wait::end : Wait::broken;
}

std::optional<Arrival::Wait> Arrival::waitBeyond(qint64 offset, std::chrono::milliseconds within) {
  std::unique_lock lock(mutex);
  // False only if the condition still doesn't hold when the time is up.
  if (!changed.wait_for(lock, within, [&] { return state_.have > offset || state_.whole || state_.failure; })) return std::nullopt;
  if (state_.have > offset) return Wait::more;
  return state_.whole ? Wait::end : Wait::broken;
}

void Arrival::knowTail(Tail tail) {
  const std::lock_guard lock(mutex);
  tail_ = std::move(tail);
}

std::optional<Arrival::Tail> Arrival::tail() const {
  const std::lock_guard lock(mutex);
  return tail_;
}

QString Arrival::currentPath() const {
  const std::lock_guard lock(mutex);
  return state_.renamedTo.isEmpty() ? path_ : state_.renamedTo;
}

Arrival::State Arrival::state() const {
  const std::lock_guard lock(mutex);
  return state_;
}

}  // namespace quorvel
