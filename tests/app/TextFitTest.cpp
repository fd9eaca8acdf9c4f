// SPDX-License-Identifier: GPL-3.0-or-later
// Every label, check box and button of the window shows its whole text in
// the language the test runs in (QUORVEL_TEST_LANGUAGE: en, de or ar), with
// the longest texts that language has and long disk names, at the scale the
// environment sets; and the window fits the screen.
#include "app/ElidedLabel.h"
#include "app/MainWindow.h"
#include "app/SourceCheck.h"
#include "core/words/Localization.h"
#include "platform/Locations.h"

#include "FakeDiskTool.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

using namespace quorvel;

namespace {

constexpr qint64 GB = 1'000'000'000;
const QString language = qEnvironmentVariable("QUORVEL_TEST_LANGUAGE", QStringLiteral("en"));

// Every text of this language, as its table holds it (English: the keys).
QStringList texts() {
  QFile table(QStringLiteral(QUORVEL_SOURCE_DIR "/translations/quorvel_%1.ts").arg(language == "en" ? "de" : language));
  if (!table.open(QIODevice::ReadOnly)) return {};
  const QString xml = QString::fromUtf8(table.readAll());
  static const QRegularExpression element(language == "en" ? "<source>(.*?)</source>" : "<(?:translation|numerusform)>(.*?)</",
                                          QRegularExpression::DotMatchesEverythingOption);
  QStringList found;
  for (const auto& match : element.globalMatch(xml)) {
    QString text = match.captured(1);
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'").replace("&amp;", "&");
    // The command line's texts (its help, its errors) never show in the window.
    if (text.contains('<') || text.contains("quorvel-cli") || text.contains("--")) continue;
    found.append(fill(text, {"Kingston DataTraveler Exodia Onyx", "1"}));
  }
  return found;
}

// What of the window's text doesn't show: its name, or nothing.
QStringList clipped(const app::MainWindow& window) {
  QStringList cut;
  QWidget* content = window.views().titleLabel->parentWidget();  // inside a scroll area when scrolled
  for (QWidget* widget : content->findChildren<QWidget*>()) {
    // A label that elides shows what fits by design; one that wraps must show all.
    if (auto* elided = dynamic_cast<app::ElidedLabel*>(widget); !widget->isVisibleTo(content) || (elided && !elided->wraps()))
      continue;
    const QRect place(widget->mapTo(content, QPoint()), widget->size());
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
      const int needed = label->wordWrap() ? label->heightForWidth(label->contentsRect().width())
                                           : label->fontMetrics().height();
      const int width = label->fontMetrics().horizontalAdvance(label->text());
      if (needed > label->contentsRect().height() || (!label->wordWrap() && width > label->contentsRect().width()) ||
          !content->rect().contains(place))
        cut.append(label->text());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty()) {
      if (button->sizeHint().width() > button->width() || !content->rect().contains(place)) cut.append(button->text());
    }
  }
  return cut;
}

void settle(app::MainWindow& window) {
  window.views().titleLabel->parentWidget()->layout()->activate();
  QApplication::processEvents();
}

}  // namespace

class TextFitTest : public QObject {
  Q_OBJECT

private slots:
  void everyTextShowsWhole() {
    fakes::FakeDiskTool disks;
    const QVariantMap stick = fakes::externalDiskInfo(64 * GB, "Kingston DataTraveler Exodia Onyx USB 3.2 Gen 1");
    const QVariantMap big = fakes::externalDiskInfo(2000 * GB, "Western Digital Elements Desktop");
    disks.answer({"info", "-plist", "disk4"}, fakes::xmlPlist(stick));
    disks.answer({"info", "-plist", "disk5"}, fakes::xmlPlist(big));
    disks.answer({"list", "-plist", "external", "physical"},
                 fakes::xmlPlist(QVariantMap{{"AllDisksAndPartitions",
                                              QVariantList{QVariantMap{{"DeviceIdentifier", "disk4"}},
                                                           QVariantMap{{"DeviceIdentifier", "disk5"}}}}}));
    app::MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto views = window.views();
    settle(window);
    QCOMPARE(clipped(window).join(" | "), QString());
    // The note on a hidden big drive, then on none.
    QTRY_VERIFY_WITH_TIMEOUT(views.diskPopup->isEnabled(), 10'000);
    settle(window);
    QCOMPARE(clipped(window).join(" | "), QString());
    views.showBig->click();
    QTRY_COMPARE_WITH_TIMEOUT(views.diskPopup->count(), 2, 10'000);
    settle(window);
    QCOMPARE(clipped(window).join(" | "), QString());

    // The longest text of the language as the status, where any can go.
    QString longest;
    for (const QString& text : texts())
      if (views.status->fontMetrics().horizontalAdvance(text) > views.status->fontMetrics().horizontalAdvance(longest)) longest = text;
    QVERIFY(!longest.isEmpty());
    // A refusal shows its words as they are.
    window.showJobEvent(JobEvent::failed(JobFailure::of(JobFailure::Kind::refused, longest)), 0);
    settle(window);
    QCOMPARE(clipped(window).join(" | "), QString());

    // The longest detail and checksum lines are read whole: they wrap.
    const auto widest = [&](const QStringList& candidates) {
      QString found;
      for (const QString& text : candidates)
        if (views.imageChecksum->fontMetrics().horizontalAdvance(text) > views.imageChecksum->fontMetrics().horizontalAdvance(found))
          found = text;
      return found;
    };
    using Kind = SignatureVerdict::Kind;
    using Match = PublisherVerdict::Match;
    QStringList verdicts;
    for (const Match match : {Match::matches, Match::differs, Match::contradictory, Match::atWrite})
      for (const Kind signature : {Kind::good, Kind::expiredKey, Kind::unknownKey, Kind::bad, Kind::unchecked})
        verdicts << publisherText({"SHA256SUMS.gpg", match, {signature, "Debian CD signing key <debian-cd@lists.debian.org>"}});
    QStringList details;
    const QUrl url = QUrl::fromLocalFile("/tmp/2024-11-19-raspios-bookworm-arm64-lite.img.bz2");
    for (const Compression compression : {Compression::bzip2, Compression::zstd})
      details << app::detailText(ImageInfo{.url = url, .size = 89'100'000, .kind = ImageKind::disk, .compression = compression,
                                           .layout = {.efiPartition = true, .legacyBoot = true}});
    details << app::detailText(ImageInfo{.url = url, .size = 5'400'000'000, .kind = ImageKind::plain});
    views.imageDetail->setFullText(widest(details));
    views.imageChecksum->setFullText(widest(verdicts));
    views.imageChecksum->show();
    settle(window);
    QCOMPARE(clipped(window).join(" | "), QString());
  }

  void theWindowFitsTheScreen() {
    fakes::FakeDiskTool disks;
    app::MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect free = window.screen()->availableGeometry();
    QVERIFY2(free.contains(window.frameGeometry()),
             qPrintable(QString("window %1x%2 at %3,%4 on a free area of %5x%6")
                            .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())
                            .arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                            .arg(free.width()).arg(free.height())));
  }
};

int main(int argc, char* argv[]) {
  if (language != "en") QLocale::setDefault(QLocale(language));
  qputenv("LANGUAGE", language.toUtf8());
  QApplication application(argc, argv);
  auto locations = platform::productionLocations();
  locations.translations = QUORVEL_STAGE_SHARE;
  platform::installLocations(locations);
  installTranslation(QLocale(preferredLocalization()));
  TextFitTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "TextFitTest.moc"
