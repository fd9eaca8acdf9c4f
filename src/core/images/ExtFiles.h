// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quorvel {

// A read-only reader of the files of an ext2/3/4 file system in a plain disk
// image (libext2fs), as a system's own files say what it is: os-release,
// dpkg's status, cloud-init's configuration. Symbolic links are followed
// inside the file system only. One thread at a time.
class ExtFiles {
public:
  // The file system starting `offset` bytes into the image file at `image`;
  // absent where there is none, or libext2fs can't read it.
  static std::optional<ExtFiles> open(const QString& image, qint64 offset);

  // The whole content of the regular file at `path` ("/etc/os-release"), up
  // to `limit` bytes; absent where it isn't there or is bigger.
  std::optional<QByteArray> file(const QString& path, qint64 limit = 1024 * 1024) const;
  // The names in the folder at `path`, "." and ".." left out; absent where it isn't one.
  std::optional<QStringList> folder(const QString& path) const;
  bool exists(const QString& path) const;

private:
  struct FileSystem;
  explicit ExtFiles(std::shared_ptr<FileSystem> fs) : fs_(std::move(fs)) {}
  std::shared_ptr<FileSystem> fs_;
};

}  // namespace quorvel
