// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue address the user sets: https only, kept under
// catalogue/address, and a file edited by hand held to the same rule.
#include "core/catalogue/CatalogueSettings.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;

TEST(CatalogueSettings, OnlyAnHttpsAddressWithAHostIsUsable) {
  using P = CatalogueAddressProblem;
  const struct {
    const char* address;
    std::optional<P> problem;
  } cases[] = {
      {"https://example.org/catalogue.json", std::nullopt},
      {"", std::nullopt},  // none of the user's
      {"http://example.org/catalogue.json", P::notSecure},
      {"ftp://example.org/catalogue.json", P::notSecure},
      {"file:///etc/catalogue.json", P::notAnAddress},
      {"https:///catalogue.json", P::notAnAddress},
      {"example.org/catalogue.json", P::notAnAddress},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.address);
    EXPECT_EQ(catalogueAddressProblem(QUrl(QString::fromUtf8(item.address), QUrl::StrictMode)), item.problem);
  }
}

TEST(CatalogueSettings, KeptUnderItsKeyAndForgottenWhenEmpty) {
  QTemporaryDir folder;
  QSettings settings(folder.filePath("Quorvel.conf"), QSettings::IniFormat);
  EXPECT_EQ(catalogueAddressFrom(settings), QUrl());
  const QUrl address("https://example.org/catalogue.json");
  EXPECT_TRUE(saveCatalogueAddress(settings, address));
  EXPECT_EQ(settings.value("catalogue/address").toString(), address.toString());
  EXPECT_EQ(catalogueAddressFrom(settings), address);
  EXPECT_FALSE(saveCatalogueAddress(settings, QUrl("http://example.org/catalogue.json")));
  EXPECT_EQ(catalogueAddressFrom(settings), address);
  EXPECT_TRUE(saveCatalogueAddress(settings, QUrl()));
  EXPECT_FALSE(settings.contains("catalogue/address"));
  // Set by hand to an address the dialog would refuse: not used.
  settings.setValue("catalogue/address", "http://example.org/catalogue.json");
  EXPECT_EQ(catalogueAddressFrom(settings), QUrl());
}
