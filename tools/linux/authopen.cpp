// Linux stand-in for macOS's authopen, run privileged (through pkexec, or by
// root). Usage, as Quorvel calls it:
//   authopen -stdoutpipe -extauth -o 2 /dev/rdiskN
// Reads the 32-byte authorization form from standard input, opens the whole
// disk whose kernel diskseq is N read-write and exclusively, and passes the
// descriptor back as one SCM_RIGHTS message over standard output (a socket).
// It never opens any other path: N must name a whole disk in /sys/block.
#include "platform/DescriptorPassing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

int refuse(const std::string& reason) {
  std::fprintf(stderr, "%s\n", reason.c_str());
  return 1;
}

bool allDigits(const std::string& text) {
  if (text.empty() || text.size() > 19) return false;
  for (const char character : text) {
    if (character < '0' || character > '9') return false;
  }
  return true;
}

std::optional<std::string> readSmallFile(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "re");
  if (!file) return std::nullopt;
  char buffer[64] = {};
  const size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  std::string text(buffer, length);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The kernel name (sdb, mmcblk0, loop3…) of the whole disk whose diskseq is `sequence`.
std::optional<std::string> wholeDiskWithSequence(const std::string& sequence) {
  DIR* block = opendir("/sys/block");
  if (!block) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(block)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos) continue;
    if (readSmallFile("/sys/block/" + name + "/diskseq") == sequence) {
      found = name;
      break;
    }
  }
  closedir(block);
  return found;
}

bool readExternalForm() {
  unsigned char form[32];
  size_t total = 0;
  while (total < sizeof form) {
    const ssize_t got = read(STDIN_FILENO, form + total, sizeof form - total);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    total += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 6 || std::strcmp(argv[1], "-stdoutpipe") != 0 || std::strcmp(argv[2], "-extauth") != 0 ||
      std::strcmp(argv[3], "-o") != 0 || std::strcmp(argv[4], "2") != 0)
    return refuse("usage: authopen -stdoutpipe -extauth -o 2 /dev/rdiskN");

  const std::string path = argv[5];
  const std::string prefix = "/dev/rdisk";
  if (path.compare(0, prefix.size(), prefix) != 0 || !allDigits(path.substr(prefix.size())))
    return refuse("refused: " + path + " is not a raw whole disk");
  if (!readExternalForm()) return refuse("no authorization on standard input");

  const auto name = wholeDiskWithSequence(path.substr(prefix.size()));
  if (!name) return refuse("no such disk: " + path);
  const std::string device = "/dev/" + *name;
  const int descriptor = open(device.c_str(), O_RDWR | O_EXCL | O_CLOEXEC);
  if (descriptor < 0) return refuse(device + ": " + std::strerror(errno));
  if (!quorvel::platform::sendDescriptor(STDOUT_FILENO, descriptor)) return refuse(std::string("can't pass the descriptor: ") + std::strerror(errno));
  close(descriptor);
  return 0;
}
