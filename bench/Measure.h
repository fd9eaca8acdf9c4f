// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/system/ToolRunner.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace quorvel::bench {

// One run of a command: its wall time, its CPU time, its peak memory.
struct Sample {
  double seconds = 0;
  double cpuSeconds = 0;
  qint64 peakKilobytes = 0;
};

// Runs `command` under GNU time; absent when it fails.
inline std::optional<Sample> measure(const QStringList& command, const QString& timeFile) {
  const ToolOutput output = runTool(QStringLiteral("/usr/bin/time"),
                                    QStringList{QStringLiteral("-o"), timeFile, QStringLiteral("-f"), QStringLiteral("%e %U %S %M")} + command);
  if (output.code != 0) {
    std::fprintf(stderr, "failed (%d): %s\n%s\n", output.code, qPrintable(command.join(u' ')),
                 output.data.right(2000).constData());
    return std::nullopt;
  }
  QFile file(timeFile);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QList<QByteArray> fields = file.readAll().trimmed().split('\n').last().split(' ');
  if (fields.size() != 4) return std::nullopt;
  return Sample{fields[0].toDouble(), fields[1].toDouble() + fields[2].toDouble(), fields[3].toLongLong()};
}

}  // namespace quorvel::bench
