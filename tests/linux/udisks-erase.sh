#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The disk tool's desktop-user path against the real udisks2: in a private
# mount namespace, udev, a system bus of its own, polkitd with a rule that
# grants udisks2's actions to `nobody`, and udisksd; then, as `nobody`, the
# test-only disk tool (the real actions, a loop device counted as a stick)
# unmounts and erases the loop device through udisksd. What can be checked
# here is the partition table udisks2 writes: this machine's kernel neither
# makes a loop device's new partition appear after the table is rewritten nor
# has a FAT driver, so udisks2 can't format and mount the partition (a real
# stick on a desktop gets both). Where the partition does appear, its FAT32
# volume is checked too.
#   udisks-erase.sh TEST_HELPERS
# Exit 77 (skipped) when not root or a daemon is missing.
set -euo pipefail

helpers=$(realpath "$1")
source "$(dirname "$0")/private-system.sh"
enter_private_system "$0" quorvel-udisks \
  /usr/lib/polkit-1/polkitd /usr/libexec/udisks2/udisksd /lib/systemd/systemd-udevd /usr/bin/dbus-daemon -- "$@"

truncate -s 64M "$work/stick.img"
loop=$(losetup --find --show --partscan "$work/stick.img")
name=$(basename "$loop")
identifier=disk$(cat "/sys/block/$name/diskseq")

start_system_bus "$work"
start_polkitd "$work"
start_udisks "$work"
for _ in $(seq 50); do
  udisksctl info -b "$loop" > /dev/null 2>&1 && break
  sleep 0.1
done
grant_to_nobody org.freedesktop.udisks2.modify-device org.freedesktop.udisks2.

as_nobody() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" "$helpers/stick_diskutil" "$name" "$@"
}

unmounted=$(as_nobody unmountDisk "$identifier" 2>&1) || { echo "$unmounted"; exit 1; }
grep -q "Unmount of all volumes on $identifier was successful" <<< "$unmounted" || { echo "$unmounted"; exit 1; }

erased=$(as_nobody eraseDisk FAT32 QUORVELTEST MBRFormat "$identifier" 2>&1) && status=0 || status=$?
udevadm settle
table=$(sfdisk --json "$loop")
grep -q '"label": "dos"' <<< "$table" || { echo "$erased"; echo "$table"; cat "$work/udisksd.log"; exit 1; }
grep -q '"start": 2048' <<< "$table" && grep -q '"type": "c"' <<< "$table" || { echo "$table"; exit 1; }
grep -q "Creating the partition map" <<< "$erased" || { echo "$erased"; exit 1; }
if [[ -e "${loop}p1" ]]; then
  [[ $(fatlabel "${loop}p1" | tr -d ' ') == QUORVELTEST ]] || { echo "no FAT32 volume QUORVELTEST:"; echo "$erased"; exit 1; }
  fsck.fat -n "${loop}p1" > /dev/null
  echo "unmounted, partitioned and formatted through udisksd as nobody (mount: status $status)"
else
  [[ $status -ne 0 ]] || { echo "an erase without its partition reported success:"; echo "$erased"; exit 1; }
  echo "unmounted and partitioned through udisksd as nobody; the kernel showed no partition to format"
fi

# A live stick that keeps files: the FAT32 partition of the EFI system type,
# marked to start, and the ext4 one labelled for casper beside it.
umount_all() { { grep -F " ${loop}p" /proc/self/mountinfo || true; } | cut -d' ' -f5 | while read -r point; do umount -l "$point"; done; }
umount_all
live=$(as_nobody partitionDisk "$identifier" MBR FAT32 LIVE 41943040B ext4 casper-rw 16777216B 2>&1) && status=0 || status=$?
udevadm settle
table=$(sfdisk --json "$loop")
grep -q '"label": "dos"' <<< "$table" && grep -q '"type": "ef"' <<< "$table" || { echo "$live"; echo "$table"; cat "$work/udisksd.log"; exit 1; }
if [[ -e "${loop}p2" ]]; then
  grep -q '"type": "83"' <<< "$table" && grep -q '"bootable": true' <<< "$table" || { echo "$table"; exit 1; }
  [[ $(blkid -p -o value -s LABEL "${loop}p2") == casper-rw ]] || { echo "no ext4 volume casper-rw:"; echo "$live"; exit 1; }
  umount_all
  e2fsck -fn "${loop}p2" > /dev/null
  echo "a live stick's two partitions made through udisksd as nobody (mount: status $status)"
else
  [[ $status -ne 0 ]] || { echo "a live layout without its partitions reported success:"; echo "$live"; exit 1; }
  echo "a live stick's table made through udisksd as nobody; the kernel showed no partition to format"
fi

# A written stick made a normal one again: a GPT with its backup at the end
# (as a hybrid image leaves) gives way to one exFAT partition over the disk.
umount_all
printf 'label: gpt\nsize=16MiB, type=L\n' | sfdisk --quiet "$loop"
udevadm settle
restored=$(as_nobody eraseDisk ExFAT "USB STICK" MBRFormat "$identifier" 2>&1) && status=0 || status=$?
udevadm settle
table=$(sfdisk --json "$loop")
grep -q '"label": "dos"' <<< "$table" && grep -q '"type": "7"' <<< "$table" || { echo "$restored"; echo "$table"; exit 1; }
wipefs --no-act "$loop" | grep -q gpt && { echo "a GPT signature is left:"; wipefs --no-act "$loop"; exit 1; }
[[ -z $(tail -c 512 "$loop" | tr -d '\0') ]] || { echo "the backup GPT header is still in the last sector"; exit 1; }
if [[ -e "${loop}p1" ]]; then
  [[ $(blkid -p -o value -s TYPE "${loop}p1") == exfat ]] || { echo "no exFAT volume:"; echo "$restored"; exit 1; }
  [[ $(blkid -p -o value -s LABEL "${loop}p1") == "USB STICK" ]] || { echo "$restored"; exit 1; }
  umount_all
  fsck.exfat -n "${loop}p1" > /dev/null
  echo "restored to one exFAT volume through udisksd as nobody (mount: status $status)"
else
  [[ $status -ne 0 ]] || { echo "a restore without its partition reported success:"; echo "$restored"; exit 1; }
  echo "restored through udisksd as nobody up to the table; the kernel showed no partition to format"
fi
