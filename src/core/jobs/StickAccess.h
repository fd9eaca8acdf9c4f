// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/disks/DiskClaim.h"
#include "core/disks/UsbDisk.h"
#include "core/jobs/JobEvent.h"
#include "core/jobs/StickAnswers.h"
#include "core/system/FileDescriptor.h"
#include "platform/Authorization.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quorvel::StickAccess {

// The rights a job asks for: its claim file's (created where missing), the
// raw device's (opened read-write).
QString claimRight(const QString& claimPath);
QString deviceRight(const QString& devicePath);

// An administrator's consent to all of `rightNames`, in one dialog: the
// authorization, or why there is none (absent: the dialog was dismissed).
// The system's dialog shows `prompt` where it can (empty: its own). A
// refusal is logged with what the consent tool said. Blocks while the dialog is up.
using Consent = std::variant<std::shared_ptr<platform::Authorization>, std::optional<JobFailure>>;
Consent authorize(const QStringList& rightNames, const QString& prompt);

// Opens `devicePath` read-write through the privileged-open tool, which
// takes the consent's external form and passes the descriptor back.
// `meanwhile` runs once the tool has started and before it gets the form:
// the tool's start then costs no time of its own.
using Opened = std::variant<std::unique_ptr<FileDescriptor>, JobFailure>;
Opened open(const QString& devicePath, const platform::Authorization::ExternalForm& form,
            const std::function<void()>& meanwhile = {});

// Opens the claim file at `claimPath` through the same tool, which creates
// it (mode 0600, the administrator's) where it is missing.
Opened openClaim(const QString& claimPath, const platform::Authorization::ExternalForm& form);

// `disk` claimed machine-wide for the rest of the job: the consent (to the
// claim and to `moreRights`, one dialog), the claim file opened by the
// privileged tool, the lock on it. Every job takes it before it first
// changes the stick, and holds it to its end; another Quorvel's job on the
// same stick makes it `stickBusy`. The claim, or the event that ends the
// job (a refusal, a dismissed dialog, a stop meanwhile, the stick busy).
struct Claim {
  std::shared_ptr<platform::Authorization> consent;
  std::unique_ptr<DiskLock> lock;
};
using Claimed = std::variant<Claim, JobEvent>;
Claimed claim(const UsbDisk& disk, const QStringList& moreRights, const QString& prompt,
              const std::function<bool()>& stopped);

// `disk` claimed and opened for uncached transfers: the consent (one, for
// both), the claim, the unmount, the privileged open. The claim and the
// descriptor, or the event that ends the job; a device that won't open is
// mounted again. Every job that writes the raw device opens it so. The
// unmount and what follows the open are requests of the stick that
// `answers` follows.
struct OpenStick {
  Claim claim;
  std::unique_ptr<FileDescriptor> device;
};
using OpenedStick = std::variant<OpenStick, JobEvent>;
OpenedStick openStick(const UsbDisk& disk, const QString& prompt, const std::function<bool()>& stopped,
                      StickAnswers& answers);

}  // namespace quorvel::StickAccess
