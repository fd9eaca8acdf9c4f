# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests that need the system's own daemons, started privately
# inside the test's mount namespace (the caller has entered one): a system
# bus at the usual socket, polkitd, rules that grant actions to a test user,
# and udev with udisks2. Everything started is stopped by `stop_private_system`.

private_pids=()
loop=

# The start every such test shares: skipped (exit 77) unless root with each
# of `programs`; then the calling script runs again in a mount namespace of
# its own, where it gets a world-readable folder `work`, removed at the end
# with the loop device `loop` (when set) and every daemon started.
#   enter_private_system SCRIPT PREFIX PROGRAM… -- ARGUMENT…
enter_private_system() {
  local script=$1 prefix=$2
  shift 2
  [[ $(id -u) -eq 0 ]] || { echo "needs root"; exit 77; }
  while [[ $1 != -- ]]; do
    [[ -x $1 ]] || { echo "missing $1"; exit 77; }
    shift
  done
  shift
  if [[ -z ${QUORVEL_PRIVATE_MOUNTS:-} ]]; then
    exec unshare --mount --propagation private env QUORVEL_PRIVATE_MOUNTS=1 "$script" "$@"
  fi
  work=$(mktemp -d "/tmp/$prefix-XXXXXX")
  chmod 755 "$work"
  trap stop_private_system EXIT
}

stop_private_system() {
  for pid in "${private_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ -n ${private_udevd:-} ]]; then udevadm control --exit 2>/dev/null || true; fi
  if [[ -n $loop ]]; then losetup -d "$loop" 2>/dev/null || true; fi
  rm -rf "$work"
}

# The system bus at its usual place: pkexec, being setuid, ignores
# DBUS_SYSTEM_BUS_ADDRESS and only ever dials the standard socket.
start_system_bus() {
  local folder=$1
  mkdir -p /run/dbus
  mount -t tmpfs tmpfs /run/dbus
  cat > "$folder/bus.conf" <<'CONFIG'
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
CONFIG
  private_pids+=("$(dbus-daemon --config-file="$folder/bus.conf" --fork --print-pid)")
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket
}

# polkitd with the system's actions and, when given, Quorvel's policy (its
# authopen at `authopen`); no rules until `grant_to_nobody`.
start_polkitd() {
  local folder=$1 policy=${2:-} authopen=${3:-}
  mkdir "$folder/actions"
  cp /usr/share/polkit-1/actions/* "$folder/actions/"
  [[ -n $policy ]] && sed "s|@QUORVEL_AUTHOPEN_PATH@|$authopen|" "$policy" > "$folder/actions/org.quorvel.Quorvel.policy"
  mount --bind "$folder/actions" /usr/share/polkit-1/actions
  mount -t tmpfs tmpfs /etc/polkit-1/rules.d
  /usr/lib/polkit-1/polkitd --no-debug > "$folder/polkitd.log" 2>&1 &
  private_pids+=($!)
  for _ in $(seq 50); do
    pkaction > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "polkitd didn't start"; cat "$folder/polkitd.log"; return 1
}

# A rule granting every action whose id starts with one of the prefixes to
# `nobody`, and the wait until polkitd has read it (checked on `probe`).
grant_to_nobody() {
  local probe=$1; shift
  local tests=()
  for prefix in "$@"; do tests+=("action.id.indexOf(\"$prefix\") == 0"); done
  local condition
  condition=$(IFS='|'; echo "${tests[*]}" | sed 's/|/ || /g')
  cat > /etc/polkit-1/rules.d/50-quorvel-test.rules <<RULE
polkit.addRule(function(action, subject) {
  if (($condition) && subject.user == "nobody") return polkit.Result.YES;
});
RULE
  for _ in $(seq 50); do  # polkitd reloads its rules when the folder changes
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
      sh -c "exec pkcheck --action-id $probe --process \$\$" > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the rule for nobody didn't take"; return 1
}

# udev (so that udisks2 sees block devices) and udisksd.
start_udisks() {
  local folder=$1
  mkdir -p /run/udev
  mount -t tmpfs tmpfs /run/udev
  /lib/systemd/systemd-udevd --daemon
  private_udevd=1
  udevadm trigger --subsystem-match=block --action=add
  udevadm settle
  /usr/libexec/udisks2/udisksd --no-debug > "$folder/udisksd.log" 2>&1 &
  private_pids+=($!)
  for _ in $(seq 50); do
    udisksctl status > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "udisksd didn't start"; cat "$folder/udisksd.log"; return 1
}
