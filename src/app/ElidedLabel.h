// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace quorvel::app {

// A one-line label that shortens its text to fit (in the middle or at the
// end) instead of growing; the full text stays available as `fullText`.
class ElidedLabel : public QLabel {
public:
  ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);

  void setFullText(const QString& text);
  QString fullText() const { return fullText_; }
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString fullText_;
  Qt::TextElideMode mode_;
};

}  // namespace quorvel::app
