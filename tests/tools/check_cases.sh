# Sourced by the tests of the source checks: runs every entry of the array `cases`
# ("name|file|source, \n for new lines|must pass|output must hold") through the check script
# on a tree of its own under the work folder, printing ok or FAIL per case; `prepare`, when
# given, is called with each tree's folder first. Leaves the number of failed cases in `fails`.
check_cases_run() {
  local script=$1 work=$2 prepare=${3:-} c name file text pass want dir out rc
  fails=0
  for c in "${cases[@]}"; do
    IFS='|' read -r name file text pass want <<<"$c"
    dir="$work/${name//[^a-z]/_}"
    [ -z "$prepare" ] || "$prepare" "$dir"
    mkdir -p "$dir/$(dirname "$file")"
    printf '%b\n' "$text" >"$dir/$file"
    out=$(bash "$script" "$dir" 2>&1)
    rc=$?
    if { [ "$pass" = 1 ] && [ $rc -ne 0 ]; } || { [ "$pass" = 0 ] && [ $rc -ne 1 ]; }; then
      echo "FAIL $name: exit status $rc"; echo "$out"; fails=$((fails + 1))
    elif [ -n "$want" ] && ! grep -qF -- "$want" <<<"$out"; then
      echo "FAIL $name: no line \"$want\" in:"; echo "$out"; fails=$((fails + 1))
    else
      echo "ok   $name"
    fi
  done
}
