// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/words/ImageWords.h"

#include "core/catalogue/Resolution.h"

#include "core/images/ImageInfo.h"
#include "core/checksums/PublisherCheck.h"
#include "core/jobs/StickTester.h"
#include "core/jobs/StickJob.h"
#include "core/jobs/LivePersistence.h"
#include "app/JobRun.h"
#include "app/SeveralSticks.h"
#include "core/disks/UsbDisk.h"

#include <QList>
#include <QMainWindow>
#include <QUrl>

#include <functional>
#include <QElapsedTimer>

#include <memory>
#include <atomic>
#include <map>
#include <optional>

class QMessageBox;
class QCheckBox;
class QKeyEvent;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class QAction;
class QListWidget;

namespace quorvel {
struct Confirmation;
struct WebImage;
struct WebImageRequest;
}

namespace quorvel::app {

class DropBox;
class ElidedLabel;
class JobSession;
class SourceCheck;

// The one window: the image to write, the stick to write it to, and the
// write itself, in three numbered sections.
class MainWindow : public QMainWindow {
public:
  MainWindow();
  ~MainWindow() override;

  // Starts choosing `url` as the image: shows its name, inspects it off the
  // main thread, then describes it. Ignored while writing.
  void pickImage(const QUrl& url);
  // Certificate authorities trusted beside the system's for downloads (a test's loopback server).
  void trustForDownloads(const QStringList& certificates);
  bool isBusy() const { return (run && run->isRunning()) || (severalRun && severalRun->isRunning()); }

  // Starts one disk listing, or one more after the one under way; the menu
  // follows later, on the main thread, results in the order asked.
  void refreshDisks();
  std::optional<UsbDisk> selectedDisk() const;
  // The sticks ticked in the list, when several are to be written.
  QList<UsbDisk> tickedDisks() const;

  // What happened so far, for whoever waits on it (tests, diagnostics):
  // whether a disk listing runs now, the listings the window has taken in,
  // the timer's looks at the disks' state, the inspections answered (late
  // ones included), the source check's.
  bool isListing() const { return listing; }
  int listingsTaken() const { return listingsTaken_; }
  int stateLooks() const { return stateLooks_; }
  int inspectionsAnswered() const { return inspectionsAnswered_; }
  const SourceCheck& sourceChecked() const { return *sourceCheck; }
  const std::optional<ImageInfo>& currentImage() const { return chosen; }

  // The window's widgets, each listed here once.
  struct Views {
    QLabel* titleLabel = nullptr;
    DropBox* dropBox = nullptr;
    ElidedLabel* imageTitle = nullptr;
    ElidedLabel* imageDetail = nullptr;
    ElidedLabel* imageChecksum = nullptr;  // the publisher's checksum: checking, matches, doesn't
    ElidedLabel* downloadLine = nullptr;   // a web image's download, while it runs
    QPushButton* chooseButton = nullptr;
    QPushButton* osButton = nullptr;  // "Choose an OS…": an entry of the catalogue
    QComboBox* diskPopup = nullptr;
    QLabel* diskNote = nullptr;
    QCheckBox* showBig = nullptr;
    QCheckBox* several = nullptr;       // "Write to several sticks", where more than one is plugged in
    QListWidget* diskList = nullptr;    // then the sticks with check boxes, instead of the menu
    QWidget* stickRows = nullptr;       // and a row of progress for each while they are written
    QPushButton* writeButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;
    QPushButton* testButton = nullptr;  // after a write the stick failed
  };
  const Views& views() const { return ui; }
  // "Restore USB Stick…" for the selected stick: in the app's menu and the disk menu's own.
  QAction* restoreAction() const { return restoreAction_; }
  // "Test USB Stick…": for the selected stick, or the one a failed write blamed.
  QAction* testAction() const { return testAction_; }
  // "Downloaded Images…": the images kept in the cache folder.
  QAction* downloadsAction() const { return downloadsAction_; }
  // "Choose an OS…": the catalogue's systems, in a dialog of their own.
  QAction* osAction() const { return osAction_; }
  // "Preferences…": the catalogue's address.
  QAction* preferencesAction() const { return preferencesAction_; }
  // Picks a catalogue entry's release found by its publisher's files: named
  // by the entry and its version, written as it downloads, held to the
  // entry's own list. Ignored while writing.
  void pickRelease(const CatalogueEntry& entry, const ResolvedEntry& release);
  // Whether the running job reads the cached image under `key` (its file is
  // the image written), or may (a download's, whose key isn't known here).
  bool usesCachedImage(const QString& key) const;

  // Where a confirmed write gets its jobs: the plan's own, unless a test or
  // a benchmark gives its own.
  using WriterSource = std::function<std::variant<WriteJobs, ImageFailure>(const WritePlan& plan)>;
  void useWriters(WriterSource source) { writers = std::move(source); }

  // Compares the image with a digest the user pasted (Edit > Paste).
  void pasteChecksum(const QString& text);
  // What the publisher's (or the pasted) checksum says of the image, once known.
  std::optional<PublisherVerdict> publisherVerdict() const;
  // All that is known of it so far, as a write's plan takes it.
  const PublisherEvidence& publisherEvidence() const;

  // How one event of the running job shows: the one place its outcome
  // becomes words. Its session calls it with the time its phase has run. Pictures and benchmarks call it with times of
  // their choosing, which no real write can be made to take.
  void showJobEvent(const JobEvent& event, double phaseSeconds);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  // The content's layout asking again: the window grows to what it needs.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  enum class StatusTone { secondary, failure, success };
  void setStatus(const QString& text, StatusTone tone);
  // What the running job has the window show.
  void showJob(const JobShown& shown);
  // A desktop notification of a job's end, when the window isn't in front.
  void announce(const QString& title);
  void build(QWidget* content);
  // A step heading; `labelled` (the step's control) takes its title as its name.
  QHBoxLayout* header(const QString& number, const QString& title, QWidget* labelled);
  void listed(const QList<UsbDisk>& list);
  void applyDisks(const QList<UsbDisk>& list);
  void showInspection(const std::optional<ImageInfo>& result, quint64 pick);
  // A new pick's first words, the last one's forgotten: the pick's number.
  quint64 beginPick(const QString& name, const QString& detail);
  QList<UsbDisk> visibleDisks() const;
  void updateControls();
  void fitContent();
  bool fitting = false;  // fitContent's own layout requests aren't answered again

  // The controls' actions.
  void chooseImage();
  void chooseOs();
  void showPreferences();
  void toggleBig();
  void writePressed();
  void restorePressed();
  void startRestoring(const UsbDisk& disk);
  void testPressed();
  void showDownloadedImages();
  void startTesting(const UsbDisk& disk, StickTester::Kind kind = StickTester::Kind::quick);
  // Starts `job` on `disk` as the window's job: buttons, bar, status.
  // A write's good end names what its publisher vouched for; one held to a
  // digest takes over the source check's reading.
  void startJob(std::shared_ptr<StickJob> job, const UsbDisk& disk,
                const std::optional<PublisherVerdict>& publisherIfWritten = std::nullopt, bool holdsDigest = false);
  // The alert before anything is erased: Cancel the default, the erase red.
  // A second way to erase, offered beside the first (the full stick test).
  struct EraseChoice {
    QString text;
    std::function<void()> chosen;
  };
  // `addOptions` adds the choices the write takes to the alert before it opens.
  void askToErase(const Confirmation& confirmation, const QString& eraseText, std::function<void()> confirmed,
                  std::optional<EraseChoice> other = std::nullopt, const std::function<void(QMessageBox*)>& addOptions = {});
  void stopPressed();

  // The confirmed plan's jobs start, on one stick or several; a job's end
  // brings the window back to idle.
  void startWriting(const WritePlan& plan);
  // Why the write can't be: in an alert, the stick named where there are several.
  void refuse(const WriteRefusal& refusal, const ImageInfo& image, bool several);
  void endJob();

  // The checksum line, as the source check has it now.
  void showSourceCheck();

  // An image at a web address (WebPick.cpp): found, looked at as it
  // downloads; its download shown; let go of (kept in the cache or not)
  // when another image is picked or the window goes. `resolved`: a
  // catalogue entry's release, its list already judged, named `title`.
  void pickWebImage(const QUrl& url, std::optional<ResolvedEntry> resolved = std::nullopt, const QString& title = {});
  QString releaseLine_;  // the catalogue entry picked, its version and whose list it is; empty for any other pick
  void showDownload();
  void stopDownload();
  void settleWeb();
  std::shared_ptr<WebImage> web_;
  std::shared_ptr<WebImageRequest> webRequest_;
  std::shared_ptr<std::atomic<bool>> webAbandoned_;
  QStringList downloadTrust_;
  QTimer* downloadTimer_ = nullptr;
  QElapsedTimer downloadClock_;
  qint64 downloadBytes_ = 0;
  double downloadSpeed_ = 0;
  bool wholeFirst_ = false;

  Views ui;
  std::unique_ptr<SourceCheck> sourceCheck;
  std::optional<ImageInfo> chosen;  // the image picked and inspected
  QList<UsbDisk> disks;
  // The disks the menu shows, item for item: the selection always names the
  // disk the user sees, even while a new check-box state awaits its listing.
  QList<UsbDisk> shownDisks;
  bool disksLoaded = false;
  bool listing = false;    // a listing runs now
  bool listAgain = false;  // and another was asked for meanwhile
  int listingsTaken_ = 0;
  int stateLooks_ = 0;
  int inspectionsAnswered_ = 0;
  // What the disks looked like when the shown listing began: a tick with
  // nothing changed since makes none.
  std::optional<QByteArray> listedStamp;
  std::optional<QByteArray> listingStamp;
  WriterSource writers;
  std::unique_ptr<JobRun> run;
  std::unique_ptr<SeveralSticks> severalRun;
  bool severalTookDigest = false;  // the several sticks' writes took over the source check's reading
  QAction* restoreAction_ = nullptr;
  QAction* testAction_ = nullptr;
  QAction* downloadsAction_ = nullptr;
  QAction* osAction_ = nullptr;
  QAction* preferencesAction_ = nullptr;
  QTimer* refreshTimer = nullptr;

  // Each pick gets a number; a late inspection of an earlier pick is dropped.
  quint64 pickCount = 0;
};

using quorvel::detailText;


}  // namespace quorvel::app
