// Extra stages: the user's stage files in the stages (or maps) folder, listed by maps.txt and
// found by extension, numbered from stage 99 and served as partition 3 files from 0x10000 on;
// and the stage buffer, sized for the largest of them.
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "extras_shared.h"
#include "port/netplay/net_session.h"

using extras::Alias;

// One scan fills parallel arrays in which an index stands for the same stage throughout: display
// name, stage number, host file name and alias. The accessors run that scan on first use and only
// read afterwards. The file layer calls PortStages_Alias to turn a partition path into the user's
// file, and Port_StageFits to check an opened file against the stage buffer. Code that reads
// gPortExtraStages or the count directly has to call PortStages_Init first.
char gPortStageNames[kPortStageMax][kPortExtrasDisplayMax];
int gPortExtraStages[kPortStageMax];
int gPortExtraStageCount;

namespace {

// Process lifetime: the scan runs once, under its lock, on whichever thread needs it first;
// afterwards its results are only read (tests: PortExtras_ResetForTest).
std::mutex sStagesLock;
// Set with release order after the scan, so a thread that reads true without taking the lock also
// sees the filled arrays.
std::atomic<bool> sStagesDone;
char sStagesDir[kPortExtrasDirMax + 1];
char sStageFiles[kPortStageMax][kPortExtrasNameMax];
Alias sStageAlias[kPortStageMax];
// Bytes of the largest accepted stage; 0 when there is none, which leaves the buffer at its base
// size.
long sLargest;

// Puts one file at the next free index. The count goes up as the last step, so a refused file
// leaves its half-written slot to be overwritten by the next candidate.
void AddStage(const char *file, const char *display) {
    if (gPortExtraStageCount >= kPortStageMax) {
        fprintf(stderr, "qor: stages: more than %d added maps, the rest are ignored\n", kPortStageMax);
        return;
    }
    // A file listed in maps.txt turns up again in the folder scan; the earlier entry stays, with
    // the display name from the list.
    if (extras::InList(sStageFiles, gPortExtraStageCount, file)) return;
    int i = gPortExtraStageCount;
    // Differs from the console, whose buffers would cut or overrun such a name.
    if (!extras::NameFits(sStagesDir, file) ||
        !extras::MakeAlias(&sStageAlias[i], kPortStageFileBase + i, sStagesDir, file)) {
        fprintf(stderr, "qor: stages: %s is left out: the folder and the name together are too long\n", file);
        return;
    }
    // Stays -1 when the file does not open or seek, so the one test below covers missing,
    // unreadable and empty files.
    long size = -1;
    if (FILE *f = fopen(sStageAlias[i].host, "rb")) {
        if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
        fclose(f);
    }
    if (size <= 0) {
        fprintf(stderr, "krv: stages: missing or empty map ignored: %s\n", sStageAlias[i].host);
        return;
    }
    if (size > kPortStageFileMax) {
        fprintf(stderr, "qor: stages: %s is %ld bytes, more than the %d a stage can have here: left out\n", file,
                size, kPortStageFileMax);
        return;
    }
    if (size > sLargest) sLargest = size;
    snprintf(sStageFiles[i], sizeof sStageFiles[i], "%s", file);
    snprintf(gPortStageNames[i], sizeof gPortStageNames[i], "%s", display);
    // Stage number and file number share the index: i = 2 gives stage 101 and partition 3 file
    // 0x10002.
    gPortExtraStages[i] = kPortStageBase + i;
    gPortExtraStageCount++;
}

// Room for a single name is enough, since only the presence of a stage file matters.
bool HasUnk(const char *folder) {
    char names[1][kPortExtrasNameMax];
    return PortExtras_Scan(folder, ".unk", names, 1) > 0;
}

// A stage file: an extra stage of partition 3 or one of the game's own stages.
bool IsStageFile(const char *rel) {
    // The digit test refuses the blanks and signs that strtol would skip or accept. Base 10 keeps
    // leading zeros from meaning octal, so "00368.bin" gives 368 and parsing ends at the dot.
    auto number = [](const char *p, long *out) {
        if (!isdigit(static_cast<unsigned char>(*p))) return false;
        *out = strtol(p, nullptr, 10);
        return true;
    };
    long n;
    // Differs from the console, which takes every number from 0x10000 on: the custom songs
    // (73000 on) live in the same partition and are no stages.
    if (strncmp(rel, "phnvus3/", 8) == 0 && number(rel + 8, &n))
        return n >= kPortStageFileBase && n < kPortStageFileBase + kPortStageMax;
    if (strncmp(rel, "phnqus1/", 8) == 0 && number(rel + 8, &n))
        return (n >= 368 && n <= 402) || (n >= 407 && n <= 441);
    return false;
}

void ScanStages() {
    char stages[kPortExtrasDirMax + 1], maps[kPortExtrasDirMax + 1];
    bool haveStages = PortExtras_Dir("stages", Sw::Stages, stages, sizeof stages);
    bool useMaps = false;
    // The maps folder is looked at only while the Stages switch has no value. It then wins when
    // there is no stages folder, or when just maps holds .unk files; if both hold some, stages is
    // used.
    if (!extras::EnvValue(Sw::Stages) && PortExtras_Dir("maps", Sw::Maps, maps, sizeof maps))
        useMaps = !haveStages || (!HasUnk(stages) && HasUnk(maps));
    if (useMaps) snprintf(sStagesDir, sizeof sStagesDir, "%s", maps);
    else if (haveStages) snprintf(sStagesDir, sizeof sStagesDir, "%s", stages);
    else sStagesDir[0] = 0;

    // Stages named by number alone get no alias and no file name, which is why PortStages_Alias
    // and PortStages_ImagePath test for an empty folder.
    if (!sStagesDir[0]) {
        const char *p = extras::EnvValue(Sw::ExtraStages);
        while (p && *p && gPortExtraStageCount < kPortStageMax) {
            while (*p == ',' || *p == ' ' || *p == '\t') p++;
            if (!*p) break;
            char *end;
            // Base 0 takes decimal and hex alike: "99, 0x64" gives 99 and 100. The first text that
            // is no number ends the list, and the numbers before it are kept.
            long v = strtol(p, &end, 0);
            if (end == p) break;
            gPortStageNames[gPortExtraStageCount][0] = 0;
            gPortExtraStages[gPortExtraStageCount++] = static_cast<int>(v);
            p = end;
        }
        if (gPortExtraStageCount > 0)
            fprintf(stderr, "qor: stages: %d from QOR_EXTRA_STAGES (no stages folder)\n", gPortExtraStageCount);
        return;
    }
    // Read before the folder scan, because the order of adding sets the stage numbers: listed
    // files come first, the others follow.
    extras::ReadList(sStagesDir, "maps.txt", [](const char *file, const char *display) {
        if (extras::SafeListName(sStagesDir, file)) AddStage(file, display);
    });
    char found[kPortStageMax][kPortExtrasNameMax];
    int count = PortExtras_Scan(sStagesDir, ".unk", found, kPortStageMax);
    for (int i = 0; i < count; i++) {
        char display[kPortExtrasDisplayMax];
        PortExtras_NameFromFile(found[i], display, sizeof display);
        AddStage(found[i], display);
    }
    if (gPortExtraStageCount > 0)
        fprintf(stderr, "qor: stages: %d added from %s\n", gPortExtraStageCount, sStagesDir);
}
}  // namespace

void PortStages_Init() { extras::ScanOnce(sStagesDone, sStagesLock, ScanStages); }

const char *PortStages_Dir() {
    PortStages_Init();
    return sStagesDir;
}

int PortStages_Count() {
    PortStages_Init();
    return gPortExtraStageCount;
}

const char *PortStages_Name(int index) {
    PortStages_Init();
    return index >= 0 && index < gPortExtraStageCount ? gPortStageNames[index] : "";
}

int PortStages_Alias(const char *rel, char *out, int size) {
    PortStages_Init();
    if (!sStagesDir[0]) return 0;
    return extras::FindAlias(sStageAlias, gPortExtraStageCount, rel, out, size);
}

// Swaps the last extension only, so "a.b.unk" gives "a.b.png" in the same folder. The result is 0
// when the path is cut; whether the picture exists is not checked.
int PortStages_ImagePath(int index, char *out, int size) {
    PortStages_Init();
    if (index < 0 || index >= gPortExtraStageCount || !sStagesDir[0]) return 0;
    const char *file = sStageFiles[index];
    const char *dot = strrchr(file, '.');
    int stem = dot ? static_cast<int>(dot - file) : static_cast<int>(strlen(file));
    int n = snprintf(out, static_cast<size_t>(size), "%s/%.*s.png", sStagesDir, stem, file);
    return n >= 0 && n < size;
}

// A value in the switch decides alone, in or out of a session, though it can only raise the base
// size. Without it, a session keeps the base size whatever stages are installed locally.
int Port_StageBufSizeFor(int inSession) {
    PortStages_Init();
    long size = kPortStageBufBase;
    if (const char *v = extras::EnvValue(Sw::StageBuf)) {
        long want = strtol(v, nullptr, 0);
        if (want > size) size = want;
    } else if (!inSession && sLargest > size) {
        size = sLargest;
    }
    if (size > kPortStageFileMax) size = kPortStageFileMax;
    // Rounds up to whole blocks of 2,048 bytes: 4,096 stays, 4,097 becomes 6,144.
    return static_cast<int>((size + 2047) / 2048 * 2048);
}

int Port_StageBufSize() { return Port_StageBufSizeFor(Port_NetSession()); }

// Files that are not stages pass at any size, so AcquireSlot can ask about each file it opens; a 0
// ends the program there.
int Port_StageFitsFor(const char *rel, long size, int inSession) {
    if (!IsStageFile(rel)) return 1;
    return size <= Port_StageBufSizeFor(inSession);
}

int Port_StageFits(const char *rel, long size) { return Port_StageFitsFor(rel, size, Port_NetSession()); }

// The names and numbers keep their old contents, hidden by the count of 0, until the next accessor
// scans again.
void extras::StagesResetForTest() {
    sStagesDone.store(false);
    sStagesDir[0] = 0;
    memset(sStageFiles, 0, sizeof sStageFiles);
    memset(sStageAlias, 0, sizeof sStageAlias);
    sLargest = 0;
    gPortExtraStageCount = 0;
}
