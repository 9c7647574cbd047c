#!/usr/bin/env bash
# Runs walk.py against the program as a screen reader sees it: a virtual X server, a D-Bus
# session of its own (the accessibility bus starts on it when asked for) and a portable
# folder that is thrown away afterwards.
#   run.sh PROGRAM [walk.py arguments...]
# Exits 77 (a skip, for CTest) when a piece is missing, and says so; under CI (CI set) a
# missing piece is a failure instead, since CI installs them all.
set -euo pipefail

program=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)

# Debian's own Python: that is where python3-pyatspi goes.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v dbus-run-session >/dev/null || missing+=(dbus-bin)
command -v dbus-launch >/dev/null || missing+=(dbus-x11)
[ -x /usr/libexec/at-spi-bus-launcher ] || missing+=(at-spi2-core)
"$python" -c 'import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
command -v sqlite3 >/dev/null || missing+=(sqlite3)
if ((${#missing[@]})); then
    echo "ACCESSIBILITY TEST NOT RUN: missing ${missing[*]} (tools/dev.sh installs them)" >&2
    if [ -n "${CI:-}" ] && [ "${CI}" != false ]; then
        exit 1
    fi
    exit 77
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# A portable copy: the program keeps its files beside itself.
mkdir "$work/app"
cp "$program" "$work/app/vantrelic"

# A display of its own, away from the low numbers other sessions and tools take.
display=
for _ in $(seq 20); do
    n=$((200 + RANDOM % 3000))
    [ -e "/tmp/.X$n-lock" ] && continue
    # -noreset: a client leaving (the accessibility daemons come and go) must not reset the
    # server under the program while it connects.
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -S "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -S "/tmp/.X11-unix/X$n" ]; then
        display=":$n"
        break
    fi
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
done
[ -n "$display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }

export DISPLAY=$display
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
export NO_AT_BRIDGE=0
# In the sanitizer build: the X keyboard library hands strndup a name that is not terminated
# within its buffer, which the strict string checks take for an overflow in our program. The
# check stays on for every other test; here only the X libraries' calls differ.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- "$python" "$here/walk.py" "$work/app/vantrelic" "$@"
