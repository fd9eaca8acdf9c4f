// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-write [--disk-tool PATH] [--authopen PATH] [--raw] IMAGE DISK-ID: a developer's
// diagnostic that writes IMAGE onto disk DISK-ID as the window would (the raw
// writer, or the Windows installer writer for a Windows image; with --raw the
// raw writer without inspecting the image, as a benchmark wants) and prints
// each event as one JSON line. Exits 0 only when the stick was written and checked.
// SIGINT or SIGTERM asks the writer to stop. The options replace the disk
// tool and the privileged-open tool (tests point them at their own).
#include "core/disks/Disks.h"
#include "core/images/ImageInfo.h"
#include "core/words/JobWords.h"
#include "core/words/Localization.h"
#include "core/disks/PropertyList.h"
#include "core/jobs/WriterChoice.h"
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>

using namespace quorvel;

namespace {

std::atomic<bool> stopRequested = false;

void requestStop(int) { stopRequested = true; }

void printLine(const QJsonObject& object) {
  std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
  std::fflush(stdout);
}

QJsonObject describe(const JobEvent& event) {
  switch (event.kind) {
    case JobEvent::Kind::progress:
      return {{"event", "progress"}, {"phase", toText(event.phase)}, {"done", static_cast<double>(event.done)},
              {"total", static_cast<double>(event.total)}};
    case JobEvent::Kind::failed: {
      const JobFailure failure = event.failure.value_or(JobFailure{});
      return {{"event", "failed"}, {"kind", toText(failure.kind)}, {"message", failureText(failure)}};
    }
    case JobEvent::Kind::finished: return {{"event", "finished"}};
    case JobEvent::Kind::cancelledPassword: return {{"event", "cancelledPassword"}};
  }
  return {};
}

int usage() {
  std::fputs("usage: quorvel-write [--disk-tool PATH] [--authopen PATH] [--raw] IMAGE DISK-ID\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  // The platform's own words (and the user's language), as the window has them.
  installTranslation(QLocale(preferredLocalization()));
  QStringList arguments = QCoreApplication::arguments().mid(1);
  platform::Locations locations = platform::locations();
  while (arguments.size() > 2 && (arguments[0] == QStringLiteral("--disk-tool") || arguments[0] == QStringLiteral("--authopen"))) {
    (arguments[0] == QStringLiteral("--disk-tool") ? locations.diskTool : locations.authopen) = arguments[1];
    arguments = arguments.mid(2);
  }
  const bool raw = arguments.size() > 2 && arguments[0] == QStringLiteral("--raw");
  if (raw) arguments.removeFirst();
  if (arguments.size() != 2) return usage();
  platform::installLocations(locations);
  const QUrl image = QUrl::fromLocalFile(arguments[0]);
  const QString identifier = arguments[1];

  const auto info = raw ? std::optional<ImageInfo>(ImageInfo{}) : ImageInfo::inspect(image);
  if (!info) {
    printLine({{"event", "failed"}, {"message", "The image can't be read."}});
    return 1;
  }
  if (info->problem) {
    printLine({{"event", "failed"}, {"message", quorvel::describe(*info->problem)}});
    return 1;
  }
  // One info answer instead of the whole listing: the writer checks the disk
  // (external, whole, physical, not the system's, the same size) before
  // touching it either way.
  std::optional<UsbDisk> target;
  const auto diskInfo = Disks::plist({QStringLiteral("info"), QStringLiteral("-plist"), identifier});
  const auto size = diskInfo ? Disks::reportedSize(*diskInfo) : std::nullopt;
  if (size && PropertyList::boolean(*diskInfo, QStringLiteral("Internal")) == false)
    target = UsbDisk{identifier, diskInfo->value(QStringLiteral("MediaName"), identifier).toString(), *size, {}, {}};
  if (!target) {
    printLine({{"event", "failed"}, {"message", identifier + " is not an external disk that may be written."}});
    return 1;
  }
  std::fprintf(stderr, "quorvel-write: %s image, %s (%lld bytes)\n", qPrintable(toText(info->kind)),
               qPrintable(target->name), static_cast<long long>(target->size));

  const std::shared_ptr<StickJob> writer = writerFor(info->kind);

  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  QTimer stopWatch;
  QObject::connect(&stopWatch, &QTimer::timeout, [&] {
    if (stopRequested) writer->cancel();
  });
  stopWatch.start(50);

  int exitCode = 1;
  writer->start(image, *target, [&](const JobEvent& event) {
    printLine(describe(event));
    if (!event.isFinal()) return;
    exitCode = event.kind == JobEvent::Kind::finished ? 0 : 1;
    QCoreApplication::quit();
  });
  QCoreApplication::exec();
  return exitCode;
}
