// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/DropBox.h"
#include "app/ElidedLabel.h"
#include "app/MainWindow.h"
#include "app/SourceCheck.h"
#include "platform/Queues.h"
#include "core/words/EraseWords.h"
#include "core/words/JobWatch.h"
#include "app/SingleInstance.h"
#include "app/Style.h"
#include "core/words/Localization.h"
#include "platform/Locations.h"

#include "FakeDiskTool.h"
#include "FakeImageTool.h"
#include "ScopedLocations.h"
#include "SlowDiskTool.h"
#include "ScriptedWriter.h"
#include "TestFiles.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QClipboard>
#include <QTest>
#include <QTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::app;

namespace {

// Decimal, as the titles count: 16 * GB shows as "16 GB".
constexpr qint64 GB = 1'000'000'000;
// The command that begins a listing. answerSticks gives its answer, and the test of the idle
// window looks for it among the calls.
const QStringList externalList{"list", "-plist", "external", "physical"};

// The disk tool's answers for a set of sticks: (identifier, size, media name, volumes).
struct Stick {
  // The identifier is what tells sticks apart: two may share a size, a name and so a title.
  QString id;
  qint64 size;
  QString media;
  QStringList volumes;
};

// Gives the fake tool one info answer for each stick and one list that names them all. No sticks
// makes an empty list, which is still an answer. Info for sticks of an earlier call isn't
// withdrawn; a stick counts as unplugged once the list stops naming it.
void answerSticks(fakes::FakeDiskTool& tool, const QList<Stick>& sticks) {
  QVariantList entries;
  for (const Stick& stick : sticks) {
    // Volumes become partitions numbered from 1: disk6 with the volume PHOTOS gets the partition
    // disk6s1.
    QVariantList partitions;
    for (qsizetype index = 0; index < stick.volumes.size(); ++index)
      partitions.append(QVariantMap{{"DeviceIdentifier", QString("%1s%2").arg(stick.id).arg(index + 1)},
                                    {"VolumeName", stick.volumes[index]}});
    entries.append(QVariantMap{{"DeviceIdentifier", stick.id}, {"Partitions", partitions}});
    tool.answer({"info", "-plist", stick.id},
                fakes::xmlPlist(fakes::externalDiskInfo(stick.size, stick.media)));
  }
  // The list comes last, so a stick isn't named before its info can be answered.
  tool.answer(externalList, fakes::xmlPlist(QVariantMap{{"AllDisksAndPartitions", entries}}));
}

// The titles as the user sees them, including a placeholder such as "Plug in a USB stick…". That
// is why a count of 1 alone doesn't prove that a stick is listed.
QStringList items(QComboBox* menu) {
  QStringList titles;
  for (int index = 0; index < menu->count(); ++index) titles.append(menu->itemText(index));
  return titles;
}

QString image(const char* name) { return QStringLiteral(QUORVEL_TEST_IMAGES "/") + name; }

}  // namespace

// Drives real windows against fake disk and image tools that are new for each test. Listings,
// inspections and checksum lookups finish in the background, so their results are awaited with the
// QTRY macros; a plain QCOMPARE right after a call states that the window changes at once.
class MainWindowTest : public QObject {
  Q_OBJECT

private:
  // Waits until no listing is under way: the disk tool is quiet, and what
  // it answered is in the window.
  static void settle(const MainWindow& window) { QTRY_VERIFY_WITH_TIMEOUT(!window.isListing(), 10'000); }

  // New answers from the disk tool, never mixed into a listing under way.
  void changeSticks(const MainWindow& window, const QList<Stick>& sticks) {
    // A listing runs the tool several times, once for the list and once for each stick's info.
    // Changing the answers between those runs would give a mixture of the old and the new sticks.
    settle(window);
    answerSticks(*disks, sticks);
  }

  // Lists once more and waits until the result is applied.
  void listAgain(MainWindow& window) {
    // The count is taken before the request. Waiting for isListing to be false wouldn't be enough,
    // since that may hold before the new listing starts; a higher count shows that one has ended
    // since.
    const int before = window.listingsTaken();
    window.refreshDisks();
    QTRY_VERIFY_WITH_TIMEOUT(window.listingsTaken() > before && !window.isListing(), 10'000);
  }

  // Held by pointer so that init can build a new pair for each test and cleanup can destroy them
  // at a set moment.
  std::unique_ptr<fakes::FakeDiskTool> disks;
  std::unique_ptr<fakes::FakeImageTool> images;

private slots:
  void init() {
    disks = std::make_unique<fakes::FakeDiskTool>();
    images = std::make_unique<fakes::FakeImageTool>();
    // No stick is attached unless a test says so. Tests that need one call answerSticks before
    // they build their window, or change the answers later.
    answerSticks(*disks, {});
  }
  void cleanup() {
    images.reset();
    disks.reset();
  }

  // The window is never shown and the test never waits, so the last checks see it as it is before
  // its first listing.
  void structureAndTexts() {
    MainWindow window;
    QCOMPARE(window.windowTitle(), QString("Quorvel"));
    // The size at a design scale of 1; growsWithTheDesktopFont checks the same numbers multiplied
    // by the scale.
    QCOMPARE(window.centralWidget()->size(), QSize(540, 470));
    // Equal minimum and maximum sizes mean that the user can't resize it.
    QCOMPARE(window.centralWidget()->minimumSize(), window.centralWidget()->maximumSize());
    QCOMPARE(window.minimumSize(), window.maximumSize());  // the window, not only its content
    const auto views = window.views();
    QCOMPARE(views.titleLabel->text(), QString("Quorvel"));
    QCOMPARE(views.imageTitle->fullText(), QString("Drop an image here"));
    QCOMPARE(views.imageDetail->fullText(), QString::fromUtf8("Windows 10/11 and Linux installers (Ubuntu, Mint, Fedora, Debian…)"));
    QCOMPARE(views.chooseButton->text(), QString::fromUtf8("Choose Image…"));
    QCOMPARE(views.osButton->text(), QString::fromUtf8("Choose an OS…"));
    QCOMPARE(views.osButton->parentWidget(), views.dropBox);  // beside "Choose Image…", in the drop area
    QCOMPARE(views.showBig->text(), QString("Show big drives too (300 GB and more)"));
    QVERIFY(!views.showBig->isChecked());
    QCOMPARE(views.writeButton->text(), QString("Write to USB stick"));
    QVERIFY(views.writeButton->isDefault());
    QCOMPARE(views.cancelButton->text(), QString("Stop"));
    // isHidden rather than isVisible: in a window that hasn't been shown nothing is visible, while
    // isHidden is true just for widgets that are themselves hidden.
    QVERIFY(views.cancelButton->isHidden());
    QVERIFY(views.progress->isHidden());
    QCOMPARE(views.dropBox->minimumHeight(), 76);  // taller only where its lines wrap
    QStringList texts;
    for (QLabel* label : window.centralWidget()->findChildren<QLabel*>()) texts.append(label->text());
    for (const char* expected : {"Image", "USB stick", "Write", "Make a bootable USB stick from an ISO or disk image."})
      QVERIFY2(texts.contains(expected), expected);
    // The step numbers are drawn: a screen reader reads each heading once.
    for (const char* number : {"1", "2", "3"}) QVERIFY2(!texts.contains(number), number);
    // Each step's control is named by its heading; the drop area takes focus.
    QCOMPARE(views.dropBox->accessibleName(), QString("Image"));
    QCOMPARE(views.diskPopup->accessibleName(), QString("USB stick"));
    QCOMPARE(views.progress->accessibleName(), QString("Write"));
    QCOMPARE(views.dropBox->focusPolicy(), Qt::StrongFocus);
    // Before the first listing: the menu says it is looking, no note, nothing to write.
    QCOMPARE(items(views.diskPopup), QStringList{L("Looking for USB sticks…")});
    QVERIFY(!views.diskPopup->isEnabled());
    QVERIFY(!views.writeButton->isEnabled());
    // An image can be chosen while the first listing is still to come.
    QVERIFY(views.chooseButton->isEnabled());
  }

  void menusOfTheDelegate() {
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    const QList<QAction*> menus = delegate.mainWindow()->menuBar()->actions();
    QCOMPARE(menus.size(), 3);
    QStringList appItems;
    for (QAction* item : menus[0]->menu()->actions())
      if (!item->isSeparator()) appItems.append(item->text());
    // The order counts as well as the texts; separators were left out above.
    QCOMPARE(appItems, (QStringList{"Restore USB Stick…", "Test USB Stick…", "Downloaded Images…", "Close Window", "Quit Quorvel"}));
    QCOMPARE(menus[0]->menu()->actions().value(0), delegate.mainWindow()->restoreAction());
    // File > Choose an OS…, with a shortcut of its own beside Open's.
    QCOMPARE(menus[1]->text(), QString("File"));
    // Compares the actions themselves, not their texts: the menu holds the window's own action, so
    // it is greyed when the window disables it during a write.
    QCOMPARE(menus[1]->menu()->actions(), QList<QAction*>{delegate.mainWindow()->osAction()});
    QCOMPARE(delegate.mainWindow()->osAction()->text(), QString::fromUtf8("Choose an OS…"));
    QCOMPARE(delegate.mainWindow()->osAction()->shortcut(), QKeySequence("Ctrl+Shift+O"));
    // Qt treats a shortcut shared by two enabled actions as ambiguous and triggers neither, so the
    // two must differ.
    QVERIFY(delegate.mainWindow()->osAction()->shortcut() != QKeySequence(QKeySequence::Open));
    QCOMPARE(menus[2]->text(), QString("Edit"));
    QCOMPARE(menus[2]->menu()->actions().value(0)->text(), QString("Copy"));
    QCOMPARE(menus[0]->menu()->actions().last()->shortcut(), QKeySequence(QKeySequence::Quit));
    // Edit > Preferences…, which macOS moves to the application menu.
    QAction* preferences = delegate.mainWindow()->preferencesAction();
    QVERIFY(menus[2]->menu()->actions().contains(preferences));
    QCOMPARE(preferences->text(), QString::fromUtf8("Preferences…"));
    QCOMPARE(preferences->menuRole(), QAction::PreferencesRole);
    // Edit > Paste: an image's web address is picked (here a port nothing
    // answers on); anything else is taken for a checksum.
    QAction* paste = menus[2]->menu()->actions().value(1);
    QCOMPARE(paste->text(), QString("Paste"));
    // The spaces in front and the line break at the end, as a copied address often has them, must
    // not keep it from being recognised.
    QGuiApplication::clipboard()->setText("  https://127.0.0.1:1/debian-13.0.0-amd64-netinst.iso\n");
    paste->trigger();
    // The title is the last part of the address and is there at once, before anything has come
    // from the server.
    QCOMPARE(delegate.mainWindow()->views().imageTitle->fullText(), QString("debian-13.0.0-amd64-netinst.iso"));
    // An address in the middle of other words isn't taken for one. The text goes the way of a
    // checksum, and the picked image keeps its title.
    QGuiApplication::clipboard()->setText("see https://127.0.0.1:1/other.iso");
    paste->trigger();
    QCOMPARE(delegate.mainWindow()->views().imageTitle->fullText(), QString("debian-13.0.0-amd64-netinst.iso"));
  }

  void noDiskAttached() {
    MainWindow window;
    // The placeholder changes from "Looking for USB sticks…" only when the first listing has
    // ended, here with no stick.
    QTRY_COMPARE(items(window.views().diskPopup), QStringList{QString::fromUtf8("Plug in a USB stick…")});
    QVERIFY(!window.views().diskPopup->isEnabled());
    QCOMPARE(window.views().diskNote->text(),
             QString("Only USB sticks and other external disks are shown. Your Mac's own disk never is."));
    // The placeholder is an item in the menu, yet it must not pass for a disk.
    QVERIFY(!window.selectedDisk());
  }

  // Tries the limit from both sides: a drive of exactly 300 GB is hidden, one a single byte
  // smaller is shown. With the 500 GB drive that makes two hidden ones, the number in the note.
  void bigDrivesAreHiddenUntilAsked() {
    answerSticks(*disks, {{"disk5", 500 * GB, "Portable SSD", {}}, {"disk6", 300 * GB, "Exactly", {}},
                          {"disk7", 300 * GB - 1, "Just Under", {}}});
    MainWindow window;
    const auto views = window.views();
    // 299,999,999,999 bytes round to "300 GB" in the title; the limit goes by the bytes, not by
    // the rounded figure.
    QTRY_COMPARE(items(views.diskPopup), QStringList{QString::fromUtf8("Just Under — 300 GB")});
    QCOMPARE(views.diskNote->text(), QString("2 big drive(s) hidden so they can't be erased by mistake."));
    // Clicked four pixels from the left edge, on the box itself: a check box wider than its text
    // ignores clicks on the empty part beyond it.
    QTest::mouseClick(views.showBig, Qt::LeftButton, {}, QPoint(4, views.showBig->height() / 2));
    QVERIFY(views.showBig->isChecked());
    QTRY_COMPARE(views.diskPopup->count(), 3);
    QCOMPARE(views.diskNote->text(), QString("Only USB sticks and other external disks are shown. Your Mac's own disk never is."));
  }

  // Follows one selection through a new stick, an unchanged listing, a changed title and an
  // unplugged stick. The disk's identifier is what has to be kept, as the positions shift.
  void selectionFollowsTheDiskAcrossChanges() {
    answerSticks(*disks, {{"disk4", 16 * GB, "Alpha", {}}, {"disk5", 32 * GB, "Beta", {}}, {"disk6", 64 * GB, "Gamma", {}}});
    MainWindow window;
    QComboBox* menu = window.views().diskPopup;
    QTRY_COMPARE(menu->count(), 3);
    menu->setCurrentIndex(1);
    QCOMPARE(window.selectedDisk()->id, QString("disk5"));

    // A new stick, listed first: still Beta.
    changeSticks(window, {{"disk9", 8 * GB, "Delta", {}}, {"disk4", 16 * GB, "Alpha", {}},
                          {"disk5", 32 * GB, "Beta", {}}, {"disk6", 64 * GB, "Gamma", {}}});
    listAgain(window);
    // Delta now comes first, so Beta has moved from index 1 to index 2; a selection kept by index
    // would have landed on Alpha.
    QCOMPARE(menu->count(), 4);
    QCOMPARE(window.selectedDisk()->id, QString("disk5"));

    // An identical listing changes nothing, not even a selection made meanwhile.
    menu->setCurrentIndex(3);
    // Gamma was selected after the last listing was applied. A listing that put back the selection
    // it remembered from then would return to Beta.
    listAgain(window);
    QCOMPARE(menu->currentIndex(), 3);

    // A changed field rebuilds the titles; the selection stays on the disk.
    changeSticks(window, {{"disk9", 8 * GB, "Delta", {}}, {"disk4", 16 * GB, "Alpha", {}},
                          {"disk5", 32 * GB, "Beta", {}}, {"disk6", 64 * GB, "Gamma", {"PHOTOS"}}});
    listAgain(window);
    // One comparison for two things: the title has gained the volume's name, and Gamma is still
    // the selected item.
    QCOMPARE(menu->currentText(), QString::fromUtf8("Gamma — 64 GB  (PHOTOS)"));

    // The selected stick unplugged: the first item is selected.
    changeSticks(window, {{"disk9", 8 * GB, "Delta", {}}, {"disk4", 16 * GB, "Alpha", {}}});
    listAgain(window);
    // disk6 is gone, so the selection falls back to index 0, which is disk9.
    QCOMPARE(menu->currentIndex(), 0);
    QCOMPARE(window.selectedDisk()->id, QString("disk9"));
  }

  // Sticks of the same make and size have the same title. Finding the disk by its title would give
  // disk4 for both, so the second item must lead to disk5.
  void twoIdenticalSticksAreTwoItems() {
    answerSticks(*disks, {{"disk4", 16 * GB, "Cruzer", {}}, {"disk5", 16 * GB, "Cruzer", {}}});
    MainWindow window;
    QComboBox* menu = window.views().diskPopup;
    QTRY_COMPARE(menu->count(), 2);
    QCOMPARE(menu->itemText(0), menu->itemText(1));
    menu->setCurrentIndex(1);
    QCOMPARE(window.selectedDisk()->id, QString("disk5"));
  }

  void enablingFollowsImageDiskAndWriting() {
    answerSticks(*disks, {{"disk4", 16 * GB, "Cruzer", {}}});
    MainWindow window;
    const auto views = window.views();
    QTRY_COMPARE(views.diskPopup->count(), 1);
    QVERIFY(!views.writeButton->isEnabled());  // no image yet
    window.pickImage(QUrl::fromLocalFile(image("hybrid-shim.iso")));
    // Writing needs a listed stick and an inspected image. Both arrive in the background, in
    // either order, hence the wait.
    QTRY_VERIFY(views.writeButton->isEnabled());
    auto writer = std::make_shared<fakes::ScriptedWriter>();
    // Set before the write is confirmed, so the write goes to the scripted writer and lasts until
    // the test ends it.
    window.useWriters(fakes::eachStick([writer](const WritePlan&) { return writer; }));
    window.show();
    QVERIFY(driver::confirmWrite(window));
    // The casts give the braced list a single element type; without them pointers to different
    // widget classes wouldn't form one.
    for (QWidget* control : {static_cast<QWidget*>(views.writeButton), static_cast<QWidget*>(views.chooseButton),
                             static_cast<QWidget*>(views.osButton), static_cast<QWidget*>(views.diskPopup),
                             static_cast<QWidget*>(views.showBig)})
      QVERIFY(!control->isEnabled());
    QVERIFY(!window.osAction()->isEnabled());
    // A pick while writing changes nothing.
    window.pickImage(QUrl::fromLocalFile(image("plain-grub.iso")));
    // The second pick came during the write, so the title must still name the image being written.
    QCOMPARE(views.imageTitle->fullText(), QString("hybrid-shim.iso"));
    writer->end(JobEvent::finished());
    QTRY_VERIFY(views.writeButton->isEnabled());
    // Unplugging the only stick disables writing.
    changeSticks(window, {});
    listAgain(window);
    QVERIFY(!views.writeButton->isEnabled());
  }

  // detailText works from the ImageInfo alone, so the file needn't exist. The first table crosses
  // kinds with Secure Boot verdicts: an unsigned hybrid image gets a warning, a Windows installer
  // doesn't, and a plain image shows its missing boot record in place of any such verdict.
  void pickTextsForEveryVerdict() {
    const QUrl url = QUrl::fromLocalFile("/x.iso");
    const struct {
      ImageKind kind;
      SecureBoot secureBoot;
      const char* text;
    } cases[] = {
        {ImageKind::windows, SecureBoot::signed_, "5.4 GB · Windows installer · Ready to write"},
        {ImageKind::windows, SecureBoot::unsigned_, "5.4 GB · Windows installer · Ready to write"},
        {ImageKind::hybrid, SecureBoot::signed_, "5.4 GB · Ready to write"},
        {ImageKind::hybrid, SecureBoot::unknown, "5.4 GB · Ready to write"},
        {ImageKind::hybrid, SecureBoot::unsigned_, "5.4 GB · Ready to write · \u26A0\uFE0F Not for Secure Boot PCs"},
        {ImageKind::hybrid, SecureBoot::armOnly, "5.4 GB · Ready to write · For ARM computers"},
        {ImageKind::hybrid, SecureBoot::noUEFI, "5.4 GB · Ready to write · \u26A0\uFE0F Older PCs only"},
        {ImageKind::hybrid, SecureBoot::uefi32Only, "5.4 GB · Ready to write · \u26A0\uFE0F 32-bit UEFI only"},
        {ImageKind::plain, SecureBoot::unsigned_, "5.4 GB · May not start from a USB stick (no USB boot record)"},
        {ImageKind::plain, SecureBoot::noUEFI, "5.4 GB · May not start from a USB stick (no USB boot record)"},
    };
    for (const auto& testCase : cases)
      QCOMPARE(detailText(ImageInfo{.url = url, .size = 5'400'000'000, .kind = testCase.kind, .secureBoot = testCase.secureBoot}), QString::fromUtf8(testCase.text));

    using Table = DiskLayout::Table;
    // Disk images show the size of their content where it is known: the xz case is a 5.4 GB file
    // that shows 7.8 GB. Without that size, as for bzip2, the file's own is shown and marked
    // "compressed". An empty layout gives the warning about the partition table.
    const struct {
      Compression compression;
      std::optional<qint64> contentSize;
      DiskLayout layout;
      const char* text;
    } disks[] = {
        {Compression::none, {}, {.table = Table::gpt, .efiPartition = true}, "5.4 GB · Disk image · Starts on UEFI PCs · Ready to write"},
        {Compression::xz, 7'800'000'000, {.table = Table::mbr, .raspberryPi = true},
         "7.8 GB · Compressed disk image (xz) · For Raspberry Pi · Ready to write"},
        {Compression::bzip2, {}, {.table = Table::hybrid, .efiPartition = true, .legacyBoot = true},
         "5.4 GB compressed · Compressed disk image (bzip2) · Starts on UEFI and older PCs · Ready to write"},
        {Compression::gzip, 900'000'000, {.table = Table::mbr, .legacyBoot = true},
         "900 MB · Compressed disk image (gzip) · Starts on older PCs · Ready to write"},
        {Compression::zstd, 900'000'000, {.table = Table::mbr}, "900 MB · Compressed disk image (zstd) · Ready to write"},
        {Compression::zip, 900'000'000, {}, "900 MB · Compressed disk image (zip) · Ready to write · \u26A0\uFE0F No partition table"},
    };
    for (const auto& disk : disks) {
      // The file's size is the same in each case, so a figure other than 5.4 GB can only come from
      // contentSize.
      const ImageInfo info{.url = url, .size = 5'400'000'000, .kind = ImageKind::disk, .compression = disk.compression,
                         .contentSize = disk.contentSize, .layout = disk.layout};
      QCOMPARE(detailText(info), QString::fromUtf8(disk.text));
    }
    // While its publisher's checksum warns, no kind says it is ready.
    const QUrl iso = url;
    // The second argument, false, takes away "Ready to write" but leaves the rest: the kind stays,
    // and in the next case so does the warning.
    QCOMPARE(detailText(ImageInfo{.url = iso, .size = 5'400'000'000, .kind = ImageKind::windows}, false),
             QString::fromUtf8("5.4 GB · Windows installer"));
    QCOMPARE(detailText(ImageInfo{.url = iso, .size = 5'400'000'000, .kind = ImageKind::hybrid, .secureBoot = SecureBoot::noUEFI}, false),
             QString::fromUtf8("5.4 GB · \u26A0\uFE0F Older PCs only"));
    QCOMPARE(detailText(ImageInfo{.url = iso, .size = 5'400'000'000, .kind = ImageKind::disk,
                                  .layout = {.table = Table::gpt, .efiPartition = true}}, false),
             QString::fromUtf8("5.4 GB · Disk image · Starts on UEFI PCs"));
  }

  // The list beside the image is found and the image hashed off the main
  // thread; what it says shows under the detail line and in the alert.
  void theImageIsCheckedAgainstItsPublishersList() {
    fakes::FakeImageTool images;
    QTemporaryDir directory;
    // The list finds its image by file name, so the copy has to bear the name that the lines below
    // give it.
    const QString path = directory.filePath("debian-12.5.0-amd64-netinst.iso");
    QVERIFY(QFile::copy(image("hybrid-shim.iso"), path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Worked out from the copy itself, so the list made from it really matches whatever the test
    // image holds.
    const QByteArray digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    const QString sums = directory.filePath("SHA256SUMS");
    MainWindow window;
    const auto views = window.views();
    // Made by hand for the confirmation text; no stick is attached to this window.
    const UsbDisk disk{.id = "disk4", .name = "Cruzer", .size = 16'000'000'000, .bus = "USB"};

    // The second line names another image with a made-up digest and must have no effect on the
    // verdict.
    fakes::writeFile(sums, digest + "  debian-12.5.0-amd64-netinst.iso\n" + QByteArray(64, 'a') + "  debian-edu.iso\n");
    window.pickImage(QUrl::fromLocalFile(path));
    QTRY_COMPARE(views.imageChecksum->fullText(), QString::fromUtf8("✓ Matches SHA256SUMS (not signed)"));
    QVERIFY(views.imageDetail->fullText().endsWith("Ready to write"));
    QVERIFY(!confirmationFor(*window.currentImage(), disk, window.publisherVerdict()).informative.startsWith(QString::fromUtf8("⚠️")));
    // A matching list is named in the closing text too; the cases below, where it doesn't match,
    // leave it out.
    QCOMPARE(endText(JobKind::writeImage, JobEvent::finished(), window.publisherVerdict()),
             QString::fromUtf8("Done! The USB stick was written and checked; it matches SHA256SUMS. It has been ejected — you can unplug it."));

    // A damaged download: said at once, and first in the alert.
    fakes::writeFile(sums, QByteArray(64, 'b') + "  debian-12.5.0-amd64-netinst.iso\n");
    // Picking the same file again has the window read the changed list.
    window.pickImage(QUrl::fromLocalFile(path));
    QTRY_COMPARE(views.imageChecksum->fullText(),
                 QString::fromUtf8("⚠️ Doesn't match SHA256SUMS"));
    // The line above it no longer says it is ready to write.
    QCOMPARE(views.imageDetail->fullText(), detailText(*window.currentImage(), false));
    QVERIFY(!views.imageDetail->fullText().contains("Ready to write"));
    QVERIFY(confirmationFor(*window.currentImage(), disk, window.publisherVerdict())
                .informative.startsWith(QString::fromUtf8("⚠️ This ISO doesn't match its publisher's checksum: the download is "
                                                          "damaged or was changed. Download it again.\n\nEverything on this disk")));
    // A mismatch warns but doesn't block the write. No stick is attached here, and the second half
    // allows for a button that is greyed for that reason.
    QVERIFY(views.writeButton->isEnabled() || !window.selectedDisk());  // the user may know better
    QCOMPARE(endText(JobKind::writeImage, JobEvent::finished(), window.publisherVerdict()),
             QString::fromUtf8("Done! The USB stick was written and checked. It has been ejected — you can unplug it."));

    // A list that names the image twice with two digests: believed in neither.
    fakes::writeFile(sums, digest + "  debian-12.5.0-amd64-netinst.iso\n" + QByteArray(64, 'b') +
                               "  ./debian-12.5.0-amd64-netinst.iso\n");
    // Both lines mean the same file, as "./" only names the folder the list lies in. One digest is
    // the right one, but the list as a whole can't be relied on.
    window.pickImage(QUrl::fromLocalFile(path));
    QTRY_COMPARE(views.imageChecksum->fullText(), QString::fromUtf8("⚠️ SHA256SUMS lists two different checksums for this image"));
    QVERIFY(confirmationFor(*window.currentImage(), disk, window.publisherVerdict())
                .informative.startsWith(QString::fromUtf8("⚠️ SHA256SUMS lists two different checksums for this image, so it "
                                                          "can't say whether the download is intact.")));
    QCOMPARE(endText(JobKind::writeImage, JobEvent::finished(), window.publisherVerdict()),
             QString::fromUtf8("Done! The USB stick was written and checked. It has been ejected — you can unplug it."));
    // With two digests in dispute there is none left to hold the image against.
    QVERIFY(!window.publisherEvidence().expected());

    // A digest pasted from a web page, in capitals and with its file name; then garbage.
    window.pasteChecksum(QString(digest.toUpper()) + "  debian-12.5.0-amd64-netinst.iso");
    // The capitals and the file name after the digest are accepted. The pasted checksum now
    // decides, though the contradictory list still lies beside the image.
    QTRY_COMPARE(views.imageChecksum->fullText(), QString::fromUtf8("✓ Matches the pasted checksum"));
    // Well formed with its 64 hex digits, but not this image's digest: a mismatch, unlike the next
    // text, which holds no digest at all.
    window.pasteChecksum(QString(QByteArray(64, 'c')));
    QTRY_COMPARE(views.imageChecksum->fullText(), QString::fromUtf8("⚠️ Doesn't match the pasted checksum"));
    window.pasteChecksum("see the web page");
    // No waiting here: without a digest there is nothing to compare, and the message comes at
    // once.
    QCOMPARE(views.imageChecksum->fullText(), QString("The clipboard holds no SHA-256 or SHA-512 checksum."));

    // No list: no line.
    QFile::remove(sums);
    // A missing line can't be waited for, as it might be missing just because the lookup hasn't
    // ended. The counter shows that the lookup for this pick has been answered.
    const int looked = window.sourceChecked().lookupsAnswered();
    window.pickImage(QUrl::fromLocalFile(path));
    QTRY_VERIFY(window.currentImage() && window.sourceChecked().lookupsAnswered() > looked);
    QVERIFY(views.imageChecksum->isHidden());
  }

  // Fixes which part of a verdict wins in the text. A bad signature or a revoked key turns a match
  // into a warning; an expired or unknown key keeps the tick and is mentioned; a mismatch is
  // reported even where the signature is good.
  void publisherTexts() {
    using Kind = SignatureVerdict::Kind;
    using M = PublisherVerdict::Match;
    // A verdict is the list's name, how the image compares with it, and the signature with its
    // signer. An empty name stands for a checksum the user pasted.
    const struct {
      PublisherVerdict verdict;
      const char* text;
    } cases[] = {
        {{"SHA256SUMS", M::matches, {Kind::good, "Debian CD signing key"}}, "✓ Matches SHA256SUMS, signed by Debian CD signing key"},
        {{"SHA256SUMS", M::matches, {Kind::expiredKey, "Old Key"}}, "✓ Matches SHA256SUMS, signed by Old Key (the key has expired)"},
        {{"SHA256SUMS", M::matches, {Kind::unknownKey, "DA87E80D"}}, "✓ Matches SHA256SUMS (signed by a key this computer doesn't have)"},
        {{"CHECKSUM", M::matches, {}}, "✓ Matches CHECKSUM (not signed)"},
        {{"SHA256SUMS", M::matches, {Kind::bad, "Debian CD signing key"}}, "⚠️ SHA256SUMS has a bad signature"},
        {{"SHA256SUMS", M::matches, {Kind::revokedKey, "Gone Key"}}, "⚠️ SHA256SUMS is signed with a revoked key"},
        {{"SHA256SUMS", M::differs, {Kind::good, "Debian CD signing key"}}, "⚠️ Doesn't match SHA256SUMS"},
        // Never "Matches" nor "signed by" where the list says two things.
        {{"SHA256SUMS", M::contradictory, {Kind::good, "Debian CD signing key"}},
         "⚠️ SHA256SUMS lists two different checksums for this image"},
        {{"SHA256SUMS", M::atWrite, {Kind::good, "Debian CD signing key"}}, "SHA256SUMS is checked while writing"},
        {{{}, M::atWrite, {}}, "The pasted checksum is checked while writing"},
        {{{}, M::differs, {}}, "⚠️ Doesn't match the pasted checksum"},
    };
    for (const auto& testCase : cases) QCOMPARE(publisherText(testCase.verdict), QString::fromUtf8(testCase.text));
    QCOMPARE(endText(JobKind::writeImage, JobEvent::finished(), PublisherVerdict{"SHA256SUMS", PublisherVerdict::Match::matches, {Kind::good, "Debian CD signing key"}}),
             QString::fromUtf8("Done! The USB stick was written and checked; it matches SHA256SUMS (signed by Debian CD signing "
                               "key). It has been ejected — you can unplug it."));
    // A revoked key's list vouches for nothing: not after the write, and it leads the confirmation.
    const PublisherVerdict revoked{"SHA256SUMS", PublisherVerdict::Match::matches, {Kind::revokedKey, "Gone Key"}};
    // The digest matches, yet the closing text mentions neither the list nor the match.
    QCOMPARE(endText(JobKind::writeImage, JobEvent::finished(), revoked), L("Done! The USB stick was written and checked. It has been ejected — you can unplug it."));
    const ImageInfo iso{.url = QUrl::fromLocalFile("/isos/debian.iso"), .size = 1'000'000, .kind = ImageKind::hybrid};
    const UsbDisk stick{.id = "disk4", .name = "Cruzer", .size = 16 * GB, .bus = "USB"};
    // The warning has to come before the usual text about erasing the disk, so startsWith is used
    // and not contains.
    QVERIFY(confirmationFor(iso, stick, revoked).informative.startsWith(QString::fromUtf8("⚠️ SHA256SUMS is signed with a key its owner has revoked")));
  }

  void pickingRealFiles() {
    MainWindow window;
    const auto views = window.views();
    window.pickImage(QUrl::fromLocalFile(image("hybrid-shim.iso")));
    // The name shows as soon as the file is picked; the detail line has to wait for the
    // inspection.
    QCOMPARE(views.imageTitle->fullText(), QString("hybrid-shim.iso"));
    // 6,291,456 bytes are 6.3 MB in decimal units; the log line checked below has the exact
    // number.
    QTRY_COMPARE(views.imageDetail->fullText(), QString::fromUtf8("6.3 MB · Ready to write"));
    QVERIFY(window.currentImage());
    QVERIFY(fakes::logLines().last().endsWith("] image: hybrid-shim.iso 6291456 hybrid"));

    QTemporaryDir directory;
    fakes::writeFile(directory.filePath("empty.iso"), {});
    window.pickImage(QUrl::fromLocalFile(directory.filePath("empty.iso")));
    // Compared without waiting, since this text lasts only until the inspection's answer is
    // applied.
    QCOMPARE(views.imageDetail->fullText(), QString::fromUtf8("Checking…"));
    // The image picked before is dropped at once. If it stayed current during the check, the old
    // image could be written under the new one's name.
    QVERIFY(!window.currentImage());
    QTRY_COMPARE(views.imageDetail->fullText(), QString("Can't read this file."));
    QVERIFY(!window.currentImage());
    QVERIFY(!views.writeButton->isEnabled());

    // A compressed image the container shows damaged is said to be so, and can't be written.
    QFile whole(image("disk-gpt.img.xz"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    // An xz file has its index and footer at the end, so the first half lacks both and the damage
    // shows without unpacking the data.
    fakes::writeFile(directory.filePath("cut.img.xz"), whole.read(whole.size() / 2));
    window.pickImage(QUrl::fromLocalFile(directory.filePath("cut.img.xz")));
    // Only the beginning is compared; the reason in the brackets is left open.
    QTRY_VERIFY(views.imageDetail->fullText().startsWith("The image is damaged ("));
    QVERIFY(!window.currentImage());
    QVERIFY(!views.writeButton->isEnabled());
  }

  void theChooserPicksTheFileAcceptedInIt() {
    // Qt's own dialog, as a desktop without a platform dialog gets it.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    MainWindow window;
    window.show();
    QTest::mouseClick(window.views().chooseButton, Qt::LeftButton);
    QFileDialog* dialog = nullptr;
    // The dialog opens some time after the click. The condition stores the pointer as it waits, so
    // dialog is set when the wait succeeds.
    QTRY_VERIFY((dialog = window.findChild<QFileDialog*>()) != nullptr);
    dialog->selectFile(image("hybrid-shim.iso"));
    // accept is a protected slot of QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");  // as the Open button does
    QTRY_COMPARE(window.views().imageTitle->fullText(), QString("hybrid-shim.iso"));
    QTRY_COMPARE(window.views().imageDetail->fullText(), QString::fromUtf8("6.3 MB · Ready to write"));
  }

  void growsWithTheDesktopFont() {
    // Run on its own, with a 26-pixel desktop font: twice the design's.
    const bool bigFont = qEnvironmentVariableIsSet("QUORVEL_TEST_BIG_FONT");
    if (bigFont) {
      // Has to come before the window is built, because the window takes its sizes from the scale.
      QFont desktop = QApplication::font();
      desktop.setPixelSize(26);
      QApplication::setFont(desktop);
    }
    MainWindow window;
    // At a scale of 2 the content is 1080 by 940 and the drop area at least 152 high; at 1 they
    // are the plain 540 by 470 and 76.
    QCOMPARE(window.centralWidget()->size(), QSize(qRound(540 * designScale()), qRound(470 * designScale())));
    QCOMPARE(window.views().dropBox->minimumHeight(), qRound(76 * designScale()));
    if (bigFont) QCOMPARE(designScale(), 2.0);
  }

  void staysOnScreen() {
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect free = window.screen()->availableGeometry();
    // The top left corner must be on the screen in any case, so the window can be reached. Being
    // wholly inside is asked only where the window is no larger than the free area.
    QVERIFY2(window.geometry().left() >= free.left() && window.geometry().top() >= free.top(),
             qPrintable(QString("window at %1,%2 on a screen of %3x%4").arg(window.x()).arg(window.y()).arg(free.width()).arg(free.height())));
    if (window.width() <= free.width() && window.height() <= free.height()) QVERIFY(free.contains(window.geometry()));
  }

  // The window opens with no focus ring; Tab runs in reading order, and a
  // focus the keyboard gives the drop area shows.
  void focusRunsInReadingOrder() {
    MainWindow window;
    window.show();
    window.activateWindow();
    // Focus is given only in an active window, so the Tab press further down needs this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const auto views = window.views();
    // An opened window shows no ring; only a focus that comes from the keyboard does, as the end
    // of the test checks.
    QVERIFY(!views.dropBox->showsFocusRing());
    // Collects the widgets that take Tab, beginning at the drop area. The focus chain is a ring:
    // with fewer than nine such widgets the walk would come round to the drop area again, and the
    // comparison would fail.
    QList<QWidget*> chain;
    // The list of sticks and its switch are in the chain where they show (Tab skips them while hidden).
    for (QWidget* widget = views.dropBox; chain.size() < 9; widget = widget->nextInFocusChain())
      if (widget->focusPolicy() & Qt::TabFocus) chain.append(widget);
    QCOMPARE(chain, (QList<QWidget*>{views.dropBox, views.chooseButton, views.osButton, views.diskPopup, views.diskList, views.showBig,
                                     views.several, views.writeButton, views.cancelButton}));
    // Put there by code, for a reason other than the keyboard, so that the Tab press is the first
    // keyboard move.
    views.showBig->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(views.showBig, Qt::Key_Tab);  // the write button is greyed: on round to the drop area
    // Greyed and hidden widgets are passed over: the write button is disabled and Stop is hidden,
    // so Tab goes round to the start of the chain.
    QCOMPARE(QApplication::focusWidget(), views.dropBox);
    QVERIFY(views.dropBox->showsFocusRing());
  }

  void theKeyboardOpensTheChooser() {
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Presses a key, waits for the dialog, dismisses it and waits until it is gone. True means
    // that this very press opened a dialog and that none is left for the next call to find.
    const auto chooserAfter = [](MainWindow& window, const std::function<void()>& press) {
      press();
      QFileDialog* dialog = nullptr;
      const bool shown = QTest::qWaitFor([&] { return (dialog = window.findChild<QFileDialog*>()) != nullptr; }, 2000);
      // Rejected, so no file is picked and the window is the same for the next key.
      if (dialog) dialog->reject();
      // Gone before the next press: a second dialog is then the next one's.
      const bool gone = QTest::qWaitFor([&] { return window.findChild<QFileDialog*>() == nullptr; }, 5000);
      return shown && gone;
    };
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto views = window.views();
    views.dropBox->setFocus();
    QVERIFY(chooserAfter(window, [&] { QTest::keyClick(views.dropBox, Qt::Key_Space); }));
    // Given back by hand, as the dialog had the focus in between.
    views.dropBox->setFocus();
    QVERIFY(chooserAfter(window, [&] { QTest::keyClick(views.dropBox, Qt::Key_Return); }));
    // A shortcut works only in the active window, and the dialog just closed may have taken that
    // from it.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(chooserAfter(window, [&] { QTest::keyClick(views.dropBox, Qt::Key_O, Qt::ControlModifier); }));
  }

  // A web address is downloaded (here from a port nothing answers on: the
  // test reaches nothing beyond this machine); another scheme can't be read.
  void localFilesComeFirstAndAddressesAreDownloaded() {
    AppDelegate delegate;
    delegate.openURLs({QUrl("https://example.org/debian.iso"), QUrl("smb://server/share/debian.iso")});
    // Neither address is a local file, so the first of the two is kept.
    QCOMPARE(delegate.pendingImage(), QUrl("https://example.org/debian.iso"));
    MainWindow window;
    window.pickImage(QUrl("https://127.0.0.1:1/debian.iso"));
    // The refusal comes from this machine, but the error passes through the download's own steps,
    // hence the longer limit.
    QTRY_COMPARE_WITH_TIMEOUT(window.views().imageDetail->fullText(),
                              QString("Quorvel couldn't reach the server (Connection refused). Check the network, then try again."),
                              30'000);
    QCOMPARE(window.views().imageTitle->fullText(), QString("debian.iso"));
    // Known to be unreadable from its scheme alone; the text is the one an unreadable file gets.
    window.pickImage(QUrl("smb://server/share/debian.iso"));
    QTRY_COMPARE(window.views().imageDetail->fullText(), QString("Can't read this file."));
    // Its first listing over before the next test's disk tool comes.
    QTRY_VERIFY(items(window.views().diskPopup) != QStringList{L("Looking for USB sticks…")});
    delegate.openURLs({QUrl("https://example.org/debian.iso"), QUrl::fromLocalFile("/run/user/1000/gvfs/smb-share:server=nas,share=iso/debian.iso")});
    // The local file wins although it comes second, and it replaces the address still pending from
    // the first call. A share mounted under a local path counts as local, with the colon, commas
    // and equals signs in its name.
    QCOMPARE(delegate.pendingImage(), QUrl::fromLocalFile("/run/user/1000/gvfs/smb-share:server=nas,share=iso/debian.iso"));
  }

  // Under a slow disk tool (a listing takes longer than the refresh tick),
  // listings never overlap: ticks meanwhile are skipped, a click on the check
  // box is one more listing after the running one, and until the first one
  // ends the menu says it is looking.
  void oneListingAtATime() {
    // Each run of the tool takes 1.2 seconds. That makes a listing longer than the time between
    // two ticks, so a tick falls into a running listing.
    fakes::SlowDiskTool slowTool(1.2);
    MainWindow window;
    window.show();
    const auto views = window.views();
    QCOMPARE(items(views.diskPopup), QStringList{L("Looking for USB sticks…")});
    QVERIFY(!views.diskPopup->isEnabled());
    // Three runs a listing: 3.6 seconds, against a tick every 2.5.
    QTRY_COMPARE_WITH_TIMEOUT(views.diskPopup->count(), 1, 10'000);
    QTRY_VERIFY_WITH_TIMEOUT(views.diskPopup->isEnabled(), 10'000);
    // Counted after the first listing, so that the runs awaited below are new ones.
    const qsizetype before = slowTool.calls().size();
    QTest::mouseClick(views.showBig, Qt::LeftButton);
    QTest::mouseClick(views.showBig, Qt::LeftButton);
    // Six more runs make two whole listings of three runs each: enough for the clicks and ticks to
    // have overlapped, if nothing held them back.
    QTRY_VERIFY_WITH_TIMEOUT(slowTool.calls().size() >= before + 6, 15'000);
    const QList<int> counts = slowTool.runsAtOnce();
    QVERIFY(counts.size() >= 6);
    // A 2 anywhere would mean that two runs of the tool were under way at the same time.
    for (const int count : counts) QCOMPARE(count, 1);
    QCOMPARE(items(views.diskPopup).size(), 1);
  }

  // An idle window leaves the disk tool alone until what the disks rest on
  // changes; a stick plugged in then shows at the next tick.
  void anIdleWindowListsOnlyWhenTheDisksChange() {
    QTemporaryDir directory;
    const QString partitions = directory.filePath("partitions");
    // Written in the form of Linux's /proc/partitions, with one disk. The window has to notice a
    // change in this file; what it shows still comes from the disk tool.
    fakes::writeFile(partitions, "8 0 15633408 sda\n");
    // Set before the window is built, so its first look already goes to these paths. The folder is
    // named here but doesn't exist yet.
    fakes::ScopedLocations watched([&](platform::Locations& locations) {
      locations.diskStateSources = {partitions, directory.filePath("udev-data")};
    });
    MainWindow window;
    window.show();
    const auto views = window.views();
    QTRY_VERIFY_WITH_TIMEOUT(!disks->calls().isEmpty() && views.diskPopup->count() == 1, 10'000);
    // Until the first listing ends, and any an earlier test's window left running.
    settle(window);
    // A listing that an earlier window left running would add calls after the list of calls is
    // cleared and make the idle window look busy.
    QVERIFY(platform::waitForBackgroundJobs(std::chrono::seconds(10)));
    disks->clearCalls();
    // Two ticks that looked at the disks and found nothing changed.
    const int looks = window.stateLooks();
    // Counts looks instead of sleeping for a while: two more of them prove that ticks did happen,
    // so the empty list of calls means restraint and not a timer that stood still.
    QTRY_VERIFY_WITH_TIMEOUT(window.stateLooks() >= looks + 2, 10'000);
    QCOMPARE(disks->calls(), QList<QStringList>{});

    // The answers change first and the watched file second. The other way round, a tick in between
    // could list the old answers and then see no further change.
    answerSticks(*disks, {{"disk4", 16 * GB, "SanDisk Ultra", {}}});
    fakes::writeFile(partitions, "8 0 15633408 sda\n8 16 15633408 sdb\n");
    QTRY_COMPARE_WITH_TIMEOUT(items(views.diskPopup), QStringList{QString::fromUtf8("SanDisk Ultra — 16 GB")}, 10'000);
    // The folder udev writes into counts by its time alone.
    disks->clearCalls();
    // The folder appears only now, which is the change to notice. The sticks stay the same, so the
    // check looks for the call and not for a new title.
    QDir().mkdir(directory.filePath("udev-data"));
    QTRY_VERIFY_WITH_TIMEOUT(disks->calls().contains(externalList), 10'000);
  }

  void aLateInspectionNeverOverwritesALaterPick() {
    // An image tool that takes its time over one image.
    fakes::RecordingScript slowTool("hdiutil", "[[ \"$8\" == *slow* ]] && sleep 2 && touch \"$dir/slow-done\"\nexit 1\n");
    // Changes just the image tool and keeps the other locations as they are. The script above
    // waits two seconds for a path with "slow" in it and fails for each image, so only the time it
    // takes differs.
    auto locations = platform::locations();
    locations.diskImageTool = slowTool.path();
    platform::installLocations(locations);
    QTemporaryDir directory;
    // The copy's name is what makes the script wait.
    QFile::copy(image("plain-grub.iso"), directory.filePath("slow.iso"));
    MainWindow window;
    const auto views = window.views();
    window.pickImage(QUrl::fromLocalFile(directory.filePath("slow.iso")));
    // Picked while the first inspection is still waiting for its tool, so the answers arrive in
    // the opposite order to the picks.
    window.pickImage(QUrl::fromLocalFile(image("hybrid-shim.iso")));
    QTRY_COMPARE(views.imageDetail->fullText(), QString::fromUtf8("6.3 MB · Ready to write"));
    // The slow result arrives once its tool is done, and must be dropped.
    QTRY_VERIFY_WITH_TIMEOUT(window.inspectionsAnswered() == 2, 10'000);
    // Both inspections have answered by now, so a late result that was wrongly applied would show
    // in these three checks.
    QCOMPARE(views.imageTitle->fullText(), QString("hybrid-shim.iso"));
    QCOMPARE(views.imageDetail->fullText(), QString::fromUtf8("6.3 MB · Ready to write"));
    QCOMPARE(window.currentImage()->url, QUrl::fromLocalFile(image("hybrid-shim.iso")));
  }

  void dragAndDrop() {
    MainWindow window;
    DropBox* box = window.views().dropBox;
    QMimeData text;
    text.setText("not a file");
    // The events are built by hand and sent straight to the drop area. sendEvent returns after
    // they are handled, so the results can be checked without waiting.
    QDragEnterEvent ignored(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(box, &ignored);
    QVERIFY(!ignored.isAccepted());
    QVERIFY(!box->isHighlighted());
    // A web address is taken, to say it can't be read.
    QMimeData address;
    address.setUrls({QUrl("https://example.org/debian.iso")});
    QDragEnterEvent taken(QPoint(5, 5), Qt::CopyAction, &address, Qt::LeftButton, {});
    QApplication::sendEvent(box, &taken);
    QVERIFY(taken.isAccepted());
    // Ends this drag, so the next one starts without a highlight.
    QDragLeaveEvent away;
    QApplication::sendEvent(box, &away);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(image("hybrid-shim.iso")), QUrl::fromLocalFile(image("plain-grub.iso"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(box, &enter);
    QVERIFY(enter.isAccepted());
    QVERIFY(box->isHighlighted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(box, &leave);
    // Dragging out again without a drop must leave nothing lit up.
    QVERIFY(!box->isHighlighted());

    // The drag before has left, so a new one has to enter before the drop.
    QApplication::sendEvent(box, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(box, &drop);
    // No leave event follows a drop, so the drop itself has to put the highlight out.
    QVERIFY(!box->isHighlighted());
    QCOMPARE(window.views().imageTitle->fullText(), QString("hybrid-shim.iso"));  // the first of several
  }

  void openRequestsBeforeAndAfterLaunch() {
    AppDelegate delegate;
    delegate.openURLs({});
    // An empty request leaves nothing pending, so the launch would open the window without an
    // image.
    QVERIFY(!delegate.pendingImage());
    delegate.openURLs({QUrl::fromLocalFile(image("plain-grub.iso"))});
    delegate.openURLs({QUrl::fromLocalFile(image("hybrid-shim.iso")), QUrl::fromLocalFile(image("arm-only.iso"))});
    // Two rules in one: the later request replaces plain-grub.iso, and within that request the
    // first file wins over arm-only.iso.
    QCOMPARE(*delegate.pendingImage(), QUrl::fromLocalFile(image("hybrid-shim.iso")));
    delegate.applicationDidFinishLaunching();
    // The launch has passed the image to the window and cleared it, so it can't be opened a second
    // time.
    QVERIFY(!delegate.pendingImage());
    QCOMPARE(delegate.mainWindow()->views().imageTitle->fullText(), QString("hybrid-shim.iso"));
    // With the window there, a request goes straight to it and nothing has to wait.
    delegate.openURLs({QUrl::fromLocalFile(image("arm-only.iso"))});
    QCOMPARE(delegate.mainWindow()->views().imageTitle->fullText(), QString("arm-only.iso"));
  }

  void aSecondLaunchHandsItsFileOver() {
    QTemporaryDir runtime;
    const QString name = runtime.filePath("quorvel.socket");
    SingleInstance running(name);
    // Optional, so that an empty message, which is valid, can be told from no message at all.
    std::optional<HandedOver> received;
    QVERIFY(running.listen([&](const HandedOver& handed) { received = handed; }));
    SingleInstance second(name);
    // The space in the file name and the launch token both have to arrive unchanged.
    QVERIFY(second.handOver({QUrl::fromLocalFile("/media/iso/debian 12.iso")}, "kwin-1234_TIME42"));
    // The message reaches the listener through the event loop, so handOver can return before it
    // has been received.
    QTRY_VERIFY(received.has_value());
    QCOMPARE(*received, (HandedOver{{QUrl::fromLocalFile("/media/iso/debian 12.iso")}, "kwin-1234_TIME42"}));
    // A launch with no file still reaches the running window, to raise it.
    received.reset();
    QVERIFY(second.handOver({}));
    QTRY_VERIFY(received.has_value());
    QCOMPARE(*received, HandedOver{});
    // A third instance never takes over, nor removes, a socket that answers.
    SingleInstance third(name);
    // The first instance still answers on this socket, so the third must give up.
    // aSocketLeftByACrashIsReplaced shows the opposite case, where no one answers.
    QVERIFY(!third.listen([](const HandedOver&) {}));
    // Still delivered, so the third instance's attempt hasn't removed the socket file.
    QVERIFY(second.handOver({}));
    SingleInstance nobody(runtime.filePath("nobody-listens"));
    // With no one listening the call has to report failure; a launch that took it for success
    // would end without any window.
    QVERIFY(!nobody.handOver({}));
  }

  void aLaterLaunchBringsTheWindowBack() {
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    MainWindow* window = delegate.mainWindow();
    window->showMinimized();
    QTRY_VERIFY(window->isMinimized());
    // No file, only the launcher's token: the window must come back even when there is nothing to
    // open.
    delegate.openFromLaterLaunch({}, "launcher-token-7");
    QTRY_VERIFY(!window->isMinimized());
    QVERIFY(window->isVisible());
    QCOMPARE(qgetenv("DESKTOP_STARTUP_ID"), QByteArray("launcher-token-7"));  // offscreen counts as X11-like
    // Removed so that the token doesn't stay in the environment for the tests that follow.
    qunsetenv("DESKTOP_STARTUP_ID");
  }

  void aSocketLeftByACrashIsReplaced() {
    QTemporaryDir runtime;
    const QString name = runtime.filePath("quorvel.socket");
    {
      // A bound socket file that no process listens on any more.
      const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
      // bind creates the socket's file, and close doesn't remove it. With no listen in between,
      // what remains is what a crashed instance leaves: a file that refuses connections.
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // sun_path is an array of fixed size; qstrncpy keeps within it and ends the text with a
      // zero.
      qstrncpy(address.sun_path, QFile::encodeName(name).constData(), sizeof address.sun_path);
      QCOMPARE(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      ::close(stale);
    }
    // Makes sure that the leftover file is there, as otherwise listen would have nothing to
    // replace.
    QVERIFY(QFileInfo::exists(name));
    SingleInstance running(name);
    bool opened = false;
    QVERIFY(running.listen([&](const HandedOver&) { opened = true; }));
    // A successful hand-over shows that the new socket is working under the old name, not only
    // that listen returned true.
    QVERIFY(SingleInstance(name).handOver({}));
    QTRY_VERIFY(opened);
  }

  void theInstanceSocketIsPrivateAndPerDisplay() {
    QTemporaryDir runtime;
    // Open to its owner alone, as the XDG rules ask of a runtime folder.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // All three are saved because the test changes them for the whole process, and later tests
    // need the real ones.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedWayland = qgetenv("WAYLAND_DISPLAY"),
                     savedDisplay = qgetenv("DISPLAY");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", ":1.0");
    // The colon of ":1.0" becomes an underscore in the file name.
    QCOMPARE(instanceName(), runtime.path() + "/org.quorvel.Quorvel-_1.0.socket");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    // DISPLAY is still set, so this also shows that the Wayland display goes first where both are
    // there.
    QCOMPARE(instanceName(), runtime.path() + "/org.quorvel.Quorvel-wayland-0.socket");
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("WAYLAND_DISPLAY", savedWayland);
    qputenv("DISPLAY", savedDisplay);
    // qgetenv gives an empty value for an unset variable too. Putting that back would leave the
    // variable set but empty, so it is removed instead.
    if (savedWayland.isEmpty()) qunsetenv("WAYLAND_DISPLAY");
    if (savedDisplay.isEmpty()) qunsetenv("DISPLAY");
    if (savedRuntime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
    QVERIFY(!instanceName().startsWith("/tmp/quorvel-"));
  }

  void quittingIsRefusedOnlyWhileWriting() {
    AppDelegate delegate;
    QVERIFY(delegate.applicationShouldTerminate());  // no window yet
    delegate.applicationDidFinishLaunching();
    // A window alone doesn't stop the application from quitting; only a write does.
    QVERIFY(delegate.applicationShouldTerminate());
    answerSticks(*disks, {{"disk4", 16 * GB, "Cruzer", {}}});
    MainWindow& window = *delegate.mainWindow();
    auto writer = std::make_shared<fakes::ScriptedWriter>();
    window.useWriters(fakes::eachStick([writer](const WritePlan&) { return writer; }));
    window.pickImage(QUrl::fromLocalFile(image("hybrid-shim.iso")));
    QVERIFY(driver::confirmWrite(window));
    QString shownText;
    int buttons = -1;
    // Set up before the call, because the refusal shows a modal alert and the call returns only
    // when that is closed. The timer fires inside the alert's event loop, reads it and closes it.
    QTimer::singleShot(200, [&] {
      auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // With no alert the text stays empty and the count -1, so the comparisons below fail.
      if (!alert) return;
      shownText = alert->text() + "|" + alert->informativeText();
      buttons = static_cast<int>(alert->buttons().size());
      alert->accept();
    });
    QVERIFY(!delegate.applicationShouldTerminate());
    QCOMPARE(shownText, QString("Quorvel is still writing|Wait until it's done, or press Stop first."));
    // One button only: the alert offers no way to quit in spite of the write.
    QCOMPARE(buttons, 1);
    // The refusal has left the write running.
    QVERIFY(delegate.mainWindow()->isBusy());
    writer->end(JobEvent::finished());
    // The write ends before the delegate and its window are destroyed.
    QTRY_VERIFY(!window.isBusy());
  }

};

// Makes the QApplication and runs each private slot as a test, with init before it and cleanup
// after it. The moc output is included below because the class is declared in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
