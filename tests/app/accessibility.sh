#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts Quorvel in a private X server and session bus with the AT-SPI
# registry, then checks what a screen reader sees (accessibility.py).
#   accessibility.sh QUORVEL
# Exit 77 (skipped) when Xvfb, the AT-SPI bus or pyatspi is missing.
set -euo pipefail
quorvel=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
for program in xvfb-run dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$program" > /dev/null || { echo "missing $program"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2> /dev/null || { echo "missing pyatspi"; exit 77; }
if [[ -z ${QUORVEL_IN_SESSION:-} ]]; then
  exec env QUORVEL_IN_SESSION=1 xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- "$0" "$@"
fi
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
sleep 0.5
# The chooser fetches Raspberry Pi's list when it opens: through a proxy
# that isn't there, so nothing leaves this machine.
https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy= "$quorvel" &
app=$!
trap 'kill $app $launcher 2>/dev/null || true; rm -rf "$runtime"' EXIT
/usr/bin/python3 "$here/accessibility.py"
