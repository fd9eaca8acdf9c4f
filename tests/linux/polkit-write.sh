#!/usr/bin/env bash
# A desktop user's raw write through the real polkit: in a private mount
# namespace, a system bus of its own, the real polkitd with Quorvel's policy,
# and quorvel-write run as the unprivileged user `nobody`, which asks the real
# pkcheck for consent and starts the authopen stand-in through the real pkexec.
# First without any rule (no agent either): the write is refused with the
# sentence for that case and the stick is untouched. Then with a rule that
# grants Quorvel's actions to `nobody`: the stick is written and checked.
#   polkit-write.sh STAGE_LIBEXEC TEST_HELPERS POLICY_TEMPLATE
# Exit 77 (skipped) when not root or a piece of polkit is missing.
set -euo pipefail

stage=$(realpath "$1") helpers=$(realpath "$2") policy=$(realpath "$3")
[[ $(id -u) -eq 0 ]] || { echo "needs root"; exit 77; }
for program in /usr/lib/polkit-1/polkitd /usr/bin/pkexec /usr/bin/pkcheck /usr/bin/dbus-daemon; do
  [[ -x $program ]] || { echo "missing $program"; exit 77; }
done
if [[ -z ${QUORVEL_PRIVATE_MOUNTS:-} ]]; then
  exec unshare --mount --propagation private env QUORVEL_PRIVATE_MOUNTS=1 "$0" "$@"
fi

work=$(mktemp -d /tmp/quorvel-polkit-XXXXXX)
chmod 755 "$work"
pids=() loop=
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -n $loop ]] && losetup -d "$loop" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Quorvel's actions beside the system's; pkexec matches authopen by this path.
mkdir "$work/actions"
cp /usr/share/polkit-1/actions/* "$work/actions/"
sed "s|@QUORVEL_AUTHOPEN_PATH@|$work/authopen|" "$policy" > "$work/actions/org.quorvel.Quorvel.policy"
mount --bind "$work/actions" /usr/share/polkit-1/actions
mount -t tmpfs tmpfs /etc/polkit-1/rules.d

# The system bus at its usual place: pkexec, being setuid, ignores
# DBUS_SYSTEM_BUS_ADDRESS and only ever dials the standard socket.
mkdir -p /run/dbus
mount -t tmpfs tmpfs /run/dbus
cat > "$work/bus.conf" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <includedir>/usr/share/dbus-1/system.d</includedir>
</busconfig>
EOF
pids+=("$(dbus-daemon --config-file="$work/bus.conf" --fork --print-pid)")
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket
/usr/lib/polkit-1/polkitd --no-debug > "$work/polkitd.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  pkaction --action-id org.quorvel.Quorvel.write-disk > /dev/null 2>&1 && break
  sleep 0.1
done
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
    "$stage/quorvel-write" --disk-tool "$work/diskutil" --authopen "$work/authopen" --raw "$work/image.iso" "$identifier"
}

# No rule and no agent: nobody can be asked.
if refused=$(write_as_nobody 2>&1); then
  echo "written without consent:"; echo "$refused"; exit 1
fi
grep -q "no authentication agent is running" <<< "$refused" || { echo "unexpected refusal:"; echo "$refused"; cat "$work/home/.local/state/Quorvel/Quorvel.log" "$work/polkitd.log"; exit 1; }
cmp -s -n 5242980 "$work/image.iso" "$loop" && { echo "the stick was written"; exit 1; }
grep -q '] pkcheck 2: ' "$work/home/.local/state/Quorvel/Quorvel.log" || { cat "$work/home/.local/state/Quorvel/Quorvel.log"; exit 1; }

# A rule grants both actions to nobody: pkcheck, then pkexec, consent.
cat > /etc/polkit-1/rules.d/50-quorvel-test.rules <<'EOF'
polkit.addRule(function(action, subject) {
  if ((action.id == "org.quorvel.Quorvel.write-disk" || action.id == "org.quorvel.Quorvel.authopen") &&
      subject.user == "nobody")
    return polkit.Result.YES;
});
EOF
for _ in $(seq 50); do  # polkitd reloads its rules when the folder changes
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    sh -c 'exec pkcheck --action-id org.quorvel.Quorvel.write-disk --process $$' > /dev/null 2>&1 && break
  sleep 0.1
done
written=$(write_as_nobody 2>&1) || { echo "$written"; cat "$work/polkitd.log"; exit 1; }
tail -n 1 <<< "$written" | grep -qx '{"event":"finished"}' || { echo "$written"; exit 1; }
cmp -n 5242980 "$work/image.iso" "$loop"
echo "written through pkcheck and pkexec as nobody"
