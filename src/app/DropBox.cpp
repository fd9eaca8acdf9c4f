#include "app/DropBox.h"

#include "app/Style.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace quorvel::app {

DropBox::DropBox(QWidget* parent) : QFrame(parent) {
  setAcceptDrops(true);
  setFixedHeight(76);
  setHighlight(false);
}

std::optional<QUrl> DropBox::fileURL(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.isEmpty()) return std::nullopt;
  return urls.first();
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
}

}  // namespace quorvel::app
