// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/CatalogueFetch.h"

#include "core/catalogue/ListedCatalogues.h"
#include "core/catalogue/RaspberryPiList.h"
#include "core/checksums/ChecksumSearch.h"
#include "network/Download.h"
#include "platform/Locations.h"

#include <QTemporaryDir>

#include <algorithm>

namespace quorvel {

namespace {

// Fetches a catalogue over https and turns it into one Catalogue, whichever of three JSON forms it
// has. fetchCatalogue tries the parsers in turn: Raspberry Pi's list, whose sublists are fetched
// and merged too, then Fedora's releases, then Quorvel's own format, the only one whose problems
// are reported. withLists runs it once for each list a catalogue names and folds the images in. A
// failure ends fetchCatalogue, but in withLists it costs only that list.
constexpr qint64 biggestList = 16 * 1024 * 1024;
// Raspberry Pi's list nests a document or two; a chain past this is no list anyone writes.
constexpr int mostDocuments = 64;

// Lives for one fetchCatalogue call, so the references stay good, and the folder with its copies
// goes when the call returns. Each list withLists reads has a folder and a count of its own.
struct Fetcher {
  QTemporaryDir folder{platform::locations().temporaryDirectory + QStringLiteral("/quorvel-catalogue-XXXXXX")};
  const QStringList& certificates;
  const std::function<bool()>& stop;
  int fetched = 0;

  std::variant<QByteArray, CatalogueFetchFailure> get(const QUrl& url) {
    if (url.scheme() != QStringLiteral("https") || url.host().isEmpty())
      return CatalogueFetchFailure{.kind = CatalogueFetchFailure::Kind::notHttps, .detail = url.toString()};
    // The count goes up before the download, so a failed one counts too; the first file is
    // list-1.json.
    const QString path = folder.filePath(QStringLiteral("list-%1.json").arg(++fetched));
    const DownloadOutcome got =
        download({.url = url, .destination = path, .retries = 2, .extraCertificates = certificates}, [](const DownloadProgress&) {}, stop);
    if (const auto* fault = std::get_if<DownloadFailure>(&got))
      return CatalogueFetchFailure{.kind = CatalogueFetchFailure::Kind::network, .download = *fault};
    const std::optional<QByteArray> bytes = readSmallFile(path, biggestList);
    if (!bytes) return CatalogueFetchFailure{.kind = CatalogueFetchFailure::Kind::notAList};
    return *bytes;
  }
};

}  // namespace

std::variant<Catalogue, CatalogueFetchFailure> fetchCatalogue(const QUrl& address, const QStringList& extraCertificates,
                                                              const std::function<bool()>& stop) {
  Fetcher fetcher{.certificates = extraCertificates, .stop = stop};
  auto first = fetcher.get(address);
  if (auto* failure = std::get_if<CatalogueFetchFailure>(&first)) return *failure;
  const QByteArray& json = std::get<QByteArray>(first);

  if (std::optional<RaspberryPiList> list = parseRaspberryPiList(json)) {
    // Its categories in documents apart, each read under its place in the whole.
    for (qsizetype next = 0; next < list->sublists.size(); ++next) {
      // The first document is in the count, so at most 63 sublists are read; past that the rest
      // are left out and what was gathered is returned.
      if (fetcher.fetched >= mostDocuments) break;
      // A copy, not a reference: the append to sublists below can move the list's storage.
      const RaspberryPiSublist sublist = list->sublists[next];
      auto document = fetcher.get(sublist.url);
      if (auto* failure = std::get_if<CatalogueFetchFailure>(&document)) return *failure;
      const std::optional<RaspberryPiList> inner = parseRaspberryPiList(std::get<QByteArray>(document), sublist.path);
      if (!inner) return CatalogueFetchFailure{.kind = CatalogueFetchFailure::Kind::notAList, .detail = sublist.url.toString()};
      list->images += inner->images;
      // Appended while the loop runs, which tests the size anew each turn, so nested sublists are
      // fetched after those already waiting.
      list->sublists += inner->sublists;
      list->passedOver += inner->passedOver;
    }
    return catalogueOf(*list, address);
  }
  if (std::optional<Catalogue> fedora = parseFedoraReleases(json, address)) return *fedora;
  auto ours = parseCatalogue(json);
  if (auto* problems = std::get_if<QList<CatalogueProblem>>(&ours)) {
    // Not JSON of any of the three forms at all.
    if (problems->size() == 1 && problems->first().where.isEmpty()) return CatalogueFetchFailure{.kind = CatalogueFetchFailure::Kind::notAList};
    // Only the first problem is told, its place before its words.
    return CatalogueFetchFailure{.kind = CatalogueFetchFailure::Kind::unusable,
                                 .detail = problems->first().where + QStringLiteral(": ") + problems->first().what};
  }
  Catalogue catalogue = std::get<Catalogue>(std::move(ours));
  for (CatalogueEntry& entry : catalogue.entries) {
    entry.source = QStringLiteral("from ") + address.toString() + QStringLiteral("; ") + entry.source;
    entry.catalogue = address;
  }
  return catalogue;
}

CatalogueWithLists withLists(Catalogue catalogue, const QStringList& extraCertificates, const std::function<bool()>& stop) {
  CatalogueWithLists shown;
  QStringList ids;
  // Taken before any list is merged: entryId gets these with each fetched id.
  for (const CatalogueEntry& entry : std::as_const(catalogue.entries)) ids << entry.id;
  for (const CatalogueList& list : std::as_const(catalogue.lists)) {
    auto fetched = fetchCatalogue(list.address, extraCertificates, stop);
    if (const auto* failure = std::get_if<CatalogueFetchFailure>(&fetched)) {
      shown.unread.append({list, *failure});
      continue;
    }
    Catalogue& other = std::get<Catalogue>(fetched);
    for (CatalogueEntry entry : std::as_const(other.entries)) {
      // Its own categories, under the catalogue's group.
      const auto group = std::find_if(other.groups.cbegin(), other.groups.cend(),
                                      [&](const CatalogueGroup& each) { return each.id == entry.group; });
      // The lookup uses the entry's old group, so it must come before the group is replaced below.
      // A group named Desktop puts "Desktop: " before the old description, unless that name is
      // also the publisher's.
      if (group != other.groups.cend() && group->name != entry.listed.value_or(ListedImage{}).publisher)
        entry.description = group->name + QStringLiteral(": ") + entry.description;
      entry.group = list.group;
      entry.id = entryId({entry.id}, ids);
      catalogue.entries.append(std::move(entry));
    }
  }
  shown.catalogue = std::move(catalogue);
  return shown;
}

}  // namespace quorvel
