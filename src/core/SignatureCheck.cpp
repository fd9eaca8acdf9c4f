// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SignatureCheck.h"

#include "core/ToolRunner.h"
#include "platform/Locations.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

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

SignatureVerdict parseSignatureStatus(QByteArrayView status) {
  SignatureVerdict verdict;
  bool noKey = false;
  QString keyId;
  for (const QByteArray& line : QByteArray(status.data(), status.size()).split('\n')) {
    if (!line.startsWith("[GNUPG:] ")) continue;
    const QList<QByteArray> fields = line.mid(9).trimmed().split(' ');
    const QByteArray keyword = fields.value(0);
    const QByteArray key = fields.value(1);
    const QString userId = withoutAddress(unescaped(fields.mid(2).join(' ')));
    // Several signatures: a bad one outweighs all; a good one any that can't be checked.
    if (keyword == "BADSIG") return {SignatureVerdict::Kind::bad, userId};
    if (keyword == "GOODSIG") verdict = {SignatureVerdict::Kind::good, userId};
    else if ((keyword == "EXPKEYSIG" || keyword == "REVKEYSIG") && verdict.kind != SignatureVerdict::Kind::good)
      verdict = {SignatureVerdict::Kind::expiredKey, userId};
    else if (keyword == "ERRSIG") keyId = QString::fromLatin1(key);
    else if (keyword == "NO_PUBKEY") noKey = true;
  }
  if (verdict.kind == SignatureVerdict::Kind::unchecked && noKey) return {SignatureVerdict::Kind::unknownKey, keyId};
  return verdict;
}

SignatureVerdict checkSignature(const QString& file, const QString& signature) {
  const QString tool = platform::locations().signatureTool;
  if (tool.isEmpty() || !QFileInfo(tool).isExecutable()) return {};
  // An empty home of its own: gpgv reads no one's options and trusts no
  // keyring but those named.
  const QTemporaryDir home(platform::locations().temporaryDirectory + QStringLiteral("/quorvel-gpg-XXXXXX"));
  if (!home.isValid()) return {};
  QStringList arguments{QStringLiteral("--homedir"), home.path(), QStringLiteral("--status-fd"), QStringLiteral("1")};
  for (const QString& keyring : keyringFiles()) arguments << QStringLiteral("--keyring") << keyring;
  arguments << QStringLiteral("--");
  if (!signature.isEmpty()) arguments << signature;
  arguments << file;
  return parseSignatureStatus(runTool(tool, arguments).data);
}

}  // namespace quorvel
