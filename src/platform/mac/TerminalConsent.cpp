// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TerminalConsent.h"

#include "platform/ChildProcess.h"

namespace quorvel::platform {

// authopen asks for consent through the system itself.
TerminalConsent::TerminalConsent() = default;
TerminalConsent::~TerminalConsent() = default;

}  // namespace quorvel::platform
