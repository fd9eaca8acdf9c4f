// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/RawDevice.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace quorvel {

// A zeroed block buffer aligned for uncached transfers.
class AlignedBuffer {
public:
  explicit AlignedBuffer(long long size)
      : bytes(static_cast<char*>(std::aligned_alloc(platform::transferAlignment, static_cast<size_t>(size)))) {
    std::memset(bytes.get(), 0, static_cast<size_t>(size));
  }
  char* data() const { return bytes.get(); }

private:
  struct Free {
    void operator()(char* pointer) const { std::free(pointer); }
  };
  std::unique_ptr<char, Free> bytes;
};

}  // namespace quorvel
