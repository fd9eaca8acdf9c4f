// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Arguments.h"
#include "cli/Output.h"

#include <atomic>

namespace quorvel::cli {

// Each subcommand, run to its end: the exit status.
int listDisks(const Arguments& arguments, Output& output);
int inspectImage(const Arguments& arguments, Output& output);
// The answer file (autounattend.xml) a Windows installer's stick would get
// with the --windows- options given, on standard output.
int answersCommand(const Arguments& arguments, Output& output);
int checkImage(const Arguments& arguments, Output& output);
// write, restore and test: the disk rules, the question, consent, the jobs
// (one a stick, at once); `interrupted` is Ctrl+C, which stops them all.
int runJobs(const Arguments& arguments, Output& output, const std::atomic<bool>& interrupted);

}  // namespace quorvel::cli
