// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DownloadedImages.h"

#include "core/downloads/CacheSettings.h"

#include "app/ElidedLabel.h"
#include "app/Style.h"
#include "core/words/ByteCount.h"
#include "core/words/Localization.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvel::app {

namespace {

// Shows the cached images in a dialog, deletes them on request and edits the saved cache policy.
// The constructor builds and connects the widgets, then calls refresh, which makes one row per
// cache entry and stores the entry's key in column 0 under Qt::UserRole. updateButtons and
// deleteSelected get back from a row to its image through that key. Both ways of deleting ask
// inUse_ first and end in refresh, so the rows and buttons follow the folder again. The policy
// controls work apart from the list and save at each change, so closing the dialog commits nothing
// further.
constexpr qint64 gigabyte = 1'000'000'000;


// A file's name or path reads left to right, also in a right-to-left window.
QString isolated(const QString& text) { return isRTL() ? QChar(0x2068) + text + QChar(0x2069) : text; }

QString whenText(const QDateTime& time) {
  const QLocale locale;
  return westernDigits(locale.toString(time.toLocalTime(), QLocale::ShortFormat), locale);
}

}  // namespace

// An empty inUse is allowed: no image then counts as used. The call to refresh must stay last,
// since it needs the list, the empty label and both delete buttons to exist.
DownloadedImages::DownloadedImages(const QString& cacheFolder, InUse inUse, QWidget* parent)
    : QDialog(parent), folder_(cacheFolder), cache_(cacheFolder), inUse_(std::move(inUse)) {
  setWindowTitle(L("Downloaded Images"));
  auto* layout = new QVBoxLayout(this);

  ui.list = new QTreeWidget;
  ui.list->setAccessibleName(L("Downloaded Images"));
  ui.list->setColumnCount(3);
  ui.list->setHeaderLabels({L("Name"), L("Size"), L("Last Used")});
  ui.list->setRootIsDecorated(false);
  ui.list->setUniformRowHeights(true);
  ui.list->setSelectionMode(QAbstractItemView::SingleSelection);
  ui.list->header()->setStretchLastSection(false);
  ui.list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  ui.list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  ui.list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  ui.list->setTextElideMode(Qt::ElideMiddle);  // a long name keeps its end: .iso, .img.xz
  connect(ui.list, &QTreeWidget::itemSelectionChanged, this, &DownloadedImages::updateButtons);
  ui.empty = new QLabel(L("No downloaded images."));
  ui.empty->setAlignment(Qt::AlignCenter);
  useSecondaryColor(ui.empty);
  ui.empty->setMinimumHeight(scaled(120));
  // The list and the empty label share one stretch, and refresh shows just one of them at a time,
  // so the visible one fills the space.
  layout->addWidget(ui.list, 1);
  layout->addWidget(ui.empty, 1);

  auto* removing = new QHBoxLayout;
  ui.deleteButton = new QPushButton(L("Delete"));
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter would press the focused
  // one. Turned off here and below, so Enter stays with Done.
  ui.deleteButton->setAutoDefault(false);
  connect(ui.deleteButton, &QPushButton::clicked, this, &DownloadedImages::deleteSelected);
  ui.deleteAll = new QPushButton(L("Delete All"));
  ui.deleteAll->setAutoDefault(false);
  connect(ui.deleteAll, &QPushButton::clicked, this, &DownloadedImages::deleteAll);
  removing->addWidget(ui.deleteButton);
  removing->addWidget(ui.deleteAll);
  removing->addStretch();
  layout->addLayout(removing);

  auto* place = new QHBoxLayout;
  ui.folder = new ElidedLabel(isolated(QDir::toNativeSeparators(folder_)), Qt::ElideMiddle);
  // Must follow the construction: a label that elides sets its own tooltip to its text, which here
  // may carry the direction marks. This puts the plain path in its place.
  ui.folder->setToolTip(QDir::toNativeSeparators(folder_));
  ui.folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  useSecondaryColor(ui.folder);
  ui.openFolder = new QPushButton(L("Open Folder"));
  ui.openFolder->setAutoDefault(false);
  connect(ui.openFolder, &QPushButton::clicked, this, [this] {
    QDir().mkpath(folder_);  // a folder manager shows nothing that isn't there
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder_));
  });
  place->addWidget(ui.folder, 1);
  place->addWidget(ui.openFolder);
  layout->addLayout(place);

  const CachePolicy policy = savedCachePolicy();
  auto* keeping = new QHBoxLayout;
  ui.keep = new QCheckBox(L("Keep downloaded images"));
  ui.keep->setChecked(policy.enabled);
  auto* capLabel = new QLabel(L("Use at most:"));
  ui.cap = new QSpinBox;
  // Western digits as everywhere in the window.
  QLocale numbers;
  if (numbers.zeroDigit() != QStringLiteral("0")) numbers = QLocale::c();
  numbers.setNumberOptions(QLocale::OmitGroupSeparator);
  ui.cap->setLocale(numbers);
  ui.cap->setRange(1, 10'000);
  ui.cap->setSuffix(u' ' + L("GB"));
  // Rounded to whole gigabytes for display: 2,600,000,000 bytes show as 3, and 400,000,000 round
  // to 0 and are raised to 1. Set before valueChanged is connected, so the rounded figure isn't
  // saved over the exact one.
  ui.cap->setValue(int(std::clamp<qint64>(std::llround(double(policy.cap) / gigabyte), 1, 10'000)));
  capLabel->setBuddy(ui.cap);
  keeping->addWidget(ui.keep);
  keeping->addStretch();
  keeping->addWidget(capLabel);
  keeping->addWidget(ui.cap);
  layout->addLayout(keeping);
  const auto follow = [this, capLabel] {
    capLabel->setEnabled(ui.keep->isChecked());
    ui.cap->setEnabled(ui.keep->isChecked());
  };
  follow();
  // Saved as changed; the cap only once the user sets one, so a size the
  // command line set to the byte stays as it is.
  connect(ui.keep, &QCheckBox::toggled, this, [follow](bool keep) {
    // Read afresh, so that only the switch changes and the cap keeps its latest saved value.
    CachePolicy changed = savedCachePolicy();
    changed.enabled = keep;
    saveCachePolicy(changed);
    follow();
  });
  connect(ui.cap, &QSpinBox::valueChanged, this, [](int gigabytes) {
    CachePolicy changed = savedCachePolicy();
    // Worked out in 64 bits: the top value, 10,000, gives 10,000,000,000,000 bytes, too many for a
    // 32-bit int.
    changed.cap = qint64(gigabytes) * gigabyte;
    saveCachePolicy(changed);
  });

  auto* buttons = new QDialogButtonBox;
  QPushButton* done = buttons->addButton(L("Done"), QDialogButtonBox::AcceptRole);
  done->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);

  resize(scaled(560), scaled(380));
  refresh();
}

void DownloadedImages::refresh() {
  const QTreeWidgetItem* current = ui.list->currentItem();
  // The key is copied before clear() destroys the items. If no new row has it, nothing is
  // reselected and Delete goes grey.
  const QString selected = current ? current->data(0, Qt::UserRole).toString() : QString();
  ui.list->clear();
  for (const CachedImage& image : cache_.entries()) {
    QString size = formatBytes(image.size);
    if (!image.complete) size += QStringLiteral(" · ") + L("Incomplete");
    auto* item = new QTreeWidgetItem(ui.list, {isolated(image.name), size, whenText(image.lastUsed)});
    item->setData(0, Qt::UserRole, image.key);
    item->setToolTip(0, image.name);
    if (image.key == selected) ui.list->setCurrentItem(item);
  }
  const bool none = ui.list->topLevelItemCount() == 0;
  ui.list->setVisible(!none);
  ui.empty->setVisible(none);
  // Selecting a row above may have run this on a half-filled list; the call here judges the
  // complete one.
  updateButtons();
}

void DownloadedImages::updateButtons() {
  const QList<QTreeWidgetItem*> selected = ui.list->selectedItems();
  // The order matters: first() needs a list that isn't empty, and inUse_ must hold a function
  // before it is called.
  const bool used = !selected.isEmpty() && inUse_ && inUse_(selected.first()->data(0, Qt::UserRole).toString());
  ui.deleteButton->setEnabled(!selected.isEmpty() && !used);
  ui.deleteButton->setToolTip(used ? L("A write is using this image.") : QString());
  bool anyFree = false;
  // Stops at the first image not in use: with three images and one being written, Delete All is
  // enabled. With no rows it stays disabled.
  for (int index = 0; index < ui.list->topLevelItemCount() && !anyFree; ++index)
    anyFree = !inUse_ || !inUse_(ui.list->topLevelItem(index)->data(0, Qt::UserRole).toString());
  ui.deleteAll->setEnabled(anyFree);
}

void DownloadedImages::deleteSelected() {
  const QList<QTreeWidgetItem*> selected = ui.list->selectedItems();
  if (selected.isEmpty()) return;
  const QString key = selected.first()->data(0, Qt::UserRole).toString();
  // Asked again now: a write may have started since the button was enabled.
  if (!inUse_ || !inUse_(key)) cache_.remove(key);
  refresh();
}

void DownloadedImages::deleteAll() {
  // Goes through the cache's entries, not the rows, so an image added since the last refresh is
  // deleted too. Those in use are skipped and stay listed.
  for (const CachedImage& image : cache_.entries())
    if (!inUse_ || !inUse_(image.key)) cache_.remove(image.key);
  refresh();
}

}  // namespace quorvel::app
