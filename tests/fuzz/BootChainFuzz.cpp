// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target over the PE reader, the signers' names and the boot chain
// judged from them. Input: a 4-byte little-endian length n, n bytes of the
// first stage, then the next stage (every file beside the first is it).
#include "core/images/BootChain.h"
#include "core/images/PeFile.h"
#include "core/images/SignerNames.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

void check(QByteArrayView file) {
  const auto image = quorvel::PeFile::read(file);
  if (!image) return;
  for (const quorvel::PeSection& section : image->sections) {
    const QByteArrayView bytes = section.data.in(file);
    if (bytes.size() != section.data.size) std::abort();  // every range lies inside the file
  }
  if (image->certificatesDamaged && !image->certificates.empty()) std::abort();
  for (const quorvel::PeCertificate& certificate : image->certificates) {
    const QByteArrayView content = certificate.content.in(file);
    if (content.size() != certificate.content.size) std::abort();
    for (const quorvel::Signer& signer : quorvel::signersOf(content)) {
      for (const QByteArray& name : signer.chain) (void)quorvel::isMicrosoftUefiCa(name);
    }
  }
  if (const quorvel::PeSection* vendor = image->section(".vendor_cert"))
    (void)quorvel::shimVendorSubjects(vendor->data.in(file));
  (void)quorvel::shimStages(file, *image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t declared = std::size_t(data[0]) | std::size_t(data[1]) << 8 | std::size_t(data[2]) << 16 |
                               std::size_t(data[3]) << 24;
  const std::size_t firstSize = std::min(declared, size - 4);
  const QByteArrayView first(reinterpret_cast<const char*>(data + 4), qsizetype(firstSize));
  const QByteArray next(reinterpret_cast<const char*>(data + 4 + firstSize), qsizetype(size - 4 - firstSize));
  check(first);
  check(next);
  const quorvel::BootChain chain =
      quorvel::readBootChain(first, [&](const QString&) -> std::optional<QByteArray> { return next; });
  // Only a shim has a next stage, and it always names the one it judged.
  const bool judgedNext = chain.verdict == quorvel::ChainVerdict::nextStageUnsigned ||
                          chain.verdict == quorvel::ChainVerdict::nextStageMissing;
  if (judgedNext && chain.nextStage.isEmpty()) std::abort();
  if (chain.verdict == quorvel::ChainVerdict::nextStageMissing) std::abort();  // the next stage is always there
  return 0;
}
