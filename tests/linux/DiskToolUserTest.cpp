// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/system/ToolRunner.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quorvel;

// A desktop user's action is handed to diskutil-udisks beside the tool, which
// answers as the tool would; a question is answered by the tool itself.
TEST(DiskToolUser, ADesktopUsersActionGoesToTheUdisksHalf) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  const QStringList asNobody{"--reuid=65534", "--regid=65534", "--clear-groups", QUORVEL_STAGE_LIBEXEC "/diskutil"};
  const ToolOutput action = runTool("/usr/bin/setpriv", asNobody + QStringList{"unmountDisk", "disk999999"});
  EXPECT_EQ(action.code, 1);
  EXPECT_EQ(action.text(), "Could not find disk: disk999999\n");
  const ToolOutput question = runTool("/usr/bin/setpriv", asNobody + QStringList{"info", "-plist", "/"});
  EXPECT_EQ(question.code, 0) << question.text().toStdString();
  EXPECT_TRUE(question.text().contains("<key>DeviceIdentifier</key>"));
}
