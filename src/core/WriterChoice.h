// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ISOInfo.h"
#include "core/StickWriter.h"

#include <memory>

namespace quorvel {

// The writer for an image of this kind, the one place that decides: a
// Windows installer goes onto a fresh FAT32 stick as files, every other
// image byte for byte onto the raw disk.
std::shared_ptr<StickWriter> writerFor(ISOKind kind);

}  // namespace quorvel
