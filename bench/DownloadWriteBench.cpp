// SPDX-License-Identifier: GPL-3.0-or-later
// A stick written while its image downloads, side by side with the network
// alone, the stick's read-back alone, and a download followed by a write of
// the file, in the same run. The tests' loopback HTTPS server sends every
// image at 20 MB/s; the stick is a loop device with direct I/O throttled to
// 40 MB/s each way. Needs root (loop devices, blkio throttle).
//   download_write_bench [ROUNDS] [MEBIBYTES]
// Two forms, each published with a SHA256SUMS beside it: a hybrid ISO (the
// tests' hybrid-shim.iso padded with random bytes) and an .img.xz disk image
// (per 4 MiB: 1 MiB random, 1 MiB text-like, 2 MiB of zeros), MEBIBYTES its
// content (default 1024; a multiple of 4, at least 20). Every row runs as a child under /usr/bin/time, in
// a rotating order:
//   download alone   — curl --cacert CA -o /dev/null URL
//   read-back alone  — dd bs=4M iflag=direct over the content's size
//   download, then write — curl -o FILE URL, then quorvel-cli write FILE
//                    (its SHA256SUMS beside it), timed as one
//   Quorvel while downloading — quorvel-cli write --test-ca CA URL, the cache
//                    empty each round
// Quorvel writing while it downloads can't beat the network plus the check
// that follows it: the goal is within 5 % of that sum. Where the stick's
// write outlasts the download (a compressed image), the floor is the write
// plus the check instead; the table gives both. A timeline of one more run
// says where its time went.
#include "CommandLineTools.h"
#include "HttpsServer.h"
#include "LoopDevice.h"
#include "RecordingScript.h"

#include "Measure.h"
#include "Statistics.h"
#include "Throttle.h"

#include "core/system/ToolRunner.h"
#include "platform/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quorvel;
using namespace quorvel::fakes;

using quorvel::bench::measure;
using quorvel::bench::median;
using quorvel::bench::Sample;
using quorvel::bench::Throttle;

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 serverRate = 20'000'000;  // bytes a second
constexpr qint64 stickRate = 40'000'000;   // bytes a second, each way

enum RowIndex { downloadAlone, readBackAlone, downloadThenWrite, whileDownloading, rowCount };
const char* const rowNames[rowCount] = {"download alone", "read-back alone", "download, then write",
                                        "Quorvel while downloading"};

struct Row {
  QStringList command;
  std::function<void()> before;  // what each round starts from (an empty cache, no earlier file)
};

// One published image: where it is served, and what the stick gets.
struct Form {
  QString title;
  QString folder;  // under the server's files and the local copies
  QString name;    // the file's name
  qint64 contentSize = 0;
};

bool shell(const QString& script) {
  const ToolOutput output = runTool(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QStringLiteral("set -e; ") + script});
  if (output.code != 0) std::fprintf(stderr, "failed: %s\n%s\n", qPrintable(script), output.data.right(2000).constData());
  return output.code == 0;
}

// The hybrid ISO padded with random bytes to `size`; where the tests' images
// haven't been built, random bytes with a boot record's signature.
bool makeHybrid(const QString& path, qint64 size) {
  const QString hybrid = QStringLiteral(QUORVEL_TEST_IMAGES "/hybrid-shim.iso");
  if (QFileInfo(hybrid).isFile() && QFileInfo(hybrid).size() < size)
    return shell(QStringLiteral("cp '%1' '%2'; head -c %3 /dev/urandom >> '%2'").arg(hybrid, path).arg(size - QFileInfo(hybrid).size()));
  std::printf("(no %s: run ctest -R build_test_images; a random image with a boot record instead)\n", qPrintable(hybrid));
  return shell(QStringLiteral("head -c %1 /dev/urandom > '%2'; printf '\\x55\\xaa' | dd of='%2' bs=1 seek=510 conv=notrunc status=none")
                   .arg(size)
                   .arg(path));
}

// Compressing as an OS image does: random, text-like and empty stretches.
bool makeDiskImageXz(const QString& path, qint64 size) {
  return shell(QStringLiteral(
                   "for i in $(seq %1); do head -c 1M /dev/urandom; head -c 786432 /dev/urandom | base64 -w0 | head -c 1M;"
                   " head -c 2M /dev/zero; done | xz -T2 -3 -c > '%2'")
                   .arg(size / (4 * MiB))
                   .arg(path));
}

bool publishList(const QString& folder, const QString& name) {
  return shell(QStringLiteral("cd '%1'; sha256sum '%2' > SHA256SUMS").arg(folder, name));
}

// Words for a shell line, each in single quotes (none holds one).
QString quoted(const QStringList& words) {
  QStringList each;
  for (const QString& word : words) each << u'\'' + word + u'\'';
  return each.join(u' ');
}

double minimum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// The bytes of `name` in the cache so far, and whether it is whole (renamed from its .part).
std::pair<qint64, bool> cached(const QString& cache, const QString& name) {
  const QDir images(cache + QStringLiteral("/Quorvel/images"));
  for (const QString& key : images.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString folder = images.filePath(key);
    if (const QFileInfo whole(folder + u'/' + name); whole.isFile()) return {whole.size(), true};
    if (const QFileInfo part(folder + u'/' + name + QStringLiteral(".part")); part.isFile()) return {part.size(), false};
  }
  return {0, false};
}

// Where one Quorvel run's time goes: when the download's bytes came (its
// file in the cache looked at every 50 ms), when the stick's write began
// and ended against them, how long the check took after it.
void printTimeline(const QStringList& command, const std::function<void()>& before, const QString& cache, const QString& name) {
  before();
  QElapsedTimer clock;
  clock.start();
  const auto process = platform::ChildProcess::start(command.first(), command.mid(1));
  if (!process) return;
  double firstByte = -1, downloaded = -1, writeStart = -1, writeEnd = -1;
  qint64 haveAtWriteStart = 0, writtenAtDownloaded = 0, have = 0, written = 0;
  QByteArray pending;
  for (;;) {
    const std::optional<QByteArray> chunk = process->readChunkWithin(50);
    if (chunk && chunk->isEmpty()) break;
    const double now = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (downloaded < 0) {
      const auto [bytes, whole] = cached(cache, name);
      have = bytes;
      if (firstByte < 0 && have > 0) firstByte = now;
      if (whole) {
        downloaded = now;
        writtenAtDownloaded = written;
      }
    }
    if (chunk) pending += *chunk;
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      const QJsonObject event = QJsonDocument::fromJson(pending.left(end)).object();
      pending.remove(0, end + 1);
      if (event.value(QStringLiteral("event")).toString() != QStringLiteral("progress")) continue;
      const QString phase = event.value(QStringLiteral("phase")).toString();
      if (phase == QStringLiteral("write")) {
        written = static_cast<qint64>(event.value(QStringLiteral("done")).toDouble());
        if (writeStart < 0) {
          writeStart = now;
          haveAtWriteStart = have;
        }
      } else if (phase == QStringLiteral("verify") && writeEnd < 0) {
        writeEnd = now;
      }
    }
  }
  const int code = process->wait();
  const double end = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  std::printf("  timeline (exit %d): first bytes in the cache %.2f s; write began %.2f s with %.1f MiB there;"
              " download whole %.2f s with %.1f MiB written; write pass ended %.2f s; check and the rest %.2f s;"
              " in all %.2f s\n",
              code, firstByte, writeStart, static_cast<double>(haveAtWriteStart) / MiB, downloaded,
              static_cast<double>(writtenAtDownloaded) / MiB, writeEnd, end - writeEnd, end);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const qint64 mebibytes = std::max<qint64>(20, argc > 2 ? std::atoll(argv[2]) / 4 * 4 : 1024);
  const qint64 size = mebibytes * MiB;
  std::printf("To repeat: sudo %s %d %lld\n", qPrintable(QCoreApplication::applicationFilePath()), rounds, mebibytes);
  std::printf("Server %lld MB/s; stick a loop device with direct I/O, %lld MB/s each way\n", serverRate / 1'000'000,
              stickRate / 1'000'000);
  std::fflush(stdout);

  if (!QFileInfo(QStringLiteral("/sys/fs/cgroup/blkio/cgroup.procs")).exists()) {
    std::fprintf(stderr, "can't throttle the stick: no cgroup v1 blkio at /sys/fs/cgroup/blkio\n");
    return 1;
  }
  LoopDevice loop(size + 64 * MiB, true);
  if (!loop.isValid()) {
    std::fprintf(stderr, "no loop device (run as root)\n");
    return 1;
  }
  const QString device = loop.device();
  const Throttle throttle(device, stickRate);
  if (!throttle.isActive()) {
    std::fprintf(stderr, "can't throttle %s (needs root and cgroup v1 blkio)\n", qPrintable(device));
    return 1;
  }

  QTemporaryDir work;
  HttpsServer server(work.filePath(QStringLiteral("server")), serverRate);
  if (!server.listening()) {
    std::fprintf(stderr, "the loopback HTTPS server didn't start\n");
    return 1;
  }
  const std::vector<Form> forms = {
      {QStringLiteral("hybrid ISO"), QStringLiteral("iso"), QStringLiteral("quorvel-bench.iso"), size},
      {QStringLiteral(".img.xz disk image"), QStringLiteral("xz"), QStringLiteral("quorvel-bench.img.xz"), size},
  };
  for (const Form& form : forms) {
    const QString published = server.files() + u'/' + form.folder;
    const QString local = work.filePath(QStringLiteral("local/") + form.folder);
    QDir().mkpath(published);
    QDir().mkpath(local);
    const QString path = published + u'/' + form.name;
    const bool made = form.folder == QStringLiteral("xz") ? makeDiskImageXz(path, form.contentSize) : makeHybrid(path, form.contentSize);
    if (!made || !publishList(published, form.name) ||
        !QFile::copy(published + QStringLiteral("/SHA256SUMS"), local + QStringLiteral("/SHA256SUMS"))) {
      std::fprintf(stderr, "can't make the %s\n", qPrintable(form.title));
      return 1;
    }
    std::printf("%s: %lld bytes published for %lld on the stick\n", qPrintable(form.title),
                static_cast<long long>(QFileInfo(path).size()), static_cast<long long>(form.contentSize));
  }
  std::fflush(stdout);

  const StickTools tools({&loop});
  const QString timeFile = work.filePath(QStringLiteral("time"));
  const QString ca = server.caCertificate();
  const QString cache = work.filePath(QStringLiteral("cache"));
  const QString config = work.filePath(QStringLiteral("config"));
  const QString curl = QStringLiteral("curl -sSf --cacert '%1'").arg(ca);

  // samples[form][row]
  std::vector<std::vector<std::vector<Sample>>> samples(forms.size(), std::vector<std::vector<Sample>>(rowCount));
  std::vector<std::vector<int>> failures(forms.size(), std::vector<int>(rowCount, 0));
  for (size_t formIndex = 0; formIndex < forms.size(); ++formIndex) {
    const Form& form = forms[formIndex];
    const QString url = server.base() + QStringLiteral("plain/") + form.folder + u'/' + form.name;
    const QString file = work.filePath(QStringLiteral("local/") + form.folder + u'/' + form.name);
    const QStringList cli = QStringList{QStringLiteral("/usr/bin/env"), QStringLiteral("XDG_CACHE_HOME=") + cache,
                                        QStringLiteral("XDG_CONFIG_HOME=") + config, fakes::cli} +
                            tools.with({QStringLiteral("write"), QStringLiteral("--yes"), QStringLiteral("--json")});
    const auto emptyCache = [cache] { QDir(cache).removeRecursively(); };
    std::vector<Row> rows(rowCount);
    rows[downloadAlone] = {{QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("%1 -o /dev/null '%2'").arg(curl, url)}, [] {}};
    rows[readBackAlone] = {{QStringLiteral("/bin/dd"), QStringLiteral("if=") + device, QStringLiteral("of=/dev/null"),
                            QStringLiteral("bs=4M"), QStringLiteral("iflag=direct,count_bytes"),
                            QStringLiteral("count=%1").arg(form.contentSize), QStringLiteral("status=none")},
                           [] {}};
    rows[downloadThenWrite] = {{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                QStringLiteral("%1 -o '%2' '%3' && exec %4 '%2' %5").arg(curl, file, url, quoted(cli), device)},
                               [file] { QFile::remove(file); }};
    rows[whileDownloading] = {cli + QStringList{QStringLiteral("--test-ca"), ca, url, device}, emptyCache};
    for (int round = 0; round < rounds; ++round) {
      // A rotating order, so that no row always follows the same one.
      for (size_t step = 0; step < rowCount; ++step) {
        const size_t index = (step + static_cast<size_t>(round)) % rowCount;
        rows[index].before();
        const std::optional<Sample> sample = measure(rows[index].command, timeFile);
        rows[index].before();  // the next row starts on a disk without this one's copies
        if (!sample) {
          ++failures[formIndex][index];
          std::printf("%s, round %d: %-26s failed\n", qPrintable(form.title), round + 1, rowNames[index]);
          continue;
        }
        samples[formIndex][index].push_back(*sample);
        std::printf("%s, round %d: %-26s %7.2f s %7.1f MiB\n", qPrintable(form.title), round + 1, rowNames[index],
                    sample->seconds, static_cast<double>(sample->peakKilobytes) / 1024.0);
        std::fflush(stdout);
      }
    }
    printTimeline(rows[whileDownloading].command, emptyCache, cache, form.name);
    emptyCache();
  }

  std::printf("\n%lld MiB on the stick, %d rounds each; server %lld MB/s, stick %lld MB/s each way\n", mebibytes, rounds,
              serverRate / 1'000'000, stickRate / 1'000'000);
  for (size_t formIndex = 0; formIndex < forms.size(); ++formIndex) {
    const auto& byRow = samples[formIndex];
    const auto seconds = [&](int index) {
      std::vector<double> values;
      for (const Sample& sample : byRow[index]) values.push_back(sample.seconds);
      return values;
    };
    std::printf("\n%s (%lld MiB)\n%-27s %8s %9s %9s\n", qPrintable(forms[formIndex].title), mebibytes, "row", "min s", "median s",
                "peak MiB");
    for (int index = 0; index < rowCount; ++index) {
      if (failures[formIndex][index] > 0)
        std::printf("%-27s failed %d of %d runs\n", rowNames[index], failures[formIndex][index], rounds);
      if (byRow[index].empty()) continue;
      qint64 peak = 0;
      for (const Sample& sample : byRow[index]) peak = std::max(peak, sample.peakKilobytes);
      std::printf("%-27s %8.2f %9.2f %9.1f\n", rowNames[index], minimum(seconds(index)), median(seconds(index)),
                  static_cast<double>(peak) / 1024.0);
    }
    if (std::any_of(byRow.begin(), byRow.end(), [](const std::vector<Sample>& row) { return row.empty(); })) continue;
    const double sumMinimum = minimum(seconds(downloadAlone)) + minimum(seconds(readBackAlone));
    const double sumMedian = median(seconds(downloadAlone)) + median(seconds(readBackAlone));
    const double quorvelMinimum = minimum(seconds(whileDownloading)), quorvelMedian = median(seconds(whileDownloading));
    std::printf("Quorvel ÷ (download + read-back)      min %.3f  median %.3f  (goal ≤ 1.05)\n", quorvelMinimum / sumMinimum,
                quorvelMedian / sumMedian);
    std::printf("(download, then write) ÷ Quorvel      min %.3f  median %.3f\n",
                minimum(seconds(downloadThenWrite)) / quorvelMinimum, median(seconds(downloadThenWrite)) / quorvelMedian);
    // The stick writes no faster than it reads back: where the network is
    // the faster, the write pass bounds the run, not the download.
    const double floor = std::max(median(seconds(downloadAlone)), median(seconds(readBackAlone))) + median(seconds(readBackAlone));
    std::printf("floor max(download, stick write) + read-back, medians: %.2f s; Quorvel ÷ floor %.3f\n", floor,
                quorvelMedian / floor);
    qint64 peak = 0;
    for (const Sample& sample : byRow[whileDownloading]) peak = std::max(peak, sample.peakKilobytes);
    std::printf("quorvel-cli peak memory while downloading: %.1f MiB (goal < 128 MiB)\n", static_cast<double>(peak) / 1024.0);
  }
  return 0;
}
