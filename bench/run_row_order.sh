#!/usr/bin/env bash
# Builds the row order benchmark (Release), writes its CSV file once into bench/data/
# (1,048,575 data rows of 8 columns of the sales export, about 100 MB) and runs it with
# the Spanish collation.
#
# Usage: bench/run_row_order.sh [ROWS]
set -euo pipefail
cd "$(dirname "$0")/.."

rows=${1:-1048575}
build_dir=build-bench
data_dir=bench/data
csv=$data_dir/row_order_${rows}x8.csv

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULIX_TESTS=OFF \
    -DTABULIX_BENCH=ON >/dev/null
cmake --build "$build_dir" -j2 --target row_order_bench

mkdir -p "$data_dir"
if [[ ! -f $csv || bench/gen_csv.py -nt $csv ]]; then
    # Fecha, Código, Descripción, Cantidad, Importe, Cliente, Población, Observaciones
    python3 bench/gen_csv.py "$csv.tmp" --rows "$rows" --columns 0,1,2,4,7,8,9,11
    mv "$csv.tmp" "$csv"
fi
cat "$csv" >/dev/null
echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg)"
LANG=es_ES.UTF-8 LC_ALL=es_ES.UTF-8 "$build_dir/bench/row_order_bench" "$csv"
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
