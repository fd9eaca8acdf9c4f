// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivilegedOpen.h"

#include "DiskActions.h"
#include "platform/DescriptorPassing.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Older kernel headers lack it; the number is the kernel's (Linux 5.15+).
#ifndef BLKGETDISKSEQ
#define BLKGETDISKSEQ _IOR(0x12, 128, __u64)
#endif

namespace quorvel::diskutil {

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

// Exactly the form the writer sends: 32 zero bytes, then the end of input.
bool readExternalForm() {
  std::array<unsigned char, 33> form{};
  size_t total = 0;
  while (total < form.size()) {
    const ssize_t got = ::read(STDIN_FILENO, form.data() + total, form.size() - total);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += static_cast<size_t>(got);
  }
  if (total != 32) return false;
  for (size_t index = 0; index < 32; ++index) {
    if (form[index] != 0) return false;
  }
  return true;
}

}  // namespace

int runAuthopen(const std::vector<std::string>& arguments, const std::function<System()>& scan) {
  if (arguments.size() != 5 || arguments[0] != "-stdoutpipe" || arguments[1] != "-extauth" || arguments[2] != "-o" ||
      arguments[3] != "2")
    return refuse("usage: authopen -stdoutpipe -extauth -o 2 /dev/rdiskN");
  const std::string& path = arguments[4];
  const std::string prefix = "/dev/rdisk";
  if (path.compare(0, prefix.size(), prefix) != 0 || !allDigits(path.substr(prefix.size())))
    return refuse("refused: " + path + " is not a raw whole disk");
  if (!readExternalForm()) return refuse("refused: no authorization in the form Quorvel sends on standard input");
  const System system = scan();

  const std::string sequence = path.substr(prefix.size());
  const BlockDevice* disk = system.byIdentifier(QStringLiteral("disk") + QString::fromStdString(sequence));
  if (!disk) return refuse("no such disk: " + path);
  const QString refusal = actionRefusal(system, *disk);
  if (!refusal.isEmpty()) return refuse("refused: " + refusal.toStdString());

  const QByteArray device = QFile::encodeName(disk->devicePath());
  const int descriptor = ::open(device.constData(), O_RDWR | O_EXCL | O_CLOEXEC);
  if (descriptor < 0) return refuse(device.toStdString() + ": " + std::strerror(errno));
  // The name may have passed to another disk since the scan (a stick pulled
  // and another plugged in): the descriptor must hold the disk asked for.
  __u64 opened = 0;
  if (::ioctl(descriptor, BLKGETDISKSEQ, &opened) != 0 || std::to_string(opened) != sequence) {
    ::close(descriptor);
    return refuse("refused: " + device.toStdString() + " is no longer disk" + sequence);
  }
  if (!quorvel::platform::sendDescriptor(STDOUT_FILENO, descriptor)) {
    ::close(descriptor);
    return refuse(std::string("can't pass the descriptor: ") + std::strerror(errno));
  }
  ::close(descriptor);
  return 0;
}

}  // namespace quorvel::diskutil
