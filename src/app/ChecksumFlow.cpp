// SPDX-License-Identifier: GPL-3.0-or-later
// The image checked against its publisher's checksum (or a pasted one) in
// the background, and what the window says of it.
#include "app/ElidedLabel.h"
#include "app/MainWindow.h"

#include "core/checksums/FileDigest.h"
#include "core/words/Localization.h"
#include "platform/Queues.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>

namespace quorvel::app {

namespace {

// Compares the picked image with a checksum, pasted by the user or found in a published list, and
// words the outcome for the window. Pasting or a list lookup stores the expectation in provenance,
// a background job computes the file's digest, and the result is posted back to the main thread,
// which judges and displays it. The same state also yields the digest a write should be held to.
// Background jobs work on copied values and change provenance only through callbacks on the main
// thread, so it needs no lock.
const QString good = QStringLiteral("\u2713 ");
const QString bad = QStringLiteral("\u26A0\uFE0F ");

}  // namespace

QString publisherText(const PublisherVerdict& verdict) {
  using Match = PublisherVerdict::Match;
  // An empty list name is what marks a verdict as coming from a pasted checksum.
  const bool pasted = verdict.listName.isEmpty();
  // Short: the line is one of a few; the alert before writing says what it means.
  if (verdict.signature.kind == SignatureVerdict::Kind::bad)
    return bad + fill(L("%@ has a bad signature"), {verdict.listName});
  // Every outcome but a match returns from this switch, so the code below can put the tick in
  // front without checking again.
  switch (verdict.match) {
    case Match::differs:
      return bad + (pasted ? L("Doesn't match the pasted checksum") : fill(L("Doesn't match %@"), {verdict.listName}));
    case Match::contradictory: return bad + fill(L("%@ lists two different checksums for this image"), {verdict.listName});
    case Match::atWrite:
      return pasted ? L("The pasted checksum is checked while writing")
                    : fill(L("%@ is checked while writing"), {verdict.listName});
    case Match::matches: break;
  }
  if (pasted) return good + L("Matches the pasted checksum");
  switch (verdict.signature.kind) {
    case SignatureVerdict::Kind::good:
      return good + fill(L("Matches %@, signed by %@"), {verdict.listName, verdict.signature.signer});
    case SignatureVerdict::Kind::expiredKey:
      return good + fill(L("Matches %@, signed by %@ (the key has expired)"), {verdict.listName, verdict.signature.signer});
    case SignatureVerdict::Kind::unknownKey:
      return good + fill(L("Matches %@ (signed by a key this computer doesn't have)"), {verdict.listName});
    // A bad signature has already returned above, whatever the digest said, so in practice only
    // unchecked ends up worded as not signed.
    case SignatureVerdict::Kind::bad:
    case SignatureVerdict::Kind::unchecked: break;
  }
  return good + fill(L("Matches %@ (not signed)"), {verdict.listName});
}

// Empty means there is nothing to judge yet: no expectation, or the digest it needs isn't
// computed. A pasted checksum takes precedence, and the published one is then not consulted at
// all.
std::optional<PublisherVerdict> MainWindow::publisherVerdict() const {
  const auto digestOf = [this](DigestAlgorithm algorithm) -> std::optional<QByteArray> {
    const auto found = provenance.digests.find(algorithm);
    return found == provenance.digests.end() ? std::nullopt : std::optional(found->second);
  };
  if (provenance.pasted) {
    const auto digest = digestOf(provenance.pasted->algorithm);
    if (!digest) return std::nullopt;
    return judgePasted(*digest, *provenance.pasted, iso && iso->compression != Compression::none);
  }
  if (!provenance.published) return std::nullopt;
  // Nothing the file's digest could change.
  if (provenance.published->contradictory || provenance.published->ofContent) return judge({}, *provenance.published);
  const auto digest = digestOf(provenance.published->entry.algorithm);
  if (!digest) return std::nullopt;
  return judge(*digest, *provenance.published);
}

std::optional<ExpectedDigest> MainWindow::expectedDigest() const {
  using Of = ExpectedDigest::Of;
  const auto known = [this](DigestAlgorithm algorithm) -> std::optional<QByteArray> {
    const auto found = provenance.digests.find(algorithm);
    return found == provenance.digests.end() ? std::nullopt : std::optional(found->second);
  };
  const bool compressed = iso && iso->compression != Compression::none;
  if (provenance.pasted) {
    const auto digest = known(provenance.pasted->algorithm);
    // An unknown digest compares unequal to any value, so matched is true only after the file was
    // hashed and agreed.
    const bool matched = digest == provenance.pasted->digest;
    // A difference the user was warned of and wrote anyway: nothing to hold the write to.
    if (digest && !matched && !compressed) return std::nullopt;
    // Of the file where it matched it; else, compressed, perhaps of the content.
    const Of of = matched || !compressed ? Of::file : digest ? Of::content : Of::either;
    // For a compressed image, a match gives file, a known but different digest gives content, and
    // no digest yet gives either. An uncompressed image gives file in each case that gets here.
    return ExpectedDigest{provenance.pasted->algorithm, provenance.pasted->digest, of, matched};
  }
  if (!provenance.published || provenance.published->contradictory) return std::nullopt;
  const ChecksumEntry& entry = provenance.published->entry;
  // The last field stays false because a digest of the compressed file proves nothing about its
  // content.
  if (provenance.published->ofContent) return ExpectedDigest{entry.algorithm, entry.digest, Of::content, false};
  const auto digest = known(entry.algorithm);
  if (digest && digest != entry.digest) return std::nullopt;
  // A differing digest has returned above, so having one at this point means it matched.
  return ExpectedDigest{entry.algorithm, entry.digest, Of::file, digest.has_value()};
}

void MainWindow::showProvenance() {
  QString text;
  if (!provenance.note.isEmpty()) {
    text = provenance.note;  // until the next paste or pick
  } else if (const auto verdict = publisherVerdict()) {
    text = publisherText(*verdict);
  } else if (provenance.hashing) {
    const QString percent = QString::number(static_cast<int>(provenance.fraction * 100));
    // Needs a pasted or a published checksum to be set, as the second text dereferences published.
    // A rejected paste may clear the pasted one mid-hash, but it also sets the note, which is
    // shown instead.
    text = provenance.pasted ? fill(L("Checking against the pasted checksum… %d%%"), {percent})
                             : fill(L("Checking against %@… %d%%"),
                                    {QFileInfo(provenance.published->path).fileName(), percent});
  }
  ui.imageChecksum->setFullText(text);
  ui.imageChecksum->setVisible(!text.isEmpty());
}

void MainWindow::stopHashing() {
  // The job holds its own reference to the flag, so it still sees the stop after the window drops
  // its pointer here.
  if (provenance.stop) provenance.stop->store(true);
  provenance.stop.reset();
  provenance.hashing = false;
}

void MainWindow::forgetProvenance() {
  // Must come before the reset, which would drop the flag without raising it and leave the job
  // reading the old image.
  stopHashing();
  provenance = {};
  showProvenance();
}

void MainWindow::hashImage(DigestAlgorithm algorithm) {
  stopHashing();
  if (!iso) return;
  // A fresh flag for each run, so stopping an earlier job can't be undone by starting the next.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  provenance.stop = stop;
  provenance.hashing = true;
  provenance.algorithm = algorithm;
  provenance.fraction = 0;
  showProvenance();
  const quint64 pick = pickCount;
  platform::runInBackground(platform::Priority::utility, [window = QPointer<MainWindow>(this), path = iso->url.toLocalFile(),
                                                          algorithm, stop, pick] {
    QElapsedTimer shown;
    shown.start();
    const auto digest = fileDigest(path, algorithm, [&](qint64 done, qint64 total) {
      if (stop->load()) return false;
      // Progress is posted at most every 250 ms to spare the main thread, and a total of zero
      // never reaches the division.
      if (shown.elapsed() >= 250 && total > 0) {
        shown.restart();
        const double fraction = static_cast<double>(done) / static_cast<double>(total);
        platform::runOnMain([window, stop, fraction] {
          // Checked again because an update may already be queued when the hash is stopped; it
          // would overwrite the progress of the next run.
          if (!window || stop->load()) return;
          window->provenance.fraction = fraction;
          window->showProvenance();
        });
      }
      return true;
    });
    platform::runOnMain([window, stop, digest, algorithm, pick] {
      if (!window || stop->load() || pick != window->pickCount) return;
      window->provenance.hashing = false;
      window->provenance.stop.reset();
      // A failed read stores nothing, so with no note to show the progress line simply disappears.
      if (digest) window->provenance.digests[algorithm] = *digest;
      window->showProvenance();
    });
  });
}

void MainWindow::lookForPublisher() {
  if (!iso) return;
  const quint64 pick = pickCount;
  // Finding the list and checking its signature read small files and run
  // gpgv once: off the main thread too.
  platform::runInBackground(platform::Priority::utility, [window = QPointer<MainWindow>(this), path = iso->url.toLocalFile(), pick] {
    const std::optional<PublishedChecksum> published = findPublishedChecksum(path);
    platform::runOnMain([window, published, pick] {
      // Results for an earlier pick are dropped, and so is a list found after the user has pasted
      // a checksum.
      if (!window || pick != window->pickCount || !published || window->provenance.pasted) return;
      window->provenance.published = published;
      if (published->contradictory || published->ofContent) window->showProvenance();
      else window->hashImage(published->entry.algorithm);
    });
  });
}

void MainWindow::pasteChecksum(const QString& text) {
  if (!iso || isBusy()) return;
  const std::optional<PastedDigest> pasted = PastedDigest::parse(text);
  if (!pasted) {
    provenance.note = L("The clipboard holds no SHA-256 or SHA-512 checksum.");
    // The earlier paste is forgotten too, but a running hash goes on and its digest is still kept.
    provenance.pasted.reset();
    showProvenance();
    return;
  }
  provenance.pasted = pasted;
  provenance.note.clear();
  // The digest known, or being computed already: nothing more to read.
  if (provenance.digests.contains(pasted->algorithm) || (provenance.hashing && provenance.algorithm == pasted->algorithm)) {
    showProvenance();
    return;
  }
  // Replaces a hash of the other algorithm: pasting a SHA-512 while SHA-256 is being computed
  // stops that job and reads the image from the start.
  hashImage(pasted->algorithm);
}

}  // namespace quorvel::app
