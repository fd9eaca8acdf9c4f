// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quorvel {

// One image of the list Raspberry Pi publishes for its imaging tool
// (os_list_imagingutility_v4.json). Nobody signs it: it is held to the
// list's own digests, of the download and of its content once decompressed.
struct RaspberryPiImage {
  QStringList path;  // the categories above it, outermost first
  QString name;
  QString description;
  QUrl url;
  std::optional<qint64> downloadSize;
  QByteArray downloadSha256;  // lower-case hex; empty where the list gives none
  qint64 extractSize = 0;
  QByteArray extractSha256;   // of the decompressed content
  QDate released;
  QString initFormat;         // "systemd", "cloudinit", "cloudinit-rpi", …
  QStringList devices;

  friend bool operator==(const RaspberryPiImage&, const RaspberryPiImage&) = default;
};

// A category whose images are in another document of the same form.
struct RaspberryPiSublist {
  QStringList path;  // its own name last
  QUrl url;

  friend bool operator==(const RaspberryPiSublist&, const RaspberryPiSublist&) = default;
};

struct RaspberryPiList {
  QList<RaspberryPiImage> images;
  QList<RaspberryPiSublist> sublists;  // fetched apart, each read as a list of its own under its path
  int passedOver = 0;                  // entries without what a write needs (an https address, a content digest)

  friend bool operator==(const RaspberryPiList&, const RaspberryPiList&) = default;
};

// Reads the list's `os_list`, inline subitems to any depth, under `path`;
// absent where it isn't such a list.
std::optional<RaspberryPiList> parseRaspberryPiList(QByteArrayView json, const QStringList& path = {});

}  // namespace quorvel
