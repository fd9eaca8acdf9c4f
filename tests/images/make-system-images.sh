#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Disk images laid out as their publishers ship them, for reading which
# system they start and how it takes a set-up: a FAT boot volume made by
# mkfs.fat and mtools, an ext4 root by mke2fs -d, in a table by sfdisk.
#   ubuntu-pi.img         MBR; "system-boot" with cmdline.txt; Ubuntu, cloud-init 24.1.3,
#                         its NoCloud told to read the volume labelled system-boot
#   raspios-firstrun.img  MBR; "bootfs" with cmdline.txt; Raspbian (os-release a link
#                         into /usr/lib), raspberrypi-sys-mods' firstboot, no cloud-init
#   debian-cloud.img      GPT; an unlabelled ESP; Debian 12, cloud-init 22.4.2
#   no-system.img         GPT; an ESP and an ext4 volume without os-release
# Usage: make-system-images.sh DIRECTORY
set -euo pipefail
out=$1
cd "$out"
rm -rf roots boot ./*.img boot.fat
mkdir -p roots boot

status() {  # PACKAGE VERSION…: dpkg's status with those packages installed
  while (($#)); do
    printf 'Package: %s\nStatus: install ok installed\nPriority: optional\nVersion: %s\nDescription: a package\n more\n\n' "$1" "$2"
    shift 2
  done
}

disk() {  # IMAGE dos|gpt LABEL ROOT [BOOT FILES…]
  local image=$1 table=$2 label=$3 root=$4
  shift 4
  truncate -s 48M "$image"
  if [[ $table == dos ]]; then
    printf 'label: dos\nstart=2048, size=32768, type=c\nstart=34816, type=83\n' | sfdisk -q "$image"
  else
    printf 'label: gpt\nstart=2048, size=32768, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B\nstart=34816, size=61440, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4\n' |
      sfdisk -q "$image"
  fi
  rm -f boot.fat
  mkfs.fat -C ${label:+-n "$label"} boot.fat 16384 > /dev/null 2>&1
  (($#)) && mcopy -s -i boot.fat "$@" ::/
  dd if=boot.fat of="$image" bs=512 seek=2048 conv=notrunc status=none
  mke2fs -q -F -t ext4 -d "$root" -E offset=$((34816 * 512)) "$image" 30M
}

printf 'console=serial0,115200 root=LABEL=writable rootwait\n' > boot/cmdline.txt
printf '[all]\narm_64bit=1\n' > boot/config.txt
mkdir -p boot/EFI/BOOT
printf 'loader' > boot/EFI/BOOT/BOOTX64.EFI

# Ubuntu's preinstalled server image for the Raspberry Pi.
r=roots/ubuntu
mkdir -p $r/etc/cloud/cloud.cfg.d $r/var/lib/dpkg
printf 'PRETTY_NAME="Ubuntu 24.04.1 LTS"\nNAME="Ubuntu"\nID=ubuntu\nID_LIKE=debian\n' > $r/etc/os-release
status base-files 13ubuntu10 cloud-init 24.1.3-0ubuntu3~24.04.1 > $r/var/lib/dpkg/status
printf '# configure cloud-init for NoCloud\ndatasource_list: [ NoCloud, None ]\ndatasource:\n  NoCloud:\n    fs_label: system-boot\n' \
  > $r/etc/cloud/cloud.cfg.d/99-fake_cloud.cfg
printf 'users:\n  - default\n' > $r/etc/cloud/cloud.cfg
disk ubuntu-pi.img dos system-boot $r boot/cmdline.txt boot/config.txt

# Raspberry Pi OS from before cloud-init.
r=roots/raspios
mkdir -p $r/etc $r/usr/lib/raspberrypi-sys-mods $r/var/lib/dpkg
printf 'PRETTY_NAME="Raspbian GNU/Linux 12 (bookworm)"\nID=raspbian\nID_LIKE=debian\n' > $r/usr/lib/os-release
ln -s ../usr/lib/os-release $r/etc/os-release
printf '#!/bin/sh\n' > $r/usr/lib/raspberrypi-sys-mods/firstboot
status base-files 12.4+rpt1 raspberrypi-sys-mods 20240424 > $r/var/lib/dpkg/status
disk raspios-firstrun.img dos bootfs $r boot/cmdline.txt boot/config.txt

# Debian's generic cloud image, written raw.
r=roots/debian
mkdir -p $r/etc/cloud/cloud.cfg.d $r/var/lib/dpkg
printf 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"\nNAME="Debian GNU/Linux"\nVERSION_ID="12"\nID=debian\n' > $r/etc/os-release
status base-files 12.4+deb12u8 cloud-init 22.4.2-1+deb12u1 > $r/var/lib/dpkg/status
printf 'datasource_list: [ NoCloud, ConfigDrive, OpenStack, Ec2, None ]\n' > $r/etc/cloud/cloud.cfg
printf 'apt:\n  generate_mirrorlists: true\n' > $r/etc/cloud/cloud.cfg.d/01_debian_cloud.cfg
disk debian-cloud.img gpt "" $r boot/EFI

# A volume with files but no system.
r=roots/none
mkdir -p $r/data
printf 'just files\n' > $r/data/readme.txt
disk no-system.img gpt "" $r boot/EFI

rm -rf roots boot boot.fat
