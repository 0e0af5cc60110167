/*
 * Checks how game files get from a data root into game memory, at once or through a queue, and how
 * frames wait for vertical blanks. Most tests write host files, load them by id or name and
 * compare the bytes in the heap block. Queued loads move only when File_UpdateRequests is called,
 * so tests step it until it answers non-zero, which also means that nothing is pending. The queue
 * in gFileReq, the heap and gVsyncCount are global, so fixtures or tests reset them first. Cases
 * that end the program run inside EXPECT_EXIT, in a child process, and leave the parent's state
 * alone.
 */
#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "platform/file_env.h"
#include "port/console/disc.h"
#include "port/console/sce_gs.h"
#include "stdout_only.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/startup.h"
#include "sys/vsync.h"

namespace {
class FileTest : public FileEnvTest {
protected:
    void SetUp() override {
        FileEnvTest::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        File_InitRequests();
    }
    std::string Content(size_t n, char seed) {
        std::string s(n, 0);
        for (size_t i = 0; i < n; i++) s[i] = static_cast<char>(seed + i * 13);
        return s;
    }
    static std::string Read(GAddr buf, size_t n) { return std::string(Port_Ptr<char>(buf), n); }
    // The range is half open: from is checked, to is not, and an empty range counts as zero.
    static bool ZeroFrom(GAddr buf, size_t from, size_t to) {
        for (size_t i = from; i < to; i++)
            if (Port_Ptr<u8>(buf)[i] != 0) return false;
        return true;
    }
};

struct IdCase {
    int id, partition, entry;
};
class FileIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(FileIdTest, MapsToPartitionAndEntry) {
    // Neither output may keep its -1, so a mapping that leaves one unwritten fails.
    int pt = -1, entry = -1;
    File_IdToEntry(GetParam().id, &pt, &entry);
    EXPECT_EQ(pt, GetParam().partition);
    EXPECT_EQ(entry, GetParam().entry);
}

// The values sit on both sides of each range border. Ids from 1 map to partition 1, from 3400 to
// partition 2, from 68800 to partition 0 and from 131072 to partition 3. The entry is the distance
// from the start of the range, so 68799 gives 68799 - 3400 = 65399.
INSTANTIATE_TEST_SUITE_P(Ids, FileIdTest,
                         ::testing::Values(IdCase{1, 1, 0}, IdCase{3399, 1, 3398}, IdCase{3400, 2, 0},
                                           IdCase{68799, 2, 65399}, IdCase{68800, 0, 0},
                                           IdCase{131071, 0, 62271}, IdCase{131072, 3, 0},
                                           IdCase{131072 + 92, 3, 92}));

TEST_F(FileTest, IdsReadTheirPartitionFilesFromTheDataRoot) {
    struct {
        int id;
        const char *rel;
        size_t bytes;
    } files[] = {{3399, "phnvus1/03398.bin", 100},
                 {3400, "phnvus2/00000.bin", 2049},
                 {68800, "phnvus0/00000.bin", 5000},
                 {131072, "phnvus3/00000.bin", 8193}};
    // The seed is the low byte of the id, which differs for these four, so reading another
    // partition's file would show in the content.
    for (auto f : files) Write(f.rel, Content(f.bytes, static_cast<char>(f.id)));
    for (auto f : files) {
        EXPECT_EQ(File_GetSize(f.id), static_cast<int>((f.bytes + 2047) / 2048 * 2048)) << f.id;
        GAddr buf = File_LoadSync(f.id, 0, 0);
        EXPECT_EQ(Read(buf, f.bytes), Content(f.bytes, static_cast<char>(f.id))) << f.id;
    }
}

TEST_F(FileTest, ASynchronousLoadTakesASectorRoundedBlock) {
    std::string content = Content(5000, 'z');
    Write("phnvus2/00005.bin", content);
    EXPECT_EQ(File_GetSize(3405), 6144);
    u32 used = Heap_GetUsedSize();
    GAddr buf = File_LoadSync(3405, 0, 0);
    ASSERT_NE(buf, 0u);
    EXPECT_EQ(buf % 64, 0u);
    EXPECT_EQ(Heap_FindBlock(buf)->dataSize, 6144);
    // The used size grows by exactly the data size, so it counts no block header.
    EXPECT_EQ(Heap_GetUsedSize(), used + 6144);
    EXPECT_EQ(Read(buf, 5000), content);
    EXPECT_TRUE(ZeroFrom(buf, 5000, 6144));

    // The name used below reaches this file after upper-casing, turning the backslash into a slash
    // and dropping the ";1".
    Write("disc/DATA/BY/NAME.BIN", "by name");
    GAddr mine = Heap_Alloc(2048, 64, 0, kHeapAny);
    EXPECT_EQ(File_LoadSyncByName("by\\name.bin;1", mine, 2048), mine);
    EXPECT_EQ(Read(mine, 8), std::string("by name\0", 8));
}

TEST_F(FileTest, OneRequestTakesExactlyFourSteps) {
    std::string content = Content(3000, 'r');
    Write("phnvus2/00000.bin", content);
    GAddr buf = File_Request(3400, 0, 0);
    ASSERT_NE(buf, 0u);
    EXPECT_EQ(File_GetPendingCount(), 1);
    EXPECT_FALSE(File_IsBusy());
    // Fetched now because the request leaves the pending list when it finishes. The flags are
    // still readable afterwards, as the descriptor only goes back to the free list and no new
    // request reuses it here.
    FileReq *req = Port_Ptr<FileReq>(gFileReq.pending.head);
    EXPECT_EQ(req->flags, kFileReqOwnsBuf);
    EXPECT_EQ(req->sectors, 2);
    EXPECT_NE(Read(buf, 3000), content);  // nothing is read yet

    int results[4];
    int states[4];
    for (int i = 0; i < 4; i++) {
        results[i] = File_UpdateRequests();
        states[i] = gFileReq.state;
    }
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(results[2], 0);
    EXPECT_EQ(results[3], 1);
    EXPECT_EQ(states[0], kFileRead);
    EXPECT_EQ(states[1], kFileWait);
    EXPECT_EQ(states[2], kFileFinish);
    EXPECT_EQ(states[3], kFileIdle);
    EXPECT_EQ(Read(buf, 3000), content);
    EXPECT_EQ(req->flags, kFileReqOwnsBuf | kFileReqDone);
    EXPECT_EQ(gFileReq.free.count, kFileReqCount);
    EXPECT_EQ(gFileReq.adxf.addr, 0u);
    // An empty queue also answers 1, so a loop that waits for a non-zero answer ends at its first
    // call when nothing is queued.
    EXPECT_EQ(File_UpdateRequests(), 1);
}

TEST_F(FileTest, QueuedRequestsFinishInOrderOfArrival) {
    Write("phnvus2/00000.bin", "first");
    Write("phnvus2/00001.bin", "second");
    GAddr mine = Heap_Alloc(2048, 64, 0, kHeapAny);
    GAddr a = File_Request(3400, 0, 0);
    EXPECT_EQ(File_Request(3401, mine, 2048), mine);
    // With a buffer from the caller the owns-buffer flag stays clear, which is what keeps a cancel
    // from freeing it.
    EXPECT_EQ(Port_Ptr<FileReq>(gFileReq.pending.tail)->flags, 0);
    // Starts at 1 to include the last call, the one that ends the loop. Two requests of four steps
    // make 8, so finishing the first must still answer 0 while the second waits.
    int calls = 1;
    while (File_UpdateRequests() == 0) calls++;
    EXPECT_EQ(calls, 8);
    EXPECT_EQ(Read(a, 5), "first");
    EXPECT_EQ(Read(mine, 6), "second");
}

TEST_F(FileTest, TheThirtyThirdOutstandingRequestStops) {
    Write("phnvus1/00000.bin", "x");
    // Nothing steps the queue here, so each request keeps its descriptor until all 32 are taken.
    for (int i = 0; i < kFileReqCount; i++) File_Request(1, 0, 0);
    EXPECT_EQ(File_GetPendingCount(), 32);
    EXPECT_EXIT(
        {
            CaptureStdoutOnly();
            File_Request(1, 0, 0);
        },
        ::testing::ExitedWithCode(4), "^file request descriptors exhausted\n$");
}

TEST_F(FileTest, CancelGivesBackOwnedBuffersAndEveryDescriptor) {
    Write("phnvus1/00000.bin", std::string(5000, 'c'));
    u32 used = Heap_GetUsedSize();
    GAddr mine = Heap_Alloc(6144, 64, 0, kHeapAny);
    File_Request(1, 0, 0);
    File_Request(1, mine, 6144);
    File_Request(1, 0, 0);
    // One step leaves the first request half done and two waiting, so the cancel has to deal with
    // both kinds.
    File_UpdateRequests();  // the first file is open now
    EXPECT_TRUE(File_IsBusy());
    File_CancelRequests();
    EXPECT_FALSE(File_IsBusy());
    EXPECT_EQ(File_GetPendingCount(), 0);
    EXPECT_EQ(gFileReq.free.count, kFileReqCount);
    EXPECT_EQ(Heap_GetUsedSize(), used + 6144);  // only the caller's own buffer is left
    EXPECT_EQ(Heap_FindBlock(mine)->used, 1);

    // A complete load after the cancel shows that the state machine and the lists can be used
    // again.
    GAddr again = File_Request(1, 0, 0);
    while (!File_UpdateRequests()) {
    }
    EXPECT_EQ(Read(again, 5000), std::string(5000, 'c'));
}

TEST_F(FileTest, AMissingFileStopsWithAMessageInsteadOfRetryingForEver) {
    const char *want = "qor: file not found: .*phnvus1/00041.bin\n"
                       "qor: the game file 42 \\(partition 1, entry 41\\) cannot be opened; the game cannot go on\n";
    EXPECT_EXIT(File_LoadSync(42, 0, 0), ::testing::ExitedWithCode(2), want);
    EXPECT_EXIT(File_GetSize(42), ::testing::ExitedWithCode(2), want);
    EXPECT_EXIT(File_Request(42, 0, 0), ::testing::ExitedWithCode(2), want);
    EXPECT_EXIT(File_LoadSyncByName("none.bin", 0, 0), ::testing::ExitedWithCode(2),
                "qor: the game file none.bin cannot be opened");

    // Gone between the request and its turn.
    Write("phnvus1/00041.bin", "soon gone");
    // The request has to be made while the file exists, since File_Request itself stops on a
    // missing one. This way the failure comes from File_UpdateRequests.
    File_Request(42, 0, 0);
    unlink((root + "/phnvus1/00041.bin").c_str());
    Port_FileResetForTest();
    EXPECT_EXIT(while (!File_UpdateRequests()){}, ::testing::ExitedWithCode(2), want);
}

// The request was sized for 5000 bytes, three sectors, but only 100 bytes are left to read. It
// must still complete, with the remaining bytes up to 6144 zero.
TEST_F(FileTest, AFileThatShrankAfterItWasQueuedStillFinishes) {
    Write("phnvus1/00000.bin", std::string(5000, 's'));
    GAddr buf = File_Request(1, 0, 0);
    Port_FileResetForTest();
    Write("phnvus1/00000.bin", std::string(100, 't'));
    // The limit turns a request that never finishes into a failed test instead of an endless loop.
    int calls = 1;
    while (!File_UpdateRequests()) ASSERT_LT(++calls, 10);
    EXPECT_EQ(Read(buf, 100), std::string(100, 't'));
    EXPECT_TRUE(ZeroFrom(buf, 100, 6144));
}

// A file larger than the buffer it is read into (a mod's picture, a damaged disc) is refused
// with one line naming it; the buffer is left as it was.
struct FitCase {
    const char *name;
    size_t fileBytes;
    int bufSize;
    bool taken;
};
// FileTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FileFitTest : public FileTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FileFitTest, AFileLargerThanItsBufferIsRefusedWithOneLine) {
    const FitCase &c = GetParam();
    const std::string content = Content(c.fileBytes, 'f');
    Write("phnvus1/00006.bin", content);
    const int sectors = static_cast<int>((c.fileBytes + 2047) / 2048);
    const std::string line = "qor: the game file 7 (phnvus1/00006.bin) is " + std::to_string(sectors * 2048) +
                             " bytes, more than its " + std::to_string(c.bufSize) + "-byte buffer; it is not loaded\n";
    // The block covers the larger of the stated buffer and the whole file, plus 64 guard bytes. A
    // load that wrongly goes ahead then writes into memory this test owns, where the 0xA5 fill
    // reveals it, and not into a neighbouring block.
    const int room = std::max(c.bufSize, 2048 * sectors) + 64;
    for (bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "queued" : "at once");
        GAddr buf = Heap_Alloc(room, 64, 0, kHeapAny);
        memset(Port_Ptr(buf), 0xA5, static_cast<size_t>(room));
        testing::internal::CaptureStderr();
        GAddr got = queued ? File_Request(7, buf, c.bufSize) : File_LoadSync(7, buf, c.bufSize);
        // Needed for the queued pass; after a direct load or a refusal nothing is pending and the
        // loop ends at once. It stays inside the capture so that output from the steps is compared
        // too.
        while (!File_UpdateRequests()) {
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.taken ? buf : 0u);
        EXPECT_EQ(err, c.taken ? "" : line);
        EXPECT_EQ(File_GetPendingCount(), 0);
        if (c.taken) {
            EXPECT_EQ(Read(buf, c.fileBytes), content);
        }
        // An accepted load may write whole sectors, so for 5000 bytes the fill must survive from
        // 6144 on. A refused one may not touch a single byte.
        const size_t untouched = c.taken ? 2048u * static_cast<size_t>(sectors) : 0u;
        for (size_t i = untouched; i < static_cast<size_t>(room); i++)
            ASSERT_EQ(Port_Ptr<u8>(buf)[i], 0xA5) << "written at " << i;
        Heap_Free(buf);
    }
    // Without a buffer the block takes the file's size, whatever the size word says.
    EXPECT_NE(File_LoadSync(7, 0, 1), 0u);
}

// The fit is judged on whole sectors: 5000 bytes need 6144, so a 5000-byte buffer is refused
// although the bytes alone would fit. The names become part of the test names, where googletest
// accepts no spaces.
INSTANTIATE_TEST_SUITE_P(Sizes, FileFitTest,
                         ::testing::Values(FitCase{"SectorsFitExactly", 6144, 6144, true},
                                           FitCase{"ShortLastSectorFits", 5000, 6144, true},
                                           FitCase{"OneSectorMore", 6145, 6144, false},
                                           FitCase{"BytesFitButTheLastSectorDoesNot", 5000, 5000, false},
                                           FitCase{"PictureFromAMod", 200000, 92160, false},
                                           FitCase{"NoRoomAtAll", 1, 0, false}),
                         [](const auto &i) { return std::string(i.param.name); });

int gBlanks;
// Counts the blank and passes it on, so gVsyncCount still advances while the test keeps its own
// tally.
int CountingHandler(int cause) {
    gBlanks++;
    return Vsync_Handler(cause);
}

TEST_F(FileTest, StartUpLoadsThePartitionsAndInstallsTheBlankHandler) {
    u32 used = Heap_GetUsedSize();
    // A state left over from earlier work, which File_Init must set back to idle.
    gFileReq.state = kFileWait;
    File_Init();
    EXPECT_EQ(Heap_GetUsedSize(), used + 4 * 2048 + 400);
    EXPECT_EQ(gFileReq.state, kFileIdle);
    EXPECT_EQ(gFileReq.free.count, kFileReqCount);
    for (int pt = 0; pt < kFilePartitionCount; pt++) EXPECT_TRUE(File_IsPartitionLoaded(pt));
    // One wait must raise the count from 0 to 1, which happens only if a handler that counts
    // blanks is installed.
    gVsyncCount = 0;
    ADXM_WaitVsync();
    EXPECT_EQ(gVsyncCount, 1u);
    EXPECT_EQ(Vsync_InstallHandler(), Vsync_Handler);
}

struct WaitCase {
    u32 countBefore, n, blanks;
};
class VsyncWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(VsyncWaitTest, AFrameLastsAtLeastNBlanks) {
    PortVsyncHandler old = sceGsSyncVCallback(CountingHandler);
    gVsyncCount = GetParam().countBefore;
    gBlanks = 0;
    Vsync_Wait(GetParam().n);
    EXPECT_EQ(static_cast<u32>(gBlanks), GetParam().blanks);
    EXPECT_EQ(gVsyncCount, 0u);
    sceGsSyncVCallback(old);
}

// Blanks that passed before the call count towards n, but at least one more is always awaited.
// With 1 already counted and n = 3 it waits for 2; with 5 counted and n = 2, or with n = 0, it
// waits for 1.
INSTANTIATE_TEST_SUITE_P(Frames, VsyncWaitTest,
                         ::testing::Values(WaitCase{0, 2, 2}, WaitCase{5, 2, 1}, WaitCase{1, 2, 1},
                                           WaitCase{0, 1, 1}, WaitCase{3, 1, 1}, WaitCase{0, 3, 3},
                                           WaitCase{1, 3, 2}, WaitCase{2, 3, 1}, WaitCase{0, 0, 1}));

// Without a handler nothing raises gVsyncCount, so a wait that looked only at the count would
// never return.
TEST(VsyncWaitEdgeTest, ABlankThatNeverReachesTheHandlerDoesNotHang) {
    PortVsyncHandler old = sceGsSyncVCallback(nullptr);
    gVsyncCount = 0;
    Vsync_Wait(3);
    EXPECT_EQ(gVsyncCount, 0u);
    sceGsSyncVCallback(old);
}

// Statuses 1, 7 and -1 give the same answer whatever the disk type. For 0, 6 and 18 the type
// decides: type 0 turns them all into 7, while type 20 gives 0, 3 and 5.
TEST(DiscTest, DriveStatesInTheGamesTerms) {
    struct {
        int status, diskType, want;
    } cases[] = {{1, 0, 1}, {1, 20, 1}, {0, 20, 0}, {2, 20, 2}, {6, 20, 3}, {10, 20, 4}, {18, 20, 5},
                 {6, 0, 7},  {0, 0, 7},  {18, 0, 7}, {7, 20, 6}, {7, 0, 6},  {-1, 20, 6}};
    for (auto c : cases) EXPECT_EQ(Disc_MapDriveState(c.status, c.diskType), c.want) << c.status << " " << c.diskType;
    EXPECT_EQ(Disc_GetDriveState(), 4);  // a ready console DVD
}

TEST(DiscTest, IdentifyingTheDiscProgramHasNoHostMeaning) {
    EXPECT_EXIT(
        {
            CaptureStdoutOnly();
            Disc_Identify();
        },
        ::testing::ExitedWithCode(3), "^qor: not implemented yet: sceCdSearchFile\n$");
}
}  // namespace
