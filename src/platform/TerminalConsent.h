// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

namespace quorvel::platform {

class ChildProcess;

// While it lives, consent to write a disk is asked on this process's
// terminal where no desktop agent would ask: on Linux, polkit's text agent
// (pkttyagent) for this process, registered before the constructor returns;
// on macOS the system asks itself. Nothing for root, who needs no consent.
class TerminalConsent {
public:
  TerminalConsent();
  ~TerminalConsent();
  TerminalConsent(const TerminalConsent&) = delete;
  TerminalConsent& operator=(const TerminalConsent&) = delete;

private:
  std::shared_ptr<ChildProcess> agent;
};

}  // namespace quorvel::platform
