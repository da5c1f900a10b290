#!/usr/bin/env bash
# Builds Tabulix's test program for Windows and runs it under Wine, with Qt's offscreen screen.
# Needs what scripts/build-windows.sh builds first (Qt, ISA-L and OpenSSL for Windows in its
# cache folder); adds GoogleTest and minizip for Windows there. Extra arguments go to the test
# program (for example --gtest_filter=PendingFile*).
#
#   bash scripts/build-windows.sh && bash scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
cache=${TABULIX_WINDOWS_CACHE:-$HOME/.cache/tabulix-windows}
toolchain=$repo/cmake/mingw-w64.cmake
triple=x86_64-w64-mingw32
jobs=$(nproc)

[[ -f $cache/qt/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake ]] ||
    { echo "Falta Qt para Windows: ejecute antes bash scripts/build-windows.sh" >&2; exit 1; }
bash scripts/install-deps.sh wine64 libgtest-dev
source scripts/windows-common.sh

# GoogleTest from the sources Debian ships, and minizip (the tests' workbook reader) from
# zlib's own source package, both static.
build_test_libs() {
    local prefix=$cache/test-libs src
    [[ -f $prefix/lib/libgtest.a && -f $prefix/lib/libminizip.a ]] && return
    rm -rf "$prefix" "$cache/build-gtest"
    cmake -S /usr/src/googletest -B "$cache/build-gtest" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >/dev/null
    cmake --build "$cache/build-gtest" --parallel "$jobs" >/dev/null
    cmake --install "$cache/build-gtest" >/dev/null
    rm -rf "$cache/build-gtest"

    src=$(fetch_source zlib)/contrib/minizip
    mkdir -p "$prefix/include/minizip" "$prefix/lib/pkgconfig" "$cache/build-minizip"
    for unit in ioapi unzip zip iowin32; do
        $triple-gcc-posix -O2 -c "$src/$unit.c" -o "$cache/build-minizip/$unit.o"
    done
    $triple-ar rcs "$prefix/lib/libminizip.a" "$cache"/build-minizip/*.o
    rm -rf "$cache/build-minizip"
    cp "$src"/{ioapi,unzip,zip,iowin32}.h "$prefix/include/minizip/"
    cat >"$prefix/lib/pkgconfig/minizip.pc" <<EOF
prefix=$prefix
Name: minizip
Description: zip and unzip of zlib's contrib, built for Windows
Version: 1.2.13
Requires.private: zlib
Libs: -L\${prefix}/lib -lminizip
Cflags: -I\${prefix}/include/minizip
EOF
}

build_test_libs
build=$repo/build-windows-tests
PKG_CONFIG_LIBDIR=$cache/test-libs/lib/pkgconfig:$PKG_CONFIG_LIBDIR_WINDOWS \
    configure_tabulix "$build" -DCMAKE_BUILD_TYPE=Release -DTABULIX_TESTS=ON \
    -DGTest_DIR="$cache/test-libs/lib/cmake/GTest"
cmake --build "$build" --parallel "$jobs"

# The test program and the programs it starts find Qt's DLLs, its plugins and the run-time
# DLLs beside them.
lay_out_runtime "$build"
lay_out_runtime "$build/tests"
start_wine
cd "$build/tests"
# Left out, with why: their fixtures are Linux's own.
linux_only=(
    # A stand-in opener or mail program put on PATH as a shell script.
    'ShellTest.*' 'EntornoMail.*' 'AcercaDeLinks.*'
    # Command lines of sh, touch and cat.
    'RunProgramTest.*'
    # The release made by the signing script, a bash script.
    'UpdaterTest.TheSigningScriptsReleaseIsAccepted'
    # Version blocks written into ELF files with objcopy.
    'VersionResourceTest.ReadsAndCutsTheEntriesOfABlock'
    'VersionResourceTest.BlockWithoutTheEntryIsAnError' 'VersionResourceTest.ReadsEveryElfClassAndByteOrder'
    # The user's folders under a HOME of the test's own (Windows takes them from the profile).
    'EntornoStart.*'
    # The fixed fontconfig font sets (DejaVu, Liberation) that Windows' font system never reads.
    'WindowLayout.*' 'Splash.*'
    # A glibc locale name.
    'WorkbookWriterTest.NumbersAreWrittenTheSameUnderADecimalCommaLocale'
    # A file without a name until it is complete (Linux's O_TMPFILE).
    '*PendingFileNamingTest.UnnamedWhereTheFileSystemAllowsIt*'
)
# Left out of the run under Wine only: Wine's Schannel, over GnuTLS, cannot serve TLS with the
# test's own certificate, so the test's local https server never answers.
wine_cannot=(
    'UpdaterHttpsTest.ATrustedServerStillNeedsTheSignatureAndTheDigest'
)
filter=$(IFS=:; echo "${linux_only[*]}:${wine_cannot[*]}")
QT_QPA_PLATFORM=offscreen run_wine "$build/tests/tabulix_tests.exe" "--gtest_filter=-$filter" "$@"
