// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/AnswerFile.h"
#include "core/jobs/LivePersistence.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <variant>

namespace quorvel::cli {

enum class Subcommand { help, version, list, inspect, check, write, restore, test, download, cache, catalogue, answers };

// What `cache` is to do with the downloaded images it keeps.
enum class CacheAction { list, clear, remove };

// A command line, read but not yet acted on.
struct Arguments {
  Subcommand command = Subcommand::help;
  QString image;  // a file, or a web address
  QStringList disks;
  QString saveAs;  // download URL FILE
  QList<QUrl> mirrors;  // --mirror URL: another address of the same image
  CacheAction cacheAction = CacheAction::list;
  QString cacheName;  // cache remove NAME
  QString search;     // catalogue SEARCH
  QString catalogue;  // --catalogue FILE: another catalogue than the bundled one
  std::optional<QString> sha256;  // check --sha256 HEX
  std::optional<QString> sums;    // check --sums FILE
  bool json = false;
  bool quiet = false;
  bool yes = false;    // no question asked: for scripts
  bool big = false;    // big drives may be written
  bool sparse = true;  // --no-sparse: every byte of a disk image
  bool full = false;   // test --full: every block
  std::optional<PersistenceSize> persistence;  // write --persistence SIZE: a live stick that keeps files
  WindowsAnswers windows;  // --windows-…: what Windows Setup answers by itself (write, answers)
  // Test-only: other tools in place of the disk tool and the privileged open.
  QString diskTool;
  QString authopen;
  QString testCertificate;  // a CA trusted beside the system's, for a loopback server

  friend bool operator==(const Arguments&, const Arguments&) = default;
};

// What is wrong with a command line, in the user's words.
struct UsageError {
  QString text;

  friend bool operator==(const UsageError&, const UsageError&) = default;
};

// `arguments` without the program's name.
std::variant<Arguments, UsageError> parseArguments(const QStringList& arguments);

// Whether an image operand is a web address rather than a file.
bool isWebAddress(const QString& image);

// The help text, in the user's language.
QString helpText();

}  // namespace quorvel::cli
