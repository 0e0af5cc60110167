#!/usr/bin/env bash
# The platform and the programs beside the game include no game header: the game stands on the
# platform, never the other way round. With comments left out, fails on an #include of a game
# header (a file of the game's include/ or src/ folders, such as "battle/fighter/btl_char.h" or
# "sys/heap.h"; <sys/stat.h> is the system's) in port/ (src, include, speech, ui_a11y, prism), launcher/ or common/,
# except where a platform file implements an interface that a game header declares (listed below),
# and the game-state speech reader (port/src/a11y/a11y_game*.cpp), which reads the game's work
# records through their owners' headers rather than through copied offsets.
# Where the platform needs the game's answer, it declares a small service in port/include/port/...
# and the game implements it. Prints each offending place. Usage: check-platform-includes.sh [root]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

# file:header pairs allowed, each with the reason.
allowed=(
    # The console float library: the platform implements the functions the game's header declares.
    "port/src/fpu/host_trig.cpp:maths/mathf.h"
)

folders=()
for dir in include src; do
    [ -d "$dir" ] || continue
    for f in "$dir"/*/; do [ -d "$f" ] && folders+=("$(basename "$f")"); done
done
[ ${#folders[@]} -gt 0 ] || { echo "check-platform-includes: no game folders under $root/include or $root/src"; exit 1; }

files=()
for dir in port launcher common; do
    [ -d "$dir" ] && mapfile -d '' -O "${#files[@]}" files < <(find "$dir" -type f \
        \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \
           -o -name '*.m' -o -name '*.mm' \) -print0 | sort -z)
done
# The game-state speech reader: game-side code kept beside the speech layer it speaks through.
mapfile -d '' files < <(printf '%s\0' "${files[@]}" | grep -zv '^port/src/a11y/a11y_game[^/]*\.\(cpp\|h\)$' || true)
[ ${#files[@]} -gt 0 ] || exit 0

perl -e '
    use strict; use warnings;
    my ($folders, $allowed, @files) = @ARGV;
    my %game = map { $_ => 1 } split / /, $folders;
    my %ok = map { $_ => 1 } split / /, $allowed;
    my $bad = 0;
    for my $file (@files) {
        open(my $in, "<", $file) or die "$file: $!";
        my $text = do { local $/; <$in> }; close $in;
        # Comments become blanks (line breaks kept).
        $text =~ s{(//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])*\x27)}{
            my $k = $1; $k =~ m{^/} ? do { (my $b = $k) =~ s/[^\n]/ /g; $b } : $k }gse;
        my @lines = split /\n/, $text, -1;
        for my $i (0 .. $#lines) {
            next unless $lines[$i] =~ /^\s*#\s*include\s*[<"]((\w+)\/[^>"]+)[>"]/;
            my ($header, $top) = ($1, $2);
            # A system header of the same folder name (<sys/stat.h>) is no game header.
            next unless $game{$top} && (-f "include/$header" || -f "src/$header");
            next if $ok{"$file:$header"};
            print "$file:", $i + 1, ": includes the game header $header; declare a service in port/include/port/ ",
                  "and implement it in the game\n";
            $bad = 1;
        }
    }
    exit $bad;
' "${folders[*]}" "${allowed[*]}" "${files[@]}" || {
    echo "check-platform-includes: the platform includes game headers (see tools/check-platform-includes.sh)"
    exit 1
}
