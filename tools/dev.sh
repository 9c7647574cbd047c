#!/usr/bin/env bash
# Sets up a Debian 12 machine for Vantrelic, builds it, and runs the program or the tests.
#   tools/dev.sh run    install what is missing, build, start the program
#   tools/dev.sh test   install what is missing, build, run every test
#   tools/dev.sh bench  install what is missing, build, run the benchmark
#   tools/dev.sh package  install what is missing, build, make the Debian package
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
packages=(cmake ninja-build g++ pkg-config ccache qt6-base-dev qt6-multimedia-dev
          qt6-image-formats-plugins libgl-dev libsqlite3-dev sqlite3 libcurl4-openssl-dev
          libopenmpt-dev libcpp-httplib-dev python3 xvfb xauth
          qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core fonts-liberation2)
# Only for the package: dpkg-shlibdeps and file declare its dependencies, the other two
# validate its desktop entry and metainfo.
[ "${1:-run}" != package ] || packages+=(dpkg-dev file desktop-file-utils appstream)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"

case "${1:-run}" in
run)
    exec "$build/vantrelic"
    ;;
test)
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)"
    ;;
bench)
    exec "$build/bench/vantrelic_bench" "${@:2}"
    ;;
package)
    rm -f "$build"/package/vantrelic_*.deb
    (cd "$build" && cpack >/dev/null)
    ls "$build"/package/vantrelic_*.deb
    ;;
*)
    echo "usage: $0 run|test|bench|package" >&2
    exit 2
    ;;
esac
