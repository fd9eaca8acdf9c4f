// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel::fakes {

// Trees laid out as the two live families' images are, and the ISO 9660
// images xorriso makes of them.
namespace LiveImages {

// Ubuntu's layout: /casper's kernel, initrd and file system, /.disk/info,
// boot/grub/grub.cfg (two entries that start casper, one that doesn't),
// boot/grub/loopback.cfg (its line keeps files already), and `efiLoader`
// as EFI/BOOT/BOOTX64.EFI.
void casperTree(const QString& root, const QByteArray& efiLoader);

// Debian live's layout: /live's kernel, initrd and file system, isolinux
// with its real loader and live.cfg's `append boot=live` lines, a GRUB
// configuration that searches for the image's volume by its label.
void liveBootTree(const QString& root);

// The tree as an ISO 9660 image with Rock Ridge and Joliet (level 3, as
// Ubuntu's: files over 4 GiB in several extents), named `volumeId`;
// empty where xorriso failed.
// With `hybrid`, the tree's isolinux starts it from a CD and, through an
// isohybrid MBR, from a disk, as Debian's live images do.
QString isoOf(const QString& tree, const QString& volumeId, const QString& image, bool hybrid = false);

}  // namespace LiveImages

}  // namespace quorvel::fakes
