// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/JobEvent.h"

#include "core/disks/UsbDisk.h"
#include "core/jobs/JobKind.h"
#include "core/jobs/JobOutcome.h"

#include <QString>

namespace quorvel {

// The words for what the jobs and the images report: the one table the
// window, the command line and the diagnostics all show from.

// Why an image can't be read or written, as said when it is inspected.
QString describe(const ImageFailure& failure);

// Why a job ended without finishing.
QString failureText(const JobFailure& failure);
// What follows a finished write's words where its block map narrowed it
// (" Written by its block map: 4.7 MB of 5.1 MB."); empty otherwise.
QString mapShareText(const JobEvent& event);

// A stick test's verdict; a stick that passed after a failed write is worth another try.
QString verdictText(const StickVerdict& verdict, bool afterFailedWrite = false);

// The status line for a progress event of a `kind` job: its phase's text
// with its figures. `phaseSeconds`: the time since the phase began.
QString progressText(JobKind kind, const JobEvent& event, double phaseSeconds);

// What the window says while a `kind` job starts, before its first event.
QString openingText(JobKind kind);

// The text macOS's consent dialog shows for a job on `disk`.
QString consentPrompt(const UsbDisk& disk);

// "about 4 minutes left", "less than a minute left", "about 2 hours left".
QString timeLeftText(double seconds);

// The line shown in the disk menu: "name — size  (vol1, vol2)".
QString diskTitle(const UsbDisk& disk);

}  // namespace quorvel
