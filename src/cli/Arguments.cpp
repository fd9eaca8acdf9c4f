// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Arguments.h"

#include "core/words/AccountWords.h"

#include "core/words/Localization.h"

#include <map>

namespace quorvel::cli {

namespace {

// Turns the words of a command line into one checked set of arguments, or into a usage error
// holding the sentence to show, and supplies the help text. The parser first sorts the words into
// a command, found in the table below, its operands and its options. It then hands the operands to
// the fields the command uses, and last refuses options that don't go with that command. The first
// problem found ends the parse, and nothing is printed here: that is left to the caller.
const std::map<QString, Subcommand>& subcommands() {
  // Built once, on first use, so the returned reference stays good. There is no word for version
  // here: only --version reaches it.
  static const std::map<QString, Subcommand> names{
      {QStringLiteral("help"), Subcommand::help},       {QStringLiteral("list"), Subcommand::list},
      {QStringLiteral("inspect"), Subcommand::inspect}, {QStringLiteral("check"), Subcommand::check},
      {QStringLiteral("write"), Subcommand::write},     {QStringLiteral("restore"), Subcommand::restore},
      {QStringLiteral("test"), Subcommand::test},       {QStringLiteral("download"), Subcommand::download},
      {QStringLiteral("cache"), Subcommand::cache},     {QStringLiteral("catalogue"), Subcommand::catalogue},
      {QStringLiteral("answers"), Subcommand::answers},
  };
  return names;
}

UsageError unknownOption(const QString& option) { return {fill(L("Unknown option %@. See “quorvel-cli --help”."), {option})}; }

}  // namespace

// What depends on the command waits until the loop is over, since options may come before it. The
// first plain word becomes the command, so the list mustn't begin with the program's name. When an
// option with a value is repeated the last one wins, except --mirror, which collects.
std::variant<Arguments, UsageError> parseArguments(const QStringList& given) {
  Arguments arguments;
  QStringList operands;
  // While this is empty, the next plain word is looked up as a command. --help and --version fill
  // it too, and replace a command already read.
  std::optional<Subcommand> command;
  bool optionsEnded = false;
  for (qsizetype index = 0; index < given.size(); ++index) {
    const QString& word = given[index];
    // Plain words are those without a leading dash, a lone “-”, and whatever follows “--”: in
    // “write -- -a.iso /dev/sdb” the image is -a.iso, not an unknown option.
    if (optionsEnded || !word.startsWith(u'-') || word == QStringLiteral("-")) {
      if (!command) {
        const auto found = subcommands().find(word);
        if (found == subcommands().end()) return UsageError{fill(L("Unknown command %@. See “quorvel-cli --help”."), {word})};
        command = found->second;
      } else {
        operands << word;
      }
      continue;
    }
    // An option that takes a value: "--sha256 HEX" or "--sha256=HEX".
    const auto value = [&](const QString& name) -> std::optional<QString> {
      // “--sha256=ab” gives “ab”: the name's 8 characters and the “=” are skipped. “--sha256=”
      // gives an empty string, which differs from no value at all.
      if (word.startsWith(name + u'=')) return word.mid(name.size() + 1);
      if (word != name || index + 1 >= given.size()) return std::nullopt;
      // Moves the loop's own index, so the value isn't read again as a word. It is taken whatever
      // it looks like: “--sums --json” makes “--json” the value.
      return given[++index];
    };
    // The part before the first “=”, so both spellings of an option with a value meet the same
    // test. Flags compare the whole word instead, so “--json=1” ends as unknown.
    const QString name = word.section(u'=', 0, 0);
    if (word == QStringLiteral("--")) optionsEnded = true;
    else if (word == QStringLiteral("--help") || word == QStringLiteral("-h")) command = Subcommand::help;
    else if (word == QStringLiteral("--version")) command = Subcommand::version;
    else if (word == QStringLiteral("--json")) arguments.json = true;
    else if (word == QStringLiteral("--quiet") || word == QStringLiteral("-q")) arguments.quiet = true;
    else if (word == QStringLiteral("--yes") || word == QStringLiteral("-y")) arguments.yes = true;
    else if (word == QStringLiteral("--big")) arguments.big = true;
    else if (word == QStringLiteral("--no-sparse")) arguments.sparse = false;
    else if (word == QStringLiteral("--full")) arguments.full = true;
    else if (word == QStringLiteral("--windows-no-requirements")) arguments.windows.noRequirements = true;
    else if (word == QStringLiteral("--windows-no-privacy-questions")) arguments.windows.noPrivacyQuestions = true;
    else if (word == QStringLiteral("--windows-this-region")) arguments.windows.locale = answerLocaleOf(QLocale::system());
    else if (name == QStringLiteral("--sha256") || name == QStringLiteral("--sums") || name == QStringLiteral("--disk-tool") ||
             name == QStringLiteral("--authopen") || name == QStringLiteral("--persistence") ||
             name == QStringLiteral("--test-ca") || name == QStringLiteral("--mirror") || name == QStringLiteral("--catalogue") ||
             name == QStringLiteral("--windows-local-account")) {
      // Hides the argument list of the same name from here on; the lambda above still reads the
      // list.
      const std::optional<QString> given = value(name);
      // Handled ahead of the emptiness test, so an empty name is judged by accountNameProblem,
      // while a missing one falls through to “needs a value”.
      if (name == QStringLiteral("--windows-local-account") && given) {
        // Setup's own rules, before anything is erased.
        if (const auto problem = accountNameProblem(*given)) return UsageError{accountNameText(*problem, *given)};
        arguments.windows.localAccount = *given;
        continue;
      }
      // Stops a missing value and an empty one alike, so the branches below have some text to work
      // on.
      if (!given || given->isEmpty()) return UsageError{fill(L("%@ needs a value."), {name})};
      if (name == QStringLiteral("--persistence")) {
        arguments.persistence = parsePersistenceSize(*given);
        if (!arguments.persistence)
          return UsageError{fill(L("%@ isn't a size. Give one such as 4G or 512M, or “rest”."), {*given})};
      } else if (name == QStringLiteral("--sha256")) arguments.sha256 = *given;
      else if (name == QStringLiteral("--sums")) arguments.sums = *given;
      else if (name == QStringLiteral("--disk-tool")) arguments.diskTool = *given;
      else if (name == QStringLiteral("--test-ca")) arguments.testCertificate = *given;
      else if (name == QStringLiteral("--catalogue")) arguments.catalogue = *given;
      else if (name == QStringLiteral("--mirror")) {
        if (!isWebAddress(*given)) return UsageError{fill(L("%@ isn't a web address."), {*given})};
        arguments.mirrors << QUrl(*given);
      }
      else arguments.authopen = *given;
    } else {
      return unknownOption(word);
    }
  }
  // No command at all means help, the same as asking for it.
  arguments.command = command.value_or(Subcommand::help);

  // Both ends count. It reads the operands as they are at the call, so it has to come before
  // takeFirst shortens the list.
  const auto wants = [&](qsizetype least, qsizetype most) { return operands.size() >= least && operands.size() <= most; };
  switch (arguments.command) {
    case Subcommand::help:
    case Subcommand::version:
    case Subcommand::list:
      if (!operands.isEmpty()) return UsageError{fill(L("Unexpected %@. See “quorvel-cli --help”."), {operands.first()})};
      break;
    case Subcommand::inspect:
    case Subcommand::check:
    case Subcommand::answers:
      if (!wants(1, 1)) return UsageError{L("Name one image. See “quorvel-cli --help”.")};
      arguments.image = operands.first();
      break;
    case Subcommand::write:
      // The image is counted too: 64 operands are one image and 63 disks.
      if (!wants(2, 64)) return UsageError{L("Name an image and at least one disk. See “quorvel-cli --help”.")};
      arguments.image = operands.takeFirst();
      arguments.disks = operands;
      // removeDuplicates returns how many entries it dropped, so above 0 means a repeat. It
      // compares the text as typed.
      if (arguments.disks.removeDuplicates() > 0) return UsageError{L("A disk is named twice.")};
      break;
    case Subcommand::restore:
    case Subcommand::test:
      if (!wants(1, 1)) return UsageError{L("Name one disk. See “quorvel-cli --help”.")};
      arguments.disks = operands;
      break;
    case Subcommand::catalogue:
      if (!wants(0, 1)) return UsageError{L("Name at most one thing to look for. See “quorvel-cli --help”.")};
      // value(0) gives an empty string when nothing was named, where first() needs a list with
      // something in it.
      arguments.search = operands.value(0);
      break;
    // The slash has to agree with the address test: an https address has both, a catalogue id has
    // neither, and “/tmp/x.iso” has only the slash and is refused. The count is tested first
    // because first() needs an operand.
    case Subcommand::download:
      // A web address, or a catalogue entry's id.
      if (!wants(1, 2) || operands.first().contains(u'/') != isWebAddress(operands.first()))
        return UsageError{L("Name a web address, and where to save it if you like. See “quorvel-cli --help”.")};
      arguments.image = operands.takeFirst();
      if (!operands.isEmpty()) arguments.saveAs = operands.first();
      break;
    case Subcommand::cache: {
      // “cache” alone means “cache list”. The action word is counted too, so “list” with a word
      // after it and “remove” without a name both end in the usage error.
      const QString action = operands.isEmpty() ? QStringLiteral("list") : operands.first();
      if (action == QStringLiteral("list") && wants(0, 1)) arguments.cacheAction = CacheAction::list;
      else if (action == QStringLiteral("clear") && wants(1, 1)) arguments.cacheAction = CacheAction::clear;
      else if (action == QStringLiteral("remove") && wants(2, 2)) {
        arguments.cacheAction = CacheAction::remove;
        arguments.cacheName = operands[1];
      } else return UsageError{L("Use “cache list”, “cache clear” or “cache remove NAME”.")};
      break;
    }
  }
  // From here on the options and the image are held against the command, which is final only now.
  if ((arguments.command == Subcommand::inspect || arguments.command == Subcommand::check) && isWebAddress(arguments.image))
    return UsageError{L("Download the image first: “quorvel-cli download URL”.")};
  if (arguments.sha256 && arguments.sums) return UsageError{L("Give --sha256 or --sums, not both.")};
  if ((arguments.sha256 || arguments.sums) && arguments.command != Subcommand::check)
    return UsageError{L("--sha256 and --sums go with “check”.")};
  // Gets the same sentence as a mistyped option, since no other command has --full.
  if (arguments.full && arguments.command != Subcommand::test) return unknownOption(QStringLiteral("--full"));
  if (arguments.persistence && arguments.command != Subcommand::write) return UsageError{L("--persistence goes with “write”.")};
  if (arguments.windows.any() && arguments.command != Subcommand::write && arguments.command != Subcommand::answers)
    return UsageError{L("The --windows- options go with “write” and “answers”.")};
  if ((arguments.command == Subcommand::answers) && isWebAddress(arguments.image))
    return UsageError{L("Download the image first: “quorvel-cli download URL”.")};
  // With a command that takes no image the field is empty and so no web address. The checks above
  // have already refused web addresses for inspect, check and answers, which leaves --mirror to
  // write and download.
  if (!arguments.mirrors.isEmpty() && !isWebAddress(arguments.image))
    return UsageError{L("--mirror goes with an image's web address.")};
  return arguments;
}

bool isWebAddress(const QString& image) {
  return image.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) ||
         image.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive);
}

// Kept by hand: nothing ties this text to the table of commands or to the parser, so a new
// command, option or limit has to be written here as well. The second part starts with a line
// break, which sets the test options apart by an empty line.
QString helpText() {
  return L("Usage: quorvel-cli COMMAND [OPTIONS]\n"
           "Make a bootable USB stick from an ISO or disk image, from a terminal.\n"
           "\n"
           "Commands:\n"
           "  list                    the external disks that may be erased\n"
           "  inspect IMAGE           what the image is and how it starts a computer\n"
           "  check IMAGE             compare it with its publisher's checksum\n"
           "  check IMAGE --sha256 HEX   ...or with this SHA-256\n"
           "  check IMAGE --sums FILE    ...or with this checksum file\n"
           "  write IMAGE DISK...     write it to one or more sticks, then check them\n"
           "  restore DISK            make a stick a normal, empty USB stick again\n"
           "  test DISK [--full]      test a stick for fake capacity and lost data\n"
           "  download URL [FILE]     download an image and check it with its publisher's list\n"
           "  cache [list|clear|remove NAME]   the downloaded images Quorvel keeps\n"
           "  catalogue [SEARCH]      the operating systems Quorvel knows, and their current releases\n"
           "  answers IMAGE           the answer file a Windows installer's stick gets with the\n"
           "                          --windows- options (autounattend.xml, on standard output)\n"
           "\n"
           "A DISK is a device (/dev/sdb), a link to one (/dev/disk/by-id/...) or a name from “list”.\n"
           "An IMAGE may be an https:// address (or a metalink's): it is written while it\n"
           "downloads, checked against its publisher's list, and kept for the next stick.\n"
           "--mirror URL gives another address of the same image, tried if the first fails.\n"
           "An IMAGE may also be a catalogue entry's id (“quorvel-cli catalogue”): its current\n"
           "release, proven by its publisher's pinned key. --catalogue FILE or an https address:\n"
           "another catalogue (Quorvel's form, Raspberry Pi's list or Fedora's releases.json).\n"
           "\n"
           "write IMAGE DISK --persistence SIZE makes a stick of an Ubuntu or Debian live\n"
           "system that keeps files and settings between starts, in SIZE (4G, 512M or\n"
           "rest: the rest of the stick). It starts on UEFI PCs only.\n"
           "\n"
           "Options:\n"
           "  --yes        don't ask before erasing (for scripts)\n"
           "  --big        allow big drives (over 300 GB)\n"
           "  --no-sparse  write every byte of a disk image\n"
           "  --windows-no-requirements       Windows 11 on PCs without TPM 2.0, Secure Boot or 4 GB of RAM\n"
           "  --windows-local-account NAME    a local account, without a Microsoft account or a network\n"
           "  --windows-no-privacy-questions  the privacy questions answered “no”\n"
           "  --windows-this-region           this computer's region, language and keyboard\n"

           "  --json       one JSON object per event\n"
           "  --quiet      print only problems\n"
           "  --help, --version\n"
           "\n"
           "Exit status: 0 done, 1 failed, 2 usage, 3 refused by the disk rules,\n"
           "4 not allowed or cancelled, 5 the image failed its check, 130 stopped by Ctrl+C.\n") +
         // Apart from the rest: what a user needs never changes with what tests need.
         L("\nFor tests only: --disk-tool PATH and --authopen PATH run those programs instead\n"
           "of Quorvel's own disk tool and opening helper (to try it on a loop device);\n"
           "--test-ca FILE trusts that certificate authority too (a loopback server's).\n");
}

}  // namespace quorvel::cli
