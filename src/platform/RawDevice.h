// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace quorvel::platform {

// Turns off the system's buffer cache for an open raw device, so that the
// check pass reads the stick itself (macOS F_NOCACHE; Linux O_DIRECT, which
// needs buffers aligned to `transferAlignment`). The result is ignored by callers.
bool bypassCache(int descriptor);
// Turns it on again, for reads of any size at any offset (a written and
// checked stick's files read back).
bool useCache(int descriptor);

constexpr int transferAlignment = 4096;

// The device's logical block size in bytes (Linux BLKSSZGET, macOS
// DKIOCGETBLOCKSIZE); 0 when it can't be told.
long long logicalBlockSize(int descriptor);

}  // namespace quorvel::platform

namespace quorvel::platform {

// Flushes the one file system holding `path`, and no other (a machine-wide
// flush waits on every device, a hung one too): 0, or the errno of a failed
// write-back (Linux `syncfs`, macOS `sync_volume_np`).
int syncVolume(const char* path);

// Opens a file for reading what is on the device rather than what the system
// has cached of it: O_DIRECT where the file system takes it (buffers then
// aligned to `transferAlignment`, whole blocks), else after dropping its
// cached pages; F_NOCACHE on macOS. -1 when it can't be opened.
int openUncached(const char* path);

// Drops the pages the system caches of a flushed file, so that the next
// reader, whoever it is, reads the device.
void dropCachedPages(const char* path);

// Where the data of the file at `path` lies on the whole disk that holds
// it, in bytes: from the start of its first extent to the end of its last
// (Linux FIEMAP, the partition's start from sysfs). Absent where that can't
// be told: an empty file, a file system that won't say, macOS.
struct DiskSpan {
  long long offset = 0;
  long long length = 0;
  friend bool operator==(const DiskSpan&, const DiskSpan&) = default;
};
std::optional<DiskSpan> diskSpanOf(const char* path);

}  // namespace quorvel::platform
