#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A small disk image of two file systems, then damaged by hand the way a
# crash or a careless tool leaves one: GPT, a FAT of 40 MiB with a folder,
# an ext4 of 24 MiB. The edit runs in DIRECTORY on fat.img and ext.img
# before they are put in the image, with the helpers below.
# Usage: make-doubted-image.sh DIRECTORY FAT_BITS [EDIT]
# Leaves DIRECTORY/disk.img, the trees it holds (boot/, root/) and the FAT as
# it was before the edit (fat.before).
set -euo pipefail

out=$1
bits=$2
edit=${3:-}
cd "$out"
rm -rf boot root disk.img fat.img ext.img fat.before
mkdir -p boot/overlays root/data root/etc
head -c 3M /dev/urandom > boot/kernel.img
head -c 20000 /dev/urandom > boot/overlays/board.dtbo
printf 'console=serial0 root=LABEL=rootfs\n' > boot/cmdline.txt
head -c 4M /dev/urandom > root/data/file1
head -c 2M /dev/urandom > root/data/file2
printf 'rootfs\n' > root/etc/hostname

# FAT_BITS 12 needs bigger clusters to stay under 4085 of them.
mkfs.fat -C -F "$bits" $([ "$bits" = 12 ] && echo -s 32) $([ "$bits" = 32 ] && echo -s 1) -n BOOT fat.img 40960 >/dev/null
mcopy -i fat.img boot/kernel.img boot/cmdline.txt ::/
mmd -i fat.img ::/overlays
mcopy -i fat.img boot/overlays/board.dtbo ::/overlays/
truncate -s 24M ext.img
mkfs.ext4 -q -F -L rootfs -d root ext.img
cp --sparse=always fat.img fat.before

# The clusters of a FAT file or folder, one a line.
fat_chain() {
  mshowfat -i fat.img "::$1" | tr ' ' '\n' | sed -n 's/^<\([0-9]*\)-\([0-9]*\)>$/\1 \2/p; s/^<\([0-9]*\)>$/\1 \1/p' |
    while read -r first last; do seq "$first" "$last"; done
}
# Sets FAT entry CLUSTER to VALUE in every copy of the FAT.
fat_set() {
  python3 - fat.img "$1" "$2" <<'PY'
import struct, sys
path, cluster, value = sys.argv[1], int(sys.argv[2]), int(sys.argv[3], 0)
with open(path, 'r+b') as f:
    boot = f.read(512)
    sector, reserved, fats = struct.unpack_from('<H', boot, 11)[0], struct.unpack_from('<H', boot, 14)[0], boot[16]
    size = struct.unpack_from('<H', boot, 22)[0] or struct.unpack_from('<I', boot, 36)[0]
    kind = boot[54:59] if boot[54:57] == b'FAT' else boot[82:87]
    for copy in range(fats):
        fat = (reserved + copy * size) * sector
        if kind == b'FAT12':
            at = fat + cluster * 3 // 2
            f.seek(at); pair = struct.unpack('<H', f.read(2))[0]
            pair = (pair & 0x000F) | (value << 4) if cluster % 2 else (pair & 0xF000) | value
            f.seek(at); f.write(struct.pack('<H', pair))
        elif kind == b'FAT16':
            f.seek(fat + cluster * 2); f.write(struct.pack('<H', value))
        else:
            f.seek(fat + cluster * 4); f.write(struct.pack('<I', value))
PY
}
# Marks the FAT's boot sector as Linux does while it is mounted.
fat_boot_dirty() {
  local at=37
  [ "$bits" = 32 ] && at=65
  printf '\x01' | dd of=fat.img bs=1 seek="$at" conv=notrunc status=none
}
# Frees COUNT blocks of an ext file, from its block number SKIP on.
ext_free() {
  local first
  first=$(debugfs -R "blocks $1" ext.img 2>/dev/null | tr ' ' '\n' | sed -n "$(($2 + 1))p")
  debugfs -w -R "freeb $first $3" ext.img 2>/dev/null
}

eval "$edit"

truncate -s 66M disk.img
sfdisk -q disk.img <<TABLE
label: gpt
start=2048, size=81920, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B, name=boot
start=83968, size=49152, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4, name=rootfs
TABLE
dd if=fat.img of=disk.img bs=1M seek=1 conv=notrunc,sparse status=none
dd if=ext.img of=disk.img bs=1M seek=41 conv=notrunc,sparse status=none
rm -f fat.img ext.img
