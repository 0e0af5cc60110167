#include "battle/effect/eft_cam.h"
#include "battle/flow/battle.h"

#include <vector>

#include <gtest/gtest.h>

#include "fake_fighters.h"

namespace {
class EftCamT : public ::testing::Test {
protected:
    void SetUp() override {
        Fake_FightersReset();
        Fake_DemoCam() = FakeDemoCam{};
        Fake_Tag() = FakeTag{};
        BattleWork_ResetForTest();
        EftCam_Init();
        EftCam_Clear();
    }
    void TearDown() override {
        EftCam_Term();
        Fake_Tag() = FakeTag{};
        BattleWork_ResetForTest();
    }
};

// Owner -1: 2.0 frames per update up to the length; the end stops the camera unless held.
TEST_F(EftCamT, OwnerlessCameraAdvancesAndEndsUnlessHeld) {
    struct Row {
        const char *name;
        int hold;
        int activeAfter;
        int stops;
    };
    for (Row r : {Row{"ends", 0, 0, 1}, Row{"held", 1, 1, 0}}) {
        SetUp();
        EftCamArg arg{9, -1, 3};  // nine frames long
        EftCam_Start(&arg);
        EftCam_SetHold(r.hold);
        std::vector<u32> times;
        for (int i = 0; i < 6; i++) {
            EftCam_Update();
            times.push_back(Fake_DemoCam().time.bits);
        }
        // 2, 4, 6, 8, then 10 > 9: the length.
        const std::vector<u32> want = {0x40000000, 0x40800000, 0x40C00000, 0x41000000, 0x41100000, 0x41100000};
        EXPECT_EQ(times, want) << r.name;
        EXPECT_EQ(EftCam_IsActive(), r.activeAfter) << r.name;
        EXPECT_EQ(Fake_DemoCam().stops, r.stops) << r.name;
        TearDown();
    }
}

TEST_F(EftCamT, OwnedCameraFollowsTheActionFrameAndWaitsOutsideTheTechnique) {
    FakeFighters &f = Fake_Fighters();
    f.inTechnique = 1;
    f.actionFrame = F32(0x40A00000);  // 5
    EftCamArg arg{30, 11, 0};
    EftCam_Start(&arg);
    EXPECT_EQ(Fake_DemoCam().time.bits, 0x40A00000u);
    EXPECT_EQ(Fake_DemoCam().chr, Fake_Obj(11));
    f.actionFrame = F32(0x41000000);  // 8
    EftCam_Update();
    EXPECT_EQ(Fake_DemoCam().time.bits, 0x41000000u);
    f.inTechnique = 0;
    f.actionFrame = F32(0x41200000);
    EftCam_Update();
    EXPECT_EQ(Fake_DemoCam().time.bits, 0x41000000u);
    EXPECT_EQ(EftCam_IsActive(), 1);
    EftCam_StopFor(12);
    EXPECT_EQ(EftCam_IsActive(), 1);
    EftCam_StopFor(11);
    EXPECT_EQ(EftCam_IsActive(), 0);
}

// A technique of an actor off screen keeps its camera but leaves the cut-scene camera alone;
// turning the view to it rebinds at the actor's current frame.
TEST_F(EftCamT, OffScreenTagCameraRebindsWhenTheViewTurns) {
    FakeTag &tag = Fake_Tag();
    tag.active = 1;
    TagBattle_SetCountForSetup(4);
    tag.view = 0;
    FakeFighters &f = Fake_Fighters();
    f.inTechnique = 1;
    f.actionFrame = F32(0x40400000);  // 3
    EftCamArg arg{40, 12, 0};         // actor 2
    EftCam_Start(&arg);
    EXPECT_EQ(EftCam_IsActive(), 1);
    EXPECT_EQ(EftCam_ForActor(2)->active, 1);
    EftCam_Update();
    EXPECT_EQ(Fake_DemoCam().starts, 0);
    f.actionFrame = F32(0x41700000);  // 15
    tag.view = 2;
    EftCam_Update();
    EXPECT_EQ(Fake_DemoCam().starts, 1);
    EXPECT_EQ(Fake_DemoCam().anim, 40u);
    EXPECT_EQ(Fake_DemoCam().chr, Fake_Obj(12));
    EXPECT_EQ(Fake_DemoCam().time.bits, 0x41700000u);
    // Past the end without hold: the camera ends and stops the cut-scene camera it drives.
    f.actionFrame = F32(0x42300000);  // 44
    EftCam_Update();
    EXPECT_EQ(EftCam_ForActor(2)->active, 0);
    EXPECT_EQ(Fake_DemoCam().stops, 1);
    // An object that is no actor's starts nothing.
    EftCamArg none{40, 3, 0};
    EftCam_Start(&none);
    EXPECT_EQ(EftCam_IsActive(), 0);
}

TEST_F(EftCamT, GlobalCallsOutsideTheSceneDoNothing) {
    EftCam_Term();
    EftCamArg arg{9, -1, 0};
    EftCam_Start(&arg);
    EftCam_Update();
    EftCam_Stop();
    EftCam_SetHold(1);
    EftCam_SetPaused(1);
    EXPECT_EQ(EftCam_IsActive(), 0);
    EXPECT_EQ(EftCam_IsPaused(), 0);
    EXPECT_EQ(Fake_DemoCam().starts, 0);
    EftCam_Clear();
}
}  // namespace
