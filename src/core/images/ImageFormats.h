// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ImageStream.h"

#include <QByteArrayView>
#include <QStringList>

#include <vector>

namespace quorvel {

// One way an image file may hold an image: the one table of them. The
// window's chooser, the desktop entry and the metainfo list what it lists
// (a test holds them to it), and `openImage` opens what it recognises.
struct ImageFormat {
  Compression compression = Compression::none;
  // Whether `head` (a file's first bytes, 512 where there are so many) is one.
  bool (*recognises)(QByteArrayView head) = nullptr;
  // Its content as a stream; null for a plain image, read as it is.
  OpenedImage (*open)(const QString& path, qint64 fileSize) = nullptr;
  // File name endings: a plain image's own; a compressed one's after an
  // image's ("img.xz"), unless `standalone` (a zip names only itself).
  QStringList suffixes;
  bool standalone = false;
  // Disk and ISO images only, never a container's own type (a file manager
  // would offer Quorvel for every archive): shared-mime-info's names, and
  // Quorvel's own for compressed images (packaging/org.quorvel.Quorvel.mime.xml).
  QStringList mimeTypes;
};

// Every format Quorvel reads, the plain image first.
const std::vector<ImageFormat>& imageFormats();

// The container whose first bytes are `head`; `none` for anything else.
// A zstd file may begin with skippable frames (pzstd writes one first).
Compression compressionOf(QByteArrayView head);

// `unwritableContent` for a container's decompressed content, which must
// not be compressed again: its bytes would reach the stick as they are.
std::optional<ImageFailure> unwritableDecoded(QByteArrayView head);

// The endings of an image's own name: "iso", "img", "raw", "bin", "wic".
QStringList imageSuffixes();

// The chooser's patterns: "*.iso", "*.img.xz", …, "*.zip".
QStringList imageFilePatterns();

// Every format's MIME types, in the table's order.
QStringList imageMimeTypes();

// Opens the image file at `path` for reading its content, decompressing on
// the fly. What the container can tell without decompressing (an xz index, a
// zstd frame's sizes, a zip's directory) is checked here, so damage found
// there is a failure before anything is read. Archives and formats Quorvel
// doesn't read are refused by their first bytes.
OpenedImage openImage(const QString& path);

}  // namespace quorvel
