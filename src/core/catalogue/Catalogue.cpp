// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/catalogue/Catalogue.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace quorvel {

namespace {

// Turns a catalogue's JSON into a Catalogue, or into the list of problems found in it.
// readCatalogue loads the file and hands its bytes to parseCatalogue, which collects the groups
// first, then checks lists and entries against them, with an EntryReader for each entry. Reader
// and parser append to one shared problem list and carry on after a fault, so wrong values still
// flow into the half-built Catalogue; it is returned only if that list stays empty. The table of
// proof names serves both directions, reading a recipe and toText.
const QList<std::pair<Proof, QString>>& proofNames() {
  static const QList<std::pair<Proof, QString>> names{
      {Proof::detachedList, QStringLiteral("detached-list")},
      {Proof::clearsignedList, QStringLiteral("clearsigned-list")},
      {Proof::detachedImage, QStringLiteral("detached-image")},
      {Proof::httpsList, QStringLiteral("https-list")},
  };
  return names;
}

// Reads one entry, noting what is wrong with it under `where`.
class EntryReader {
public:
  // Keeps a reference to `object`, not a copy, so the JSON object must outlive the reader.
  // parseCatalogue passes a temporary and calls read() in the same expression, which is exactly as
  // long as that temporary lives.
  EntryReader(const QJsonObject& object, QString where, QList<CatalogueProblem>& problems)
      : object(object), where(std::move(where)), problems(problems) {}

  CatalogueEntry read() {
    CatalogueEntry entry;
    entry.id = text(object, QStringLiteral("id"), true);
    // An empty id was already reported by text(), so the form is checked only where there is one:
    // "debian-netinst" passes, "Debian" and "-netinst" don't.
    if (!entry.id.isEmpty() && !QRegularExpression(QStringLiteral("^[a-z0-9][a-z0-9-]*$")).match(entry.id).hasMatch())
      fault(QStringLiteral("id"), QStringLiteral("an id is lower-case letters, digits and dashes"));
    entry.group = text(object, QStringLiteral("group"), true);
    entry.name = text(object, QStringLiteral("name"), true);
    entry.description = text(object, QStringLiteral("description"), true);
    for (const QJsonValue& architecture : object.value(QStringLiteral("architectures")).toArray())
      entry.architectures << architecture.toString();
    entry.source = text(object, QStringLiteral("source"), true);
    // toObject() gives an empty object for a recipe that is absent, empty or of another type, so
    // all three are reported as missing and the entry keeps a default Recipe.
    const QJsonObject recipe = object.value(QStringLiteral("recipe")).toObject();
    if (recipe.isEmpty()) fault(QStringLiteral("recipe"), QStringLiteral("missing"));
    else entry.recipe = readRecipe(recipe);
    return entry;
  }

private:
  Recipe readRecipe(const QJsonObject& recipe) {
    Recipe made;
    const QString proof = text(recipe, QStringLiteral("proof"), true);
    // A name that matches nothing leaves made.proof at its default, detachedList, so this flag is
    // what tells a real match from the default.
    bool known = false;
    for (const auto& [kind, name] : proofNames()) {
      if (name == proof) {
        made.proof = kind;
        known = true;
      }
    }
    if (!proof.isEmpty() && !known) fault(QStringLiteral("recipe.proof"), QStringLiteral("unknown proof ") + proof);
    const QString releases = text(recipe, QStringLiteral("releases"), false);
    made.releasePattern = text(recipe, QStringLiteral("releasePattern"), false);
    if (!releases.isEmpty()) {
      made.releases = address(releases, QStringLiteral("recipe.releases"));
      // An index without a releasePattern is caught here too: an empty pattern compiles but has no
      // group, and a group is required.
      pattern(made.releasePattern, QStringLiteral("recipe.releasePattern"), true);
    } else if (!made.releasePattern.isEmpty()) {
      fault(QStringLiteral("recipe.releasePattern"), QStringLiteral("a pattern without its releases' index"));
    }
    made.folder = text(recipe, QStringLiteral("folder"), true);
    if (!made.folder.isEmpty()) {
      // Strict URL parsing rejects braces, so the check runs on a copy with the placeholder filled
      // in: "pub/{release}/iso/" is tested as "pub/1/iso/". The parsed result is dropped and
      // made.folder keeps its placeholder.
      address(QString(made.folder).replace(QStringLiteral("{release}"), QStringLiteral("1")), QStringLiteral("recipe.folder"));
      if (!made.folder.endsWith(u'/')) fault(QStringLiteral("recipe.folder"), QStringLiteral("a folder ends in /"));
      if (made.folder.contains(QStringLiteral("{release}")) && releases.isEmpty())
        fault(QStringLiteral("recipe.folder"), QStringLiteral("{release} without a releases' index"));
    }
    made.list = text(recipe, QStringLiteral("list"), false);
    made.listPattern = text(recipe, QStringLiteral("listPattern"), false);
    if (made.list.isEmpty() == made.listPattern.isEmpty())
      fault(QStringLiteral("recipe.list"), QStringLiteral("a list's name or its pattern, one of them"));
    if (!made.listPattern.isEmpty())
      pattern(QString(made.listPattern).replace(QStringLiteral("{release}"), QStringLiteral("1")), QStringLiteral("recipe.listPattern"), false);
    made.signature = text(recipe, QStringLiteral("signature"), false);
    if ((made.proof == Proof::detachedList || made.proof == Proof::detachedImage) && made.signature.isEmpty())
      fault(QStringLiteral("recipe.signature"), QStringLiteral("a detached signature needs its name"));
    made.image = text(recipe, QStringLiteral("image"), true);
    pattern(made.image, QStringLiteral("recipe.image"), true);
    made.imageFolder = text(recipe, QStringLiteral("imageFolder"), false);
    if (!made.imageFolder.isEmpty()) {
      address(QString(made.imageFolder).replace(QStringLiteral("{release}"), QStringLiteral("1")).replace(QStringLiteral("{version}"), QStringLiteral("1")),
              QStringLiteral("recipe.imageFolder"));
      if (!made.imageFolder.endsWith(u'/')) fault(QStringLiteral("recipe.imageFolder"), QStringLiteral("a folder ends in /"));
    }
    const QJsonArray keys = recipe.value(QStringLiteral("keys")).toArray();
    for (qsizetype index = 0; index < keys.size(); ++index) {
      const QJsonObject key = keys[index].toObject();
      const QString at = QStringLiteral("recipe.keys[%1]").arg(index);
      PinnedKey pinned{.file = key.value(QStringLiteral("file")).toString(),
                       .release = key.value(QStringLiteral("release")).toString()};
      // With no slash and no leading dot allowed, names such as "../key.asc", ".." and hidden
      // files are refused.
      if (pinned.file.isEmpty() || pinned.file.contains(u'/') || pinned.file.startsWith(u'.'))
        fault(at + QStringLiteral(".file"), QStringLiteral("a file's name in the keys folder"));
      for (const QJsonValue& fingerprint : key.value(QStringLiteral("fingerprints")).toArray()) {
        const QString hex = fingerprint.toString();
        if (!QRegularExpression(QStringLiteral("^[0-9A-F]{40}$")).match(hex).hasMatch())
          fault(at + QStringLiteral(".fingerprints"), QStringLiteral("not 40 upper-case hex digits: ") + hex);
        pinned.fingerprints << hex;
      }
      if (pinned.fingerprints.isEmpty()) fault(at + QStringLiteral(".fingerprints"), QStringLiteral("none"));
      made.keys << pinned;
    }
    if (made.proof == Proof::httpsList && !made.keys.isEmpty())
      fault(QStringLiteral("recipe.keys"), QStringLiteral("an https-list pins no key"));
    if (made.proof != Proof::httpsList && made.keys.isEmpty())
      fault(QStringLiteral("recipe.keys"), QStringLiteral("a signed proof pins at least one key"));
    for (const QJsonValue& mirror : recipe.value(QStringLiteral("mirrors")).toArray())
      made.mirrors << address(mirror.toString(), QStringLiteral("recipe.mirrors"));
    return made;
  }

  // Returns the string under `key`, reporting what doesn't fit. An optional key may be absent,
  // which gives an empty string, but a null or a number there is "not text". A required key
  // reports absence and a wrong type alike as "missing", so after a required read an empty result
  // is already on the problem list.
  QString text(const QJsonObject& from, const QString& key, bool required) {
    const QJsonValue value = from.value(key);
    if (!value.isString() && !(value.isUndefined() && !required)) {
      fault(key, required ? QStringLiteral("missing") : QStringLiteral("not text"));
      return {};
    }
    if (required && value.toString().isEmpty()) fault(key, QStringLiteral("empty"));
    return value.toString();
  }

  // Returns the parsed URL even after a fault, so callers go on with it; the recorded problem
  // keeps it from leaving parseCatalogue.
  QUrl address(const QString& text, const QString& at) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
      fault(at, QStringLiteral("not an https address: ") + text);
    return url;
  }

  // A pattern that compiles, and (`grouped`) whose first group is a version.
  void pattern(const QString& text, const QString& at, bool grouped) {
    const QRegularExpression compiled(text);
    // captureCount() is asked only of a pattern that compiled, since it is -1 for one that didn't.
    // More than one group is accepted.
    if (!compiled.isValid()) fault(at, QStringLiteral("doesn't compile: ") + compiled.errorString());
    else if (grouped && compiled.captureCount() < 1) fault(at, QStringLiteral("needs a group for the version"));
  }

  // Joins the entry's place and the field's: "entries[3]" and "recipe.keys[0].file" give
  // "entries[3].recipe.keys[0].file".
  void fault(const QString& at, const QString& what) { problems.append({where + u'.' + at, what}); }

  const QJsonObject& object;
  const QString where;
  QList<CatalogueProblem>& problems;
};

}  // namespace

// A Proof without a row in proofNames() gives an empty string, so a new enumerator needs a row
// there, which also lets a recipe name it.
QString toText(Proof proof) {
  for (const auto& [kind, name] : proofNames())
    if (kind == proof) return name;
  return {};
}

// The pointer goes into `entries`, so it dangles once the catalogue is destroyed or that list
// changes. Null where no entry has the id.
const CatalogueEntry* Catalogue::find(const QString& id) const {
  for (const CatalogueEntry& entry : entries)
    if (entry.id == id) return &entry;
  return nullptr;
}

std::variant<Catalogue, QList<CatalogueProblem>> parseCatalogue(QByteArrayView json) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    return QList<CatalogueProblem>{{{}, QStringLiteral("not a JSON object: ") + error.errorString()}};
  const QJsonObject root = document.object();
  QList<CatalogueProblem> problems;
  // toInt() gives 0 where the field is absent or not a number, so those fail as well as another
  // format.
  if (root.value(QStringLiteral("format")).toInt() != 1) problems.append({QStringLiteral("format"), QStringLiteral("not format 1")});
  Catalogue catalogue;
  catalogue.date = QDate::fromString(root.value(QStringLiteral("date")).toString(), Qt::ISODate);
  if (!catalogue.date.isValid()) problems.append({QStringLiteral("date"), QStringLiteral("not a date (YYYY-MM-DD)")});
  QSet<QString> groups;
  for (const QJsonValue& value : root.value(QStringLiteral("groups")).toArray()) {
    const QJsonObject group = value.toObject();
    catalogue.groups.append({group.value(QStringLiteral("id")).toString(), group.value(QStringLiteral("name")).toString()});
    groups.insert(catalogue.groups.last().id);
  }
  const QJsonArray lists = root.value(QStringLiteral("lists")).toArray();
  for (qsizetype index = 0; index < lists.size(); ++index) {
    const QString where = QStringLiteral("lists[%1]").arg(index);
    const QJsonObject list = lists[index].toObject();
    const QUrl address(list.value(QStringLiteral("address")).toString(), QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QStringLiteral("https") || address.host().isEmpty())
      problems.append({where + QStringLiteral(".address"), QStringLiteral("not an https address")});
    const QString group = list.value(QStringLiteral("group")).toString();
    if (!groups.contains(group)) problems.append({where + QStringLiteral(".group"), QStringLiteral("no such group: ") + group});
    catalogue.lists.append({group, address});
  }
  QSet<QString> ids;
  const QJsonArray entries = root.value(QStringLiteral("entries")).toArray();
  for (qsizetype index = 0; index < entries.size(); ++index) {
    const QString where = QStringLiteral("entries[%1]").arg(index);
    CatalogueEntry entry = EntryReader(entries[index].toObject(), where, problems).read();
    // Compared before the insert below, so the first use of an id passes and each later one is
    // reported. The group is checked here because EntryReader doesn't know the catalogue's groups.
    if (ids.contains(entry.id)) problems.append({where + QStringLiteral(".id"), QStringLiteral("twice: ") + entry.id});
    if (!groups.contains(entry.group)) problems.append({where + QStringLiteral(".group"), QStringLiteral("no such group: ") + entry.group});
    ids.insert(entry.id);
    catalogue.entries.append(std::move(entry));
  }
  if (!problems.isEmpty()) return problems;
  return catalogue;
}

std::variant<Catalogue, QList<CatalogueProblem>> readCatalogue(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QList<CatalogueProblem>{{{}, QStringLiteral("can't be read: ") + path}};
  // At most 16 MiB (16,777,216 bytes) is read, which bounds the memory a huge file can take. An
  // object cut off there no longer parses, so the file is refused rather than half read.
  return parseCatalogue(file.read(16 * 1024 * 1024));
}

}  // namespace quorvel
