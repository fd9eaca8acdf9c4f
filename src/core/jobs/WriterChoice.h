// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ImageInfo.h"
#include "core/jobs/LivePersistence.h"
#include "core/jobs/StickJob.h"

#include <memory>
#include <optional>

namespace quorvel {

// The writer for an image of this kind, the one place that decides: a
// Windows installer goes onto a fresh FAT32 stick as files, every other
// image byte for byte onto the raw disk.
std::shared_ptr<StickJob> writerFor(ImageKind kind);
// A live image whose stick keeps files between starts (`kept` room for
// them) goes on as files too, beside a partition for what it keeps.
std::shared_ptr<StickJob> writerFor(ImageKind kind, std::optional<PersistenceSize> kept);

}  // namespace quorvel
