// Steam vents (see battle/effect_stage/eft_steam.h): the manager with the shared texture set and
// the stage's vents, the puff emission and motion, the camera-facing puff quads and the calls the
// geysers make.
#include "battle/effect_stage/eft_steam.h"

#include <cstring>

#include "../effect/eft_gfx_put.h"
#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/btl_pool.h"
#include "gfx/ot.h"
#include "maths/mathf.h"
#include "maths/rand.h"
#include "port/core/memory.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs the stage's columns of steam, each one a task that emits puffs from a fixed array in its
// own work area. The manager keeps one record with the shared textures and the task list; its init
// starts a steam for each vent and leaves room for those the geysers add through EftSteam_Create.
// An update emits at most one puff and then moves the live ones, and the draw turns each into a
// camera-facing quad for EftStage_PutSprite, which the storm uses too. A stopped steam emits
// nothing more and ends once its last puff has expired. Outside calls pass their handle through
// Live, which refuses one that is no longer valid.
const BtlTaskCls gEftSteamMgrClass =
    BtlTaskCls_Make(EftSteamMgr_Update, EftSteamMgr_Init, EftSteamMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftSteamClass =
    BtlTaskCls_Make(EftSteam_Update, EftSteam_Init, EftSteam_Term, nullptr, EftSteam_Reset, EftSteam_Draw);

namespace {
constexpr f32 kVentDirRange = F32(0x3E999999);  // 0.3
constexpr f32 kVentSizeRange = kHalf;
constexpr s32 kVentLifeRange = 5;
constexpr f32 kPuffSide = F32(0x42000000);    // 32
constexpr f32 kSizeUnit = F32(0x3D800000);    // 1 / 16
constexpr int kPuffLayer = 1;
constexpr s32 kGuardMin = 1, kGuardMax = 65519;
// The 128 bytes are eight quadwords of 16: one for the header and the seven counted in kSpriteQwc.
// A change to the layout must move both.
constexpr int kSpriteBytes = 128;
constexpr u32 kSpriteQwc = 7;
constexpr u64 kGifSprite = 0xC400000000008001ull, kRegsSprite = 0xF42424242160ull;
constexpr u64 kPrimStrip = 0x54;
constexpr s32 kFarDepth = 0x100000;
constexpr int kLastSlot = 4095;
constexpr u32 kMaxDepth = 0xFFFFFF;

// Battle lifetime: the manager record (current pool slot), 0 while none.
GAddr sMgr;
// Task-init arguments must be game addresses: the manager's and Create's copy lives here.
EftSteamArg sArg;

EftSteamShared *M() { return sMgr ? Port_Ptr<EftSteamShared>(sMgr) : nullptr; }
EftSteamWork *Work(BtlTask *t) { return Port_Ptr<EftSteamWork>(t->work); }
const EftStageNeighbours *N() { return EftStage_Neighbours(); }

// A task of the manager's own list only: once the manager is gone its tasks' slots are too (a
// geyser ending after the steam manager holds a stale handle).
EftSteamWork *Live(BtlTask *t) {
    const EftSteamShared *m = M();
    // The manager is tested before the task is touched, because the task's memory goes with the
    // manager's list.
    if (!m || !t || t->list != m->list || !t->cls || !t->work || (t->bits & kBtlTaskDead)) return nullptr;
    // The class is recognised by its update function, so a task of another class on the list is
    // refused as well.
    if (Port_Ptr<const BtlTaskCls>(t->cls)->update != gEftSteamClass.update) return nullptr;
    return Work(t);
}

f32 Byte(u8 v) { return f32::fromInt(v); }

// The camera's position: the translation of the inverse of the view's world-to-view matrix.
Vec4 Eye(const View *view) {
    Mtx44 inv;
    Mtx_InverseRT(&inv, &view->world2view2);
    return inv.row[3];
}

void Emit(EftSteamWork *w) {
    // A puff with life 0 is a free slot. When none is free this update emits nothing, and no
    // random numbers are drawn.
    EftSteamPart *p = nullptr;
    for (EftSteamPart &q : w->part)
        if (!q.life) {
            p = &q;
            break;
        }
    if (!p) return;
    const View *view = EftGfx_Neighbours()->view();
    const Vec4 cam = view ? Eye(view) : w->arg.pos;
    const EftSteamArg &a = w->arg;
    Vec4 to;
    Vec3_Sub(&to, &cam, &a.pos);
    Vec3_Normalize(&to, &to);
    // Up is negative y here. Its cross product with the direction to the camera is horizontal and
    // lies across the line of sight, so the start points spread sideways as seen by the viewer.
    // With the camera straight along z the spread falls on x alone.
    const Vec4 up{kZero, kMinusOne, kZero, kZero};
    Vec4 side;
    Vec3_Cross(&side, &up, &to);
    Vec4 pos = a.pos;
    pos.x = pos.x + side.x * Rand_FloatRange(-a.posRange, a.posRange);
    pos.z = pos.z + side.z * Rand_FloatRange(-a.posRange, a.posRange);
    pos.w = kOne;
    // The horizontal part of the camera direction is reused as a small lean, toward or away from
    // the viewer. Joined with a full step up it keeps the puff mostly rising, and the result is
    // normalized so that speed alone sets the pace.
    to.x = Rand_FloatRange(-a.dirRange, a.dirRange) * to.x;
    to.z = Rand_FloatRange(-a.dirRange, a.dirRange) * to.z;
    Vec4 dir{to.x, kMinusOne, to.z, kZero};
    Vec3_Normalize(&dir, &dir);
    const f32 speed = a.speed + Rand_FloatRange(-a.speedRange, a.speedRange);
    const f32 size = a.size + Rand_FloatRange(-a.sizeRange, a.sizeRange);
    const f32 range = f32::fromInt(a.lifeRange);
    // A vent's range of 5 lets a life of 30 come out between 25 and 35.
    const s32 life = a.life + Rand_FloatRange(-range, range).toInt();
    const f32 angle = Rand_FloatRange(kZero, kMathfTwoPi);
    // Mended: a puff born dead would be counted and never freed, so a stopped steam would never
    // end; it is not emitted (its draws are taken all the same).
    if (life <= 0) return;
    p->pos = pos;
    p->dir = dir;
    p->color = a.color;
    p->accel = a.accel;
    p->speed = speed;
    p->size = size;
    p->life = life;
    p->angle = angle;
    // The velocity is fixed at birth; later only its y part changes, through accel.
    Vec3_Scale(&p->vel, &dir, speed);
    // The count must match the number of puffs with a life, since EftSteam_Update waits for it to
    // reach 0 before a stopped steam may end.
    w->count++;
}

// Maps depth to one of 4096 sort slots by dropping the low 8 bits: 0x12345 goes to slot 0x123, or
// 291. Negative depths share slot 0, and those from 0x100000 up share slot 4095.
s32 Slot(s32 z) { return z < 0 ? 0 : z < kFarDepth ? z >> 8 : kLastSlot; }

// True for a corner that is at or behind the eye plane or outside the coordinate range a sprite
// may use.
bool OffGuard(const IVec4 &s) {
    return s.z <= 0 || s.x < kGuardMin || s.x > kGuardMax || s.y < kGuardMin || s.y > kGuardMax;
}
}  // namespace

// ---- the shared sprite packet ----

void EftStage_PutSprite(const IVec4 corner[4], u64 tex0, u32 rgba, const f32 st[4][2], int layer) {
    void *pkt = EftPut_Take(kSpriteBytes);
    // With no packet, or with the discard one, nothing is written or linked, so the sprite is
    // simply skipped.
    if (!pkt || Ot_IsDiscard(pkt)) return;
    u8 *p = static_cast<u8 *>(pkt);
    auto put = [p](int off, u64 v) { std::memcpy(p + off, &v, 8); };
    // After the header come the two tag words and twelve values of 8 bytes, from offset 32 to 127.
    // Their order has to agree with the register list in kRegsSprite: prim, texture, colour, four
    // pairs of texture coordinate and position, then a zero.
    EftPut_Header(p, kSpriteQwc);
    put(16, kGifSprite);
    put(24, kRegsSprite);
    put(32, kPrimStrip);
    put(40, tex0);
    // The colour takes the low half of the word and the bits of the float 1.0 the high half.
    put(48, rgba | static_cast<u64>(kOne.bits) << 32);
    for (int i = 0; i < 4; i++) {
        put(56 + 16 * i, EftPut_St(st[i][0], st[i][1]));
        put(64 + 16 * i, EftPut_Xyzf(corner[i].x, corner[i].y, static_cast<u32>(corner[i].z) & kMaxDepth));
    }
    put(120, 0);
    // The whole sprite is sorted by the depth of its first corner.
    EftPut_Link(pkt, Slot(corner[0].z), layer);
}

// ---- the manager ----

EftSteamShared *EftSteamMgr_Get() { return M(); }

void EftSteamMgr_Init(BtlTask *task, u32) {
    const int n = N()->fxResC();
    // The record goes into whichever slot is current, so the creator must have chosen it; the
    // stage layer does so before it builds its effects. The slot is stored for the matching free.
    const int slot = BtlPool_GetCurrent();
    const GAddr a = BtlPool_Alloc(slot, sizeof(EftSteamShared));
    if (!a) return;
    EftSteamShared *m = Port_Ptr<EftSteamShared>(a);
    std::memset(static_cast<void *>(m), 0, sizeof(EftSteamShared));
    m->slot = slot;
    // Set before any steam is added, since EftSteam_Init takes the shared textures from here.
    sMgr = a;
    const int geysers = N()->fxResA();
    // Three vents and two geysers make room for five tasks. A count at or below 0 adds nothing.
    const int room = (n > 0 ? n : 0) + (geysers > 0 ? geysers : 0);
    BtlTaskList *list = BtlTask_CreateChildList(task, room, sizeof(EftSteamWork));
    m->list = list ? Port_Addr(list) : 0;
    u32 size;
    if (const GAddr tex = EftStage_PackEntry(kEftEntryFxTex, &size))
        EftTexSet_LoadSized(m->tex.tex, &m->tex.count, 8, tex, size);
    const GAddr vents = N()->fxResC2();
    // Without a vent table the record, list and textures stay in place for EftSteam_Create.
    if (!list || !vents) return;
    for (int i = 0; i < n; i++) {
        const EftStageMarker *v = Port_Ptr<EftStageMarker>(vents + static_cast<u32>(i) * sizeof(EftStageMarker));
        // One buffer serves every vent, which works because EftSteam_Init copies the argument into
        // the task's own work before the next pass overwrites it.
        sArg = EftSteamArg{};
        sArg.pos = Vec4{v->pos[0], v->pos[1], v->pos[2], kOne};
        sArg.dir = Vec4{kZero, kMinusOne, kZero, kOne};
        sArg.color = Vec4{Byte(v->color[0]), Byte(v->color[1]), Byte(v->color[2]), Byte(v->color[3])};
        sArg.speed = v->speed;
        sArg.accel = v->accel;
        sArg.size = v->size;
        sArg.life = v->life;
        sArg.posRange = kOne;
        sArg.dirRange = kVentDirRange;
        sArg.speedRange = kOne;
        sArg.sizeRange = kVentSizeRange;
        sArg.lifeRange = kVentLifeRange;
        BtlTaskList_AddTail(list, &gEftSteamClass, Port_Addr(&sArg));
    }
}

void EftSteamMgr_Term(BtlTask *) {
    if (EftSteamShared *m = M()) BtlPool_Free(m->slot, sMgr);
    sMgr = 0;
}

void EftSteamMgr_Update(BtlTask *) {
    EftSteamShared *m = M();
    // With no steam on the list there is no need to bind a texture.
    if (!m || !m->list || !Port_Ptr<BtlTaskList>(m->list)->head) return;
    if (m->tex.count > kEftSteamTexEntry) {
        EftAeTex *t = &m->tex.tex[kEftSteamTexEntry];
        // The fresh tex0 is stored in the shared set, where EftSteam_Draw picks it up. Only the
        // steam image is bound here, not the rest of the set.
        t->tex0 = EftVram_AddTex(t, 1, 0);
    }
}

// ---- a steam ----

void EftSteam_Init(BtlTask *task, u32 arg) {
    EftSteamWork *w = Work(task);
    // Zeroing marks all puffs free and leaves the running flag off, so the first update emits
    // nothing.
    std::memset(static_cast<void *>(w), 0, sizeof(EftSteamWork));
    if (arg) w->arg = *Port_Ptr<EftSteamArg>(arg);
    if (EftSteamShared *m = M()) w->tex = Port_Addr(&m->tex);
}

void EftSteam_MoveParts(EftSteamWork *w) {
    for (EftSteamPart &p : w->part) {
        if (!p.life) continue;
        // The position moves by the old velocity before accel is added. From a y speed of -2 with
        // accel -0.5 the steps are -2, -2.5, -3.
        Vec3_Add(&p.pos, &p.pos, &p.vel);
        p.vel.y = p.accel + p.vel.y;
        // A puff with life 1 makes this last move and then gives its slot back.
        if (--p.life <= 0) {
            p.life = 0;
            w->count--;
        }
    }
}

void EftSteam_Update(BtlTask *task) {
    EftSteamWork *w = Work(task);
    // Emission needs the running flag with neither paused nor stopping set. A paused steam still
    // moves and draws the puffs it has.
    if ((w->flags & (kEftSteamPaused | kEftSteamStopping | kEftSteamRunning)) == kEftSteamRunning) Emit(w);
    if ((w->flags & kEftSteamStopping) && w->count < 1) {
        BtlTask_SetDead(task);
        return;
    }
    // Stopped time holds the motion and lives of the puffs but not the emission above, which goes
    // on while slots are free. A stopping steam with live puffs thus waits for time to resume.
    if (!N()->timeStopped()) EftSteam_MoveParts(w);
    w->flags |= kEftSteamRunning;
}

void EftSteam_Term(BtlTask *) {}
void EftSteam_Reset(BtlTask *, u32) {}

// The caller must have loaded world2screen as the current VU0 matrix, as EftSteam_Draw does,
// because the corners are projected with it.
void EftSteam_DrawQuad(const Vec4 *color, const Vec4 *pos, f32 w, f32 h, f32 s0, f32 t0, f32 s1, f32 t1, int layer,
                       u64 tex0, f32 size, f32 roll) {
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    const f32 k = EftStage_GetTintScale();
    // Brings the angle back into -pi to pi with a single turn, enough for a puff's 0 to 2 pi: 6.0
    // becomes about -0.28.
    if (roll > kMathfPi) roll = roll + kMathfNegTwoPi;
    else if (roll < -kMathfPi) roll = roll + kMathfTwoPi;
    // These are half extents: a side of 32 at size 1 gives 2, so the quad is 4 units wide.
    const f32 hw = (w * size) * kSizeUnit, hh = (h * size) * kSizeUnit;
    Vec4 d;
    Vec3_Sub(&d, &view->pos, pos);
    Vec3_Normalize(&d, &d);
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    EftMath_MtxFromDir(&m, &d, roll);
    const Vec4 corner[4] = {{-hw, -hh, kZero, kOne}, {hw, -hh, kZero, kOne}, {-hw, hh, kZero, kOne}, {hw, hh, kZero, kOne}};
    IVec4 s[4];
    for (int i = 0; i < 4; i++) {
        Vec4 v;
        Mtx_MulVec4(&v, &m, &corner[i]);
        // The matrix carries the rotation alone, so the puff's position is added afterwards.
        v = Vec4{v.x + pos->x, v.y + pos->y, v.z + pos->z, kOne};
        s[i] = IVec4{};
        Vu0Cur_ProjectPoint(&s[i], &v);
    }
    // One corner out of range drops the whole quad; it is not clipped.
    for (const IVec4 &c : s)
        if (OffGuard(c)) return;
    // The tint darkens red, green and blue but leaves alpha alone. The masks wrap rather than
    // clamp, so colours must stay at or below 255; a vent's do, since they come from bytes and the
    // tint is at most 1.
    const u32 rgba = ((k * color->x).toUint() & 0xFF) | ((k * color->y).toUint() & 0xFF) << 8 |
                     ((k * color->z).toUint() & 0xFF) << 16 | (color->w.toUint() & 0xFF) << 24;
    const f32 st[4][2] = {{s0, t0}, {s1, t0}, {s0, t1}, {s1, t1}};
    EftStage_PutSprite(s, tex0, rgba, st, layer);
}

void EftSteam_DrawParts(EftSteamWork *w, u64 tex0) {
    for (const EftSteamPart &p : w->part)
        if (p.life)
            EftSteam_DrawQuad(&p.color, &p.pos, kPuffSide, kPuffSide, kZero, kZero, kOne, kOne, kPuffLayer, tex0,
                              p.size, p.angle);
}

void EftSteam_Draw(BtlTask *task) {
    if (N()->stageHidden() || !EftStage_IsDrawOn()) return;
    EftSteamWork *w = Work(task);
    const EftAeTexSet8 *set = w->tex ? Port_Ptr<EftAeTexSet8>(w->tex) : nullptr;
    const View *view = EftGfx_Neighbours()->view();
    // A set without the steam image draws nothing.
    if (!set || set->count <= kEftSteamTexEntry || !view) return;
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    EftSteam_DrawParts(w, set->tex[kEftSteamTexEntry].tex0);
    Vu0Cur_Pop();
}

// ---- the geysers' calls ----

BtlTask *EftSteam_Create(const EftSteamArg *arg) {
    EftSteamShared *m = M();
    if (!m || !m->list || !arg) return nullptr;
    // Copied first because the caller's struct may not lie at a game address, which the task
    // argument has to be.
    sArg = *arg;
    return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(m->list), &gEftSteamClass, Port_Addr(&sArg));
}

void EftSteam_Stop(BtlTask *task) {
    // Only marks the steam; the task lives on until its puffs are gone.
    if (EftSteamWork *w = Live(task)) w->flags |= kEftSteamStopping;
}

void EftSteam_SetPaused(BtlTask *task, int paused) {
    EftSteamWork *w = Live(task);
    if (!w) return;
    if (paused) w->flags |= kEftSteamPaused;
    else w->flags &= ~kEftSteamPaused;
}

EftSteamWork *EftSteam_GetWork(BtlTask *task) { return Live(task); }

void EftSteam_SetPos(BtlTask *task, const Vec4 *pos) {
    // Moves the point where new puffs start. Those already in the air keep their own positions.
    if (EftSteamWork *w = Live(task); w && pos) w->arg.pos = *pos;
}
