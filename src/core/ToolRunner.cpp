#include "core/ToolRunner.h"

#include <QProcess>

namespace quorvel {

ToolOutput runTool(const QString& path, const QStringList& arguments) {
  QProcess process;
  // One pipe for both streams keeps their bytes in the order written.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  process.start(path, arguments, QIODevice::ReadOnly);
  if (!process.waitForStarted(-1)) return ToolOutput{-1, {}};

  QByteArray data;
  // Drain while waiting, so a child writing more than a pipe holds never stalls.
  while (process.state() != QProcess::NotRunning) {
    process.waitForReadyRead(-1);
    data += process.readAll();
  }
  process.waitForFinished(-1);
  data += process.readAll();
  return ToolOutput{process.exitCode(), data};
}

}  // namespace quorvel
