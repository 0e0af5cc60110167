// Cutting discs (see battle/effect_chara/eft_disc.h): one disc's init, its held growth and bob,
// its flight (homing, roll, fade), its model matrix, set parts, hit record, textures and term.
#include <cstddef>
#include <cstring>

#include "battle/effect/eft_hit.h"
#include "eft_disc_local.h"
#include "battle/effect_sets/eft_shot.h"
#include "maths/mathf.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// Runs a cutting disc from creation to removal. Init copies the caller's argument into the work
// record and chooses by kind between a disc that grows at a hand and one that is in flight from
// the start. Update places or flies the disc first; the model matrix, set parts and hit record
// come after because they read the position and direction just computed. Flags in the work record
// carry the state from step to step. An end flag, whether from a neighbour's answer, a spent life
// or a contact seen in PostUpdate, kills the task in an Update that is not stopped.
constexpr EftFamilyKind kKind = {&gEftDiscClass, kEftDiscCapacity, sizeof(EftDisc), offsetof(EftDisc, flags)};

constexpr int kBodyNode = 17;  // the owner's middle: the first previous position, the target
constexpr int kChestNode = 3;  // the opponent's node the bank looks at
constexpr int kRightA = 20, kRightB = 21, kLeftA = 34, kLeftB = 35;
constexpr f32 kTwoPi = kMathfTwoPi;
constexpr f32 kHeightUnit = F32(0x419ACCCC);   // 19.349998
constexpr f32 kHeldSize = F32(0x3FC00000);     // 1.5
constexpr f32 kHandReach = F32(0x40400000);    // 3: size units from the hand
constexpr f32 kBobRate = F32(0x3D23D70A);      // 0.039999999 half turns a frame
constexpr f32 kSpinBase = F32(0x3DCCCCCC);     // 0.099999994
constexpr f32 kSpinRand = F32(0x3C23D70A);     // 0.0099999998
// The largest float below 2^31, so a draw that rounds to it divides to exactly 1.
constexpr f32 kRandDiv = F32(0x4EFFFFFF);      // 2147483520
constexpr f32 kBankGain = F32(0x3F999999);     // 1.1999999
constexpr f32 kBankMax = F32(0x3F490FDA);      // 0.78539813
constexpr f32 kLeadFrames = F32(0x41700000);   // 15
constexpr f32 kHalfF = F32(0x3F000000);
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kSetHitRadius = F32(0x40400000);  // 3: trail widths
constexpr f32 kHitRadius = F32(0x40900000);     // 4.5: scales
constexpr int kAnyNode = 5;                     // a set part's node code the disc plays
constexpr s32 kLastShotRec = 0x10;
constexpr u8 kDiscImpact = 1;

EftEmitNodes sNoNodes;  // the set parts follow no node

EftDisc *Work(BtlTask *t) { return Port_Ptr<EftDisc>(t->work); }
GAddr Addr(const void *p) { return Port_Addr(p); }
// Depends on the enum order: the hand kinds must stay at or below kDiscSetHeld, or Held, the bank
// and the texture choice pick the wrong branch.
bool HandKind(const EftDisc *w) { return w->arg.kind <= kDiscSetHeld; }
bool FlyingKind(const EftDisc *w) { return w->arg.kind == kDiscNode || w->arg.kind == kDiscSetFlying; }
bool SetDisc(const EftDisc *w) { return (w->flags & kDiscSet) != 0; }
// Null when the disc has no source slot or the slot has no parameters; callers must test for it.
const EftShotParam *Param(const EftDisc *w) {
    if (!w->arg.src) return nullptr;
    const EftShotSlot *s = Port_Ptr<EftShotSlot>(w->arg.src);
    return s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
}
f32 Clamp01(f32 v) { return v < kZero ? kZero : v > kOne ? kOne : v; }
f32 Rand01() { return f32::fromInt(static_cast<s32>(Port_Rand())) / kRandDiv; }

Vec4 Add(const Vec4 &a, const Vec4 &b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
Vec4 Sub(const Vec4 &a, const Vec4 &b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, kZero}; }
Vec4 Scale(const Vec4 &a, f32 s) { return Vec4{a.x * s, a.y * s, a.z * s, a.w}; }
Vec4 Unit(const Vec4 &v) {
    Vec4 o;
    Vec3_Normalize(&o, &v);
    return o;
}

// Held at the hand: growing in, placed ahead of the hand along the fingers, bobbing.
void Held(EftDisc *w) {
    if (!HandKind(w)) return;
    f32 g;
    // The strict test keeps a grow time of zero away from the division: such a disc is full size
    // on its first update.
    if (w->timer < w->growTime) {
        g = Clamp01(w->timer / w->growTime);
        w->color.w = g * kEftDiscAlphaMax;
    } else {
        w->flags |= kDiscGrown;
        w->color.w = kEftDiscAlphaMax;
        g = kOne;
    }
    w->grown = g;
    Vec4 a, b;
    const int o = w->arg.objId;
    EftDisc_N()->nodePos(o, w->arg.hand ? kRightA : kLeftA, &a);
    EftDisc_N()->nodePos(o, w->arg.hand ? kRightB : kLeftB, &b);
    // Three size units past the second hand node, along the line from the first node to the
    // second. A disc of size 1.5 sits 4.5 units out.
    const Vec4 reach = Scale(Unit(Sub(b, a)), w->size * kHandReach);
    w->arg.pos = Add(b, reach);
    // The position is rebuilt from the hand on each held update, so the bob never accumulates. At
    // 0.04 half turns a frame, one cycle of plus and minus 1 unit takes 50 frames.
    w->arg.pos.y = w->arg.pos.y + Port_cosf(EftMath_WrapAngle(w->timer * kBobRate * kMathfPi));
}

// One flight step. The order matters: steer first, save the old position, then move, so that prev
// and pos span exactly this frame's travel for the hit spheres.
void Fly(EftDisc *w) {
    const int o = w->arg.objId;
    EftDisc_Home(&w->arg.dir, &w->arg.pos, &w->arg.dir, o, w->arg.speed, w->arg.turn, w->arg.bank);
    w->dir = w->arg.dir;
    const Vec4 v = Scale(w->arg.dir, w->arg.speed);
    if (w->flags & kDiscHasFlown) {
        w->prev2 = w->prev;
        w->prev = w->arg.pos;
    } else {
        // On the first flight step the previous position is the owner's middle, not the hand, so
        // the first pair of hit spheres also reaches back to the owner's body.
        EftDisc_N()->nodePos(o, kBodyNode, &w->prev);
        w->prev2 = w->prev;
    }
    w->arg.pos = Add(w->arg.pos, v);
    const f32 s = -w->arg.dir.y;
    // A normalised direction can round slightly past 1, which asin cannot take, hence the clamp. A
    // dir.y of 0.5 gives a pitch of about -0.52 radians.
    w->pitch = EftMath_WrapAngle(Port_asinf(s < kMinusOne ? kMinusOne : s > kOne ? kOne : s));
    // Flying kinds skip Held, so their fade-in happens here; timer 0 gives alpha 0. Hand kinds
    // keep the alpha that Held left.
    if (FlyingKind(w))
        w->color.w = w->timer < w->growTime ? Clamp01(w->timer / w->growTime) * kEftDiscAlphaMax : kEftDiscAlphaMax;
    // With a life of 100 frames and a fade time of 20, fading begins at age 80: alpha 127, then
    // about 120.7 at age 81. kDiscStop starts the same countdown early, whatever the age.
    if (w->life - w->fadeTime <= w->age || (w->flags & kDiscStop)) {
        // No fade length (fade 1): the disc is gone at once.
        w->color.w = w->fadeTime > kZero ? Clamp01(w->fadeLeft / w->fadeTime) * kEftDiscAlphaMax : kZero;
        w->fadeLeft = w->fadeLeft - kOne;
    }
    if (HandKind(w)) {
        if (w->rollLeft > kZero) {
            // The factor is applied to the already reduced angle, so the roll dies away faster
            // than linearly. With a roll time of 4 the factors 1, 0.75, 0.5 and 0.25 leave about 9
            // percent of the start angle.
            w->rollAngle = w->rollAngle * Clamp01(w->rollLeft / w->rollTime);
            w->rollLeft = w->rollLeft - kOne;
        }
        if (EftDisc_N()->isLockedOn(o)) {
            Vec4 c;
            EftDisc_N()->nodePos(EftDisc_N()->opponent(o), kChestNode, &c);
            const Vec4 t = Unit(Sub(c, w->arg.pos));
            // A target behind the disc leaves the last bank angle as it was.
            if (Vec3_Dot(&w->dir, &t) >= kZero) {
                // The y part of the cross product of heading and target direction: its sign tells
                // the side, its size the sine of the horizontal offset. At 5 degrees off on the
                // level it gives about 0.33 radians; from about 12 degrees the limit of a quarter
                // pi holds.
                const f32 b = (w->dir.z * t.x - w->dir.x * t.z) * kMathfPi * kBankGain;
                w->bankAngle = b < -kBankMax ? -kBankMax : b > kBankMax ? kBankMax : b;
            }
        }
    }
    w->age = w->age + kOne;
    w->flags |= kDiscHasFlown;
    if (w->life <= w->age) w->flags |= kDiscEnd;
}

// Builds the matrix from identity on each call, so nothing carries over from the last frame. Scale
// comes first and translation last; swapping the rotations between them changes the pose. A grown
// value of 0 collapses the model.
void Model(EftDisc *w) {
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_ScaleDiagUniform(&m, &m, w->arg.scale * w->size * w->grown);
    Mtx_RotateY(&m, &m, w->rotY);
    Mtx_RotateX(&m, &m, w->rotX);
    Mtx_RotateZ(&m, &m, EftMath_WrapAngle(w->bankAngle + w->rollAngle));
    // Only Fly computes the pitch, so a held disc is given none.
    Mtx_RotateX(&m, &m, (w->flags & kDiscFlying) ? w->pitch : kZero);
    // The heading is measured from +z: a direction along +x gives a quarter turn.
    Mtx_RotateY(&m, &m, EftMath_WrapAngle(Port_atan2f(w->arg.dir.x, w->arg.dir.z)));
    Mtx_Translate(&m, &m, &w->arg.pos);
    EftMesh_SetMtx(&w->model, &m);
}

// Goes through the set's part types and spawns those due now at the disc's position. With reset
// the spawn flags come from the reset query, otherwise from the normal request, which is also told
// whether the disc is stopping or ending.
void SpawnParts(BtlTask *task, int reset) {
    EftDisc *w = Work(task);
    const GAddr set = w->arg.set, emit = Addr(&w->emit);
    if (!set) return;
    const bool held = (w->flags & kDiscIsHeld) != 0, flying = (w->flags & kDiscFlying) != 0;
    const u32 mask = EftEmit_PartMask(set);
    for (int g = 0; g < kEftSetTypes; g++) {
        if (!(mask & (1u << g))) continue;
        const int n = EftEmit_PartCount(set, g);
        for (int j = 0; j < n; j++) {
            const EftEmitDef *d = EftEmit_GetDef(set, g, j);
            if (!d || d->node != kAnyNode) continue;
            // Phase 0 parts belong to the held disc, phase 1 parts to the flying one, and other
            // phases to either.
            if (d->phase == 0 ? !held : d->phase == 1 ? !flying : !(held || flying)) continue;
            const u32 f = reset ? EftEmit_GetResetFlags(set, emit, g, j)
                                : EftEmit_GetFlagsFromReq(set, emit, w->arg.objId, g, j,
                                                          w->flags & (kDiscStop | kDiscEnd), w->flags & kDiscPartsKill);
            if (!f) continue;
            // The node record is shared by all discs, so it is cleared before each spawn to keep
            // anything from an earlier call out of this one.
            memset(&sNoNodes, 0, sizeof sNoNodes);
            EftEmit_SpawnOwn(set, emit, Addr(&sNoNodes), &w->arg.pos, &w->arg.dir, g, j, f, w->arg.scale);
        }
    }
}

// Publishes one hit record with a sphere at the current position and one at the previous. It must
// run after Fly, which sets both. The record is added last, so a failed sphere allocation leaves
// it unpublished.
void AddHit(BtlTask *task) {
    EftDisc *w = Work(task);
    f32 r;
    if (SetDisc(w)) {
        const EftShotParam *p = Param(w);
        if (!p || !(p->flags & kShotParamHits)) return;  // the slot publishes no hits
    }
    EftHitRec *rec = EftHit_GetNew();
    if (!rec) return;
    w->atk.dir = w->arg.dir;
    rec->origin = w->arg.pos;
    rec->vel = w->arg.dir;
    rec->pos = w->arg.pos;
    rec->prevPos = w->prev;
    rec->task = Addr(task);
    rec->untracked = 0;
    rec->objId = w->arg.objId;
    // Palette entries 1, 2 and 3 give 2, 4 and 6; other entries give 1.
    rec->attr = w->arg.texB >= 1 && w->arg.texB <= 3 ? 2 * w->arg.texB : 1;
    if (SetDisc(w)) {
        rec->src = Addr(&w->hit.src);
        rec->type = 1;
        r = EftEmit_GetTrailWidth(Addr(&w->emit)) * kSetHitRadius;
        if (w->arg.lastHit) rec->flags |= kLastShotRec;
    } else {
        EftHitAtk &a = w->hitAtk;
        a.objId = static_cast<s16>(w->atk.objId2);
        a.kind = w->atk.kind;
        a.smallImpact = kDiscImpact;
        a.attr = static_cast<u8>(rec->attr);  // the passes take the record's level word from here
        a.zoneHint = static_cast<s16>(w->atk.area);
        a.param = w->atk.speed;
        a.level = w->atk.sizeClass;
        // The record holds an address inside the work record, as the set branch does with its
        // source, so the work must stay intact until the hit record has been used.
        rec->atk = Addr(&a);
        rec->type = 0;
        r = w->arg.scale * kHitRadius;
    }
    const GAddr sa = EftHitArena_AllocSphere(), sb = EftHitArena_AllocSphere();
    if (!sa || !sb) return;
    *Port_Ptr<EftHitSphere>(sa) = EftHitSphere{w->arg.pos, r, {}};
    *Port_Ptr<EftHitSphere>(sb) = EftHitSphere{w->prev, r, {}};
    EftHit_SetShapeSpheres(rec, sa, sb);
    EftHit_Add(rec);
}

void StepTex(EftDisc *w) {
    if (!w->tex) return;
    EftAeTexSet32 *set = Port_Ptr<EftAeTexSet32>(w->tex);
    if (HandKind(w)) {
        const int e = w->arg.texA;
        // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
        // The kept bit belongs to the shared set, so discs using the same entry do not add it
        // again while the bit is set.
        if (e >= 32 || (set->kept & (1u << e))) return;
        const u64 clut = static_cast<u64>(static_cast<u32>(EftVram_AddClut(&w->texB)));
        // The palette address goes into TEX0 from bit 37, where the GS expects the palette base.
        set->tex[e].tex0 = EftVram_AddImage(&w->texA, 1, 0) | clut << 37;
        set->kept |= 1u << e;
    } else if (!(set->kept & 1u)) {
        EftTexSet_Keep32(set, 1, 0);
        set->kept |= 1u;
    }
}
}  // namespace

const EftFamilyKind *EftDisc_Kind() { return &kKind; }
EftDisc *EftDisc_LiveWork(BtlTask *h) { return gEftDisc ? EftFamily_Live<EftDisc>(&kKind, h) : nullptr; }
// Bits can only be added here, never cleared. Returns 0 when the handle is not a live disc, and
// then nothing changes.
int EftDisc_SetBits(BtlTask *h, s32 bits) {
    EftDisc *w = EftDisc_LiveWork(h);
    if (w) w->flags |= bits;
    return w ? 1 : 0;
}

void EftDisc_SetTex(EftDisc *w, GAddr set, int a, int b) {
    // A negative image index is stored as a large byte, -1 as 255, which StepTex then rejects as
    // out of range.
    w->arg.texA = static_cast<u8>(a);
    w->tex = set;
    w->texA = w->texB = EftAeTex{};
    if (!set) return;
    const EftAeTexSet32 *s = Port_Ptr<EftAeTexSet32>(set);
    if (a >= 0 && a < 32) w->texA = s->tex[a];
    if (b >= 0 && b < 32) w->texB = s->tex[b];
}

// ---- The disc -----------------------------------------------------------------------------------------

void EftDisc_Init(BtlTask *task, u32 arg) {
    EftDisc *w = static_cast<EftDisc *>(EftFamily_ClearWork(&kKind, task));
    EftDiscMgr *m = EftDisc_GetMgr();
    // An early return leaves kDiscAlive unset and the model uncopied.
    if (!w || !arg || !m) return;
    w->arg = *Port_Ptr<EftDiscArg>(arg);
    const int o = w->arg.objId;
    EftDisc_N()->nodePos(o, kBodyNode, &w->prev);
    w->prev2 = w->prev;
    w->dir = w->arg.dir;
    w->color = Vec4{kEftDiscAlphaMax, kEftDiscAlphaMax, kEftDiscAlphaMax, kZero};
    w->rollAngle = EftMath_WrapAngle(w->arg.roll * kTwoPi);
    // A negative roll time keeps the roll for good: rollLeft of -1 never passes the test in Fly,
    // and rollTime of 1 keeps the divisor nonzero.
    if (w->arg.rollTime < kZero) {
        w->rollLeft = kMinusOne;
        w->rollTime = kOne;
    } else {
        w->rollLeft = w->rollTime = w->arg.rollTime * kEftStepsPerSec;
    }
    // Scales the disc with its owner: a height of 23.22 gives a size of about 1.2.
    w->size = EftDisc_N()->height(o) / kHeightUnit;
    w->life = w->arg.life * kEftStepsPerSec;
    w->growTime = w->arg.grow * kEftStepsPerSec;
    // The fade argument is the share of life spent before fading. At 0.75 the last quarter of the
    // life fades.
    w->fadeTime = w->fadeLeft = w->life * (kOne - w->arg.fade);
    GAddr set = Addr(&m->texA);
    const EftMesh *model = &m->modelA;
    switch (w->arg.kind) {
    case kDiscHeld:
    case kDiscSelfThrow:
    case kDiscSetHeld:
        // The left hand mirrors the right hand's roll.
        if (!w->arg.hand) w->rollAngle = -w->rollAngle;
        w->spin = (Rand01() * kSpinRand + kSpinBase) * kMathfPi;
        if (w->arg.kind == kDiscSetHeld) {
            EftEmit_InitState(w->arg.set, Addr(&w->emit));
            w->flags |= kDiscSet | kDiscIsHeld;
            // Leaves before the manager's held list and the 1.5 size factor, which only the other
            // two hand kinds get; Term matches this by unlinking just those two.
            break;
        }
        if (!EftDiscMgr_PushHeld(task, o, w->arg.kind)) w->flags |= kDiscEnd;  // no node: ends at once
        w->flags |= kDiscIsHeld | (w->arg.kind == kDiscSelfThrow ? kDiscThrowsItself : 0);
        w->size = w->size * kHeldSize;
        break;
    case kDiscNode:
    case kDiscSetFlying:
        w->rotY = kMathfPi;
        // Held never runs for these kinds, so without this the model would be scaled to nothing.
        w->grown = kOne;
        model = &m->modelB;
        set = Addr(&m->texB);
        w->flags |= kDiscFlying;
        if (w->arg.kind == kDiscSetFlying) {
            EftEmit_InitState(w->arg.set, Addr(&w->emit));
            w->flags |= kDiscSet;
        }
        break;
    default: break;
    }
    // Each disc gets its own copy because Model and Draw write the matrix and colour into it.
    EftMesh_Copy(&w->model, model);
    if (SetDisc(w)) EftShotScheme_FillHitSrc(&w->hit, w->arg.src ? Port_Ptr<EftShotSlot>(w->arg.src) : nullptr);
    EftMesh_SetOwner(&w->model, o, SetDisc(w) ? 1 : 0);
    EftDisc_SetTex(w, set, w->arg.texA, w->arg.texB);
    w->flags |= kDiscAlive;
    EftFamily_TagOwner(task, o);
}

void EftDisc_Update(BtlTask *task) {
    EftDisc *w = Work(task);
    const EftDiscNeighbours *n = EftDisc_N();
    const int o = w->arg.objId;
    bool stopped;
    if (SetDisc(w)) {
        const EftShotParam *p = Param(w);
        stopped = n->isEffectStopped(o, 1) || (p && (p->flags & kShotParamNoMotion));
    } else {
        stopped = n->isEffectStopped(o, 0) != 0;
        // Set even while effects are stopped. Draw hides the disc at once, but the task dies only
        // in an update that is not stopped.
        if (EftDisc_N()->isChanging(o)) w->flags |= kDiscEnd;
        // A held disc ends when its owner stops charging; a throw then makes a new one.
        if (w->arg.kind == kDiscHeld && (w->flags & kDiscIsHeld) && !n->isChargingKiBlast(o))
            w->flags |= kDiscEnd | kDiscDropped;
    }
    if (!stopped) {
        if (w->flags & kDiscIsHeld) {
            Held(w);
            // A self-thrown disc that is fully grown swaps held for flying here, before the flight
            // test below, so it leaves the hand in this same update.
            if ((w->flags & (kDiscGrown | kDiscThrowsItself)) == (kDiscGrown | kDiscThrowsItself))
                w->flags = (w->flags & ~(kDiscIsHeld | kDiscFlying)) | kDiscFlying;
        }
        if (w->flags & kDiscFlying) Fly(w);
        // Tested after Held and Fly, which set the size and alpha it depends on.
        if (w->grown > kZero && w->color.w > kZero) w->flags |= kDiscVisible;
        else w->flags &= ~kDiscVisible;
        if (HandKind(w)) w->rotY = EftMath_WrapAngle(-(w->rotY + w->spin));
        else w->rotX = EftMath_WrapAngle(w->rotX + w->spin);
        Model(w);
        // A stopped disc lives on until its fade has made it invisible.
        if ((w->flags & kDiscStop) && !(w->flags & kDiscVisible)) w->flags |= kDiscEnd;
        if (SetDisc(w)) {
            SpawnParts(task, 0);
            EftEmit_UpdateTrailWidth(w->arg.set, Addr(&w->emit));
        }
        // A disc that is fading after a stop, or ending in this update, no longer hits.
        if ((w->flags & (kDiscFlying | kDiscStop | kDiscEnd)) == kDiscFlying) AddHit(task);
        if (w->flags & kDiscEnd) {
            w->flags &= ~kDiscAlive;
            BtlTask_SetDead(task);
        }
        // Counts held and flying updates alike, while age counts flight only. Neither moves while
        // effects are stopped.
        w->timer = w->timer + kOne;
    }
    // Outside the stopped test, because Draw still shows the disc while time stands still and its
    // texture must stay available.
    if (!(w->flags & kDiscEnd)) StepTex(w);
}

void EftDisc_PostUpdate(BtlTask *task) {
    EftDisc *w = Work(task);
    if (EftDisc_N()->isEffectStopped(w->arg.objId, SetDisc(w) ? 1 : 0)) return;
    // Only marks the disc; the next running Update kills the task, and Draw skips it meanwhile.
    if (task->tag & 0x3F) w->flags |= kDiscEnd;  // a hit pass saw contact
    if (!SetDisc(w)) return;
    EftEmit_UpdateAlive(w->arg.set, Addr(&w->emit));
    if (task->result & kShotResultPlaced) SpawnParts(task, 1);
}

void EftDisc_Draw(BtlTask *task) {
    EftDisc *w = Work(task);
    if (w->flags & kDiscEnd) return;
    EftMesh_SetLayer(&w->model, 1);
    auto byte = [](f32 v) { return static_cast<int>(v.toUint() & 0xFF); };
    EftMesh_SetColor(&w->model, byte(w->color.x), byte(w->color.y), byte(w->color.z), byte(w->color.w));
    if (w->flags & kDiscVisible) EftMesh_Draw(&w->model);
}

// The clearing comes last, since the set flag, kind and owner are still needed for the two
// releases before it.
void EftDisc_Term(BtlTask *task) {
    EftDisc *w = Work(task);
    if (SetDisc(w)) EftEmit_TermState(Addr(&w->emit));
    // Its own node leaves the list: discs of one owner may end in any order.
    if (w->arg.kind == kDiscHeld || w->arg.kind == kDiscSelfThrow) EftDisc_UnlinkOwn(task, w->arg.objId);
    memset(static_cast<void *>(w), 0, sizeof *w);
}

void EftDisc_Reset(BtlTask *task, u32) {
    EftDisc *w = Work(task);
    if (SetDisc(w)) EftEmit_KillAll(w->arg.set, Addr(&w->emit));
    w->flags |= kDiscEnd;
    BtlTask_SetDead(task);
}

// ---- Homing ------------------------------------------------------------------------------------------

void EftDisc_Home(Vec4 *out, const Vec4 *pos, const Vec4 *dir, int owner, f32 speed, f32 turn, f32 bank) {
    // Copied before anything is written, because Fly passes the same vector as input and output.
    const Vec4 n = Unit(*dir);
    if (!EftDisc_N()->isLockedOn(owner) || speed <= kZero) {  // no speed: no frames to reach it
        *out = n;
        return;
    }
    const int opp = EftDisc_N()->opponent(owner);
    Vec4 target, move;
    EftDisc_N()->nodePos(opp, kBodyNode, &target);
    const f32 f = Vec3_Dist(&target, pos) / speed;
    EftDisc_N()->frameMove(opp, &move);
    // Leads the target by half the flight time, which is capped at 15 frames. At distance 60 and
    // speed 3 the flight takes 20 frames, so the lead is 7.5 frames of the opponent's movement.
    target = Add(target, Scale(move, (f < kLeadFrames ? f : kLeadFrames) * kHalfF));
    const Vec4 t = Unit(Sub(target, *pos));
    const f32 c = Vec3_Dot(&t, &n);
    // Once the aim point is level with the disc or behind it, the disc flies straight on instead
    // of turning back.
    if (c <= kZero) {
        *out = n;
        return;
    }
    f32 a = Port_acosf(c < kOne ? c : kOne);
    // Spreads the turn over half the remaining flight: 0.4 radians with 20 frames to go becomes
    // 0.04 a frame. Within two frames the whole angle is allowed, up to the turn limit.
    if (f > kTwo) a = a / (f * kHalfF);
    if (turn < a) a = turn;
    if (a <= kZero) {  // already on target: no axis to turn about
        *out = n;
        return;
    }
    Vec4 axis;
    Vec3_Cross(&axis, &n, &t);
    axis = Unit(axis);
    // The more the needed turn is about the x axis, the more of it is held back. With k at 0.25 a
    // step of 0.04 shrinks to 0.03; at 1 or more the direction stays unchanged.
    const f32 k = Port_fabsf(bank * (n.y * t.z - n.z * t.y));
    Vec4 r;
    EftMath_RotateAboutAxis(&r, &n, &axis, a * (k > kOne ? kZero : kOne - k));
    *out = Unit(r);
}
