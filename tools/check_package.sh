#!/usr/bin/env bash
# Builds the Debian package and checks it without installing it: unpacked into a scratch
# root, /usr/bin/vantrelic starts with a fresh HOME, keeps its catalogue in the user's data
# folder and writes nothing into the installed tree; the desktop entry and the metainfo pass
# their validators. A portable install is started too: it keeps its files beside itself.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/dev.sh" package >&2
deb=$(ls "$here"/build/package/vantrelic_*.deb)
scratch=$(mktemp -d)
pid=
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "package check: $*" >&2
    exit 1
}

# Read-only, so that asking never creates the file the program is about to look for.
tables() {
    [ -s "$1" ] && sqlite3 -readonly "$1" "SELECT count(*) FROM sqlite_master WHERE type='table'" \
        2>/dev/null || echo 0
}

# Starts a program offscreen with a home of its own, waits until its first start has made
# the catalogue in the given folder, then ends it.
first_start() {
    local program=$1 home=$2 folder=$3
    mkdir -p "$home"
    env -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen VANTRELIC_UNATTENDED=1 \
        "$program" 2>"$scratch/stderr" &
    pid=$!
    for _ in $(seq 300); do
        [ "$(tables "$folder/Vantrelic.dat")" = 9 ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null || { cat "$scratch/stderr" >&2; fail "$program ended at start-up"; }
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    grep -q "Главний файл программы не найден!" "$scratch/stderr" ||
        { cat "$scratch/stderr" >&2; fail "no first-start warning from $program"; }
    [ "$(tables "$folder/Vantrelic.dat")" = 9 ] || fail "no catalogue in $folder"
}

dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "dependencies not declared"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
(cd "$root" && find . | sort) >"$scratch/tree.before"
first_start "$root/usr/bin/vantrelic" "$scratch/home" "$scratch/home/.local/share/Vantrelic"
(cd "$root" && find . | sort) >"$scratch/tree.after"
sample="$root/usr/share/vantrelic/Language.ini"
if [ -f "$sample" ]; then
    cmp "$sample" "$scratch/home/.local/share/Vantrelic/Language.ini" ||
        fail "the sample Language.ini was not copied into the data folder"
fi
diff -u "$scratch/tree.before" "$scratch/tree.after" >&2 || fail "the program wrote into its installed tree"

desktop=$(ls "$root"/usr/share/applications/*.desktop)
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null ||
    appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 22 24 32 48 64 128 256; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    file "$png" | grep -q "PNG image data, $size x $size" || fail "no $size pixel icon"
done
[ -x "$root/usr/bin/$(sed -n 's/^Exec=//p' "$desktop")" ] || fail "the desktop entry starts no program"

# The update-server publisher comes with the program; without arguments it says how to use it.
publish="$root/usr/bin/vantrelic-publish"
[ -x "$publish" ] || fail "no vantrelic-publish"
rc=0
"$publish" >/dev/null 2>&1 || rc=$?
[ "$rc" = 2 ] || fail "vantrelic-publish without arguments ended with $rc, not 2"

cmake --install "$here/build" --prefix "$scratch/portable" >/dev/null
first_start "$scratch/portable/vantrelic" "$scratch/home2" "$scratch/portable"
[ ! -e "$scratch/home2/.local/share/Vantrelic" ] || fail "the portable folder used the data folder"

echo "package check passed: $(basename "$deb")"
