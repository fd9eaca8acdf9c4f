// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"
#include "network/WebImage.h"
#include "app/SourceCheck.h"
#include "core/images/ImageFormats.h"
#include "core/words/JobWords.h"
#include "core/words/ImageWords.h"

#include "app/DownloadedImages.h"
#include "app/OsChooser.h"
#include "core/catalogue/CatalogueSettings.h"
#include "app/Preferences.h"
#include "app/DropBox.h"
#include "app/ElidedLabel.h"
#include "app/Style.h"
#include "app/JobSession.h"
#include "core/words/ByteCount.h"
#include "core/disks/DiskStamp.h"
#include "core/disks/Disks.h"
#include "core/words/Localization.h"
#include "core/system/Log.h"
#include "core/jobs/RawWriter.h"
#include "core/jobs/WriteJobs.h"
#include "platform/Locations.h"
#include "platform/Queues.h"

#include <QAction>
#include <QCursor>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QGridLayout>
#include <QListWidget>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QProgressBar>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace quorvel::app {

namespace {

// Sizes are the design's points, which are logical pixels on every screen.
QFont systemFont(int points, QFont::Weight weight = QFont::Normal) {
  QFont font;
  font.setPixelSize(scaled(points));
  font.setWeight(weight);
  return font;
}


QString fileName(const QUrl& url) {
  const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
  return QFileInfo(path).fileName();
}

}  // namespace

MainWindow::MainWindow() : writers(jobsFor) {
  setWindowTitle(QStringLiteral("Quorvel"));
  auto* content = new QWidget;
  content->setFixedSize(scaled(540), scaled(470));
  build(content);
  sourceCheck = std::make_unique<SourceCheck>([this] { showSourceCheck(); });
  run = std::make_unique<JobRun>(*sourceCheck, [this](const JobShown& shown) { showJob(shown); });
  severalRun = std::make_unique<SeveralSticks>(ui.stickRows, [this](int finished, int all) {
    if (finished == all)
      setStatus(QStringLiteral("\u2713 ") + fill(L("Done! %d USB sticks were written and checked. They have been ejected."),
                                                   {QString::number(all)}),
                StatusTone::success);
    else
      setStatus(fill(L("%d of %d USB sticks were written and checked. See each stick's line for what went wrong."),
                     {QString::number(finished), QString::number(all)}),
                StatusTone::failure);
    // A stick that finished read the image whole and found its digest.
    if (std::exchange(severalTookDigest, false)) sourceCheck->writerEnded(finished > 0);
    // Said where the window is behind others, as one stick's end is.
    const JobTraits& traits = traitsOf(JobKind::writeImage);
    announce(L(finished == all ? traits.doneTitle : traits.failedTitle));
    endJob();
  });
  updateControls();
  const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect free = screen ? screen->availableGeometry() : QRect();
  // Room for the title bar and frame the window manager adds.
  const int frame = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  const QSize room = free.size() - QSize(2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth), frame);
  setCentralWidget(content);
  content->installEventFilter(this);
  adjustSize();
  if (screen && (width() > room.width() || height() > room.height())) {
    // A big scale factor on a small screen: the content scrolls as a last
    // resort, inside a window that fits.
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(takeCentralWidget());
    setCentralWidget(scroller);
    layout()->activate();  // the fixed content no longer sets the window's least size
    // Wide enough for the content beside its vertical scroll bar, where the screen allows.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    resize(std::min(width() + bar, room.width()), std::min(height(), room.height()));
  } else {
    // The window itself keeps its size (no resizing, no maximizing), not
    // just its content, which would otherwise sit in a corner.
    adjustSize();
  }
  setFixedSize(size());
  // Centred on the screen under the pointer, and never off it.
  if (screen) {
    QPoint corner = free.center() - QPoint(width() / 2, height() / 2);
    corner.setX(std::max(free.left(), std::min(corner.x(), free.right() - width())));
    corner.setY(std::max(free.top(), std::min(corner.y(), free.bottom() - height())));
    move(corner);
  }
  refreshDisks();
  downloadTimer_ = new QTimer(this);
  connect(downloadTimer_, &QTimer::timeout, this, [this] { showDownload(); });
  refreshTimer = new QTimer(this);
  refreshTimer->setInterval(2500);
  // A tick while a listing runs is skipped: under a slow or hung disk,
  // listings would otherwise pile up without bound. So is one where nothing
  // changed: a listing costs the disk tool a dozen runs.
  connect(refreshTimer, &QTimer::timeout, this, [this] {
    if (isBusy() || listing) return;
    ++stateLooks_;
    const std::optional<QByteArray> stamp = Disks::stateStamp();
    if (stamp && stamp == listedStamp) return;
    refreshDisks();
  });
  refreshTimer->start();
}

// After JobSession is complete; a hash still running stops at its next block.
MainWindow::~MainWindow() { settleWeb(); }

QHBoxLayout* MainWindow::header(const QString& number, const QString& title, QWidget* labelled) {
  // A layout, not a widget: its label ends up beside the control it names,
  // where accessibility finds a buddy.
  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // The step number is drawn, not written: a screen reader reads the heading once.
  const qreal scale = devicePixelRatioF();
  const int side = scaled(18);
  QPixmap circle(QSize(side, side) * scale);
  circle.setDevicePixelRatio(scale);
  circle.fill(Qt::transparent);
  {
    QPainter painter(&circle);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brandColor());
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.setPen(Qt::white);
    painter.setFont(systemFont(12, QFont::Bold));
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, number);
  }
  auto* badge = new QLabel;
  badge->setPixmap(circle);
  badge->setFixedSize(side, side);
  auto* label = new QLabel(title);
  label->setFont(systemFont(13, QFont::Bold));
  if (labelled) {
    label->setBuddy(labelled);
    labelled->setAccessibleName(title);
  }
  layout->addWidget(badge);
  layout->addWidget(label);
  layout->addStretch();
  return layout;
}

void MainWindow::build(QWidget* content) {
  ui.titleLabel = new QLabel(QStringLiteral("Quorvel"));
  ui.titleLabel->setFont(systemFont(22, QFont::Bold));
  auto* subtitle = new QLabel(L("Make a bootable USB stick from an ISO or disk image."));
  useSecondaryColor(subtitle);

  ui.dropBox = new DropBox;
  ui.dropBox->onDrop = [window = QPointer<MainWindow>(this)](const QUrl& url) {
    if (window) window->pickImage(url);
  };
  ui.dropBox->onActivate = [window = QPointer<MainWindow>(this)] {
    if (window) window->chooseImage();
  };
  auto* open = new QShortcut(QKeySequence::Open, this);
  connect(open, &QShortcut::activated, this, [this] {
    if (ui.chooseButton->isEnabled()) chooseImage();
  });
  ui.imageTitle = new ElidedLabel(L("Drop an image here"), Qt::ElideMiddle);
  ui.imageTitle->setFont(systemFont(14, QFont::DemiBold));
  // What the image is and what its checksum says are read whole: they wrap.
  ui.imageDetail = new ElidedLabel(L("Windows 10/11 and Linux installers (Ubuntu, Mint, Fedora, Debian…)"), Qt::ElideNone);
  useSecondaryColor(ui.imageDetail);
  ui.imageChecksum = new ElidedLabel(QString(), Qt::ElideNone);
  ui.imageChecksum->setFont(systemFont(11));
  useSecondaryColor(ui.imageChecksum);
  ui.imageChecksum->hide();
  ui.downloadLine = new ElidedLabel(QString(), Qt::ElideNone);
  ui.downloadLine->setFont(systemFont(11));
  useSecondaryColor(ui.downloadLine);
  ui.downloadLine->hide();
  ui.chooseButton = new QPushButton(L("Choose Image…"));
  ui.chooseButton->setAutoDefault(false);
  connect(ui.chooseButton, &QPushButton::clicked, this, &MainWindow::chooseImage);
  osAction_ = new QAction(L("Choose an OS…"), this);
  osAction_->setMenuRole(QAction::NoRole);
  // Beside Open's Ctrl+O, which chooses an image file.
  osAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  connect(osAction_, &QAction::triggered, this, &MainWindow::chooseOs);
  addAction(osAction_);  // its shortcut works without the menu bar too
  ui.osButton = new QPushButton(L("Choose an OS…"));
  ui.osButton->setAutoDefault(false);
  connect(ui.osButton, &QPushButton::clicked, this, &MainWindow::chooseOs);
  preferencesAction_ = new QAction(L("Preferences…"), this);
  preferencesAction_->setMenuRole(QAction::PreferencesRole);  // the application menu's, on macOS
  preferencesAction_->setShortcut(QKeySequence::Preferences);
  connect(preferencesAction_, &QAction::triggered, this, &MainWindow::showPreferences);
  auto* texts = new QWidget;
  auto* textStack = new QVBoxLayout(texts);
  textStack->setContentsMargins(0, 0, 0, 0);
  textStack->setSpacing(3);
  textStack->addStretch();
  textStack->addWidget(ui.imageTitle);
  textStack->addWidget(ui.imageDetail);
  textStack->addWidget(ui.imageChecksum);
  textStack->addWidget(ui.downloadLine);
  textStack->addStretch();
  // The texts give way (shortened) while the button keeps its size.
  QSizePolicy textPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  textPolicy.setHeightForWidth(true);  // the wrapping lines grow the box
  texts->setSizePolicy(textPolicy);
  auto* dropRow = new QHBoxLayout(ui.dropBox);
  dropRow->setContentsMargins(16, 0, 12, 0);
  dropRow->addWidget(texts, 1);
  // The two ways to choose, one above the other: the texts keep the width.
  auto* chooseStack = new QVBoxLayout;
  chooseStack->setSpacing(6);
  chooseStack->addStretch();
  chooseStack->addWidget(ui.chooseButton);
  chooseStack->addWidget(ui.osButton);
  chooseStack->addStretch();
  dropRow->addLayout(chooseStack);

  ui.diskPopup = new QComboBox;
  ui.diskPopup->addItem(L("Looking for USB sticks…"));
  connect(ui.diskPopup, &QComboBox::activated, this, &MainWindow::updateControls);
  ui.diskNote = new QLabel;
  ui.diskNote->setWordWrap(true);  // longer in some languages than the line is
  ui.diskNote->setFont(systemFont(11));
  useSecondaryColor(ui.diskNote);
  restoreAction_ = new QAction(L("Restore USB Stick…"), this);
  connect(restoreAction_, &QAction::triggered, this, &MainWindow::restorePressed);
  testAction_ = new QAction(L("Test USB Stick…"), this);
  connect(testAction_, &QAction::triggered, this, [this] {
    run->forgetBlamed();  // from the menus: the selected stick
    testPressed();
  });
  downloadsAction_ = new QAction(L("Downloaded Images…"), this);
  downloadsAction_->setMenuRole(QAction::NoRole);
  connect(downloadsAction_, &QAction::triggered, this, &MainWindow::showDownloadedImages);
  ui.diskPopup->setContextMenuPolicy(Qt::ActionsContextMenu);
  ui.diskPopup->addAction(restoreAction_);
  ui.diskPopup->addAction(testAction_);
  ui.showBig = new QCheckBox(L("Show big drives too (300 GB and more)"));
  ui.showBig->setFont(systemFont(11));
  connect(ui.showBig, &QCheckBox::clicked, this, &MainWindow::toggleBig);
  // Several sticks at once: a list to tick instead of the menu.
  ui.several = new QCheckBox(L("Write to several sticks"));
  ui.several->setFont(systemFont(11));
  ui.several->hide();
  ui.diskList = new QListWidget;
  ui.diskList->setAccessibleName(L("USB sticks to write"));
  ui.diskList->hide();
  connect(ui.several, &QCheckBox::toggled, this, [this](bool several) {
    ui.diskPopup->setVisible(!several);
    ui.diskList->setVisible(several);
    fitContent();
    updateControls();
  });
  connect(ui.diskList, &QListWidget::itemChanged, this, &MainWindow::updateControls);

  ui.writeButton = new QPushButton(L("Write to USB stick"));
  ui.writeButton->setDefault(true);  // Return presses it when it is enabled
  ui.writeButton->setMinimumHeight(scaled(32));
  ui.writeButton->setStyleSheet(QStringLiteral(
      "QPushButton { background-color: %1; color: white; border: 2px solid %1; border-radius: 6px; padding: 4px 14px; font-weight: 600; }"
      "QPushButton:focus { border-color: %3; }"
      "QPushButton:disabled { background-color: %2; border-color: %2; color: rgba(255, 255, 255, 0.75); }")
                                 .arg(brandColor().name(), brandColor().lighter(140).name(), brandColor().darker(170).name()));
  connect(ui.writeButton, &QPushButton::clicked, this, &MainWindow::writePressed);
  ui.testButton = new QPushButton(L("Test USB Stick…"));
  ui.testButton->setAutoDefault(false);
  ui.testButton->hide();
  connect(ui.testButton, &QPushButton::clicked, this, &MainWindow::testPressed);
  ui.cancelButton = new QPushButton(L("Stop"));
  ui.cancelButton->setAutoDefault(false);
  ui.cancelButton->hide();
  connect(ui.cancelButton, &QPushButton::clicked, this, &MainWindow::stopPressed);

  ui.progress = new QProgressBar;
  ui.progress->setRange(0, 1000);
  ui.progress->setTextVisible(false);
  ui.progress->hide();
  ui.status = new QLabel;
  ui.status->setWordWrap(true);
  useSecondaryColor(ui.status);
  ui.stickRows = new QWidget;
  auto* rowsGrid = new QGridLayout(ui.stickRows);
  rowsGrid->setContentsMargins(0, 0, 0, 0);
  rowsGrid->setColumnStretch(1, 1);
  ui.stickRows->hide();

  auto* buttonRow = new QHBoxLayout;
  buttonRow->setSpacing(10);
  buttonRow->addWidget(ui.writeButton);
  buttonRow->addWidget(ui.cancelButton);
  buttonRow->addWidget(ui.testButton);
  buttonRow->addStretch();

  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(scaled(24), scaled(20), scaled(24), 0);
  stack->setSpacing(0);
  const auto add = [&](auto* item, int spaceAfter, bool fullWidth) {
    if constexpr (std::is_base_of_v<QLayout, std::remove_pointer_t<decltype(item)>>)
      stack->addLayout(item);
    else
      stack->addWidget(item, 0, fullWidth ? Qt::Alignment() : Qt::AlignLeading);
    if (spaceAfter > 0) stack->addSpacing(scaled(spaceAfter));
  };
  add(ui.titleLabel, 2, false);
  add(subtitle, 6, false);
  add(header(QStringLiteral("1"), L("Image"), ui.dropBox), 8, true);
  add(ui.dropBox, 18, true);
  add(header(QStringLiteral("2"), L("USB stick"), ui.diskPopup), 8, true);
  add(ui.diskPopup, 4, true);
  add(ui.diskList, 4, true);
  add(ui.diskNote, 8, true);
  // Both choices on one line: the window keeps its height.
  auto* choices = new QHBoxLayout;
  choices->setSpacing(scaled(16));
  choices->addWidget(ui.showBig);
  choices->addWidget(ui.several);
  choices->addStretch();
  add(choices, 18, true);
  add(header(QStringLiteral("3"), L("Write"), ui.progress), 8, true);
  add(buttonRow, 8, true);
  add(ui.progress, 8, true);
  add(ui.stickRows, 8, true);
  add(ui.status, 0, true);
  stack->addStretch();

  // Reading order, whichever way the language reads.
  setTabOrder(ui.dropBox, ui.chooseButton);
  setTabOrder(ui.chooseButton, ui.osButton);
  setTabOrder(ui.osButton, ui.diskPopup);
  setTabOrder(ui.diskPopup, ui.diskList);
  setTabOrder(ui.diskList, ui.showBig);
  setTabOrder(ui.showBig, ui.several);
  setTabOrder(ui.several, ui.writeButton);
  setTabOrder(ui.writeButton, ui.cancelButton);
  setTabOrder(ui.cancelButton, ui.testButton);

  if (isRTL()) {
    // The whole window, menu bar included, reads from the right.
    setLayoutDirection(Qt::RightToLeft);
    content->setLayoutDirection(Qt::RightToLeft);
    ui.titleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
}

void MainWindow::chooseImage() {
  auto* dialog = new QFileDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);  // one file, no folders
  // Images first; any file stays one choice away, judged by its content.
  const QStringList patterns = imageFilePatterns();
  dialog->setNameFilters({fill(L("Disk images (%@)"), {patterns.join(u' ')}), fill(L("All files (%@)"), {QStringLiteral("*")})});
  dialog->setLabelText(QFileDialog::LookIn, L("Choose an image"));
  dialog->setWindowTitle(L("Choose an image"));
  dialog->setWindowModality(Qt::WindowModal);  // a sheet on macOS
  // Qt's own dialog reports a chosen file as a path, platform dialogs as a
  // URL, some both: the first report of a choice is the one taken.
  auto taken = std::make_shared<bool>(false);
  const auto take = [window = QPointer<MainWindow>(this), taken](const QUrl& url) {
    if (!window || url.isEmpty() || *taken) return;
    *taken = true;
    window->pickImage(url);
  };
  connect(dialog, &QFileDialog::urlSelected, this, take);
  connect(dialog, &QFileDialog::fileSelected, this, [take](const QString& path) { take(QUrl::fromLocalFile(path)); });
  dialog->open();
}

quint64 MainWindow::beginPick(const QString& name, const QString& detail) {
  settleWeb();
  releaseLine_.clear();
  // A file name keeps its own order in a right-to-left window ("2024-…-lite.img.xz" would otherwise be reordered).
  ui.imageTitle->setFullText(isRTL() ? QChar(0x2068) + name + QChar(0x2069) : name);
  ui.imageDetail->setFullText(detail);
  chosen.reset();
  sourceCheck->forget();
  ui.status->setText({});
  ui.progress->hide();
  updateControls();
  return ++pickCount;
}

void MainWindow::pickImage(const QUrl& url) {
  if (isBusy()) return;
  if (url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http")) return pickWebImage(url);
  const quint64 pick = beginPick(fileName(url), L("Checking…"));
  platform::runInBackground(platform::Priority::userInitiated, [window = QPointer<MainWindow>(this), url, pick] {
    // A compressed image is decompressed a little way to find its loaders: how far is shown.
    const std::optional<ImageInfo> result = ImageInfo::inspect(url, [window, pick](int percent) {
      platform::runOnMain([window, pick, percent] {
        if (window && pick == window->pickCount && !window->isBusy())
          window->ui.imageDetail->setFullText(fill(L("Checking… %d%%"), {QString::number(percent)}));
      });
    });
    platform::runOnMain([window, result, pick] {
      if (window) window->showInspection(result, pick);
    });
  });
}

void MainWindow::showInspection(const std::optional<ImageInfo>& result, quint64 pick) {
  ++inspectionsAnswered_;
  // A later pick owns the drop area now; this result belongs to nobody.
  if (pick != pickCount || isBusy()) return;
  if (!result) {
    ui.imageDetail->setFullText(L("Can't read this file."));
    return;
  }
  if (result->problem) {
    // Damage the container shows, or a zip that holds no single image: nothing to write.
    ui.imageDetail->setFullText(describe(*result->problem));
    log(QStringLiteral("image: ") + fileName(result->url) + QStringLiteral(" unusable: ") + result->problem->detail);
    return;
  }
  chosen = result;
  ui.imageDetail->setFullText(detailText(*result));
  sourceCheck->begin(*result);
  log(QStringLiteral("image: ") + fileName(result->url) + u' ' + QString::number(result->size) + u' ' +
      toText(result->kind) +
      (result->compression == Compression::none ? QString() : u' ' + toText(result->compression)));
  updateControls();
}

void MainWindow::refreshDisks() {
  if (isBusy()) return;
  // One listing at a time; a request meanwhile is one more listing after it.
  if (listing) {
    listAgain = true;
    return;
  }
  listing = true;
  // Taken before the listing: a change while it runs makes the next tick list.
  listingStamp = Disks::stateStamp();
  platform::runInBackground(platform::Priority::utility, [window = QPointer<MainWindow>(this)] {
    const QList<UsbDisk> list = Disks::list();
    platform::runOnMain([window, list] {
      if (window) window->listed(list);
    });
  });
}

void MainWindow::listed(const QList<UsbDisk>& list) {
  listing = false;
  ++listingsTaken_;
  listedStamp = listingStamp;
  applyDisks(list);
  if (listAgain) {
    listAgain = false;
    refreshDisks();
  }
}

void MainWindow::applyDisks(const QList<UsbDisk>& list) {
  if (isBusy()) return;
  if (disksLoaded && list == disks) return;
  disksLoaded = true;
  const std::optional<UsbDisk> previous = selectedDisk();
  disks = list;
  ui.diskPopup->clear();
  const QList<UsbDisk> visible = visibleDisks();
  shownDisks = visible;
  if (!visible.isEmpty()) {
    // Items are added by position, so two sticks with one title stay two items.
    for (const UsbDisk& disk : visible) ui.diskPopup->addItem(diskTitle(disk));
    qsizetype selected = 0;
    if (previous) {
      for (qsizetype index = 0; index < visible.size(); ++index) {
        if (visible[index].id == previous->id) {
          selected = index;
          break;
        }
      }
    }
    ui.diskPopup->setCurrentIndex(static_cast<int>(selected));
  } else {
    ui.diskPopup->addItem(L("Plug in a USB stick…"));
  }
  // The list keeps each stick's tick across listings.
  QSet<QString> ticked;
  for (const UsbDisk& disk : tickedDisks()) ticked.insert(disk.id);
  const QSignalBlocker quiet(ui.diskList);
  ui.diskList->clear();
  for (const UsbDisk& disk : visible) {
    auto* item = new QListWidgetItem(diskTitle(disk), ui.diskList);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked.contains(disk.id) ? Qt::Checked : Qt::Unchecked);
  }
  // As tall as its sticks, no taller.
  const int rowHeight = ui.diskList->count() > 0 ? ui.diskList->sizeHintForRow(0) : ui.diskList->fontMetrics().height() + 4;
  ui.diskList->setFixedHeight(rowHeight * std::max<int>(2, ui.diskList->count()) + 2 * ui.diskList->frameWidth() + 4);
  ui.several->setVisible(visible.size() > 1);
  if (visible.size() < 2) ui.several->setChecked(false);
  const qsizetype hidden = disks.size() - visible.size();
  ui.diskNote->setText(hidden > 0 ? fill(L("%d big drive(s) hidden so they can't be erased by mistake.", static_cast<int>(hidden)),
                                          {QString::number(hidden)})
                               : L("Only USB sticks and other external disks are shown. Your Mac's own disk never is."));
  updateControls();
}

QList<UsbDisk> MainWindow::visibleDisks() const {
  QList<UsbDisk> visible;
  for (const UsbDisk& disk : disks) {
    if (ui.showBig->isChecked() || !disk.isBig()) visible.append(disk);
  }
  return visible;
}

void MainWindow::fitContent() {
  // The window's usual size, grown where the sticks' list and rows need more
  // (within the screen: beyond it the content scrolls).
  auto* scroller = qobject_cast<QScrollArea*>(centralWidget());
  QWidget* content = scroller ? scroller->widget() : centralWidget();
  if (!content) return;
  // Laid out first: rows just added count only then. Activating lays out
  // only what changed; invalidating here would post the next layout request
  // and keep an idle window busy for ever.
  QLayout* layout = content->layout();
  layout->activate();
  // Wrapping lines count at the width they have.
  const int needed = layout->hasHeightForWidth() ? layout->heightForWidth(content->width()) : layout->sizeHint().height();
  const int height = std::max(scaled(470), needed + scaled(16));
  if (height == content->height()) return;
  content->setFixedHeight(height);
  if (scroller) return;
  const QScreen* screen = this->screen();
  const int room = screen ? screen->availableGeometry().height() - style()->pixelMetric(QStyle::PM_TitleBarHeight) : height;
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  adjustSize();
  if (this->height() > room) resize(width(), room);
  setFixedSize(size());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest && !fitting) {
    fitting = true;
    fitContent();
    fitting = false;
  }
  return QMainWindow::eventFilter(watched, event);
}

QList<UsbDisk> MainWindow::tickedDisks() const {
  QList<UsbDisk> ticked;
  for (int index = 0; index < ui.diskList->count() && index < shownDisks.size(); ++index) {
    if (ui.diskList->item(index)->checkState() == Qt::Checked) ticked << shownDisks[index];
  }
  return ticked;
}

std::optional<UsbDisk> MainWindow::selectedDisk() const {
  const int index = ui.diskPopup->currentIndex();
  if (index < 0 || index >= shownDisks.size()) return std::nullopt;
  return shownDisks[index];
}

void MainWindow::toggleBig() {
  disksLoaded = false;
  refreshDisks();
}

void MainWindow::updateControls() {
  const bool several = ui.several->isChecked();
  ui.writeButton->setEnabled(!isBusy() && chosen && (several ? !tickedDisks().isEmpty() : selectedDisk().has_value()));
  // The button says what it will do: to how many sticks.
  const qsizetype ticked = several ? tickedDisks().size() : 0;
  ui.writeButton->setText(ticked > 1 ? fill(L("Write to %d USB sticks"), {QString::number(ticked)}) : L("Write to USB stick"));
  ui.chooseButton->setEnabled(!isBusy());
  ui.osButton->setEnabled(!isBusy());
  osAction_->setEnabled(!isBusy());
  ui.diskPopup->setEnabled(!isBusy() && !visibleDisks().isEmpty());
  ui.diskList->setEnabled(!isBusy());
  ui.several->setEnabled(!isBusy());
  ui.showBig->setEnabled(!isBusy());
  restoreAction_->setEnabled(!isBusy() && selectedDisk());
  testAction_->setEnabled(!isBusy() && selectedDisk());
  ui.testButton->setEnabled(!isBusy());
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // A window has no default button of its own: Return presses the write button here.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Return acts on the focused control that can take it; elsewhere it
    // presses the window's default, the write button.
    if (focusWidget() == ui.showBig) {
      ui.showBig->click();
      return;
    }
    if (focusWidget() == ui.diskPopup) {
      ui.diskPopup->showPopup();
      return;
    }
    if (ui.writeButton->isEnabled()) {
      writePressed();
      return;
    }
  }
  QMainWindow::keyPressEvent(event);
}

void MainWindow::endJob() {
  ui.cancelButton->hide();
  disksLoaded = false;  // the next listing rebuilds the menu
  updateControls();
  refreshDisks();
}

}  // namespace quorvel::app

namespace quorvel::app {

std::optional<PublisherVerdict> MainWindow::publisherVerdict() const { return sourceCheck->verdict(); }

const PublisherEvidence& MainWindow::publisherEvidence() const { return sourceCheck->evidence(); }


void MainWindow::pasteChecksum(const QString& text) {
  if (isBusy()) return;
  sourceCheck->paste(text);
}

void MainWindow::showSourceCheck() {
  if (chosen) ui.imageDetail->setFullText(detailText(*chosen, !sourceCheck->warns()));
  const QString text = sourceCheck->text();
  ui.imageChecksum->setFullText(text);
  ui.imageChecksum->setVisible(!text.isEmpty());
}

void MainWindow::showDownloadedImages() {
  auto* dialog = new DownloadedImages(platform::locations().cacheFolder,
                                      [this](const QString& key) { return usesCachedImage(key); }, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->open();
}

void MainWindow::chooseOs() {
  if (isBusy()) return;
  auto* dialog = new OsChooser(loadCatalogues(), downloadTrust_,
                               [window = QPointer<MainWindow>(this)](const CatalogueEntry& entry, const ResolvedEntry& release) {
                                 if (window) window->pickRelease(entry, release);
                               },
                               this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->open();
  dialog->fetchOthers(savedCatalogueAddress());
}

void MainWindow::showPreferences() {
  auto* dialog = new Preferences(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->open();
}

bool MainWindow::usesCachedImage(const QString& key) const {
  // A download under way is its entry's, writing or not.
  if (web_ && web_->key == key) return true;
  if (!isBusy() || !chosen) return false;
  const QString image = QFileInfo(chosen->url.toLocalFile()).canonicalPath();
  return !image.isEmpty() && image == QFileInfo(ImageCache(platform::locations().cacheFolder).folderFor(key)).canonicalFilePath();
}

}  // namespace quorvel::app
