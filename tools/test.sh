#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer and UBSan into build-test/ and runs them all.
# Arguments go to ctest: `-LE whole` leaves out the whole-program runs (the quick loop).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/zarnoth-ccache}
export ZARNOTH_DEPS_PREFIX=${ZARNOTH_DEPS_PREFIX:-/opt/zarnoth-deps}
jobs=$(nproc)
cmake -S "$here" -B "$here/build-test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_PREFIX_PATH="$ZARNOTH_DEPS_PREFIX" -DZARNOTH_TESTS=ON -DZARNOTH_ASAN=ON
cmake --build "$here/build-test" -j "$jobs"
bash "$here/tools/check-game-floats.sh" "$here/build-test"
bash "$here/tools/check-placeholders.sh" "$here/build-test"
bash "$here/tools/check-switches.sh" "$here"
bash "$here/tools/check-test-lines.sh" "$here"
bash "$here/tools/check-platform-includes.sh" "$here"
bash "$here/tools/check-exits-and-logs.sh" "$here"
bash "$here/tools/check-typed-ids.sh" "$here"
cd "$here/build-test"
# The fixed memory image cannot be swapped around by LeakSanitizer's checks at exit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Tests write under test-tmp/ (death tests' crash reports land in the working folder): a passing
# run leaves neither behind; a failing one keeps them to look at.
status=0
ctest --output-on-failure -j "$jobs" "$@" || status=$?
if [ "$status" -eq 0 ] && [ -z "${ZARNOTH_KEEP_TEST_TMP:-}" ]; then
  rm -rf "$here/build-test/test-tmp" "$here/build-test/qor_crash.txt"
elif [ "$status" -ne 0 ]; then
  echo "test.sh: tests failed; their folders are kept in $here/build-test/test-tmp" >&2
fi
exit "$status"
