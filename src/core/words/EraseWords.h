// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/PublisherCheck.h"
#include "core/disks/UsbDisk.h"
#include "core/images/ImageInfo.h"
#include "core/jobs/JobEvent.h"
#include "core/jobs/WritePlan.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// What is asked before a stick is erased, worked out apart from any window:
// the window and the command line ask the same.

// The too-small alert's informative text: the image's size, then the disk's.
QString tooSmallText(const ImageInfo& image, const UsbDisk& disk);

// Why a write of `image` is refused before anything is asked; a stick it
// names is for the caller to name as it names sticks.
QString refusalText(const WriteRefusal& refusal, const ImageInfo& image);

// The confirmation alert: its question and its paragraphs of warning.
struct Confirmation {
  QString message;
  QString informative;
  // Its paragraphs that warn (about the image, its publisher's checksum, a
  // big drive), each as it stands in `informative`: the command line says
  // them even where nobody is asked.
  QStringList warnings;

  friend bool operator==(const Confirmation&, const Confirmation&) = default;
};
// `publisher`: what the publisher's checksum said, if it has spoken yet.
Confirmation confirmationFor(const ImageInfo& image, const UsbDisk& disk,
                             const std::optional<PublisherVerdict>& publisher = std::nullopt);

// What a verdict the write took warns of, in an ISO's words or a disk
// image's; empty where it warns of nothing.
QString bootWarning(SecureBoot secureBoot, bool diskImage);
// What a finished write's own verdict warns of, and a space, to stand
// before its done words; empty where it warns of nothing.
QString judgedBootText(const JobEvent& event);

// The one confirmation before the image is written to several sticks at
// once: each stick named with its size and what is on it.
Confirmation severalConfirmationFor(const ImageInfo& image, const QList<UsbDisk>& disks,
                                    const std::optional<PublisherVerdict>& publisher = std::nullopt);

// The confirmation of making `disk` a normal USB stick again.
Confirmation restoreConfirmationFor(const UsbDisk& disk);

// The confirmation of testing `disk`; after a write it failed, it says the
// stick holds nothing worth keeping anyway.
// `speed`: what the stick was seen writing (bytes a second), where a job on it
// measured it; else a USB 2 stick's.
Confirmation testConfirmationFor(const UsbDisk& disk, bool afterFailedWrite, std::optional<qint64> speed = std::nullopt);


}  // namespace quorvel
