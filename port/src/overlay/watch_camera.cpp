// The spectator camera and the shared-replay viewer's state. The camera runs on the game thread;
// sReset is bumped from the menus and the viewer toggle on other threads; the viewer's HUD record
// sits under a spin lock.
#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/input.h"
#include "port/netplay/net_session.h"
#include "port/overlay/overlay_input.h"
#include "port/overlay/replay_video.h"
#include "port/overlay/watch_camera.h"

namespace {

// Mode 0 keeps the game's camera, 1 flies freely, 2 orbits one target and 3 frames all of them.
// Speed and zoom are percentages.
constexpr int kModeMax = 3, kTargetMax = 9, kSpeedMin = 25, kSpeedMax = 400, kZoomMin = 100, kZoomMax = 300;
constexpr int kTargetsMax = 10;
// The first frame has no earlier time to measure from. The cap keeps a stall of, say, two seconds
// from moving the camera by more than 0.05 s of travel.
constexpr float kFirstDt = 1.0f / 60.0f, kMaxDt = 0.05f;
// In radians, just short of a quarter turn (about 1.571), so the view cannot tip over the
// vertical.
constexpr float kPitchMax = 1.45f;
// Change per second at full input: angles in radians, zoom in percentage points, so 100 to 300
// takes two seconds.
constexpr float kTurnRate = 1.8f, kTiltRate = 1.4f, kZoomRate = 100.0f;
constexpr float kFlySpeed = 100.0f, kBoost = 3.0f;
constexpr float kOrbitYaw = 0.65f, kOrbitPitch = -0.18f, kOrbitDistance = 70.0f;
constexpr float kFollowRate = 16.0f, kEaseRate = 3.0f, kDollyRate = 80.0f;
constexpr float kDistanceMin = 15.0f, kDistanceMax = 800.0f, kRadiusSpan = 3.0f;
constexpr float kAutoMinDistance = 35.0f, kFrameShare = 0.75f;
constexpr float kPi = 3.14159265358979f;

// The order is the layout that the input source fills; kAxes must stay last because it is the
// count.
enum Axis { kRight, kForward, kUp, kYaw, kPitch, kZoom, kBoostAxis, kAxes };

struct SpecCamera {
    float eye[4];
    float rotation[4];
    float focus[3];
    float distance, zoom, yaw, pitch;
    // live 0 makes the next camera call start over from the game's own view.
    int live, mode, target;
};

// Battle lifetime (restarted at every battle's start, reset and end): the camera.
SpecCamera sCamera;
// Other threads only raise this counter, and the game thread compares it with sSeenReset. They
// never touch sCamera themselves.
std::atomic<int> sReset{0};
int sSeenReset;
int sCount;
int sInputActive;
// The camera's zoom rounded to a whole number. A setting that differs from it was changed
// elsewhere and takes over.
int sLastZoom;
int sZoomHeld;
u64 sLastTick;
// Viewer lifetime (Begin .. End).
int sQuelmViewer;
int sQuelmFreeCamera;
int sQuelmZoom = kZoomMin;
int sQuelmExportVideo;
unsigned char sQuelmHud[kQuelmHudBytes];  // a KrvQuelmHud
std::atomic_flag sQuelmHudLock = ATOMIC_FLAG_INIT;
// For tests; each hook left null falls back to the real behaviour.
const PortSpectatorHooks *sHooks;

// Spins while another thread holds the flag, so keep its scope to a short copy. It is not
// recursive: taking it twice on one thread would hang.
struct HudLock {
    HudLock() {
        while (sQuelmHudLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~HudLock() { sQuelmHudLock.clear(std::memory_order_release); }
};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
float ClampF(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
// A non-number becomes `nan`.
float Finite(float v, float nan) { return std::isfinite(v) ? v : nan; }
// F and G copy the bits between the game's f32 and float, so values pass through without
// conversion or rounding.
float F(f32 v) {
    float out;
    memcpy(&out, &v.bits, 4);
    return out;
}
f32 G(float v) {
    f32 out;
    memcpy(&out.bits, &v, 4);
    return out;
}

// A monotonic clock, so a change of the system time cannot distort the frame time.
u64 NowNs() {
    if (sHooks && sHooks->nowNs) return sHooks->nowNs();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<u64>(ts.tv_sec) * 1000000000ull + static_cast<u64>(ts.tv_nsec);
}
void WriteSettings() {
    if (sHooks && sHooks->write) sHooks->write();
    else Port_SettingsWrite();
}

// Without a saved mode, the on/off setting spectator_camera decides: any nonzero value gives mode
// 1.
int SettingMode() { return Clamp(Port_Setting("spectator_mode", Port_Setting("spectator_camera", 0) != 0), 0, kModeMax); }
int SettingZoom() { return Clamp(Port_Setting("spectator_zoom", kZoomMin), kZoomMin, kZoomMax); }

void ReadInput(float axes[kAxes]) {
    // Cleared first, so inactive input reads as controls at rest.
    for (int i = 0; i < kAxes; i++) axes[i] = 0;
    if (!sInputActive) return;
    if (sHooks && sHooks->input) sHooks->input(axes);
    else PortInput_Spectator(axes);
}

// A value that is not a number counts as 0, and the rest is held to -1..1.
float In(const float axes[kAxes], int a) { return ClampF(Finite(axes[a], 0), -1, 1); }

}  // namespace

int PortSpectator_Mode() {
    if (sHooks && sHooks->mode) return sHooks->mode();
    // The shared-replay viewer knows only the game's camera and free flight, and ignores the saved
    // mode.
    if (sQuelmViewer) return sQuelmFreeCamera ? 1 : 0;
    return SettingMode();
}

// Keeps the mode and the on/off setting in step, then asks the game thread to restart the camera.
void PortSpectator_SetMode(int mode) {
    mode = Clamp(mode, 0, kModeMax);
    Port_SettingSave("spectator_mode", mode);
    Port_SettingSave("spectator_camera", mode != 0);
    WriteSettings();
    sReset.fetch_add(1);
}

int PortSpectator_Target() { return Clamp(Port_Setting("spectator_target", 0), 0, kTargetMax); }
void PortSpectator_SetTarget(int target) {
    Port_SettingSave("spectator_target", Clamp(target, 0, kTargetMax));
    WriteSettings();
}
int PortSpectator_Speed() { return Clamp(Port_Setting("spectator_speed", 100), kSpeedMin, kSpeedMax); }
void PortSpectator_SetSpeed(int speed) {
    Port_SettingSave("spectator_speed", Clamp(speed, kSpeedMin, kSpeedMax));
    WriteSettings();
}
int PortSpectator_Zoom() { return SettingZoom(); }
void PortSpectator_SetZoom(int zoom) {
    Port_SettingSave("spectator_zoom", Clamp(zoom, kZoomMin, kZoomMax));
    WriteSettings();
}
void PortSpectator_ResetCamera() {
    Port_SettingSave("spectator_zoom", kZoomMin);
    WriteSettings();
    sReset.fetch_add(1);
}
int PortSpectator_Count() { return sCount; }

void PortSpectator_SetInputActive(int on) { sInputActive = on != 0; }
int PortSpectator_ConsumesInput() { return sInputActive && PortSpectator_Mode() != 0; }
// While the camera takes the input, only the buttons in the mask still reach the caller; the
// viewer has a mask of its own.
u32 PortSpectator_FilterButtons(u32 buttons) {
    if (!PortSpectator_ConsumesInput()) return buttons;
    return buttons & (sQuelmViewer ? kSpecKeepViewer : kSpecKeep);
}
void PortSpectator_EndBattle() {
    sCamera.live = 0;
    // Zero makes the next battle start with kFirstDt instead of the time that passed between
    // battles.
    sLastTick = 0;
    sInputActive = 0;
}

// Returns 1 with eye, rotation and zoom written, or 0 with them untouched, so the caller keeps its
// own camera. Each target is four values: x, y, z and a radius.
int PortSpectator_Camera(const f32 *nativePos, const f32 *nativeRot, const f32 *targets, int count, f32 tanY,
                         f32 aspect, f32 *eye, f32 *rotation, f32 *zoomOut) {
    if (sHooks && sHooks->camera)
        return sHooks->camera(nativePos, nativeRot, targets, count, tanY, aspect, eye, rotation, zoomOut);
    // Comes before any state changes, so frames that are simulated again do not move the camera or
    // its clock.
    if (gPortResim) return 0;
    const int mode = PortSpectator_Mode();
    const u64 now = NowNs();
    float dt = sLastTick ? static_cast<float>(static_cast<double>(now - sLastTick) / 1e9) : kFirstDt;
    sLastTick = now;
    sCount = count;
    const int reset = sReset.load();
    if (reset != sSeenReset) sSeenReset = reset, sCamera.live = 0;

    float axes[kAxes];
    ReadInput(axes);
    // Fixed input and frame time make the result repeatable: the yaw grows by 1.8 * 0.5 / 60 =
    // 0.015 radians per call.
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::FreeCameraAudit)) {
        for (float &a : axes) a = 0;
        axes[kYaw] = 0.5f;
        dt = kFirstDt;
    }

    const int configured = sQuelmViewer ? sQuelmZoom : SettingZoom();
    float zoom;
    // Keeps the fractional zoom between frames. At 60 frames per second a held control adds about
    // 1.67, which whole numbers alone would distort.
    if (sCamera.live && configured == sLastZoom) {
        zoom = sCamera.zoom;
    } else {
        zoom = static_cast<float>(configured);
        sLastZoom = configured;
    }
    const float k = static_cast<float>(PortSpectator_Speed()) / 100.0f;
    int target = PortSpectator_Target();

    if (mode < 1 || mode > kModeMax || count < 1 || count > kTargetsMax) {
        sCamera.live = 0;
        return 0;
    }
    dt = ClampF(Finite(dt, 0), 0, kMaxDt);
    zoom = ClampF(Finite(zoom, kZoomMin), kZoomMin, kZoomMax);
    // A saved target of 7 with 4 targets present becomes 3; the setting itself does not change.
    if (target > count - 1) target = count - 1;

    const float nEye[4] = {F(nativePos[0]), F(nativePos[1]), F(nativePos[2]), F(nativePos[3])};
    const float nRot[4] = {F(nativeRot[0]), F(nativeRot[1]), F(nativeRot[2]), F(nativeRot[3])};
    bool restarted = false;
    // A new target restarts the camera only in mode 2, since the other modes do not use it.
    if (!sCamera.live || sCamera.mode != mode || (mode == 2 && sCamera.target != target)) {
        restarted = true;
        sCamera.live = 1;
        sCamera.mode = mode;
        sCamera.target = target;
        memcpy(sCamera.eye, nEye, sizeof nEye);
        memcpy(sCamera.rotation, nRot, sizeof nRot);
        sCamera.focus[0] = sCamera.focus[1] = sCamera.focus[2] = 0;
        // Free flight starts from the game's own angles, so the view does not jump; the orbit
        // modes start from fixed ones.
        if (mode == 1) {
            sCamera.yaw = Finite(nRot[1], 0);
            sCamera.pitch = ClampF(Finite(nRot[0], 0), -kPitchMax, kPitchMax);
        } else {
            sCamera.yaw = kOrbitYaw;
            sCamera.pitch = kOrbitPitch;
        }
        sCamera.distance = kOrbitDistance;
    }

    const float zoomIn = Finite(axes[kZoom], 0);
    zoom = ClampF(zoom + kZoomRate * In(axes, kZoom) * dt, kZoomMin, kZoomMax);
    // Outside free flight, sideways movement turns the orbit too. The sum is clamped, so using
    // both controls is no faster than one.
    const float turn = mode == 1 ? In(axes, kYaw) : ClampF(In(axes, kYaw) + In(axes, kRight), -1, 1);
    // Kept in -pi..pi; a yaw already there is left bit for bit (mode 1 starts exactly at the game's).
    const float yaw = sCamera.yaw + kTurnRate * turn * dt;
    sCamera.yaw = yaw >= -kPi && yaw <= kPi ? yaw : std::atan2(std::sin(yaw), std::cos(yaw));
    const float tilt = mode == 1 ? In(axes, kPitch) : ClampF(In(axes, kPitch) - In(axes, kUp), -1, 1);
    sCamera.pitch = ClampF(sCamera.pitch + kTiltRate * tilt * dt, -kPitchMax, kPitchMax);

    const float sy = std::sin(sCamera.yaw), cy = std::cos(sCamera.yaw);
    const float sp = std::sin(sCamera.pitch), cp = std::cos(sCamera.pitch);
    // Unit vectors of the view. At yaw 0 and pitch 0 they are forward (0, 0, 1), right (1, 0, 0)
    // and up (0, -1, 0), so up is negative y.
    const float fw[3] = {sy * cp, -sp, cy * cp}, rt[3] = {cy, 0, -sy}, up[3] = {-sy * sp, -cp, -cy * sp};

    if (mode == 1) {
        float m[3];
        for (int i = 0; i < 3; i++) m[i] = rt[i] * In(axes, kRight) + fw[i] * In(axes, kForward) + up[i] * In(axes, kUp);
        const float len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        // Shortens only vectors longer than 1: diagonals are no faster, and a half-pushed stick
        // still moves slowly.
        if (len > 1) for (float &v : m) v /= len;
        // At speed 100 and 1/60 s a full push moves about 1.67 units, or 5 with the boost.
        const float step = kFlySpeed * k * (Finite(axes[kBoostAxis], 0) > 0 ? kBoost : 1) * dt;
        for (int i = 0; i < 3; i++) sCamera.eye[i] += m[i] * step;
    } else {
        float goal[3] = {0, 0, 0};
        // A target position that is not a number never reaches the focus: the goal keeps the focus.
        bool finiteGoal = true;
        if (mode == 2) {
            for (int i = 0; i < 3; i++) goal[i] = F(targets[target * 4 + i]);
        } else {
            for (int t = 0; t < count; t++)
                for (int i = 0; i < 3; i++) goal[i] += F(targets[t * 4 + i]) / static_cast<float>(count);
        }
        for (float g : goal) finiteGoal = finiteGoal && std::isfinite(g);
        if (finiteGoal) {
            // After a restart the focus jumps to its goal; otherwise it would glide in from the
            // origin.
            if (restarted) memcpy(sCamera.focus, goal, sizeof sCamera.focus);
            // Exponential smoothing, which behaves alike at different frame rates: at 1/60 s it
            // covers about 23 percent of the gap.
            const float a = 1 - std::exp(-kFollowRate * dt);
            for (int i = 0; i < 3; i++) sCamera.focus[i] += (goal[i] - sCamera.focus[i]) * a;
        }
        float d;
        if (mode == 2) {
            sCamera.distance = ClampF(sCamera.distance - kDollyRate * In(axes, kForward) * k * dt, kDistanceMin,
                                      kDistanceMax);
            const float r = Finite(F(targets[target * 4 + 3]), 0);
            // Stays at least three radii away: radius 40 gives 120 even if the chosen distance is
            // 70. The stored distance is not changed.
            d = std::fmax(sCamera.distance, kRadiusSpan * r);
        } else {
            // A higher zoom narrows the view, so 200 halves the slope and the camera backs off
            // further. The lower bounds keep the divisions below away from zero.
            const float t = ClampF(Finite(F(tanY), 0.1f), 0.1f, 2.0f) * 100.0f / zoom;
            const float asp = ClampF(Finite(F(aspect), 0.75f), 0.75f, 4.0f);
            // Targets must fit in three quarters of the half height and half width, which leaves a
            // margin.
            const float ty = kFrameShare * t, tx = kFrameShare * t * asp;
            float required = kAutoMinDistance;
            for (int n = 0; n < count; n++) {
                const float r = ClampF(Finite(F(targets[n * 4 + 3]), 1), 1, 1000);
                float dl[3];
                bool ok = true;
                for (int i = 0; i < 3; i++) {
                    dl[i] = F(targets[n * 4 + i]) - sCamera.focus[i];
                    ok = ok && std::isfinite(dl[i]);
                }
                if (!ok) continue;
                const float rx = std::fabs(rt[0] * dl[0] + rt[1] * dl[1] + rt[2] * dl[2]);
                const float uy = std::fabs(up[0] * dl[0] + up[1] * dl[1] + up[2] * dl[2]);
                const float fz = fw[0] * dl[0] + fw[1] * dl[1] + fw[2] * dl[2];
                // The distance at which this target fits, less its depth beyond the focus. With
                // tanY 0.5, zoom 100 and aspect 1.6, tx is 0.6 and ty 0.375; a target at rx 20, uy
                // 0, fz 0 with radius 4 needs 4 + 24 / 0.6 = 44.
                required = std::fmax(required, r + std::fmax((rx + r) / tx, (uy + r) / ty) - fz);
            }
            // Moves out at once so that no target leaves the frame, but eases back in gradually.
            if (required > sCamera.distance) sCamera.distance = required;
            else sCamera.distance += (required - sCamera.distance) * (1 - std::exp(-kEaseRate * dt));
            d = sCamera.distance;
        }
        for (int i = 0; i < 3; i++) sCamera.eye[i] = sCamera.focus[i] - fw[i] * d;
    }

    sCamera.eye[3] = 1;
    sCamera.rotation[0] = sCamera.pitch, sCamera.rotation[1] = sCamera.yaw;
    sCamera.rotation[2] = 0, sCamera.rotation[3] = 1;
    sCamera.zoom = zoom;
    sLastZoom = static_cast<int>(zoom + 0.5f);
    if (sQuelmViewer) {
        // The viewer's zoom lasts for its own session and is not saved as the player's setting.
        sQuelmZoom = sLastZoom;
    } else {
        if (sLastZoom != configured) Port_SettingSave("spectator_zoom", sLastZoom);
        // The file is written when the zoom control is released, not on every frame while it is
        // held.
        if (sZoomHeld && zoomIn == 0) WriteSettings();
    }
    sZoomHeld = zoomIn != 0;
    for (int i = 0; i < 4; i++) eye[i] = G(sCamera.eye[i]), rotation[i] = G(sCamera.rotation[i]);
    *zoomOut = G(zoom / 100.0f);
    return 1;
}

// Takes the eye back from the caller, so free flight goes on from that position. The orbit modes
// compute theirs anew on each call.
void PortSpectator_ResolveEye(f32 *eye) {
    if (!eye) return;
    for (int i = 0; i < 4; i++) sCamera.eye[i] = F(eye[i]);
}

void Port_QuelmViewerBegin(const KrvQuelmHud *hud, int exportVideo) {
    {
        // The flag and the record change under one lock, so a reader never sees an active viewer
        // with a half-written record.
        HudLock lock;
        sQuelmViewer = 1;
        if (hud) memcpy(sQuelmHud, hud, sizeof sQuelmHud);
        else memset(sQuelmHud, 0, sizeof sQuelmHud);
    }
    sQuelmExportVideo = exportVideo != 0;
    sQuelmFreeCamera = 0;
    sQuelmZoom = kZoomMin;
}

int Port_QuelmViewerStartVideo() {
    if (!sQuelmExportVideo) return 0;
    // Cleared before the start, so one Begin leads to at most one attempt.
    sQuelmExportVideo = 0;
    return Port_ReplayVideoStart();
}

// Returns whether the viewer is active. The record is copied only then, and a null pointer just
// asks for the state.
int Port_QuelmViewerReadHud(KrvQuelmHud *hud) {
    HudLock lock;
    if (sQuelmViewer && hud) memcpy(hud, sQuelmHud, sizeof sQuelmHud);
    return sQuelmViewer;
}

int Port_QuelmViewerActive() {
    if (sHooks && sHooks->viewerActive) return sHooks->viewerActive();
    return sQuelmViewer;
}

void Port_QuelmViewerEnd() {
    Port_ReplayVideoStop();
    {
        HudLock lock;
        // The record keeps its bytes, but ReadHud no longer copies it once the flag is down.
        sQuelmViewer = 0;
    }
    sQuelmFreeCamera = 0;
    PortSpectator_EndBattle();
}

void Port_QuelmViewerToggleCamera() {
    if (sHooks && sHooks->viewerToggleCamera) return sHooks->viewerToggleCamera();
    sQuelmFreeCamera ^= 1;
    // Restarts the camera, so free flight begins at the game's current view.
    sReset.fetch_add(1);
}

void PortSpectator_SetHooksForTest(const PortSpectatorHooks *hooks) { sHooks = hooks; }

void PortSpectator_ResetForTest() {
    sCamera = SpecCamera{};
    // sReset itself is left alone; catching up with it keeps an old request from restarting the
    // camera. The hooks stay set too.
    sSeenReset = sReset.load();
    sCount = sInputActive = sLastZoom = sZoomHeld = 0;
    sLastTick = 0;
    sQuelmViewer = sQuelmFreeCamera = sQuelmExportVideo = 0;
    sQuelmZoom = kZoomMin;
    memset(sQuelmHud, 0, sizeof sQuelmHud);
}
