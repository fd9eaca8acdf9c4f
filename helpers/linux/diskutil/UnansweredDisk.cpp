// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnansweredDisk.h"
#include "SysfsFiles.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::diskutil {

namespace {

constexpr char givenUp[] = "given up\n";

}  // namespace

UnansweredDisk::UnansweredDisk(const QString& folder, const QString& sequence) : path_(folder + u'/' + sequence) {
  // Root's alone: another user could otherwise hide a disk's label.
  ::mkdir(QFile::encodeName(QDir(folder).absolutePath().section(u'/', 0, -2)).constData(), 0755);
  ::mkdir(QFile::encodeName(folder).constData(), 0700);
  descriptor_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

UnansweredDisk::~UnansweredDisk() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool UnansweredDisk::stillStuck() {
  if (descriptor_ < 0) return false;
  // Never waited for: a lock is only ever held exclusively for a moment.
  if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
    // Nobody holds it: whatever was stuck has ended.
    (void)::ftruncate(descriptor_, 0);
    ::flock(descriptor_, LOCK_SH | LOCK_NB);
    return false;
  }
  struct stat status {};
  if (::fstat(descriptor_, &status) == 0 && status.st_size > 0) return true;
  // Another run's probe, still within its time: this one probes beside it.
  ::flock(descriptor_, LOCK_SH | LOCK_NB);
  return false;
}

void UnansweredDisk::giveUp() {
  if (descriptor_ < 0) return;
  if (::pwrite(descriptor_, givenUp, sizeof givenUp - 1, 0) < 0) return;
}

void UnansweredDisk::answered() {
  if (descriptor_ < 0) return;
  if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) ::unlink(QFile::encodeName(path_).constData());
  ::close(descriptor_);
  descriptor_ = -1;
}

void UnansweredDisk::forgetAllBut(const QString& folder, const QStringList& present) {
  for (const QString& sequence : folderEntries(folder)) {
    if (present.contains(sequence)) continue;
    const QByteArray path = QFile::encodeName(folder + u'/' + sequence);
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) continue;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) ::unlink(path.constData());
    ::close(descriptor);
  }
}

}  // namespace quorvel::diskutil
