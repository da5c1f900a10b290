#!/usr/bin/env bash
# Builds the read-and-split benchmark (Release), writes the test CSV file once into
# bench/data/, reads it RUNS times (default 5) with the file in the page cache, and
# prints the median speed and the peak memory of the runs.
#
# Usage: bench/run_read_split.sh [SIZE_MB]   (default 120; RUNS=n in the environment)
set -euo pipefail
cd "$(dirname "$0")/.."

size_mb=${1:-120}
runs=${RUNS:-5}
build_dir=build-bench
data_dir=bench/data
csv=$data_dir/read_split_${size_mb}MB.csv

if [[ ! -x /usr/bin/time ]]; then
    echo "Installing the 'time' package for /usr/bin/time -v ..."
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get install -y time >/dev/null || {
        "${sudo_cmd[@]}" apt-get update >/dev/null && "${sudo_cmd[@]}" apt-get install -y time >/dev/null
    }
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULIX_TESTS=OFF \
    -DTABULIX_BENCH=ON >/dev/null
cmake --build "$build_dir" -j2 --target read_split_bench
bench=$build_dir/bench/read_split_bench

mkdir -p "$data_dir"
# The generator is deterministic: the file is made again only when it changes.
if [[ ! -f $csv || bench/gen_csv.py -nt $csv ]]; then
    python3 bench/gen_csv.py "$csv.tmp" "$size_mb"
    mv "$csv.tmp" "$csv"
fi
cat "$csv" >/dev/null # into the page cache, so the runs measure the program, not the disk

echo "File: $csv ($(stat -c %s "$csv") bytes); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
speeds=()
cpu_speeds=()
peak_kb=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for ((run = 1; run <= runs; run++)); do
    result=$(/usr/bin/time -v -o "$log" "$bench" "$csv" 1)
    echo "${result/run 1:/run $run:}"
    speeds+=("$(sed -E 's/.* ([0-9.]+) MB\/s \(CPU.*/\1/' <<<"$result")")
    cpu_speeds+=("$(sed -E 's/.*CPU [0-9.]+ s, ([0-9.]+) MB\/s\)/\1/' <<<"$result")")
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
    if ((kb > peak_kb)); then peak_kb=$kb; fi
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
    print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Median of $runs runs: $(median "${speeds[@]}") MB/s wall time" \
    "($(median "${cpu_speeds[@]}") MB/s of CPU time)"
echo "Peak memory (maximum resident set size): $((peak_kb / 1024)) MB ($peak_kb kB)"
