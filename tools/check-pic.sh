#!/usr/bin/env bash
# Position-independence of one target built without the game-side flags, against the same code
# built with them (which shows the check can tell the two apart):
#   - its object has no absolute 32-bit relocation in code (R_X86_64_32/32S), the game-side one has;
#   - its program is position-independent (ELF type DYN), the game-side one is fixed (EXEC) and
#     loads at 0x20000000.
# Usage: check-pic.sh plain.o plain-program game-side.o game-side-program
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: check-pic.sh plain.o plain-program game-side.o game-side-program" >&2; exit 2; }
status=0
fail() { echo "check-pic: $*"; status=1; }

# Absolute 32-bit relocations in the object's code sections.
absolute() { readelf -rW "$1" | awk '/^Relocation section/ { text = ($3 ~ /\.rela?\.text/) }
                                     text && $3 ~ /^R_X86_64_32S?$/ { print $3, $5 }'; }
elf_type() { readelf -hW "$1" | awk '$1 == "Type:" { print $2 }'; }
first_load() { readelf -lW "$1" | awk '$1 == "LOAD" { print $3; exit }'; }

hits=$(absolute "$1")
[ -z "$hits" ] || fail "$1 holds position-dependent code:"$'\n'"$hits"
[ -n "$(absolute "$3")" ] || fail "$3 (game side) holds no absolute relocation: the check cannot see one"
[ "$(elf_type "$2")" = DYN ] || fail "$2 is not position-independent (ELF type $(elf_type "$2"))"
[ "$(elf_type "$4")" = EXEC ] || fail "$4 (game side) is not a fixed-address program (ELF type $(elf_type "$4"))"
load=$(first_load "$4")
[ $((load)) -eq $((0x20000000)) ] || fail "$4 (game side) loads at $load, not 0x20000000"
[ $status -ne 0 ] || echo "check-pic: $(basename "$2") is position-independent; the game side is fixed at 0x20000000"
exit $status
