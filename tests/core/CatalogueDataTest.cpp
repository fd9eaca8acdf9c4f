// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue Quorvel ships, and the keys beside it, checked offline: the
// file reads without a problem, and every pinned fingerprint is exactly what
// the real gpg reads from the bundled key file (and, where a Debian package
// carries the same key, what the package's keyring holds).
#include "core/catalogue/Catalogue.h"
#include "core/catalogue/Release.h"
#include "core/system/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

namespace quorvel {
// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// CatalogueProblem. With it a failed comparison of problem lists, or PrintToString on one problem,
// shows "where: what" instead of raw bytes.
static void PrintTo(const CatalogueProblem& problem, std::ostream* out) {
  *out << problem.where.toStdString() << ": " << problem.what.toStdString();
}
}  // namespace quorvel

using namespace quorvel;

namespace {

const QString bundled = QStringLiteral(QUORVEL_SOURCE_DIR "/catalogue");

// A file that can't be opened gives the same empty array as an empty file. Where that difference
// matters, callers check isFile() first or assert afterwards that something was read.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The primary keys' fingerprints, as gpg reads them from a key file or
// keyring; a home of its own, so nothing of the machine's keys counts.
std::optional<QStringList> primaryFingerprints(const QString& file) {
  const QTemporaryDir home;
  // --show-keys lists what the file holds without importing it, and --with-colons gives the
  // stable, colon-separated records the loop below splits. --batch keeps gpg from ever waiting for
  // an answer.
  const ToolOutput read = runTool(QStringLiteral("/usr/bin/gpg"),
                                  {"--homedir", home.path(), "--batch", "--quiet", "--show-keys", "--with-fingerprint",
                                   "--with-colons", file});
  // No value means gpg failed on the file. That is kept apart from an empty list, which means gpg
  // succeeded but printed no primary key.
  if (read.code != 0) return std::nullopt;
  QStringList fingerprints;
  bool primary = false;  // the next fpr line is the primary key's, not a subkey's
  // gpg prints a key's fingerprint in an fpr record after the key's own record. For the records
  // pub, fpr A, uid, sub, fpr B, only A is kept. The empty string after the last newline is
  // harmless: splitting it still gives one field, so fields[0] exists.
  for (const QString& line : read.text().split(u'\n')) {
    const QStringList fields = line.split(u':');
    if (fields[0] == QStringLiteral("pub")) {
      primary = true;
    } else if (fields[0] == QStringLiteral("fpr")) {
      // The fingerprint is the tenth field of an fpr record, index 9 counting from zero. value()
      // gives an empty string for a shorter record, where operator[] would run out of range.
      if (primary) fingerprints << fields.value(9);
      primary = false;
    } else if (fields[0] == QStringLiteral("sub")) {
      primary = false;
    }
  }
  // Both sides of a comparison are sorted, so the order of keys in the file and of pins in the
  // catalogue doesn't matter.
  fingerprints.sort();
  return fingerprints;
}

// Everything wrong with the catalogue in `folder`: what the parser finds, and
// each pinned key against its file in keys/, read from the JSON itself so a
// missing key is found beside the parser's problems.
QList<CatalogueProblem> bundleProblems(const QString& folder) {
  const QByteArray json = readAll(folder + QStringLiteral("/catalogue.json"));
  QList<CatalogueProblem> problems;
  const auto parsed = parseCatalogue(json);
  // The parser returns either a catalogue or its list of problems. Its problems come first in the
  // result and don't stop the key checks below, so one run reports both kinds.
  if (const auto* found = std::get_if<QList<CatalogueProblem>>(&parsed)) problems = *found;
  // Qt's JSON getters turn a missing or mistyped value into an empty object or array. Text that
  // isn't JSON, or an entry without keys, therefore just gives the loops nothing to do.
  const QJsonArray entries = QJsonDocument::fromJson(json).object().value(QStringLiteral("entries")).toArray();
  for (qsizetype entry = 0; entry < entries.size(); ++entry) {
    const QJsonArray keys = entries[entry].toObject().value(QStringLiteral("recipe")).toObject().value(QStringLiteral("keys")).toArray();
    for (qsizetype index = 0; index < keys.size(); ++index) {
      // The same path form as the parser's own problems, counted from zero: the first key of the
      // sixth entry is entries[5].recipe.keys[0]. FaultsAreEachNamed compares these strings
      // exactly, so a change of form has to be made there too.
      const QString where = QStringLiteral("entries[%1].recipe.keys[%2]").arg(entry).arg(index);
      const QJsonObject key = keys[index].toObject();
      const QString file = QDir(folder).filePath(QStringLiteral("keys/") + key.value(QStringLiteral("file")).toString());
      // isFile() is false for a directory as well. A key with no "file" value leads to the keys/
      // folder itself and is reported here rather than handed to gpg.
      if (!QFileInfo(file).isFile()) {
        problems.append({where + QStringLiteral(".file"), QStringLiteral("no such key file: ") + file});
        // One problem for each missing file: going on would have gpg fail on the same path and
        // report it a second time.
        continue;
      }
      const std::optional<QStringList> held = primaryFingerprints(file);
      if (!held) {
        problems.append({where + QStringLiteral(".file"), QStringLiteral("gpg reads no keys from ") + file});
        continue;
      }
      QStringList pinned;
      for (const QJsonValue& fingerprint : key.value(QStringLiteral("fingerprints")).toArray()) pinned << fingerprint.toString();
      pinned.sort();
      // The lists must be equal, not merely overlap. A pin the file lacks, a primary key in the
      // file that isn't pinned, and a fingerprint pinned twice are all reported.
      if (pinned != *held)
        problems.append({where + QStringLiteral(".fingerprints"),
                         QStringLiteral("pinned ") + pinned.join(u' ') + QStringLiteral(", the file holds ") + held->join(u' ')});
    }
  }
  return problems;
}

// If the parser finds problems, the result is a default Catalogue, not a failure. Tests that loop
// over the entries first assert that there are some, or they would pass without checking anything.
Catalogue bundledCatalogue() {
  auto parsed = parseCatalogue(readAll(bundled + QStringLiteral("/catalogue.json")));
  return std::holds_alternative<Catalogue>(parsed) ? std::get<Catalogue>(parsed) : Catalogue{};
}

// Every text in a JSON value, with where it is.
void collectTexts(const QJsonValue& value, const QString& where, QList<std::pair<QString, QString>>& texts) {
  // Walks the value recursively and builds the path on the way down. Called with an empty path on
  // the whole document, the first entry's id is listed as ".entries[0].id". Only values are
  // collected, not member names; numbers, booleans and nulls add nothing.
  if (value.isString()) texts.append({where, value.toString()});
  if (value.isArray()) {
    const QJsonArray array = value.toArray();
    for (qsizetype index = 0; index < array.size(); ++index) collectTexts(array[index], where + QStringLiteral("[%1]").arg(index), texts);
  }
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) collectTexts(it.value(), where + u'.' + it.key(), texts);
  }
}

}  // namespace

TEST(CatalogueData, BundledCatalogueHasNoProblems) {
  // Checked first, so a wrong source path shows up as a missing file and not as a parse problem.
  ASSERT_TRUE(QFileInfo(bundled + QStringLiteral("/catalogue.json")).isFile());
  // Compared with an empty list rather than tested with isEmpty(), so a failure prints every
  // problem found.
  EXPECT_EQ(bundleProblems(bundled), QList<CatalogueProblem>());
  const Catalogue catalogue = bundledCatalogue();
  EXPECT_FALSE(catalogue.entries.isEmpty());
  for (const CatalogueEntry& entry : catalogue.entries) {
    EXPECT_FALSE(entry.source.isEmpty()) << entry.id.toStdString();
    EXPECT_FALSE(entry.architectures.isEmpty()) << entry.id.toStdString();
  }
}

// An id is looked up before it is inserted, so the second use is the one reported. Entries and
// groups have separate sets: an entry and a group may share an id.
TEST(CatalogueData, EveryIdOnce) {
  const Catalogue catalogue = bundledCatalogue();
  ASSERT_FALSE(catalogue.entries.isEmpty());
  QSet<QString> ids;
  for (const CatalogueEntry& entry : catalogue.entries) {
    EXPECT_FALSE(ids.contains(entry.id)) << entry.id.toStdString();
    ids.insert(entry.id);
  }
  QSet<QString> groups;
  for (const CatalogueGroup& group : catalogue.groups) {
    EXPECT_FALSE(groups.contains(group.id)) << group.id.toStdString();
    groups.insert(group.id);
  }
}

TEST(CatalogueData, EveryAddressIsHttps) {
  const Catalogue catalogue = bundledCatalogue();
  ASSERT_FALSE(catalogue.entries.isEmpty());
  for (const CatalogueEntry& entry : catalogue.entries) {
    // The placeholder gives way to a plain path segment before the text becomes a QUrl:
    // ".../{release}/iso" is checked as ".../1/iso". replace() changes its string in place, hence
    // the copy of the const entry's folder.
    QList<QUrl> addresses{QUrl(QString(entry.recipe.folder).replace(QStringLiteral("{release}"), QStringLiteral("1")))};
    // A recipe may have no releases address. An empty QUrl has no scheme and would fail the check
    // below, so it is left out.
    if (!entry.recipe.releases.isEmpty()) addresses << entry.recipe.releases;
    addresses << entry.recipe.mirrors;
    for (const QUrl& address : addresses) {
      EXPECT_EQ(address.scheme(), QStringLiteral("https")) << entry.id.toStdString() << ": " << address.toString().toStdString();
      EXPECT_FALSE(address.host().isEmpty()) << entry.id.toStdString() << ": " << address.toString().toStdString();
    }
  }
  // Nor anywhere else in the file, a source's words included.
  QList<std::pair<QString, QString>> texts;
  collectTexts(QJsonDocument::fromJson(readAll(bundled + QStringLiteral("/catalogue.json"))).object(), {}, texts);
  ASSERT_FALSE(texts.isEmpty());
  const QRegularExpression address(QStringLiteral("[a-z]+://"));
  for (const auto& [where, text] : texts) {
    for (const QRegularExpressionMatch& match : address.globalMatch(text))
      EXPECT_EQ(match.captured(), QStringLiteral("https://")) << where.toStdString() << ": " << text.toStdString();
  }
}

TEST(CatalogueData, PinsAreFortyHexDigitsOfTheKeyFilesOwn) {
  const Catalogue catalogue = bundledCatalogue();
  ASSERT_FALSE(catalogue.entries.isEmpty());
  const QRegularExpression fortyHex(QStringLiteral("^[0-9A-F]{40}$"));
  // Counts the pins looked at, so that a catalogue whose recipes pin no keys at all fails at the
  // end instead of passing through empty loops.
  int pins = 0;
  for (const CatalogueEntry& entry : catalogue.entries) {
    for (const PinnedKey& key : entry.recipe.keys) {
      for (const QString& fingerprint : key.fingerprints) {
        EXPECT_TRUE(fortyHex.match(fingerprint).hasMatch()) << entry.id.toStdString() << ": " << fingerprint.toStdString();
        ++pins;
      }
      const std::optional<QStringList> held = primaryFingerprints(bundled + QStringLiteral("/keys/") + key.file);
      // An ASSERT, because the comparison below dereferences the optional.
      ASSERT_TRUE(held) << key.file.toStdString();
      QStringList pinned = key.fingerprints;
      pinned.sort();
      EXPECT_EQ(pinned, *held) << entry.id.toStdString() << ": " << key.file.toStdString();
    }
  }
  EXPECT_GT(pins, 0);
}

// Each recipe's patterns against the names its publisher gives, as far as they are known.
TEST(CatalogueData, PatternsPickThePublishersNames) {
  // Says which of a recipe's three patterns a row tests: the one for release folders, for the
  // checksum list's name, or for the image's name.
  enum Field { release, list, image };
  const struct {
    const char* id;
    Field field;
    QStringList names;
    const char* version;  // "": nothing picked
  } cases[] = {
      {"debian-netinst", image, {"debian-12.8.0-amd64-netinst.iso", "debian-12.8.0-amd64-DVD-1.iso", "debian-edu-12.8.0-amd64-netinst.iso"}, "12.8.0"},
      {"debian-live-gnome", image, {"debian-live-12.8.0-amd64-gnome.iso", "debian-live-12.8.0-amd64-kde.iso"}, "12.8.0"},
      {"debian-live-kde", image, {"debian-live-12.8.0-amd64-gnome.iso", "debian-live-12.8.0-amd64-kde.iso"}, "12.8.0"},
      {"ubuntu-desktop-lts", release, {"22.04.5/", "24.04/", "24.04.1/", "24.10/", "25.04/", "noble/"}, "24.04.1"},
      {"ubuntu-desktop-latest", release, {"22.04.5/", "24.04/", "24.04.1/", "24.10/", "25.04/", "noble/"}, "25.04"},
      {"ubuntu-server-lts", release, {"24.04.1/", "25.10/", "26.04/"}, "26.04"},
      {"ubuntu-desktop-lts", image, {"ubuntu-24.04.1-desktop-amd64.iso", "ubuntu-24.04.1-live-server-amd64.iso"}, "24.04.1"},
      {"ubuntu-server-latest", image, {"ubuntu-24.04.1-desktop-amd64.iso", "ubuntu-24.04.1-live-server-amd64.iso"}, "24.04.1"},
      {"fedora-workstation", release, {"39/", "40/", "41/", "42/", "test/"}, "42"},
      {"fedora-workstation", list, {"Fedora-Workstation-42-1.1-x86_64-CHECKSUM", "Fedora-Workstation-Live-42-1.1.x86_64.iso"}, ""},
      {"fedora-workstation", image, {"Fedora-Workstation-Live-x86_64-41-1.4.iso"}, "41-1.4"},
      {"fedora-workstation", image, {"Fedora-Workstation-Live-42-1.1.x86_64.iso", "Fedora-Workstation-42-1.1-x86_64-CHECKSUM"}, "42-1.1"},
      {"fedora-server", image, {"Fedora-Server-dvd-x86_64-41-1.4.iso", "Fedora-Server-netinst-x86_64-41-1.4.iso"}, "41-1.4"},
      {"linuxmint-cinnamon", release, {"21.3/", "22/", "22.1/"}, "22.1"},
      {"linuxmint-cinnamon", image, {"linuxmint-22.1-cinnamon-64bit.iso", "linuxmint-22.1-xfce-64bit.iso"}, "22.1"},
      {"archlinux", release, {"2024.12.01/", "2025.01.01/", "latest/"}, "2025.01.01"},
      {"archlinux", image, {"archlinux-2025.01.01-x86_64.iso", "archlinux-x86_64.iso", "archlinux-bootstrap-2025.01.01-x86_64.tar.zst"}, "2025.01.01"},
      {"opensuse-tumbleweed", image, {"openSUSE-Tumbleweed-DVD-x86_64-Snapshot20250101-Media.iso"}, "20250101"},
      {"opensuse-tumbleweed", image, {"openSUSE-Tumbleweed-DVD-x86_64-Current.iso"}, ""},
      {"opensuse-leap", image, {"openSUSE-Leap-15.6-DVD-x86_64-Media.iso", "openSUSE-Leap-15.6-NET-x86_64-Media.iso"}, "15.6"},
      {"memtest86plus", image, {"mt86plus_8.00_x86_64.iso.zip", "mt86plus_8.00_i586.iso.zip"}, "8.00"},
      {"gparted-live", image, {"gparted-live-1.6.0-10-amd64.iso", "gparted-live-1.6.0-10-amd64.zip", "gparted-live-1.6.0-10-i686.iso"}, "1.6.0-10"},
      {"clonezilla-live", image, {"clonezilla-live-3.2.0-5-amd64.iso", "clonezilla-live-3.2.0-5-amd64.zip"}, "3.2.0-5"},
      {"systemrescue", image, {"systemrescue-11.03-amd64.iso", "systemrescue-11.03-amd64.iso.sha256"}, "11.03"},
  };
  const Catalogue catalogue = bundledCatalogue();
  for (const auto& each : cases) {
    const CatalogueEntry* entry = catalogue.find(QString::fromLatin1(each.id));
    ASSERT_NE(entry, nullptr) << each.id;
    // Only the list pattern has its {release} filled in here, with 42, so names in a list row have
    // to be of release 42.
    const QString pattern = each.field == release ? entry->recipe.releasePattern
                            : each.field == list  ? QString(entry->recipe.listPattern).replace(QStringLiteral("{release}"), QStringLiteral("42"))
                                                  : entry->recipe.image;
    // The newest matching version wins, not the last name. For ubuntu-desktop-lts, 24.10/, 25.04/
    // and noble/ don't match the pattern, and of 22.04.5, 24.04 and 24.04.1 the result is 24.04.1.
    const auto picked = pickNewest(each.names, pattern);
    if (each.field == list) {
      // A list's pattern has no version group: it is the one name that matches.
      const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
      // A list row needs at least two names in this order: the one that must match, then one that
      // must not.
      EXPECT_TRUE(whole.match(each.names[0]).hasMatch()) << each.id;
      EXPECT_FALSE(whole.match(each.names[1]).hasMatch()) << each.id;
      continue;
    }
    // Rows with an empty version pass through here too: they still need a Picked, with nothing in
    // its version, and not the variant's other alternative.
    ASSERT_TRUE(std::holds_alternative<Picked>(picked)) << each.id << " " << each.names.join(u' ').toStdString();
    EXPECT_EQ(std::get<Picked>(picked).version, QLatin1String(each.version)) << each.id;
  }
}

// The staged tree holds the same files where the staged binaries look.
TEST(CatalogueData, StagedBesideTheTranslations) {
  const QString staged = QStringLiteral(QUORVEL_STAGE_SHARE "/catalogue");
  QStringList files{QStringLiteral("catalogue.json")};
  // The names come from the source folder, so a newly added key is covered without touching this
  // test. A file that exists only in the staged tree isn't noticed.
  for (const QString& key : QDir(bundled + QStringLiteral("/keys")).entryList(QDir::Files)) files << QStringLiteral("keys/") + key;
  // More than one, since catalogue.json is already in the list: at least one key file must have
  // been found.
  ASSERT_GT(files.size(), 1);
  for (const QString& file : files) {
    // Needed before the comparison, as readAll gives the same empty bytes for a missing file as
    // for an empty one.
    ASSERT_TRUE(QFileInfo(staged + u'/' + file).isFile()) << file.toStdString();
    EXPECT_EQ(readAll(staged + u'/' + file), readAll(bundled + u'/' + file)) << file.toStdString();
  }
}

// Where Debian packages a publisher's key, the bundled copy is the package's key.
TEST(CatalogueData, DebianPackagesHoldTheSamePinnedKeys) {
  const struct {
    const char* file;
    const char* package;
    const char* keyring;
  } packaged[] = {
      {"debian-cd.asc", "debian-keyring", "/usr/share/keyrings/debian-role-keys.gpg"},
      {"archlinux-pierre.asc", "archlinux-keyring", "/usr/share/keyrings/archlinux.gpg"},
  };
  const Catalogue catalogue = bundledCatalogue();
  ASSERT_FALSE(catalogue.entries.isEmpty());
  QStringList notInstalled;
  for (const auto& each : packaged) {
    // A set, because several entries may pin the same key file and would repeat its fingerprints.
    QSet<QString> pinned;
    for (const CatalogueEntry& entry : catalogue.entries)
      for (const PinnedKey& key : entry.recipe.keys)
        if (key.file == QLatin1String(each.file)) pinned.unite(QSet<QString>(key.fingerprints.begin(), key.fingerprints.end()));
    // Catches a row of the table above whose key file has been renamed or dropped from the
    // catalogue; otherwise its loop would compare nothing.
    EXPECT_FALSE(pinned.isEmpty()) << "no entry pins " << each.file;
    if (!QFileInfo(QString::fromLatin1(each.keyring)).isFile()) {
      notInstalled << QString::fromLatin1(each.package);
      continue;
    }
    const std::optional<QStringList> held = primaryFingerprints(QString::fromLatin1(each.keyring));
    ASSERT_TRUE(held) << each.keyring;
    // Containment, not equality as for the bundled files: a package's keyring may hold many keys
    // besides the pinned ones.
    for (const QString& fingerprint : pinned)
      EXPECT_TRUE(held->contains(fingerprint)) << each.keyring << " lacks " << fingerprint.toStdString();
  }
  // Skipping waits until the end, so the keyrings that are installed have been compared by then. A
  // failure recorded earlier still makes the test fail.
  if (!notInstalled.isEmpty())
    GTEST_SKIP() << "not installed (scripts/bootstrap --tests adds them): " << notInstalled.join(u' ').toStdString();
}

// A catalogue with one fault in each entry but the first: each is named.
TEST(CatalogueData, FaultsAreEachNamed) {
  const struct {
    const char* where;
    const char* what;
  } faults[] = {
      {"entries[1].id", "twice: one"},
      {"entries[2].recipe.folder", "not an https address"},
      {"entries[3].recipe.keys[0].fingerprints", "not 40 upper-case hex digits"},
      {"entries[4].recipe.image", "needs a group"},
      {"entries[5].recipe.keys[0].file", "no such key file"},
  };
  // Goes through bundleProblems rather than the parser alone, because the missing key file is
  // found only by the check against keys/.
  const QList<CatalogueProblem> problems = bundleProblems(QStringLiteral(QUORVEL_FIXTURES_DIR "/catalogue/faulty"));
  for (const auto& fault : faults) {
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const CatalogueProblem& problem) {
      // The place must be equal, but the wording need only contain the expected part: "no such key
      // file" is followed by a path that differs between machines.
      return problem.where == QLatin1String(fault.where) && problem.what.contains(QLatin1String(fault.what));
    })) << fault.where << ": " << ::testing::PrintToString(problems);
  }
  // Nothing else: the fixture's first entry, and the rest of each, are sound.
  for (const CatalogueProblem& problem : problems) {
    // The reverse check looks at the place only. A malformed pin can be reported twice at one
    // place, by the parser and again as differing from its key file, and both reports are
    // accepted.
    EXPECT_TRUE(std::any_of(std::begin(faults), std::end(faults), [&](const auto& fault) {
      return problem.where == QLatin1String(fault.where);
    })) << ::testing::PrintToString(problem);
  }
}
