// SPDX-License-Identifier: GPL-3.0-or-later
// Inspection of a large sparse hybrid image with loaders, attach excluded
// (the image tool is one that fails at once). Reports wall time per inspection
// and the bytes the process read for it (/proc/self/io rchar), for images of
// 1 GB and 8 GB: the bytes read must not depend on the image's size.
#include "core/images/ISO9660.h"
#include "core/images/ImageInfo.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

qint64 bytesReadSoFar() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n')) {
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  }
  return -1;
}

QTemporaryDir& workDirectory() {
  static QTemporaryDir directory;
  return directory;
}

// hybrid-shim.iso from the test images, extended sparsely to `size` bytes.
QString largeImage(qint64 size) {
  const QString images = workDirectory().filePath(QStringLiteral("images"));
  if (!QFile::exists(images + QStringLiteral("/hybrid-shim.iso")))
    runTool(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/images/make-images.sh"), {images});
  const QString path = workDirectory().filePath(QStringLiteral("large-%1.iso").arg(size));
  QFile::copy(images + QStringLiteral("/hybrid-shim.iso"), path);
  QFile(path).resize(size);
  return path;
}

void inspectLargeImage(benchmark::State& state, bool wholeInspection) {
  const QUrl url = QUrl::fromLocalFile(largeImage(state.range(0)));
  auto locations = platform::productionLocations();
  locations.diskImageTool = QStringLiteral("/bin/false");
  platform::installLocations(locations);

  qint64 bytesRead = 0;
  bool correct = true;
  for (auto _ : state) {
    const qint64 before = bytesReadSoFar();
    if (wholeInspection) {
      const auto info = ImageInfo::inspect(url);
      correct = correct && info && info->kind == ImageKind::hybrid && info->secureBoot == SecureBoot::signed_;
    } else {
      const auto reader = ISO9660::open(url.toLocalFile());
      correct = correct && reader && ImageInfo::bootCheck(*reader).first == SecureBoot::signed_;
    }
    bytesRead += bytesReadSoFar() - before;
  }
  if (!correct) state.SkipWithError("wrong verdict");
  state.counters["bytes_read"] = static_cast<double>(bytesRead) / static_cast<double>(state.iterations());
}

void InspectWithoutAttach(benchmark::State& state) { inspectLargeImage(state, true); }
void SecureBootCheck(benchmark::State& state) { inspectLargeImage(state, false); }

BENCHMARK(InspectWithoutAttach)->Arg(1'000'000'000)->Arg(8'000'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SecureBootCheck)->Arg(1'000'000'000)->Arg(8'000'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
