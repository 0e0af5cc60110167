#!/usr/bin/env bash
# Installs the dependencies, builds the game and starts it. The game reads its data from
# ./gamedata (or QOR_DATA), which the setup program unpacks from your own disc image.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/install.sh"
cd "$here"
exec "$here/build/Zarnoth" "$@"
