#!/usr/bin/env bash
# Fails when a program of a build folder holds the tests' release key (tests/support/
# release_test_key.h), as hex text in either case or as its 32 bytes: a program holding it would
# install archives signed with the repository's test seed. Only test programs may trust it; the
# game and the setup program (tools/install.sh's build/, or a build with tests) never do.
# Usage: check-release-key.sh build-folder [program ...] (default: Zarnoth Zarnoth-setup).
set -euo pipefail
dir=${1:?usage: check-release-key.sh build-folder [program ...]}
shift
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(Zarnoth Zarnoth-setup)
header="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/support/release_test_key.h"
hex=$(grep -oE '"[0-9a-f]{64}"' "$header" 2>/dev/null | head -1 | tr -d '"' || true)
if [ ${#hex} -ne 64 ]; then
  echo "check-release-key: no test key found in $header" >&2
  exit 2
fi
failed=0
for p in "${programs[@]}"; do
  f=$p
  [ "${f#/}" != "$f" ] || f=$dir/$p
  if [ ! -f "$f" ]; then
    echo "check-release-key: no program $f" >&2
    exit 2
  fi
  held=$(python3 - "$f" "$hex" <<'PY'
import mmap, sys
path, hex_ = sys.argv[1], sys.argv[2]
forms = [("its bytes", bytes.fromhex(hex_)), ("hex text", hex_.encode()), ("hex text", hex_.upper().encode())]
with open(path, "rb") as f:
    if f.seek(0, 2) == 0:
        sys.exit(0)
    with mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
        print(", ".join(sorted({name for name, b in forms if m.find(b) >= 0})))
PY
  )
  if [ -n "$held" ]; then
    echo "check-release-key: $f holds the tests' release key ($held)"
    failed=1
  fi
done
[ "$failed" -eq 1 ] || echo "check-release-key: ${programs[*]} hold no test key"
exit "$failed"
