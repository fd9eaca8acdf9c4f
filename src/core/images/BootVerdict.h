// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorvel {

// How the image's UEFI loader stands with Secure Boot. `signed` and
// `unsigned` are C++ keywords, hence the trailing underscores.
enum class SecureBoot {
  signed_,    // a Microsoft UEFI CA signed the x86-64 loader (and a shim's next stage is signed for it)
  unsigned_,  // no Microsoft UEFI CA signed the x86-64 loader
  armOnly,    // only a 64-bit ARM loader
  noUEFI,     // only a loader for BIOS PCs (isolinux, GRUB's El Torito image, any other)
  uefi32Only, // only a 32-bit x86 UEFI loader, and nothing for BIOS PCs
  nextStageUnsigned,  // a signed shim whose next stage isn't signed for it (or isn't there)
  unknown,    // none of these, or not readable as ISO 9660
};

// Which firmware an ISO's loaders start, as its files and El Torito catalog say.
struct Starts {
  bool bios = false;
  bool uefi64 = false;  // x86-64 UEFI
  bool uefi32 = false;  // 32-bit x86 UEFI
  bool arm64 = false;

  friend bool operator==(const Starts&, const Starts&) = default;
};

}  // namespace quorvel
