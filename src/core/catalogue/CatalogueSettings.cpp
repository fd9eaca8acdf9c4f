// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/catalogue/CatalogueSettings.h"

#include <QSettings>

namespace quorvel {

namespace {

// Keeps one catalogue address in the settings and holds it to the same check on reading and on
// saving. An empty address passes that check and means none is set, so saving one removes the key,
// while a stored address that fails reads back as empty.
const QString addressKey = QStringLiteral("catalogue/address");

// QSettings can't be copied or moved; returning it by value works because C++17 builds the
// returned temporary directly in the caller's object.
QSettings settingsFile() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
}

}  // namespace

std::optional<CatalogueAddressProblem> catalogueAddressProblem(const QUrl& address) {
  if (address.isEmpty()) return std::nullopt;
  if (!address.isValid() || address.host().isEmpty()) return CatalogueAddressProblem::notAnAddress;
  if (address.scheme() != QStringLiteral("https")) return CatalogueAddressProblem::notSecure;
  return std::nullopt;
}

QUrl catalogueAddressFrom(const QSettings& settings) {
  // A file edited by hand is held to the same rule as the dialog.
  const QUrl address(settings.value(addressKey).toString(), QUrl::StrictMode);
  return catalogueAddressProblem(address) ? QUrl() : address;
}

bool saveCatalogueAddress(QSettings& settings, const QUrl& address) {
  if (catalogueAddressProblem(address)) return false;
  if (address.isEmpty()) settings.remove(addressKey);
  else settings.setValue(addressKey, address.toString());
  return true;
}

QUrl savedCatalogueAddress() { return catalogueAddressFrom(settingsFile()); }

bool saveCatalogueAddress(const QUrl& address) {
  QSettings settings = settingsFile();
  return saveCatalogueAddress(settings, address);
}

}  // namespace quorvel
