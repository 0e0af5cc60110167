// The water's reactions to shots and attacks (see battle/effect_stage/eft_water.h): splashes and
// splash sounds where a hit record's segment crosses the surface, trails where a shot skims it,
// and the burst of mist, a ring and drops around a fighter standing in water.
#include "battle/effect/eft_hit.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_water.h"
#include "port/core/memory.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"

namespace {
// Bits of the record's task the water reads (its effect hit bits).
enum : u32 {
    kFromTask = 0x001,  // the shot stopped on a fighter: its segment ends at the task
    kIgnore = 0x004,    // the shot hit the stage
    kHandled = 0x400,   // the segment from the task was taken once
};
constexpr s32 kRecOut = 0x8;  // the record takes no part
// Two stages bend the rules. Stage 12 has its surface taken 5 units further along y, and stage 10
// drops the 6-unit margin above the surface when a shot is tested for skimming.
constexpr int kStageRaised = 12, kStageLow = 10;
constexpr int kSoundIn = 60, kSoundOut = 61;
constexpr int kShotSweep = 3, kShotRing = 4;
constexpr f32 kMaxStep = F32(0x41A00000);  // 20
// Y grows downward, so these offsets let a shot skim while its end lies less than 12 below the
// surface or less than 6 above it.
constexpr f32 kSkimBelow = F32(0x41400000);  // 12
constexpr f32 kSkimAbove = F32(0xC0C00000);  // -6

const EftWaterNeighbours *N() { return EftWater_Neighbours(); }
}  // namespace

// Tests the segment from the record's previous position B to its current position A against the
// water level. A crossing makes a splash, a near miss may leave a trail, and each call does at
// most one of the two.
void EftWater_UpdateBlast(const EftHitRec *rec) {
    EftWater *w = EftWater_Get();
    if (!rec || N()->frozen() || !w || (rec->flags & kRecOut)) return;
    BtlTask *task = rec->task ? Port_Ptr<BtlTask>(rec->task) : nullptr;
    const u32 tf = task ? task->tag & 0xFFFF : 0;
    if (tf & (kIgnore | kHandled)) return;
    f32 L = kZero;
    N()->waterLevel(&L);
    if (N()->stageId() == kStageRaised) L = L + F32(0x40A00000);
    Vec4 A = rec->pos, B = rec->prevPos;
    // For a shot stopped on a fighter the segment is rebuilt. It ends at the task's position and
    // reaches back along the shot's path by the length in shape.param.
    if (task && (tf & kFromTask)) {
        Vec4 d;
        Vec4_Sub(&d, &B, &A);
        Vec3_Normalize(&d, &d);
        const f32 len = rec->shape.param;
        d = Vec4{len * d.x, len * d.y, len * d.z, kOne};
        Vec4_Add(&B, &task->pos, &d);
        A = task->pos;
        // Marked whether or not the segment touches water, so later calls for this task return at
        // the flag test above.
        task->tag |= kHandled;
    }
    const f32 dy = Port_fabsf(A.y - B.y);
    const f32 F = dy > kMaxStep ? kMaxStep : dy;
    // Splash strength from vertical travel, capped at 20, and the record's radius. With radius 5
    // and a drop of 30, F is 20 and S is 16 plus the random term. The random number is drawn even
    // when nothing crosses.
    const f32 S = (EftHit_GetRadiusA(rec) / F32(0x40A00000)) *
                  (F * F32(0x3F4CCCCC) + (EftWater_Rnd() * F32(0x40400000) + F32(0xBFC00000)));
    int sound = 0;
    // A segment lying exactly on the level meets both tests and counts as going in, because this
    // one comes first.
    if (A.y >= L && B.y <= L) sound = kSoundIn;
    else if (A.y <= L && B.y >= L) sound = kSoundOut;
    if (sound) {
        Vec4 P;
        EftUtil_ClipSegToWater(&P, &A, &B);
        if (rec->type == 0) {
            EftWater_AddSplashFor(rec->objId, P.x, P.y, P.z, P.w, 1, S);
            N()->soundAt(&P, 0, sound, F32(0x43480000), F32(0x44BB8000));
            return;
        }
        if (!rec->src) return;
        const GAddr def = Port_Ptr<EftHitSrc>(rec->src)->def;
        const s8 kind = def ? *Port_Ptr<s8>(def + 5) : 0;
        // Kinds 3 and 4 are throttled below, while other kinds splash at each crossing. A source
        // without a definition counts as kind 0.
        if (kind != kShotSweep && kind != kShotRing) {
            EftWater_AddSplashFor(rec->objId, P.x, P.y, P.z, P.w, 2, F);
            return;
        }
        // The counter falls once per crossing record, not per frame. If the class value is 3, one
        // crossing splashes, the next three are swallowed and the fifth splashes again. Object 0
        // has its own counter and other objects share the second.
        u8 &wait = w->blastWait[rec->objId == 0 ? 0 : 1];
        if (wait) {
            wait--;
            return;
        }
        EftWater_AddSplashFor(rec->objId, P.x, P.y, P.z, P.w, 2, F);
        wait = static_cast<u8>(EftRec_GetDefClass(rec));
        return;
    }
    // Both ends are now strictly on the same side of the surface, since touching it already counts
    // as a crossing.
    if (rec->type == 0) return;
    const f32 lo = N()->stageId() == kStageLow ? L : L + kSkimAbove;
    if (A.y > lo && A.y < L + kSkimBelow) EftWater_AddBlastTrail(rec->objId, rec);
}

// Returns 1 once the trail has been asked for, even if the trail pool is full and nothing was
// spawned.
int EftWater_AddBlastTrail(int objId, const EftHitRec *rec) {
    EftWater *w = EftWater_Get();
    if (!w || N()->splitScreen() || !rec) return 0;
    EftWaterTrail_Spawn(&w->trailList, objId, rec);
    return 1;
}

// Lays count mists evenly round a full turn from a random start yaw, then adds one ring and four
// drops. A count of 0 or less must leave before the division of 360 by count.
int EftWater_AddBurst(int objId, int count, f32 delay) {
    EftWater *w = EftWater_Get();
    if (!w || N()->splitScreen() || count <= 0) return 0;
    f32 L = kZero;
    N()->waterLevel(&L);
    // A smaller y is higher, so a fighter whose ground lies above the surface gets no burst.
    if (N()->groundY(objId) < L) return 0;
    Vec4 P;
    N()->pos(objId, &P);
    P.y = L - kOne;
    // Sizes and speeds scale with the fighter's height, and a height of 20 gives a factor of 1.
    const f32 hs = N()->height(objId) * F32(0x3D4CCCCC);
    const f32 H = hs * F32(0x40E00000);
    const f32 g = F32(0x43B40000) / f32::fromInt(count);
    const f32 c = EftWater_Rnd() * F32(0x43B40000);
    for (int i = 0; i < count; i++) {
        const f32 size = EftWater_Rnd() * F32(0x3FC00000) + kOne;
        const f32 e = EftWater_Rnd() * F32(0x3F999999) + F32(0x40333333);
        const f32 life = EftWater_Rnd() * F32(0x3E800000) + F32(0x3ECCCCCC);
        const f32 pitch = EftWater_Rnd() * F32(0x41200000) + F32(0x42480000);
        const f32 yawVel = EftWater_Rnd() * F32(0x40A00000) + F32(0x41600000);
        const f32 roll = EftWater_Rnd() * F32(0x43B40000);
        EftWaterMist_Spawn(&w->mistList, &P, hs * F32(0x41200000), H, c + g * f32::fromInt(i), yawVel,
                           F32(0xC0E00000), pitch, roll, F32(0x3F666666), F32(0x3F400000), hs * F32(0x41C80000), size,
                           e * hs, F32(0xC0A00000), hs * F32(0x40199999), kOne, F32(0x3FC00000), life, delay, 140,
                           140, 140, 3, 0);
    }
    if (EftWaterRing *r = EftWaterRing_Alloc()) {
        r->pos = P;
        r->size = kZero;
        r->sizeVel = hs * F32(0x41000000);
        // Already the per-frame factor, -1/24, whereas EftWaterRing_Spawn takes a divisor and
        // inverts it. The fade values below match what that function derives from a time of 1.2
        // and a peak of 112: 0.84 seconds out, and 112 / 10.8 = 10.37 per frame in.
        r->sizeDamp = F32(0xBD2AAAAB);
        r->rot = kZero;
        r->delay = delay * F32(0x41F00000);
        r->r = r->g = r->b = 255;
        r->tex = 2;
        r->layer = 0;
        r->flags = kEftWaterWait | kEftWaterFadeIn | kEftWaterFadeOut;
        r->alpha = kZero;
        r->alphaMax = F32(0x42E00000);
        r->fadeTime = F32(0x3F570A3C);
        r->alphaStep = F32(0x4125ED0B);
        // Linked by hand at the tail. The count must rise too, because the list update skips its
        // work at zero and lowers the count for each ring it frees.
        r->prev = w->ringList.tail;
        r->next = 0;
        if (w->ringList.tail) Port_Ptr<EftWaterRing>(w->ringList.tail)->next = Port_Addr(r);
        else w->ringList.head = Port_Addr(r);
        w->ringList.tail = Port_Addr(r);
        w->ringCount++;
    }
    const f32 G = hs * F32(0x40999999);
    f32 y1 = kZero;
    for (int i = 0; i < 4; i++) {
        const bool second = i >= 2;
        // Drops come in opposite pairs: an even index draws a yaw and the odd one after it adds
        // 180 degrees. The first pair fades out, the second dissolves.
        if (i % 2 == 0) y1 = EftWater_Rnd() * F32(0x43B40000);
        const f32 a = second ? EftWater_Rnd() * F32(0x41200000) + F32(0x41F00000)
                             : EftWater_Rnd() * F32(0x41200000) + F32(0x420C0000);
        const f32 z = second ? (EftWater_Rnd() + EftWater_Rnd()) + F32(0x40000000)
                             : (EftWater_Rnd() + EftWater_Rnd()) + kOne;
        const f32 u = second ? EftWater_Rnd() * F32(0x40400000) + F32(0x40A00000)
                             : EftWater_Rnd() * F32(0x40200000) + F32(0x40900000);
        const f32 life = second ? EftWater_Rnd() * F32(0x3E999999) + F32(0x3F333333)
                                : EftWater_Rnd() * F32(0x3E999999) + F32(0x3F199999);
        const f32 pitch = second ? EftWater_Rnd() * F32(0x41200000) + F32(0x42200000)
                                 : EftWater_Rnd() * F32(0x41200000) + F32(0x41F00000);
        const f32 rot = EftWater_Rnd() * F32(0x43B40000);
        const f32 yaw = y1 + (i % 2 ? F32(0x43340000) : kZero);
        const u8 grey = second ? 140 : 128;
        EftWaterDrop_Spawn(&w->dropList, &P, yaw, pitch, a * hs, rot, kZero, z, u * hs, F32(0xC0A00000), G, life, delay,
                           grey, grey, grey, second ? 4 : 1, 0,
                           second ? kEftWaterDissolve | kEftWaterFadeIn | kEftWaterWait
                                  : kEftWaterFadeOut | kEftWaterWait);
    }
    return 1;
}
