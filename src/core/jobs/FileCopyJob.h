// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/RunningDigest.h"
#include "core/jobs/StickJob.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class BlockPool;
class DigestBeside;

// What the jobs that put an image's files onto a fresh FAT32 stick share:
// the listing, the copy that hashes what it writes, the check that reads it
// back past the system's cache.
class FileCopyJob : public StickJob {
public:
  // `expected`: the publisher's digest of the image file, checked beside the copy.
  FileCopyJob(QString image, std::optional<ExpectedDigest> expected);
  ~FileCopyJob() override;

  // The largest file FAT32 holds; one byte more is oversized.
  static constexpr qint64 fat32Limit = 4'294'967'295;

  // Receives the bytes done within the current file; any thread.
  using Tick = std::function<void(qint64)>;

  // Where partition `partition` of disk `identifier` is mounted, asked up to
  // 20 times half a second apart; absent after that. Blocks.
  static std::optional<QString> mountPoint(const QString& identifier, int partition = 1);

  struct ImageFile {
    QString rel;
    qint64 size = 0;
    friend bool operator==(const ImageFile&, const ImageFile&) = default;
  };
  // Every regular file under `root`, by relative path in code point order.
  static QList<ImageFile> listFiles(const QString& root);

protected:
  // What each writer does its own way in the sequence they share: erase,
  // copy every file, flush, check the sizes, unmount, remount, read every
  // file back, wait for the publisher's digest, eject.
  struct Copying {
    QStringList erase;       // the disk tool's call that erases the stick and mounts its files' volume
    QList<ImageFile> files;  // in the order copied, each with the size it has on the stick
    qint64 total = 0;
    // Puts `file` on the stick at `destination`, leaving the digest of what it wrote.
    std::function<std::optional<JobFailure>(const ImageFile& file, const QString& destination, const Tick& tick, QByteArray& digest)> put;
    // Reads `file` back at `onStick` and compares it with `digest`.
    std::function<std::optional<JobFailure>(const ImageFile& file, const QString& onStick, const Tick& tick, const QByteArray& digest)>
        check;
    // Whether the size check passes it by (its parts are checked instead).
    std::function<bool(const ImageFile& file)> sizedApart = [](const ImageFile&) { return false; };
    // Where on the stick it failed, for the stick test offered next: in
    // `file` of the volume at `volume` (none: the flush of the whole volume).
    enum class Failed { writing, flushing, sizing, checking };
    std::function<void(Failed when, const QString& volume, const ImageFile* file)> failedAt;
    // Runs while nothing of the stick is mounted, between the copy and the check.
    std::function<std::optional<JobFailure>()> whileUnmounted;
  };
  // The sequence, once the stick is claimed; `publisherDigest` taken beside it.
  JobEvent copyOntoStick(const UsbDisk& disk, const Send& send, const Copying& copying, DigestBeside& publisherDigest);

  // A file whose records the image tool finds damaged can't be opened: told
  // before the erase, rather than copied short or blamed on the stick.
  std::optional<JobFailure> refuseUnreadable(const QString& root, const QList<ImageFile>& files) const;
  // Makes the folder of `destination` once; `made` remembers, since each
  // lookup on the stick costs a FAT directory scan.
  static void makeFolderFor(const QString& destination, QSet<QString>& made);
  // Unmounts every volume of the stick, by force where asked nicely fails,
  // so that it can be pulled. A tidy-up: a stop ends it after a few seconds.
  void unmountForGood(const QString& diskTool, const UsbDisk& disk) const;
  // Each step answers absent on success, else why it failed; a failure the
  // stick may be to blame for comes marked `onStick`, for the job to confirm.
  // `copy` leaves the SHA-256 of what it wrote in `digest`.
  std::optional<JobFailure> copy(const QString& source, const QString& destination, const Tick& tick, QByteArray& digest);
  // Writes `bytes` as the file `destination`, as copy does.
  std::optional<JobFailure> writeBytes(const QByteArray& bytes, const QString& destination, QByteArray& digest);
  // Reads `path` back past the system's cache and compares it with `digest`;
  // `rel` names it in the message.
  std::optional<JobFailure> checkFile(const QString& path, const QString& rel, qint64 size, const QByteArray& digest,
                                      const Tick& tick);

  // Where the last write that `copy` or `writeBytes` had refused began, in
  // bytes from the start of its file.
  qint64 refusedInFile() const { return refusedInFile_; }
  // The start of the first block of `onStick` (read past the cache) that
  // differs from `source`'s or can't be read; absent when none does (or on a stop).
  std::optional<qint64> firstDifference(const QString& source, const QString& onStick) const;
  // Names where the stick failed, as the failed region: the block at `at`
  // bytes into the file `rel` of the FAT32 volume mounted at `volume`, where
  // the volume's device can be read to find it.
  void nameFailedRegion(const QString& volume, const QString& rel, qint64 at);

  const std::optional<ExpectedDigest> expected_;
  // The worker thread's: two blocks, one read or written while the other is hashed.
  std::unique_ptr<BlockPool> blocks;

private:
  qint64 refusedInFile_ = 0;
};

}  // namespace quorvel
