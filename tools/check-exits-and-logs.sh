#!/usr/bin/env bash
# Exit statuses and diagnostic lines come only through their calls: a process ends through
# Port_ExitFlushed or Port_Fatal (port/core/quit.h) with a status named in common/exit_status.h,
# and game code prints diagnostics only through Port_Log (port/core/log.h) and test lines only
# through TEST_LINE. With comments and strings left out, fails when:
#   1. the program's sources (src/, include/, port/, launcher/, common/) call exit, _exit, _Exit,
#      quick_exit or std::exit outside the exit module (port/src/core/quit.cpp);
#   2. a program entry (main, __wrap_main, Setup_Main) returns a bare number, or a choice between
#      numbers (return ExitCode(ExitStatus::Ok), not return 0 or return ok ? 0 : 1);
#   3. game code (src/, include/) calls printf, vprintf, puts, putchar or perror, writes to
#      std::cout, std::cerr or std::clog, writes to descriptor 1 or 2, or names stdout or stderr
#      anywhere but as the only argument of fflush (fprintf(stderr, ...), fputs(s, stdout),
#      FILE *out = stderr).
# Prints each offending place. Usage: check-exits-and-logs.sh [source root]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"
[ -f port/src/core/quit.cpp ] || { echo "check-exits-and-logs: $root/port/src/core/quit.cpp is missing"; exit 1; }

files=()
for dir in src include port launcher common; do
    [ -d "$dir" ] && mapfile -d '' -O "${#files[@]}" files < <(find "$dir" -type f \
        \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) \
        -print0 | sort -z)
done

perl -e '
    use strict; use warnings;
    my @files = @ARGV;
    # The one module that may end the process itself.
    my %exit_module = ("port/src/core/quit.cpp" => 1);
    # The functions whose result is the process exit status.
    my $entry = qr/\b(?:int\s+(?:main|__wrap_main|Setup_Main))\s*\([^)]*\)\s*\{/;

    sub slurp { my ($f) = @_; open(my $fh, "<", $f) or die "$f: $!"; local $/; my $t = <$fh>; close $fh; $t }
    # Comments and string and character literals become blanks (line breaks kept).
    sub strip {
        my ($t) = @_;
        $t =~ s{(//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])*\x27)}{
            my $k = $1; (my $b = $k) =~ s/[^\n]/ /g;
            $k =~ m{^["\x27]} ? substr($k, 0, 1) . substr($b, 2) . substr($k, -1) : $b }gse;
        $t
    }
    sub line_of { my ($t, $pos) = @_; 1 + (substr($t, 0, $pos) =~ tr/\n//) }

    my $bad = 0;
    sub say_bad { my ($where, $what) = @_; print "$where: $what\n"; $bad = 1 }

    for my $file (@files) {
        my $text = strip(slurp($file));
        my $game = $file =~ m{^(src|include)/};

        # 1. Ending the process.
        unless ($exit_module{$file}) {
            while ($text =~ /(?<![\w.>:])(?:std::|::)?(exit|_exit|_Exit|quick_exit)\s*\(/g) {
                say_bad("$file:" . line_of($text, $-[0]),
                        "$1() ends the process; use Port_ExitFlushed or Port_Fatal with an ExitStatus");
            }
        }

        # 2. A program entry returning a bare number.
        while ($text =~ /$entry/g) {
            my $start = pos($text);
            my ($depth, $i) = (1, $start);
            while ($depth > 0 && $i < length $text) {
                my $c = substr($text, $i++, 1);
                $depth++ if $c eq "{";
                $depth-- if $c eq "}";
            }
            my $body = substr($text, $start, $i - $start);
            while ($body =~ /\breturn\b([^;]*);/g) {
                my ($expr, $at) = ($1, $-[0]);
                # The whole value, or a branch of ?:, is a number literal.
                next unless $expr =~ /^\s*[-+(\s]*\d|[?:]\s*[-+(\s]*\d/;
                say_bad("$file:" . line_of($text, $start + $at),
                        "the exit status is a bare number; return ExitCode(ExitStatus::...)");
            }
            pos($text) = $start;
        }

        next unless $game;
        # 3. Game code printing a line itself.
        my @lines = split /\n/, $text, -1;
        for my $n (0 .. $#lines) {
            my $l = $lines[$n];
            my $where = "$file:" . ($n + 1);
            while ($l =~ /(?<![\w.>:])(?:std::|::)?(printf|vprintf|puts|putchar|perror)\s*\(/g) {
                say_bad($where, "$1() in game code; print diagnostics with Port_Log and test lines with TEST_LINE");
            }
            say_bad($where, "$1 in game code; print diagnostics with Port_Log") while $l =~ /\b(std::(?:cout|cerr|clog))\b/g;
            say_bad($where, "writes to descriptor $1 in game code; print diagnostics with Port_Log")
                while $l =~ /\bwrite\s*\(\s*(1|2|STDOUT_FILENO|STDERR_FILENO)\s*,/g;
            while ($l =~ /\b(stdout|stderr)\b/g) {
                my $at = $-[0];
                next if substr($l, 0, $at) =~ /\bfflush\s*\(\s*$/ && substr($l, $at) =~ /^\w+\s*\)/;
                say_bad($where, "$1 in game code; print diagnostics with Port_Log and test lines with TEST_LINE");
            }
        }
    }
    exit $bad;
' "${files[@]}" || {
    echo "check-exits-and-logs: end the process through port/core/quit.h and print game diagnostics through port/core/log.h"
    exit 1
}
