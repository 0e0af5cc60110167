// The songs and stages lists ("songs.txt", "maps.txt": "file|display name" lines). The input up
// to its first zero byte is the songs list, the rest the stages list; both folders hold a few
// real files. Every alias the scans make stays inside its folder, and the counts and display
// names keep their bounds.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "port/core/env.h"
#include "port/core/extras.h"
#include "port/core/files.h"

namespace {
// Set once at start-up and reused by every run, which rewrites only the two list files inside
// these folders.
std::string sSongs, sStages;

// Asks for the host path behind one numbered game file and compares the answer with `expected`.
// The second letter of `kind` picks the lookup: 'o' as in "songs", otherwise the stages.
void CheckAlias(const char *kind, const std::string &folder, int fileNumber, bool expected) {
    char rel[64], host[kPortHostPathMax];
    snprintf(rel, sizeof rel, "phnvus3/%05d.bin", fileNumber);
    int found = kind[1] == 'o' ? PortSongs_Alias(rel, host, sizeof host) : PortStages_Alias(rel, host, sizeof host);
    FUZZ_CHECK(found == (expected ? 1 : 0), "%s: alias %s %s", kind, rel, found ? "made without an entry" : "missing");
    if (!found) return;
    std::string h = host;
    // The prefix is compared with its trailing slash, so a sibling folder whose name merely starts
    // the same does not pass. What follows must also be a safe relative path, since
    // "songs/../outside.unk" has the right prefix too.
    FUZZ_CHECK(h.compare(0, folder.size() + 1, folder + "/") == 0 && Port_FileRelSafe(h.c_str() + folder.size() + 1),
               "%s: alias %s leads outside %s: %s", kind, rel, folder.c_str(), host);
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    std::string base = Fuzz_TempDir("extras");
    sSongs = base + "/songs";
    sStages = base + "/stages";
    // A real file beside both folders, so an entry like "../outside.unk" names something that
    // exists and cannot be dropped merely for being missing.
    std::string outside = base + "/outside.unk";
    for (const std::string &d : {sSongs, sStages}) {
        std::string cmd = "mkdir -p '" + d + "'";
        if (system(cmd.c_str()) != 0) Fuzz_Fail("cannot make %s", d.c_str());
    }
    const char kStage[] = "stage bytes";
    for (const char *f : {"a.adx", "b.mp3", "Song_One.wav", "c.flac"}) Fuzz_WriteFile(sSongs + "/" + f, "RIFF", 4);
    for (const char *f : {"x.unk", "y.unk", "Big_Map.unk"}) Fuzz_WriteFile(sStages + "/" + f, kStage, sizeof kStage);
    Fuzz_WriteFile(outside, kStage, sizeof kStage);
    setenv("QOR_SONGS", sSongs.c_str(), 1);
    setenv("QOR_STAGES", sStages.c_str(), 1);
    // Cleared so that settings from the calling shell cannot change the runs.
    unsetenv("QOR_MAPS");
    unsetenv("QOR_EXTRA_STAGES");
    unsetenv("QOR_STAGE_BUF");
    Port_EnvResetForTest();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    // For "a.adx|A", a zero byte and "x.unk|X" (15 bytes), `songs` is 7 and the stages list gets
    // 15 - 7 - 1 = 7 bytes. Without a zero byte the stages list is written empty.
    const u8 *zero = static_cast<const u8 *>(memchr(data, 0, size));
    size_t songs = zero ? static_cast<size_t>(zero - data) : size;
    Fuzz_WriteFile(sSongs + "/songs.txt", data, songs);
    Fuzz_WriteFile(sStages + "/maps.txt", zero ? zero + 1 : data, zero ? size - songs - 1 : 0);
    // Must follow both writes, so that the queries below see this input's lists and not the
    // previous run's.
    PortExtras_ResetForTest();

    int n = PortSongs_Count();
    FUZZ_CHECK(n >= 0 && n <= kPortSongMax, "%d songs", n);
    // Runs past `n` to the limit, so that numbers without an entry are checked to have no alias.
    for (int i = 0; i < kPortSongMax; i++) {
        CheckAlias("songs", PortSongs_Dir(), kPortSongFileBase + i, i < n);
        if (i < n) {
            FUZZ_CHECK(strnlen(PortSongs_Name(i), kPortExtrasDisplayMax) < kPortExtrasDisplayMax, "song name %d", i);
            FUZZ_CHECK(PortSongs_Offset(i) == kPortSongBase + i, "song %d has music number %d", i, PortSongs_Offset(i));
        }
    }
    int m = PortStages_Count();
    FUZZ_CHECK(m >= 0 && m <= kPortStageMax, "%d stages", m);
    for (int i = 0; i < kPortStageMax; i++) {
        CheckAlias("stages", PortStages_Dir(), kPortStageFileBase + i, i < m);
        if (i >= m) continue;
        // A length below the limit proves that the terminator lies within the bound.
        FUZZ_CHECK(strnlen(PortStages_Name(i), kPortExtrasDisplayMax) < kPortExtrasDisplayMax, "stage name %d", i);
        char png[kPortHostPathMax];
        // A stage may have no picture; only a path that is returned is checked.
        if (PortStages_ImagePath(i, png, sizeof png)) {
            std::string p = png, folder = PortStages_Dir();
            FUZZ_CHECK(p.compare(0, folder.size() + 1, folder + "/") == 0 && Port_FileRelSafe(png + folder.size() + 1),
                       "stage %d's picture leads outside its folder: %s", i, png);
        }
    }
    int buf = Port_StageBufSizeFor(0);
    FUZZ_CHECK(buf <= kPortStageFileMax + 2047, "stage buffer of %d bytes", buf);
    return 0;
}
