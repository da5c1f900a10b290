#!/usr/bin/env bash
# Cross-builds Tabulix for 64-bit Windows on Debian 12 and lays out a folder ready to copy to
# a Windows machine, zipped as Tabulix-<version>-windows-x64.zip in build-windows/.
#
#   bash scripts/build-windows.sh             # first run: about 45 minutes on 2 cores
#   bash scripts/build-windows.sh --rebuild   # builds Qt, ISA-L and OpenSSL again
#
# Qt 6, ISA-L and OpenSSL are built once from Debian's own source packages with MinGW-w64 into
# a cache folder outside the repository ($TABULIX_WINDOWS_CACHE, by default
# ~/.cache/tabulix-windows) and reused while they are there. Everything installed comes from
# Debian's packages.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

rebuild=0
for arg in "$@"; do
    case $arg in
    --rebuild) rebuild=1 ;;
    *) echo "Opción desconocida: $arg (solo --rebuild)" >&2; exit 2 ;;
    esac
done

cache=${TABULIX_WINDOWS_CACHE:-$HOME/.cache/tabulix-windows}
toolchain=$repo/cmake/mingw-w64.cmake
jobs=$(nproc)
triple=x86_64-w64-mingw32
export DEBIAN_FRONTEND=noninteractive

# The Linux build's packages (host Qt tools, translations) plus the cross compilers and the
# tools that unpack and build the source packages.
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
    binutils-mingw-w64-x86-64 libz-mingw-w64-dev nasm dpkg-dev perl python3 zip

source scripts/windows-common.sh

seconds() { date +%s; }

build_qt() {
    local prefix=$cache/qt src build
    if ((rebuild == 0)) && [[ -f $prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake ]]; then
        return
    fi
    src=$(fetch_source qt6-base)
    build=$cache/build-qt
    rm -rf "$build" "$prefix"
    echo "Compilando Qt para Windows (unos 40 minutos con 2 núcleos)..."
    # Debian's host Qt provides moc, rcc and uic. Off: what Tabulix does not use or Debian's
    # source lacks (wintab, for tablet events), and DirectWrite, whose font database the
    # Windows plugin asks for although it is built only with Direct2D. On: Schannel for https,
    # Qt's own copies of zlib, libpng, FreeType, HarfBuzz and PCRE2.
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dbus=OFF -DFEATURE_icu=OFF \
        -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_tabletevent=OFF \
        -DFEATURE_direct2d=OFF -DFEATURE_directwrite=OFF -DFEATURE_directwrite3=OFF \
        -DFEATURE_schannel=ON -DFEATURE_openssl=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_pcre2=OFF -DFEATURE_sql_sqlite=OFF >"$cache/qt-configure.log"
    cmake --build "$build" --parallel "$jobs"
    cmake --install "$build" >/dev/null
    rm -rf "$build"
}

build_isal() {
    local prefix=$cache/isal src
    if ((rebuild == 0)) && [[ -f $prefix/lib/libisal.a ]]; then
        return
    fi
    src=$(fetch_source libisal)
    rm -rf "$prefix"
    make -C "$src" -f Makefile.unx clean >/dev/null 2>&1 || true
    make -C "$src" -f Makefile.unx -j"$jobs" arch=mingw AS=nasm CC=$triple-gcc-posix lib >/dev/null
    mkdir -p "$prefix/lib" "$prefix/include"
    cp "$src"/bin/isa-l.a "$prefix/lib/libisal.a"
    cp -r "$src"/include "$prefix/include/isa-l"
    cp "$src"/include/*.h "$prefix/include/"
    mkdir -p "$prefix/lib/pkgconfig"
    cat >"$prefix/lib/pkgconfig/libisal.pc" <<EOF
prefix=$prefix
Name: libisal
Description: ISA-L, built for Windows
Version: $(sed -n 's/^Version: *//p' "$src/debian/control" 2>/dev/null | head -n1)
Libs: -L\${prefix}/lib -lisal
Cflags: -I\${prefix}/include
EOF
}

build_openssl() {
    local prefix=$cache/openssl src
    if ((rebuild == 0)) && [[ -f $prefix/lib64/libcrypto.a || -f $prefix/lib/libcrypto.a ]]; then
        return
    fi
    src=$(fetch_source openssl)
    rm -rf "$prefix"
    # Only the crypto library, static: the update check verifies Ed25519 signatures with it.
    (cd "$src" && make distclean >/dev/null 2>&1 || true
        ./Configure mingw64 no-shared no-tests no-engine no-module no-legacy \
            --cross-compile-prefix=$triple- --prefix="$prefix" --libdir=lib >/dev/null &&
        make -j"$jobs" build_libs >/dev/null &&
        make install_dev >/dev/null)
}

# Lays out the folder a Windows user copies: the programs, Qt's DLLs and the plugins they
# load, the run-time DLLs and Qt's Spanish translations.
lay_out() {
    local build=$1 folder=$2
    rm -rf "$folder"
    mkdir -p "$folder"
    cp "$build"/tabulix.exe "$build"/tabulix-convert.exe "$build"/Runner.exe "$folder/"
    $triple-strip --strip-unneeded "$folder"/*.exe
    lay_out_runtime "$folder"
    # What only the tests use.
    rm "$folder/Qt6Test.dll" "$folder/platforms/qoffscreen.dll"
}

start=$(seconds)
build_qt
echo "Qt para Windows listo en $cache/qt ($(($(seconds) - start)) s)"
build_isal
build_openssl
echo "Dependencias listas en $cache ($(($(seconds) - start)) s)"

# The program's icon: the logo drawn by the Linux build's icon tool, packed as an .ico.
build=$repo/build-windows
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULIX_TESTS=OFF >/dev/null
cmake --build build --target tabulix-icon >/dev/null
rm -rf "$build/icon" && mkdir -p "$build/icon"
sizes=(16 24 32 48 64 256)
build/packaging/tabulix-icon "$build/icon" "${sizes[@]}"
pictures=()
for size in "${sizes[@]}"; do pictures+=("$build/icon/hicolor/${size}x$size/apps/tabulix.png"); done
python3 scripts/pack-ico.py "$build/icon/tabulix.ico" "${pictures[@]}"
configure_tabulix "$build" -DCMAKE_BUILD_TYPE=Release -DTABULIX_TESTS=OFF \
    -DTABULIX_WINDOWS_ICON="$build/icon/tabulix.ico"
cmake --build "$build" --parallel "$jobs" --target tabulix tabulix-convert Runner.exe
version=$(sed -n 's/^project(Tabulix VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' CMakeLists.txt)
name=Tabulix-$version-windows-x64
lay_out "$build" "$build/$name"
rm -f "$build/$name.zip"
(cd "$build" && zip -qr "$name.zip" "$name")
echo "Tabulix para Windows en $build/$name ($(($(seconds) - start)) s en total)"
realpath "$build/$name.zip"
