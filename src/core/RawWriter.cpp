#include "core/AlignedBuffer.h"
#include "core/Disks.h"
#include "core/FileDescriptor.h"
#include "core/Localization.h"
#include "core/Log.h"
#include "core/Sha256.h"
#include "core/ToolRunner.h"
#include "core/Writer.h"
#include "platform/Locations.h"
#include "platform/RawDevice.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr qint64 megabyte = 1024 * 1024;

// Reads up to one block of the image and adds it to the digest. -1 on a read error.
qint64 readAndDigest(QFile& image, char* buffer, Sha256& digest) {
  qint64 total = 0;
  while (total < Writer::blockSize) {
    const qint64 got = image.read(buffer + total, Writer::blockSize - total);
    if (got < 0) return -1;
    if (got == 0) break;
    total += got;
  }
  digest.add(buffer, total);
  return total;
}

qint64 roundUpTo(qint64 count, qint64 unit) { return (count + unit - 1) / unit * unit; }

}  // namespace

WriterEvent Writer::run(const QUrl& image, const UsbDisk& disk, const Send& send) {
  if (const auto refusal = checkDisk(disk)) return Event::failed(*refusal);

  QFile readHandle(image.toLocalFile());
  if (!readHandle.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return Event::failed(L("Can't open the ISO file."));
  const QFileInfo attributes(image.toLocalFile());
  const qint64 total = attributes.exists() ? attributes.size() : 0;
  if (total <= 0) return Event::failed(L("The ISO file is empty."));
  if (disk.size < total) return Event::failed(L("The ISO file is bigger than the USB stick."));

  const QString devicePath = QStringLiteral("/dev/r") + disk.id;
  const QString prompt = L("Quorvel needs your Mac password to write to “%@”.").replace(QStringLiteral("%@"), disk.name);
  const AuthResult consent = authorize(devicePath, prompt);
  if (consent.kind == AuthResult::Kind::failed) return Event::failed(consent.message);
  if (consent.kind == AuthResult::Kind::cancelled) return Event::cancelledPassword();
  const std::shared_ptr<platform::Authorization> authorization = consent.authorization;

  const QString diskTool = platform::locations().diskTool;
  ToolOutput unmount = runTool(diskTool, {QStringLiteral("unmountDisk"), disk.id});
  if (unmount.code != 0) unmount = runTool(diskTool, {QStringLiteral("unmountDisk"), QStringLiteral("force"), disk.id});
  log(QStringLiteral("unmountDisk ") + QString::number(unmount.code) + QStringLiteral(": ") + unmount.text().trimmed());

  const OpenResult opened = authOpen(devicePath, authorization->externalForm());
  if (opened.kind == OpenResult::Kind::failed) {
    runTool(diskTool, {QStringLiteral("mountDisk"), disk.id});
    return Event::failed(opened.message);
  }
  FileDescriptor device(opened.descriptor);
  platform::bypassCache(device.get());
  // Uncached transfers come in whole logical blocks: 512 bytes, or 4096 on 4Kn devices.
  const qint64 sector = std::max(sectorSize, platform::logicalBlockSize(device.get()));

  // Two buffers: the next block is read and digested while this one is written,
  // and read back while the previous one is digested.
  AlignedBuffer buffers[2] = {AlignedBuffer(blockSize), AlignedBuffer(blockSize)};
  ProgressTimer timer;

  // Write pass.
  Sha256 writeDigest;
  send(Event::progress(QStringLiteral("write"), 0, total));
  qint64 done = 0;
  int current = 0;
  std::future<qint64> nextRead = std::async(std::launch::async, readAndDigest, std::ref(readHandle),
                                            buffers[current].data(), std::ref(writeDigest));
  do {
    if (isCancelled()) return Event::failed(stoppedIncompleteMessage());
    const qint64 count = nextRead.get();
    if (count <= 0) return Event::failed(L("Reading the ISO file failed."));
    char* block = buffers[current].data();
    if (done + count < total) {
      nextRead = std::async(std::launch::async, readAndDigest, std::ref(readHandle), buffers[1 - current].data(),
                            std::ref(writeDigest));
    }
    const qint64 length = roundUpTo(count, sector);
    std::memset(block + count, 0, static_cast<size_t>(length - count));
    const ssize_t written = ::pwrite(device.get(), block, static_cast<size_t>(length), done);
    if (written != length) {
      const int error = written < 0 ? errno : EIO;
      return Event::failed(L("Writing failed at %lld MB (%@). Try another USB port or stick.")
                               .replace(QStringLiteral("%lld"), QString::number(done / megabyte))
                               .replace(QStringLiteral("%@"), QString::fromLocal8Bit(std::strerror(error))));
    }
    done += count;
    current = 1 - current;
    if (timer.due()) send(Event::progress(QStringLiteral("write"), done, total));
  } while (done < total);
  ::fsync(device.get());
  const QByteArray written = writeDigest.finish();

  // Check pass.
  Sha256 checkDigest;
  std::memset(buffers[0].data(), 0, blockSize);
  std::memset(buffers[1].data(), 0, blockSize);
  send(Event::progress(QStringLiteral("verify"), 0, total));
  qint64 offset = 0;
  const auto readBack = [&](int buffer, qint64 at) {
    const qint64 count = std::min(total - at, blockSize);
    const ssize_t got = ::pread(device.get(), buffers[buffer].data(), static_cast<size_t>(roundUpTo(count, sector)), at);
    return got >= count;
  };
  // Each block's stop check and read come before the previous block's
  // digest is awaited; their outcome is reported after its progress, in order.
  bool stopped = isCancelled();
  bool readOk = !stopped && readBack(0, 0);
  current = 0;
  for (;;) {
    if (stopped) return Event::failed(stoppedInCheckMessage());
    if (!readOk)
      return Event::failed(L("Reading back failed at %lld MB.").replace(QStringLiteral("%lld"), QString::number(offset / megabyte)));
    const qint64 count = std::min(total - offset, blockSize);
    std::future<void> digesting = std::async(std::launch::async, [&, count, current] {
      checkDigest.add(buffers[current].data(), count);
    });
    const qint64 next = offset + count;
    if (next < total) {
      stopped = isCancelled();
      readOk = stopped || readBack(1 - current, next);
    }
    digesting.get();
    offset = next;
    if (timer.due()) send(Event::progress(QStringLiteral("verify"), offset, total));
    if (offset >= total) break;
    current = 1 - current;
  }

  if (checkDigest.finish() != written)
    return Event::failed(L("The check failed: what's on the USB stick is not the same as the ISO. The stick may be faulty."));
  device.close();
  runTool(diskTool, {QStringLiteral("eject"), disk.id});
  return Event::finished();
}

}  // namespace quorvel
