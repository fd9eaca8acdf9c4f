// SPDX-License-Identifier: GPL-3.0-or-later
// The list of downloaded images: what it shows of a cache folder, what its
// buttons delete and what they never do, and the settings it keeps.
#include "app/AppDelegate.h"
#include "app/DownloadedImages.h"
#include "core/downloads/CacheSettings.h"
#include "app/ElidedLabel.h"
#include "app/MainWindow.h"
#include "core/words/ByteCount.h"
#include "core/words/Localization.h"

#include "FakeDiskTool.h"
#include "FakeImageTool.h"
#include "ScopedLocations.h"
#include "ScriptedWriter.h"
#include "TestFiles.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace quorvel;
using namespace quorvel::app;

namespace {

// Four keys in three shapes (64 characters, 128, and one with a prefix), so the listing is tried
// on more than one form of folder name. They differ from each other, so each image gets a folder
// of its own.
const QString keyA = QString(64, u'a');
const QString keyB = QString(64, u'b');
const QString keyC = QString(128, u'c');
const QString keyD = QStringLiteral("address-") + QString(32, u'd');
// A fixed time in whole seconds: the expected rows can be worked out from it, and no fraction of a
// second gets lost in the file system.
const QDateTime day = QDateTime::fromSecsSinceEpoch(1'700'000'000);

// Makes a file of the given size, then sets its modification time. The order matters: writing the
// content afterwards would stamp the file with the present time.
void putAt(const QString& path, qint64 size, const QDateTime& time) {
  fakes::putFile(path, QByteArray(size, 'x'));
  QFile file(path);
  // ReadWrite doesn't truncate, so the bytes just written stay. setFileTime needs an open file; if
  // the open fails, the time stays at now and a comparison of rows shows it.
  if (file.open(QIODevice::ReadWrite)) file.setFileTime(time, QFileDevice::FileModificationTime);
}

// Each row's texts, joined by " | ".
QStringList rows(const DownloadedImages& dialog) {
  QStringList found;
  QTreeWidget* list = dialog.views().list;
  // Rows are read in the order they are shown, so comparing the result checks the sorting along
  // with the texts.
  for (int index = 0; index < list->topLevelItemCount(); ++index) {
    const QTreeWidgetItem* item = list->topLevelItem(index);
    found << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
  }
  return found;
}

// Makes the row with this name in its first column the current one. If no row matches, the
// selection stays as it was.
void select(const DownloadedImages& dialog, const QString& name) {
  QTreeWidget* list = dialog.views().list;
  for (int index = 0; index < list->topLevelItemCount(); ++index)
    if (list->topLevelItem(index)->text(0) == name) list->setCurrentItem(list->topLevelItem(index));
}

// Formats a time in the current locale and time zone, so the expected rows hold on a machine with
// other settings.
QString when(const QDateTime& time) { return QLocale().toString(time.toLocalTime(), QLocale::ShortFormat); }

// A settings file of the test's own, for as long as it lives.
struct PrivateSettings {
  // The folder member is built before this body runs, so its path is ready. In the destructor the
  // variable goes first and the folder after it, so the variable never names a deleted folder.
  PrivateSettings() { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }
  ~PrivateSettings() { qunsetenv("XDG_CONFIG_HOME"); }
  QTemporaryDir config;
};

}  // namespace

class DownloadedImagesTest : public QObject {
  Q_OBJECT

public slots:
  // A public slot because QDesktopServices calls its handler by name through the meta-object.
  void opened(const QUrl& url) { openedUrl = url; }

private:
  QUrl openedUrl;

private slots:
  void listsTheCacheAndDeletesWhatNoWriteUses() {
    PrivateSettings settings;
    QTemporaryDir root;
    const ImageCache cache(root.path());
    // The image dates from day, but the "used" file beside it is three days younger. The row is
    // expected to show the image's size with the time of "used"; the ubuntu folder has no such
    // file and shows the image's own time.
    putAt(cache.folderFor(keyA) + "/debian-13.iso", 2'500'000, day);
    putAt(cache.folderFor(keyA) + "/used", 0, day.addDays(3));
    putAt(cache.folderFor(keyB) + "/ubuntu-24.04.iso", 1200, day.addDays(2));
    // A partial download is listed without its ".part" ending and marked Incomplete.
    putAt(cache.folderFor(keyC) + "/fedora.iso.part", 700, day.addDays(1));
    putAt(cache.folderFor(keyD) + "/being-written.iso", 900, day);
    // A file directly in "images", in no key's folder: it must neither be listed nor be deleted
    // with the rest.
    putAt(root.filePath("images/stray.iso"), 10, day);

    // The second argument tells the dialog which keys a write is using; here that is keyD alone.
    DownloadedImages dialog(root.path(), [](const QString& key) { return key == keyD; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto& views = dialog.views();
    QCOMPARE(dialog.windowTitle(), QString("Downloaded Images"));
    // Newest first: the rows' times are day plus 3, 2, 1 and 0 days.
    QCOMPARE(rows(dialog), (QStringList{"debian-13.iso | " + formatBytes(2'500'000) + " | " + when(day.addDays(3)),
                                        "ubuntu-24.04.iso | " + formatBytes(1200) + " | " + when(day.addDays(2)),
                                        "fedora.iso | " + formatBytes(700) + " · Incomplete | " + when(day.addDays(1)),
                                        "being-written.iso | " + formatBytes(900) + " | " + when(day)}));
    QVERIFY(views.list->isVisible());
    QVERIFY(!views.empty->isVisible());
    QCOMPARE(views.folder->fullText(), root.path());

    // The folder opens in the file manager.
    QDesktopServices::setUrlHandler("file", this, "opened");
    QTest::mouseClick(views.openFolder, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(openedUrl, QUrl::fromLocalFile(root.path()));

    // Nothing selected: only all can be deleted. The image being written can't be.
    QVERIFY(!views.deleteButton->isEnabled());
    QVERIFY(views.deleteAll->isEnabled());
    select(dialog, "being-written.iso");
    QVERIFY(!views.deleteButton->isEnabled());
    QCOMPARE(views.deleteButton->toolTip(), QString("A write is using this image."));
    select(dialog, "ubuntu-24.04.iso");
    QVERIFY(views.deleteButton->isEnabled());
    QTest::mouseClick(views.deleteButton, Qt::LeftButton);
    // The key's whole folder goes, not only the image in it.
    QVERIFY(!QFileInfo::exists(cache.folderFor(keyB)));
    // The list has renewed itself after the deletion: four rows less one.
    QCOMPARE(rows(dialog).size(), 3);
    QVERIFY(!rows(dialog).join('\n').contains("ubuntu"));

    // All: all but the one being written, whose folder stays whole.
    QTest::mouseClick(views.deleteAll, Qt::LeftButton);
    QCOMPARE(rows(dialog), QStringList{"being-written.iso | " + formatBytes(900) + " | " + when(day)});
    QVERIFY(!QFileInfo::exists(cache.folderFor(keyA)));
    QVERIFY(!QFileInfo::exists(cache.folderFor(keyC)));
    QVERIFY(QFileInfo::exists(cache.folderFor(keyD) + "/being-written.iso"));
    QVERIFY(QFileInfo::exists(root.filePath("images/stray.iso")));
    // One row is left, but a write uses it, so there is nothing that "all" could delete.
    QVERIFY(!views.deleteAll->isEnabled());

    // Nothing kept: the list says so.
    QTemporaryDir none;
    // A cache folder that doesn't exist, and no function to ask about writes: the dialog must cope
    // with both.
    DownloadedImages empty(none.filePath("cache"), {});
    empty.show();
    QVERIFY(QTest::qWaitForWindowExposed(&empty));
    QVERIFY(!empty.views().list->isVisible());
    QVERIFY(empty.views().empty->isVisible());
    QCOMPARE(empty.views().empty->text(), QString("No downloaded images."));
    QVERIFY(!empty.views().deleteAll->isEnabled());
    QVERIFY(!empty.views().deleteButton->isEnabled());
  }

  void thePolicyIsKeptInTheSettings() {
    QTemporaryDir files;
    // The fallback cases compare with a default-built policy, so they don't repeat its values.
    const CachePolicy defaults;
    const struct {
      const char* what;
      QVariant keep;
      QVariant cap;
      CachePolicy policy;
    } cases[] = {
        {"unset", {}, {}, defaults},
        {"off, 5 GB", false, qint64(5'000'000'000), {.enabled = false, .cap = 5'000'000'000}},
        {"a cap past 32 bits", true, qint64(600'000'000'000), {.cap = 600'000'000'000}},
        {"a cap that isn't a number", {}, "lots", defaults},
        {"a negative cap", {}, -1, defaults},
    };
    // Each case has a settings file of its own, so no key is left over from the case before. An
    // invalid QVariant means the key isn't written at all, which is how "unset" differs from a bad
    // value.
    for (const auto& testCase : cases) {
      QSettings settings(files.filePath(QString(testCase.what) + ".conf"), QSettings::IniFormat);
      if (testCase.keep.isValid()) settings.setValue("downloads/keep", testCase.keep);
      if (testCase.cap.isValid()) settings.setValue("downloads/capBytes", testCase.cap);
      // Written out first, so that the second object finds the values in the file.
      settings.sync();
      const QSettings reread(settings.fileName(), QSettings::IniFormat);
      QVERIFY2(cachePolicyFrom(reread) == testCase.policy, testCase.what);
    }
    QSettings written(files.filePath("written.conf"), QSettings::IniFormat);
    saveCachePolicy(written, {.enabled = false, .cap = 7'000'000'000});
    written.sync();
    QVERIFY((cachePolicyFrom(QSettings(written.fileName(), QSettings::IniFormat)) ==
             CachePolicy{.enabled = false, .cap = 7'000'000'000}));

    // The dialog's box and size, saved as changed.
    PrivateSettings privateSettings;
    QTemporaryDir root;
    {
      DownloadedImages dialog(root.path(), {});
      QVERIFY(dialog.views().keep->isChecked());
      // The box counts decimal gigabytes: 50 set in it further down is saved as 50'000'000'000
      // bytes.
      QCOMPARE(dialog.views().cap->value(), 20);
      QCOMPARE(dialog.views().cap->suffix(), QString(" GB"));
      dialog.views().keep->click();
      // The click alone has saved the policy; the dialog hasn't been accepted.
      QCOMPARE(savedCachePolicy().enabled, false);
      QVERIFY(!dialog.views().cap->isEnabled());
      dialog.views().keep->click();
      QVERIFY(dialog.views().cap->isEnabled());
      dialog.views().cap->setValue(50);
      QVERIFY((savedCachePolicy() == CachePolicy{.enabled = true, .cap = 50'000'000'000}));
    }
    {
      // A new dialog has to take its size from the settings, since the first one is gone.
      DownloadedImages dialog(root.path(), {});
      QCOMPARE(dialog.views().cap->value(), 50);
    }
    // A size the command line set to the byte shows rounded and stays as set.
    saveCachePolicy({.enabled = true, .cap = 15'500'000'000});
    {
      DownloadedImages dialog(root.path(), {});
      // 15.5 GB in a box of whole gigabytes shows as 16.
      QCOMPARE(dialog.views().cap->value(), 16);
    }
    // Filling the box while the dialog opens must not count as a change by the user, or the exact
    // 15'500'000'000 would become 16'000'000'000.
    QCOMPARE(savedCachePolicy().cap, 15'500'000'000);
  }

  // From the application's menu, on the user's cache folder; the image a
  // write reads from it can't be deleted until the write ends.
  void theMenuOpensItAndAWriteKeepsItsImage() {
    PrivateSettings settings;
    fakes::FakeDiskTool disks;
    fakes::FakeImageTool images;
    disks.answer({"info", "-plist", "disk4"}, fakes::xmlPlist(fakes::externalDiskInfo(16'000'000'000, "Cruzer")));
    disks.answer({"list", "-plist", "external", "physical"},
                 fakes::xmlPlist(QVariantMap{{"AllDisksAndPartitions", QVariantList{QVariantMap{{"DeviceIdentifier", "disk4"}}}}}));
    QTemporaryDir root;
    // In place before the delegate builds its window, so the dialog opened from the menu lists
    // this folder.
    const fakes::ScopedLocations cacheHere([&](platform::Locations& locations) { locations.cacheFolder = root.path(); });
    const ImageCache cache(root.path());
    const QString written = cache.folderFor(keyA) + "/hybrid-shim.iso";
    QDir().mkpath(cache.folderFor(keyA));
    // A real image, because picking it has it inspected. QFile::copy makes no folders, hence the
    // mkpath before it.
    QVERIFY(QFile::copy(QUORVEL_TEST_IMAGES "/hybrid-shim.iso", written));
    putAt(cache.folderFor(keyB) + "/other.iso", 100, day);

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    MainWindow& window = *delegate.mainWindow();
    QMenu* appMenu = window.menuBar()->actions().value(0)->menu();
    QVERIFY(appMenu->actions().contains(window.downloadsAction()));
    QCOMPARE(window.downloadsAction()->text(), QString("Downloaded Images…"));

    // This writer ends only when the test says so, which holds the window in the middle of a write
    // for the checks below.
    auto writer = std::make_shared<fakes::ScriptedWriter>();
    window.useWriters(fakes::eachStick([writer](const WritePlan&) { return writer; }));
    window.pickImage(QUrl::fromLocalFile(written));
    QVERIFY(driver::confirmWrite(window));
    QVERIFY(window.usesCachedImage(keyA));
    QVERIFY(!window.usesCachedImage(keyB));

    window.downloadsAction()->trigger();
    DownloadedImages* dialog = nullptr;
    // The condition assigns the pointer as it waits, so dialog is set once the modal window is up.
    QVERIFY(QTest::qWaitFor([&] { return (dialog = dynamic_cast<DownloadedImages*>(QApplication::activeModalWidget())); }, 5000));
    QCOMPARE(dialog->views().folder->fullText(), root.path());
    QCOMPARE(rows(*dialog).size(), 2);
    select(*dialog, "hybrid-shim.iso");
    QVERIFY(!dialog->views().deleteButton->isEnabled());
    // "All" passes over the image being written and still deletes the other one.
    QTest::mouseClick(dialog->views().deleteAll, Qt::LeftButton);
    QVERIFY(QFileInfo::exists(written));
    QVERIFY(!QFileInfo::exists(cache.folderFor(keyB)));

    // The write over, its image can go.
    writer->end(JobEvent::finished());
    QTRY_VERIFY(!window.isBusy());
    QVERIFY(!window.usesCachedImage(keyA));
    // The row was listed while the write ran; the refresh makes the dialog ask again whether its
    // key is in use.
    dialog->refresh();
    select(*dialog, "hybrid-shim.iso");
    QVERIFY(dialog->views().deleteButton->isEnabled());
    QTest::mouseClick(dialog->views().deleteButton, Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(written));
    QVERIFY(dialog->views().empty->isVisible());
    // The modal dialog is closed before the delegate and its window are destroyed.
    dialog->accept();
  }
};

QTEST_MAIN(DownloadedImagesTest)
#include "DownloadedImagesTest.moc"
