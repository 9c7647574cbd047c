#!/usr/bin/env bash
# Sets up a Debian 12 machine for Vantrelic, builds it, and runs the program or the tests.
#   tools/dev.sh run    install what is missing, build, start the program
#   tools/dev.sh test   install what is missing, build, run every test; then build again
#                       with AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/) and
#                       run every test there too
#   tools/dev.sh bench  install what is missing, build, run the benchmark
#   tools/dev.sh package  install what is missing, build, make the Debian package
#   tools/dev.sh fuzz [SECONDS]   run each fuzz target that long (default 60)
#   tools/dev.sh soak [MINUTES]   kill catalogue writers at random moments that long (default
#                                 10); VANTRELIC_CRASH_SEED replays a run
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
packages=(cmake ninja-build g++ pkg-config ccache qt6-base-dev qt6-multimedia-dev
          qt6-image-formats-plugins libgl-dev libsqlite3-dev sqlite3 libcurl4-openssl-dev
          libopenmpt-dev libstemmer-dev libcpp-httplib-dev python3 xvfb xauth
          qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core fonts-liberation2
          clang-14 libclang-rt-14-dev at-spi2-core dbus-x11 python3-pyatspi)
# Only for the package: dpkg-shlibdeps and file declare its dependencies, the next two
# validate its desktop entry and metainfo, lintian checks it against Debian's policy.
[ "${1:-run}" != package ] || packages+=(dpkg-dev file desktop-file-utils appstream lintian)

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

# The sanitizer build: clang, so that the same folder also holds the libFuzzer programs.
asan="$here/build-asan"
build_asan() {
    cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++-14 -DVANTRELIC_SANITIZE=ON -DVANTRELIC_FUZZ=ON >/dev/null
    cmake --build "$asan" --parallel "$(nproc)"
}

# Runs every fuzz target for the given seconds, starting from its seed corpus; what a run
# finds new is kept in build-asan/fuzz/<target>/, a crash as build-asan/fuzz/<target>-crash-*.
fuzz() {
    local seconds=$1 failed=0 target log
    mkdir -p "$asan/fuzz"
    for target in settings ansi wildcard picture update_list update_record catalogue_load; do
        mkdir -p "$asan/fuzz/$target"
        log="$asan/fuzz/$target.log"
        echo "fuzz_$target: ${seconds} s"
        # One allocation past the picture loader's limit (128 MB) counts as a crash. Leaks are
        # looked for after each input that allocated more than it freed; the final check at
        # exit is left to the corpus replays of the sanitizer suite, since LeakSanitizer's
        # tracer now and then crashes at exit (a signal in the tracer, not in our code).
        if ! ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}leak_check_at_exit=0" \
            "$asan/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
            -malloc_limit_mb=144 -print_final_stats=1 \
            -artifact_prefix="$asan/fuzz/$target-crash-" \
            "$asan/fuzz/$target" "$here/tests/fuzz/corpus/$target" >"$log" 2>&1; then
            tail -n 60 "$log"
            echo "fuzz_$target FAILED (log: $log)"
            failed=1
            continue
        fi
        { grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1
          grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" | tr -s ' \n' ' '
          echo; } || true
    done
    return "$failed"
}

case "${1:-run}" in
run)
    # The sample texts of the alternative language go beside the program, never over a
    # Language.ini that is already there.
    [ -e "$build/Language.ini" ] || cp "$here/data/Language.ini" "$build/Language.ini"
    # The starter catalogue likewise, only where no catalogue is (not even a dangling link).
    [ -e "$build/Vantrelic.dat" ] || [ -L "$build/Vantrelic.dat" ] ||
        cp -n "$build/starter/Vantrelic.dat" "$build/Vantrelic.dat"
    exec "$build/vantrelic"
    ;;
test)
    (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)")
    build_asan
    # A sanitizer finding ends its test program with a failure, which fails the run.
    (cd "$asan" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)")
    ;;
bench)
    exec "$build/bench/vantrelic_bench" "${@:2}"
    ;;
fuzz)
    build_asan
    fuzz "${2:-60}"
    ;;
soak)
    seed=${VANTRELIC_CRASH_SEED:-$(date +%s)}
    cd "$build/tests/faults"
    VANTRELIC_SOAK_MINUTES="${2:-10}" VANTRELIC_CRASH_SEED="$seed" QT_QPA_PLATFORM=offscreen \
        ./test_crash_writes
    ;;
package)
    rm -f "$build"/package/vantrelic_*.deb
    (cd "$build" && cpack >/dev/null)
    ls "$build"/package/vantrelic_*.deb
    ;;
*)
    echo "usage: $0 run|test|bench|package|fuzz [SECONDS]|soak [MINUTES]" >&2
    exit 2
    ;;
esac
