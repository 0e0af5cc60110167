// The battle camera: two battle views built each frame from the fighter cameras, the choice of
// what is shown (priority, replay and online viewers, tag-team rules, cut-scenes), the joint
// framing of a tag actor and its assisting partner, and the stage trace every camera uses.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/camera/cam_modes.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/fpu/mathf.h"
#include "port/mods/mods_game.h"
#include "port/netplay/net_session.h"
#include "port/overlay/overlay_input.h"
#include "port/pacing/aspect.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

// Builds the picture the battle is drawn from: it takes poses from the fighter cameras into two
// views, turns them into matrices and decides which view is shown and whether it fills the screen.
// BtlCam_SelectView picks the current view, BtlCam_UpdateView writes into whichever one that is,
// and BtlCam_UpdateOverride then settles the choice for the frame. The camera block comes from the
// game heap, so BtlCam_Init has to precede use, and BtlCam_Term clears the pointers into it. A
// presentation split borrows both views between its Begin and End calls.
GAddr gBtlCam = 0;
s32 gBtlMode8ViewSide = 0;

namespace {

// Battle lifetime: the presentation split's saved camera (pending while `active`).
struct PresentationSplitCamera {
    BtlCam camera;
    // Kept apart from `camera` because gBtlCamView lies outside the block and a block copy does
    // not bring it back.
    GAddr current;
    BtlCamPortZoom zoom;
    s32 active;
};
PresentationSplitCamera sPresentationSplitCamera;
// Process lifetime: the test logs' memory (the last action logged, the joint frames asked).
s32 sRushLast = -1;
s32 sJointLogged = 0;

// A value with two decimals for the logs, rounded in console singles.
struct Fix2 {
    char s[24];
};
Fix2 ToFix2(f32 v) {
    Fix2 f;
    const bool neg = v < kZero;
    // Half a hundredth is added before truncation, and the sign is dropped when the result is
    // zero: -1.256 prints as -1.26 and -0.004 as 0.00.
    const int h = ((neg ? -v : v) * F32(0x42C80000) + kHalf).toInt();  // hundredths
    std::snprintf(f.s, sizeof f.s, "%s%d.%02d", neg && h ? "-" : "", h / 100, h % 100);
    return f;
}

bool TestLog(Sw sw) { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(sw); }

constexpr f32 kTraceRadius = F32(0x40000000);  // 2.0

// View numbers that come from outside data (start-up data, the replay viewer, the online viewer)
// are not trusted: anything but 0 or 1 shows view 0.
int SafeView(int v) { return v == 1 ? 1 : 0; }

BtlCamView *Cur(BtlCam *c) { return Port_Ptr<BtlCamView>(c->cur); }

f32 Max(f32 a, f32 b) { return a < b ? b : a; }
f32 Min(f32 a, f32 b) { return b < a ? b : a; }

bool InSpecialMove(int player) {
    BtlChar *c = BtlChar_Get(player);
    if (!c) return false;
    const int a = BtlAct_GetCurrent(c);
    return a >= 253 && a <= 315;
}

// The fighter camera pose of the actor's fighter into the view.
void TakePose(BtlCamView *v, int actor) { BtlCharApi_GetCamPose(BattleSide_GetObjId(actor), &v->pos, &v->rot); }

void SplitSpectatorOrbit(BtlCamView *cur, int side, int objId) {
    f32 yaw = kZero, pitch = kZero;
    if (!TagBattle_SplitOrbit(side, &yaw, &pitch)) return;
    Vec4 focus;
    BtlCharApi_GetBasePos(objId, &focus);
    focus.y = focus.y + BtlCharApi_GetHeight(objId) * F32(0xBE800000);  // -0.25
    const f32 dx = cur->pos.x - focus.x, dy = cur->pos.y - focus.y, dz = cur->pos.z - focus.z;
    const f32 flat = Port_sqrtf(dx * dx + dz * dz);
    f32 dist = Port_sqrtf(dy * dy + flat * flat);
    // A camera sitting on the focus would have no radius to orbit at, so the distance is held at 1
    // or more.
    if (dist < kOne) dist = kOne;
    const f32 a = Port_atan2f(dx, dz) + yaw;
    f32 b = Port_atan2f(dy, flat) + pitch;
    // Pitch is held within 1.25 radians either way; at a quarter turn the camera would stand
    // straight over or under the focus and its heading would be lost.
    if (b < F32(0xBFA00000)) b = F32(0xBFA00000);
    if (b > F32(0x3FA00000)) b = F32(0x3FA00000);
    const f32 dcb = dist * Port_cosf(b);
    Vec4 proposed{{{(dcb * Port_sinf(a)) + focus.x, (dist * Port_sinf(b)) + focus.y, (dcb * Port_cosf(a)) + focus.z,
                    kOne}}};
    Vec4 resolved;
    BtlCam_TraceStage(&resolved, &proposed, &focus, nullptr, nullptr);
    cur->pos = resolved;
    // The angles are taken from the traced position, so the view still faces the focus after the
    // stage has pulled the camera in.
    const f32 ex = focus.x - resolved.x, ey = focus.y - resolved.y, ez = focus.z - resolved.z;
    cur->rot.x = Port_atan2f(-ey, Port_sqrtf(ex * ex + ez * ez));
    cur->rot.y = Port_atan2f(ex, ez);
    cur->rot.z = kZero;
}

}  // namespace

BtlCam *BtlCam_Get() { return gBtlCam ? Port_Ptr<BtlCam>(gBtlCam) : nullptr; }

void BtlCam_Init() {
    gBtlCam = Heap_Alloc(sizeof(BtlCam), 32, 0, 2);
    if (!gBtlCam) {
        // The console never checks this; without its record no battle can be drawn.
        Port_Fatal(ExitStatus::Fatal, LogArea::Camera, LogStream::Err,
                   "qor: battle: the game heap cannot hold the battle camera (%d bytes)\n",
                   static_cast<int>(sizeof(BtlCam)));
    }
    DemoCam_Init();
    BtlCam_Reset();
}

void BtlCam_Reset() {
    BtlCam *c = BtlCam_Get();
    if (!c) return;
    BtlCam_PortReset();
    PortSpectator_EndBattle();
    // This wipes the views, the layouts and the current pointer, so layouts are rebuilt and `cur`
    // is set only after it.
    std::memset(c, 0, sizeof *c);
    BtlCam_InitViews();
    c->cur = Port_Addr(&c->views[0]);
    DemoCam_Reset();
}

void BtlCam_Term() {
    BtlCam_PortEnd();
    PortSpectator_EndBattle();
    // The views live in the camera block: a current view left pointing into it would let the
    // next frame's draws and sounds read freed memory.
    if (gBtlCam && gBtlCamView >= gBtlCam && gBtlCamView < gBtlCam + sizeof(BtlCam)) gBtlCamView = 0;
    // Both range tests need the block's address and so run before it is freed and zeroed.
    if (gBtlCam && sPresentationSplitCamera.current >= gBtlCam &&
        sPresentationSplitCamera.current < gBtlCam + sizeof(BtlCam))
        sPresentationSplitCamera.current = 0;
    if (gBtlCam) Heap_Free(gBtlCam);
    gBtlCam = 0;
    sPresentationSplitCamera.active = 0;
    DemoCam_Term();
}

void BtlCam_InitViews() {
    BtlCam *c = BtlCam_Get();
    for (int i = 0; i < 3; ++i) View_InitLayout(&c->layouts[i], i);
    c->views[0].index = 0;
    c->views[1].index = 1;
    if (Battle_IsSplitScreen()) {
        BtlCam_SetViewLayout(&c->views[0], kViewLeft);
        BtlCam_SetViewLayout(&c->views[1], kViewRight);
    } else {
        BtlCam_SetViewLayout(&c->views[0], kViewFull);
        BtlCam_SetViewLayout(&c->views[1], kViewFull);
    }
}

void BtlCam_SetViewLayout(BtlCamView *view, s32 layout) {
    if (layout < 0 || layout > 2) return;
    view->split = layout != 0;
    // The whole View is copied over, matrices included, so BtlCam_BuildView has to follow before
    // the view is drawn; `pos` and `rot` lie outside it and survive.
    view->view = BtlCam_Get()->layouts[layout];
}

void BtlCam_SetLayout(s32 split, s32 apply) {
    BtlCam *c = BtlCam_Get();
    BtlCamView *cur = Cur(c);
    // Outside split screen, or with the layout already in place, this does nothing, which lets
    // callers ask for the full layout in any mode.
    if (!Battle_IsSplitScreen() || split == cur->split) return;
    if (split == 1) {
        BtlCam_SetViewLayout(cur, cur->index != 0 ? kViewRight : kViewLeft);
        cur->split = 1;
    } else {
        BtlCam_SetViewLayout(cur, kViewFull);
        cur->split = 0;
    }
    BtlCam_BuildView(cur, apply);
}

void BtlCam_BuildView(BtlCamView *view, s32 apply) {
    View_SetTransform(&view->view.world2view, &view->view.world2view2, &view->pos, &view->rot);
    const s32 zoom = BtlCam_PortViewZoom(view->index & 1);
    BtlCam_PortZoom(view, zoom);
    View_UpdateMatrices(&view->view, &view->pos);
    // The zoom call is made again once the matrices exist, and a nonzero result means they have to
    // be built a second time.
    if (BtlCam_PortZoom(view, zoom)) View_UpdateMatrices(&view->view, &view->pos);
    if (apply) View_Apply(&view->view, 1);
}

void BtlCam_SelectView(int idx) {
    BtlCam *c = BtlCam_Get();
    if (!c) return;
    BtlCamView *v = &c->views[SafeView(idx)];
    c->cur = Port_Addr(v);
    // gBtlCamView points at the View inside the chosen entry; both pointers have to move together,
    // or the drawing and the camera code would work on different views.
    gBtlCamView = Port_Addr(&v->view);
}

void BtlCam_ApplyView(int scissor) {
    if (BtlCam *c = BtlCam_Get()) View_Apply(&Cur(c)->view, scissor);
}

void BtlCam_UpdateView(int side) {
    BtlCam *c = BtlCam_Get();
    if (!c) return;
    BtlCamView *cur = Cur(c);
    const int split = Battle_IsSplitScreen();
    const int tag = TagBattle_Active();
    const int actor = tag && split ? TagBattle_SplitViewActor(side) : side;
    const int objId = BattleSide_GetObjId(actor);
    // BtlCam_UpdateOverride can leave this view full screen, so the half layout is put back before
    // a new pose is taken.
    if (split && cur->split != 1) {
        BtlCam_SetViewLayout(cur, cur->index != 0 ? kViewRight : kViewLeft);
        cur->split = 1;
        BtlCam_BuildView(cur, 0);
    }
    // The pose goes into the current view, not the one numbered `side`, so BtlCam_SelectView has
    // to come first.
    BtlCharApi_GetCamPose(objId, &cur->pos, &cur->rot);
    // A tag battle on one full screen is left out because BtlCam_UpdateOverride applies the mods'
    // camera there itself.
    if (!(tag && !split)) BtlCam_PortMods(cur, side, objId);
    if (tag && split) SplitSpectatorOrbit(cur, side, objId);
    cur->priority = BtlCharApi_HasCamPriority(objId);
    BtlCam_BuildView(cur, 1);
}

int BtlCam_GetDefaultView() {
    if (Battle_GetMode() == 8) {
        if (BattleSide_GetControl(0) == 0) return 0;
        if (BattleSide_GetControl(1) == 0) return 1;
        return SafeView(gBtlMode8ViewSide);
    }
    if (BattleReplay_IsActive()) return SafeView(BtlCharApi_GetMgrUnk134());
    return 0;
}

int BtlCam_GetPriorityView() {
    BtlCam *c = BtlCam_Get();
    if (!c) return -1;
    const s32 a = c->views[0].priority, b = c->views[1].priority;
    // The larger priority wins, with anything at or below -9999 counting as none: 5 against 3
    // shows view 0. A tie above zero goes to the default view, and a tie at zero or below returns
    // -1, which leaves the choice to the caller.
    const s32 pa = a > -9999 ? a : -9999;
    if (b > pa) return 1;
    if (a <= -9999) return -1;
    if (b < pa) return 0;
    return a <= 0 ? -1 : BtlCam_GetDefaultView();
}

int BtlCam_TraceStage(Vec4 *out, const Vec4 *from, const Vec4 *to, f32 *frac, s32 *hitObj) {
    *out = *from;
    if (Battle_WorkFlags() & kBwStageLoad) {
        if (frac) *frac = kOne;
        return 0;
    }
    const int zoneA = BtlStage_FindZoneNear(-1, to);
    const int zoneB = BtlStage_FindZoneNear(-1, from);
    // `to` is the watched point and `from` the wanted eye; they go into the sweep in reverse,
    // target first, so that a hit brings the eye back towards the target.
    StgColSweep sweep{*to, *from, kTraceRadius};
    Vec4 hitPos{};
    f32 f = kOne;
    int zone = zoneA;
    int hit = StgCol_TraceSphere(zoneA, &sweep, &hitPos, &f, nullptr);
    // The eye's zone is searched only if the target's zone gave no hit and is a different one;
    // `hitObj` then receives the zone searched last, hit or not.
    if (!hit && zoneA != zoneB) {
        zone = zoneB;
        hit = StgCol_TraceSphere(zoneB, &sweep, &hitPos, &f, nullptr);
    }
    if (hit) {
        *out = hitPos;
    } else {
        f = kOne;
    }
    if (hitObj) *hitObj = zone;
    if (frac) *frac = f;
    return hit ? 1 : 0;
}

void BtlCam_TagJointFrame(s32 local) {
    BtlCam *c = BtlCam_Get();
    const int partner = TagAssist_CameraPartner(local);
    if (!c || partner < 0 || PortSpectator_Mode() != 0) return;
    BtlCamView *cur = Cur(c);
    const Vec4 e = cur->pos;
    const f32 sy = Port_sinf(cur->rot.y), cy = Port_cosf(cur->rot.y);
    const f32 sp = Port_sinf(cur->rot.x), cp = Port_cosf(cur->rot.x);
    const f32 spsy = sp * (-sy), spcy = sp * (-cy), sycp = sy * cp, cycp = cy * cp;
    // tX and tY are the view's half extents per unit of depth. With a screen distance of 433 and
    // an aspect of 1333, tY is about 0.517 and tX about 0.690.
    const f32 tY = F32(0x43600000) / cur->view.screenDist;
    const f32 tX = (tY * f32::fromInt(Port_AspectMilli())) / F32(0x447A0000);
    f32 x[2], y[2], z[2], r[2], hh[2], px[2], py[2], pz[2];
    Vec4 pLocal{};
    const int actors[2] = {local, partner};
    for (int j = 0; j < 2; ++j) {
        const int obj = BattleSide_GetObjId(actors[j]);
        Vec4 p;
        BtlCharApi_GetBasePos(obj, &p);
        const f32 h = BtlCharApi_GetHeight(obj);
        p.y = p.y - h * kHalf;
        if (j == 0) pLocal = p;
        px[j] = p.x;
        py[j] = p.y;
        pz[j] = p.z;
        r[j] = BtlCharApi_GetRadius(obj) + kTraceRadius;
        hh[j] = h * F32(0x3F0CCCCC);
        const f32 dx = p.x - e.x, dy = p.y - e.y, dz = p.z - e.z;
        // These three rows turn the world offset into camera space, with z as depth; the eye sum
        // further down uses the same rows transposed to go back.
        x[j] = ((cy * dx + kZero) + dy * kZero) - sy * dz;
        y[j] = ((spsy * dx + kZero) - cp * dy) + spcy * dz;
        z[j] = ((sycp * dx + kZero) - sp * dy) + cycp * dz;
    }
    // The allowed band is uneven: a point may lie up to 92 percent of the half width on the
    // positive x side but 28 on the other, and 80 and 96 percent of the half height in y.
    const f32 fLowX = F32(0x3F6B851E) * tX, fHighX = F32(0x3E8F5C28) * tX;
    const f32 fLowY = F32(0x3F4CCCCC) * tY, fHighY = F32(0x3F75C28F) * tY;
    f32 back = kZero, mx = kZero, my = kZero;
    bool found = false;
    // Tries pulling back in steps of one, up to 80, and stops at the first distance that works, so
    // the camera backs off no further than needed.
    for (; back <= F32(0x42A00000); back = back + kOne) {
        const f32 d0 = (z[0] + back) - r[0], d1 = (z[1] + back) - r[1];
        if (d0 < kTraceRadius || d1 < kTraceRadius) continue;
        const f32 d[2] = {d0, d1};
        f32 lowX = F32(0xE0AD78EB), highX = F32(0x60AD78EB), lowY = F32(0xE0AD78EB), highY = F32(0x60AD78EB);
        for (int j = 0; j < 2; ++j) {
            const f32 ex[2] = {x[j] - r[j], x[j] + r[j]}, ey[2] = {y[j] - hh[j], y[j] + hh[j]};
            for (int k = 0; k < 2; ++k) {
                // Each edge of each fighter narrows the range of sideways and vertical shifts that
                // keep it in the band; the starting bounds of 1e20 stand for no limit.
                lowX = Max(lowX, ex[k] - fLowX * d[j]);
                highX = Min(highX, ex[k] + fHighX * d[j]);
                lowY = Max(lowY, ey[k] - fLowY * d[j]);
                highY = Min(highY, ey[k] + fHighY * d[j]);
            }
        }
        if (lowX <= highX && lowY <= highY) {
            // Takes the shift nearest zero within the range: 3 to 7 gives 3, and -2 to 4 gives 0.
            mx = Max(lowX, Min(highX, kZero));
            my = Max(lowY, Min(highY, kZero));
            found = true;
            break;
        }
    }
    // With no fit the view stays as BtlCam_UpdateOverride built it.
    if (!found) return;
    if (TestLog(Sw::TagAssistTest) && sJointLogged++ == 0) {
        const f32 v[18] = {e.x,   e.y,   e.z,   cur->rot.x, cur->rot.y, cur->rot.z, cur->view.screenDist, tY, tX,
                           px[0], py[0], pz[0], px[1],      py[1],      pz[1],      back,                 mx, my};
        Fix2 t[18];
        for (int i = 0; i < 18; ++i) t[i] = ToFix2(v[i]);
        TEST_LINE(TagJointCamera, t[0].s, t[1].s, t[2].s, t[3].s, t[4].s, t[5].s, t[6].s, t[7].s, t[8].s, t[9].s,
                  t[10].s, t[11].s, t[12].s, t[13].s, t[14].s, t[15].s, t[16].s, t[17].s);
    }
    Vec4 eye{{{e.x + (((spsy * my) + (cy * mx)) - (sycp * back)), e.y + ((sp * back) + ((mx * kZero) - cp * my)),
               e.z + (((spcy * my) - sy * mx) - cycp * back), kOne}}};
    Vec4 resolved;
    // The trace starts from the local fighter's body, so a wall brings the eye closer to that
    // fighter; the rotation stays unchanged.
    BtlCam_TraceStage(&resolved, &eye, &pLocal, nullptr, nullptr);
    cur->pos = resolved;
    BtlCam_BuildView(cur, 1);
}

int BtlCam_UpdateOverride() {
    BtlCam *c = BtlCam_Get();
    if (!c) return 0;
    BtlCam_PortOnlineCameraTest();
    const int split = Battle_IsSplitScreen();
    if (TagBattle_Active() && split) {
        const int s = TagBattle_SharedCutOwner();
        if (s >= 0) {
            BtlCam_SelectView(0);
            BtlCam_SetLayout(0, 1);
            TakePose(&c->views[0], s);
            BtlCam_BuildView(&c->views[0], 1);
            if (DemoCam_IsActive()) DemoCam_Update();
            return 1;
        }
        if (!DemoCam_IsActive()) return 0;
        DemoCam_Update();
        if (!BtlSeq_IsFighting()) return 1;
        if (!TagBattle_SplitSpectating(0) && !TagBattle_SplitSpectating(1)) return Port_SpecialMoveCameras(-1);
        BtlCam_SelectView(0);
        View_Apply(&c->views[0].view, 1);
        return 0;
    }
    if (TagBattle_Active()) {
        const int local = TagBattle_ViewActor();
        const int focus = TagBattle_CameraActor(local);
        int demoOwner = -1;
        if (DemoCam *d = DemoCam_Get()) {
            for (int i = 0; i < TagBattle_Count(); ++i) {
                BtlObj *o = BtlObj_Get(BattleSide_GetObjId(i));
                if (o && (Port_Addr(o) == d->obj || Port_Addr(o) == d->chr)) demoOwner = i;
            }
        }
        if (TestLog(Sw::TagRushScene)) {
            const int action = BtlChar_Get(0) ? BtlAct_GetCurrent(BtlChar_Get(0)) : 0;
            if (action != sRushLast) {
                TEST_LINE(TagRushCamera, local, action, focus, TagBattle_Pair(0), TagBattle_DefaultCutOwner(),
                          demoOwner, DemoCam_IsActive(), demoOwner >= 0 ? TagBattle_CutVisible(demoOwner, local) : 0);
                std::fflush(stdout);
                sRushLast = action;
            }
        }
        BtlCam_SelectView(0);
        BtlCam_SetLayout(0, 1);
        TakePose(&c->views[0], focus);
        BtlCam_PortMods(&c->views[0], 0, BattleSide_GetObjId(focus));
        BtlCam_BuildView(&c->views[0], 1);
        if (DemoCam_IsActive()) {
            int keep = 0;
            if (demoOwner >= 0 && demoOwner == focus) keep = Port_SpecialMoveCameras(-1);
            // The cut-scene is stepped even when it is not shown; view 0 is then applied again to
            // replace its picture. It is kept only when its owner is the fighter in focus and
            // special-move cameras are on.
            DemoCam_Update();
            if (!keep) {
                BtlCam_SelectView(0);
                View_Apply(&c->views[0].view, 1);
            }
        }
        if (TestLog(Sw::TagHudViewTest)) {
            // The phase runs 0 to 3, one step per 60 frames, and each adds a quarter turn: frame
            // 130 of the cycle gives half a turn.
            const int phase = BtlChar_FrameMod(240) / 60;
            BtlCam_SelectView(0);
            c->views[0].rot.y = f32::fromInt(phase) * F32(0x3FC90FDA) + c->views[0].rot.y;
            BtlCam_BuildView(&c->views[0], 1);
        }
        BtlCam_TagJointFrame(local);
        BtlCam_PortFreeCamera(1);
        return 1;
    }
    int shown;
    if (!split || BattleReplay_IsActive()) {
        int idx = BtlCam_GetPriorityView();
        if (idx < 0) idx = BtlCam_GetDefaultView();
        BtlCam_SelectView(idx);
        View_Apply(&c->views[SafeView(idx)].view, 1);
        BtlCam_SetLayout(0, 1);
        shown = 1;
    } else {
        int idx = BtlCam_GetPriorityView();
        if (idx < 0) idx = Port_NetView();
        if (Mods_WantCamera() && PortSpectator_Mode() == 0 && BtlSeq_IsFighting() && Port_NetView() >= 0)
            idx = Port_NetView();
        // No priority and no network view leaves `shown` at 0, so the split picture stays unless
        // something below replaces it.
        if (idx < 0) {
            shown = 0;
        } else {
            BtlCam_SelectView(SafeView(idx));
            BtlCam_SetLayout(0, 1);
            shown = 1;
        }
    }
    if (DemoCam_IsActive()) {
        DemoCam_Update();
        shown = 1;
    }
    // With special-move cameras off this runs after the cut-scene and replaces its picture with
    // the viewer's own fighter. BtlCam_UpdateView may bring back the half layout, so the full
    // layout is set again after it.
    if ((InSpecialMove(0) || InSpecialMove(1)) && Port_SpecialMoveCameras(-1) == 0) {
        int side = Port_NetView();
        if (side < 0) side = Battle_GetHumanSide();
        side = SafeView(side);
        BtlCam_SelectView(side);
        BtlCam_UpdateView(side);
        BtlCam_SetLayout(0, 1);
        View_Apply(&Cur(c)->view, 1);
        shown = 1;
    }
    return BtlCam_PortFreeCamera(shown) ? 1 : shown;
}

int BtlCam_PresentationSplitBegin() {
    BtlCam *c = BtlCam_Get();
    // A second Begin before End is refused, since it would save the split views over the camera to
    // be restored.
    if (!Mods_SplitScreen() || !c || sPresentationSplitCamera.active) return 0;
    sPresentationSplitCamera.camera = *c;
    sPresentationSplitCamera.current = gBtlCamView;
    BtlCam_PortSaveZoom(&sPresentationSplitCamera.zoom);
    sPresentationSplitCamera.active = 1;
    const int actors[2] = {Port_PresentationSplitActor(0), Port_PresentationSplitActor(1)};
    Port_PresentationSplitDrawing(1);
    for (int pane = 0; pane < 2; ++pane) {
        BtlCam_SelectView(pane);
        BtlCamView *v = &c->views[pane];
        v->split = 1;
        v->view = c->layouts[pane + 1];
        const int objId = BattleSide_GetObjId(actors[pane]);
        BtlCharApi_GetCamPose(objId, &v->pos, &v->rot);
        BtlCam_PortMods(v, pane, objId);
        BtlCam_BuildView(v, 1);
    }
    return 1;
}

void BtlCam_PresentationSplitEnd() {
    if (!sPresentationSplitCamera.active) return;
    // The block copy brings back both views and `cur`. BtlCam_Term clears `active`, so an End that
    // comes after it returns early.
    if (BtlCam *c = BtlCam_Get()) *c = sPresentationSplitCamera.camera;
    BtlCam_PortRestoreZoom(&sPresentationSplitCamera.zoom);
    gBtlCamView = sPresentationSplitCamera.current;
    sPresentationSplitCamera.active = 0;
    Port_PresentationSplitDrawing(0);
}

void BtlCam_TestSplitSpectatorEye(s32 pane, Vec4 *eye) {
    if (BtlCam *c = BtlCam_Get()) *eye = c->views[SafeView(pane)].pos;
}

int BtlCam_Exists() { return gBtlCam != 0; }

int BtlCam_GetWorld2View2(int which, Mtx44 *out) {
    BtlCam *c = BtlCam_Get();
    if (!c) return 0;
    if (which == kBtlCamViewCurrent) {
        const View *v = BtlCam_CurView();
        if (!v) return 0;
        *out = v->world2view2;
        return 1;
    }
    // Any other index returns 0 and leaves `out` untouched.
    if (which != 0 && which != 1) return 0;
    *out = c->views[which].view.world2view2;
    return 1;
}

int BtlCam_GetViewScissor(s32 out[4]) {
    const View *v = BtlCam_CurView();
    if (!v) return 0;
    // The order is both x edges and then both y edges, not corner by corner.
    out[0] = v->scissor.scissorX0;
    out[1] = v->scissor.scissorX1;
    out[2] = v->scissor.scissorY0;
    out[3] = v->scissor.scissorY1;
    return 1;
}

int BtlCam_CurSplit() {
    BtlCam *c = BtlCam_Get();
    return c ? Cur(c)->split : 0;
}

f32 BtlCam_CurScreenDist() {
    const View *v = BtlCam_CurView();
    // Without a current view the answer is 433.
    return v ? v->screenDist : F32(0x43D88000);
}

void BtlCam_ResetForTest() {
    gBtlCam = 0;
    gBtlCamView = 0;
    gBtlMode8ViewSide = 0;
    sPresentationSplitCamera = PresentationSplitCamera{};
    sRushLast = -1;
    sJointLogged = 0;
}
