// SPDX-License-Identifier: GPL-3.0-or-later
// The image checked against its publisher's checksum (or a pasted one) in
// the background, and what the window says of it.
#include "app/SourceCheck.h"

#include "core/checksums/FileDigest.h"
#include "core/words/Localization.h"
#include "core/words/PublisherWords.h"
#include "platform/Queues.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>

namespace quorvel::app {

// Finds the checksum an image should have, reads the image's digest in the background, and turns
// both into a verdict and a line of text. begin() looks for a list on disk, beginWeb() is given
// one, and paste() supplies a digest by hand; each may lead to hash(). Background work carries
// copies and returns to the main thread before touching members. There a stop flag for each hash
// and a generation number for each image drop late answers. A write can take over a running hash
// through handOverToWriter(), and must then be followed by writerEnded().
SourceCheck::SourceCheck(std::function<void()> changed) : changed_(std::move(changed)) {}

SourceCheck::~SourceCheck() { stopHashing(); }

void SourceCheck::begin(const ImageInfo& image) {
  forget();
  image_ = image;
  evidence_.compressed = image.compression != Compression::none;
  lookForPublisher();
}

void SourceCheck::beginWeb(const ImageInfo& image, const std::optional<PublishedChecksum>& listed, bool arriving,
                           const std::optional<ImageSignature>& imageSignature) {
  forget();
  image_ = image;
  evidence_.compressed = image.compression != Compression::none;
  evidence_.published = listed;
  evidence_.imageSignature = imageSignature;
  // The list came with the call, so this counts as an answered lookup without a search.
  ++lookupsAnswered_;
  // A list its signature disowns is said as such, whatever the bytes.
  const auto known = evidence_.verdict();
  if (!listed) note_ = L("No checksum list was found beside the image on the server: nothing shows it is the publisher's.");
  else if (known && disowns(*known)) {
  } else if (arriving) note_ = fill(L("Checked against %@ as it downloads."), {QFileInfo(listed->path).fileName()});
  else if (const auto needed = evidence_.algorithmNeeded()) hash(*needed);
  changed_();
}

void SourceCheck::forget() {
  stopHashing();
  // A lookup has no stop flag; raising the number is what makes its late answer stale.
  ++generation_;
  image_.reset();
  evidence_ = {};
  fraction_ = 0;
  note_.clear();
  writerTookOver_ = false;
  changed_();
}

std::optional<PublisherVerdict> SourceCheck::verdict() const { return evidence_.verdict(); }

QString SourceCheck::text() const {
  if (!note_.isEmpty()) return note_;  // until the next paste or pick
  if (const auto known = verdict()) return publisherText(*known);
  if (!hashing_) return {};
  const QString percent = QString::number(static_cast<int>(fraction_ * 100));
  // Without a paste, the list must be present here. A failed paste may remove the pasted digest
  // while a hash runs, but it also sets note_, which returns earlier.
  return evidence_.pasted ? fill(L("Checking against the pasted checksum… %d%%"), {percent})
                          : fill(L("Checking against %@… %d%%"), {QFileInfo(evidence_.published->path).fileName(), percent});
}

bool SourceCheck::warns() const {
  const auto known = verdict();
  return known && disowns(*known);
}

bool SourceCheck::handOverToWriter() {
  // Noted before stopHashing(), which clears hashing_.
  writerTookOver_ = hashing_;
  if (hashing_) stopHashing();
  return writerTookOver_;
}

void SourceCheck::writerEnded(bool matched) {
  // The exchange clears the mark, so a second call, or one after a write that took nothing over,
  // changes nothing.
  const bool tookOver = std::exchange(writerTookOver_, false);
  if (!tookOver) return;
  const auto expected = evidence_.expected();
  if (!expected) return;
  // Only an expected digest of the file itself is recorded. After any other match, the file is
  // still hashed below if its digest is missing.
  if (matched && expected->of == ExpectedDigest::Of::file) evidence_.fileDigests[expected->algorithm] = expected->digest;
  // A write that was to supply the digest and didn't: the image is read for it after all.
  if (!evidence_.fileDigests.contains(expected->algorithm)) hash(expected->algorithm);
  else changed_();
}

void SourceCheck::stopHashing() {
  // This only asks: the background thread holds its own reference to the flag and sees it at its
  // next progress call, and nobody waits for it here.
  if (stop_) stop_->store(true);
  stop_.reset();
  hashing_ = false;
}

void SourceCheck::hash(DigestAlgorithm algorithm) {
  stopHashing();
  if (!image_) return;
  // Each run gets a fresh flag, so starting a new hash can't revive a stopped one.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  stop_ = stop;
  hashing_ = true;
  algorithm_ = algorithm;
  fraction_ = 0;
  changed_();
  const quint64 generation = generation_;
  platform::runInBackground(platform::Priority::utility, [self = QPointer<SourceCheck>(this), path = image_->url.toLocalFile(),
                                                          algorithm, stop, generation] {
    QElapsedTimer shown;
    shown.start();
    const auto digest = fileDigest(path, algorithm, [&](qint64 done, qint64 total) {
      if (stop->load()) return false;
      // At most one report every 250 ms reaches the main thread, and a total of 0 is never divided
      // by. 50 of 200 bytes gives 0.25, shown as 25%.
      if (shown.elapsed() >= 250 && total > 0) {
        shown.restart();
        const double fraction = static_cast<double>(done) / static_cast<double>(total);
        platform::runOnMain([self, stop, fraction] {
          if (!self || stop->load()) return;
          self->fraction_ = fraction;
          self->changed_();
        });
      }
      return true;
    });
    platform::runOnMain([self, stop, digest, algorithm, generation] {
      // Checked again on the main thread, since a stop or a new image may have come after the
      // digest was finished.
      if (!self || stop->load() || generation != self->generation_) return;
      self->hashing_ = false;
      self->stop_.reset();
      // A failed read records nothing, but hashing_ is off by then, so the progress line still
      // goes away.
      if (digest) self->evidence_.fileDigests[algorithm] = *digest;
      self->changed_();
    });
  });
}

void SourceCheck::lookForPublisher() {
  if (!image_) return;
  const quint64 generation = generation_;
  // Finding the list and checking its signature read small files and run
  // gpgv once: off the main thread too.
  platform::runInBackground(platform::Priority::utility, [self = QPointer<SourceCheck>(this), path = image_->url.toLocalFile(),
                                                          generation] {
    const std::optional<PublishedChecksum> published = findPublishedChecksum(path);
    platform::runOnMain([self, published, generation] {
      // Counted even when the image has changed since: the lookup was answered, though its result
      // is dropped below.
      if (self) ++self->lookupsAnswered_;
      // A checksum pasted during the lookup wins over the list found.
      if (!self || generation != self->generation_ || !published || self->evidence_.pasted) return;
      self->evidence_.published = published;
      if (const auto needed = self->evidence_.algorithmNeeded()) self->hash(*needed);
      else self->changed_();
    });
  });
}

void SourceCheck::paste(const QString& text) {
  if (!image_) return;
  const std::optional<PastedDigest> pasted = PastedDigest::parse(text);
  if (!pasted) {
    note_ = L("The clipboard holds no SHA-256 or SHA-512 checksum.");
    // An unusable paste also drops the earlier pasted digest, so the evidence falls back to the
    // publisher's list, if there is one.
    evidence_.pasted.reset();
    changed_();
    return;
  }
  evidence_.pasted = pasted;
  note_.clear();
  // The digest known, or being computed already: nothing more to read.
  if (evidence_.fileDigests.contains(pasted->algorithm) || (hashing_ && algorithm_ == pasted->algorithm)) {
    changed_();
    return;
  }
  // A hash with the other algorithm is stopped first: pasting a SHA-512 digest while SHA-256 is
  // being computed starts the reading over.
  hash(pasted->algorithm);
}

}  // namespace quorvel::app
