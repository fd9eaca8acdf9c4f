#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the real ISO images the inspection tests read, with Debian's own
# tools and boot loaders. Usage: make-images.sh OUTPUT_DIRECTORY
set -euo pipefail

out=$1
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shim=/usr/lib/shim/shimx64.efi.signed                       # Microsoft-signed
grub=/usr/lib/grub/x86_64-efi-signed/grubx64.efi.signed     # Debian-signed only
isolinux=/usr/lib/ISOLINUX/isolinux.bin
mbr=/usr/lib/ISOLINUX/isohdpfx.bin

mkiso() { xorriso -as mkisofs -quiet "$@" 2>/dev/null; }

# A hybrid live image: isolinux boot, isohybrid MBR, shim as the x86-64 loader.
mkdir -p "$work/live/isolinux"
cp "$isolinux" "$work/live/isolinux/"
mkiso -o "$out/hybrid-shim.iso" -V LIVE \
  -isohybrid-mbr "$mbr" -b isolinux/isolinux.bin -c isolinux/boot.cat \
  -no-emul-boot -boot-load-size 4 -boot-info-table \
  -graft-points "$work/live" EFI/BOOT/BOOTX64.EFI="$shim"

# Debian-signed GRUB, names upper case with ";1" suffixes, no MBR.
mkiso -o "$out/plain-grub.iso" -V GRUB -graft-points EFI/BOOT/BOOTX64.EFI="$grub"

# The same loader, names kept lower case and without version suffixes.
genisoimage -quiet -o "$out/lowercase-grub.iso" -allow-lowercase -relaxed-filenames -N \
  -graft-points efi/boot/bootx64.efi="$grub" 2>/dev/null

# Both loaders: judged by the x86-64 one alone.
printf 'aarch64 loader\n' > "$work/bootaa64.efi"
mkiso -o "$out/both-loaders.iso" -graft-points \
  EFI/BOOT/BOOTX64.EFI="$grub" EFI/BOOT/BOOTAA64.EFI="$work/bootaa64.efi"

# ARM only.
mkiso -o "$out/arm-only.iso" -graft-points EFI/BOOT/BOOTAA64.EFI="$work/bootaa64.efi"

# ISOLINUX only, in either folder.
mkiso -o "$out/isolinux-only.iso" -graft-points isolinux/isolinux.bin="$isolinux"
mkiso -o "$out/syslinux-only.iso" -graft-points syslinux/isolinux.bin="$isolinux"

# The Microsoft names only as UTF-16 text: not signed.
printf 'MZ loader ' > "$work/utf16.efi"
printf 'Microsoft Corporation UEFI CA' | iconv -f UTF-8 -t UTF-16LE >> "$work/utf16.efi"
mkiso -o "$out/utf16-names.iso" -graft-points EFI/BOOT/BOOTX64.EFI="$work/utf16.efi"

# Only the 2023 name, 8-bit.
printf 'MZ loader ... Microsoft UEFI CA 2023 ...' > "$work/ca2023.efi"
mkiso -o "$out/ca2023.iso" -graft-points EFI/BOOT/BOOTX64.EFI="$work/ca2023.efi"

# No loaders at all.
printf 'hello\n' > "$work/readme.txt"
mkiso -o "$out/no-loaders.iso" -graft-points README.TXT="$work/readme.txt"

# A Windows-like installer: UDF bridge, sources/install.wim from wimlib, the
# boot record signature in its first sector, and shim as the loader.
mkdir -p "$work/windows/sources" "$work/payload"
printf 'Windows payload\n' > "$work/payload/hello.txt"
wimlib-imagex capture "$work/payload" "$work/windows/sources/install.wim" "Windows" >/dev/null
mkdir -p "$work/windows/efi/boot"
cp "$grub" "$work/windows/efi/boot/bootx64.efi"
{ head -c 432 "$mbr"; head -c 78 /dev/zero; printf '\x55\xaa'; } > "$work/boot-sector"
genisoimage -quiet -udf -allow-lowercase -relaxed-filenames -G "$work/boot-sector" \
  -o "$out/windows.iso" "$work/windows" 2>/dev/null

# The same tree without the UDF bridge, as an image the tool may fail to attach.
genisoimage -quiet -allow-lowercase -relaxed-filenames -o "$out/windows-no-udf.iso" "$work/windows" 2>/dev/null

echo "images built in $out"
