#pragma once

#include <QFrame>
#include <QUrl>

#include <functional>
#include <optional>

class QMimeData;

namespace quorvel::app {

// The rounded drop area: accepts a dragged file URL (the first of several)
// and hands it to `onDrop`. What the file is, the inspection finds out.
class DropBox : public QFrame {
public:
  explicit DropBox(QWidget* parent = nullptr);

  std::function<void(const QUrl&)> onDrop;
  bool isHighlighted() const { return highlighted_; }

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void setHighlight(bool on);
  static std::optional<QUrl> fileURL(const QMimeData* data);

  bool highlighted_ = false;
};

}  // namespace quorvel::app
