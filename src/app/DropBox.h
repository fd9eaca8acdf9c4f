// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QUrl>

#include <functional>
#include <optional>

class QMimeData;

namespace quorvel::app {

// The rounded drop area: accepts a dragged local file (the first of several)
// and hands it to `onDrop`. What the file is, the inspection finds out. It
// takes keyboard focus; Return, Enter or Space call `onActivate` (the chooser).
class DropBox : public QFrame {
public:
  explicit DropBox(QWidget* parent = nullptr);

  std::function<void(const QUrl&)> onDrop;
  std::function<void()> onActivate;
  bool isHighlighted() const { return highlighted_; }
  // The focus ring shows only for a focus the keyboard gave.
  bool showsFocusRing() const { return hasFocus() && keyboardFocus_; }

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void setHighlight(bool on);
  static std::optional<QUrl> fileURL(const QMimeData* data);

  bool highlighted_ = false;
  bool keyboardFocus_ = false;
};

}  // namespace quorvel::app
