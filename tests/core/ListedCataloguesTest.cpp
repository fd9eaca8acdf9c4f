// SPDX-License-Identifier: GPL-3.0-or-later
// Other people's lists read as catalogues: Fedora's releases.json and
// Raspberry Pi's list, each entry held to the list's digests and saying
// whose list it is.
#include "core/catalogue/ListedCatalogues.h"
#include "core/words/CatalogueWords.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(ListedCatalogues, FedorasReleasesTheNewestOfEachEdition) {
  const QUrl address("https://fedoraproject.org/releases.json");
  const auto catalogue = parseFedoraReleases(fakes::fileBytes(QUORVEL_FIXTURES_DIR "/fedora/releases.json"), address);
  ASSERT_TRUE(catalogue);
  // 43 over 42, no beta; an http link and a digest that isn't one are passed over.
  ASSERT_EQ(catalogue->entries.size(), 2);
  const CatalogueEntry* workstation = catalogue->find("fedora-workstation-x86-64-iso");
  ASSERT_NE(workstation, nullptr);
  ASSERT_TRUE(workstation->listed);
  EXPECT_EQ(workstation->listed->version, "43");
  EXPECT_EQ(workstation->listed->url.fileName(), "Fedora-Workstation-Live-43-1.6.x86_64.iso");
  EXPECT_EQ(workstation->listed->downloadSha256, QByteArray(64, 'b'));
  EXPECT_EQ(workstation->listed->size, 2742190080);
  EXPECT_EQ(workstation->name, "Fedora Workstation");
  EXPECT_EQ(vouchText(*workstation), "Checked against the list fedoraproject.org publishes");
  const CatalogueEntry* server = catalogue->find("fedora-server-aarch64-xz");
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->architectures, QStringList{"aarch64"});
  EXPECT_EQ(catalogue->groups.size(), 2);
  // Not such a list at all.
  EXPECT_EQ(parseFedoraReleases(R"({"os_list": []})", address), std::nullopt);
}

TEST(ListedCatalogues, RaspberryPisListGroupedByItsCategories) {
  const QUrl address("https://downloads.raspberrypi.com/os_list_imagingutility_v4.json");
  const auto list = parseRaspberryPiList(fakes::fileBytes(QUORVEL_FIXTURES_DIR "/raspberrypi/os_list_imagingutility_v4.json"));
  ASSERT_TRUE(list);
  const Catalogue catalogue = catalogueOf(*list, address);
  ASSERT_EQ(catalogue.entries.size(), list->images.size());
  QStringList ids;
  for (const CatalogueEntry& entry : catalogue.entries) {
    SCOPED_TRACE(entry.id.toStdString());
    EXPECT_FALSE(ids.contains(entry.id));
    ids << entry.id;
    ASSERT_TRUE(entry.listed);
    EXPECT_EQ(vouchText(entry), "Checked against the list Raspberry Pi publishes");
    // A compressed download is held to its content's digest as well.
    if (entry.listed->url.fileName().endsWith(".xz")) {
      EXPECT_FALSE(entry.listed->contentSha256.isEmpty());
      EXPECT_EQ(entry.listed->contentName + ".xz", entry.listed->url.fileName());
    }
  }
  EXPECT_EQ(catalogue.entries[0].listed->version, catalogue.entries[0].listed->released.toString(Qt::ISODate));
  // How each takes a set-up, as the list says it.
  EXPECT_EQ(catalogue.entries[0].listed->initFormat, list->images[0].initFormat);
  EXPECT_FALSE(catalogue.entries[0].listed->initFormat.isEmpty());
}
