#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a file manager offers Quorvel for, with the desktop entry and Quorvel's
# MIME package installed beside the system's types in a private data folder:
# disk and ISO images, compressed or not, by name; never a plain archive.
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/mime/packages" "$work/data/applications" "$work/files"
cp /usr/share/mime/packages/freedesktop.org.xml "$work/data/mime/packages/"
cp "$source/packaging/org.quorvel.Quorvel.mime.xml" "$work/data/mime/packages/org.quorvel.Quorvel.xml"
cp "$source/packaging/org.quorvel.Quorvel.desktop" "$work/data/applications/"
update-mime-database "$work/data/mime" >/dev/null 2>&1
update-desktop-database "$work/data/applications" 2>/dev/null
# GIO lists only applications whose program it finds: a stand-in on PATH.
mkdir -p "$work/bin" && printf '#!/bin/sh\n' > "$work/bin/quorvel" && chmod +x "$work/bin/quorvel"
export XDG_DATA_HOME=$work/data XDG_DATA_DIRS=$work/data XDG_CONFIG_HOME=$work/config PATH=$work/bin:$PATH

cd "$work/files"
head -c 70000 /dev/urandom > disk.img
printf 'CD001' | dd of=disk.img bs=1 seek=32769 conv=notrunc status=none
cp disk.img installer.iso
for name in disk.img.gz disk.wic.gz backup.tar.gz; do gzip -c disk.img > "$name"; done
for name in disk.img.xz disk.raw.xz notes.txt.xz; do xz -0 -c disk.img > "$name"; done
bzip2 -c disk.img > disk.img.bz2
zstd -q -c disk.img > disk.img.zst
zstd -q -c disk.img > logs.zst
cp disk.img inner.img && zip -q disk.img.zip inner.img && zip -q photos.zip inner.img

failed=0
offered() {  # FILE: whether the type found for it lists Quorvel
  local type
  type=$(gio info -a standard::content-type "$1" | sed -n 's/.*standard::content-type: //p')
  # Read whole first: grep -q would leave gio writing into a closed pipe.
  local handlers
  handlers=$(gio mime "$type" 2>/dev/null || true)
  if [[ $handlers == *org.quorvel.Quorvel.desktop* ]]; then echo "yes $type"; else echo "no $type"; fi
}
expect() {  # yes|no FILE
  local said
  said=$(offered "$2")
  if [[ ${said%% *} != "$1" ]]; then echo "$2: offered ${said%% *} (type ${said#* }), expected $1"; failed=1; fi
}
for file in disk.img installer.iso disk.img.gz disk.wic.gz disk.img.xz disk.raw.xz disk.img.bz2 disk.img.zst disk.img.zip; do
  expect yes "$file"
done
for file in backup.tar.gz notes.txt.xz logs.zst photos.zip; do
  expect no "$file"
done
exit $failed
