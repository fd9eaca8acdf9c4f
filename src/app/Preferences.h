// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel::app {

// "Preferences": the address of a catalogue of the user's, shown beside
// Quorvel's own. Only an https address is saved; anything else is refused
// with the reason, and nothing is saved.
class Preferences : public QDialog {
public:
  explicit Preferences(QWidget* parent = nullptr);

  struct Views {
    QLineEdit* address = nullptr;
    QLabel* problem = nullptr;  // why the address was refused, under it
    QPushButton* save = nullptr;
  };
  const Views& views() const { return ui; }

private:
  void savePressed();

  Views ui;
};

}  // namespace quorvel::app
