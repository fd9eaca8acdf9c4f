// SPDX-License-Identifier: GPL-3.0-or-later
// A USB stick with faults to order, served through FUSE as one file, "stick".
//   fault_stick MOUNTPOINT --size BYTES [--capacity BYTES] [--fail-write-at OFFSET]
//     [--short-write-at OFFSET] [--corrupt-read-at OFFSET] [--fail-read-at OFFSET]
//     [--vanish-after BYTES] [--fill BYTE] [--stall-write-at OFFSET] [--stall-first-read-ms MS]
//     [--stall-reads-ms MS] [--stall-write-ms MS] [--drop-writes-from OFFSET] [--cache BYTES]
//     [--corrupt-reads-from OFFSET --corrupt-reads-bytes LENGTH] [--bytes-per-second RATE]
//     [--count-reads-to FILE] [--hang-writes-from OFFSET]
// --capacity below --size makes a counterfeit stick: writes wrap around its
// real capacity. --drop-writes-from acknowledges every write from that
// offset on and keeps none, as a worn stick does. --vanish-after pulls the stick once that many bytes were
// written: every later operation fails with ENODEV. --fill sets every byte
// beforehand; the stalls hold one transfer for 1.5 seconds (--stall-write-ms:
// that long, or until the server ends, as a dead stick holds it), so a test can
// stop the writer at a known point. --cache serves the last BYTES written
// from memory, by the offset they were written to, as counterfeits' caches
// do (what lies beneath may have wrapped or been dropped). --corrupt-reads-*
// is a lasting bad spot: every read there gives other bytes. --bytes-per-second
// holds each transfer as long as a stick of that speed takes. --hang-writes-from
// holds every write that reaches that offset until the server is told to end,
// then fails it, as a dead device does: whatever waits on those writes hangs
// meanwhile. Runs in the foreground until unmounted.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>
#include <fuse3/fuse_lowlevel.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <limits>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Stick {
  long long size = 0;
  long long capacity = 0;
  long long failWriteAt = -1;
  long long shortWriteAt = -1;
  long long corruptReadAt = -1;
  long long failReadAt = -1;
  long long vanishAfter = -1;
  long long written = 0;
  int fill = 0;
  long long stallWriteAt = -1;
  int stallWrite = 1500;
  int stallFirstRead = 0;
  int stallReads = 0;  // every read, as a dying stick does
  long long dropWritesFrom = -1;
  long long hangWritesFrom = -1;
  char* storage = nullptr;  // the real part, mapped: pages exist once written
  long long corruptFrom = -1;
  long long corruptBytes = 0;
  long long bytesPerSecond = 0;
  std::string countFile;  // --count-reads-to: every read's bytes, added up, kept here
  long long bytesRead = 0;
  std::mutex mutex;

  // The cache: sectors by the offset written to, newest last.
  static constexpr long long sector = 512;
  long long cacheBytes = 0;
  std::list<std::pair<long long, std::string>> cached;
  std::unordered_map<long long, std::list<std::pair<long long, std::string>>::iterator> cachedAt;

  void remember(long long at, const char* bytes) {
    if (cacheBytes <= 0) return;
    if (const auto found = cachedAt.find(at); found != cachedAt.end()) cached.erase(found->second);
    cached.emplace_back(at, std::string(bytes, static_cast<size_t>(sector)));
    cachedAt[at] = std::prev(cached.end());
    while (static_cast<long long>(cached.size()) * sector > cacheBytes) {
      cachedAt.erase(cached.front().first);
      cached.pop_front();
    }
  }
  const std::string* recalled(long long at) const {
    const auto found = cachedAt.find(at);
    return found == cachedAt.end() ? nullptr : &found->second->second;
  }
};

Stick stick;

bool covers(long long at, long long offset, size_t length) {
  return at >= 0 && at >= offset && at < offset + static_cast<long long>(length);
}

bool vanished() { return stick.vanishAfter >= 0 && stick.written >= stick.vanishAfter; }

int getattr(const char* path, struct stat* status, fuse_file_info*) {
  std::memset(status, 0, sizeof *status);
  if (std::strcmp(path, "/") == 0) {
    status->st_mode = S_IFDIR | 0755;
    status->st_nlink = 2;
    return 0;
  }
  if (std::strcmp(path, "/stick") != 0) return -ENOENT;
  status->st_mode = S_IFREG | 0600;
  status->st_nlink = 1;
  status->st_size = stick.size;
  return 0;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", nullptr, 0, FUSE_FILL_DIR_PLUS);
  fill(buffer, "..", nullptr, 0, FUSE_FILL_DIR_PLUS);
  fill(buffer, "stick", nullptr, 0, FUSE_FILL_DIR_PLUS);
  return 0;
}

int open(const char* path, fuse_file_info* info) {
  if (std::strcmp(path, "/stick") != 0) return -ENOENT;
  info->direct_io = 1;  // every transfer reaches the stick, as on a raw device
  return 0;
}

// As long as the transfer takes on a stick of the ordered speed.
void throttle(size_t length) {
  if (stick.bytesPerSecond <= 0) return;
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(length) * 1'000'000 / stick.bytesPerSecond));
}

void stallOnce(int& milliseconds) {
  if (milliseconds <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  milliseconds = 0;
}

// Holds a transfer for `milliseconds`, or until the server is told to end.
void stallFor(int milliseconds) {
  fuse_session* session = fuse_get_session(fuse_get_context()->fuse);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until && !fuse_session_exited(session))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

int read(const char*, char* buffer, size_t length, off_t offset, fuse_file_info*) {
  std::lock_guard lock(stick.mutex);
  stallOnce(stick.stallFirstRead);
  if (stick.stallReads > 0) stallFor(stick.stallReads);
  if (vanished()) return -ENODEV;
  if (covers(stick.failReadAt, offset, length)) return -EIO;
  if (offset >= stick.size) return 0;
  const size_t count = std::min<long long>(static_cast<long long>(length), stick.size - offset);
  throttle(count);
  for (size_t index = 0; index < count;) {
    const long long at = offset + static_cast<long long>(index);
    const std::string* cached = at % Stick::sector == 0 && index + Stick::sector <= count ? stick.recalled(at) : nullptr;
    // A sector at a time, or to the next sector's start, never past the real part's end.
    const size_t step = std::min<size_t>({count - index, static_cast<size_t>(Stick::sector - at % Stick::sector),
                                          static_cast<size_t>(stick.capacity - at % stick.capacity)});
    std::memcpy(buffer + index, cached ? cached->data() : stick.storage + at % stick.capacity, step);
    index += step;
  }
  if (covers(stick.corruptReadAt, offset, count)) buffer[stick.corruptReadAt - offset] ^= 0x5A;
  stick.bytesRead += static_cast<long long>(count);
  if (!stick.countFile.empty()) {
    if (std::FILE* file = std::fopen(stick.countFile.c_str(), "w")) {
      std::fprintf(file, "%lld\n", stick.bytesRead);
      std::fclose(file);
    }
  }
  for (size_t index = 0; index < count; ++index) {
    const long long at = offset + static_cast<long long>(index);
    if (stick.corruptFrom >= 0 && at >= stick.corruptFrom && at < stick.corruptFrom + stick.corruptBytes) buffer[index] ^= 0x5A;
  }
  return static_cast<int>(count);
}

int write(const char*, const char* buffer, size_t length, off_t offset, fuse_file_info*) {
  std::lock_guard lock(stick.mutex);
  if (stick.hangWritesFrom >= 0 && offset + static_cast<long long>(length) > stick.hangWritesFrom) {
    stallFor(std::numeric_limits<int>::max());
    return -EIO;
  }
  if (covers(stick.stallWriteAt, offset, length)) {
    stallFor(stick.stallWrite);
  }
  if (vanished()) return -ENODEV;
  if (covers(stick.failWriteAt, offset, length)) return -EIO;
  if (offset >= stick.size) return -ENOSPC;
  size_t count = std::min<long long>(static_cast<long long>(length), stick.size - offset);
  if (covers(stick.shortWriteAt, offset, count)) count = static_cast<size_t>(stick.shortWriteAt - offset);
  throttle(count);
  for (size_t index = 0; index < count;) {
    const long long at = offset + static_cast<long long>(index);
    if (at % Stick::sector == 0 && index + Stick::sector <= count) stick.remember(at, buffer + index);
    const size_t step = std::min<size_t>({count - index, static_cast<size_t>(Stick::sector - at % Stick::sector),
                                          static_cast<size_t>(stick.capacity - at % stick.capacity)});
    if (stick.dropWritesFrom < 0 || at + static_cast<long long>(step) <= stick.dropWritesFrom)
      std::memcpy(stick.storage + at % stick.capacity, buffer + index, step);
    else if (at < stick.dropWritesFrom)
      std::memcpy(stick.storage + at % stick.capacity, buffer + index, static_cast<size_t>(stick.dropWritesFrom - at));
    index += step;
  }
  stick.written += static_cast<long long>(count);
  return static_cast<int>(count);
}

int fsync(const char*, int, fuse_file_info*) { return vanished() ? -ENODEV : 0; }
int truncate(const char*, off_t, fuse_file_info*) { return -EPERM; }

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) return 2;
  std::vector<char*> fuseArguments{argv[0], argv[1], const_cast<char*>("-f"), const_cast<char*>("-s")};
  for (int index = 2; index + 1 < argc; index += 2) {
    const std::string option = argv[index];
    const long long value = std::atoll(argv[index + 1]);
    if (option == "--size") stick.size = value;
    else if (option == "--count-reads-to") stick.countFile = argv[index + 1];
    else if (option == "--capacity") stick.capacity = value;
    else if (option == "--fail-write-at") stick.failWriteAt = value;
    else if (option == "--short-write-at") stick.shortWriteAt = value;
    else if (option == "--corrupt-read-at") stick.corruptReadAt = value;
    else if (option == "--fail-read-at") stick.failReadAt = value;
    else if (option == "--vanish-after") stick.vanishAfter = value;
    else if (option == "--fill") stick.fill = static_cast<int>(value);
    else if (option == "--stall-write-at") stick.stallWriteAt = value;
    else if (option == "--stall-write-ms") stick.stallWrite = static_cast<int>(value);
    else if (option == "--stall-first-read-ms") stick.stallFirstRead = static_cast<int>(value);
    else if (option == "--stall-reads-ms") stick.stallReads = static_cast<int>(value);
    else if (option == "--drop-writes-from") stick.dropWritesFrom = value;
    else if (option == "--hang-writes-from") stick.hangWritesFrom = value;
    else if (option == "--cache") stick.cacheBytes = value;
    else if (option == "--corrupt-reads-from") stick.corruptFrom = value;
    else if (option == "--corrupt-reads-bytes") stick.corruptBytes = value;
    else if (option == "--bytes-per-second") stick.bytesPerSecond = value;
    else return 2;
  }
  if (stick.size <= 0) return 2;
  if (stick.capacity <= 0 || stick.capacity > stick.size) stick.capacity = stick.size;
  // Mapped rather than allocated: a stick of gigabytes of zeros starts at
  // once and costs only what is written to it.
  void* storage = ::mmap(nullptr, static_cast<size_t>(stick.capacity), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (storage == MAP_FAILED) return 1;
  stick.storage = static_cast<char*>(storage);
  if (stick.fill != 0) std::memset(stick.storage, stick.fill, static_cast<size_t>(stick.capacity));

  fuse_operations operations{};
  operations.getattr = getattr;
  operations.readdir = readdir;
  operations.open = open;
  operations.read = read;
  operations.write = write;
  operations.fsync = fsync;
  operations.truncate = truncate;
  return fuse_main(static_cast<int>(fuseArguments.size()), fuseArguments.data(), &operations, nullptr);
}
