// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a large file through an image attached by the hdiutil stand-in,
// against reading the image file itself, cold 
// (both files evicted from the page cache) and warm. The goal: the mount reads at least 0.9× as fast as the image.
//   mount_read_bench [MEBIBYTES]
#include "core/system/ToolRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace quorvel;

namespace {

const QString hdiutil = QStringLiteral(QUORVEL_STAGE_LIBEXEC "/hdiutil");

// Evicts a file's pages from the page cache, so the next read goes to the disk.
void evict(const QString& path) {
  // The kernel drops only clean pages on this advice, so fdatasync writes out dirty ones first.
  // Offset 0 with length 0 covers the whole file.
  const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fdatasync(descriptor);
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
  ::close(descriptor);
}

// Megabytes per second reading `path` from `offset` for `length` bytes.
double readRate(const QString& path, qint64 offset, qint64 length) {
  const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  // The buffer can start uninitialized because its contents are never looked at; only the byte
  // count matters.
  QByteArray buffer(4 << 20, Qt::Uninitialized);
  QElapsedTimer clock;
  clock.start();
  qint64 done = 0;
  while (done < length) {
    // A short read is continued from where it stopped, and the last request is cut to what remains
    // of `length`.
    const ssize_t got = ::pread(descriptor, buffer.data(), std::min<qint64>(buffer.size(), length - done), offset + done);
    // End of file and a read error both end the loop, and the rate then covers only the bytes that
    // arrived.
    if (got <= 0) break;
    done += got;
  }
  ::close(descriptor);
  // These are decimal megabytes: 1 GiB in 2 s gives about 537 MB/s.
  return static_cast<double>(done) / 1e6 / (static_cast<double>(clock.nsecsElapsed()) / 1e9);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const qint64 size = (argc > 1 ? std::atoll(argv[1]) : 1024) * 1024 * 1024;
  QTemporaryDir work;
  const QString source = work.filePath(QStringLiteral("source"));
  QDir().mkpath(source);
  runTool(QStringLiteral("/bin/sh"),
          {QStringLiteral("-c"), QStringLiteral("head -c %1 /dev/urandom > '%2/payload.bin'").arg(size).arg(source)});

  // xorriso runs in its mkisofs mode, so both programs take the same closing arguments: -o, the
  // image, the source directory.
  const struct {
    const char* name;
    QString program;
    QStringList options;
  } kinds[] = {
      {"UDF", QStringLiteral("/usr/bin/genisoimage"), {QStringLiteral("-udf"), QStringLiteral("-quiet")}},
      {"ISO 9660 + Rock Ridge", QStringLiteral("/usr/bin/xorriso"),
       {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-R"), QStringLiteral("-quiet")}},
  };
  for (const auto& kind : kinds) {
    const QString image = work.filePath(QStringLiteral("image.iso"));
    runTool(kind.program, kind.options + QStringList{QStringLiteral("-o"), image, source});
    const QString mountPoint = work.filePath(QStringLiteral("mount"));
    QDir().mkpath(mountPoint);
    const ToolOutput attached = runTool(hdiutil, {QStringLiteral("attach"), QStringLiteral("-readonly"),
                                                  QStringLiteral("-nobrowse"), QStringLiteral("-noverify"),
                                                  QStringLiteral("-noautoopen"), QStringLiteral("-mountpoint"),
                                                  mountPoint, image});
    // Without a mount there is nothing to compare, so a failed attach ends the whole benchmark.
    if (attached.code != 0) {
      std::fprintf(stderr, "attach failed: %s\n", attached.data.constData());
      return 1;
    }
    const QString served = mountPoint + QStringLiteral("/payload.bin");
    ::sync();
    evict(image);
    // The image is somewhat larger than the payload inside it, but both results are rates, so they
    // still compare.
    const double imageCold = readRate(image, 0, QFile(image).size());
    // The read just timed filled the cache with the image, which would let the mount's cold read
    // come from memory. The mounted file has cached pages of its own, so both are evicted.
    evict(image);
    evict(served);
    const double mountCold = readRate(served, 0, size);
    // Nothing is evicted from here on: the warm reads rely on the cold passes before them having
    // filled the cache, so the order matters.
    const double imageWarm = readRate(image, 0, QFile(image).size());
    const double mountWarm = readRate(served, 0, size);
    // The shift turns bytes back into MiB. A mount at 450 MB/s against an image at 500 prints
    // 0.90x, just at the goal.
    std::printf("%s, %lld MiB file: cold image %.0f MB/s, mount %.0f MB/s (%.2fx); warm image %.0f MB/s, mount %.0f MB/s (%.2fx)\n",
                kind.name, size >> 20, imageCold, mountCold, mountCold / imageCold, imageWarm, mountWarm,
                mountWarm / imageWarm);
    // The next kind reuses the same image path and mount point, so the mount has to go before the
    // image is deleted and built anew.
    runTool(hdiutil, {QStringLiteral("detach"), QStringLiteral("-force"), mountPoint});
    QFile::remove(image);
  }
  return 0;
}
