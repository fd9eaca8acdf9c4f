// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/AnswerFile.h"

#include <QString>

namespace quorvel {

// What to do about a local account's name Windows Setup would refuse.
QString accountNameText(AccountNameProblem problem, const QString& name);

}  // namespace quorvel
