// The port's camera additions: zoom and the cull scale, online smoothing, the stage pull-in, the
// natural fight camera through special moves, the free camera, and that none of them moves in a
// re-simulated frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "battle/camera/btl_cam.h"
#include "battle/camera/cam_modes.h"
#include "fake_world.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/netplay/net_session.h"
#include "port/overlay/watch_camera.h"
#include "port/pacing/vblank.h"

namespace {
// The fighters and the stage as the camera additions see them.
struct CamWorld {
    int exists = 1, cut = 0, action = 1;
    Vec4 anchor{}, target{};
    float ray = 1.0f;  // the stage ray's free fraction
    int rays = 0;
};
CamWorld sCam;
const CamModesNeighbours kCamFake = {
    [](int, Vec4 *out) {
        *out = sCam.anchor;
        return sCam.exists;
    },
    [](int, Vec4 *out) {
        *out = sCam.target;
        return sCam.exists;
    },
    [](int) { return sCam.cut; },
    [](int) { return sCam.action; },
    [](const f32 *, const f32 *) {
        sCam.rays++;
        return F(sCam.ray);
    },
};

// The free camera's answers (the overlay's, replaced in this test binary).
struct FreeCam {
    int mode = 0;
    float eye[4] = {1, 2, 3, 1};
    int calls = 0;
    int touchNative = 0;  // a faulty overlay that writes the native pose
};
FreeCam sFree;

alignas(16) BtlCam sBtlCam;

class CamModes : public ::testing::Test {
protected:
    void SetUp() override {
        World_Reset();
        setenv("QOR_SETTINGS", "", 1);  // no settings file
        Port_SettingsResetForTest();
        sCam = CamWorld{};
        sFree = FreeCam{};
        CamModes_ResetForTest();
        CamModes_SetNeighboursForTest(&kCamFake);
        std::memset(&sBtlCam, 0, sizeof sBtlCam);
        for (int k = 0; k < 2; k++) sBtlCam.views[k].index = k;
        sBtlCam.cur = Port_Addr(&sBtlCam.views[0]);
        gBtlCam = Port_Addr(&sBtlCam);
        gPortResim = 0;
    }
    void TearDown() override {
        gBtlCam = 0;
        gPortResim = 0;
        CamModes_SetNeighboursForTest(nullptr);
        World_Release();
    }
    static BtlCamView &V(int k) { return sBtlCam.views[k]; }
};

void FillProjection(BtlCamView &v) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            v.view.view2screen.row[r][c] = f32::fromInt(1 + r * 4 + c);
            v.view.view2clip.row[r][c] = f32::fromInt(100 + r * 4 + c);
        }
}

TEST_F(CamModes, ZoomScalesTheProjectionAndTheCull) {
    BtlCamView &v = V(0);
    FillProjection(v);
    const View before = v.view;
    EXPECT_EQ(Port_CamCull().bits, kOne.bits);
    EXPECT_EQ(BtlCam_PortZoom(&v, 500), 0);
    EXPECT_FLOAT_EQ(H(v.view.view2screen.row[0][0]), 0.5f);
    EXPECT_FLOAT_EQ(H(v.view.view2screen.row[1][1]), 3.0f);
    EXPECT_FLOAT_EQ(H(v.view.view2clip.row[0][0]), 50.0f);
    EXPECT_FLOAT_EQ(H(v.view.view2clip.row[1][1]), 52.5f);
    EXPECT_EQ(v.view.view2screen.row[0][1].bits, before.view2screen.row[0][1].bits);
    BtlCam_PortSetViewZoom(0, 500);
    EXPECT_EQ(Port_CamCull().bits, F(2.0f).bits);
    // Zoom 1000 puts the base back exactly; zooms outside 1..999 do not change the cull.
    EXPECT_EQ(BtlCam_PortZoom(&v, 1000), 0);
    EXPECT_EQ(0, std::memcmp(&v.view, &before, sizeof before));
    for (int z : {1000, 0, -5, 2000}) {
        BtlCam_PortSetViewZoom(0, z);
        EXPECT_EQ(Port_CamCull().bits, kOne.bits) << z;
    }
    // View 1 has its own zoom.
    BtlCam_PortSetViewZoom(1, 250);
    EXPECT_EQ(Port_CamCull().bits, kOne.bits);
    sBtlCam.cur = Port_Addr(&V(1));
    EXPECT_EQ(Port_CamCull().bits, F(4.0f).bits);
}

TEST_F(CamModes, ARebuiltProjectionBecomesTheNewBase) {
    BtlCamView &v = V(0);
    FillProjection(v);
    BtlCam_PortZoom(&v, 500);
    // An aspect change rebuilds the matrices while zoomed.
    FillProjection(v);
    v.view.view2screen.row[0][0] = F(8.0f);
    const View rebuilt = v.view;
    EXPECT_EQ(BtlCam_PortZoom(&v, 500), 1);
    EXPECT_FLOAT_EQ(H(v.view.view2screen.row[0][0]), 4.0f);
    EXPECT_EQ(BtlCam_PortZoom(&v, 1000), 0);
    EXPECT_EQ(0, std::memcmp(&v.view, &rebuilt, sizeof rebuilt));
}

TEST_F(CamModes, OnlineCorrectionsAreDampedTheShortWayRound) {
    struct Case {
        float dx, rotFrom, rotTo;
        float pos, rot;
    };
    const Case cases[] = {
        {5, 0, 0, 4.0f, 0},                // a small step moves 80 %
        {20, 0, 0, 6.4f, 0},               // a jump over 8 units only 32 %
        {20, 3.1f, -3.1f, 6.4f, 3.12661f}, // +0.083 the short way, 32 % of it
        {1, 3.1f, -3.1f, 0.8f, -3.11661f}, // 80 % of +0.083 crosses pi and wraps
        {0, 0, 1.0f, 0, 0.32f},            // a turn over 0.25 radians moves 32 %
        {0, 0, 0.2f, 0, 0.16f},            // a small turn 80 %
    };
    for (const Case &c : cases) {
        BtlCamView v{};
        v.pos.x = F(c.dx);
        v.rot.y = F(c.rotTo);
        const Vec4 prevPos{}, prevRot{kZero, F(c.rotFrom), kZero, kZero};
        BtlCam_BlendOnlinePose(&v, &prevPos, &prevRot);
        EXPECT_NEAR(H(v.pos.x), c.pos, 1e-5) << c.dx << " " << c.rotTo;
        EXPECT_NEAR(H(v.rot.y), c.rot, 1e-4) << c.dx << " " << c.rotTo;
    }
    EXPECT_EQ(BtlCam_OnlineCameraCheck(), 1);
}

TEST_F(CamModes, ThePullInDropsHalfwayAndReleasesAfter15ClearFrames) {
    BtlCamView &v = V(0);
    auto frame = [&](float ray) {
        sCam.ray = ray;
        v.pos = Vec4{F(10), kZero, kZero, kOne};
        BtlCam_PortCollide(&v, 3);
        return H(v.pos.x);
    };
    // A hit at half the way, 4 units back from it: f = 0.5 - 0.4 = 0.1; held drops halfway to 0.55.
    EXPECT_NEAR(frame(0.5f), 5.5f, 1e-5);
    EXPECT_NEAR(H(BtlCam_PortCollisionHeld(0)), 0.55f, 1e-6);
    for (int i = 1; i <= 14; i++) EXPECT_NEAR(frame(1.0f), 5.5f, 1e-5) << i;
    // The 15th clear frame starts the release, 10 % of the way per frame.
    EXPECT_NEAR(frame(1.0f), 5.95f, 1e-4);
    EXPECT_NEAR(frame(1.0f), 6.355f, 1e-4);
    // Another fighter starts over.
    sCam.ray = 1.0f;
    v.pos = Vec4{F(10), kZero, kZero, kOne};
    BtlCam_PortCollide(&v, 4);
    EXPECT_FLOAT_EQ(H(v.pos.x), 10.0f);
    // An eye on its target cannot be pulled by a fraction: it goes to the target.
    v.pos = Vec4{};
    sCam.ray = 0.5f;
    BtlCam_PortCollide(&v, 4);
    EXPECT_EQ(v.pos.x.bits, kZero.bits);
}

TEST_F(CamModes, SpecialMovesKeepTheNaturalCameraWhenTheSettingIsOff) {
    auto call = [](float x, int action) {
        sCam.action = action;
        f32 pos[3] = {F(x), F(1), F(2)}, rot[3] = {F(0.1f), F(0.2f), F(0.3f)};
        Port_NaturalFightCamera(7, pos, rot);
        return std::array<float, 6>{H(pos[0]), H(pos[1]), H(pos[2]), H(rot[0]), H(rot[1]), H(rot[2])};
    };
    Port_SpecialMoveCameras(0);
    sCam.anchor = Vec4{F(1), kZero, kZero, kOne};
    call(5, 10);  // a normal action: remembered
    sCam.anchor = Vec4{F(4), kZero, kZero, kOne};
    const auto kept = call(50, 260);  // a special move: the old pose, moved with the fighter
    EXPECT_FLOAT_EQ(kept[0], 8.0f);
    EXPECT_FLOAT_EQ(kept[3], 0.1f);
    Port_SpecialMoveCameras(1);
    EXPECT_FLOAT_EQ(call(50, 260)[0], 50.0f);
    EXPECT_EQ(Port_Setting("special_move_cameras", 7), 1);
}

TEST_F(CamModes, AReSimulatedFrameChangesNothing) {
    BtlCamView &v = V(0);
    v.pos = Vec4{F(3), F(4), F(5), kOne};
    Port_SpecialMoveCameras(0);
    sCam.action = 10;
    f32 pos[3] = {F(5), kZero, kZero}, rot[3] = {};
    Port_NaturalFightCamera(7, pos, rot);
    gPortResim = 1;
    const BtlCamView before = v;
    BtlCam_PortMods(&v, 0, 7);
    EXPECT_EQ(0, std::memcmp(&v, &before, sizeof v));
    sCam.action = 260;
    sCam.anchor = Vec4{F(100), kZero, kZero, kOne};
    f32 p2[3] = {F(50), kZero, kZero};
    Port_NaturalFightCamera(7, p2, rot);
    EXPECT_FLOAT_EQ(H(p2[0]), 50.0f);
    sFree.mode = 2;
    const GAddr shown = gBtlCamView;
    EXPECT_EQ(BtlCam_PortFreeCamera(1), 0);
    EXPECT_EQ(gBtlCamView, shown);
    EXPECT_EQ(sFree.calls, 0);
}

TEST_F(CamModes, APoseIsReusedWithinOneBlank) {
    BtlCamView &v = V(0);
    v.pos = Vec4{F(3), kZero, kZero, kOne};
    BtlCam_PortMods(&v, 0, 7);
    v.pos = Vec4{F(9), kZero, kZero, kOne};
    BtlCam_PortMods(&v, 0, 7);
    EXPECT_FLOAT_EQ(H(v.pos.x), 3.0f);  // the same blank: the stored pose
    gPortLiveBlanks++;
    v.pos = Vec4{F(9), kZero, kZero, kOne};
    BtlCam_PortMods(&v, 0, 7);
    EXPECT_FLOAT_EQ(H(v.pos.x), 9.0f);
}

TEST_F(CamModes, ANonFiniteFreeEyeKeepsTheNativeView) {
    sFree.mode = 1;
    V(0).pos = Vec4{F(1), F(2), F(3), kOne};
    for (float bad : {NAN, INFINITY}) {
        sFree.eye[1] = bad;
        const GAddr shown = gBtlCamView;
        EXPECT_EQ(BtlCam_PortFreeCamera(1), 0);
        EXPECT_EQ(gBtlCamView, shown);
        EXPECT_EQ(BtlCam_PortFreeCameraLive(), 0);
    }
    sFree.eye[1] = 2;
    EXPECT_EQ(BtlCam_PortFreeCamera(1), 1);
    EXPECT_EQ(BtlCam_PortFreeCameraLive(), 1);
    EXPECT_NE(gBtlCamView, Port_Addr(&V(0).view));
    // The battle's own view is not moved.
    EXPECT_FLOAT_EQ(H(V(0).pos.x), 1.0f);
    sFree.mode = 0;
    EXPECT_EQ(BtlCam_PortFreeCamera(1), 0);
    EXPECT_EQ(BtlCam_PortFreeCameraLive(), 0);
}
TEST_F(CamModes, TheFreeCameraAuditPassesAfter30FramesAndFailsOnAMovedNativePose) {
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_FREE_CAMERA_AUDIT", "1", 1);
    Port_EnvResetForTest();
    sFree.mode = 3;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 31; i++) ASSERT_EQ(BtlCam_PortFreeCamera(1), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("free camera audit: PASS mode="), std::string::npos) << err;
    EXPECT_NE(err.find("moved=1 native-pose-unchanged=1 camera-mode=3\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("PASS", err.find("PASS") + 1), std::string::npos) << "one line only";
    sFree.touchNative = 1;
    EXPECT_EXIT(BtlCam_PortFreeCamera(1), testing::ExitedWithCode(6), "free camera audit: FAIL native-pose changed");
    sFree.touchNative = 0;
    sFree.eye[0] = NAN;
    EXPECT_EXIT(BtlCam_PortFreeCamera(1), testing::ExitedWithCode(6), "free camera audit: FAIL non-finite eye");
    unsetenv("KRV_RENDER_TEST");
    unsetenv("KRV_FREE_CAMERA_AUDIT");
    Port_EnvResetForTest();
}
}  // namespace

namespace {
// The spectator camera answers through its test seam.
int FakeMode() { return sFree.mode; }
int FakeCamera(const f32 *pos, const f32 *rot, const f32 *, int, f32, f32, f32 *eye, f32 *rotation, f32 *zoom) {
    sFree.calls++;
    for (int i = 0; i < 4; i++) eye[i] = F(sFree.eye[i]), rotation[i] = rot[i];
    if (sFree.touchNative) const_cast<f32 *>(pos)[0] = F(99.0f);
    *zoom = kOne;
    return 1;
}
const PortSpectatorHooks kSpectatorHooks = [] {
    PortSpectatorHooks h{};
    h.mode = FakeMode;
    h.camera = FakeCamera;
    return h;
}();
[[maybe_unused]] const int sSpectatorHooked = (PortSpectator_SetHooksForTest(&kSpectatorHooks), 0);
}  // namespace
