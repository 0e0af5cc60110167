#!/usr/bin/env bash
# A weak placeholder stays in use when the real function was defined with another signature
# (C++ sees two overloads, the linker two symbols). Lists weak functions still linked into the
# game whose name also has a strong definition, and fails when there are any.
set -euo pipefail
exe=${1:?usage: check-placeholders.sh path/to/Zarnoth}
syms=$(nm -C --defined-only "$exe")
weak=$(awk '$2 == "W" {sub(/^[^ ]+ W /, ""); print}' <<<"$syms" | grep '(' | sed 's/(.*//' | sort -u || true)
strong=$(awk '$2 == "T" {sub(/^[^ ]+ T /, ""); print}' <<<"$syms" | grep '(' | sed 's/(.*//' | sort -u || true)
clash=$(comm -12 <(echo "$weak") <(echo "$strong") | grep -v '^std::\|^__gnu\|^testing::\|operator' || true)
if [ -n "$clash" ]; then
  echo "check-placeholders: these functions have a weak placeholder and a real definition with another signature:"
  echo "$clash"
  exit 1
fi
