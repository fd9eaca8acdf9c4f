// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/catalogue/Resolution.h"

#include <functional>
#include <variant>

namespace quorvel {

// Finds an entry's current release from its publisher's own files: the
// releases' index (the newest folder the recipe's pattern picks), the
// folder's checksum list and its signature, judged against only the keys
// the entry pins (from `keysFolder`), and the newest image the list names.
// Blocks while it fetches, each on an event loop of its own.
std::variant<ResolvedEntry, ResolveFailure> resolveEntry(const CatalogueEntry& entry, const QString& keysFolder,
                                                         const QStringList& extraCertificates, const std::function<bool()>& stop);

}  // namespace quorvel
