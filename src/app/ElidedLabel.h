// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace quorvel::app {

// A one-line label that shortens its text to fit (in the middle or at the
// end) instead of growing; the full text stays available as `fullText`.
// One that wraps instead (`Qt::ElideNone`) shows its text whole on as many
// lines as it takes: for what must be read whole, such as a verdict.
class ElidedLabel : public QLabel {
public:
  ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);
  bool wraps() const { return mode_ == Qt::ElideNone; }

  void setFullText(const QString& text);
  QString fullText() const { return fullText_; }
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  // Wrapping: the height its text takes at its present width.
  int wrappedHeight() const;

  QString fullText_;
  Qt::TextElideMode mode_;
};

}  // namespace quorvel::app
