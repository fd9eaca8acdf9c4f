#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A disk image as publishers of board and embedded images make them: GPT, a
# FAT boot partition of 32 MiB and an ext4 root filling the rest, 30 % of
# it files, made on sparse files so that what mkfs never wrote stays a hole
# (mke2fs then leaves the inode tables unwritten), and its block map.
# Usage: make-sparse-image.sh DIRECTORY MEBIBYTES [EXT4 FEATURES]
# Leaves DIRECTORY/disk.img, disk.img.bmap, and the trees it holds: boot/, root/.
set -euo pipefail

out=$1
size=$2
features=${3:-}
cd "$out"
rm -rf boot root disk.img disk.img.bmap fat.img ext.img
mkdir -p boot root/data root/etc
head -c 3M /dev/urandom > boot/kernel.img
printf 'console=serial0 root=LABEL=rootfs\n' > boot/cmdline.txt
root_mib=$((size - 34))
files=$((root_mib * 30 / 100 / 4))
for i in $(seq 1 "$files"); do head -c 4M /dev/urandom > "root/data/file$i"; done
printf 'rootfs\n' > root/etc/hostname

truncate -s "${size}M" disk.img
sfdisk -q disk.img <<TABLE
label: gpt
start=2048, size=65536, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B, name=boot
start=67584, size=$((root_mib * 2048)), type=0FC63DAF-8483-4772-8E79-3D69D8477DE4, name=rootfs
TABLE
mkfs.fat -C -n BOOT fat.img 32768 >/dev/null
mcopy -i fat.img boot/kernel.img boot/cmdline.txt ::/
truncate -s "${root_mib}M" ext.img
# shellcheck disable=SC2086
mkfs.ext4 -q -F -L rootfs -E lazy_itable_init=1 ${features:+-O $features} -d root ext.img
dd if=fat.img of=disk.img bs=1M seek=1 conv=notrunc,sparse status=none
dd if=ext.img of=disk.img bs=1M seek=33 conv=notrunc,sparse status=none
rm -f fat.img ext.img
bmaptool -q create -o disk.img.bmap disk.img
