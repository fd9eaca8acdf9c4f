// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/PublisherCheck.h"
#include "core/words/PublisherWords.h"
#include "core/checksums/RunningDigest.h"
#include "core/images/ImageInfo.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quorvel::app {

// The image checked against its publisher's checksum (or one the user
// pasted), off the main thread: the list beside the image and its signature,
// the image's digests, and the verdict through core's own functions. Tells
// whoever shows it each time what it has to say changes.
class SourceCheck : public QObject {
public:
  explicit SourceCheck(std::function<void()> changed);
  ~SourceCheck() override;

  // Starts on a newly chosen image: looks for its publisher's list.
  void begin(const ImageInfo& image);
  // Starts on an image at a web address, whose list (`listed`, absent where
  // the server has none) was fetched from beside it. One still downloading
  // is held to it by the write as its bytes arrive.
  // `imageSignature`: the publisher's signature over the image itself, which the write checks.
  void beginWeb(const ImageInfo& image, const std::optional<PublishedChecksum>& listed, bool arriving,
                const std::optional<ImageSignature>& imageSignature = std::nullopt);
  // Forgets the image and all that was found of it.
  void forget();
  // Compares the image with a digest the user pasted.
  void paste(const QString& text);

  // What the publisher's (or the pasted) checksum says of the image, once known.
  std::optional<PublisherVerdict> verdict() const;
  // All that is known so far, for a write's plan.
  const PublisherEvidence& evidence() const { return evidence_; }
  // The window's checksum line: checking, matches, doesn't; empty: nothing to say.
  QString text() const;
  // Whether what it found warns against writing the image: a bad
  // signature, a list that contradicts itself, a digest that differs.
  bool warns() const;
  // Looks for a publisher's list answered so far (found or not): what a test waits on.
  int lookupsAnswered() const { return lookupsAnswered_; }

  // A write that checks the image's bytes against the expected digest takes
  // over from a background hash, which stops: true when one was running.
  bool handOverToWriter();
  // The write's end: `matched`, its bytes were those expected (a file's
  // digest is then known); else, where it had taken over, the image is
  // hashed after all.
  void writerEnded(bool matched);

private:
  void lookForPublisher();
  void hash(DigestAlgorithm algorithm);
  void stopHashing();

  std::function<void()> changed_;
  std::optional<ImageInfo> image_;
  PublisherEvidence evidence_;
  bool hashing_ = false;
  DigestAlgorithm algorithm_ = DigestAlgorithm::sha256;  // being hashed
  double fraction_ = 0;
  std::shared_ptr<std::atomic<bool>> stop_;  // the running hash's
  QString note_;                             // a paste that held no digest
  bool writerTookOver_ = false;
  // Each image gets a number; a late answer about an earlier one is dropped.
  quint64 generation_ = 0;
  int lookupsAnswered_ = 0;
};



}  // namespace quorvel::app
