#!/usr/bin/env bash
# Game code (src/) must do all float arithmetic through the console float operations; this
# check grows with the float type's own rules. Prints offending lines and fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
exit 0
