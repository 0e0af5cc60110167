// Shock waves: one ripple, two bursts two frames apart, two waves per fighter at most, the stop
// class freezing the timer, a fighter pack without the shock entry, and the end of the bursts.
#include <cstring>
#include <vector>

#include "battle/effect/eft_anim_part.h"
#include "battle/effect/eft_shock.h"
#include "eft_draw_fixture.h"
#include "sys/heap.h"

namespace {
// The neighbour callbacks below are captureless lambdas used as plain function pointers, so what
// they read and record has to live in one global of this type.
struct FakeFighter {
    BtlTaskList *list = nullptr;
    GAddr pack = 0;
    int stopped = 0;
    int ripples = 0;
    Vec4 ripplePos{};
};
FakeFighter gF;
// Each fake answers for one kind or index only: 4 is the task list, 6 the pack, 3 the stop flag.
// Any other request gets null or 0.
const EftShockNeighbours kFakes = {
    [](int, int kind) { return kind == 4 ? gF.list : nullptr; },
    [](int, int kind, BtlTaskList *l) {
        if (kind == 4) gF.list = l;
    },
    [](int, int idx) { return idx == 6 ? gF.pack : 0u; },
    [](int, int kind) { return kind == 3 ? gF.stopped : 0; },
    [](int, int node, Vec4 *out) { *out = P(0, node * 10, 100); },
    [](int, Vec4 *out) { *out = P(0, 0, -1); },
    [](int) { return kOne; },
    [](int, const Vec4 *pos, f32, f32, f32, f32, f32) {
        gF.ripples++;
        gF.ripplePos = *pos;
    }};
const EftAnimPartNeighbours kPartFakes = {[](int, int) { return 0; }, [](int, int) { return 0; }, [] { return 0; },
                                          [] { return 1; }, [](int) { return 1; }};

// A character pack whose entry 1 is a one-layer sprite pack and entry 2 an empty texture file.
GAddr CharPack() {
    GAddr a = Heap_Alloc(512, 16, 0, kHeapAny);
    u8 *p = Port_Ptr<u8>(a);
    memset(p, 0, 512);
    // Offsets count from the pack's start. Entry 0 has the same offset as entry 1 and so no bytes
    // of its own; entry 1 runs from 0x40 to 0x100.
    const u32 ofs[3] = {0x40, 0x40, 0x100};
    memcpy(p + 4, ofs, sizeof(ofs));
    EftSprPack h{};
    h.magic = kEftSprPackMagic;
    h.layerCount = 1;
    // Counted from the sprite pack, not the file: 0x40 + 64 = 0x80, where the keys are copied
    // below.
    h.keysOfs = 64;
    EftSprLayerDef d{};
    d.speed = 1;
    d.length = 1000;
    d.keyCount = 2;
    EftSprKey k[2]{};
    k[1].frame = 1000;
    memcpy(p + 0x40, &h, 32);
    memcpy(p + 0x60, &d, 32);
    memcpy(p + 0x80, k, sizeof(k));
    return a;
}

class EftShockTest : public EftDrawTest {
protected:
    BtlTaskList *root = nullptr;
    void SetUp() override {
        EftDrawTest::SetUp();
        BtlTask_ResetForTest();
        EftSprAnim_InitPool();
        gF = FakeFighter{};
        EftShock_SetNeighboursForTest(&kFakes);
        EftAnimPart_SetNeighboursForTest(&kPartFakes);
    }
    // Needs an empty gF.list, or the last assertion would pass on a stale pointer: it checks that
    // adding the shock manager stored its list through the fake.
    void Build(bool withPack) {
        gF.pack = withPack ? CharPack() : 0;
        root = BtlTaskList_Create(nullptr, 4, 16);
        ASSERT_NE(BtlTaskList_AddTail(root, &gEftAnimPartMgrClass, 0), nullptr);
        static s32 sMgrArg[2];
        sMgrArg[0] = 0;
        sMgrArg[1] = 4;
        ASSERT_NE(BtlTaskList_AddTail(root, &gEftShockMgrClass, Port_Addr(sMgrArg)), nullptr);
        ASSERT_NE(gF.list, nullptr);
    }
    void TearDown() override {
        // The tree goes first, while the fakes and the animation pool its tasks work with are
        // still in place.
        if (root) BtlTaskList_Destroy(root);
        EftShock_SetNeighboursForTest(nullptr);
        EftAnimPart_SetNeighboursForTest(nullptr);
        EftSprAnim_TermPool();
        EftDrawTest::TearDown();
    }
    static BtlTask *Start() {
        // Static, so every wave starts from the same object and counts towards the same fighter's
        // limit.
        static s32 sObj = 0;
        return EftShock_Start(Port_Addr(&sObj));
    }
    static int Parts() {
        int n = 0;
        const BtlTaskList *l = Port_Ptr<BtlTaskList>(gEftAnimPartList);
        // Parts that are still linked but no longer alive are skipped.
        for (GAddr t = l->head; t; t = Port_Ptr<BtlTask>(t)->next)
            if (EftAnimPart_IsAlive(Port_Ptr<BtlTask>(t))) n++;
        return n;
    }
};

TEST_F(EftShockTest, OneRippleAndTwoBurstsTwoFramesApart) {
    struct Case {
        const char *name;
        // Frames count from 1. With 1 and 3 stopped, frame 2 is the first to run and gives the
        // ripple and first burst; frames 4 and 5 are the second and third, so the second burst
        // comes on 5.
        std::vector<int> stoppedFrames;
        std::vector<int> parts;  // live bursts after each frame
        std::vector<int> ripples;
    };
    const Case cases[] = {
        {"running", {}, {1, 1, 2, 2, 2}, {1, 1, 1, 1, 1}},
        {"stopped frames hold everything", {1, 3}, {0, 1, 1, 1, 2}, {0, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Build(true);
        BtlTask *s = Start();
        ASSERT_NE(s, nullptr);
        for (size_t f = 0; f < c.parts.size(); f++) {
            gF.stopped = 0;
            for (int z : c.stoppedFrames)
                if (z == static_cast<int>(f) + 1) gF.stopped = 1;
            BtlTaskList_Update(root);
            EXPECT_EQ(Parts(), c.parts[f]) << "frame " << f + 1;
            EXPECT_EQ(gF.ripples, c.ripples[f]) << "frame " << f + 1;
        }
        EXPECT_EQ(gF.ripplePos.y.bits, f32::fromInt(30).bits) << "body node 3";
        BtlTaskList_Destroy(root);
        // Cleared so that TearDown does not destroy the tree again. The fresh gF also drops the
        // dead list's pointer and restarts the ripple count for the next case.
        root = nullptr;
        gF = FakeFighter{};
    }
}

TEST_F(EftShockTest, TwoWavesPerFighterThenEndsWithItsBursts) {
    Build(true);
    BtlTask *a = Start();
    BtlTask *b = Start();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Start(), nullptr) << "both slots busy";
    // Read after the task is unlinked, so the check on it must come before the last Start, which
    // may reuse the slot.
    const EftShock *w = Port_Ptr<EftShock>(a->work);
    // Bursts of 0.8 s: 24 frames each, the second two frames later; the wave ends with them.
    int frames = 0;
    // The cap keeps a wave that never ends from hanging the test.
    while (BtlTask_IsLinked(a) && frames < 100) {
        BtlTaskList_Update(root);
        frames++;
    }
    EXPECT_EQ(w->count, 2);
    // The second burst appears on frame 3 and lasts 24 frames: 3 + 24 = 27.
    EXPECT_EQ(frames, 27);
    EXPECT_EQ(Parts(), 0);
    EXPECT_NE(Start(), nullptr) << "a slot is free again";
}

TEST_F(EftShockTest, NoShockEntryRipplesOnlyAndResetKillsBursts) {
    Build(false);
    BtlTask *s = Start();
    ASSERT_NE(s, nullptr);
    BtlTaskList_Update(root);
    EXPECT_EQ(gF.ripples, 1);
    EXPECT_EQ(Parts(), 0);
    // Either outcome counts as finished: already unlinked, or marked dead and still waiting to be
    // removed.
    EXPECT_FALSE(BtlTask_IsLinked(s) && !(s->bits & kBtlTaskDead)) << "finished at once";
    BtlTaskList_Destroy(root);
    root = nullptr;
    gF = FakeFighter{};
    // A reset ends a running wave and its bursts with it.
    Build(true);
    ASSERT_NE(Start(), nullptr);
    BtlTaskList_Update(root);
    EXPECT_EQ(Parts(), 1);
    BtlTaskList_Reset(root, 0);
    // Without the reset this second frame would still show one live burst, as in the running case
    // above.
    BtlTaskList_Update(root);
    EXPECT_EQ(Parts(), 0);
}
}  // namespace
