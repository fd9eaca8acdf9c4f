// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/ExtFiles.h"

#include "core/images/ExtUse.h"

#include <QFile>

#ifdef QUORVEL_HAVE_EXT2FS
#include <ext2fs/ext2fs.h>
#endif

namespace quorvel {

#ifdef QUORVEL_HAVE_EXT2FS

// Looks up files, folder listings and paths in an ext file system inside a disk image, through
// libext2fs. `open` checks the magic, then opens the library's handle, which this holder closes
// once the last `ExtFiles` sharing it is gone. The lookups turn a path into an inode with
// `inodeOf` and hand that inode to the library. Built without libext2fs, `open` finds nothing.
struct ExtFiles::FileSystem {
  ext2_filsys fs = nullptr;
  ~FileSystem() {
    if (fs) ext2fs_close_free(&fs);
  }
};

namespace {

// The inode at `path`, links followed within the file system (a link that
// points out of it, or loops, reads absent).
std::optional<ext2_ino_t> inodeOf(ext2_filsys fs, const QString& path) {
  ext2_ino_t inode = 0;
  const QByteArray name = path.toUtf8();
  if (ext2fs_namei_follow(fs, EXT2_ROOT_INO, EXT2_ROOT_INO, name.constData(), &inode) != 0 || inode == 0) return std::nullopt;
  return inode;
}

}  // namespace

std::optional<ExtFiles> ExtFiles::open(const QString& image, qint64 offset) {
  {
    // 2048 bytes just take in the superblock, which fills bytes 1024 to 2047. The scope closes
    // this file before the library opens the image by name.
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset) || !isExt(file.read(2048))) return std::nullopt;
  }
  auto opened = std::make_shared<FileSystem>();
  const QByteArray options = "offset=" + QByteArray::number(offset);
  // Without EXT2_FLAG_RW the library opens read-only. The two zeros have it find the superblock
  // and block size itself.
  if (ext2fs_open2(QFile::encodeName(image).constData(), options.constData(), EXT2_FLAG_64BITS, 0, 0, unix_io_manager, &opened->fs) != 0) {
    // Null, so the destructor has nothing to close.
    opened->fs = nullptr;
    return std::nullopt;
  }
  return ExtFiles(std::move(opened));
}

std::optional<QByteArray> ExtFiles::file(const QString& path, qint64 limit) const {
  const std::optional<ext2_ino_t> inode = inodeOf(fs_->fs, path);
  if (!inode) return std::nullopt;
  ext2_file_t file = nullptr;
  if (ext2fs_file_open(fs_->fs, *inode, 0, &file) != 0) return std::nullopt;
  struct Closer {
    ext2_file_t file;
    ~Closer() { ext2fs_file_close(file); }
  } closer{file};
  ext2_inode* node = ext2fs_file_get_inode(file);
  if (!node || !LINUX_S_ISREG(node->i_mode)) return std::nullopt;
  const qint64 size = static_cast<qint64>(EXT2_I_SIZE(node));
  // Checked before the buffer is allocated, as the size comes from the image. A file of exactly
  // `limit` bytes is still read.
  if (size > limit) return std::nullopt;
  QByteArray bytes(size, Qt::Uninitialized);
  qint64 done = 0;
  while (done < size) {
    unsigned int got = 0;
    // A read may give less than asked, hence the loop. No bytes before `size` is a failure, or the
    // loop would never end.
    if (ext2fs_file_read(file, bytes.data() + done, static_cast<unsigned int>(size - done), &got) != 0 || got == 0) return std::nullopt;
    done += got;
  }
  return bytes;
}

std::optional<QStringList> ExtFiles::folder(const QString& path) const {
  const std::optional<ext2_ino_t> inode = inodeOf(fs_->fs, path);
  if (!inode || ext2fs_check_directory(fs_->fs, *inode) != 0) return std::nullopt;
  QStringList names;
  const auto each = [](ext2_dir_entry* entry, int, int, char*, void* given) -> int {
    // Names on disk have no closing zero, so the length must come from the entry.
    const QByteArray name(entry->name, ext2fs_dirent_name_len(entry));
    if (name != "." && name != "..") static_cast<QStringList*>(given)->append(QString::fromUtf8(name));
    return 0;
  };
  if (ext2fs_dir_iterate(fs_->fs, *inode, 0, nullptr, each, &names) != 0) return std::nullopt;
  return names;
}

bool ExtFiles::exists(const QString& path) const { return inodeOf(fs_->fs, path).has_value(); }

#else

struct ExtFiles::FileSystem {};
std::optional<ExtFiles> ExtFiles::open(const QString&, qint64) { return std::nullopt; }
std::optional<QByteArray> ExtFiles::file(const QString&, qint64) const { return std::nullopt; }
std::optional<QStringList> ExtFiles::folder(const QString&) const { return std::nullopt; }
bool ExtFiles::exists(const QString&) const { return false; }

#endif

}  // namespace quorvel
