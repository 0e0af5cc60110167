// The loading screen: type choice, its loops' set-up and tear-down around the frames, the
// counters' limits and the button reading, with recording neighbours and a scripted clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "maths/rand.h"
#include "menu/core/progress.h"
#include "port/pacing/vblank.h"
#include "sys/heap.h"
#include "sys/load.h"

namespace {
std::vector<std::string> sEvents;
int sLastType;
GAddr sSprites, sRes;
std::vector<int> sJobScript;  // Job_Run's answers, one a frame (then 0)
int sFileUpdates, sFileDoneAt;
u32 sPressed[2];
u64 sClock;

void Ev(const std::string &e) { sEvents.push_back(e); }

const LoadNeighbours kFake = {
    [](int on) {
        Ev("padwatch " + std::to_string(on));
        return 1;
    },
    [] { Ev("pad"); },
    [](int pad) { return sPressed[pad]; },
    [](u32 bits, int on) { Ev("flags " + std::to_string(bits) + " " + std::to_string(on)); },
    [] { return sLastType; },
    [](int t) { sLastType = t; },
    [](int which) { return which == 2 ? sSprites : which == 1 ? sRes : GAddr(0); },
    [](GAddr) {},
    [](int id, GAddr buf, int) {
        Ev("load " + std::to_string(id));
        return buf ? buf : sRes;
    },
    [](GAddr, GAddr dst, u32) { return dst; },
    [](GAddr, u32) { return 1; },
    [](GAddr, int, int, const LoadSprite *) { return 1; },
    [] {
        Ev("job");
        if (sJobScript.empty()) return 0;
        int r = sJobScript.front();
        sJobScript.erase(sJobScript.begin());
        return r;
    },
    [] {
        Ev("file");
        return ++sFileUpdates >= sFileDoneAt ? 1 : 0;
    },
};

class LoadTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Rand_ResetForTest();
        sEvents.clear();
        sLastType = 0;
        sSprites = Heap_Alloc(sizeof(LoadSprite) * kLoadSprites, 16, 0, 2);
        sRes = Heap_Alloc(64, 16, 0, 2);
        sJobScript.clear();
        sFileUpdates = 0;
        sFileDoneAt = 1;
        sPressed[0] = sPressed[1] = 0;
        Load_SetNeighboursForTest(&kFake);
        PortBlankHooks h = Port_BlankRealHooks();
        h.now = [] { return sClock += 20'000'000; };  // every blank is already late: no sleeping
        h.sleep = [](u64) {};
        Port_BlankSetHooksForTest(&h);
    }
    void TearDown() override {
        Port_BlankSetHooksForTest(nullptr);
        Load_SetNeighboursForTest(nullptr);
        GfxTest::TearDown();
    }
};

TEST_F(LoadTest, ConsecutiveScreensNeverRepeatTheirType) {
    for (u32 seed : {1u, 7u, 12345u, 0xDEADBEEFu}) {
        Rand_Seed(seed);
        int prev = -1;
        int seen[3] = {};
        for (int i = 0; i < 60; i++) {
            sEvents.clear();
            Load_InitScreen();
            int type = gLoadScreen.type;
            ASSERT_LT(type, 3);
            EXPECT_NE(type, prev) << "seed " << seed << " screen " << i;
            EXPECT_EQ(sLastType, type + 1);
            EXPECT_EQ(sEvents, (std::vector<std::string>{"load " + std::to_string(961 + type)}));
            seen[type]++;
            prev = type;
        }
        EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << seed;
    }
}

// The loops turn the missing-controller notice off around their frames and (the job loop) mark
// the loading screen in the progress record; the job loop leaves once no job ran and the fade
// out has ended, the file loop once the queue is empty.
TEST_F(LoadTest, LoopsWrapTheirFramesInThePadWatchAndTheProgressFlag) {
    sJobScript = {1, 1, 1};
    Load_RunBlocking();
    ASSERT_GE(sEvents.size(), 4u);
    EXPECT_EQ(sEvents[0], "padwatch 0");
    EXPECT_EQ(sEvents[1], "load " + std::to_string(961 + gLoadScreen.type));
    EXPECT_EQ(sEvents[2], "flags 16384 1");
    EXPECT_EQ(sEvents[sEvents.size() - 2], "flags 16384 0");
    EXPECT_EQ(sEvents.back(), "padwatch 1");
    int jobs = 0;
    for (const std::string &e : sEvents) jobs += e == "job";
    EXPECT_GT(jobs, 4);  // the fade out ran its frames after the last job

    sEvents.clear();
    sFileDoneAt = 4;
    Load_RunFileQueue();
    EXPECT_EQ(gLoadScreen.frames, 4);
    EXPECT_EQ(sEvents.front(), "padwatch 0");
    EXPECT_EQ(sEvents.back(), "padwatch 1");
    for (const std::string &e : sEvents) EXPECT_NE(e.rfind("flags", 0), 0u) << "the file loop leaves the flag alone";
}

// A pictures file refused at any step (larger than its buffer, unpacking past the other, tables
// leaving it) leaves the screen without pictures and the pack buffer where it was; frames go on.
struct RefuseCase {
    const char *name;
    bool load, unpack, relocate;
};
RefuseCase sRefuse;
class LoadRefuseTest : public LoadTest, public ::testing::WithParamInterface<RefuseCase> {};

TEST_P(LoadRefuseTest, ARefusedPicturesFileLeavesTheScreenWithoutPictures) {
    sRefuse = GetParam();
    LoadNeighbours n = kFake;
    n.setLoadPack = [](GAddr) { Ev("pack"); };
    n.loadFile = [](int, GAddr buf, int size) {
        Ev("load " + std::to_string(size));
        return sRefuse.load ? (buf ? buf : sRes) : GAddr(0);
    };
    n.unpack = [](GAddr, GAddr dst, u32 size) {
        Ev("unpack " + std::to_string(size));
        return sRefuse.unpack ? dst : GAddr(0);
    };
    n.relocate = [](GAddr, u32 size) {
        Ev("relocate " + std::to_string(size));
        return sRefuse.relocate ? 1 : 0;
    };
    Load_SetNeighboursForTest(&n);
    Load_InitScreen();
    const bool shown = sRefuse.load && sRefuse.unpack && sRefuse.relocate;
    EXPECT_EQ(gLoadScreen.res, shown ? sRes : 0u);
    std::vector<std::string> want = {"load 12288"};
    if (sRefuse.load) want.insert(want.end(), {"pack", "unpack 26624"});
    if (sRefuse.load && sRefuse.unpack) want.push_back("relocate 26624");
    EXPECT_EQ(sEvents, want);
    for (int frame = 0; frame < 3; frame++) {
        Load_UpdateScreen();
        Load_DrawScreen();
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, LoadRefuseTest,
                         ::testing::Values(RefuseCase{"Shown", true, true, true},
                                           RefuseCase{"FileLargerThanItsBuffer", false, true, true},
                                           RefuseCase{"UnpacksPastItsBuffer", true, false, true},
                                           RefuseCase{"TablesLeaveTheBuffer", true, true, false}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(LoadTest, CountersStopAtTheirLimits) {
    struct Case {
        int type, count, limit;
    } cases[] = {{0, 95, 100}, {1, 990, 999}};
    for (const Case &c : cases) {
        Rand_Seed(3);
        sLastType = c.type == 0 ? 2 : 1;  // Rand decides among the other two: force by retrying
        do Load_InitScreen();
        while (gLoadScreen.type != c.type);
        gLoadScreen.count = static_cast<u16>(c.count);
        for (int i = 0; i < 4000; i++) {
            gLoadScreen.presses = 0;  // a press every frame
            Load_UpdateScreen();
            ASSERT_LE(gLoadScreen.count, c.limit) << c.type;
        }
        EXPECT_EQ(gLoadScreen.count, c.limit) << c.type;
    }
}

TEST_F(LoadTest, EitherPadsButtonCountsAPress) {
    Load_InitScreen();
    gLoadScreen.presses = 1;
    struct Case {
        u32 pad0, pad1;
        int flagged, presses;
    } cases[] = {{0, 0, 0, 1}, {0x200, 0x200, kLoadPressed, 0}, {0x1000, 0, 0, 0}, {0, 0x200, kLoadPressed, 0}};
    for (const Case &c : cases) {
        sPressed[0] = c.pad0;
        sPressed[1] = c.pad1;
        EXPECT_EQ(Load_ReadInput() & kLoadPressed, c.flagged);
        EXPECT_EQ(gLoadScreen.presses, c.presses);
    }
}

// Type 2: a hit needs five presses; the target changes to an unhit one.
TEST_F(LoadTest, TargetsAreHitOnceEach) {
    do Load_InitScreen();
    while (gLoadScreen.type != 2);
    int hits = 0;
    for (int i = 0; i < 2000 && hits < 29; i++) {
        gLoadScreen.presses = 0;
        gLoadScreen.flags |= kLoadPressed;
        int before = gLoadScreen.count;
        Load_UpdateScreen();
        if (gLoadScreen.count != before) hits++;
    }
    EXPECT_EQ(hits, 29);
    int hit = 0;
    for (const LoadTarget &t : gLoadScreen.items) hit += t.flags & 1;
    EXPECT_EQ(hit, 29);
}
}  // namespace
