// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FaultStick.h"
#include "LoopDevice.h"

#include <memory>

namespace quorvel::fakes {

// Another disk of the machine whose writes hang, as a dead one's do: a loop
// device over a fault stick that holds every write, with dirty pages on it
// that nothing can flush. Whatever waits on every device's writes (`sync`)
// hangs, in the kernel, until it is let go. Letting go fails the held
// writes and frees whatever waited; the end of this does it first of all.
// Every flush of the whole machine waits while it hangs (other tests' disk
// tools too): a test makes it last, and as briefly as it can.
class HungDevice {
public:
  explicit HungDevice(qint64 size = 64 * 1024 * 1024);
  ~HungDevice();
  HungDevice(const HungDevice&) = delete;
  HungDevice& operator=(const HungDevice&) = delete;

  bool isValid() const { return descriptor_ >= 0; }
  QString device() const { return loop_ ? loop_->device() : QString(); }
  void letGo();

private:
  std::unique_ptr<FaultStick> stick_;
  std::unique_ptr<LoopDevice> loop_;
  int descriptor_ = -1;  // held open: the last close would flush the pages itself, and hang
};

}  // namespace quorvel::fakes
