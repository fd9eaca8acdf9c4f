// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/DigestBeside.h"

#include "core/checksums/FileDigest.h"

namespace quorvel {

DigestBeside::DigestBeside(const QString& path, const std::optional<ExpectedDigest>& expected, StopAsked stop)
    : stopAsked_(std::move(stop)) {
  if (!expected || expected->of != ExpectedDigest::Of::file || expected->matchedBefore) return;
  expected_ = expected;
  thread_ = std::jthread([this, path, algorithm = expected->algorithm] {
    digest_ = fileDigest(path, algorithm, [this](qint64, qint64) { return !stop_.load() && !stopAsked_(); });
  });
}

DigestBeside::~DigestBeside() { stop_.store(true); }

std::optional<JobFailure> DigestBeside::outcome() {
  if (!expected_) return std::nullopt;
  if (thread_.joinable()) thread_.join();
  if (!digest_ && stopAsked_()) return JobFailure::of(JobFailure::Kind::stoppedInCheck);
  if (!digest_) return JobFailure::ofImage({ImageFailure::Kind::readFailed, {}});
  if (*digest_ != expected_->digest) return JobFailure::of(JobFailure::Kind::imageMismatch);
  return std::nullopt;
}

}  // namespace quorvel
