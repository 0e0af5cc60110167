#!/usr/bin/env bash
# Installs everything Zarnoth needs on Debian 12 and builds the game into build/.
# Idempotent: packages already present are skipped, and the build is incremental.
# Run as root (or with sudo available).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# Dependencies built from source land here, outside the clone, and are reused by every checkout.
export ZARNOTH_DEPS_PREFIX=${ZARNOTH_DEPS_PREFIX:-/opt/zarnoth-deps}
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/zarnoth-ccache}

packages=(
  build-essential cmake ninja-build ccache pkg-config git ca-certificates xz-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  newlib-source libstb-dev
  xorriso
  clang libclang-rt-14-dev  # tools/fuzz.sh: clang with libFuzzer and the sanitizer runtimes
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install: run this as root (or install sudo)" >&2; exit 1; }
  sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install: installing ${missing[*]}"
  if ! "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq; then
    echo "install: apt-get update failed: the package archive could not be reached" >&2; exit 1
  fi
  if ! "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "install: apt-get could not install: ${missing[*]}" >&2; exit 1
  fi
fi

# Dependencies without a Debian 12 binary package are built from Debian's source packages.
for dep in "$here"/tools/deps/*.sh; do
  [ -e "$dep" ] || continue
  "${sudo_cmd[@]}" env ZARNOTH_DEPS_PREFIX="$ZARNOTH_DEPS_PREFIX" bash "$dep"
done

"${sudo_cmd[@]}" mkdir -p "$CCACHE_DIR"
build_type=${ZARNOTH_BUILD_TYPE:-RelWithDebInfo}
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
      -DCMAKE_PREFIX_PATH="$ZARNOTH_DEPS_PREFIX" -DZARNOTH_TESTS=OFF
cmake --build "$here/build" --target Zarnoth
echo "install: built $here/build/Zarnoth"
