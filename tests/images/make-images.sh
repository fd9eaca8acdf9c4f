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
  -graft-points "$work/live" EFI/BOOT/BOOTX64.EFI="$shim" EFI/BOOT/GRUBX64.EFI="$grub"

# The Microsoft-signed shim before a GRUB nobody signed, as remastered
# images are made: shim refuses it.
grub-mkimage -O x86_64-efi -p /EFI/BOOT -o "$work/unsigned-grubx64.efi" part_gpt fat normal
mkiso -o "$out/shim-unsigned-grub.iso" -graft-points \
  EFI/BOOT/BOOTX64.EFI="$shim" EFI/BOOT/GRUBX64.EFI="$work/unsigned-grubx64.efi"
# The shim alone: its next stage isn't there.
mkiso -o "$out/shim-alone.iso" -graft-points EFI/BOOT/BOOTX64.EFI="$shim"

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

# Only the 2023 name, 8-bit, in a file that is no program: naming a
# certificate signs nothing.
printf 'MZ loader ... Microsoft UEFI CA 2023 ...' > "$work/ca2023.efi"
mkiso -o "$out/ca2023.iso" -graft-points EFI/BOOT/BOOTX64.EFI="$work/ca2023.efi"

# Loaders only inside the El Torito UEFI image (a FAT volume), as grub-mkrescue
# and some distributions make them: Debian's GRUB (not signed for Secure
# Boot), and shim. The first with a one-sector count, as big images give.
for loader in grub shim; do
  mkfs.fat -C "$work/efi-$loader.img" 8192 >/dev/null
  mmd -i "$work/efi-$loader.img" ::EFI ::EFI/BOOT
  mcopy -i "$work/efi-$loader.img" "${!loader}" ::EFI/BOOT/BOOTX64.EFI
  [[ $loader == shim ]] && mcopy -i "$work/efi-$loader.img" "$grub" ::EFI/BOOT/GRUBX64.EFI
  mkdir -p "$work/eltorito-$loader/boot"
  cp "$work/efi-$loader.img" "$work/eltorito-$loader/boot/efi.img"
done
mkiso -o "$out/eltorito-grub.iso" -e boot/efi.img -no-emul-boot "$work/eltorito-grub"
catalog=$(od -An -tu4 -j $((17 * 2048 + 0x47)) -N4 "$out/eltorito-grub.iso" | tr -d ' ')
printf '\001\000' | dd of="$out/eltorito-grub.iso" bs=1 seek=$((catalog * 2048 + 32 + 6)) conv=notrunc status=none
mkiso -o "$out/eltorito-shim.iso" -e boot/efi.img -no-emul-boot "$work/eltorito-shim"

# GRUB's BIOS El Torito image as the only loader: BIOS PCs only.
mkdir -p "$work/bios-grub/boot/grub/i386-pc"
grub-mkimage -O i386-pc-eltorito -p /boot/grub -o "$work/bios-grub/boot/grub/i386-pc/eltorito.img" biosdisk iso9660
mkiso -o "$out/bios-grub.iso" -b boot/grub/i386-pc/eltorito.img -no-emul-boot -boot-load-size 4 -boot-info-table \
  "$work/bios-grub"

# Only a 32-bit UEFI loader.
mkiso -o "$out/ia32-only.iso" -graft-points EFI/BOOT/BOOTIA32.EFI="$grub"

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

# Windows 11's installer as far as Setup's answers go: a boot.wim of Windows
# PE and Setup (the boot image), its metadata naming an x64 build 22631.
cp -r "$work/windows" "$work/windows11"
mkdir -p "$work/pe" "$work/setup"
printf 'pe\n' > "$work/pe/winpeshl.ini"
printf 'setup\n' > "$work/setup/setup.exe"
wimlib-imagex capture "$work/pe" "$work/windows11/sources/boot.wim" "Microsoft Windows PE (amd64)" >/dev/null
wimlib-imagex append "$work/setup" "$work/windows11/sources/boot.wim" "Microsoft Windows Setup (amd64)" --boot >/dev/null
wimlib-imagex info "$work/windows11/sources/boot.wim" 2 --image-property WINDOWS/ARCH=9 \
  --image-property WINDOWS/VERSION/MAJOR=10 --image-property WINDOWS/VERSION/BUILD=22631 >/dev/null
genisoimage -quiet -udf -allow-lowercase -relaxed-filenames -G "$work/boot-sector" \
  -o "$out/windows11.iso" "$work/windows11" 2>/dev/null

# Disk images as board and appliance builders make them: partitioned with
# sfdisk, FAT made with mkfs.fat at the partition's offset, files put in with mtools.
fat() {  # IMAGE START_SECTOR SECTORS LABEL [mkfs options]
  local image=$1 start=$2 sectors=$3 label=$4
  shift 4
  mkfs.fat -S 512 --offset "$start" -n "$label" "$@" "$image" $((sectors / 2)) >/dev/null 2>&1
}
put() {  # IMAGE START_SECTOR FILE DESTINATION
  mcopy -o -i "$1@@$(($2 * 512))" "$3" "::$4"
}
head -c $((3 * 1024 * 1024)) /dev/urandom > "$work/data.bin"
printf 'menuentry "Linux" {}\n' > "$work/grub.cfg"

# GPT: an EFI system partition with a loader, and a FAT data partition with files.
truncate -s 48M "$out/disk-gpt.img"
printf 'label: gpt\nstart=2048, size=32768, type=U\nstart=34816, size=59392, type=L\n' | sfdisk -q "$out/disk-gpt.img"
fat "$out/disk-gpt.img" 2048 32768 EFI
mmd -i "$out/disk-gpt.img@@$((2048 * 512))" ::EFI ::EFI/BOOT
put "$out/disk-gpt.img" 2048 "$shim" EFI/BOOT/BOOTX64.EFI
put "$out/disk-gpt.img" 2048 "$grub" EFI/BOOT/GRUBX64.EFI
put "$out/disk-gpt.img" 2048 "$work/grub.cfg" EFI/BOOT/grub.cfg
fat "$out/disk-gpt.img" 34816 59392 DATA
put "$out/disk-gpt.img" 34816 "$work/data.bin" data.bin

# A Raspberry Pi image: MBR, FAT32 "bootfs" at 4 MiB with the firmware, a Linux partition after it.
truncate -s 80M "$out/raspberry-pi.img"
printf 'label: dos\nstart=8192, size=73728, type=c\nstart=81920, type=83\n' | sfdisk -q "$out/raspberry-pi.img"
fat "$out/raspberry-pi.img" 8192 73728 bootfs -F 32 -s 1
for firmware in start4.elf bootcode.bin fixup4.dat; do
  printf '%s\n' "$firmware" > "$work/$firmware"
  put "$out/raspberry-pi.img" 8192 "$work/$firmware" "$firmware"
done
printf 'arm_64bit=1\n' > "$work/config.txt"
put "$out/raspberry-pi.img" 8192 "$work/config.txt" config.txt

# An older PC's disk: MBR with boot code (isolinux's), one active FAT partition.
truncate -s 16M "$out/legacy-bios.img"
printf 'label: dos\nstart=2048, type=6, bootable\n' | sfdisk -q "$out/legacy-bios.img"
dd if="$mbr" of="$out/legacy-bios.img" bs=432 count=1 conv=notrunc status=none
fat "$out/legacy-bios.img" 2048 30720 BOOT

# The GPT image in every container people download them in.
gpt=$out/disk-gpt.img
xz -T2 --block-size=4MiB -k -c "$gpt" > "$out/disk-gpt.img.xz"
gzip -k -c "$gpt" > "$out/disk-gpt.img.gz"
bzip2 -k -c "$gpt" > "$out/disk-gpt.img.bz2"
zstd -q -c "$gpt" > "$out/disk-gpt.img.zst"
zstd -q -c --no-content-size < "$gpt" > "$out/disk-gpt-streamed.img.zst"
(cd "$out" && zip -q disk-gpt.zip disk-gpt.img)
printf 'Flash disk-gpt.img to a stick.\n' > "$work/README.txt"
(cd "$out" && zip -q -j disk-gpt-readme.zip "$gpt" "$work/README.txt")

echo "images built in $out"
