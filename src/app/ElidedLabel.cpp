// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace quorvel::app {

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent), mode_(mode) {
  setFullText(text);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  if (wraps()) {
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
}

void ElidedLabel::setFullText(const QString& text) {
  // The same text again (a progress tick re-shows its line): nothing to lay out anew.
  if (text == fullText_ && this->text() == text) return;
  fullText_ = text;
  setText(text);
  if (!wraps()) setToolTip(text);
  updateGeometry();
  update();
}

QSize ElidedLabel::minimumSizeHint() const {
  if (wraps()) return {0, wrappedHeight()};
  return {0, fontMetrics().height()};
}

QSize ElidedLabel::sizeHint() const {
  if (wraps()) return {0, wrappedHeight()};
  return {fontMetrics().horizontalAdvance(fullText_), fontMetrics().height()};
}

int ElidedLabel::wrappedHeight() const {
  // Before the first layout there is no width yet: one line, as the text's own width gives it.
  const int available = contentsRect().width() > 0 ? contentsRect().width() : fontMetrics().horizontalAdvance(fullText_) + 1;
  return fullText_.isEmpty() ? fontMetrics().height() : heightForWidth(available + contentsMargins().left() + contentsMargins().right());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  // A new width may take another number of lines: the layout is asked again.
  if (wraps() && height() != wrappedHeight()) updateGeometry();
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
  if (wraps()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  const QRect area = contentsRect();
  const QString shown = fontMetrics().elidedText(fullText_, mode_, area.width());
  style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment() | Qt::AlignVCenter),
                        palette(), isEnabled(), shown, foregroundRole());
}

}  // namespace quorvel::app
