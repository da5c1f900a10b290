#!/usr/bin/env bash
# Starts the real Tabulix under a virtual display with the accessibility bus on, and reads
# it as a screen reader (Orca) does: each window's role and name, the main window's
# controls, the progress window and the input dialog, reached from the keyboard alone.
#
#   bash scripts/accessibility-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"

# Only this script needs the last three: the accessibility bus and its Python client.
bash scripts/install-deps.sh at-spi2-core python3-pyatspi dbus-x11

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULIX_TESTS=OFF >/dev/null
cmake --build build --target tabulix >/dev/null

WORK="$(mktemp -d /tmp/tabulix-a11y.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/app" "$WORK/home"
cp build/tabulix "$WORK/app/"
# Rows enough that loading them keeps the progress window up for a moment.
python3 - "$WORK" <<'PY'
import sys
with open(sys.argv[1] + "/datos.csv", "w") as f:
    f.write("Fecha,Región,Copias\n")
    for i in range(1500000):
        f.write("2026-01-%02d,Región %d,%d\n" % (i % 28 + 1, i % 17, i % 97))
PY
cat >"$WORK/app/Config.ini" <<INI
[Fichero]
Ruta=$WORK/datos.csv
Separador=,
[Columnas]
Fecha=True
Región=True
Copias=True
[Config]
UpdateCheckInterval=0
UpdateRepository=http://127.0.0.1:9/
INI

export HOME="$WORK/home" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
xvfb-run -a dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    sleep 1
    "$1/app/tabulix" >/dev/null 2>&1 &
    program=$!
    status=0
    /usr/bin/python3 "$2/scripts/accessibility-check.py" "Tabulix 1.0.0" || status=$?
    kill "$program" 2>/dev/null || true
    exit $status
' _ "$WORK" "$ROOT" 2> >(grep -v "fd limit\|dbus-daemon\|SpiRegistry" >&2)
