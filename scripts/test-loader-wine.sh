#!/usr/bin/env bash
# Cross-builds the in-memory loader and its tests for 32-bit Windows (mingw-w64) and runs them
# under wine, so that entry points, exports, import binding and CallAddress really execute:
#   - tests/skin/memory_module_test.cpp, the same loader tests as on Linux, over the GoogleTest
#     stand-in in tests/skin/wine/gtest/;
#   - tests/skin/wine/real_dll_checks.cpp, against DLLs built here by the same cross compiler.
# Prints PASS or FAIL and exits non-zero on failure. Where wine itself cannot start a 32-bit program
# (an emulator crashing under it), it prints SKIP and exits 0: the loader's tests could not say
# anything there. Headless: a console program needs no X.
#
#   scripts/test-loader-wine.sh [--build-only] [test name filter]
#   LUMARU_WINE_DIR=<dir>      build directory (default build-wine)
#   LUMARU_WINEPREFIX=<dir>    reuse this wine prefix instead of a fresh one under /tmp
#
# Needs g++-mingw-w64-i686 and wine32 (i386 architecture). Where the kernel cannot run 32-bit
# programs itself, wine32 runs through qemu-user (qemu-user-static with an i386 binfmt entry, which
# the script registers as root), in a 64-bit prefix: about two minutes instead of seconds.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${LUMARU_WINE_DIR:-$root/build-wine}
build_only=
if [ "${1:-}" = --build-only ]; then
    build_only=1
    shift
fi
filter=${1:-}
cc=i686-w64-mingw32-gcc
cxx=i686-w64-mingw32-g++
wine_tests=$root/tests/skin/wine
mkdir -p "$out"
started=$(date +%s)

# Whether a program is missing or older than this script or a file of the folders it is made from.
stale() {
    [ ! -f "$1" ] ||
        [ -n "$(find "$0" "$root/src/skin" "$root/tests/skin" "$wine_tests" -maxdepth 1 -type f \
                     -newer "$1" -print -quit)" ]
}
if stale "$out/loader_tests.exe" || stale "$out/nothing.exe"; then
    echo "== cross-building in $out"
    # Test DLLs. The subject and the refuser are built without the C runtime, so their entry point,
    # imports (kernel32 by name, the probe by ordinal only) and relocations are exactly their own.
    dll_flags=(-O1 -shared -nostdlib -fno-stack-protector -Wl,--kill-at -Wl,--dynamicbase)
    "$cc" "${dll_flags[@]}" -Wl,--entry,_ProbeEntry@12 "$wine_tests/probe.c" "$wine_tests/probe.def" \
        -o "$out/lumaru_probe.dll"
    i686-w64-mingw32-dlltool -d "$wine_tests/probe.def" -D lumaru_probe.dll -l "$out/libprobe.a"
    for variant in subject refuser; do
        defines=()
        [ "$variant" = refuser ] && defines=(-DREFUSE_ATTACH)
        "$cc" "${dll_flags[@]}" "${defines[@]}" -Wl,--entry,_SubjectEntry@12 \
            "$wine_tests/subject.c" "$wine_tests/subject.def" "$out/libprobe.a" -lkernel32 \
            -o "$out/lumaru_$variant.dll"
    done
    "$cc" -O1 -shared -static-libgcc -Wl,--dynamicbase "$wine_tests/crt_dll.c" -o "$out/lumaru_crt.dll"

    loader_sources=()
    for name in call_address image_memory_win32 memory_module pe_exports pe_headers pe_imports \
                pe_relocations; do
        loader_sources+=("$root/src/skin/$name.cpp")
    done
    "$cxx" -std=c++20 -O2 -Wall -Wextra -static \
        -I "$wine_tests" -I "$root/src" -I "$root/tests/skin" \
        "${loader_sources[@]}" "$root/tests/skin/pe_image_writer.cpp" \
        "$root/tests/skin/memory_module_test.cpp" "$wine_tests/real_dll_checks.cpp" \
        "$wine_tests/mini_gtest_main.cpp" -o "$out/loader_tests.exe"
    printf 'int main(void) { return 0; }\n' > "$out/nothing.c"
    "$cc" -O1 "$out/nothing.c" -o "$out/nothing.exe"
    echo "== built in $(( $(date +%s) - started ))s"
fi
if [ -n "$build_only" ]; then
    exit 0
fi

# Where the kernel cannot run 32-bit programs itself, hand them to qemu-user through binfmt_misc
# (needs root and qemu-user-static; the registration lasts until the next boot).
binfmt=/proc/sys/fs/binfmt_misc
register_qemu_i386() {
    [ "$(id -u)" -eq 0 ] && [ -x /usr/bin/qemu-i386-static ] || return 1
    [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt" || return 1
    if [ -e "$binfmt/qemu-i386" ]; then
        echo 1 > "$binfmt/qemu-i386"
        return
    fi
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
        > "$binfmt/register"
}
through_qemu() {
    [ -r "$binfmt/qemu-i386" ] && head -1 "$binfmt/qemu-i386" | grep -q enabled
}
# Switches the qemu-user entry on (1) or off (0), where this user may.
switch_qemu() {
    if [ -w "$binfmt/qemu-i386" ]; then echo "$1" > "$binfmt/qemu-i386"; fi
}

# How this machine runs 32-bit programs, decided in a second: itself, or only through qemu-user.
if through_qemu; then
    mode=qemu
elif /usr/lib/wine/wine --version > /dev/null 2>&1; then
    mode=native
else
    echo "== wine32 cannot start: registering qemu-user for 32-bit programs"
    if ! register_qemu_i386 || ! /usr/lib/wine/wine --version > /dev/null 2>&1; then
        echo "FAIL: wine32 cannot start here. Install wine32 (dpkg --add-architecture i386); on a" >&2
        echo "      kernel without 32-bit support, run this script as root with qemu-user-static." >&2
        exit 2
    fi
    mode=qemu
fi

prefix=${LUMARU_WINEPREFIX:-}
fresh_prefix=
if [ -z "$prefix" ]; then
    prefix=$(mktemp -d /tmp/lumaru-wine.XXXXXX)
    fresh_prefix=$prefix
fi
cleanup() {
    WINEPREFIX=$prefix wineserver -k > /dev/null 2>&1 || true
    if [ -n "$fresh_prefix" ]; then
        rm -rf "$fresh_prefix"
    fi
    # A prefix made while the qemu-user entry was off never leaves it off.
    if [ "$mode" = qemu ]; then
        switch_qemu 1 2>/dev/null || true
    fi
}
trap cleanup EXIT
# No Mono or Gecko installers for a fresh prefix.
wine_env=(WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")

run_started=$(date +%s)
if [ "$mode" = native ]; then
    # First a program that does nothing: where wine itself cannot boot a prefix or run a 32-bit
    # program, the loader's tests cannot say anything, and this step says so instead of failing
    # them. Natively a fresh prefix boots in seconds.
    echo "== starting wine (prefix $prefix)"
    if ! (cd "$out" && env "${wine_env[@]}" WINEARCH=win32 timeout 120 wine ./nothing.exe); then
        echo "SKIP: wine cannot run a 32-bit program that does nothing here (after" \
             "$(( $(date +%s) - run_started ))s); the loader's tests under wine did not run."
        exit 0
    fi
    echo "== wine runs ($(( $(date +%s) - run_started ))s); running the loader's tests"
    emulation=()
else
    # Under qemu-user every 32-bit wine process spends about a minute starting (wine reserves its
    # low address space a granule at a time), and a 32-bit prefix boots a dozen of them. So the
    # prefix is a 64-bit one, booted by the 64-bit wine with the qemu-user entry off (its 32-bit
    # half then fails at once, or runs natively), and holds wine's own 32-bit libraries as a
    # 64-bit Windows holds them: only the tests themselves start through qemu-user. wine must not
    # re-execute itself there, and the C locale keeps libc from mapping locale files where wine
    # wants its own fixed areas.
    echo "== 32-bit programs run only through qemu-user here; making a 64-bit prefix ($prefix)"
    switch_qemu 0
    env "${wine_env[@]}" WINEARCH=win64 timeout 300 /usr/lib/wine/wine64 wineboot --init \
        > /dev/null 2>&1 || true
    env "${wine_env[@]}" wineserver -w || true
    switch_qemu 1
    syswow64=$prefix/drive_c/windows/syswow64
    mkdir -p "$syswow64"
    cp -n /usr/lib/i386-linux-gnu/wine/i386-windows/* "$syswow64/" 2>/dev/null || true
    echo "== prefix made in $(( $(date +%s) - run_started ))s; running the loader's tests through qemu-user"
    emulation=(WINELOADERNOEXEC=1 LC_ALL=C)
fi

run_started=$(date +%s)
status=0
log=$out/loader_tests.log
(cd "$out" && env "${emulation[@]}" "${wine_env[@]}" timeout 900 wine ./loader_tests.exe $filter) 2>&1 |
    tee "$log" || status=$?
echo "== ran in $(( $(date +%s) - run_started ))s, $(( $(date +%s) - started ))s in all"
# Wine failing before the first line of the tests runs (its own kernel32 not mapped, say) says
# nothing about the loader.
if [ "$status" -ne 0 ] && ! grep -q "^\[ RUN" "$log"; then
    echo "SKIP: wine could not start the tests here ($(tail -1 "$log")); the loader's tests" \
         "under wine did not run."
    exit 0
fi
if [ "$status" -ne 0 ]; then
    echo "FAIL: loader tests under wine (exit $status)"
    exit 1
fi
echo "PASS: loader tests under wine"
