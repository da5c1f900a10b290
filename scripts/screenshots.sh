#!/usr/bin/env bash
# Starts the real Tabulix under a virtual display, with a sample CSV and remembered
# choices, and saves screenshots of the splash, its three pages, the input dialog, the
# about box, a large file's first rows while the rest load and the progress window during
# a long generation: once with the DejaVu fonts (FOLDER/dejavu) and once with the
# Liberation fonts (FOLDER/liberation), the fixed font sets of the tests (tests/fonts), so
# that a text cut or run out of its window shows.
#
#   bash scripts/screenshots.sh [FOLDER]     (default: screenshots/ in the repository)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
SHOTS="$(realpath -m "${1:-$ROOT/screenshots}")"

# Only this script needs the last three: a window manager for the frames, a driver and a camera.
bash scripts/install-deps.sh openbox xdotool imagemagick

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULIX_TESTS=OFF >/dev/null
cmake --build build --target tabulix >/dev/null

WORK="$(mktemp -d /tmp/tabulix-shots.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$SHOTS"

# The sample CSV and the Config.ini of each copy of the program.
python3 scripts/screenshot-samples.py "$WORK"
# A full sheet, so that loading and generating last long enough to be seen; the
# benchmarks' copy is used when it is there.
if [[ -f bench/data/estadisticas.csv ]]; then
    ln -s "$ROOT/bench/data/estadisticas.csv" "$WORK/grande.csv"
else
    python3 bench/convert/make_csv.py "$WORK/grande.csv" >/dev/null
fi

cat >"$WORK/session.sh" <<'SESSION'
set -euo pipefail
WORK="$1"
SHOTS="$2"
export HOME="$3"
openbox >/dev/null 2>&1 &
sleep 1

source "$4/scripts/screen-session.sh"
PROGRAMS=()
launch() { # launch COPY: the program of that copy
    "$WORK/$1/tabulix" >/dev/null 2>&1 &
    PROGRAMS+=($!)
}
main_window() { # main_window: the main window active, WID and its geometry known
    WID="$(find_window '^Tabulix ')"
    xdotool windowactivate --sync "$WID"
    eval "$(xdotool getwindowgeometry --shell "$WID")"
}
click() { # click X Y inside the main window
    xdotool mousemove --window "$WID" "$1" "$2" click 1
}
progress_shot() { # progress_shot NAME: as soon as the progress window shows
    find_window '^Procesando' >/dev/null
    shot "$1" 0.2
}
# The page tabs, from the left of the window.
TAB_DATOS="190 198"
TAB_SUMAS="297 198"

# The splash, while the program starts (its title is the product's alone).
launch small
find_window '^Tabulix$' >/dev/null
shot 0-splash 0.3
main_window
shot 1-configurar-columnas
click $TAB_DATOS
shot 2-datos 2
click $TAB_SUMAS
sleep 0.5
# The first sum: its columns show beside it.
click 60 304
shot 3-columnas-sumatorios
# "Añadir" opens the input dialog.
click 45 279
shot 4-dialogo-de-entrada
xdotool key Escape
sleep 0.5
# The about box: the menu at the right end of the menu bar, its only item.
click $((WIDTH - 40)) 10
sleep 0.5
xdotool key Down Return
find_window '^Acerca de' >/dev/null
shot 7-acerca-de
xdotool key Escape
sleep 0.5
xdotool windowclose "$WID" || true
# Gone before the next program starts, so its windows are not taken for the new one's.
while xdotool search --onlyvisible --name '^Tabulix' >/dev/null 2>&1; do sleep 0.2; done

launch large
main_window
click $TAB_DATOS
# The file's first rows show at once, the bar under them while the rest load (a second or so).
shot 5-cargando-datos 0.1
sleep 8
# "Generar Excel", bottom right: the progress window shows while the workbook is written.
click $((WIDTH - 200)) $((HEIGHT - 32))
progress_shot 6-generando-excel
sleep 15
# The programs end with the session.
kill "${PROGRAMS[@]}" 2>/dev/null || true
wait "${PROGRAMS[@]}" 2>/dev/null || true
SESSION

for fonts in dejavu liberation; do
    # Each font set starts afresh: two copies of the program, each with the Config.ini beside
    # it that a user would have, and a user who has not yet moved or sized a window.
    for copy in small large; do
        rm -rf "${WORK:?}/$copy"
        mkdir -p "$WORK/$copy"
        cp build/tabulix "$WORK/$copy/tabulix"
        cp "$WORK/Config-$copy.ini" "$WORK/$copy/Config.ini"
    done
    rm -rf "$WORK/home"
    mkdir -p "$SHOTS/$fonts" "$WORK/home"
    echo "Capturas con las fuentes $fonts en $SHOTS/$fonts:"
    FONTCONFIG_FILE="$ROOT/build/fonts/$fonts.conf" xvfb-run -a -s "-screen 0 1024x768x24" \
        bash "$WORK/session.sh" "$WORK" "$SHOTS/$fonts" "$WORK/home" "$ROOT"
done
