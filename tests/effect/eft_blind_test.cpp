// The blind overlay: alpha from the blind ratio, the split and one-view rules, replay and frozen
// time, and the packet at the end of the ordering table.
#include <vector>

#include "battle/effect/eft_blind.h"
#include "eft_draw_fixture.h"

namespace {
// What the overlay would read from the battle, held in one struct. A test fills gB, the callbacks
// in kFakes hand its values to the blind task during Frame, and Overlays reads back what the draw
// linked into the ordering table. Since the callbacks look at gB when they are called, a change
// takes effect on the next frame without a new task.
struct FakeBlind {
    // The cases below fill these by position, so the order of the fields matters: {{half,
    // quarter}, 0, 1, 0, 1, 1} means split 1, replay 0, single 1 and netView 1.
    f32 ratio[2]{};
    int stopped = 0, split = 0, replay = 0, single = 0, netView = -1, priority = -1;
};
FakeBlind gB;
const EftBlindNeighbours kFakes = {
    [] { return gB.stopped; },      [](int o) { return gB.ratio[o & 1]; }, [] { return gB.split; },
    [] { return gB.replay; },       [] { return gB.single; },             [] { return gB.netView; },
    [] { return gB.priority; }};

class EftBlindTest : public EftDrawTest {
protected:
    BtlTaskList *root = nullptr;
    // The fakes are set before the task is added, so the task has them from its creation on.
    void SetUp() override {
        EftDrawTest::SetUp();
        BtlTask_ResetForTest();
        gB = FakeBlind{};
        EftBlind_SetNeighboursForTest(&kFakes);
        root = BtlTaskList_Create(nullptr, 2, 16);
        ASSERT_NE(BtlTaskList_AddTail(root, &gEftBlindClass, 0), nullptr);
        ASSERT_NE(gEftBlind, 0u);
    }
    // Destroying the list must also clear gEftBlind, or the next test would start with the address
    // of a dead task.
    void TearDown() override {
        BtlTaskList_Destroy(root);
        EXPECT_EQ(gEftBlind, 0u);
        EftBlind_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    void Frame() {
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
    }
    // The overlays linked into the last slot: (alpha byte, left x, right x) each, in order.
    static std::vector<std::vector<u32>> Overlays() {
        std::vector<std::vector<u32>> out;
        const OtEntry *e = Port_Ptr<OtEntry>(gOtLast + sizeof(OtEntry));
        if (e->head == e->tail) return out;
        for (GAddr a = Port_Ptr<OtPrim>(e->head)->next; a; a = Port_Ptr<OtPrim>(a)->next) {
            const u8 *p = Port_Ptr<u8>(a);
            EXPECT_EQ(Rd32(p, 0), 0x20000003u);
            EXPECT_EQ(Rd64(p, 16), 0x4400000000008001ull);
            EXPECT_EQ(Rd64(p, 24), 0x4410u);
            EXPECT_EQ(Rd64(p, 32), 0x46u);
            EXPECT_EQ(Rd32(p, 40) & 0xFFFFFF, 0x808080u);
            EXPECT_EQ(Rd32(p, 44), 0x3F800000u);
            // The low 16 bits hold x and are cut off here. They differ between cases and are
            // returned below.
            EXPECT_EQ(Rd64(p, 48) >> 16, 0xFFFFFFFF7200ull);  // y, z 0xFFFFFF, F 0xFF
            EXPECT_EQ(Rd64(p, 56) >> 16, 0xFFFFFFFF8E00ull);
            out.push_back({Rd32(p, 40) >> 24, Rd32(p, 48) & 0xFFFF, Rd32(p, 56) & 0xFFFF});
            if (a == e->tail) break;
        }
        return out;
    }
};

TEST_F(EftBlindTest, OverlaysFollowTheRatiosAndTheViewRules) {
    using O = std::vector<std::vector<u32>>;
    struct Case {
        const char *name;
        FakeBlind b;
        O want;
    };
    // In order: 0.5, 0.25, 1.5 and -1.
    const f32 half = F32(0x3F000000), quarter = F32(0x3E800000), over = F32(0x3FC00000), below = F32(0xBF800000);
    // The alpha is the ratio times 255, cut to a whole number and limited to 255: 0.5 gives 127.5
    // and so 127, 0.25 gives 63. The screen runs from x 0x7000 to 0x9000, and a split screen
    // divides it at 0x8000.
    const Case cases[] = {
        {"ratio 0.5 draws alpha 127 over the whole screen", {{half, kZero}}, {{127, 0x7000, 0x9000}}},
        {"ratio above 1 gives 255", {{over, kZero}}, {{255, 0x7000, 0x9000}}},
        {"negative ratio draws nothing", {{below, half}}, {}},
        {"one-view battle ignores view 1", {{kZero, half}}, {}},
        {"split screen: left then right", {{half, quarter}, 0, 1}, {{127, 0x7000, 0x8000}, {63, 0x8000, 0x9000}}},
        {"split screen: right only", {{kZero, quarter}, 0, 1}, {{63, 0x8000, 0x9000}}},
        {"replay draws nothing", {{half, half}, 0, 1, 1}, {}},
        {"shown side 1 of a split battle", {{half, quarter}, 0, 1, 0, 1, 1}, {{63, 0x7000, 0x9000}}},
        {"no shown side", {{half, quarter}, 0, 1, 0, 1, -1}, {}},
        {"camera-priority view set", {{half, quarter}, 0, 1, 0, 1, 0, 0}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the table, so the overlays of the case before are not counted again.
        Ot_ResetForTest();
        Ot_Init();
        gB = c.b;
        Frame();
        EXPECT_EQ(Overlays(), c.want);
    }
}

// While time is stopped the ratio is not read: it drops to 0 here and the overlay keeps alpha 127.
// Once time runs again, the 0 is taken up and nothing is drawn.
TEST_F(EftBlindTest, StoppedTimeKeepsTheLastAlpha) {
    gB.ratio[0] = F32(0x3F000000);
    Frame();
    gB.stopped = 1;
    gB.ratio[0] = kZero;
    Ot_ResetForTest();
    Ot_Init();
    Frame();
    EXPECT_EQ(Overlays(), (std::vector<std::vector<u32>>{{127, 0x7000, 0x9000}}));
    gB.stopped = 0;
    Ot_ResetForTest();
    Ot_Init();
    Frame();
    EXPECT_TRUE(Overlays().empty());
}
}  // namespace
