// Stage water (see battle/effect_stage/eft_water.h): the record and its pools, the task's six
// operations, the wakes and their recipes, and the small utilities the water routines share.
#include "battle/effect_stage/eft_water.h"

#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stage.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs the stage's water as a battle task. Init builds one record, a pool for each particle kind
// and the texture set; Update turns switched-on wakes into sprays, drops and rings and then steps
// the live lists; PostUpdate registers the textures and Draw renders the lists. All of this shares
// the record behind gEftDust, and the task operations after Init return at once when that handle
// is zero. Fighter and battle state is read through the sN function table, so it can be swapped as
// a whole. World y grows downward here, so smaller values are higher.
const BtlTaskCls gEftWaterClass = BtlTaskCls_Make(EftWater_Update, EftWater_Init, EftWater_Term, EftWater_PostUpdate,
                                                  EftWater_Reset, EftWater_Draw);
// Handle of the EftWater record itself, whatever the name suggests. Zero means no record exists,
// which is how Init decides whether to allocate one.
GAddr gEftDust;

namespace {
constexpr f32 kRandDiv = F32(0x4EFFFFFF);  // a Port_Rand value into [0, 1)
constexpr f32 kHeightUnit = F32(0x3D4CCCCC);    // 0.05: water scales with the fighter's height
constexpr f32 kSpeedToScale = F32(0x3E851EB8);  // 0.26 of the speed's square root
constexpr f32 kSlowScale = F32(0x3F266666);     // 0.65: slow movers make smaller water
constexpr f32 kSlowBelow = F32(0x3F666666);     // 0.9
constexpr f32 kSprayRise = F32(0x40E00000);     // 7: sprays start this many units up
constexpr f32 kWakeSide = F32(0x42700000);      // 60: the two sprays open 60 degrees to each side
constexpr f32 kWakeSpread = F32(0x42F00000);    // 120
constexpr f32 kTiltEndOdd = F32(0x3F000000);   // 0.5
constexpr f32 kTiltEndEven = F32(0x3F199999);  // 0.6
constexpr f32 kViewBend = F32(0xBF000000);      // -0.5
constexpr int kMinCount = 2, kMaxCount = 10;

int Level(f32 *y) { return BtlStage_GetWaterLevel(y); }
int Frozen() { return (gBattleWork.flags & kBwPaused) ? 1 : 0; }
void SoundAt(const Vec4 *p, int kind, int id, f32 n, f32 f) { BtlCharApi_PlaySoundAt(p, kind, id, n, f); }

const EftWaterNeighbours kReal = {Level,
                                  BtlStage_GetId,
                                  TagBattle_Count,
                                  Battle_IsSplitScreen,
                                  Frozen,
                                  BtlCharApi_IsInTechnique,
                                  BtlCharApi_GetPos,
                                  BtlCharApi_GetDir,
                                  BtlCharApi_GetSpeed,
                                  BtlCharApi_GetHeight,
                                  BtlCharApi_GetGroundY,
                                  BtlCharApi_IsInWater,
                                  SoundAt,
                                  BtlCharApi_GetNodePos,
                                  BtlScene_IsSecondView};
// Never null: EftWater_SetNeighboursForTest puts kReal back when given null, so callers use it
// unchecked.
const EftWaterNeighbours *sN = &kReal;

EftWaterWake *Wakes(EftWater *w) { return Port_Ptr<EftWaterWake>(w->wake); }

// Clears the block because zero carries meaning in it: zero pool handles, list heads and counts
// read as empty. A failed allocation comes back as 0.
GAddr Zeroed(int slot, s32 bytes) {
    const GAddr a = BtlPool_Alloc(slot, bytes);
    if (a) std::memset(Port_Ptr(a), 0, static_cast<size_t>(bytes));
    return a;
}
// Zeroes the handle after freeing, so a second call on the same field does nothing.
void FreeAt(int slot, GAddr *a) {
    if (*a) BtlPool_Free(slot, *a);
    *a = 0;
}

f32 WaterY() {
    f32 y = kZero;
    sN->waterLevel(&y);
    return y;
}

// Degrees of a horizontal direction about y, 0 along +z.
f32 YawOf(const Vec4 &d) { return Port_atan2f(d.x, d.z) * kDegHalfTurn / kMathfPi; }

// The wake's and the trail's scale from a moving speed vector: a slow mover makes smaller water.
f32 ScaleOf(const Vec4 &v) {
    // Grows with the square root of speed and steps at 0.9. A length of 9 gives 3 * 0.26 = 0.78,
    // cut to about 0.51; a length of 16 gives 1.04 and is kept.
    const f32 s = Port_sqrtf(Vec3_Length(&v)) * kSpeedToScale;
    return s < kSlowBelow ? s * kSlowScale : s;
}
}  // namespace

void EftWater_SetNeighboursForTest(const EftWaterNeighbours *n) { sN = n ? n : &kReal; }
const EftWaterNeighbours *EftWater_Neighbours() { return sN; }

EftWater *EftWater_Get() { return gEftDust ? Port_Ptr<EftWater>(gEftDust) : nullptr; }

// Each call consumes one Port_Rand value, so the number and order of calls decide what later draws
// return.
f32 EftWater_Rnd() { return f32::fromUint(Port_Rand()) / kRandDiv; }

// Counts outside 2 to 10 fall back to 2, not to the nearest limit: 1 gives 2, and so does 11.
int EftWater_ObjCount() {
    const int n = sN->tagCount();
    return n >= kMinCount && n <= kMaxCount ? n : kMinCount;
}

// Reports success whatever waterLevel returns, so callers preset y to have a defined value.
int EftWater_GetSurfaceY(f32 *y) {
    sN->waterLevel(y);
    return 1;
}

// ---- the task ----

void EftWater_Init(BtlTask *task, u32) {
    const int slot = BtlPool_GetCurrent();
    // An existing record is kept, so running Init again only fills in what is still absent.
    if (!gEftDust) {
        gEftDust = Zeroed(slot, sizeof(EftWater));
        if (!gEftDust) return;
        // Remembered because Term must free from the slot that was allocated from, and the current
        // slot may differ by then.
        EftWater_Get()->slot = slot;
    }
    EftWater *w = EftWater_Get();
    struct Pool {
        GAddr *at;
        s32 bytes;
    } pools[] = {{&w->wake, kEftWaterWakes * sizeof(EftWaterWake)},
                 {&w->splash, kEftWaterSplashes * sizeof(EftWaterSplash)},
                 {&w->trailPool, kEftWaterTrails * sizeof(EftWaterTrail)},
                 {&w->dropPool, kEftWaterDrops * sizeof(EftWaterDrop)},
                 {&w->ringPool, kEftWaterRings * sizeof(EftWaterRing)},
                 {&w->sprayPool, kEftWaterSprays * sizeof(EftWaterSpray)},
                 {&w->mistPool, kEftWaterMists * sizeof(EftWaterMist)}};
    bool whole = true;
    // The loop carries on past a failed pool. Those that were allocated stay recorded in the
    // struct, where Term finds them.
    for (Pool &p : pools) {
        if (!*p.at) *p.at = Zeroed(w->slot, p.bytes);
        whole = whole && *p.at;
    }
    u32 size;
    const GAddr e = EftStage_PackEntry(kEftEntryFxTex, &size);
    if (!whole || !e) {
        BtlTask_SetDead(task);
        return;
    }
    // Mended: the particles pick textures 0 to 4; a set without them ends the water.
    const int n = EftTexSet_LoadSized(w->tex.tex, &w->tex.count, 32, e, size);
    // A negative result is a failed load and is logged as 0 textures.
    if (n < kEftWaterTexUsed) {
        Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                 "qor: stage effects: no water: its texture set holds %d of the %d textures it draws\n", n < 0 ? 0 : n,
                 kEftWaterTexUsed);
        // A zero count keeps EftWater_UpdateTextures from registering the textures of an
        // incomplete set.
        w->tex.count = 0;
        BtlTask_SetDead(task);
    }
}

void EftWater_Term(BtlTask *) {
    EftWater *w = EftWater_Get();
    if (!w) return;
    // Copied out because the record is freed last: the pool handles live inside it and have to be
    // released first.
    const int slot = w->slot;
    for (GAddr *a : {&w->mistPool, &w->sprayPool, &w->ringPool, &w->dropPool, &w->splash, &w->trailPool, &w->wake})
        FreeAt(slot, a);
    BtlPool_Free(slot, gEftDust);
    gEftDust = 0;
}

void EftWater_Update(BtlTask *) {
    EftWater *w = EftWater_Get();
    if (!w) return;
    // Done before any frozen test, so the wait of either of the first two fighters clears during a
    // pause too.
    for (int i = 0; i < 2; i++)
        if (!sN->inTechnique(i)) w->blastWait[i] = 0;
    // Wakes run before the lists are stepped, so particles spawned here get their first step in
    // the same frame.
    EftWater_UpdateWakes();
    const bool frozen = sN->frozen() != 0;
    if (w->srcCount && !frozen) EftWaterSplash_UpdateList(&w->splashList);
    // Called even while frozen, unlike the splash, drop, ring, spray and mist lists.
    EftWaterTrail_UpdateList(&w->trailList);
    if (frozen) return;
    EftWaterDrop_UpdateList(&w->dropList);
    EftWaterRing_UpdateList(&w->ringList);
    EftWaterSpray_UpdateList(&w->sprayList);
    EftWaterMist_UpdateList(&w->mistList);
}

void EftWater_UpdateTextures(int mode, int flags) {
    EftWater *w = EftWater_Get();
    // Mended: mists draw with texture 3 too, so they keep the textures resident as well.
    if (!w || !(w->ringCount + w->dropCount + w->sprayCount + w->mistCount)) return;
    // Bounded by both the textures used and those loaded. tex0 is rewritten on every pass with
    // what EftVram_AddTex returns.
    for (int i = 0; i < kEftWaterTexUsed && i < w->tex.count; i++)
        w->tex.tex[i].tex0 = EftVram_AddTex(&w->tex.tex[i], mode, flags);
}

void EftWater_PostUpdate(BtlTask *) { EftWater_UpdateTextures(1, 0); }

// Switches the wakes off but leaves particles already in flight to run out. Split screen is
// skipped, as in EftWater_SetWake.
void EftWater_Reset(BtlTask *, u32) {
    EftWater *w = EftWater_Get();
    if (!w || sN->splitScreen()) return;
    const int n = EftWater_ObjCount();
    for (int i = 0; i < n; i++) {
        EftWaterWake &k = Wakes(w)[i];
        if (k.on) k.frame = 0, k.on = 0;
    }
}

void EftWater_Draw(BtlTask *) {
    EftWater *w = EftWater_Get();
    const EftStageNeighbours *st = EftStage_Neighbours();
    const View *view = EftGfx_Neighbours()->view();
    // Every early exit comes before Vu0Cur_Push, which keeps the push and the pop at the end
    // paired.
    if (!w || st->stageHidden() || !EftStage_IsDrawOn() || !st->stageReady() || !view) return;
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    // Inverting the view and dropping its translation leaves only the camera's rotation in world
    // space.
    Mtx_InverseRT(&w->camMtx, &view->world2view2);
    Mtx_ClearTrans(&w->camMtx);
    EftWater_BeginDraw();
    EftWaterSplash_DrawList(w->splashList.head);
    EftWaterTrail_DrawList(w->trailList.head);
    const Vec4 zero{kZero, kZero, kZero, kZero};
    EftWaterRing_DrawList(w->ringList.head);
    EftWaterSpray_DrawList(w->sprayList.head, &zero);
    EftWaterDrop_DrawList(w->dropList.head, &zero);
    EftWaterMist_DrawList(w->mistList.head);
    EftWater_EndDraw();
    Vu0Cur_Pop();
}

// Returns 0 when refused: no record, split screen or an id out of range. Otherwise it returns 1,
// even if nothing changed.
int EftWater_SetWake(int objId, int off) {
    EftWater *w = EftWater_Get();
    if (!w || sN->splitScreen() || objId < 0 || objId >= EftWater_ObjCount()) return 0;
    EftWaterWake &k = Wakes(w)[objId];
    // Only the low byte counts: 0 starts the wake, 1 stops it, and other values change nothing.
    // Starting a running wake does not restart its frame count.
    const u8 o = static_cast<u8>(off);
    if (o == 0 && !k.on) k.objId = objId, k.on = 1, k.frame = 0;
    else if (o == 1 && k.on) k.on = 0, k.frame = 0;
    return 1;
}

// ---- wakes ----

void EftWater_WakeSpray(EftWaterList *list, const Vec4 *p, f32 k, f32 h, f32 yawBase, f32 yawOfs, int drawSide,
                        f32 tiltEnd) {
    // Each draw has its own statement because C++ leaves the evaluation order of call arguments
    // open, and the order decides which value gets which number. Size falls in 1 to 4, sv in 5 to
    // 8, life in 0.3 to 0.5 and pitch in 50 to 60 degrees.
    const f32 size = EftWater_Rnd() * F32(0x40400000) + kOne;
    const f32 sv = EftWater_Rnd() * F32(0x40400000) + F32(0x40A00000);
    const f32 life = EftWater_Rnd() * F32(0x3E4CCCCC) + F32(0x3E999999);
    const f32 pitch = EftWater_Rnd() * F32(0x41200000) + F32(0x42480000);
    const f32 roll = EftWater_Rnd() * F32(0x43B40000);
    // The odd-frame spray draws its side (either of the even frame's two) after its own five draws.
    const f32 yaw = yawBase + (drawSide ? f32::fromUint(Port_Rand() % 2) * F32(0x42F00000) : yawOfs);
    EftWaterSpray_Spawn(list, p, kZero, h, yaw, pitch, roll, F32(0x3F4CCCCC), tiltEnd, k * F32(0x42200000), size,
                        sv * k, F32(0xC0A00000), k * F32(0x40CCCCCC), kOne, F32(0x3FC00000), life, kZero, 140, 140,
                        140, 3, 0, kEftWaterDissolve | kEftWaterActive);
}

// Throws one drop 30 degrees to either side of the heading: yaw - 30 plus a random 0 or 60. With
// yaw 90 that is 60 or 120.
void EftWater_WakeDropA(EftWaterList *list, const Vec4 *p, f32 k, f32 yaw) {
    const f32 sv = EftWater_Rnd() * F32(0x40600000) + F32(0x40D00000);
    const f32 life = EftWater_Rnd() * F32(0x3E4CCCCC) + F32(0x3ECCCCCC);
    const f32 pitch = EftWater_Rnd() * F32(0x41200000) + F32(0x42700000);
    const f32 ofs = f32::fromUint(Port_Rand() % 2) * F32(0x42700000);
    const f32 rot = EftWater_Rnd() * F32(0x43B40000);
    EftWaterDrop_Spawn(list, p, (yaw - F32(0x41F00000)) + ofs, pitch, k * F32(0x42B40000), rot, kZero, k + k, sv * k,
                       F32(0xC0A00000), k * F32(0x41100000), life, kZero, 128, 128, 128, 4, 0,
                       kEftWaterDissolve | kEftWaterFadeIn | kEftWaterActive);
}

// Throws a drop straight along the heading, steeper than WakeDropA (pitch 70 to 80 against 60 to
// 70) and longer lived (0.6 to 0.9 against 0.4 to 0.6).
void EftWater_WakeDropB(EftWaterList *list, const Vec4 *p, f32 k, f32 yaw) {
    const f32 sv = EftWater_Rnd() * F32(0x40600000) + F32(0x40D00000);
    const f32 life = EftWater_Rnd() * F32(0x3E999999) + F32(0x3F199999);
    const f32 pitch = EftWater_Rnd() * F32(0x41200000) + F32(0x428C0000);
    const f32 rot = EftWater_Rnd() * F32(0x43B40000);
    EftWaterDrop_Spawn(list, p, yaw, pitch, k * F32(0x425C0000), rot, kZero, k + k, sv * k, F32(0xC0A00000),
                       k * F32(0x40600000), life, kZero, 128, 128, 128, 1, 0, kEftWaterFadeOut | kEftWaterActive);
}

// Fills the ring by hand instead of through a spawn call. When no ring can be allocated the wake
// goes on without it.
void EftWater_WakeRing(EftWaterList *list, const Vec4 *p, f32 k) {
    EftWater *w = EftWater_Get();
    EftWaterRing *r = w ? EftWaterRing_Alloc() : nullptr;
    if (!r) return;
    r->pos = *p;
    r->size = kZero;
    r->sizeVel = k * F32(0x41200000);
    r->sizeDamp = F32(0xBD2AAAAB);
    r->rot = kZero;
    r->delay = F32(0x403FFFFF);
    r->r = r->g = r->b = 255;
    r->tex = 2;
    r->layer = 0;
    r->flags = kEftWaterWait | kEftWaterFadeIn | kEftWaterFadeOut;
    // Starts invisible for the fade-in; alphaMax, 112, is about 5.4 times alphaStep.
    r->alpha = kZero;
    r->alphaMax = F32(0x42E00000);
    r->fadeTime = F32(0x3ED70A3C);
    r->alphaStep = F32(0x41A5ED0B);
    // Appended as the spawns append.
    r->prev = list->tail;
    // Being the new tail it has no successor. A zero tail means the list was empty, and then the
    // head must be set as well.
    r->next = 0;
    if (list->tail) Port_Ptr<EftWaterRing>(list->tail)->next = Port_Addr(r);
    else list->head = Port_Addr(r);
    list->tail = Port_Addr(r);
    // EftWater_UpdateTextures tests this count, so a ring left uncounted could be drawn without
    // its texture registered.
    w->ringCount++;
}

void EftWater_UpdateWakes() {
    EftWater *w = EftWater_Get();
    if (!w || sN->frozen()) return;
    for (int i = 0; i < EftWater_ObjCount(); i++) {
        EftWaterWake &k = Wakes(w)[i];
        if (!k.on) continue;
        const int obj = k.objId;
        Vec4 p;
        sN->pos(obj, &p);
        // The wake sits one unit above the surface, whatever the fighter's own height.
        p.y = WaterY() - kOne;
        Vec4 d, v;
        sN->dir(obj, &d);
        Vec3_Scale(&v, &d, sN->speed(obj));
        v.w = kZero;
        const f32 s = ScaleOf(v);
        const f32 yaw = YawOf(d);
        // Height 20 gives 20 * 0.05 = 1, so K equals s; at s = 1.04 the sprays start 7.28 units
        // up. A fighter standing still has K = 0, yet the spawns below still run.
        const f32 K = s * (sN->height(obj) * kHeightUnit);
        const f32 H = K * kSprayRise;
        const u32 f = k.frame;
        // Despite its name this is the live spray list, the one Update steps and Draw renders.
        EftWaterList *free = &w->sprayList;
        // Odd frames make one spray on a random side; even frames make one on each side, at yaw -
        // 60 and yaw + 60, plus both drops.
        if (f & 1) {
            EftWater_WakeSpray(free, &p, K, H, yaw - kWakeSide, kZero, 1, kTiltEndOdd);
        } else {
            EftWater_WakeSpray(free, &p, K, H, yaw - kWakeSide, kZero, 0, kTiltEndEven);
            EftWater_WakeSpray(free, &p, K, H, yaw - kWakeSide, kWakeSpread, 0, kTiltEndEven);
            EftWater_WakeDropA(&w->dropList, &p, K, yaw);
            EftWater_WakeDropB(&w->dropList, &p, K, yaw);
        }
        // Independent of the odd and even split: frames 0, 3, 6 and so on add a ring, so frame 3
        // makes one spray and a ring.
        if (f % 3 == 0) EftWater_WakeRing(&w->ringList, &p, K);
        k.frame = f + 1;
    }
}

// ---- utilities ----

s32 EftRec_GetDefClass(const EftHitRec *rec) {
    // A null at any step of the chain gives class 0, the same as a definition that matches
    // nothing.
    if (!rec || !rec->src) return 0;
    const GAddr def = Port_Ptr<EftHitSrc>(rec->src)->def;
    if (!def) return 0;
    const s16 id = *Port_Ptr<s16>(def);
    const s8 kind = *Port_Ptr<s8>(def + 5);
    // Ids are tested before kind and win over it: id 367 with kind 3 is class 4, and id 345 with
    // kind 4 is class 3.
    if (id == 367) return 4;
    if (id == 345 || id == 456 || id == 624) return 3;
    if (kind == 3) return 3;
    if (kind == 4) return 2;
    return 0;
}

void EftUtil_MakeFacingMtx(Mtx44 *out, const Vec4 *dir, const Vec4 *pos) {
    const View *view = EftGfx_Neighbours()->view();
    Vec4 c{kZero, kZero, kOne, kZero};
    // The third column of the view rotation is the view's depth axis in world space. Without a
    // view, +z stands in.
    if (view) c = Vec4{view->world2view2.m[0][2], view->world2view2.m[1][2], view->world2view2.m[2][2], kZero};
    const f32 a = Vec3_Dot(&c, dir);
    f32 s;
    Vec4 cc = c;
    // Flips the view axis onto dir's side and makes s half of |a|, so the bend is the same towards
    // or away from the camera.
    if (a < kZero) {
        s = a * kViewBend;
        cc = Vec4{-c.x, -c.y, -c.z, -c.w};
    } else {
        s = a * kHalf;
    }
    Vec4 e;
    Vec4_Sub(&e, dir, &cc);
    Vec3_Normalize(&e, &e);
    Vec4_Scale(&e, &e, s);
    // Bends dir away from the view line, more the closer it lies to it. With c = (0, 0, 1) and dir
    // = (0.6, 0, 0.8), s is 0.4 and the axis becomes about (0.82, 0, 0.57). A dir square to the
    // view gives s = 0 and stays as it is.
    Vec4 axis{dir->x + e.x, dir->y + e.y, dir->z + e.z, kZero};
    Vec3_Normalize(&axis, &axis);
    Vec4 side, up;
    Vec3_Cross(&side, &c, &axis);
    Vec3_Normalize(&side, &side);
    // Points against c as far as the axis allows, so the plane of side and axis is turned to the
    // view.
    Vec3_Cross(&up, &side, &axis);
    Vec3_Normalize(&up, &up);
    // Supplies the zero w of the first three rows, since the loop writes only x, y and z.
    Mtx_StoreIdentity(out);
    for (int i = 0; i < 3; i++) {
        out->m[0][i] = side[i];
        out->m[1][i] = up[i];
        out->m[2][i] = axis[i];
    }
    out->row[3] = Vec4{pos->x, pos->y, pos->z, kOne};
}

void EftUtil_ClipSegToWater(Vec4 *out, const Vec4 *a, const Vec4 *b) {
    f32 level = kZero;
    EftWater_GetSurfaceY(&level);
    // Plane of normal (0, -1, 0): dot(n, p) = -p.y.
    const f32 da = -a->y;
    const f32 dab = -(a->y - b->y);
    // Mended: a level segment would divide 0 by 0; it lies on the surface, so take a.
    if (dab == kZero) {
        *out = *a;
        out->y = level;
        out->w = kOne;
        return;
    }
    // One minus the fraction of the way from a to b where the level is met. With a.y = -10, b.y =
    // 30 and level 0 it is 1 - 10 / 40 = 0.75, for a crossing a quarter of the way from a. Nothing
    // clamps it, so a segment that does not reach the surface gives a value outside 0 to 1.
    const f32 t = kOne - (da + level) / dab;
    Vec4_Lerp(out, a, b, t);
    out->w = kOne;
}

int EftUtil_IsCamUnderWater() {
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return 0;
    Mtx44 inv;
    Mtx_InverseRT(&inv, &view->world2view2);
    f32 level = kZero;
    sN->waterLevel(&level);
    // Row 3 of the inverse is the camera's world position. A camera exactly at the level counts as
    // under water.
    return inv.m[3][1] >= level ? 1 : 0;
}

int EftUtil_IsScreenPosClipped(const EftScrXyz *p) {
    constexpr u32 kSpan = 65518;
    // The unsigned cast folds both bounds into one test. An x of 0 wraps to a huge value and is
    // clipped, 1 to 65519 pass, and 65520 is clipped; y works the same way.
    return p->z <= 0 || static_cast<u32>(p->x - 1) > kSpan || static_cast<u32>(p->y - 1) > kSpan ? 1 : 0;
}
