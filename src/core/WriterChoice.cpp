// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WriterChoice.h"

#include "core/RawWriter.h"
#include "core/WindowsWriter.h"

namespace quorvel {

// Makes a new writer on each call; hybrid and plain images leave the switch and share the
// RawWriter built without an argument.
std::shared_ptr<StickWriter> writerFor(ISOKind kind) {
  switch (kind) {
    case ISOKind::windows: return std::make_shared<WindowsWriter>();
    case ISOKind::disk: return std::make_shared<RawWriter>(true);
    case ISOKind::hybrid:
    case ISOKind::plain: break;
  }
  return std::make_shared<RawWriter>();
}

}  // namespace quorvel
