// Memory snapshots, the rollback ring, region lists, the sync test and the state log. Rollback
// tests run in forked children: each maps the memory image, starts a toy game thread on the fixed
// game stack and reads this program's own region list (written by make_state at link time).
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>

#include <fstream>
#include <sstream>

#include "netplay/state_internal.h"
#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/files.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/netplay/net_session.h"
#include "port/netplay/state.h"
#include "port/overlay/overlay_input.h"
#include "port/pacing/vblank.h"
#include "support/test_support.h"

void State_SyncResetForTest();
extern "C" char zarnoth_game_state_begin[];
extern u8 gVu1Microcode[];  // game static data several pages long (start-up data)

namespace {
constexpr size_t kPage = 4096;

// A failed check in a child: one line on its standard error, status 1.
#define CHILD_CHECK(cond)                                                          \
    do {                                                                           \
        if (!(cond)) {                                                             \
            fprintf(stderr, "child check failed: %s (line %d)\n", #cond, __LINE__); \
            fflush(stderr);                                                        \
            _exit(1);                                                              \
        }                                                                          \
    } while (0)

u8 *Heap() { return Port_Ptr<u8>(kPortHeapBase); }
u64 HeapHash() { return XXH3_64bits(Heap(), kPortHeapSize); }

int (*sToyBody)();
int sToyResult;

void *ToyThread(void *) {
    int here;
    Port_SetGameStackTop(&here + 16);
    sToyResult = sToyBody();
    return nullptr;
}

struct ChildResult {
    int status = -1;
    int signal = 0;
    std::string err;
};

// In a child process: maps the memory image, runs `body` on a game thread with the fixed stack and
// ends with its result.
[[noreturn]] void ToyChild(int (*body)()) {
    TestMem_MapGameRegions();
    TestMem_Map(kPortStackBase, kPortStackSize);
    Port_LowAlloc(16);  // the arena exists from the start, as in the game
    sToyBody = body;
    pthread_attr_t attr;
    pthread_t thread;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, Port_Ptr(kPortStackBase), kPortStackSize);
    if (pthread_create(&thread, &attr, ToyThread, nullptr) != 0) _exit(3);
    pthread_join(thread, nullptr);
    fflush(stderr);
    _exit(sToyResult);
}

// Runs `body` on a game thread with the fixed stack in a forked child, with `env` set; standard
// error is collected.
ChildResult RunToy(int (*body)(), std::initializer_list<const char *> env = {}) {
    const std::string dir = Test_TempDir("state_child");
    const std::string errPath = dir + "/stderr.txt";
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
        if (chdir(dir.c_str()) != 0) _exit(3);
        Test_ClearSwitches();
        Test_SetSwitches(env);
        ToyChild(body);
    }
    ChildResult r;
    int st = 0;
    waitpid(pid, &st, 0);
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
    r.err = Test_ReadFile(errPath);
    return r;
}

// ---- rollback ring ----

// Process state of the child outside every listed range (this file's own data is not game data).
int sDepth;
u64 sHashAtSave[11];
u8 *sArenaBlock[11];

u8 ArenaByte(int tick) { return static_cast<u8>(0xA0 + tick); }

int TenSavesBody() {
    u8 *heap = Heap();
    for (int k = 1; k <= 10; k++) {
        // Tick k: heap page k and page 0, and an arena block first used now.
        memset(heap + kPage * k, k, kPage);
        heap[k] = static_cast<u8>(k);
        sArenaBlock[k] = static_cast<u8 *>(Port_LowAlloc(2 * kPage));
        memset(sArenaBlock[k], ArenaByte(k), 2 * kPage);
        if (Port_RollSave() == 1) {
            const int at = 11 - sDepth;
            CHILD_CHECK(k == at);
            CHILD_CHECK(HeapHash() == sHashAtSave[at]);
            for (int j = 1; j <= 10; j++) {
                const u8 want = j <= at ? ArenaByte(j) : 0;  // blocks of later ticks: as before their first use
                CHILD_CHECK(sArenaBlock[j][0] == want && sArenaBlock[j][2 * kPage - 1] == want);
            }
            return 0;
        }
        sHashAtSave[k] = HeapHash();
    }
    // A write after the last save is undone too.
    heap[kPage * 30] = 0x77;
    Port_RollBack(sDepth);
}

class RollBackDepth : public ::testing::TestWithParam<int> {};

TEST_P(RollBackDepth, RestoresTheHeapAndArenaOfThatSave) {
    sDepth = GetParam();
    ChildResult r = RunToy(TenSavesBody);
    EXPECT_EQ(r.status, 0) << r.err;
}
INSTANTIATE_TEST_SUITE_P(Depths, RollBackDepth, ::testing::Values(1, 4, 9));

int sStage;

int RingEdgesBody() {
    u8 *heap = Heap();
    // Two saves with no write between: going back one leaves the memory as it is.
    heap[0] = 1;
    Port_RollSave();
    const u64 before = HeapHash();
    if (Port_RollSave() == 1) {
        CHILD_CHECK(HeapHash() == before);
        if (sStage == 0) {
            sStage = 1;
            // A page written after save A and again after save B goes back to A's bytes.
            heap[kPage * 5] = 0xAA;
            if (Port_RollSave() == 1) {
                CHILD_CHECK(heap[kPage * 5] == 0xAA);
                return 0;
            }
            heap[kPage * 5] = 0xBB;
            Port_RollSave();
            heap[kPage * 5] = 0xCC;
            Port_RollBack(2);
        }
        return 2;
    }
    Port_RollBack(1);
}

TEST(RollRing, EmptyLogAndPageWrittenTwice) {
    ChildResult r = RunToy(RingEdgesBody);
    EXPECT_EQ(r.status, 0) << r.err;
}

int OverflowBody() {
    u8 *heap = Heap();
    for (int k = 0; k < 65; k++) {
        heap[kPage * (k % 40)] = static_cast<u8>(k);
        if (Port_RollSave() == 1) {
            CHILD_CHECK(k == 1);  // the second save: the first was dropped
            CHILD_CHECK(heap[kPage] == 1);
            Port_RollBack(65);  // deeper than the ring: the process ends
        }
    }
    Port_RollBack(64);
}

TEST(RollRing, SixtyFiveSavesDropTheFirst) {
    ChildResult r = RunToy(OverflowBody);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("qor: state: asked to go back 65 saves, the ring holds 1\n"), std::string::npos) << r.err;
}

// A page changed at every save stays writable; the first save that finds it unchanged protects it
// again, and later writes are tracked as before.
int HotPageBody() {
    u8 *page = Heap() + kPage * 7;
    Port_RollSave();
    for (int k = 1; k <= 3; k++) {
        page[0] = static_cast<u8>(k);
        Port_RollSave();
    }
    if (Port_RollSave() == 1) {  // unchanged since the last: cold again
        CHILD_CHECK(page[0] == 3);
        return 0;
    }
    int fds[2];
    CHILD_CHECK(pipe(fds) == 0 && write(fds[1], "x", 1) == 1);
    CHILD_CHECK(read(fds[0], page, 1) == -1 && errno == EFAULT);
    page[0] = 9;
    if (Port_RollSave() == 1) {
        CHILD_CHECK(page[0] == 9);
        page[1] = 1;
        Port_RollBack(2);
    }
    page[0] = 10;
    Port_RollBack(1);
}

TEST(RollRing, PagesWrittenEverySaveCoolDownWhenUnchanged) {
    ChildResult r = RunToy(HotPageBody);
    EXPECT_EQ(r.status, 0) << r.err;
}

std::string sDataDir;

int FileReadBody() {
    u8 *heap = Heap();
    memset(heap + kPage * 20, 0x11, kPage);
    CHILD_CHECK(Port_RollSave() == 0 || heap[kPage * 20 + 5] == 0x11);
    if (sStage == 1) return 0;
    // A plain read into a protected page fails; the platform's read marks the pages first.
    int fd = open((sDataDir + "/blob.bin").c_str(), O_RDONLY);
    CHILD_CHECK(fd >= 0);
    CHILD_CHECK(read(fd, heap + kPage * 20 + 3, 8) == -1 && errno == EFAULT);
    close(fd);
    CHILD_CHECK(Port_FileReadAt("blob.bin", 0, heap + kPage * 20 + 3, 6000) == 6000);
    CHILD_CHECK(heap[kPage * 20 + 5] == 'z' && heap[kPage * 21 + 100] == 'z');
    Port_RollSave();
    sStage = 1;
    Port_RollBack(2);
}

TEST(RollRing, PlatformFileReadRollsBack) {
    sDataDir = Test_TempDir("state_data");
    Test_WriteFile(sDataDir + "/blob.bin", std::string(8000, 'z'));
    const std::string data = "QOR_DATA=" + sDataDir;
    sStage = 0;
    ChildResult r = RunToy(FileReadBody, {data.c_str()});
    EXPECT_EQ(r.status, 0) << r.err;
}

// ---- static data ----

// A whole page inside the game's static array, and the one after it.
u8 *StaticPage() {
    const uintptr_t p = (reinterpret_cast<uintptr_t>(gVu1Microcode) + kPage - 1) / kPage * kPage;
    return reinterpret_cast<u8 *>(p);
}

// A listed region's first, middle and last byte (the first and last may share a page with data
// outside the list). Written raw: the address checker keeps red zones between globals.
u8 *RegionByte(int region, int which) {
    u64 at, bytes;
    State_RegionName(region, &at, &bytes);
    const u64 off = which == 0 ? 0 : which == 1 ? bytes / 2 : bytes - 1;
    return reinterpret_cast<u8 *>(static_cast<uintptr_t>(at + off));
}
u8 RawGet(const u8 *p) {
    u8 v;
    State_RawCopy(&v, p, 1);
    return v;
}
void RawSet(u8 *p, u8 v) { State_RawCopy(p, &v, 1); }

int sGlobals;  // listed static regions of the child
u8 sWas[8][3];

int StaticWriteBody() {
    sGlobals = 0;
    while (sGlobals < State_RegionCount() && strcmp(State_RegionName(sGlobals, nullptr, nullptr), "globals") == 0)
        sGlobals++;
    CHILD_CHECK(sGlobals >= 1 && sGlobals <= 8);
    u8 *page = StaticPage();
    page[10] = 1;
    Port_RollSave();  // tracking starts
    page[10] = 2;
    for (int i = 0; i < sGlobals; i++)
        for (int w = 0; w < 3; w++) sWas[i][w] = RawGet(RegionByte(i, w));
    if (Port_RollSave() == 1) {
        // Back at the second save: each byte as it was then.
        CHILD_CHECK(page[10] == 2);
        for (int i = 0; i < sGlobals; i++)
            for (int w = 0; w < 3; w++) CHILD_CHECK(RawGet(RegionByte(i, w)) == sWas[i][w]);
        return 0;
    }
    page[10] = 3;
    for (int i = 0; i < sGlobals; i++)
        for (int w = 0; w < 3; w++) RawSet(RegionByte(i, w), static_cast<u8>(sWas[i][w] ^ 0x5A));
    Port_RollBack(1);
}

// Pages that end one track and start the next are neighbours in the page numbering: written
// together, each goes back to its own memory.
int TrackEndsBody() {
    u8 *lastHeap = Heap() + kPortHeapSize - kPage;
    u8 *arena = static_cast<u8 *>(Port_LowArenaBase());
    u8 *page = StaticPage();
    lastHeap[0] = arena[0] = page[0] = 1;
    Port_RollSave();
    lastHeap[0] = arena[0] = page[0] = 2;
    if (Port_RollSave() == 1) {
        CHILD_CHECK(lastHeap[0] == 2 && arena[0] == 2 && page[0] == 2);
        return 0;
    }
    lastHeap[0] = arena[0] = page[0] = 3;
    Port_RollBack(1);
}

TEST(RollStatic, NeighbouringPagesOfTwoTracksComeBack) {
    ChildResult r = RunToy(TrackEndsBody);
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(RollStatic, GlobalsWrittenAfterASaveComeBack) {
    ChildResult r = RunToy(StaticWriteBody);
    EXPECT_EQ(r.status, 0) << r.err;
}

int StaticReadBody() {
    u8 *page = StaticPage();
    memset(page, 0x11, 2 * kPage);
    if (Port_RollSave() == 1) {
        CHILD_CHECK(page[5] == 0x11 && page[kPage + 100] == 0x11);
        return 0;
    }
    // The static pages are protected now: the kernel cannot write them without the platform's
    // touch first.
    int fd = open((sDataDir + "/blob.bin").c_str(), O_RDONLY);
    CHILD_CHECK(fd >= 0);
    CHILD_CHECK(read(fd, page + 3, 8) == -1 && errno == EFAULT);
    close(fd);
    CHILD_CHECK(Port_FileReadAt("blob.bin", 0, page + 3, 6000) == 6000);
    CHILD_CHECK(page[5] == 'z' && page[kPage + 100] == 'z');
    Port_RollSave();
    Port_RollBack(2);
}

TEST(RollStatic, PlatformFileReadIntoGlobalsRollsBack) {
    sDataDir = Test_TempDir("state_data");
    Test_WriteFile(sDataDir + "/blob.bin", std::string(8000, 'z'));
    const std::string data = "QOR_DATA=" + sDataDir;
    ChildResult r = RunToy(StaticReadBody, {data.c_str()});
    EXPECT_EQ(r.status, 0) << r.err;
}

// Outside the listed ranges: what the first run drew.
u32 sDrawn[3];

// The platform's random word lies outside the game's listed data, yet it is the game's: a re-run
// after a roll back draws the numbers the first run drew.
int RandomWordBody() {
    Port_Srand(77);
    Port_Rand();
    const int again = Port_RollSave();
    for (u32 &d : sDrawn) {
        const u32 v = Port_Rand();
        if (again) CHILD_CHECK(v == d);
        d = v;
    }
    if (again) return 0;
    Port_RollSave();
    Port_RollBack(2);
}

TEST(RollRing, TheRandomWordComesBack) {
    ChildResult r = RunToy(RandomWordBody);
    EXPECT_EQ(r.status, 0) << r.err;
}

int StrayWriteBody() {
    Port_CrashInit();
    Port_RollSave();
    Heap()[100] = 1;  // tracked: handled
    void *p = mmap(nullptr, kPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    CHILD_CHECK(p != MAP_FAILED);
    *static_cast<volatile u8 *>(p) = 1;  // outside the tracks: the crash report
    return 0;
}

TEST(RollRing, WriteOutsideTheTracksIsACrash) {
    ChildResult r = RunToy(StrayWriteBody);
    EXPECT_EQ(r.signal, SIGSEGV) << r.err;
    EXPECT_NE(r.err.find("qor: crashed: SIGSEGV"), std::string::npos) << r.err;
}

// ---- no memory ----

// The address space is capped a little above what the child has mapped: the copies' allocations
// (the rollback ring's shadow of the tracked pages, a snapshot's copy of the heap) are larger
// than what is left, the program's own small allocations are not.
constexpr rlim_t kRoomLeft = 8 << 20;
static_assert(kPortHeapSize > 2 * kRoomLeft);

void CapAddressSpace() {
    unsigned long long pages = 0;
    std::ifstream statm("/proc/self/statm");
    CHILD_CHECK(statm >> pages);
    struct rlimit cap;
    CHILD_CHECK(getrlimit(RLIMIT_AS, &cap) == 0);
    cap.rlim_cur = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE)) + kRoomLeft;
    CHILD_CHECK(setrlimit(RLIMIT_AS, &cap) == 0);
}

int NoMemoryRingBody() {
    CapAddressSpace();
    Port_RollSave();
    return 4;  // saved after all
}

int NoMemorySnapshotBody() {
    StateSnapshot *s = State_NewSnapshot();
    CapAddressSpace();
    State_Save(s);
    return 4;
}

struct NoMemoryCase {
    const char *name;
    int (*body)();
};
constexpr NoMemoryCase kNoMemoryCases[] = {{"RollbackRing", NoMemoryRingBody}, {"Snapshot", NoMemorySnapshotBody}};

// The child of the test below: this program started again, so that the address checker (when
// built with it) lets an allocation fail with null, as the C library does, instead of reporting it.
TEST(StateNoMemoryChild, DISABLED_Run) {
    const char *name = getenv("ZARNOTH_TEST_NO_MEMORY_CASE");
    ASSERT_NE(name, nullptr);
    for (const NoMemoryCase &c : kNoMemoryCases)
        if (strcmp(c.name, name) == 0) ToyChild(c.body);
    FAIL() << "no case " << name;
}

class StateNoMemory : public ::testing::TestWithParam<NoMemoryCase> {};

TEST_P(StateNoMemory, ACopyWithoutMemoryEndsWithStatusTwo) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    const char *asan = getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan && *asan ? asan : "detect_leaks=0") + ":allocator_may_return_null=1";
    // The thread checker's build has an allocator of its own, told the same.
    const char *tsan = getenv("TSAN_OPTIONS");
    const std::string threadOptions = std::string(tsan ? tsan : "") + ":allocator_may_return_null=1";
    TestRunResult r =
        Test_Run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=StateNoMemoryChild.DISABLED_Run"},
                 {"ASAN_OPTIONS=" + options, "TSAN_OPTIONS=" + threadOptions,
                  std::string("ZARNOTH_TEST_NO_MEMORY_CASE=") + GetParam().name},
                 Test_TempDir("state_no_memory"), 30);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("qor: state: no memory for the copy of the game's memory\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Copies, StateNoMemory, ::testing::ValuesIn(kNoMemoryCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- region lists ----

TEST(RegionList, ScanFindsMarkersBehindManyRegionsAndStopsAtBadLines) {
    struct Case {
        const char *name;
        std::string text;
        int regions;
        int markersMatch;
        int stoppedAt;
    };
    std::string many;
    for (int i = 0; i < 70; i++) many += "1000 10\n";
    const Case cases[] = {
        {"markers after 70 regions", many + "0 aa\n1 bb\n", 62, 1, 0},
        {"markers first", "0 aa\n1 bb\n1000 20\n2000 8\n", 2, 1, 0},
        {"one marker wrong", "0 ab\n1 bb\n1000 20\n", 1, 0, 0},
        {"one marker missing", "1 bb\n1000 20\n", 1, 0, 0},
        {"bad line stops", "0 aa\n1000 20\nxyz\n1 bb\n", 1, 0, 3},
        {"region outside the image", "0 aa\n1 bb\n10 20\n", 0, 1, 3},
        {"region running past the end", "0 aa\n1 bb\n1000 ffffffff\n", 0, 1, 3},
        {"empty region", "0 aa\n1 bb\n1000 0\n", 0, 1, 3},
        {"number too long", "0 aa\n1 bb\n11112222333344445 1\n", 0, 1, 3},
        {"last line without end", "0 aa\n1 bb\n1000 20", 1, 1, 0},
    };
    for (const Case &c : cases) {
        StateRegion out[62];
        StateListScan scan;
        const int n = State_ScanList(c.text.data(), c.text.size(), 0xaa, 0xbb, 0x1000, 0x100000, out, 62, &scan);
        EXPECT_EQ(n, c.regions) << c.name;
        EXPECT_EQ(scan.markersMatch, c.markersMatch) << c.name;
        EXPECT_EQ(scan.stoppedAtLine, c.stoppedAt) << c.name;
    }
}

std::vector<std::string> sNotices;
void KeepNotice(const char *text) { sNotices.push_back(text); }

class RegionListFile : public ::testing::Test {
  protected:
    void SetUp() override {
        State_ResetRegionsForTest();
        sNotices.clear();
        Port_UiSetNoticeSinkForTest(KeepNotice);
    }
    void TearDown() override {
        State_SetListPathForTest(nullptr);
        State_ResetRegionsForTest();
        Port_UiSetNoticeSinkForTest(nullptr);
    }
    std::string ReadList(const std::string &path) {
        State_SetListPathForTest(path.c_str());
        ::testing::internal::CaptureStderr();
        can = Port_RollCan();
        return ::testing::internal::GetCapturedStderr();
    }
    int can = -1;
};

TEST_F(RegionListFile, ThisProgramsOwnListIsRead) {
    State_SetListPathForTest(nullptr);
    EXPECT_EQ(Port_RollCan(), 1);
    u64 at, bytes;
    ASSERT_GE(State_RegionCount(), 3);
    EXPECT_STREQ(State_RegionName(0, &at, &bytes), "globals");
    // The platform's counters lie outside every listed range.
    const uintptr_t blanks = reinterpret_cast<uintptr_t>(&gPortVBlanks);
    for (int i = 0; i + 2 < State_RegionCount(); i++) {
        State_RegionName(i, &at, &bytes);
        EXPECT_FALSE(blanks >= at && blanks < at + bytes);
    }
    EXPECT_STREQ(State_RegionName(State_RegionCount() - 2, &at, &bytes), "heap");
    EXPECT_EQ(at, kPortHeapBase);
    EXPECT_STREQ(State_RegionName(State_RegionCount() - 1, &at, &bytes), "scratchpad");
}

TEST_F(RegionListFile, AnotherReleasesListIsRefused) {
    const std::string dir = Test_TempDir("state_list");
    char text[128];
    snprintf(text, sizeof text, "0 %llx\n1 %llx\n%llx 10\n",
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&gPortResim) + 8),
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&gPortVBlanks)),
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(zarnoth_game_state_begin)));
    Test_WriteFile(dir + "/Zarnoth.mem", text);
    const std::string err = ReadList(dir + "/Zarnoth.mem");
    EXPECT_EQ(can, 0);
    EXPECT_NE(err.find("qor: state: " + dir +
                       "/Zarnoth.mem is not this program's (it is from another release). Online play starts the "
                       "slow way and without rollback. Copy ALL the files of a release, not only the program.\n"),
              std::string::npos)
        << err;
    ASSERT_EQ(sNotices.size(), 1u);
    EXPECT_EQ(sNotices[0],
              "Files of two different releases are mixed: copy all the files of the release, not only the program.");
    EXPECT_EQ(State_RegionCount(), 2);  // heap and scratchpad only
}

TEST_F(RegionListFile, AMissingListIsNamed) {
    const std::string path = Test_TempDir("state_list") + "/none.mem";
    const std::string err = ReadList(path);
    EXPECT_EQ(can, 0);
    EXPECT_EQ(err, "qor: state: " + path + " is missing (written by port/tools/make_state at link time)\n");
}

// ---- sync test ----

// The toy game's blank: deterministic writes to the heap and the arena, then the blank hooks.
// `sFlaky` adds a value that differs in the re-run (the shown one).
bool sFlaky;
constexpr u32 kFlakyAt = 0x5010;

void ToyBlank() {
    u8 *heap = Heap();
    u32 counter;
    memcpy(&counter, heap + 64, 4);
    counter = counter * 1103515245u + 12345u;
    memcpy(heap + 64, &counter, 4);
    heap[kPage * (1 + counter % 50) + counter % 4096] ^= static_cast<u8>(counter >> 8);
    if (counter % 16 == 0) memset(Port_LowAlloc(300), static_cast<int>(counter >> 24), 300);
    if (sFlaky) heap[kFlakyAt] = gPortResim ? 0x11 : 0x22;
    gPortVBlanks++;
    Port_SyncTest(gPortVBlanks);
}

u32 sToyBlanks;

int SyncToyBody() {
    while (gPortVBlanks < sToyBlanks) ToyBlank();
    return 0;
}

TEST(SyncTest, RollingBackFiveAtATimeEndsTheSame) {
    sFlaky = false;
    sToyBlanks = 620;  // past the first 600 tested blanks
    ChildResult r = RunToy(SyncToyBody, {"QOR_SYNCTEST=1", "QOR_SYNCTEST_DEPTH=5", "QOR_SYNCTEST_ROLL=1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("sync: 600 blanks each run twice, rewinding 5 at a time; 0 ended differently\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("ends differently"), std::string::npos) << r.err;
}

TEST(SyncTest, AValueOnlyTheReRunWritesIsNamed) {
    sFlaky = true;
    sToyBlanks = 30;  // whole snapshots copy the heap: a short run
    ChildResult r = RunToy(SyncToyBody, {"QOR_SYNCTEST=1"});
    EXPECT_EQ(r.status, 0) << r.err;
    char run[96];
    snprintf(run, sizeof run, "sync:   heap %p, 1 bytes: 11 ", Port_Ptr<void>(kPortHeapBase + kFlakyAt));
    EXPECT_NE(r.err.find("(step 1 of 1 after the restore): run again from the saved state it ends differently\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(run), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("-> 22 "), std::string::npos) << r.err;
}

// ---- state log ----

TEST(StateLog, OneLinePerBlankAndOneDumpAtTheChosenBlank) {
    Test_ClearSwitches();
    TestMem_MapGameRegions();
    State_SetListPathForTest(nullptr);
    State_ResetRegionsForTest();
    State_SyncResetForTest();
    const std::string dir = Test_TempDir("state_log");
    const std::string log = dir + "/hash.txt";
    const std::string setLog = "QOR_HASH=" + log;
    Test_SetSwitches({setLog.c_str(), "QOR_HASH_AT=3"});
    memset(Heap() + kPage * 7, 0x5A, kPage);
    u8 fight[48] = {};
    const s32 hp[2] = {100, 87};
    memcpy(fight, hp, 8);
    const u32 x = 0x3F800000u;
    memcpy(fight + 20, &x, 4);
    const s32 clock = 99;
    memcpy(fight + 32, &clock, 4);
    const u64 rnd = 0x0123456789ABCDEFull;
    memcpy(fight + 40, &rnd, 8);
    for (u32 b = 1; b <= 5; b++) Port_StateLog(b, b == 2 ? fight : nullptr, b == 2 ? 48 : 0);
    State_SyncResetForTest();  // closes the log

    std::istringstream lines(Test_ReadFile(log));
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    ASSERT_EQ(got.size(), 5u);
    char want[256];
    snprintf(want, sizeof want,
             "2 %016llx %016llx hp 100 87 pos 00000000 00000000 00000000  3f800000 00000000 00000000 clock 99 "
             "rnd 0123456789abcdef",
             static_cast<unsigned long long>(Port_StateHash()),
             static_cast<unsigned long long>(XXH3_64bits(fight, 48)));
    EXPECT_EQ(got[1], want);
    snprintf(want, sizeof want, "4 %016llx 0000000000000000", static_cast<unsigned long long>(Port_StateHash()));
    EXPECT_EQ(got[3], want);

    // Page hashes agree with the memory; the dump holds each region once.
    std::istringstream pages(Test_ReadFile(log + ".pages"));
    int checked = 0;
    while (std::getline(pages, line)) {
        char what[32];
        unsigned long long at, hash;
        ASSERT_EQ(sscanf(line.c_str(), "%31s %llx %llx", what, &at, &hash), 3) << line;
        if (strcmp(what, "heap") == 0 && at == kPortHeapBase + 7 * kPage) {
            EXPECT_EQ(hash, XXH3_64bits(Port_Ptr<void>(static_cast<GAddr>(at)), kPage));
            checked++;
        }
    }
    EXPECT_EQ(checked, 1);
    const std::string dump = Test_ReadFile(log + ".dump");
    size_t pos = 0;
    int regions = 0;
    while (pos < dump.size()) {
        const size_t eol = dump.find('\n', pos);
        ASSERT_NE(eol, std::string::npos);
        char what[32];
        unsigned long long at, bytes;
        ASSERT_EQ(sscanf(dump.substr(pos, eol - pos).c_str(), "%31s %llx %llx", what, &at, &bytes), 3);
        u64 wantAt, wantBytes;
        EXPECT_STREQ(what, State_RegionName(regions, &wantAt, &wantBytes));
        EXPECT_EQ(at, wantAt);
        EXPECT_EQ(bytes, wantBytes);
        if (strcmp(what, "heap") == 0) {
            EXPECT_EQ(static_cast<u8>(dump[eol + 1 + 7 * kPage]), 0x5A);
        }
        pos = eol + 1 + bytes;
        regions++;
    }
    EXPECT_EQ(regions, State_RegionCount());
    Test_ClearSwitches();
}
}  // namespace
