// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/RawDevice.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace quorvel {

// A zeroed block buffer aligned for uncached transfers. Mapped, not taken
// from the heap: the system's pages are aligned and zero already. Where the
// system has huge pages, a buffer sits on them: a block is then a couple of
// page faults, not a thousand (zeroing 32 MiB in 4 KiB pages took ~0.1 s
// before a write's first block).
class AlignedBuffer {
public:
  explicit AlignedBuffer(long long size) : size_(static_cast<std::size_t>(size) + hugePage) {
    static_assert(platform::transferAlignment <= 4096, "pages align transfers");
    void* mapped = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;
    mapping = static_cast<char*>(mapped);
    const auto address = reinterpret_cast<std::uintptr_t>(mapping);
    bytes = mapping + ((hugePage - address % hugePage) % hugePage);
#ifdef MADV_HUGEPAGE
    ::madvise(bytes, static_cast<std::size_t>(size), MADV_HUGEPAGE);
#endif
  }
  ~AlignedBuffer() {
    if (mapping) ::munmap(mapping, size_);
  }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  char* data() const { return bytes; }

private:
  static constexpr std::size_t hugePage = 2 * 1024 * 1024;
  std::size_t size_;
  char* mapping = nullptr;
  char* bytes = nullptr;
};

}  // namespace quorvel
