// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target over ISO9660::file. Input: one byte n, n bytes of path
// inside the image, then the image itself.
#include "core/images/ISO9660.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int imageDescriptor() {
  static const int descriptor = memfd_create("quorvel-fuzz-image", MFD_CLOEXEC);
  if (descriptor < 0) std::abort();
  return descriptor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pathLength = std::min<std::size_t>(data[0], size - 1);
  const QString path = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(pathLength));
  const std::uint8_t* image = data + 1 + pathLength;
  const std::size_t imageSize = size - 1 - pathLength;

  const int descriptor = imageDescriptor();
  if (ftruncate(descriptor, 0) != 0) std::abort();
  if (imageSize > 0 && pwrite(descriptor, image, imageSize, 0) != static_cast<ssize_t>(imageSize)) std::abort();

  auto reader = quorvel::ISO9660::open(QStringLiteral("/proc/self/fd/%1").arg(descriptor));
  if (!reader) std::abort();  // a readable file must always give a reader
  const auto content = reader->file(path);
  if (content && content->size() >= quorvel::ISO9660::fileLimit) std::abort();
  for (const char* loader : {"efi/boot/bootx64.efi", "efi/boot/bootaa64.efi", "isolinux/isolinux.bin"})
    (void)reader->file(QString::fromLatin1(loader));
  // The El Torito catalog is the image's own word too.
  if (const auto efi = reader->efiBootImage(); efi && efi->size() > quorvel::ISO9660::fileLimit) std::abort();
  return 0;
}
