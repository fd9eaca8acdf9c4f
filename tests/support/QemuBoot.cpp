// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestFiles.h"
#include "QemuBoot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorvel::fakes {

namespace {

const QString ovmf = QStringLiteral("/usr/share/OVMF/");

// One command to QEMU's human monitor on its socket; waits for it to be done.
void monitorCommand(const QString& socketPath, const QByteArray& command) {
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(socketPath);
  std::memcpy(address.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof address.sun_path - 1));
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const QByteArray line = command + '\n';
    (void)::write(socket, line.constData(), static_cast<size_t>(line.size()));
    // Done when the monitor prompts again (its greeting ends with the first
    // prompt); up to ten seconds.
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    while (said.count("(qemu)") < 2 && waited.elapsed() < 10'000) {
      pollfd ready{socket, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(socket, buffer, sizeof buffer);
      if (got <= 0) break;
      said.append(buffer, got);
    }
  }
  ::close(socket);
}

struct Qemu {
  QTemporaryDir folder;
  QProcess process;
  QByteArray said;  // QEMU's own output

  QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

  bool start(const QString& device, Firmware firmware, bool kvm) {
    QStringList arguments{"-nodefaults", "-vga", "std", "-nic", "none", "-display", "none", "-m", "512",
                          "-accel", kvm ? "kvm" : "tcg", "-serial", "file:" + path("serial.log"),
                          "-chardev", "file,id=firmware,path=" + path("firmware.log"),
                          "-device", "isa-debugcon,iobase=0x402,chardev=firmware",
                          "-monitor", "unix:" + path("monitor") + ",server,nowait",
                          "-drive", "if=none,id=stick,format=raw,readonly=on,file=" + device,
                          "-device", "qemu-xhci", "-device", "usb-storage,drive=stick"};
    if (firmware == Firmware::bios) {
      arguments << "-machine" << "pc";
    } else {
      const bool secure = firmware == Firmware::uefiSecureBoot;
      const QString code = ovmf + (secure ? "OVMF_CODE_4M.ms.fd" : "OVMF_CODE_4M.fd");
      // The variables are the machine's own to change: a copy each start.
      if (!QFile::copy(ovmf + (secure ? "OVMF_VARS_4M.ms.fd" : "OVMF_VARS_4M.fd"), path("vars.fd"))) return false;
      QFile::setPermissions(path("vars.fd"), QFile::ReadOwner | QFile::WriteOwner);
      arguments << "-machine" << (secure ? "q35,smm=on" : "q35");
      if (secure) arguments << "-global" << "driver=cfi.pflash01,property=secure,value=on";
      arguments << "-drive" << "if=pflash,format=raw,readonly=on,file=" + code << "-drive"
                << "if=pflash,format=raw,file=" + path("vars.fd");
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("/usr/bin/qemu-system-x86_64", arguments);
    return process.waitForStarted(10'000);
  }

  // Until `until` shows, QEMU ends or the time is up.
  BootRun waitFor(const QByteArray& until, std::chrono::seconds limit) {
    BootRun run;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      run.serial = fileBytes(path("serial.log"));
      run.firmware = fileBytes(path("firmware.log"));
      run.seen = run.serial.contains(until) || run.firmware.contains(until);
      said += process.readAll();
      if (run.seen || process.state() == QProcess::NotRunning || kvmFailed() ||
          clock.elapsed() >= std::chrono::milliseconds(limit).count())
        break;
      process.waitForFinished(200);
    }
    run.seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    return run;
  }

  // QEMU stops the machine, and stays, when KVM can't run its code.
  bool kvmFailed() const { return said.contains("KVM internal error"); }

  bool picture(const QString& png) {
    if (process.state() != QProcess::Running) return false;
    monitorCommand(path("monitor"), "screendump " + QFile::encodeName(path("screen.ppm")));
    const QImage screen(path("screen.ppm"));
    return !screen.isNull() && screen.save(png);
  }

  ~Qemu() {
    process.kill();
    process.waitForFinished(10'000);
  }
};

}  // namespace

const char* toText(Firmware firmware) {
  switch (firmware) {
    case Firmware::bios: return "SeaBIOS";
    case Firmware::uefi: return "OVMF";
    case Firmware::uefiSecureBoot: return "OVMF with Secure Boot";
  }
  return "";
}

BootRun bootStick(const QString& device, Firmware firmware, const QByteArray& until, std::chrono::seconds limit,
                  const QString& keepIn, const QString& name) {
  // KVM when asked for (QUORVEL_TEST_KVM=1) and /dev/kvm is there: some hosts
  // offer it and then fail OVMF's first instructions ("KVM internal error")
  // or run SeaBIOS forty times slower than software (seen here), so software
  // emulation is the default, and the fallback where KVM fails. (Machines
  // may start from several threads at once.)
  static std::atomic<bool> kvmWorks = qgetenv("QUORVEL_TEST_KVM") == "1" && QFileInfo(QStringLiteral("/dev/kvm")).isWritable();
  const bool kvm = kvmWorks;
  auto qemu = std::make_unique<Qemu>();
  if (!qemu->start(device, firmware, kvm)) return {};
  BootRun run = qemu->waitFor(until, limit);
  // Under KVM, a machine that stops (or a QEMU that ends) before the loader
  // spoke is KVM's failure as much as the stick's: asked again in software.
  if (kvm && !run.seen && (qemu->kvmFailed() || qemu->process.state() == QProcess::NotRunning)) {
    kvmWorks = false;
    qemu = std::make_unique<Qemu>();
    if (!qemu->start(device, firmware, false)) return {};
    run = qemu->waitFor(until, limit);
  }
  Qemu& current = *qemu;
  if (!run.seen) {
    const QString kept = keepIn + u'/' + name;
    QDir().mkpath(kept);
    current.picture(kept + "/screen.png");
    QFile::remove(kept + "/serial.log");
    QFile::remove(kept + "/firmware.log");
    QFile::copy(current.path("serial.log"), kept + "/serial.log");
    QFile::copy(current.path("firmware.log"), kept + "/firmware.log");
    QFile qemuLog(kept + "/qemu.log");
    if (qemuLog.open(QIODevice::WriteOnly)) qemuLog.write(current.said + current.process.readAll());
  }
  return run;
}

std::vector<BootRun> bootSticks(const std::vector<BootOrder>& orders, std::chrono::seconds limit, const QString& keepIn,
                                int atOnce) {
  std::vector<BootRun> runs(orders.size());
  std::atomic<std::size_t> next = 0;
  std::vector<std::thread> machines;
  for (int index = 0; index < std::max(atOnce, 1); ++index) {
    machines.emplace_back([&] {
      for (std::size_t order = next++; order < orders.size(); order = next++) {
        const BootOrder& asked = orders[order];
        runs[order] = bootStick(asked.device, asked.firmware, asked.until, limit, keepIn, asked.name);
      }
    });
  }
  for (std::thread& machine : machines) machine.join();
  return runs;
}

}  // namespace quorvel::fakes
