// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Preferences.h"

#include "app/Style.h"
#include "core/catalogue/CatalogueSettings.h"
#include "core/words/Localization.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel::app {

namespace {

// Lets the user edit the saved catalogue address in a dialog that closes with acceptance only
// after the address is checked and saved. The constructor fills the field from the saved setting
// and wires the buttons; pressing Save then runs the check, the save and the close in that order.
// A refusal leaves the dialog open with its reason under the field, worded here, until the user
// edits the text.
QString problemText(CatalogueAddressProblem problem) {
  switch (problem) {
    case CatalogueAddressProblem::notAnAddress: return L("This isn't a web address.");
    case CatalogueAddressProblem::notSecure:
      return L("Quorvel takes a catalogue only from an address that starts with https://, so that nobody can change it on the way.");
  }
  return {};
}

}  // namespace

Preferences::Preferences(QWidget* parent) : QDialog(parent) {
  setWindowTitle(L("Preferences"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  ui.address = new QLineEdit(savedCatalogueAddress().toString());
  ui.address->setPlaceholderText(QStringLiteral("https://"));
  ui.address->setAccessibleName(L("Catalogue address"));
  // An address reads left to right, also in a right-to-left window.
  ui.address->setLayoutDirection(Qt::LeftToRight);
  ui.address->setMinimumWidth(scaled(360));
  form->addRow(L("Catalogue address"), ui.address);
  layout->addLayout(form);
  auto* note = new QLabel(L("A catalogue of your own, shown beside Quorvel's. Leave it empty for none."));
  note->setWordWrap(true);
  useSecondaryColor(note);
  layout->addWidget(note);
  ui.problem = new QLabel;
  ui.problem->setWordWrap(true);
  QPalette red = ui.problem->palette();
  // darker(115) divides the colour's brightness by 1.15, so the red part of failureColor drops
  // from 255 to about 222.
  red.setColor(QPalette::WindowText, failureColor.darker(115));
  ui.problem->setPalette(red);
  ui.problem->hide();
  layout->addWidget(ui.problem);
  // textEdited fires for the user's own edits, not for setText, so the message stays until the
  // user changes something.
  connect(ui.address, &QLineEdit::textEdited, ui.problem, &QWidget::hide);

  auto* buttons = new QDialogButtonBox;
  QPushButton* cancel = buttons->addButton(L("Cancel"), QDialogButtonBox::RejectRole);
  ui.save = buttons->addButton(L("Save"), QDialogButtonBox::AcceptRole);
  ui.save->setDefault(true);
  cancel->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Save is tied to savePressed rather than to accept: a refused address must not close the
  // dialog.
  connect(ui.save, &QPushButton::clicked, this, &Preferences::savePressed);
  layout->addWidget(buttons);
}

void Preferences::savePressed() {
  const QString text = ui.address->text().trimmed();
  // StrictMode leaves a malformed address invalid, where the default mode would try to repair it.
  const QUrl address(text, QUrl::StrictMode);
  const std::optional<CatalogueAddressProblem> problem = catalogueAddressProblem(address);
  // The save is attempted only when the check finds no problem; if either fails, accept() isn't
  // reached.
  if (problem || !saveCatalogueAddress(address)) {
    ui.problem->setText(problemText(problem.value_or(CatalogueAddressProblem::notAnAddress)));
    ui.problem->show();
    ui.address->setFocus();
    return;
  }
  accept();
}

}  // namespace quorvel::app
