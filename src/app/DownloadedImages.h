// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/downloads/ImageCache.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSettings;
class QSpinBox;
class QTreeWidget;

namespace quorvel::app {

class ElidedLabel;

// "Downloaded Images": the images kept in the cache folder, each to delete,
// and whether and how much to keep. Deleting asks nothing, as the files are
// only a copy, but an image a running write uses can't be deleted.
class DownloadedImages : public QDialog {
public:
  using InUse = std::function<bool(const QString& key)>;
  DownloadedImages(const QString& cacheFolder, InUse inUse, QWidget* parent = nullptr);

  // Reads the cache folder again.
  void refresh();

  struct Views {
    QTreeWidget* list = nullptr;  // name, size, last use; an item's data is its key
    QLabel* empty = nullptr;      // instead of the list while there is nothing in it
    QPushButton* deleteButton = nullptr;
    QPushButton* deleteAll = nullptr;
    ElidedLabel* folder = nullptr;
    QPushButton* openFolder = nullptr;
    QCheckBox* keep = nullptr;
    QSpinBox* cap = nullptr;  // in GB
  };
  const Views& views() const { return ui; }

private:
  void updateButtons();
  void deleteSelected();
  void deleteAll();

  QString folder_;
  ImageCache cache_;
  InUse inUse_;
  Views ui;
};

}  // namespace quorvel::app
