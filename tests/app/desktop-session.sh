#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the window's desktop-session test (WriteFlowTest desktopSession)
# inside a private X server and session bus with Debian's notification
# server and a dbus-monitor, and a private system bus with a logind stand-in.
#   desktop-session.sh WRITEFLOWTEST
# Exit 77 (skipped) when one of those programs is missing.
set -euo pipefail
test_program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
notifier=/usr/lib/notification-daemon/notification-daemon
for program in xvfb-run dbus-run-session dbus-daemon dbus-monitor dbus-send "$notifier"; do
  command -v "$program" > /dev/null || { echo "missing $program"; exit 77; }
done
/usr/bin/python3 -c 'import dbus, gi' 2> /dev/null || { echo "missing python3-dbus"; exit 77; }
if [[ -z ${QUORVEL_IN_SESSION:-} ]]; then
  exec env QUORVEL_IN_SESSION=1 xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; [[ -f $work/system.pid ]] && kill "$(cat "$work/system.pid")" 2>/dev/null; rm -rf "$work"' EXIT
cat > "$work/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/system.conf" --fork --print-pid > "$work/system.pid"
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/system_bus

/usr/bin/python3 "$here/logind-standin.py" "$work/inhibitions" & pids+=($!)
"$notifier" & pids+=($!)
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications'" \
  "type='signal',interface='com.canonical.Unity.LauncherEntry'" > "$work/monitor.log" 2>&1 & pids+=($!)
for _ in $(seq 100); do
  grep -q ready "$work/inhibitions" 2>/dev/null &&
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.freedesktop.Notifications 2>/dev/null | grep -q true && break
  sleep 0.1
done
QUORVEL_DESKTOP_WORK=$work QT_QPA_PLATFORM=offscreen "$test_program" desktopSession
