#!/usr/bin/env bash
# tools/check-placeholders.sh over tiny libraries: each case builds libzarnoth_*.a files from the
# sources below and states whether the check must pass and a line its output must hold.
set -uo pipefail
script=${1:?usage: check_placeholders_test.sh check-placeholders.sh c++-compiler work-folder}
cxx=${2:?}
work=${3:?}
rm -rf "$work" && mkdir -p "$work/tools" || exit 1
# The script runs from a copy beside its own list of landed owners (owner sprocket has landed).
cp "$script" "$work/tools/check-placeholders.sh" || exit 1
script="$work/tools/check-placeholders.sh"
printf '# landed\nsprocket  # a comment after an owner\n\n' >"$work/tools/landed-owners.txt"

# Sources, by file name. Inline functions, templates and classes with virtual functions leave
# weak symbols in COMDAT groups, which are no placeholders.
declare -A src
src[widget.h]='#pragma once
struct Shape { virtual ~Shape() {} virtual int Sides() const { return 0; } };
inline int Widget_Twice(int v) { return v * 2; }
template <class T> T Widget_Max(T a, T b) { return a < b ? b : a; }
int Widget_Count();
void Widget_Run(int speed);'
src[widget.cpp]='#include "widget.h"
int Widget_Count() { static int n; Shape s; return Widget_Twice(++n) + Widget_Max(1, 2) + s.Sides(); }'
src[widget_run.cpp]='#include "widget.h"
void Widget_Run(int) {}'
src[widget_run_long.cpp]='#include "widget.h"
void Widget_Run(long) {}'
src[widget_pending.cpp]='#include "widget.h"
__attribute__((weak)) void Widget_Run(int) {}
__attribute__((weak)) int Widget_Spare() { return Widget_Twice(1); }'
src[widget_data_pending.cpp]='__attribute__((weak)) int gWidgetSize = 4;'
src[widget_stray.cpp]='__attribute__((weak)) int Widget_Stray() { return 1; }'
src[gadget_pending.cpp]='extern "C" __attribute__((weak)) int gadget_open() { return 0; }'
src[sprocket_pending.cpp]='__attribute__((weak)) int Sprocket_Spin(int) { return 0; }'
for name in "${!src[@]}"; do printf '%s\n' "${src[$name]}" >"$work/$name"; done
for f in "$work"/*.cpp; do
  "$cxx" -std=c++20 -O0 -c "$f" -o "$f.o" || { echo "FAIL: cannot compile $f"; exit 1; }
done

# name | libraries (archive=objects; archives apart by ";") | must pass | output must hold
cases=(
  "clean|game=widget widget_pending gadget_pending|1|widget             2"
  "clean, split into layers|core=widget;layer=gadget_pending;game=widget_pending|1|gadget             1"
  "stale, same signature|game=widget widget_run widget_pending|0|  Widget_Run (placeholder in libzarnoth_game.a(widget_pending.cpp.o))"
  "stale, changed signature|game=widget widget_run_long widget_pending|0|  Widget_Run (placeholder in"
  "stale across layers|core=widget widget_pending;game=widget_run_long|0|  Widget_Run (placeholder in libzarnoth_core.a"
  "weak variable|game=widget widget_data_pending|0|  gWidgetSize in libzarnoth_game.a(widget_data_pending.cpp.o)"
  "weak function outside a pending file|game=widget widget_stray|0|  Widget_Stray() in libzarnoth_game.a(widget_stray.cpp.o)"
  "placeholder of a landed owner|game=widget widget_pending sprocket_pending|0|  Sprocket_Spin(int) (owner sprocket)"
  "landed owner in another layer|core=widget;layer=sprocket_pending|0|placeholders of owners that have landed"
)

fails=0
for c in "${cases[@]}"; do
  IFS='|' read -r name libs pass want <<<"$c"
  dir="$work/${name//[^a-z]/_}"
  mkdir -p "$dir"
  IFS=';' read -ra archives <<<"$libs"
  for lib in "${archives[@]}"; do
    archive=${lib%%=*}
    objs=()
    for o in ${lib#*=}; do objs+=("$work/$o.cpp.o"); done
    ar qc "$dir/libzarnoth_$archive.a" "${objs[@]}"
  done
  out=$(bash "$script" "$dir" 2>&1)
  rc=$?
  if { [ "$pass" = 1 ] && [ $rc -ne 0 ]; } || { [ "$pass" = 0 ] && [ $rc -ne 1 ]; }; then
    echo "FAIL $name: exit status $rc"; echo "$out"; fails=$((fails + 1))
  elif ! grep -qF -- "$want" <<<"$out"; then
    echo "FAIL $name: no line \"$want\" in:"; echo "$out"; fails=$((fails + 1))
  else
    echo "ok   $name"
  fi
done

# Without its list of landed owners the check cannot judge: a usage error, not a pass.
mv "$work/tools/landed-owners.txt" "$work/tools/landed-owners.off"
bash "$script" "$work/clean" >/dev/null 2>&1
if [ $? -ne 2 ]; then echo "FAIL no owner list: not refused"; fails=$((fails + 1)); else echo "ok   no owner list"; fi
mv "$work/tools/landed-owners.off" "$work/tools/landed-owners.txt"

# A folder without game libraries is a usage error, not a pass.
mkdir -p "$work/empty"
bash "$script" "$work/empty" >/dev/null 2>&1
if [ $? -ne 2 ]; then echo "FAIL empty folder: not refused"; fails=$((fails + 1)); else echo "ok   empty folder"; fi
# A passing run leaves no scratch trees behind; a failing one keeps them to look at.
if [ "$fails" -eq 0 ] && [ -z "${ZARNOTH_KEEP_TEST_TMP:-}" ]; then
  rm -rf "$work"
  rmdir "$(dirname "$work")" 2>/dev/null  # the shared root, once nothing else is in it
fi
exit $((fails > 0))
