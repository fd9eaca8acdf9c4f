// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the running system lives: the disks under these mount points hold
// it and are never offered, checked through or written. Header-only and free
// of Qt, so the privileged stand-ins share it without linking anything.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace quorvel::platform {

// Linux: the system's own mount points, then where a live session's boot
// medium is mounted. Active swap counts too (the disk tool reads /proc/swaps).
inline const std::vector<std::string>& linuxSystemMountPoints() {
  static const std::vector<std::string> points{
      "/", "/boot", "/boot/efi", "/efi", "/usr", "/var", "/home", "/opt", "/srv",
      "/cdrom", "/run/live/medium", "/run/initramfs/live", "/run/archiso/bootmnt", "/lib/live/mount/medium"};
  return points;
}

// macOS: the system volume and its data volume.
inline const std::vector<std::string>& macSystemMountPoints() {
  static const std::vector<std::string> points{"/", "/System/Volumes/Data"};
  return points;
}

// A mount point as mountinfo writes it, with a blank, tab, line feed or
// backslash in it as \ooo, as it is.
inline std::string unescapeMountField(const std::string& field) {
  std::string out;
  for (std::size_t index = 0; index < field.size(); ++index) {
    if (field[index] == '\\' && index + 3 < field.size()) {
      const std::string digits = field.substr(index + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        index += 3;
        continue;
      }
    }
    out += field[index];
  }
  return out;
}

// The devices or files of active swap, from /proc/swaps (none on macOS).
inline std::vector<std::string> activeSwap() {
  std::vector<std::string> found;
  std::ifstream swaps("/proc/swaps");
  std::string line;
  std::getline(swaps, line);  // the header
  while (std::getline(swaps, line)) {
    const std::string name = line.substr(0, line.find_first_of(" \t"));
    if (!name.empty()) found.push_back(name);
  }
  return found;
}

}  // namespace quorvel::platform
