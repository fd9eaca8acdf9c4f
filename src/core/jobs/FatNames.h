// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// The first of `paths` (relative, "/" between names, in sorted order) that a
// FAT32 volume can't hold as it is: a name with a character FAT forbids
// (" * : < > ? \ | or a control character), one that ends in a dot or a
// blank, or one that differs from another only in case (FAT compares names
// without case, so the second would land on the first). The path up to the
// offending name; absent when every name fits.
std::optional<QString> unfitForFat(QStringList paths);

}  // namespace quorvel
