// SPDX-License-Identifier: GPL-3.0-or-later
// One file onto the stick and back: the copy hashes what it writes, the check
// reads it back past the system's cache and compares.
#include "core/system/FileDescriptor.h"
#include "core/jobs/HashStage.h"
#include "core/jobs/FileCopyJob.h"
#include "core/images/FatFiles.h"

#include "core/disks/Disks.h"
#include "core/disks/PropertyList.h"
#include "core/jobs/BlockQueue.h"
#include "core/jobs/PhaseProgress.h"
#include "core/system/Log.h"
#include "core/system/ToolRunner.h"
#include "platform/RawDevice.h"
#include "platform/VolumeDevice.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Carries single files to the stick and verifies them there. copy() and writeBytes() write a file
// and leave its SHA-256, which checkFile() later compares with what it reads back; after a
// failure, firstDifference() finds the block and nameFailedRegion() turns it into a place on the
// device. copy() and checkFile() share one pool of two blocks, and each block they take has to be
// either released or pushed to the hasher. The position of a refused write is kept in
// refusedInFile_. Listing, mounting and progress helpers for the same jobs stand between them.
FileDescriptor openFile(const QString& path, int flags) {
  return FileDescriptor(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644));
}

// Goes on after partial reads, so a count below `length` means the end of the file. An error gives
// -1 even if some bytes had already arrived.
ssize_t readFully(int descriptor, char* bytes, size_t length) {
  size_t total = 0;
  while (total < length) {
    const ssize_t got = ::read(descriptor, bytes + total, length - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(total);
}

// 0, or why not every byte reached the file. A write that stops short
// without saying why means the volume is full.
int writeFully(int descriptor, const char* bytes, size_t length) {
  size_t total = 0;
  while (total < length) {
    const ssize_t put = ::write(descriptor, bytes + total, length - total);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    total += static_cast<size_t>(put);
  }
  return 0;
}


}  // namespace

// Adds the current file's bytes without storing them, so repeated ticks don't add up: with 300
// bytes in finished files, tick(50) and then tick(80) report 350 and 380.
void PhaseProgress::tick(qint64 inFile) {
  std::lock_guard guard(lock);
  sendWhenDue(done_ + inFile);
}

// Moves the finished file into the base that later ticks count from, so it belongs after that
// file's last tick.
void PhaseProgress::completeFile(qint64 size) {
  std::lock_guard guard(lock);
  done_ += size;
  sendWhenDue(done_);
}

// Expects the caller to hold the lock, since it uses the timer that ticks from several threads
// share.
void PhaseProgress::sendWhenDue(qint64 done) {
  if (timer_.due()) send_(JobEvent::progress(phase_, done, total_));
}

QList<FileCopyJob::ImageFile> FileCopyJob::listFiles(const QString& root) {
  // UTF-8 byte order is code point order.
  QList<std::pair<QByteArray, ImageFile>> found;
  QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString path = entries.next();
    const QFileInfo attributes(path);
    // Both tests follow symbolic links: a dangling link and a link to a folder are left out, while
    // a link to a file is listed with its target's size.
    if (!attributes.exists() || attributes.isDir()) continue;
    const QString rel = QDir(root).relativeFilePath(path);
    found.append({rel.toUtf8(), ImageFile{rel, attributes.size()}});
  }
  // Comparing the QStrings by their UTF-16 units would put characters beyond U+FFFF, stored as
  // surrogates, ahead of those from U+E000 to U+FFFF.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<ImageFile> files;
  for (const auto& [key, file] : found) files.append(file);
  return files;
}

// Opening is the whole test; no content is read, so a file that opens but can't be read through is
// met later, in copy().
std::optional<JobFailure> FileCopyJob::refuseUnreadable(const QString& root, const QList<ImageFile>& files) const {
  for (const ImageFile& file : files) {
    QFile source(root + u'/' + file.rel);
    if (!source.open(QIODevice::ReadOnly)) {
      log(QStringLiteral("can't open ") + file.rel + QStringLiteral(": ") + source.errorString());
      return JobFailure::ofImage({ImageFailure::Kind::readFailed, {}});
    }
  }
  return std::nullopt;
}

void FileCopyJob::makeFolderFor(const QString& destination, QSet<QString>& made) {
  const QString folder = QFileInfo(destination).absolutePath();
  if (made.contains(folder)) return;
  QDir().mkpath(folder);
  made.insert(folder);
}

void FileCopyJob::unmountForGood(const QString& diskTool, const UsbDisk& disk) const {
  const StopAsked stop = tidyUpStop();
  const ToolOutput unmount = runTool(diskTool, {QStringLiteral("unmountDisk"), disk.id}, stop);
  // Force follows a refusal only; a call that was stopped isn't tried again.
  if (unmount.code != 0 && !unmount.stopped)
    runTool(diskTool, {QStringLiteral("unmountDisk"), QStringLiteral("force"), disk.id}, stop);
}

FileCopyJob::FileCopyJob(QString image, std::optional<ExpectedDigest> expected)
    : StickJob(std::move(image)), expected_(std::move(expected)), blocks(std::make_unique<BlockPool>(2, blockSize)) {}

FileCopyJob::~FileCopyJob() = default;

std::optional<QString> FileCopyJob::mountPoint(const QString& identifier, int partition) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Partition 1 of disk4 is asked for as disk4s1. No answer and an empty mount point both count
    // as not mounted yet, and the waits alone add up to 10 seconds.
    if (const auto info = Disks::plist({QStringLiteral("info"), QStringLiteral("-plist"), identifier + QStringLiteral("s") + QString::number(partition)})) {
      const auto point = PropertyList::text(*info, QStringLiteral("MountPoint"));
      if (point && !point->isEmpty()) return *point;
    }
    QThread::msleep(500);
  }
  return std::nullopt;
}

std::optional<JobFailure> FileCopyJob::copy(const QString& source, const QString& destination, const Tick& tick,
                                           QByteArray& digest) {
  FileDescriptor input = openFile(source, O_RDONLY);
  if (!input.isOpen()) return JobFailure::of(JobFailure::Kind::cantReadFile, QFileInfo(source).fileName());
  FileDescriptor output = openFile(destination, O_WRONLY | O_CREAT | O_TRUNC);
  if (!output.isOpen()) return blamed(JobFailure::of(JobFailure::Kind::cantWriteFile, QFileInfo(destination).fileName()));
  // By now the destination exists and has been truncated, so even a stop before the first byte
  // leaves the stick incomplete.
  if (isCancelled()) return stopped(JobFailure::Kind::stoppedIncomplete);

  // Each block is hashed while the next one is read and written.
  HashStage hasher(*blocks);
  qint64 done = 0;
  for (;;) {
    Block* block = blocks->take(1);
    const ssize_t count = readFully(input.get(), block->buffer.data(), static_cast<size_t>(blockSize));
    // A block that holds no data never reaches the hasher, so it is given back here, both at the
    // end of the file and on an error.
    if (count <= 0) blocks->release(block);
    if (count < 0) return JobFailure::ofImage({ImageFailure::Kind::readFailed, {}});
    if (count == 0) break;
    const int error = writeFully(output.get(), block->buffer.data(), static_cast<size_t>(count));
    block->count = count;
    // Comes before the error check so that a block whose write failed is still handed on and
    // doesn't stay taken on the early return.
    hasher.push(block);
    if (error) {
      // `done` counts the blocks written before this one, so this is the start of the refused
      // block: a failure in the third block gives twice blockSize.
      refusedInFile_ = done;
      return blamed(writeFailed(-1, error));
    }
    done += count;
    tick(done);
    if (isCancelled()) return stopped(JobFailure::Kind::stoppedIncomplete);
  }
  digest = hasher.finish();
  // A write the system accepted earlier can still be reported as failed at the close, so the copy
  // counts as done only after it.
  if (const int error = output.close()) {
    refusedInFile_ = 0;  // some write of it, not told which
    return blamed(writeFailed(-1, error));
  }
  return std::nullopt;
}

std::optional<JobFailure> FileCopyJob::writeBytes(const QByteArray& bytes, const QString& destination,
                                                  QByteArray& digest) {
  FileDescriptor output = openFile(destination, O_WRONLY | O_CREAT | O_TRUNC);
  if (!output.isOpen()) return blamed(JobFailure::of(JobFailure::Kind::cantWriteFile, QFileInfo(destination).fileName()));
  // Set ahead of both the write and the close, since either failure is reported from the start of
  // the file.
  refusedInFile_ = 0;
  if (const int error = writeFully(output.get(), bytes.constData(), static_cast<size_t>(bytes.size())))
    return blamed(writeFailed(-1, error));
  if (const int error = output.close()) return blamed(writeFailed(-1, error));
  RunningDigest hash(DigestAlgorithm::sha256);
  hash.add(bytes.constData(), bytes.size());
  digest = hash.finish();
  return std::nullopt;
}

std::optional<JobFailure> FileCopyJob::checkFile(const QString& path, const QString& rel, qint64 size,
                                                const QByteArray& digest, const Tick& tick) {
  const JobFailure failed = blamed(checkFailed(rel));
  const JobFailure stoppedThere = stopped(JobFailure::Kind::stoppedInCheck);
  if (isCancelled()) return stoppedThere;
  FileDescriptor input(platform::openUncached(QFile::encodeName(path).constData()));
  if (!input.isOpen()) return failed;

  HashStage hasher(*blocks);
  qint64 done = 0;
  for (;;) {
    if (isCancelled()) return stoppedThere;
    Block* block = blocks->take(1);
    // One whole aligned block a read, as uncached reads want; only the end
    // of the file comes back short.
    ssize_t count = 0;
    // Doesn't use readFully(): after a short read, that would go on from an offset that is no
    // longer aligned. Only an interrupted call is repeated.
    do {
      count = ::read(input.get(), block->buffer.data(), static_cast<size_t>(blockSize));
    } while (count < 0 && errno == EINTR);
    if (count <= 0) blocks->release(block);
    if (count < 0) return failed;
    if (count == 0) break;
    block->count = count;
    hasher.push(block);
    done += count;
    tick(done);
    // Ends here without another read from an unaligned offset. A file that is an exact multiple of
    // blockSize ends through the zero count above instead.
    if (count < blockSize) break;
  }
  // The length is compared as well as the digest, so a file that ends early or runs on fails by
  // its size too.
  if (hasher.finish() != digest || done != size) return failed;
  return std::nullopt;
}

std::optional<qint64> FileCopyJob::firstDifference(const QString& source, const QString& onStick) const {
  // Without this, the comparison could be served from memory with the bytes as written, not as the
  // stick holds them.
  platform::dropCachedPages(QFile::encodeName(onStick).constData());
  QFile image(source);
  QFile stick(onStick);
  // With either file impossible to open there is nothing to compare, so the difference is placed
  // at the very start.
  if (!image.open(QIODevice::ReadOnly) || !stick.open(QIODevice::ReadOnly)) return 0;
  for (qint64 at = 0;; at += blockSize) {
    if (isCancelled()) return std::nullopt;
    const QByteArray expected = image.read(blockSize);
    const QByteArray found = stick.read(blockSize);
    // A failed or early-ending read on the stick gives fewer bytes than expected and so counts as
    // a difference at this block.
    if (expected != found) return at;
    // Both sides are empty here, as they were just found equal: the files ended together without a
    // difference.
    if (expected.isEmpty()) return std::nullopt;
  }
}

void FileCopyJob::nameFailedRegion(const QString& volume, const QString& rel, qint64 at) {
  const platform::VolumeDevice device = platform::openVolumeDevice(QFile::encodeName(volume).constData());
  if (device.descriptor < 0) return;
  // Closes the descriptor on every return below. The QFile is told not to close it, so it isn't
  // closed twice.
  const FileDescriptor owned(device.descriptor);
  const off_t size = ::lseek(owned.get(), 0, SEEK_END);
  auto file = std::make_shared<QFile>();
  if (size <= 0 || !file->open(owned.get(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) return;
  const auto volumeFiles = FatFiles::open(file, 0, size);
  const auto extents = volumeFiles ? volumeFiles->extents(rel) : std::nullopt;
  if (!extents) return;
  for (const FileExtent& extent : *extents) {
    // Extents are half-open: the byte just past one belongs to the next.
    if (at < extent.fileOffset || at >= extent.fileOffset + extent.length) continue;
    // Adds the volume's own start to get an offset on the whole device. For an extent at file
    // offset 8192 and volume offset 1000000, `at` 12288 gives device.start + 1004096.
    const qint64 offset = device.start + extent.volumeOffset + (at - extent.fileOffset);
    // Cut off at the extent's end, because the file's next bytes may lie elsewhere: if that extent
    // is 8192 long, at most 4096 bytes are named.
    failedRegion_ = StickRegion{offset, std::min(blockSize, extent.fileOffset + extent.length - at)};
    log(QStringLiteral("failed in %1 at %2: the stick's bytes from %3").arg(rel).arg(at).arg(offset));
    return;
  }
}

}  // namespace quorvel
