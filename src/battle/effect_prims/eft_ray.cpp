// Single rays (see battle/effect_prims/eft_ray.h): the manager and its texture set, the starts,
// the burst's setup and update, and the control operations.
#include <cstddef>
#include <cstring>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_cam.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_prims/eft_ray.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/tag/tag_battle.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "vu0/vu0.h"

const BtlTaskCls gEftRayMgrClass =
    BtlTaskCls_Make(EftRayMgr_Update, EftRayMgr_Init, EftRayMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftRayClass =
    BtlTaskCls_Make(EftRay_Update, EftRay_Init, EftRay_Term, nullptr, EftRay_Reset, EftRay_Draw);

namespace {
constexpr f32 kRandDiv = F32(0x4EFFFFFF);        // 2147483520
constexpr f32 kFrameSecs = F32(0xBD088888);      // -1/30: a frame off the life
constexpr f32 kShrinkPart = F32(0x3F666666);     // mode 0 thins out in 0.9 of the life
constexpr f32 kFullCircle = F32(0x43B40000);     // 360 degrees
constexpr f32 kHalfCircle = F32(0x43340000);     // 180 degrees
constexpr f32 kMinWidth = F32(0x3ECCCCCC);       // 0.39999998
constexpr f32 kLengthSpread = F32(0x41A00000);   // up to 20 longer
constexpr f32 kWidthSpread = F32(0x40A00000);    // world: up to 5 times as wide
constexpr f32 kScreenWidthSpread = F32(0x40800000);  // screen: up to 4 wider
constexpr u32 kAngleSpread = 5;                  // 0..4 extra degrees
constexpr u32 kAlphaSpread = 16;                 // 0..15 less alpha
constexpr u32 kSpinDegrees = 360;
constexpr f32 kGone = F32(0xBF800000);           // modes 2 and 3: life and alpha run out at once

constexpr EftFamilyId kFamily = EftFamilyId::Ray;
constexpr EftFamilyKind kKind = {&gEftRayClass, kEftRayEffects, sizeof(EftRayWork), offsetof(EftRayWork, flags)};

// Battle lifetime: the manager record (battle pool), 0 while no manager exists.
GAddr sMgr;

int CapiClash(int objId) { return BtlCharApi_IsInClashA(objId); }
constexpr EftRayNeighbours kReal = {BtlCharApi_IsInTechnique, BtlCharApi_GetOpponentObjId,
                                    BtlCharApi_GetNodePos,    CapiClash,
                                    EftCam_IsActive,          TagBattle_Active,
                                    BtlScene_GetCommonEntry};
const EftRayNeighbours *sN = &kReal;

EftRayWork *Work(BtlTask *t) { return Port_Ptr<EftRayWork>(t->work); }
f32 R() { return f32::fromUint(Port_Rand()) / kRandDiv; }
f32 Deg(f32 d) { return d * kMathfPi / kHalfCircle; }

void SayCount(u32 count) {
    static bool said;
    if (said) return;
    said = true;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
             "qor: effect: single rays: %u rays asked for, %d drawn\n", count, kEftRayMax);
}

// The family's handle check: the task's own dead bit, not the work flags.
EftRayWork *Live(BtlTask *t) {
    if (!t || !sMgr || !t->cls || !t->work || (t->bits & kBtlTaskDead)) return nullptr;
    if (Port_Ptr<const BtlTaskCls>(t->cls)->update != gEftRayClass.update) return nullptr;
    return Work(t);
}

// The static start-up record a start hands to the task (task arguments are game addresses).
BtlTask *Start(const EftRayArg &a) {
    if (!sMgr) return nullptr;
    static EftRayArg copy;
    copy = a;
    return EftFamily_Create(kFamily, Port_Addr(&copy));
}
}  // namespace

const EftRayNeighbours *EftRay_Neighbours() { return sN; }
void EftRay_SetNeighboursForTest(const EftRayNeighbours *n) { sN = n ? n : &kReal; }

// ---- manager ----------------------------------------------------------------------------------------

EftRayMgr *EftRay_GetMgr() { return sMgr ? Port_Ptr<EftRayMgr>(sMgr) : nullptr; }
BtlTaskList *EftRay_GetList() { return EftFamily_List(kFamily); }

void EftRayMgr_Init(BtlTask *task, u32) {
    const int slot = BtlPool_GetCurrent();
    const GAddr a = BtlPool_Alloc(slot, sizeof(EftRayMgr));
    if (!a) return;
    EftRayMgr *m = Port_Ptr<EftRayMgr>(a);
    memset(m, 0, sizeof(*m));
    m->slot = slot;
    if (GAddr pack = sN->commonEntry(kEftRayTexPack)) EftTexSet_Load32(&m->tex, pack);
    EftTexSet_Keep32(&m->tex, 1, 0);
    BtlTaskList *list = EftFamily_Open(kFamily, task, &kKind);
    m->list = list ? Port_Addr(list) : 0;
    sMgr = a;
}

void EftRayMgr_Term(BtlTask *) {
    EftFamily_Close(kFamily);
    if (!sMgr) return;
    BtlPool_Free(EftRay_GetMgr()->slot, sMgr);
    sMgr = 0;
}

// Texture memory is refilled every frame: the set is placed again while a burst lives.
void EftRayMgr_Update(BtlTask *) {
    EftRayMgr *m = EftRay_GetMgr();
    const BtlTaskList *list = EftRay_GetList();
    if (m && list && list->head) EftTexSet_Keep32(&m->tex, 1, 0);
}

// ---- starts -----------------------------------------------------------------------------------------

BtlTask *EftRay_Create(const EftRayArg *arg) { return arg ? Start(*arg) : nullptr; }

BtlTask *EftRay_CreateByValue(FxLineArg req) {
    EftRayArg a;
    static_assert(sizeof a == sizeof req);
    memcpy(&a, &req, sizeof a);
    return Start(a);
}

BtlTask *EftRay_StartHitAt(int objId, const Vec4 *pos, int delay, int fade, f32 life) {
    EftRayArg a{};
    a.pos = *pos;
    a.color[0] = a.color[1] = a.color[2] = 192;
    a.color[3] = 112;
    a.life = life;
    a.length = F32(0x42700000);  // 60
    a.width = F32(0x3E999999);
    a.inner = F32(0xBF999999);
    a.jitter = F32(0x3E999999);
    a.mode = static_cast<s32>(EftRayMode::Shimmer);
    a.count = 36;
    a.objId = objId;
    a.blend = 1;
    a.space = kEftRaySpaceWorld;
    // Handed over as floats on the console and read back as integers.
    a.delay = f32::fromInt(delay).toInt();
    a.fadeFrames = f32::fromInt(fade).toInt();
    a.autoKill = 1;
    return Start(a);
}

BtlTask *EftRay_StartHit(int objId, f32 x, f32 y, f32 z, f32 w, int delay, int fade, int, f32 life) {
    const Vec4 p{x, y, z, w};
    return EftRay_StartHitAt(objId, &p, delay, fade, life);
}

// ---- the burst --------------------------------------------------------------------------------------

void EftRay_Setup(EftRayWork *w, const EftRayArg *a) {
    w->pos = a->pos;
    w->pos.w = kOne;
    Mtx_StoreIdentity(&w->mtx);
    w->scale = Vec4{kOne, kOne, kOne, kOne};
    w->life = a->life;
    w->shrink = kOne / (a->life * kShrinkPart * kEftStepsPerSec);
    w->alphaRange = a->color[3];
    w->alpha = kOne;
    w->alphaStep = kOne / f32::fromInt(a->fadeFrames);
    w->mode = static_cast<u32>(a->mode);
    w->inner = a->inner;
    w->jitter = a->jitter;
    // Mended: the ray array holds 48; more would write past it.
    u32 count = a->count;
    if (count > kEftRayMax) {
        SayCount(count);
        count = kEftRayMax;
    }
    w->count = static_cast<s32>(count);
    w->blend = a->blend;
    w->space = a->space;
    w->objId = a->objId;
    w->delay = a->delay;
    if (a->life > kZero) w->flags |= kRayTimed;
    if (a->autoKill) w->flags |= kRayAutoKill;
    const f32 step = kFullCircle / f32::fromUint(count);
    for (u32 i = 0; i < count; i++) {
        EftRay &r = w->ray[i];
        const u32 extra = Port_Rand() % kAngleSpread;
        r.angle = EftMath_WrapAngle(step * f32::fromUint(i) * kMathfPi / kHalfCircle + Deg(f32::fromUint(extra)));
        r.r = static_cast<u8>(a->color[0]);
        r.g = static_cast<u8>(a->color[1]);
        r.b = static_cast<u8>(a->color[2]);
        r.a = static_cast<u8>(static_cast<u32>(a->color[3]) - Port_Rand() % kAlphaSpread);
        r.length = a->length + R() * kLengthSpread;
        r.width = a->width * (R() * kWidthSpread);
        if (r.width < kMinWidth) r.width = kMinWidth;
        if (a->space == kEftRaySpaceScreen) r.width = a->width + R() * kScreenWidthSpread;
        r.offset = w->jitter * R();
    }
}

// Every ray turns by one random whole-degree angle and flickers on its own.
void EftRay_Shimmer(EftRayWork *w) {
    const f32 spin = EftMath_WrapAngle(Deg(f32::fromUint(Port_Rand() % kSpinDegrees)));
    for (int i = 0; i < w->count; i++) {
        EftRay &r = w->ray[i];
        const s32 v = static_cast<s32>(Port_Rand());
        // Mended: an alpha range of 0 (or less) leaves the rays clear instead of dividing by 0.
        r.a = static_cast<u8>(w->alphaRange > 0 ? v % w->alphaRange : 0);
        r.angle = EftMath_WrapAngle(spin + r.angle);
    }
}

void EftRay_Init(BtlTask *task, u32 argAddr) {
    EftRayWork *w = static_cast<EftRayWork *>(EftFamily_ClearWork(&kKind, task));
    if (!w) return;
    const EftRayArg *a = Port_Ptr<EftRayArg>(argAddr);
    w->type = 2;
    EftRay_Setup(w, a);
    // Mended: every owner is tagged (0x800 object 0, 0x1000 the others), so a tag battle's third
    // and later fighters lose their rays with their other effects.
    if (a->objId >= 0) EftFamily_TagOwner(task, a->objId);
}

void EftRay_Update(BtlTask *task) {
    EftRayWork *w = Work(task);
    if (EftFamily_IsStopped(w->objId, EftStopType{w->type})) return;
    if (w->delay > 0) {
        w->delay--;
        return;
    }
    if (w->flags & kRayTimed) {
        w->life = w->life + kFrameSecs;
        if (w->life < kZero) {
            w->life = kZero;
            w->flags |= kRayFading;
        }
    }
    if (w->flags & kRayFading) {
        w->alpha = w->alpha - w->alphaStep;
        if (w->alpha < kZero) {
            w->alpha = kZero;
            w->flags |= kRayFaded;
            if (w->flags & kRayAutoKill) w->flags |= kRayDead;
        }
    }
    if (w->flags & kRayDead) {
        BtlTask_SetDead(task);
        return;
    }
    switch (static_cast<EftRayMode>(w->mode)) {
    case EftRayMode::Shrink:
        w->scale.x = w->scale.x - w->shrink;
        if (w->scale.x < kZero) w->scale.x = kZero;
        break;
    case EftRayMode::Shimmer: EftRay_Shimmer(w); break;
    case EftRayMode::TechniqueEnds: {
        int busy = sN->inTechnique(w->objId);
        const int opp = sN->opponent(w->objId);
        if (opp >= 0) busy += sN->inTechnique(opp);
        if (busy) w->life = w->alpha = kGone;
        EftRay_Shimmer(w);
        break;
    }
    case EftRayMode::CameraEnds:
        if (sN->camActive()) w->life = w->alpha = kGone;
        EftRay_Shimmer(w);
        break;
    default: break;
    }
}

void EftRay_Term(BtlTask *task) {
    if (task->work) memset(Work(task), 0, sizeof(EftRayWork));
}
void EftRay_Reset(BtlTask *task, u32 mask) { EftFamily_KindReset(task, mask); }

void EftRay_Draw(BtlTask *task) {
    EftRayWork *w = Work(task);
    // A burst still waiting shows nothing (its rays are set up at the start).
    if (w->delay > 0) return;
    if (EftFamily_IsHidden(w->objId, EftStopType{w->type}, false)) return;
    EftRay_DrawRays(w);
}

// ---- control operations -----------------------------------------------------------------------------

int EftRay_SetPos(BtlTask *h, const Vec4 *pos) {
    EftRayWork *w = Live(h);
    if (!w || !pos || (w->flags & (kRayFaded | kRayDead))) return 0;
    w->pos = *pos;
    return 1;
}

int EftRay_Kill(BtlTask *h) {
    EftRayWork *w = Live(h);
    if (!w) return 0;
    w->flags |= kRayFading | kRayAutoKill;
    return 1;
}

int EftRay_SetType(BtlTask *h, int type) {
    EftRayWork *w = Live(h);
    if (!w) return 0;
    w->type = static_cast<u8>(type);
    return 1;
}

int EftRay_IsAlive(BtlTask *h) {
    EftRayWork *w = Live(h);
    if (!w) return 0;
    if (!(w->flags & kRayFaded)) return 1;
    w->flags |= kRayDead;
    return 0;
}
