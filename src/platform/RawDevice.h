// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorvel::platform {

// Turns off the system's buffer cache for an open raw device, so that the
// check pass reads the stick itself (macOS F_NOCACHE; Linux O_DIRECT, which
// needs buffers aligned to `transferAlignment`). The result is ignored by callers.
bool bypassCache(int descriptor);

constexpr int transferAlignment = 4096;

// The device's logical block size in bytes (Linux BLKSSZGET, macOS
// DKIOCGETBLOCKSIZE); 0 when it can't be told.
long long logicalBlockSize(int descriptor);

}  // namespace quorvel::platform

namespace quorvel::platform {

// Flushes every file system (`sync`), then the one holding `path` once more
// to learn whether its data reached the device: 0, or the errno of a failed
// write-back (Linux `syncfs`; elsewhere 0 after `sync`).
int syncVolume(const char* path);

// Opens a file for reading what is on the device rather than what the system
// has cached of it: O_DIRECT where the file system takes it (buffers then
// aligned to `transferAlignment`, whole blocks), else after dropping its
// cached pages; F_NOCACHE on macOS. -1 when it can't be opened.
int openUncached(const char* path);

// Drops the pages the system caches of a flushed file, so that the next
// reader, whoever it is, reads the device.
void dropCachedPages(const char* path);

}  // namespace quorvel::platform
