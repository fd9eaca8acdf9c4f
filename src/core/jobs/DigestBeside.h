// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/RunningDigest.h"
#include "core/jobs/JobOutcome.h"
#include "core/system/ToolRunner.h"

#include <QString>

#include <atomic>
#include <optional>
#include <thread>

namespace quorvel {

// The image file's digest, taken on a thread of its own while a writer
// copies the files out of the attached image (which never reads the file's
// bytes in order): what holds a file-copy write to its publisher's digest.
class DigestBeside {
public:
  // Hashes `path` where `expected` is a digest of the file: what was copied
  // is then what was checked, even where the file matched before the write
  // (and was changed since). A stop the job hears ends the hash too, so its
  // end never waits on it.
  DigestBeside(const QString& path, const std::optional<ExpectedDigest>& expected, StopAsked stop);
  ~DigestBeside();
  DigestBeside(const DigestBeside&) = delete;
  DigestBeside& operator=(const DigestBeside&) = delete;

  // Waits for the digest: absent where it matched (or nothing was to be
  // checked), else the image's failure, or a stop in the check. Once only.
  std::optional<JobFailure> outcome();

private:
  std::optional<ExpectedDigest> expected_;
  StopAsked stopAsked_;
  std::atomic<bool> stop_{false};
  std::optional<QByteArray> digest_;
  std::jthread thread_;
};

}  // namespace quorvel
