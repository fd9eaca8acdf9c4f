// SPDX-License-Identifier: GPL-3.0-or-later
#include "LabelProbe.h"

#include <QFile>

#include <blkid/blkid.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::diskutil {

namespace {

// In the child: probes `path` and writes "LABEL\0TYPE\0" to `out`.
[[noreturn]] void probeInChild(const QByteArray& path, int out) {
  // Nothing of the child may reach the command's own output, which its
  // reader reads to the end: a child stuck in a read would hold it open.
  const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ::dup2(quiet, STDOUT_FILENO);
  ::dup2(quiet, STDERR_FILENO);
  QByteArray found;
  if (blkid_probe probe = blkid_new_probe_from_filename(path.constData())) {
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE);
    const char* label = nullptr;
    const char* type = nullptr;
    if (blkid_do_safeprobe(probe) == 0) {
      blkid_probe_lookup_value(probe, "LABEL", &label, nullptr);
      blkid_probe_lookup_value(probe, "TYPE", &type, nullptr);
    }
    found = QByteArray(label ? label : "") + '\0' + QByteArray(type ? type : "") + '\0';
    blkid_free_probe(probe);
  }
  for (qsizetype done = 0; done < found.size();) {
    const ssize_t wrote = ::write(out, found.constData() + done, static_cast<size_t>(found.size() - done));
    if (wrote <= 0) break;
    done += wrote;
  }
  ::_exit(0);
}

void probeOne(BlockDevice& device, std::chrono::milliseconds limit) {
  const QByteArray path = QFile::encodeName(device.devicePath());
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    probeInChild(path, channel[1]);
  }
  ::close(channel[1]);
  if (child < 0) {
    ::close(channel[0]);
    return;
  }
  QByteArray answer;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd waiting{channel[0], POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
    if (got <= 0) ended = true;
    else answer.append(buffer, got);
  }
  ::close(channel[0]);
  if (!ended) {
    // Given up: the child is killed but not waited for, since a read stuck
    // in the kernel ends only when the device lets it; the system reaps it.
    ::kill(child, SIGKILL);
    return;
  }
  ::waitpid(child, nullptr, 0);
  const QList<QByteArray> fields = answer.split('\0');
  if (fields.size() < 2) return;
  device.label = QString::fromUtf8(fields[0]);
  device.fileSystem = QString::fromUtf8(fields[1]);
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

void probeLabels(System& system, const QStringList& names, std::chrono::milliseconds limit) {
  for (BlockDevice& device : system.devices) {
    if (!names.contains(device.name) || !device.label.isEmpty() || !device.fileSystem.isEmpty()) continue;
    probeOne(device, limit);
  }
}

}  // namespace quorvel::diskutil
