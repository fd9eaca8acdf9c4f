// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/WimInfo.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <optional>

namespace quorvel {

// What Windows Setup is to answer by itself, as the user chose it. Off by default.
struct WindowsAnswers {
  // Install on PCs without TPM 2.0, Secure Boot or 4 GB of RAM (Windows 11).
  bool noRequirements = false;
  // A local account of this name, without a Microsoft account or a network.
  std::optional<QString> localAccount;
  // Its password; empty: none, and nothing is stored.
  QString password;
  // The privacy questions and the online-account screens answered "no".
  bool noPrivacyQuestions = false;
  // This computer's region, language and keyboard ("de-DE"); absent: Setup asks.
  std::optional<QString> locale;

  bool any() const { return noRequirements || localAccount || noPrivacyQuestions || locale; }

  friend bool operator==(const WindowsAnswers&, const WindowsAnswers&) = default;
};

// Why `answers` don't fit the image Setup comes from: a Windows 11 option
// for Windows 10, any option for an architecture the answer file can't
// name. Absent when they fit.
enum class AnswersMisfit { notWindows11, architecture };
std::optional<AnswersMisfit> misfit(const WindowsAnswers& answers, const WindowsSetup& setup);

// The answer file (autounattend.xml, UTF-8) for `setup`'s architecture:
// only the settings the answers ask for.
QByteArray answerFile(const WindowsAnswers& answers, const WindowsSetup& setup);

// "de-DE": the form the answer file names a region, language and keyboard
// in, of this computer's locale (the window's and the command line's alike).
QString answerLocaleOf(const QLocale& locale);

// Why Windows Setup would refuse `name` (as typed, blanks trimmed) for the
// local account, after the stick is made: none given, over 20 characters,
// a name Windows keeps for itself, a character it forbids, only dots and
// blanks. Absent when Setup takes it.
enum class AccountNameProblem { empty, tooLong, reserved, character, noLetters };
std::optional<AccountNameProblem> accountNameProblem(const QString& name);
// The characters Windows forbids in an account's name, for the words that say so.
inline constexpr char16_t forbiddenInAccountNames[] = u"/\\[]:;|=,+*?<>\"";

// A password as an answer file keeps it when it isn't to be plain text:
// base64 of its UTF-16LE bytes followed by "Password".
QString encodedPassword(const QString& password);

}  // namespace quorvel
