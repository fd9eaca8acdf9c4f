// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/ImageSignature.h"
#include "core/checksums/SignatureCheck.h"

#include <QByteArrayView>
#include <QTemporaryDir>

#include <memory>

namespace quorvel::platform {
class ChildProcess;
}

namespace quorvel {

// The signature tool reading the image's bytes on its standard input as they
// are given, so a file still downloading is checked as it arrives, in one pass.
class ImageSignatureCheck {
public:
  explicit ImageSignatureCheck(const ImageSignature& signature);
  ~ImageSignatureCheck();
  ImageSignatureCheck(const ImageSignatureCheck&) = delete;
  ImageSignatureCheck& operator=(const ImageSignatureCheck&) = delete;

  // The next bytes; false once the tool takes no more (it gave up, or never started).
  bool add(QByteArrayView bytes);
  // Ends the input and waits for the verdict, from the tool's status lines
  // (never its exit status: gpgv exits 0 on a revoked key). `whole`: all of
  // the image was given; otherwise the verdict is `bad`.
  SignatureVerdict finish(bool whole);

private:
  QStringList pins_;
  std::unique_ptr<QTemporaryDir> home_;
  std::shared_ptr<platform::ChildProcess> tool_;
  bool taking_ = false;
};

}  // namespace quorvel
