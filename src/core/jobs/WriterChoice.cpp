// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/WriterChoice.h"

#include "core/jobs/LiveWriter.h"
#include "core/jobs/RawWriter.h"
#include "core/jobs/WindowsWriter.h"

namespace quorvel {

// Picks a new job object by image kind; the overload taking a persistence size tests that first
// and comes here only without one.
std::shared_ptr<StickJob> writerFor(ImageKind kind) {
  switch (kind) {
    case ImageKind::windows: return std::make_shared<WindowsWriter>();
    case ImageKind::disk: return std::make_shared<RawWriter>(true);
    // Both leave the switch for the default-constructed RawWriter below.
    case ImageKind::hybrid:
    case ImageKind::plain: break;
  }
  return std::make_shared<RawWriter>();
}

std::shared_ptr<StickJob> writerFor(ImageKind kind, std::optional<PersistenceSize> kept) {
  // `kind` is ignored here: even ImageKind::windows with a size gets a LiveWriter.
  if (kept) return std::make_shared<LiveWriter>(*kept);
  return writerFor(kind);
}

}  // namespace quorvel
