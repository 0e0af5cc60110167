#!/usr/bin/env bash
# The battle's id spaces are typed (fighter flags: BtlFlag, input predicates: BtlPred, action ids:
# BtlActId), and pi has one home. With comments left out, fails when game code (src/, include/):
#   1. passes a bare number to a fighter flag call (BtlChar_SetFlag, BtlChar_TestFlag, ... and the
#      action code's Flag), an input predicate call (BtlInput_TestAction, the action code's Pred),
#      the action code's Queue, or BtlAct_Id (meant for ids computed at run time);
#   2. tests or sets a battle-work flag by number (a hex or shifted literal on a line reading
#      gBattleWork.flags or Battle_WorkFlags()) instead of a BtlWorkFlag name;
#   3. keeps its own pi (the bits of either rounding, or a kPi constant) instead of kMathfPi or
#      kMathfPiNearest of maths/mathf.h;
#   4. names a constant or variable by its value, in digits (k128, kSec02, kF0_43, k2_5, kMinus256,
#      k0) or in words (kTen, kThreeTenths, kOneAndHalf, kPoint3, kNinetenths), outside the test
#      fixtures (src/devtest, include/devtest): the name says what the number is for (kBandWidth,
#      kFadeOutSec), one name per meaning, and a level shared across folders comes from
#      maths/levels.h (kColourFull, kColourByteMax, kDegHalfTurn). Plain maths keeps its names
#      (kZero, kOne, kHalf, kTwo, kMinusOne, and kTwoPi or kTwoSeconds, which say more than a value).
#   5. tests or sets game pad buttons by number (a hex or shifted literal on a line reading a
#      pad's gameHeld, gamePressed or gameRepeat, or Pad_GamePressed) instead of a kGame name
#      of sys/pad.h.
# The compiler already refuses most of these; this catches a number smuggled through a cast-free
# wrapper taking int. Prints each offending place. Usage: check-typed-ids.sh [source root]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"
files=()
for dir in src include; do
    [ -d "$dir" ] && mapfile -d '' -O "${#files[@]}" files < <(find "$dir" -type f \
        \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0 | sort -z)
done
[ ${#files[@]} -gt 0 ] || { echo "check-typed-ids: no game sources under $root"; exit 1; }

perl -e '
    use strict; use warnings;
    # name => argument positions (0-based) that take a typed id
    my %named = map { $_ => [1] } qw(BtlChar_SetFlag BtlChar_SetHeldFlag BtlChar_ClearFlag BtlChar_ToggleHeldFlag
        BtlChar_TestFlag BtlChar_TestPrevFlag BtlChar_IsFlagRaised BtlChar_IsFlagDropped);
    $named{BtlChar_ClearFlagRange} = [1, 2];
    $named{BtlInput_TestAction} = [1];
    $named{BtlAct_Id} = [0];
    # short forms of the action code, checked where its private header is in scope
    my %short = (Flag => [1], Pred => [1], Queue => [1, 2, 3]);
    # A name made only of number words (and "And", "Point", "Minus", "Neg" or digits) spells a value.
    my $num = "(?:Zero|One|Two|Three|Four|Five|Six|Seven|Eight|Nine|Ten|Eleven|Twelve|Thirteen|Fourteen|Fifteen"
        . "|Sixteen|Seventeen|Eighteen|Nineteen|Twenty|Thirty|Forty|Fifty|Sixty|Seventy|Eighty|Ninety|Hundred"
        . "|Thousand|Million|Half|Halves|Thirds?|Quarters?|Fifths?|Sixths?|Sevenths?|Eighths?|Ninths?|Tenths?"
        . "|Twelfths?|Sixteenths?|Twentieths?|Thirtieths?|Fiftieths?|Sixtieths?|Hundredths?|Thousandths?)";
    my $glue = "(?:And|Point|Minus|Neg|[0-9_])";
    my $spelt = "(?:$glue*(?:$num|Point[0-9])(?:(?i)$num|$glue)*)";
    my %maths = map { $_ => 1 } qw(kZero kOne kHalf kTwo kMinusOne);
    my $bad = 0;
    for my $file (@ARGV) {
        open(my $fh, "<", $file) or die "$file: $!";
        my $src = do { local $/; <$fh> }; close $fh;
        my $private = $src =~ m{#include "battle/action/btl_act_private\.h"} || $file =~ m{btl_act_private\.h$};
        $src =~ s{/\*.*?\*/}{ my $c = $&; $c =~ s/[^\n]//g; $c }gse;
        $src =~ s{//[^\n]*}{}g;
        $src =~ s{"(?:[^"\\\n]|\\.)*"}{""}g;
        my %check = %named;
        %check = (%check, %short) if $private;
        if ($file ne "include/maths/mathf.h") {
            while ($src =~ /0[xX][cC4]0490[fF][dD][aAbB]\b|\bkPi\s*=/g) {
                my $line = (substr($src, 0, $-[0]) =~ tr/\n//) + 1;
                print "$file:$line: pi comes from maths/mathf.h (kMathfPi or kMathfPiNearest)\n";
                $bad = 1;
            }
        }
        if ($file !~ m{^(?:src|include)/devtest/}) {
            while ($src =~ /\b(k(?:F|Sec|Neg|Minus|Half|M|FMinus|FNeg)?[0-9]\w*|k$spelt)\b/g) {
                next if $maths{$1};
                my $line = (substr($src, 0, $-[0]) =~ tr/\n//) + 1;
                print "$file:$line: $1 is named by its value; name it by what it means (kFadeOutSec, kBandWidth)",
                      " or use a shared level of maths/levels.h (kColourFull)\n";
                $bad = 1;
            }
        }
        my $ln = 0;
        for my $text (split /\n/, $src, -1) {
            ++$ln;
            if ($text =~ /\bgame(?:Held|Pressed|Repeat)\b|\bPad_GamePressed\s*\(/ && $text !~ /\boffsetof\s*\(/
                && $text =~ /\b0[xX][0-9a-fA-F]+\b|\b1[uU]?\s*<<\s*\d/) {
                print "$file:$ln: game pad buttons go by name (kGame... of sys/pad.h)\n";
                $bad = 1;
            }
            next unless $text =~ /gBattleWork\.flags|Battle_WorkFlags\(\)/;
            next unless $text =~ /\b0[xX][0-9a-fA-F]+\b|\b1(?:ull|ULL)\s*<</;
            print "$file:$ln: battle-work flags go by name (battle/flow/battle_work_flags.h)\n";
            $bad = 1;
        }
        my $names = join "|", map { quotemeta } sort keys %check;
        while ($src =~ /(?<![\w:.>])(?:act::)?($names)\s*\(/g) {
            my ($name, $pos) = ($1, pos($src));
            my ($depth, $i, $start, @args) = (0, $pos, $pos);
            for (; $i < length $src; ++$i) {
                my $ch = substr($src, $i, 1);
                if ($ch =~ /[(\[{]/) { ++$depth }
                elsif ($ch =~ /[)\]}]/) { if ($depth == 0) { push @args, substr($src, $start, $i - $start); last } --$depth }
                elsif ($ch eq "," && $depth == 0) { push @args, substr($src, $start, $i - $start); $start = $i + 1 }
            }
            my $before = substr($src, 0, $-[0]);
            next if $before =~ /\b(?:int|void|bool|u32|s32|BtlFlag|BtlPred|BtlActId)\s+(?:\w+::)?\z/;  # a declaration
            for my $k (@{ $check{$name} }) {
                next unless defined $args[$k] && $args[$k] =~ /^\s*-?(?:0[xX][0-9a-fA-F]+|\d+)\s*$/;
                my $line = ($before =~ tr/\n//) + 1;
                (my $num = $args[$k]) =~ s/^\s+|\s+$//g;
                print "$file:$line: $name takes a named id, not the number $num\n";
                $bad = 1;
            }
        }
    }
    exit $bad;
' "${files[@]}"
