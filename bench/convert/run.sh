#!/usr/bin/env bash
# Conversion benchmark: tabulix-convert beside the earlier tabulix-convert (the
# one on libxlsxwriter), a bare libxlsxwriter program, LibreOffice headless and
# pandas + XlsxWriter, on one generated statistics CSV.
# See bench/README.md. Run as root on Debian 12 (installs what it misses).
#
#   bash bench/convert/run.sh [--quick] [--runs N] [--rows N] [--no-libreoffice]
#                             [--no-pandas] [--no-earlier] [--no-check]
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build-convbench}"
DATA="$ROOT/bench/data"

RUNS=1
ROWS=1048575
LIBREOFFICE=1
PANDAS=1
CHECK=1
EARLIER=1
# The last commit with the writer on libxlsxwriter.
EARLIER_REF="${EARLIER_REF:-de5a0824e56cc855d01a55858bd38e2430ed27cd}"

usage() {
    sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    cat <<'EOF'
  --quick           only tabulix-convert and the bare C program
  --runs N          run each converter N times and report the median (default 1)
  --rows N          data rows of the CSV (default 1048575, a full sheet)
  --no-libreoffice  skip LibreOffice
  --no-pandas       skip pandas + XlsxWriter
  --no-earlier      skip the earlier tabulix-convert (built from EARLIER_REF)
  --no-check        do not check the workbooks afterwards
Environment: BUILD_DIR (default build-convbench in the repository), EARLIER_REF.
EOF
}

while [[ $# -gt 0 ]]; do
    case "$1" in
    --quick) LIBREOFFICE=0 PANDAS=0 EARLIER=0 ;;
    --no-earlier) EARLIER=0 ;;
    --runs) RUNS="$2"; shift ;;
    --rows) ROWS="$2"; shift ;;
    --no-libreoffice) LIBREOFFICE=0 ;;
    --no-pandas) PANDAS=0 ;;
    --no-check) CHECK=0 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "unknown option: $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done
[[ "$RUNS" =~ ^[1-9][0-9]*$ ]] || { echo "--runs needs a positive number" >&2; exit 2; }
[[ "$ROWS" =~ ^[1-9][0-9]*$ ]] || { echo "--rows needs a positive number" >&2; exit 2; }

# ---- packages (bench-only: not in scripts/install-deps.sh) ----------------------
APT_UPDATED=0
apt_install() {
    if [[ $APT_UPDATED -eq 0 ]]; then
        apt-get update -qq
        APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
}
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v gcc >/dev/null || need+=(gcc)
pkg-config --exists xlsxwriter 2>/dev/null || need+=(libxlsxwriter-dev pkg-config)
[[ -x /usr/bin/time ]] || need+=(time)
if [[ $LIBREOFFICE -eq 1 ]] && ! command -v soffice >/dev/null; then
    need+=(libreoffice-calc-nogui)
fi
# pandas comes from Debian, so it runs under Debian's python, whatever python3 is first.
PYTHON_DEBIAN=/usr/bin/python3
if [[ $PANDAS -eq 1 ]] && ! "$PYTHON_DEBIAN" -c 'import pandas, xlsxwriter' 2>/dev/null; then
    need+=(python3-pandas python3-xlsxwriter)
fi
# openpyxl opens our workbook in the check.
if [[ $CHECK -eq 1 ]] && ! "$PYTHON_DEBIAN" -c 'import openpyxl' 2>/dev/null; then
    need+=(python3-openpyxl)
fi
if [[ ${#need[@]} -gt 0 ]]; then
    echo "== installing: ${need[*]}"
    apt_install "${need[@]}"
fi

# ---- builds ----------------------------------------------------------------------
echo "== building tabulix-convert and column_pass_bench (Release) in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULIX_TESTS=OFF \
    -DTABULIX_BENCH=ON >/dev/null
cmake --build "$BUILD" -j2 --target tabulix-convert column_pass_bench >/dev/null
TABULIX="$BUILD/tabulix-convert"
EARLIER_BIN="$BUILD/earlier/build/tabulix-convert"
if [[ $EARLIER -eq 1 ]]; then
    echo "== building the earlier tabulix-convert ($EARLIER_REF) in $BUILD/earlier"
    if [[ ! -x "$EARLIER_BIN" || "$(cat "$BUILD/earlier/ref" 2>/dev/null)" != "$EARLIER_REF" ]]; then
        rm -rf "$BUILD/earlier"
        mkdir -p "$BUILD/earlier/src"
        git -C "$ROOT" archive "$EARLIER_REF" | tar -x -C "$BUILD/earlier/src"
        cmake -S "$BUILD/earlier/src" -B "$BUILD/earlier/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DTABULIX_TESTS=OFF >/dev/null
        cmake --build "$BUILD/earlier/build" -j2 --target tabulix-convert >/dev/null
        echo "$EARLIER_REF" >"$BUILD/earlier/ref"
    fi
fi
BARE="$BUILD/bare_xlsx"
echo "== building bare_xlsx"
# shellcheck disable=SC2046 # pkg-config prints several words on purpose
gcc -O2 -Wall -Wextra -o "$BARE" "$HERE/bare_xlsx.c" $(pkg-config --cflags --libs xlsxwriter)

# ---- data ------------------------------------------------------------------------
mkdir -p "$DATA"
if [[ $ROWS -eq 1048575 ]]; then CSV="$DATA/estadisticas.csv"; else CSV="$DATA/estadisticas-$ROWS.csv"; fi
if [[ ! -f "$CSV" ]]; then
    echo "== generating $CSV"
    python3 "$HERE/make_csv.py" "$CSV" --rows "$ROWS"
fi
CSV_BYTES=$(stat -L -c %s "$CSV")
OUT="$DATA/out"
rm -rf "$OUT"
mkdir -p "$OUT"
CONFIG="$OUT/Config.ini"
sed "s|^Ruta=.*|Ruta=$CSV|" "$HERE/Config.ini" >"$CONFIG"
# Every converter starts with the CSV in the page cache.
cat "$CSV" >/dev/null

RESULTS="$OUT/results.tsv"
: >"$RESULTS"

# timed NAME OUTPUT COMMAND...: one run under /usr/bin/time -v, its figures appended
# to the results. The output is removed first so that no run overwrites another's.
timed() {
    local name="$1" output="$2"
    shift 2
    rm -f "$output"
    local log="$OUT/$name.time"
    if ! /usr/bin/time -v -o "$log" "$@" >"$OUT/$name.stdout" 2>"$OUT/$name.stderr"; then
        echo "!! $name failed; see $OUT/$name.stderr" >&2
        tail -5 "$OUT/$name.stderr" >&2
        exit 1
    fi
    if [[ ! -s "$output" ]]; then
        echo "!! $name wrote no $output" >&2
        exit 1
    fi
    python3 - "$log" "$name" >>"$RESULTS" <<'EOF'
import sys
wall = rss = None
cpu = 0.0
for line in open(sys.argv[1]):
    line = line.strip()
    if line.startswith(("User time (seconds)", "System time (seconds)")):
        cpu += float(line.rsplit(" ", 1)[1])
    elif line.startswith("Elapsed (wall clock) time"):
        parts = [float(p) for p in line.rsplit(" ", 1)[1].split(":")]
        wall = sum(p * 60 ** i for i, p in enumerate(reversed(parts)))
    elif line.startswith("Maximum resident set size"):
        rss = int(line.rsplit(" ", 1)[1]) / 1024
print(f"{sys.argv[2]}\t{wall:.2f}\t{rss:.1f}\t{cpu:.2f}")
EOF
    tail -1 "$RESULTS" | awk -F'\t' '{printf "   %-18s %8.2f s wall %8.2f s cpu %9.1f MB\n", $1, $2, $4, $3}'
}

LO_PROFILE_ROOT="$(mktemp -d /tmp/convbench-lo.XXXXXX)"
trap 'rm -rf "$LO_PROFILE_ROOT"' EXIT

for run in $(seq 1 "$RUNS"); do
    # Other work on the machine skews the figures: the load shows it.
    echo "== run $run of $RUNS ($(basename "$CSV"), $((CSV_BYTES / 1000000)) MB;" \
        "load average $(cut -d' ' -f1-3 /proc/loadavg))"
    timed tabulix-convert "$OUT/tabulix.xlsx" \
        "$TABULIX" -q -c "$CONFIG" -i "$CSV" -o "$OUT/tabulix.xlsx"
    if [[ $EARLIER -eq 1 ]]; then
        timed earlier "$OUT/earlier.xlsx" \
            "$EARLIER_BIN" -q -c "$CONFIG" -i "$CSV" -o "$OUT/earlier.xlsx"
    fi
    # The first pass alone (the first rows' decimal marks and dates), for its share.
    "$BUILD/bench/column_pass_bench" "$CONFIG" "$CSV" 1 | tee -a "$OUT/column_pass.txt"
    timed bare_xlsx "$OUT/bare.xlsx" "$BARE" "$CSV" "$OUT/bare.xlsx"
    if [[ $LIBREOFFICE -eq 1 ]]; then
        # A fresh profile each run: nothing remembered from an earlier conversion.
        rm -rf "$OUT/libreoffice"
        timed libreoffice "$OUT/libreoffice/$(basename "${CSV%.csv}").xlsx" \
            soffice "-env:UserInstallation=file://$LO_PROFILE_ROOT/profile-$run" --headless \
            --convert-to xlsx --infilter=CSV:44,34,76,1 --outdir "$OUT/libreoffice" "$CSV"
    fi
    if [[ $PANDAS -eq 1 ]]; then
        timed pandas "$OUT/pandas.xlsx" "$PYTHON_DEBIAN" "$HERE/pandas_xlsx.py" "$CSV" "$OUT/pandas.xlsx"
    fi
done

if [[ $CHECK -eq 1 ]]; then
    echo "== checking the workbooks of the last run"
    # Our writer against the C floor cell by cell (number texts may differ in form). The
    # earlier program, from before dates were typed, writes its date column as texts: its
    # workbook is only checked and counted.
    if ! "$PYTHON_DEBIAN" "$HERE/check_xlsx.py" --cells "$OUT/tabulix.xlsx" "$OUT/bare.xlsx" >"$OUT/check.txt"; then
        echo "!! tabulix-convert and bare_xlsx wrote different cells: the comparison is off" >&2
    fi
    if [[ $EARLIER -eq 1 ]]; then
        python3 "$HERE/check_xlsx.py" "$OUT/earlier.xlsx" >>"$OUT/check.txt"
    fi
    if [[ $LIBREOFFICE -eq 1 ]]; then
        python3 "$HERE/check_xlsx.py" "$OUT/libreoffice/"*.xlsx >>"$OUT/check.txt"
    fi
    if [[ $PANDAS -eq 1 ]]; then
        python3 "$HERE/check_xlsx.py" "$OUT/pandas.xlsx" >>"$OUT/check.txt"
    fi
    sed "s|$OUT/||; s/^/   /" "$OUT/check.txt"
fi

echo
python3 - "$RESULTS" "$CSV_BYTES" "$RUNS" <<'EOF'
import statistics
import sys

results, csv_bytes, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
times, memory, cpus = {}, {}, {}
for line in open(results):
    name, wall, rss, cpu = line.rstrip("\n").split("\t")
    times.setdefault(name, []).append(float(wall))
    memory.setdefault(name, []).append(float(rss))
    cpus.setdefault(name, []).append(float(cpu))
wall = {name: statistics.median(values) for name, values in times.items()}
rss = {name: statistics.median(values) for name, values in memory.items()}
cpu = {name: statistics.median(values) for name, values in cpus.items()}
notes = {
    "libreoffice": "12 columns, no sums",
    "pandas": "sums without results",
    "earlier": "on libxlsxwriter",
}
base = "tabulix-convert"
label = "median of %d runs" % runs if runs > 1 else "1 run"
print(f"CSV {csv_bytes / 1e6:.1f} MB; {label}; ratios are peer / tabulix-convert")
print(f"{'converter':<18}{'wall s':>9}{'cpu s':>9}{'peak MB':>10}{'time x':>9}{'memory x':>10}"
      "  note")
for name in wall:
    print(f"{name:<18}{wall[name]:>9.2f}{cpu[name]:>9.2f}{rss[name]:>10.1f}"
          f"{wall[name] / wall[base]:>9.2f}{rss[name] / rss[base]:>10.2f}  {notes.get(name, '')}")
over_bare = (wall[base] / wall["bare_xlsx"] - 1) * 100
cpu_over_bare = (cpu[base] / cpu["bare_xlsx"] - 1) * 100
print(f"\ntabulix-convert vs bare C: {over_bare:+.1f}% wall time, {cpu_over_bare:+.1f}% cpu time, "
      f"{rss[base] - rss['bare_xlsx']:+.1f} MB peak memory")
print("(cpu = user + system seconds: steadier than wall time when the machine is busy)")
import os, re
passes = os.path.join(os.path.dirname(results), "column_pass.txt")
if os.path.exists(passes):
    walls = [float(m.group(1)) for m in re.finditer(r"column pass: ([0-9.]+) s wall", open(passes).read())]
    if walls:
        share = statistics.median(walls) / wall[base] * 100
        print(f"first pass (the rows read before writing): {statistics.median(walls):.2f} s, "
              f"{share:.1f}% of the conversion")

print("\ntargets:")
def target(ok, text):
    print(f"  [{'ok' if ok else 'MISSED'}] {text}")
target(wall[base] < 1, f"under 1.0 s end to end ({wall[base]:.2f} s)")
target(cpu[base] < 1.6, f"under 1.6 s of cpu ({cpu[base]:.2f} s)")
x = wall["bare_xlsx"] / wall[base]
target(x >= 12, f">= 12x faster than the bare C program on libxlsxwriter ({x:.2f}x)")
if "earlier" in wall:
    x = wall["earlier"] / wall[base]
    print(f"  [--] {x:.2f}x faster than the earlier tabulix-convert")
if "libreoffice" in wall:
    x = wall["libreoffice"] / wall[base]
    target(x >= 40, f">= 40x faster than LibreOffice headless ({x:.2f}x)")
if "pandas" in wall:
    x = wall["pandas"] / wall[base]
    target(x >= 5, f">= 5x faster than pandas + XlsxWriter ({x:.2f}x)")
target(rss[base] < 64, f"peak memory below 64 MB ({rss[base]:.1f} MB)")
EOF
