// Billboards and line keys: the list and records, fades, stops and delays, keys, pulses, the sheet,
// the texture step, and the four drawers (sprite, depth quad, line strip, clipped line).
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect/btl_task.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "battle/effect_prims/eft_family.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "port/core/platform_random.h"
#include "support/eft_prim_files.h"

namespace {
using namespace eft_prim_files;

f32 F(int v) { return f32::fromInt(v); }
float H(f32 v) { return std::bit_cast<float>(v.bits); }

class Bills : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Port_Srand(5);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftBillMgrClass, 0));
        ASSERT_TRUE(EftBill_GetList());
        def = EftPrimFile_PlainBill();
        col = EftPrimFile_WhiteLineColours();
        set = EftAeTexSet16{};
        set.count = kEftBillTexEntries;
        arg = EftBillArg{};
        arg.pos = P(0, 0, 100);
        arg.dir = P(0, 1, 0);
        arg.chr = 1;
        arg.size = kOne;
        arg.res = Port_Addr(&set);
        arg.def = Port_Addr(&def);
        arg.unk38 = Port_Addr(&col);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftBill_GetList());
        EftFamily_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    static EftBill *W(BtlTask *t) { return Port_Ptr<EftBill>(t->work); }
    void Update() {
        Ot_Reset();
        BtlTaskList_Update(root);
    }
    // One frame; true when it linked a packet.
    bool Frame() {
        Update();
        BtlTaskList_Draw(root);
        set.kept = 0;
        return !AllLinked().empty();
    }
    static inline EftBillDef sDef{};
    static inline EftLineDef2 sCol{};
    static inline EftAeTexSet16 sSet{};
    static inline EftBillArg sArg{};
    EftBillDef &def = sDef;
    EftLineDef2 &col = sCol;
    EftAeTexSet16 &set = sSet;
    EftBillArg &arg = sArg;
    BtlTaskList *root = nullptr;
};

// ---- list and records -------------------------------------------------------------------------------

TEST_F(Bills, FortyBillboardsAndRefusedRecords) {
    std::vector<BtlTask *> t;
    for (int i = 0; i < kEftBillCapacity; i++) t.push_back(EftBill_Create(&arg));
    for (BtlTask *x : t) ASSERT_TRUE(x);
    EXPECT_FALSE(EftBill_Create(&arg)) << "the 41st";
    for (BtlTask *x : t) EftBill_Kill(x);
    Update();
    struct Case {
        const char *name;
        u32 defBytes, colBytes;
        u8 blend;
        bool ok;
    } cases[] = {{"layer 3", 144, 144, 3, true},
                 {"layer 4", 144, 144, 4, false},
                 {"definition short", 143, 144, 0, false},
                 {"colours short", 144, 140, 0, false}};
    testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        def.blend = c.blend;
        BtlTask *b = EftBill_CreateSized(&arg, c.defBytes, c.colBytes);
        EXPECT_EQ(b != nullptr, c.ok) << c.name;
        EftBill_Kill(b);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << "one line per kind of fault: " << err;
    EXPECT_EQ(err.find("qor: effect: billboard"), 0u) << err;
}

// ---- fades, stops and delays ------------------------------------------------------------------------

// fadeIn 0 shows the key alpha from the first update and draws from then on; fadeIn 1 s gives the
// factors 0, 1/30, 2/30, ... and the full alpha on the 30th update.
TEST_F(Bills, FadeInFromTheFirstUpdate) {
    BtlTask *a = EftBill_Create(&arg);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(W(a)->color.w.bits, F(255).bits);
    EftBill_Kill(a);
    Update();
    def.fadeIn = kOne;
    BtlTask *b = EftBill_Create(&arg);
    for (int i = 0; i < 29; i++) {
        Update();
        EXPECT_EQ(W(b)->color.w.bits, (F(255) * (F(i) / F(30))).bits) << i;
    }
    Update();
    EXPECT_EQ(W(b)->color.w.bits, F(255).bits);
    EXPECT_TRUE(W(b)->flags & kBillFadedIn);
}

// Stop with endDelay 0 and no fade-out ends at the next update, not drawn again; stopped during
// its start delay, it ends without ever being drawn; an end delay of 3 holds the picture 3 updates
// and ends in the 4th.
TEST_F(Bills, StopsEndAfterTheirDelays) {
    struct Case {
        const char *name;
        int delay, endDelay;
        int drawnBeforeStop, updatesToEnd;
    } cases[] = {
        {"running", 0, 0, 1, 1},
        {"in its delay", 5, 0, 0, 1},
        {"end delay 3", 0, 3, 1, 4},
    };
    for (const Case &c : cases) {
        BtlTask *t = EftBill_Create(&arg);
        EftBill_SetDelay(t, F(c.delay));
        EftBill_SetEndDelay(t, F(c.endDelay));
        int drawn = 0;
        if (c.drawnBeforeStop) drawn += Frame();
        EXPECT_EQ(EftBill_Stop(t), 1);
        int updates = 0;
        while (EftBill_IsAlive(t) && updates < 10) {
            drawn += Frame();
            updates++;
        }
        EXPECT_EQ(updates, c.updatesToEnd) << c.name;
        EXPECT_EQ(drawn, c.drawnBeforeStop + c.updatesToEnd - 1) << c.name;
    }
}

// A fade-out of 3 frames after the stop: the factors 1 and 2/3, then alpha 0 and the end as the
// count reaches 0.
TEST_F(Bills, FadeOutAfterTheStop) {
    def.fadeOut = F32(0x3DCCCCCD);  // 0.1 s
    BtlTask *t = EftBill_Create(&arg);
    Update();
    EftBill_Stop(t);
    std::vector<float> alpha;
    while (EftBill_IsAlive(t) && alpha.size() < 10) {
        Update();
        alpha.push_back(H(W(t)->color.w));
    }
    ASSERT_EQ(alpha.size(), 3u);
    EXPECT_EQ(alpha[0], 255.0f);
    EXPECT_NEAR(alpha[1], 170.0f, 0.01f);
    EXPECT_EQ(alpha[2], 0.0f);
}

// Life 0 never stops by itself; a life of 0.1 s stops after 3 updates.
TEST_F(Bills, LifeRunsOutIntoAStop) {
    BtlTask *endless = EftBill_Create(&arg);
    arg.life = F32(0x3DCCCCCD);
    BtlTask *brief = EftBill_Create(&arg);
    for (int i = 0; i < 3; i++) Update();
    EXPECT_TRUE(W(brief)->flags & kBillStopping);
    EXPECT_FALSE(W(endless)->flags & kBillStopping);
    Update();
    EXPECT_EQ(EftBill_IsAlive(brief), 0);
    for (int i = 0; i < 100; i++) Update();
    EXPECT_EQ(EftBill_IsAlive(endless), 1);
}

// ---- keys, pulses, sheet ----------------------------------------------------------------------------

// keyTime 1 s, split 0.5: the first update uses key 0, later ones the key blended the update
// before; at timer 10 10/15 of the way to key 1, at 20 5/15 on to key 2; from the 30th, key 2.
TEST_F(Bills, KeysBlendOverTheKeyTime) {
    def.flags = kBillDefKeyed;
    def.width[0] = kZero;
    def.width[1] = F(15);
    def.width[2] = F(45);
    BtlTask *t = EftBill_Create(&arg);
    std::vector<float> w;
    for (int i = 0; i < 33; i++) {
        Update();
        w.push_back(H(W(t)->w));
    }
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 0.0f);
    EXPECT_NEAR(w[11], 10.0f, 1e-4f) << "blended at timer 10";
    EXPECT_NEAR(w[21], 25.0f, 1e-4f) << "blended at timer 20";
    EXPECT_EQ(w[30], 45.0f);
    EXPECT_EQ(w[32], 45.0f);
}

// A width pulse of 0.5 s runs its timer 0, 1, ..., 15, 14, ..., 1 and again from 0.
TEST_F(Bills, SizePulseRisesAndFalls) {
    def.flags = kBillDefSizePulse;
    Keys(def.b0, kOne);
    Keys(def.b1, F(2));
    Keys(def.bTime, F32(0x3F000000));
    BtlTask *t = EftBill_Create(&arg);
    std::vector<float> w;
    for (int i = 0; i < 32; i++) {
        Update();
        w.push_back(H(W(t)->w));
    }
    for (int i = 0; i <= 15; i++) EXPECT_NEAR(w[i], 4.0f * (1 + i / 15.0f), 1e-4f) << i;
    for (int i = 16; i < 30; i++) EXPECT_NEAR(w[i], 4.0f * (1 + (30 - i) / 15.0f), 1e-4f) << i;
    EXPECT_EQ(w[30], 4.0f);
}

// A sheet of 4 x 2 at 0.1 s a frame shows frames 0 to 7 for 3 updates each, then 0 again; frame 5
// is u 0.25..0.5, v 0.5..1. Without columns (or rows) the image stays whole and nothing divides.
TEST_F(Bills, SheetFramesAndASheetWithoutColumns) {
    def.flags = kBillDefSheet;
    def.cols = 4;
    def.rows = 2;
    def.frameTime = F32(0x3DCCCCCD);
    BtlTask *t = EftBill_Create(&arg);
    std::vector<int> frames;
    for (int i = 0; i < 26; i++) {
        Update();
        const EftBill *w = W(t);
        frames.push_back((w->u0 / w->du).toInt() + 4 * (w->v0 / w->dv).toInt());
        if (frames.back() == 5) {
            EXPECT_EQ(H(w->u0), 0.25f);
            EXPECT_EQ(H(w->u1), 0.5f);
            EXPECT_EQ(H(w->v0), 0.5f);
            EXPECT_EQ(H(w->v1), 1.0f);
        }
    }
    for (int i = 0; i < 24; i++) EXPECT_EQ(frames[i], i / 3) << i;
    EXPECT_EQ(frames[24], 0);
    EftBill_Kill(t);
    Update();
    def.cols = 0;
    BtlTask *whole = EftBill_Create(&arg);
    for (int i = 0; i < 4; i++) EXPECT_TRUE(Frame());
    EXPECT_EQ(W(whole)->u1.bits, kOne.bits);
    EXPECT_EQ(W(whole)->v1.bits, kOne.bits);
    EXPECT_EQ(W(whole)->frame, 0);
}

// ---- textures ---------------------------------------------------------------------------------------

// Two billboards on one entry cause one upload a frame; an entry past 15 draws nothing, with one line.
TEST_F(Bills, OneUploadPerEntryAndEntriesPastTheSet) {
    BtlTask *a = EftBill_Create(&arg);
    BtlTask *b = EftBill_Create(&arg);
    set.tex[0].tex0 = 0x4321;
    set.kept = 1;
    Update();
    EXPECT_EQ(W(a)->tex, 0x4321u);
    EXPECT_EQ(W(b)->tex, 0x4321u);
    set.kept = 0;
    W(b)->tex = 0x99;
    Update();
    EXPECT_EQ(set.kept, 1u);
    EXPECT_EQ(W(b)->tex, W(a)->tex) << "the second takes the first's TEX0";
    EftBill_Kill(a);
    EftBill_Kill(b);
    Update();
    testing::internal::CaptureStderr();
    for (int entry : {16, -1, 200}) {
        arg.unk24 = entry;
        BtlTask *t = EftBill_Create(&arg);
        ASSERT_TRUE(t) << entry;
        EXPECT_FALSE(Frame()) << entry;
        EftBill_Kill(t);
        Update();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(set.kept, 0u);
}

// ---- drawing ----------------------------------------------------------------------------------------

// The sprite is the sprite writer's packet; the depth sprite two clipped triangles; the line strip
// one packet at the bucket of its depths, and 4095 when it is a front line; the clipped line two
// triangles in the bucket of its depths.
TEST_F(Bills, SpriteDepthQuadLineStripAndClippedLine) {
    EftWorld().outOfViewObj = -1;
    FakeFamilyGates();
    struct Case {
        const char *name;
        u8 shape;
        int flags, front;
        size_t packets;
        int bucket;  // -1: not checked
    } cases[] = {
        {"sprite", kBillShapeSprite, 0, 0, 1, -1},
        {"depth sprite", kBillShapeSprite, kBillDefDepth, 0, 2, -1},
        {"line strip", kBillShapeLine, 0, 0, 1, 655},
        {"front line strip", kBillShapeLine, 0, 1, 1, 4095},
        {"clipped line", kBillShapeLine, kBillDefDepth, 0, 2, 655},
        {"shape 2", 2, 0, 0, 0, -1},
    };
    for (const Case &c : cases) {
        def.shape = c.shape;
        def.flags = c.flags;
        BtlTask *t = EftBill_Create(&arg);
        if (c.front) EftBill_SetFront(t);
        Frame();
        const std::vector<At> got = AllLinked();
        ASSERT_EQ(got.size(), c.packets) << c.name;
        for (const At &a : got)
            if (c.bucket >= 0) {
                EXPECT_NEAR(a.bucket, c.bucket, 1) << c.name;
            }
        if (c.front) {
            for (int v = 0; v < 4; v++)
                EXPECT_EQ(static_cast<u32>(Rd64(got[0].p, 48 + 24 * v + 16) >> 32) & 0xFFFFFF, 0xFFFFFFu);
        }
        if (c.shape == kBillShapeSprite && !c.flags) {
            std::vector<u8> mine(got[0].p + 16, got[0].p + 144);
            Ot_Reset();
            EftBill *w = W(t);
            EftGfx_DrawSprite(&w->arg.pos, &w->color, w->w, w->h, w->u0, w->v0, w->u1, w->v1, w->angle, 0, 0, w->tex);
            const std::vector<At> ref = AllLinked();
            ASSERT_EQ(ref.size(), 1u);
            EXPECT_EQ(std::vector<u8>(ref[0].p + 16, ref[0].p + 144), mine);
        }
        EftBill_Kill(t);
        Update();
    }
}

// Hidden owners, and front billboards of owners out of view, draw nothing; a stopped owner's
// billboard holds, but a Kill still ends it.
TEST_F(Bills, GatesHideStopAndKill) {
    FakeFamilyGates();
    BtlTask *t = EftBill_Create(&arg);
    EXPECT_TRUE(Frame());
    EftWorld().hiddenObj = 1;
    EXPECT_FALSE(Frame());
    EftWorld().hiddenObj = -99;
    EftBill_SetFront(t);
    EftWorld().outOfViewObj = 1;
    EXPECT_FALSE(Frame());
    EftWorld().outOfViewObj = -99;
    EftWorld().stoppedObj = 1;
    EftBill_Stop(t);
    for (int i = 0; i < 3; i++) Update();
    EXPECT_EQ(EftBill_IsAlive(t), 1) << "stopped: the stop does not run";
    EftBill_Kill(t);
    Update();
    EXPECT_EQ(EftBill_IsAlive(t), 0);
}

// A handle of another family, or a dead one, is refused by every control operation.
TEST_F(Bills, ForeignAndDeadHandlesRefused) {
    BtlTask *mgr = Port_Ptr<BtlTask>(root->head);
    const Vec4 v = P(1, 2, 3);
    EXPECT_EQ(EftBill_SetPos(mgr, &v), 0);
    EXPECT_EQ(EftBill_SetType(nullptr, 2), 0);
    BtlTask *t = EftBill_Create(&arg);
    EXPECT_EQ(EftBill_SetDir(t, &v), 1);
    EXPECT_EQ(W(t)->arg.dir.w.bits, kOne.bits);
    EftBill_Kill(t);
    Update();
    EXPECT_EQ(EftBill_SetPos(t, &v), 0);
    EXPECT_EQ(EftBill_IsAlive(t), 0);
}
}  // namespace
