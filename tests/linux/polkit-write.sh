#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A desktop user's raw write through the real polkit: in a private mount
# namespace, a system bus of its own, the real polkitd with Quorvel's policy,
# and quorvel-cli run as the unprivileged user `nobody`, which asks the real
# pkcheck for consent and starts the authopen stand-in through the real pkexec.
# First without any rule (no agent either): the write is refused with the
# sentence for that case and the stick is untouched. Then with a rule that
# grants Quorvel's actions to `nobody`: the stick is written and checked,
# while another user holds all it can of the stick's.
#   polkit-write.sh STAGE_LIBEXEC TEST_HELPERS POLICY_TEMPLATE
# Exit 77 (skipped) when not root or a piece of polkit is missing.
set -euo pipefail

stage=$(realpath "$1") helpers=$(realpath "$2") policy=$(realpath "$3")
bin=$(realpath "$stage/../../bin")
source "$(dirname "$0")/private-system.sh"
enter_private_system "$0" quorvel-polkit \
  /usr/lib/polkit-1/polkitd /usr/bin/pkexec /usr/bin/pkcheck /usr/bin/dbus-daemon -- "$@"

start_system_bus "$work"
# pkexec matches authopen by the path in Quorvel's policy.
start_polkitd "$work" "$policy" "$work/authopen"
pkaction --action-id org.quorvel.Quorvel.write-disk --verbose | grep -q "Write a USB stick"

# A stick: a loop device that only the test-only tools count as one.
truncate -s 32M "$work/stick.img"
loop=$(losetup --find --show "$work/stick.img")
name=$(basename "$loop")
identifier=disk$(cat "/sys/block/$name/diskseq")
printf '#!/bin/sh\nexec %q %q "$@"\n' "$helpers/stick_diskutil" "$name" > "$work/diskutil"
printf '#!/bin/sh\nexec %q %q "$@"\n' "$helpers/stick_authopen" "$name" > "$work/authopen"
chmod 755 "$work/diskutil" "$work/authopen"
head -c 5242980 /dev/urandom > "$work/image.iso"
chmod 644 "$work/image.iso"
mkdir -m 700 "$work/home"
chown nobody:nogroup "$work/home"

write_as_nobody() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
    env HOME="$work/home" SHELL=/bin/sh DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" \
    "$bin/quorvel-cli" --disk-tool "$work/diskutil" --authopen "$work/authopen" write --yes --json "$work/image.iso" "$identifier"
}

# No polkit to reach at all (pkcheck ends with 126): said in words.
if refused=$(DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent write_as_nobody 2>&1); then
  echo "written without polkit:"; echo "$refused"; exit 1
fi
grep -q "polkit isn't running on this computer" <<< "$refused" || { echo "unexpected refusal:"; echo "$refused"; exit 1; }

# No rule and no agent: nobody can be asked.
if refused=$(write_as_nobody 2>&1); then
  echo "written without consent:"; echo "$refused"; exit 1
fi
grep -q "no authentication agent is running" <<< "$refused" || { echo "unexpected refusal:"; echo "$refused"; cat "$work/home/.local/state/Quorvel/Quorvel.log" "$work/polkitd.log"; exit 1; }
cmp -s -n 5242980 "$work/image.iso" "$loop" && { echo "the stick was written"; exit 1; }
grep -q '] pkcheck 2: ' "$work/home/.local/state/Quorvel/Quorvel.log" || { cat "$work/home/.local/state/Quorvel/Quorvel.log"; exit 1; }

# A rule grants both actions to nobody: pkcheck, then pkexec, consent.
# Meanwhile another user holds a lock on the stick's folder in sysfs: no
# claim of Quorvel's.
grant_to_nobody org.quorvel.Quorvel.write-disk org.quorvel.Quorvel.
mkfifo "$work/squatter"
# It says its own process once it holds the lock, so the cleanup ends the
# sleep itself and nothing outlives the test holding its output.
setpriv --reuid=daemon --regid=daemon --clear-groups \
  flock -n -x -o "/sys/class/block/$name" sh -c 'echo $$; exec sleep 120' > "$work/squatter" 2>/dev/null < /dev/null &
private_pids+=($!)
read -r squatted < "$work/squatter"
[[ $squatted =~ ^[0-9]+$ ]] || { echo "the other user didn't get the lock"; exit 1; }
private_pids+=("$squatted")
written=$(write_as_nobody 2>&1) || { echo "$written"; cat "$work/polkitd.log"; exit 1; }
tail -n 1 <<< "$written" | grep -q '"event":"finished"' || { echo "$written"; exit 1; }
cmp -n 5242980 "$work/image.iso" "$loop"
echo "written through pkcheck and pkexec as nobody"
