// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Authorization.h"
#include "platform/linux/Polkit.h"

#include "RecordingScript.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace quorvel;
using Kind = platform::AuthorizationResult::Kind;

// Runs polkitAuthorization against a script in pkcheck's place, which prints a fixed line to
// standard error and exits with the code held in its status file. The loop rewrites that file
// before each call, so one script gives the answers in turn, and checks how the exit code becomes
// a kind, message, status and diagnostic. The command line recorded from the first call is checked
// afterwards.
TEST(PolkitAuthorization, MapsPkcheckAnswers) {
  fakes::RecordingScript pkcheck("pkcheck", "echo \"pkcheck says why\" >&2\nexit \"$(< \"$dir/status\")\"\n");
  const struct {
    QByteArray status;
    Kind kind;
    QString message;
  } cases[] = {
      {"0", Kind::authorized, {}},
      {"3", Kind::cancelled, {}},  // the dialog was dismissed
      {"1", Kind::failed, "Authorization failed (1)"},
      {"2", Kind::failed, "Authorization failed (2)"},
      {"127", Kind::failed, "Authorization failed (127)"},
  };
  for (const auto& testCase : cases) {
    fakes::writeFile(pkcheck.directory() + "/status", testCase.status);
    const auto result = platform::polkitAuthorization(pkcheck.path());
    EXPECT_EQ(result.kind, testCase.kind) << testCase.status.toStdString();
    EXPECT_EQ(result.message, testCase.message);
    // Only exit code 0 brings an authorization object; a dismissed dialog, code 3, has neither
    // that nor a message.
    EXPECT_EQ(result.authorization != nullptr, testCase.kind == Kind::authorized);
    if (testCase.kind == Kind::failed) {
      EXPECT_EQ(result.status, testCase.status.toInt());
      EXPECT_EQ(result.diagnostic, "pkcheck says why");
    }
  }
  const QStringList call = pkcheck.calls().value(0);
  // value(0) is an empty list if no call was recorded, so this must stop the test before call[3]
  // is indexed.
  ASSERT_EQ(call.size(), 5);
  EXPECT_EQ(call.mid(0, 3), (QStringList{"--action-id", "org.quorvel.Quorvel.write-disk", "--process"}));
  // pid,start-time,uid names this very process without a race.
  const QStringList subject = call[3].split(',');
  ASSERT_EQ(subject.size(), 3);
  EXPECT_EQ(subject[0].toLongLong(), QCoreApplication::applicationPid());
  EXPECT_GT(subject[1].toLongLong(), 0);
  // No details: polkit refuses them from an unprivileged caller.
  EXPECT_EQ(call.mid(4), (QStringList{"--allow-user-interaction"}));

  EXPECT_EQ(platform::polkitAuthorization("/nonexistent/pkcheck").kind, Kind::failed);
}
