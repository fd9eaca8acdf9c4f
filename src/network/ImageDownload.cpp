// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/ImageDownload.h"

namespace quorvel {

// Runs one blocking download on its own thread, which shares progress and outcome under the mutex
// and watches an atomic flag for a stop.
ImageDownload::ImageDownload(DownloadRequest request) : request_(std::move(request)) {
  request_.arrival = Arrival::begin(partPath());
  request_.refusePages = true;
  thread.reset(QThread::create([this] {
    const DownloadOutcome ended = download(
        request_,
        [this](const DownloadProgress& now) {
          const std::lock_guard lock(mutex);
          progress_ = now;
        },
        [this] { return stopAsked.load(); });
    // Taken only once download() has returned, as its progress callback locks the same mutex.
    const std::lock_guard lock(mutex);
    outcome_ = ended;
  }));
  thread->start();
}

ImageDownload::~ImageDownload() {
  // Without this, the wait would last until the download ended by itself.
  stop();
  thread->wait();
}

DownloadProgress ImageDownload::progress() const {
  const std::lock_guard lock(mutex);
  return progress_;
}

DownloadOutcome ImageDownload::wait() {
  thread->wait();
  // The thread stores the outcome last, so after the wait it is set.
  return *outcome();
}

std::optional<DownloadOutcome> ImageDownload::outcome() const {
  const std::lock_guard lock(mutex);
  return outcome_;
}

}  // namespace quorvel
