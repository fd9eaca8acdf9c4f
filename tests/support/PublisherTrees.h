// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <map>

namespace quorvel::fakes {

// A key for signing checksum lists, made by the real gpg in a home of its
// own (no passphrase), and its public half as a keyring for gpgv.
class SigningKey {
public:
  enum class Form { detached, armored, clearsigned };

  explicit SigningKey(const QString& userId = QStringLiteral("Quorvel Test CD signing key <cd@example.org>"));
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  bool made() const { return !keyring_.isEmpty(); }
  QString keyring() const { return keyring_; }
  // Its user ID less the mail address, as a signature's verdict names the signer.
  QString signer() const;
  // Its primary key's fingerprint, 40 upper-case hex digits, as a catalogue pins it.
  QString fingerprint() const;
  // Signs the file at `path` into `output` in `form`; whether gpg did.
  bool sign(const QString& path, const QString& output, Form form) const;

private:
  QString userId_;
  QTemporaryDir home_;
  QString keyring_;
};

enum class Publisher { debian, ubuntu, fedora, opensuse };

// One publisher's release folder as its mirrors serve it: the image, the
// checksum list that names it among the publisher's other images, and the
// list's signature in the publisher's form.
struct PublisherTree {
  Publisher publisher = Publisher::debian;
  QString folder;         // under the server's files folder, ending in "/"
  QString imageName;
  QString listName;
  QString signatureName;  // empty: the list is clearsigned
  QByteArray digest;      // the image's, in hex, as the list gives it

  QString imagePath() const { return folder + imageName; }
  QString listPath() const { return folder + listName; }
  // Its image's address on the tests' server, under `prefix` ("plain", "noindex", …).
  QUrl imageUrl(const QString& base, const QString& prefix) const;
};

// "Debian", "Ubuntu", "Fedora", "openSUSE".
QString toText(Publisher publisher);

// Writes each publisher's tree into `files` (the server's files folder):
// the image at the path `images` gives for it, copied in under the
// publisher's name, and its list signed by `key`:
//   Debian    SHA512SUMS, "HEX  NAME" lines, SHA512SUMS.sign detached
//   Ubuntu    SHA256SUMS, "HEX *NAME" lines, SHA256SUMS.gpg armored
//   Fedora    …-x86_64-CHECKSUM, "SHA256 (NAME) = HEX" lines, clearsigned
//             (found only through the folder's index: no fixed name)
//   openSUSE  IMAGE.sha256 naming the snapshot the "Current" image stands
//             for, IMAGE.sha256.asc armored
// The trees in the publishers' order; none where one couldn't be written.
QList<PublisherTree> writePublisherTrees(const QString& files, const std::map<Publisher, QString>& images,
                                         const SigningKey& key);

// Arch's shape under `files`/`folder`/iso/: a folder a date (an older one
// beside it), sha256sums.txt listing what is served, and a detached
// signature by `key` over `image`; `served` is what the server gives
// instead where it was changed after signing. Whether gpg signed it.
inline constexpr const char* archLikeImage = "archlinux-2027.01.01-x86_64.iso";
bool writeArchLikeRelease(const QString& files, const QString& folder, const QByteArray& image, const QByteArray& served,
                          const SigningKey& key);
// A catalogue of that one entry ("archlinux"), its key pinned by
// `fingerprint` in the file keys/arch-test.gpg beside it.
QByteArray archLikeCatalogue(const QString& base, const QString& folder, const QString& fingerprint);

}  // namespace quorvel::fakes
