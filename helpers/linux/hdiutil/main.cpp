// SPDX-License-Identifier: GPL-3.0-or-later
// Linux stand-in for macOS's hdiutil, for the two command lines Quorvel uses:
//   hdiutil attach -readonly -nobrowse -noverify -noautoopen -mountpoint DIR IMAGE
//   hdiutil detach -force DIR
// attach serves the image's files read-only at DIR through FUSE, from a
// server process that outlives it but not the program that ran it: when that
// dies (even by kill -9), the server unmounts DIR, removes it and ends.
// exit 0 only once the mount is live. detach unmounts (lazily when busy),
// which ends the server.
#define FUSE_USE_VERSION 31
#include "ImageTree.h"
#include "platform/SystemMounts.h"

#include <fuse3/fuse.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using quorvel::hdiutil::ImageTree;
using quorvel::hdiutil::Node;

namespace {

constexpr const char* fileSystemName = "quorvel-hdiutil";

struct Served {
  ImageTree tree;
  int image = -1;
  std::int64_t imageTime = 0;
};
Served* served = nullptr;

int fail(const std::string& message) {
  std::fprintf(stderr, "hdiutil: %s\n", message.c_str());
  return 1;
}

int getattr(const char* path, struct stat* status, fuse_file_info*) {
  const Node* node = served->tree.find(path);
  if (!node) return -ENOENT;
  std::memset(status, 0, sizeof *status);
  status->st_mode = node->isDirectory ? S_IFDIR | 0555 : S_IFREG | 0444;
  status->st_nlink = node->isDirectory ? 2 : 1;
  status->st_size = node->size;
  status->st_blocks = (node->size + 511) / 512;
  status->st_mtime = status->st_ctime = status->st_atime = served->imageTime;
  return 0;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  const Node* node = served->tree.find(path);
  if (!node) return -ENOENT;
  if (!node->isDirectory) return -ENOTDIR;
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  for (const auto& [name, index] : node->children) fill(buffer, name.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

int open(const char* path, fuse_file_info* info) {
  const Node* node = served->tree.find(path);
  if (!node) return -ENOENT;
  if (node->isDirectory) return -EISDIR;
  if ((info->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  // Told at once, so a writer can refuse the image before erasing anything.
  if (node->damaged) return -EIO;
  info->keep_cache = 1;  // the image never changes while attached
  return 0;
}

int read(const char* path, char* buffer, size_t length, off_t offset, fuse_file_info*) {
  const Node* node = served->tree.find(path);
  if (!node) return -ENOENT;
  return static_cast<int>(served->tree.read(served->image, *node, buffer, length, offset));
}

void* init(fuse_conn_info* connection, fuse_config* config) {
  config->kernel_cache = 1;
  config->entry_timeout = config->attr_timeout = 3600;
  connection->max_readahead = 1 << 20;
  connection->max_read = 1 << 20;
  return nullptr;
}

// True when `directory` is an empty folder (a mount point in waiting).
bool isEmptyDirectory(const std::string& directory) {
  DIR* folder = ::opendir(directory.c_str());
  if (!folder) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) empty = false;
  }
  ::closedir(folder);
  return empty;
}

// Is one of our servers mounted at exactly `directory`?
bool attachedAt(const std::string& directory) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers, root, point, field;
    fields >> id >> parent >> numbers >> root >> point;
    point = quorvel::platform::unescapeMountField(point);
    std::string type;
    while (fields >> field && field != "-") {
    }
    fields >> type;
    if (point == directory && type == std::string("fuse.") + fileSystemName) return true;
  }
  return false;
}

// Unmounts `directory`, lazily when busy: as root directly, as an ordinary
// user through fusermount3.
bool unmount(const char* directory) {
  if (::umount2(directory, 0) == 0 || ::umount2(directory, MNT_DETACH) == 0) return true;
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/usr/bin/fusermount3", "fusermount3", "-u", "-z", directory, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What an attach that is given up must undo, for its signal handler.
char abandonedFolder[PATH_MAX] = {};
volatile pid_t abandonedServer = 0;

// The caller died (or the attach took too long): nothing may stay behind.
// Async-signal-safe calls only.
void abandonAttach(int) {
  if (abandonedServer > 0) ::kill(abandonedServer, SIGKILL);
  ::umount2(abandonedFolder, MNT_DETACH);
  ::rmdir(abandonedFolder);
  ::_exit(1);
}

// A generous bound for reading an image's file tree: the inspection that
// waits for the attach always ends.
constexpr unsigned attachSeconds = 120;

int attach(const std::string& mountPoint, const std::string& imagePath) {
  char resolved[PATH_MAX];
  if (!::realpath(mountPoint.c_str(), resolved)) return fail("attach failed - " + mountPoint + ": " + std::strerror(errno));
  const std::string directory = resolved;
  // Dies with the program that asked, or after the bound, taking its mount
  // and its folder along; the folder is the caller's, made for this attach.
  const std::size_t length = std::min(std::strlen(resolved), sizeof abandonedFolder - 1);
  std::memcpy(abandonedFolder, resolved, length);
  abandonedFolder[length] = '\0';
  struct sigaction abandon {};
  abandon.sa_handler = abandonAttach;
  ::sigaction(SIGTERM, &abandon, nullptr);
  ::sigaction(SIGALRM, &abandon, nullptr);
  const pid_t caller = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != caller) abandonAttach(0);
  // Opened while the caller is still our parent, so it names that process
  // and no later one with its number.
  const int callerHandle = static_cast<int>(::syscall(SYS_pidfd_open, caller, 0));
  if (callerHandle < 0) return fail(std::string("attach failed - can't watch the caller: ") + std::strerror(errno));
  ::alarm(attachSeconds);
  if (!isEmptyDirectory(directory)) return fail("attach failed - " + directory + " is not an empty folder");
  const int image = ::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (image < 0) return fail("attach failed - " + imagePath + ": " + std::strerror(errno));
  std::string error;
  auto tree = ImageTree::load(imagePath, error);
  if (!tree) return fail("attach failed - " + error);
  struct stat imageStatus {};
  ::fstat(image, &imageStatus);
  static Served state{std::move(*tree), image, imageStatus.st_mtime};
  served = &state;

  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return fail("attach failed - pipe");
  const pid_t server = ::fork();
  if (server < 0) return fail("attach failed - fork");
  if (server > 0) {
    // attach: wait for the server's word that the mount is live.
    abandonedServer = server;
    ::close(ready[1]);
    char byte = 0;
    const bool live = ::read(ready[0], &byte, 1) == 1;
    if (!live) {
      int status = 0;
      ::waitpid(server, &status, 0);
      return fail("attach failed - the image could not be served");
    }
    // Live: from here the mount is the caller's to detach.
    ::alarm(0);
    abandonedServer = 0;
    ::signal(SIGTERM, SIG_DFL);
    return 0;
  }

  // The server: its own session, no terminal, no inherited pipes. Until the
  // mount is live it dies with the attach; then it serves until detached.
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGALRM, SIG_DFL);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::close(ready[0]);
  ::setsid();
  fuse_operations operations{};
  operations.getattr = getattr;
  operations.readdir = readdir;
  operations.open = open;
  operations.read = read;
  operations.init = init;
  // The image's name stays out of the options: a comma in it would add options.
  const std::string options = std::string("ro,default_permissions,fsname=") + fileSystemName +
                              ",subtype=" + fileSystemName + ",max_read=1048576";
  const std::string program = "hdiutil";
  std::vector<char*> arguments{const_cast<char*>(program.c_str()), const_cast<char*>("-o"),
                               const_cast<char*>(options.c_str())};
  fuse_args fuseArguments = FUSE_ARGS_INIT(static_cast<int>(arguments.size()), arguments.data());
  fuse* session = fuse_new(&fuseArguments, &operations, sizeof operations, nullptr);
  if (!session || fuse_mount(session, directory.c_str()) != 0) ::_exit(1);
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, STDIN_FILENO);
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  ::prctl(PR_SET_PDEATHSIG, 0);
  // The caller's end ends the mount: its unmount makes fuse_loop return.
  static std::atomic<bool> callerGone{false};
  std::thread([callerHandle, directory] {
    pollfd watched{callerHandle, POLLIN, 0};
    while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
    }
    callerGone = true;
    unmount(directory.c_str());
  }).detach();
  const char byte = 1;
  if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
  ::close(ready[1]);
  fuse_loop(session);
  fuse_unmount(session);
  fuse_destroy(session);
  // The folder was made for this attach by the program that is gone.
  if (callerGone) ::rmdir(directory.c_str());
  ::_exit(0);
}

int detach(const std::string& mountPoint) {
  char resolved[PATH_MAX];
  if (!::realpath(mountPoint.c_str(), resolved) || !attachedAt(resolved))
    return fail("detach failed - no image is attached at " + mountPoint);
  if (unmount(resolved)) return 0;
  return fail(std::string("detach failed - ") + resolved + " is busy");
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::vector<std::string> attachFlags{"attach", "-readonly", "-nobrowse", "-noverify", "-noautoopen", "-mountpoint"};
  if (arguments.size() == 8 && std::equal(attachFlags.begin(), attachFlags.end(), arguments.begin()))
    return attach(arguments[6], arguments[7]);
  if (arguments.size() == 3 && arguments[0] == "detach" && arguments[1] == "-force") return detach(arguments[2]);
  return fail("usage: hdiutil attach -readonly -nobrowse -noverify -noautoopen -mountpoint DIR IMAGE | "
              "hdiutil detach -force DIR");
}
