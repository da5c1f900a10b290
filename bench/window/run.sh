#!/usr/bin/env bash
# Main window benchmark: the real window, offscreen, loads the benchmark's statistics
# CSV into "Datos", sorts and filters it and generates the workbook; then
# tabulix-convert converts the same columns and sums, for comparison.
#
#   bash bench/window/run.sh [--rows N]
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build-winbench}"
DATA="$ROOT/bench/data"
ROWS=1048575
while [[ $# -gt 0 ]]; do
    case "$1" in
    --rows) ROWS="$2"; shift ;;
    -h | --help) sed -n '2,6p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done

bash "$ROOT/scripts/install-deps.sh"
[[ -x /usr/bin/time ]] || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null

echo "== building (Release) in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULIX_TESTS=OFF \
    -DTABULIX_BENCH=ON >/dev/null
cmake --build "$BUILD" -j2 --target window_bench tabulix-convert >/dev/null

mkdir -p "$DATA"
if [[ $ROWS -eq 1048575 ]]; then CSV="$DATA/estadisticas.csv"; else CSV="$DATA/estadisticas-$ROWS.csv"; fi
[[ -f "$CSV" ]] || python3 "$ROOT/bench/convert/make_csv.py" "$CSV" --rows "$ROWS"
OUT="$(mktemp -d /tmp/winbench.XXXXXX)"
trap 'rm -rf "$OUT"' EXIT
sed "s|^Ruta=.*|Ruta=$CSV|" "$ROOT/bench/convert/Config.ini" >"$OUT/Config.ini"
cat "$CSV" >/dev/null

echo "== load average $(cut -d' ' -f1-3 /proc/loadavg)"
# Of the ticked columns, 3 is "Nº copias" (numbers) and 1 "Región" (texts).
"$BUILD/bench/window_bench" "$OUT/Config.ini" 3 1 Madrid 2>/dev/null | tee "$OUT/window.txt"
/usr/bin/time -f "%e %M" -o "$OUT/convert.time" \
    "$BUILD/tabulix-convert" -q -c "$OUT/Config.ini" -o "$OUT/convert.xlsx"
read -r wall peak <"$OUT/convert.time"
echo "tabulix-convert (same columns and sums): $wall s, peak $((peak / 1024)) MiB"
window=$(awk '/^Generar Excel/ {print $3}' "$OUT/window.txt")
python3 -c "import sys; w, c = float(sys.argv[1]), float(sys.argv[2]); print(f'Generar Excel / tabulix-convert: {w / c:.2f}')" "$window" "$wall"
