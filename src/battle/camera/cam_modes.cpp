// The port's camera additions on top of the battle camera: per-view zoom, the mods' camera, the
// natural fight camera kept through special moves, online smoothing of camera corrections, the
// stage pull-in and the free spectator camera. None of them runs in a re-simulated frame, so a
// rollback leaves the camera as the last shown frame left it.
#include "battle/camera/cam_modes.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/camera/tag_hud.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_seq.h"
#include "battle/tag/tag_battle.h"
#include "maths/mathf.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/quit.h"
#include "port/core/settings.h"
#include "port/core/test_lines.h"
#include "port/fpu/mathf.h"
#include "port/mods/mods_game.h"
#include "port/netplay/net_session.h"
#include "port/overlay/overlay_input.h"
#include "port/pacing/vblank.h"
#include "vu0/vec.h"

namespace {
constexpr f32 kPerMille = F32(0x447A0000);  // 1000: zooms and the aspect setting are in thousandths
// These are truncated single-precision turns. Wrap adds at most one of them, so its input must lie
// within three half turns of zero.
constexpr f32 kMinusTwoPi = F32(0xC0C90FDA), kTwoPi = F32(0x40C90FDA);

// One finished camera pose per view. The blank stamp, side and fighter together decide whether a
// later call in the same blank may reuse it instead of computing it again.
struct PortPose {
    s32 valid, side, obj, zoom;
    u32 blank;
    Vec4 pos, rot;
};
// The last pose shown by the online smoothing. It serves as the start of the next blend only while
// fighter and stage match and the stamp is recent.
struct OnlinePose {
    s32 valid, obj, stage;
    u32 blank;
    Vec4 pos, rot;
};
// The anchor is the fighter's position when the pose was recorded. Replaying needs it to carry the
// old eye along with the fighter's later movement.
struct NaturalPose {
    int valid, obj;
    f32 pos[3], rot[3], anchor[3];
};

// Process state: the zoom tables keep their values across battles; the natural poses persist until
// overwritten.
s32 sPortZoomView[2] = {1000, 1000};
// For each view, index 0 is the screen matrix and index 1 the clip matrix. The base pair is the
// unscaled original. The zoomed pair is a copy of what was written, kept to detect that somebody
// has rebuilt the view since.
Mtx44 sPortBase[2][2], sPortZoomed[2][2];
s32 sPortZoomOn[2];
// What follows runs on live blanks only (never while gPortResim is set) and follows them: the
// camera this copy shows, its own settings and smoothing. It lies outside the game's memory, so
// a roll back does not bring back a pose that the re-run would then leave stale, and two copies
// (whose re-runs differ) hold the same game memory.
PORT_HOST_STATE NaturalPose sNatural[10];
// -1 means the setting has not been read yet; after the first query it holds 0 or 1.
PORT_HOST_STATE int sSpecialMoveCameras = -1;
// Battle state: cleared by BtlCam_PortReset.
PORT_HOST_STATE PortPose sPortCameraPose[2];
PORT_HOST_STATE OnlinePose sOnlineCamera[2];
// The held value is the share of the target-to-eye distance in use, 1 being the full distance. It
// moves gradually, so it has to survive between calls.
PORT_HOST_STATE f32 sPortCollisionHeld[2] = {kOne, kOne};
PORT_HOST_STATE s32 sPortCollisionClear[2];
PORT_HOST_STATE s32 sPortCollisionObj[2] = {-1, -1};
PORT_HOST_STATE BtlCamView sPortFreeCam;
PORT_HOST_STATE Vec4 sPortFreeCamPos, sPortFreeCamRot;
PORT_HOST_STATE s32 sPortFreeCamLive;
PORT_HOST_STATE s32 sFreeCamAuditTicks;

BtlMgrChr *Fighter(int objId) { return BtlChar_FindByObjId(objId); }
int RealFighterPos(int objId, Vec4 *out) {
    BtlMgrChr *c = Fighter(objId);
    if (!c) return 0;
    *out = c->pose.pos;
    return 1;
}
int RealCameraTarget(int objId, Vec4 *out) {
    BtlMgrChr *c = Fighter(objId);
    if (!c) return 0;
    *out = c->cam.target;
    return 1;
}
int RealCutActive(int objId) {
    BtlMgrChr *c = Fighter(objId);
    return c && ChrCam_IsCutActive(c);
}
// A missing fighter reports action 0, which lies outside the range that Port_NaturalFightCamera
// treats as special.
int RealAction(int objId) {
    BtlMgrChr *c = Fighter(objId);
    return c ? BtlAct_GetCurrent(c) : 0;
}
constexpr CamModesNeighbours kReal = {RealFighterPos, RealCameraTarget, RealCutActive, RealAction,
                                      SpecCamera_StageRay};
// Fighter and stage queries of the smoothing, collision and natural camera go through this table,
// so a test can put its own functions in their place.
CamModesNeighbours sN = kReal;

bool Flags(u64 bits) { return (gBattleWork.flags & bits) != 0; }
f32 Abs(f32 v) { return f32::fromBits(v.bits & 0x7FFFFFFFu); }
// An exponent with all bits set marks infinity or NaN, so one bit test rejects both.
bool Finite(f32 v) { return (v.bits & 0x7F800000u) != 0x7F800000u; }
// Brings an angle difference back to the short way round: -6.2 becomes about 0.083.
f32 Wrap(f32 d) {
    if (d > kMathfPi) d = d + kMinusTwoPi;
    if (d < -kMathfPi) d = d + kTwoPi;
    return d;
}
// Ids that differ by ten share a slot, which is why NaturalPose also stores the id and the replay
// compares it.
int Slot(int objId) { return objId < 0 ? 0 : objId % 10; }
bool RenderTest(Sw s) { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(s); }
}  // namespace

void CamModes_SetNeighboursForTest(const CamModesNeighbours *n) { sN = n ? *n : kReal; }

// The comparison is exact, without tolerance, since it looks for an untouched copy and not for a
// similar matrix.
int Mtx_PortSame(const Mtx44 *a, const Mtx44 *b) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            if (a->row[r][c] != b->row[r][c]) return 0;
    return 1;
}

// Leaves the zoom tables, the natural poses and the special-move setting alone; those outlive a
// battle.
void BtlCam_PortReset() {
    sPortFreeCamLive = 0;
    for (int k = 0; k < 2; k++) {
        sPortCameraPose[k] = PortPose{};
        sOnlineCamera[k] = OnlinePose{};
        sPortCollisionHeld[k] = kOne;
        sPortCollisionClear[k] = 0;
        sPortCollisionObj[k] = -1;
    }
}

void BtlCam_PortEnd() { sPortFreeCamLive = 0; }

// Undoes the zoom of the previous call before applying the new one, so factors don't pile up: 1500
// applied twice would otherwise scale by 2.25 instead of 1.5. Returns 1 when the matrices were
// rebuilt since the last zoom, in which case nothing is undone.
int BtlCam_PortZoom(BtlCamView *view, s32 zoom) {
    const int k = view->index & 1;
    Mtx44 &screen = view->view.view2screen, &clip = view->view.view2clip;
    int rebuilt = 0;
    if (sPortZoomOn[k]) {
        if (Mtx_PortSame(&screen, &sPortZoomed[k][0]) && Mtx_PortSame(&clip, &sPortZoomed[k][1])) {
            screen = sPortBase[k][0];
            clip = sPortBase[k][1];
        } else {
            rebuilt = 1;  // rebuilt meanwhile (an aspect change): the new matrices are the base
        }
        // Cleared before the early return below, so a view set back to 1000 is not restored a
        // second time from an old base.
        sPortZoomOn[k] = 0;
    }
    // 1000 is the neutral zoom, and values below 1 count as neutral too; both leave the unscaled
    // matrices in place.
    if (zoom == 1000 || zoom < 1) return rebuilt;
    const f32 f = f32::fromInt(zoom) / kPerMille;
    sPortBase[k][0] = screen;
    sPortBase[k][1] = clip;
    for (Mtx44 *m : {&screen, &clip}) {
        m->row[0][0] = f * m->row[0][0];
        m->row[1][1] = f * m->row[1][1];
    }
    // Copied after the scaling, since the next call compares the view against exactly these
    // values.
    sPortZoomed[k][0] = screen;
    sPortZoomed[k][1] = clip;
    sPortZoomOn[k] = 1;
    return rebuilt;
}

s32 BtlCam_PortViewZoom(s32 k) { return sPortZoomView[k & 1]; }
void BtlCam_PortSetViewZoom(s32 k, s32 zoom) { sPortZoomView[k & 1] = zoom; }

// The matrices and the on flag travel with the zoom value. Restoring only the value would make the
// next BtlCam_PortZoom compare the view against matrices from another moment.
void BtlCam_PortSaveZoom(BtlCamPortZoom *out) {
    for (int k = 0; k < 2; k++) {
        out->zoom[k] = sPortZoomView[k];
        out->zoomOn[k] = sPortZoomOn[k];
        for (int i = 0; i < 2; i++) {
            out->base[k][i] = sPortBase[k][i];
            out->zoomed[k][i] = sPortZoomed[k][i];
        }
    }
}

void BtlCam_PortRestoreZoom(const BtlCamPortZoom *in) {
    for (int k = 0; k < 2; k++) {
        sPortZoomView[k] = in->zoom[k];
        sPortZoomOn[k] = in->zoomOn[k];
        for (int i = 0; i < 2; i++) {
            sPortBase[k][i] = in->base[k][i];
            sPortZoomed[k][i] = in->zoomed[k][i];
        }
    }
}

// Widens culling when the current view is zoomed out: zoom 500 gives 2. Zooms of 1000 and above,
// values below 1 and a missing camera give 1, so the factor never shrinks the range.
f32 Port_CamCull() {
    BtlCam *c = BtlCam_Get();
    if (!c || !c->cur) return kOne;
    const s32 z = sPortZoomView[Port_Ptr<BtlCamView>(c->cur)->index & 1];
    return z >= 1 && z <= 999 ? kPerMille / f32::fromInt(z) : kOne;
}

// Moves from the previous pose toward the view's new one and writes the result into the view.
// Position closes 80% of a small gap but only 32% of a jump longer than 8 units. Each angle uses
// the same share, unless it turns by more than 0.25 radians, which always gets 32%.
void BtlCam_BlendOnlinePose(BtlCamView *view, const Vec4 *previousPos, const Vec4 *previousRot) {
    // Must be computed before the loop, which overwrites the view position it measures.
    const f32 w = Vec3_DistSq(previousPos, &view->pos) > F32(0x42800000) ? F32(0x3EA3D70A) : F32(0x3F4CCCCC);
    for (int i = 0; i < 3; i++) {
        // Wrapping the difference lets a turn across half a circle go the short way instead of
        // nearly all the way round.
        const f32 d = Wrap(view->rot[i] - (*previousRot)[i]);
        view->pos[i] = (*previousPos)[i] + w * (view->pos[i] - (*previousPos)[i]);
        const f32 r = (*previousRot)[i] + d * (Abs(d) > F32(0x3E800000) ? F32(0x3EA3D70A) : w);
        view->rot[i] = Wrap(r);
    }
}

void BtlCam_SmoothOnline(BtlCamView *view, s32 objId) {
    OnlinePose &e = sOnlineCamera[view->index & 1];
    Vec4 anchor;
    const bool on = (TagBattle_Network() || Port_NetView() >= 0) && Mods_WantCamera() &&
                    sN.fighterPos(objId, &anchor) && PortSpectator_Mode() == 0 && BtlSeq_IsFighting() &&
                    !sN.cutActive(objId);
    // Dropping the stored pose makes the first frame after a cut or a pause in smoothing take the
    // new pose whole, without gliding in from an old one.
    if (!on) {
        e.valid = 0;
        return;
    }
    const int stage = Battle_GetStage();
    // A pose more than four blanks old is not blended; the smoothing then starts again from the
    // current view.
    if (e.valid && e.obj == objId && e.stage == stage && gPortLiveBlanks - e.blank <= 4u)
        BtlCam_BlendOnlinePose(view, &e.pos, &e.rot);
    // Stores the blended pose, not the raw one, so a large correction is spread over several
    // frames.
    e = OnlinePose{1, objId, stage, gPortLiveBlanks, view->pos, view->rot};
}

// Shortens the line from the fighter's camera target to the eye when the stage blocks it. The
// pull-in is quick and the release slow and delayed, which keeps the camera from pumping near an
// edge.
void BtlCam_PortCollide(BtlCamView *view, s32 objId) {
    const int k = view->index & 1;
    Vec4 target;
    if (!sN.cameraTarget(objId, &target)) return;
    // Another fighter in this view starts at full distance, so the previous fighter's pull-in
    // doesn't carry over.
    if (sPortCollisionObj[k] != objId) {
        sPortCollisionHeld[k] = kOne;
        sPortCollisionClear[k] = 0;
        sPortCollisionObj[k] = objId;
    }
    const f32 g = sN.stageRay(&target.x, &view->pos.x);
    f32 f = g;
    // Below 1 the ray fraction is a hit, and the eye is kept 4 units short of it: a hit at 0.5
    // over 20 units gives 0.5 - 4/20 = 0.3. A target and eye that nearly coincide give 0 instead
    // of a division by almost nothing.
    if (!(g >= kOne)) {
        const Vec4 d{view->pos.x - target.x, view->pos.y - target.y, view->pos.z - target.z, kZero};
        const f32 l2 = (d.x * d.x + d.y * d.y) + d.z * d.z;
        f = l2 <= F32(0x38D1B717) ? kZero : g + F32(0xC0800000) / Port_sqrtf(l2);
        if (f < kZero) f = kZero;
        if (f > kOne) f = kOne;
    }
    f32 &held = sPortCollisionHeld[k];
    // Half of the gap closes per call when pulling in: from 1 toward 0.3 the held value goes 0.65,
    // then 0.475. Moving out waits for the 15th call in a row that needs no pull-in, then closes a
    // tenth of the gap per call.
    if (f < held) {
        held = held + (f - held) * kHalf;
        sPortCollisionClear[k] = 0;
    } else if (sPortCollisionClear[k]++ >= 14) {
        held = held + (f - held) * F32(0x3DCCCCCD);
    }
    for (int i = 0; i < 3; i++) view->pos[i] = target[i] + held * (view->pos[i] - target[i]);
}

f32 BtlCam_PortCollisionHeld(s32 k) { return sPortCollisionHeld[k & 1]; }

// Records the incoming pose in ordinary play. During a cut or actions 253 to 315 it overwrites the
// caller's pose with the recorded one, but only if special-move cameras are switched off.
void Port_NaturalFightCamera(s32 objId, f32 *pos, f32 *rot) {
    Vec4 anchor;
    if (gPortResim || !sN.fighterPos(objId, &anchor)) return;
    NaturalPose &slot = sNatural[Slot(objId)];
    const int act = sN.action(objId);
    if (!sN.cutActive(objId) && (act < 253 || act > 315)) {
        slot.valid = 1;
        slot.obj = objId;
        for (int i = 0; i < 3; i++) {
            slot.pos[i] = pos[i];
            slot.rot[i] = rot[i];
            slot.anchor[i] = anchor[i];
        }
        return;
    }
    // Without a recording for this very fighter the caller's pose passes through unchanged.
    if (Port_SpecialMoveCameras(-1) == 0 && slot.valid && slot.obj == objId) {
        for (int i = 0; i < 3; i++) {
            // Shifts the old eye by the fighter's movement: recorded at x 4 with the anchor at 10,
            // an anchor now at 13 gives 7. The recorded angles are kept.
            pos[i] = (slot.pos[i] + anchor[i]) - slot.anchor[i];
            rot[i] = slot.rot[i];
        }
    }
}

void BtlCam_PortForgetNatural() {
    for (NaturalPose &n : sNatural) n = NaturalPose{};
}

// Runs the camera additions in a fixed order: natural pose, mods' camera, zoom, online smoothing,
// stage pull-in. The result is cached for the blank.
void BtlCam_PortMods(BtlCamView *view, s32 side, s32 objId) {
    if (gPortResim) return;
    const int k = view->index & 1;
    if (Mods_SplitScreen() && Port_PresentationSplitDrawing(-1) == 0) {
        sPortZoomView[k] = 1000;
        return;
    }
    PortPose &e = sPortCameraPose[k];
    const PortPose &other = sPortCameraPose[k ^ 1];
    const auto current = [&](const PortPose &p) {
        return p.valid && p.blank == gPortLiveBlanks && p.side == side && p.obj == objId;
    };
    // Both panes on one fighter: the pose computed for one serves the other.
    if (TagBattle_Active() && Battle_IsSplitScreen() && current(other)) e = other;
    // A second call in the same blank gets the stored pose. Running the steps again would advance
    // the smoothing and the pull-in twice for one shown frame.
    if (current(e)) {
        view->pos = e.pos;
        view->rot = e.rot;
        sPortZoomView[k] = e.zoom;
        return;
    }
    Port_NaturalFightCamera(objId, &view->pos.x, &view->rot.x);
    Port_ModsCamera(side, objId, &view->pos.x, &view->rot.x, Flags(kBwPaused) ? 1 : 0);
    sPortZoomView[k] = Port_ModsCamZoom(side);
    // Smoothing comes first, so the stage ray is cast to the eye that will really be used and not
    // to the raw one.
    if (Port_ModsCamCollide(side)) {
        BtlCam_SmoothOnline(view, objId);
        BtlCam_PortCollide(view, objId);
    } else {
        // While the mods' camera opts out of collision, smoothing is skipped too; forgetting its
        // pose avoids a blend from before the gap.
        sOnlineCamera[k].valid = 0;
    }
    e = PortPose{1, side, objId, sPortZoomView[k], gPortLiveBlanks, view->pos, view->rot};
}

// A negative argument only queries; zero or more sets the switch, stores it as 0 or 1 and writes
// the settings out at once.
int Port_SpecialMoveCameras(s32 change) {
    if (change < 0) {
        if (sSpecialMoveCameras < 0) sSpecialMoveCameras = Port_Setting("special_move_cameras", 1) != 0;
        return sSpecialMoveCameras;
    }
    sSpecialMoveCameras = change != 0;
    Port_SettingSave("special_move_cameras", sSpecialMoveCameras);
    Port_SettingsWrite();
    return sSpecialMoveCameras;
}

void CamModes_ResetForTest() {
    for (int k = 0; k < 2; k++) sPortZoomView[k] = 1000, sPortZoomOn[k] = 0;
    BtlCam_PortForgetNatural();
    sSpecialMoveCameras = -1;
    sFreeCamAuditTicks = 0;
    BtlCam_PortReset();
}

namespace {
[[noreturn]] void AuditFail(const char *what) {
    TEST_LINE(FreeCameraAuditFail, what);
    Port_ExitFlushed(ExitStatus::AuditFailed);
}
}  // namespace

// Builds the spectator's own view and applies it, returning 1. On 0 no free view was applied and
// the native one stays. The native camera is only read, so its pose keeps developing
// independently.
int BtlCam_PortFreeCamera(s32 selected) {
    const int mode = PortSpectator_Mode();
    if (gPortResim) return 0;
    BtlCam *c = BtlCam_Get();
    // Set before the mode is tested, so the input state stays current while the spectator camera
    // is off.
    PortSpectator_SetInputActive(c && !Flags(kBwPauseMenu));
    if (mode == 0) {
        sPortFreeCamLive = 0;
        return 0;
    }
    if (!c || !c->cur) return 0;
    BtlCamView *native;
    if (selected) {
        native = Port_Ptr<BtlCamView>(c->cur);
    } else {
        // Without a priority view the default one is taken; an index other than 1 falls to the
        // first view.
        int idx = BtlCam_GetPriorityView();
        if (idx < 0) idx = BtlCam_GetDefaultView();
        native = &c->views[idx == 1 ? 1 : 0];
    }
    const Vec4 nativePos = native->pos, nativeRot = native->rot;
    const int count = TagBattle_Active() ? TagBattle_Count() : 2;
    // The target table has ten entries, so a larger count must not reach the loop.
    if (count < 1 || count > 10) return 0;
    PORT_HOST_STATE static Vec4 targets[10];
    for (int i = 0; i < count; i++) {
        Vec4 p;
        BtlCharApi_GetBasePos(i, &p);
        const f32 h = BtlCharApi_GetHeight(i), r = BtlCharApi_GetRadius(i);
        // World y points down, so subtracting half the height raises the point to mid-body. The w
        // component carries a radius: height 20 and radius 5 give the larger of 13 and 5, plus 2,
        // so 15.
        p.y = p.y + h * -kHalf;
        const f32 a = Abs(h) * F32(0x3F266666), b = Abs(r);
        p.w = (a > b ? a : b) + F32(0x40000000);
        targets[i] = p;
    }
    Vec4 previous = sPortFreeCamLive ? sPortFreeCamPos : nativePos;
    const f32 tanY = F32(0x43600000) / c->layouts[0].screenDist;
    const f32 aspect = f32::fromInt(Port_Setting("aspect_milli", 1333)) / kPerMille;
    Vec4 eye{}, rotation{};
    f32 zoom = kOne;
    if (!PortSpectator_Camera(&nativePos.x, &nativeRot.x, &targets[0].x, count, tanY, aspect, &eye.x, &rotation.x,
                              &zoom))
        return 0;
    // Only a camera that was already live has an earlier eye to move from; the first frame skips
    // this step.
    if (sPortFreeCamLive) SpecCamera_AvoidStage(&eye, &previous);
    PortSpectator_ResolveEye(&eye.x);
    const bool finite = Finite(eye.x) && Finite(eye.y) && Finite(eye.z) && Finite(eye.w);
    const bool audit = RenderTest(Sw::FreeCameraAudit);
    if (!finite) {
        // The console applied such an eye and only the audit noticed; the native view stays instead.
        if (audit) AuditFail("non-finite eye");
        return 0;
    }
    // Starts from the unzoomed layout each time, so the zoom multiplies the original screen
    // distance and never an already zoomed one. The projection is built after that distance is
    // set.
    sPortFreeCam.view = c->layouts[0];
    sPortFreeCamPos = eye;
    sPortFreeCamRot = rotation;
    sPortFreeCam.pos = eye;
    sPortFreeCam.view.screenDist = zoom * c->layouts[0].screenDist;
    View_BuildProjection(&sPortFreeCam.view);
    Vec4 rot = sPortFreeCamRot;
    View_SetTransform(&sPortFreeCam.view.world2view, &sPortFreeCam.view.world2view2, &sPortFreeCamPos, &rot);
    View_UpdateMatrices(&sPortFreeCam.view, &sPortFreeCamPos);
    View_Apply(&sPortFreeCam.view, 1);
    sPortFreeCamLive = 1;
    if (audit) {
        for (int i = 0; i < 4; i++)
            if (native->pos[i].bits != nativePos[i].bits || native->rot[i].bits != nativeRot[i].bits)
                AuditFail("native-pose changed");
        // The counter runs on past 30, so the pass line is printed once.
        if (++sFreeCamAuditTicks == 30) {
            TEST_LINE(FreeCameraAuditPass, Battle_GetMode(), TagBattle_Active(), mode);
        }
    }
    return 1;
}

int BtlCam_PortFreeCameraLive() { return sPortFreeCamLive; }

int BtlCam_OnlineCameraCheck() {
    BtlCamView v{};
    v.pos.x = F32(0x41A00000);
    v.rot.y = F32(0xC0466666);
    const Vec4 prevPos{}, prevRot{kZero, F32(0x40466666), kZero, kZero};
    BtlCam_BlendOnlinePose(&v, &prevPos, &prevRot);
    bool ok = v.pos.x > F32(0x40C99999) && v.pos.x < F32(0x40D00000) && v.rot.y > F32(0x40466666) &&
              v.rot.y < F32(0x4048F5C2);
    v.pos.x = kOne;
    BtlCam_BlendOnlinePose(&v, &prevPos, &prevRot);
    ok = ok && v.pos.x > F32(0x3F4A3D70) && v.pos.x < F32(0x3F4F5C28);
    return ok;
}

// Ends the process after one check, whether it passed or failed.
void BtlCam_PortOnlineCameraTest() {
    if (!RenderTest(Sw::OnlineCameraRegression) || !BtlSeq_IsFighting()) return;
    const int ok = BtlCam_OnlineCameraCheck();
    TEST_LINE(OnlineCameraStep, ok ? "PASS" : "FAIL");
    Port_ExitFlushed(ExitIf(!ok, ExitStatus::TestFailed));
}
