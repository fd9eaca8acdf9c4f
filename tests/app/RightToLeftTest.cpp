// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ElidedLabel.h"
#include "app/MainWindow.h"
#include "core/words/Localization.h"
#include "platform/Locations.h"

#include "FakeDiskTool.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace quorvel;

// With Arabic first among the user's languages the window is mirrored.
class RightToLeftTest : public QObject {
  Q_OBJECT

private slots:
  void mirrored() {
    fakes::FakeDiskTool disks;
    app::MainWindow window;
    window.show();
    const auto views = window.views();
    // findChildren searches the whole tree below the central widget, so nested widgets are held to
    // the mirrored direction too, and a failure names the class of the widget that kept the old
    // one.
    for (QWidget* widget : window.centralWidget()->findChildren<QWidget*>())
      QVERIFY2(widget->layoutDirection() == Qt::RightToLeft, widget->metaObject()->className());
    QVERIFY(views.titleLabel->alignment() & Qt::AlignRight);
    // The stacks run from the right: the button sits left of the texts.
    QVERIFY(views.chooseButton->mapTo(&window, QPoint()).x() < views.imageTitle->mapTo(&window, QPoint()).x());
    // QRect::right() is left plus width minus 1, hence the extra 1: in a content 500 wide, a title
    // ending 24 pixels from the right edge has right() 475.
    QVERIFY(views.titleLabel->geometry().right() >= window.centralWidget()->width() - 24 - 1);
    QCOMPARE(views.writeButton->text(), QString::fromUtf8("اكتب على ذاكرة USB"));
  }
};

int main(int argc, char* argv[]) {
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  QApplication application(argc, argv);
  auto locations = platform::productionLocations();
  // The path must be in place before installTranslation below, which would otherwise look among
  // the production locations.
  locations.translations = QUORVEL_STAGE_SHARE;
  platform::installLocations(locations);
  installTranslation(QLocale(preferredLocalization()));
  RightToLeftTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "RightToLeftTest.moc"
