// Game files by id through the console disc file calls: start-up, synchronous loads and the
// request queue that loading loops step once a frame.
#include "sys/file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "battle/tag/tag_battle.h"
#include "port/console/sce_cd.h"
#include "port/core/log.h"
#include "port/core/quit.h"
#include "sys/heap.h"
#include "sys/startup.h"
#include "sys/vsync.h"

// Process lifetime: made by File_InitRequests at start-up.
FileReqQueue gFileReq;

// File_InitAdx hands gFileRootDir and gFileCacheDir to the ADX set-up calls by game address.
// Disc_Identify looks on the disc for the three names in table order, so a name's row is the
// number it returns.
char gFileRootDir[32];
char gFileCacheDir[32];
char gDiscExeNameTbl[3][32];

namespace {
// The row number is the partition number that File_IdToEntry gives. info stays 0 until
// File_InitAdx allocates it, so no partition can be loaded before that.
struct AfsPartition {
    const char *name;
    s32 infoSize;
    GAddr info;  // directory buffer from the game heap
};

struct AdxDvdFsParam {
    GAddr rootDir;
    u32 spare[4];
};
struct AdxFcacheParam {
    GAddr dirFile;
    s32 maxFiles;
    GAddr buf;
    s32 bufSize;
};

// File sizes are counted in sectors and buffers in bytes; kSector converts between them.
constexpr int kSector = kPortSectorSize;
constexpr int kFcacheFiles = 16;
constexpr int kFcacheBufSize = 400;
// Counts calls of ADXM_ExecMain, not a length of time.
constexpr int kPartitionTimeoutTries = 2400;
constexpr int kDiscDvd = 20;
constexpr int kDiscDetecting = 1;
constexpr int kDiscNone = 0;

// Process lifetime: the directory buffers are taken once at start-up.
AfsPartition sKrvPartitions[kFilePartitionCount] = {
    {"phnvus0.afs", 0x800, 0}, {"phnvus1.afs", 0x800, 0}, {"phnvus2.afs", 0x800, 0}, {"phnvus3.afs", 0x800, 0}};
AdxDvdFsParam sDvdFsParam;
AdxFcacheParam sFcacheParam;

// The lists link the node inside each FileReq, and the cast needs that node to be the first
// member. A null node stays null, which File_UpdateRequests uses to see an empty queue.
FileReq *Req(ListNode *node) { return reinterpret_cast<FileReq *>(node); }
void *Ptr(GAddr a) { return Port_Ptr(a); }

// Differs from the console, which retries the open for ever: a file missing from the host
// data never appears, so after the file layer's not-found line the game stops here.
[[noreturn]] void GiveUp(int id, const char *name) {
    if (name)
        Port_Fatal(ExitStatus::Fatal, LogArea::Sys, LogStream::Err,
                   "qor: the game file %s cannot be opened; the game cannot go on\n", name);
    int pt, entry;
    File_IdToEntry(id, &pt, &entry);
    Port_Fatal(ExitStatus::Fatal, LogArea::Sys, LogStream::Err,
               "qor: the game file %d (partition %d, entry %d) cannot be opened; the game cannot go on\n", id, pt,
               entry);
}

// A negative id selects the name, any other id ignores it. Callers never see a null handle, so
// they use the result without a test.
ADXF OpenOrGiveUp(int id, const char *name) {
    ADXF f = id < 0 ? ADXF_Open(name) : File_OpenById(id);
    if (!f) GiveUp(id, id < 0 ? name : nullptr);
    return f;
}

// Differs from the console, which reads a file whole whatever its buffer: a file from a mod
// folder or a damaged disc may be larger than the buffer the game made for it.
bool Fits(ADXF f, int id, const char *name, int sectors, int bufSize) {
    // The product is taken in 64 bits so that a huge sector count cannot wrap and seem to fit.
    // Reads store whole sectors, so the buffer must hold the size rounded up to sectors; an exact
    // match fits.
    if (static_cast<s64>(sectors) * kSector <= bufSize) return true;
    if (name)
        Port_Log(LogArea::Sys, LogLevel::Error, LogStream::Err,
                 "qor: the game file %s (%s) is %d bytes, more than its %d-byte buffer; it is not loaded\n", name,
                 f->rel, sectors * kSector, bufSize);
    else
        Port_Log(LogArea::Sys, LogLevel::Error, LogStream::Err,
                 "qor: the game file %d (%s) is %d bytes, more than its %d-byte buffer; it is not loaded\n", id, f->rel,
                 sectors * kSector, bufSize);
    return false;
}

// A buffer for a whole file. A heap without room stops the program: every caller would go on
// to use address 0.
GAddr TakeBuffer(int sectors, int id, const char *name) {
    // An empty file needs no buffer, so 0 here is not a failure and does not stop the game.
    if (sectors <= 0) return 0;
    GAddr buf = Heap_Alloc(sectors * kSector, 64, 0, kHeapAny);
    if (buf) return buf;
    if (name)
        Port_Fatal(ExitStatus::Fatal, LogArea::Sys, LogStream::Err,
                   "qor: the game heap has no room for %s (%d bytes)\n", name, sectors * kSector);
    Port_Fatal(ExitStatus::Fatal, LogArea::Sys, LogStream::Err,
               "qor: the game heap has no room for game file %d (%d bytes)\n", id, sectors * kSector);
}
}  // namespace

// Four id ranges map to four partitions, each with entries counted from 0. Partition 1 starts at
// id 1, the others at their lower bound: id 1 is partition 1 entry 0, id 3400 is partition 2 entry
// 0, id 68800 is partition 0 entry 0 and id 0x20005 is partition 3 entry 5.
void File_IdToEntry(int id, int *partition, int *entry) {
    if (id < 3400) *partition = 1, *entry = id - 1;
    else if (id < 68800) *partition = 2, *entry = id - 3400;
    else if (id < 0x20000) *partition = 0, *entry = id - 68800;
    else *partition = 3, *entry = id - 0x20000;
}

void File_Init() {
    // Must come first: it allocates the directory buffers that the other partitions are loaded
    // into.
    File_InitAdx();
    File_LoadPartition1();
}

void File_InitAdx() {
    memset(&sDvdFsParam, 0, sizeof sDvdFsParam);
    sDvdFsParam.rootDir = Port_Addr(gFileRootDir);
    ADXPS2_SetupDvdFs(&sDvdFsParam);

    memset(&sFcacheParam, 0, sizeof sFcacheParam);
    sFcacheParam.dirFile = Port_Addr(gFileCacheDir);
    sFcacheParam.maxFiles = kFcacheFiles;
    sFcacheParam.bufSize = kFcacheBufSize;
    sFcacheParam.buf = Heap_Alloc(kFcacheBufSize, 32, 0, kHeapAny);
    ADXPS2_LoadFcacheDvd(&sFcacheParam);

    ADXPS2_SetupThrd(nullptr);
    ADXT_Init();
    Vsync_InstallHandler();
    ADXERR_EntryErrFunc(File_AdxErrorCallback, nullptr);

    // Buffers for all four partitions are taken here, though only partition 0 is loaded in this
    // function.
    for (AfsPartition &p : sKrvPartitions) p.info = Heap_Alloc(p.infoSize, 32, 0, kHeapAny);
    // Each player's workSize and reloadSct must already be set, as they size its work buffer and
    // configure its ADXT handle.
    for (AdxPlayer &player : std::span(Stream_Players(), kAdxPlayerCount)) {
        player.work = Heap_Alloc(player.workSize, 64, 0, kHeapAny);
        ADXT adxt = ADXT_Create(2, Ptr(player.work), player.workSize);
        player.adxt.set(adxt);
        ADXT_SetReloadSct(adxt, player.reloadSct);
        ADXT_SetSvrFreq(adxt, 30);
    }

    // Partition 0 is started and then waited for by pumping ADXM_ExecMain, with no limit on the
    // wait.
    ADXF_LoadPartitionNw(0, sKrvPartitions[0].name, nullptr, Ptr(sKrvPartitions[0].info));
    while (ADXF_GetPtStat(0) != kAdxfPartitionReady) ADXM_ExecMain();
    File_InitRequests();
}

// Loads partitions 1 to 3, not just 1, and waits for each before starting the next.
void File_LoadPartition1() {
    for (int pt = 1; pt < kFilePartitionCount; pt++) {
        File_LoadPartitionNw(pt);
        File_WaitPartition(pt);
    }
}

// Only starts the load; File_WaitPartition or File_IsPartitionLoaded tells when it has ended. A
// number outside the table is ignored without a message.
void File_LoadPartitionNw(int partition) {
    if (partition < 0 || partition >= kFilePartitionCount) return;
    const AfsPartition &p = sKrvPartitions[partition];
    ADXF_LoadPartitionNw(partition, p.name, nullptr, Ptr(p.info));
}

int File_IsPartitionLoaded(int partition) { return ADXF_GetPtStat(partition) == kAdxfPartitionReady; }

int File_WaitPartition(int partition) {
    while (!File_IsPartitionLoaded(partition)) ADXM_ExecMain();
    return 1;
}

// Gives up silently after the last try, so a caller that needs the result must ask
// File_IsPartitionLoaded afterwards.
void File_WaitPartitionTimeout(int partition) {
    for (int i = 0; i < kPartitionTimeoutTries && !File_IsPartitionLoaded(partition); i++) ADXM_ExecMain();
}

ADXF File_OpenById(int id) {
    int pt, entry;
    File_IdToEntry(id, &pt, &entry);
    return ADXF_OpenAfs(pt, entry);
}

GAddr File_LoadSync(int id, GAddr buf, int bufSize) { return File_LoadSyncEx(id, nullptr, buf, bufSize); }
GAddr File_LoadSyncByName(const char *name, GAddr buf, int bufSize) {
    return File_LoadSyncEx(-1, name, buf, bufSize);
}

// With buf 0 a buffer is allocated, bufSize is ignored and the caller owns the block. With a
// buffer, a file that does not fit is closed unread and 0 comes back. The read has ended by the
// time the address is returned.
GAddr File_LoadSyncEx(int id, const char *name, GAddr buf, int bufSize) {
    ADXF f = OpenOrGiveUp(id, name);
    int sectors = ADXF_GetFsizeSct(f);
    if (buf && !Fits(f, id, id < 0 ? name : nullptr, sectors, bufSize)) {
        ADXF_Close(f);
        return 0;
    }
    if (!buf) buf = TakeBuffer(sectors, id, name);
    // Every read completes at once here, so one call accepts every sector.
    ADXF_ReadNw(f, sectors, Ptr(buf));
    while (ADXF_GetStat(f) != kAdxfReadEnd) ADXM_ExecMain();
    ADXF_Close(f);
    return buf;
}

// The result is a whole number of sectors, not the exact byte length, so it suits sizing a buffer.
// A file that cannot be opened stops the game.
int File_GetSize(int id) {
    ADXF f = OpenOrGiveUp(id, nullptr);
    int sectors = ADXF_GetFsizeSct(f);
    ADXF_Close(f);
    return sectors * kSector;
}

// Queues a load and returns the buffer address at once; the data is there only after
// File_UpdateRequests has finished the request. The file is opened here just to learn its size and
// opened again when its turn comes. 0 means that it did not fit, or that it is empty and no buffer
// was given.
GAddr File_Request(int id, GAddr buf, int bufSize) {
    ADXF f = OpenOrGiveUp(id, nullptr);
    int sectors = ADXF_GetFsizeSct(f);
    const bool fits = !buf || Fits(f, id, nullptr, sectors, bufSize);
    ADXF_Close(f);
    if (!fits) return 0;
    int flags = 0;
    if (!buf) {
        buf = TakeBuffer(sectors, id, nullptr);
        // Marks a buffer allocated here, so that File_CancelRequests frees it and leaves callers'
        // own buffers alone.
        flags = kFileReqOwnsBuf;
    }
    ListNode *node = List_PopFront(&gFileReq.free);
    // In a tag battle a full queue is drained on the spot: the loop steps it until
    // File_UpdateRequests returns 1, when the pending list is empty and its descriptors are free
    // again. Elsewhere running out is fatal.
    if (!node && TagBattle_Active()) {
        while (!File_UpdateRequests()) {
        }
        node = List_PopFront(&gFileReq.free);
    }
    if (!node) {
        Port_Fatal(ExitStatus::FileRequestsExhausted, LogArea::Sys, LogStream::Out,
                   "file request descriptors exhausted\n");
    }
    FileReq *req = Req(node);
    req->flags = flags;
    req->id = id;
    req->sectors = sectors;
    req->buf = buf;
    List_PushBack(&gFileReq.pending, node);
    return buf;
}

// Takes one step for the head request and returns 1 once nothing is pending. A request goes
// through open, read, wait and finish, one call each, so two requests need eight calls if both
// reads have ended at their first wait step.
int File_UpdateRequests() {
    FileReq *head = Req(List_GetHead(&gFileReq.pending));
    if (!head) return 1;
    switch (gFileReq.state) {
    case kFileIdle:
        // Done marks are cleared only when a new batch starts, so those of the last batch can
        // still be read while the queue is idle.
        for (FileReq &r : gFileReq.entries) r.flags &= ~kFileReqDone;
        gFileReq.state = kFileOpen;
        [[fallthrough]];
    case kFileOpen: {
        ADXF f = File_OpenById(head->id);
        if (!f) GiveUp(head->id, nullptr);
        gFileReq.adxf.set(f);
        gFileReq.state = kFileRead;
        return 0;
    }
    case kFileRead: {
        // got is the number of sectors accepted. If 5 were queued and 3 accepted, the last 2 *
        // kSector bytes are zeroed.
        int got = ADXF_ReadNw(gFileReq.adxf.get(), head->sectors, Ptr(head->buf));
        // A file that shrank since it was queued would otherwise be read again for ever; the
        // sectors it no longer has read as zeros.
        if (got < head->sectors)
            memset(Port_Ptr<u8>(head->buf) + got * kSector, 0, static_cast<size_t>(head->sectors - got) * kSector);
        gFileReq.state = kFileWait;
        return 0;
    }
    case kFileWait:
        if (ADXF_GetStat(gFileReq.adxf.get()) == kAdxfReadEnd) {
            ADXF_Close(gFileReq.adxf.get());
            // Cleared after closing so that File_CancelRequests does not stop and close the same
            // handle again.
            gFileReq.adxf.addr = 0;
            gFileReq.state = kFileFinish;
        }
        return 0;
    case kFileFinish:
        head->flags |= kFileReqDone;
        List_Remove(&gFileReq.pending, &head->node);
        // Goes to the back while File_Request takes from the front, so the descriptor free for
        // longest is reused first.
        List_PushBack(&gFileReq.free, &head->node);
        if (!gFileReq.pending.head) {
            gFileReq.state = kFileIdle;
            return 1;
        }
        // More is pending, so the idle step is skipped and the done marks of this batch stay.
        gFileReq.state = kFileOpen;
        return 0;
    default:
        return 0;
    }
}

void File_CancelRequests() {
    if (gFileReq.state != kFileIdle) {
        // A handle is open only between the open step and the end of the wait step; in the other
        // states there is nothing to stop.
        if (gFileReq.adxf) {
            ADXF_Stop(gFileReq.adxf.get());
            ADXF_Close(gFileReq.adxf.get());
        }
        for (ListNode *n = List_GetHead(&gFileReq.pending); n; n = List_GetNext(n)) {
            if (Req(n)->flags & kFileReqOwnsBuf) Heap_Free(Req(n)->buf);
            Req(n)->flags = 0;
        }
    }
    gFileReq.state = kFileIdle;
    gFileReq.adxf.addr = 0;
    List_AppendList(&gFileReq.free, &gFileReq.pending);
}

// Tells whether stepping has begun, not whether anything is queued: after File_Request on an idle
// queue it stays 0 until the first File_UpdateRequests. File_GetPendingCount already counts that
// request.
int File_IsBusy() { return gFileReq.state != kFileIdle; }
int File_GetPendingCount() { return gFileReq.pending.count; }
FileReqQueue *File_GetRequestQueue() { return &gFileReq; }

// Relinks every descriptor from scratch and drops what was pending without closing a handle or
// freeing a buffer, so it belongs at start-up.
void File_InitRequests() {
    List_Init(&gFileReq.free);
    List_Init(&gFileReq.pending);
    for (FileReq &r : gFileReq.entries) {
        r.flags = 0;
        List_PushBack(&gFileReq.free, &r.node);
    }
    gFileReq.state = kFileIdle;
    gFileReq.adxf.addr = 0;
}

// Streams straight from the archive entry and does not pass through the request queue.
void File_StartAdxById(ADXT adxt, int id) {
    int pt, entry;
    File_IdToEntry(id, &pt, &entry);
    ADXT_StartAfs(adxt, pt, entry);
}

// Registered by File_InitAdx and ignores what it is told; failed opens are noticed by their null
// handle instead.
void File_AdxErrorCallback(void *, char *) {}
void File_Stub264D90() {}
int File_Stub264A50() { return 0; }
int File_Stub264F70() { return 0; }

// Returns the row of the first name found, 0 to 2, or -1 for a DVD with none of them, -2 while the
// drive is still detecting, and -3 for any other disc type.
int Disc_Identify() {
    int type = sceCdGetDiskTypeSafe();
    if (type == kDiscDetecting) return -2;
    if (type != kDiscDvd) return -3;
    for (int i = 0; i < 3; i++) {
        u8 location[64];
        if (sceCdSearchFile(location, gDiscExeNameTbl[i])) return i;
    }
    return -1;
}

// An open tray and an unknown status win over the disc type; the other states turn into 7 when
// there is no disc. Status 10 gives 4 with a disc and 7 without, while status 1 gives 1 either
// way.
int Disc_MapDriveState(int status, int diskType) {
    int state;
    switch (status) {
    case 1: return 1;  // tray open
    case 0: state = 0; break;
    case 2: state = 2; break;
    case 6: state = 3; break;
    case 10: state = 4; break;
    case 18: state = 5; break;
    default: return 6;
    }
    return diskType == kDiscNone ? 7 : state;
}

int Disc_GetDriveState() {
    int status = sceCdStatus();
    // With the tray open the answer is known, so the disc type is not asked for.
    if (status == 1) return 1;
    return Disc_MapDriveState(status, sceCdGetDiskTypeSafe());
}
