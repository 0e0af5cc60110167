#!/usr/bin/env bash
# Checks the placeholders (weak definitions, port/core/pending.h) in the game-side libraries of a build
# folder (every libzarnoth_*.a at its top level) and prints how many are left per owner.
# Fails on:
#  - a stale placeholder: a weak function whose name also has a real (strong) definition. With the
#    same signature the real one already wins; with another one (C++ sees two overloads) the
#    placeholder stays in use, so names are compared without their parameter lists;
#  - a weak variable: no linker checks the type of data, so shared data goes through accessors;
#  - a weak function outside an <owner>_pending file;
#  - a placeholder of an owner that has landed (tools/landed-owners.txt, next to this script).
# Inline functions, template instances, vtables and type data are weak too, but sit in COMDAT
# groups: nm cannot tell them apart, so the symbols are read with readelf and group members skipped.
set -euo pipefail
dir=${1:?usage: check-placeholders.sh path/to/build-folder}
shopt -s nullglob
libs=("$dir"/libzarnoth_*.a)
if [ ${#libs[@]} -eq 0 ]; then
  echo "check-placeholders: no libzarnoth_*.a in $dir" >&2
  exit 2
fi

# One line per defined weak or global symbol outside COMDAT groups: kind, archive member, symbol
# (tab-separated, the symbol demangled).
raw=$(for lib in "${libs[@]}"; do
  readelf -W -g -s "$lib" | awk -v OFS='\t' -v lib="$(basename "$lib")" '
    /^File: / { member = $2; sub(/^.*\(/, "", member); sub(/\)$/, "", member); delete grouped; ingroup = 0; next }
    /^COMDAT group section/ { ingroup = 1; next }
    ingroup && /^ +\[ *[0-9]+\]/ { n = $0; sub(/^ +\[ */, "", n); sub(/\].*/, "", n); grouped[n] = 1; next }
    ingroup && !/^ +\[Index\]/ { ingroup = 0 }
    $1 ~ /^[0-9]+:$/ && NF >= 8 && $7 != "UND" && !($7 in grouped) {
      if ($5 == "WEAK") print ($4 == "FUNC" ? "weak" : "weakdata"), lib "(" member ")", $8
      else if ($5 == "GLOBAL" && $4 == "FUNC") print "strong", lib "(" member ")", $8
    }'
done)
syms=$(paste <(cut -f1,2 <<<"$raw") <(cut -f3 <<<"$raw" | c++filt))
# Each symbol's function name: without its parameter list (and what follows it).
names=$(cut -f3 <<<"$syms" | sed -e 's/(anonymous namespace)/{anon}/g' -e 's/(.*//')
syms=$(paste <(cut -f1-3 <<<"$syms") <(cat <<<"$names"))
failed=0

stale=$(awk -F'\t' '$1 == "strong" {real[$4] = 1} $1 == "weak" {weak[NR] = $4; where[NR] = $2}
                   END {for (i in weak) if (weak[i] in real) printf "  %s (placeholder in %s)\n", weak[i], where[i]}' \
        <<<"$syms" | sort)
if [ -n "$stale" ]; then
  echo "check-placeholders: stale placeholders: a real definition exists; delete the placeholder, or give" \
       "the real one the signature its header declares:"
  echo "$stale"
  failed=1
fi

data=$(awk -F'\t' '$1 == "weakdata" {printf "  %s in %s\n", $3, $2}' <<<"$syms")
if [ -n "$data" ]; then
  echo "check-placeholders: weak variables (reach shared data through an accessor function):"
  echo "$data"
  failed=1
fi

astray=$(awk -F'\t' '$1 == "weak" && $2 !~ /_pending\.[^()]*\)$/ {printf "  %s in %s\n", $3, $2}' <<<"$syms")
if [ -n "$astray" ]; then
  echo "check-placeholders: weak functions outside an <owner>_pending file:"
  echo "$astray"
  failed=1
fi

# Owner: the pending file's name before "_pending" (an owner whose units sit in two folders has a
# file of that name in each).
owned=$(awk -F'\t' '$1 == "weak" && $2 ~ /_pending\./ {o = $2; sub(/^.*\(/, "", o); sub(/_pending\..*$/, "", o); print o "\t" $3}' \
        <<<"$syms" | sort -u)

landed_list="$(dirname "${BASH_SOURCE[0]}")/landed-owners.txt"
if [ ! -r "$landed_list" ]; then
  echo "check-placeholders: the list of landed owners ($landed_list) cannot be read" >&2
  exit 2
fi
landed=$(awk -F'\t' 'NR == FNR { sub(/#.*/, ""); gsub(/[ \t]/, ""); if ($0 != "") own[$0] = 1; next }
                     ($1 in own) {printf "  %s (owner %s)\n", $2, $1}' "$landed_list" - <<<"$owned")
if [ -n "$landed" ]; then
  echo "check-placeholders: placeholders of owners that have landed: give the real definition and" \
       "delete the placeholder:"
  echo "$landed"
  failed=1
fi

echo "check-placeholders: placeholders left per owner:"
if [ -n "$owned" ]; then cut -f1 <<<"$owned" | uniq -c; fi |
  awk '{printf "  %-16s %3d\n", $2, $1; t += $1} END {printf "  %-16s %3d\n", "total", t}'
exit $failed
