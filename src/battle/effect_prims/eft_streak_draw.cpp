// Streaks: the draw. The band is laid in a frame facing the camera (world space: two clipped
// triangles a streak) or on the screen (four strips of one quad packet each, so the texture's
// vertical fade is sampled along the streak's length).
#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_prims/eft_streak.h"
#include "eft_strip.h"
#include "gfx/ot.h"
#include "port/core/memory.h"
#include "port/fpu/fpu.h"
#include "vu0/clip.h"
#include "vu0/insn.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
constexpr f32 kAheadDist = F32(0x41F00000);            // 30: the band's distance in front of the camera
constexpr f32 kStripShare = F32(0x3E800000);           // 0.25: four strips a streak
constexpr f32 kZScale = F32(0x40000000);               // 2: world-space depth scale
constexpr int kScreenOffX = 1792, kScreenOffY = 1824;  // the drawing offset, in pixels
constexpr u32 kGsOffX = 0x7000, kGsOffY = 0x7200;      // the same in GS units
constexpr int kStrips = 4;
constexpr u32 kFrontZ = 0xFFFFFF;
constexpr int kScreenDepthShift = 8;
constexpr int kDepthBuckets = 4096;
constexpr u32 kGsUnit = 16;  // GS units a pixel

const EftStreak *S(GAddr a) { return Port_Ptr<EftStreak>(a); }

void SetXy(Vec4 *v, f32 x, f32 y) { Vec4_Set(v, x, y, kZero, kOne); }

// Every streak of an effect turns by the effect's angle: the sine, cosine and row products of the
// identity's rows come out alike each time. Once one streak has run the whole turn, later ones
// take its three turned rows and turn only their own translation row (the turn's four row
// products are the plain product through its operand rows). What the skipped turns would have
// left in the vector unit is all written again by the turn of the effect's last drawn streak, and
// their flags add nothing once both sticky flags are up, so that turn always runs whole.
struct EffectTurn {
    bool known = false;
    Mtx44 operands;  // rows (c, s, 0, 0), (-s, c, 0, 0), the z axis register, vf0
    Vec4 rows[3];    // the identity's rows turned
};
// The four corners through a matrix, in place: the products Mtx_MulVec4 gives one at a time, in
// one batch where it would take the fast product for each (the default vector-unit rules).
void CornersThrough(const Mtx44 *m, Vec4 c[4]) {
    Vec4 out[4];
    if (!Fpu_SwitchOn(kVuNearest) && !Fpu_SwitchOn(kVuAddHack) &&
        Port_FastMtxApplyN(reinterpret_cast<const u32 *>(&m->m[0][0]), reinterpret_cast<const u32 *>(c[0].lane), 4,
                           reinterpret_cast<u32 *>(out[0].lane))) {
        memcpy(c, out, sizeof out);
        return;
    }
    for (int i = 0; i < 4; i++) {
        Mtx_MulVec4(&out[i], m, &c[i]);
        c[i] = out[i];
    }
}

constexpr u32 kStickyFlags = kVu0StatusZSticky | kVu0StatusSSticky;

void TurnStreak(Mtx44 *mm, f32 angle, EffectTurn *turn, bool last) {
    if (!turn->known || last || (gRefVu0.status & kStickyFlags) != kStickyFlags) {
        Mtx_RotateZ(mm, mm, angle);
        const int rows[4] = {vf8, vf9, kVu0AxisZ, vf0};
        for (int k = 0; k < 4; k++) memcpy(&turn->operands.r[k], &gRefVu0.vf[rows[k]], sizeof(Vec4));
        for (int k = 0; k < 3; k++) turn->rows[k] = mm->row[k];
        turn->known = true;
        return;
    }
    const Vec4 trans = mm->row[3];
    for (int k = 0; k < 3; k++) mm->row[k] = turn->rows[k];
    Mtx_MulVec4(&mm->row[3], &turn->operands, &trans);
}
}  // namespace

namespace {
// A point's GS position; wrapping arithmetic: the GS word keeps the low 16 bits of any position.
IVec4 GsXy(const Vec4 &p, u32 zWord) {
    const u32 x = static_cast<u32>(p.x.toInt()) * kGsUnit + kGsOffX;
    const u32 y = static_cast<u32>(p.y.toInt()) * kGsUnit + kGsOffY;
    return IVec4{static_cast<s32>(x & 0xFFFF), static_cast<s32>(y & 0xFFFF), static_cast<s32>(zWord), 0};
}
}  // namespace

void EftStreak_DrawScreen(const Vec4 c[4], const Vec4 *color, int blend, u32 z, u64 tex0) {
    Vec4 d0, d1;
    Vec4_Sub(&d0, &c[0], &c[1]);
    Vec4_Scale(&d0, &d0, kStripShare);
    Vec4_Sub(&d1, &c[2], &c[3]);
    Vec4_Scale(&d1, &d1, kStripShare);
    Vec4 p0 = c[1], p1 = c[3];
    f32 t = kOne;
    const u32 zWord = z == kFrontZ ? kFrontZ : z & ~0xFFu;
    int bucket = 0;
    if (z != kFrontZ) {
        bucket = static_cast<s32>(z) >> kScreenDepthShift;
        if (bucket < 0) bucket = 0;
        if (bucket >= kDepthBuckets) bucket = kDepthBuckets - 1;
    }
    // Always drawing context 1: slots 2 and 3 go to entries 0 and 1.
    const int entry = blend >= 2 ? blend - 2 : blend;
    // One colour for all sixteen corners; each strip's top edge is the next strip's bottom edge.
    const u32 rgba = EftStrip_Rgba(color);
    const u32 rgbas[4] = {rgba, rgba, rgba, rgba};
    IVec4 bottom0 = GsXy(p0, zWord), bottom1 = GsXy(p1, zWord);
    for (int k = 0; k < kStrips; k++) {
        // No packet room: nothing drawn and the cursor left where it was.
        if (!gOtCur) return;
        Vec4_Add(&p0, &p0, &d0);
        Vec4_Add(&p1, &p1, &d1);
        const f32 tTop = t - kStripShare;
        const IVec4 scr[4] = {GsXy(p0, zWord), bottom0, GsXy(p1, zWord), bottom1};
        Vec4 stq[4];
        Vec4_Set(&stq[0], kZero, tTop, kOne, kOne);
        Vec4_Set(&stq[1], kZero, t, kOne, kOne);
        Vec4_Set(&stq[2], kOne, tTop, kOne, kOne);
        Vec4_Set(&stq[3], kOne, t, kOne, kOne);
        if (!EftStrip_PutRgba(scr, stq, rgbas, entry, 0, tex0, bucket)) return;
        bottom0 = scr[0];
        bottom1 = scr[2];
        t = tTop;
    }
}

void EftStreak_Draw(BtlTask *t) {
    const EftStreakWork *w = Port_Ptr<EftStreakWork>(t->work);
    const EftStreakMgr *m = EftStreak_GetMgr();
    View *view = EftGfx_Neighbours()->view();
    if (!w || !w->def || !m || !view || !w->head) return;
    const EftStreakNeighbours *nb = EftStreak_Neighbours();
    // In a tag battle a fighter out of the view draws none of its streaks.
    if (nb->tagBattle() && !nb->charInView(w->objId)) return;
    const EftStreakDef *d = Port_Ptr<EftStreakDef>(w->def);
    Mtx44 camRot;
    Mtx_InverseRT(&camRot, &view->world2view2);
    Vec4 zeroW1;
    Vec4_SetZeroW1(&zeroW1);
    Mtx_SetTrans(&camRot, &zeroW1);
    Vec4 ahead, forward;
    Vec4_Set(&ahead, kZero, kZero, kOne, kZero);
    Mtx_MulVec4(&forward, &camRot, &ahead);
    Vec3_Normalize(&forward, &forward);
    const Vec4 eye = view->pos;
    f32 dist = kAheadDist;
    if (w->flags & kStreakAtOwner) {
        Vec4 node;
        nb->nodePos(w->objId, 3, &node);
        dist = Vec3_Dist(&eye, &node) + nb->height(w->objId) * kHalf;
    }
    Vec4 centre;
    Vec3_ScaleAdd(&centre, &forward, &eye, dist);
    centre.w = kOne;
    IVec4 sc;
    Mtx_ProjectPoint(&sc, &view->world2screen, &centre);
    const bool world = (w->flags & kStreakWorld) != 0;
    Mtx44 frame;
    if (world) {
        frame = camRot;
        Mtx_SetTrans(&frame, &centre);
    } else {
        if (sc.z < 0) return;
        Mtx_StoreIdentity(&frame);
        Vec4 at;
        Vec4_Set(&at, f32::fromInt((sc.x >> 4) - kScreenOffX), f32::fromInt((sc.y >> 4) - kScreenOffY), kZero, kOne);
        Mtx_SetTrans(&frame, &at);
    }
    const u64 tex0 = m->tex.tex[0].tex0;
    const int front = (w->flags & kStreakAtOwner) ? 0 : 1;
    const u32 z = (w->flags & kStreakAtOwner) ? static_cast<u32>(sc.z) : kFrontZ;
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    Vec4 uv[4];
    Vec4_Set(&uv[0], kZero, kZero, kOne, kOne);
    Vec4_Set(&uv[1], kZero, kOne, kOne, kOne);
    Vec4_Set(&uv[2], kOne, kZero, kOne, kOne);
    Vec4_Set(&uv[3], kOne, kOne, kOne, kOne);
    GAddr lastShown = 0;
    for (GAddr a = w->head; a; a = S(a)->next)
        if (S(a)->flags & kStreakVisible) lastShown = a;
    EffectTurn turn;
    for (GAddr a = w->head; a; a = S(a)->next) {
        const EftStreak *s = S(a);
        if (!(s->flags & kStreakVisible)) continue;
        Mtx44 mm;
        Mtx_StoreIdentity(&mm);
        Vec4 off;
        Vec4_Set(&off, kZero, s->offset, kZero, kOne);
        Mtx_Translate(&mm, &mm, &off);
        Vec4_Set(&off, s->pos, kZero, kZero, kOne);
        Mtx_Translate(&mm, &mm, &off);
        TurnStreak(&mm, w->angle, &turn, a == lastShown);
        Vec4 c[4];
        const f32 hw = s->width * kHalf, hl = s->length * kHalf;
        SetXy(&c[0], -hw, -hl);
        SetXy(&c[1], -hw, hl);
        SetXy(&c[2], hw, -hl);
        SetXy(&c[3], hw, hl);
        CornersThrough(&mm, c);
        CornersThrough(&frame, c);
        if (world) {
            RefClipVtx v[3];
            for (int tri = 0; tri < 2; tri++) {
                for (int i = 0; i < 3; i++) ClipVtx_Set(&v[i], &c[tri + i], &uv[tri + i], &s->color);
                EftGfx_DrawPolyScaledZ(v, d->blend, 1, 0, front, 0, tex0, kZScale);
            }
        } else {
            EftStreak_DrawScreen(c, &s->color, d->blend, z, tex0);
        }
    }
    Vu0Cur_Pop();
}
