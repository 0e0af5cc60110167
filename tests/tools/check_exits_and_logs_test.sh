#!/usr/bin/env bash
# tools/check-exits-and-logs.sh over tiny source trees: each case adds one file to a tree that
# passes and states whether the check must pass and a line its output must hold.
set -uo pipefail
. "$(dirname "$0")/check_cases.sh"
script=${1:?usage: check_exits_and_logs_test.sh check-exits-and-logs.sh work-folder}
work=${2:?}
rm -rf "$work" && mkdir -p "$work" || exit 1

# The passing tree: the exit module ends the process itself, an entry returns a named status, and
# game code prints through the log call and flushes streams.
base() {
  local dir=$1
  mkdir -p "$dir/port/src/core" "$dir/src/sys" "$dir/src/main" "$dir/launcher"
  printf '%s\n' 'void Port_ExitFlushed(ExitStatus s) { fflush(stdout); exit(ExitCode(s)); }' \
    >"$dir/port/src/core/quit.cpp"
  printf '%s\n' 'int main(int argc, char **argv) {' '    Game_Main(); // exit(0) in a comment' \
    '    return ExitCode(ExitStatus::Ok);' '}' >"$dir/src/main/main.cpp"
  printf '%s\n' 'void Card_Load() {' \
    '    Port_Log(LogArea::Sys, LogLevel::Warn, LogStream::Err, "qor: printf(stderr) in a line\n");' \
    '    fflush(stdout);' '    std::fflush(stderr);' '    snprintf(buf, 8, "%d", 1);' '    n.exit(ExitStatus::Ok);' \
    '    FILE *f = fopen("x", "w"); fprintf(f, "to a file\n");' '    std::atexit(Stop);' '}' >"$dir/src/sys/card.cpp"
  printf '%s\n' 'int Setup_Main(int argc, char **argv) {' '    if (argc > 2) return ExitCode(Run(argv[1]));' \
    '    return ExitCode(ExitStatus::SetupFailed);' '}' >"$dir/launcher/setup.cpp"
}

# name | file | its text | must pass | output must hold
cases=(
  "clean|src/sys/empty.cpp||1|"
  "bare exit in game code|src/sys/heap.cpp|void Stop() { exit(11); }|0|src/sys/heap.cpp:1: exit() ends the process"
  "std::exit with a name, outside the exit module|src/sys/heap.cpp|void Stop() { std::exit(ExitCode(ExitStatus::HeapCorrupt)); }|0|exit() ends the process"
  "_exit in the platform|port/src/core/fork.cpp|void Child() { _exit(127); }|0|port/src/core/fork.cpp:1: _exit() ends"
  "_Exit in the setup program|launcher/run.cpp|void Quit() { std::_Exit(4); }|0|_Exit() ends"
  "main returning a number|src/main/game.cpp|int main(int argc, char **argv) {\n    return 0;\n}|0|src/main/game.cpp:2: the exit status is a bare number"
  "entry choosing between numbers|launcher/main.cpp|int Setup_Main(int argc, char **argv) { return argc > 2 ? 2 : 0; }|0|the exit status is a bare number"
  "printf in game code|src/sys/movie.cpp|void Play() { printf(\"qor: movie\\\\n\"); }|0|src/sys/movie.cpp:1: printf() in game code"
  "fprintf to stderr in game code|include/sys/x.h|inline void Say() {\n    std::fprintf(stderr, \"qor: x\\\\n\");\n}|0|include/sys/x.h:2: stderr in game code"
  "fputs to stdout in test code|src/devtest/trace.cpp|void T() { fputs(\"line\", stdout); }|0|stdout in game code"
  "a stream kept in a variable|src/gfx/ot.cpp|FILE *sOut = stderr;|0|stderr in game code"
  "puts in game code|src/menu/x.cpp|void M() { std::puts(\"menu\"); }|0|puts() in game code"
  "std::cerr in game code|src/battle/x.cpp|void B() { std::cerr << 1; }|0|std::cerr in game code"
  "write to descriptor 2|src/battle/y.cpp|void B() { write(2, \"x\", 1); }|0|writes to descriptor 2"
  "printf in the platform is not game code|port/src/audio/a.cpp|void A() { printf(\"qor: sound\\\\n\"); }|1|"
)

check_cases_run "$script" "$work" base

# A tree without the exit module is not this project: refused, not passed.
mkdir -p "$work/empty"
bash "$script" "$work/empty" >/dev/null 2>&1
if [ $? -eq 0 ]; then echo "FAIL empty folder: passed"; fails=$((fails + 1)); else echo "ok   empty folder"; fi
# A passing run leaves no scratch trees behind; a failing one keeps them to look at.
if [ "$fails" -eq 0 ] && [ -z "${ZARNOTH_KEEP_TEST_TMP:-}" ]; then
  rm -rf "$work"
  rmdir "$(dirname "$work")" 2>/dev/null  # the shared root, once nothing else is in it
fi
exit $((fails > 0))
