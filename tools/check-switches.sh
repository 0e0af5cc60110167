#!/usr/bin/env bash
# Every environment switch the program reads is registered in port/include/port/core/switches.inc,
# and every registered switch is read. With comments left out, fails when:
#   1. a string in src/, port/, include/, launcher/, tests/, bench/ or fuzz/ names a QOR_ or KRV_
#      switch that is not registered (a switch read, set or printed by a name nobody listed);
#   2. a string in the program's sources (src/, port/, include/, launcher/) is exactly a
#      switch's name (or NAME=...): the program names switches by id (Sw::Gs), not by text;
#   3. a registered switch's id (Sw::<id>) appears nowhere in the program's sources.
# Prints each offending place. Usage: check-switches.sh [source root]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
registry=port/include/port/core/switches.inc
[ -f "$root/$registry" ] || { echo "check-switches: $root/$registry is missing"; exit 1; }

cd "$root"
program=()
others=()
for dir in src port include launcher; do
    [ -d "$dir" ] && mapfile -d '' -O "${#program[@]}" program < <(find "$dir" -type f \
        \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) \
        -not -path "$registry" -not -path port/include/port/core/switches.h -print0 | sort -z)
done
for dir in tests bench fuzz; do
    [ -d "$dir" ] && mapfile -d '' -O "${#others[@]}" others < <(find "$dir" -type f \
        \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) \
        -print0 | sort -z)
done

perl -e '
    use strict; use warnings;
    my ($registry, $nprogram, @files) = @ARGV;
    my @program = @files[0 .. $nprogram - 1];
    my @others = @files[$nprogram .. $#files];

    open(my $fh, "<", $registry) or die "$registry: $!";
    my $reg = do { local $/; <$fh> }; close $fh;
    $reg =~ s{//[^\n]*}{}g;
    my (%id_of, @ids);
    while ($reg =~ /ZARNOTH_SWITCH\(\s*(\w+)\s*,\s*"([A-Z0-9_]+)"/g) { $id_of{$2} = $1; push @ids, $1 }
    die "check-switches: no switches found in $registry\n" unless @ids;

    my $bad = 0;
    my %used;
    for my $file (@program, @others) {
        my $in_program = grep { $_ eq $file } @program;
        open(my $in, "<", $file) or die "$file: $!";
        my $text = do { local $/; <$in> }; close $in;
        # Comments become blanks (line breaks kept); strings stay.
        $text =~ s{(//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])*\x27)}{
            my $k = $1; $k =~ m{^/} ? do { (my $b = $k) =~ s/[^\n]/ /g; $b } : $k }gse;
        my @lines = split /\n/, $text, -1;
        for my $i (0 .. $#lines) {
            my $l = $lines[$i];
            $used{$1} = 1 while $in_program && $l =~ /\bSw::(\w+)/g;
            while ($l =~ /"((?:\\.|[^"\\])*)"/g) {
                my $s = $1;
                # A name followed by a file extension is a file ("KRV_VERSION.txt"), not a switch.
                while ($s =~ /\b((?:QOR|KRV)_[A-Z0-9_]++)(?!\.[a-z])/g) {
                    my $name = $1;
                    if (!exists $id_of{$name}) {
                        print "$file:", $i + 1, ": $name is not registered in $registry\n";
                        $bad = 1;
                    }
                }
                if ($in_program && $s =~ /^((?:QOR|KRV)_[A-Z0-9_]+)(=.*)?$/ && exists $id_of{$1}) {
                    print "$file:", $i + 1, ": $1 named by its text; use Sw::$id_of{$1}\n";
                    $bad = 1;
                }
            }
        }
    }
    for my $id (@ids) {
        next if $used{$id};
        print "$registry: Sw::$id is registered but read nowhere in the program\n";
        $bad = 1;
    }
    exit $bad;
' "$registry" "${#program[@]}" "${program[@]}" "${others[@]}" || {
    echo "check-switches: the switch registry and the sources disagree (see $registry)"
    exit 1
}
