// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/SharedImage.h"

#include "core/images/ImageFormats.h"
#include "core/jobs/RawWriter.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

// One writer's view of the shared image: its own position in the same stretches.
class SharedImage::Reader : public ImageStream {
public:
  // The base is built from the `shared` parameter before the member takes it by move, as bases
  // come first. Each stream then holds a share of the SharedImage, which keeps the reading
  // thread's object alive while any stream is left.
  Reader(std::shared_ptr<SharedImage> shared, int index)
      : ImageStream(shared->image->compression(), shared->image->fileSize(), shared->image->size()),
        shared(std::move(shared)), index(index) {}
  ~Reader() override { shared->letGo(index); }

  qint64 read(char* buffer, qint64 capacity) override {
    const qint64 got = shared->take(index, buffer, capacity);
    if (got < 0) failure_ = shared->image->failure();
    return got;
  }
  qint64 fileBytesRead() const override { return shared->image->fileBytesRead(); }
  bool tapFile(FileTap tap) override {
    // The reading thread copies the taps under this lock. A tap set before the stream's first read
    // hears the file from its start, as readAll waits for that first read.
    std::lock_guard held(shared->lock);
    shared->seats[static_cast<std::size_t>(index)].tap = std::move(tap);
    return true;
  }
  // The shared read passes the file's tail through the taps before it ends.
  bool drainFile() override { return true; }

private:
  std::shared_ptr<SharedImage> shared;
  const int index;
};

std::variant<std::shared_ptr<SharedImage>, ImageFailure> SharedImage::open(const QString& path, int readers) {
  OpenedImage opened = openImage(path);
  if (auto* failure = std::get_if<ImageFailure>(&opened)) return *failure;
  // The constructor is private, so make_shared can't reach it; `reader` needs the object held by a
  // shared_ptr for shared_from_this.
  return std::shared_ptr<SharedImage>(new SharedImage(std::move(std::get<std::unique_ptr<ImageStream>>(opened)), readers));
}

SharedImage::SharedImage(std::unique_ptr<ImageStream> opened, int readers)
    : image(std::move(opened)), seats(static_cast<std::size_t>(readers)) {
  // Every byte of the file, once, to every writer still reading.
  image->tapFile([this](const char* bytes, qint64 count) {
    // Copied under the lock but called without it, so a slow tap doesn't keep the writers out of
    // `take`.
    std::vector<ImageStream::FileTap> taps;
    {
      std::lock_guard held(lock);
      for (const Seat& seat : seats) {
        if (seat.attached && seat.tap) taps.push_back(seat.tap);
      }
    }
    for (const auto& tap : taps) tap(bytes, count);
  });
  // Started last, once the seats and the tap that the thread uses are in place.
  thread = std::jthread([this] { readAll(); });
}

// The flag is set under the lock so the thread can't miss it between its test and its sleep.
// `thread` is the last member, so it is destroyed, and joined, before those it still uses.
SharedImage::~SharedImage() {
  {
    std::lock_guard held(lock);
    stopping = true;
  }
  changed.notify_all();
}

std::unique_ptr<ImageStream> SharedImage::reader(int index) { return std::make_unique<Reader>(shared_from_this(), index); }

qint64 SharedImage::contentRead() const {
  std::lock_guard held(lock);
  return read;
}

void SharedImage::readAll() {
  {
    std::unique_lock held(lock);
    changed.wait(held, [this] {
      return stopping || std::all_of(seats.begin(), seats.end(), [](const Seat& seat) { return seat.asked || !seat.attached; });
    });
  }
  for (qint64 offset = 0;;) {
    {
      std::unique_lock held(lock);
      // Room for another stretch once the slowest reader still reading is past the oldest.
      bool nobody = false;  // every writer has let go: nothing more to read for
      // The test also drops what every attached reader has passed. With readers at 5 and 14 MiB
      // the stretch 0-4 goes and 4-8 stays; three held stretches leave room to read 16-20.
      changed.wait(held, [this, &nobody] {
        if (stopping) return true;
        qint64 slowest = -1;
        for (const Seat& seat : seats) {
          if (seat.attached) slowest = slowest < 0 ? seat.position : std::min(slowest, seat.position);
        }
        nobody = slowest < 0;
        while (!stretches.empty() && (nobody || stretches.front().offset + stretches.front().bytes.size() <= slowest))
          stretches.pop_front();
        return nobody || stretches.size() < static_cast<std::size_t>(window);
      });
      if (stopping || nobody) return;
    }
    // Read and decoded without the lock, so writers go on copying held stretches meanwhile.
    QByteArray bytes(stretch, Qt::Uninitialized);
    const qint64 count = readFully(*image, bytes.data(), stretch);
    // The tail goes through the taps before `ended` is set, so a writer told of the end has a tap
    // that heard the whole file. A failure here fails the read for all.
    if (count == 0 && !image->drainFile()) {
      std::lock_guard held(lock);
      failed = true;
    }
    {
      std::lock_guard held(lock);
      if (count < 0) failed = true;
      if (count > 0) {
        bytes.truncate(count);
        stretches.push_back({offset, std::move(bytes)});
        read += count;
      }
      if (count <= 0) ended = true;
    }
    changed.notify_all();
    if (count <= 0) return;
    offset += count;
  }
}

// Called with the lock held. Only a seat's first request matters: it may be the one readAll waits
// for.
void SharedImage::ask(int index) {
  Seat& seat = seats[static_cast<std::size_t>(index)];
  if (seat.asked) return;
  seat.asked = true;
  changed.notify_all();
}

qint64 SharedImage::take(int index, char* buffer, qint64 capacity) {
  std::unique_lock held(lock);
  ask(index);
  Seat& seat = seats[static_cast<std::size_t>(index)];
  for (;;) {
    // Tested again after each wake, so a release from another thread ends a waiting read.
    if (!seat.attached) return -1;
    for (const Stretch& each : stretches) {
      const qint64 end = each.offset + each.bytes.size();
      if (seat.position < each.offset || seat.position >= end) continue;
      // May be less than asked: at 3 MiB with a capacity of 4 MiB, the stretch 0-4 gives 1 MiB.
      // The copy is made under the lock, as a release meanwhile could let the stretch be dropped.
      const qint64 count = std::min(capacity, end - seat.position);
      std::memcpy(buffer, each.bytes.constData() + (seat.position - each.offset), static_cast<size_t>(count));
      seat.position += count;
      held.unlock();
      changed.notify_all();
      return count;
    }
    // Reached only when no held stretch has the next byte, so what was read before a failure is
    // still handed out first.
    if (ended) return failed ? -1 : 0;
    changed.wait(held);
  }
}

// May run twice for a seat, by `release` and then by the stream's destructor, to the same effect.
// The wake reaches both a waiting `take` and the reading thread, which no longer counts this seat
// as the slowest.
void SharedImage::letGo(int index) {
  {
    std::lock_guard held(lock);
    Seat& seat = seats[static_cast<std::size_t>(index)];
    seat.attached = false;
    seat.asked = true;
  }
  changed.notify_all();
}

}  // namespace quorvel
