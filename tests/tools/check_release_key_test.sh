#!/usr/bin/env bash
# tools/check-release-key.sh over small files and over the test programs' copy of the game that
# trusts the key: each case states whether the check must pass and a line its output must hold.
set -uo pipefail
script=${1:?usage: check_release_key_test.sh check-release-key.sh test-key-game work-folder}
game=${2:?}
work=${3:?}
rm -rf "$work" && mkdir -p "$work" || exit 1
hex=$(grep -oE '[0-9a-f]{64}' "$(dirname "$script")/../tests/support/release_test_key.h" | head -1)
[ ${#hex} -eq 64 ] || { echo "FAIL: no key in release_test_key.h"; exit 1; }
printf 'plain program text %s and nothing else\n' "${hex:0:40}" >"$work/clean"
: >"$work/empty"
printf 'a\0b%sc' "$hex" >"$work/lower"
printf 'a%sb' "${hex^^}" >"$work/upper"
# The raw 32 bytes, which hold a line feed and a zero byte.
printf 'x'"$(sed 's/../\\x&/g' <<<"$hex")"'y' >"$work/bytes"

# name|programs|exit status|output must hold
cases=(
  "clean|clean empty|0|clean empty hold no test key"
  "lower hex|clean lower|1|lower holds the tests' release key (hex text)"
  "upper hex|upper|1|upper holds the tests' release key (hex text)"
  "raw bytes|bytes|1|bytes holds the tests' release key (its bytes)"
  "test key game|$game|1|holds the tests' release key (hex text)"
  "missing|nothing|2|no program $work/nothing"
)
fails=0
for c in "${cases[@]}"; do
  IFS='|' read -r name programs want_rc want <<<"$c"
  read -ra progs <<<"$programs"
  out=$(bash "$script" "$work" "${progs[@]}" 2>&1)
  rc=$?
  if [ "$rc" -ne "$want_rc" ]; then
    echo "FAIL $name: exit status $rc, not $want_rc"; echo "$out"; fails=$((fails + 1))
  elif ! grep -qF -- "$want" <<<"$out"; then
    echo "FAIL $name: no line \"$want\" in:"; echo "$out"; fails=$((fails + 1))
  else
    echo "ok   $name"
  fi
done
# A passing run leaves no scratch files behind; a failing one keeps them to look at.
if [ "$fails" -eq 0 ] && [ -z "${ZARNOTH_KEEP_TEST_TMP:-}" ]; then
  rm -rf "$work"
  rmdir "$(dirname "$work")" 2>/dev/null  # the shared root, once nothing else is in it
fi
exit $((fails > 0))
