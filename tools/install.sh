#!/usr/bin/env bash
# Installs everything Zarnoth needs on Debian 12 and builds the game and its setup program into build/.
# Idempotent: the apt source file, packages and source-built dependencies already in place are
# skipped, and the build is incremental. Run as root (or with sudo available).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# Dependencies built from source land here, outside the clone, and are reused by every checkout.
export ZARNOTH_DEPS_PREFIX=${ZARNOTH_DEPS_PREFIX:-/opt/zarnoth-deps}
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/zarnoth-ccache}

# pkg/suite installs that one package from the suite; everything else comes from bookworm.
packages=(
  build-essential cmake ninja-build ccache pkg-config git ca-certificates xz-utils dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev  # tools/fuzz.sh: clang with libFuzzer and the sanitizer runtimes
  newlib-source libstb-dev
  liblua5.4-dev libzip-dev zipcmp zipmerge ziptool zlib1g-dev libsodium-dev nlohmann-json3-dev
  libxxhash-dev libopus-dev libssl-dev glslang-tools glslc
  # SDL 3's build dependencies (X11, Wayland, EGL, ALSA, PulseAudio, udev ...). SDL 2 itself is
  # never linked.
  libsdl2-dev
  # libcurl 8 for websockets; bookworm's 7.88 has none.
  libcurl4-openssl-dev/bookworm-backports libcurl4/bookworm-backports curl/bookworm-backports
  # Tests: a virtual X server with software OpenGL and Vulkan, disc images, a websocket peer, audio.
  xvfb xauth libgl1-mesa-dri mesa-vulkan-drivers xorriso python3-websockets sox libsndfile1-dev
  # The netplay relay's tests start their own TURN server on 127.0.0.1.
  coturn
  # The screen-reader stand-in's voice (tests only).
  libespeak-ng-dev
  # The setup window: its font, the open-file dialog's helper and the opener of links and the log.
  fonts-dejavu-core zenity xdg-utils
  # The movie decoder's tests compare its pictures with a reference decoder (test binary only).
  libmpeg2-4-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install: run this as root (or install sudo)" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
as_root() { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive "$@"; }

# Apt source for backports binaries and trixie/sid sources, from this machine's Debian source.
sources_file=/etc/apt/sources.list.d/zarnoth.sources
sources_before=$(cat "$sources_file" 2>/dev/null || true)
as_root ZARNOTH_APT_SOURCES_FILE="$sources_file" bash "$here/tools/deps/lib/apt_sources.sh" ||
  { echo "install: could not write $sources_file" >&2; exit 1; }
sources_changed=0
[ "$(cat "$sources_file")" = "$sources_before" ] || sources_changed=1

# A package named pkg/suite is taken from that suite, for a version bookworm lacks: it counts as
# present only at that version or newer. (Asking apt for the suite's version takes seconds.)
declare -A min_version=([curl]=8 [libcurl4]=8 [libcurl4-openssl-dev]=8)
find_missing() {
  local p name status
  declare -A have=()
  while read -r name status; do
    case "$status" in "install ok installed "*) have[$name]=${status#install ok installed } ;; esac
  done < <(dpkg-query -W -f='${Package} ${Status} ${Version}\n' "${packages[@]%%/*}" 2>/dev/null || true)
  missing=()
  for p in "${packages[@]}"; do
    name=${p%%/*}
    if [ -z "${have[$name]:-}" ]; then missing+=("$p"); continue; fi
    if [ "$name" != "$p" ] &&
       ! dpkg --compare-versions "${have[$name]}" ge "${min_version[$name]:?$name needs a minimum version}"; then
      missing+=("$p")
    fi
  done
}

updated=0
apt_update() {
  [ "$updated" = 1 ] && return 0
  echo "install: apt-get update"
  as_root apt-get update -qq ||
    { echo "install: apt-get update failed: the package archive could not be reached" >&2; exit 1; }
  updated=1
}

find_missing
# New sources, missing packages or no source index yet (tools/deps needs one) call for one update.
need_update=$sources_changed
need_src_index=0
for dep in sdl3 imgui miniaudio; do
  [ -f "$ZARNOTH_DEPS_PREFIX/share/zarnoth-deps/$dep.stamp" ] || need_src_index=1
done
if [ "$need_src_index" = 1 ] && [ -z "$(apt-cache showsrc libsdl3 2>/dev/null | head -1)" ]; then need_update=1; fi
if [ "$need_update" = 1 ] || [ ${#missing[@]} -gt 0 ]; then
  apt_update
  find_missing
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "install: installing ${missing[*]}"
  apt_log=$(mktemp "${TMPDIR:-/tmp}/zarnoth-apt.XXXXXX")
  if ! as_root apt-get install -y -q --no-install-recommends "${missing[@]}" >"$apt_log" 2>&1; then
    tail -30 "$apt_log" >&2; rm -f "$apt_log"
    echo "install: apt-get could not install: ${missing[*]}" >&2; exit 1
  fi
  grep -E '^[0-9]+ upgraded' "$apt_log" | sed 's/^/install: /' || true
  rm -f "$apt_log"
else
  echo "install: all ${#packages[@]} packages present"
fi

# Dependencies without a suitable Debian 12 binary package are built from Debian's source
# packages into $ZARNOTH_DEPS_PREFIX. ImGui compiles against the SDL built just before it.
for dep in sdl3 imgui miniaudio; do
  as_root ZARNOTH_DEPS_PREFIX="$ZARNOTH_DEPS_PREFIX" CCACHE_DIR="$CCACHE_DIR" \
    ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL"} \
    bash "$here/tools/deps/$dep.sh"
done
if [ "${ZARNOTH_DEPS_CHECK:-0}" = 1 ]; then
  bash "$here/tools/deps/check.sh"
fi

"${sudo_cmd[@]}" mkdir -p "$CCACHE_DIR"
build_type=${ZARNOTH_BUILD_TYPE:-RelWithDebInfo}
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
      -DCMAKE_PREFIX_PATH="$ZARNOTH_DEPS_PREFIX" -DZARNOTH_TESTS=OFF
cmake --build "$here/build" --target Zarnoth Zarnoth-setup
# What is installed trusts no archive signed with the tests' key.
bash "$here/tools/check-release-key.sh" "$here/build"
echo "install: built $here/build/Zarnoth and $here/build/Zarnoth-setup"
