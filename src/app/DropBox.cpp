// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DropBox.h"

#include "app/Style.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace quorvel::app {

DropBox::DropBox(QWidget* parent) : QFrame(parent) {
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  // At least this tall; taller where the lines under the image's name wrap.
  setMinimumHeight(scaled(76));
  setHighlight(false);
}

std::optional<QUrl> DropBox::fileURL(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  // Files with a path first: the writers read the image from the file system
  // (a file manager hands over a network share's files through its own mount).
  // A web address alone is taken, and then reads as a file that can't be read.
  const QList<QUrl> urls = data->urls();
  for (const QUrl& url : urls) {
    if (url.isLocalFile()) return url;
  }
  for (const QUrl& url : urls) {
    if (url.isValid() && !url.scheme().isEmpty()) return url;
  }
  return std::nullopt;
}

void DropBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && onActivate) {
    onActivate();
    return;
  }
  QFrame::keyPressEvent(event);
}

void DropBox::focusInEvent(QFocusEvent* event) {
  // The ring shows a focus the keyboard gave, as desktops do: not the one
  // the window hands its first control when it opens, nor a click's.
  const Qt::FocusReason reason = event->reason();
  keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
  update();
  QFrame::focusInEvent(event);
}

void DropBox::focusOutEvent(QFocusEvent* event) {
  // Back to the window with the focus still here: shown as it was.
  if (event->reason() != Qt::ActiveWindowFocusReason) keyboardFocus_ = false;
  update();
  QFrame::focusOutEvent(event);
}

void DropBox::setHighlight(bool on) {
  highlighted_ = on;
  update();
}

void DropBox::dragEnterEvent(QDragEnterEvent* event) {
  if (!fileURL(event->mimeData())) {
    event->ignore();
    return;
  }
  setHighlight(true);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void DropBox::dragLeaveEvent(QDragLeaveEvent*) { setHighlight(false); }

void DropBox::dropEvent(QDropEvent* event) {
  setHighlight(false);
  const auto url = fileURL(event->mimeData());
  if (!url) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (onDrop) onDrop(*url);
}

void DropBox::changeEvent(QEvent* event) {
  // The normal colours follow the appearance (light or dark) of the moment.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
  QFrame::changeEvent(event);
}

void DropBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal border = 1.5;
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 10, 10);
  QColor fill = palette().color(QPalette::Base);
  QColor stroke = palette().color(QPalette::Mid);
  if (highlighted_) {
    fill = brandColor();
    fill.setAlphaF(0.08f);
    stroke = brandColor();
  }
  painter.fillPath(shape, fill);
  painter.setPen(QPen(stroke, border));
  painter.drawPath(shape);
  if (showsFocusRing()) {
    // The keyboard focus: the desktop's highlight colour, inside the border.
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawPath(ring);
  }
}

}  // namespace quorvel::app
