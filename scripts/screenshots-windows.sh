#!/usr/bin/env bash
# Runs the Windows build of Tabulix under Wine in a virtual display and shows that it does the
# Linux build's work:
# - screenshots (FOLDER, default screenshots/windows) of the window on a sample CSV, its three
#   pages, and "Generar Excel" while it writes the workbook;
# - that workbook read back with openpyxl beside the one the Linux converter writes for the
#   same file and Config.ini: the same cells;
# - tabulix-convert.exe on the benchmarks' full sheet from Wine's command line beside the Linux
#   tabulix-convert: the same cells.
#
#   bash scripts/build-windows.sh && bash scripts/screenshots-windows.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
shots=$(realpath -m "${1:-$repo/screenshots/windows}")
cache=${TABULIX_WINDOWS_CACHE:-$HOME/.cache/tabulix-windows}
toolchain=$repo/cmake/mingw-w64.cmake
triple=x86_64-w64-mingw32
jobs=$(nproc)

version=$(sed -n 's/^project(Tabulix VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' CMakeLists.txt)
program=$repo/build-windows/Tabulix-$version-windows-x64
[[ -f $program/tabulix.exe ]] ||
    { echo "Falta $program: ejecute antes bash scripts/build-windows.sh" >&2; exit 1; }
bash scripts/install-deps.sh wine64 openbox xdotool imagemagick python3-openpyxl
source scripts/windows-common.sh

# The Linux converter, the reference.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULIX_TESTS=OFF >/dev/null
cmake --build build --target tabulix-convert >/dev/null

work=$(mktemp -d /tmp/tabulix-windows.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$shots"
python3 scripts/screenshot-samples.py "$work" --windows
mkdir -p "$work/linux"
python3 scripts/screenshot-samples.py "$work/linux"
cp -r "$program" "$work/Tabulix"
cp "$work/Config-small.ini" "$work/Tabulix/Config.ini"

start_wine
# A fresh user: no window placed yet, no workbook left from an earlier run.
profile=$WINEPREFIX/drive_c/users/$(id -un)
rm -rf "$profile/Morvasen"

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
work=$1
shots=$2
openbox >/dev/null 2>&1 &
sleep 1
SHOTS=$shots
source "$3/scripts/screen-session.sh"
cd "$work/Tabulix"
/usr/lib/wine/wine64 tabulix.exe >"$work/tabulix.log" 2>&1 &
wid=$(find_window '^Tabulix ')
sleep 2
xdotool windowactivate --sync "$wid" || true
eval "$(xdotool getwindowgeometry --shell "$wid")"
click() { # click X Y inside the window
    xdotool mousemove --window "$wid" "$1" "$2" click 1
}
# The first click only brings the window forward: on the text at the top.
click 400 60
shot 1-configurar-columnas
# Each click waits for the screen to answer the one before: a click sent while the program
# is still drawing under Wine can be lost.
before=$(screen_hash)
click 173 198 # "Datos"
wait_change "$before"
shot 2-datos 2
before=$(screen_hash)
click 268 198 # "Columnas Sumatorios", then its first sum
wait_change "$before"
sleep 0.5
before=$(screen_hash)
click 57 310
wait_change "$before"
shot 3-columnas-sumatorios
# "Generar Excel", bottom right of the window, works on the page "Datos".
before=$(screen_hash)
click 173 198
wait_change "$before"
sleep 1
click $((WIDTH - 200)) $((HEIGHT - 32))
shot 4-generar-excel 0.3
sleep 6
shot 5-tras-generar-excel
# Whatever the last step showed (no program for .xlsx under Wine) is closed with the window.
xdotool key Return || true
sleep 1
xdotool windowclose "$wid" 2>/dev/null || true
sleep 2
/usr/lib/wine/wineserver64 -k || true
cp "$work/tabulix.log" "$shots/tabulix-wine.log"
SESSION

echo "Capturas de Tabulix para Windows en $shots:"
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$work" "$shots" "$repo"

# The workbook the window wrote, beside the Linux converter's for the same file and choices.
workbook=$(find "$profile/Morvasen" -name '*.xlsx' -printf '%T@ %p\n' 2>/dev/null | sort -n |
    tail -n1 | cut -d' ' -f2-)
[[ -n $workbook ]] || { echo "La ventana no ha escrito ningún libro" >&2; exit 1; }
cp "$workbook" "$shots/ventana-windows.xlsx"
build/tabulix-convert -q -c "$work/linux/Config-small.ini" -o "$shots/ventana-linux.xlsx"
/usr/bin/python3 scripts/same-cells.py "$shots/ventana-windows.xlsx" "$shots/ventana-linux.xlsx"

# The converter on a full sheet from Wine's command line.
csv=$repo/bench/data/estadisticas.csv
[[ -f $csv ]] || python3 bench/convert/make_csv.py "$csv" >/dev/null
sed "s|^Ruta=.*|Ruta=Z:${csv//\//\\\\}|" bench/convert/Config.ini >"$work/bench-windows.ini"
sed "s|^Ruta=.*|Ruta=$csv|" bench/convert/Config.ini >"$work/bench-linux.ini"
echo "tabulix-convert.exe bajo Wine, $(wc -l <"$csv") líneas:"
(cd "$work" && time /usr/lib/wine/wine64 "$work/Tabulix/tabulix-convert.exe" -q \
    -c bench-windows.ini -o convert-windows.xlsx)
build/tabulix-convert -q -c "$work/bench-linux.ini" -o "$work/convert-linux.xlsx"
/usr/bin/python3 scripts/same-cells.py "$work/convert-windows.xlsx" "$work/convert-linux.xlsx"
