// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/ImageWords.h"

#include "core/words/ByteCount.h"
#include "core/words/Localization.h"

#include <QStringList>

namespace quorvel {

namespace {

// What a disk image is and what it starts, in the detail line's words.
QString diskImageDetail(const ImageInfo& info, bool ready) {
  // Each part is a whole phrase without a separator, because the join at the end puts " · "
  // between them; whatever is left out leaves no gap behind.
  QStringList parts{info.compression == Compression::none ? L("Disk image")
                                                         : fill(L("Compressed disk image (%@)"), {toText(info.compression)})};
  const DiskLayout& layout = info.layout;
  // The first match wins, so the order counts: a Raspberry Pi image with an EFI partition says
  // only "For Raspberry Pi", and the case with both ways to start must come before the two single
  // ones. With none of the three, nothing is said about starting.
  if (layout.raspberryPi) parts << L("For Raspberry Pi");
  else if (layout.efiPartition && layout.legacyBoot) parts << L("Starts on UEFI and older PCs");
  else if (layout.efiPartition) parts << L("Starts on UEFI PCs");
  else if (layout.legacyBoot) parts << L("Starts on older PCs");
  if (ready) parts << L("Ready to write");
  if (layout.table == DiskLayout::Table::none) parts << QStringLiteral("⚠️ ") + L("No partition table");
  // What its EFI partition's loader says, where there is one.
  switch (info.secureBoot) {
    case SecureBoot::unsigned_: parts << QStringLiteral("⚠️ ") + L("Not for Secure Boot PCs"); break;
    case SecureBoot::nextStageUnsigned: parts << QStringLiteral("⚠️ ") + L("Boot loader not signed for Secure Boot"); break;
    case SecureBoot::uefi32Only: parts << QStringLiteral("⚠️ ") + L("32-bit UEFI only"); break;
    // The Raspberry Pi phrase above already tells which machine it is for, so a second ARM phrase
    // would only repeat it.
    case SecureBoot::armOnly:
      if (!layout.raspberryPi) parts << L("For ARM computers");
      break;
    case SecureBoot::noUEFI:
    case SecureBoot::signed_:
    case SecureBoot::unknown: break;
  }
  return parts.join(QStringLiteral(" · "));
}

}  // namespace

QString detailText(const ImageInfo& info, bool ready) {
  // A compressed image whose container doesn't record its size shows the file's.
  const std::optional<qint64> content = info.bytesToWrite();
  // The separator is added up front, so each kind below can append its words directly. A path that
  // appends nothing has to take it off again.
  QString text = (content ? formatBytes(*content)
                          : fill(L("%@ compressed"), {formatBytes(info.size)})) +
                 QStringLiteral(" · ");
  switch (info.kind) {
    case ImageKind::windows:
      return text + (ready ? L("Windows installer · Ready to write") : L("Windows installer"));
    case ImageKind::plain:
      return text + L("May not start from a USB stick (no USB boot record)");
    case ImageKind::disk:
      return text + diskImageDetail(info, ready);
    case ImageKind::hybrid:
      break;
  }
  // Not ready while its publisher's checksum warns: the line would contradict it.
  if (ready) text += L("Ready to write");
  else text.chop(3);
  // Only hybrid images get here; the other kinds have returned. These phrases bring their own
  // separator, since the text now ends either in "Ready to write" or, with the three characters of
  // " · " chopped, in the size: "2 GB · " becomes "2 GB", then "2 GB · For ARM computers".
  switch (info.secureBoot) {
    case SecureBoot::unsigned_: return text + QStringLiteral(" · ⚠️ ") + L("Not for Secure Boot PCs");
    case SecureBoot::armOnly: return text + QStringLiteral(" · ") + L("For ARM computers");
    case SecureBoot::noUEFI: return text + QStringLiteral(" · ⚠️ ") + L("Older PCs only");
    case SecureBoot::uefi32Only: return text + QStringLiteral(" · ⚠️ ") + L("32-bit UEFI only");
    case SecureBoot::nextStageUnsigned: return text + QStringLiteral(" · ⚠️ ") + L("Boot loader not signed for Secure Boot");
    case SecureBoot::signed_:
    case SecureBoot::unknown: break;
  }
  return text;
}

QString startsText(const std::optional<Starts>& starts) {
  if (!starts) return {};
  QStringList firmware;
  if (starts->bios) firmware << L("BIOS");
  if (starts->uefi64) firmware << L("UEFI (64-bit)");
  if (starts->uefi32) firmware << L("UEFI (32-bit)");
  if (starts->arm64) firmware << L("ARM (64-bit UEFI)");
  // Loaders that are known but start none of the four give the same empty text as unknown ones, so
  // a bare "Starts: " is never shown.
  if (firmware.isEmpty()) return {};
  return fill(L("Starts: %@"), {firmware.join(QStringLiteral(", "))});
}

}  // namespace quorvel
