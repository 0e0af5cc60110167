// Speed lines: the two pools and their lists, the body trails' extra count, the part streaks and the
// ring, the frame step (two-frame trails, fading streaks, the battle's stop), the drawing and a
// common pack whose entry 567 is missing or bad.
#include "battle/effect_chara/eft_spdline.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/btl_task.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "gfx/ot.h"
#include "port/core/platform_random.h"
#include "support/eft_files.h"
#include "support/eft_set_file.h"

namespace {
float Hf(f32 v) { return std::bit_cast<float>(v.bits); }
f32 F(int v) { return f32::fromInt(v); }

struct World {
    Vec4 nodes[64];
    Vec4 move{};
    int stopped = 0;
    GAddr pack = 0;
};
World sW;

const EftSpdLineNeighbours kN = {
    [](int) { return F(100); },  // h = 5
    [](int, Vec4 *out) { *out = Vec4{kZero, kZero, kOne, kZero}; },
    [](int, int node, Vec4 *out) { *out = sW.nodes[node >= 0 && node < 64 ? node : 0]; },
    [](int, int) { return kZero; },  // the part size falls back to h x 0.8
    [](int, Vec4 *out) { *out = sW.move; },
    [](int) { return 0; },
    [] { return sW.stopped; },
    [] { return sW.pack; },
};

std::vector<u8> Textures() {
    return EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
}

// A common pack whose entry 567 holds `entry` (`entries` entries in all, the others 16 zero bytes).
std::vector<u8> CommonPack(const std::vector<u8> &entry, int entries = kEftSpdLineEntry + 2) {
    std::vector<std::vector<u8>> e(static_cast<size_t>(entries), std::vector<u8>(16, 0));
    if (entries > kEftSpdLineEntry) e[kEftSpdLineEntry] = entry;
    return EftSetFile::PackOf(e);
}

class SpeedLines : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftVram_Init();
        Port_Srand(5);
        sW = World{};
        for (int n = 0; n < 64; n++) sW.nodes[n] = P(0, 0, 200);
        sW.pack = EftHeapBytes(CommonPack(Textures()));
        EftSpdLine_SetNeighboursForTest(&kN);
    }
    void TearDown() override {
        if (root) BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftSpdLine_GetWork());
        EftSpdLine_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    void Open() {
        root = BtlTaskList_CreateRoot(1, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftSpdLineClass, 0));
        ASSERT_TRUE(EftSpdLine_GetWork());
    }
    void Update() {
        Ot_Reset();
        EftVram_Reset();
        BtlTaskList_Update(root);
    }
    static EftSpdLineWork *W() { return EftSpdLine_GetWork(); }
    // The live entries of a list, in list order.
    template <class T, int N>
    static std::vector<int> List(T (&pool)[N], s16 head) {
        std::vector<int> out;
        for (s16 i = head; i >= 0 && i < N && out.size() <= N; i = pool[i].next) out.push_back(i);
        return out;
    }
    BtlTaskList *root = nullptr;
};

// Thirty trails at most: a 31st is dropped and the live ones stay as they were, in creation order.
// Trails end after two updates and give their entries back.
TEST_F(SpeedLines, AThirtyFirstTrailIsDroppedAndTrailsLiveTwoFrames) {
    Open();
    for (int i = 0; i < kEftSpdTrails; i++) EftSpdLine_AddTrail(0, P(i, 0, 200), Vec4{kZero, kZero, kOne, kZero});
    ASSERT_EQ(W()->trailCount, kEftSpdTrails);
    EftSpdLine_AddTrail(0, P(99, 0, 200), Vec4{kZero, kZero, kOne, kZero});
    EXPECT_EQ(W()->trailCount, kEftSpdTrails);
    const std::vector<int> order = List(W()->trails, W()->trailHead);
    ASSERT_EQ(order.size(), static_cast<size_t>(kEftSpdTrails));
    for (int i = 0; i < kEftSpdTrails; i++) {
        EXPECT_EQ(order[i], i);
        EXPECT_EQ(W()->trails[i].pos.x, F(i)) << "not replaced";
    }
    EXPECT_EQ(EftSpdLine_SpawnBodyTrails(0), 1);
    EXPECT_EQ(W()->trailCount, kEftSpdTrails) << "body trails into a full pool are dropped";
    Update();
    EXPECT_EQ(W()->trailCount, kEftSpdTrails);
    EXPECT_EQ(W()->texReady, 1);
    Update();
    EXPECT_EQ(W()->trailCount, 0);
    EXPECT_EQ(W()->trailHead, kEftSpdNone);
    EXPECT_EQ(W()->trailTail, kEftSpdNone);
    Update();
    EXPECT_EQ(W()->texReady, 0) << "nothing live: no textures queued";
    EftSpdLine_AddTrail(0, P(7, 0, 200), Vec4{kZero, kZero, kOne, kZero});
    EXPECT_EQ(List(W()->trails, W()->trailHead), std::vector<int>{0}) << "entries are free again";
}

// The extra count of a body-trail call is carried from pair to pair: a 13-unit first limb gives two
// more trails at every node until a later limb longer than 6 replaces the count.
TEST_F(SpeedLines, BodyTrailsCarryTheExtraCountFromPairToPair) {
    struct Case {
        const char *what;
        int firstLimb, fifthLimb;  // lengths of pairs 0 (10 to 8) and 4 (19 to 20); 0 for none
        int trails;
    };
    const Case cases[] = {
        {"short limbs: one trail a pair", 0, 0, 11},
        {"a limb of 6 is not longer than 6", 6, 0, 11},
        {"13: two more at all eleven pairs (33, 30 kept)", 13, 0, 30},
        {"13, then 7 from pair 4 on: 4 x 3 + 7 x 2", 13, 7, 26},
        {"only pair 4 at 13: 4 x 1 + 7 x 3", 0, 13, 25},
    };
    Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 0; n < 64; n++) sW.nodes[n] = P(0, 0, 200);
        sW.nodes[8] = P(c.firstLimb, 0, 200);
        sW.nodes[20] = P(0, c.fifthLimb, 200);
        sW.nodes[21] = sW.nodes[20];
        EXPECT_EQ(EftSpdLine_SpawnBodyTrails(1), 1);
        EXPECT_EQ(W()->trailCount, c.trails);
        // Every trail is a fresh two-frame trail behind its node, h x (0.05 .. 0.15) wide.
        for (int i : List(W()->trails, W()->trailHead)) {
            const EftSpdTrail &t = W()->trails[i];
            EXPECT_EQ(t.objId, 1);
            EXPECT_EQ(t.life, F(2));
            EXPECT_EQ(t.alpha, F(64));
            EXPECT_EQ(t.dir.z, kMinusOne) << "back: against the facing";
            EXPECT_LT(Hf(t.pos.z), 200.0f - 7.4f);
            EXPECT_GT(Hf(t.pos.z), 200.0f - 32.6f);
            EXPECT_GE(Hf(t.width), 0.25f - 1e-5f);
            EXPECT_LE(Hf(t.width), 0.75f + 1e-5f);
        }
        Update();
        Update();
        ASSERT_EQ(W()->trailCount, 0);
    }
}

// One part-streak call adds 15 streaks of width 0.2 behind the node, each fading over 0.06 to
// 0.15 s; the ring adds its count at width 0.075 and nothing for a count of 0 or less.
TEST_F(SpeedLines, PartStreaksAndTheRing) {
    Open();
    const Vec4 dir{kZero, kZero, F(2), kZero};
    EXPECT_EQ(EftSpdLine_SpawnPartStreaks(0, &dir, 12), 1);
    ASSERT_EQ(W()->streakCount, kEftSpdPartStreaks);
    for (int i : List(W()->streaks, W()->streakHead)) {
        const EftSpdStreak &s = W()->streaks[i];
        EXPECT_EQ(s.width, F32(0x3E4CCCCC));
        EXPECT_EQ(s.alpha, F(160));
        EXPECT_EQ(s.dir.z, kMinusOne);
        EXPECT_GE(Hf(s.fade), 160.0f / (0.15f * 30) - 1e-3f);
        EXPECT_LE(Hf(s.fade), 160.0f / (0.06f * 30) + 1e-3f);
        EXPECT_GT(Hf(s.pos.z), Hf(s.tail.z)) << "the tail lies behind";
        EXPECT_GE(Hf(s.speed), 5.0f) << "h x (1 .. 3)";
        EXPECT_LE(Hf(s.speed), 15.0f);
    }
    const int before = W()->streakCount;
    EXPECT_EQ(EftSpdLine_SpawnStreakRing(0, &dir, 12, 0, kZero, kOne, kZero), 1);
    EXPECT_EQ(EftSpdLine_SpawnStreakRing(0, &dir, 12, -3, kZero, kOne, kZero), 1);
    EXPECT_EQ(W()->streakCount, before);
    EXPECT_EQ(EftSpdLine_SpawnStreakRing(0, &dir, 12, 3, kZero, kOne, kZero), 1);
    EXPECT_EQ(W()->streakCount, before + 3);
    EXPECT_EQ(W()->streaks[W()->streakTail].width, F32(0x3D999999));
    EXPECT_EQ(W()->streaks[W()->streakTail].fade, F32(0x43200000) / F(30)) << "life 1 s";
    // Two more calls fill the 40: the rest are dropped.
    EftSpdLine_SpawnPartStreaks(0, &dir, 12);
    EftSpdLine_SpawnPartStreaks(0, &dir, 12);
    EXPECT_EQ(W()->streakCount, kEftSpdStreaks);
}

// A streak of 0.5 s fades over 15 frames (its alpha spent by the 15th; the console's division
// leaves a trace, so the entry is given back at the 16th), flying on at its speed; a life of 0 or
// less fades in one frame instead of never.
TEST_F(SpeedLines, StreaksFlyAndFadeOverTheirLife) {
    Open();
    const Vec4 dir{kZero, kZero, kOne, kZero};
    EftSpdLine_AddStreak(0, P(0, 0, 200), P(0, 0, 190), dir, F(2), kHalf, kOne);
    EftSpdLine_AddStreak(0, P(0, 0, 200), P(0, 0, 190), dir, F(2), kZero, kOne);
    EftSpdLine_AddStreak(0, P(0, 0, 200), P(0, 0, 190), dir, F(2), kMinusOne, kOne);
    ASSERT_EQ(W()->streakCount, 3);
    Update();
    EXPECT_EQ(W()->streakCount, 1) << "lives of 0 and -1 end at once";
    EXPECT_EQ(W()->streaks[0].pos.z, F(202));
    EXPECT_EQ(W()->streaks[0].tail.z, F(192));
    for (int f = 2; f < 15; f++) Update();
    EXPECT_GT(Hf(W()->streaks[0].alpha), 10.0f) << "one step left after 14 frames";
    Update();
    EXPECT_LT(Hf(W()->streaks[0].alpha), 1e-3f) << "spent at the 15th";
    Update();
    EXPECT_EQ(W()->streakCount, 0);
    EXPECT_EQ(W()->streakHead, kEftSpdNone);
}

// While the battle is stopped (bit 0x100) the lines keep still and keep their life, but the
// textures are queued and the lines drawn: each line is two triangles.
TEST_F(SpeedLines, UnderTheStopBitLinesFreezeButDraw) {
    Open();
    sW.move = Vec4{F(4), kZero, kZero, kZero};
    const Vec4 dir{kZero, kZero, kOne, kZero};
    EftSpdLine_AddTrail(0, P(0, 0, 200), Vec4{kMinusOne, kZero, kZero, kZero});
    EftSpdLine_AddStreak(0, P(10, 0, 200), P(10, 0, 180), dir, F(3), kOne, kOne);
    Update();
    const f32 h = F(100) * F32(0x3D4CCCCC);
    EXPECT_EQ(W()->trails[0].pos.x, F(4) * (h * F32(0x3E4CCCCC))) << "the head follows 0.2 h of the owner's move";
    EXPECT_LT(Hf(W()->trails[0].tail.x), Hf(W()->trails[0].pos.x)) << "the tail hangs behind it";
    EXPECT_EQ(W()->streaks[0].pos.z, F(203));
    sW.stopped = 1;
    const EftSpdTrail trail = W()->trails[0];
    const EftSpdStreak streak = W()->streaks[0];
    int drawn = 0;
    for (int f = 0; f < 4; f++) {
        Update();
        BtlTaskList_Draw(root);
        drawn = static_cast<int>(AllLinked().size());
    }
    EXPECT_EQ(W()->trailCount, 1);
    EXPECT_EQ(W()->trails[0].pos.x, trail.pos.x);
    EXPECT_EQ(W()->trails[0].tail.x, trail.tail.x);
    EXPECT_EQ(W()->trails[0].life, kOne);
    EXPECT_EQ(W()->streaks[0].pos.z, streak.pos.z);
    EXPECT_EQ(W()->streaks[0].alpha, streak.alpha);
    EXPECT_EQ(W()->texReady, 1);
    EXPECT_EQ(drawn, 4) << "two triangles a line";
    EXPECT_NE(W()->tex.tex[0].tex0, 0u);

    sW.stopped = 0;
    Update();
    EXPECT_EQ(W()->trailCount, 0) << "the trail's second frame";
    EXPECT_EQ(W()->streaks[0].pos.z, F(206));
}

// Entry 567 is outside data: missing, outside the pack, refused by the texture reader or holding
// no image, it gives one "qor: effect:" line when the layer makes the record, and no spawner
// starts a line.
TEST_F(SpeedLines, AMissingOrBadTextureEntryStartsNothing) {
    std::vector<u8> noImage = Textures();
    const u32 zero = 0;
    memcpy(noImage.data(), &zero, 4);
    std::vector<u8> cut = Textures();
    cut.resize(cut.size() / 2);
    std::vector<u8> outside = CommonPack(Textures());
    const u32 far = 0x00FFFFF0;
    memcpy(&outside[4 + 4 * kEftSpdLineEntry], &far, 4);
    struct Case {
        const char *what;
        std::vector<u8> pack;  // empty: no common pack
    };
    const Case cases[] = {
        {"no common pack", {}},
        {"a table that ends before the entry", CommonPack(Textures(), 100)},
        {"an offset past the pack", outside},
        {"a file longer than its entry", CommonPack(cut)},
        {"garbage", CommonPack(std::vector<u8>(64, 0xEE))},
        {"no image", CommonPack(noImage)},
    };
    const Vec4 dir{kZero, kZero, kOne, kZero};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sW.pack = c.pack.empty() ? 0 : EftHeapBytes(c.pack);
        testing::internal::CaptureStderr();
        Open();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.rfind("qor: effect:", 0), 0u) << err;
        EXPECT_EQ(EftSpdLine_SpawnBodyTrails(0), 0);
        EXPECT_EQ(EftSpdLine_SpawnPartStreaks(0, &dir, 3), 0);
        EXPECT_EQ(EftSpdLine_SpawnStreakRing(0, &dir, 3, 4, kZero, kOne, kZero), 0);
        EXPECT_EQ(W()->trailCount + W()->streakCount, 0);
        Update();
        BtlTaskList_Draw(root);
        EXPECT_TRUE(AllLinked().empty());
        BtlTaskList_DestroyRoot();
        root = nullptr;
    }
    EXPECT_EQ(EftSpdLine_SpawnBodyTrails(0), 0) << "no record";
    EXPECT_EQ(EftSpdLine_SpawnPartStreaks(0, &dir, 3), 0);
    EftSpdLine_AddTrail(0, P(0, 0, 1), dir);  // nothing to add to
}
}  // namespace
