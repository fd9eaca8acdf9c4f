// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Downloads.h"

#include "cli/Beside.h"
#include "cli/CatalogueCommands.h"
#include "cli/ExitCode.h"
#include "core/jobs/SignatureBeside.h"
#include "core/checksums/FileDigest.h"
#include "core/checksums/PublisherCheck.h"
#include "core/downloads/CacheSettings.h"
#include "core/words/ByteCount.h"
#include "core/words/DownloadWords.h"
#include "core/words/Localization.h"
#include "core/words/PublisherWords.h"
#include "network/PublisherLists.h"
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocale>
#include <QThread>

namespace quorvel::cli {

namespace {

// Fetches images from web addresses for the command line, shows how far each fetch has come, and
// lists or empties the cache of kept images. A request is built from the arguments, openWebSource
// opens it on a side thread, and the wait for the bytes then runs through besideDownload, whose
// DownloadShown polls the arrival's state on a timer. downloadImage goes on from there: it puts
// the checksum list and signature beside the saved file and turns the results of both checks into
// the exit status. The interrupted flag is only read here, by polling.
QJsonObject downloadObject(const Arrival::State& state) {
  QJsonObject object{{QStringLiteral("event"), QStringLiteral("download")}, {QStringLiteral("done"), double(state.have)}};
  // An unknown total is left out rather than sent as 0, and `retry` appears only once there has
  // been one. A double holds byte counts exactly up to 2^53.
  if (state.total) object.insert(QStringLiteral("total"), double(*state.total));
  if (state.retry > 0) object.insert(QStringLiteral("retry"), state.retry);
  return object;
}

}  // namespace

WebImageRequest webRequestFor(const Arguments& arguments) {
  // saveAs and resolved keep their defaults here; downloadImage fills them in before it opens the
  // request.
  WebImageRequest request{.url = QUrl(arguments.image),
                          .mirrors = arguments.mirrors,
                          .cacheFolder = platform::locations().cacheFolder,
                          .policy = savedCachePolicy()};
  if (!arguments.testCertificate.isEmpty()) request.extraCertificates << arguments.testCertificate;
  return request;
}

DownloadShown::DownloadShown(const WebImage& image, Output& output, bool asRow) : image(image), output(output), asRow(asRow) {
  clock.start();
  // The speed from here on: what came before isn't this second's.
  if (image.download) lastBytes = image.download->arrival()->state().have;
  // The lambda holds `this`, which is sound because the timer is a member and goes with the
  // object. Its ticks need the event loop to turn on this thread, so the work shown must run on
  // another.
  QObject::connect(&timer, &QTimer::timeout, [this] { show(); });
  if (image.download) timer.start(250);
}

DownloadShown::~DownloadShown() {
  // A last look, for an end that came between two ticks of the timer.
  show();
  // lastText is set in terminal mode alone, so only there is a line ended. With asRow the line is
  // one of the output's rows and must not get a newline of its own.
  if (!asRow && !lastText.isEmpty()) output.checking(lastText, true);
}

void DownloadShown::show() {
  if (!image.download) return;
  const Arrival::State state = image.download->arrival()->state();
  const double seconds = clock.elapsed() / 1000.0;
  // The speed over the last few seconds, so a resumed start doesn't inflate it.
  if (seconds - lastSeconds >= 1) {
    // From 3,000,000 bytes at 2.0 s to 5,500,000 at 3.25 s is 2,500,000 / 1.25 = 2,000,000 bytes a
    // second. Between samples the old speed stays, and it is 0 until the first full second has
    // passed.
    speed = (state.have - lastBytes) / (seconds - lastSeconds);
    lastBytes = state.have;
    lastSeconds = seconds;
  }
  const bool over = state.whole || state.failure;
  if (output.mode() == Output::Mode::json) {
    // At most one event a second, but the end is said at once, however soon it follows the last
    // event.
    if (seconds - lastLine < 1 && !over) return;
    lastLine = seconds;
    output.say({}, downloadObject(state));
  } else if (output.mode() == Output::Mode::terminal) {
    lastText = downloadText(image.name, state, speed);
    if (asRow) output.drawDownload(lastText);
    else output.checking(lastText, false);
  } else if (output.mode() == Output::Mode::lines && seconds - lastLine >= 5) {
    // lastLine starts at -10, so the first look already counts as more than five seconds late and
    // is said straight away; the next waits its five seconds.
    lastLine = seconds;
    output.say(downloadText(image.name, state, speed));
  }
  if (over) timer.stop();
}

void besideDownload(const WebImage& image, Output& output, const std::function<void()>& work) {
  // Lives exactly as long as the work: its destructor ends the redrawn line before the caller
  // prints anything further.
  const DownloadShown shown(image, output, false);
  runBeside(work);
}

std::optional<WebImage> openWebSource(const WebImageRequest& request, Output& output, const std::atomic<bool>& interrupted,
                                      bool forAWrite) {
  // Starts as a failure, so that a result never assigned could not pass for an opened image.
  std::variant<WebImage, DownloadFailure> opened = DownloadFailure{.kind = DownloadFailure::Kind::stopped};
  // The stop check is called from the opening's side, off this thread, which is why the flag has
  // to be atomic.
  runBeside([&] { opened = openWebImage(request, [&] { return interrupted.load(); }); });
  if (const auto* failure = std::get_if<DownloadFailure>(&opened)) {
    // The added sentence is for a write alone: a plain download has no stick that could have been
    // erased.
    output.problem(forAWrite ? describe(*failure) + u' ' + L("Nothing was erased.") : describe(*failure),
                   {{QStringLiteral("kind"), toText(failure->kind)}});
    return std::nullopt;
  }
  WebImage image = std::get<WebImage>(std::move(opened));
  // Said only while there is something to download and a stick to write; downloadImage passes
  // false and never gets this warning.
  if (image.noRoomToKeep && image.download && forAWrite)
    output.warn(L("There isn't room to keep this download for the next stick: it is deleted once written."));
  // A missing list warns but doesn't refuse: the image is still returned, and callers must test
  // `list` before using it.
  if (!image.list)
    output.warn(image.indexRead ? L("The server lists no checksum file for this image: nothing shows it is the publisher's.")
                                : L("No checksum list was found beside the image on the server: nothing shows it is the publisher's."));
  return image;
}

int downloadImage(const Arguments& arguments, Output& output, const std::atomic<bool>& interrupted) {
  WebImageRequest request = webRequestFor(arguments);
  if (namesCatalogueEntry(arguments)) {
    std::optional<ResolvedEntry> resolved = resolveNamedEntry(arguments, output, interrupted);
    // An absent entry means either a failure or Ctrl+C; only the flag tells them apart. The same
    // holds for an absent image below.
    if (!resolved) return interrupted.load() ? ExitCode::interrupted : ExitCode::failed;
    // The address has to be taken before the next line moves the entry away.
    request.url = resolved->image;
    request.resolved = std::move(resolved);
  }
  const QString name = fileNameOf(request.url);
  // An address that names no file is refused here, worded as a 404, before the image is opened. A
  // metalink is let through without a name.
  if (name.isEmpty() && !namesMetalink(request.url)) {
    output.problem(describe(DownloadFailure{.kind = DownloadFailure::Kind::httpStatus, .status = 404}));
    return ExitCode::failed;
  }
  request.saveAs = QFileInfo(arguments.saveAs.isEmpty() ? name : arguments.saveAs).absoluteFilePath();
  if (QFileInfo(request.saveAs).isDir()) {
    output.problem(fill(L("%@ is a folder. Name the file to save."), {request.saveAs}));
    return ExitCode::usage;
  }
  std::optional<WebImage> image = openWebSource(request, output, interrupted, false);
  if (!image) return interrupted.load() ? ExitCode::interrupted : ExitCode::failed;
  // The path is asked of the download itself, and the digest, the sidecars and the messages below
  // all use this one.
  const QString target = image->download->destination();
  DownloadOutcome outcome = DownloadFailure{};
  {
    QTimer stopWatch;
    // wait() blocks the worker thread, so this timer on the event loop's thread carries Ctrl+C to
    // the download within about 50 ms. The block ends the timer before the outcome is looked at.
    QObject::connect(&stopWatch, &QTimer::timeout, [&] {
      if (interrupted.load()) image->download->stop();
    });
    stopWatch.start(50);
    besideDownload(*image, output, [&] { outcome = image->download->wait(); });
  }
  if (const auto* failure = std::get_if<DownloadFailure>(&outcome)) {
    // The .part stays beside the file: the same command goes on from there.
    output.problem(describe(*failure), {{QStringLiteral("kind"), toText(failure->kind)}});
    return failure->kind == DownloadFailure::Kind::stopped ? ExitCode::interrupted : ExitCode::failed;
  }
  const QJsonObject saved{{QStringLiteral("event"), QStringLiteral("downloaded")}, {QStringLiteral("file"), target}};
  // Without a list there is nothing to compare with, so the download alone counts as success;
  // openWebSource has already warned.
  if (!image->list) {
    output.say(fill(L("Downloaded %@."), {QFileInfo(target).fileName()}), saved);
    return ExitCode::done;
  }
  // The list and its signature go beside the file, so that a later write
  // finds them as it would beside any download.
  const QString folder = QFileInfo(target).absolutePath();
  for (const QString& copy : QDir(image->listCopies->path()).entryList(QDir::Files)) {
    // A file already there under the same name is kept as it is, never overwritten. A copy that
    // fails doesn't change the result.
    if (!QFileInfo::exists(folder + u'/' + copy)) QFile::copy(image->listCopies->path() + u'/' + copy, folder + u'/' + copy);
  }
  const PublishedChecksum& published = *image->list;
  // Taken over the file as saved, in the algorithm the list's entry uses, so the two digests can
  // be compared directly.
  const auto digest = fileDigest(target, published.entry.algorithm, [&](qint64, qint64) { return !interrupted.load(); });
  if (!digest) {
    output.problem(fill(L("Can't read %@."), {target}));
    return ExitCode::failed;
  }
  // A list of the decompressed image is compared by a write, which decompresses it.
  PublisherEvidence evidence{.published = published, .compressed = published.ofContent};
  evidence.fileDigests[published.entry.algorithm] = *digest;
  const std::optional<PublisherVerdict> verdict = evidence.verdict();
  QString text = verdict ? publisherText(*verdict, GivenDigest::onCommandLine) : QString();
  bool good = verdict && !disowns(*verdict);
  // The publisher's signature over the image itself, where it signs one: kept beside it too.
  if (good && image->imageSignature) {
    QFile sidecar(folder + u'/' + image->imageSignature->name);
    // An existing sidecar is left alone. The check below uses the signature held in memory, so it
    // doesn't depend on this write.
    if (!sidecar.exists() && sidecar.open(QIODevice::WriteOnly)) sidecar.write(image->imageSignature->signature);
    // The same check a write makes beside the stick, here over the whole file.
    const auto signedBy = SignatureBeside(target, image->imageSignature, [&] { return interrupted.load(); }).outcome();
    // `held` points into signedBy, which must outlive it. It stays null unless the outcome is a
    // signature verdict, and only that keeps `good` true.
    const auto* held = signedBy ? std::get_if<SignatureVerdict>(&*signedBy) : nullptr;
    good = held != nullptr;
    text += u' ' + (good ? fill(L("The image is signed by %@."), {held->signer})
                         : L("The image isn't what its publisher signed: the download is damaged or was changed. Download it again."));
  }
  QJsonObject object = saved;
  object.insert(QStringLiteral("matches"), good);
  // This message holds the check's words alone. On a mismatch problem() replaces it with the whole
  // line, while the event stays `downloaded` and `matches` is false.
  object.insert(QStringLiteral("message"), text);
  const QString line = fill(L("Downloaded %@."), {QFileInfo(target).fileName()}) + u' ' + text;
  if (good) output.say(line, object);
  else output.problem(line, object);
  // The file stays on disk even when the check fails; the exit status is what tells a script not
  // to use it.
  return good ? ExitCode::done : ExitCode::checkFailed;
}

int cacheCommand(const Arguments& arguments, Output& output) {
  ImageCache cache(platform::locations().cacheFolder);
  switch (arguments.cacheAction) {
    case CacheAction::list: {
      const auto entries = cache.entries();
      // An empty cache still gets an event of its own, so a JSON reader can tell it from no
      // answer.
      if (entries.empty())
        output.say(L("No downloaded images."),
                   {{QStringLiteral("event"), QStringLiteral("cache")}, {QStringLiteral("message"), L("No downloaded images.")}});
      for (const CachedImage& entry : entries) {
        // People get a rounded size and a local date; the JSON beside it carries the raw byte
        // count and an ISO date.
        QString line = entry.name + QStringLiteral("  ") + formatBytes(entry.size) + QStringLiteral("  ") +
                       QLocale().toString(entry.lastUsed, QLocale::ShortFormat);
        if (!entry.complete) line += QStringLiteral("  ") + L("Incomplete");
        output.say(line, {{QStringLiteral("event"), QStringLiteral("cached")},
                          {QStringLiteral("name"), entry.name},
                          {QStringLiteral("key"), entry.key},
                          {QStringLiteral("size"), double(entry.size)},
                          {QStringLiteral("complete"), entry.complete},
                          {QStringLiteral("lastUsed"), entry.lastUsed.toString(Qt::ISODate)}});
      }
      return ExitCode::done;
    }
    case CacheAction::clear: {
      const qint64 freed = cache.clear();
      output.say(fill(L("Deleted the downloaded images (%@)."), {formatBytes(freed)}),
                 {{QStringLiteral("event"), QStringLiteral("cleared")}, {QStringLiteral("freed"), double(freed)}});
      return ExitCode::done;
    }
    case CacheAction::remove:
      // A name the cache doesn't hold is a failure, not a quiet success, so a mistyped name is
      // noticed.
      if (!cache.remove(arguments.cacheName)) {
        output.problem(fill(L("No downloaded image is called %@. See “quorvel-cli cache list”."), {arguments.cacheName}));
        return ExitCode::failed;
      }
      output.say(fill(L("Deleted %@."), {arguments.cacheName}),
                 {{QStringLiteral("event"), QStringLiteral("removed")}, {QStringLiteral("name"), arguments.cacheName}});
      return ExitCode::done;
  }
  // Reached only by an action that no case above names.
  return ExitCode::usage;
}

}  // namespace quorvel::cli
