// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target over the property-list reader the core runs on every
// disk tool answer (XML checked strictly, binary through libplist).
#include "core/disks/PropertyList.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed =
      quorvel::PropertyList::parseDictionary(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (parsed) {
    (void)quorvel::PropertyList::dictionaries(*parsed, QStringLiteral("AllDisksAndPartitions"));
    (void)quorvel::PropertyList::number(parsed->value(QStringLiteral("TotalSize")));
  }
  return 0;
}
