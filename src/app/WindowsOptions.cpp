// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowsOptions.h"

#include "app/Style.h"
#include "core/words/AccountWords.h"
#include "core/words/Localization.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace quorvel::app {

namespace {

// The login name of whoever runs Quorvel: the account's name unless they type another.
QString userName() {
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) return QString::fromLocal8Bit(entry->pw_name);
  return qEnvironmentVariable("USER");
}

// Quorvel's own settings file (~/.config/Quorvel/Quorvel.conf on Linux).
std::unique_ptr<QSettings> settingsFile() {
  // Returned by pointer because a QSettings can't be copied; values set through it are written out
  // at the latest when it is destroyed.
  auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvel"),
                                              QStringLiteral("Quorvel"));
  // The group stays open for the life of the returned object, so callers use bare keys:
  // noRequirements lands under windowsSetup/noRequirements.
  settings->beginGroup(QStringLiteral("windowsSetup"));
  return settings;
}

// "de-DE": the form the answer file names a region, language and keyboard in.
QString thisLocale() { return answerLocaleOf(QLocale::system()); }

// A check box and, under it, one line of what it does.
QCheckBox* option(QVBoxLayout* layout, const QString& text, const QString& explanation) {
  auto* box = new QCheckBox(text);
  auto* line = new QLabel(explanation);
  line->setWordWrap(true);
  line->setIndent(24);
  // The dimmer colour is the label's own text colour at 60 % opacity, so it follows a light or
  // dark theme.
  QPalette palette = line->palette();
  QColor secondary = palette.color(QPalette::WindowText);
  secondary.setAlphaF(0.6f);
  palette.setColor(QPalette::WindowText, secondary);
  line->setPalette(palette);
  layout->addWidget(box);
  layout->addWidget(line);
  return box;
}

}  // namespace

// Both Windows 11 answers hang on the same test. An amd64 Windows that isn't 11, on a German
// desktop, gives privacy and region only; with another processor type all four stay false, and
// any() lets the caller skip the dialog.
OfferedAnswers offeredFor(const WindowsSetup& setup, const QLocale& here) {
  const bool nameable = setup.arch == WindowsSetup::Arch::amd64 || setup.arch == WindowsSetup::Arch::arm64;
  return {.requirements = nameable && setup.isWindows11(),
          .localAccount = nameable && setup.isWindows11(),
          .privacy = nameable,
          .region = nameable && here.language() != QLocale::C};
}

// A stored tick counts only together with its offer, so a choice made for Windows 11 can't slip
// into the answers for an installer that isn't offered it. A key never written reads as false.
WindowsAnswers rememberedAnswers(const OfferedAnswers& offered) {
  const auto settings = settingsFile();
  WindowsAnswers answers;
  answers.noRequirements = offered.requirements && settings->value(QStringLiteral("noRequirements")).toBool();
  if (offered.localAccount && settings->value(QStringLiteral("localAccount")).toBool())
    answers.localAccount = settings->value(QStringLiteral("accountName"), userName()).toString();
  answers.noPrivacyQuestions = offered.privacy && settings->value(QStringLiteral("noPrivacyQuestions")).toBool();
  // Only the wish is stored, not the locale: the region is read afresh, so it follows a change of
  // the system's settings.
  if (offered.region && settings->value(QStringLiteral("thisRegion")).toBool()) answers.locale = thisLocale();
  return answers;
}

// Takes the answers as the dialog hands them over: one that wasn't offered arrives off and is
// stored off.
void rememberAnswers(const WindowsAnswers& answers) {
  // The password never: it stays on the stick it was typed for.
  const auto settings = settingsFile();
  settings->setValue(QStringLiteral("noRequirements"), answers.noRequirements);
  settings->setValue(QStringLiteral("localAccount"), answers.localAccount.has_value());
  if (answers.localAccount) settings->setValue(QStringLiteral("accountName"), *answers.localAccount);
  settings->setValue(QStringLiteral("noPrivacyQuestions"), answers.noPrivacyQuestions);
  settings->setValue(QStringLiteral("thisRegion"), answers.locale.has_value());
}

// Builds and connects the dialog; the answers come later, through its signals. Continue runs the
// name check, then accept(), and the accepted signal collects, stores and passes on the answers.
void askWindowsOptions(QWidget* parent, const WindowsSetup& setup, std::function<void(const WindowsAnswers&)> chosen) {
  const OfferedAnswers offered = offeredFor(setup);
  const WindowsAnswers last = rememberedAnswers(offered);
  auto* dialog = new QDialog(parent);
  dialog->setWindowTitle(L("Windows Setup options"));
  if (isRTL()) dialog->setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(dialog);
  auto* intro = new QLabel(L("Quorvel can answer some of Windows Setup's questions for you. The rest of the stick stays as Microsoft made it."));
  intro->setWordWrap(true);
  layout->addWidget(intro);

  // A pointer stays null where its answer isn't offered. The lambdas below copy these pointers and
  // run later, so they must be set before the connects and tested before use; account stands for
  // the three widgets made with it.
  QCheckBox* requirements = nullptr;
  QCheckBox* account = nullptr;
  QLineEdit* name = nullptr;
  QLineEdit* password = nullptr;
  QLabel* nameProblem = nullptr;
  QCheckBox* privacy = nullptr;
  QCheckBox* region = nullptr;
  if (offered.requirements) {
    requirements = option(layout, L("Install on PCs without TPM 2.0, Secure Boot or 4 GB of RAM"),
                          L("Windows 11 Setup refuses such PCs otherwise."));
    requirements->setChecked(last.noRequirements);
  }
  if (offered.localAccount) {
    account = option(layout, L("Allow a local account without a Microsoft account or network"),
                     L("A password you type here is kept on the stick; leave it empty to set one later in Windows."));
    account->setChecked(last.localAccount.has_value());
    auto* fields = new QFormLayout;
    fields->setContentsMargins(24, 0, 0, 0);
    name = new QLineEdit(last.localAccount.value_or(userName()));
    password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    fields->addRow(L("Account name:"), name);
    fields->addRow(L("Password (optional):"), password);
    layout->addLayout(fields);
    // Said here, before anything is erased: Setup would fail at the account after the stick is made.
    nameProblem = new QLabel;
    nameProblem->setWordWrap(true);
    nameProblem->setContentsMargins(24, 0, 0, 0);
    QPalette warning = nameProblem->palette();
    warning.setColor(QPalette::WindowText, QColor(0xFF, 0x3B, 0x30));
    nameProblem->setPalette(warning);
    nameProblem->hide();
    layout->addWidget(nameProblem);
    const auto follow = [account, name, password] {
      name->setEnabled(account->isChecked());
      password->setEnabled(account->isChecked());
    };
    QObject::connect(account, &QCheckBox::toggled, dialog, follow);
    // setChecked ran before the connect, so the fields' first state has to be set by hand.
    follow();
  }
  if (offered.privacy) {
    privacy = option(layout, L("Skip the privacy questions"), L("Setup turns the optional data sharing off without asking."));
    privacy->setChecked(last.noPrivacyQuestions);
  }
  if (offered.region) {
    const QLocale here = QLocale::system();
    QString named = here.nativeLanguageName();
    // For a German desktop the line reads “Deutsch (Deutschland) · de-DE”; without a territory
    // name the brackets are left out.
    if (!here.nativeTerritoryName().isEmpty()) named += QStringLiteral(" (") + here.nativeTerritoryName() + u')';
    region = option(layout, L("Use this computer's region, language and keyboard"), named + QStringLiteral(" · ") + thisLocale());
    region->setChecked(last.locale.has_value());
  }

  auto* buttons = new QDialogButtonBox;
  buttons->addButton(L("Cancel"), QDialogButtonBox::RejectRole);
  QPushButton* next = buttons->addButton(L("Continue"), QDialogButtonBox::AcceptRole);
  next->setDefault(true);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // Not connected straight to accept(), so a bad account name can keep the dialog open. With the
  // box unticked the name isn't checked, whatever its field holds.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [=] {
    const std::optional<AccountNameProblem> problem =
        account && account->isChecked() ? accountNameProblem(name->text()) : std::nullopt;
    if (problem) {
      nameProblem->setText(accountNameText(*problem, name->text()));
      nameProblem->show();
      dialog->adjustSize();  // room for the words, nothing else squeezed
      name->setFocus();
      name->selectAll();
      return;
    }
    dialog->accept();
  });
  // Cancel ends in reject(), which doesn't emit accepted, so nothing below runs for it.
  QObject::connect(dialog, &QDialog::accepted, dialog, [=, chosen = std::move(chosen)] {
    WindowsAnswers answers;
    answers.noRequirements = requirements && requirements->isChecked();
    if (account && account->isChecked()) {
      answers.localAccount = name->text().trimmed();
      answers.password = password->text();
    }
    answers.noPrivacyQuestions = privacy && privacy->isChecked();
    if (region && region->isChecked()) answers.locale = thisLocale();
    // Stored before chosen runs, so the ticks are kept even if the user backs out of a later step.
    rememberAnswers(answers);
    chosen(answers);
  });
  // open() doesn't block, so the dialog has to free itself once closed; the connected lambdas go
  // with it.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->open();
}

}  // namespace quorvel::app
