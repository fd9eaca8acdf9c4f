// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drives the window as a user does: through its buttons and alerts.
#include "app/MainWindow.h"
#include "core/words/Localization.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace quorvel::app::driver {

// The alert the window shows now (waits up to five seconds for it).
inline QMessageBox* shownAlert() {
  QMessageBox* alert = nullptr;
  (void)QTest::qWaitFor([&] {
    alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return alert != nullptr;
  }, 5000);
  return alert;
}

inline QPushButton* button(QMessageBox* alert, const QString& text) {
  for (QAbstractButton* candidate : alert->buttons()) {
    if (candidate->text() == text) return qobject_cast<QPushButton*>(candidate);
  }
  return nullptr;
}

// Presses Write, then "Erase and Write" in the confirmation; true once the
// window is writing.
inline bool confirmWrite(MainWindow& window) {
  QPushButton* write = window.views().writeButton;
  if (!QTest::qWaitFor([write] { return write->isEnabled(); }, 10'000)) return false;
  QTest::mouseClick(write, Qt::LeftButton);
  QMessageBox* confirmation = shownAlert();
  QPushButton* erase = confirmation ? button(confirmation, L("Erase and Write")) : nullptr;
  if (!erase) return false;
  QTest::mouseClick(erase, Qt::LeftButton);
  return QTest::qWaitFor([&window] { return window.isBusy(); }, 5000);
}

}  // namespace quorvel::app::driver
