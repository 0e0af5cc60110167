// Streaks: Start's refusals and colour choice, the pack records' checks, the fill from the shared
// pool, the fade and the hole, the stop and end modes, and the world and screen draws.
#include "battle/effect_prims/eft_streak.h"

#include <cstring>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "support/eft_streak_file.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
f32 F(int v) { return f32::fromInt(v); }

// What the streak code sees of the rest of the game, as plain values that a test sets before the
// frame that should see them. SetUp assigns a fresh World, so no setting carries over to the next
// test.
struct World {
    // tech is the one object that counts as being in a technique; -1 means nobody. opponent is the
    // answer given for every owner, and -1 there means there is none.
    int tag = 0, inView = 1, cam = 0, tech = -1, opponent = 1;
    Vec4 node{};
    f32 height = F32(0x42C80000);  // 100
    GAddr def[kEftStreakKinds] = {};
    GAddr colours = 0;
};
World sW;
// The entries are matched by position, so their order has to follow the members of
// EftStreakNeighbours. The lambdas capture nothing and read sW at call time, so a change to sW
// takes effect on the next call without installing the table again.
const EftStreakNeighbours kN = {[] { return sW.tag; },
                                [](int) { return sW.inView; },
                                [] { return sW.cam; },
                                [](int o) { return o == sW.tech ? 1 : 0; },
                                [](int) { return sW.opponent; },
                                [](int, int, Vec4 *o) { *o = sW.node; },
                                [](int) { return sW.height; },
                                [](int i) -> GAddr {
                                    // The fake pack has one colour entry and a run of
                                    // kEftStreakKinds definition entries; any other index answers
                                    // 0, meaning no address.
                                    if (i == kEftStreakColourEntry) return sW.colours;
                                    if (i >= kEftStreakDefEntry && i < kEftStreakDefEntry + kEftStreakKinds)
                                        return sW.def[i - kEftStreakDefEntry];
                                    return 0;
                                }};

// Records in the program image (taken whole) unless a test places them in the heap.
EftStreakDef sDef[kEftStreakKinds];
// File-scope storage, because the code under test is handed its address through sW.colours. SetUp
// refills it for each test.
Vec4 sColours[kEftStreakColours];

EftStreakDef PlainDef() { return EftStreakFile_PlainDef(); }

// Runs the real manager and task list against the fakes in sW. Tests edit sDef after SetUp has
// already started the manager, start effects, call Frame and then read the effect's work, the
// shared pool or the linked draw packets.
class Streaks : public EftDrawTest {
protected:
    // The order matters: the resets come before anything is created, and the records and the
    // neighbour table are in place before Start brings up the manager.
    void SetUp() override {
        EftDrawTest::SetUp();
        FakeFamilyGates();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Rand_ResetForTest();
        sW = World{};
        for (int i = 0; i < kEftStreakKinds; i++) {
            sDef[i] = PlainDef();
            sW.def[i] = Port_Addr(&sDef[i]);
        }
        const std::vector<u8> colours = EftStreakFile_Colours();
        memcpy(sColours, colours.data(), colours.size());
        sW.colours = Port_Addr(&sColours[0]);
        EftStreak_SetNeighboursForTest(&kN);
        Start();
    }
    // The task list goes first, while the fakes are still installed. Destroying it must also take
    // the manager down, which the check on EftStreak_GetMgr confirms for every test.
    void TearDown() override {
        if (root) BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftStreak_GetMgr());
        EftStreak_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    // Also called in mid-test to get a new manager with no effects running; the old list and all
    // its tasks go first. A failed ASSERT only leaves this function, not the test that called it.
    void Start() {
        if (root) BtlTaskList_DestroyRoot();
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftStreakMgrClass, 0));
        ASSERT_TRUE(EftStreak_GetMgr());
    }
    // One game frame. The ordering table is cleared first, so AllLinked afterwards holds only what
    // this frame drew.
    void Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
    }
    static EftStreakWork *W(BtlTask *t) { return Port_Ptr<EftStreakWork>(t->work); }
    // Follows one effect's own list from head through next, in list order. The pointers lead into
    // the shared pool, so they show later changes to the same streaks.
    static std::vector<const EftStreak *> Streaks_(const EftStreakWork *w) {
        std::vector<const EftStreak *> out;
        for (GAddr a = w->head; a; a = Port_Ptr<EftStreak>(a)->next) out.push_back(Port_Ptr<EftStreak>(a));
        return out;
    }
    // Counts pool entries with any flag set, over all effects together, so it also catches streaks
    // that no effect's list holds any more. It needs a live manager.
    static int InUse() {
        int n = 0;
        for (const EftStreak &s : EftStreak_GetMgr()->pool) n += s.flags != 0;
        return n;
    }
    BtlTaskList *root = nullptr;
};

TEST_F(Streaks, StartRefusesKindsPastNineAFullListAndNoManager) {
    EXPECT_EQ(EftStreak_Start(0, 10, 0, kZero), nullptr);
    EXPECT_EQ(EftStreak_Start(0, -1, 0, kZero), nullptr);
    BtlTask *t[3];
    for (BtlTask *&h : t) {
        h = EftStreak_Start(0, 9, 0, kZero);
        ASSERT_NE(h, nullptr);
    }
    EXPECT_EQ(EftStreak_Start(1, 0, 0, kZero), nullptr) << "three effects at once";
    EXPECT_EQ(EftStreak_Stop(nullptr), 0);
    EXPECT_EQ(EftStreak_Stop(t[0]), 1);
    BtlTaskList_DestroyRoot();
    // The list is already gone; clearing root keeps TearDown from destroying it a second time.
    root = nullptr;
    EXPECT_EQ(EftStreak_Start(0, 0, 0, kZero), nullptr) << "no manager";
}

TEST_F(Streaks, ColourArgumentsPickTheirTableEntries) {
    struct Case {
        int arg, index;
    };
    // Arguments 0 to 6 are their own index, 7 gives 1, and the larger ones tried here all give 2.
    for (const Case c : {Case{0, 0}, Case{6, 6}, Case{7, 1}, Case{8, 2}, Case{9, 2}, Case{200, 2}}) {
        EXPECT_EQ(EftStreak_ColourIndex(c.arg), c.index) << c.arg;
        BtlTask *t = EftStreak_Start(0, 0, c.arg, kZero);
        ASSERT_NE(t, nullptr) << c.arg;
        EXPECT_EQ(W(t)->color, c.index);
        EXPECT_EQ(W(t)->flags, kStreakAlive | kStreakScreen);
        EXPECT_EQ(W(t)->type, 2);
        Frame();
        for (const EftStreak *s : Streaks_(W(t))) EXPECT_EQ(s->color.x.bits, sColours[c.index].x.bits) << c.arg;
        // There are six cases but only three effects may run at once, so each one is killed before
        // the next starts.
        BtlTask_Kill(t);
    }
}

// Pack records are outside data: a record that does not hold what is read of it makes no effect.
TEST_F(Streaks, RefusedRecordsMakeNoEffect) {
    struct Case {
        const char *what;
        u32 defBytes;  // 0: in the program image
        u8 blend;
        u32 widthBits;
        u32 colourBytes;  // 0: in the program image
        int colour;
    };
    // Each case breaks one thing and leaves the rest valid; width bits 0x40000000 are a plain 2.0.
    const Case cases[] = {
        {"short definition", 60, 0, 0x40000000, 0, 0},
        {"slot 4", 0, 4, 0x40000000, 0, 0},
        {"width not a number", 0, 0, 0x7FC00000, 0, 0},
        {"infinite width", 0, 0, 0x7F800000, 0, 0},
        {"colour table of 3 entries, colour 5", 0, 0, 0x40000000, 3 * sizeof(Vec4), 5},
        {"negative colour (its low byte)", 0, 0, 0x40000000, 0, -1},
    };
    for (const Case &c : cases) {
        // Undoes the previous case, so that only record 3 is ever bad.
        for (int i = 0; i < kEftStreakKinds; i++) sDef[i] = PlainDef();
        sDef[3].blend = c.blend;
        sDef[3].widthMin.bits = c.widthBits;
        if (c.defBytes) {
            const GAddr a = Heap_Alloc(static_cast<int>(c.defBytes), 4, 0, kHeapAny);
            memcpy(Port_Ptr(a), &sDef[3], c.defBytes);
            // The heap may hand out more than was asked for. The case only means something if the
            // block is still smaller than a whole definition.
            ASSERT_LT(Heap_BytesFrom(a), sizeof(EftStreakDef));
            sW.def[3] = a;
        } else {
            sW.def[3] = Port_Addr(&sDef[3]);
        }
        if (c.colourBytes) {
            // A table of three entries ends before entry 5 begins, so the index has to be checked
            // against the block's size.
            const GAddr a = Heap_Alloc(static_cast<int>(c.colourBytes), 16, 0, kHeapAny);
            memcpy(Port_Ptr(a), sColours, c.colourBytes);
            sW.colours = a;
        } else {
            sW.colours = Port_Addr(&sColours[0]);
        }
        // Every pass leaves a kind 2 effect running. Without a new list the fourth pass would meet
        // the limit of three and fail for the wrong reason.
        Start();
        EXPECT_EQ(EftStreak_Start(0, 3, c.colour, kZero), nullptr) << c.what;
        // Colour 0 lies inside even the three-entry table, so only record 3 or the colour asked
        // for can cause a refusal.
        EXPECT_NE(EftStreak_Start(0, 2, 0, kZero), nullptr) << c.what << ": the other kinds still start";
    }
}

TEST_F(Streaks, CountZeroMakesNoStreaksAndDrawsNothing) {
    sDef[0].count = 0;
    BtlTask *t = EftStreak_Start(0, 0, 0, kZero);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 5; i++) Frame();
    EXPECT_EQ(W(t)->head, 0u);
    EXPECT_EQ(InUse(), 0);
    EXPECT_TRUE(AllLinked().empty());
    // Having no streaks is not an end condition: the effect stays alive and empty.
    EXPECT_NE(W(t)->flags & kStreakAlive, 0);
}

TEST_F(Streaks, AStartDelayOfZeroWaitsOneFrameAndStreaksFadeInFromZero) {
    sDef[0].startDelay = kZero;
    BtlTask *t = EftStreak_Start(0, 0, 0, kZero);
    Frame();
    EXPECT_EQ(W(t)->spawned, 0) << "a start delay of n waits n + 1 frames";
    Frame();
    ASSERT_EQ(W(t)->spawned, 4);
    // Filled and stepped in the same update: time 0 gives alpha 0, so nothing shows yet.
    for (const EftStreak *s : Streaks_(W(t))) {
        EXPECT_EQ(s->color.w, kZero);
        EXPECT_FALSE(s->flags & kStreakVisible);
        // The step draws with the old time and then advances it, so a streak just filled already
        // reads 1 while its alpha belongs to time 0.
        EXPECT_EQ(s->time, kOne);
    }
    // Offsets from the band's edge down, one gap apart.
    const std::vector<const EftStreak *> s = Streaks_(W(t));
    // Four streaks with a gap of 10 sit at 20, 10, 0 and -10. The far edge at -20 gets none.
    EXPECT_EQ(s[0]->offset, F(20));
    EXPECT_EQ(s[3]->offset, F(-10));
    Frame();
    for (const EftStreak *k : Streaks_(W(t))) EXPECT_TRUE(k->flags & kStreakVisible);
}

// The hole's edge counts as outside; a hole of 1 or more leaves only the first streak, at the edge.
TEST_F(Streaks, TheHoleHidesStreaksStrictlyInside) {
    struct Case {
        u32 holeBits;
        std::vector<bool> visible;  // offsets 20, 10, 0, -10
    };
    const Case cases[] = {
        {0x00000000, {true, true, true, true}},
        {0x3F000000, {true, true, false, true}},  // half = 10: offsets 10 and -10 lie on the edge
        {0x3F400000, {true, false, false, false}},
        {0x40000000, {true, false, false, false}},  // limited to 1
    };
    for (const Case &c : cases) {
        sDef[1].hole.bits = c.holeBits;
        BtlTask *t = EftStreak_Start(0, 1, 0, kZero);
        ASSERT_NE(t, nullptr);
        Frame();
        // The first frame fills at alpha 0, where every streak is hidden. Only from the second
        // frame does a hidden streak mean the hole.
        Frame();
        const std::vector<const EftStreak *> s = Streaks_(W(t));
        // Streaks in the hole are still made and stay in the list; they only lack the visible
        // flag.
        ASSERT_EQ(s.size(), 4u);
        for (size_t i = 0; i < 4; i++)
            EXPECT_EQ((s[i]->flags & kStreakVisible) != 0, c.visible[i]) << std::hex << c.holeBits << " streak " << i;
        BtlTask_Kill(t);
    }
}

TEST_F(Streaks, LivesRollAgainAndTheFadeRisesThenFalls) {
    // With a single streak, index 0 is the same one in every frame.
    sDef[0].count = 1;
    sDef[0].lifeMin = F32(0x3E800000);  // 1/4 s: 7.5 frames
    BtlTask *t = EftStreak_Start(0, 0, 0, kZero);
    std::vector<f32> alpha;
    std::vector<bool> shown;
    for (int i = 0; i < 9; i++) {
        Frame();
        const EftStreak *s = Streaks_(W(t))[0];
        alpha.push_back(s->color.w);
        shown.push_back((s->flags & kStreakVisible) != 0);
    }
    // Times 0..7 of 7.5: rising over the first 40 % of the life, falling after it.
    EXPECT_EQ(alpha[0], kZero);
    EXPECT_FALSE(shown[0]);
    // 40 % of 7.5 frames is 3, so the peak falls exactly on time 3: entries 1 to 3 rise and 4 to 6
    // fall.
    for (int i = 1; i <= 3; i++) EXPECT_GT(alpha[i], alpha[i - 1]) << i;
    for (int i = 4; i <= 6; i++) EXPECT_LT(alpha[i], alpha[i - 1]) << i;
    for (int i = 1; i <= 6; i++) EXPECT_TRUE(shown[i]) << i;
    // The eighth step ends the life: rolled again with the table's colour, hidden until its next step,
    // which starts dark.
    EXPECT_FALSE(shown[7]);
    EXPECT_EQ(alpha[8], kZero);
    EXPECT_EQ(Streaks_(W(t))[0]->time, kOne);
    EXPECT_EQ(InUse(), 1) << "a streak is rolled again, never freed";
}

TEST_F(Streaks, StopFadesOverFadeFramesThenEndsAndFreesItsStreaks) {
    BtlTask *t = EftStreak_Start(0, 0, 0, kZero);
    Frame();
    Frame();
    ASSERT_EQ(InUse(), 4);
    EXPECT_EQ(EftStreak_Stop(t), 1);
    // fade 4, 3, 2, 1 over 4 frames, then 0 and below 0: ends on the fifth stopped update.
    const u32 want[] = {0x3F800000, 0x3F400000, 0x3F000000, 0x3E800000};
    for (u32 a : want) {
        Frame();
        ASSERT_TRUE(W(t)->flags & kStreakAlive);
        EXPECT_EQ(W(t)->alpha.bits, a);
        EXPECT_EQ(InUse(), 4) << "no fill while stopping, no streak freed";
    }
    Frame();
    EXPECT_FALSE(BtlTask_IsLinked(t));
    EXPECT_EQ(InUse(), 0) << "the term gives the streaks back";
    EXPECT_EQ(EftStreak_Stop(t), 0) << "a dead handle";
}

TEST_F(Streaks, EndModesEndOnTheirCondition) {
    struct Case {
        s32 mode;
        int cam, tech, opponent;
        bool ends;
    };
    // The effects belong to object 0. Tech 0 therefore puts the owner in a technique and tech 1
    // the opponent; either ends that mode, unless the opponent is -1. Mode 0 ignores both the
    // camera and techniques.
    const Case cases[] = {
        {kStreakEndEffectCam, 1, -1, 1, true},    {kStreakEndEffectCam, 0, 0, 1, false},
        {kStreakEndInTechnique, 0, 0, 1, true},   {kStreakEndInTechnique, 0, 1, 1, true},
        {kStreakEndInTechnique, 0, 1, -1, false}, {0, 1, 0, 1, false},
    };
    for (const Case &c : cases) {
        sDef[5].endMode = c.mode;
        sW.cam = c.cam;
        sW.tech = c.tech;
        sW.opponent = c.opponent;
        BtlTask *t = EftStreak_Start(0, 5, 0, kZero);
        ASSERT_NE(t, nullptr);
        Frame();
        EXPECT_EQ(BtlTask_IsLinked(t) == 0, c.ends) << "mode " << c.mode << " cam " << c.cam << " tech " << c.tech;
        // Survivors are removed so that they don't count towards the limit of three in later
        // cases.
        if (BtlTask_IsLinked(t)) BtlTask_Kill(t);
        Frame();
    }
}

TEST_F(Streaks, AFullPoolGivesFewerStreaksAndTheFillIsTriedAgain) {
    // The three effects use kinds 0, 1 and 2, so each of those records needs the large count.
    for (EftStreakDef &d : sDef) d.count = 150;
    BtlTask *a = EftStreak_Start(0, 0, 0, kZero);
    BtlTask *b = EftStreak_Start(0, 1, 0, kZero);
    BtlTask *c = EftStreak_Start(1, 2, 0, kZero);
    Frame();
    EXPECT_EQ(W(a)->spawned, 150);
    EXPECT_EQ(W(b)->spawned, 150);
    // The effects fill in the order they were started, so the last one gets what the first two
    // left. spawned counts streaks really obtained, not those asked for.
    EXPECT_EQ(W(c)->spawned, kEftStreakPool - 300);
    BtlTask_Kill(a);
    Frame();
    // Killing the first effect returned its 150 streaks, and the third makes up its shortfall on
    // the next update: 150 each for the two that remain, 300 in use.
    EXPECT_EQ(W(c)->spawned, 150);
    EXPECT_EQ(InUse(), 300);
}

TEST_F(Streaks, StoppedEffectsStandStillAndATagBattleDrawsOnlyOwnersInView) {
    sDef[0].count = 1;
    BtlTask *t = EftStreak_Start(3, 0, 0, kZero);
    Frame();
    Frame();
    ASSERT_FALSE(AllLinked().empty()) << "drawn";
    // Matches the owner 3 given to Start above; -99 further down matches no owner and lets the
    // effect move again.
    EftWorld().stoppedObj = 3;
    const f32 pos = Streaks_(W(t))[0]->pos;
    Frame();
    EXPECT_EQ(Streaks_(W(t))[0]->pos, pos);
    EftWorld().stoppedObj = -99;
    sW.tag = 1;
    sW.inView = 0;
    Frame();
    EXPECT_TRUE(AllLinked().empty()) << "a tag battle's owner out of view draws none";
    sW.inView = 1;
    Frame();
    EXPECT_FALSE(AllLinked().empty());
}

// Screen space: four strips, each a quarter of the texture's height, drawn over everything (bucket
// 0, depth 0xFFFFFF), at the screen's centre for a band in front of the camera.
TEST_F(Streaks, ScreenStreaksAreFourStripsOverEverything) {
    sDef[0].count = 1;
    // No spread and no speed keep the streak at the band's centre, so its corners can be worked
    // out exactly.
    sDef[0].spread = kZero;
    sDef[0].speedMin = kZero;
    sDef[0].lengthMin = F(40);
    sDef[0].widthMin = F(4);
    sDef[0].blend = 3;
    BtlTask *t = EftStreak_Start(0, 0, 4, kZero);
    Frame();
    Frame();
    // The band's centre, 30 ahead of the camera, in screen pixels.
    IVec4 sc;
    const Vec4 centre = {kZero, kZero, F(30), kOne};
    Mtx_ProjectPoint(&sc, &EftWorld().view.world2screen, &centre);
    // Projected coordinates are in sixteenths of a pixel and include the drawing offset. 1792 * 16
    // is 0x7000 and 1824 * 16 is 0x7200, the same offsets added back in the vertex checks below.
    const int cx = (sc.x >> 4) - 1792, cy = (sc.y >> 4) - 1824;
    const std::vector<At> all = AllLinked();
    ASSERT_EQ(all.size(), 4u);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(all[k].bucket, 0);
        EXPECT_EQ(all[k].entry, 1) << "slot 3 draws into entry 1";
        const u8 *p = all[k].p;
        EXPECT_EQ(Rd64(p, 32), 0x5Cu) << "context 1 always";
        // First vertex: RGBAQ, ST, XYZF (at byte 48).
        const u64 st = Rd64(p, 56), xyz = Rd64(p, 64);
        // The upper half of ST is T, which is 0.75 for strip 0 and falls by a quarter to 0 for
        // strip 3.
        EXPECT_EQ(static_cast<u32>(st >> 32), (kOne - F32(0x3E800000) * F(k + 1)).bits) << "strip " << k;
        EXPECT_EQ(static_cast<u32>(xyz >> 32) & 0xFFFFFF, 0xFFFFFFu);
        const int x = static_cast<int>(xyz & 0xFFFF), y = static_cast<int>((xyz >> 16) & 0xFFFF);
        // Half of the width 4 is 2 pixels to the left of the centre.
        EXPECT_EQ(x, (cx - 2) * 16 + 0x7000) << "left edge, at the centre";
        // The length 40 reaches 20 pixels either side of the centre in strips of 10, so this
        // vertex is at cy + 10 for strip 0 and at cy - 20 for strip 3.
        EXPECT_EQ(y, (cy + 20 - 10 * (k + 1)) * 16 + 0x7200);
        const u64 rgbaq = Rd64(p, 48);
        EXPECT_EQ(rgbaq & 0xFF, 40u) << "colour 4";
    }
    (void)t;
}

TEST_F(Streaks, WorldStreaksDrawTwoTrianglesInTheCameraFacingPlane) {
    sDef[0].count = 1;
    // Overrides the plain record, which draws in screen space; the flags check at the end makes
    // sure that just one of the two space flags is set.
    sDef[0].space = kStreakSpaceWorld;
    sDef[0].spread = kZero;
    sDef[0].speedMin = kZero;
    sDef[0].lengthMin = F(4);  // inside the view at 30 ahead: no clipping
    BtlTask *t = EftStreak_Start(0, 0, 0, kZero);
    Frame();
    Frame();
    const std::vector<At> all = AllLinked();
    EXPECT_EQ(all.size(), 2u) << "two clipped triangles";
    EXPECT_EQ(W(t)->flags & (kStreakWorld | kStreakScreen), kStreakWorld);
}
}  // namespace
