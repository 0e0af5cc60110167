// Delayed sounds (countdown held while the owner is frozen, a full list drops rows, a reset drops
// pending sounds) and the character effect slots.
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/eft_char_slot.h"
#include "battle/effect/eft_delay_se.h"

namespace {
std::vector<int> gPlayed;
std::vector<int> gFrozen;  // objects frozen this frame
// Linear search of gFrozen. The loop in the first test refills that list before every update, so
// the answer can change from frame to frame.
int Stopped(int objId) {
    for (int o : gFrozen)
        if (o == objId) return 1;
    return 0;
}
// Checks the four fixed arguments on each call and records only the id, so gPlayed shows which
// sounds were started and in what order.
int Play(int mask, int id, int volume, int pan, int pitch) {
    EXPECT_EQ(mask, 4);
    EXPECT_EQ(volume, 127);
    EXPECT_EQ(pan, 64);
    EXPECT_EQ(pitch, 0);
    gPlayed.push_back(id);
    return 0;
}
const EftDelaySeNeighbours kFakes = {Stopped, Play};

class EftDelaySeTest : public ::testing::Test {
protected:
    BtlTaskList *root = nullptr;
    // The fakes go in before the manager tasks are added, and the last assertion proves that
    // adding the delay manager set gEftDelaySe. Without it every start would be ignored.
    void SetUp() override {
        BtlTask_ResetForTest();
        gPlayed.clear();
        gFrozen.clear();
        EftDelaySe_SetNeighboursForTest(&kFakes);
        root = BtlTaskList_Create(nullptr, 4, 16);
        ASSERT_NE(root, nullptr);
        ASSERT_NE(BtlTaskList_AddTail(root, &gEftDelaySeMgrClass, 0), nullptr);
        ASSERT_NE(BtlTaskList_AddTail(root, &gEftCharSlotMgrClass, 0), nullptr);
        ASSERT_NE(gEftDelaySe, 0u);
    }
    void TearDown() override {
        BtlTaskList_Destroy(root);
        EftDelaySe_SetNeighboursForTest(nullptr);
    }
};

// A delay of N sounds on the Nth update in which the owner runs, and 0 or less sounds on the
// first. With frames 1 and 3 frozen, the running frames are 2, 4 and 5, so delay 0 sounds on frame
// 2 and delay 3 on frame 5.
TEST_F(EftDelaySeTest, SoundsPlayAfterTheirDelayCountingOnlyRunningFrames) {
    struct Case {
        const char *name;
        std::vector<EftDelaySeDef> rows;
        std::vector<int> frozenFrames;  // frames (1-based) in which object 2 is frozen
        // The ids expected from each update, in playing order. The length of the outer list also
        // sets how many updates the case runs.
        std::vector<std::vector<int>> perFrame;
    };
    const Case cases[] = {
        {"delay 3 and delay 0", {{10, 3}, {11, 0}}, {}, {{11}, {}, {10}, {}}},
        {"frozen frames are not counted", {{10, 3}, {11, 0}}, {1, 3}, {{}, {11}, {}, {}, {10}}},
        {"negative delay sounds at once", {{12, -5}}, {}, {{12}, {}}},
        {"six rows: the sixth is dropped", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}, {}, {{1, 2, 3, 4, 5}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The owner is object 2, the one the loop below freezes. All cases share one manager, so
        // each must run long enough to empty its rows before the next starts.
        EftDelaySe_Start(2, c.rows.data(), static_cast<s32>(c.rows.size()));
        for (size_t f = 0; f < c.perFrame.size(); f++) {
            gFrozen.clear();
            for (int z : c.frozenFrames)
                if (z == static_cast<int>(f) + 1) gFrozen.push_back(2);
            // Cleared before the update so that the comparison sees this frame's sounds alone.
            gPlayed.clear();
            BtlTaskList_Update(root);
            EXPECT_EQ(gPlayed, c.perFrame[f]) << "frame " << f + 1;
        }
    }
}

TEST_F(EftDelaySeTest, ResetDropsPendingSoundsAndNoManagerDoesNothing) {
    const EftDelaySeDef rows[] = {{10, 2}};
    // A delay of 2 would sound on the second update, so four silent updates after the reset prove
    // the row is gone and not just late.
    EftDelaySe_Start(0, rows, 1);
    BtlTaskList_Reset(root, 0);
    for (int i = 0; i < 4; i++) BtlTaskList_Update(root);
    EXPECT_TRUE(gPlayed.empty());
    // Room again after the reset: all five slots take rows.
    const EftDelaySeDef five[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    EftDelaySe_Start(0, five, 5);
    BtlTaskList_Update(root);
    EXPECT_EQ(gPlayed, (std::vector<int>{1, 2, 3, 4, 5}));
    gPlayed.clear();
    // Destroying the list ends the manager, which sets gEftDelaySe back to 0.
    BtlTaskList_Destroy(root);
    root = nullptr;
    EXPECT_EQ(gEftDelaySe, 0u);
    EftDelaySe_Start(0, five, 5);  // no manager: nothing queued, nothing touched
    EXPECT_TRUE(gPlayed.empty());
    // TearDown destroys root, so the test hands it a new list in place of the one it destroyed.
    root = BtlTaskList_Create(nullptr, 4, 16);
}

TEST_F(EftDelaySeTest, CharacterSlotsKeepOneTaskPerKindAndObject) {
    using SetFn = void (*)(s32, GAddr);
    using ClearFn = void (*)(s32);
    using GetFn = GAddr (*)(s32);
    const struct {
        SetFn set;
        ClearFn clear;
        GetFn get;
    } kinds[] = {{EftCharSlot_Set0, EftCharSlot_Clear0, EftCharSlot_Get0},
                 {EftCharSlot_Set1, EftCharSlot_Clear1, EftCharSlot_Get1},
                 {EftCharSlot_Set2, EftCharSlot_Clear2, EftCharSlot_Get2},
                 {EftCharSlot_Set3, EftCharSlot_Clear3, EftCharSlot_Get3},
                 {EftCharSlot_SetAbsorb, EftCharSlot_ClearAbsorb, EftCharSlot_GetAbsorb}};
    // Valid while the manager lives, so it is read only before the list is destroyed below.
    const EftCharSlots *t = Port_Ptr<EftCharSlots>(gEftCharSlot);
    for (int k = 0; k < 5; k++) {
        SCOPED_TRACE(k);
        // Every kind and id gets its own value, so a mix-up shows: kind 4 with id 4 holds 0x1000 +
        // 0x400 + 4 = 0x1404.
        for (s32 id = 0; id < 10; id++) kinds[k].set(id, 0x1000u + 0x100u * k + id);
        kinds[k].set(3, 0);  // null task: unchanged
        // Valid ids are 0 to 9. A set just outside either end is dropped, and the reads below give
        // 0 for those ids.
        kinds[k].set(10, 0x9999);
        kinds[k].set(-1, 0x9999);
        EXPECT_EQ(kinds[k].get(3), 0x1003u + 0x100u * k);
        EXPECT_EQ(kinds[k].get(9), 0x1009u + 0x100u * k);
        EXPECT_EQ(kinds[k].get(10), 0u);
        EXPECT_EQ(kinds[k].get(-1), 0u);
    }
    // The kinds do not share entries.
    EXPECT_EQ(EftCharSlot_Get0(4), 0x1004u);
    EXPECT_EQ(EftCharSlot_GetAbsorb(4), 0x1404u);
    // Clearing one id must leave its neighbour on, which the two flag checks below confirm.
    EftCharSlot_Clear2(5);
    EXPECT_EQ(EftCharSlot_Get2(5), 0u);
    EXPECT_EQ(t->kind2[5].on, 0);
    EXPECT_EQ(t->kind2[6].on, 1);
    BtlTaskList_Destroy(root);
    root = nullptr;
    EXPECT_EQ(gEftCharSlot, 0u);
    // With no manager a set stores nothing and a get answers 0.
    EftCharSlot_Set0(1, 0x2000);
    EXPECT_EQ(EftCharSlot_Get0(1), 0u);
    root = BtlTaskList_Create(nullptr, 4, 16);
}
}  // namespace
