// SPDX-License-Identifier: GPL-3.0-or-later
// "Choose an OS…" on a test catalogue whose entries the tests' loopback
// HTTPS server publishes, signed by a key made here: the entries under their
// groups, the search, the keyboard, a release that can't be found; then an
// entry chosen in the window and written onto a loop stick, and chosen
// again from the cache. And the Preferences' catalogue address.
#include "app/ElidedLabel.h"
#include "app/MainWindow.h"
#include "app/OsChooser.h"
#include "app/Preferences.h"
#include "core/catalogue/CatalogueSettings.h"
#include "core/words/CatalogueWords.h"
#include "core/words/DownloadWords.h"
#include "core/words/Localization.h"
#include "WindowDriver.h"

#include "FakeDiskTool.h"
#include "HttpsServer.h"
#include "LoopStick.h"
#include "PublisherTrees.h"
#include "ScopedLocations.h"
#include "TestFiles.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::app;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A catalogue entry as the file has it; `folder` under the server, "" for none.
QString entryJson(const QString& id, const QString& group, const QString& name, const QString& description, const QString& folder,
                  const QString& fingerprint) {
  return QString(R"({"id": "%1", "group": "%2", "name": "%3", "description": "%4", "architectures": ["amd64"],
      "source": "the tests' own",
      "recipe": {"folder": "%5", "list": "SHA512SUMS", "signature": "SHA512SUMS.sign", "proof": "detached-list",
                 "image": "^debian-([0-9][0-9.]*)-amd64-netinst\\.iso$",
                 "keys": [{"file": "test-cd.gpg", "fingerprints": ["%6"]}]}})")
      .arg(id, group, name, description, folder, fingerprint);
}

// Debian's release folder on the tests' server (an older image beside the
// current one, the list signed by the publisher's key), and a catalogue of
// three groups naming it, a folder the server hasn't, and one nothing serves.
class Published {
public:
  Published() {
    if (!server.listening() || !key.made()) return;
    image = fakes::paddedFile(QUORVEL_TEST_IMAGES "/hybrid-shim.iso", 24 * MiB, 11);
    const QByteArray older = fakes::paddedFile(QUORVEL_TEST_IMAGES "/hybrid-shim.iso", 4 * MiB, 7);
    fakes::putFile(server.files() + "/debian-cd/current/debian-12.9.0-amd64-netinst.iso", older);
    fakes::putFile(server.files() + "/debian-cd/current/debian-12.10.0-amd64-netinst.iso", image);
    const QString list = server.files() + "/debian-cd/current/SHA512SUMS";
    fakes::putFile(list, QCryptographicHash::hash(older, QCryptographicHash::Sha512).toHex() + "  debian-12.9.0-amd64-netinst.iso\n" +
                             QCryptographicHash::hash(image, QCryptographicHash::Sha512).toHex() +
                             "  debian-12.10.0-amd64-netinst.iso\n");
    if (!key.sign(list, list + ".sign", fakes::SigningKey::Form::armored)) return;
    const QString base = server.base();
    const QString fingerprint = key.fingerprint();
    fakes::putFile(home.filePath("catalogue/keys/test-cd.gpg"), fakes::fileBytes(key.keyring()));
    const QStringList entries{
        entryJson("debian-netinst", "server", "Debian", "The network installer", base + "plain/debian-cd/current/", fingerprint),
        entryJson("gone-server", "server", "Gone Server", "A folder the server has lost", base + "missing/debian-cd/current/",
                  fingerprint),
        entryJson("mint-cinnamon", "desktop", "Linux Mint Cinnamon", "With the Cinnamon desktop",
                  "https://127.0.0.1:1/mint/", fingerprint),
        entryJson("memtest", "tools", "Memtest86+", "Tests the computer's memory", "https://127.0.0.1:1/memtest/", fingerprint)};
    fakes::putFile(home.filePath("catalogue/catalogue.json"),
                   QString(R"({"format": 1, "date": "2027-01-03",
      "groups": [{"id": "desktop", "name": "Desktop Linux"}, {"id": "server", "name": "Servers"}, {"id": "tools", "name": "Tools"}],
      "entries": [%1]})")
                       .arg(entries.join(", "))
                       .toUtf8());
    ready = true;
  }
  QString catalogueFolder() const { return home.filePath("catalogue"); }
  // The GETs of the current image so far.
  int imageGets() const {
    return int(server.requests().filter(QRegularExpression("^/plain/debian-cd/current/debian-12.10.0-amd64-netinst.iso ")).size());
  }

  QTemporaryDir served;
  fakes::HttpsServer server{served.path(), 12'000'000};
  const fakes::SigningKey key{"Publisher CD signing key <cd@example.org>"};
  QTemporaryDir home;
  QByteArray image;
  bool ready = false;
};

QStringList shownTexts(const QListWidget* list) {
  QStringList texts;
  for (int row = 0; row < list->count(); ++row)
    if (!list->item(row)->isHidden()) texts << list->item(row)->text();
  return texts;
}

// The selected entry's id; empty where none is.
QString selectedId(const OsChooser& chooser) { return chooser.selectedEntry() ? chooser.selectedEntry()->id : QString(); }

// The chooser's details once its look-up of the selected entry has ended.
QString settledDetails(const OsChooser& chooser, int answered) {
  (void)QTest::qWaitFor([&] { return chooser.lookupsAnswered() > answered; }, 30'000);
  return chooser.views().details->text();
}

}  // namespace

class OsChooserTest : public QObject {
  Q_OBJECT

  QTemporaryDir settingsHome;
  std::unique_ptr<fakes::FakeDiskTool> disks;

private slots:
  void initTestCase() {
    // The tests' own settings file, never the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void init() {
    disks = std::make_unique<fakes::FakeDiskTool>();
    disks->answer({"list", "-plist", "external", "physical"}, fakes::xmlPlist(QVariantMap{{"AllDisksAndPartitions", QVariantList{}}}));
  }
  void cleanup() { disks.reset(); }

  // The groups in the catalogue's order, each entry under its own with its
  // description; the headings are passed over by the arrows; the search
  // filters by name, description and id as typed, headings with their entries.
  void entriesUnderTheirGroupsAndTheSearch() {
    Published published;
    QVERIFY(published.ready);
    const fakes::ScopedLocations here([&](platform::Locations& locations) { locations.catalogue = published.catalogueFolder(); });
    const QList<ShownCatalogue> catalogues = loadCatalogues();
    QCOMPARE(catalogues.size(), 1);
    QVERIFY(catalogues.first().catalogue);
    int chosen = 0;
    OsChooser chooser(catalogues, {published.server.caCertificate()}, [&](const CatalogueEntry&, const ResolvedEntry&) { ++chosen; });
    chooser.show();
    const auto views = chooser.views();
    QCOMPARE(views.dated->text(), "Catalogue of January 3, 2027");
    QCOMPARE(shownTexts(views.list),
             (QStringList{"Desktop Linux", "Linux Mint Cinnamon\nWith the Cinnamon desktop", "Servers", "Debian\nThe network installer",
                          "Gone Server\nA folder the server has lost", "Tools", "Memtest86+\nTests the computer's memory"}));
    QVERIFY(!(views.list->item(0)->flags() & Qt::ItemIsSelectable));
    // Opened, nothing is selected, so no publisher is asked anything.
    QVERIFY(!chooser.selectedEntry());
    QVERIFY(!views.choose->isEnabled());
    QTest::qWait(500);
    QCOMPARE(published.server.requests(), QStringList());
    QCOMPARE(chooser.focusWidget(), views.search);
    // Down from the search moves in the list: to the first entry, not its heading; then over the next heading.
    QTest::keyClick(views.search, Qt::Key_Down);
    QCOMPARE(selectedId(chooser), "mint-cinnamon");
    QTest::keyClick(views.search, Qt::Key_Down);
    QCOMPARE(selectedId(chooser), "debian-netinst");
    QTest::keyClick(views.search, Qt::Key_Up);
    QCOMPARE(selectedId(chooser), "mint-cinnamon");

    const struct {
      const char* typed;
      QStringList shown;
    } searches[] = {
        {"mint", {"Desktop Linux", "Linux Mint Cinnamon\nWith the Cinnamon desktop"}},
        {"NETWORK", {"Servers", "Debian\nThe network installer"}},                    // a description, whatever the case
        {"memtest", {"Tools", "Memtest86+\nTests the computer's memory"}},          // an id
        {"server", {"Servers", "Gone Server\nA folder the server has lost"}},      // a name and a description
        {"nothing like it", {}},
    };
    for (const auto& search : searches) {
      views.search->clear();
      QTest::keyClicks(views.search, search.typed);
      QCOMPARE(shownTexts(views.list), search.shown);
      if (search.shown.isEmpty()) {
        QVERIFY(!chooser.selectedEntry());
        QVERIFY(!views.choose->isEnabled());
        QCOMPARE(views.details->text(), "No system in the catalogue matches this search.");
      } else {
        QVERIFY(views.choose->isEnabled());
        QVERIFY(views.list->currentItem() && search.shown.contains(views.list->currentItem()->text()));  // the selection follows what is shown
      }
    }
    // Typing in the list goes to the search.
    views.search->clear();
    views.list->setFocus();
    QTest::keyClicks(views.list, "deb");
    QCOMPARE(views.search->text(), "deb");
    QCOMPARE(chooser.focusWidget(), views.search);
    QCOMPARE(selectedId(chooser), "debian-netinst");
    // Every control is named for a screen reader.
    for (QWidget* control : {static_cast<QWidget*>(views.search), static_cast<QWidget*>(views.list),
                             static_cast<QWidget*>(views.choose), static_cast<QWidget*>(views.cancel)})
      QVERIFY2(!control->accessibleName().isEmpty() || !qobject_cast<QPushButton*>(control)->text().isEmpty(),
               control->metaObject()->className());
    QCOMPARE(views.search->accessibleName(), "Search");
    QCOMPARE(views.list->accessibleName(), "Operating systems");
    QCOMPARE(chosen, 0);
  }

  // The selected entry's release is looked up as it is selected; Enter
  // chooses it, Escape closes without choosing.
  void theKeyboardChoosesAndCloses() {
    Published published;
    QVERIFY(published.ready);
    const fakes::ScopedLocations here([&](platform::Locations& locations) { locations.catalogue = published.catalogueFolder(); });
    QList<std::pair<QString, ResolvedEntry>> chosen;
    const auto chooser = std::make_unique<OsChooser>(loadCatalogues(), QStringList{published.server.caCertificate()},
                                                     [&](const CatalogueEntry& entry, const ResolvedEntry& release) {
                                                       chosen.append({entry.id, release});
                                                     });
    chooser->show();
    const auto views = chooser->views();
    const int answered = chooser->lookupsAnswered();
    QTest::keyClicks(views.search, "debian");
    QCOMPARE(views.name->text(), "Debian");
    QCOMPARE(settledDetails(*chooser, answered),
             "The network installer\n\nVersion 12.10.0, as of January 3, 2027\n\nFrom 127.0.0.1\n\n25.2 MB to download\n\n"
             "Signed by its publisher");
    QTest::keyClick(views.search, Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first, "debian-netinst");
    QCOMPARE(chosen.first().second.version, "12.10.0");
    QCOMPARE(chosen.first().second.image, QUrl(published.server.base() + "plain/debian-cd/current/debian-12.10.0-amd64-netinst.iso"));
    QVERIFY(chosen.first().second.list && chosen.first().second.list->signature.kind == SignatureVerdict::Kind::good);
    QCOMPARE(chooser->result(), int(QDialog::Accepted));

    OsChooser again(loadCatalogues(), {published.server.caCertificate()},
                    [&](const CatalogueEntry& entry, const ResolvedEntry& release) { chosen.append({entry.id, release}); });
    again.show();
    QVERIFY(again.isVisible());
    QTest::keyClick(again.views().search, Qt::Key_Escape);
    QVERIFY(!again.isVisible());
    QCOMPARE(again.result(), int(QDialog::Rejected));
    QCOMPARE(chosen.size(), 1);
  }

  // A release that can't be found: its words on the entry, nothing chosen,
  // the dialog still open; choosing it again tries again.
  void aReleaseNotFoundIsSaidOnItsEntry_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("words");
    QTest::newRow("the list is gone") << "gone" << describe(ResolveFailure{.kind = ResolveFailure::Kind::noList});
    QTest::newRow("offline") << "mint"
                             << describe(ResolveFailure{.kind = ResolveFailure::Kind::network,
                                                        .download = DownloadFailure{.kind = DownloadFailure::Kind::unreachable,
                                                                                    .detail = "Connection refused"}});
  }
  void aReleaseNotFoundIsSaidOnItsEntry() {
    QFETCH(QString, search);
    QFETCH(QString, words);
    Published published;
    QVERIFY(published.ready);
    const fakes::ScopedLocations here([&](platform::Locations& locations) { locations.catalogue = published.catalogueFolder(); });
    int chosen = 0;
    OsChooser chooser(loadCatalogues(), {published.server.caCertificate()}, [&](const CatalogueEntry&, const ResolvedEntry&) { ++chosen; });
    chooser.show();
    const auto views = chooser.views();
    QTest::keyClicks(views.search, search);
    const int answered = chooser.lookupsAnswered();
    QTest::keyClick(views.search, Qt::Key_Return);
    QVERIFY2(settledDetails(chooser, answered).contains(words), qPrintable(views.details->text()));
    QCOMPARE(chosen, 0);
    QVERIFY(chooser.isVisible());
    QTest::keyClick(views.search, Qt::Key_Return);
    QVERIFY(settledDetails(chooser, answered + 1).contains(words));
    QCOMPARE(chosen, 0);
    QVERIFY(chooser.isVisible());
  }

  // A catalogue file that can't be read is said so, plainly, in the dialog.
  void anUnreadableCatalogueIsSaid() {
    QTemporaryDir folder;
    fakes::putFile(folder.filePath("catalogue.json"), "{\"format\": 1, \"entries\": [");
    const fakes::ScopedLocations here([&](platform::Locations& locations) { locations.catalogue = folder.path(); });
    const QList<ShownCatalogue> catalogues = loadCatalogues();
    QCOMPARE(catalogues.size(), 1);
    QVERIFY(!catalogues.first().catalogue);
    OsChooser chooser(catalogues, {}, {});
    QCOMPARE(chooser.views().dated->text(), "Quorvel's catalogue of systems can't be read. Reinstall Quorvel.");
    QCOMPARE(chooser.views().list->count(), 0);
    QVERIFY(!chooser.views().choose->isEnabled());
  }

  // What needs the network comes behind the dialog: Raspberry Pi's list the
  // catalogue names, shown in its group, and the user's own catalogue (here
  // Fedora's releases.json); a list that can't be fetched is said, the rest
  // still shown, and the selection stays where it was.
  void otherListsAndCataloguesJoinAsTheyCome() {
    Published published;
    QVERIFY(published.ready);
    const QString base = published.server.base() + "plain/";
    const QByteArray a(64, 'a'), b(64, 'b');
    fakes::putFile(published.server.files() + "/pi/os_list.json",
                   QString(R"({"os_list": [{"name": "Raspberry Pi OS Lite", "description": "No desktop",
                     "url": "%1pi/raspios-lite.img.xz", "extract_size": 2000000, "extract_sha256": "%2",
                     "image_download_sha256": "%3", "release_date": "2026-11-24", "devices": ["pi5-64bit"]}]})")
                       .arg(base, a, b).toUtf8());
    fakes::putFile(published.server.files() + "/fedora/releases.json",
                   QString(R"([{"version": "43", "arch": "x86_64", "variant": "Workstation", "subvariant": "Workstation",
                     "link": "%1fedora/Fedora-Workstation-Live-43-1.6.x86_64.iso", "sha256": "%2", "size": "2742190080"}])")
                       .arg(base, a).toUtf8());
    const QString file = published.catalogueFolder() + "/catalogue.json";
    QJsonObject catalogue = QJsonDocument::fromJson(fakes::fileBytes(file)).object();
    catalogue.insert("lists", QJsonArray{QJsonObject{{"group", "tools"}, {"address", base + "pi/os_list.json"}},
                                         QJsonObject{{"group", "tools"}, {"address", "https://127.0.0.1:1/gone.json"}}});
    fakes::putFile(file, QJsonDocument(catalogue).toJson());
    const fakes::ScopedLocations here([&](platform::Locations& locations) { locations.catalogue = published.catalogueFolder(); });
    OsChooser chooser(loadCatalogues(), {published.server.caCertificate()}, {});
    QTest::keyClicks(chooser.views().search, "memtest");
    QCOMPARE(selectedId(chooser), "memtest");
    chooser.fetchOthers(QUrl(base + "fedora/releases.json"));
    QTRY_VERIFY_WITH_TIMEOUT(chooser.othersAnswered() == 1, 30'000);
    QCOMPARE(selectedId(chooser), "memtest");
    const QString dated = chooser.views().dated->text();
    QVERIFY2(dated.contains("The list at 127.0.0.1 can't be read now: Quorvel couldn't reach the server"), qPrintable(dated));
    QVERIFY2(dated.contains("The catalogue at 127.0.0.1"), qPrintable(dated));
    chooser.views().search->clear();
    const QStringList texts = shownTexts(chooser.views().list);
    QVERIFY2(texts.contains("Raspberry Pi OS Lite\nNo desktop"), qPrintable(texts.join('|')));
    QVERIFY2(texts.contains("Fedora Workstation\nFedora-Workstation-Live-43-1.6.x86_64.iso"), qPrintable(texts.join('|')));
    // Its list's own words: released that day, vouched for by the list, not by a signature.
    QTest::keyClicks(chooser.views().search, "Lite");
    QCOMPARE(selectedId(chooser), "raspberry-pi-os-lite");
    QTRY_VERIFY_WITH_TIMEOUT(chooser.views().details->text().contains("Released November 24, 2026"), 10'000);
    const QString details = chooser.views().details->text();
    QVERIFY2(details.contains("Checked against the list 127.0.0.1 publishes"), qPrintable(details));
  }

  // The whole way: File > Choose an OS… in the window, an entry chosen, its
  // release written while it downloads onto a loop stick and checked
  // against its publisher's signed list; then chosen again, from the cache.
  void anEntryChosenInTheWindowIsWritten() {
    Published published;
    QVERIFY(published.ready);
    fakes::LoopStick stick(64 * MiB);
    QVERIFY(stick.isValid());
    QTemporaryDir cache;
    const fakes::ScopedLocations here([&](platform::Locations& locations) {
      locations.catalogue = published.catalogueFolder();
      locations.cacheFolder = cache.path();
    });
    MainWindow window;
    window.trustForDownloads({published.server.caCertificate()});
    window.show();
    const auto views = window.views();
    QTRY_VERIFY_WITH_TIMEOUT(window.selectedDisk(), 10'000);
    const QString done = QString::fromUtf8("✓ Done! The USB stick was written and checked; it matches SHA512SUMS (signed by ") +
                         published.key.signer() + QString::fromUtf8("). It has been ejected — you can unplug it.");
    for (int round = 0; round < 2; ++round) {
      window.osAction()->trigger();
      OsChooser* chooser = nullptr;
      QTRY_VERIFY((chooser = dynamic_cast<OsChooser*>(QApplication::activeModalWidget())));
      QTest::keyClicks(chooser->views().search, "debian");
      QTest::keyClick(chooser->views().search, Qt::Key_Return);  // chosen once its release is found
      // Gone once the release is picked, which greys the write until it is looked at.
      QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30'000);
      QCOMPARE(views.imageTitle->fullText(), "Debian 12.10.0");
      QTRY_VERIFY_WITH_TIMEOUT(views.writeButton->isEnabled(), 30'000);
      // The confirmation names the release, and its file as the server does (not the download's .part).
      QTest::mouseClick(views.writeButton, Qt::LeftButton);
      QMessageBox* confirmation = driver::shownAlert();
      QVERIFY(confirmation);
      QVERIFY2(confirmation->informativeText().startsWith(
                   "Debian 12.10.0, from Quorvel's catalogue.\n\nEverything on this disk will be deleted and replaced with "
                   "debian-12.10.0-amd64-netinst.iso. This can't be undone."),
               qPrintable(confirmation->informativeText()));
      QPushButton* erase = driver::button(confirmation, L("Erase and Write"));
      QVERIFY(erase);
      QTest::mouseClick(erase, Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(window.isBusy(), 5000);
      QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), 120'000);
      QCOMPARE(views.status->text(), done);
      QVERIFY(stick.contents(published.image.size()) == published.image);
      QCOMPARE(published.imageGets(), 1);  // the second time, from the cache
    }
  }

  // Arch's shape from the window: the image signed itself, checked as it
  // downloads beside the write, and the end names who signed it.
  void anImageSignedItselfIsCheckedFromTheWindow() {
    QTemporaryDir served;
    fakes::HttpsServer server{served.path(), 12'000'000};
    const fakes::SigningKey key{"Arch Test Master Key <master@example.org>"};
    QVERIFY(server.listening() && key.made());
    const QByteArray image = fakes::paddedFile(QUORVEL_TEST_IMAGES "/hybrid-shim.iso", 24 * MiB, 13);
    QVERIFY(fakes::writeArchLikeRelease(server.files(), "arch", image, image, key));
    QTemporaryDir home;
    fakes::putFile(home.filePath("catalogue/keys/arch-test.gpg"), fakes::fileBytes(key.keyring()));
    fakes::putFile(home.filePath("catalogue/catalogue.json"), fakes::archLikeCatalogue(server.base(), "arch", key.fingerprint()));
    fakes::LoopStick stick(64 * MiB);
    QVERIFY(stick.isValid());
    QTemporaryDir cache;
    const fakes::ScopedLocations here([&](platform::Locations& locations) {
      locations.catalogue = home.filePath("catalogue");
      locations.cacheFolder = cache.path();
    });
    MainWindow window;
    window.trustForDownloads({server.caCertificate()});
    window.show();
    const auto views = window.views();
    QTRY_VERIFY_WITH_TIMEOUT(window.selectedDisk(), 10'000);
    window.osAction()->trigger();
    OsChooser* chooser = nullptr;
    QTRY_VERIFY((chooser = dynamic_cast<OsChooser*>(QApplication::activeModalWidget())));
    QTest::keyClicks(chooser->views().search, "arch");
    QTest::keyClick(chooser->views().search, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30'000);
    QCOMPARE(views.imageTitle->fullText(), "Arch Linux 2027.01.01");
    QTRY_VERIFY_WITH_TIMEOUT(views.writeButton->isEnabled(), 30'000);
    QTest::mouseClick(views.writeButton, Qt::LeftButton);
    QMessageBox* confirmation = driver::shownAlert();
    QVERIFY(confirmation);
    QPushButton* erase = driver::button(confirmation, L("Erase and Write"));
    QVERIFY(erase);
    QTest::mouseClick(erase, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window.isBusy(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), 120'000);
    QCOMPARE(views.status->text(), QString::fromUtf8("✓ Done! The USB stick was written and checked; its image is signed by ") +
                                       key.signer() + QString::fromUtf8(". It has been ejected — you can unplug it."));
    QVERIFY(stick.contents(image.size()) == image);
  }

  // Only an https address is saved, under catalogue/address; anything else
  // is refused with the reason and leaves the setting as it was.
  void preferencesTakeOnlyAnHttpsAddress_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");  // empty: saved
    const QString insecure = "Quorvel takes a catalogue only from an address that starts with https://, so that nobody can change it on "
                             "the way.";
    QTest::newRow("https") << "https://example.org/catalogue.json" << QString();
    QTest::newRow("http") << "http://example.org/catalogue.json" << insecure;
    QTest::newRow("ftp") << "ftp://example.org/catalogue.json" << insecure;
    QTest::newRow("no address") << "example.org catalogue" << "This isn't a web address.";
    QTest::newRow("a local file") << "file:///etc/catalogue.json" << "This isn't a web address.";
    QTest::newRow("empty") << "" << QString();
  }
  void preferencesTakeOnlyAnHttpsAddress() {
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    const QUrl before("https://before.example.org/list.json");
    QVERIFY(saveCatalogueAddress(before));
    Preferences preferences;
    preferences.show();
    const auto views = preferences.views();
    QCOMPARE(views.address->text(), before.toString());
    QCOMPARE(views.address->accessibleName(), "Catalogue address");
    views.address->clear();
    QTest::keyClicks(views.address, typed);
    QTest::keyClick(views.address, Qt::Key_Return);
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Quorvel", "Quorvel");
    if (refusal.isEmpty()) {
      QVERIFY(!preferences.isVisible());
      QCOMPARE(savedCatalogueAddress(), QUrl(typed));
      QCOMPARE(settings.value("catalogue/address").toString(), typed);
    } else {
      QVERIFY(preferences.isVisible());
      QVERIFY(views.problem->isVisible());
      QCOMPARE(views.problem->text(), refusal);
      QCOMPARE(savedCatalogueAddress(), before);
      QCOMPARE(settings.value("catalogue/address").toString(), before.toString());
    }
  }
};

QTEST_MAIN(OsChooserTest)
#include "OsChooserTest.moc"
