// SPDX-License-Identifier: GPL-3.0-or-later
// What a written system is set up with: the names each system takes, the
// secrets as the stick holds them (hashes a login accepts, the Wi-Fi's
// derived key), and cloud-init's seed, read back by a real YAML parser so
// that every value arrives as typed.
#include "core/images/FatFiles.h"
#include "core/setup/CidataPlacement.h"
#include "core/setup/CidataVolume.h"
#include "core/setup/CloudInitSeed.h"
#include "core/setup/SetupMethod.h"
#include "core/setup/SetupNames.h"
#include "core/setup/SetupSecrets.h"
#include "core/setup/SystemFactsReader.h"
#include "core/setup/Yaml.h"
#include "core/system/ToolRunner.h"

#include "ScopedLocations.h"
#include "TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The YAML file as Python's YAML parser reads it, in JSON; null where it can't.
QJsonValue parsedYaml(const QByteArray& yaml) {
  // Without Python the result is null, which turns into an empty object in the tests, so they fail
  // at their first look at it rather than pass unread.
  const QString python = QStandardPaths::findExecutable("python3");
  if (python.isEmpty()) return QJsonValue::Null;
  QTemporaryDir folder;
  fakes::putFile(folder.filePath("file.yaml"), yaml);
  // JSON keeps the types YAML found: an unquoted yes arrives as true and 123 as a number, and
  // toString() on either gives an empty string. A missing pair of quotes therefore shows up as a
  // wrong value.
  const ToolOutput out = runTool(python, {"-c", "import json, sys, yaml; print(json.dumps(yaml.safe_load(open(sys.argv[1], encoding='utf-8'))))",
                                          folder.filePath("file.yaml")});
  // A missing yaml module and YAML that doesn't parse both end in a Python exception, and so in a
  // code other than 0.
  if (out.code != 0) return QJsonValue::Null;
  const QJsonDocument document = QJsonDocument::fromJson(out.data);
  // Only a mapping at the top counts. A file with nothing but a comment loads as None, is printed
  // as null and comes back as Null.
  return document.isObject() ? QJsonValue(document.object()) : QJsonValue::Null;
}

}  // namespace

TEST(SystemSetup, NamesAsEachSystemTakesThem) {
  using P = SetupValueProblem;
  // The check is a plain function pointer, so each row names the rule it runs; nullopt means the
  // value is taken. Lengths are tried one past the limit: 64 letters for a host name's 63, 33 for
  // a user name's 32, and 11 euro signs of 3 bytes each for an SSID's 32 bytes. Which problem is
  // named counts too: 2alice is a badStart, as a digit is fine further on, while the capital in
  // Alice is a bad character.
  const struct {
    const char* what;
    std::optional<SetupValueProblem> (*check)(const QString&);
    QString value;
    std::optional<P> problem;
  } cases[] = {
      {"host", hostNameProblem, "kitchen-pi", std::nullopt},
      {"host", hostNameProblem, "", P::empty},
      {"host", hostNameProblem, QString(64, u'a'), P::tooLong},
      {"host", hostNameProblem, "-pi", P::badStart},
      {"host", hostNameProblem, "pi.local", P::badCharacters},
      {"host", hostNameProblem, "küche", P::badCharacters},
      {"user", userNameProblem, "alice_2", std::nullopt},
      {"user", userNameProblem, "Alice", P::badCharacters},
      {"user", userNameProblem, "2alice", P::badStart},
      {"user", userNameProblem, "root", P::reserved},
      {"user", userNameProblem, QString(33, u'a'), P::tooLong},
      {"user", userNameProblem, "al ice", P::badCharacters},
      {"ssid", ssidProblem, QString::fromUtf8("Café \"Wi-Fi\": #1"), std::nullopt},
      {"ssid", ssidProblem, "home\nnet", P::lineBreak},
      {"ssid", ssidProblem, QString(11, QChar(0x20AC)), P::tooLong},  // 33 bytes of UTF-8
      {"passphrase", wifiPassphraseProblem, "short", P::tooLong},
      {"passphrase", wifiPassphraseProblem, QString::fromUtf8("passwört1"), P::badCharacters},
      {"locale", localeProblem, "de_DE.UTF-8", std::nullopt},
      {"locale", localeProblem, "de_DE.UTF-8; reboot", P::badCharacters},
      {"zone", timeZoneProblem, "America/Argentina/Buenos_Aires", std::nullopt},
      {"zone", timeZoneProblem, "../../etc/passwd", P::badCharacters},
      {"keyboard", keyboardProblem, "de", std::nullopt},
      {"country", countryProblem, "de", P::badCharacters},
      {"key", sshKeyProblem, "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBd alice@laptop", std::nullopt},
      {"key", sshKeyProblem, "command=\"sh\" ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBd", P::badCharacters},
      {"key", sshKeyProblem, "ssh-ed25519 AAAA\nssh-rsa BBBB", P::lineBreak},
  };
  for (const auto& testCase : cases) {
    // The value is part of the trace because many rows share the same label.
    SCOPED_TRACE(std::string(testCase.what) + ": " + testCase.value.toStdString());
    EXPECT_EQ(testCase.check(testCase.value), testCase.problem);
  }
}

// The Wi-Fi key is derived from SSID and passphrase alone, so it can be compared with a known
// result. The password hashes hold a random salt and can only be checked by their prefix and by
// matching a password against them.
TEST(SystemSetup, SecretsAsTheStickHoldsThem) {
  // IEEE 802.11i's own test vector.
  EXPECT_EQ(wpaPsk("IEEE", "password"), "f4283b8e6940bc1d97d04814799eeff98ed1b904ac01079fbff2591de6862e91");
  for (const PasswordScheme scheme : {PasswordScheme::yescrypt, PasswordScheme::sha512crypt}) {
    // Blanks, quotes and a letter outside ASCII have to go into the hash unchanged, or the login
    // would refuse the password as typed.
    const std::optional<QString> hash = hashPassword(QString::fromUtf8("correct horse \"battery\" ü"), scheme);
    ASSERT_TRUE(hash);
    // A login picks the hash method by this prefix: $y$ stands for yescrypt, $6$ for SHA-512.
    EXPECT_TRUE(hash->startsWith(scheme == PasswordScheme::yescrypt ? "$y$" : "$6$")) << hash->toStdString();
    EXPECT_TRUE(passwordMatches(QString::fromUtf8("correct horse \"battery\" ü"), *hash));
    // The beginning of the real password, so a hash made from a value cut off at the quote would
    // come closer to matching and a shortened comparison would show.
    EXPECT_FALSE(passwordMatches("correct horse", *hash));
    // A fresh salt each time: two sticks never share a hash.
    EXPECT_NE(hashPassword("same", scheme), hashPassword("same", scheme));
  }
}

TEST(SystemSetup, TheSeedReadsBackAsTyped) {
  // Blanks at both ends, both kinds of quotes, a backslash, a colon and a hash sign, a tab and the
  // line separator U+2028: characters that YAML strips, folds or reads as syntax when they stand
  // bare. It serves as the SSID, which becomes a mapping key in the network file, so keys are
  // tested as well as values.
  const QString awkward = QString::fromUtf8("  Café \"Wi-Fi\": #1 \\ 'x' - [y] {z} ") + QChar(0x2028) + QStringLiteral("\t&*!|>%@`");
  SystemSetup setup{.hostName = "kitchen-pi",
                    .users = {{.name = "alice", .passwordHash = "$y$j9T$salt$hash", .sshKeys = {"ssh-ed25519 AAAAC3Nza alice@laptop"}},
                              {.name = "bob", .passwordHash = "$6$salt$hash", .administrator = false}},
                    .wifi = SetupWifi{.ssid = awkward, .psk = QString(64, u'a'), .country = "DE"},
                    .locale = "de_DE.UTF-8",
                    .timeZone = "Europe/Berlin",
                    .keyboard = "de"};
  // The version decides the form of the seed: 22.4.2 is older than 23.1, so the keyboard has to
  // arrive as a file. The last argument comes back as the instance-id.
  const CloudInitSeed seed = cloudInitSeed(setup, {.version = "22.4.2"}, "quorvel-1234");
  // cloud-init knows cloud-config by this first line. To a YAML parser it is a comment and gone
  // after parsing, so it is checked on the bytes.
  ASSERT_TRUE(seed.userData.startsWith("#cloud-config\n"));
  const QJsonObject user = parsedYaml(seed.userData).toObject();
  ASSERT_FALSE(user.isEmpty()) << seed.userData.toStdString();
  EXPECT_EQ(user.value("hostname").toString(), "kitchen-pi");
  // The default of true stands in for a missing key, so only a false that is written out passes.
  // The same holds for lock_passwd and ssh_pwauth below.
  EXPECT_EQ(user.value("preserve_hostname").toBool(true), false);
  EXPECT_EQ(user.value("locale").toString(), "de_DE.UTF-8");
  EXPECT_EQ(user.value("timezone").toString(), "Europe/Berlin");
  // The locale listed for locale-gen first, its line an argument apart from the script.
  const QJsonArray bootcmd = user.value("bootcmd").toArray().at(0).toArray();
  // The locale with its character set, as a line of locale.gen has it. A bootcmd entry given as a
  // list is run as separate arguments, so this stays one argument despite its blank.
  EXPECT_EQ(bootcmd.last().toString(), "de_DE.UTF-8 UTF-8");
  EXPECT_EQ(bootcmd.at(0).toString(), "sh");
  // cloud-init 22.4 has no keyboard module: the file it would write.
  EXPECT_FALSE(user.contains("keyboard"));
  // Searched in the parsed value, so the quotes and the line end are those of the file on the
  // system, not YAML's own.
  EXPECT_TRUE(user.value("write_files").toArray().at(0).toObject().value("content").toString().contains("XKBLAYOUT=\"de\"\n"));
  const QJsonArray users = user.value("users").toArray();
  // Has to stop the test: at() past the end gives an undefined value, and the check that bob has
  // no sudo would pass on a user who isn't there.
  ASSERT_EQ(users.size(), 2);
  const QJsonObject alice = users.at(0).toObject();
  EXPECT_EQ(alice.value("name").toString(), "alice");
  EXPECT_EQ(alice.value("hashed_passwd").toString(), "$y$j9T$salt$hash");
  // cloud-init locks a user's password unless told otherwise, so the hash alone wouldn't let alice
  // log in with it.
  EXPECT_EQ(alice.value("lock_passwd").toBool(true), false);
  EXPECT_EQ(alice.value("ssh_authorized_keys").toArray(), QJsonArray{"ssh-ed25519 AAAAC3Nza alice@laptop"});
  // bob is the one with administrator set to false; the key has to be left out altogether.
  EXPECT_FALSE(users.at(1).toObject().contains("sudo"));
  EXPECT_FALSE(user.contains("passwd")) << "a password only as its hash";
  EXPECT_EQ(user.value("ssh_pwauth").toBool(true), false);

  const QJsonObject meta = parsedYaml(seed.metaData).toObject();
  // Has to arrive unchanged: cloud-init takes a new instance-id for a new machine and runs its
  // once-per-instance setup again.
  EXPECT_EQ(meta.value("instance-id").toString(), "quorvel-1234");
  EXPECT_EQ(meta.value("local-hostname").toString(), "kitchen-pi");

  ASSERT_TRUE(seed.networkConfig);
  // A level that is missing gives an empty object instead of an error, so a wrong layout shows up
  // in the checks that follow.
  const QJsonObject wireless =
      parsedYaml(*seed.networkConfig).toObject().value("network").toObject().value("wifis").toObject().value("wireless").toObject();
  // Keeps the start from waiting for a Wi-Fi that isn't in reach. Here the default is false, so a
  // missing key fails.
  EXPECT_EQ(wireless.value("optional").toBool(), true);
  EXPECT_EQ(wireless.value("regulatory-domain").toString(), "DE");
  const QJsonObject points = wireless.value("access-points").toObject();
  // Exactly one network, its name equal to the typed one down to the blanks at both ends.
  ASSERT_EQ(points.keys(), QStringList{awkward});
  // 64 hex digits are taken as the finished key; a passphrase has at most 63 characters.
  EXPECT_EQ(points.value(awkward).toObject().value("password").toString(), QString(64, u'a'));

  // From 23.1 its keyboard module; nothing asked, nothing written, and no network file without Wi-Fi.
  EXPECT_EQ(parsedYaml(cloudInitSeed({.keyboard = "fr"}, {.version = "24.1"}, "i").userData).toObject().value("keyboard").toObject(),
            (QJsonObject{{"layout", "fr"}}));
  // An empty setup still gives the header line and nothing else, so the file remains valid
  // cloud-config.
  const CloudInitSeed empty = cloudInitSeed({}, {.version = "24.1"}, "i");
  EXPECT_EQ(empty.userData, "#cloud-config\n");
  EXPECT_FALSE(empty.networkConfig);
}

TEST(SystemSetup, YamlQuotingRoundTrips) {
  // Bare, many of these would turn into something else: yes into a boolean, the empty string, null
  // and ~ into null, 123 and 0x1f into numbers. Others begin with a character YAML reserves.
  // U+0085 counts as a line break in YAML 1.1, and U+FEFF is the byte order mark.
  const QStringList values{"", "plain", "yes", "null", "~", "123", "0x1f", ": x", "- x", "# x", "  leading", "trailing  ",
                           "a\"b", "a\\b", "line\nbreak", "tab\there", QString::fromUtf8("ünïcödé 🚀"), QString(QChar(0x85)),
                           QString(QChar(0xfeff)) + "bom", "{a: b}", "[1, 2]", "*alias", "&anchor", "!tag", "|", ">", "%YAML"};
  QByteArray yaml;
  // One file for all values, under the keys k0, k1 and so on, so Python runs once. The value goes
  // in by the last arg(), so a percent sign in it, as in %YAML, isn't taken for a place marker.
  for (qsizetype index = 0; index < values.size(); ++index)
    yaml += QStringLiteral("k%1: %2\n").arg(index).arg(yamlQuoted(values[index])).toUtf8();
  const QJsonObject parsed = parsedYaml(yaml).toObject();
  // Comes first because a value that breaks out of its quotes can add or swallow keys; a file that
  // doesn't parse at all counts as 0.
  ASSERT_EQ(parsed.size(), values.size()) << yaml.toStdString();
  for (qsizetype index = 0; index < values.size(); ++index)
    EXPECT_EQ(parsed.value(QStringLiteral("k%1").arg(index)).toString(), values[index]) << values[index].toStdString();
}

// Each image family's files as its publisher ships them, and the method they decide.
TEST(SystemSetup, TheMethodComesFromTheImagesOwnFiles) {
  const QByteArray debian12 = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\nVERSION_ID=\"12\"\n";
  const QByteArray ubuntu = "PRETTY_NAME=\"Ubuntu 24.04.1 LTS\"\nID=ubuntu\nID_LIKE=debian\n";
  const QByteArray raspios = "PRETTY_NAME=\"Raspbian GNU/Linux 12 (bookworm)\"\nID=raspbian\nID_LIKE=debian\n";
  // Builds dpkg's status file, its paragraphs parted by blank lines. Another package with a
  // version of its own, 12.4, comes first, and a Priority line stands between Status and Version,
  // so the reader has to go by paragraph and field name, not by position.
  const auto status = [](const char* package, const char* version) {
    return QByteArray("Package: base-files\nStatus: install ok installed\nVersion: 12.4\n\nPackage: ") + package +
           "\nStatus: install ok installed\nPriority: optional\nVersion: " + version + "\nDescription: x\n more\n";
  };
  using K = SetupMethod::Kind;
  using S = SetupMethod::Seed;
  using U = SetupMethod::Unknown;
  // An installed cloud-init that may use NoCloud gives cloudInit, also where no datasource_list is
  // set. The seed goes on the boot volume only if fs_label names the label that volume carries:
  // system-boot against BOOT leads back to onCidata. A first boot script without cloud-init gives
  // firstRunScript, and the rest is none with its reason. A removed package keeps its paragraph
  // and version in dpkg's status, so the Status line has to decide.
  const struct {
    const char* name;
    SystemFacts facts;
    K kind;
    S seed;
    std::optional<U> unknown;
    // dpkg's version without the packaging part: 24.1.3-0ubuntu3~24.04.1 becomes 24.1.3.
    QString version;
  } cases[] = {
      {"Debian's generic cloud image", {.osRelease = debian12, .dpkgStatus = status("cloud-init", "22.4.2-1+deb12u1"),
                                        .cloudConfigs = {{"cloud.cfg", "datasource_list: [ NoCloud, ConfigDrive, OpenStack, Ec2, None ]\n"}}},
       K::cloudInit, S::onCidata, std::nullopt, "22.4.2"},
      {"Ubuntu's preinstalled Raspberry Pi image",
       {.osRelease = ubuntu, .dpkgStatus = status("cloud-init", "24.1.3-0ubuntu3~24.04.1"),
        .cloudConfigs = {{"99-fake_cloud.cfg", "datasource_list: [ NoCloud, None ]\ndatasource:\n  NoCloud:\n    fs_label: system-boot\n"}},
        .bootLabel = "system-boot", .bootHasCmdline = true},
       K::cloudInit, S::onBootVolume, std::nullopt, "24.1.3"},
      {"a label the boot volume doesn't carry",
       {.osRelease = ubuntu, .dpkgStatus = status("cloud-init", "24.1.3-0ubuntu3"),
        .cloudConfigs = {{"99-fake_cloud.cfg", "datasource:\n  NoCloud:\n    fs_label: 'system-boot' # the Pi's\n"}},
        .bootLabel = "BOOT"},
       K::cloudInit, S::onCidata, std::nullopt, "24.1.3"},
      {"a cloud's datasources only", {.osRelease = debian12, .dpkgStatus = status("cloud-init", "22.4.2-1"),
                                      .cloudConfigs = {{"90_dpkg.cfg", "datasource_list: [ Ec2, None ]\n"}}},
       K::none, S::onCidata, U::noNoCloud, ""},
      {"Raspberry Pi OS before cloud-init", {.osRelease = raspios, .dpkgStatus = status("raspberrypi-sys-mods", "20240424"),
                                             .bootLabel = "bootfs", .bootHasCmdline = true, .hasFirstBootScript = true},
       K::firstRunScript, S::onCidata, std::nullopt, ""},
      {"cloud-init removed again", {.osRelease = debian12,
                                    .dpkgStatus = "Package: cloud-init\nStatus: deinstall ok config-files\nVersion: 22.4.2-1\n"},
       K::none, S::onCidata, U::noCloudInit, ""},
      {"no root file system found", {}, K::none, S::onCidata, U::noRoot, ""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const SetupMethod method = setupMethodOf(testCase.facts);
    EXPECT_EQ(method.kind, testCase.kind);
    EXPECT_EQ(method.unknown, testCase.unknown);
    // Seed and version are compared for cloudInit only; the other rows hold onCidata and an empty
    // version just to fill the columns.
    if (method.kind == K::cloudInit) {
      EXPECT_EQ(method.seed, testCase.seed);
      EXPECT_EQ(method.target.version, testCase.version);
    }
  }
  // Raspberry Pi's list names the method before anything is downloaded.
  EXPECT_EQ(setupMethodOfInitFormat("systemd")->kind, K::firstRunScript);
  EXPECT_EQ(setupMethodOfInitFormat("cloudinit")->seed, S::onCidata);
  EXPECT_EQ(setupMethodOfInitFormat("cloudinit-rpi")->seed, S::onBootVolume);
  // An unknown format gives no method at all, which is not the same as a method of kind none.
  EXPECT_EQ(setupMethodOfInitFormat("ignition"), std::nullopt);
  // Ubuntu builds any locale it is asked for; Debian and Raspberry Pi OS only those listed.
  EXPECT_FALSE(setupMethodOf(cases[1].facts).target.debianLocales);
  // Rows are taken by index here, so Debian's cloud image has to stay first in the table and
  // Ubuntu's second.
  EXPECT_TRUE(setupMethodOf(cases[0].facts).target.debianLocales);
  // PRETTY_NAME with its quotes taken off.
  EXPECT_EQ(setupMethodOf(cases[0].facts).system, "Debian GNU/Linux 12 (bookworm)");
}

// The same read from disk images laid out as their publishers ship them
// (tests/images/make-system-images.sh): the boot volume's label and
// cmdline.txt, the root's os-release (through a link), dpkg's status and
// cloud-init's configuration, by libext2fs and the FAT reader.
TEST(SystemSetup, AnImagesFilesAreReadFromItsVolumes) {
  // Static, so the images are built once per process even if the test is repeated. The folder has
  // to be declared before the script's run, which takes its path.
  static QTemporaryDir folder;
  static const ToolOutput made = runTool("/bin/bash", {QUORVEL_SOURCE_DIR "/tests/images/make-system-images.sh", folder.path()});
  ASSERT_EQ(made.code, 0) << made.text().toStdString();
  using K = SetupMethod::Kind;
  using S = SetupMethod::Seed;
  const struct {
    const char* image;
    QString bootLabel;
    bool cmdline;
    K kind;
    S seed;
    QString system;
  } cases[] = {
      {"ubuntu-pi.img", "system-boot", true, K::cloudInit, S::onBootVolume, "Ubuntu 24.04.1 LTS"},
      {"raspios-firstrun.img", "bootfs", true, K::firstRunScript, S::onCidata, "Raspbian GNU/Linux 12 (bookworm)"},
      {"debian-cloud.img", "", false, K::cloudInit, S::onCidata, "Debian GNU/Linux 12 (bookworm)"},
      {"no-system.img", "", false, K::none, S::onCidata, ""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.image);
    const SystemFacts facts = readSystemFacts(folder.filePath(testCase.image));
    EXPECT_EQ(facts.bootLabel, testCase.bootLabel);
    EXPECT_EQ(facts.bootHasCmdline, testCase.cmdline);
    // Facts read from an image go through the same decision as the typed ones in the test before,
    // so a field the reader fills differently shows up as a wrong method.
    const SetupMethod method = setupMethodOf(facts);
    EXPECT_EQ(method.kind, testCase.kind);
    EXPECT_EQ(method.system, testCase.system);
    if (method.kind == K::cloudInit) EXPECT_EQ(method.seed, testCase.seed);
  }
  EXPECT_EQ(setupMethodOf(readSystemFacts(folder.filePath("debian-cloud.img"))).target.version, "22.4.2");
  EXPECT_EQ(setupMethodOf(readSystemFacts(folder.filePath("no-system.img"))).unknown, SetupMethod::Unknown::noRoot);
  // An image that can't be opened isn't reported as an error: it gives empty facts, and
  // setupMethodOf answers those with noRoot.
  EXPECT_EQ(readSystemFacts(folder.filePath("missing.img")), SystemFacts{});
}

// The seed's own volume: FAT labelled CIDATA (what NoCloud looks for), its
// three files as the seed has them; none made where no tool can make it.
TEST(SystemSetup, TheSeedsVolumeHoldsItsFiles) {
  const CloudInitSeed seed = cloudInitSeed({.hostName = "kitchen-pi", .wifi = SetupWifi{.ssid = "home", .psk = QString(64, u'b')}},
                                           {.version = "22.4.2"}, "quorvel-5678");
  QTemporaryDir folder;
  const QString path = folder.filePath("cidata.img");
  const auto made = makeCidataVolume(seed, path);
  // The text after << is only evaluated when the check fails, and then the variant holds a
  // CidataFailure, so the std::get can't throw on success.
  ASSERT_TRUE(std::holds_alternative<qint64>(made)) << std::get<CidataFailure>(made).detail.toStdString();
  // 4 MiB is also the volume size the placement test below reckons with.
  EXPECT_EQ(std::get<qint64>(made), 4 * 1024 * 1024);
  const QByteArray volume = fakes::fileBytes(path);
  // FAT stores a label padded with blanks to 11 characters; it is compared without them.
  EXPECT_EQ(fatLabel(volume), "CIDATA");
  const auto files = FatFiles::open(volume);
  ASSERT_TRUE(files);
  // file() gives an optional, so a missing file and a changed byte both fail. networkConfig is an
  // optional already and needs no wrapping.
  EXPECT_EQ(files->file("user-data"), std::optional(seed.userData));
  EXPECT_EQ(files->file("meta-data"), std::optional(seed.metaData));
  EXPECT_EQ(files->file("network-config"), seed.networkConfig);
  // Nothing asked of the network: no network-config on the volume either.
  const auto plain = makeCidataVolume(cloudInitSeed({.hostName = "pi"}, {.version = "22.4.2"}, "i"), path);
  // Made over the first volume at the same path, so a network-config left behind from it would be
  // found below.
  ASSERT_TRUE(std::holds_alternative<qint64>(plain));
  EXPECT_FALSE(FatFiles::open(fakes::fileBytes(path))->exists("network-config"));

  // Given a name so that it lives until the call below; a temporary would end with its own
  // statement. It comes last in the test, since the volumes above need the tool.
  const fakes::ScopedLocations none([](platform::Locations& locations) { locations.fatCopier.clear(); });
  EXPECT_EQ(makeCidataVolume(seed, path), (std::variant<qint64, CidataFailure>(CidataFailure{CidataFailure::Kind::noTool, {}})));
}

// The seed's volume on the stick after the image, named in its own table:
// at the stick's end (a first start may grow the root up to it), GPT's
// backup moved there too. sfdisk reads the result as the kernel would.
TEST(SystemSetup, TheSeedsVolumeIsNamedInTheImagesTable) {
  static QTemporaryDir folder;
  static const ToolOutput images = runTool("/bin/bash", {QUORVEL_SOURCE_DIR "/tests/images/make-system-images.sh", folder.path()});
  ASSERT_EQ(images.code, 0) << images.text().toStdString();
  // Given directories, findExecutable looks only there and not in PATH, which often leaves out the
  // sbin directories for ordinary users.
  const QString sfdisk = QStandardPaths::findExecutable("sfdisk", {"/usr/sbin", "/sbin"});
  ASSERT_FALSE(sfdisk.isEmpty());
  constexpr qint64 MiB = 1024 * 1024;
  const QString volume = folder.filePath("cidata.img");
  const CloudInitSeed seed = cloudInitSeed({.hostName = "kitchen-pi"}, {.version = "22.4.2"}, "quorvel-9");
  ASSERT_TRUE(std::holds_alternative<qint64>(makeCidataVolume(seed, volume)));
  // Aligned to a MiB: at the very end of an MBR stick, before GPT's backup on a GPT one.
  const std::pair<const char*, qint64> sticks[] = {{"ubuntu-pi.img", 60 * MiB}, {"debian-cloud.img", 59 * MiB}};
  // The stick has 64 MiB and the volume 4, so on MBR it starts at 60 MiB. GPT keeps its backup in
  // the last 33 sectors, 16,896 bytes; a start at 60 MiB would run into them, and the next whole
  // MiB down is 59.
  for (const auto& [name, offset] : sticks) {
    SCOPED_TRACE(name);
    const QByteArray image = fakes::fileBytes(folder.filePath(name));
    const qint64 stickSize = 64 * MiB;
    // 34 sectors, 17,408 bytes, hold all the table there is to read: the MBR, then GPT's header
    // and its 32 sectors of entries.
    const auto placed = placeCidata(QByteArrayView(image).first(34 * 512), image.size(), stickSize, 4 * MiB);
    ASSERT_TRUE(std::holds_alternative<CidataPlacement>(placed));
    const CidataPlacement& placement = std::get<CidataPlacement>(placed);
    EXPECT_EQ(placement.volumeOffset, offset);
    // The stick as the write leaves it: the image, the table's changes, the volume.
    QByteArray stick = image + QByteArray(stickSize - image.size(), '\0');
    // The stick is filled up to its full size first, because GPT's backup is written past the end
    // of the image. Each write replaces as many bytes as it brings, so nothing after it shifts.
    for (const StickWrite& write : placement.tableWrites) stick.replace(write.offset, write.bytes.size(), write.bytes);
    const QByteArray cidata = fakes::fileBytes(volume);
    stick.replace(placement.volumeOffset, cidata.size(), cidata);
    const QString path = folder.filePath(QString("stick-") + name);
    fakes::putFile(path, stick);
    // sfdisk takes a plain file for a disk, so neither a device nor root rights are needed.
    const ToolOutput verified = runTool(sfdisk, {"--verify", path});
    EXPECT_EQ(verified.code, 0) << verified.text().toStdString();
    EXPECT_TRUE(verified.text().contains("No errors detected.")) << verified.text().toStdString();
    const ToolOutput listed = runTool(sfdisk, {"--json", path});
    const QJsonArray partitions = QJsonDocument::fromJson(listed.data).object().value("partitiontable").toObject().value("partitions").toArray();
    // The image's two partitions and the new one, which has to come third for the index used
    // below.
    ASSERT_EQ(partitions.size(), 3) << listed.text().toStdString();
    // sfdisk counts in sectors of 512 bytes: a start at 60 MiB is listed as 122,880, and the size
    // of 4 MiB as 8,192.
    EXPECT_EQ(qint64(partitions.at(2).toObject().value("start").toDouble()) * 512, placement.volumeOffset);
    EXPECT_EQ(qint64(partitions.at(2).toObject().value("size").toDouble()) * 512, 4 * MiB);
    // The image's own partitions as they were.
    const ToolOutput before = runTool(sfdisk, {"--json", folder.filePath(name)});
    const QJsonArray original = QJsonDocument::fromJson(before.data).object().value("partitiontable").toObject().value("partitions").toArray();
    // Start and size have to match the untouched image, or the systems' own volumes would no
    // longer be found where their data lies.
    for (int index = 0; index < 2; ++index) {
      EXPECT_EQ(partitions.at(index).toObject().value("start"), original.at(index).toObject().value("start"));
      EXPECT_EQ(partitions.at(index).toObject().value("size"), original.at(index).toObject().value("size"));
    }
    // Read out of the assembled stick at the placement's offset rather than from cidata.img, so
    // the offset and the bytes found there are checked together.
    const auto files = FatFiles::open(QByteArray(stick.mid(placement.volumeOffset, 4 * MiB)));
    ASSERT_TRUE(files);
    EXPECT_EQ(files->file("user-data"), std::optional(seed.userData));
  }
  // No room after the image; no table at all.
  const QByteArray image = fakes::fileBytes(folder.filePath("ubuntu-pi.img"));
  // 1 MiB is left after the image for a volume of 4 MiB. The answer has to be a refusal, not a
  // volume that reaches back into the image.
  EXPECT_EQ(placeCidata(QByteArrayView(image).first(34 * 512), image.size(), image.size() + MiB, 4 * MiB),
            (std::variant<CidataPlacement, CidataPlacementProblem>(CidataPlacementProblem::noRoom)));
  // The same image size had room on a 64 MiB stick above, so the missing table alone decides:
  // zeros hold neither an MBR signature nor a GPT header.
  EXPECT_EQ(placeCidata(QByteArray(34 * 512, '\0'), image.size(), 64 * MiB, 4 * MiB),
            (std::variant<CidataPlacement, CidataPlacementProblem>(CidataPlacementProblem::noTable)));
}
