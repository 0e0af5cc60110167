// Animated parts: delay, lifetime, hold and fade, the checked control API and the draw flags of
// each mode, driven through the task tree.
#include <cstring>
#include <vector>

#include "battle/effect/eft_anim_part.h"
#include "eft_draw_fixture.h"
#include "sys/heap.h"

namespace {
// Answers given to the part code by the fake neighbours. The defaults describe a running, visible
// scene outside a tag battle, with the effect camera on and the part in view.
struct FakeScene {
    int stopped = 0, hidden = 0, tag = 0, cam = 1, inView = 1;
};
FakeScene gS;
// The lambdas read gS on each call, so a test can change the scene between frames without
// installing the table again.
const EftAnimPartNeighbours kFakes = {[](int, int) { return gS.stopped; }, [](int, int) { return gS.hidden; },
                                      [] { return gS.tag; }, [] { return gS.cam; }, [](int) { return gS.inView; }};

// A one-layer pack of two keys (frames 0 and 1000), 100 frames long, in a heap block.
GAddr OneLayerPack() {
    struct {
        EftSprPack h;
        EftSprLayerDef d;
        EftSprKey k[2];
    } pk{};
    pk.h.magic = kEftSprPackMagic;
    pk.h.layerCount = 1;
    pk.h.keysOfs = 64;
    pk.d.speed = 1;
    pk.d.length = 1000;
    pk.d.keyCount = 2;
    for (int i = 0; i < 2; i++) {
        pk.k[i].scale = P(1, 1, 1);
        pk.k[i].color[0] = pk.k[i].color[3] = 128;
    }
    // The second key lies far beyond any frame the tests reach (80 at most), so playback never
    // runs out during a test.
    pk.k[1].frame = 1000;
    static_assert(sizeof(pk) == 192);
    // Parts refer to the pack by address, so it is copied out of this function's stack into a heap
    // block that outlives the call.
    GAddr a = Heap_Alloc(sizeof(pk), 16, 0, kHeapAny);
    memcpy(Port_Ptr<void>(a), &pk, sizeof(pk));
    return a;
}

// Parts are not updated directly. Adding the manager task to the root list makes the part list
// available, and updating or drawing the root then reaches the parts through it.
class EftAnimPartTest : public EftDrawTest {
protected:
    BtlTaskList *root = nullptr;
    EftAnimPartArg arg{};
    void SetUp() override {
        EftDrawTest::SetUp();
        BtlTask_ResetForTest();
        EftSprAnim_InitPool();
        gS = FakeScene{};
        EftAnimPart_SetNeighboursForTest(&kFakes);
        root = BtlTaskList_Create(nullptr, 2, 16);
        ASSERT_NE(BtlTaskList_AddTail(root, &gEftAnimPartMgrClass, 0), nullptr);
        ASSERT_NE(gEftAnimPartList, 0u);
        arg.pos = P(0, 0, 100);
        arg.dir = P(0, 0, -1);
        arg.size = kOne;
        arg.tex = OneLayerPack();
        GAddr set = Heap_Alloc(sizeof(EftAeTexSet32), 16, 0, kHeapAny);
        memset(Port_Ptr<void>(set), 0, sizeof(EftAeTexSet32));
        arg.res = set;
    }
    void TearDown() override {
        // The tasks must go first, while the animation pool that their slots belong to still
        // exists.
        BtlTaskList_Destroy(root);
        EftAnimPart_SetNeighboursForTest(nullptr);
        EftSprAnim_TermPool();
        EftDrawTest::TearDown();
    }
    static EftAnimPart *Part(BtlTask *t) { return Port_Ptr<EftAnimPart>(t->work); }
    void Frame() { BtlTaskList_Update(root); }
};

TEST_F(EftAnimPartTest, StopHoldsThenFadesThenDies) {
    BtlTask *t = EftAnimPart_Create(&arg);
    ASSERT_NE(t, nullptr);
    Frame();
    ASSERT_EQ(EftAnimPart_SetHold(t, f32::fromInt(2)), 1);
    ASSERT_EQ(EftAnimPart_SetFade(t, f32::fromInt(4)), 1);
    ASSERT_EQ(EftAnimPart_Stop(t), 1);
    // The record is kept from here on because the last colour is read after the part has died.
    EftAnimPart *p = Part(t);
    // Two unchanged frames, then 1.0, 0.75, 0.5, and the fourth fade frame ends it at 0.
    const u32 want[] = {kOne.bits, kOne.bits, kOne.bits, F32(0x3F400000).bits, F32(0x3F000000).bits, 0};
    // The fade falls by 1/4 a frame, but 0.25 is never seen: the fourth fade frame goes straight
    // from 0.5 to 0. The part must be alive before each of the six frames and dead only after the
    // last.
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(EftAnimPart_IsAlive(t), 1) << i;
        Frame();
        EXPECT_EQ(p->obj.color.w.bits, want[i]) << "frame " << i;
    }
    EXPECT_EQ(EftAnimPart_IsAlive(t), 0);
    Frame();  // reaped
    EXPECT_EQ(EftAnimPart_Stop(t), 0);
}

TEST_F(EftAnimPartTest, LifetimeAndDelayCountFrames) {
    struct Case {
        const char *name;
        f32 life;
        int delay, updates;
        int alive, visible;
        f32 frame;  // the layer's frame
    };
    const f32 half = F32(0x3F000000);
    // Each update moves the layer on by 2 frames, so 14 updates give 28 and 40 give 80. Half a
    // second equals 15 updates, and the part dies on the fifteenth with its visible flag still
    // set. With a delay of 2, the third update both shows the part and makes the first step,
    // giving frame 2.
    const Case cases[] = {
        {"life 0.5 s runs 14 frames", half, 0, 14, 1, 1, f32::fromInt(28)},
        {"life 0.5 s ends on frame 15", half, 0, 15, 0, 1, kZero},
        {"no life keeps playing", kZero, 0, 40, 1, 1, f32::fromInt(80)},
        {"delay 2 waits two frames", kZero, 2, 2, 1, 0, kZero},
        {"then starts", kZero, 2, 3, 1, 1, f32::fromInt(2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        arg.life = c.life;
        BtlTask *t = EftAnimPart_Create(&arg);
        ASSERT_NE(t, nullptr);
        EftAnimPart_SetDelay(t, f32::fromInt(c.delay));
        for (int i = 0; i < c.updates; i++) Frame();
        EftAnimPart *p = Part(t);
        // This compares the masked flag with 1 directly, so it relies on the alive flag being bit
        // 0. The visible flag is reduced to a bool first and may be any bit.
        EXPECT_EQ(p->flags & kEftAnimPartAlive, c.alive);
        EXPECT_EQ((p->flags & kEftAnimPartVisible) != 0, c.visible != 0);
        // A dead part has given its animation slot back.
        const EftSprLayer *l = EftSprAnim_GetLayer(&p->obj, 0);
        if (c.alive) {
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->frame.bits, c.frame.bits);
        } else {
            EXPECT_EQ(l, nullptr);
        }
        // The result is ignored because the part may already have died of its lifetime. The frames
        // after it let the slot be freed before the next case.
        EftAnimPart_Kill(t);
        Frame();
        Frame();
    }
}

TEST_F(EftAnimPartTest, ModesPickDrawFlags) {
    struct Case {
        int mode, inView, tag, cam;
        int drawFlags;  // -1 not drawn
    };
    // Out of view has different effects by mode. Mode 6 changes from 5 to 9 in a tag battle or
    // without the camera, while modes 1 and 8 are then not drawn at all.
    const Case cases[] = {
        {0, 1, 0, 1, 9},  {2, 0, 0, 1, 9},  {1, 1, 0, 1, 5},  {3, 1, 0, 1, 5},   {4, 0, 0, 1, 10}, {5, 0, 0, 1, 6},
        {6, 1, 0, 1, 5},  {7, 1, 0, 1, 0},  {9, 0, 0, 1, 18}, {12, 1, 0, 1, 0},  {8, 1, 0, 1, 17},
        // Out of view only counts in tag battles or without the effect camera.
        {6, 0, 0, 1, 5},  {6, 0, 1, 1, 9},  {6, 0, 0, 0, 9},  {8, 0, 0, 0, -1},  {1, 0, 1, 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " in view " << c.inView << " tag " << c.tag);
        // The ordering table is emptied for each case, so that AllLinked finds only what this case
        // drew.
        Ot_ResetForTest();
        Ot_Init();
        gS = FakeScene{0, 0, c.tag, c.cam, c.inView};
        arg.mode = c.mode;
        BtlTask *t = EftAnimPart_Create(&arg);
        ASSERT_NE(t, nullptr);
        // A task is not drawn before its first update, so one frame has to run ahead of the draw.
        Frame();
        // Drawing overwrites this value. If the part is skipped the -1 stays, which is what the
        // table expects for undrawn cases.
        Part(t)->obj.drawFlags = -1;
        BtlTaskList_Draw(root);
        EXPECT_EQ(Part(t)->obj.drawFlags, c.drawFlags);
        // Every drawn mode but the last-bucket ones puts the quad near bucket 655.
        if (c.drawFlags >= 0) EXPECT_FALSE(AllLinked().empty());
        else EXPECT_TRUE(AllLinked().empty());
        EftAnimPart_Kill(t);
        Frame();
        Frame();
    }
}

TEST_F(EftAnimPartTest, HiddenPartsUpdateButDoNotDraw) {
    BtlTask *t = EftAnimPart_Create(&arg);
    gS.hidden = 1;
    Frame();
    BtlTaskList_Draw(root);
    EXPECT_TRUE(AllLinked().empty());
    // One update has moved the layer to frame 2 although nothing was linked for drawing.
    EXPECT_EQ(EftSprAnim_GetLayer(&Part(t)->obj, 0)->frame.bits, f32::fromInt(2).bits);
    // Stopped: neither steps nor counts down.
    gS.stopped = 1;
    Frame();
    EXPECT_EQ(EftSprAnim_GetLayer(&Part(t)->obj, 0)->frame.bits, f32::fromInt(2).bits);
}

TEST_F(EftAnimPartTest, ControlCallsCheckTheirHandle) {
    std::vector<BtlTask *> parts;
    for (int i = 0; i < 32; i++) {
        parts.push_back(EftAnimPart_Create(&arg));
        ASSERT_NE(parts.back(), nullptr);
    }
    EXPECT_EQ(EftAnimPart_Create(&arg), nullptr) << "the list holds 32";
    // A task of another class.
    BtlTaskList *other = BtlTaskList_Create(nullptr, 1, 176);
    static const BtlTaskCls cls = BtlTaskCls_Make([](BtlTask *) {}, nullptr, nullptr, nullptr, nullptr, nullptr);
    BtlTask *foreign = BtlTaskList_AddTail(other, &cls, 0);
    // The foreign task is made to look alive, so a refusal cannot come from the flag alone and has
    // to come from checking what kind of task it is.
    Port_Ptr<EftAnimPart>(foreign->work)->flags = 1;
    const Vec4 v = P(1, 2, 3);
    for (BtlTask *h : {static_cast<BtlTask *>(nullptr), foreign}) {
        EXPECT_EQ(EftAnimPart_Stop(h), 0);
        EXPECT_EQ(EftAnimPart_Kill(h), 0);
        EXPECT_EQ(EftAnimPart_SetType(h, 3), 0);
        EXPECT_EQ(EftAnimPart_SetPos(h, &v), 0);
        EXPECT_EQ(EftAnimPart_SetSize(h, kOne), 0);
        EXPECT_EQ(EftAnimPart_IsAlive(h), 0);
    }
    BtlTaskList_Destroy(other);
    // A killed part refuses control at once; its slot comes back after the update.
    BtlTask *t = parts[4];
    // Kill only marks the part. SetPos still succeeds until the next update and is refused after
    // it.
    ASSERT_EQ(EftAnimPart_Kill(t), 1);
    EXPECT_EQ(EftAnimPart_SetPos(t, &v), 1) << "still alive until its update";
    Frame();
    EXPECT_EQ(EftAnimPart_SetPos(t, &v), 0);
    EXPECT_EQ(EftAnimPart_IsAlive(t), 0);
    // This takes the slot freed by parts[4] and fills the list again. The slot of parts[7], killed
    // below, is therefore the only one the later create can get.
    EXPECT_NE(EftAnimPart_Create(&arg), nullptr);
    // A reference sees the slot change hands; the bare task cannot.
    u32 ref = EftAnimPart_Ref(parts[7]);
    ASSERT_NE(ref, 0u);
    EXPECT_EQ(EftAnimPart_Resolve(ref), parts[7]);
    EftAnimPart_Kill(parts[7]);
    Frame();
    EXPECT_EQ(EftAnimPart_Resolve(ref), nullptr) << "dead";
    BtlTask *reused = EftAnimPart_Create(&arg);
    ASSERT_EQ(reused, parts[7]) << "the freed slot is taken again";
    // The new part has the same task address as the old one, so a kept pointer would reach the
    // wrong part. The old reference must fail even though its slot is in use again.
    EXPECT_EQ(EftAnimPart_Resolve(ref), nullptr) << "another part now";
    EXPECT_EQ(EftAnimPart_Resolve(EftAnimPart_Ref(reused)), reused);
    EXPECT_EQ(EftAnimPart_Resolve(0), nullptr);
    // Setters reach the animation.
    ASSERT_EQ(EftAnimPart_SetPos(parts[0], &v), 1);
    ASSERT_EQ(EftAnimPart_SetSize(parts[0], f32::fromInt(3)), 1);
    EXPECT_EQ(Part(parts[0])->obj.pos.y.bits, f32::fromInt(2).bits);
    EXPECT_EQ(Part(parts[0])->obj.scale.z.bits, f32::fromInt(3).bits);
    // Setting the size changes the scale's z to 3 but must leave w at 1.
    EXPECT_EQ(Part(parts[0])->obj.scale.w.bits, kOne.bits);
}
}  // namespace
