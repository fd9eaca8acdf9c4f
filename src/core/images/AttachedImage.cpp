// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/AttachedImage.h"

#include "core/system/FileDescriptor.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <QDateTime>

#include <condition_variable>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace quorvel {

namespace {

// The folders of every image attaching or attached, for the way out.
std::mutex registryLock;
std::condition_variable registryChanged;
QSet<QString>& registry() {
  static QSet<QString> folders;
  return folders;
}

void detach(const QString& folder) {
  runTool(platform::locations().diskImageTool, {QStringLiteral("detach"), QStringLiteral("-force"), folder});
}

// The name a folder has while it is made, before it is locked and named.
const QString makingPrefix = QStringLiteral(".quorvel-making-");

int openFolder(const QString& folder) {
  return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

}  // namespace

void AttachedImage::detachAllBeforeExit(int milliseconds) {
  std::unique_lock held(registryLock);
  registryChanged.wait_for(held, std::chrono::milliseconds(milliseconds), [] { return registry().isEmpty(); });
  const QSet<QString> left = registry();
  held.unlock();
  for (const QString& folder : left) {
    detach(folder);
    QDir().rmdir(folder);
  }
}

AttachedImage::AttachedImage(const QString& folderPrefix, const QString& imagePath) {
  const QString temporary = platform::locations().temporaryDirectory;
  const QString name = folderPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  // Made under another name and locked before it takes its own: a folder by
  // that name that isn't locked has no owner, however new it is. The lock is
  // held until the folder is gone, so a later start's sweep leaves it alone.
  const QString making = temporary + u'/' + makingPrefix + name;
  QString folder = temporary + u'/' + name;
  QDir().mkpath(making);
  ownership_ = std::make_unique<FileDescriptor>(openFolder(making));
  if (ownership_->isOpen()) ::flock(ownership_->get(), LOCK_EX);
  if (::rename(QFile::encodeName(making).constData(), QFile::encodeName(folder).constData()) != 0) folder = making;
  const QString resolved = QFileInfo(folder).canonicalFilePath();
  mountPoint_ = resolved.isEmpty() ? folder : resolved;
  {
    std::lock_guard held(registryLock);
    registry().insert(mountPoint_);
  }
  const ToolOutput attach = runTool(platform::locations().diskImageTool,
                                    {QStringLiteral("attach"), QStringLiteral("-readonly"), QStringLiteral("-nobrowse"),
                                     QStringLiteral("-noverify"), QStringLiteral("-noautoopen"),
                                     QStringLiteral("-mountpoint"), mountPoint_, imagePath});
  attached_ = attach.code == 0;
}

void AttachedImage::sweepLeftovers() {
  const QDateTime settled = QDateTime::currentDateTime().addSecs(-60);
  const QFileInfoList folders =
      QDir(platform::locations().temporaryDirectory)
          .entryInfoList({QStringLiteral("quorvel-iso-*"), QStringLiteral("quorvel-win-*"), makingPrefix + u'*'},
                         QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& folder : folders) {
    const QString path = folder.absoluteFilePath();
    struct stat status {};
    // A mount whose server is gone answers "not connected".
    const bool deadMount = ::lstat(QFile::encodeName(path).constData(), &status) != 0 && errno == ENOTCONN;
    if (!deadMount && (S_ISLNK(status.st_mode) || status.st_uid != ::geteuid())) continue;
    // One being made right now is not yet locked by its owner.
    if (folder.fileName().startsWith(makingPrefix) && folder.lastModified() > settled) continue;
    if (deadMount) detach(path);
    const FileDescriptor held(openFolder(path));
    if (!held.isOpen() || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Only an empty folder goes; a live mount there is busy and stays.
    QDir().rmdir(path);
  }
}

AttachedImage::~AttachedImage() {
  if (attached_) detach(mountPoint_);
  // Only an empty folder goes: should the detach have failed, nothing inside
  // the still-attached image is touched.
  QDir().rmdir(mountPoint_);
  ownership_.reset();
  {
    std::lock_guard held(registryLock);
    registry().remove(mountPoint_);
  }
  registryChanged.notify_all();
}

}  // namespace quorvel
