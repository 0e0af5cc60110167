// The stage introduction through the real sequence, cut-scene camera, battle camera and fighter
// records: the stage file's first camera animation is shown while the sequence is in its first
// state, then the battle view follows fighter 0's camera.
#include <cstring>

#include <gtest/gtest.h>

#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_seq.h"
#include "battle/stage/stage.h"
#include "gfx/dma.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {

// A stage file member: a camera animation of length 6 whose position x is 10 x time.
struct IntroAnim {
    DemoCamAnim head;
    DemoCamChannel ch;
    DemoCamKey keys[2];
    DemoCamPose defaults;
};
static inline IntroAnim sIntro;
static inline bool sStageHasIntro;

void BuildIntro() {
    std::memset(&sIntro, 0, sizeof sIntro);
    sIntro.head.needsFixup = 1;
    sIntro.head.channels = offsetof(IntroAnim, ch);
    sIntro.head.channelCount = 1;
    sIntro.head.length = F32(0x40C00000);  // 6
    sIntro.head.defaults = offsetof(IntroAnim, defaults);
    sIntro.ch = DemoCamChannel{0, offsetof(IntroAnim, keys), 2, 0};
    sIntro.keys[1].time = F32(0x40C00000);
    sIntro.keys[1].value = F32(0x42700000);  // 60
}

}  // namespace

// The loaded stage file: member 0 is the introduction; the other members are empty.
GAddr FakeFileMember(int index, u32 *size) {
    const bool there = sStageHasIntro && index == 0;
    if (size) *size = there ? sizeof sIntro : 0;
    return there ? Port_Addr(&sIntro) : 0;
}
const StgHooks kStageHooks = {nullptr, nullptr, FakeFileMember, nullptr};
[[maybe_unused]] const int sStageHooksInstalled = (BtlStage_SetHooksForTest(&kStageHooks), 0);

namespace {

class CameraIntro : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Vu0_Init();
        Test_ClearDmaRegs();
        Dma_ResetForTest();
        Dma_InitBuffers();
        BattleWork_ResetForTest();
        BtlChar_ResetForTest();
        for (int side = 0; side < 2; side++) {
            BattleSetup_SetSide(side, side ? 2 : 0, side, 1, 0, 0, 0, nullptr);
            BattleSetup_SetMember(side, 0, 4 + side, 1, 0, 0, F32(0x42C80000), nullptr);
            BattleSide_SetObjId(side, side);
        }
        BattleSetup_Finish();
        BtlChar_AllocAll(2);
        BtlCam_Init();
        BuildIntro();
        sStageHasIntro = true;
    }
    void TearDown() override {
        BtlSeq_Term();
        BtlCam_Term();
        BtlChar_FreeAll();
        BtlChar_ResetForTest();
        BattleWork_ResetForTest();
        sStageHasIntro = false;
    }
    // One battle frame's sequence and camera steps, in the battle loop's order.
    static void Frame() {
        BtlSeq_PreUpdate();
        for (int i = 0; i < 2; ++i) ChrCam_Update(BtlChar_Get(i));
        BtlCam_SelectView(0);
        BtlCam_UpdateView(0);
        BtlCam_SelectView(1);
        BtlCam_UpdateView(1);
        BtlCam_UpdateOverride();
        BtlSeq_Update();
    }
};

TEST_F(CameraIntro, TheIntroCameraShowsThenTheViewFollowsFighterZero) {
    gBattleWork.setup.rule.mode = 0;
    BtlSeq_Init();
    ASSERT_EQ(BtlSeq_GetState(), 0);
    BtlChar_Get(0)->pose.pos = Vec4{{{F32(0x41200000), kZero, F32(0xC1200000), kOne}}};
    // Times 2, 4, 6: the camera stands at x = 20, 40, 60.
    const u32 wantX[] = {0x41A00000, 0x42200000, 0x42700000};
    for (u32 x : wantX) {
        Frame();
        ASSERT_EQ(BtlSeq_GetState(), 0);
        ASSERT_NE(DemoCam_Get(), nullptr);
        EXPECT_EQ(BtlCam_CurView(), &DemoCam_Get()->view);
        EXPECT_EQ(DemoCam_Get()->view.pos.x.bits, x);
    }
    int frames = 0;
    while (BtlSeq_GetState() == 0 && frames < 600) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(DemoCam_IsInUse(), 0);
    for (int i = 0; i < 3; ++i) Frame();
    const BtlCamView &v = BtlCam_Get()->views[0];
    EXPECT_EQ(BtlCam_CurView(), &v.view);
    EXPECT_EQ(std::memcmp(&v.pos, &BtlChar_Get(0)->cam.pos, sizeof v.pos), 0);
    EXPECT_EQ(std::memcmp(&v.view.pos, &BtlChar_Get(0)->cam.pos, sizeof v.pos), 0);
    // The fighter's camera sits behind and above it.
    EXPECT_NE(v.pos.z.bits, 0u);
}

}  // namespace
