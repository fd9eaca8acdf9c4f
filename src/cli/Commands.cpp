// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"

#include "cli/CatalogueCommands.h"
#include "cli/Downloads.h"
#include "cli/ExitCode.h"
#include "cli/Targets.h"
#include "core/checksums/ChecksumSearch.h"
#include "core/checksums/FileDigest.h"
#include "core/checksums/RunningDigest.h"
#include "core/disks/Disks.h"
#include "core/images/ImageFormats.h"
#include "core/images/ImageInfo.h"
#include "core/jobs/RawWriter.h"
#include "core/jobs/SharedImage.h"
#include "core/system/ToolRunner.h"
#include "core/system/Log.h"
#include "core/jobs/StickRestorer.h"
#include "core/jobs/StickTester.h"
#include "core/jobs/WriteJobs.h"
#include "core/setup/SystemFactsReader.h"
#include "core/words/SetupWords.h"
#include "core/words/JobWatch.h"
#include "core/words/ByteCount.h"
#include "core/words/DownloadWords.h"
#include "core/words/EraseWords.h"
#include "core/words/JobWords.h"
#include "core/words/ImageWords.h"
#include "core/words/Localization.h"
#include "core/words/PublisherWords.h"
#include "platform/Locations.h"
#include "platform/TerminalConsent.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <map>
#include <unistd.h>

namespace quorvel::cli {

namespace {

// A listed disk's device node, asked of the disk tool once a run: the
// listing, the names the user gave and the question all want it.
QString deviceOf(const QString& id) {
  // Keyed by the disk's id and kept until the process ends.
  static std::map<QString, QString> known;
  if (const auto found = known.find(id); found != known.end()) return found->second;
  const auto info = Disks::plist({QStringLiteral("info"), QStringLiteral("-plist"), id});
  // A lookup that fails is remembered as an empty string, so the disk tool isn't asked again for
  // that disk.
  return known[id] = info ? info->value(QStringLiteral("DeviceNode")).toString() : QString();
}

// One entry of the JSON list that listDisks() reports. The size goes out as a double, which holds
// whole bytes exactly up to 2^53, far beyond a stick's size.
QJsonObject diskObject(const UsbDisk& disk) {
  return {{QStringLiteral("id"), disk.id},
          {QStringLiteral("device"), deviceOf(disk.id)},
          {QStringLiteral("name"), disk.name},
          {QStringLiteral("size"), static_cast<double>(disk.size)},
          {QStringLiteral("volumes"), QJsonArray::fromStringList(disk.volumes)},
          {QStringLiteral("big"), disk.isBig()}};
}

// The question before erasing, answered on the terminal: "yes" (or the
// user's language's word for it) goes on, anything else doesn't.
// The question is always asked in words, whatever the output's mode: with
// the output where that is words on a terminal, else on the error stream
// (the output may go to a file or a pipe while the user watches).
std::FILE* questionStream(const Output& output) {
  const bool words = output.mode() != Output::Mode::json && output.mode() != Output::Mode::quiet;
  return words && isatty(STDOUT_FILENO) ? stdout : stderr;
}

// Someone can answer: the answer comes from a terminal and the question goes to one.
bool canAsk(const Output& output) { return isatty(STDIN_FILENO) && isatty(fileno(questionStream(output))); }

bool askOnTerminal(const QList<Confirmation>& confirmations, const Output& output) {
  std::FILE* stream = questionStream(output);
  for (const Confirmation& confirmation : confirmations)
    std::fputs((confirmation.message + u'\n' + confirmation.informative + QStringLiteral("\n\n")).toLocal8Bit().constData(), stream);
  std::fputs(L("Type “yes” to go on: ").toLocal8Bit().constData(), stream);
  std::fflush(stream);
  QTextStream input(stdin);
  const QString answer = input.readLine().trimmed();
  return answer.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0 || answer.compare(L("yes"), Qt::CaseInsensitive) == 0;
}

// The digest of the image's decompressed content, read whole; absent where it
// can't be read to its end.
std::optional<QByteArray> contentDigest(const QString& image, DigestAlgorithm algorithm) {
  // Gives either a stream of the decompressed content or a failure; the reason for a failure is
  // dropped here, as the callers only say that the image can't be read.
  OpenedImage opened = openImage(image);
  auto* stream = std::get_if<std::unique_ptr<ImageStream>>(&opened);
  if (!stream) return std::nullopt;
  RunningDigest content(algorithm);
  // Left unfilled because only the bytes that read() reports are passed on.
  QByteArray buffer(4 * 1024 * 1024, Qt::Uninitialized);
  qint64 got = 0;
  while ((got = (*stream)->read(buffer.data(), buffer.size())) > 0) content.add(buffer.constData(), got);
  // Zero is the end of the content and a negative count a failed read. The digest of a part must
  // not be returned, since it would look like that of a different image.
  if (got < 0) return std::nullopt;
  return content.finishHex();
}

// The status for how the jobs ended: the first that isn't done decides, a
// stop before anything else.
int statusOf(const JobEvent& event) {
  if (event.kind == JobEvent::Kind::finished) return ExitCode::done;
  if (event.kind == JobEvent::Kind::cancelledPassword) return ExitCode::notAllowed;
  const JobFailure::Kind kind = event.failure.value_or(JobFailure{}).kind;
  switch (kind) {
    case JobFailure::Kind::imageMismatch:
    case JobFailure::Kind::imageNotSigned:
    case JobFailure::Kind::imageChanged: return ExitCode::checkFailed;
    case JobFailure::Kind::refused:
    case JobFailure::Kind::imageOnStick:
    case JobFailure::Kind::imageTooBig:
    case JobFailure::Kind::noRoomToKeep:
    case JobFailure::Kind::keptTooBig: return ExitCode::refused;
    default: break;
  }
  switch (groupOf(kind)) {
    case FailureGroup::stop: return ExitCode::interrupted;
    case FailureGroup::consent: return kind == JobFailure::Kind::openRefused ? ExitCode::failed : ExitCode::notAllowed;
    default: return ExitCode::failed;
  }
}

}  // namespace

int listDisks(const Arguments&, Output& output) {
  // A terminal waits for the answer: the disk tool's runs at once.
  const QList<UsbDisk> disks = Disks::list(Disks::Runs::atOnce);
  if (disks.isEmpty()) output.say(L("No external disk is plugged in."), {{QStringLiteral("event"), QStringLiteral("disks")},
                                                                           {QStringLiteral("disks"), QJsonArray()}});
  QJsonArray all;
  for (const UsbDisk& disk : disks) {
    all.append(diskObject(disk));
    QString line = disk.id + QStringLiteral("  ") + deviceOf(disk.id) + QStringLiteral("  ") + diskTitle(disk);
    if (disk.isBig()) line += QStringLiteral("  ") + L("(a big drive: needs --big)");
    output.say(line);
  }
  if (!disks.isEmpty()) output.say({}, {{QStringLiteral("event"), QStringLiteral("disks")}, {QStringLiteral("disks"), all}});
  return ExitCode::done;
}

int inspectImage(const Arguments& arguments, Output& output) {
  const auto info = ImageInfo::inspect(QUrl::fromLocalFile(QFileInfo(arguments.image).absoluteFilePath()));
  if (!info) {
    output.problem(fill(L("Can't read %@."), {arguments.image}), {{QStringLiteral("error"), QStringLiteral("unreadable")}});
    return ExitCode::failed;
  }
  QJsonObject verdict{{QStringLiteral("kind"), toText(info->kind)},
                      {QStringLiteral("secureBoot"), toText(info->secureBoot)},
                      {QStringLiteral("size"), static_cast<double>(info->size)},
                      {QStringLiteral("compression"), toText(info->compression)},
                      {QStringLiteral("table"), toText(info->layout.table)},
                      {QStringLiteral("efiPartition"), info->layout.efiPartition},
                      {QStringLiteral("legacyBoot"), info->layout.legacyBoot},
                      {QStringLiteral("raspberryPi"), info->layout.raspberryPi}};
  if (const auto content = info->bytesToWrite()) verdict.insert(QStringLiteral("contentSize"), static_cast<double>(*content));
  if (info->problem) verdict.insert(QStringLiteral("problem"), describe(*info->problem));
  if (info->live) verdict.insert(QStringLiteral("live"), toText(info->live->family));
  if (info->starts) {
    verdict.insert(QStringLiteral("bios"), info->starts->bios);
    verdict.insert(QStringLiteral("uefi64"), info->starts->uefi64);
    verdict.insert(QStringLiteral("uefi32"), info->starts->uefi32);
    verdict.insert(QStringLiteral("arm64"), info->starts->arm64);
  }
  // The window's words; the JSON keeps the names scripts match on.
  QString text = QFileInfo(arguments.image).fileName() + QStringLiteral(": ") + detailText(*info, !info->problem);
  if (info->live) text += QStringLiteral(" · ") + L("Can keep files between starts (--persistence)");
  if (const QString starts = startsText(info->starts); !starts.isEmpty()) text += u'\n' + starts;
  // A plain disk image says how its system takes a set-up; a compressed one only once decompressed.
  if (info->kind == ImageKind::disk && info->compression == Compression::none) {
    const SetupMethod method = setupMethodOf(readSystemFacts(QFileInfo(arguments.image).absoluteFilePath()));
    verdict.insert(QStringLiteral("setup"), toText(method.kind));
    if (method.unknown) verdict.insert(QStringLiteral("setupUnknown"), toText(*method.unknown));
    if (!method.target.version.isEmpty()) verdict.insert(QStringLiteral("cloudInit"), method.target.version);
    if (!method.system.isEmpty()) verdict.insert(QStringLiteral("system"), method.system);
    text += u'\n' + methodText(method);
  }
  output.say(text, verdict);
  if (info->problem) {
    output.problem(describe(*info->problem), {{QStringLiteral("event"), QStringLiteral("problem")}});
    return ExitCode::failed;
  }
  return ExitCode::done;
}

int checkImage(const Arguments& arguments, Output& output) {
  const QString image = QFileInfo(arguments.image).absoluteFilePath();
  const Compression compression = [&] {
    QFile file(image);
    return file.open(QIODevice::ReadOnly) ? compressionOf(file.read(512)) : Compression::none;
  }();
  PublisherVerdict verdict;
  if (arguments.sha256) {
    const std::optional<PastedDigest> pasted = PastedDigest::parse(*arguments.sha256);
    if (!pasted) {
      output.problem(L("That isn't a SHA-256 or SHA-512 checksum."));
      return ExitCode::usage;
    }
    const auto digest = fileDigest(image, pasted->algorithm, [](qint64, qint64) { return true; });
    if (!digest) {
      output.problem(fill(L("Can't read %@."), {arguments.image}));
      return ExitCode::failed;
    }
    verdict = judgePasted(*digest, *pasted, compression != Compression::none);
    // Of the decompressed image, perhaps: read it whole to say.
    if (verdict.match == PublisherVerdict::Match::atWrite) {
      const std::optional<QByteArray> content = contentDigest(image, pasted->algorithm);
      if (!content) {
        output.problem(fill(L("Can't read %@."), {arguments.image}));
        return ExitCode::failed;
      }
      verdict.match = *content == pasted->digest ? PublisherVerdict::Match::matches : PublisherVerdict::Match::differs;
    }
  } else {
    const std::optional<PublishedChecksum> published =
        arguments.sums ? readPublishedChecksum(QFileInfo(*arguments.sums).absoluteFilePath(), image) : findPublishedChecksum(image);
    if (!published) {
      output.problem(arguments.sums ? fill(L("%@ doesn't list this image."), {*arguments.sums})
                                    : L("No checksum file beside the image lists it. Give one with --sums, or a checksum with --sha256."));
      return ExitCode::checkFailed;
    }
    const QByteArray digest = (published->ofContent ? contentDigest(image, published->entry.algorithm)
                                                    : fileDigest(image, published->entry.algorithm, [](qint64, qint64) { return true; }))
                                  .value_or(QByteArray());
    if (digest.isEmpty()) {
      output.problem(fill(L("Can't read %@."), {arguments.image}));
      return ExitCode::failed;
    }
    PublishedChecksum asFile = *published;
    asFile.ofContent = false;  // the content's digest was taken above
    verdict = judge(digest, asFile);
  }
  const bool good = verdict.match == PublisherVerdict::Match::matches && !disowns(verdict.signature);
  const QJsonObject object{{QStringLiteral("event"), QStringLiteral("checked")},
                           {QStringLiteral("matches"), good},
                           {QStringLiteral("list"), verdict.listName},
                           {QStringLiteral("signature"), toText(verdict.signature.kind)},
                           {QStringLiteral("signer"), verdict.signature.signer},
                           {QStringLiteral("message"), publisherText(verdict, GivenDigest::onCommandLine)}};
  if (good) output.say(publisherText(verdict, GivenDigest::onCommandLine), object);
  else output.problem(publisherText(verdict, GivenDigest::onCommandLine), object);
  return good ? ExitCode::done : ExitCode::checkFailed;
}

namespace {

// What the publisher's checksum beside the image says, the image file read
// whole for it where its digest decides: known before anything is asked,
// so that a download its publisher disowns is said before the erase.
// A download still arriving is held to the list by the write as it reads.
std::optional<PublisherEvidence> gatherEvidence(const QString& image, const ImageInfo& info, Output& output,
                                                const std::atomic<bool>& interrupted, const WebImage* web) {
  PublisherEvidence evidence{.published = web ? web->list : findPublishedChecksum(image),
                             .compressed = info.compression != Compression::none,
                             .imageSignature = web ? web->imageSignature : std::nullopt};
  const std::optional<DigestAlgorithm> needed = evidence.algorithmNeeded();
  if (!needed || (web && web->download)) return evidence;
  const QString list = QFileInfo(evidence.published->path).fileName();
  const auto shown = [&](qint64 done, qint64 total, bool finished) {
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    output.checking(fill(L("Checking against %@… %d%%"), {list, QString::number(percent)}), finished);
  };
  QElapsedTimer since;
  since.start();
  qint64 size = 0;
  // Ctrl+C ends the pass at once: nothing has been erased yet.
  const auto digest = fileDigest(image, *needed, [&](qint64 done, qint64 total) {
    if (interrupted.load()) return false;
    size = total;
    if (since.elapsed() >= 250) {
      since.restart();
      shown(done, total, false);
    }
    return true;
  });
  if (interrupted.load()) {
    output.checking({}, true);
    output.problem(L("Nothing was erased."));
    return std::nullopt;
  }
  shown(size, size, true);
  if (!digest) {
    output.problem(fill(L("Can't read %@."), {QFileInfo(image).fileName()}));
    return std::nullopt;
  }
  evidence.fileDigests[*needed] = *digest;
  return evidence;
}

int refusalStatus(const WriteRefusal& refusal) {
  return refusal.kind == WriteRefusal::Kind::disowned ? ExitCode::checkFailed : ExitCode::refused;
}

}  // namespace

int answersCommand(const Arguments& arguments, Output& output) {
  const auto info = ImageInfo::inspect(QUrl::fromLocalFile(QFileInfo(arguments.image).absoluteFilePath()));
  if (!info) {
    output.problem(fill(L("Can't read %@."), {arguments.image}), {{QStringLiteral("error"), QStringLiteral("unreadable")}});
    return ExitCode::failed;
  }
  if (!info->windows) {
    output.problem(L("This isn't a Windows installer: Setup reads no answer file from its stick."));
    return ExitCode::failed;
  }
  // The same refusals as a write's, from the same plan.
  const auto planned = planWrite(*info, {}, {.answers = arguments.windows}, {});
  if (const auto* refusal = std::get_if<WriteRefusal>(&planned)) {
    output.problem(refusalText(*refusal, *info));
    return refusalStatus(*refusal);
  }
  const QByteArray file = answerFile(arguments.windows, *info->windows);
  std::fwrite(file.constData(), 1, size_t(file.size()), stdout);
  return ExitCode::done;
}

int runJobs(const Arguments& arguments, Output& output, const std::atomic<bool>& interrupted) {
  QString image = QFileInfo(arguments.image).absoluteFilePath();
  std::optional<ImageInfo> info;
  PublisherEvidence evidence;
  // An image at a web address: its list found first, then read as it downloads.
  WebImageRequest webRequest = webRequestFor(arguments);
  std::optional<WebImage> web;
  const auto settle = qScopeGuard([&] {
    if (web) settleWebImage(*web, webRequest);
  });
  // A catalogue entry's id: its current release, found first.
  const bool fromCatalogue = arguments.command == Subcommand::write && namesCatalogueEntry(arguments);
  if (fromCatalogue) {
    std::optional<ResolvedEntry> resolved = resolveNamedEntry(arguments, output, interrupted);
    if (!resolved) return interrupted.load() ? ExitCode::interrupted : ExitCode::failed;
    webRequest.url = resolved->image;
    webRequest.resolved = std::move(resolved);
  }
  if (arguments.command == Subcommand::write && (fromCatalogue || isWebAddress(arguments.image))) {
    web = openWebSource(webRequest, output, interrupted, true);
    if (!web) return interrupted.load() ? ExitCode::interrupted : ExitCode::failed;
    image = web->path;
  }
  if (arguments.command == Subcommand::write) {
    if (web) {
      QTimer stopWatch;
      QObject::connect(&stopWatch, &QTimer::timeout, [&] {
        if (interrupted.load() && web->download) web->download->stop();
      });
      stopWatch.start(50);
      besideDownload(*web, output, [&] {
        info = ImageInfo::inspect(QUrl::fromLocalFile(image), {}, [&] {
          QMetaObject::invokeMethod(QCoreApplication::instance(), [&] {
            output.warn(L("This ISO is downloaded whole before it is written: only the whole file tells whether it is a Windows "
                          "installer."));
          });
        });
      });
      if (info && info->problem && info->problem->kind == ImageFailure::Kind::notDownloaded) {
        output.problem(describe(*info->problem) + u' ' + L("Nothing was erased."));
        return interrupted.load() ? ExitCode::interrupted : ExitCode::failed;
      }
      // A Windows installer was downloaded whole: it is written from the whole file.
      if (info) image = info->url.toLocalFile();
    } else {
      info = ImageInfo::inspect(QUrl::fromLocalFile(image));
    }
    if (!info) {
      output.problem(fill(L("Can't read %@."), {arguments.image}));
      return ExitCode::failed;
    }
    if (info->problem) {
      output.problem(describe(*info->problem));
      return ExitCode::failed;
    }
  }

  const auto targets = resolveTargets(arguments.disks, Disks::list(Disks::Runs::atOnce), deviceOf, arguments.big);
  if (const auto* refusal = std::get_if<TargetRefusal>(&targets)) {
    output.problem(refusalText(*refusal));
    return ExitCode::refused;
  }
  const std::vector<UsbDisk>& disks = std::get<std::vector<UsbDisk>>(targets);
  const QList<UsbDisk> sticks(disks.begin(), disks.end());
  const WriteChoices choices{
      .sparse = arguments.sparse, .kept = arguments.persistence, .answers = arguments.windows, .unattended = arguments.yes};
  // What can be refused without reading the image, before it is read for its checksum.
  const auto refused = [&](const WriteRefusal& refusal) {
    const QString text = refusalText(refusal, *info);
    output.problem(refusal.disk ? refusal.disk->id + QStringLiteral(": ") + text : text);
    return refusalStatus(refusal);
  };
  std::optional<WritePlan> plan;
  if (info) {
    const auto early = planWrite(*info, sticks, choices, {});
    if (const auto* refusal = std::get_if<WriteRefusal>(&early)) return refused(*refusal);
    const auto gathered = gatherEvidence(image, *info, output, interrupted, web ? &*web : nullptr);
    if (!gathered) return interrupted.load() ? ExitCode::interrupted : ExitCode::failed;
    evidence = *gathered;
    auto planned = planWrite(*info, sticks, choices, evidence);
    if (const auto* refusal = std::get_if<WriteRefusal>(&planned)) return refused(*refusal);
    plan = std::get<WritePlan>(std::move(planned));
  }

  // The question names each disk as the terminal knows it too: its name and device.
  QString named;
  for (const UsbDisk& disk : disks) named += disk.id + QStringLiteral("  ") + deviceOf(disk.id) + QStringLiteral("  ") + diskTitle(disk) + u'\n';
  QList<Confirmation> confirmations;
  switch (arguments.command) {
    case Subcommand::write: {
      // A download is named as its server names it, not by the .part it arrives in.
      ImageInfo named = *info;
      if (web && !web->name.isEmpty())
        named.url = QUrl::fromLocalFile(QFileInfo(info->url.toLocalFile()).absolutePath() + u'/' + web->name);
      confirmations << (disks.size() > 1 ? severalConfirmationFor(named, sticks, plan->publisher)
                                         : confirmationFor(named, disks.front(), plan->publisher));
      break;
    }
    case Subcommand::restore: confirmations << restoreConfirmationFor(disks.front()); break;
    default: confirmations << testConfirmationFor(disks.front(), false); break;
  }
  confirmations.front().message = named + u'\n' + confirmations.front().message;
  // What the question would warn of is said where nobody is asked, and to scripts always.
  if (arguments.yes || output.mode() == Output::Mode::json)
    for (const QString& warning : confirmations.front().warnings) output.warn(warning);
  if (!arguments.yes) {
    if (!canAsk(output)) {
      output.problem(L("Erasing needs a “yes”: run this on a terminal, or add --yes."));
      return ExitCode::notAllowed;
    }
    if (!askOnTerminal(confirmations, output)) {
      output.problem(L("Nothing was erased."));
      return ExitCode::notAllowed;
    }
  }

  // Polkit asks on this terminal where no desktop agent would.
  const platform::TerminalConsent consent;
  std::vector<std::shared_ptr<StickJob>> jobs;
  std::shared_ptr<SharedImage> shared;
  switch (arguments.command) {
    case Subcommand::write: {
      auto made = jobsFor(*plan);
      if (const auto* failure = std::get_if<ImageFailure>(&made)) {
        output.problem(describe(*failure));
        return ExitCode::failed;
      }
      jobs = std::get<WriteJobs>(made).jobs;
      shared = std::get<WriteJobs>(made).shared;
      break;
    }
    case Subcommand::restore: jobs.push_back(std::make_shared<StickRestorer>()); break;
    default:
      jobs.push_back(std::make_shared<StickTester>(std::nullopt, arguments.full ? StickTester::Kind::full : StickTester::Kind::quick));
      break;
  }
  struct Running {
    UsbDisk disk;
    std::shared_ptr<StickJob> job;
    JobWatch watch;
    std::optional<JobEvent> end;
  };
  std::vector<Running> running;
  for (std::size_t index = 0; index < disks.size(); ++index) {
    jobs[index]->setConsentPrompt(consentPrompt(disks[index]));
    running.push_back({disks[index], jobs[index], JobWatch(jobs[index]->kind(), plan ? plan->publisherIfWritten : std::nullopt), {}});
  }

  QStringList order;
  for (const Running& each : running) order << each.disk.id;
  if (web && web->download) output.drawDownload(downloadText(web->name, web->download->arrival()->state(), 0));
  output.holdRows(order);
  std::size_t ended = 0;
  for (Running& each : running) {
    each.job->start(each.disk, [&, slot = &each](const JobEvent& event) {
      if (event.isFinal()) slot->end = event;
      output.jobEvent(slot->disk.id, slot->job->kind(), event, slot->watch.see(event));
      if (event.isFinal() && ++ended == running.size()) QCoreApplication::quit();
    });
  }
  // Ctrl+C stops every job as the Stop button does; each then says what state its stick is in.
  QTimer stopWatch;
  QObject::connect(&stopWatch, &QTimer::timeout, [&] {
    if (!interrupted.load()) return;
    if (web && web->download) web->download->stop();
    for (Running& each : running) {
      if (each.end) continue;
      each.job->cancel();
      each.watch.stopping();
      output.stopping(each.disk.id);
    }
  });
  stopWatch.start(50);
  std::optional<DownloadShown> downloadShown;
  if (web && web->download) downloadShown.emplace(*web, output, true);
  QCoreApplication::exec();
  downloadShown.reset();
  if (shared) log(QStringLiteral("one read for %1 sticks: %2 bytes of content").arg(disks.size()).arg(shared->contentRead()));
  // A restored stick's volume is mounted for its check: a command leaves
  // nothing mounted that it mounted (on Linux a FUSE server would outlive it),
  // and only a stick it restored holds such a volume.
  if (arguments.command == Subcommand::restore || arguments.command == Subcommand::test) {
    for (const Running& each : running) {
      if (each.end && each.end->kind == JobEvent::Kind::finished)
        runTool(platform::locations().diskTool, {QStringLiteral("unmountDisk"), each.disk.id});
    }
  }

  int status = ExitCode::done;
  for (const Running& each : running) {
    const int own = statusOf(*each.end);
    if (own == ExitCode::interrupted || status == ExitCode::done) status = own;
  }
  if (interrupted.load() && status == ExitCode::done) status = ExitCode::interrupted;
  return status;
}

}  // namespace quorvel::cli
