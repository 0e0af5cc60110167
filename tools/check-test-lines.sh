#!/usr/bin/env bash
# Every line the program prints for tests is registered in port/include/port/core/test_lines.inc and
# printed with TEST_LINE(Id, ...). With comments left out, the program's sources (src/, port/,
# include/, launcher/, common/) fail the check when:
#   1. a string starts like a registered line (its text up to the first conversion or its line feed,
#      when that is at least 10 characters; the whole text otherwise): the line is printed by its
#      text, not its id;
#   2. a string starts with "krv:" or "krv-", the test lines' prefix, and is neither registered nor
#      one of the diagnostics listed below;
#   3. test code (src/devtest, include/devtest) prints to standard output or error itself;
#   4. a print call to standard output or error sits under an `if` that tests a test switch (one whose
#      registered meaning starts "test", "render tests", "with KRV_...", a fixture, or whose name ends
#      in _TEST, _AUDIT or _REGRESSION), on the same line or as the statement or block it controls;
#   5. a registered line's id (TEST_LINE(Id ...)) appears nowhere in those sources.
# "qor: ..." messages are for players and never count as test lines. The log calls (Port_Log,
# Port_Fatal) count as print calls.
# Prints each offending place. Usage: check-test-lines.sh [source root]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
registry=port/include/port/core/test_lines.inc
switches=port/include/port/core/switches.inc
[ -f "$root/$registry" ] || { echo "check-test-lines: $root/$registry is missing"; exit 1; }

cd "$root"
files=()
for dir in src port include launcher common; do
    [ -d "$dir" ] && mapfile -d '' -O "${#files[@]}" files < <(find "$dir" -type f \
        \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) \
        -not -path "$registry" -print0 | sort -z)
done

perl -e '
    use strict; use warnings;
    my ($registry, $switches, @files) = @ARGV;

    # "krv:" and "krv-" lines that report damage, a summary or a developer trace: diagnostics.
    my @diagnostics = (
        "krv: invalid packed quaternion ",           # damaged motion data
        "krv: corrupt heap ",                        # damaged game heap
        "krv: ZIP texture pack: ",                   # what a texture pack holds
        "krv: lossless music ",                      # which copy of a song plays
        "krv: restore battle music: ",               # the audio device refused the song
        "krv: emote battle music paused=",           # QOR_ADX_VERBOSE trace
        "krv: game profile=",                        # the language and data folder at start-up
        "krv: stages: missing or empty map ignored", # a stage map file of the user
        "krv: release table checksum differs",       # the data check at start-up
        "krv: open ",                                # KRV_FILE_TRACE trace
        "krv-vfx ",                                  # KRV_VFX_TRACE trace
        "krv: Cloudflare ",                          # worker-API sign-in failure, KRV_SIGNAL_DIAGNOSTICS trace
        "krv: replay HTTPS ",                        # KRV_SIGNAL_DIAGNOSTICS trace
        "krv: signaling: RPC ",                      # a remote call of a backend project failed
        "krv: connect: ",                            # the STUN result of a search, a set-up that timed out
        "krv: lobby: ",                              # a lobby connection that timed out, a match routed
        "krv: room TURN allocation=",                # the backend room relay came or did not
        "krv: net: adaptive timing",                 # the connection timing a session chose (or could not)
        "krv: relay timing: ",                       # the delay raised for a relayed peer
        "krv-room-control-v1",                       # peer data channel protocol names (wire texts)
        "krv-tag-input-v1",
        "krv-language-packs-b14rev2-v1",             # the release tag of the language packs (an address part)
        "krv: discovery: ",                          # room discovery: refused admissions, refreshes, announcements
        "krv: online: ",                             # the online locks asked for in the wrong order
        "krv-duel-",                                 # room wire tags sent to the backend (wire texts)
        "krv-p2p-2",
        "krv-hd-textures-v1.0-light",                # the release tag of the HD texture pack (an address part)
        "krv-voice-direct-1",                        # direct voice room descriptor wire name
    );

    sub slurp { my ($f) = @_; open(my $fh, "<", $f) or die "$f: $!"; local $/; my $t = <$fh>; close $fh; $t }
    # Comments become blanks (line breaks kept); strings stay.
    sub strip {
        my ($t) = @_;
        $t =~ s{(//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])*\x27)}{
            my $k = $1; $k =~ m{^/} ? do { (my $b = $k) =~ s/[^\n]/ /g; $b } : $k }gse;
        $t
    }

    my $reg = strip(slurp($registry));
    my (@ids, %text_of);
    while ($reg =~ /ZARNOTH_TEST_LINE\(\s*(\w+)\s*,\s*(\w+)\s*,((?:\s*"(?:\\.|[^"\\])*")+)\s*\)/g) {
        my ($id, $lits) = ($1, $3);
        my $text = join "", $lits =~ /"((?:\\.|[^"\\])*)"/g;
        push @ids, $id;
        $text_of{$id} = $text;
    }
    die "check-test-lines: no lines found in $registry\n" unless @ids;
    # What a string must start with to be taken for a registered line.
    my %lead;
    for my $id (@ids) {
        my $t = $text_of{$id};
        my ($head) = $t =~ /^((?:[^%]|%%)*)/;
        $head =~ s/\\n$//;  # puts adds the line feed itself
        $lead{$id} = length($head) >= 10 ? $head : $t;
    }

    my %test_switch;
    if (-f $switches) {
        my $sw = strip(slurp($switches));
        while ($sw =~ /ZARNOTH_SWITCH\(\s*(\w+)\s*,\s*"([A-Z0-9_]+)"\s*,\s*"([^"]*)"\s*,\s*\w+\s*,((?:\s*"(?:\\.|[^"\\])*")+)\s*\)/g) {
            my ($id, $name, $owner, $lits) = ($1, $2, $3, $4);
            my $meaning = join "", $lits =~ /"((?:\\.|[^"\\])*)"/g;
            $test_switch{$id} = 1
                if $name =~ /_(TEST|AUDIT|REGRESSION)$/ || $owner eq "self-tests" ||
                   $meaning =~ /^(test|render tests|with KRV_|[a-z]+ fixture)/i;
        }
    }

    # The log calls count as prints; their line text starts after the area, level and stream.
    my $print = qr/\b(?:std::)?(?:printf|puts|vprintf)\s*\(|\b(?:std::)?(?:fprintf|vfprintf)\s*\(\s*(?:stdout|stderr)\b|\b(?:std::)?fputs\s*\((?:[^;]*?),\s*(?:stdout|stderr)\s*\)|\bPort_Log\s*\(\s*LogArea::\w+\s*,\s*LogLevel::\w+\s*,\s*LogStream::\w+\s*,|\bPort_Fatal\s*\(\s*ExitStatus::\w+\s*,\s*LogArea::\w+\s*,\s*LogStream::\w+\s*,/;
    my $bad = 0;
    my %used;
    for my $file (@files) {
        my $text = strip(slurp($file));
        my $test_code = $file =~ m{^(src|include)/devtest/};
        $used{$1} = 1 while $text =~ /\bTEST_LINE\(\s*(\w+)/g;
        my @lines = split /\n/, $text, -1;
        for my $i (0 .. $#lines) {
            my $l = $lines[$i];
            my $where = "$file:" . ($i + 1);
            # Adjacent literals on one line read as one string.
            (my $joined = $l) =~ s/"\s*"//g;
            while ($joined =~ /"((?:\\.|[^"\\])*)"/g) {
                my $s = $1;
                next if $s =~ /^qor:/;
                my ($hit) = grep { index($s, $lead{$_}) == 0 } @ids;
                if ($hit) {
                    print "$where: \"$s\" is the registered line $hit; print it with TEST_LINE($hit, ...)\n";
                    $bad = 1;
                } elsif ($s =~ /^krv[:-]/ && !grep { index($s, $_) == 0 } @diagnostics) {
                    print "$where: \"$s\" is a krv line that is not registered in $registry\n";
                    $bad = 1;
                }
            }
            # Print calls on this line, less those of a player message.
            my $calls = 0;
            while ($l =~ /$print/g) {
                # The text of a call may start on the next line.
                my $after = join " ", substr($l, pos($l)), @lines[$i + 1 .. ($i + 2 < $#lines ? $i + 2 : $#lines)];
                $calls++ unless $after =~ /^\s*"qor:/;
            }
            next unless $calls;
            if ($test_code) {
                print "$where: test code prints a line itself; register it and use TEST_LINE\n";
                $bad = 1;
                next;
            }
            # The condition on this line, or the `if` of the statement or block this line is in.
            my @conds = ($l);
            my ($indent) = $l =~ /^(\s*)/;
            for (my $k = $i - 1; $k >= 0; $k--) {
                my ($ind) = $lines[$k] =~ /^(\s*)\S/ or next;
                next if length($ind) >= length($indent);
                push @conds, $lines[$k] if $lines[$k] =~ /^\s*(?:\}\s*else\s+)?(?:if|else if)\s*\(/;
                last;
            }
            for my $c (@conds) {
                my ($sw) = grep { $test_switch{$_} } $c =~ /\bSw::(\w+)/g;
                next unless $sw;
                print "$where: a line printed under Sw::$sw is a test line; register it and use TEST_LINE\n";
                $bad = 1;
                last;
            }
        }
    }
    for my $id (@ids) {
        next if $used{$id};
        print "$registry: $id is registered but printed nowhere\n";
        $bad = 1;
    }
    exit $bad;
' "$registry" "$switches" "${files[@]}" || {
    echo "check-test-lines: the test line registry and the sources disagree (see $registry)"
    exit 1
}
