# Shared by scripts/build-windows.sh, test-windows.sh and screenshots-windows.sh (sourced, with
# repo, cache, toolchain, triple and jobs set): Debian's source packages, the build tree of
# Tabulix for Windows, the DLLs beside its programs, and Wine.

PKG_CONFIG_LIBDIR_WINDOWS=$cache/isal/lib/pkgconfig:/usr/$triple/lib/pkgconfig

# apt-get source needs a deb-src line for the archive the binaries come from.
ensure_sources() {
    if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        cat >/etc/apt/sources.list.d/tabulix-deb-src.sources <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
        apt-get update -qq
    fi
}

# Unpacks Debian's source of $1 (patches applied) under $cache/src and prints its folder.
fetch_source() {
    local package=$1 folder version
    mkdir -p "$cache/src"
    folder=$(find "$cache/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n1)
    if [[ -z $folder ]]; then
        ensure_sources
        # The newest version first; a mirror sometimes lacks a part of one, so older ones follow.
        for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -ruV); do
            (cd "$cache/src" && apt-get source -qq "$package=$version" >/dev/null 2>&1) && break
            rm -rf "$cache/src/${package}_"* "$cache/src/$package-"[0-9]*
        done
        folder=$(find "$cache/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n1)
    fi
    [[ -n $folder ]] || { echo "No se ha podido obtener el código de $package" >&2; exit 1; }
    echo "$folder"
}

# Configures a build tree of Tabulix for Windows against the cached libraries: $1 the build
# folder, the rest extra cmake arguments. PKG_CONFIG_LIBDIR may name more .pc folders first.
configure_tabulix() {
    local build=$1
    shift
    PKG_CONFIG_LIBDIR=${PKG_CONFIG_LIBDIR:-$PKG_CONFIG_LIBDIR_WINDOWS} \
        cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_FIND_ROOT_PATH="$cache/qt;$cache/isal;$cache/openssl;$cache/test-libs" \
        -DCMAKE_PREFIX_PATH="$cache/qt" -DOPENSSL_ROOT_DIR="$cache/openssl" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "$@" >/dev/null
}

# The MinGW run-time libraries that the programs and Qt's DLLs load.
runtime_dlls() {
    local gcc_dir
    gcc_dir=$(dirname "$($triple-g++-posix -print-libgcc-file-name)")
    echo "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" \
        "/usr/$triple/lib/libwinpthread-1.dll"
}

# Puts beside the programs in $1 what they load: Qt's DLLs and the plugins they use (screen,
# style, https; the offscreen screen for tests), the run-time DLLs, Qt's Spanish translations,
# and a qt.conf that makes Qt look there instead of where it was built.
lay_out_runtime() {
    local folder=$1 dll
    mkdir -p "$folder/platforms" "$folder/styles" "$folder/tls" "$folder/translations"
    for dll in Core Gui Widgets Network Test; do cp "$cache/qt/bin/Qt6$dll.dll" "$folder/"; done
    cp "$cache/qt/plugins/platforms/"{qwindows,qoffscreen}.dll "$folder/platforms/"
    cp "$cache/qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
    cp "$cache/qt/plugins/tls/qschannelbackend.dll" "$folder/tls/"
    # shellcheck disable=SC2046
    cp $(runtime_dlls) "$folder/"
    cp /usr/share/qt6/translations/qtbase_es.qm "$folder/translations/"
    printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' \
        >"$folder/qt.conf"
}

# Wine with a prefix of its own in the cache, in Spanish, without the .NET and HTML engines
# it would offer to download.
start_wine() {
    export WINEPREFIX=$cache/wine WINEARCH=win64 WINEDEBUG=-all
    export WINESERVER=/usr/lib/wine/wineserver64 WINEDLLOVERRIDES="mscoree,mshtml="
    export LANG=es_ES.UTF-8 LC_ALL=es_ES.UTF-8
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
        # Qt 6 runs on Windows 10 and later; Wine says Windows 7 unless told otherwise.
        /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
        /usr/lib/wine/wineserver64 -w
    fi
}

run_wine() {
    /usr/lib/wine/wine64 "$@"
}
