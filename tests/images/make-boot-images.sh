#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds images whose boot loaders say on the serial port that they started,
# for the tests that boot a written stick in QEMU: GRUB made here (BIOS,
# UEFI, 32-bit UEFI), and the Microsoft-signed shim chaining Debian's signed GRUB
# or one made here.
# Usage: make-boot-images.sh OUTPUT_DIRECTORY
set -euo pipefail

out=$1
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shim=/usr/lib/shim/shimx64.efi.signed                       # Microsoft-signed
signed_grub=/usr/lib/grub/x86_64-efi-signed/grubx64.efi.signed

# GRUB's words to the serial port (and a PC's screen: UEFI copies its
# console to the serial port already), then a power-off that ends QEMU.
config() {  # MARKER [MORE COMMANDS]
  printf 'insmod serial\nserial --unit=0 --speed=115200\nterminal_input serial\n'
  printf 'if [ "$grub_platform" = pc ]; then terminal_output serial console; else terminal_output serial; fi\n'
  printf 'echo QUORVEL-BOOTED %s\n' "$1"
  if [[ $# -gt 1 ]]; then printf '%s\n' "$2"; fi
  printf 'echo QUORVEL-END\nsleep 5\nhalt\n'
}
standalone() {  # OUTPUT CONFIG_FILE
  grub-mkstandalone -O x86_64-efi -o "$1" \
    --modules="part_gpt part_msdos fat iso9660 udf search search_fs_file ls echo halt sleep test serial terminal" \
    "boot/grub/grub.cfg=$2"
}

# A hybrid ISO as grub-mkrescue makes it: BIOS (El Torito and MBR) and UEFI.
mkdir -p "$work/hybrid/boot/grub"
config hybrid > "$work/hybrid/boot/grub/grub.cfg"
grub-mkrescue -o "$out/boot-hybrid.iso" "$work/hybrid" >/dev/null 2>&1

# A GPT disk image whose EFI system partition holds a standalone GRUB; and
# the same compressed.
config disk > "$work/disk.cfg"
standalone "$work/disk.efi" "$work/disk.cfg"
truncate -s 40M "$out/boot-gpt.img"
printf 'label: gpt\nstart=2048, size=65536, type=U\ntype=L\n' | sfdisk -q "$out/boot-gpt.img"
mkfs.fat -S 512 --offset 2048 -n ESP "$out/boot-gpt.img" $((65536 / 2)) >/dev/null 2>&1
mmd -i "$out/boot-gpt.img@@$((2048 * 512))" ::EFI ::EFI/BOOT
mcopy -i "$out/boot-gpt.img@@$((2048 * 512))" "$work/disk.efi" ::EFI/BOOT/BOOTX64.EFI
xz -T2 -k -c "$out/boot-gpt.img" > "$out/boot-gpt.img.xz"

# A UEFI ISO as distributions make one: its EFI/BOOT files in the ISO's tree
# and in the El Torito FAT image, which the stick's GPT names as a partition.
uefi_iso() {  # OUTPUT VOLUME TREE (holding EFI/BOOT)
  local fat=$3/boot/efiboot.img
  mkdir -p "$3/boot"
  mkfs.fat -C "$fat" $(($(du -sk "$3/EFI" | cut -f1) + 1024)) >/dev/null
  mmd -i "$fat" ::EFI ::EFI/BOOT
  mcopy -i "$fat" "$3"/EFI/BOOT/* ::EFI/BOOT/
  xorriso -as mkisofs -quiet -o "$1" -V "$2" -J -e boot/efiboot.img -no-emul-boot -isohybrid-gpt-basdat "$3" 2>/dev/null
}
# A GRUB made here, unsigned, holding only what the marker's configuration needs.
small_grub() {  # FORMAT OUTPUT CONFIG_FILE
  local modules="echo halt sleep test serial terminal"
  grub-mkstandalone -O "$1" -o "$2" --install-modules="$modules" --modules="$modules" --locales= --fonts= --themes= \
    "boot/grub/grub.cfg=$3"
}

# Secure Boot: shim as the loader, Debian's signed GRUB beside it. Its
# built-in prefix, /EFI/debian, isn't on the stick and no /.disk/info names
# another, so it reads the device it came from (OVMF's El Torito view of the
# stick, which GRUB reads as the ISO) at /boot/grub/grub.cfg.
mkdir -p "$work/shim/boot/grub" "$work/shim/EFI/BOOT"
config shim > "$work/shim/boot/grub/grub.cfg"
cp "$shim" "$work/shim/EFI/BOOT/BOOTX64.EFI"
cp "$signed_grub" "$work/shim/EFI/BOOT/grubx64.efi"
uefi_iso "$out/boot-shim.iso" SHIM "$work/shim"

# The signed shim before a GRUB nobody signed: shim refuses it under Secure
# Boot, and starts it without.
mkdir -p "$work/shim-unsigned/EFI/BOOT"
config unsigned-grub > "$work/shim-unsigned.cfg"
cp "$shim" "$work/shim-unsigned/EFI/BOOT/BOOTX64.EFI"
small_grub x86_64-efi "$work/shim-unsigned/EFI/BOOT/grubx64.efi" "$work/shim-unsigned.cfg"
uefi_iso "$out/boot-shim-unsigned-grub.iso" SHIM "$work/shim-unsigned"

# Only a 32-bit UEFI loader.
mkdir -p "$work/ia32/EFI/BOOT"
config ia32 > "$work/ia32.cfg"
small_grub i386-efi "$work/ia32/EFI/BOOT/BOOTIA32.EFI" "$work/ia32.cfg"
uefi_iso "$out/boot-ia32.iso" IA32 "$work/ia32"

# Only a BIOS loader: grub-mkrescue for PCs alone, GRUB's El Torito image
# and its MBR.
mkdir -p "$work/bios/boot/grub"
config bios > "$work/bios/boot/grub/grub.cfg"
grub-mkrescue -d /usr/lib/grub/i386-pc -o "$out/boot-bios.iso" "$work/bios" >/dev/null 2>&1

# A Windows installer's layout whose UEFI loader is a standalone GRUB that
# finds the stick by a file on it and lists what the FAT32 volume holds.
windows_loader() {  # OUTPUT
  config windows 'search --no-floppy --file --set=stick /sources/boot.wim
echo stick=$stick
ls -l ($stick)/sources/' > "$work/windows.cfg"
  standalone "$1" "$work/windows.cfg"
}
mkdir -p "$work/windows/sources" "$work/windows/efi/boot" "$work/payload" "$work/pe"
head -c 3000000 /dev/urandom > "$work/payload/data.bin"
printf 'Windows PE\n' > "$work/pe/winpe.txt"
wimlib-imagex capture "$work/payload" "$work/windows/sources/install.wim" "Windows" >/dev/null
wimlib-imagex capture "$work/pe" "$work/windows/sources/boot.wim" "Microsoft Windows Setup" >/dev/null
windows_loader "$work/windows/efi/boot/bootx64.efi"
cp "$work/windows/efi/boot/bootx64.efi" "$out/windows-loader.efi"
genisoimage -quiet -udf -allow-lowercase -relaxed-filenames -o "$out/boot-windows.iso" "$work/windows" 2>/dev/null

# An Ubuntu-like live image whose loader is a standalone GRUB that finds the
# stick by /.disk/info, as Ubuntu's does, and reads the stick's own
# boot/grub/grub.cfg, which starts a real Debian kernel (the one bootstrap
# unpacks) with casper's kernel line; the kernel says its command line on the
# serial port. Without that kernel the image isn't made and its test skips.
kernel=${QUORVEL_TEST_KERNEL:-/var/cache/quorvel/tests/vmlinuz}
if [[ -s $kernel ]]; then
  mkdir -p "$work/live/casper" "$work/live/.disk" "$work/live/boot/grub" "$work/live/EFI/BOOT"
  cp "$kernel" "$work/live/casper/vmlinuz"
  printf 'no initramfs here\n' > "$work/live/casper/initrd"
  printf 'Ubuntu 24.04.1 LTS "Noble Numbat" - Release amd64 (20240827)' > "$work/live/.disk/info"
  printf 'search --no-floppy --set=root --file /.disk/info\nset prefix=($root)/boot/grub\nconfigfile $prefix/grub.cfg\n' \
    > "$work/live-embedded.cfg"
  grub-mkstandalone -O x86_64-efi -o "$work/live/EFI/BOOT/BOOTX64.EFI" \
    --modules="part_msdos part_gpt fat iso9660 search search_fs_file configfile normal linux echo serial terminal" \
    "boot/grub/grub.cfg=$work/live-embedded.cfg"
  cat > "$work/live/boot/grub/grub.cfg" <<'CFG'
insmod serial
serial --unit=0 --speed=115200
terminal_input serial
terminal_output serial
set timeout=0
echo QUORVEL-BOOTED live
menuentry "Try or Install Ubuntu" {
	linux	/casper/vmlinuz boot=casper console=ttyS0 ---
	initrd	/casper/initrd
}
CFG
  xorriso -as mkisofs -quiet -iso-level 3 -R -J -V "Ubuntu 24.04.1 LTS amd64" -o "$out/boot-live.iso" "$work/live" 2>/dev/null
fi

echo "boot images built in $out"
