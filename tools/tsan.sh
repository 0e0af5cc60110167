#!/usr/bin/env bash
# Builds the test programs of the modules that run threads with ThreadSanitizer into build-tsan/
# and runs them. Arguments go to ctest: `-LE whole` leaves out the whole-program runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/zarnoth-ccache}
export ZARNOTH_DEPS_PREFIX=${ZARNOTH_DEPS_PREFIX:-/opt/zarnoth-deps}
jobs=$(nproc)
cmake -S "$here" -B "$here/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_PREFIX_PATH="$ZARNOTH_DEPS_PREFIX" -DZARNOTH_TESTS=ON -DZARNOTH_TSAN=ON
cmake --build "$here/build-tsan" -j "$jobs"
cd "$here/build-tsan"
# A report stops its test. The checker's pause at exit (for threads still running then) would add
# a second to each of the many short test processes.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:atexit_sleep_ms=50:second_deadlock_stack=1}
status=0
ctest --output-on-failure -j "$jobs" "$@" || status=$?
if [ "$status" -eq 0 ] && [ -z "${ZARNOTH_KEEP_TEST_TMP:-}" ]; then
  rm -rf "$here/build-tsan/test-tmp" "$here/build-tsan/qor_crash.txt"
elif [ "$status" -ne 0 ]; then
  echo "tsan.sh: tests failed; their folders are kept in $here/build-tsan/test-tmp" >&2
fi
exit "$status"
