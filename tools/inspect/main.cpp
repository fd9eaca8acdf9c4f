// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-inspect FILE: a developer's diagnostic that runs the real image
// inspection and prints its verdict as one JSON line.
#include "core/images/ImageInfo.h"
#include "core/words/JobWords.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace quorvel;

// Passes its one argument to ImageInfo::inspect and writes what comes back to standard output as a
// single compact JSON object. The contentSize and problem keys appear only when the inspection
// supplies them. The exit status is 2 for a wrong argument count and 1 when nothing could be
// inspected; an image with a problem still counts as inspected and exits with 0.
int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 2) {
    std::fputs("usage: quorvel-inspect FILE\n", stderr);
    return 2;
  }
  const auto info = ImageInfo::inspect(QUrl::fromLocalFile(arguments[1]));
  QJsonObject verdict;
  if (info) {
    // Byte counts go in as doubles, which hold whole numbers exactly up to 2^53.
    verdict = {{"kind", toText(info->kind)},
               {"secureBoot", toText(info->secureBoot)},
               {"size", static_cast<double>(info->size)},
               {"compression", toText(info->compression)},
               {"table", toText(info->layout.table)},
               {"efiPartition", info->layout.efiPartition},
               {"legacyBoot", info->layout.legacyBoot},
               {"raspberryPi", info->layout.raspberryPi}};
    if (const auto content = info->bytesToWrite()) verdict.insert("contentSize", static_cast<double>(*content));
    if (info->problem) verdict.insert("problem", describe(*info->problem));
  } else {
    verdict = {{"error", "unreadable"}};
  }
  std::fputs(QJsonDocument(verdict).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
  return info ? 0 : 1;
}
