// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quorvel {

// Why what a file system marks free may still hold its files: its partition
// is then written whole. Only a file system left consistent is believed.
enum class UseDoubt {
  extNotClean,   // not cleanly unmounted
  extErrors,     // errors recorded
  extJournal,    // a journal to replay
  extBitmaps,    // blocks its inodes use marked free
  extUnreadable, // libext2fs couldn't read it through
  fatNotClean,   // not cleanly unmounted
  fatHardError,  // a disk error recorded
  fatFree,       // a cluster of a file's or a folder's chain marked free
  fatChains,     // a chain that loops, crosses another, leaves the clusters or ends before its file
};

// The writer's log words.
QString toText(UseDoubt doubt);

}  // namespace quorvel
