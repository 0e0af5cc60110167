#!/usr/bin/env bash
# Installs the dependencies, builds the game and its setup program and starts the game. The game
# reads its data from gamedata/ (or QOR_DATA), which the setup program unpacks from your own disc
# image; while none is installed, this starts the setup program instead:
#   tools/play.sh --install <disc image> [--language es|en|both]   installs without a window.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/install.sh"
cd "$here"
game="$here/build/Zarnoth"
setup="$here/build/Zarnoth-setup"
# An install asked for goes to the setup program, also over installed data (the game takes no
# arguments and would refuse it).
if [ "${1:-}" = --install ]; then
  exec "$setup" "$@"
fi
if [ -n "${QOR_DATA:-}" ] || [ -f "$here/build/gamedata/disc/MDRV_512.40" ] || [ -f gamedata/disc/MDRV_512.40 ]; then
  exec "$game" "$@"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$setup" "$@"
fi
{
  echo "No game data is installed yet. It comes from your own disc image of the game (.iso)."
  echo "There is no display for the setup window; install from the command line instead:"
  echo
  echo "    $setup --install <disc image> [--language es|en|both]"
  echo
  echo "Then run tools/play.sh again."
} >&2
exit 1
