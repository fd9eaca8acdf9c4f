// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target over the hdiutil stand-in's tree builder: the input is an
// image (UDF or ISO 9660); the tree is built, walked, and every file's first
// and last bytes read, as a mount would. The image comes as its non-zero
// 2 KiB blocks, each a little-endian 32-bit block number (modulo 4096) and
// its bytes: UDF's anchor lies 512 KiB in, and copying the zeros before it
// on every run would cost more than the run.
#include "ImageTree.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using quorvel::hdiutil::ImageTree;
using quorvel::hdiutil::Node;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t block = 2048;
  constexpr std::size_t blocks = 4096;
  // A file in shared memory, opened by the libraries through its plain path:
  // opening /proc/self/fd/N on every run cost more.
  static const std::string path = "/dev/shm/quorvel-fuzz-tree-" + std::to_string(getpid());
  static const int image = [] {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::atexit([] { ::unlink(path.c_str()); });
    return descriptor;
  }();
  // Blocks are copied in through a mapping, not written one call each: a
  // run writes and clears about a hundred of them.
  static auto* const mapped = [] {
    if (image < 0 || ftruncate(image, blocks * block) != 0) std::abort();
    void* address = mmap(nullptr, blocks * block, PROT_READ | PROT_WRITE, MAP_SHARED, image, 0);
    if (address == MAP_FAILED) std::abort();
    return static_cast<std::uint8_t*>(address);
  }();
  // The blocks the last input wrote are zeroed, not truncated away: the
  // memory file keeps its pages, and new pages cost this machine more than
  // the run itself. Its length is the image's: grown back before copying.
  static std::vector<std::size_t> written;
  static std::size_t length = 0;
  if (ftruncate(image, blocks * block) != 0) std::abort();
  for (const std::size_t offset : written) {
    if (offset < length) std::memset(mapped + offset, 0, block);  // beyond, the truncation cleared it
  }
  written.clear();
  length = 0;
  for (std::size_t at = 0; at + 4 < size; at += 4 + block) {
    const std::uint32_t number = (std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
                                  std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24) % blocks;
    const std::size_t count = std::min(block, size - at - 4);
    const std::size_t offset = std::size_t{number} * block;
    std::memcpy(mapped + offset, data + at + 4, count);
    written.push_back(offset);
    length = std::max(length, offset + block);
  }
  if (ftruncate(image, static_cast<off_t>(length)) != 0) std::abort();
  std::string error;
  const auto tree = ImageTree::load(path, error);
  if (!tree) return 0;
  std::vector<const Node*> pending{&tree->root()};
  std::size_t visited = 0;
  char buffer[4096];
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    if (++visited > 2'000'000) std::abort();  // the tree must stay bounded
    if (!node->isDirectory) {
      (void)tree->read(image, *node, buffer, sizeof buffer, 0);
      if (node->size > 0) (void)tree->read(image, *node, buffer, sizeof buffer, node->size - 1);
      continue;
    }
    for (const auto& [name, index] : node->children) pending.push_back(&tree->node(index));
  }
  return 0;
}
