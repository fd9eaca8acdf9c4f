// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-cli: Quorvel from a terminal, for servers and scripts (no display
// needed) and for many sticks at once. The same rules, words and jobs as
// the window's.
#include "cli/Arguments.h"
#include "cli/CatalogueCommands.h"
#include "cli/Commands.h"
#include "cli/Downloads.h"
#include "cli/ExitCode.h"
#include "cli/Output.h"
#include "core/words/Localization.h"
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QLocale>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::cli;

namespace {

// Set by the signal handler and handed by reference to the write, restore, test, download and
// catalogue commands, so a stop is a request they poll for, not an abrupt end.
std::atomic<bool> stopAsked = false;

// Only stores to an atomic: little else, printing and allocating included, is allowed inside a
// signal handler.
void interrupt(int) { stopAsked = true; }

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
  // Needs the application object above, and comes before parsing so that texts looked up from here
  // on can be translated.
  installTranslation(QLocale(preferredLocalization()));

  const auto parsed = parseArguments(QCoreApplication::arguments().mid(1));
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "%s\n", error->text.toLocal8Bit().constData());
    return ExitCode::usage;
  }
  // Refers into `parsed`, which must outlive every command below.
  const Arguments& arguments = std::get<Arguments>(parsed);
  // JSON wins when quiet is asked for too. With neither, only standard output decides: piped into
  // a file it gives plain lines, even if errors still reach a terminal.
  Output output(arguments.json    ? Output::Mode::json
                : arguments.quiet ? Output::Mode::quiet
                : isatty(STDOUT_FILENO) ? Output::Mode::terminal
                                        : Output::Mode::lines);

  // Starts from the platform's own locations, so giving just one path leaves the other as it was.
  // Must be installed before a command looks its tools up.
  if (!arguments.diskTool.isEmpty() || !arguments.authopen.isEmpty()) {
    platform::Locations locations = platform::locations();
    if (!arguments.diskTool.isEmpty()) locations.diskTool = arguments.diskTool;
    if (!arguments.authopen.isEmpty()) locations.authopen = arguments.authopen;
    platform::installLocations(locations);
  }

  // From here Ctrl-C no longer ends the process by itself; a new command that should be stoppable
  // must be given `stopAsked`.
  std::signal(SIGINT, interrupt);
  std::signal(SIGTERM, interrupt);
  switch (arguments.command) {
    case Subcommand::help: std::fputs(helpText().toLocal8Bit().constData(), stdout); return ExitCode::done;
    case Subcommand::version: std::printf("quorvel-cli %s\n", QUORVEL_VERSION); return ExitCode::done;
    case Subcommand::list: return listDisks(arguments, output);
    case Subcommand::inspect: return inspectImage(arguments, output);
    case Subcommand::check: return checkImage(arguments, output);
    case Subcommand::write:
    case Subcommand::restore:
    case Subcommand::test: return runJobs(arguments, output, stopAsked);
    case Subcommand::download: return downloadImage(arguments, output, stopAsked);
    case Subcommand::cache: return cacheCommand(arguments, output);
    case Subcommand::catalogue: return catalogueCommand(arguments, output, stopAsked);
    case Subcommand::answers: return answersCommand(arguments, output);
  }
  // Reached only if `command` holds a value no case names.
  return ExitCode::usage;
}
