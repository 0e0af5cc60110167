#!/usr/bin/env bash
# Game code (src/ and its headers in include/, less the test code in devtest/) must do all float arithmetic through the console
# float operations: values are f32/f64 (port/fpu/f32.h), constants are bit patterns
# (F32(0x3E4CCCCC)). Two checks, each printing the offending lines:
#   1. sources: no host float types, floating literals, host maths headers or float builtins
#      (comments and string literals are skipped);
#   2. objects, when a build folder is given: no SSE or x87 floating-point instruction in the
#      code compiled from src/ or from newlib's float library.
# Usage: check-game-floats.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-}
status=0

# The test fixtures, self-tests and traces (src/devtest, include/devtest) print host numbers and
# change no result a replay or a peer sees outside test runs, so they are left out.
mapfile -d '' sources < <(find "$here/src" "$here/include" -type f \
    \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) \
    -not -path "$here/src/devtest/*" -not -path "$here/include/devtest/*" -print0 2>/dev/null)
if [ ${#sources[@]} -gt 0 ]; then
    if ! perl -e '
        my $bad = 0;
        for my $file (@ARGV) {
            open(my $fh, "<", $file) or die "$file: $!";
            local $/; my $text = <$fh>; close $fh;
            # Blank out comments, string and character literals, keeping line breaks.
            $text =~ s{(//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])*\x27)}{
                (my $k = $1) =~ s/[^\n]/ /g; $k }gse;
            my @lines = split /\n/, $text, -1;
            for my $i (0 .. $#lines) {
                my $l = $lines[$i];
                my $why;
                if ($l =~ /\b(float|double|_Float\d+x?|__fp16|__bf16|__float128)\b/) { $why = "host float type \"$1\"" }
                elsif ($l =~ /(?<![\w.])(\d+\.\d*|\.\d+)([eE][+-]?\d+)?[fFlL]?(?![\w.])/ ||
                       $l =~ /(?<![\w.])\d+[eE][+-]?\d+[fFlL]?(?![\w.])/ ||
                       $l =~ /(?<![\w.])0[xX][0-9a-fA-F.]*[pP][+-]?\d+/) { $why = "floating literal" }
                elsif ($l =~ /#\s*include\s*<(cmath|math\.h|cfloat|float\.h|complex|complex\.h|numbers|tgmath\.h)>/) { $why = "host maths header <$1>" }
                elsif ($l =~ /\b(__builtin_(?:huge_val|inf|nan|sqrt|fabs|copysign|floor|ceil|trunc|round|fma|sin|cos|tan|atan|exp|log|pow)\w*)/) { $why = "float builtin $1" }
                next unless $why;
                my $shown = $l; $shown =~ s/^\s+//;
                print "$file:", $i + 1, ": $why: $shown\n";
                $bad = 1;
            }
        }
        exit $bad;' "${sources[@]}"; then
        status=1
    fi
fi

if [ -n "$build" ]; then
    # Game code's objects (zarnoth_game) and newlib's, which the platform library builds.
    objdirs=("$build/CMakeFiles/zarnoth_game.dir/src" "$build/CMakeFiles/zarnoth_platform.dir/generated/newlib")
    for d in "${objdirs[@]}"; do
        if [ ! -d "$d" ]; then
            echo "check-game-floats: no game objects under $d (build first)" >&2
            exit 1
        fi
    done
    mapfile -d '' objects < <(find "${objdirs[@]}" -name '*.o' -print0)
    fp='(v?(add|sub|mul|div|sqrt|min|max|rcp|rsqrt|round|hadd|hsub|addsub|dp)(ss|sd|ps|pd)|v?cvt[a-z0-9]+|v?u?comis[sd]|vfn?m(add|sub)[a-z0-9]+|f(add|addp|sub|subp|subr|subrp|mul|mulp|div|divp|divr|divrp|iadd|isub|imul|idiv|sqrt|ld|ild|st|stp|ist|istp|isttp|com|comp|compp|ucom|ucomp|ucompp|ucomi|ucomip|comi|comip|chs|abs|prem|prem1|rndint|scale|sin|cos|sincos|ptan|patan|yl2x|yl2xp1|2xm1|ld1|ldz|ldpi))'
    for o in "${objects[@]}"; do
        hits=$(objdump -d --no-show-raw-insn "$o" | awk -v re="^$fp\$" '
            /^[0-9a-f]+ <.*>:$/ { fn = substr($2, 1, length($2) - 1) }
            /^ +[0-9a-f]+:\t/ { split($0, p, "\t"); split(p[2], w, " "); if (w[1] ~ re) print fn ": " p[2] }')
        if [ -n "$hits" ]; then
            echo "${o#"$build"/}: host float instructions in game code:"
            echo "$hits" | head -20 | sed 's/^/    /'
            status=1
        fi
    done
fi

if [ $status -ne 0 ]; then
    echo "check-game-floats: game code must use f32/f64 and F32(bits) constants (port/fpu/f32.h), not host floats" >&2
fi
exit $status
