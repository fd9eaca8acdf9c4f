// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ImageStream.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace quorvel {

// One read of an image for several sticks: the file is read and
// decompressed once, on a thread of its own, and each writer's stream takes
// the same stretches in turn. The slowest writer paces the read; the
// stretches between the slowest and the fastest are held, at most `window`
// of them of 4 MiB, whatever the image's size and however many sticks.
// Reading starts once every writer has asked for its first bytes (or let
// go of its stream), so each one's file tap hears the whole file.
class SharedImage : public std::enable_shared_from_this<SharedImage> {
public:
  static constexpr qint64 stretch = 4 * 1024 * 1024;
  static constexpr int window = 4;

  static std::variant<std::shared_ptr<SharedImage>, ImageFailure> open(const QString& path, int readers);
  ~SharedImage();
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  // The stream for reader `index` (0 to readers - 1), once each. Letting go
  // of it lets the others go on without it.
  std::unique_ptr<ImageStream> reader(int index);
  // Bytes of the image's content read from the file and decoded, once for all.
  qint64 contentRead() const;
  // Reader `index` is let go from any thread (its stick stopped answering):
  // the others go on without it, and its stream reads no more.
  void release(int index) { letGo(index); }

private:
  class Reader;
  struct Seat {
    qint64 position = 0;
    bool asked = false;     // it has asked for bytes (or let go)
    bool attached = true;
    ImageStream::FileTap tap;
  };
  struct Stretch {
    qint64 offset = 0;
    QByteArray bytes;
  };

  SharedImage(std::unique_ptr<ImageStream> image, int readers);
  void readAll();
  // What reader `index` gets next: bytes copied, 0 at the end, -1 on a failure.
  qint64 take(int index, char* buffer, qint64 capacity);
  void letGo(int index);
  void ask(int index);

  std::unique_ptr<ImageStream> image;
  mutable std::mutex lock;
  std::condition_variable changed;
  std::vector<Seat> seats;
  std::deque<Stretch> stretches;
  bool ended = false;
  bool failed = false;
  bool stopping = false;
  qint64 read = 0;
  std::jthread thread;
};

}  // namespace quorvel
