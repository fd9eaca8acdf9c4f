// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ImageInfo.h"
#include "core/disks/UsbDisk.h"
#include "core/jobs/LivePersistence.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QMessageBox;

namespace quorvel::app {

// The room a live image's stick can keep files in, where the option is
// offered: an Ubuntu-family or Debian live ISO, a stick with 1 GB to spare
// beside its files, a platform that makes the ext4 volume.
std::optional<PersistenceOffer> keepFilesOfferFor(const ImageInfo& image, const UsbDisk& disk);

// The erase confirmation's option to keep files and settings between starts:
// a check box, off, and under it what it does and the room for the files,
// the rest of the stick unless the user chooses less.
class KeepFilesOption : public QWidget {
public:
  // Adds itself to `alert`, under its text.
  KeepFilesOption(QMessageBox* alert, const PersistenceOffer& offer);

  // What the writer is to keep: absent where the box is off; the rest where
  // the largest size stays chosen.
  std::optional<PersistenceSize> chosen() const;

private:
  QCheckBox* box_;
  QDoubleSpinBox* size_;
};

}  // namespace quorvel::app
