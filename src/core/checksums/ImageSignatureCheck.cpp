// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/checksums/ImageSignatureCheck.h"

#include "platform/ChildProcess.h"
#include "platform/Locations.h"

#include <QFile>
#include <QFileInfo>

namespace quorvel {

ImageSignatureCheck::ImageSignatureCheck(const ImageSignature& signature) : pins_(signature.pins) {
  const QString tool = platform::locations().signatureTool;
  if (tool.isEmpty() || !QFileInfo(tool).isExecutable()) return;
  // A home of its own: gpgv reads no one's options and trusts only the keys named.
  home_ = std::make_unique<QTemporaryDir>(platform::locations().temporaryDirectory + QStringLiteral("/quorvel-gpg-XXXXXX"));
  if (!home_->isValid()) return;
  const auto save = [&](const QString& name, const QByteArray& bytes) {
    QFile file(home_->filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  };
  QStringList arguments{QStringLiteral("--homedir"), home_->path(), QStringLiteral("--status-fd"), QStringLiteral("1")};
  for (qsizetype index = 0; index < signature.keyrings.size(); ++index) {
    const QString name = QStringLiteral("pinned-%1.gpg").arg(index);
    if (!save(name, signature.keyrings[index])) return;
    arguments << QStringLiteral("--keyring") << home_->filePath(name);
  }
  if (!save(QStringLiteral("image.sig"), signature.signature)) return;
  arguments << QStringLiteral("--") << home_->filePath(QStringLiteral("image.sig")) << QStringLiteral("-");
  tool_ = platform::ChildProcess::start(tool, arguments, {.writableInput = true});
  taking_ = tool_ != nullptr;
}

ImageSignatureCheck::~ImageSignatureCheck() = default;  // a tool still running is ended by its owner

bool ImageSignatureCheck::add(QByteArrayView bytes) {
  if (taking_ && !tool_->writeInput(bytes)) taking_ = false;
  return taking_;
}

SignatureVerdict ImageSignatureCheck::finish(bool whole) {
  if (!tool_) return {SignatureVerdict::Kind::bad, {}};
  // The tool hashed what it was given: only the whole image may be vouched for.
  const bool gaveAll = whole && taking_;
  tool_->closeInput();
  taking_ = false;
  QByteArray status;
  for (QByteArray chunk = tool_->readChunk(); !chunk.isEmpty(); chunk = tool_->readChunk()) status += chunk;
  tool_->wait();
  if (!gaveAll) return {SignatureVerdict::Kind::bad, {}};
  SignatureVerdict verdict = parseSignatureStatus(status);
  // The tool ran and said nothing it was sure of: nothing is vouched for.
  if (verdict.kind == SignatureVerdict::Kind::unchecked) verdict.kind = SignatureVerdict::Kind::bad;
  return pinnedVerdict(verdict, status, pins_);
}

}  // namespace quorvel
