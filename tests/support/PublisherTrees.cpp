// SPDX-License-Identifier: GPL-3.0-or-later
#include "PublisherTrees.h"

#include "core/system/ToolRunner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvel::fakes {

namespace {

// Lays out download folders as Linux publishers do, with images, checksum lists and signatures
// from a gpg key made for the tests. writePublisherTrees copies the images in, writes a list in
// each publisher's format and has a SigningKey sign it. writeArchLikeRelease signs the image
// itself instead, and archLikeCatalogue describes that release as JSON, so the folder and file
// names in the two must agree. A failing step shows as an empty or false result.
ToolOutput gpg(const QString& home, const QStringList& arguments) {
  // --homedir keeps the work off the user's own keyring, and --batch with the loopback pinentry
  // keeps gpg from waiting at a prompt. The caller's arguments come last, since they hold the
  // command.
  return runTool(QStringLiteral("/usr/bin/gpg"),
                 QStringList{"--homedir", home, "--batch", "--quiet", "--pinentry-mode", "loopback", "--passphrase", ""} +
                     arguments);
}

QByteArray digestOf(const QString& path, QCryptographicHash::Algorithm algorithm) {
  QFile file(path);
  QCryptographicHash hash(algorithm);
  // The file is hashed as a stream, so a big image isn't held in memory; a failure gives an empty
  // digest, which writePublisherTrees checks for.
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return {};
  return hash.result().toHex();
}

bool writeText(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

}  // namespace

SigningKey::SigningKey(const QString& userId) : userId_(userId) {
  // The key is for signing only and has no expiry. keyring_ is set only once the export has
  // succeeded too and isn't empty.
  if (gpg(home_.path(), {"--quick-gen-key", userId, "ed25519", "sign", "never"}).code != 0) return;
  const QString keyring = QDir(home_.path()).filePath(QStringLiteral("public-keys.gpg"));
  if (gpg(home_.path(), {"--output", keyring, "--export"}).code == 0 && QFileInfo(keyring).size() > 0) keyring_ = keyring;
}

// "Some Name <address>" gives "Some Name"; an id without an address is given whole.
QString SigningKey::signer() const { return userId_.section(QStringLiteral(" <"), 0, 0); }

bool SigningKey::sign(const QString& path, const QString& output, Form form) const {
  // In batch mode gpg won't overwrite an existing output, so an old one goes first.
  QFile::remove(output);
  const QString mode = form == Form::clearsigned ? QStringLiteral("--clearsign") : QStringLiteral("--detach-sign");
  QStringList arguments{"--local-user", userId_, "--output", output};
  // Armor turns a detached signature into text; a clearsigned file is text already and holds the
  // signed words as well.
  if (form == Form::armored) arguments << QStringLiteral("--armor");
  return gpg(home_.path(), arguments << mode << path).code == 0;
}

QUrl PublisherTree::imageUrl(const QString& base, const QString& prefix) const {
  return QUrl(base + prefix + u'/' + imagePath());
}

QString toText(Publisher publisher) {
  switch (publisher) {
    case Publisher::debian: return QStringLiteral("Debian");
    case Publisher::ubuntu: return QStringLiteral("Ubuntu");
    case Publisher::fedora: return QStringLiteral("Fedora");
    case Publisher::opensuse: return QStringLiteral("openSUSE");
  }
  return {};
}

QString SigningKey::fingerprint() const {
  for (const QByteArray& line : gpg(home_.path(), {"--with-colons", "--fingerprint"}).data.split('\n')) {
    // In gpg's colon format the fingerprint is the tenth field, index 9. The first such line is
    // the primary key's.
    if (line.startsWith("fpr:")) return QString::fromLatin1(line.split(':').value(9)).toUpper();
  }
  return {};
}

QList<PublisherTree> writePublisherTrees(const QString& files, const std::map<Publisher, QString>& images,
                                         const SigningKey& key) {
  QList<PublisherTree> trees;
  for (const auto& [publisher, source] : images) {
    PublisherTree tree{.publisher = publisher};
    QByteArray text;
    SigningKey::Form form = SigningKey::Form::detached;
    const QByteArray sha256 = digestOf(source, QCryptographicHash::Sha256);
    switch (publisher) {
      case Publisher::debian:
        tree.folder = QStringLiteral("debian-cd/12.5.0/amd64/iso-cd/");
        tree.imageName = QStringLiteral("debian-12.5.0-amd64-netinst.iso");
        tree.listName = QStringLiteral("SHA512SUMS");
        tree.signatureName = QStringLiteral("SHA512SUMS.sign");
        tree.digest = digestOf(source, QCryptographicHash::Sha512);
        // Three lines, of which the last two name other images with made-up digests: 128
        // characters, as many as SHA-512's 64 bytes take in hex.
        text = tree.digest + "  " + tree.imageName.toUtf8() + '\n' + QByteArray(128, 'e') +
               "  debian-edu-12.5.0-amd64-netinst.iso\n" + QByteArray(128, 'f') + "  debian-mac-12.5.0-amd64-netinst.iso\n";
        break;
      case Publisher::ubuntu:
        tree.folder = QStringLiteral("ubuntu-releases/24.04/");
        tree.imageName = QStringLiteral("ubuntu-24.04-desktop-amd64.iso");
        tree.listName = QStringLiteral("SHA256SUMS");
        tree.signatureName = QStringLiteral("SHA256SUMS.gpg");
        tree.digest = sha256;
        form = SigningKey::Form::armored;
        text = tree.digest + " *" + tree.imageName.toUtf8() + '\n' + QByteArray(64, 'a') +
               " *ubuntu-24.04-live-server-amd64.iso\n";
        break;
      case Publisher::fedora:
        tree.folder = QStringLiteral("fedora/linux/releases/40/Workstation/x86_64/iso/");
        tree.imageName = QStringLiteral("Fedora-Workstation-Live-x86_64-40-1.14.iso");
        tree.listName = QStringLiteral("Fedora-Workstation-40-1.14-x86_64-CHECKSUM");
        tree.digest = sha256;
        // No signatureName here: the signed text and its signature are one file, the list itself.
        form = SigningKey::Form::clearsigned;
        text = "# " + tree.imageName.toUtf8() + ": " + QByteArray::number(QFileInfo(source).size()) + " bytes\nSHA256 (" +
               tree.imageName.toUtf8() + ") = " + tree.digest + '\n';
        break;
      case Publisher::opensuse:
        tree.folder = QStringLiteral("tumbleweed/iso/");
        tree.imageName = QStringLiteral("openSUSE-Tumbleweed-DVD-x86_64-Current.iso");
        tree.listName = tree.imageName + QStringLiteral(".sha256");
        tree.signatureName = tree.listName + QStringLiteral(".asc");
        tree.digest = sha256;
        form = SigningKey::Form::armored;
        // The list names a dated snapshot, not the file it lies beside, so a search for imageName
        // finds no line.
        text = tree.digest + "  openSUSE-Tumbleweed-DVD-x86_64-Snapshot20240601-Media.iso\n";
        break;
    }
    const QDir folder(QDir(files).filePath(tree.folder));
    // sign() removes its output before gpg reads the input, so a clearsigned list can't be made
    // from a file of the same name.
    const QString unsignedList = folder.filePath(tree.listName + QStringLiteral(".unsigned"));
    const QString list = folder.filePath(tree.listName);
    // QFile::copy doesn't overwrite, so a second call on the same folder ends here with an empty
    // list.
    if (!QDir().mkpath(folder.path()) || !QFile::copy(source, folder.filePath(tree.imageName)) || tree.digest.isEmpty() ||
        !writeText(form == SigningKey::Form::clearsigned ? unsignedList : list, text))
      return {};
    const bool signedOk = form == SigningKey::Form::clearsigned ? key.sign(unsignedList, list, form)
                                                                : key.sign(list, folder.filePath(tree.signatureName), form);
    QFile::remove(unsignedList);
    if (!signedOk) return {};
    trees << tree;
  }
  return trees;
}

bool writeArchLikeRelease(const QString& files, const QString& folder, const QByteArray& image, const QByteArray& served,
                          const SigningKey& key) {
  const QString release = files + u'/' + folder + QStringLiteral("/iso/2027.01.01/");
  const auto put = [](const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  };
  const QString imagePath = release + QLatin1String(archLikeImage);
  // The order matters: the signature is made over `image`, and then `served` takes its place under
  // the same name. Where the two differ, the checksum list fits the served bytes and the signature
  // doesn't. The older release gives whoever reads the folder two dates to choose from.
  return put(files + u'/' + folder + QStringLiteral("/iso/2026.12.01/archlinux-2026.12.01-x86_64.iso"), "older") &&
         put(imagePath, image) && key.sign(imagePath, imagePath + QStringLiteral(".sig"), SigningKey::Form::detached) &&
         put(imagePath, served) &&
         put(release + QStringLiteral("sha256sums.txt"),
             QCryptographicHash::hash(served, QCryptographicHash::Sha256).toHex() + "  " + archLikeImage + "\n");
}

QByteArray archLikeCatalogue(const QString& base, const QString& folder, const QString& fingerprint) {
  // In the raw string \\. is JSON's spelling of the pattern's \. and {release} stays as it is. The
  // three-argument arg() fills the places in one pass, so a percent sign in `base` isn't taken for
  // a place.
  return QString(R"({"format": 1, "date": "2027-01-03", "groups": [{"id": "desktop", "name": "Desktop Linux"}],
    "entries": [{"id": "archlinux", "group": "desktop", "name": "Arch Linux", "description": "The monthly installer",
      "architectures": ["amd64"], "source": "the tests' own",
      "recipe": {"releases": "%1plain/%2/iso/", "releasePattern": "^([0-9]{4}\\.[0-9]{2}\\.[0-9]{2})/?$",
                 "folder": "%1plain/%2/iso/{release}/", "list": "sha256sums.txt", "signature": ".sig",
                 "proof": "detached-image", "image": "^archlinux-([0-9]{4}\\.[0-9]{2}\\.[0-9]{2})-x86_64\\.iso$",
                 "keys": [{"file": "arch-test.gpg", "fingerprints": ["%3"]}]}}]})")
      .arg(base, folder, fingerprint)
      .toUtf8();
}

}  // namespace quorvel::fakes
