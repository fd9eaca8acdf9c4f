// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ImageInfo.h"

#include <QString>

namespace quorvel {

// The detail line for an inspected image, as the window shows it and the
// command line's inspection prints it: size, then kind and warnings.
// `ready`: nothing warns against writing it (its publisher's checksum doesn't).
QString detailText(const ImageInfo& info, bool ready = true);

// "Starts: BIOS, UEFI (64-bit)": the firmware an image's loaders start;
// empty where nothing is known of them.
QString startsText(const std::optional<Starts>& starts);

}  // namespace quorvel
