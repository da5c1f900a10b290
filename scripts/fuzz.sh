#!/usr/bin/env bash
# Builds the libFuzzer programs (clang, ASan + UBSan) in build-fuzz/ and runs each
# target for SECONDS (60 by default) on its saved corpus, tests/fuzz/corpus/<target>/.
# What the fuzzer finds stays in build-fuzz/corpus/<target>/, the working corpus
# that later runs start from; only inputs that reach code the saved corpus does not
# are merged into the saved one (commit them), so it stays a few dozen small files.
# A crash or a broken check is kept in build-fuzz/crashes/<target>/ and fails the
# run; once fixed, copy it into the saved corpus, which the test suite replays.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]     targets: tests/fuzz/<TARGET>Target.cpp
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if [[ ! $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "Uso: bash scripts/fuzz.sh [SEGUNDOS] [OBJETIVO...]" >&2
    exit 2
fi
if (($#)); then shift; fi
targets=("$@")
if ((${#targets[@]} == 0)); then
    for source in tests/fuzz/*Target.cpp; do
        name=$(basename "$source" Target.cpp)
        targets+=("$name")
    done
fi
for target in "${targets[@]}"; do
    if [[ ! -f tests/fuzz/${target}Target.cpp ]]; then
        echo "No existe el objetivo «$target» (tests/fuzz/${target}Target.cpp)" >&2
        exit 2
    fi
done

bash scripts/install-deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTABULIX_FUZZ=ON -DTABULIX_TESTS=OFF >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for target in "${targets[@]}"; do
    program=build-fuzz/tests/fuzz/fuzz_$target
    corpus=tests/fuzz/corpus/$target
    working=build-fuzz/corpus/$target
    crashes=build-fuzz/crashes/$target
    log=build-fuzz/logs/$target.log
    mkdir -p "$corpus" "$working" "$crashes" "$(dirname "$log")"
    options=(-timeout=10 -rss_limit_mb=2048 -max_len=4096)
    if [[ -f tests/fuzz/$target.dict ]]; then
        options+=(-dict="tests/fuzz/$target.dict")
    fi
    echo "== $target: $seconds s"
    # New inputs land in the first folder given: the working corpus.
    if ! "$program" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$working" "$corpus" >"$log" 2>&1; then
        failed+=("$target")
        grep -E -A12 'Fuzz check failed|ERROR: |SUMMARY: ' "$log" | head -40 || true
        echo "$target: FALLO; entrada en $crashes/, registro en $log"
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$log" || true
    # New edges only, not new hit counts of known ones: that keeps the saved corpus small.
    before=$(find "$corpus" -type f | wc -l)
    "$program" "${options[@]}" -use_counters=0 -merge=1 -artifact_prefix="$crashes/" \
        "$corpus" "$working" >>"$log" 2>&1 ||
        echo "$target: la fusión del corpus ha fallado (ver $log)"
    after=$(find "$corpus" -type f | wc -l)
    echo "$target: $((after - before)) entradas nuevas en $corpus ($after en total)"
done

if ((${#failed[@]})); then
    echo "Con fallos: ${failed[*]}" >&2
    exit 1
fi
