// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/checksums/SignatureCheck.h"

#include "core/checksums/ClearsignedText.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <optional>
#include <utility>

namespace quorvel {

namespace {

// gpg escapes bytes of a user ID that aren't printable as %XX.
QString unescaped(const QByteArray& text) { return QString::fromUtf8(QByteArray::fromPercentEncoding(text)); }

// "Debian CD signing key <debian-cd@lists.debian.org>" → "Debian CD signing key".
QString withoutAddress(const QString& userId) {
  const qsizetype open = userId.lastIndexOf(u'<');
  return (open > 0 ? userId.left(open) : userId).trimmed();
}

QStringList keyringFiles() {
  QStringList files;
  for (const QString& place : platform::locations().keyrings) {
    const QFileInfo info(place);
    if (info.isDir()) {
      for (const QFileInfo& entry : QDir(place).entryInfoList({QStringLiteral("*.gpg"), QStringLiteral("*.kbx")},
                                                            QDir::Files | QDir::Readable, QDir::Name))
        files << entry.absoluteFilePath();
    } else if (info.isFile() && info.isReadable()) {
      files << info.absoluteFilePath();
    }
  }
  return files;
}

}  // namespace

std::optional<QString> signingFingerprint(QByteArrayView status) {
  std::optional<QString> primary;
  for (const QByteArray& line : QByteArray(status.data(), status.size()).split('\n')) {
    if (!line.startsWith("[GNUPG:] VALIDSIG ")) continue;
    // VALIDSIG <key> <date> <time> <expiry> <version> <reserved> <algorithm> <hash> <class> <primary key>
    const QList<QByteArray> fields = line.mid(9).trimmed().split(' ');
    const QByteArray key = fields.size() >= 11 ? fields[10] : fields.value(1);
    // Two keys each vouching: no one of them is the signer.
    if (primary && *primary != QString::fromLatin1(key).toUpper()) return std::nullopt;
    primary = QString::fromLatin1(key).toUpper();
  }
  return primary;
}

std::optional<QByteArray> dearmored(QByteArrayView armored) {
  const QList<QByteArray> lines = QByteArray(armored.data(), armored.size()).split('\n');
  QByteArray body;
  bool inBlock = false;
  bool inBody = false;
  for (QByteArray line : lines) {
    line = line.trimmed();
    if (!inBlock) {
      inBlock = line == "-----BEGIN PGP PUBLIC KEY BLOCK-----";
      continue;
    }
    if (line.startsWith("-----END ")) break;
    if (!inBody) {
      inBody = line.isEmpty();  // headers end at the first blank line
      continue;
    }
    if (line.startsWith('=')) break;  // the checksum line
    body += line;
  }
  if (!inBody || body.isEmpty()) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

SignatureVerdict parseSignatureStatus(QByteArrayView status) {
  SignatureVerdict verdict;
  QStringList missingKeys;
  QStringList uncheckable;
  bool damaged = false;
  bool revoked = false;
  for (const QByteArray& line : QByteArray(status.data(), status.size()).split('\n')) {
    if (!line.startsWith("[GNUPG:] ")) continue;
    const QList<QByteArray> fields = line.mid(9).trimmed().split(' ');
    const QByteArray keyword = fields.value(0);
    const QByteArray key = fields.value(1);
    const QString userId = withoutAddress(unescaped(fields.mid(2).join(' ')));
    // Several signatures: a bad one outweighs all; a good one any that can't be checked.
    if (keyword == "BADSIG") return {SignatureVerdict::Kind::bad, userId};
    // A revoked key outweighs an expired one; a good signature by another key stands.
    if (keyword == "GOODSIG") verdict = {SignatureVerdict::Kind::good, userId};
    else if (keyword == "REVKEYSIG" && verdict.kind != SignatureVerdict::Kind::good)
      verdict = {SignatureVerdict::Kind::revokedKey, userId};
    else if ((keyword == "EXPKEYSIG" || keyword == "EXPSIG") && verdict.kind != SignatureVerdict::Kind::good &&
             verdict.kind != SignatureVerdict::Kind::revokedKey)
      verdict = {SignatureVerdict::Kind::expiredKey, userId};
    else if (keyword == "KEYREVOKED") revoked = true;
    else if (keyword == "ERRSIG") uncheckable << QString::fromLatin1(key);
    else if (keyword == "NO_PUBKEY") missingKeys << QString::fromLatin1(key);
    // No signature where one should be, broken armor, packets out of place:
    // what is there is no sound signature, whatever else was found in it.
    else if (keyword == "NODATA" || keyword == "BADARMOR" || keyword == "UNEXPECTED" || keyword == "ERROR") damaged = true;
  }
  if (damaged) return {SignatureVerdict::Kind::bad, {}};
  // The key that signed was revoked, though the signature's own line didn't say so.
  if (revoked && verdict.kind != SignatureVerdict::Kind::good) return {SignatureVerdict::Kind::revokedKey, verdict.signer};
  if (verdict.kind != SignatureVerdict::Kind::unchecked) return verdict;
  for (const QString& key : std::as_const(uncheckable)) {
    // A signature that names no missing key failed for another reason (an
    // algorithm gpgv can't check): it can't vouch for anything.
    if (!missingKeys.contains(key)) return {SignatureVerdict::Kind::bad, {}};
  }
  if (!uncheckable.isEmpty()) return {SignatureVerdict::Kind::unknownKey, uncheckable.first()};
  return verdict;
}

namespace {

// The tool's status and the text it wrote (clearsigned), from files in a home
// of its own.
struct ToolRun {
  SignatureVerdict verdict;
  QByteArray text;
  QByteArray status;
};

SignatureVerdict pinnedVerdict(const ToolRun& run, const QStringList& pins) { return pinnedVerdict(run.verdict, run.status, pins); }

// The keys a check trusts: the platform's keyrings, or only those given (pinned keys).
std::optional<ToolRun> runSignatureTool(const QByteArray& data, const QByteArray* detached, const QList<QByteArray>* only = nullptr) {
  const QString tool = platform::locations().signatureTool;
  if (tool.isEmpty() || !QFileInfo(tool).isExecutable()) return std::nullopt;
  // An empty home of its own (only its owner may enter it): gpgv reads no
  // one's options, trusts no keyring but those named, and reads the very
  // bytes Quorvel read.
  const QTemporaryDir home(platform::locations().temporaryDirectory + QStringLiteral("/quorvel-gpg-XXXXXX"));
  if (!home.isValid()) return ToolRun{{SignatureVerdict::Kind::bad, {}}, {}};
  const auto save = [&](const QString& name, const QByteArray& bytes) {
    QFile file(home.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  };
  if (!save(QStringLiteral("list"), data) || (detached && !save(QStringLiteral("list.sig"), *detached)))
    return ToolRun{{SignatureVerdict::Kind::bad, {}}, {}};
  QStringList arguments{QStringLiteral("--homedir"), home.path(), QStringLiteral("--status-fd"), QStringLiteral("1")};
  if (!detached) arguments << QStringLiteral("--output") << home.filePath(QStringLiteral("signed"));
  if (only) {
    for (qsizetype index = 0; index < only->size(); ++index) {
      const QString name = QStringLiteral("pinned-%1.gpg").arg(index);
      if (!save(name, (*only)[index])) return ToolRun{{SignatureVerdict::Kind::bad, {}}, {}};
      arguments << QStringLiteral("--keyring") << home.filePath(name);
    }
  } else {
    for (const QString& keyring : keyringFiles()) {
      // gpgv reads only binary keyrings, and one armoured file among them
      // (Debian's archlinux-keyring installs one) ends its search for all:
      // such a file is given to it unarmoured.
      QFile file(keyring);
      if (file.open(QIODevice::ReadOnly) && file.peek(5) == "-----") {
        const std::optional<QByteArray> binary = file.size() <= 16 * 1024 * 1024 ? dearmored(file.readAll()) : std::nullopt;
        const QString copy = QStringLiteral("unarmoured-%1.gpg").arg(arguments.size());
        if (binary && save(copy, *binary)) arguments << QStringLiteral("--keyring") << home.filePath(copy);
        continue;
      }
      arguments << QStringLiteral("--keyring") << keyring;
    }
  }
  arguments << QStringLiteral("--");
  if (detached) arguments << home.filePath(QStringLiteral("list.sig"));
  arguments << home.filePath(QStringLiteral("list"));
  const QByteArray status = runTool(tool, arguments).data;
  ToolRun run{parseSignatureStatus(status), {}};
  run.status = status;
  // The tool ran and said nothing it was sure of: nothing is vouched for.
  if (run.verdict.kind == SignatureVerdict::Kind::unchecked) run.verdict.kind = SignatureVerdict::Kind::bad;
  if (!detached) {
    QFile signedText(home.filePath(QStringLiteral("signed")));
    if (signedText.open(QIODevice::ReadOnly)) run.text = signedText.readAll();
  }
  return run;
}

}  // namespace

SignatureVerdict pinnedVerdict(const SignatureVerdict& verdict, QByteArrayView status, const QStringList& pins) {
  if (verdict.kind != SignatureVerdict::Kind::good && verdict.kind != SignatureVerdict::Kind::expiredKey) return verdict;
  const std::optional<QString> made = signingFingerprint(status);
  if (made && pins.contains(*made)) return verdict;
  return {SignatureVerdict::Kind::unknownKey, made.value_or(verdict.signer)};
}

QString toText(SignatureVerdict::Kind kind) {
  switch (kind) {
    case SignatureVerdict::Kind::good: return QStringLiteral("good");
    case SignatureVerdict::Kind::bad: return QStringLiteral("bad");
    case SignatureVerdict::Kind::unknownKey: return QStringLiteral("unknownKey");
    case SignatureVerdict::Kind::expiredKey: return QStringLiteral("expiredKey");
    case SignatureVerdict::Kind::revokedKey: return QStringLiteral("revokedKey");
    case SignatureVerdict::Kind::unchecked: return QStringLiteral("unchecked");
  }
  return {};
}

SignedText checkClearsigned(const QByteArray& message) {
  const std::optional<ToolRun> run = runSignatureTool(message, nullptr);
  if (!run) return {{}, clearsignedBody(message)};
  return {run->verdict, run->text};
}

SignatureVerdict checkDetached(const QByteArray& text, const QByteArray& signature) {
  const std::optional<ToolRun> run = runSignatureTool(text, &signature);
  return run ? run->verdict : SignatureVerdict{};
}

SignatureVerdict checkDetached(const QByteArray& text, const QByteArray& signature, const QList<QByteArray>& keyrings,
                               const QStringList& pins) {
  const std::optional<ToolRun> run = runSignatureTool(text, &signature, &keyrings);
  return run ? pinnedVerdict(*run, pins) : SignatureVerdict{};
}

SignedText checkClearsigned(const QByteArray& message, const QList<QByteArray>& keyrings, const QStringList& pins) {
  const std::optional<ToolRun> run = runSignatureTool(message, nullptr, &keyrings);
  if (!run) return {{}, clearsignedBody(message)};
  const SignatureVerdict verdict = pinnedVerdict(*run, pins);
  // Only a pinned key's word is taken: what another signed isn't the publisher's text.
  return {verdict, verdict.kind == SignatureVerdict::Kind::good || verdict.kind == SignatureVerdict::Kind::expiredKey ? run->text
                                                                                                                      : QByteArray()};
}

}  // namespace quorvel
