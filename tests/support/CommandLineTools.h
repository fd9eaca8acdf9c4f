// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// quorvel-cli run by the tests: its options pointed at the test-only stick
// tools, its JSON events read back.
#include "LoopDevice.h"
#include "RecordingScript.h"

#include "core/system/ToolRunner.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace quorvel::fakes {

inline const QString cli = QStringLiteral(QUORVEL_STAGE_BIN "/quorvel-cli");

// The command's own options, pointed at the tests' stick tools.
inline QStringList withTools(const RecordingScript& diskTool, const RecordingScript& authopen, const QStringList& rest) {
  return QStringList{"--disk-tool", diskTool.path(), "--authopen", authopen.path()} + rest;
}

inline QList<QJsonObject> jsonLines(const ToolOutput& output) {
  QList<QJsonObject> lines;
  for (const QByteArray& line : output.data.split('\n')) {
    if (line.startsWith('{')) lines.append(QJsonDocument::fromJson(line).object());
  }
  return lines;
}

// The stick tools with these loop devices counting as sticks.
struct StickTools {
  explicit StickTools(const QList<const LoopDevice*>& loops) {
    QStringList names;
    for (const LoopDevice* loop : loops) names << QFileInfo(loop->device()).fileName();
    const QByteArray list = names.join(',').toUtf8();
    diskTool = std::make_unique<RecordingScript>("diskutil", "exec '" QUORVEL_TEST_HELPERS "/stick_diskutil' " + list + " \"$@\"\n");
    authopen = std::make_unique<RecordingScript>("authopen", "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " + list + " \"$@\"\n");
  }
  QStringList with(const QStringList& rest) const { return withTools(*diskTool, *authopen, rest); }
  std::unique_ptr<RecordingScript> diskTool;
  std::unique_ptr<RecordingScript> authopen;
};

}  // namespace quorvel::fakes
