#!/usr/bin/env bash
# Builds the Debian package and checks it without installing it: lintian finds no error and
# no warning; unpacked into a scratch root, /usr/bin/vantrelic starts with a fresh HOME,
# begins with the starter catalogue in the user's data folder without the first-start
# warning, and writes nothing into the installed tree; the desktop entry and the metainfo pass
# their validators; changelog, metainfo and manual pages carry the project's version. A
# portable install is started too: it keeps its files beside itself and starts with the
# warning and an empty catalogue, as it always has.
set -euo pipefail

# Lintian tags this package overrides on purpose, each with its reason. None so far; add a
# tag here only with a line saying why it cannot be mended instead.
lintian_overrides=()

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

entries() {
    sqlite3 -readonly "$1" "SELECT (SELECT count(*) FROM Games) + (SELECT count(*) FROM OS)"
}

# Starts a program offscreen with a home of its own, waits until its main window has loaded
# (it counts the run in Options.ini), then ends it. The first start in the given folder shows
# the warning of a missing catalogue or not, as expected ("warning" or "no warning").
first_start() {
    local program=$1 home=$2 folder=$3 expected=$4
    mkdir -p "$home"
    env -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen VANTRELIC_UNATTENDED=1 \
        "$program" 2>"$scratch/stderr" &
    pid=$!
    for _ in $(seq 300); do
        grep -qs RunCount "$folder/Options.ini" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null || { cat "$scratch/stderr" >&2; fail "$program ended at start-up"; }
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    grep -qs RunCount "$folder/Options.ini" || fail "$program did not load its main window"
    local warned="no warning"
    grep -q "Главний файл программы не найден!" "$scratch/stderr" && warned=warning
    [ "$warned" = "$expected" ] ||
        { cat "$scratch/stderr" >&2; fail "$warned from $program's first start"; }
    [ "$(tables "$folder/Vantrelic.dat")" = 9 ] || fail "no catalogue in $folder"
}

# The version of the project, as the package carries it.
version=$(dpkg-deb -f "$deb" Version)
grep -q "^vantrelic ($version) " <(zcat "$here/build/doc/changelog.gz" | head -n 1) ||
    fail "the changelog's first entry is not version $version"
grep -q "<release version=\"$version\"" "$here/data/org.example.vantrelic.metainfo.xml" ||
    fail "the metainfo has no release $version"

# Debian's policy checks: any error or warning fails; the overrides above are shown, not hidden.
suppress=$(IFS=,; echo "${lintian_overrides[*]}")
rc=0
lintian --display-info ${suppress:+--suppress-tags "$suppress"} "$deb" >"$scratch/lintian" 2>&1 ||
    rc=$?
cat "$scratch/lintian" >&2
# 1 is lintian's answer when it found errors; anything higher means it could not check.
[ "$rc" -le 1 ] || fail "lintian could not check the package ($rc)"
if grep -E '^[EW]: ' "$scratch/lintian" >/dev/null; then
    fail "lintian reports errors or warnings"
fi

dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "dependencies not declared"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
(cd "$root" && find . | sort) >"$scratch/tree.before"
data="$scratch/home/.local/share/Vantrelic"
first_start "$root/usr/bin/vantrelic" "$scratch/home" "$data" "no warning"
(cd "$root" && find . | sort) >"$scratch/tree.after"
sample="$root/usr/share/vantrelic/Language.ini"
if [ -f "$sample" ]; then
    cmp "$sample" "$data/Language.ini" ||
        fail "the sample Language.ini was not copied into the data folder"
fi
starter="$root/usr/share/vantrelic/Vantrelic.dat"
[ "$(entries "$starter")" -gt 0 ] || fail "the starter catalogue is empty"
[ "$(entries "$data/Vantrelic.dat")" = "$(entries "$starter")" ] ||
    fail "the first start did not begin with the starter catalogue"
for page in vantrelic vantrelic-publish; do
    grep -q "^\.TH .*\"Vantrelic $version\"" <(zcat "$root/usr/share/man/man1/$page.1.gz") ||
        fail "no manual page for $page $version"
done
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
[ ! -e "$scratch/portable/Vantrelic.dat" ] || fail "the portable folder ships a catalogue"
first_start "$scratch/portable/vantrelic" "$scratch/home2" "$scratch/portable" warning
[ "$(entries "$scratch/portable/Vantrelic.dat")" = 0 ] || fail "the portable catalogue is not empty"
[ ! -e "$scratch/home2/.local/share/Vantrelic" ] || fail "the portable folder used the data folder"

echo "package check passed: $(basename "$deb")"
