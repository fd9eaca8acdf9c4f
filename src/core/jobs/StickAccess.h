// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/disks/UsbDisk.h"
#include "core/jobs/JobEvent.h"
#include "core/jobs/StickAnswers.h"
#include "core/system/FileDescriptor.h"
#include "platform/Authorization.h"

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quorvel::StickAccess {

// An administrator's consent to open `devicePath` read-write: the
// authorization, or why there is none (absent: the dialog was dismissed).
// The system's dialog shows `prompt` where it can (empty: its own). A
// refusal is logged with what the consent tool said. Blocks while the dialog is up.
using Consent = std::variant<std::shared_ptr<platform::Authorization>, std::optional<JobFailure>>;
Consent authorize(const QString& devicePath, const QString& prompt);

// Opens `devicePath` read-write through the privileged-open tool, which
// takes the consent's external form and passes the descriptor back.
// `meanwhile` runs once the tool has started and before it gets the form:
// the tool's start then costs no time of its own.
using Opened = std::variant<std::unique_ptr<FileDescriptor>, JobFailure>;
Opened open(const QString& devicePath, const platform::Authorization::ExternalForm& form,
            const std::function<void()>& meanwhile = {});

// `disk` opened for uncached transfers: the consent, the unmount, the
// privileged open. The descriptor, or the event that ends the job (a
// refusal, a dismissed dialog, a stop meanwhile); a device that won't open
// is mounted again. Every job that writes the raw device opens it so. The
// unmount is a request of the stick that `answers` follows.
using OpenedStick = std::variant<std::unique_ptr<FileDescriptor>, JobEvent>;
OpenedStick openStick(const UsbDisk& disk, const QString& prompt, const std::function<bool()>& stopped,
                      StickAnswers& answers);

}  // namespace quorvel::StickAccess
