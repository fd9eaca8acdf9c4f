// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/DigestBeside.h"

#include "core/checksums/FileDigest.h"

namespace quorvel {

// Hashes the image on a worker thread while the job copies; outcome() joins it and compares.
// digest_ needs no lock because the caller reads it only after that join.
DigestBeside::DigestBeside(const QString& path, const std::optional<ExpectedDigest>& expected, StopAsked stop)
    : stopAsked_(std::move(stop)) {
  if (!expected || expected->of != ExpectedDigest::Of::file) return;
  expected_ = expected;
  thread_ = std::jthread([this, path, algorithm = expected->algorithm] {
    digest_ = fileDigest(path, algorithm, [this](qint64, qint64) { return !stop_.load() && !stopAsked_(); });
  });
}

// Raised first because thread_, declared last, is then destroyed first and joined while digest_
// and stopAsked_ still exist.
DigestBeside::~DigestBeside() { stop_.store(true); }

std::optional<JobFailure> DigestBeside::outcome() {
  if (!expected_) return std::nullopt;
  if (thread_.joinable()) thread_.join();
  // A hash cut short by a stop must not be reported as an unreadable image.
  if (!digest_ && stopAsked_()) return JobFailure::of(JobFailure::Kind::stoppedInCheck);
  if (!digest_) return JobFailure::ofImage({ImageFailure::Kind::readFailed, {}});
  // A file seen to match before the write that differs now was changed meanwhile.
  if (*digest_ != expected_->digest)
    return JobFailure::of(expected_->matchedBefore ? JobFailure::Kind::imageChanged : JobFailure::Kind::imageMismatch);
  return std::nullopt;
}

}  // namespace quorvel
