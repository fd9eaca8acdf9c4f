// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivilegedOpen.h"

#include "DiskActions.h"
#include "platform/DescriptorPassing.h"
#include "platform/DiskClaimTarget.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Older kernel headers lack it; the number is the kernel's (Linux 5.15+).
#ifndef BLKGETDISKSEQ
#define BLKGETDISKSEQ _IOR(0x12, 128, __u64)
#endif

namespace quorvel::diskutil {

namespace {

// The reason goes to standard error because standard output is the socket that carries the
// descriptor. It returns 1, so a caller can report and leave in one statement.
int refuse(const std::string& reason) {
  std::fprintf(stderr, "%s\n", reason.c_str());
  return 1;
}

bool allDigits(const std::string& text) {
  // Nineteen digits stay below 10^19 and so fit the unsigned 64-bit number that a diskseq is.
  // Refusing empty text also refuses a bare "disk" or "/dev/rdisk".
  if (text.empty() || text.size() > 19) return false;
  for (const char character : text) {
    if (character < '0' || character > '9') return false;
  }
  return true;
}

// Exactly the form the writer sends: 32 zero bytes, then the end of input.
bool readExternalForm() {
  // One byte more than the form, so that longer input shows: a 33rd byte makes the total 33, and
  // the check for 32 refuses it.
  std::array<unsigned char, 33> form{};
  size_t total = 0;
  while (total < form.size()) {
    const ssize_t got = ::read(STDIN_FILENO, form.data() + total, form.size() - total);
    if (got < 0 && errno == EINTR) continue;
    // An error ends the loop as the end of input does; a form cut short by either fails the length
    // check.
    if (got <= 0) break;
    total += static_cast<size_t>(got);
  }
  if (total != 32) return false;
  for (size_t index = 0; index < 32; ++index) {
    if (form[index] != 0) return false;
  }
  return true;
}

// A folder or file of the claims: root's, and no one else may write it.
bool rootsAlone(int descriptor, mode_t type) {
  struct stat status {};
  // Asked of the open descriptor, not of a path, so the answer holds for the very object in use
  // even if its name is changed meanwhile.
  return ::fstat(descriptor, &status) == 0 && (status.st_mode & S_IFMT) == type && status.st_uid == 0 &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The claims folder, each part opened without following a link and made
// where missing. -1 (and `why`) where a part isn't root's alone.
int openClaimFolder(std::string& why) {
  int folder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string path;
  std::string rest = quorvel::platform::linuxClaimFolder;
  // Goes down one part at a time: "/run/quorvel/claims" gives "run" and leaves "/quorvel/claims".
  // Just one folder is held open at once, and the last one is the caller's to close.
  while (folder >= 0 && !rest.empty()) {
    const size_t start = rest.find_first_not_of('/');
    if (start == std::string::npos) break;
    const size_t end = rest.find('/', start);
    const std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    rest = end == std::string::npos ? std::string() : rest.substr(end);
    path += '/' + part;
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int next = ::openat(folder, part.c_str(), flags);
    // EEXIST means another process made the folder first; it is then opened and checked like one
    // that was there all along.
    if (next < 0 && errno == ENOENT && (::mkdirat(folder, part.c_str(), 0755) == 0 || errno == EEXIST))
      next = ::openat(folder, part.c_str(), flags);
    // Kept before close, which may change errno.
    const int error = errno;
    ::close(folder);
    if (next < 0) {
      why = path + ": " + std::strerror(error);
      return -1;
    }
    // Checked before the next part is looked up in it, so nobody but root can swap what lies
    // below.
    if (!rootsAlone(next, S_IFDIR)) {
      ::close(next);
      why = path + " is not a folder that only root may write";
      return -1;
    }
    folder = next;
  }
  return folder;
}

int openClaim(const std::string& path) {
  const std::string folder = std::string(quorvel::platform::linuxClaimFolder) + '/';
  // A path outside the claims folder leaves the name empty, which the next check refuses. Since
  // just digits may follow "disk", the name can't hold a slash and lead elsewhere.
  const std::string name = path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : std::string();
  // One name a disk: "disk" and its diskseq, from 1, without leading zeros.
  if (name.compare(0, 4, "disk") != 0 || !allDigits(name.substr(4)) || name[4] == '0')
    return refuse("refused: " + path + " is not a disk's claim");
  if (!readExternalForm()) return refuse("refused: no authorization in the form Quorvel sends on standard input");
  if (::geteuid() != 0) return refuse("refused: only root makes claims");
  std::string why;
  const int claims = openClaimFolder(why);
  if (claims < 0) return refuse("refused: " + why);
  // Without O_EXCL an existing claim file is opened again, so that every caller gets the same file
  // and their locks meet. A link under that name fails the open.
  const int descriptor = ::openat(claims, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  const int error = errno;
  ::close(claims);
  if (descriptor < 0) return refuse(path + ": " + std::strerror(error));
  struct stat status {};
  // Stricter than for the folders: group and others may not even read the file, and a second hard
  // link is refused, as it would give the same file another name.
  if (!rootsAlone(descriptor, S_IFREG) || ::fstat(descriptor, &status) != 0 || (status.st_mode & 077) != 0 ||
      status.st_nlink != 1) {
    ::close(descriptor);
    return refuse("refused: " + path + " is not a claim file of root's alone");
  }
  // The receiver gets a descriptor of its own to the same open file, so closing this one
  // afterwards leaves the receiver's open.
  if (!quorvel::platform::sendDescriptor(STDOUT_FILENO, descriptor)) {
    ::close(descriptor);
    return refuse(std::string("can't pass the descriptor: ") + std::strerror(errno));
  }
  ::close(descriptor);
  return 0;
}

}  // namespace

int runAuthopen(const std::vector<std::string>& arguments, const std::function<System()>& scan) {
  const bool leading = arguments.size() >= 4 && arguments[0] == "-stdoutpipe" && arguments[1] == "-extauth" &&
                       arguments[2] == "-o";
  // On Linux O_RDWR is 2 and O_CREAT is 64, so the text compared here is "66".
  if (leading && arguments.size() == 7 && arguments[3] == std::to_string(O_RDWR | O_CREAT) && arguments[4] == "-m" &&
      arguments[5] == "0600")
    return openClaim(arguments[6]);
  if (!leading || arguments.size() != 5 || arguments[3] != "2")
    return refuse("usage: authopen -stdoutpipe -extauth -o 2 /dev/rdiskN\n"
                  "       authopen -stdoutpipe -extauth -o 66 -m 0600 " +
                  std::string(quorvel::platform::linuxClaimFolder) + "/diskN");
  const std::string& path = arguments[4];
  const std::string prefix = "/dev/rdisk";
  // A partition such as "/dev/rdisk7s1" fails here, as "s" is no digit.
  if (path.compare(0, prefix.size(), prefix) != 0 || !allDigits(path.substr(prefix.size())))
    return refuse("refused: " + path + " is not a raw whole disk");
  if (!readExternalForm()) return refuse("refused: no authorization in the form Quorvel sends on standard input");
  const System system = scan();

  // The path given is never opened itself: "/dev/rdisk12" yields "12", the scan is asked for
  // "disk12", and the device path comes from its entry.
  const std::string sequence = path.substr(prefix.size());
  const BlockDevice* disk = system.byIdentifier(QStringLiteral("disk") + QString::fromStdString(sequence));
  if (!disk) return refuse("no such disk: " + path);
  const QString refusal = actionRefusal(system, *disk);
  if (!refusal.isEmpty()) return refuse("refused: " + refusal.toStdString());

  const QByteArray device = QFile::encodeName(disk->devicePath());
  // On a block device O_EXCL without O_CREAT makes Linux fail the open with EBUSY while the system
  // uses the disk, for instance while it is mounted.
  const int descriptor = ::open(device.constData(), O_RDWR | O_EXCL | O_CLOEXEC);
  if (descriptor < 0) return refuse(device.toStdString() + ": " + std::strerror(errno));
  // The name may have passed to another disk since the scan (a stick pulled
  // and another plugged in): the descriptor must hold the disk asked for.
  __u64 opened = 0;
  // Compared as text, so a number with leading zeros never matches.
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
