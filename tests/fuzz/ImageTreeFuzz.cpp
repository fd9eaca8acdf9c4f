// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target over the hdiutil stand-in's tree builder: the input is an
// image (UDF or ISO 9660); the tree is built, walked, and every file's first
// and last bytes read, as a mount would.
#include "ImageTree.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using quorvel::hdiutil::ImageTree;
using quorvel::hdiutil::Node;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int image = memfd_create("quorvel-fuzz-tree", MFD_CLOEXEC);
  if (image < 0) std::abort();
  if (ftruncate(image, 0) != 0) std::abort();
  if (size > 0 && pwrite(image, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  std::string error;
  const auto tree = ImageTree::load("/proc/self/fd/" + std::to_string(image), error);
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
