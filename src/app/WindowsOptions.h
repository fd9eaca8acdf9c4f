// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/AnswerFile.h"

#include <QLocale>

#include <functional>

class QWidget;

namespace quorvel::app {

// Which of Setup's questions may be answered for `setup`'s Windows: Windows
// 11's checks and network wall only there, nothing for a processor the
// answer file can't name, the region only where `here` names one (not the
// C locale).
struct OfferedAnswers {
  bool requirements = false;
  bool localAccount = false;
  bool privacy = false;
  bool region = false;

  bool any() const { return requirements || localAccount || privacy || region; }

  friend bool operator==(const OfferedAnswers&, const OfferedAnswers&) = default;
};
OfferedAnswers offeredFor(const WindowsSetup& setup, const QLocale& here = QLocale::system());

// The answers chosen for the last Windows write (the password never kept),
// within what `offered` allows; off where nothing was chosen yet.
WindowsAnswers rememberedAnswers(const OfferedAnswers& offered);
void rememberAnswers(const WindowsAnswers& answers);

// The options step before a Windows write: a check box for each offered
// answer with a line of what it does, off unless chosen last time.
// `chosen` runs with the answers once the user continues; nothing runs on
// Cancel. Opens and returns at once.
void askWindowsOptions(QWidget* parent, const WindowsSetup& setup, std::function<void(const WindowsAnswers&)> chosen);

}  // namespace quorvel::app
