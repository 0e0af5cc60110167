// The Start poll the battle sequence uses to skip its intro, opening lines and win poses.
#include <gtest/gtest.h>

#include "battle/flow/battle_work.h"
#include "battle/flow/btl_seq.h"
#include "battle/hud/hud.h"
#include "battle_fixture.h"
#include "sys/pad.h"

namespace {
class BtlPauseStart : public BattleFixture {
protected:
    // The pads are global state, so they are cleared here before a later test can see a Start left
    // pressed.
    void TearDown() override {
        Pad_ResetForTest();
        BattleFixture::TearDown();
    }
};

TEST_F(BtlPauseStart, AnswersStartPressedThisFrameOnTheRightPads) {
    struct Case {
        const char *name;
        // Active and loaded together mean a watched replay, where only the first pad counts.
        // Active alone leaves both pads able to answer.
        int replayActive, replayLoaded;
        // held is the state of the buttons and pressed only what went down this frame. The poll
        // must go by pressed, or a Start held since the previous screen would skip at once.
        u32 held[2], pressed[2];
        int want;
    };
    const Case cases[] = {
        {"nothing pressed", 0, 0, {0, 0}, {0, 0}, 0},
        {"first pad Start", 0, 0, {kPadStart, 0}, {kPadStart, 0}, 1},
        {"second pad Start", 0, 0, {0, kPadStart}, {0, kPadStart}, 1},
        {"other buttons only", 0, 0, {kPadCross | kPadSelect, kPadCircle}, {kPadCross | kPadSelect, kPadCircle}, 0},
        {"Start held from before", 0, 0, {kPadStart, kPadStart}, {0, 0}, 0},
        {"watched replay, first pad Start", 1, 1, {kPadStart, 0}, {kPadStart, 0}, 1},
        {"watched replay, second pad Start", 1, 1, {0, kPadStart}, {0, kPadStart}, 0},
        {"watched replay, Start held from before", 1, 1, {kPadStart, 0}, {0, 0}, 0},
        {"recorded battle replaying, second pad Start", 1, 0, {0, kPadStart}, {0, kPadStart}, 1},
    };
    BtlPause_Init(2);  // a split-screen battle: both pads may skip
    // Each case writes both replay flags and both pads, so no case depends on the one before it.
    for (const Case &c : cases) {
        Pad_ResetForTest();
        BtlReplay &r = *BattleReplay_Record();
        r.active = c.replayActive;
        r.loaded = c.replayLoaded;
        for (int pad = 0; pad < 2; pad++) {
            gPad[pad].held = c.held[pad];
            gPad[pad].pressed = c.pressed[pad];
        }
        EXPECT_EQ(BtlPause_CheckStart(), c.want) << c.name;
    }
}
}  // namespace
