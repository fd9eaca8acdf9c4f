// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/system/ToolRunner.h"

#include "platform/ChildProcess.h"

namespace quorvel {

ToolOutput runTool(const QString& path, const QStringList& arguments) {
  // One pipe for both streams keeps their bytes in the order written;
  // standard input is inherited.
  const auto process = platform::ChildProcess::start(path, arguments);
  if (!process) return ToolOutput{-1, {}};
  QByteArray data;
  // Drained while it runs, so a child writing more than a pipe holds never stalls.
  for (QByteArray chunk = process->readChunk(); !chunk.isEmpty(); chunk = process->readChunk()) data += chunk;
  return ToolOutput{process->wait(), data};
}

}  // namespace quorvel
