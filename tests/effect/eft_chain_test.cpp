// Arc chains: the record checks, the keys and their conversions, spawn waves and the node pool,
// a strand's life (reveal, show, shrink, fades, end), the slots' mirroring, the controls, the
// texture placement, the gates and the two drawers.
#include "battle/effect_prims/eft_chain.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "maths/mathf.h"
#include "port/core/platform_random.h"
#include "support/eft_arc_file.h"

namespace {
using namespace eft_arc_file;

f32 F(int v) { return f32::fromInt(v); }
f32 Fr(int num, int den) { return f32::fromInt(num) / f32::fromInt(den); }
float H(f32 v) { return std::bit_cast<float>(v.bits); }

class Arcs : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Port_Srand(41);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftChainMgrClass, 0));
        ASSERT_TRUE(EftChain_GetMgr());
        param = EftArcFile_PlainParam();
        keys = EftArcFile_WhiteKeys();
        set = EftAeTexSet16{};
        set.count = kEftChainTexEntries;
        arg = EftChainArg{};
        arg.pos = P(0, 0, 100);
        arg.dir = P(1, 0, 0);
        arg.objId = 1;
        arg.scale = kOne;
        arg.texSet = Port_Addr(&set);
        arg.param = Port_Addr(&param);
        arg.keys = Port_Addr(&keys);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftChain_GetMgr());
        EXPECT_FALSE(EftChain_GetList());
        EftFamily_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    static EftChainWork *W(BtlTask *t) { return Port_Ptr<EftChainWork>(t->work); }
    static EftArcNode *Node(const EftArcChain &ch, int i) {
        GAddr a = ch.head;
        for (int k = 0; k < i && a; k++) a = Port_Ptr<EftArcNode>(a)->next;
        return a ? Port_Ptr<EftArcNode>(a) : nullptr;
    }
    static int LiveStrands(BtlTask *t) {
        int n = 0;
        for (const EftArcChain &ch : W(t)->chain) n += (ch.flags & kArcLive) ? 1 : 0;
        return n;
    }
    static int UsedNodes() {
        int n = 0;
        for (const EftArcNode &nd : EftChain_GetMgr()->pool) n += nd.flags ? 1 : 0;
        return n;
    }
    // Takes every pool node but `left`.
    static void FillPool(int left) {
        EftChainMgr *m = EftChain_GetMgr();
        for (int i = 0; i < kEftChainNodes; i++) m->pool[i].flags = i < kEftChainNodes - left ? kArcNodeInUse : 0;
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
    void Keys(int v, f32 x) { eft_arc_file::Keys(param.value[v], x); }
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline EftArcParam sParam{};
    static inline EftArcKeys sKeys{};
    static inline EftAeTexSet16 sSet{};
    static inline EftChainArg sArg{};
    EftArcParam &param = sParam;
    EftArcKeys &keys = sKeys;
    EftAeTexSet16 &set = sSet;
    EftChainArg &arg = sArg;
    BtlTaskList *root = nullptr;
};

// ---- records ------------------------------------------------------------------------------------

// A refused record, a missing texture set or an entry past the 16-image set make no effect and say
// so in one line, however often they are asked.
TEST_F(Arcs, RefusedRecordsMakeNoEffect) {
    struct Case {
        const char *name;
        u32 paramBytes, keysBytes;
        u8 layer;
        int texIdx;
        bool texSet, ok;
    } cases[] = {
        {"plain", 496, 288, 0, 0, true, true},
        {"layer 3 and entry 15 are the last", 496, 288, 3, 15, true, true},
        {"layer 4", 496, 288, 4, 0, true, false},
        {"definition one byte short", 495, 288, 0, 0, true, false},
        {"colour keys one byte short", 496, 287, 0, 0, true, false},
        {"entry 16", 496, 288, 0, 16, true, false},
        {"entry -1", 496, 288, 0, -1, true, false},
        {"no texture set", 496, 288, 0, 0, false, false},
    };
    for (const Case &c : cases) {
        param.layer = c.layer;
        arg.texIdx = c.texIdx;
        arg.texSet = c.texSet ? Port_Addr(&set) : 0;
        testing::internal::CaptureStderr();
        BtlTask *a = EftChain_CreateSized(&arg, c.paramBytes, c.keysBytes);
        BtlTask *b = EftChain_CreateSized(&arg, c.paramBytes, c.keysBytes);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(a != nullptr, c.ok) << c.name;
        EXPECT_EQ(b != nullptr, c.ok) << c.name;
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << c.name << err;
        if (!err.empty()) {
            EXPECT_EQ(err.find("qor: effect: arc chain"), 0u) << err;
        }
        EftChain_Kill(a);
        EftChain_Kill(b);
        Update();
    }
    EXPECT_FALSE(EftChain_Create(nullptr));
}

// Ten effects at once; the eleventh and foreign or dead handles are refused.
TEST_F(Arcs, TenEffectsAndForeignHandlesRefused) {
    std::vector<BtlTask *> ts;
    for (int i = 0; i < kEftChainEffects; i++) ts.push_back(EftChain_Create(&arg));
    for (BtlTask *t : ts) ASSERT_TRUE(t);
    EXPECT_FALSE(EftChain_Create(&arg));
    BtlTask *mgr = Port_Ptr<BtlTask>(root->head);
    const Vec4 p = P(1, 2, 3);
    EXPECT_EQ(EftChain_SetPos(mgr, &p), 0);
    EXPECT_EQ(EftChain_IsAlive(nullptr), 0);
    EXPECT_EQ(EftChain_Kill(ts[0]), 1);
    Update();
    EXPECT_EQ(EftChain_IsAlive(ts[0]), 0) << "dead after the kill's update";
    EXPECT_EQ(EftChain_Stop(ts[0]), 0);
    EXPECT_TRUE(EftChain_Create(&arg)) << "its task is free again";
}

// ---- keys ---------------------------------------------------------------------------------------

// A key taken whole converts seconds to frames and half turns to radians, node and crawl steps
// included; blended keys leave the node and crawl steps as the data has them. The pulse's range is
// the difference of its two values.
TEST_F(Arcs, KeysTakenWholeAndBlended) {
    param.flags |= kArcDefKeyed;
    param.keyTime = kOne;  // 30 frames, key 1 at frame 15
    for (int k = 0; k < 3; k++) {
        param.value[kArcSpawnWait][k] = F(k + 1);
        param.value[kArcWaveXBase][k] = F(k + 1);
        param.value[kArcStepXBase][k] = F(k + 1);
        param.value[kArcCrawlYRange][k] = F(k + 1);
        param.value[kArcWidthBase][k] = F(k);
        param.value[kArcPulseBase][k] = F(k);
        param.value[kArcPulseEnd][k] = F(3 * k);
        keys.colBase[k][0] = F(10 * k);
        keys.mulR[k][0] = F(k);
        keys.mulR[k][1] = F(4 * k);
        keys.mulTime[k] = F(k);
    }
    BtlTask *t = EftChain_Create(&arg);
    ASSERT_TRUE(t);
    const EftArcKey &c = W(t)->cur;
    EXPECT_EQ(c.v[kArcSpawnWait].bits, F(30).bits) << "key 0 whole";
    EXPECT_EQ(c.v[kArcWaveXBase].bits, kMathfPi.bits);
    EXPECT_EQ(c.v[kArcStepXBase].bits, kMathfPi.bits);
    EXPECT_EQ(c.v[kArcCrawlYRange].bits, kMathfPi.bits);
    EXPECT_EQ(W(t)->keyEnd.bits, F(30).bits);
    EXPECT_EQ(W(t)->keyMid.bits, F(15).bits);
    for (int i = 0; i < 4; i++) Update();  // the fourth blends at key time 3: a fifth of the way
    EXPECT_FLOAT_EQ(H(c.v[kArcWidthBase]), 0.2f);
    EXPECT_FLOAT_EQ(H(c.v[kArcSpawnWait]), 1.2f * 30);
    EXPECT_FLOAT_EQ(H(c.v[kArcWaveXBase]), 1.2f * 3.1415925f);
    EXPECT_FLOAT_EQ(H(c.v[kArcStepXBase]), 1.2f) << "blended: no half turns";
    EXPECT_FLOAT_EQ(H(c.v[kArcCrawlYRange]), 1.2f);
    EXPECT_FLOAT_EQ(H(c.v[kArcPulseEnd]), 0.4f) << "0.6 - 0.2";
    EXPECT_FLOAT_EQ(H(c.colBase.x), 2.0f);
    EXPECT_FLOAT_EQ(H(c.mulBase[0]), 0.2f);
    EXPECT_FLOAT_EQ(H(c.mulRange[0]), 0.6f);
    EXPECT_FLOAT_EQ(H(c.mulTime), 6.0f);
    for (int i = 0; i < 16; i++) Update();  // key time 19: past key 1
    EXPECT_FLOAT_EQ(H(c.v[kArcWidthBase]), 1.0f + 4.0f / 15.0f);
    for (int i = 0; i < 12; i++) Update();
    EXPECT_EQ(c.v[kArcStepXBase].bits, (F(3) * kMathfPi).bits) << "key 2 whole at the end";
    EXPECT_EQ(c.v[kArcSpawnWait].bits, F(90).bits);
    EXPECT_EQ(c.v[kArcPulseEnd].bits, F(4).bits);
}

// ---- waves and the node pool ------------------------------------------------------------------------

// A strand takes its nodes from the pool's cursor on, wrapping; with under 3 free nodes it does not
// start, hands them back and ends its wave, and the next wave waits its turn.
TEST_F(Arcs, StrandWithUnderThreeFreeNodesDoesNotStart) {
    param.countBase = 4;
    BtlTask *t = EftChain_Create(&arg);
    ASSERT_TRUE(t);
    struct Case {
        int free, strands, firstNodes, used;
    } cases[] = {{2, 0, 0, 498}, {3, 1, 3, 500}, {9, 2, 5, 500}, {20, 4, 5, 500}, {25, 4, 5, 495}};
    for (const Case &c : cases) {
        for (EftArcChain &ch : W(t)->chain) ch = EftArcChain{};
        W(t)->live = 0;
        W(t)->spawnWait = kZero;
        FillPool(c.free);
        EftChain_GetMgr()->next = kEftChainNodes - 1;  // the search wraps to the start
        EftChain_Spawn(W(t));
        EXPECT_EQ(LiveStrands(t), c.strands) << c.free;
        EXPECT_EQ(W(t)->live, c.strands) << c.free;
        EXPECT_EQ(UsedNodes(), c.used) << c.free;
        EXPECT_EQ(W(t)->chain[0].count, c.firstNodes) << c.free;
        EXPECT_EQ(W(t)->spawnWait.bits, F(30).bits) << "the wave ended, the wait moved on";
    }
}

// Mended: with a key wait of 0 or less, waves run one an update (and a full pool ends them).
TEST_F(Arcs, ZeroSpawnWaitRunsOneWaveAnUpdate) {
    for (int wait : {0, -1}) {
        Keys(kArcSpawnWait, F(wait));
        BtlTask *t = EftChain_Create(&arg);
        ASSERT_TRUE(t);
        Update();
        EXPECT_EQ(LiveStrands(t), 1) << wait;
        Update();
        EXPECT_EQ(LiveStrands(t), 2) << wait;
        FillPool(0);
        Update();  // nothing can start: the update still returns
        EXPECT_EQ(LiveStrands(t), 2) << wait;
        EftChain_Kill(t);
        Update();
        for (EftArcNode &n : EftChain_GetMgr()->pool) n.flags = 0;
    }
}

// The effect-set player's node count stays within 3..7; the definition's holds otherwise.
TEST_F(Arcs, NodeCountsAreLimited) {
    BtlTask *t = EftChain_Create(&arg);
    EXPECT_EQ(W(t)->nodeCount, 5);
    struct Case {
        int asked, got;
    } cases[] = {{2, 3}, {9, 7}, {6, 6}, {-4, 3}};
    for (const Case &c : cases) {
        EXPECT_EQ(EftChain_SetParam3(t, F(c.asked)), 1);
        EXPECT_EQ(W(t)->nodeCount, c.got) << c.asked;
    }
    Update();
    EXPECT_EQ(W(t)->chain[0].count, 3) << "the last asked";
}

// Strands of odd slots turn their node and crawl steps the other way; each slot's angles move on
// after a strand, and the slot wraps after 3.
TEST_F(Arcs, OddSlotsMirrorTheSteps) {
    param.countBase = 5;
    Keys(kArcStepXBase, kHalf);
    Keys(kArcCrawlYBase, kHalf);
    Keys(kArcTurnBase, F(2));
    Keys(kArcWaveYBase, Fr(1, 4));
    BtlTask *t = EftChain_Create(&arg);
    Update();
    const EftChainWork *w = W(t);
    ASSERT_EQ(LiveStrands(t), 5);
    const f32 half = kHalf * kMathfPi, turn = half * F(2);
    for (int i = 0; i < 5; i++) {
        const bool odd = i & 1;
        EXPECT_EQ(w->chain[i].stepX.bits, (odd ? -half : half).bits) << i;
        EXPECT_EQ(w->chain[i].crawlY.bits, (odd ? -turn : turn).bits) << i;
    }
    EXPECT_EQ(w->slot, 1);
    const f32 quarter = Fr(1, 4) * kMathfPi;
    EXPECT_EQ(w->rotY[0].bits, (quarter + quarter).bits) << "slot 0 twice";
    EXPECT_FLOAT_EQ(H(w->rotY[1]), -H(quarter));
}

// ---- a strand's life --------------------------------------------------------------------------------

// showAt 0: the strand shows on its first update at endWidth and endAlpha, at full factors after.
TEST_F(Arcs, ShowAtZeroShowsOnTheFirstUpdate) {
    Keys(kArcEndWidth, Fr(1, 2));
    Keys(kArcEndAlpha, Fr(1, 4));
    BtlTask *t = EftChain_Create(&arg);
    Update();
    const EftArcChain &ch = W(t)->chain[0];
    ASSERT_TRUE(ch.flags & kArcLive);
    EXPECT_TRUE(ch.flags & kArcShown);
    EXPECT_EQ(ch.width.bits, Fr(1, 2).bits);
    EXPECT_EQ(ch.alpha.bits, Fr(1, 4).bits);
    EXPECT_EQ(Node(ch, 0)->color.w.bits, (Fr(1, 4) * kFull).bits);
    EXPECT_TRUE(ch.flags & kArcVisible);
    Update();
    EXPECT_EQ(ch.width.bits, kOne.bits);
    EXPECT_EQ(ch.alpha.bits, kOne.bits);
    EXPECT_EQ(Node(ch, 0)->color.w.bits, kFull.bits);
    EXPECT_EQ(Node(ch, 4)->color.w.bits, kZero.bits) << "the drifting tip is clear";
    EXPECT_EQ(Node(ch, 3)->color.w.bits, (kFull * kHalf).bits) << "the node behind it half";
}

// Before showAt x life the strand is not visible (alpha 0).
TEST_F(Arcs, ShowAtHalfWaitsHalfTheLife) {
    Keys(kArcShowAt, kHalf);
    BtlTask *t = EftChain_Create(&arg);
    const EftArcChain &ch = W(t)->chain[0];
    for (int f = 0; f < 15; f++) {
        Update();
        EXPECT_FALSE(ch.flags & kArcVisible) << f;
    }
    Update();
    EXPECT_TRUE(ch.flags & kArcVisible);
}

// shrinkRate 0 never shrinks: every node stays revealed until the life is over and the alpha has
// gone to 0. A shrinking strand hides its nodes from life - count / rate on.
TEST_F(Arcs, ShrinkRateZeroNeverShrinks) {
    struct Case {
        int rate;
        int shownAfterLife;
    } cases[] = {{0, 5}, {1, 0}};
    for (const Case &c : cases) {
        Keys(kArcShrinkRate, F(c.rate));
        Keys(kArcSpawnWait, F(10));  // one wave for the whole test
        BtlTask *t = EftChain_Create(&arg);
        const EftArcChain &ch = W(t)->chain[0];
        for (int f = 0; f < 30; f++) Update();
        EXPECT_EQ(ch.shown.toInt(), c.shownAfterLife) << c.rate;
        EXPECT_TRUE(ch.flags & kArcShrunk) << c.rate;
        EXPECT_FALSE(ch.flags & kArcEnded) << "alive to its last frame";
        Update();  // time 30: the life is over, the alpha goes to 0
        EXPECT_TRUE(ch.flags & kArcEnded) << c.rate;
        EXPECT_EQ(UsedNodes(), 5);
        Update();
        EXPECT_EQ(ch.flags, 0) << "freed";
        EXPECT_EQ(UsedNodes(), 0);
        EXPECT_EQ(W(t)->live, 0);
        EftChain_Kill(t);
        Update();
    }
}

// Fades scale the alpha: in over fadeIn frames from 0, out over the last fadeOut frames.
TEST_F(Arcs, FadesScaleTheAlpha) {
    Keys(kArcFadeIn, Fr(4, 30));
    Keys(kArcFadeOut, Fr(4, 30));
    Keys(kArcSpawnWait, F(10));
    BtlTask *t = EftChain_Create(&arg);
    const EftArcChain &ch = W(t)->chain[0];
    std::vector<float> a;
    for (int f = 0; f < 30; f++) {
        Update();
        a.push_back(H(ch.color.w));
    }
    // In: 0, 1/4, 2/4, then full on the fourth frame; out from life - 4 on: 4/4, 3/4, 2/4, clear.
    const std::vector<float> start = {0, 255.0f / 4, 255.0f / 2, 255, 255};
    for (size_t i = 0; i < start.size(); i++) EXPECT_FLOAT_EQ(a[i], start[i]) << i;
    EXPECT_FLOAT_EQ(a[25], 255.0f);
    EXPECT_FLOAT_EQ(a[26], 255.0f);
    EXPECT_FLOAT_EQ(a[27], 255.0f * 3 / 4);
    EXPECT_FLOAT_EQ(a[28], 255.0f / 2);
    EXPECT_FLOAT_EQ(a[29], 0);
    EXPECT_TRUE(ch.flags & kArcEnded);
}

// Colour blends from start to end over the life (offset mode 0); mode 2 keeps the start colour.
TEST_F(Arcs, ColourBlendsOverTheLife) {
    Keys(kArcSpawnWait, F(10));
    for (auto &k : keys.col2Base) k[1] = kZero;  // green goes out
    for (u8 mode : {u8{0}, u8{2}}) {
        param.offsetMode = mode;
        BtlTask *t = EftChain_Create(&arg);
        const EftArcChain &ch = W(t)->chain[0];
        for (int f = 0; f < 16; f++) Update();  // the 16th update's ratio is 15 / 30
        EXPECT_FLOAT_EQ(H(ch.color.y), mode == 0 ? 127.5f : 255.0f) << int(mode);
        EXPECT_FLOAT_EQ(H(ch.color.x), 255.0f);
        EftChain_Kill(t);
        Update();
    }
}

// ---- the effect's life and controls ---------------------------------------------------------------

// A timed effect stops spawning when its life is over and ends when its last strand has gone; the
// end wait keeps it spawning; the start delay holds everything.
TEST_F(Arcs, LifeStopDelayAndEndWait) {
    arg.life = Fr(1, 3);  // 10 frames
    Keys(kArcSpawnWait, Fr(1, 10));  // 3 frames
    BtlTask *t = EftChain_Create(&arg);
    EXPECT_EQ(EftChain_SetParam5(t, F(2)), 1);
    Update();
    Update();
    EXPECT_EQ(LiveStrands(t), 0) << "delayed";
    int updates = 2;
    while (EftChain_IsAlive(t) && updates < 100) {
        Update();
        updates++;
    }
    // Waves at 0, 4, 8 of the effect's 10 frames; the last strand lives 30 frames and one more to free.
    EXPECT_EQ(updates, 2 + 8 + 32);
    BtlTask *u = EftChain_Create(&arg);
    EftChain_SetParam6(u, F(20));
    EXPECT_EQ(EftChain_Stop(u), 1);
    int waves = 0;
    for (int f = 0; f < 30; f++) {
        const int before = W(u)->live;
        Update();
        waves += W(u)->live > before ? 1 : 0;
    }
    EXPECT_EQ(waves, 5) << "spawning goes on for the end wait: frames 0, 4, 8, 12, 16";
}

// Warp moves the nodes at once; SetPos moves them on their next update. SetDir turns new strands.
TEST_F(Arcs, WarpSetPosAndSetDir) {
    BtlTask *t = EftChain_Create(&arg);
    Update();
    const EftArcNode *n = Node(W(t)->chain[0], 2);
    EXPECT_NEAR(H(n->world.x), 16.0f, 1e-3f) << "along the direction, radius 16";
    const Vec4 to = P(100, 0, 100);
    EXPECT_EQ(EftChain_Warp(t, &to), 1);
    EXPECT_NEAR(H(n->world.x), 116.0f, 1e-3f);
    const Vec4 back = P(0, 0, 100);
    EXPECT_EQ(EftChain_SetPos(t, &back), 1);
    EXPECT_NEAR(H(n->world.x), 116.0f, 1e-3f) << "not before the update";
    Update();
    EXPECT_NEAR(H(n->world.x), 16.0f, 1e-3f);
    EftChain_Kill(t);
    Update();
    BtlTask *u = EftChain_Create(&arg);
    const Vec4 down = P(0, -1, 0);
    EXPECT_EQ(EftChain_SetDir(u, &down), 1);
    Update();
    const EftArcNode *m = Node(W(u)->chain[0], 2);
    EXPECT_NEAR(H(m->pos.y), -16.0f, 1e-3f) << "new strands follow the direction";
    EXPECT_NEAR(H(m->pos.x), 0.0f, 1e-3f);
}

// A crawling strand moves each node to its successor's place and the tip on along its turn.
TEST_F(Arcs, CrawlingStrandMovesTowardItsHead) {
    param.kind = kArcKindCrawl;
    param.flags = 0;
    Keys(kArcSpawnWait, F(10));
    Keys(kArcCrawlYBase, Fr(1, 10));
    Keys(kArcTurnBase, kOne);
    Keys(kArcStepYBase, Fr(1, 10));
    BtlTask *t = EftChain_Create(&arg);
    Update();
    const EftArcChain &ch = W(t)->chain[0];
    std::vector<Vec4> before;
    for (int i = 0; i < 5; i++) before.push_back(Node(ch, i)->pos);
    Update();
    for (int i = 0; i < 4; i++) EXPECT_EQ(Node(ch, i)->pos.x.bits, before[i + 1].x.bits) << i;
    EXPECT_NE(Node(ch, 4)->pos.x.bits, before[4].x.bits) << "the tip moved on";
    EXPECT_FLOAT_EQ(H(Node(ch, 4)->radius), 32.0f);
}

// Two effects on one texture entry place it once a frame; an entry kept this frame is shared.
TEST_F(Arcs, TextureOncePerFrame) {
    BtlTask *a = EftChain_Create(&arg);
    BtlTask *b = EftChain_Create(&arg);
    set.tex[0].tex0 = 0x1234;
    set.kept = 1;
    Update();
    EXPECT_EQ(W(a)->tex0, 0x1234u);
    EXPECT_EQ(W(b)->tex0, 0x1234u);
    set.kept = 0;
    Update();
    EXPECT_EQ(set.kept, 1u) << "placed by the first";
    EXPECT_EQ(W(b)->tex0, W(a)->tex0);
}

// ---- drawing ----------------------------------------------------------------------------------------

// The plain strand at depth 100: a strip for each revealed node that has a successor (4), in the
// bucket of its four depths, entry layer (layer - 2 from 2 on, drawn in context 2), colours per
// node; view-only puts every depth at 0xFFFFFF; clipped triangles make two packets a segment.
TEST_F(Arcs, StripAndClippedDrawers) {
    EftWorld().outOfViewObj = -1;
    FakeFamilyGates();
    struct Case {
        const char *name;
        int layer;
        u32 flags;
        bool viewOnly;
        size_t packets;
        int entry;
    } cases[] = {
        {"strip", 0, 0, false, 4, 0},
        {"strip layer 3", 3, 0, false, 4, 1},
        {"strip view-only", 1, 0, true, 4, 1},
        {"clipped", 0, kArcDefClipped, false, 8, 0},
    };
    for (const Case &c : cases) {
        param.layer = static_cast<u8>(c.layer);
        param.flags = kArcDefOriented | c.flags;
        BtlTask *t = EftChain_Create(&arg);
        if (c.viewOnly) EftChain_SetViewOnly(t, 1);
        Frame();
        const std::vector<At> got = AllLinked();
        ASSERT_EQ(got.size(), c.packets) << c.name;
        for (size_t i = 0; i < got.size(); i++) {
            const At &a = got[i];
            EXPECT_EQ(a.entry, c.entry) << c.name;
            if (c.flags & kArcDefClipped) continue;
            EXPECT_EQ(Rd64(a.p, 32) & 0x3FF, c.layer >= 2 ? 0x25Cu : 0x5Cu) << c.name;
            for (int v = 0; v < 4; v++) {
                const u32 z = static_cast<u32>(Rd64(a.p, 48 + 24 * v + 16) >> 32) & 0xFFFFFF;
                if (c.viewOnly) EXPECT_EQ(z, 0xFFFFFFu) << c.name;
                else EXPECT_EQ(z, 16777216u / 100) << c.name;
            }
            if (!c.viewOnly) {
                EXPECT_EQ(a.bucket, (4 * (16777216 / 100)) >> 10) << c.name;
            }
        }
        if (!(c.flags & kArcDefClipped)) {
            // Colours per node: one segment runs from half alpha to the clear tip.
            int tips = 0;
            for (const At &a : got)
                tips += (Rd64(a.p, 48) >> 24 & 0xFF) == 127 && (Rd64(a.p, 48 + 48) >> 24 & 0xFF) == 0 ? 1 : 0;
            EXPECT_EQ(tips, 1) << c.name;
        }
        EftChain_Kill(t);
        Update();
    }
}

// Owners hidden, or out of view for a view-only effect, draw nothing; a stopped owner's effect
// stands still (no spawn, no timers) but still ends when killed.
TEST_F(Arcs, GatesHideAndStop) {
    FakeFamilyGates();
    BtlTask *t = EftChain_Create(&arg);
    EftWorld().stoppedObj = 1;
    Frame();
    EXPECT_EQ(LiveStrands(t), 0) << "stopped: no wave";
    EXPECT_TRUE(AllLinked().empty());
    EftWorld().stoppedObj = -99;
    Frame();
    EXPECT_EQ(AllLinked().size(), 4u);
    EftWorld().hiddenObj = 1;
    Frame();
    EXPECT_TRUE(AllLinked().empty());
    EftWorld().hiddenObj = -99;
    EftChain_SetViewOnly(t, 1);
    EftWorld().outOfViewObj = 1;
    Frame();
    EXPECT_TRUE(AllLinked().empty());
    EftWorld().stoppedObj = 1;
    EftChain_Kill(t);
    Update();
    EXPECT_EQ(EftChain_IsAlive(t), 0);
    EXPECT_EQ(UsedNodes(), 0) << "the term handed the nodes back";
}

}  // namespace
