// The stream library's file calls served from host files. Every read completes at once, so a
// handle is never in the reading state; the set-up calls have nothing to set up.
#include <cctype>
#include <cstring>

#include "port/console/disc.h"
#include "port/console/sce_cd.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/netplay/net_session.h"
#include "port/pacing/vblank.h"

namespace {
// An open call turns a partition and file number, or a disc name, into a relative path, and
// OpenRel stores that path and the size in sectors in a handle from the low arena. No host file
// stays open: ADXF_ReadNw goes by path and sector position each time. ADXF_LoadPartitionNw must
// name a partition's folder before ADXF_OpenAfs can find ordinary files in it. The caller gives
// each handle back through ADXF_Close.
constexpr int kCostumePartition = 3;
constexpr int kCostumeFirst = 0x20000;
constexpr int kCostumeLast = 0x2005B;
constexpr size_t kDiscPrefixLen = 10;  // "disc/DATA/"

// From its size on, the same for both open calls.
ADXF OpenRel(const char *rel) {
    long size = Port_FileSize(rel);
    if (Port_GetEnv(Sw::FileTrace)) fprintf(stderr, "krv: open %s bytes %ld\n", rel, size);
    if (size < 0) return nullptr;
    PortFile *f = static_cast<PortFile *>(Port_LowAlloc(sizeof(PortFile)));
    snprintf(f->rel, sizeof f->rel, "%s", rel);
    // Rounds up, so a file one byte longer than a sector counts as two.
    f->sizeSct = static_cast<s32>((size + kPortSectorSize - 1) / kPortSectorSize);
    f->stat = kAdxfStop;
    return f;
}

bool EndsWith(const char *s, const char *tail) {
    size_t n = strlen(s), m = strlen(tail);
    return n >= m && strcmp(s + n - m, tail) == 0;
}
}  // namespace

void *ADXF_LoadPartitionNw(int partition, const char *name, void *, void *) {
    // The folder is the name after the last slash of either kind, up to its first dot and in lower
    // case: "dir/ABC.AFS" gives "abc".
    const char *base = name;
    for (const char *p = name; *p; p++)
        if (*p == '/' || *p == '\\') base = p + 1;
    char folder[kPortPartitionNameMax + 1];
    int n = 0;
    while (base[n] && base[n] != '.' && n < kPortPartitionNameMax) {
        folder[n] = static_cast<char>(tolower(static_cast<unsigned char>(base[n])));
        n++;
    }
    folder[n] = 0;
    Port_FileSetPartitionFolder(partition, folder);
    return nullptr;
}

int ADXF_GetPtStat(int partition) {
    return Port_FilePartitionFolder(partition)[0] ? kAdxfPartitionReady : kAdxfPartitionNone;
}

ADXF ADXF_OpenAfs(int partition, int file) {
    char rel[kPortRelMax + 1];
    bool fits;
    // These numbers bypass the partition's folder and map to 00.bin through 91.bin.
    if (partition == kCostumePartition && file >= kCostumeFirst && file <= kCostumeLast)
        fits = snprintf(rel, sizeof rel, "mko/kaelen-costumes/%02d.bin", file - kCostumeFirst) > 0;
    else
        fits = Port_FilePartitionRel(partition, file, rel, sizeof rel);
    if (!fits) {
        fprintf(stderr, "qor: file not found: %s/%05d.bin\n", Port_FilePartitionFolder(partition), file);
        return nullptr;
    }
    return OpenRel(rel);
}

ADXF ADXF_Open(const char *name) {
    char rel[kPortRelMax + 1];
    if (!Port_FileDiscRel(name, rel, sizeof rel)) {
        fprintf(stderr, "qor: file not found: %s\n", name);
        return nullptr;
    }
    // Opening a movie also leaves its host path in gPortMoviePath, looked up without the disc
    // prefix.
    if (strlen(rel) >= 5 && EndsWith(rel, ".PSS") &&
        !Port_FilePath(0, 0, rel + kDiscPrefixLen, gPortMoviePath, sizeof gPortMoviePath))
        gPortMoviePath[0] = 0;  // no stale path from an earlier movie
    return OpenRel(rel);
}

void ADXF_Close(ADXF adxf) {
    if (adxf) Port_LowFree(adxf);
}

int ADXF_GetFsizeSct(ADXF adxf) { return adxf->sizeSct; }
int ADXF_Tell(ADXF adxf) { return adxf->posSct; }
int ADXF_GetStat(ADXF adxf) { return adxf->stat; }

int ADXF_Stop(ADXF adxf) {
    // The position is kept, so a later read goes on from the same sector.
    adxf->stat = kAdxfStop;
    return 0;
}

int ADXF_ReadNw(ADXF adxf, int count, void *buf) {
    Port_TestSlow(0);
    // The count is cut to the sectors left, and a negative result becomes 0, so a read at the end
    // returns 0.
    int n = adxf->sizeSct - adxf->posSct;
    if (count < n) n = count;
    if (n < 0) n = 0;
    long bytes = static_cast<long>(n) * kPortSectorSize;
    long got = Port_FileReadAt(adxf->rel, static_cast<long>(adxf->posSct) * kPortSectorSize, buf, bytes);
    if (got < 0) got = 0;
    // The last sector is often only partly backed by the file. Reading both sectors of a file of
    // one and a half fills the final half with zeros, so no old buffer contents show through. A
    // failed read gives all zeros, and the position still advances.
    if (bytes > got) memset(static_cast<u8 *>(buf) + got, 0, static_cast<size_t>(bytes - got));
    adxf->posSct += n;
    adxf->stat = kAdxfReadEnd;
    return n;
}

void ADXM_WaitVsync() { Port_VBlank(); }
void ADXM_ExecMain() {}
void ADXPS2_ExecVint(int) {}
void ADXPS2_SetupDvdFs(void *) {}
void ADXPS2_LoadFcacheDvd(void *) {}
void ADXPS2_SetupThrd(void *) {}
void ADXERR_EntryErrFunc(AdxErrFunc, void *) {}

extern "C" {
int sceCdGetDiskTypeSafe() { return 20; }
int sceCdStatus() { return 10; }
}
