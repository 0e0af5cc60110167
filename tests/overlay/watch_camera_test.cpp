// The spectator camera over a scripted clock and pad: the modes' starting poses, orbit targets,
// the automatic camera's distance, pitch limits, zoom gestures and their one settings write; the
// pad filter against the pad read's layout; the HUD hide switch and the replay video entries; the
// shared-replay viewer's state.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "battle/flow/battle_work.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/netplay/net_session.h"
#include "port/overlay/overlay_hud.h"
#include "port/overlay/replay_video.h"
#include "port/overlay/watch_camera.h"
#include "sys/pad.h"

namespace {

// Checks the spectator camera, its button filter, the shared-replay viewer and the HUD switch
// through their public calls, with the outside world faked. The camera's clock, axes and
// settings-write count come from gRig through kHooks, so a test sets an axis, steps frames and
// compares the returned pose. Camera values cross in f32, whose raw bits G and F copy unchanged,
// which lets tests pass a NaN and compare some results exactly. The Spectator fixture clears
// settings, hooks and camera state around each of its tests, while the Presentation tests stand
// alone and restore what they change themselves.
f32 G(float v) {
    f32 out;
    memcpy(&out.bits, &v, 4);
    return out;
}
float F(f32 v) {
    float out;
    memcpy(&out, &v.bits, 4);
    return out;
}

// The faked surroundings of the camera. The tests use axis 1 to fly forward, axis 4 to tilt and
// axis 5 to zoom; writes goes up by one each time the camera asks for its settings to be written.
struct Rig {
    u64 now = 1000000000ull;
    float axes[7] = {};
    int writes = 0;
};
Rig gRig;

// These lambdas become plain function pointers and so cannot capture, which is why their state
// sits in the global gRig. The parameter a is really a pointer, so the copy takes its size from
// gRig.axes.
const PortSpectatorHooks kHooks = {
    [] { return gRig.now; },
    [](float a[7]) { memcpy(a, gRig.axes, sizeof gRig.axes); },
    [] { gRig.writes++; },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

struct Out {
    float eye[4], rot[4], zoom;
    int drives;
};

class Spectator : public testing::Test {
protected:
    void SetUp() override {
        // The environment is set before the resets, so that the next lookup sees it instead of a
        // cached value. The hooks go in before the camera is reset and used, and gPortResim is
        // cleared because one test raises it.
        setenv("QOR_SETTINGS", "", 1);
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
        gRig = Rig{};
        PortSpectator_SetHooksForTest(&kHooks);
        PortSpectator_ResetForTest();
        PortSpectator_SetInputActive(1);
        gPortResim = 0;
    }
    void TearDown() override {
        PortSpectator_ResetForTest();
        PortSpectator_SetHooksForTest(nullptr);
        Port_SettingsResetForTest();
        unsetenv("QOR_SETTINGS");
        Port_EnvResetForTest();
    }
    // Targets: x, y, z and a radius each.
    std::vector<f32> targets = {G(0), G(0), G(0), G(2), G(40), G(0), G(0), G(2), G(80), G(0), G(0), G(2)};
    f32 nativeEye[4] = {G(5), G(-20), G(-90), G(1)}, nativeRot[4] = {G(0.1f), G(0.3f), G(0), G(1)};

    // One frame 1/60 s after the last.
    Out Frame(int count = 3) {
        // Sixty steps of 16666667 ns make one second almost exactly, so tests can turn rates per
        // second into frame counts.
        gRig.now += 16666667ull;
        Out o{};
        f32 eye[4], rot[4], zoom = G(0);
        o.drives = PortSpectator_Camera(nativeEye, nativeRot, targets.data(), count, G(0.5f), G(1.777f), eye, rot,
                                        &zoom);
        for (int i = 0; i < 4; i++) o.eye[i] = F(eye[i]), o.rot[i] = F(rot[i]);
        o.zoom = F(zoom);
        return o;
    }
    static float Dist(const float *a, const f32 *b) {
        const float dx = a[0] - F(b[0]), dy = a[1] - F(b[1]), dz = a[2] - F(b[2]);
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

TEST_F(Spectator, OffKeepsTheGameCamera) {
    EXPECT_EQ(PortSpectator_Mode(), 0);
    EXPECT_EQ(Frame().drives, 0);
    EXPECT_EQ(PortSpectator_ConsumesInput(), 0);
}

// Choosing a mode writes the settings at once. With all axes at zero the first frame must return
// the game's own pose bit for bit; the next one flies for 1/60 s at 100 units a second, about
// 1.667 units. Only the distance is checked, not the direction.
TEST_F(Spectator, ModeOneStartsAtTheGamePose) {
    PortSpectator_SetMode(1);
    EXPECT_EQ(gRig.writes, 1);
    EXPECT_EQ(Port_Setting("spectator_camera", -1), 1);
    const Out o = Frame();
    ASSERT_EQ(o.drives, 1);
    for (int i = 0; i < 3; i++) EXPECT_EQ(o.eye[i], F(nativeEye[i])) << i;
    EXPECT_EQ(o.eye[3], 1.0f);
    EXPECT_EQ(o.rot[0], 0.1f);
    EXPECT_EQ(o.rot[1], 0.3f);
    EXPECT_EQ(o.zoom, 1.0f);
    // Flying forward moves the eye 100 units a second at speed 100.
    gRig.axes[1] = 1;
    const Out moved = Frame();
    EXPECT_NEAR(Dist(moved.eye, nativeEye), 100.0f / 60.0f, 1e-3f);
}

TEST_F(Spectator, ModeTwoFollowsTheLastFighterWhenTheTargetIsPastTheCount) {
    PortSpectator_SetMode(2);
    // Target 9 is a legal setting but only three targets are passed, so the camera falls back to
    // the last one, index 2.
    PortSpectator_SetTarget(9);
    const Out o = Frame();
    // The focus starts on actor 2 at x 80; the eye looks at it from 70 away.
    const f32 focus[3] = {G(80), G(0), G(0)};
    EXPECT_NEAR(Dist(o.eye, focus), 70.0f, 1e-3f);
    EXPECT_EQ(PortSpectator_Count(), 3);
}

TEST_F(Spectator, ModeThreeKeepsOneFighterThirtyFiveAway) {
    PortSpectator_SetMode(3);
    const f32 focus[3] = {G(0), G(0), G(0)};
    float d = 0;
    // Ten seconds of frames let the camera close in. It approaches 35 without crossing it, hence a
    // lower bound of exactly 35 and an upper bound with some slack.
    for (int f = 0; f < 600; f++) d = Dist(Frame(1).eye, focus);
    EXPECT_GE(d, 35.0f);
    EXPECT_LT(d, 36.0f) << "it came in towards 35";
    // Fighters far apart push it out at once.
    targets[4] = G(400);
    // Each target takes four values, so index 4 is the second one's x. The count must be 2 for it
    // to matter, and a single frame has to be enough to move the eye out.
    EXPECT_GT(Dist(Frame(2).eye, focus), 100.0f);
}

TEST_F(Spectator, ANonFiniteTargetNeverReachesTheFocus) {
    PortSpectator_SetMode(2);
    Frame();
    // Index 8 is the third target's x. The frame before this one gave the camera a finite focus to
    // hold on to.
    targets[8] = G(NAN);
    const Out o = Frame();
    for (float v : o.eye) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(Spectator, PitchStaysWithinItsLimits) {
    for (int mode : {1, 2}) {
        PortSpectator_SetMode(mode);
        for (float tilt : {1.0f, -1.0f}) {
            // Ten seconds of full tilt is far more than the range needs, so the pitch must come to
            // rest on the limit. The first check forbids overshoot and the second proves the limit
            // was really reached, in both directions and both modes.
            gRig.axes[4] = tilt;
            Out o{};
            for (int f = 0; f < 600; f++) o = Frame();
            EXPECT_LE(std::fabs(o.rot[0]), 1.45f) << "mode " << mode;
            EXPECT_NEAR(std::fabs(o.rot[0]), 1.45f, 1e-4f);
        }
    }
}

TEST_F(Spectator, ZoomHeldOneSecondDoublesAndWritesTheSettingsOnce) {
    PortSpectator_SetMode(1);
    // SetMode has already caused one write, so the count starts again from zero here.
    gRig.writes = 0;
    gRig.axes[5] = 1;
    Out o{};
    for (int f = 0; f < 60; f++) o = Frame();
    EXPECT_NEAR(o.zoom, 2.0f, 0.02f);
    EXPECT_EQ(gRig.writes, 0) << "not while held";
    gRig.axes[5] = 0;
    // Two frames after the release show that the write happens once and is not repeated. Zoom 2.0
    // is stored as 200, a percentage.
    Frame();
    Frame();
    EXPECT_EQ(gRig.writes, 1);
    EXPECT_EQ(PortSpectator_Zoom(), 200);
    // A zoom set from the menu takes over.
    PortSpectator_SetZoom(150);
    EXPECT_NEAR(Frame().zoom, 1.5f, 1e-4f);
    PortSpectator_ResetCamera();
    EXPECT_EQ(PortSpectator_Zoom(), 100);
}

struct Clamp {
    const char *key;
    int stored, read;
};
class SpectatorSettings : public Spectator, public testing::WithParamInterface<Clamp> {};
// The raw number goes into the settings and the limits apply when it is read back: a saved speed
// of 900 reads as 400, and 5 reads as 25. A key that matches none of the first three names is read
// as the zoom.
TEST_P(SpectatorSettings, ReadsAreClamped) {
    Port_SettingSave(GetParam().key, GetParam().stored);
    const std::string k = GetParam().key;
    const int got = k == "spectator_mode" ? PortSpectator_Mode()
                    : k == "spectator_target" ? PortSpectator_Target()
                    : k == "spectator_speed" ? PortSpectator_Speed()
                                             : PortSpectator_Zoom();
    EXPECT_EQ(got, GetParam().read) << k << " " << GetParam().stored;
}
INSTANTIATE_TEST_SUITE_P(Table, SpectatorSettings,
                         testing::Values(Clamp{"spectator_mode", 7, 3}, Clamp{"spectator_mode", -2, 0},
                                         Clamp{"spectator_target", 12, 9}, Clamp{"spectator_speed", 5, 25},
                                         Clamp{"spectator_speed", 900, 400}, Clamp{"spectator_zoom", 50, 100},
                                         Clamp{"spectator_zoom", 301, 300}));

TEST_F(Spectator, TheOldSwitchGivesTheModeWhenNoneIsSaved) {
    // SetUp cleared the settings, so no "spectator_mode" exists and the older key decides.
    Port_SettingSave("spectator_camera", 1);
    EXPECT_EQ(PortSpectator_Mode(), 1);
}

// The filter sees the pad read's working mask (the packet's layout); the game turns what is left
// into its own buttons.
u32 GameButtonsAfterFilter() {
    Pad pad{};
    pad.held = PortSpectator_FilterButtons(kPadButtons);
    Pad_UpdateGameButtons(&pad);
    return pad.gameHeld;
}

TEST_F(Spectator, FilterLeavesTheGameSelectAndStartThroughThePadRead) {
    EXPECT_EQ(PortSpectator_FilterButtons(kPadButtons), kPadButtons) << "mode 0 passes everything";
    PortSpectator_SetMode(1);
    PortSpectator_SetInputActive(0);
    EXPECT_EQ(PortSpectator_FilterButtons(kPadButtons), kPadButtons) << "input not live";
    PortSpectator_SetInputActive(1);
    EXPECT_EQ(GameButtonsAfterFilter(), static_cast<u32>(kGameStart | kGameSelect));
    Port_QuelmViewerBegin(nullptr, 0);
    // The viewer starts with its camera off, so the camera is switched on before the filter is
    // checked. The viewer then lets two more buttons through than plain mode 1 does.
    Port_QuelmViewerToggleCamera();
    // The viewer's buttons: Select camera, R2 video, Start pause, Triangle leave.
    EXPECT_EQ(GameButtonsAfterFilter(), static_cast<u32>(kGameStart | kGameSelect | kGameTriangle | kGameR2));
    Port_QuelmViewerEnd();
}

TEST_F(Spectator, TheViewerKeepsItsOwnCameraAndHud) {
    KrvQuelmHud hud{};
    snprintf(hud.names[0], sizeof hud.names[0], "Ana");
    hud.ping[1] = 42;
    PortSpectator_SetMode(3);
    Port_QuelmViewerBegin(&hud, 1);
    EXPECT_EQ(Port_QuelmViewerActive(), 1);
    EXPECT_EQ(PortSpectator_Mode(), 0) << "the viewer's camera starts off";
    KrvQuelmHud read{};
    EXPECT_EQ(Port_QuelmViewerReadHud(&read), 1);
    EXPECT_STREQ(read.names[0], "Ana");
    EXPECT_EQ(read.ping[1], 42);
    Port_QuelmViewerToggleCamera();
    EXPECT_EQ(PortSpectator_Mode(), 1);
    EXPECT_EQ(Port_QuelmViewerStartVideo(), 0) << "no video in this build";
    EXPECT_EQ(Port_QuelmViewerStartVideo(), 0);
    Port_QuelmViewerEnd();
    EXPECT_EQ(Port_QuelmViewerActive(), 0);
    EXPECT_EQ(Port_QuelmViewerReadHud(&read), 0);
    // Mode 3 was chosen before the viewer began. Its return shows that toggling the viewer's
    // camera did not overwrite the player's own choice.
    EXPECT_EQ(PortSpectator_Mode(), 3);
}

TEST_F(Spectator, ReSimulatedFramesChangeNothing) {
    PortSpectator_SetMode(1);
    gPortResim = 1;
    EXPECT_EQ(Frame().drives, 0);
    gPortResim = 0;
    // Frame passed three targets, yet the count is still 0: a re-simulated frame must not even
    // record them.
    EXPECT_EQ(PortSpectator_Count(), 0);
}

TEST(Presentation, TwoHudTogglesRestoreItAndReplayVideoIsInert) {
    PortHud_ResetForTest();
    EXPECT_EQ(PortHud_Hidden(), 0);
    PortHud_Toggle();
    EXPECT_EQ(PortHud_Hidden(), 1);
    PortHud_Toggle();
    EXPECT_EQ(PortHud_Hidden(), 0);
    // Any nonzero value counts as hidden and reads back as 1.
    PortHud_SetHidden(5);
    EXPECT_EQ(PortHud_Hidden(), 1);
    PortHud_SetHidden(0);
    EXPECT_EQ(Port_ReplayVideoAvailable(), 0);
    EXPECT_EQ(Port_ReplayVideoActive(), 0);
    EXPECT_EQ(Port_ReplayVideoStart(), 0);
    EXPECT_EQ(Port_ReplayVideoStatus(), 0);
    EXPECT_EQ(Port_ReplayVideoDue(), 0);
    Port_ReplayVideoStop();
    EXPECT_EQ(Port_ReplayVideoActive(), 0);
}

TEST(Presentation, ATestRunMayStartWithTheHudHidden) {
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_HUD_HIDDEN", "1", 1);
    Port_EnvResetForTest();
    PortHud_ResetForTest();
    EXPECT_EQ(PortHud_Hidden(), 1);
    testing::internal::CaptureStderr();
    // The HUD started hidden, so this toggle shows it and the message reports the new state, 0.
    PortHud_Toggle();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "presentation HUD: hidden=0\n");
    // No fixture cleans up here, so the switches are removed and both caches reset to keep the
    // hidden HUD out of later tests.
    unsetenv("KRV_HUD_HIDDEN");
    unsetenv("KRV_RENDER_TEST");
    Port_EnvResetForTest();
    PortHud_ResetForTest();
    EXPECT_EQ(PortHud_Hidden(), 0);
}

}  // namespace
