// SPDX-License-Identifier: GPL-3.0-or-later
// The newest release a publisher's own names show: version order, and the
// names a recipe's pattern picks out of a list or a folder's index.
#include "core/catalogue/Release.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(Release, VersionsCompareAsPublishersNumberThem) {
  const struct {
    const char* older;
    const char* newer;
  } cases[] = {
      {"24.04", "24.04.1"}, {"9", "10"}, {"12.5.0", "12.10.0"}, {"2024.12.01", "2025.01.01"},
      {"40", "41"},         {"7.20", "8.00"}, {"15.6", "16.0"}, {"20270101", "20270102"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.older) + " < " + testCase.newer);
    EXPECT_LT(compareVersions(testCase.older, testCase.newer), 0);
    EXPECT_GT(compareVersions(testCase.newer, testCase.older), 0);
  }
  EXPECT_EQ(compareVersions("24.04", "24.04"), 0);
  EXPECT_EQ(compareVersions("007", "7"), 0);
}

TEST(Release, TheNewestNameAPatternPicks) {
  const QStringList debian{"debian-12.4.0-amd64-netinst.iso", "debian-12.10.0-amd64-netinst.iso",
                           "debian-12.10.0-amd64-DVD-1.iso", "debian-edu-12.10.0-amd64-netinst.iso"};
  EXPECT_EQ(pickNewest(debian, R"(debian-([0-9][0-9.]*)-amd64-netinst\.iso)"),
            (std::variant<Picked, NotPicked>(Picked{"debian-12.10.0-amd64-netinst.iso", "12.10.0"})));
  // Ubuntu's folders: the LTS pattern takes the newest 24.04 point release, the other the newest of all.
  const QStringList ubuntu{"22.04", "22.04.5", "24.04", "24.04.2", "24.10", "25.04"};
  EXPECT_EQ(pickNewest(ubuntu, R"((24\.04(?:\.[0-9]+)?))"), (std::variant<Picked, NotPicked>(Picked{"24.04.2", "24.04.2"})));
  EXPECT_EQ(pickNewest(ubuntu, R"(([0-9]+\.[0-9]+(?:\.[0-9]+)?))"), (std::variant<Picked, NotPicked>(Picked{"25.04", "25.04"})));
  // Fedora's names changed at 42; the pattern that accepts both still picks by version.
  const QStringList fedora{"Fedora-Workstation-Live-x86_64-41-1.4.iso", "Fedora-Workstation-Live-42-1.1.x86_64.iso"};
  EXPECT_EQ(pickNewest(fedora, R"(Fedora-Workstation-Live-(?:x86_64-)?([0-9]+-[0-9.]+?)(?:\.x86_64)?\.iso)"),
            (std::variant<Picked, NotPicked>(Picked{"Fedora-Workstation-Live-42-1.1.x86_64.iso", "42-1.1"})));
  // Nothing, and two names of the newest version: nothing is guessed.
  EXPECT_EQ(pickNewest(debian, R"(ubuntu-(.*)\.iso)"), (std::variant<Picked, NotPicked>(NotPicked{})));
  EXPECT_EQ(pickNewest({"tool-2.0-a.iso", "tool-2.0-b.iso", "tool-1.0-a.iso"}, R"(tool-([0-9.]+)-[ab]\.iso)"),
            (std::variant<Picked, NotPicked>(NotPicked{NotPicked::Kind::ambiguous, {"tool-2.0-a.iso", "tool-2.0-b.iso"}})));
  // A pattern without a group for the version picks nothing.
  EXPECT_EQ(pickNewest(debian, R"(debian-.*\.iso)"), (std::variant<Picked, NotPicked>(NotPicked{})));
}
