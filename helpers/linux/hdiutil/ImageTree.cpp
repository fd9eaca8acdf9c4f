// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageTree.h"

#include <cdio/bytesex.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <udfread/udfread.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::hdiutil {

namespace {

constexpr std::int64_t block = 2048;

struct UdfCloser {
  void operator()(udfread* handle) const { udfread_close(handle); }
};
struct IsoCloser {
  void operator()(iso9660_t* handle) const { iso9660_close(handle); }
};

// The work a hostile image can cause is bounded by its size: no real image
// holds more entries than it has room for (a UDF file identifier takes at
// least 38 bytes, an ISO 9660 record 34), nor folders nested deeper than this.
constexpr std::size_t deepestFolder = 64;

std::int64_t imageSize(const std::string& imagePath) {
  struct stat status {};
  return ::stat(imagePath.c_str(), &status) == 0 ? status.st_size : 0;
}

std::size_t entryLimit(const std::string& imagePath) {
  return std::min<std::size_t>(1'000'000, static_cast<std::size_t>(imageSize(imagePath) / 32) + 16);
}

std::size_t depthOf(const std::string& path) { return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')); }

// Runs of consecutive blocks become one extent each.
void appendBlock(std::vector<Extent>& extents, std::int64_t offset, std::int64_t length) {
  if (!extents.empty() && extents.back().offset + extents.back().length == offset)
    extents.back().length += length;
  else
    extents.push_back({offset, length});
}

}  // namespace

std::size_t ImageTree::add(Node node, std::size_t parent, const std::string& name) {
  nodes_.push_back(std::move(node));
  const std::size_t index = nodes_.size() - 1;
  nodes_[parent].children[name] = index;
  return index;
}

bool ImageTree::loadUdf(const std::string& imagePath) {
  std::unique_ptr<udfread, UdfCloser> udf(udfread_init());
  if (!udf || udfread_open(udf.get(), imagePath.c_str()) < 0) return false;
  nodes_.assign(1, Node{true, 0, {}, {}, {}});
  const std::size_t limit = entryLimit(imagePath);
  const std::int64_t imageBlocks = imageSize(imagePath) / block + 1;
  // Folders still to read, as (path, node index); no recursion however deep.
  std::vector<std::pair<std::string, std::size_t>> pending{{"/", 0}};
  while (!pending.empty()) {
    const auto [path, index] = pending.back();
    pending.pop_back();
    // A folder that contains itself (a crafted image) would go on for ever.
    if (depthOf(path) > deepestFolder) return false;
    UDFDIR* directory = udfread_opendir(udf.get(), path.c_str());
    if (!directory) continue;
    udfread_dirent entry{};
    while (udfread_readdir(directory, &entry)) {
      const std::string name = entry.d_name ? entry.d_name : "";
      if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
      const std::string childPath = path + name + (entry.d_type == UDF_DT_DIR ? "/" : "");
      if (nodes_.size() > limit) {
        udfread_closedir(directory);
        return false;
      }
      if (entry.d_type == UDF_DT_DIR) {
        pending.emplace_back(childPath, add(Node{true, 0, {}, {}, {}}, index, name));
        continue;
      }
      UDFFILE* file = udfread_file_open(udf.get(), childPath.c_str());
      if (!file) continue;
      Node node{false, std::max<std::int64_t>(0, udfread_file_size(file)), {}, {}, {}};
      // No file holds more blocks than the image has: a larger claim is
      // mapped as far as the image goes and is damaged beyond.
      const std::int64_t claimed = (node.size + block - 1) / block;
      const std::int64_t blocks = std::min(claimed, imageBlocks);
      node.damaged = claimed > imageBlocks;
      for (std::int64_t fileBlock = 0; fileBlock < blocks; ++fileBlock) {
        const std::uint32_t lba = udfread_file_lba(file, static_cast<std::uint32_t>(fileBlock));
        if (lba != 0) {
          appendBlock(node.extents, std::int64_t{lba} * block, std::min(block, node.size - fileBlock * block));
          continue;
        }
        node.damaged = true;
        // Content kept inside the file's descriptor: less than a block, read now.
        if (fileBlock == 0 && node.size < block) {
          node.inlineData.resize(static_cast<std::size_t>(node.size));
          const ssize_t got = udfread_file_read(file, node.inlineData.data(), node.inlineData.size());
          node.damaged = got != node.size;
          if (node.damaged) node.inlineData.clear();
        }
        // Bytes the descriptors don't map are never served as something
        // else (nor the file as shorter than it says): reads there fail.
        break;
      }
      udfread_file_close(file);
      add(std::move(node), index, name);
    }
    udfread_closedir(directory);
  }
  fileSystem_ = "udf";
  return true;
}

static void ignoreLibraryLog(cdio_log_level_t, const char*) {}

namespace {

// libcdio copies a record's name by the length the record claims, past the
// end of its own buffer when the record runs over its sector: a folder whose
// records don't each fit within their sector is damage, and isn't read.
bool recordsFitTheirSectors(int image, std::uint32_t lsn, std::uint32_t size) {
  constexpr std::int64_t sector = ISO_BLOCKSIZE;
  std::vector<unsigned char> bytes(static_cast<std::size_t>((std::int64_t{size} + sector - 1) / sector * sector));
  if (bytes.empty()) return true;
  if (::pread(image, bytes.data(), bytes.size(), std::int64_t{lsn} * sector) != static_cast<ssize_t>(bytes.size()))
    return false;
  for (std::size_t start = 0; start < bytes.size(); start += sector) {
    for (std::size_t at = start; at < start + sector;) {
      const std::size_t length = bytes[at];
      if (length == 0) break;  // the rest of the sector is padding
      const std::size_t nameLength = at + 32 < start + sector ? bytes[at + 32] : sector;
      if (length < 33 || at + length > start + sector || 33 + nameLength > length) return false;
      at += length;
    }
  }
  return true;
}

}  // namespace

bool ImageTree::loadIso9660(const std::string& imagePath) {
  // Damaged or foreign images are reported by our own message, not libcdio's.
  cdio_log_set_handler(ignoreLibraryLog);
  std::unique_ptr<iso9660_t, IsoCloser> iso(iso9660_open_ext(imagePath.c_str(), ISO_EXTENSION_ALL));
  if (!iso) return false;
  const std::uint8_t joliet = iso9660_ifs_get_joliet_level(iso.get());
  // Rock Ridge is told from the root's own records: libcdio's
  // iso9660_have_rr walks the whole tree and crashes on crafted images.
  bool rockRidge = false;
  // libcdio reads a folder into a buffer of the size its record claims: a
  // folder larger than the whole image is damage, and is not read.
  const std::int64_t imageBytes = imageSize(imagePath);
  iso9660_pvd_t descriptor{};
  if (!iso9660_ifs_read_pvd(iso.get(), &descriptor) ||
      std::int64_t{from_733(descriptor.root_directory_record.size)} > imageBytes)
    return false;
  nodes_.assign(1, Node{true, 0, {}, {}, {}});
  const std::size_t limit = entryLimit(imagePath);
  const int image = ::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (image < 0) return false;
  const std::unique_ptr<int, void (*)(int*)> closeImage(new int(image), [](int* held) {
    ::close(*held);
    delete held;
  });
  // The root libcdio reads (the Joliet tree's when there is one).
  std::unique_ptr<iso9660_stat_t, void (*)(iso9660_stat_t*)> root(iso9660_ifs_stat(iso.get(), "/"), iso9660_stat_free);
  if (!root || std::int64_t{root->size} > imageBytes || !recordsFitTheirSectors(image, root->lsn, root->size)) return false;
  // Each folder is read once, known by where its records lie: a record that
  // points back at a folder already read (a crafted cycle) adds nothing.
  std::set<std::uint32_t> readFolders;
  // Folders may overlap in a crafted image; all of them together are read
  // at most a few times the image's size.
  std::int64_t folderBytes = 0;
  std::vector<std::pair<std::string, std::size_t>> pending{{"/", 0}};
  while (!pending.empty()) {
    const auto [path, index] = pending.back();
    pending.pop_back();
    if (depthOf(path) > deepestFolder) return false;
    CdioList_t* entries = iso9660_ifs_readdir(iso.get(), path.c_str());
    if (!entries) continue;
    if (index == 0) {
      // The root's own record: a child pointing back at it is a cycle too.
      for (CdioListNode_t* item = _cdio_list_begin(entries); item; item = _cdio_list_node_next(item)) {
        const auto* stat = static_cast<iso9660_stat_t*>(_cdio_list_node_data(item));
        if (std::strcmp(stat->filename, ".") == 0) readFolders.insert(stat->lsn);
        if (stat->rr.b3_rock == yep) rockRidge = true;
      }
    }
    for (CdioListNode_t* item = _cdio_list_begin(entries); item; item = _cdio_list_node_next(item)) {
      const auto* stat = static_cast<iso9660_stat_t*>(_cdio_list_node_data(item));
      std::string name = stat->filename;
      if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
      const std::string recorded = name;
      if (!joliet && !rockRidge) {
        // Plain identifiers: lower case, without ";1" and a final ".".
        std::vector<char> translated(name.size() + 1);
        iso9660_name_translate_ext(name.c_str(), translated.data(), 0);
        name = translated.data();
      }
      if (nodes_.size() > limit) {
        iso9660_filelist_free(entries);
        return false;
      }
      if (stat->type == iso9660_stat_s::_STAT_DIR) {
        if (nodes_[index].children.count(name) || std::int64_t{stat->size} > imageBytes ||
            !readFolders.insert(stat->lsn).second)
          continue;
        folderBytes += stat->size;
        if (folderBytes > 4 * imageBytes + (1 << 20) || !recordsFitTheirSectors(image, stat->lsn, stat->size)) {
          iso9660_filelist_free(entries);
          return false;
        }
        pending.emplace_back(path + recorded + "/", add(Node{true, 0, {}, {}, {}}, index, name));
        continue;
      }
      // A file over 4 GiB is recorded as several records of one name, one per extent.
      const auto existing = nodes_[index].children.find(name);
      if (existing != nodes_[index].children.end()) {
        Node& node = nodes_[existing->second];
        if (!node.isDirectory) {
          node.extents.push_back({std::int64_t{stat->lsn} * block, stat->size});
          node.size += stat->size;
        }
        continue;
      }
      add(Node{false, stat->size, {{std::int64_t{stat->lsn} * block, stat->size}}, {}, {}}, index, name);
    }
    iso9660_filelist_free(entries);
  }
  fileSystem_ = "iso9660";
  return true;
}

std::optional<ImageTree> ImageTree::load(const std::string& imagePath, std::string& error) {
  ImageTree tree;
  // The readers report what they don't recognise on standard error; trying
  // UDF first makes that noise for every image without UDF.
  const int savedError = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) ::dup2(null, STDERR_FILENO);
  const bool loaded = tree.loadUdf(imagePath) || tree.loadIso9660(imagePath);
  if (savedError >= 0) {
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
  }
  if (null >= 0) ::close(null);
  if (loaded) return tree;
  error = "no mountable file systems";
  return std::nullopt;
}

const Node* ImageTree::find(const std::string& path) const {
  const Node* node = &nodes_.front();
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string piece = path.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    auto child = node->children.find(piece);
    if (child == node->children.end()) {
      // Names match without regard to case, as on a Mac's image mounts.
      child = std::find_if(node->children.begin(), node->children.end(), [&](const auto& entry) {
        return entry.first.size() == piece.size() &&
               std::equal(piece.begin(), piece.end(), entry.first.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                      std::tolower(static_cast<unsigned char>(b)); });
      });
      if (child == node->children.end()) return nullptr;
    }
    node = &nodes_[child->second];
  }
  return node;
}

long ImageTree::read(int image, const Node& node, char* buffer, std::size_t length, std::int64_t offset) const {
  if (offset >= node.size) return 0;
  length = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(length), node.size - offset));
  if (!node.inlineData.empty() && !node.damaged) {
    std::memcpy(buffer, node.inlineData.data() + offset, length);
    return static_cast<long>(length);
  }
  std::size_t done = 0;
  std::int64_t extentStart = 0;
  for (const Extent& extent : node.extents) {
    while (done < length && offset + static_cast<std::int64_t>(done) < extentStart + extent.length) {
      const std::int64_t within = offset + static_cast<std::int64_t>(done) - extentStart;
      if (within < 0) break;
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(length - done), extent.length - within));
      const ssize_t got = ::pread(image, buffer + done, wanted, extent.offset + within);
      if (got < 0) return -errno;
      // An extent past the image's end: the image is cut short or damaged,
      // and must not pass for zeros.
      if (got == 0) return -EIO;
      done += static_cast<std::size_t>(got);
    }
    extentStart += extent.length;
    if (done >= length) break;
  }
  // Bytes the file claims but no extent holds: damage, not the file's end.
  // A short count would be taken for zeros after it.
  if (done < length) return -EIO;
  return static_cast<long>(done);
}

}  // namespace quorvel::hdiutil
