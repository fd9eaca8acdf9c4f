// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/ImageSignatureCheck.h"
#include "core/jobs/JobOutcome.h"
#include "core/system/ToolRunner.h"

#include <QString>

#include <atomic>
#include <optional>
#include <thread>
#include <variant>

namespace quorvel {

// The publisher's signature over the image file, checked on a thread of its
// own while a writer writes the stick: the file read from its start as its
// bytes arrive (a download's are waited for), given to the signature tool.
// The write's end waits for the verdict, so a stick is called good only once
// its image is known to be what its publisher signed.
class SignatureBeside {
public:
  // Nothing to check where `signature` is absent. A stop the job hears ends it too.
  SignatureBeside(const QString& path, const std::optional<ImageSignature>& signature, StopAsked stop);
  ~SignatureBeside();
  SignatureBeside(const SignatureBeside&) = delete;
  SignatureBeside& operator=(const SignatureBeside&) = delete;

  // Waits for the verdict: absent where nothing was to be checked; a good
  // verdict by a pinned key; or the failure that ends the write. Once only.
  using Outcome = std::variant<SignatureVerdict, JobFailure>;
  std::optional<Outcome> outcome();

private:
  void check(const QString& path, const ImageSignature& signature);

  StopAsked stopAsked_;
  std::atomic<bool> stop_{false};
  bool checking_ = false;
  std::optional<Outcome> outcome_;
  std::jthread thread_;
};

}  // namespace quorvel
