// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/downloads/DownloadFailure.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace quorvel {

// A file this process is still downloading: how much of it is on disk, and
// a wait for more. Its readers (the inspection, the stick's writer) open the
// file as any other and, at its current end, wait here instead of taking it
// for the image's end. Known by its path while the download owns it, so
// every reader of that file finds it without being told.
class Arrival {
public:
  // `path`: the file the bytes are written to, in order, from its start.
  static std::shared_ptr<Arrival> begin(const QString& path);
  // The arrival of the file at `path`, where one is under way.
  static std::shared_ptr<Arrival> of(const QString& path);
  ~Arrival();
  Arrival(const Arrival&) = delete;
  Arrival& operator=(const Arrival&) = delete;

  // The downloader's side. `grew`: bytes up to `have` are written and readable.
  void announce(qint64 total);
  void grew(qint64 have);
  void waiting(int retry, int retries);  // the connection dropped: which try comes next
  void ended(const QString& renamedTo);  // the whole file is there, now under that name
  void failed(DownloadFailure why);

  // The file's last bytes, fetched apart (where a container keeps its
  // index, as xz does): `offset` is where they begin in the file.
  struct Tail {
    qint64 offset = 0;
    QByteArray bytes;

    friend bool operator==(const Tail&, const Tail&) = default;
  };
  void knowTail(Tail tail);
  std::optional<Tail> tail() const;

  enum class Wait { more, end, broken };
  // Blocks until the file holds more than `offset` bytes (more), has ended
  // at or before it (end), or won't arrive (broken: `failure` says why).
  Wait waitBeyond(qint64 offset);
  // As much, for no longer than `within`: absent where nothing changed meanwhile.
  std::optional<Wait> waitBeyond(qint64 offset, std::chrono::milliseconds within);

  struct State {
    qint64 have = 0;
    std::optional<qint64> total;
    int retry = 0;  // 0 while bytes come
    int retries = 0;
    bool whole = false;
    QString renamedTo;  // where the whole file is
    std::optional<DownloadFailure> failure;

    friend bool operator==(const State&, const State&) = default;
  };
  State state() const;
  QString path() const { return path_; }
  // Where the file is now: renamed once whole.
  QString currentPath() const;

private:
  explicit Arrival(QString path) : path_(std::move(path)) {}

  const QString path_;
  mutable std::mutex mutex;
  std::condition_variable changed;
  State state_;
  std::optional<Tail> tail_;
};

}  // namespace quorvel
