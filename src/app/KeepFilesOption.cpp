// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KeepFilesOption.h"

#include "core/words/Localization.h"
#include "platform/Locations.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel::app {

namespace {

constexpr double gigabyte = 1e9;

}  // namespace

std::optional<PersistenceOffer> keepFilesOfferFor(const ImageInfo& image, const UsbDisk& disk) {
  if (!platform::makesKeptFilesVolume || !image.live) return std::nullopt;
  // The ISO's size bounds its files'; the writer counts them exactly and
  // takes the rest of the stick as it finds it.
  return persistenceOffer(image.size, disk.size);
}

KeepFilesOption::KeepFilesOption(QMessageBox* alert, const PersistenceOffer& offer)
    : box_(new QCheckBox(L("Keep files and settings between starts"))), size_(new QDoubleSpinBox) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 0, 0, 0);
  auto* explanation = new QLabel(L("What you save, install or change in the live system stays on the stick. It starts on UEFI PCs only."));
  explanation->setWordWrap(true);
  layout->addWidget(explanation);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(L("Room for kept files:"));
  row->addWidget(label);
  // Whole tenths of a GB, the largest the rest of the stick.
  const double most = std::floor(double(offer.most) / gigabyte * 10) / 10;
  // Western digits as everywhere in the window; the locale's decimal separator where it has them.
  QLocale numbers;
  if (numbers.zeroDigit() != QStringLiteral("0")) numbers = QLocale::c();
  numbers.setNumberOptions(QLocale::OmitGroupSeparator);
  size_->setLocale(numbers);
  size_->setDecimals(1);
  size_->setRange(std::min(1.0, most), most);
  size_->setSingleStep(1.0);
  size_->setValue(most);
  size_->setSuffix(u' ' + L("GB"));
  label->setBuddy(size_);
  row->addWidget(size_);
  row->addStretch();
  layout->addLayout(row);
  const auto follow = [this, explanation, label] {
    for (QWidget* part : {static_cast<QWidget*>(explanation), static_cast<QWidget*>(label), static_cast<QWidget*>(size_)})
      part->setEnabled(box_->isChecked());
  };
  connect(box_, &QCheckBox::toggled, this, follow);
  follow();

  // QMessageBox places its check box under the text; this goes under the box.
  alert->setCheckBox(box_);
  auto* grid = qobject_cast<QGridLayout*>(alert->layout());
  int boxRow = 0, column = 0, rows = 0, columns = 0;
  if (grid && grid->indexOf(box_) >= 0) {
    grid->getItemPosition(grid->indexOf(box_), &boxRow, &column, &rows, &columns);
    grid->addWidget(this, boxRow + 1, column, 1, 1);
  } else {
    setParent(alert);  // the size can't be shown: the rest of the stick
    hide();
  }
}

std::optional<PersistenceSize> KeepFilesOption::chosen() const {
  if (!box_->isChecked()) return std::nullopt;
  if (size_->value() >= size_->maximum()) return PersistenceRest{};
  return static_cast<qint64>(std::llround(size_->value() * gigabyte));
}

}  // namespace quorvel::app
