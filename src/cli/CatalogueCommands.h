// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Arguments.h"
#include "cli/Output.h"
#include "core/catalogue/Resolution.h"

#include <atomic>
#include <optional>

namespace quorvel::cli {

// quorvel-cli catalogue [SEARCH]: the entries; those SEARCH names, resolved to their current releases.
int catalogueCommand(const Arguments& arguments, Output& output, const std::atomic<bool>& interrupted);

// Whether an image operand names a catalogue entry rather than a file or an address.
bool namesCatalogueEntry(const Arguments& arguments);

// The entry the image operand names, resolved; absent (said) where that fails.
std::optional<ResolvedEntry> resolveNamedEntry(const Arguments& arguments, Output& output, const std::atomic<bool>& interrupted);

}  // namespace quorvel::cli
