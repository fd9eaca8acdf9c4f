#include "core/AttachedImage.h"

#include "core/ToolRunner.h"
#include "platform/Locations.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace quorvel {

AttachedImage::AttachedImage(const QString& folderPrefix, const QString& imagePath) {
  const QString folder = platform::locations().temporaryDirectory + u'/' + folderPrefix +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  QDir().mkpath(folder);
  const QString resolved = QFileInfo(folder).canonicalFilePath();
  mountPoint_ = resolved.isEmpty() ? folder : resolved;
  const ToolOutput attach = runTool(platform::locations().diskImageTool,
                                    {QStringLiteral("attach"), QStringLiteral("-readonly"), QStringLiteral("-nobrowse"),
                                     QStringLiteral("-noverify"), QStringLiteral("-noautoopen"),
                                     QStringLiteral("-mountpoint"), mountPoint_, imagePath});
  attached_ = attach.code == 0;
}

AttachedImage::~AttachedImage() {
  if (attached_)
    runTool(platform::locations().diskImageTool, {QStringLiteral("detach"), QStringLiteral("-force"), mountPoint_});
  // Only an empty folder goes: should the detach have failed, nothing inside
  // the still-attached image is touched.
  QDir().rmdir(mountPoint_);
}

}  // namespace quorvel
