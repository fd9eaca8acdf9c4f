// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/setup/SetupMethod.h"

#include <QByteArrayView>
#include <QString>

namespace quorvel {

// What the plain disk image at `image` says about its system: its
// partitions' FAT boot volume (its label, cmdline.txt) and the ext root that
// holds /etc/os-release (dpkg's status, cloud-init's configuration,
// Raspberry Pi OS's first-boot script). Nothing found reads as no root.
SystemFacts readSystemFacts(const QString& image);

// A FAT volume's label from its boot sector's first bytes; empty where it
// has none ("NO NAME") or they aren't a FAT boot sector.
QString fatLabel(QByteArrayView bootSector);

}  // namespace quorvel
