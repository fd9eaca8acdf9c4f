// SPDX-License-Identifier: GPL-3.0-or-later
// The write flow of the window: the alerts, the events shown, the stop
// button, and whole writes through the real window, writers and tools.
#include "app/DropBox.h"
#include "app/ElidedLabel.h"
#include "core/system/Log.h"
#include "platform/DesktopSession.h"
#include "app/MainWindow.h"
#include "app/SourceCheck.h"
#include "app/WindowsOptions.h"
#include "core/words/AccountWords.h"
#include "core/words/EraseWords.h"
#include "core/words/JobWatch.h"
#include "WindowDriver.h"

#include "FakeAuthopen.h"
#include "FakeDiskTool.h"
#include "FakeImageTool.h"
#include "FaultStick.h"
#include "LiveImages.h"
#include "JobEndings.h"
#include "HttpsServer.h"
#include "PublisherTrees.h"
#include "LoopStick.h"
#include "ScriptedWriter.h"
#include "TestFiles.h"

#include "core/system/ToolRunner.h"
#include "platform/Authorization.h"

#include <atomic>
#include <cerrno>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace quorvel;
using namespace quorvel::app;
using namespace quorvel::app::driver;

namespace {

// Sizes that are read as text use this decimal unit, so 16 * GB shows as "16 GB". Loop devices and
// generated images are sized with the binary MiB below instead, which is why a 64 MiB stick
// appears in the window's words as 67.1 MB (67,108,864 bytes).
constexpr qint64 GB = 1'000'000'000;
constexpr qint64 MiB = 1024 * 1024;
// Begins its own paragraph, so expected texts are built by plain joining: one prefix before each
// warning. Notes that carry no sign are joined with a bare blank line instead.
const QString warning = QString::fromUtf8("\n\n\u26A0\uFE0F ");
// The file name is fixed in this text, so it matches only for images whose address ends in
// debian.iso.
const QString erased = QString::fromUtf8(
    "Everything on this disk will be deleted and replaced with debian.iso. This can't be undone.");

// Only joins the name to the folder the build names; nothing is looked up here, so a misspelt name
// shows later, when the window can't read the image.
QString image(const char* name) { return QStringLiteral(QUORVEL_TEST_IMAGES "/") + name; }

// Reads the palette role rather than grabbed pixels, so the result depends neither on the font nor
// on what the label says. A test that wants the colour of one outcome has to reset the palette
// first, as outcomesAndTheWayBackToIdle does.
QColor statusColor(const MainWindow& window) {
  return window.views().status->palette().color(QPalette::WindowText);
}

// One stick in the fake disk tool's list.
void answerStick(fakes::FakeDiskTool& tool, const QString& identifier, qint64 size) {
  // A stick needs both answers: the list names it, and this one gives its size and name. Calling
  // the helper again with another size changes only what the tool will say next; a window that has
  // already listed its disks needs refreshDisks() to see it.
  tool.answer({"info", "-plist", identifier}, fakes::xmlPlist(fakes::externalDiskInfo(size, "Cruzer")));
  // The list holds this one identifier and no other, so two calls with different identifiers don't
  // add up to two sticks. Tests with two write the list themselves.
  tool.answer({"list", "-plist", "external", "physical"},
              fakes::xmlPlist(QVariantMap{{"AllDisksAndPartitions", QVariantList{QVariantMap{{"DeviceIdentifier", identifier}}}}}));
}

// Layout requests for one window's widgets, counted from the moment it is made.
class LayoutRequests : public QObject {
public:
  // The filter sits on the application because layout requests go to the single widgets inside the
  // window, which a filter on the window alone wouldn't see. The QApplication must exist by now,
  // and the counter should be declared after its window so that it goes first.
  explicit LayoutRequests(const QWidget& window) : window(window) { qApp->installEventFilter(this); }
  ~LayoutRequests() override { qApp->removeEventFilter(this); }
  // How many arrive in `milliseconds` of a state that has had time to settle.
  int whileSettled(int milliseconds = 1500) {
    // The wait runs the event loop, so requests still queued from the last change are delivered
    // and then forgotten when the count is zeroed. Only what arrives afterwards counts. One call
    // with the default takes two seconds in all.
    QTest::qWait(500);
    count = 0;
    QTest::qWait(milliseconds);
    return count;
  }

protected:
  // Checks that the object is a widget before the cast, then that its top-level window is the
  // watched one: an alert is a window of its own, so its layout work isn't counted. Returning
  // false lets the event go on; swallowing it would stop the very layouts being measured.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == &window)
      ++count;
    return false;
  }

private:
  const QWidget& window;
  int count = 0;
};

}  // namespace

// Two kinds of test live here. Most drive the window with a ScriptedWriter and fake tools, and end
// the job by hand; the later ones write to a LoopStick and compare what it holds. Fakes and sticks
// are declared before the window in both, so they are there for its first disk listing and are
// still there when it is destroyed.
class WriteFlowTest : public QObject {
  Q_OBJECT

private slots:
  // Calls the text functions directly, without a window, and compares whole strings, so a changed
  // blank line or a changed order of paragraphs fails as surely as a changed word.
  void confirmationTexts() {
    const QUrl url = QUrl::fromLocalFile("/isos/debian.iso");
    const UsbDisk stick{.id = "disk4", .name = "Cruzer", .size = 16 * GB, .bus = "USB"};
    // The stick test's times: at a USB 2 stick's speed, or at what a job saw this stick write.
    QVERIFY(testConfirmationFor(stick, false).informative.contains(
        "The quick test takes about 45 second(s). Testing every block takes about 35 minute(s)."));
    // The third argument is a rate in bytes a second. Writing 16 GB and reading it back is 32 GB;
    // at 30 MB/s that is about 1,067 seconds, or 17.8 minutes, shown as 17 because the part minute
    // is dropped.
    QVERIFY(testConfirmationFor(stick, false, 30'000'000).informative.contains(
        "The quick test takes about 27 second(s). Testing every block takes about 17 minute(s)."));
    // The rows fix the order of the paragraphs as well as their words: what is on the disk now,
    // then the warning on a big drive, then what the image can start. The last row has all three
    // at once, so a change of order shows there even if each text alone still matches.
    const struct {
      const char* name;
      ImageInfo image;
      UsbDisk disk;
      QString informative;
    } cases[] = {
        {"plain stick, signed hybrid", {url, GB, ImageKind::hybrid, SecureBoot::signed_}, stick, erased},
        {"two volumes", {url, GB, ImageKind::hybrid, SecureBoot::unknown}, {"disk4", "Cruzer", 16 * GB, {"EFI", "Data"}, "USB"},
         erased + "\n\nOn it now: EFI, Data"},
        {"big drive", {url, GB, ImageKind::hybrid, SecureBoot::signed_}, {"disk4", "Passport", 2000 * GB, {}, "USB"},
         erased + warning + "This is a big drive, not a normal USB stick. Make sure it's the right one."},
        {"older PCs", {url, GB, ImageKind::hybrid, SecureBoot::noUEFI}, stick,
         erased + warning + "This ISO only starts older PCs (or PCs set to \"Legacy\" start). New PCs may not start from it."},
        {"ARM, no sign", {url, GB, ImageKind::hybrid, SecureBoot::armOnly}, stick,
         erased + "\n\nThis ISO is for ARM computers. It won't start a normal Intel/AMD PC."},
        {"plain and unsigned: Secure Boot first, then the note", {url, GB, ImageKind::plain, SecureBoot::unsigned_}, stick,
         erased + warning +
             "This ISO isn't signed for Secure Boot. Most Windows PCs have Secure Boot on and will refuse to start from "
             "this stick (\"Selected boot image did not authenticate\") unless Secure Boot is turned off in the PC's "
             "settings.\n\nNote: this ISO has no USB boot record, so the stick may not start a computer."},
        {"everything at once", {url, GB, ImageKind::hybrid, SecureBoot::noUEFI}, {"disk4", "Passport", 2000 * GB, {"Backup"}, "USB"},
         erased + "\n\nOn it now: Backup" + warning +
             "This is a big drive, not a normal USB stick. Make sure it's the right one." + warning +
             "This ISO only starts older PCs (or PCs set to \"Legacy\" start). New PCs may not start from it."},
    };
    for (const auto& item : cases) {
      const Confirmation confirmation = confirmationFor(item.image, item.disk);
      QCOMPARE(confirmation.informative, item.informative);
    }
    // The question names the disk and its size and is separate from the informative text below it.
    // The image plays no part in it, so one row's image stands for all.
    QCOMPARE(confirmationFor(cases[0].image, stick).message, QString::fromUtf8("Erase “Cruzer” (16 GB)?"));
    // The two sizes must differ once rounded for this sentence to prove their order: the image's
    // comes first, the stick's second.
    QCOMPARE(tooSmallText(ImageInfo{.url = url, .size = 4'700'000'000, .kind = ImageKind::hybrid, .secureBoot = SecureBoot::signed_}, UsbDisk{.id = "disk4", .name = "C", .size = 4 * GB}),
             QString("The ISO needs 4.7 GB, but the USB stick has 4 GB."));
  }

  // Feeds single events to JobWatch and checks the words and the bar's share. Numbers are cut, not
  // rounded: 999 of 1,000 MB reads 99%, so 100% isn't shown before the end. A total of zero gives
  // 0, not a division by zero.
  void statusTextsPerEvent() {
    // Each job's phases as its table entry has them: a write's phases each
    // fill the bar, the stick test's two passes share it.
    const struct {
      JobKind kind;
      JobEvent event;
      // Seconds the phase has run, from which the speed comes: 420 MB in 10 seconds is 42 MB/s.
      // The row with 0.3 seconds expects 5 MB/s for 5 MB, not 16.7, so the very first moments
      // don't show an inflated speed.
      double seconds;
      // The share of the whole bar, not of the phase. The stick test gives each of its passes
      // half: 50 of 100 written is 0.25, and 50 of 100 checked is 0.5 + 0.25 = 0.75. Where the
      // size isn't known it is the share of the file read, 22,000,000 / 89,100,000.
      double fraction;
      const char* status;
    } cases[] = {
        {JobKind::writeImage, JobEvent::progress(JobPhase::write, 0, 0), 0, 0, "Writing… 0% (Zero KB of Zero KB, Zero KB/s)"},
        {JobKind::writeImage, JobEvent::progress(JobPhase::write, 5'000'000, 1'000'000'000), 0.3, 0.005, "Writing… 0% (5 MB of 1 GB, 5 MB/s)"},
        {JobKind::writeWindows, JobEvent::progress(JobPhase::write, 420'000'000, 1'000'000'000), 10, 0.42, "Writing… 42% (420 MB of 1 GB, 42 MB/s)"},
        {JobKind::writeImage, JobEvent::progress(JobPhase::verify, 999'000'000, 1'000'000'000), 3, 0.999, "Checking the USB stick… 99%"},
        {JobKind::writeWindows, JobEvent::progress(JobPhase::erase, 7, 10), 100, 0.7, "Erasing the USB stick…"},
        {JobKind::restore, JobEvent::progress(JobPhase::erase, 0, 10), 1, 0, "Erasing the USB stick…"},
        {JobKind::test, JobEvent::progress(JobPhase::write, 50, 100), 0.5, 0.25, "Testing the USB stick… 25%"},
        // A size the container doesn't record: the stick's bytes, and the share of the file read.
        {JobKind::writeImage, JobEvent::progressReading(JobPhase::write, 300'000'000, 22'000'000, 89'100'000), 10, 22'000'000.0 / 89'100'000,
         "Writing… 24% of the file read (300 MB written, 30 MB/s)"},
        {JobKind::test, JobEvent::progress(JobPhase::verify, 50'000'000, 100'000'000), 2, 0.75, "Testing the USB stick… 75% (25 MB/s)"},
    };
    for (const auto& item : cases) {
      // A fresh JobWatch for each row keeps the rows independent: no speed or phase seen in one
      // can colour the words of the next.
      const JobWatch::Seen view = JobWatch(item.kind).see(item.event, item.seconds);
      QCOMPARE(view.status, QString::fromUtf8(item.status));
      QCOMPARE(view.fraction, item.fraction);
    }
  }

  // Each way a job ends reads the same on one stick and in the rows of
  // several (the command line's side of the table is its own test).
  void eachEndReadsTheSameInEveryFrontEnd() {
    const UsbDisk first{.id = "disk4", .name = "Cruzer", .size = 16 * GB, .bus = "USB"};
    const UsbDisk second{.id = "disk5", .name = "Ultra", .size = 16 * GB, .bus = "USB"};
    // Runs every known ending through both ways the window shows a job, JobRun for one stick and
    // SeveralSticks for a row each, and holds both to the same words. An ending added to the
    // shared table is covered here without a change.
    for (const fakes::JobEnding& ending : fakes::jobEndings()) {
      qInfo("%s", ending.what);
      // The table holds the bare words. Only a finished job gets the tick in front, so a failure
      // that came with one would fail the comparison.
      const QString expected = (ending.end.kind == JobEvent::Kind::finished ? QString::fromUtf8("✓ ") : QString()) + ending.words;
      SourceCheck source([] {});
      // Holds the latest state the run reported. It is overwritten with each report, so the test
      // waits for one that is marked as ended before it reads the words.
      std::optional<JobShown> last;
      JobRun run(source, [&](const JobShown& shown) { last = shown; });
      auto one = std::make_shared<fakes::ScriptedWriter>();
      // The kind is set before the start, because the same end is worded differently for different
      // jobs: a restore and a write don't fail in the same words.
      one->play(ending.kind);
      run.start(one, first, ending.publisher);
      one->end(ending.end);
      // The end reaches the callback by way of the event loop, which this macro keeps running. A
      // plain check here would look before it has arrived.
      QTRY_VERIFY(last && last->ended);
      QCOMPARE(last->status, expected);

      QWidget rows;
      new QGridLayout(&rows);
      // An optional rather than a number, since the callback may well report 0 sticks done when
      // both failed. Having a value means that it was called at all.
      std::optional<int> finished;
      SeveralSticks several(&rows, [&](int done, int) { finished = done; });
      std::vector<std::shared_ptr<fakes::ScriptedWriter>> writers{std::make_shared<fakes::ScriptedWriter>(),
                                                                  std::make_shared<fakes::ScriptedWriter>()};
      WriteJobs jobs;
      for (const auto& writer : writers) {
        writer->play(ending.kind);
        // The jobs go in the order of the plan's disks below, one for each: the first writer
        // belongs to disk4, the second to disk5.
        jobs.jobs.push_back(writer);
      }
      several.start(WritePlan{.disks = {first, second}, .publisherIfWritten = ending.publisher}, jobs);
      for (const auto& writer : writers) writer->end(ending.end);
      QTRY_VERIFY(finished.has_value());
      QStringList statuses;
      // A row holds other labels besides its status. The status is picked out as the one that
      // wraps, so turning word wrap on for another label of the row, or off for the status, breaks
      // this test.
      for (const QLabel* label : rows.findChildren<QLabel*>())
        if (label->wordWrap()) statuses << label->text();
      QCOMPARE(statuses, (QStringList{expected, expected}));
    }
  }

  // Takes one window through four ends in a row, so each round also proves that the one before
  // left the window ready to write again.
  void outcomesAndTheWayBackToIdle() {
    fakes::FakeDiskTool disks;
    fakes::FakeImageTool images;
    answerStick(disks, "disk4", 16 * GB);
    MainWindow window;
    window.show();
    std::shared_ptr<fakes::ScriptedWriter> writer;
    // The factory runs anew for each confirmed write, so `writer` refers to the current round's
    // job. It reports 25 of 100 at once and then waits for end(); on a bar that runs to 1000 that
    // is the 250 the rows expect.
    window.useWriters(fakes::eachStick([&writer](const WritePlan&) {
      writer = std::make_shared<fakes::ScriptedWriter>(QList{JobEvent::progress(JobPhase::write, 25, 100)});
      return writer;
    }));
    const auto views = window.views();
    QTRY_COMPARE(views.diskPopup->count(), 1);
    window.pickImage(QUrl::fromLocalFile(image("hybrid-shim.iso")));
    const QColor secondary = statusColor(window);
    const struct {
      JobEvent final;
      QString status;
      bool progressShown;
      int progressValue;
      QColor color;
    } cases[] = {
        {JobEvent::failed(JobFailure{}), "Something went wrong. Nothing more was written.", true, 250, QColor(0xFF, 0x3B, 0x30)},
        {JobEvent::failed(JobFailure::ofImage({ImageFailure::Kind::readFailed, {}})), "Reading the ISO file failed.", true, 250,
         QColor(0xFF, 0x3B, 0x30)},
        {JobEvent::cancelledPassword(), "Nothing was written: the password was cancelled.", false, 250, secondary},
        {JobEvent::finished(),
         QString::fromUtf8("✓ Done! The USB stick was written and checked. It has been ejected — you can unplug it."), true,
         1000, QColor(0x34, 0xC7, 0x59)},
    };
    for (const auto& item : cases) {
      // Puts the plain colour back before each write. The first two rows both end in red, and
      // without this the second would pass on the colour the first left behind.
      views.status->setPalette(window.palette());
      QVERIFY(confirmWrite(window));
      QVERIFY(views.cancelButton->isVisible());
      // The progress must have arrived before the job is ended, or the failures would find the bar
      // at its start and not at the 250 where they have to leave it.
      QTRY_COMPARE(views.progress->value(), 250);
      // Taken just before the end, so that a listing made on the way to the write can't be taken
      // for the one that must follow the outcome.
      const qsizetype listingsBefore = disks.calls().count({"list", "-plist", "external", "physical"});
      writer->end(item.final);
      QTRY_VERIFY(!window.isBusy());
      QCOMPARE(views.status->text(), item.status);
      QCOMPARE(!views.progress->isHidden(), item.progressShown);
      if (item.progressShown) {
        QCOMPARE(views.progress->value(), item.progressValue);
      }
      if (item.final.kind != JobEvent::Kind::cancelledPassword) {
        QCOMPARE(statusColor(window), item.color);
      }
      QVERIFY(views.cancelButton->isHidden());
      QVERIFY(views.chooseButton->isEnabled());
      // The disk menu is listed afresh after every outcome.
      QTRY_VERIFY(disks.calls().count({"list", "-plist", "external", "physical"}) > listingsBefore);
    }
  }

  // A live image that can keep files: the option in the confirmation, off;
  // what the writer is asked to keep follows the box and the size.
  void keepFilesOption() {
    // Builds a small live system and an ISO of it, as the option depends on what the image holds.
    // The writer here writes nothing: the test is about what the plan asks it to keep.
    QTemporaryDir directory;
    const QString tree = directory.filePath("tree");
    fakes::LiveImages::casperTree(tree, "MZ shim and GRUB");
    const QString live = fakes::LiveImages::isoOf(tree, "Ubuntu 24.04.1 LTS amd64", directory.filePath("ubuntu.iso"));
    QVERIFY(!live.isEmpty());
    fakes::FakeDiskTool disks;
    fakes::FakeImageTool images;
    answerStick(disks, "disk4", 16 * GB);
    MainWindow window;
    window.show();
    std::shared_ptr<fakes::ScriptedWriter> writer;
    // Two levels on purpose: the outer one is empty until a writer has been asked for, the inner
    // one is empty when the plan says to keep nothing. One optional couldn't tell these apart.
    std::optional<std::optional<PersistenceSize>> asked;
    window.useWriters(fakes::eachStick([&](const WritePlan& plan) {
      asked = plan.choices.kept;
      return writer = std::make_shared<fakes::ScriptedWriter>();
    }));
    QTRY_COMPARE(window.views().diskPopup->count(), 1);
    window.pickImage(QUrl::fromLocalFile(live));

    const struct {
      bool keep;
      double gigabytes;  // 0: as offered
      std::optional<PersistenceSize> kept;
    } cases[] = {
        {false, 0, std::nullopt},
        {true, 0, PersistenceRest{}},
        {true, 4, qint64(4) * GB},
    };
    for (const auto& item : cases) {
      QTRY_VERIFY(window.views().writeButton->isEnabled());
      QTest::mouseClick(window.views().writeButton, Qt::LeftButton);
      QMessageBox* alert = shownAlert();
      QVERIFY(alert);
      QCheckBox* box = alert->checkBox();
      QVERIFY(box);
      QCOMPARE(box->text(), QString("Keep files and settings between starts"));
      QVERIFY(!box->isChecked());
      auto* size = alert->findChild<QDoubleSpinBox*>();
      // The size can be seen but not changed while the box is off, so the user learns of it before
      // ticking.
      QVERIFY(size && size->isVisible() && !size->isEnabled());
      // 16 GB less the files' partition (about 70 MB), in tenths of a GB.
      QCOMPARE(size->maximum(), 15.9);
      QCOMPARE(size->value(), size->maximum());
      if (item.keep) box->click();
      QCOMPARE(size->isEnabled(), item.keep);
      // A size left at its maximum reaches the plan as PersistenceRest, all that is left, and not
      // as a rounded 15.9 GB. Setting it to 4 gives exactly 4,000,000,000 bytes.
      if (item.gigabytes > 0) size->setValue(item.gigabytes);
      QTest::mouseClick(button(alert, L("Erase and Write")), Qt::LeftButton);
      QTRY_VERIFY(window.isBusy());
      QVERIFY(asked.has_value());
      // `asked` still holds the last round's answer until a new writer is made. Each row expects
      // something different from the row before it, so an old value can't pass for a new one.
      QCOMPARE(*asked, item.kept);
      writer->end(JobEvent::finished());
      QTRY_VERIFY(!window.isBusy());
    }

    // Not offered for an image that isn't such a live system.
    window.pickImage(QUrl::fromLocalFile(image("hybrid-shim.iso")));
    QTRY_VERIFY(window.views().writeButton->isEnabled());
    QTest::mouseClick(window.views().writeButton, Qt::LeftButton);
    QMessageBox* alert = shownAlert();
    QVERIFY(alert);
    QVERIFY(!alert->checkBox());
    QVERIFY(!alert->findChild<QDoubleSpinBox*>());
    // Turning the alert down closes it without a write, so that no modal window is left open when
    // the test ends.
    alert->reject();
  }

  void alertsBeforeWriting() {
    fakes::FakeDiskTool disks;
    fakes::FakeImageTool images;
    const qint64 imageSize = QFileInfo(image("hybrid-shim.iso")).size();
    // Pins the boundary from both sides: one byte less than the image is refused here, and exactly
    // its size is accepted further down.
    answerStick(disks, "disk4", imageSize - 1);
    MainWindow window;
    window.show();
    const auto views = window.views();
    QTRY_COMPARE(views.diskPopup->count(), 1);
    window.pickImage(QUrl::fromLocalFile(image("hybrid-shim.iso")));
    QTRY_VERIFY(views.writeButton->isEnabled());

    // One byte too small: the sizes, image first; nothing starts.
    QTest::mouseClick(views.writeButton, Qt::LeftButton);
    QMessageBox* tooSmall = shownAlert();
    QVERIFY(tooSmall);
    QCOMPARE(tooSmall->text(), QString("This USB stick is too small"));
    // The sizes differ by one byte and so read the same once rounded. The comparison behind the
    // alert has to be made on bytes, not on the shown numbers.
    QCOMPARE(tooSmall->informativeText(), QString("The ISO needs 6.3 MB, but the USB stick has 6.3 MB."));
    QCOMPARE(tooSmall->windowModality(), Qt::WindowModal);
    tooSmall->accept();
    QVERIFY(!window.isBusy());

    // Exactly the image's size: the confirmation, where Return means Cancel.
    answerStick(disks, "disk4", imageSize);
    // The window keeps the size it listed before until it lists again, so the new answer has no
    // effect without this call.
    window.refreshDisks();
    QTRY_COMPARE(window.selectedDisk()->size, imageSize);
    // Return on the focused check box acts on it, not on the write button.
    views.showBig->setFocus();
    QTest::keyClick(views.showBig, Qt::Key_Return);
    QVERIFY(views.showBig->isChecked());
    QVERIFY(!QApplication::activeModalWidget());
    // Takes the tick off again, as Return has just set it, and then waits for the stick to be
    // selected once more before the next key is sent.
    views.showBig->click();
    QTRY_COMPARE(window.selectedDisk()->size, imageSize);
    // The focus has to leave the check box first, because Return acts on it while it has the
    // focus. From the drop box the key falls through to the window's default action.
    views.dropBox->setFocus();
    QTest::keyClick(&window, Qt::Key_Return);  // Return presses the write button
    QMessageBox* confirmation = shownAlert();
    QVERIFY(confirmation);
    QCOMPARE(confirmation->text(), QString::fromUtf8("Erase “Cruzer” (6.3 MB)?"));
    QCOMPARE(confirmation->icon(), QMessageBox::Warning);
    const QList<QAbstractButton*> buttons = confirmation->buttons();
    QPushButton* cancel = button(confirmation, "Cancel");
    QPushButton* erase = button(confirmation, "Erase and Write");
    QVERIFY(cancel && erase);
    QCOMPARE(confirmation->buttonRole(erase), QMessageBox::DestructiveRole);
    // Drawn as the destructive action: red, unlike Cancel.
    const QColor eraseMiddle = erase->grab().toImage().pixelColor(erase->width() / 2, 3);
    const QColor cancelMiddle = cancel->grab().toImage().pixelColor(cancel->width() / 2, 3);
    QVERIFY2(eraseMiddle.red() > 180 && eraseMiddle.green() < 100 && eraseMiddle.blue() < 100, qPrintable(eraseMiddle.name()));
    QVERIFY(!(cancelMiddle.red() > 180 && cancelMiddle.green() < 100));
    QCOMPARE(confirmation->defaultButton(), cancel);
    // In a dialog Qt makes an auto-default button the default one while it has the focus, so
    // Return could then erase. Turning that off keeps Return on Cancel.
    QVERIFY(!erase->autoDefault());
    // A screen reader reads the buttons by their words.
    QCOMPARE(QAccessible::queryAccessibleInterface(erase)->text(QAccessible::Name), QString("Erase and Write"));
    QCOMPARE(QAccessible::queryAccessibleInterface(cancel)->text(QAccessible::Name), QString("Cancel"));
    QTest::keyClick(confirmation, Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(!window.isBusy());
    QVERIFY(views.cancelButton->isHidden());
  }

  // Run by desktop-session.sh on private buses: a write holds logind's
  // inhibitor (released at every end), shows its progress on the launcher
  // entry (cleared at the end), and announces its end through the
  // notification server when the window is in the background only.
  void desktopSession() {
    const QString work = qEnvironmentVariable("QUORVEL_DESKTOP_WORK");
    if (work.isEmpty()) QSKIP("runs under desktop-session.sh");
    // Gives an empty string when the file can't be opened, so the waiting checks below simply try
    // again until the script has created it. The file is read afresh each time because other
    // processes go on adding to it.
    const auto read = [](const QString& path) {
      QFile file(path);
      return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // Sends what the desktop calls complain of to the log under a prefix of its own. The last
    // check of this test looks for that prefix, so the text here and there must stay the same.
    platform::setDesktopDiagnostics([](const QString& what) { log(QStringLiteral("desktop: ") + what); });
    fakes::FakeDiskTool disks;
    fakes::FakeImageTool images;
    // Two sticks: one at a time from the menu, then both at once.
    for (const char* identifier : {"disk4", "disk5"})
      disks.answer({"info", "-plist", identifier}, fakes::xmlPlist(fakes::externalDiskInfo(16 * GB, "Cruzer")));
    disks.answer({"list", "-plist", "external", "physical"},
                 fakes::xmlPlist(QVariantMap{{"AllDisksAndPartitions", QVariantList{QVariantMap{{"DeviceIdentifier", "disk4"}},
                                                                                    QVariantMap{{"DeviceIdentifier", "disk5"}}}}}));
    MainWindow window;
    window.show();
    QWidget elsewhere;  // another application's window, in front
    // Each job keeps the computer awake for its own reason and announces its own end.
    const struct {
      const char* what;
      JobKind kind;
      JobEvent final;
      bool inFront;
      // The words given to logind for keeping the computer awake. They follow the kind of job and
      // not how it ends, so three of the rows share one text.
      const char* reason;
      const char* announced;  // nullptr: nothing
    } endings[] = {
        {"done in the background", JobKind::writeImage, JobEvent::finished(), false, "Writing a USB stick", "USB stick ready"},
        {"failed in the background", JobKind::writeImage,
         JobEvent::failed(JobFailure{.kind = JobFailure::Kind::writeFailed, .offset = 12 * 1024 * 1024, .error = EIO}), false,
         "Writing a USB stick", "Writing failed"},
        {"stopped in front", JobKind::writeImage, JobEvent::failed(JobFailure::Kind::stoppedIncomplete), true,
         "Writing a USB stick", nullptr},
        {"a restore failed in the background", JobKind::restore, JobEvent::failed(JobFailure::Kind::eraseFailed), false,
         "Restoring a USB stick", "Restoring failed"},
        {"a stick tested in the background", JobKind::test, JobEvent::finished(StickVerdict{}), false, "Testing a USB stick",
         "USB stick tested"},
    };
    // A running total over the whole test, since the file of inhibitions is only added to. With
    // each round both the number taken and the number released must reach it, never pass it.
    int inhibitions = 0;
    for (const auto& ending : endings) {
      qInfo("%s", ending.what);
      auto writer = std::make_shared<fakes::ScriptedWriter>(QList{JobEvent::progress(JobPhase::write, 25, 100)});
      writer->play(ending.kind);
      window.useWriters(fakes::eachStick([writer](const WritePlan&) { return writer; }));
      window.pickImage(QUrl::fromLocalFile(image("hybrid-shim.iso")));
      // Brings the window back to the front, since a round in the background left it behind the
      // other one.
      window.activateWindow();
      QVERIFY(confirmWrite(window));
      ++inhibitions;
      QTRY_COMPARE(read(work + "/inhibitions").count("inhibit sleep:idle|Quorvel|"), inhibitions);
      QVERIFY(read(work + "/inhibitions").trimmed().endsWith(QString("inhibit sleep:idle|Quorvel|%1|block").arg(ending.reason)));
      // One fewer released than taken means that this job's inhibitor is held now and that those
      // of all earlier jobs are gone.
      QCOMPARE(read(work + "/inhibitions").count("released"), inhibitions - 1);
      QTRY_VERIFY(read(work + "/monitor.log").contains("double 0.25"));
      if (ending.inFront) {
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
      } else {
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_VERIFY(!window.isActiveWindow());
      }
      // Counted before the end, as the log still holds the earlier rounds' notifications.
      // Afterwards the number must be one higher, or the same where nothing is to be announced.
      const qsizetype notifiesBefore = read(work + "/monitor.log").count("member=Notify");
      writer->end(ending.final);
      QTRY_VERIFY(!window.isBusy());
      QTRY_COMPARE(read(work + "/inhibitions").count("released"), inhibitions);
      // The launcher's bar taken away.
      // Sent after the notification on the same connection, so the bus has
      // passed any notification on before it: nothing more is to come.
      QTRY_VERIFY(read(work + "/monitor.log").trimmed().endsWith("boolean false\n      )\n   ]"));
      const QString monitor = read(work + "/monitor.log");
      QCOMPARE(monitor.count("member=Notify"), notifiesBefore + (ending.announced ? 1 : 0));
      if (ending.announced) {
        QVERIFY(monitor.contains(QString("string \"%1\"").arg(ending.announced)));
        QVERIFY(monitor.contains("string \"org.quorvel.Quorvel\""));
        // Its icon: the theme's, or (from a build tree) a file that is there.
        const auto icon = QRegularExpression("string \"Quorvel\"\\s+uint32 0\\s+string \"([^\"]*)\"").match(monitor);
        QVERIFY(icon.hasMatch());
        const QString named = icon.captured(1);
        QVERIFY2(named == "org.quorvel.Quorvel" || (named.startsWith("file://") && QFileInfo::exists(QUrl(named).toLocalFile())),
                 qPrintable(named));
      }
      elsewhere.hide();
    }
    // Both sticks at once: one keep-awake for the two, the launcher's bar, both let go at the last end.
    std::vector<std::shared_ptr<fakes::ScriptedWriter>> both;
    window.useWriters(fakes::eachStick([&both](const WritePlan&) {
      both.push_back(std::make_shared<fakes::ScriptedWriter>(QList{JobEvent::progress(JobPhase::write, 40, 100)}));
      return both.back();
    }));
    window.views().several->click();
    QTRY_COMPARE(window.views().diskList->count(), 2);
    for (int item = 0; item < 2; ++item) window.views().diskList->item(item)->setCheckState(Qt::Checked);
    window.pickImage(QUrl::fromLocalFile(image("hybrid-shim.iso")));
    QVERIFY(confirmWrite(window));
    QCOMPARE(both.size(), 2u);
    // Goes up by one although two sticks are written: the inhibitor belongs to the whole write.
    // Counting one for each stick would make the next check wait for an entry that must not come.
    ++inhibitions;
    QTRY_COMPARE(read(work + "/inhibitions").count("inhibit sleep:idle|Quorvel|"), inhibitions);
    QVERIFY(read(work + "/inhibitions").trimmed().endsWith("inhibit sleep:idle|Quorvel|Writing a USB stick|block"));
    QTRY_VERIFY(read(work + "/monitor.log").contains("double 0.4"));
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY(!window.isActiveWindow());
    const qsizetype notifiesBefore = read(work + "/monitor.log").count("member=Notify");
    both[0]->end(JobEvent::finished());
    // Time for a release that came too early to reach the file. Without the wait the next check
    // would look before the mistake could show.
    QTest::qWait(300);
    QCOMPARE(read(work + "/inhibitions").count("released"), inhibitions - 1);  // the other stick still writes
    both[1]->end(JobEvent::finished());
    QTRY_VERIFY(!window.isBusy());
    QTRY_COMPARE(read(work + "/inhibitions").count("released"), inhibitions);
    // Their end announced once, with the window's words for both.
    QTRY_COMPARE(read(work + "/monitor.log").count("member=Notify"), notifiesBefore + 1);
    QVERIFY(read(work + "/monitor.log").contains("Done! 2 USB sticks were written and checked."));
    elsewhere.hide();

    // The notification server answered (no error was logged for it).
    QVERIFY(!fakes::logLines().join('\n').contains("desktop: "));
  }

  // The selected stick made a normal stick again, from the disk menu's own
  // menu (the app menu holds the same action): its alert, the erase the
  // disk tool is asked for, and the outcome.
  void restoreMakesANormalStick() {
    fakes::FakeDiskTool disks;
    // The window is made before the tool has any answers, so that it starts with no stick and the
    // action can be seen greyed first.
    MainWindow window;
    window.show();
    const auto views = window.views();
    QVERIFY(views.diskPopup->actions().contains(window.restoreAction()));
    QVERIFY(!window.restoreAction()->isEnabled());  // no stick yet
    answerStick(disks, "disk4", 16 * GB);
    disks.answer({"eraseDisk", "FAT32", "USB STICK", "MBRFormat", "disk4"}, "Finished erase on disk4\n");
    // The erased stick has one volume, and the restore looks it up by its own identifier after the
    // erase. Its size is 1 MiB short of the disk's.
    disks.answer({"info", "-plist", "disk4s1"},
                 fakes::xmlPlist(QVariantMap{{"MountPoint", "/media/USB STICK"}, {"Size", 16 * GB - 1024 * 1024}}));
    window.refreshDisks();
    QTRY_VERIFY(window.restoreAction()->isEnabled());

    window.restoreAction()->trigger();
    QMessageBox* confirmation = shownAlert();
    QVERIFY(confirmation);
    QCOMPARE(confirmation->text(), QString::fromUtf8("Erase “Cruzer” (16 GB) and make it a normal USB stick?"));
    QCOMPARE(confirmation->informativeText(),
             QString::fromUtf8("Everything on it will be deleted. It will hold one empty FAT32 volume named “USB\u00A0STICK”, "
                               "over its whole size. This can't be undone."));
    QCOMPARE(confirmation->defaultButton(), button(confirmation, "Cancel"));
    QTest::mouseClick(button(confirmation, "Erase and Restore"), Qt::LeftButton);
    QTRY_VERIFY(!window.isBusy());
    QCOMPARE(views.status->text(), QString::fromUtf8("\u2713 Done! The USB stick is ready to use."));
    QVERIFY(disks.calls().contains(QStringList{"eraseDisk", "FAT32", "USB STICK", "MBRFormat", "disk4"}));

    // A stick in use says what to do, and nothing is called good.
    disks.answer({"eraseDisk", "FAT32", "USB STICK", "MBRFormat", "disk4"},
                 "Started erase on disk4\nUnmounting disk\nUnmount of disk4s1 failed: target is busy\n", 1);
    window.restoreAction()->trigger();
    QTest::mouseClick(button(shownAlert(), "Erase and Restore"), Qt::LeftButton);
    QTRY_VERIFY(!window.isBusy());
    QCOMPARE(views.status->text(), QString("The USB stick is in use. Close the files open on it, then try again."));
  }

  // A write whose check the stick failed offers a test; the test, through
  // the window, finds the counterfeit (16 GB claimed, 64 MiB held).
  void aFailedCheckLeadsToTheSticksVerdict() {
    fakes::FakeDiskTool disks;
    fakes::FakeImageTool images;
    fakes::FakeAuthopen authopen;
    answerStick(disks, "disk4", 16 * GB);
    disks.answer({"unmountDisk", "disk4"}, "Unmount of all volumes on disk4 was successful\n");
    // Claims 16 GB to whoever asks its size but holds 64 MiB, or 67,108,864 bytes. That is where
    // the verdict's "about 67.1 MB" comes from.
    fakes::FaultStick counterfeit(16 * GB, {"--capacity", QString::number(64 * 1024 * 1024)});
    QVERIFY(counterfeit.isValid());
    authopen.openFile(counterfeit.path());
    MainWindow window;
    window.show();
    const auto views = window.views();
    std::shared_ptr<fakes::ScriptedWriter> writer;
    window.useWriters(fakes::eachStick([&writer](const WritePlan&) {
      // The job is a function here, as the failure has to be made by the writer itself. It reaches
      // the writer through the test's variable, which is assigned before the job starts; holding
      // the shared pointer inside its own function would keep it alive for good.
      writer = std::make_shared<fakes::ScriptedWriter>([&writer](const StickJob::Send&, const std::function<bool()>&) {
        const UsbDisk disk{.id = "disk4", .name = "Cruzer", .size = 16 * GB, .bus = "USB"};
        return JobEvent::failed(writer->failureOnStick(disk, StickJob::checkFailed("sources/install.wim")));
      });
      return writer;
    }));
    window.pickImage(QUrl::fromLocalFile(image("hybrid-shim.iso")));
    QVERIFY(confirmWrite(window));
    QTRY_VERIFY(!window.isBusy());
    // The offer appears because the check failed on the stick. It has to be gone again once the
    // test has given its verdict, as the last line makes sure.
    QVERIFY(views.testButton->isVisible());

    QTest::mouseClick(views.testButton, Qt::LeftButton);
    QMessageBox* confirmation = shownAlert();
    QVERIFY(confirmation);
    QCOMPARE(confirmation->text(), QString::fromUtf8("Test “Cruzer” (16 GB)?"));
    QVERIFY(confirmation->informativeText().contains("holds no good copy of the image now anyway"));
    QVERIFY2(confirmation->informativeText().contains("The quick test takes about 45 second(s). Testing every block takes about 35 minute(s)."),
             qPrintable(confirmation->informativeText()));
    QVERIFY(button(confirmation, "Test Every Block"));
    QCOMPARE(confirmation->defaultButton(), button(confirmation, "Cancel"));
    // Starts the quick test, not the one of every block: finding the false size takes only
    // samples, and the wait below allows 30 seconds for it.
    QTest::mouseClick(button(confirmation, "Erase and Test"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), 30'000);
    QCOMPARE(views.status->text(),
             QString("This stick is fake: it holds only about 67.1 MB of the 16 GB it claims. Don't use it for anything."));
    QVERIFY(!views.testButton->isVisible());
  }

  // A window whose content doesn't change lays nothing out again: idle,
  // several sticks listed, writing them, done.
  void aSettledWindowRests() {
    fakes::FakeDiskTool disks;
    fakes::FakeImageTool images;
    MainWindow window;
    // Declared after the window, so it is destroyed first and takes its filter away while the
    // window still exists.
    LayoutRequests requests(window);
    window.show();
    const auto views = window.views();
    QTRY_VERIFY(views.diskPopup->isEnabled() || views.diskPopup->count() == 1);
    QCOMPARE(requests.whileSettled(), 0);

    QVariantList listed;
    for (const QString identifier : {"disk4", "disk5"}) {
      disks.answer({"info", "-plist", identifier}, fakes::xmlPlist(fakes::externalDiskInfo(16 * GB, "Cruzer")));
      listed.append(QVariantMap{{"DeviceIdentifier", identifier}});
    }
    disks.answer({"list", "-plist", "external", "physical"}, fakes::xmlPlist(QVariantMap{{"AllDisksAndPartitions", listed}}));
    window.refreshDisks();
    QTRY_COMPARE_WITH_TIMEOUT(views.diskList->count(), 2, 10'000);
    views.several->click();
    window.pickImage(QUrl::fromLocalFile(image("hybrid-shim.iso")));
    QTRY_VERIFY_WITH_TIMEOUT(window.currentImage().has_value(), 10'000);
    for (int index = 0; index < 2; ++index) views.diskList->item(index)->setCheckState(Qt::Checked);
    // Listing, ticking and picking an image have all changed the layout by now. The count starts
    // only after the settling time, so those changes are allowed; requests that keep coming are
    // not.
    QCOMPARE(requests.whileSettled(), 0);

    QList<std::shared_ptr<fakes::ScriptedWriter>> writers;
    window.useWriters(fakes::eachStick([&writers](const WritePlan&) {
      writers << std::make_shared<fakes::ScriptedWriter>(QList{JobEvent::progress(JobPhase::write, 25, 100)});
      return writers.back();
    }));
    QTRY_VERIFY(views.writeButton->isEnabled());
    QTest::mouseClick(views.writeButton, Qt::LeftButton);
    QMessageBox* confirmation = driver::shownAlert();
    QVERIFY(confirmation);
    QTest::mouseClick(driver::button(confirmation, L("Erase and Write")), Qt::LeftButton);
    QTRY_VERIFY(window.isBusy());
    // Both jobs must exist before they can be held at 25 of 100 and, further down, be ended. The
    // window being busy doesn't by itself say that both were made.
    QTRY_COMPARE(writers.size(), 2);
    // Past the two seconds the stop button is greyed for.
    QTest::qWait(2000);
    QCOMPARE(requests.whileSettled(), 0);

    for (const auto& writer : writers) writer->end(JobEvent::finished());
    QTRY_VERIFY(!window.isBusy());
    QCOMPARE(requests.whileSettled(), 0);
  }

  // Stop says "Stopping…" at once, in the erase too, and stays greyed until
  // the job has ended: a step that still reports after the stop (the erase
  // finishing its tool) neither brings back its words nor the button.
  void stopSaysStoppingAtOnceAndStaysGreyedUntilTheEnd() {
    fakes::FakeDiskTool disks;
    fakes::FakeImageTool images;
    answerStick(disks, "disk4", 16 * GB);
    MainWindow window;
    window.show();
    // Atomic because the test sets it while the job's function, which sleeps in its loops, reads
    // it on another thread. The window couldn't go on answering clicks if they shared one.
    std::atomic<bool> release = false;
    auto writer = std::make_shared<fakes::ScriptedWriter>([&release](const StickJob::Send& send, const std::function<bool()>& stopped) {
      send(JobEvent::progress(JobPhase::erase, 0, 100));
      while (!stopped()) QThread::msleep(10);
      // The late report: the same erase event as before, but sent after the stop. A window that
      // simply showed each event would now put the erase's words back over "Stopping…".
      send(JobEvent::progress(JobPhase::erase, 0, 100));
      while (!release) QThread::msleep(10);
      return JobEvent::failed(JobFailure::Kind::stoppedIncomplete);
    });
    writer->play(JobKind::writeLive);
    window.useWriters(fakes::eachStick([writer](const WritePlan&) { return writer; }));
    const auto views = window.views();
    window.pickImage(QUrl::fromLocalFile(image("hybrid-shim.iso")));
    QVERIFY(confirmWrite(window));
    QTRY_COMPARE(views.status->text(), L("Erasing the USB stick…"));
    QTest::mouseClick(views.cancelButton, Qt::LeftButton);
    QVERIFY(writer->isCancelled());
    // Checked without waiting, so the words have to be set in the click itself and not when the
    // job first notices the stop.
    QCOMPARE(views.status->text(), L("Stopping…"));
    QVERIFY(!views.cancelButton->isEnabled());
    // Past the late event, and past the moment an earlier window gave the button back.
    QTest::qWait(2500);
    QCOMPARE(views.status->text(), L("Stopping…"));
    QVERIFY(!views.cancelButton->isEnabled());
    // Only now may the job return. Everything checked above therefore happened while it was still
    // running, whatever the speed of the machine.
    release = true;
    QTRY_VERIFY(!window.isBusy());
    QCOMPARE(views.status->text(), L("Stopped. The USB stick is incomplete now — write it again or erase it."));
    QVERIFY(views.cancelButton->isHidden());
  }

  void aLateEventAfterTheWindowClosedDoesNothing() {
    fakes::FakeDiskTool disks;
    fakes::FakeImageTool images;
    answerStick(disks, "disk4", 16 * GB);
    // Made with new so that it can be destroyed in the middle of the write. The test holds the
    // writer by a pointer of its own, so the job can still be ended afterwards.
    auto* window = new MainWindow;
    window->show();
    auto writer = std::make_shared<fakes::ScriptedWriter>();
    window->useWriters(fakes::eachStick([writer](const WritePlan&) { return writer; }));
    window->pickImage(QUrl::fromLocalFile(image("hybrid-shim.iso")));
    QVERIFY(confirmWrite(*window));
    // As root no password is asked, and the window doesn't say it waits for one.
    QCOMPARE(window->views().status->text(), platform::consentAsksPassword() ? L("Waiting for your Mac password…")
                                                                             : L("Preparing the USB stick…"));
    delete window;
    // The final event arrives and finds no window.
    writer->end(JobEvent::failed(JobFailure::ofImage({ImageFailure::Kind::readFailed, {}})));
    // The log is the one place left where the end can be seen. The line shows that the job was
    // carried to its end without the window, and not just dropped.
    QTRY_VERIFY(!fakes::logLines().isEmpty() && fakes::logLines().last().contains("] end: failed(image image=readFailed)"));
  }

  // A local account's name Setup would refuse is said in the options step,
  // before anything is erased; the step goes on once the name is one Setup takes.
  void accountNamesSetupRefusesAreSaidBeforeTheErase() {
    QTemporaryDir config;
    // The options step remembers choices in the user's settings. A folder of its own keeps earlier
    // choices out of the test and the test's choices out of the real settings; the variable is
    // taken away again at the end.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QWidget parent;
    parent.show();
    std::optional<WindowsAnswers> chosen;
    askWindowsOptions(&parent, {.setupImage = 2, .arch = WindowsSetup::Arch::amd64, .build = 26100},
                      [&chosen](const WindowsAnswers& answers) { chosen = answers; });
    QDialog* options = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (options = qobject_cast<QDialog*>(QApplication::activeModalWidget())) != nullptr; }, 5000));
    for (QCheckBox* box : options->findChildren<QCheckBox*>())
      if (box->text() == L("Allow a local account without a Microsoft account or network")) box->setChecked(true);
    // value(0) gives a null pointer when there is no field, where at(0) would stop the program, so
    // a missing field fails the next check instead.
    QLineEdit* name = options->findChildren<QLineEdit*>().value(0);
    QVERIFY(name);
    QPushButton* next = nullptr;
    for (QPushButton* candidate : options->findChildren<QPushButton*>())
      if (candidate->text() == L("Continue")) next = candidate;
    QVERIFY(next);
    // Takes only labels that can be seen, so a message that exists but is hidden doesn't count as
    // said.
    const auto shown = [options] {
      QStringList texts;
      for (const QLabel* label : options->findChildren<QLabel*>())
        if (label->isVisible()) texts << label->text();
      return texts.join('\n');
    };
    // One of each kind: a name that is taken by the system, a character that isn't allowed, and
    // nothing at all. The expected words come from the same functions the window can use, so
    // rewording them needs no change here.
    for (const char* refused : {"Administrator", "a/b", ""}) {
      name->setText(refused);
      QTest::mouseClick(next, Qt::LeftButton);
      QVERIFY(options->isVisible());
      // Still empty means that the step neither closed nor handed its answers on, so nothing can
      // have gone further towards the erase.
      QVERIFY(!chosen);
      QVERIFY2(shown().contains(accountNameText(*accountNameProblem(refused), refused)), qPrintable(shown()));
    }
    name->setText("anna");
    QTest::mouseClick(next, Qt::LeftButton);
    QTRY_VERIFY(chosen.has_value());
    QCOMPARE(chosen->localAccount, std::optional<QString>("anna"));
    qunsetenv("XDG_CONFIG_HOME");
  }

  // Whole writes through the real window, writers and tools, on a loop
  // device the test-only disk tool presents as a stick.
  // A Windows 11 installer: the options step offers what its Setup knows,
  // remembers the choice, and the stick's boot.wim holds the answers.
  // Chosen once, the answers reach every stick written: one, or two at once.
  void windowsSetupsAnswersThroughTheWindow_data() {
    QTest::addColumn<int>("sticks");
    QTest::newRow("one stick") << 1;
    QTest::newRow("two sticks") << 2;
  }
  void windowsSetupsAnswersThroughTheWindow() {
    QFETCH(int, sticks);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const WindowsSetup windows10{.setupImage = 2, .arch = WindowsSetup::Arch::amd64, .build = 19045};
    const WindowsSetup arm11{.setupImage = 2, .arch = WindowsSetup::Arch::arm64, .build = 26100};
    const QLocale german(QLocale::German, QLocale::Germany);
    // What is offered follows the build: 19045 gets the privacy and region answers, while 26100
    // also gets those on requirements and the local account. An x86 setup gets none at all, as the
    // last of these checks shows.
    QCOMPARE(offeredFor(windows10, german), (OfferedAnswers{.privacy = true, .region = true}));
    QCOMPARE(offeredFor(arm11, german), (OfferedAnswers{.requirements = true, .localAccount = true, .privacy = true, .region = true}));
    QCOMPARE(offeredFor(arm11, QLocale::c()).region, false);  // no region to name
    QCOMPARE(offeredFor({.setupImage = 2, .arch = WindowsSetup::Arch::x86, .build = 19045}), OfferedAnswers{});

    // The second argument is the number of further sticks: 0 for the row with one, 1 for the row
    // with two.
    fakes::LoopStick stick(128 * MiB, sticks - 1);
    QVERIFY(stick.isValid());
    MainWindow window;
    window.show();
    const auto views = window.views();
    if (sticks == 1) {
      QTRY_COMPARE_WITH_TIMEOUT(views.diskPopup->count(), 1, 10'000);
    } else {
      QTRY_COMPARE_WITH_TIMEOUT(views.diskList->count(), 2, 10'000);
      views.several->click();
      for (int item = 0; item < 2; ++item) views.diskList->item(item)->setCheckState(Qt::Checked);
    }
    window.pickImage(QUrl::fromLocalFile(image("windows11.iso")));
    QTRY_VERIFY_WITH_TIMEOUT(views.writeButton->isEnabled(), 10'000);
    QCOMPARE(window.currentImage()->windows, (WindowsSetup{.setupImage = 2, .arch = WindowsSetup::Arch::amd64, .build = 22631}));

    QTest::mouseClick(views.writeButton, Qt::LeftButton);
    QDialog* options = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (options = qobject_cast<QDialog*>(QApplication::activeModalWidget())) != nullptr; }, 5000));
    // The options come as a dialog of their own, before the confirmation. Were this already the
    // message box, the step would have been left out.
    QVERIFY(!qobject_cast<QMessageBox*>(options));
    QStringList offered;
    for (QCheckBox* box : options->findChildren<QCheckBox*>()) {
      offered << box->text();
      // Off unless chosen before (a row's choice may be remembered for the next).
      if (sticks == 1) QVERIFY(!box->isChecked());
      // Sets each box to exactly what the test wants, which also clears any that came ticked. Only
      // two answers are on afterwards, whatever was remembered.
      box->setChecked(box->text() == L("Skip the privacy questions") ||
                      box->text() == L("Install on PCs without TPM 2.0, Secure Boot or 4 GB of RAM"));
    }
    // Requirements, local account and privacy make three. The region is the fourth and needs a
    // system language that names one, which the C locale doesn't.
    QCOMPARE(offered.size(), QLocale::system().language() == QLocale::C ? 3 : 4);
    QPushButton* next = nullptr;
    for (QPushButton* candidate : options->findChildren<QPushButton*>())
      if (candidate->text() == L("Continue")) next = candidate;
    QVERIFY(next);
    QTest::mouseClick(next, Qt::LeftButton);
    QMessageBox* confirmation = shownAlert();
    QVERIFY(confirmation);
    QVERIFY(confirmation->informativeText().contains(L("Windows Setup will answer the questions you chose by itself.")));
    QTest::mouseClick(button(confirmation, L("Erase and Write")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(views.status->text().startsWith(QString::fromUtf8("✓ Done!")), 120'000);

    QStringList partitions{stick.partition()};
    // The further stick gives only its device, so the name of its first partition is made here by
    // adding "p1".
    if (sticks == 2) partitions << stick.other(0).device() + "p1";
    for (const QString& partition : partitions) {
      QTemporaryDir copied;
      QCOMPARE(runTool("/usr/bin/mcopy", {"-n", "-i", partition, "::/sources/boot.wim", copied.path()}).code, 0);
      const ToolOutput answers = runTool("/usr/bin/wimlib-imagex",
                                         {"extract", copied.filePath("boot.wim"), "2", "/autounattend.xml", "--to-stdout", "--no-acls"});
      QCOMPARE(answers.code, 0);
      // Checks the file that Setup will read, taken out of the second image of boot.wim, the one
      // that setupImage named. The two ticked answers must be in it, and the local account that
      // wasn't ticked must not.
      QVERIFY(answers.data.contains("BypassTPMCheck"));
      QVERIFY(answers.data.contains("<ProtectYourPC>3</ProtectYourPC>"));
      QVERIFY(!answers.data.contains("LocalAccount"));
    }

    // Chosen once, offered the same way the next time.
    QCOMPARE(rememberedAnswers(offeredFor(arm11, german)), (WindowsAnswers{.noRequirements = true, .noPrivacyQuestions = true}));
    qunsetenv("XDG_CONFIG_HOME");
  }

  void writesThroughTheWindow_data() {
    QTest::addColumn<QString>("imagePath");
    QTest::addColumn<bool>("windows");
    // What the window must say of the image before the write. Empty where the row leaves it
    // unchecked.
    QTest::addColumn<QString>("detail");
    QTest::newRow("raw hybrid image") << image("hybrid-shim.iso") << false << QString("6.3 MB · Ready to write");
    QTest::newRow("Windows UDF image") << image("windows.iso") << true << QString();
    const QString disk = QString::fromUtf8("50.3 MB · %1 · Starts on UEFI PCs · Ready to write");
    QTest::newRow("disk image") << image("disk-gpt.img") << false << disk.arg("Disk image");
    for (const char* format : {"xz", "gzip", "bzip2", "zstd", "zip"}) {
      const QString file = QString("disk-gpt.") + QMap<QString, QString>{{"xz", "img.xz"}, {"gzip", "img.gz"}, {"bzip2", "img.bz2"}, {"zstd", "img.zst"}, {"zip", "zip"}}[format];
      // A bzip2 file doesn't record how large its content is, so the window can only give the size
      // of the file itself. The other formats tell the unpacked 50.3 MB.
      const QString size = QString(format) == "bzip2" ? QString::fromUtf8("5.2 MB compressed") : QString("50.3 MB");
      QTest::newRow(format) << image(file.toUtf8().constData()) << false
                            << QString::fromUtf8("%1 · Compressed disk image (%2) · Starts on UEFI PCs · Ready to write").arg(size, format);
    }
  }
  void writesThroughTheWindow() {
    QFETCH(QString, imagePath);
    QFETCH(bool, windows);
    QFETCH(QString, detail);
    fakes::LoopStick stick(128 * MiB);
    QVERIFY(stick.isValid());
    MainWindow window;
    window.show();
    const auto views = window.views();
    QTRY_COMPARE_WITH_TIMEOUT(views.diskPopup->count(), 1, 10'000);
    QTRY_VERIFY(window.selectedDisk());
    window.pickImage(QUrl::fromLocalFile(imagePath));
    QTRY_VERIFY_WITH_TIMEOUT(views.writeButton->isEnabled(), 10'000);
    if (!detail.isEmpty()) QCOMPARE(views.imageDetail->fullText(), detail);
    const bool diskImage = window.currentImage()->kind == ImageKind::disk;
    QCOMPARE(window.currentImage()->kind, windows ? ImageKind::windows : diskImage ? ImageKind::disk : ImageKind::hybrid);
    // The kind comes from the image's content and the test files are named to match it, so this
    // catches a row that points at the wrong file.
    QCOMPARE(diskImage, QFileInfo(imagePath).fileName().startsWith("disk-"));

    QVERIFY(confirmWrite(window));
    QVERIFY(window.isBusy());
    QVERIFY(views.cancelButton->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(views.status->text().startsWith(QString::fromUtf8("✓ Done!")), 120'000);
    QCOMPARE(views.progress->value(), views.progress->maximum());
    QVERIFY(!window.isBusy());
    QVERIFY(views.cancelButton->isHidden());

    // A Windows image is copied as files onto a new FAT partition, so the stick doesn't match the
    // ISO byte for byte. The test copies the files back and looks for the installer and the UEFI
    // loader.
    if (windows) {
      QTemporaryDir copied;
      const ToolOutput out = runTool("/usr/bin/mcopy", {"-s", "-n", "-i", stick.partition(), "::/*", copied.path()});
      QCOMPARE(out.code, 0);
      QVERIFY(QFile::exists(copied.filePath("sources/install.wim")));
      QVERIFY(QFile::exists(copied.filePath("efi/boot/bootx64.efi")));
    } else {
      // For a compressed image the stick must hold the unpacked bytes, so it is compared with the
      // plain disk image and not with the file that was picked.
      QFile file(diskImage ? image("disk-gpt.img") : imagePath);
      QVERIFY(file.open(QIODevice::ReadOnly));
      // Compares as many bytes as the image has. The stick is larger, and what lies beyond the
      // image isn't looked at.
      QVERIFY(stick.contents(file.size()) == file.readAll());
    }
    // The menu is rebuilt from a fresh listing once the window is idle.
    QTRY_COMPARE_WITH_TIMEOUT(views.diskPopup->count(), 1, 10'000);
    QVERIFY(views.diskPopup->isEnabled());
  }

  // Two sticks ticked in the list the window shows once more than one is
  // plugged in: one confirmation names both, a row a stick shows each one's
  // progress and outcome, and both hold the image.
  void writesSeveralSticksAtOnce() {
    fakes::LoopStick sticks(64 * MiB, 1);
    QVERIFY(sticks.isValid());
    MainWindow window;
    window.show();
    const auto views = window.views();
    QTRY_COMPARE_WITH_TIMEOUT(views.diskList->count(), 2, 10'000);
    QVERIFY(views.several->isVisible());
    // The list is filled as soon as two sticks are there, but it takes the menu's place only once
    // this is clicked.
    views.several->click();
    QVERIFY(views.diskList->isVisible());
    QVERIFY(views.diskPopup->isHidden());
    const QString imagePath = image("hybrid-shim.iso");
    window.pickImage(QUrl::fromLocalFile(imagePath));
    QTRY_VERIFY_WITH_TIMEOUT(window.currentImage().has_value(), 10'000);
    QVERIFY(!views.writeButton->isEnabled());  // nothing ticked yet
    views.diskList->item(0)->setCheckState(Qt::Checked);
    QTRY_VERIFY(views.writeButton->isEnabled());
    // With one stick ticked the button reads as it does for the menu; the number appears from two
    // on.
    QCOMPARE(views.writeButton->text(), L("Write to USB stick"));
    views.diskList->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(views.writeButton->text(), QString("Write to 2 USB sticks"));

    QTest::mouseClick(views.writeButton, Qt::LeftButton);
    QMessageBox* confirmation = driver::shownAlert();
    QVERIFY(confirmation);
    QCOMPARE(confirmation->text(), QString("Erase 2 USB sticks?"));
    QCOMPARE(confirmation->informativeText().count(QString::fromUtf8("“Test Stick” (67.1 MB)")), 2);
    // Two sticks alike are told apart by their disks' names, in a list of their own.
    QVERIFY2(confirmation->informativeText().contains(QString::fromUtf8("undone.\n\n\u2022 “Test Stick” (67.1 MB) \u2014 disk")),
             qPrintable(confirmation->informativeText()));
    QTest::mouseClick(driver::button(confirmation, L("Erase and Write")), Qt::LeftButton);
    QTRY_VERIFY(window.isBusy());
    QVERIFY(views.stickRows->isVisible());
    // The single bar makes way for one in each row, as the sticks needn't be equally far.
    QVERIFY(views.progress->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), 120'000);
    QCOMPARE(views.status->text(), QString::fromUtf8("✓ Done! 2 USB sticks were written and checked. They have been ejected."));
    const QList<QProgressBar*> bars = views.stickRows->findChildren<QProgressBar*>();
    QCOMPARE(bars.size(), 2);
    for (const QProgressBar* bar : bars) QCOMPARE(bar->value(), bar->maximum());
    QFile file(imagePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(sticks.contents(bytes.size()) == bytes);
    QVERIFY(sticks.other(0).contents(bytes.size()) == bytes);
  }

  // The publisher's digest is held against what the write reads: a list of
  // the decompressed image is compared by the write itself; a file replaced
  // after its check is found out; neither ends "Done!".
  void theWriteChecksWhatItReads() {
    fakes::LoopStick stick(128 * MiB);
    QVERIFY(stick.isValid());
    QTemporaryDir directory;
    const QString path = directory.filePath("disk-gpt.img.xz");
    // A copy in a folder of its own, because the list of checksums has to lie beside the image and
    // because the file is replaced later on.
    QVERIFY(QFile::copy(image("disk-gpt.img.xz"), path));
    const auto sha512 = [](const QString& file) {
      QFile read(file);
      return read.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(read.readAll(), QCryptographicHash::Sha512).toHex() : QByteArray();
    };
    const QString sums = directory.filePath("SHA512SUMS");
    MainWindow window;
    window.show();
    const auto views = window.views();
    QTRY_COMPARE_WITH_TIMEOUT(views.diskPopup->count(), 1, 10'000);
    QTRY_VERIFY(window.selectedDisk());
    // Picks the image, waits for the word on its checksum, writes, and returns that word and the
    // final status in one string. If a step fails it returns the reason instead, so the comparison
    // that follows prints where it stopped.
    const auto writeAndWait = [&]() -> QString {
      window.pickImage(QUrl::fromLocalFile(path));
      const auto settled = [&] {
        const QString line = views.imageChecksum->fullText();
        // A line with an ellipsis is still being worked on. Waiting for one without it keeps the
        // test from reading a passing state as the verdict.
        return views.writeButton->isEnabled() && !line.isEmpty() && !line.contains(QString::fromUtf8("…"));
      };
      if (!QTest::qWaitFor(settled, 10'000)) return "no verdict: " + views.imageChecksum->fullText();
      // Kept from before the write, so what is returned is what the user saw when deciding.
      const QString line = views.imageChecksum->fullText();
      if (!confirmWrite(window)) return "not confirmed";
      if (!QTest::qWaitFor([&] { return !window.isBusy(); }, 120'000)) return "still writing";
      return line + " | " + views.status->text();
    };
    fakes::writeFile(sums, sha512(image("disk-gpt.img")) + "  disk-gpt.img\n");
    QCOMPARE(writeAndWait(), QString::fromUtf8("SHA512SUMS is checked while writing | ✓ Done! The USB stick was written and checked; "
                                               "it matches SHA512SUMS. It has been ejected — you can unplug it."));
    fakes::writeFile(sums, QByteArray(128, 'e') + "  disk-gpt.img\n");
    // The 128 letters have the length of a real SHA-512 in hex, so the list is accepted and the
    // comparison itself has to fail.
    QCOMPARE(writeAndWait(), QString::fromUtf8("SHA512SUMS is checked while writing | The image doesn't match its checksum: "
                                               "the download is damaged or was changed. Download it again."));

    // Checked as published, then replaced before the write reads it.
    fakes::writeFile(sums, sha512(path) + "  disk-gpt.img.xz\n");
    window.pickImage(QUrl::fromLocalFile(path));
    QTRY_COMPARE_WITH_TIMEOUT(views.imageChecksum->fullText(), QString::fromUtf8("✓ Matches SHA512SUMS (not signed)"), 10'000);
    // Packs the same content anew and moves it over the old name in one step. The image inside
    // hasn't changed, so the window can find this out only from the file, not from what lands on
    // the stick.
    const ToolOutput replaced = runTool("/bin/sh", {"-c", "xz -dc '" + path + "' | xz -1 -T1 > '" + path + ".new' && mv '" + path + ".new' '" + path + "'"});
    QCOMPARE(replaced.code, 0);
    QVERIFY(confirmWrite(window));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), 120'000);
    QCOMPARE(views.status->text(), QString("The image file changed while it was written."));
  }

  void aStopInTheMiddle_data() {
    QTest::addColumn<bool>("windows");
    QTest::newRow("raw") << false;
    QTest::newRow("Windows") << true;
  }
  // An image's web address dropped or pasted: its first megabytes looked at
  // as they download, the stick written as the rest arrives. What comes
  // before the erase is said where the image's details are, in the command
  // line's words, and leaves the write greyed; what comes later ends the
  // write with the same words as there.
  void writesFromAWebAddress_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("detail");  // said instead of the image's details: nothing can be written
    QTest::addColumn<QString>("status");  // the write's end
    const QString done = QString::fromUtf8("✓ Done! The USB stick was written and checked; it matches SHA256SUMS. It has been ejected — you can unplug it.");
    // The first part of the path tells the server how to behave; the rest names the file it
    // serves. Rows with a detail must stop before the erase, and rows with a status go on to
    // write.
    QTest::newRow("whole") << "plain/debian/debian.iso" << QString() << done;
    QTest::newRow("cut at 99 %") << "cut99/debian/debian.iso" << QString() << done;
    QTest::newRow("404") << "missing/debian/debian.iso" << "The server has no file at this address. The address may be out of date." << QString();
    QTest::newRow("to http") << "tohttp/debian/debian.iso"
                             << "The server sent Quorvel on to an address that isn't secure. Nothing was taken from it." << QString();
    QTest::newRow("an HTML page") << "html/debian/debian.iso"
                                  << "This address gives a web page, not an image. Copy the link to the image itself." << QString();
    QTest::newRow("Range ignored") << "norange/debian/debian.iso" << QString()
                                   << QString::fromUtf8("The download broke off, and the server can't go on from there. Try again. The USB "
                                                        "stick is incomplete now — write it again or erase it.");
    QTest::newRow("gzip") << "gzip/debian/debian.iso" << "The server sent the file compressed (gzip), not as it is. Try another server."
                          << QString();
    QTest::newRow("a redirect loop") << "loop/debian/debian.iso"
                                     << "The server sent Quorvel on too many times. The address may be out of date." << QString();
    QTest::newRow("changed") << "changes/debian/debian.iso" << QString()
                             << QString::fromUtf8("The file on the server changed during the download. Try again. The USB stick is "
                                                  "incomplete now — write it again or erase it.");
    const QString mismatch = "The image doesn't match its checksum: the download is damaged or was changed. Download it again.";
    QTest::newRow("more than announced") << "long/debian/debian.iso" << QString() << mismatch;
    // The server behaves well here and the image is whole. Only the list in this folder is wrong,
    // so the mismatch must come from the comparison alone.
    QTest::newRow("a wrong digest listed") << "plain/wrong/debian.iso" << QString() << mismatch;
  }
  void writesFromAWebAddress() {
    QFETCH(QString, path);
    QFETCH(QString, detail);
    QFETCH(QString, status);
    QTemporaryDir served;
    fakes::HttpsServer server(served.path(), 12'000'000);
    QVERIFY(server.listening());
    // Past the first look (16 MiB), so a fault at 30 % comes while the stick is written.
    const QByteArray bytes = fakes::paddedFile(image("hybrid-shim.iso"), 80 * MiB, 7);
    fakes::putFile(server.files() + "/debian/debian.iso", bytes);
    fakes::putFile(server.files() + "/debian/SHA256SUMS",
                   QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  debian.iso\n");
    fakes::putFile(server.files() + "/wrong/debian.iso", bytes);
    fakes::putFile(server.files() + "/wrong/SHA256SUMS", QByteArray(64, 'c') + "  debian.iso\n");
    fakes::LoopStick stick(128 * MiB);
    QVERIFY(stick.isValid());
    QTemporaryDir cache;
    // Changes a copy of the current places in one point, the cache, and installs it before the
    // window is made, so that downloads don't meet what an earlier row left behind.
    platform::Locations locations = platform::locations();
    locations.cacheFolder = cache.path();
    platform::installLocations(locations);
    MainWindow window;
    // The server's certificate comes from an authority made for the test, so it has to be accepted
    // before the first request; otherwise each row would end in a failed connection.
    window.trustForDownloads({server.caCertificate()});
    window.show();
    const auto views = window.views();
    QTRY_COMPARE_WITH_TIMEOUT(views.diskPopup->count(), 1, 10'000);
    QTRY_VERIFY(window.selectedDisk());
    window.pickImage(QUrl(server.base() + path));
    QCOMPARE(views.imageTitle->fullText(), "debian.iso");
    // A row with a detail ends here: the fault is found in the first look, the write stays greyed,
    // and there is no outcome to wait for.
    if (!detail.isEmpty()) {
      QTRY_COMPARE_WITH_TIMEOUT(views.imageDetail->fullText(), detail, 30'000);
      QVERIFY(!views.writeButton->isEnabled());
      return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(views.writeButton->isEnabled(), 30'000);
    QCOMPARE(views.imageChecksum->fullText(), "Checked against SHA256SUMS as it downloads.");
    QVERIFY(confirmWrite(window));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), 120'000);
    QCOMPARE(views.status->text(), status);
    // The bytes are compared only after a success. That includes the download that was cut at 99
    // %, which must have been continued without a gap or a repeat.
    if (status.startsWith(QString::fromUtf8("✓"))) QVERIFY(stick.contents(bytes.size()) == bytes);
  }

  // A list changed after its publisher signed it: said where the checksum
  // shows, before anything is asked, though nothing of the image is read yet.
  void aDisownedWebListIsSaidAtOnce() {
    const fakes::SigningKey key;
    QVERIFY(key.made());
    QTemporaryDir served;
    fakes::HttpsServer server(served.path(), 3'000'000);
    QVERIFY(server.listening());
    // Still downloading once looked at (its first 16 MiB).
    const QByteArray bytes = fakes::paddedFile(image("hybrid-shim.iso"), 32 * MiB, 3);
    fakes::putFile(server.files() + "/debian/debian.iso", bytes);
    fakes::putFile(server.files() + "/debian/SHA256SUMS", QByteArray(64, 'a') + "  debian.iso\n");
    // The order matters: the list is signed first and then written again with another digest. The
    // signature is still there but no longer belongs to what the list says.
    QVERIFY(key.sign(server.files() + "/debian/SHA256SUMS", server.files() + "/debian/SHA256SUMS.gpg", fakes::SigningKey::Form::detached));
    fakes::putFile(server.files() + "/debian/SHA256SUMS", QByteArray(64, 'b') + "  debian.iso\n");
    QTemporaryDir cache;
    platform::Locations locations = platform::locations();
    locations.cacheFolder = cache.path();
    locations.keyrings = {key.keyring()};
    // Taken before the new places are installed, so that the keyring and the cache of this test
    // can be put back at the end.
    const platform::Locations before = platform::locations();
    platform::installLocations(locations);
    {
      // Lives in a block of its own, so the window and its download are gone before the old places
      // return.
      MainWindow window;
      window.trustForDownloads({server.caCertificate()});
      window.pickImage(QUrl(server.base() + "plain/debian/debian.iso"));
      // The first look must have succeeded, so the warning stands beside an image the window knows
      // and isn't just the result of a failed download.
      QTRY_VERIFY_WITH_TIMEOUT(window.currentImage(), 30'000);
      QVERIFY2(window.views().imageChecksum->fullText().startsWith(QString::fromUtf8("⚠️")),
               qPrintable(window.views().imageChecksum->fullText()));
    }
    platform::installLocations(before);
  }

  void aStopInTheMiddle() {
    QFETCH(bool, windows);
    QTemporaryDir directory;
    QString imagePath;
    if (windows) {
      // A Windows-like image whose one big file takes the FAT server a while.
      const QString tree = directory.filePath("tree");
      QDir().mkpath(tree + "/sources");
      fakes::randomImage(directory, "tree/sources/install.wim", 48 * MiB);
      imagePath = directory.filePath("win.iso");
      // Makes a UDF image of the tree, the form in which the Windows row's files are to be read.
      QCOMPARE(runTool("/usr/bin/genisoimage", {"-quiet", "-udf", "-o", imagePath, tree}).code, 0);
    } else {
      imagePath = fakes::randomImage(directory, "debian.iso", 48 * MiB);
    }
    // The stick holds its second block's write for 1.5 seconds.
    fakes::FaultStick slow(128 * MiB, {"--stall-write-at", QString::number(6 * MiB)});
    QVERIFY(slow.isValid());
    fakes::LoopStick stick(slow.path());
    QVERIFY(stick.isValid());
    MainWindow window;
    window.show();
    const auto views = window.views();
    QTRY_COMPARE_WITH_TIMEOUT(views.diskPopup->count(), 1, 10'000);
    window.pickImage(QUrl::fromLocalFile(imagePath));
    QTRY_VERIFY_WITH_TIMEOUT(views.writeButton->isEnabled(), 10'000);
    QVERIFY(confirmWrite(window));
    QTRY_VERIFY_WITH_TIMEOUT(views.status->text().startsWith(QString::fromUtf8("Writing…")), 60'000);
    // Some of it on the stick (the write is held at its second block): a
    // stop before the first block would rightly say nothing was written.
    QTRY_VERIFY_WITH_TIMEOUT(!views.status->text().contains(QString::fromUtf8("(Zero KB")), 60'000);
    QTest::mouseClick(views.cancelButton, Qt::LeftButton);
    // Checked right after the click, so the button has to be greyed by the click itself and not by
    // the job's end.
    QVERIFY(!views.cancelButton->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), 60'000);
    QCOMPARE(views.status->text(),
             "Stopped. The USB stick is incomplete now — write it again or erase it.");
    QVERIFY(views.cancelButton->isHidden());
    // The image and the stick are still chosen after a stop, so the write that the status advises
    // can be started at once.
    QVERIFY(views.writeButton->isEnabled());
  }
};

QTEST_MAIN(WriteFlowTest)
#include "WriteFlowTest.moc"
