#!/usr/bin/env bash
# SDL 3 from Debian's trixie source package, built with CMake + Ninja into $ZARNOTH_DEPS_PREFIX
# (shared and static libraries, headers, CMake config SDL3). Skipped when already built.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deps_name=sdl3
. "$here/lib/common.sh"

pinned=3.2.10
recipe=1
key=$(deps_stamp_key "$pinned" "$recipe")
if deps_is_built "$key" && [ -f "$deps_prefix/lib/cmake/SDL3/SDL3Config.cmake" ]; then
  deps_log "SDL $(deps_built_version sdl3) already in $deps_prefix"
  exit 0
fi

deps_workdir
deps_fetch libsdl3 trixie "$pinned" 3.2
src=$deps_src_dir

# The source's own version must agree with the package's.
header_version=$(awk '/#define SDL_(MAJOR|MINOR|MICRO)_VERSION/ { printf "%s%s", sep, $3; sep = "." }' \
                 "$src/include/SDL3/SDL_version.h")
[ "$header_version" = "$deps_src_upstream" ] ||
  deps_die "SDL_version.h says $header_version, the package says $deps_src_upstream"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)
deps_log "configuring SDL $deps_src_version"
cmake -S "$src" -B "$deps_work/build" -G Ninja -Wno-dev \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps_prefix" -DCMAKE_INSTALL_LIBDIR=lib \
      "${launcher[@]}" \
      -DSDL_SHARED=ON -DSDL_STATIC=ON -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF \
      >"$deps_work/configure.log" 2>&1 ||
  { tail -30 "$deps_work/configure.log" >&2; deps_die "CMake could not configure SDL"; }
# A missing build dependency makes SDL drop a driver silently: insist on the ones the game uses.
config_h=$(find "$deps_work/build" -name SDL_build_config.h | head -1)
[ -n "$config_h" ] || deps_die "SDL's configure wrote no SDL_build_config.h"
missing=()
for d in VIDEO_DRIVER_X11 VIDEO_DRIVER_WAYLAND VIDEO_DRIVER_KMSDRM VIDEO_DRIVER_OFFSCREEN VIDEO_DRIVER_DUMMY \
         VIDEO_OPENGL VIDEO_VULKAN GPU_VULKAN AUDIO_DRIVER_ALSA AUDIO_DRIVER_PULSEAUDIO AUDIO_DRIVER_DISK \
         AUDIO_DRIVER_DUMMY; do
  grep -q "^#define SDL_$d 1" "$config_h" || missing+=("$d")
done
[ ${#missing[@]} -eq 0 ] ||
  deps_die "SDL was configured without ${missing[*]} (build dependencies missing; tools/install.sh installs them)"
drivers() { sed -n "s/^#define SDL_$1_\([A-Z0-9]*\) 1$/\1/p" "$config_h" | tr 'A-Z\n' 'a-z '; }
deps_log "video: $(drivers VIDEO_DRIVER)| audio: $(drivers AUDIO_DRIVER)| GPU: $(drivers GPU)"
deps_log "building with $deps_jobs jobs"
cmake --build "$deps_work/build" -j "$deps_jobs" >"$deps_work/build.log" 2>&1 ||
  { tail -30 "$deps_work/build.log" >&2; deps_die "SDL did not build"; }
cmake --install "$deps_work/build" >"$deps_work/install.log" 2>&1 ||
  { tail -30 "$deps_work/install.log" >&2; deps_die "SDL did not install into $deps_prefix"; }
deps_write_stamp "$key" "$deps_src_version"
deps_done "installed SDL $deps_src_version into $deps_prefix"
