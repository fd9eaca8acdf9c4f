// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Locations.h"

#include <utility>

namespace quorvel::fakes {

// Installs changed locations for as long as it lives, then puts back the
// ones it found, so that fakes nest: an inner fake's end leaves the outer
// fake's locations in force, not production's.
class ScopedLocations {
public:
  template <typename Change>
  explicit ScopedLocations(Change&& change) : saved_(platform::locations()) {
    platform::Locations changed = saved_;
    std::forward<Change>(change)(changed);
    platform::installLocations(changed);
  }
  ~ScopedLocations() { platform::installLocations(saved_); }
  ScopedLocations(const ScopedLocations&) = delete;
  ScopedLocations& operator=(const ScopedLocations&) = delete;

private:
  platform::Locations saved_;
};

}  // namespace quorvel::fakes
