// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/setup/SetupMethod.h"

#include <QString>

namespace quorvel {

// How the written system takes a set-up, or why Quorvel can't set it up, in the user's words.
QString methodText(const SetupMethod& method);

// "cloudInit", "firstRunScript", "none"; "noRoot", "noCloudInit", "noNoCloud": the log's and scripts' words.
QString toText(SetupMethod::Kind kind);
QString toText(SetupMethod::Unknown unknown);

}  // namespace quorvel
