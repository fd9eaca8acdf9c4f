// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/SignatureBeside.h"

#include "core/downloads/Arrival.h"
#include "core/system/AlignedBuffer.h"

#include <QFile>

namespace quorvel {

namespace {

constexpr qint64 chunk = 4 * 1024 * 1024;

}  // namespace

SignatureBeside::SignatureBeside(const QString& path, const std::optional<ImageSignature>& signature, StopAsked stop)
    : stopAsked_(std::move(stop)) {
  if (!signature) return;
  checking_ = true;
  thread_ = std::jthread([this, path, signature = *signature] { check(path, signature); });
}

SignatureBeside::~SignatureBeside() { stop_.store(true); }

void SignatureBeside::check(const QString& path, const ImageSignature& signature) {
  const auto stopped = [this] { return stop_.load() || stopAsked_(); };
  ImageSignatureCheck tool(signature);
  const std::shared_ptr<Arrival> arrival = Arrival::of(path);
  // Renamed once whole: opened under its new name.
  QFile file(arrival ? arrival->currentPath() : path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    outcome_ = JobFailure::ofImage({ImageFailure::Kind::readFailed, {}});
    return;
  }
  AlignedBuffer buffer(chunk);
  bool whole = false;
  for (;;) {
    if (stopped()) {
      outcome_ = JobFailure::of(JobFailure::Kind::stoppedInCheck);
      return;
    }
    const qint64 got = file.read(static_cast<char*>(buffer.data()), chunk);
    if (got < 0) {
      outcome_ = JobFailure::ofImage({ImageFailure::Kind::readFailed, {}});
      return;
    }
    if (got > 0) {
      // The tool gave up early (a signature it can't read): its verdict says why.
      if (!tool.add(QByteArrayView(static_cast<const char*>(buffer.data()), got))) break;
      continue;
    }
    // At the file's end: a download's next bytes, waited for a little at a time so a stop is heard.
    if (!arrival) {
      whole = true;
      break;
    }
    const std::optional<Arrival::Wait> wait = arrival->waitBeyond(file.pos(), std::chrono::milliseconds(100));
    if (!wait || *wait == Arrival::Wait::more) continue;
    if (*wait == Arrival::Wait::broken) {
      outcome_ = JobFailure::ofImage({.kind = ImageFailure::Kind::notDownloaded, .download = arrival->state().failure});
      return;
    }
    // Ended: bytes written just before the end was said are read on the next turn, then 0 again.
    if (file.pos() >= arrival->state().have) {
      whole = true;
      break;
    }
  }
  const SignatureVerdict verdict = tool.finish(whole);
  if (verdict.kind == SignatureVerdict::Kind::good || verdict.kind == SignatureVerdict::Kind::expiredKey) outcome_ = verdict;
  else {
    JobFailure failure = JobFailure::of(JobFailure::Kind::imageNotSigned);
    failure.detail = toText(verdict.kind);
    outcome_ = failure;
  }
}

std::optional<SignatureBeside::Outcome> SignatureBeside::outcome() {
  if (!checking_) return std::nullopt;
  if (thread_.joinable()) thread_.join();
  return outcome_;
}

}  // namespace quorvel
