// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/AccountWords.h"

#include "core/words/Localization.h"

namespace quorvel {

// Words a problem with an account name that has already been found; the name itself isn't checked
// here, and it is shown back only where it is reserved.
QString accountNameText(AccountNameProblem problem, const QString& name) {
  switch (problem) {
    case AccountNameProblem::empty: return L("Type a name for the local account.");
    case AccountNameProblem::tooLong: return L("Windows takes account names of up to 20 characters. Choose a shorter name.");
    case AccountNameProblem::reserved:
      return fill(L("Windows keeps the name “%@” for itself. Choose another name."), {name.trimmed()});
    case AccountNameProblem::character: {
      QString shown;
      // Each character gets a space after it so that neighbours stay apart in the sentence;
      // trimmed() below drops the last one.
      for (const QChar character : QStringView(forbiddenInAccountNames)) shown += character + QStringLiteral(" ");
      return fill(L("Windows doesn't take these characters in an account name: %@"), {shown.trimmed()});
    }
    case AccountNameProblem::noLetters: return L("An account name needs a letter or a digit.");
  }
  return {};
}

}  // namespace quorvel
