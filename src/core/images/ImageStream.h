// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/downloads/DownloadFailure.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quorvel {

// How an image file holds its content, judged by its first bytes.
enum class Compression { none, xz, gzip, bzip2, zstd, zip };

// "none", "xz", "gzip", "bzip2", "zstd", "zip": the log's and the diagnostics' names.
QString toText(Compression compression);



// Why an image can't be read, or can't be read to its end.
struct ImageFailure {
  enum class Kind {
    cantOpen,      // the file won't open
    readFailed,    // the file system reported an error
    damaged,       // the container says its data is broken or cut short
    severalImages, // a zip with more than one image: `detail` names them
    noImage,       // a zip with nothing that could be one
    archive,       // an archive Quorvel doesn't unpack (`detail`: its format: 7z, tar, rar)
    compressedAs,  // compressed in a format Quorvel doesn't read (`detail`: lz4, lzip)
    encrypted,     // a zip whose image is password-protected
    compressedTwice,  // the decompressed content is compressed again (`detail`: its format: xz, zip)
    linuxKernel,      // a Linux kernel, not a disk
    efiProgram,       // an EFI program (a PE file), not a disk
    notDownloaded,    // the file being downloaded stopped arriving (`download` says why)
  };
  Kind kind = Kind::cantOpen;
  QString detail;  // damaged: the library's words; severalImages: the names
  std::optional<DownloadFailure> download;

  friend bool operator==(const ImageFailure&, const ImageFailure&) = default;
};

// "cantOpen", "damaged" and so on: how the log names a failure.
QString toText(ImageFailure::Kind kind);

// What can't be written as it is, by the first bytes of a file or of its
// decompressed content: archives and compressed files Quorvel doesn't
// unpack (a tar inside a compressed file too), and boot files that aren't
// disks (a Linux kernel, an EFI program). `head`: at least 4096 bytes
// where there are so many.
std::optional<ImageFailure> unwritableContent(QByteArrayView head);

// An image's content as it is decompressed, one stretch after another.
// Reads happen on one thread; `fileBytesRead` may be asked from another.
class ImageStream {
public:
  virtual ~ImageStream() = default;

  // Up to `capacity` bytes of content into `buffer`: their count, 0 at the
  // end, -1 on a failure, which `failure` then describes.
  virtual qint64 read(char* buffer, qint64 capacity) = 0;

  // The content's size where the container records it: never for bzip2,
  // for gzip only below 4 GiB where it agrees with the file's size.
  std::optional<qint64> size() const { return size_; }
  // Bytes of the file taken so far: the progress where the size is unknown.
  virtual qint64 fileBytesRead() const = 0;
  qint64 fileSize() const { return fileSize_; }
  Compression compression() const { return compression_; }
  const ImageFailure& failure() const { return failure_; }

  // Hears every byte of the image file as it is read, in order and once, so
  // that the bytes decoded are the bytes checked. Set before the first read.
  // False where the container is read out of order (a zip's directory first).
  using FileTap = std::function<void(const char* bytes, qint64 count)>;
  virtual bool tapFile(FileTap tap) {
    fileTap_ = std::move(tap);
    return true;
  }
  // Once the content has ended: reads what is left of the file (what follows
  // the last member) through the tap. False on a read error.
  virtual bool drainFile() { return true; }

protected:
  ImageStream(Compression compression, qint64 fileSize, std::optional<qint64> size)
      : size_(size), fileSize_(fileSize), compression_(compression) {}

  const std::optional<qint64> size_;
  const qint64 fileSize_;
  const Compression compression_;
  ImageFailure failure_;
  FileTap fileTap_;
};


using OpenedImage = std::variant<std::unique_ptr<ImageStream>, ImageFailure>;


// Up to `count` bytes into `buffer`, fewer only at the content's end; -1 on
// a failure, which the stream's `failure` describes.
qint64 readFully(ImageStream& stream, char* buffer, qint64 count);

// The first `count` bytes of the content (fewer where it is shorter), or why not.
std::variant<QByteArray, ImageFailure> readHead(ImageStream& stream, qint64 count);

}  // namespace quorvel
