// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/BlockQueue.h"
#include "core/Disks.h"
#include "core/FileDescriptor.h"
#include "core/HashStage.h"
#include "core/Localization.h"
#include "core/Log.h"
#include "core/ToolRunner.h"
#include "core/RawWriter.h"
#include "core/TargetCheck.h"
#include "platform/Locations.h"
#include "platform/RawDevice.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr qint64 megabyte = 1024 * 1024;
// 8 × 4 MiB in flight: enough to keep the device busy while the image is
// read and hashed beside it, and within the 64 MiB the writer may take.
constexpr int blocksInFlight = 8;

qint64 roundUpTo(qint64 count, qint64 unit) { return (count + unit - 1) / unit * unit; }

// Reads up to one block of the image. -1 on a read error.
qint64 readBlock(QFile& image, char* buffer) {
  qint64 total = 0;
  while (total < RawWriter::blockSize) {
    const qint64 got = image.read(buffer + total, RawWriter::blockSize - total);
    if (got < 0) return -1;
    if (got == 0) break;
    total += got;
  }
  return total;
}

// The write pass's stages beside the job's own writes: the image read ahead
// into the pool's blocks, each block hashed while it is written.
class WriteStages {
public:
  WriteStages(QFile& image, qint64 total, qint64 sector)
      : pool(blocksInFlight, RawWriter::blockSize), hasher(pool),
        reader([this, &image, total, sector] { readAhead(image, total, sector); }) {}
  ~WriteStages() {
    pool.close();
    toWrite.close();
  }

  // The next block to write, in order; its count is -1 where reading failed.
  Block* next() { return toWrite.pop(); }
  void written(Block* block) { pool.release(block); }
  QByteArray digest() {
    reader.join();
    return hasher.finish();
  }

private:
  void readAhead(QFile& image, qint64 total, qint64 sector) {
    for (qint64 offset = 0; offset < total;) {
      Block* block = pool.take(2);
      if (!block) break;
      const qint64 count = readBlock(image, block->buffer.data());
      block->offset = offset;
      if (count <= 0) {
        block->count = -1;
        toWrite.push(block);
        break;
      }
      // Uncached writes come in whole sectors; the tail is padded with zeros.
      std::memset(block->buffer.data() + count, 0, static_cast<size_t>(roundUpTo(count, sector) - count));
      block->count = count;
      hasher.push(block);
      toWrite.push(block);
      offset += count;
    }
  }

  BlockPool pool;
  BlockQueue toWrite;
  HashStage hasher;
  std::jthread reader;
};

// The check pass's reads: several blocks read back at once (a device serves
// a few requests in flight faster than one after another), taken in order.
class ReadBackStages {
public:
  ReadBackStages(int device, qint64 total, qint64 sector, BlockPool& pool) : pool(pool) {
    for (int index = 0; index < readersAtOnce; ++index)
      readers.emplace_back([this, device, total, sector] { readBack(device, total, sector); });
  }
  ~ReadBackStages() {
    pool.close();
    {
      std::lock_guard guard(lock);
      stopping = true;
    }
    for (std::jthread& reader : readers) reader.join();
  }

  // The block read back at `offset`, once it is there; its count is -1 where
  // reading failed.
  Block* at(qint64 offset) {
    std::unique_lock held(lock);
    arrived.wait(held, [&] { return ready.contains(offset); });
    return ready.extract(offset).mapped();
  }

private:
  static constexpr int readersAtOnce = 4;

  void readBack(int device, qint64 total, qint64 sector) {
    for (;;) {
      // A block before an offset: so the offset the job waits for always
      // belongs to a reader that can finish it.
      Block* block = pool.take(1);
      if (!block) return;
      qint64 offset = 0;
      {
        std::lock_guard guard(lock);
        if (stopping || next >= total) {
          pool.release(block);
          return;
        }
        offset = next;
        next += RawWriter::blockSize;
      }
      const qint64 count = std::min(total - offset, RawWriter::blockSize);
      const ssize_t got = ::pread(device, block->buffer.data(), static_cast<size_t>(roundUpTo(count, sector)), offset);
      block->offset = offset;
      block->count = got < count ? -1 : count;
      {
        std::lock_guard guard(lock);
        ready.emplace(offset, block);
      }
      arrived.notify_all();
    }
  }

  BlockPool& pool;
  std::mutex lock;
  std::condition_variable arrived;
  std::map<qint64, Block*> ready;
  qint64 next = 0;
  bool stopping = false;
  std::vector<std::jthread> readers;
};

}  // namespace

WriterEvent RawWriter::run(const QUrl& image, const UsbDisk& disk, const Send& send) {
  if (const auto refusal = checkTarget(disk)) return Event::failed(*refusal);

  QFile readHandle(image.toLocalFile());
  if (!readHandle.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return Event::failed(L("Can't open the ISO file."));
  const QFileInfo attributes(image.toLocalFile());
  const qint64 total = attributes.exists() ? attributes.size() : 0;
  if (total <= 0) return Event::failed(L("The ISO file is empty."));
  if (disk.size < total) return Event::failed(L("The ISO file is bigger than the USB stick."));

  const QString devicePath = QStringLiteral("/dev/r") + disk.id;
  const QString prompt = fill(L("Quorvel needs your Mac password to write to “%@”."), {disk.name});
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

  ProgressTimer timer;

  // Write pass.
  QByteArray written;
  {
    WriteStages stages(readHandle, total, sector);
    send(Event::progress(WritePhase::write, 0, total));
    for (qint64 done = 0; done < total;) {
      if (isCancelled()) return Event::failed(stoppedIncompleteMessage());
      Block* block = stages.next();
      if (!block || block->count <= 0) return Event::failed(L("Reading the ISO file failed."));
      const qint64 length = roundUpTo(block->count, sector);
      const ssize_t wrote = ::pwrite(device.get(), block->buffer.data(), static_cast<size_t>(length), done);
      if (wrote != length) {
        const int error = wrote < 0 ? errno : EIO;
        return Event::failed(fill(L("Writing failed at %lld MB (%@). Try another USB port or stick."),
                                  {QString::number(done / megabyte), QString::fromLocal8Bit(std::strerror(error))}));
      }
      done += block->count;
      stages.written(block);
      if (timer.due()) send(Event::progress(WritePhase::write, done, total));
    }
    ::fsync(device.get());
    written = stages.digest();
  }

  // Check pass: the next blocks are read while the ones before them are hashed.
  QByteArray readBack;
  {
    BlockPool pool(blocksInFlight, blockSize);
    HashStage hasher(pool);
    send(Event::progress(WritePhase::verify, 0, total));
    ReadBackStages readers(device.get(), total, sector, pool);
    for (qint64 offset = 0; offset < total;) {
      if (isCancelled()) return Event::failed(stoppedInCheckMessage());
      Block* block = readers.at(offset);
      if (block->count < 0)
        return Event::failed(fill(L("Reading back failed at %lld MB."), {QString::number(offset / megabyte)}));
      offset += block->count;
      hasher.push(block);
      if (timer.due()) send(Event::progress(WritePhase::verify, hasher.hashedBytes(), total));
    }
    readBack = hasher.finish();
    if (timer.due()) send(Event::progress(WritePhase::verify, total, total));
  }

  if (readBack != written)
    return Event::failed(L("The check failed: what's on the USB stick is not the same as the ISO. The stick may be faulty."));
  device.close();
  runTool(diskTool, {QStringLiteral("eject"), disk.id});
  return Event::finished();
}

}  // namespace quorvel
