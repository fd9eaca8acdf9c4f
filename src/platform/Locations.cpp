// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Locations.h"

#include <mutex>
#include <optional>

namespace quorvel::platform {

namespace {

std::mutex locationsMutex;
std::optional<Locations> current;

}  // namespace

Locations locations() {
  std::lock_guard lock(locationsMutex);
  // The production answers are worked out on first use and then kept; callers get a copy, so a
  // later installLocations doesn't change what they hold.
  if (!current) current = productionLocations();
  return *current;
}

void installLocations(Locations replacement) {
  std::lock_guard lock(locationsMutex);
  current = std::move(replacement);
}

}  // namespace quorvel::platform
