// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/CompressedStreams.h"
#include "core/images/ImageFormats.h"

#include <archive.h>
#include <archive_entry.h>

#include <QFileInfo>

#include <array>

namespace quorvel {

namespace {


// Finds the one disk image in a zip file and streams its unpacked bytes through libarchive.
// `openZip` first walks all entry headers to choose the image, then opens the archive again and
// steps forward to the same entry, as libarchive moves only forwards through the headers. That
// second handle moves into the stream, whose reads carry on from the entry's data. Each handle has
// one owner that frees it, also on the early returns.
struct ArchiveDeleter {
  void operator()(archive* handle) const { archive_read_free(handle); }
};
using Archive = std::unique_ptr<archive, ArchiveDeleter>;

// libarchive may have no text for an error, and then returns null.
QString archiveWords(archive* handle) {
  const char* words = archive_error_string(handle);
  return words ? QString::fromUtf8(words) : QStringLiteral("zip error");
}

// Read through the directory at the zip's end (as unzip does), so sizes are
// known before any data is read and entries are found without reading them.
Archive openArchive(const QString& path) {
  Archive handle(archive_read_new());
  archive_read_support_format_zip_seekable(handle.get());
  if (archive_read_open_filename(handle.get(), QFile::encodeName(path).constData(), FileInput::chunkSize) != ARCHIVE_OK)
    return nullptr;
  return handle;
}

// What the listing keeps of a regular file. `index` counts all headers, folders too, so that the
// second pass can find the entry by stepping; `size` is absent when the zip doesn't state it.
struct Entry {
  int index = 0;
  QString name;
  std::optional<qint64> size;
  bool encrypted = false;
};

// Expects a handle that already stands on the image's entry, with its header read and its data
// untouched.
class ZipStream : public ImageStream {
public:
  ZipStream(Archive handle, qint64 fileSize, std::optional<qint64> size)
      : ImageStream(Compression::zip, fileSize, size), handle(std::move(handle)) {}

  qint64 read(char* buffer, qint64 capacity) override {
    qint64 total = 0;
    while (total < capacity) {
      // One call may give less than asked for, so the loop goes on until the buffer is full or a 0
      // marks the entry's end.
      const la_ssize_t got = archive_read_data(handle.get(), buffer + total, static_cast<size_t>(capacity - total));
      if (got < 0) {
        failure_ = {ImageFailure::Kind::damaged, archiveWords(handle.get())};
        return -1;
      }
      if (got == 0) break;
      total += got;
    }
    // Filter -1 is the one nearest the file, so this counts bytes of the zip, not unpacked ones.
    // The atomic copy lets another thread ask for progress without touching the handle; relaxed
    // order is enough, as no other data depends on the number.
    read_.store(archive_filter_bytes(handle.get(), -1), std::memory_order_relaxed);
    return total;
  }
  qint64 fileBytesRead() const override { return read_.load(std::memory_order_relaxed); }
  // libarchive reads the directory at the end first, then the entry.
  bool tapFile(FileTap) override { return false; }

private:
  Archive handle;
  std::atomic<qint64> read_{0};
};

}  // namespace

OpenedImage openZip(const QString& path, qint64 fileSize) {
  Archive listing = openArchive(path);
  if (!listing) return ImageFailure{ImageFailure::Kind::damaged, QStringLiteral("not a readable zip file")};
  QList<Entry> files;
  archive_entry* entry = nullptr;
  for (int index = 0;; ++index) {
    const int result = archive_read_next_header(listing.get(), &entry);
    if (result == ARCHIVE_EOF) break;
    // libarchive's codes fall with severity: a warning still comes with a usable entry, and
    // anything below it doesn't.
    if (result < ARCHIVE_WARN) return ImageFailure{ImageFailure::Kind::damaged, archiveWords(listing.get())};
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    // Name and size are copied out because libarchive reuses the entry for the next header.
    Entry file{index, QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry) : ""), {}};
    if (archive_entry_size_is_set(entry)) file.size = archive_entry_size(entry);
    file.encrypted = archive_entry_is_encrypted(entry);
    files.append(file);
  }
  // The image is the one file named as one, or the only file there is.
  QList<Entry> images;
  for (const Entry& file : files) {
    // Lower case, so "DISK.ISO" is looked up as "iso".
    const QString suffix = QFileInfo(file.name).suffix().toLower();
    if (imageSuffixes().contains(suffix)) images.append(file);
  }
  if (images.isEmpty() && files.size() == 1) images = files;
  if (images.isEmpty()) return ImageFailure{ImageFailure::Kind::noImage, {}};
  if (images.size() > 1) {
    QStringList names;
    for (const Entry& image : images) names.append(image.name);
    return ImageFailure{ImageFailure::Kind::severalImages, names.join(QStringLiteral(", "))};
  }

  // Its data would read as damage: say what it is.
  if (images.first().encrypted) return ImageFailure{ImageFailure::Kind::encrypted, {}};

  Archive reading = openArchive(path);
  if (!reading) return ImageFailure{ImageFailure::Kind::damaged, QStringLiteral("not a readable zip file")};
  // Reads up to and including the image's header: with a folder at 0 and the image at 1, two
  // headers are read and the handle stands on the image's data.
  for (int index = 0; index <= images.first().index; ++index) {
    if (archive_read_next_header(reading.get(), &entry) < ARCHIVE_WARN)
      return ImageFailure{ImageFailure::Kind::damaged, archiveWords(reading.get())};
  }
  return std::make_unique<ZipStream>(std::move(reading), fileSize, images.first().size);
}

}  // namespace quorvel
