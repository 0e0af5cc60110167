#!/usr/bin/env bash
# Compiles and runs, in a temp folder, small programs against every dependency: SDL 3, ImGui,
# miniaudio and the Debian packages. Checks too that nothing links SDL 2.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=${ZARNOTH_DEPS_PREFIX:-/opt/zarnoth-deps}
work=$(mktemp -d "${TMPDIR:-/tmp}/zarnoth-deps-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "deps: check: FAILED: $*" >&2; exit 1; }

echo "deps: check: building the check programs against $prefix"
cmake -S "$here/check" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_PREFIX_PATH="$prefix" \
      >"$work/configure.log" 2>&1 ||
  { tail -30 "$work/configure.log" >&2; fail "CMake could not find the dependencies"; }
cmake --build "$work/build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; fail "the check programs did not build"; }

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}
run() {
  local name=$1; shift
  echo "deps: check: $name"
  if ! "$work/build/$name" "$@" 2>&1 | sed 's/^/    /'; then fail "$name"; fi
  if ldd "$work/build/$name" | grep -q 'libSDL2'; then fail "$name loads SDL 2"; fi
}
run check_sdl3 offscreen
run check_sdl3 dummy
run check_imgui
run check_miniaudio "$work"
run check_libs
echo "deps: check: all dependencies work"
