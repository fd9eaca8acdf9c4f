// SPDX-License-Identifier: GPL-3.0-or-later
// window_shots OUTPUT_DIRECTORY [ar]: pictures of the window in its main
// states, with fake disk and image tools, for docs/ and for looking at.
#include "app/AppDelegate.h"
#include "app/MainWindow.h"
#include "app/WindowsOptions.h"
#include "app/DropBox.h"
#include "core/downloads/ImageCache.h"
#include "core/words/Localization.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

#include "FakeDiskTool.h"
#include "HttpsServer.h"
#include "PublisherTrees.h"
#include "TestFiles.h"
#include "FakeImageTool.h"
#include "LiveImages.h"
#include "ScriptedWriter.h"

#include <cerrno>
#include <cstdio>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTreeWidget>
#include <QListWidget>
#include <QThread>

#include <vector>

#include <functional>

using namespace quorvel;

namespace {

void settle(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The confirmation showing now, answered with its erase button.
void eraseAndGoOn() {
  if (auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
    for (QAbstractButton* button : alert->buttons()) {
      if (alert->buttonRole(button) == QMessageBox::DestructiveRole) button->click();
    }
  }
}

void save(QWidget& window, const QString& path) {
  window.grab().save(path);
  std::printf("%s\n", qPrintable(path));
}

QByteArray stickInfo(qint64 size, const QString& media) {
  return fakes::xmlPlist(fakes::externalDiskInfo(size, media));
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool arabic = argc > 2 && QByteArray(argv[2]) == "ar";
  if (arabic) QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_shots DIR [ar]\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // Settings of its own: never a catalogue address (or anything else) the user saved.
  const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  // Pictures of an empty window where the fixtures aren't made would look like a success.
  for (const char* fixture : {"hybrid-shim.iso", "plain-grub.iso", "raspberry-pi.img"}) {
    if (!QFileInfo::exists(QStringLiteral(QUORVEL_TEST_IMAGES "/") + QLatin1String(fixture))) {
      std::fprintf(stderr, "window_shots: %s/%s is missing; run the tests once (ctest -R build_test_images) to make it\n",
                   QUORVEL_TEST_IMAGES, fixture);
      return 1;
    }
  }
  auto locations = platform::productionLocations();
  locations.translations = QUORVEL_STAGE_SHARE;
  // A cache of images downloaded earlier (sparse files of their sizes).
  QTemporaryDir cacheFolder;
  locations.cacheFolder = cacheFolder.path();
  {
    const ImageCache cache(cacheFolder.path());
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
      QString key;
      const char* name;
      qint64 size;
      int daysAgo;
    } kept[] = {
        {QString(64, u'1'), "ubuntu-24.04.1-desktop-amd64.iso", 6'114'656'256, 0},
        {QString(64, u'2'), "debian-13.1.0-amd64-netinst.iso", 783'286'272, 3},
        {QString(128, u'3'), "2024-11-19-raspios-bookworm-arm64-lite.img.xz", 455'000'000, 12},
        {ImageCache::keyForAddress(QUrl("https://example.org/Fedora-Workstation-Live-41.iso")),
         "Fedora-Workstation-Live-41.iso.part", 1'230'000'000, 1},
    };
    for (const auto& image : kept) {
      QFile file(cache.folderFor(image.key) + u'/' + QLatin1String(image.name));
      QDir().mkpath(cache.folderFor(image.key));
      if (file.open(QIODevice::WriteOnly) && file.resize(image.size))
        file.setFileTime(now.addDays(-image.daysAgo), QFileDevice::FileModificationTime);
    }
  }
  platform::installLocations(locations);
  installTranslation(QLocale(preferredLocalization()));

  fakes::FakeDiskTool disks;
  fakes::FakeImageTool images;
  disks.answer({"list", "-plist", "external", "physical"},
               fakes::xmlPlist(QVariantMap{{"AllDisksAndPartitions", QVariantList{}}}));
  // Through the delegate, so that the pictures show the menu bar too.
  app::AppDelegate delegate;
  delegate.applicationDidFinishLaunching();
  app::MainWindow& window = *delegate.mainWindow();
  const QString suffix = arabic ? "-ar" : "";
  // Before the first listing has ended: the menu says it is looking.
  settle(30);
  save(window, out + "/looking" + suffix + ".png");
  settle(800);
  save(window, out + "/idle" + suffix + ".png");

  QVariantList sticks{
      QVariantMap{{"DeviceIdentifier", "disk4"},
                  {"Partitions", QVariantList{QVariantMap{{"DeviceIdentifier", "disk4s1"}, {"VolumeName", "UNTITLED"}}}}},
      QVariantMap{{"DeviceIdentifier", "disk5"}}, QVariantMap{{"DeviceIdentifier", "disk6"}}};
  disks.answer({"list", "-plist", "external", "physical"}, fakes::xmlPlist(QVariantMap{{"AllDisksAndPartitions", sticks}}));
  disks.answer({"info", "-plist", "disk4"}, stickInfo(31'914'983'424, "Cruzer Fit"));
  disks.answer({"info", "-plist", "disk5"}, stickInfo(15'376'000'000, "Ultra USB 3.0"));
  disks.answer({"info", "-plist", "disk6"}, stickInfo(500'107'862'016, "Portable SSD T7"));
  const QString image = out + "/ubuntu-24.04.1-desktop-amd64-with-a-very-long-name-for-the-picture.iso";
  QFile::copy(QUORVEL_TEST_IMAGES "/hybrid-shim.iso", image);
  window.pickImage(QUrl::fromLocalFile(image));
  settle(3000);
  save(window, out + "/chosen" + suffix + ".png");
  // The keyboard's focus on the write button shows as its darker border.
  window.views().writeButton->setFocus(Qt::TabFocusReason);
  settle(200);
  save(window, out + "/write-focused" + suffix + ".png");
  QFile::remove(image);

  // The write flow: the confirmation with its warnings, then progress and outcomes.
  const QString plain = out + "/debian-13-netinst-arm64.iso";
  QFile::copy(QUORVEL_TEST_IMAGES "/plain-grub.iso", plain);
  window.pickImage(QUrl::fromLocalFile(plain));
  settle(3000);
  // An alert is a window of its own: its picture takes the window with it.
  const auto alertPicture = [&](const std::function<void()>& open, const QString& name,
                                const std::function<void(QDialog*)>& prepare = {}) {
    QTimer::singleShot(0, open);
    settle(800);
    auto* alert = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!alert) return;
    if (prepare) {
      prepare(alert);
      settle(300);
    }
    const QRect area = window.frameGeometry().united(alert->frameGeometry());
    QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(out + "/" + name + suffix + ".png");
    std::printf("%s\n", qPrintable(out + "/" + name + suffix + ".png"));
    alert->reject();
    settle(300);
  };
  alertPicture([&] { window.views().writeButton->click(); }, "confirm");
  QFile::remove(plain);

  // A live image that can keep files: the confirmation's option, ticked.
  QTemporaryDir liveTree;
  fakes::LiveImages::liveBootTree(liveTree.filePath("tree"));
  const QString live = fakes::LiveImages::isoOf(liveTree.filePath("tree"), "d-live 12.8.0 gn amd64",
                                                out + "/debian-live-12.8.0-amd64-gnome.iso", true);
  window.pickImage(QUrl::fromLocalFile(live));
  settle(3000);
  alertPicture([&] { window.views().writeButton->click(); }, "keep-files-confirm", [](QDialog* alert) {
    if (auto* box = alert->findChild<QCheckBox*>()) box->setChecked(true);
  });
  QFile::remove(live);

  // A compressed Raspberry Pi image with its publisher's list beside it:
  // matched, then (the list changed) not, and the alert that says so first.
  const QString pi = out + "/2024-11-19-raspios-bookworm-arm64-lite.img.xz";
  const QString sums = out + "/SHA256SUMS";
  runTool("/bin/sh", {"-c", "xz -T2 -1 -c '" QUORVEL_TEST_IMAGES "/raspberry-pi.img' > '" + pi + "' && sha256sum '" + pi +
                                "' | sed 's|  .*/|  |' > '" + sums + "'"});
  window.pickImage(QUrl::fromLocalFile(pi));
  settle(3000);
  save(window, out + "/disk-image" + suffix + ".png");
  QFile list(sums);
  if (list.open(QIODevice::WriteOnly)) list.write(QByteArray(64, 'b') + "  2024-11-19-raspios-bookworm-arm64-lite.img.xz\n");
  list.close();
  window.pickImage(QUrl::fromLocalFile(pi));
  settle(3000);
  save(window, out + "/checksum-mismatch" + suffix + ".png");
  alertPicture([&] { window.views().writeButton->click(); }, "checksum-mismatch-confirm");
  // A list of the decompressed image, which only the write can compare; then
  // a list that names the image twice with two checksums.
  if (list.open(QIODevice::WriteOnly)) list.write(QByteArray(64, 'c') + "  2024-11-19-raspios-bookworm-arm64-lite.img\n");
  list.close();
  window.pickImage(QUrl::fromLocalFile(pi));
  settle(3000);
  save(window, out + "/checksum-at-write" + suffix + ".png");
  if (list.open(QIODevice::WriteOnly))
    list.write(QByteArray(64, 'c') + "  2024-11-19-raspios-bookworm-arm64-lite.img.xz\n" + QByteArray(64, 'd') +
               "  2024-11-19-raspios-bookworm-arm64-lite.img.xz\n");
  list.close();
  window.pickImage(QUrl::fromLocalFile(pi));
  settle(3000);
  alertPicture([&] { window.views().writeButton->click(); }, "checksum-contradiction-confirm");
  QFile::remove(pi);
  QFile::remove(sums);
  // An image from a web address (the tests' own loopback server, slowed):
  // looked at while it downloads, then one the server doesn't have.
  {
    QTemporaryDir served;
    const fakes::HttpsServer server(served.path(), 3'000'000);
    QFile iso(QUORVEL_TEST_IMAGES "/hybrid-shim.iso");
    QByteArray bytes = iso.open(QIODevice::ReadOnly) ? iso.readAll() : QByteArray();
    bytes.append(QByteArray(40 * 1024 * 1024, '\0'));
    fakes::putFile(server.files() + "/debian-cd/debian-13.0.0-amd64-netinst.iso", bytes);
    fakes::putFile(server.files() + "/debian-cd/SHA256SUMS",
                   QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  debian-13.0.0-amd64-netinst.iso\n");
    platform::Locations here = platform::locations();
    here.cacheFolder = served.path() + "/cache";
    platform::installLocations(here);
    window.trustForDownloads({server.caCertificate()});
    window.pickImage(QUrl(server.base() + "plain/debian-cd/debian-13.0.0-amd64-netinst.iso"));
    settle(900);
    save(window, out + "/web-looking" + suffix + ".png");
    settle(6000);
    save(window, out + "/web-downloading" + suffix + ".png");
    window.pickImage(QUrl(server.base() + "plain/debian-cd/debian-12.0.0-amd64-netinst.iso"));
    settle(3000);
    save(window, out + "/web-missing" + suffix + ".png");
  }
  // "Choose an OS…": the bundled catalogue's entries, Debian's release
  // published on the loopback server and signed by a key made here.
  {
    QTemporaryDir served;
    const fakes::HttpsServer server(served.path());
    const fakes::SigningKey key("Debian CD signing key <debian-cd@lists.debian.org>");
    const QByteArray bytes = fakes::paddedFile(QUORVEL_TEST_IMAGES "/hybrid-shim.iso", 8 * 1024 * 1024, 5);
    fakes::putFile(server.files() + "/debian-cd/current/amd64/iso-cd/debian-13.1.0-amd64-netinst.iso", bytes);
    const QString sums = server.files() + "/debian-cd/current/amd64/iso-cd/SHA512SUMS";
    fakes::putFile(sums, QCryptographicHash::hash(bytes, QCryptographicHash::Sha512).toHex() + "  debian-13.1.0-amd64-netinst.iso\n");
    key.sign(sums, sums + ".sign", fakes::SigningKey::Form::detached);
    QJsonObject catalogue = QJsonDocument::fromJson(fakes::fileBytes(QUORVEL_STAGE_SHARE "/catalogue/catalogue.json")).object();
    QJsonArray entries;
    for (QJsonValue value : catalogue.value("entries").toArray()) {
      QJsonObject entry = value.toObject();
      // Only Debian's is served; the others aren't looked up while not selected.
      const bool debian = entry.value("id") == "debian-netinst";
      entry["recipe"] = QJsonObject{
          {"folder", debian ? server.base() + "plain/debian-cd/current/amd64/iso-cd/" : QString("https://127.0.0.1:1/")},
          {"list", "SHA512SUMS"},
          {"signature", "SHA512SUMS.sign"},
          {"proof", entry.value("recipe").toObject().value("proof").toString() == "https-list" ? "https-list" : "detached-list"},
          {"image", "^debian-([0-9][0-9.]*)-amd64-netinst\\.iso$"},
          {"keys", QJsonArray{QJsonObject{{"file", "debian.gpg"}, {"fingerprints", QJsonArray{key.fingerprint()}}}}}};
      if (entry.value("recipe").toObject().value("proof") == "https-list") {
        QJsonObject recipe = entry.value("recipe").toObject();
        recipe.remove("keys");
        recipe.remove("signature");
        entry["recipe"] = recipe;
      }
      entries.append(entry);
    }
    catalogue["entries"] = entries;
    // Raspberry Pi's list, as the loopback server gives it: nothing here reaches past this machine.
    QJsonArray images;
    for (const char* name : {"Raspberry Pi OS (64-bit)", "Raspberry Pi OS Lite (64-bit)"}) {
      images.append(QJsonObject{{"name", name},
                                {"description", "A port of Debian Trixie with the Raspberry Pi Desktop"},
                                {"url", server.base() + "plain/pi/2026-11-24-raspios-trixie-arm64.img.xz"},
                                {"extract_size", 6144655360.0},
                                {"extract_sha256", QString(64, u'a')},
                                {"image_download_sha256", QString(64, u'b')},
                                {"release_date", "2026-11-24"},
                                {"devices", QJsonArray{"pi5-64bit", "pi4-64bit"}}});
    }
    fakes::putFile(server.files() + "/pi/os_list_imagingutility_v4.json", QJsonDocument(QJsonObject{{"os_list", images}}).toJson());
    catalogue["lists"] = QJsonArray{
        QJsonObject{{"group", "raspberrypi"}, {"address", server.base() + "plain/pi/os_list_imagingutility_v4.json"}}};
    fakes::putFile(served.path() + "/catalogue/catalogue.json", QJsonDocument(catalogue).toJson());
    fakes::putFile(served.path() + "/catalogue/keys/debian.gpg", fakes::fileBytes(key.keyring()));
    platform::Locations here = platform::locations();
    const platform::Locations before = here;
    here.catalogue = served.path() + "/catalogue";
    here.cacheFolder = served.path() + "/cache";
    platform::installLocations(here);
    window.trustForDownloads({server.caCertificate()});
    alertPicture([&] { window.osAction()->trigger(); }, "choose-an-os", [](QDialog* chooser) {
      auto* list = chooser->findChild<QListWidget*>();
      for (int row = 0; list && row < list->count(); ++row)
        if (list->item(row)->text().startsWith("Debian\n")) list->setCurrentRow(row);
      settle(3000);
    });
    platform::installLocations(before);
  }
  // Making the stick a normal one again, and testing it: their confirmations.
  alertPicture([&] { window.restoreAction()->trigger(); }, "restore-confirm");
  alertPicture([&] { window.testAction()->trigger(); }, "test-confirm");
  alertPicture([&] { window.downloadsAction()->trigger(); }, "downloaded-images", [](QDialog* dialog) {
    if (auto* list = dialog->findChild<QTreeWidget*>()) list->setCurrentItem(list->topLevelItem(1));
  });
  // A Windows 11 installer's options step: what Setup can be told to answer.
  alertPicture([&] { askWindowsOptions(&window, {.setupImage = 2, .arch = WindowsSetup::Arch::amd64, .build = 22631}, {}); },
               "windows-options");
  // A local account's name Setup would refuse, said before anything is erased.
  alertPicture([&] { askWindowsOptions(&window, {.setupImage = 2, .arch = WindowsSetup::Arch::amd64, .build = 22631}, {}); },
               "windows-options-name", [](QDialog* options) {
                 for (QCheckBox* box : options->findChildren<QCheckBox*>())
                   if (box->text() == L("Allow a local account without a Microsoft account or network")) box->setChecked(true);
                 if (QLineEdit* name = options->findChildren<QLineEdit*>().value(0)) name->setText(QStringLiteral("Administrator"));
                 for (QPushButton* button : options->findChildren<QPushButton*>())
                   if (button->text() == L("Continue")) button->click();
               });
  // A write that lasts as long as the pictures take; each picture then shows
  // its events with the times a real write would have taken to reach them.
  std::shared_ptr<fakes::ScriptedWriter> writer;
  window.useWriters(fakes::eachStick([&writer](const WritePlan&) { return writer = std::make_shared<fakes::ScriptedWriter>(); }));
  const auto writeState = [&](const QList<std::pair<JobEvent, double>>& events, const QString& name) {
    if (!window.isBusy()) {
      window.pickImage(QUrl::fromLocalFile(QUORVEL_TEST_IMAGES "/hybrid-shim.iso"));
      settle(1000);
      QTimer::singleShot(0, [&] { window.views().writeButton->click(); });
      settle(500);
      eraseAndGoOn();
      settle(300);
    }
    for (const auto& [event, seconds] : events) window.showJobEvent(event, seconds);
    // Shown an outcome, the window is idle again: the job may end too.
    if (!window.isBusy() && writer) writer->end(JobEvent::finished());
    settle(300);
    save(window, out + "/" + name + suffix + ".png");
  };
  const qint64 total = 6'200'000'000;
  writeState({{JobEvent::progress(JobPhase::write, 2'480'000'000, total), 62}}, "writing");
  writeState({{JobEvent::progress(JobPhase::verify, 4'030'000'000, total), 20}}, "checking");
  writeState({{JobEvent::progress(JobPhase::verify, total, total), 60}, {JobEvent::finished(), 60}}, "done");
  writeState({{JobEvent::progress(JobPhase::write, 1'200'000'000, total), 30},
              {JobEvent::failed(JobFailure{.kind = JobFailure::Kind::writeFailed, .offset = 1144LL * 1024 * 1024, .error = EIO}),
               30}},
             "failed");

  // Several sticks at once: the list to tick, the one confirmation, a row a stick.
  std::vector<std::shared_ptr<fakes::ScriptedWriter>> several;
  window.useWriters(fakes::eachStick([&several](const WritePlan&) {
    auto writer = std::make_shared<fakes::ScriptedWriter>([](const StickJob::Send& send, const std::function<bool()>&) {
      send(JobEvent::progress(JobPhase::write, 0, 6'200'000'000));
      QThread::msleep(2000);
      send(JobEvent::progress(JobPhase::write, 70'000'000, 6'200'000'000));
      QThread::msleep(4000);
      return JobEvent::finished();
    });
    several.push_back(writer);
    return writer;
  }));
  window.pickImage(QUrl::fromLocalFile(QUORVEL_TEST_IMAGES "/hybrid-shim.iso"));
  settle(1500);
  window.views().several->click();
  for (int index = 0; index < window.views().diskList->count(); ++index)
    window.views().diskList->item(index)->setCheckState(Qt::Checked);
  settle(300);
  save(window, out + "/several-list" + suffix + ".png");
  alertPicture([&] { window.views().writeButton->click(); }, "several-confirm");
  QTimer::singleShot(0, [&] { window.views().writeButton->click(); });
  settle(500);
  eraseAndGoOn();
  settle(2600);
  save(window, out + "/several-writing" + suffix + ".png");
  settle(4500);
  save(window, out + "/several-done" + suffix + ".png");
  window.views().several->click();

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/debian.iso")});
  auto* dropBox = window.views().dropBox;
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(dropBox, &enter);
  settle(200);
  save(window, out + "/drop-highlight" + suffix + ".png");
  return 0;
}
