// Keyed quads: the manager's pool and list, the record checks, the emitter's timeline (emission,
// stop, kill, keys), one quad's life and sheet, the texture entries, and the three drawers.
#include "battle/effect_prims/eft_quad.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "support/eft_prim_files.h"

namespace {
using namespace eft_prim_files;

f32 F(int v) { return f32::fromInt(v); }
float H(f32 v) { return std::bit_cast<float>(v.bits); }

class Quads : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Port_Srand(31);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftQuadMgrClass, 0));
        ASSERT_TRUE(EftQuad_GetMgr());
        def = EftPrimFile_PlainQuad();
        col = EftPrimFile_WhiteQuadColours();
        set = EftQuadTexSet{};
        set.count = kEftQuadTexEntries;
        arg = EftQuadArg{};
        arg.def = Port_Addr(&def);
        arg.def2 = Port_Addr(&col);
        arg.tex = Port_Addr(&set);
        arg.pos = P(0, 0, 100);
        arg.dir = P(0, 0, 1);
        arg.size = kOne;
        arg.objId = 1;
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftQuad_GetMgr());
        EXPECT_FALSE(EftQuad_GetList());
        EftFamily_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    static EftQuadWork *W(BtlTask *t) { return Port_Ptr<EftQuadWork>(t->work); }
    static EftQuad *Head(BtlTask *t) { return W(t)->head ? Port_Ptr<EftQuad>(W(t)->head) : nullptr; }
    static int Count(BtlTask *t) {
        int n = 0;
        for (GAddr a = W(t)->head; a; a = Port_Ptr<EftQuad>(a)->next) n++;
        return n;
    }
    void Update() {
        Ot_Reset();
        BtlTaskList_Update(root);
    }
    void Frame() {
        Update();
        BtlTaskList_Draw(root);
        set.kept = 0;
    }
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline EftQuadDef sDef{};
    static inline EftQuadDef2 sCol{};
    static inline EftQuadTexSet sSet{};
    static inline EftQuadArg sArg{};
    EftQuadDef &def = sDef;
    EftQuadDef2 &col = sCol;
    EftQuadTexSet &set = sSet;
    EftQuadArg &arg = sArg;
    BtlTaskList *root = nullptr;
};

// ---- records ----------------------------------------------------------------------------------------

// A refused record makes no emitter and says so once, whatever the number of refusals.
TEST_F(Quads, RefusedRecordsMakeNoEmitter) {
    struct Case {
        const char *name;
        u32 defBytes, colBytes;
        u8 layer;
        EftQuadDefFault def, col;
    } cases[] = {
        {"plain", 580, 304, 0, EftQuadDefFault::None, EftQuadDefFault::None},
        {"layer 3 is the last", 580, 304, 3, EftQuadDefFault::None, EftQuadDefFault::None},
        {"layer 4", 580, 304, 4, EftQuadDefFault::Layer, EftQuadDefFault::None},
        {"definition one byte short", 579, 304, 0, EftQuadDefFault::Short, EftQuadDefFault::None},
        {"colours one byte short", 580, 303, 0, EftQuadDefFault::None, EftQuadDefFault::Short},
    };
    for (const Case &c : cases) {
        def.layer = c.layer;
        EXPECT_EQ(EftQuadDef_Check(arg.def, c.defBytes), c.def) << c.name;
        EXPECT_EQ(EftQuadDef2_Check(arg.def2, c.colBytes), c.col) << c.name;
        const bool ok = c.def == EftQuadDefFault::None && c.col == EftQuadDefFault::None;
        testing::internal::CaptureStderr();
        BtlTask *a = EftQuad_CreateSized(&arg, c.defBytes, c.colBytes);
        BtlTask *b = EftQuad_CreateSized(&arg, c.defBytes, c.colBytes);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(a != nullptr, ok) << c.name;
        EXPECT_EQ(b != nullptr, ok) << c.name;
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << c.name << err;
        if (!err.empty()) {
            EXPECT_EQ(err.find("qor: effect: keyed quad"), 0u) << err;
        }
        EftQuad_Kill(a);
        EftQuad_Kill(b);
        Update();
    }
    EXPECT_FALSE(EftQuad_CreateEx(0, arg.def2, arg.tex, &arg.pos, &arg.dir, kOne, kZero));
    EXPECT_TRUE(EftQuad_CreateEx(arg.def, arg.def2, arg.tex, &arg.pos, &arg.dir, kOne, kZero));
}

// Thirty emitters fill the list; a handle of another list is refused even with its alive bit set.
TEST_F(Quads, ThirtyEmittersAndForeignHandlesRefused) {
    std::vector<BtlTask *> t;
    for (int i = 0; i < kEftQuadEmitters; i++) t.push_back(EftQuad_Create(&arg));
    for (BtlTask *x : t) ASSERT_TRUE(x);
    EXPECT_FALSE(EftQuad_Create(&arg)) << "the 31st";
    BtlTask *mgr = Port_Ptr<BtlTask>(root->head);
    EXPECT_EQ(EftQuad_IsAlive(mgr), 0) << "the manager task";
    EXPECT_EQ(EftQuad_SetViewOnly(nullptr), 0);
    EXPECT_EQ(EftQuad_SetViewOnly(t[3]), 1);
}

// ---- the emitter ------------------------------------------------------------------------------------

// interval 3, count 2: two quads on ages 0, 3, 6, each turned by the key's angle more than the last.
TEST_F(Quads, EmitsCountQuadsEveryIntervalEachTurnedFurther) {
    Keys(def.interval, 3);
    Keys(def.count, 2);
    for (auto &k : def.g) k[2] = F32(0x3E800000);  // a quarter half-turn about z
    BtlTask *t = EftQuad_Create(&arg);
    std::vector<int> counts;
    for (int i = 0; i < 7; i++) {
        Update();
        counts.push_back(Count(t));
    }
    EXPECT_EQ(counts, (std::vector<int>{2, 2, 2, 4, 4, 4, 6}));
    EftQuad *a = Head(t);
    EftQuad *b = Port_Ptr<EftQuad>(a->next);
    EXPECT_NEAR(H(b->rot[2]) - H(a->rot[2]), 3.14159265f / 4, 1e-5f);
}

// Life keys that can give no quad a positive life (start at or below 0, the random extra keeping
// it there) make no quad and take no draws, however many quads a frame asks for; keys reaching
// above 0 still search the pool and draw for every quad tried.
TEST_F(Quads, LifeKeysAtOrBelowZeroSearchNothing) {
    struct Case {
        const char *name;
        int life, extra;
        bool draws;
    } cases[] = {
        {"zero", 0, 0, false},
        {"below zero", -2, 1, false},
        {"extra ends at zero", -1, 1, false},
        {"extra taking it lower", -1, -1, false},
        {"reaching above zero", -1, 3, true},
        {"plain", 1, 0, true},
    };
    for (const Case &c : cases) {
        Keys(def.u, F(c.life));
        Keys(def.v, F(c.extra));
        Keys(def.interval, 1);
        Keys(def.count, 255);
        BtlTask *t = EftQuad_Create(&arg);
        ASSERT_TRUE(t) << c.name;
        const u64 portRand = gPortRandNext;
        const s32 index = gRandIndex;
        const u32 vu = gPortVu0R;
        for (int i = 0; i < 3; i++) Update();
        const bool drew = gPortRandNext != portRand || gRandIndex != index || gPortVu0R != vu;
        EXPECT_EQ(drew, c.draws) << c.name;
        if (!c.draws) {
            EXPECT_EQ(Count(t), 0) << c.name;
            EXPECT_EQ(EftQuad_GetMgr()->used, 0) << c.name;
        } else {
            EXPECT_GT(Count(t), 0) << c.name;
        }
        EftQuad_Kill(t);
        Update();
    }
}

// Vector-unit random draws taken since the register held `from` (at most `cap`).
int DrawsSince(u32 from, int cap) {
    const u32 now = gPortVu0R;
    gPortVu0R = from;
    int n = 0;
    while (gPortVu0R != now && n < cap) {
        Rand_Float01();
        n++;
    }
    gPortVu0R = now;
    return n;
}

// Keys that rarely give a life above 0 (-2000 plus up to 2001) stop a frame's 255 emissions once a
// pool's worth of quads came out lifeless: a dozen draws a quad, not the whole pool's starts for
// every emission (51,000 a frame).
TEST_F(Quads, RarelyLivingQuadsStopAFramesEmissions) {
    constexpr int kDrawsPerQuad = 12;
    Keys(def.u, F(-2000));
    Keys(def.v, F(2001));
    Keys(def.interval, 1);
    Keys(def.count, 255);
    BtlTask *t = EftQuad_Create(&arg);
    ASSERT_TRUE(t);
    for (int i = 0; i < 3; i++) {
        const u32 before = gPortVu0R;
        Update();
        const int draws = DrawsSince(before, 1 << 20);
        EXPECT_GT(draws, 0) << "frame " << i;
        EXPECT_LE(draws, kDrawsPerQuad * (kEftQuadPool + Count(t))) << "frame " << i;
    }
}

// A keyed interval or count that truncates to 0 frames emits every frame (no division by 0); a
// frame step of 0 leaves the sheet on its frame.
TEST_F(Quads, ZeroIntervalEmitsEveryFrameAndZeroFrameStepHoldsTheSheet) {
    Keys(def.interval, 0);
    def.cols = def.rows = 2;
    def.frameStep = 0;
    BtlTask *t = EftQuad_Create(&arg);
    for (int i = 0; i < 3; i++) Update();
    EXPECT_EQ(Count(t), 3);
    EftQuad *q = Head(t);
    const f32 frame = q->frame;
    for (int i = 0; i < 5; i++) Update();
    EXPECT_EQ(q->frame.bits, frame.bits);
}

// Sheets: columns and rows are limited to 1..4; frame n is row-major.
TEST_F(Quads, SheetColumnsClampToFour) {
    struct Case {
        u8 cols, rows;
        int frames, frame;
        f32 u0, v0, u1, v1;
    } cases[] = {
        {6, 2, 8, 5, F32(0x3E800000), F32(0x3F000000), F32(0x3F000000), kOne},
        {2, 3, 6, 4, kZero, F(2) / F(3), F32(0x3F000000), kOne},
        {0, 3, 3, 2, kZero, F(2) / F(3), kOne, kOne},
    };
    for (const Case &c : cases) {
        def.cols = c.cols;
        def.rows = c.rows;
        BtlTask *t = EftQuad_Create(&arg);
        EftQuadWork *w = W(t);
        EXPECT_EQ(w->frames, c.frames) << int(c.cols) << "x" << int(c.rows);
        EXPECT_TRUE(w->flags & kQuadSheet);
        const f32 *uv = w->uv[c.frame];
        EXPECT_EQ(uv[0].bits, c.u0.bits);
        EXPECT_EQ(uv[1].bits, c.v0.bits);
        EXPECT_EQ(uv[2].bits, c.u1.bits);
        EXPECT_EQ(uv[3].bits, c.v1.bits);
        EftQuad_Kill(t);
        Update();
    }
}

// Stop with stop delay 5 and no fade: six more updates emit, then the emitter stops and ends in
// the update its last quad goes.
TEST_F(Quads, StopDelayFiveEmitsSixMoreThenEndsWithItsLastQuad) {
    Keys(def.interval, 1);
    BtlTask *t = EftQuad_Create(&arg);
    Update();
    EftQuad_SetStopDelay(t, 5);
    EftQuad_Stop(t);
    std::vector<int> counts;
    for (int i = 0; i < 8; i++) {
        Update();
        counts.push_back(Count(t));
    }
    EXPECT_EQ(counts, (std::vector<int>{2, 3, 4, 5, 6, 7, 7, 7}));
    EXPECT_TRUE(W(t)->flags & kQuadStopping);
    int updates = 0;
    while (Count(t) > 0 && updates < 60) {
        EXPECT_EQ(EftQuad_IsAlive(t), 1);
        Update();
        updates++;
    }
    EXPECT_EQ(EftQuad_IsAlive(t), 0) << "ended in the update its last quad went";
    EXPECT_EQ(EftQuad_GetMgr()->used, 0);
}

// Kill: every quad goes in the next update and the task ends in it; until then the handle acts.
TEST_F(Quads, KillEmptiesAndEndsTheEmitterThatFrame) {
    Keys(def.count, 3);
    BtlTask *t = EftQuad_Create(&arg);
    Update();
    ASSERT_EQ(Count(t), 3);
    EftQuad_Kill(t);
    EXPECT_EQ(EftQuad_IsAlive(t), 1);
    EftQuad_SetSize(t, F(2));
    EXPECT_EQ(W(t)->size.bits, F(2).bits) << "alive until its next update";
    Update();
    EXPECT_EQ(EftQuad_IsAlive(t), 0);
    EXPECT_EQ(EftQuad_GetMgr()->used, 0);
    EXPECT_EQ(EftFamily_Count(EftFamilyId::Quad), 0);
}

// A keyed emitter: key 0 to key 1 over the split, on to key 2, then key 2 stays.
TEST_F(Quads, KeysBlendOverTheKeyTime) {
    def.flags = kQuadDefKeyed;
    def.w[0] = kZero;
    def.w[1] = F(15);
    def.w[2] = F(45);
    Keys(def.count, 0);
    BtlTask *t = EftQuad_Create(&arg);
    std::vector<float> seen;
    for (int i = 0; i < 33; i++) {
        Update();
        seen.push_back(H(W(t)->cur.w));
    }
    for (int i = 0; i < 15; i++) EXPECT_NEAR(seen[i], i, 1e-4) << i;
    for (int i = 15; i < 29; i++) EXPECT_NEAR(seen[i], 15 + 2 * (i - 15), 1e-4) << i;
    EXPECT_EQ(seen[29], 45.0f) << "the update that reaches the key time copies key 2";
    EXPECT_EQ(seen[30], 45.0f);
    EXPECT_EQ(seen[32], 45.0f);
    EXPECT_FALSE(W(t)->flags & kQuadKeyed) << "blending ended at the key time";
}

// The start delay holds everything, the texture upload included.
TEST_F(Quads, DelayHoldsEmissionAndUpload) {
    BtlTask *t = EftQuad_Create(&arg);
    EftQuad_SetDelay(t, 3);
    for (int i = 0; i < 3; i++) Update();
    EXPECT_EQ(Count(t), 0);
    EXPECT_EQ(set.kept, 0u);
    Update();
    EXPECT_EQ(Count(t), 1);
    EXPECT_EQ(set.kept, 1u);
}

// ---- one quad ---------------------------------------------------------------------------------------

// A quad emitted by hand into an emitter that emits nothing itself, its life and fades set.
EftQuad *OneQuad(BtlTask *t, int life, int fadeIn, int fadeOut) {
    EftQuadWork *w = Port_Ptr<EftQuadWork>(t->work);
    if (!EftQuad_Emit(w)) return nullptr;
    EftQuad *q = Port_Ptr<EftQuad>(w->tail);
    q->life = F(life);
    q->fadeIn = F(fadeIn);
    q->fadeOut = F(fadeOut);
    return q;
}

// A quad of life 10 is removed at the end of its 10th step, when its age reaches 10.
TEST_F(Quads, LifeTenLeavesAfterItsTenthStep) {
    Keys(def.count, 0);
    BtlTask *t = EftQuad_Create(&arg);
    EftQuad *q = OneQuad(t, 10, 0, 0);
    ASSERT_TRUE(q);
    for (int step = 1; step <= 9; step++) {
        Update();
        ASSERT_EQ(Head(t), q) << step;
        EXPECT_EQ(q->age.toInt(), step);
    }
    Update();
    EXPECT_FALSE(Head(t)) << "gone after the 10th step";
    EXPECT_EQ(EftQuad_GetMgr()->used, 0);
    EXPECT_EQ(EftQuad_IsAlive(t), 1) << "an endless emitter stays";
}

// Fades scale the birth alpha: in before a fifth of the life, out from four fifths on.
TEST_F(Quads, FadeInAndOutScaleTheAlpha) {
    Keys(def.count, 0);
    def.fadeInEnd = F32(0x3E4CCCCD);     // 0.2
    def.fadeOutStart = F32(0x3F4CCCCD);  // 0.8
    BtlTask *t = EftQuad_Create(&arg);
    EftQuad *q = OneQuad(t, 10, 2, 2);
    ASSERT_TRUE(q);
    std::vector<float> alpha;
    for (int i = 0; i < 10; i++) {
        Update();
        alpha.push_back(H(q->color.w));
    }
    const std::vector<float> want = {0, 127.5f, 255, 255, 255, 255, 255, 255, 255, 127.5f};
    EXPECT_EQ(alpha, want);
}

// ---- textures ---------------------------------------------------------------------------------------

// Two emitters on one entry place it once a frame; entries past the 8-image set (alone, or image
// plus palette) leave the emitter undrawn with one line.
TEST_F(Quads, TextureEntriesOnceAFrameAndPastTheSetUndrawn) {
    BtlTask *a = EftQuad_Create(&arg);
    BtlTask *b = EftQuad_Create(&arg);
    set.tex[0].tex0 = 0x1234;
    set.kept = 1;
    Frame();
    EXPECT_EQ(set.tex[0].tex0, 0x1234u) << "kept this frame";
    EXPECT_EQ(AllLinked().size(), 2u);
    EftQuad_Kill(a);
    EftQuad_Kill(b);
    Update();
    struct Case {
        int a, b;
        bool drawn;
    } cases[] = {{9, 0, false}, {5, 4, false}, {3, 3, true}, {2, 5, true}};
    testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        BtlTask *t = EftQuad_Create(&arg);
        EftQuad_SetTexPair(t, Port_Addr(&set), c.a, c.b);
        Frame();
        EXPECT_EQ(!AllLinked().empty(), c.drawn) << c.a << "+" << c.b;
        EftQuad_Kill(t);
        Update();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.find("qor: effect: keyed quad texture"), 0u) << err;
}

// ---- drawing ----------------------------------------------------------------------------------------

// A still quad of side 4 at depth 100: one strip in the bucket of its four depths (the second
// entry for layers 1 and 3; view-only puts every depth at 0xFFFFFF), two clipped triangles with
// definition bit 0x20, four copies with the 2x2 tile.
TEST_F(Quads, StripClippedAndTiledDrawers) {
    EftWorld().outOfViewObj = -1;
    FakeFamilyGates();
    struct Case {
        const char *name;
        int layer, flags, viewOnly;
        size_t packets;
        int entry;
    } cases[] = {
        {"strip", 0, 0, 0, 1, 0},
        {"strip layer 3", 3, 0, 0, 1, 1},
        {"strip view-only", 1, 0, 1, 1, 1},
        {"clipped", 0, kQuadDefClipped, 0, 2, 0},
        {"tiled strips", 2, kQuadDefTile, 0, 4, 0},
    };
    for (const Case &c : cases) {
        def.layer = static_cast<u8>(c.layer);
        def.flags = c.flags;
        BtlTask *t = EftQuad_Create(&arg);
        if (c.viewOnly) EftQuad_SetViewOnly(t);
        Frame();
        const std::vector<At> got = AllLinked();
        ASSERT_EQ(got.size(), c.packets) << c.name;
        const EftQuad *q = Head(t);
        EXPECT_EQ(q->halfSize.bits, F(2).bits) << c.name;
        for (const At &a : got) {
            EXPECT_EQ(a.entry, c.entry) << c.name;
            if (c.flags & kQuadDefClipped) continue;
            EXPECT_EQ(Rd32(a.p, 0) & 0xFFFF, 8u) << c.name;
            u32 zsum = 0;
            for (int v = 0; v < 4; v++) {
                const u32 z = static_cast<u32>(Rd64(a.p, 48 + 24 * v + 16) >> 32) & 0xFFFFFF;
                if (c.viewOnly) {
                    EXPECT_EQ(z, 0xFFFFFFu) << c.name;
                }
                zsum += z;
            }
            if (!c.viewOnly) {
                EXPECT_EQ(a.bucket, static_cast<int>(zsum >> 10)) << c.name;
                EXPECT_EQ(a.bucket, (4 * (16777216 / 100)) >> 10) << c.name;
            }
        }
        EftQuad_Kill(t);
        Update();
    }
}

// The tile's four copies are half-size squares meeting at the quad's centre.
TEST_F(Quads, TileCopiesMeetAtTheCentre) {
    def.flags = kQuadDefTile;
    BtlTask *t = EftQuad_Create(&arg);
    Update();
    const EftQuad *q = Head(t);
    ASSERT_TRUE(q);
    EXPECT_NEAR(H(q->corner[3].x) - H(q->corner[0].x), 2.0f, 1e-5f) << "half the side";
    EXPECT_NEAR(H(q->corner[0].z), 100.0f, 1e-4f);
}

// Owners hidden, or out of view for a view-only emitter, draw nothing; a stopped owner's emitter
// stands still.
TEST_F(Quads, GatesHideAndStop) {
    FakeFamilyGates();
    BtlTask *t = EftQuad_Create(&arg);
    EftWorld().stoppedObj = 1;
    Update();
    EXPECT_EQ(Count(t), 0) << "stopped: no emission";
    EftWorld().stoppedObj = -99;
    Frame();
    EXPECT_EQ(AllLinked().size(), 1u);
    EftWorld().hiddenObj = 1;
    Frame();
    EXPECT_TRUE(AllLinked().empty());
    EftWorld().hiddenObj = -99;
    EftQuad_SetViewOnly(t);
    EftWorld().outOfViewObj = 1;
    Frame();
    EXPECT_TRUE(AllLinked().empty());
}

// Warp moves every quad's corners at once; own-origin quads stay where they were born.
TEST_F(Quads, WarpAndOwnOrigin) {
    BtlTask *t = EftQuad_Create(&arg);
    Update();
    EftQuad *q = Head(t);
    const Vec4 to = P(10, 0, 100);
    EftQuad_Warp(t, &to);
    EXPECT_NEAR(H(q->corner[0].x), 8.0f, 1e-5f);
    EftQuad_SetOwnOrigin(t, 1);
    Update();
    EXPECT_NEAR(H(q->corner[0].x), -2.0f, 1e-5f) << "born at x 0";
}
}  // namespace
