#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs one target or all of them.
#   tools/fuzz.sh [target|all|list] [seconds] [extra libFuzzer flags...]
# e.g. tools/fuzz.sh password 600 -runs=1000000. FUZZ_SKIP_BUILD=1 skips the build (for several
# runs at once on one build folder).
# Each target starts from its generated seeds and keeps what it finds in
# build-fuzz/fuzz-corpus/<target>/; a crash input is written to build-fuzz/fuzz-crashes/<target>/
# (copy it to fuzz/crashes/<target>/ with the fix, so that ctest replays it). Prints each
# target's executions; the whole output is in build-fuzz/fuzz-logs/<target>.log.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-all}
seconds=${2:-60}
shift $(( $# > 2 ? 2 : $# ))
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/zarnoth-ccache}
build="$here/build-fuzz"
if [ "${FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_PREFIX_PATH="${ZARNOTH_DEPS_PREFIX:-/opt/zarnoth-deps}" -DZARNOTH_FUZZ=ON -DZARNOTH_TESTS=OFF >/dev/null
  jobs=$(( $(nproc) > 6 ? 6 : $(nproc) ))
  cmake --build "$build" -j "$jobs" --target fuzz_all
fi

targets=()
for src in "$here"/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" _fuzz.cpp)
  targets+=("$name")
done
if [ "$target" = list ]; then printf '%s\n' "${targets[@]}"; exit 0; fi
if [ "$target" != all ]; then
  [ -x "$build/fuzz_$target" ] || { echo "fuzz: no target $target (tools/fuzz.sh list)" >&2; exit 2; }
  targets=("$target")
fi

# The fixed memory image cannot be checked for leaks (see tools/test.sh). A small quarantine:
# the default 256 MiB makes every input fault in fresh pages, several times slower.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for name in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$name" crashes="$build/fuzz-crashes/$name" log="$build/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  start=$(date +%s)
  rc=0
  "$build/fuzz_$name" "$corpus" "$build/fuzz-seeds/$name" -max_total_time="$seconds" -detect_leaks=0 \
      -artifact_prefix="$crashes/" -print_final_stats=1 "$@" >"$log" 2>&1 || rc=$?
  runs=$({ grep -aho 'stat::number_of_executed_units: *[0-9]*' "$log" || true; } | awk '{s += $2} END {print s + 0}')
  # -fork prints no final stats: its last "#<runs>:" line counts the jobs' runs.
  if [ "$runs" = 0 ]; then
    runs=$({ grep -aoE '^#[0-9]+:' "$log" || true; } | tail -n 1 | tr -dc 0-9)
    runs=${runs:-0}
  fi
  echo "fuzz: $name: $runs executions in $(( $(date +%s) - start )) s, exit $rc"
  if [ "$rc" -ne 0 ]; then
    grep -a -m 5 -E 'ERROR|SUMMARY|property failed|Test unit written' "$log" >&2 || true
    status=1
  fi
done
exit $status
