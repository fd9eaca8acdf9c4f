// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AttachedImage.h"

#include "core/ToolRunner.h"
#include "platform/Locations.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <condition_variable>
#include <mutex>

namespace quorvel {

namespace {

// The folders of every image attaching or attached, for the way out.
std::mutex registryLock;
// Notified once a folder has left the registry, which may end the wait in detachAllBeforeExit.
std::condition_variable registryChanged;
// To be touched only with registryLock held.
QSet<QString>& registry() {
  static QSet<QString> folders;
  return folders;
}

void detach(const QString& folder) {
  runTool(platform::locations().diskImageTool, {QStringLiteral("detach"), QStringLiteral("-force"), folder});
}

}  // namespace

void AttachedImage::detachAllBeforeExit(int milliseconds) {
  std::unique_lock held(registryLock);
  registryChanged.wait_for(held, std::chrono::milliseconds(milliseconds), [] { return registry().isEmpty(); });
  // A copy, so the lock is free during the slow detaching and owners finishing meanwhile can still
  // take their folders out.
  const QSet<QString> left = registry();
  held.unlock();
  for (const QString& folder : left) {
    detach(folder);
    QDir().rmdir(folder);
  }
}

// The folder is registered before the tool runs, so the way out also finds an image still being
// attached. A failed attach throws nothing here: isAttached() stays false and the destructor still
// tries to remove the folder.
AttachedImage::AttachedImage(const QString& folderPrefix, const QString& imagePath) {
  const QString folder = platform::locations().temporaryDirectory + u'/' + folderPrefix +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  QDir().mkpath(folder);
  // Empty if the folder couldn't be made; the unresolved path is then kept.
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

// Unregistering comes last: done sooner, detachAllBeforeExit could return while the image is still
// attached.
AttachedImage::~AttachedImage() {
  if (attached_) detach(mountPoint_);
  // Only an empty folder goes: should the detach have failed, nothing inside
  // the still-attached image is touched.
  QDir().rmdir(mountPoint_);
  {
    std::lock_guard held(registryLock);
    registry().remove(mountPoint_);
  }
  registryChanged.notify_all();
}

}  // namespace quorvel
