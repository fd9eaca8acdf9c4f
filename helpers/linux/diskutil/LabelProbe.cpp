// SPDX-License-Identifier: GPL-3.0-or-later
#include "LabelProbe.h"

#include "UnansweredDisk.h"

#include <QFile>

#include <algorithm>
#include <blkid/blkid.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quorvel::diskutil {

namespace {

// "LABEL\0TYPE\0" of one device, empty when it can't be read.
QByteArray probeDevice(const QByteArray& path) {
  blkid_probe probe = blkid_new_probe_from_filename(path.constData());
  if (!probe) return {};
  blkid_probe_enable_superblocks(probe, 1);
  blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE);
  const char* label = nullptr;
  const char* type = nullptr;
  if (blkid_do_safeprobe(probe) == 0) {
    blkid_probe_lookup_value(probe, "LABEL", &label, nullptr);
    blkid_probe_lookup_value(probe, "TYPE", &type, nullptr);
  }
  QByteArray found = QByteArray(label ? label : "") + '\0' + QByteArray(type ? type : "") + '\0';
  blkid_free_probe(probe);
  return found;
}

bool writeAll(int out, const QByteArray& bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(out, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (wrote <= 0) return false;
    done += wrote;
  }
  return true;
}

// In the child: probes each of `paths` in turn and writes "INDEX\0LABEL\0TYPE\0"
// for each to `out`; keeps `lock` open (the disk's UnansweredDisk) to its end.
[[noreturn]] void probeInChild(const std::vector<QByteArray>& paths, int out, int lock) {
  // Nothing of the command may stay open in a child stuck in a read: not
  // its output, which its reader reads to the end, nor anything inherited.
  const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ::dup2(quiet, STDOUT_FILENO);
  ::dup2(quiet, STDERR_FILENO);
  unsigned from = 3;
  for (const int kept : {std::min(out, lock), std::max(out, lock)}) {
    if (kept < 0) continue;
    if (static_cast<unsigned>(kept) > from) ::close_range(from, static_cast<unsigned>(kept) - 1, 0);
    from = std::max(from, static_cast<unsigned>(kept) + 1);
  }
  ::close_range(from, ~0U, 0);
  for (size_t index = 0; index < paths.size(); ++index) {
    const QByteArray found = probeDevice(paths[index]);
    if (found.isEmpty()) continue;
    if (!writeAll(out, QByteArray::number(static_cast<qulonglong>(index)) + '\0' + found)) break;
  }
  ::_exit(0);
}

// One disk's probe: its devices to label, its child and what it answered.
struct DiskProbe {
  std::unique_ptr<UnansweredDisk> unanswered;
  std::vector<BlockDevice*> devices;
  pid_t child = -1;
  int channel = -1;
  QByteArray answer;
  bool ended = false;
};

bool start(DiskProbe& probe) {
  std::vector<QByteArray> paths;
  for (const BlockDevice* device : probe.devices) paths.push_back(QFile::encodeName(device->devicePath()));
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    probeInChild(paths, channel[1], probe.unanswered->descriptor());
  }
  ::close(channel[1]);
  if (child < 0) {
    ::close(channel[0]);
    return false;
  }
  probe.child = child;
  probe.channel = channel[0];
  return true;
}

// Reads every child's answers until each has ended or the deadline passed.
void collect(std::vector<DiskProbe>& probes, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    std::vector<pollfd> waiting;
    std::vector<DiskProbe*> owners;
    for (DiskProbe& probe : probes) {
      if (probe.ended) continue;
      waiting.push_back({probe.channel, POLLIN, 0});
      owners.push_back(&probe);
    }
    if (waiting.empty()) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    const int ready = ::poll(waiting.data(), waiting.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    for (size_t index = 0; index < waiting.size(); ++index) {
      if (waiting[index].revents == 0) continue;
      char buffer[512];
      const ssize_t got = ::read(waiting[index].fd, buffer, sizeof buffer);
      if (got <= 0) owners[index]->ended = true;
      else owners[index]->answer.append(buffer, got);
    }
  }
}

void take(DiskProbe& probe) {
  const QList<QByteArray> fields = probe.answer.split('\0');
  for (qsizetype at = 0; at + 2 < fields.size(); at += 3) {
    const qsizetype index = fields[at].toLongLong();
    if (index < 0 || static_cast<size_t>(index) >= probe.devices.size()) continue;
    probe.devices[static_cast<size_t>(index)]->label = QString::fromUtf8(fields[at + 1]);
    probe.devices[static_cast<size_t>(index)]->fileSystem = QString::fromUtf8(fields[at + 2]);
  }
}

}  // namespace

QStringList devicesToLabel(const System& system, const QStringList& arguments) {
  QStringList names;
  const auto withPartitions = [&](const BlockDevice& disk) {
    names.append(disk.name);
    for (const BlockDevice* partition : system.partitionsOf(disk)) names.append(partition->name);
  };
  if (arguments.size() >= 2 && arguments[0] == QStringLiteral("list")) {
    for (const BlockDevice& device : system.devices) {
      if (device.whole && device.external && !device.isVirtual && !device.optical) withPartitions(device);
    }
  } else if (arguments.size() >= 2 && !arguments.last().startsWith(u'/')) {
    // `info` and the actions name their disk last; an action on a partition
    // acts on its whole disk (mounting its volumes needs their types).
    if (const BlockDevice* device = system.byIdentifier(arguments.last())) {
      const bool info = arguments[0] == QStringLiteral("info");
      if (!device->whole && !info) device = system.byName(device->parent);
      if (device && device->whole) withPartitions(*device);
      else if (device) names.append(device->name);
    }
  }
  return names;
}

void probeLabels(System& system, const QStringList& names, const ProbeBounds& bounds) {
  // A disk and its partitions are read by one child, in turn: they share a
  // stick, and so its fate.
  std::vector<DiskProbe> probes;
  for (BlockDevice& device : system.devices) {
    if (!names.contains(device.name) || !device.label.isEmpty() || !device.fileSystem.isEmpty()) continue;
    auto same = std::find_if(probes.begin(), probes.end(), [&](const DiskProbe& probe) {
      return probe.devices.front()->sequence == device.sequence;
    });
    if (same == probes.end()) same = probes.insert(probes.end(), DiskProbe{});
    same->devices.push_back(&device);
  }
  if (probes.empty()) return;
  QStringList present;
  for (const BlockDevice& device : system.devices) {
    if (device.whole) present.append(device.sequence);
  }
  UnansweredDisk::forgetAllBut(bounds.unanswered, present);
  const auto deadline = std::chrono::steady_clock::now() + bounds.limit;
  for (DiskProbe& probe : probes) {
    probe.unanswered = std::make_unique<UnansweredDisk>(bounds.unanswered, probe.devices.front()->sequence);
    probe.ended = probe.unanswered->stillStuck() || !start(probe);
  }
  collect(probes, deadline);
  for (DiskProbe& probe : probes) {
    if (probe.child < 0) continue;
    ::close(probe.channel);
    take(probe);
    if (!probe.ended) {
      // Given up, but neither waited for nor killed: a read stuck in the
      // kernel ends only when the device lets it, and a killed child would
      // still hang in closing the device, holding no lock to tell so. Left
      // be, it keeps the lock until the disk answers, then dies writing to
      // the closed pipe; the system reaps it.
      probe.unanswered->giveUp();
      continue;
    }
    ::waitpid(probe.child, nullptr, 0);
    probe.unanswered->answered();
  }
}

}  // namespace quorvel::diskutil
