// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorvel {

// Marks an English text that is shown elsewhere: the translation tables list
// it, and the edge looks it up with L() when it shows it.
constexpr const char* N_(const char* text) { return text; }

}  // namespace quorvel
