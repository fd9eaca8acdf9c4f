// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/catalogue/Resolution.h"

#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

namespace quorvel {

// The catalogue at `address`, in Quorvel's format, Raspberry Pi's list
// (its categories in other documents fetched too) or Fedora's
// releases.json; each entry says whose list it is. Blocks while it fetches.
std::variant<Catalogue, CatalogueFetchFailure> fetchCatalogue(const QUrl& address, const QStringList& extraCertificates,
                                                              const std::function<bool()>& stop);

// A catalogue with the images of the lists it names (Raspberry Pi's), each
// fetched now and shown in its group; a list that can't be fetched is left
// out and said, the rest still shown.
struct CatalogueWithLists {
  Catalogue catalogue;
  struct Unread {
    CatalogueList list;
    CatalogueFetchFailure failure;
    friend bool operator==(const Unread&, const Unread&) = default;
  };
  QList<Unread> unread;

  friend bool operator==(const CatalogueWithLists&, const CatalogueWithLists&) = default;
};
CatalogueWithLists withLists(Catalogue catalogue, const QStringList& extraCertificates, const std::function<bool()>& stop);

}  // namespace quorvel
