// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CatalogueCommands.h"

#include "cli/Beside.h"
#include "cli/ExitCode.h"
#include "core/words/CatalogueWords.h"
#include "core/words/Localization.h"
#include "network/CatalogueFetch.h"
#include "network/CatalogueResolve.h"
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace quorvel::cli {

namespace {

// Loads a catalogue, then either lists its entries or finds the one an image operand names,
// resolving entries to their current releases. Both commands go through loaded() first, add the
// images of named lists with shownWithLists(), and resolve through resolvedBeside(). Fetching and
// resolving run on a worker thread that polls `interrupted`, while the caller waits in
// runBeside(). loaded() reports its own failures, so its callers only turn an absent catalogue
// into their own result.
QString bundledCatalogue() { return platform::locations().catalogue + QStringLiteral("/catalogue.json"); }

// A web address maps to the bundled path as well, which is how keysFolder() ends up with the
// bundled keys for it; loaded() never reads this path in that case. A local catalogue brings its
// own keys: `--catalogue lists/my.json` run in /srv gives /srv/lists/my.json, and the keys folder
// /srv/lists/keys.
QString cataloguePath(const Arguments& arguments) {
  return arguments.catalogue.isEmpty() || isWebAddress(arguments.catalogue) ? bundledCatalogue()
                                                                            : QFileInfo(arguments.catalogue).absoluteFilePath();
}

// Another's catalogue over the network pins only keys Quorvel bundles: a key
// fetched beside the list it signs would vouch for nothing.
QString keysFolder(const Arguments& arguments) { return QFileInfo(cataloguePath(arguments)).absolutePath() + QStringLiteral("/keys"); }

// No certificate gives an empty list, not a list holding one empty path.
QStringList certificatesOf(const Arguments& arguments) {
  return arguments.testCertificate.isEmpty() ? QStringList() : QStringList{arguments.testCertificate};
}

std::optional<Catalogue> loaded(const Arguments& arguments, Output& output, const std::atomic<bool>& interrupted) {
  if (isWebAddress(arguments.catalogue)) {
    // Starts as a failure, so an empty Catalogue can't pass for a fetched one. The worker writes
    // it without a lock because runBeside() joins the thread before it is read here.
    std::variant<Catalogue, CatalogueFetchFailure> fetched = CatalogueFetchFailure{};
    runBeside([&] { fetched = fetchCatalogue(QUrl(arguments.catalogue), certificatesOf(arguments), [&] { return interrupted.load(); }); });
    if (const auto* failure = std::get_if<CatalogueFetchFailure>(&fetched)) {
      output.problem(describe(*failure));
      return std::nullopt;
    }
    return std::get<Catalogue>(std::move(fetched));
  }
  auto read = readCatalogue(cataloguePath(arguments));
  if (auto* problems = std::get_if<QList<CatalogueProblem>>(&read)) {
    // Only the first problem is told, with its place in the file; first() needs the list to be
    // non-empty.
    output.problem(fill(L("The catalogue %@ can't be used (%@)."),
                        {cataloguePath(arguments), problems->first().where + QStringLiteral(": ") + problems->first().what}));
    return std::nullopt;
  }
  return std::get<Catalogue>(std::move(read));
}

// With the images of the lists it names; a list that can't be read is said, the rest still shown.
Catalogue shownWithLists(Catalogue catalogue, const Arguments& arguments, Output& output, const std::atomic<bool>& interrupted) {
  // Without lists no thread is started and the network isn't touched.
  if (catalogue.lists.isEmpty()) return catalogue;
  CatalogueWithLists shown;
  // The catalogue is moved into the worker, so from here on only `shown` may be used.
  runBeside([&] { shown = withLists(std::move(catalogue), certificatesOf(arguments), [&] { return interrupted.load(); }); });
  for (const CatalogueWithLists::Unread& unread : std::as_const(shown.unread))
    output.say(fill(L("The list at %@ can't be read now: %@"), {unread.list.address.toString(), describe(unread.failure)}),
               {{QStringLiteral("event"), QStringLiteral("listUnread")},
                {QStringLiteral("url"), unread.list.address.toString()},
                {QStringLiteral("problem"), toText(unread.failure.kind)}});
  // A member of a local isn't moved on return by itself; without std::move the whole catalogue
  // would be copied.
  return std::move(shown.catalogue);
}

// Resolved on a thread of its own while the event loop turns (Ctrl+C stays heard).
std::variant<ResolvedEntry, ResolveFailure> resolvedBeside(const CatalogueEntry& entry, const Arguments& arguments,
                                                           const std::atomic<bool>& interrupted) {
  std::variant<ResolvedEntry, ResolveFailure> result = ResolveFailure{};
  // `entry` and `arguments` are captured by reference, which holds because runBeside() doesn't
  // return before the worker has ended.
  runBeside([&] { result = resolveEntry(entry, keysFolder(arguments), certificatesOf(arguments), [&] { return interrupted.load(); }); });
  return result;
}

}  // namespace

// An existing file wins over an entry of the same name. A dot, a slash or a capital letter rules
// an id out.
bool namesCatalogueEntry(const Arguments& arguments) {
  // An id's shape ("debian-netinst"): a file name that isn't there ("debian.iso") is a missing file, not a list to fetch.
  static const QRegularExpression id(QStringLiteral("^[a-z0-9][a-z0-9-]*$"));
  return id.match(arguments.image).hasMatch() && !QFileInfo::exists(arguments.image);
}

std::optional<ResolvedEntry> resolveNamedEntry(const Arguments& arguments, Output& output, const std::atomic<bool>& interrupted) {
  std::optional<Catalogue> catalogue = loaded(arguments, output, interrupted);
  if (!catalogue) return std::nullopt;
  // The lists are fetched only when the catalogue's own entries lack the id, so naming an own
  // entry doesn't wait for them.
  if (!catalogue->find(arguments.image)) catalogue = shownWithLists(std::move(*catalogue), arguments, output, interrupted);
  // Looked up again because the catalogue may just have been replaced; the pointer is into it, so
  // it must stay unchanged while `entry` is used.
  const CatalogueEntry* entry = catalogue->find(arguments.image);
  if (!entry) {
    output.problem(fill(L("Can't read %@, and no catalogue entry is called so. See “quorvel-cli catalogue”."), {arguments.image}));
    return std::nullopt;
  }
  const auto resolved = resolvedBeside(*entry, arguments, interrupted);
  if (const auto* failure = std::get_if<ResolveFailure>(&resolved)) {
    output.problem(entry->name + QStringLiteral(": ") + describe(*failure) + u' ' + L("Nothing was erased."),
                   {{QStringLiteral("kind"), toText(failure->kind)}});
    return std::nullopt;
  }
  const ResolvedEntry& found = std::get<ResolvedEntry>(resolved);
  output.say(fill(L("%@ %@, from %@"), {entry->name, found.version, found.image.host()}),
             {{QStringLiteral("event"), QStringLiteral("resolved")},
              {QStringLiteral("id"), entry->id},
              {QStringLiteral("version"), found.version},
              {QStringLiteral("url"), found.image.toString()}});
  return found;
}

namespace {

// One entry's line (its current release looked up where `lookUp`); false where that failed.
bool sayEntry(const CatalogueEntry& entry, bool lookUp, const Arguments& arguments, Output& output, const std::atomic<bool>& interrupted) {
  QJsonObject object{{QStringLiteral("event"), QStringLiteral("entry")},
                     {QStringLiteral("id"), entry.id},
                     {QStringLiteral("group"), entry.group},
                     {QStringLiteral("name"), entry.name},
                     {QStringLiteral("description"), entry.description},
                     {QStringLiteral("proof"), toText(entry.recipe.proof)},
                     {QStringLiteral("vouch"), vouchText(entry)},
                     {QStringLiteral("architectures"), QJsonArray::fromStringList(entry.architectures)}};
  // The id is padded to 24 characters plus a space, so names start after 25, the indent of the
  // lines added below. “debian-netinst” (14) gets 10 spaces of padding; an id over 24 isn't cut
  // and pushes its name right.
  QString line = entry.id.leftJustified(24) + u' ' + entry.name + QStringLiteral(" — ") + entry.description + QStringLiteral(" (") +
                 vouchText(entry) + u')';
  bool found = true;
  if (entry.listed) {
    // Named outright by its list: its version is known already.
    object.insert(QStringLiteral("version"), entry.listed->version);
    object.insert(QStringLiteral("url"), entry.listed->url.toString());
    object.insert(QStringLiteral("from"), entry.listed->list.toString());
    // An empty version adds no line to the text, though the JSON still carries it as an empty
    // string.
    if (!entry.listed->version.isEmpty()) line += u'\n' + QString(25, u' ') + fill(L("Current: %@"), {entry.listed->version});
  } else if (lookUp) {
    // Named: its current release, from its publisher.
    const auto resolved = resolvedBeside(entry, arguments, interrupted);
    if (const auto* release = std::get_if<ResolvedEntry>(&resolved)) {
      object.insert(QStringLiteral("version"), release->version);
      object.insert(QStringLiteral("url"), release->image.toString());
      // JSON numbers are doubles, exact for whole numbers up to 2^53; an unknown size is left out
      // rather than given as 0.
      if (release->size) object.insert(QStringLiteral("size"), double(*release->size));
      line += u'\n' + QString(25, u' ') + fill(L("Current: %@"), {release->version});
    } else {
      // A failed look-up still shows the entry, with the reason in place of the release; only the
      // return value tells the caller.
      const ResolveFailure& failure = std::get<ResolveFailure>(resolved);
      object.insert(QStringLiteral("problem"), toText(failure.kind));
      object.insert(QStringLiteral("message"), describe(failure));
      line += u'\n' + QString(25, u' ') + describe(failure);
      found = false;
    }
  }
  output.say(line, object);
  return found;
}

}  // namespace

int catalogueCommand(const Arguments& arguments, Output& output, const std::atomic<bool>& interrupted) {
  std::optional<Catalogue> catalogue = loaded(arguments, output, interrupted);
  if (!catalogue) return ExitCode::failed;
  if (isWebAddress(arguments.catalogue)) output.say(fill(L("The catalogue at %@:"), {arguments.catalogue}));
  else
    output.say(fill(L("Quorvel's catalogue of %@; current releases are looked up when named."),
                    {QLocale().toString(catalogue->date, QLocale::ShortFormat)}));
  // “DEBIAN” becomes “debian” and matches inside the id “debian-netinst”. Names are lowered for
  // the comparison, ids are compared as they stand.
  const QString search = arguments.search.toLower();
  const auto wanted = [&](const CatalogueEntry& entry) {
    return search.isEmpty() || entry.id.contains(search) || entry.name.toLower().contains(search);
  };
  // One failed entry makes the status failed for good, but the listing goes on. An unread list
  // doesn't change it, nor does a search that matches nothing.
  int status = ExitCode::done;
  // Its own entries first, then the lists it names: those need the network, and the rest shows without it.
  const qsizetype own = catalogue->entries.size();
  for (const CatalogueEntry& entry : std::as_const(catalogue->entries))
    if (wanted(entry) && !sayEntry(entry, !search.isEmpty(), arguments, output, interrupted)) status = ExitCode::failed;
  const Catalogue shown = shownWithLists(std::move(*catalogue), arguments, output, interrupted);
  // With 12 own entries this starts at index 12, so none is said twice; where no list added
  // anything, it doesn't run at all.
  for (qsizetype index = own; index < shown.entries.size(); ++index)
    if (wanted(shown.entries[index]) && !sayEntry(shown.entries[index], !search.isEmpty(), arguments, output, interrupted))
      status = ExitCode::failed;
  return status;
}

}  // namespace quorvel::cli
