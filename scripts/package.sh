#!/usr/bin/env bash
# Builds the Debian package of Tabulix: a Release build in build-package/ with Debian's
# hardening flags, made into tabulix_<version>-<revision>_<arch>.deb by CPack, and checked
# with lintian (its findings are printed, not fatal). Prints the package's path last.
#   bash scripts/package.sh && sudo apt install ./build-package/tabulix_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
# dpkg-dev: dpkg-buildflags and dpkg-shlibdeps; file: CPack's test for what to strip.
bash scripts/install-deps.sh dpkg-dev file lintian

build="build-package"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULIX_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build"
rm -f "$build"/tabulix_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/tabulix_*.deb)
[[ -f ${debs[0]} ]] || { echo "cpack no ha dejado ningún paquete en $build" >&2; exit 1; }
lintian --info "${debs[0]}" || true
realpath "${debs[0]}"
