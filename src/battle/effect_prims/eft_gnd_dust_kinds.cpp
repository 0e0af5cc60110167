// Ground dust kinds (see battle/effect_prims/eft_gnd_dust.h): puff, slide, dash, burst, landing and
// impact, their presets and the entry points the fighters, hit records, shots and stage debris call.
#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/fighter/btl_capi.h"
#include "eft_gnd_dust_local.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/core/pending.h"
#include "port/core/platform_random.h"
#include "vu0/vec.h"

// Six kinds of ground dust run as battle tasks. An entry point fills an EftGndDustArg,
// EftGndDust_Create copies it into one static record and adds a task of the kind's class, and that
// kind's Init reads the record and makes pieces from a pool's free list. Update advances the
// pieces unless time is stopped, Draw hands the emitter a drawing callback that suits the kind,
// and Term releases the pieces. Slide and dash keep a lasting emitter per object in a slot and are
// switched by flags, while the other four end themselves once no pieces remain.
#define DUST_CLASS(K)                                                                                \
    const BtlTaskCls gEftGndDust##K##Class =                                                         \
        BtlTaskCls_Make(EftGndDust##K##_Update, EftGndDust##K##_Init, EftGndDust##K##_Term, nullptr, \
                        EftGndDust##K##_Reset, EftGndDust##K##_Draw);
DUST_CLASS(Puff)
DUST_CLASS(Slide)
DUST_CLASS(Dash)
DUST_CLASS(Burst)
DUST_CLASS(Land)
DUST_CLASS(Impact)
#undef DUST_CLASS

namespace {
using namespace eft_gnd_dust;

// The constants are written as bit patterns because many sit one step below the nearest float to
// the decimal: 0.1f would be 0x3DCCCCCD, not 0x3DCCCCCC. Replacing them with decimal literals
// changes the results slightly.
constexpr f32 kGrowTenth = F32(0x3DCCCCCC);          // 0.099999994 a frame
constexpr f32 kSpinTenth = F32(0x3DCCCCCC);          // spin is kept in tenths of a degree
constexpr f32 kDashGrow = F32(0x3D4CCCCC);           // 0.049999997
constexpr f32 kImpactGrow = F32(0x3D4CCCCC);         // 0.049999997
constexpr f32 kDashSpeedRand = F32(0x3C23D70A);      // 0.01
constexpr f32 kBodyLift = F32(0x3C23D70A);           // 0.01
constexpr f32 kLiftRange = F32(0x3C23D70A);          // 0.01
constexpr f32 kDashLift = F32(0x3BA3D70A);           // 0.005
constexpr f32 kImpactLift = F32(0x3BA3D70A);         // 0.005
constexpr f32 kSpeed11 = F32(0x3F8CCCCC);            // 1.0999999
constexpr f32 kScaleMax = F32(0x40133333);           // 2.3
constexpr f32 kScaleMin = F32(0x3F4CCCCC);           // 0.79999995
constexpr f32 kPieceDrag = F32(0x3F4CCCCC);          // 0.79999995
constexpr f32 kUnitSpan = F32(0x40000000);           // 2: a fraction to -1..1
constexpr f32 kRingOut = F32(0x40000000);            // 2 units out from the centre
constexpr f32 kRingDrop = F32(0x40400000);           // 3 units up
constexpr f32 kImpactDrop = F32(0x40400000);         // up to 3 units up
constexpr f32 kChipSideMin = F32(0x40800000);        // 4
constexpr f32 kChipSideRange = F32(0x40A00000);      // 5
constexpr f32 kChipDrop = F32(0x40E00000);           // 7 units lower
constexpr f32 kChipGrow = F32(0x3E4CCCCC);           // 0.19999999
constexpr f32 kBodyStepPerHeight = F32(0x3E800000);  // 0.25
constexpr f32 kBodyStepMin = F32(0x40C00000);        // 6
constexpr f32 kBodySizeJitter = F32(0x3FC00000);     // 1.5
constexpr f32 kBodySpeed = F32(0x3FC00000);          // 1.5
constexpr f32 kBodyLifeBase = F32(0x3F333333);       // 0.7 s
constexpr f32 kStandWidth = F32(0x40A00000);         // 5
constexpr f32 kStandHeight = F32(0x40C00000);        // 6
constexpr f32 kLandDamping = F32(0x3F333333);        // 0.7
constexpr f32 kPieceSpin = F32(0x3E999999);          // 0.29999998 degrees a frame
constexpr f32 kImpactSpeed = F32(0x3E999999);        // 0.29999998
constexpr f32 kLandLeanMin = F32(0x3F199999);        // 0.59999996
constexpr f32 kLandLeanRange = F32(0x3E4CCCCC);      // 0.19999999
constexpr f32 kThirdTurn = F32(0x40060A91);          // 2.094395
constexpr f32 kEighthTurn = F32(0x3F490FDA);         // 0.7853981
constexpr f32 kRingSpeed = F32(0x40F99999);          // 7.7999997
constexpr f32 kRingLift = F32(0x3D8F5C28);           // 0.06999999
constexpr f32 kCentreLift = F32(0x3CF5C28F);         // 0.03
// Both limits are squared distances, so DrawLandFn needs no square root. kFadeSpan must stay their
// difference, 22500 - 6400 = 16100, or the fade jumps at its far edge.
constexpr f32 kNearSq = F32(0x45C80000);             // 6400: 80 units
constexpr f32 kFarSq = F32(0x46AFC800);              // 22500: 150 units
constexpr f32 kFadeSpan = F32(0x467B8000);           // 16100
constexpr int kTexMain = 0, kTexFar = 2;
constexpr int kSlideEvery = 5, kDashEvery = 6;
constexpr int kPuffPieces = 4;
constexpr int kNoNode = -1;

// The body-dust rows: a piece at the node, or pieces along node..end.
struct EftGroundSeg {
    // skipShort matters only for rows with an end: when the segment is no longer than one step, 1
    // drops it and 0 leaves a single piece at node.
    s8 node, end, skipShort;
};
// Pieces along a segment start at node and stop short of end. Nodes 21 and 35, where two of the
// segments end, therefore get their piece from rows of their own.
constexpr EftGroundSeg kSegs[] = {{3, kNoNode, 0}, {11, 8, 0},  {15, 12, 0}, {21, kNoNode, 0}, {35, kNoNode, 0},
                                  {18, 21, 1},     {32, 35, 1}, {8, 18, 1},  {12, 32, 1},      {48, kNoNode, 0}};
constexpr int kBodyCentreNode = 3;

// EftGndDust_Create indexes this with the EftGndDustKind value, so the order here must follow that
// enum.
const BtlTaskCls *const kClasses[kEftGndDustKinds] = {&gEftGndDustPuffClass, &gEftGndDustSlideClass,
                                                      &gEftGndDustDashClass, &gEftGndDustBurstClass,
                                                      &gEftGndDustLandClass, &gEftGndDustImpactClass};

void (*sImpactHook)(int, const EftVec *, f32);

void SetXyz1(Vec4 *v, f32 x, f32 y, f32 z) { Vec4_Set(v, x, y, z, kOne); }
// Up is negative y here. Code that raises a piece subtracts from y and code that lowers it adds.
void Up(Vec4 *v) { SetXyz1(v, kZero, -kOne, kZero); }

bool TimeStopped() { return EftGndDust_Neighbours()->timeStopped() != 0; }

// The emitter follows its owner: position, and the direction opposite to its facing.
void Refresh(EftGndDustEmit *e) {
    const EftGndDustNeighbours *n = EftGndDust_Neighbours();
    n->charPos(e->arg.chr, &e->pos);
    Vec4 d;
    n->charDir(e->arg.chr, &d);
    Vec4_Scale(&d, &d, -kOne);
    Vec3_Normalize(&e->dir, &d);
    e->dir.w = kOne;
}

// Slide and dash apply this on each running update, so a scale of 3 becomes 2.3 and 0.5 becomes
// about 0.8. The piece made in their Init still uses the unlimited scale from the preset.
f32 LimitedScale(int chr) {
    f32 s = EftGndDust_Neighbours()->charScale(chr);
    if (s > kScaleMax) s = kScaleMax;
    if (s < kScaleMin) s = kScaleMin;
    return s;
}

// The emitter copies its record and takes its pool's free list; a pool outside 0..1 gets none,
// so the emitter makes no pieces.
EftGndDustEmit *Start(BtlTask *t, u32 argAddr) {
    EftGndDustEmit *e = Emit(t);
    // Clears flags, tick and the last movement as well, so this has to come before the argument
    // copy and the list setup, and kDustEmitting must be set only after Init has run.
    memset(e, 0, sizeof(*e));
    e->arg = *Port_Ptr<EftGndDustArg>(argAddr);
    List_Init(&e->parts);
    List *free = EftGndDust_GetFreeList(e->arg.pool);
    e->free = free ? Port_Addr(free) : 0;
    return e;
}

bool HasParts(const EftGndDustEmit *e) { return List_GetHead(&e->parts) != nullptr; }

// The self-ending kinds end on the first frame without pieces.
bool EndWhenEmpty(BtlTask *t, EftGndDustEmit *e) {
    // This also ends an emitter whose Init obtained no pieces at all, because its first update
    // already finds the list empty. Callers return at once on true and leave the texture alone.
    if (HasParts(e)) return false;
    BtlTask_SetDead(t);
    return true;
}

EftGndDustArg Preset(int objId, f32 bright) {
    // Value-initialised, so a field that neither the preset nor the entry point sets has a defined
    // value when the record is copied.
    EftGndDustArg a{};
    SetXyz1(&a.pos, kZero, kZero, kZero);
    Up(&a.dir);
    SetXyz1(&a.accel, kZero, kZero, kZero);
    a.chr = static_cast<s8>(objId);
    a.bright = bright;
    return a;
}

// ---- drawing calls ----
void DrawSpriteFn(const EftGndDustEmit *e, const EftGndDustPart *p, const Vec4 *pos, const Vec4 *c, f32 w, f32 h) {
    EftGfx_DrawSprite(pos, c, w, h, kZero, kZero, kOne, kOne, p->angle, e->arg.blend, 0, e->tex);
}
void DrawPieceFn(const EftGndDustEmit *e, const EftGndDustPart *p, const Vec4 *pos, const Vec4 *c, f32 w, f32 h) {
    const int along = p->flags & kDustQuad;
    // Pieces flagged kDustQuad draw with texFar and the rest with tex, so a kind using this
    // callback has to set both in its Update.
    EftGndDust_DrawPiece(pos, c, &p->dir, e->arg.blend, along ? e->texFar : e->tex, along, w, h, p->angle);
}
void DrawFlatFn(const EftGndDustEmit *e, const EftGndDustPart *p, const Vec4 *pos, const Vec4 *c, f32 w, f32 h) {
    // A zero direction is passed in place of the piece's own, and tex is used whatever the flags
    // say. Burst and impact draw this way and so never set texFar.
    Vec4 zero;
    Vec4_SetZero(&zero);
    EftGndDust_DrawPiece(pos, c, &zero, e->arg.blend, e->tex, p->flags & kDustQuad, w, h, p->angle);
}
void DrawLandFn(const EftGndDustEmit *e, const EftGndDustPart *p, const Vec4 *pos, const Vec4 *c, f32 w, f32 h) {
    const int along = p->flags & kDustQuad;
    Vec4 col = *c;
    if (along) {
        // The standing pieces fade in between 80 and 150 units from the camera.
        f32 k = kOne;
        // Without a view k stays 1 and the piece is drawn at full strength.
        if (View *v = EftGfx_Neighbours()->view()) {
            const Vec4 eye = EftGfx_EyeOf(v);
            Vec4 d;
            Vec3_Sub(&d, pos, &eye);
            const f32 f = Vec3_LengthSq(&d);
            // The fade is linear in squared distance, not in distance. At 100 units f is 10000, so
            // k = (10000 - 6400) / 16100, about 0.22; at 80 units or nearer the piece is
            // invisible.
            k = f < kNearSq ? kZero : f > kFarSq ? kOne : (f - kNearSq) / kFadeSpan;
        }
        col.w = col.w * k;
    }
    EftGndDust_DrawPiece(pos, &col, &p->dir, e->arg.blend, along ? e->texFar : e->tex, along, w, h, p->angle);
}

u64 Tex(int n) {
    EftGndDustWork *m = EftGndDust_GetMgr();
    return m ? EftGndDust_GetTex(&m->tex, n) : 0;
}

// The slide's and dash's detach test: a movement reversed since the last frame.
bool Reversed(EftGndDustEmit *e, Vec4 *m) {
    Vec4 raw;
    BtlCharApi_GetFrameMove(e->arg.chr, &raw);
    Vec3_Normalize(m, &raw);
    // The sign of the dot product decides: opposite moves give -1 and count as reversed, a
    // right-angle turn gives 0 and does not. e->move is zero after Init, so the first update
    // cannot report a reversal. The caller must store m in e->move afterwards, or the next test
    // compares against an old frame.
    return Vec3_Dot(&e->move, m) < kZero;
}
}  // namespace

void EftGndDust_SetImpactHookForTest(void (*hook)(int, const EftVec *, f32)) { sImpactHook = hook; }

BtlTask *EftGndDust_SlideOf(int objId) {
    GAddr *s = SlideSlot(objId);
    return s && *s ? Port_Ptr<BtlTask>(*s) : nullptr;
}
BtlTask *EftGndDust_DashOf(int objId) {
    GAddr *s = DashSlot(objId);
    return s && *s ? Port_Ptr<BtlTask>(*s) : nullptr;
}

BtlTask *EftGndDust_Create(const EftGndDustArg *arg, s32 kind) {
    BtlTaskList *list = EftGndDust_GetList();
    // The unsigned cast lets one comparison reject negative kinds too: -1 becomes 4294967295, far
    // above the last kind.
    if (!list || !arg || static_cast<u32>(kind) >= static_cast<u32>(kEftGndDustKinds)) return nullptr;
    // Task arguments are game addresses: the copy lives in the program image until the init copies it.
    static EftGndDustArg copy;
    // There is one copy for all kinds, and the next call overwrites it, so a task's Init must have
    // read it before then. Inits that edit their argument change this copy and not the caller's
    // record.
    copy = *arg;
    return BtlTaskList_AddTail(list, kClasses[kind], Port_Addr(&copy));
}

// ---- entry points -------------------------------------------------------------------------------------

void EftGndDust_SpawnDebris(const Vec4 *pos, f32 scale, f32, f32 bright) {
    Pending_Note(__func__);
    // The shared template is edited in place, so these three values stay in it after the call,
    // while the rest of the puff's settings come from whatever it already holds. The unnamed third
    // argument is ignored.
    EftGndDustArg *t = EftGndDust_GetTemplate();
    if (!t || !pos) return;
    t->pos = *pos;
    t->scale = scale;
    t->bright = bright;
    EftGndDust_Create(t, static_cast<s32>(EftGndDustKind::Puff));
}

namespace {
// Slide and dash: the object's emitter, made on the first request.
EftGndDustEmit *SlotEmitter(GAddr *slot, EftGndDustKind kind, const EftGndDustArg &preset) {
    if (!slot) return nullptr;
    // The preset counts only when the emitter is made. While the slot is filled, later requests
    // get the existing emitter and their brightness, colours and sizes are not applied. If
    // creation fails the slot stays 0 and the next request tries again.
    if (!*slot) {
        BtlTask *t = EftGndDust_Create(&preset, static_cast<s32>(kind));
        *slot = t ? Port_Addr(t) : 0;
    }
    return *slot ? Emit(Port_Ptr<BtlTask>(*slot)) : nullptr;
}
}  // namespace

// Any call makes the emitter if the object has none, even one with stop 1 or a value other than 0
// and 1; such other values change no flags.
void EftGndDust_SetSlide(int objId, int stop, f32 bright) {
    Pending_Note(__func__, 2, objId, stop);
    if (!EftGndDust_GetMgr()) return;
    EftGndDustArg a = Preset(objId, bright);
    EftGndDust_GetLightColors(a.colA, a.colB);
    a.pool = 1;
    a.size = 50;
    a.life = 15;
    a.fade = 10;
    a.grow = kGrowTenth;
    a.speed = kSpeed11;
    a.drag = kOne;
    a.scale = EftGndDust_Neighbours()->charScale(objId);
    EftGndDustEmit *e = SlotEmitter(SlideSlot(objId), EftGndDustKind::Slide, a);
    if (!e) return;
    // Emitting and stop-asked exclude each other: each request clears both bits before setting its
    // own. Starting again thus cancels a pending stop, and a stop is left for
    // EftGndDustSlide_Update to turn into a detach.
    if (stop == 0) e->flags = (e->flags & ~(kDustEmitting | kDustStopAsked)) | kDustEmitting;
    else if (stop == 1) e->flags = (e->flags & ~(kDustEmitting | kDustStopAsked)) | kDustStopAsked;
}

void EftGndDust_SetDash(int objId, int stop, f32 bright) {
    Pending_Note(__func__, 2, objId, stop);
    if (!EftGndDust_GetMgr()) return;
    EftGndDustArg a = Preset(objId, bright);
    Up(&a.accel);
    EftGndDust_GetLightColors(a.colA, a.colB);
    a.pool = 1;
    a.size = 100;
    a.life = 25;
    a.fade = 10;
    a.spin = 2;
    a.grow = kDashGrow;
    a.speed = kSpeed11;
    a.speedRand = kDashSpeedRand;
    a.drag = kOne;
    a.gravity = kDashLift;
    a.scale = EftGndDust_Neighbours()->charScale(objId);
    EftGndDustEmit *e = SlotEmitter(DashSlot(objId), EftGndDustKind::Dash, a);
    if (!e) return;
    // Unlike the slide, a stop here only ends the making of new pieces. The dash's update asks for
    // a detach only when the movement reverses.
    if (stop == 0) e->flags |= kDustEmitting;
    else if (stop == 1) e->flags &= ~kDustEmitting;
}

void EftGndDust_SpawnBurst(int objId, f32 scale, f32 bright) {
    Pending_Note(__func__, 1, objId);
    if (!EftGndDust_GetMgr()) return;
    EftGndDustArg a = Preset(objId, bright);
    Up(&a.accel);
    EftGndDust_GetLightColors(a.colA, a.colB);
    a.pool = 1;
    a.size = 20;
    a.life = 15;
    a.fade = 10;
    a.spin = 2;
    f32 cs = EftGndDust_Neighbours()->charScale(objId);
    // Large characters do not enlarge the burst, but small ones shrink it: with scale 2, a
    // character scale of 1.4 gives 2 and one of 0.6 gives 1.2.
    if (cs > kOne) cs = kOne;
    a.scale = scale * cs;
    EftGndDust_Create(&a, static_cast<s32>(EftGndDustKind::Burst));
}

// The normal is ignored and the direction stays the preset's up. Size, life, colours and the other
// settings are left out here because EftGndDustLand_Init fills them in.
void EftGndDust_SpawnLandingScaled(int objId, const Vec4 *pos, const Vec4 *, f32 bright, f32 scale) {
    if (!EftGndDust_GetMgr() || !pos) return;
    EftGndDustArg a = Preset(objId, bright);
    a.pos = *pos;
    a.pos.w = kOne;
    a.scale = scale;
    EftGndDust_Create(&a, static_cast<s32>(EftGndDustKind::Landing));
}

void EftGndDust_SpawnLanding(int objId, const Vec4 *pos, const Vec4 *normal, f32 bright) {
    Pending_Note(__func__, 1, objId);
    EftGndDust_SpawnLandingScaled(objId, pos, normal, bright, kOne);
}

void EftGndDust_SpawnImpact(int objId, const EftVec *pos, f32 bright) {
    // The hook replaces the whole spawn and runs before the checks below, so it is called without
    // a manager and can receive a null pos.
    if (sImpactHook) {
        sImpactHook(objId, pos, bright);
        return;
    }
    if (!EftGndDust_GetMgr() || !pos) return;
    EftGndDustArg a = Preset(objId, bright);
    a.pos = *pos;
    a.pos.w = kOne;
    EftGndDust_Create(&a, static_cast<s32>(EftGndDustKind::Impact));
}

void EftGndDust_Stub(int objId, f32) { Pending_Note(__func__, 1, objId); }

// ---- puff ------------------------------------------------------------------------------------------------

void EftGndDustPuff_Init(BtlTask *t, u32 argAddr) {
    EftGndDustEmit *e = Start(t, argAddr);
    EftGndDustWork *m = EftGndDust_GetMgr();
    const EftGndDustArg &a = e->arg;
    // Without a manager no pieces are made, and when the pool runs dry the puff goes on with
    // however many it got.
    for (int i = 0; i < kPuffPieces && m; i++) {
        EftGndDustPart *p = EftGndDust_AllocPart(&e->parts, Port_Ptr<List>(e->free));
        if (!p) break;
        Vec4_Set(&p->color, kColourFull, kColourFull, kColourFull, kColourFull);
        Vec4_Set(&p->base, kZero, kZero, kZero, kOne);
        Vec4_Set(&p->size, kOne, kOne, kOne, kOne);
        Vec4_Set(&p->grow, a.grow, a.grow, kOne, kOne);
        p->accel = a.accel;
        // speedRand serves twice: as a fixed addition to the acceleration here and as the random
        // range of the starting speed below. With gravity 0.01, scale 2 and speedRand 0.005 the
        // factor is 0.025.
        Vec3_Scale(&p->accel, &a.accel, a.gravity * a.scale + a.speedRand);
        memcpy(p->colA, a.colA, 4);
        memcpy(p->colB, a.colB, 4);
        Vec4 d;
        // The draws go into locals because C++ does not fix the order in which arguments are
        // evaluated, and the order decides which axis gets which number. Each fraction maps to
        // -1..1, so 0.75 gives 0.5.
        const f32 rx = kUnitSpan * R() - kOne;
        const f32 ry = kUnitSpan * R() - kOne;
        const f32 rz = kUnitSpan * R() - kOne;
        SetXyz1(&d, rx, ry, rz);
        Vec3_Normalize(&p->dir, &d);
        p->dir.w = kOne;
        const f32 lo = a.scale * f32::fromInt(a.rMin), hi = a.scale * f32::fromInt(a.rMax);
        // Each axis draws its own distance, so pieces scatter around the line along dir instead of
        // lying on it. With rMin 2, rMax 6 and scale 0.5 the range is 1 to 3, and a draw of 0.5
        // moves that axis by 2 * dir[k].
        for (int k = 0; k < 3; k++) p->pos[k] = a.pos[k] + p->dir[k] * (lo + (hi - lo) * R());
        p->pos.w = kOne;
        p->speed = a.speed + a.speedRand * R();
        p->drag = a.drag;
        p->life = p->lifeMax = a.life;
        p->fade = p->fadeLen = a.fade;
        p->alpha = p->growDamp = kOne;
        p->angle = kZero;
        p->scale = a.size;
        p->spin = f32::fromInt(a.spin) * kSpinTenth;
        if (R() > kHalf) p->spin = -p->spin;
        p->vel.w = kOne;
        Vec3_Scale(&p->vel, &p->dir, p->speed);
        p->flags = kDustLive;
        m->count++;
    }
}

void EftGndDustPuff_Update(BtlTask *t) {
    EftGndDustEmit *e = Emit(t);
    if (!TimeStopped()) EftGndDust_UpdateParts(e);
    if (EndWhenEmpty(t, e)) return;
    // Fetched again on each update, even while time is stopped, since Draw only reads what is
    // stored in the emitter.
    e->tex = Tex(e->arg.tex);
}

void EftGndDustPuff_Term(BtlTask *t) { EftGndDust_ReleaseParts(Emit(t)); }
void EftGndDustPuff_Reset(BtlTask *t, u32) { BtlTask_SetDead(t); }
void EftGndDustPuff_Draw(BtlTask *t) { EftGndDust_DrawEmitter(Emit(t), DrawSpriteFn); }

// ---- chips and body dust -----------------------------------------------------------------------------------

void EftGndDust_SpawnChip(EftGndDustEmit *e, const Vec4 *pos, const Vec4 *dir, const u8 colA[4], const u8 colB[4],
                          s32 life, s32 fade) {
    Vec4 d;
    Vec3_Normalize(&d, dir);
    d.w = kOne;
    // Flattened after normalising, so a sloping direction gives a shorter sideways offset: (0.6,
    // 0.8, 0) becomes (0.6, 0, 0), and the 4 to 9 units below shrink to 2.4 to 5.4.
    d.y = kZero;
    Vec4 p;
    Vec4_Scale(&p, &d, PortR() * kChipSideRange + kChipSideMin);
    Vec4_Add(&p, pos, &p);
    p.y = p.y + kChipDrop;
    Vec4 up, q;
    Up(&up);
    // Halfway between up and the flattened direction: for (1, 0, 0) this is (0.5, -0.5, 0), a lean
    // of 45 degrees.
    Vec3_Lerp(&q, &up, &d, kHalf);
    EftGndDust_SpawnPieceEx(e, &p, &q, colA, colB, kScaleMin, kOne, kZero, kChipGrow, kZero, kOne, kZero, kZero, life,
                            fade, 10, kOne, kZero, kDustFollowPos | kDustQuad);
}

// Works through the caller's record: position, direction, life, speed and more are overwritten for
// each piece, and the last piece's values remain in it. The burst passes its own e->arg, so the
// life, fade and spin set by EftGndDust_SpawnBurst do not reach the pieces.
void EftGndDust_SpawnBodyDust(EftGndDustEmit *e, EftGndDustArg *a, f32 s) {
    const int chr = a->chr;
    // Piece spacing follows the character's height: 40 units give a step of 10, while 20 would
    // give 5 and is raised to 6. The step also sets the piece size below.
    f32 step = BtlCharApi_GetHeight(chr) * kBodyStepPerHeight;
    if (step < kBodyStepMin) step = kBodyStepMin;
    Vec4 centre;
    BtlCharApi_GetNodePos(chr, kBodyCentreNode, &centre);
    for (const EftGroundSeg &row : kSegs) {
        Vec4 start, stepVec;
        BtlCharApi_GetNodePos(chr, row.node, &start);
        Vec4_SetZero(&stepVec);
        int n = 1;
        if (row.end != kNoNode) {
            Vec4 end, delta;
            BtlCharApi_GetNodePos(chr, row.end, &end);
            Vec3_Sub(&delta, &end, &start);
            const f32 len = Vec3_Length(&delta);
            if (step < len) {
                // The length is split into equal parts no longer than a step. Length 25 with step
                // 10 gives 3.5, cut to 3, so pieces lie at 0, 8.33 and 16.67 and none at the end
                // node.
                n = (len / step + kOne).toInt();
                // A length that is not a number gives no count: no pieces.
                if (n < 0) n = 0;
                Vec3_Scale(&stepVec, &delta, kOne / f32::fromInt(n > 0 ? n : 1));
            } else {
                n = row.skipShort == 1 ? 0 : 1;
            }
        }
        for (int j = 0; j < n; j++) {
            // The result is dropped, but the draw still advances the generator. Removing it would
            // shift the numbers that later callers of Port_Rand receive.
            Port_Rand();
            const f32 r1 = PortR();
            Port_Rand();
            const f32 r2 = PortR();
            Port_Rand();
            const f32 rr = PortR();
            const f32 size = s * (step + r1 * kBodySizeJitter);
            Vec3_ScaleAdd(&a->pos, &stepVec, &start, f32::fromInt(j));
            a->pos.w = kOne;
            Vec4 d;
            Vec3_Sub(&d, &a->pos, &centre);
            Vec3_Normalize(&a->dir, &d);
            a->dir.w = kOne;
            SetXyz1(&a->accel, kZero, -kOne, kZero);
            // The lifetime is 0.7 to 1.2 seconds turned into effect steps; a draw of 0.5 gives
            // 0.95 seconds.
            a->life = static_cast<s16>(((r2 * kHalf + kBodyLifeBase) * kEftStepsPerSec).toInt());
            a->fade = 5;
            a->spin = 0;
            a->grow = kGrowTenth;
            a->speed = kBodySpeed;
            a->speedRand = kZero;
            a->drag = kPieceDrag;
            a->gravity = kBodyLift;
            EftGndDust_SpawnPiece(e, a, 0, size, rr * kMathfTwoPi);
        }
    }
}

// ---- slide --------------------------------------------------------------------------------------------------

void EftGndDustSlide_Init(BtlTask *t, u32 argAddr) {
    EftGndDustEmit *e = Start(t, argAddr);
    EftGndDust_SpawnPiece(e, &e->arg, kDustFollowPos | kDustFollowDir, kOne, kZero);
    Refresh(e);
}

void EftGndDustSlide_Update(BtlTask *t) {
    EftGndDustEmit *e = Emit(t);
    if (!TimeStopped()) {
        Refresh(e);
        e->arg.scale = LimitedScale(e->arg.chr);
        if (e->flags & kDustEmitting) {
            e->tick++;
            // The tick advances only while emitting and is not reset by a stop, so a resumed slide
            // carries on its count of five.
            if (e->tick % kSlideEvery == 0) {
                EftGndDust_SpawnPiece(e, &e->arg, kDustFollowPos | kDustFollowDir, kOne, kZero);
                // arg.pos is the preset's origin and not the emitter's position, which goes with
                // the kDustFollowPos flag the chip is given.
                EftGndDust_SpawnChip(e, &e->arg.pos, &e->dir, e->arg.colA, e->arg.colB, 5, 10);
            }
        }
        Vec4 m;
        // Reversed has to stay the first operand. It also fills m, which is stored below, and
        // short-circuiting would leave m unset if the flag were tested first.
        if (Reversed(e, &m) || (e->flags & kDustStopAsked)) {
            // The stop request is not cleared here, so the detach is repeated on each running
            // update until EftGndDust_SetSlide starts the slide again.
            e->flags |= kDustDetachNow;
            e->partFlags = kDustFollowPos;
        } else {
            e->flags &= ~(kDustStopAsked | kDustDetachNow);
        }
        e->move = m;
        EftGndDust_UpdateParts(e);
    }
    // An empty slide does not end: the emitter waits in its slot for the next request and merely
    // skips the texture lookups.
    if (HasParts(e)) {
        e->tex = Tex(kTexMain);
        e->texFar = Tex(kTexFar);
    }
}

void EftGndDustSlide_Term(BtlTask *t) {
    EftGndDust_ReleaseParts(Emit(t));
    // The slot is cleared only if it still names this task, so a late Term cannot drop a newer
    // emitter of the same object. SlotEmitter relies on this to avoid handing out an ended task.
    if (GAddr *s = SlideSlot(Emit(t)->arg.chr); s && *s == Port_Addr(t)) *s = 0;
}
void EftGndDustSlide_Reset(BtlTask *t, u32) { BtlTask_SetDead(t); }
void EftGndDustSlide_Draw(BtlTask *t) { EftGndDust_DrawEmitter(Emit(t), DrawPieceFn); }

// ---- dash ---------------------------------------------------------------------------------------------------

void EftGndDustDash_Init(BtlTask *t, u32 argAddr) {
    EftGndDustEmit *e = Start(t, argAddr);
    // Refresh must come before the first piece, which takes its direction from e->dir. That
    // direction is written into the shared argument copy and not into e->arg, which receives its
    // own on the next emission.
    Refresh(e);
    EftGndDustArg *caller = Port_Ptr<EftGndDustArg>(argAddr);
    caller->dir = e->dir;
    EftGndDust_SpawnPiece(e, caller, kDustFollowPos, kOne, PortR() * kMathfPi);
}

void EftGndDustDash_Update(BtlTask *t) {
    EftGndDustEmit *e = Emit(t);
    if (!TimeStopped()) {
        Refresh(e);
        e->arg.scale = LimitedScale(e->arg.chr);
        if (e->flags & kDustEmitting) {
            e->tick++;
            if (e->tick % kDashEvery == 0) {
                // Dash pieces do not carry kDustFollowDir as the slide's do, so the current
                // direction is put into the argument before each one is made.
                e->arg.dir = e->dir;
                EftGndDust_SpawnPiece(e, &e->arg, kDustFollowPos, kOne, PortR() * kMathfPi);
            }
        }
        Vec4 m;
        if (Reversed(e, &m)) {
            e->partFlags = kDustFollowPos;
            e->flags |= kDustDetachNow;
        } else {
            e->flags &= ~kDustDetachNow;
        }
        e->move = m;
        EftGndDust_UpdateParts(e);
    }
    if (HasParts(e)) e->tex = Tex(e->arg.tex);
}

void EftGndDustDash_Term(BtlTask *t) {
    EftGndDust_ReleaseParts(Emit(t));
    if (GAddr *s = DashSlot(Emit(t)->arg.chr); s && *s == Port_Addr(t)) *s = 0;
}
void EftGndDustDash_Reset(BtlTask *t, u32) { BtlTask_SetDead(t); }
void EftGndDustDash_Draw(BtlTask *t) { EftGndDust_DrawEmitter(Emit(t), DrawSpriteFn); }

// ---- burst --------------------------------------------------------------------------------------------------

void EftGndDustBurst_Init(BtlTask *t, u32 argAddr) {
    EftGndDustEmit *e = Start(t, argAddr);
    EftGndDust_SpawnBodyDust(e, &e->arg, kOne);
}

void EftGndDustBurst_Update(BtlTask *t) {
    EftGndDustEmit *e = Emit(t);
    if (!TimeStopped()) {
        Refresh(e);
        EftGndDust_UpdateParts(e);
    }
    if (EndWhenEmpty(t, e)) return;
    e->tex = Tex(e->arg.tex);
}

void EftGndDustBurst_Term(BtlTask *t) { EftGndDust_ReleaseParts(Emit(t)); }
void EftGndDustBurst_Reset(BtlTask *t, u32) { BtlTask_SetDead(t); }
void EftGndDustBurst_Draw(BtlTask *t) { EftGndDust_DrawEmitter(Emit(t), DrawFlatFn); }

// ---- landing ------------------------------------------------------------------------------------------------

namespace {
void RingDir(Vec4 *v, f32 angle) {
    Vec4 d;
    // The ring lies flat, with sine on x and cosine on z: angle 0 points along +z and a quarter
    // turn along +x.
    SetXyz1(&d, Mathf_SinFast(angle), kZero, Mathf_CosFast(angle));
    Vec3_Normalize(v, &d);
    v->w = kOne;
}
}  // namespace

// Does not go through Start, because it first completes the argument copy and spawns from that.
// Three leaning quads go around the point, then eight pieces in a raised ring and one at the
// centre, twelve in all if the pool can supply them.
void EftGndDustLand_Init(BtlTask *t, u32 argAddr) {
    EftGndDustEmit *e = Emit(t);
    memset(e, 0, sizeof(*e));
    List_Init(&e->parts);
    EftGndDustArg *a = Port_Ptr<EftGndDustArg>(argAddr);
    // The free list is chosen with the pool the caller passed in; the pool number written further
    // down comes too late to affect it.
    List *free = EftGndDust_GetFreeList(a->pool);
    e->free = free ? Port_Addr(free) : 0;
    EftGndDust_GetLightColors(a->colA, a->colB);
    SetXyz1(&a->accel, kZero, -kOne, kZero);
    a->pool = 1;
    a->blend = 0;
    a->tex = kTexFar;
    a->size = 10;
    a->life = 30;
    a->fade = 10;
    a->rMin = a->rMax = 0;
    a->spin = 0;
    a->grow = kGrowTenth;
    a->speed = a->speedRand = kZero;
    a->drag = kOne;
    a->gravity = kZero;
    const f32 a0 = PortR() * kMathfTwoPi;
    for (int i = 0; i < 3; i++) {
        Vec4 v, p, d;
        RingDir(&v, EftMath_WrapAngle(a0 + f32::fromInt(i) * kThirdTurn));
        Vec3_ScaleAdd(&p, &v, &a->pos, kRingOut);
        // Between 0.6 and 0.8 of the way from the landing direction to the outward one, so the
        // quads lean well outward; a draw of 0.5 mixes 0.3 of the first with 0.7 of the second.
        Vec3_Lerp(&d, &a->dir, &v, kLandLeanMin + kLandLeanRange * PortR());
        EftGndDust_SpawnPieceEx(e, &p, &d, a->colA, a->colB, kStandWidth, kStandHeight, kZero, kOne, kZero, kOne, kZero,
                                kZero, 30, 10, 10, kLandDamping, kZero, kDustQuad);
    }
    const f32 b0 = PortR() * kMathfTwoPi;
    // Declared outside the loop because the centre piece reuses the life and fade drawn for the
    // last ring piece.
    s32 life = 30, fade = 10;
    for (int j = 0; j < 8; j++) {
        Vec4 v, p;
        RingDir(&v, EftMath_WrapAngle(b0 + f32::fromInt(j) * kEighthTurn));
        Vec3_ScaleAdd(&p, &v, &a->pos, kRingOut);
        p.y = p.y - kRingDrop;
        // Lives run from 30 to 39 and fades from 10 to 14, so the ring's pieces do not all vanish
        // on the same frame.
        life = 30 + static_cast<s32>(Port_Rand() % 10);
        fade = 10 + static_cast<s32>(Port_Rand() % 5);
        const f32 gravity = a->scale * (kRingLift + kLiftRange * PortR());
        const f32 damping = a->scale * kLandDamping;
        const f32 rot = PortR() * kMathfTwoPi;
        EftGndDust_SpawnPieceEx(e, &p, &v, a->colA, a->colB, kOne, kOne, kZero, kZero, a->scale * kRingSpeed,
                                kPieceDrag, rot, kPieceSpin, life, fade, 350, damping, gravity, 0);
    }
    const f32 gravity = a->scale * (kCentreLift + kLiftRange * PortR());
    const f32 damping = a->scale * kLandDamping;
    const f32 rot = PortR() * kMathfTwoPi;
    // kScaleMin stands where the ring passes kRingSpeed, so at scale 1 the centre piece gets about
    // 0.8 against the ring's 7.8 and hardly travels.
    EftGndDust_SpawnPieceEx(e, &a->pos, &a->dir, a->colA, a->colB, kOne, kOne, kZero, kZero, a->scale * kScaleMin,
                            kPieceDrag, rot, kPieceSpin, life, fade, 350, damping, gravity, 0);
    // Stored last, so the emitter gets the finished settings. Until here e->arg is all zero, and
    // the spawns above must read from a; Update and Draw later need its chr and blend.
    e->arg = *a;
}

void EftGndDustLand_Update(BtlTask *t) {
    EftGndDustEmit *e = Emit(t);
    if (!TimeStopped()) {
        Refresh(e);
        EftGndDust_UpdateParts(e);
    }
    if (EndWhenEmpty(t, e)) return;
    e->tex = Tex(kTexMain);
    e->texFar = Tex(kTexFar);
}

void EftGndDustLand_Term(BtlTask *t) { EftGndDust_ReleaseParts(Emit(t)); }
void EftGndDustLand_Reset(BtlTask *t, u32) { BtlTask_SetDead(t); }
void EftGndDustLand_Draw(BtlTask *t) { EftGndDust_DrawEmitter(Emit(t), DrawLandFn); }

// ---- impact -------------------------------------------------------------------------------------------------

void EftGndDustImpact_Init(BtlTask *t, u32 argAddr) {
    EftGndDustEmit *e = Emit(t);
    memset(e, 0, sizeof(*e));
    List_Init(&e->parts);
    EftGndDustArg *a = Port_Ptr<EftGndDustArg>(argAddr);
    List *free = EftGndDust_GetFreeList(a->pool);
    e->free = free ? Port_Addr(free) : 0;
    EftGndDust_GetLightColors(a->colA, a->colB);
    // Any scale in the argument is replaced by the character's. Only the lower end is limited: 0.5
    // becomes about 0.8, but 3 stays 3.
    a->scale = EftGndDust_Neighbours()->charScale(a->chr);
    if (a->scale < kScaleMin) a->scale = kScaleMin;
    SetXyz1(&a->accel, kZero, -kOne, kZero);
    a->pool = 1;
    a->blend = 0;
    a->tex = kTexFar;
    a->grow = kGrowTenth;
    a->size = 10;
    a->life = 15;
    a->fade = 5;
    a->rMin = a->rMax = 0;
    a->spin = 0;
    a->speed = a->speedRand = kZero;
    a->drag = kOne;
    a->gravity = kZero;
    const f32 a0 = PortR() * kMathfTwoPi;
    // Two pieces a third of a turn apart from a random start, leaving the remaining two thirds of
    // the circle empty.
    const f32 offsets[2] = {kZero, kThirdTurn};
    for (f32 off : offsets) {
        Vec4 v, p;
        RingDir(&v, EftMath_WrapAngle(a0 + off));
        Vec3_ScaleAdd(&p, &v, &a->pos, kRingOut);
        p.y = p.y + PortR() * -kImpactDrop;
        const s32 life = 15 + static_cast<s32>(Port_Rand() % 5);
        const s32 fade = 5 + static_cast<s32>(Port_Rand() % 5);
        const f32 rot = PortR() * kMathfTwoPi;
        // At scale 1 this is 0.005 to 0.01, and it grows in proportion with the character.
        const f32 gravity = a->scale * (PortR() * kImpactLift + kImpactLift);
        const s32 base = 25 + static_cast<s32>(Port_Rand() % 10);
        EftGndDust_SpawnPieceEx(e, &p, &v, a->colA, a->colB, kOne, kOne, kImpactGrow, kImpactGrow,
                                a->scale * kImpactSpeed, kPieceDrag, rot, kPieceSpin, life, fade, base, kOne, gravity,
                                0);
    }
    // As in the landing, the completed argument is saved only after the spawns; Refresh depends on
    // its chr from the first update on.
    e->arg = *a;
}

void EftGndDustImpact_Update(BtlTask *t) {
    EftGndDustEmit *e = Emit(t);
    if (!TimeStopped()) {
        Refresh(e);
        EftGndDust_UpdateParts(e);
    }
    if (EndWhenEmpty(t, e)) return;
    e->tex = Tex(kTexMain);
}

void EftGndDustImpact_Term(BtlTask *t) { EftGndDust_ReleaseParts(Emit(t)); }
void EftGndDustImpact_Reset(BtlTask *t, u32) { BtlTask_SetDead(t); }
void EftGndDustImpact_Draw(BtlTask *t) { EftGndDust_DrawEmitter(Emit(t), DrawFlatFn); }
