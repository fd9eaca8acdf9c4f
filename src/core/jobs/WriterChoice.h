// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ImageInfo.h"
#include "core/jobs/StickJob.h"

#include <memory>

namespace quorvel {

// The writer for an image of this kind, the one place that decides: a
// Windows installer goes onto a fresh FAT32 stick as files, every other
// image byte for byte onto the raw disk.
std::shared_ptr<StickJob> writerFor(ImageKind kind);

}  // namespace quorvel
