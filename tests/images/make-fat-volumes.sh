#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# FAT volumes as mkfs.fat and mtools make them, for reading files back:
# FAT12, FAT16 (512- and 4096-byte sectors) and FAT32, labelled QUORVEL,
# each holding tree/ (mixed-case, long and non-ASCII names, a deep path, a
# folder of many clusters, a file of many clusters, an empty one) plus a
# file whose chain is fragmented: small files written, every other one
# deleted again (their names are in deleted.txt), then frag.bin written
# into the holes. Also an El Torito UEFI boot image inside an ISO, and
# FAT volumes inside disk images: GPT (copied in at 1 MiB) and MBR (made
# in place with mkfs.fat --offset).
# Usage: make-fat-volumes.sh DIRECTORY
set -euo pipefail

out=$1
cd "$out"
rm -rf tree gaps deleted.txt ./*.img ./*.iso eltorito
mkdir -p tree/EFI/BOOT tree/deep/a/b/c/d/e/f/g/h/i tree/many gaps
# Seeded bytes, so runs repeat.
bytes() { python3 -c 'import random, sys; random.seed(sys.argv[2]); sys.stdout.buffer.write(random.randbytes(int(sys.argv[1])))' "$@"; }

bytes 60000 loader > tree/EFI/BOOT/BOOTX64.EFI
bytes 9000 grub > tree/EFI/BOOT/grubx64.efi
printf 'all lower case, an 8.3 name\n' > tree/readme.txt
printf 'mixed case\n' > 'tree/Mixed Case Name.Efi'
printf 'long\n' > 'tree/A long file name, with spaces and more than thirteen characters in it.txt'
printf 'accents\n' > 'tree/Café Ñandú.txt'
printf 'deep\n' > 'tree/deep/a/b/c/d/e/f/g/h/i/Deep File.txt'
bytes 700000 big > tree/big.bin
: > tree/empty.txt
for number in $(seq -w 1 150); do printf 'entry %s\n' "$number" > "tree/many/Entry number $number.txt"; done
for number in $(seq -w 1 16); do bytes 3000 "gap$number" > "gaps/gap$number.bin"; done
bytes 200000 frag > frag.bin

fill() {
  local image=$1
  # In this order, so the root folder's entries are too.
  mcopy -s -i "$image" tree/EFI tree/readme.txt 'tree/Mixed Case Name.Efi' ::/
  mcopy -s -i "$image" tree/deep tree/many tree/big.bin tree/empty.txt \
    'tree/A long file name, with spaces and more than thirteen characters in it.txt' 'tree/Café Ñandú.txt' ::/
  mcopy -i "$image" gaps/* ::/
  for number in $(seq -w 1 2 16); do mdel -i "$image" "::/gap$number.bin"; done
  # FAT32's information sector remembers where the last file ended, and
  # mtools goes on from there: forgetting it sends frag.bin into the holes.
  if [[ $(dd if="$image" bs=1 skip=82 count=5 status=none) == FAT32 ]]; then
    printf '\xff\xff\xff\xff' | dd of="$image" bs=1 seek=$((512 + 492)) conv=notrunc status=none
  fi
  mcopy -i "$image" frag.bin ::/
}

mkfs.fat -C -F 12 -n QUORVEL fat12.img 3072 >/dev/null
mkfs.fat -C -F 16 -n QUORVEL fat16.img 16384 >/dev/null
mkfs.fat -C -F 16 -S 4096 -s 1 -n QUORVEL fat16-4k.img 32768 >/dev/null
mkfs.fat -C -F 32 -s 1 -n QUORVEL fat32.img 66000 >/dev/null
for image in fat12 fat16 fat16-4k fat32; do fill "$image.img"; done

# What stays of the gaps, and what the tree now holds.
for number in $(seq -w 1 2 16); do echo "gap$number.bin" >> deleted.txt; done
for number in $(seq -w 2 2 16); do cp "gaps/gap$number.bin" tree/; done
cp frag.bin tree/

# A small FAT volume as an ISO's El Torito UEFI boot image.
mkdir -p eltorito/boot
mkfs.fat -C eltorito/boot/efi.img 1440 >/dev/null
mmd -i eltorito/boot/efi.img ::EFI ::EFI/BOOT
mcopy -i eltorito/boot/efi.img tree/EFI/BOOT/BOOTX64.EFI ::EFI/BOOT/
xorriso -as mkisofs -quiet -o eltorito.iso -e boot/efi.img -no-emul-boot eltorito 2>/dev/null

# An EFI system partition at 1 MiB: FAT32 copied into a GPT disk image,
# FAT16 made in place in an MBR one.
truncate -s 72M gpt.img
sfdisk -q gpt.img <<TABLE
label: gpt
start=2048, size=132000, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B, name=EFI
TABLE
dd if=fat32.img of=gpt.img bs=1M seek=1 conv=notrunc,sparse status=none
truncate -s 20M mbr.img
sfdisk -q mbr.img <<TABLE
label: dos
start=2048, size=32768, type=ef
TABLE
# (the image goes on past the partition, which mkfs.fat warns about)
mkfs.fat -F 16 --offset 2048 -n QUORVEL mbr.img 16384 >/dev/null 2>&1
mmd -i mbr.img@@1M ::EFI ::EFI/BOOT
mcopy -i mbr.img@@1M tree/EFI/BOOT/BOOTX64.EFI ::EFI/BOOT/
