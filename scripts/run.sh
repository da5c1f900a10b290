#!/usr/bin/env bash
# Installs what is missing, builds Tabulix and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULIX_TESTS=OFF >/dev/null
cmake --build build --target tabulix tabulix-convert Runner.exe
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    # No desktop session (a server, a container): run in a virtual display.
    echo "No hay escritorio (DISPLAY y WAYLAND_DISPLAY vacíos): Tabulix se abre en una" \
        "pantalla virtual (xvfb-run), que no se ve." >&2
    exec xvfb-run -a build/tabulix "$@"
fi
exec build/tabulix "$@"
