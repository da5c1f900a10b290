#!/usr/bin/env bash
# Installs a build into a temporary root (DESTDIR, prefix /usr) as a package would, and
# checks what lands where: exactly the expected files, a valid desktop entry and AppStream
# metainfo, icons of the right sizes, gzipped man pages, and installed programs that run.
# Usage: check-install.sh CMAKE BUILD_DIR VERSION
set -euo pipefail

cmake=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
fail() {
    echo "FALLO: $*" >&2
    exit 1
}

DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$tmp/install.log" ||
    { cat "$tmp/install.log"; fail "cmake --install"; }

# Every installed file, and nothing else.
expected=$(sort <<'EOF'
usr/bin/tabulix
usr/bin/tabulix-convert
usr/lib/tabulix/Runner.exe
usr/share/applications/com.morvasen.Tabulix.desktop
usr/share/metainfo/com.morvasen.Tabulix.metainfo.xml
usr/share/icons/hicolor/scalable/apps/tabulix.svg
usr/share/icons/hicolor/16x16/apps/tabulix.png
usr/share/icons/hicolor/32x32/apps/tabulix.png
usr/share/icons/hicolor/48x48/apps/tabulix.png
usr/share/icons/hicolor/64x64/apps/tabulix.png
usr/share/icons/hicolor/128x128/apps/tabulix.png
usr/share/icons/hicolor/256x256/apps/tabulix.png
usr/share/man/man1/tabulix.1.gz
usr/share/man/man1/tabulix-convert.1.gz
usr/share/doc/tabulix/copyright
usr/share/doc/tabulix/changelog.Debian.gz
usr/share/lintian/overrides/tabulix
EOF
)
installed=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [[ $installed != "$expected" ]]; then
    diff <(echo "$expected") <(echo "$installed") >&2 || true
    fail "los ficheros instalados no son los esperados (- esperado, + instalado)"
fi

for program in usr/bin/tabulix usr/bin/tabulix-convert usr/lib/tabulix/Runner.exe; do
    [[ $(stat -c %a "$root/$program") == 755 ]] || fail "$program no tiene el modo 755"
done
for file in usr/share/applications/com.morvasen.Tabulix.desktop usr/share/doc/tabulix/copyright \
    usr/share/man/man1/tabulix.1.gz usr/share/icons/hicolor/scalable/apps/tabulix.svg; do
    [[ $(stat -c %a "$root/$file") == 644 ]] || fail "$file no tiene el modo 644"
done

desktop=$root/usr/share/applications/com.morvasen.Tabulix.desktop
metainfo=$root/usr/share/metainfo/com.morvasen.Tabulix.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"

# The entry starts an installed program and shows an installed icon; the metainfo
# launches this entry.
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -x $root/usr/bin/$exec_program ]] || fail "Exec=$exec_program no es un programa instalado"
[[ -f $root/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "Icon=$icon no está instalado"
grep -q '<launchable type="desktop-id">com.morvasen.Tabulix.desktop</launchable>' "$metainfo" ||
    fail "la metainfo no lanza com.morvasen.Tabulix.desktop"

# Each PNG is as big as its folder says (IHDR: width and height, big-endian, at byte 16).
for size in 16 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/tabulix.png
    read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
    width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
    height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
    [[ $width == "$size" && $height == "$size" ]] ||
        fail "$png mide ${width}x$height, no ${size}x$size"
done
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/tabulix.svg" ||
    fail "el icono SVG no es un SVG"

for page in tabulix tabulix-convert; do
    [[ $(gzip -dc "$root/usr/share/man/man1/$page.1.gz" | sed -n 1p) == ".TH ${page^^} 1 "* ]] ||
        fail "la página de manual de $page"
done
[[ $(gzip -dc "$root/usr/share/doc/tabulix/changelog.Debian.gz" | sed -n 1p) == "tabulix ("* ]] ||
    fail "changelog.Debian.gz"

# The installed programs run from their installed place, with a home of their own.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config
mkdir -p "$HOME"
version=$("$root/usr/bin/tabulix-convert" --version) || fail "tabulix-convert --version"
[[ $version == *"$3"* ]] || fail "tabulix-convert --version dice \"$version\", no $3"
printf 'Fecha;Importe\n2026-01-02;1,5\n2026-01-03;2,25\n' >"$tmp/ventas.csv"
"$root/usr/bin/tabulix-convert" -q -s ';' --all-columns -o "$tmp/ventas.xlsx" "$tmp/ventas.csv" ||
    fail "tabulix-convert no ha convertido el CSV"
[[ $(head -c 2 "$tmp/ventas.xlsx") == PK ]] || fail "ventas.xlsx no es un libro"
title=$(QT_QPA_PLATFORM=offscreen TABULIX_TEST_PRINT_TITLE=1 "$root/usr/bin/tabulix" 2>&1) ||
    { echo "$title" >&2; fail "tabulix no ha arrancado"; }
# The window's title shows the version read from the installed file (its first three parts).
[[ $title == *"Tabulix ${3%.*}"* ]] ||
    { echo "$title" >&2; fail "tabulix no ha mostrado su ventana"; }
echo "instalación correcta"
