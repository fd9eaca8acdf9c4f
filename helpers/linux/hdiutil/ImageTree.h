// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::hdiutil {

// Where a file's bytes lie in the image: `length` bytes from `offset`.
struct Extent {
  std::int64_t offset = 0;
  std::int64_t length = 0;
};

// One file or folder of an attached image. A file's content is its extents,
// read straight from the image, or (for the tiny files UDF keeps inside their
// own descriptor) a few bytes held here.
struct Node {
  bool isDirectory = false;
  std::int64_t size = 0;
  std::vector<Extent> extents;
  std::string inlineData;
  std::map<std::string, std::size_t> children;  // name → node index
  bool damaged = false;  // claims bytes its descriptors don't map: opening it fails
};

// The file tree of an image: UDF when it has one (Windows installers keep
// their files only there), else ISO 9660 with Rock Ridge or Joliet names.
// Only metadata is held; contents stay in the image.
class ImageTree {
public:
  static std::optional<ImageTree> load(const std::string& imagePath, std::string& error);

  // The node at an absolute path such as "/sources/install.wim".
  const Node* find(const std::string& path) const;
  const Node& root() const { return nodes_.front(); }
  const Node& node(std::size_t index) const { return nodes_[index]; }
  const char* fileSystem() const { return fileSystem_; }

  // Reads up to `length` bytes at `offset` of `node` from the image
  // descriptor. Returns the count read, or -errno.
  long read(int image, const Node& node, char* buffer, std::size_t length, std::int64_t offset) const;

private:
  std::size_t add(Node node, std::size_t parent, const std::string& name);
  bool loadUdf(const std::string& imagePath);
  bool loadIso9660(const std::string& imagePath);

  std::vector<Node> nodes_;
  const char* fileSystem_ = "";
};

}  // namespace quorvel::hdiutil
