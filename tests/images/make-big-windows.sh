#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a Windows-like UDF image whose sources/install.wim is just over
# 4 GiB (three distinct 1400 MiB files, stored uncompressed), for the
# splitting test and benchmark. The data is mostly zeros, so the WIM and the
# image are kept sparse on disk.
# With LOADER, its efi/boot/bootx64.efi is LOADER and a small boot.wim lies
# beside install.wim (for the tests that boot the stick). With FILE_SIZE the
# three files are that big instead (truncate's sizes: 14M), for a writer told
# to split smaller parts.
# Usage: make-big-windows.sh DIRECTORY [LOADER [FILE_SIZE]]  → DIRECTORY/big-windows.iso, DIRECTORY/install.wim
set -euo pipefail

out=$1
loader=${2:-}
file_size=${3:-1400M}
mkdir -p "$out/payload" "$out/tree/sources"
for part in 1 2 3; do
  truncate -s "$file_size" "$out/payload/disk$part.vhd"
  printf 'distinct part %s' "$part" | dd of="$out/payload/disk$part.vhd" conv=notrunc status=none
done
wimlib-imagex capture "$out/payload" "$out/install.wim" "Windows 11 Pro" --compress=none >/dev/null
rm -rf "$out/payload"
fallocate --dig-holes "$out/install.wim"
cp --sparse=always "$out/install.wim" "$out/tree/sources/install.wim"
printf 'MZ setup\n' > "$out/tree/setup.exe"
if [[ -n $loader ]]; then
  mkdir -p "$out/tree/efi/boot" "$out/pe"
  cp "$loader" "$out/tree/efi/boot/bootx64.efi"
  printf 'Windows PE\n' > "$out/pe/winpe.txt"
  wimlib-imagex capture "$out/pe" "$out/tree/sources/boot.wim" "Microsoft Windows Setup" >/dev/null
  rm -rf "$out/pe"
fi
genisoimage -quiet -udf -allow-limited-size -allow-lowercase -relaxed-filenames \
  -o "$out/big-windows.iso" "$out/tree" 2>/dev/null
rm -rf "$out/tree"
fallocate --dig-holes "$out/big-windows.iso"
