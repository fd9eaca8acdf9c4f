#pragma once

#include "core/ISOInfo.h"
#include "core/StickWriter.h"
#include "core/UsbDisk.h"

#include <QList>
#include <QMainWindow>
#include <QUrl>

#include <memory>
#include <optional>

class QCheckBox;
class QKeyEvent;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quorvel::app {

class DropBox;
class ElidedLabel;

// The one window: the image to write, the stick to write it to, and the
// write itself, in three numbered sections.
class MainWindow : public QMainWindow {
public:
  MainWindow();
  ~MainWindow() override;

  // Starts choosing `url` as the image: shows its name, inspects it off the
  // main thread, then describes it. Ignored while writing.
  void pickISO(const QUrl& url);
  bool isWriting() const { return writing; }

  // Starts one disk listing; the menu follows later, on the main thread.
  void refreshDisks();
  QList<UsbDisk> visibleDisks() const;
  std::optional<UsbDisk> selectedDisk() const;
  void updateControls();

  // The actions of the controls.
  void chooseISO();
  void diskChanged();
  void toggleBig();
  void writePressed();
  void stopPressed();

  // The write flow (WriteFlow.cpp): the confirmed write starts with copies
  // of the image and the disk; each writer event then shows here.
  void startWriting(const ISOInfo& image, const UsbDisk& disk);
  void showWriterEvent(const WriterEvent& event, double phaseSeconds);

  // A write begins and ends: the window holds `writer` and stays busy
  // (no listings, no picks, controls disabled) until `endWrite`.
  void beginWrite(std::shared_ptr<StickWriter> running);
  void endWrite();

  // The views, for the window's own tests.
  struct Views {
    ElidedLabel* isoTitle;
    ElidedLabel* isoDetail;
    QPushButton* chooseButton;
    QComboBox* diskPopup;
    QLabel* diskNote;
    QCheckBox* showBig;
    QPushButton* writeButton;
    QPushButton* cancelButton;
    QProgressBar* progress;
    QLabel* status;
    DropBox* dropBox;
    QLabel* titleLabel;
  };
  Views views() const;
  const std::optional<ISOInfo>& currentISO() const { return iso; }

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  enum class StatusTone { secondary, failure, success };
  void setStatus(const QString& text, StatusTone tone);
  void build(QWidget* content);
  // A step heading; `labelled` (the step's control) takes its title as its name.
  QHBoxLayout* header(const QString& number, const QString& title, QWidget* labelled);
  void applyDisks(const QList<UsbDisk>& list);
  void showInspection(const std::optional<ISOInfo>& result, quint64 pick);

  std::optional<ISOInfo> iso;
  QList<UsbDisk> disks;
  // The disks the menu shows, item for item: the selection always names the
  // disk the user sees, even while a new check-box state awaits its listing.
  QList<UsbDisk> shownDisks;
  bool disksLoaded = false;
  std::shared_ptr<StickWriter> writer;
  bool writing = false;

  ElidedLabel* isoTitle = nullptr;
  ElidedLabel* isoDetail = nullptr;
  QPushButton* chooseButton = nullptr;
  QComboBox* diskPopup = nullptr;
  QLabel* diskNote = nullptr;
  QCheckBox* showBig = nullptr;
  QPushButton* writeButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QProgressBar* progress = nullptr;
  QLabel* status = nullptr;
  DropBox* dropBox = nullptr;
  QLabel* titleLabel = nullptr;
  QTimer* refreshTimer = nullptr;

  // Each pick gets a number; a late inspection of an earlier pick is dropped.
  quint64 pickCount = 0;
};

// The detail line for an inspected image: size, then kind and warnings.
QString detailText(const ISOInfo& info);

}  // namespace quorvel::app
