// Fighters, a game heap and a battle camera for the camera tests, with a stage, heights and model
// nodes the tests choose (FakeCamWorld).
#pragma once
#include "battle/camera/btl_cam.h"
#include "battle/flow/battle_work.h"
#include "btl_char_fixture.h"
#include "fake_sequence.h"
#include "gfx/dma.h"
#include "port/pacing/aspect.h"
#include "vu0/vu0.h"
#include <cstring>

// The manager's shared cut table the tests fill (0 entries: none).
struct FakeCutTable {
    static inline ChrCamCutDef defs[4];
    static inline u32 count;
};

struct FakeCamWorld {
    static inline f32 height;     // every fighter's height
    static inline f32 radius;     // the stage's boundary radius
    static inline bool nodes;     // node n of object o lies at (100 o + n, -n, 0); else the origin
    static inline GAddr member;   // the stage file's member 0 and its size
    static inline u32 memberSize;
    static inline int traceHit;   // the stage sweep hits at traceAt
    static inline Vec4 traceAt;
    static inline int partner;    // the assist partner to frame with the local actor, -1 none
    // Installs the height and node queries above through the character API's test hooks.
    static void InstallCharHooks();
    static void Reset() {
        partner = -1;
        height = kZero;
        radius = F32(0x7F7FFFFF);
        nodes = false;
        member = 0;
        memberSize = 0;
        traceHit = 0;
        traceAt = Vec4{};
        FakeCutTable::count = 0;
    }
};

class CameraTest : public BtlCharTest {
protected:
    void SetUp() override {
        BtlCharTest::SetUp();
        // Applied views queue their scissor into the frame's packets.
        std::memset(Port_Ptr<void>(0x10008000), 0, 0x7000);
        std::memset(Port_Ptr<void>(0x1000E000), 0, 0x100);
        Dma_ResetForTest();
        Dma_InitBuffers();
        Vu0_Init();
        FakeCamWorld::Reset();
        FakeCamWorld::InstallCharHooks();
        BtlCam_ResetForTest();
        Port_AspectResetForTest();
        Port_SetAspectMilli(1333);
    }
    void TearDown() override {
        BtlCam_Term();
        BtlCam_ResetForTest();
        Fake_InstallCharHooks();  // back to the battle fakes
        Port_AspectResetForTest();
        BtlCharTest::TearDown();
    }
    // A duel of fighters with object ids 0 and 1 and a battle camera.
    static void StartDuel(int splitScreen = 0) {
        SetUpDuel();
        gBattleWork.setup.rule.screenMode = splitScreen;
        BattleSide_SetObjId(0, 0);
        BattleSide_SetObjId(1, 1);
        BtlChar_AllocAll(2);
        BtlCam_Init();
    }
};


// Host floats for checks that need them, and back.
inline float F(f32 v) {
    float f;
    std::memcpy(&f, &v.bits, 4);
    return f;
}
inline f32 Fv(float f) {
    u32 b;
    std::memcpy(&b, &f, 4);
    return F32(b);
}
