// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-write, the developer's diagnostic, on a loop device presented as a
// stick by the test-only disk tool.
#include "LoopStick.h"
#include "TestFiles.h"

#include "core/ToolRunner.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

const QString quorvelWrite = QUORVEL_STAGE_LIBEXEC "/quorvel-write";

QList<QJsonObject> jsonLines(const ToolOutput& output) {
  QList<QJsonObject> lines;
  for (const QByteArray& line : output.data.split('\n')) {
    if (line.startsWith('{')) lines.append(QJsonDocument::fromJson(line).object());
  }
  return lines;
}

}  // namespace

TEST(QuorvelWrite, WritesARawImageAndPrintsEachEvent) {
  QTemporaryDir directory;
  const QString image = randomImage(directory, "debian.iso", 5 * 1024 * 1024 + 100);
  LoopStick stick(64 * 1024 * 1024);
  ASSERT_TRUE(stick.isValid());
  const QString diskTool = QStringLiteral(QUORVEL_TEST_HELPERS "/stick_diskutil");
  // The options take one program each; the loop device goes in a wrapper.
  const QByteArray loop = QFileInfo(stick.device()).fileName().toUtf8();
  RecordingScript wrapper("diskutil", "exec '" + diskTool.toUtf8() + "' " + loop + " \"$@\"\n");
  RecordingScript authopen("authopen", "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " + loop + " \"$@\"\n");
  const QString identifier = stick.disk().id;

  const ToolOutput written =
      runTool(quorvelWrite, {"--disk-tool", wrapper.path(), "--authopen", authopen.path(), image, identifier});
  EXPECT_EQ(written.code, 0) << written.text().toStdString();
  const QList<QJsonObject> events = jsonLines(written);
  ASSERT_GE(events.size(), 3);
  EXPECT_EQ(events.first(), (QJsonObject{{"event", "progress"}, {"phase", "write"}, {"done", 0}, {"total", 5 * 1024 * 1024 + 100}}));
  EXPECT_EQ(events.last(), (QJsonObject{{"event", "finished"}}));
  QFile file(image);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(stick.contents(file.size()) == file.readAll());

  // A stick another program holds: refused in this platform's words.
  {
    const int holder = ::open(QFile::encodeName(stick.device()).constData(), O_RDONLY | O_EXCL | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    const ToolOutput busy =
        runTool(quorvelWrite, {"--disk-tool", wrapper.path(), "--authopen", authopen.path(), image, identifier});
    ::close(holder);
    EXPECT_EQ(busy.code, 1);
    ASSERT_FALSE(jsonLines(busy).isEmpty());
    const QString message = jsonLines(busy).last().value("message").toString();
    EXPECT_TRUE(message.startsWith("The system didn't allow writing to the USB stick.")) << message.toStdString();
  }

  // A compressed disk image: decompressed onto the stick; a zip of two images refused.
  {
    const QString packed = QUORVEL_TEST_IMAGES "/disk-gpt.img.xz";
    const ToolOutput xz =
        runTool(quorvelWrite, {"--disk-tool", wrapper.path(), "--authopen", authopen.path(), packed, identifier});
    EXPECT_EQ(xz.code, 0) << xz.text().toStdString();
    EXPECT_TRUE(xz.text().contains("quorvel-write: disk image")) << xz.text().toStdString();
    QFile original(QUORVEL_TEST_IMAGES "/disk-gpt.img");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stick.contents(original.size()) == original.readAll());
    const ToolOutput made = runTool("/bin/sh", {"-c", "cd '" + directory.path() + "' && cp '" + image +
                                                          "' a.img && cp a.img b.img && zip -q two.zip a.img b.img"});
    ASSERT_EQ(made.code, 0);
    const ToolOutput two = runTool(quorvelWrite, {"--disk-tool", wrapper.path(), "--authopen", authopen.path(),
                                                  directory.filePath("two.zip"), identifier});
    EXPECT_EQ(two.code, 1);
    EXPECT_EQ(jsonLines(two), (QList<QJsonObject>{{{"event", "failed"},
                                                   {"message", "This zip file holds more than one image (a.img, b.img). "
                                                               "Unpack it and choose one."}}}));
  }

  const ToolOutput refused = runTool(quorvelWrite, {"--disk-tool", wrapper.path(), image, "disk0"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(jsonLines(refused), (QList<QJsonObject>{{{"event", "failed"}, {"message", "disk0 is not an external disk that may be written."}}}));
  EXPECT_EQ(runTool(quorvelWrite, {image}).code, 2);
}
