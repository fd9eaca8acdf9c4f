// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/Download.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace quorvel {

// An image downloading on a thread of its own, its bytes readable from
// `partPath()` as they arrive (readers find its `Arrival`); stopped and
// waited for when it goes, so no download outlives its owner.
class ImageDownload {
public:
  explicit ImageDownload(DownloadRequest request);
  ~ImageDownload();
  ImageDownload(const ImageDownload&) = delete;
  ImageDownload& operator=(const ImageDownload&) = delete;

  QString partPath() const { return request_.destination + QStringLiteral(".part"); }
  QString destination() const { return request_.destination; }
  const QUrl& url() const { return request_.url; }
  const std::shared_ptr<Arrival>& arrival() const { return request_.arrival; }
  DownloadProgress progress() const;

  void stop() { stopAsked = true; }
  // Blocks until it has ended.
  DownloadOutcome wait();
  // How it ended, once it has.
  std::optional<DownloadOutcome> outcome() const;

private:
  DownloadRequest request_;
  std::atomic<bool> stopAsked = false;
  mutable std::mutex mutex;
  DownloadProgress progress_;
  std::optional<DownloadOutcome> outcome_;
  std::unique_ptr<QThread> thread;
};

}  // namespace quorvel
