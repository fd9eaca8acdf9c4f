// SPDX-License-Identifier: GPL-3.0-or-later
#include "HungDevice.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel::fakes {

HungDevice::HungDevice(qint64 size)
    : stick_(std::make_unique<FaultStick>(size, QStringList{QStringLiteral("--hang-writes-from"), QStringLiteral("0")})) {
  if (!stick_->isValid()) return;
  // No partition scan: nothing is to read it but the test.
  loop_ = std::make_unique<LoopDevice>(stick_->path(), false);
  if (!loop_->isValid()) return;
  const int descriptor = ::open(QFile::encodeName(loop_->device()).constData(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  // Whole pages, so that nothing is read first: they stay in the cache, dirty.
  const QByteArray bytes(4 * 1024 * 1024, 'h');
  if (::write(descriptor, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size()) {
    ::close(descriptor);
    return;
  }
  descriptor_ = descriptor;
}

void HungDevice::letGo() {
  // The server's end fails every held write and every later one; the pages
  // are then written back (and fail) at once, and the device can go.
  stick_.reset();
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  loop_.reset();
}

HungDevice::~HungDevice() { letGo(); }

}  // namespace quorvel::fakes
