#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::diskutil {

// Answers one diskutil command line from the system under `root` ("/" live,
// a fixture tree in tests); prints to standard output or error and returns
// the exit status. Without `allowActions` only list and info are answered.
int runDiskutil(const QStringList& arguments, const QString& root, bool allowActions);

}  // namespace quorvel::diskutil
