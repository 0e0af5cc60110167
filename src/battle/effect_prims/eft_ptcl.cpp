// Particle emitters (see battle/effect_prims/eft_ptcl.h): the manager and its pool, the record
// checks, the emitter's timeline and keys, emission and the control operations.
#include <cstddef>
#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "eft_ptcl_local.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs particle emitters as battle tasks that draw on one fixed pool owned by a manager task,
// which must exist before an emitter can be created. Creation checks the two records and passes a
// copy of the argument to the init, which sets up flags, timers, aim and texture. Each update then
// tests for the end, emits, steps the particles, blends the keys for the next emission and places
// the texture; drawing follows the emitter's own particle list. The manager's used count is shared
// between emitters, so a particle given back must also be counted back.
const BtlTaskCls gEftPtclMgrClass =
    BtlTaskCls_Make(EftPtclMgr_Update, EftPtclMgr_Init, EftPtclMgr_Term, nullptr, EftPtclMgr_Reset, nullptr);
const BtlTaskCls gEftPtclClass =
    BtlTaskCls_Make(EftPtcl_Update, EftPtcl_Init, EftPtcl_Term, EftPtcl_PostUpdate, EftPtcl_Reset, EftPtcl_Draw);

namespace {
// The largest single-precision value below 2 to the 31st, used to scale a random draw down to a
// fraction.
constexpr f32 kRandDiv = F32(0x4EFFFFFF);         // 2147483520
constexpr f32 kReverseLifeMax = F32(0x42F00000);  // 120 s
constexpr u32 kDefBytes = sizeof(EftPtclDef), kDef2Bytes = sizeof(EftUPtclDef2);

constexpr EftFamilyKind kKind = {&gEftPtclClass, kEftPtclEmitters, sizeof(EftPtclWork), offsetof(EftPtclWork, flags)};
constexpr EftFamilyId kFamily = EftFamilyId::Ptcl;

// Battle lifetime: the manager record, null while no manager exists.
EftPtclMgr *sMgr;

EftPtclWork *Work(BtlTask *t) { return Port_Ptr<EftPtclWork>(t->work); }

// The control operations' check: an emitter task whose alive bit is set.
EftPtclWork *Live(BtlTask *t) { return EftFamily_Live<EftPtclWork>(&kKind, t); }

// The key is the fault alone: a missing definition that has been reported also silences a later
// report of missing colours.
void SayOnce(EftPtclDefFault f, const char *what) {
    static bool said[8];
    const int i = static_cast<int>(f) & 7;
    if (said[i]) return;
    said[i] = true;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: particle %s: %s\n", what,
             EftPtclDef_FaultText(f));
}

f32 Lerp(f32 a, f32 b, f32 t) { return a + t * (b - a); }

// Fills cur from keys a and b at fraction t (a alone when !blend), converted as the family uses them.
struct KeyPick {
    // Keys are numbered 0 to 2. Without blend, b and t are ignored.
    int a, b;
    f32 t;
    bool blend;
    f32 operator()(const f32 (&v)[3]) const { return blend ? Lerp(v[a], v[b], t) : v[a]; }
    // Whole-number keys become floats before blending, so 3 and 4 at t 0.5 give 3.5 and not 3.
    f32 operator()(const s16 (&v)[3]) const {
        return blend ? Lerp(f32::fromInt(v[a]), f32::fromInt(v[b]), t) : f32::fromInt(v[a]);
    }
    // For tables whose first index is the key: the caller picks the two values with k.a and k.b
    // itself.
    f32 At(f32 va, f32 vb) const { return blend ? Lerp(va, vb, t) : va; }
};

// Turns the record's units into the ones the steps use: seconds become update steps, angles given
// as parts of pi become radians, and low/high pairs become a low and a range. Code that reads the
// current values must not convert them again.
void FillCur(EftPtclCur *c, const EftPtclWork *w, const KeyPick &k) {
    const EftPtclDef *d = eft_ptcl::Def(w);
    const EftUPtclDef2 *d2 = eft_ptcl::Def2(w);
    for (int i = 0; i < 4; i++) {
        c->color[i] = k.At(d2->color[k.a][i], d2->color[k.b][i]);
        c->colorRange[i] = k.At(d2->colorRange[k.a][i], d2->colorRange[k.b][i]);
        c->colorEnd[i] = k.At(d2->colorEnd[k.a][i], d2->colorEnd[k.b][i]);
        c->colorEndRange[i] = k.At(d2->colorEndRange[k.a][i], d2->colorEndRange[k.b][i]);
    }
    const f32(*pulse[3])[2] = {d2->pulseR, d2->pulseG, d2->pulseB};
    for (int i = 0; i < 3; i++) {
        c->pulseLo[i] = k.At(pulse[i][k.a][0], pulse[i][k.b][0]);
        // The record stores the high end, so the blended low, set just above, is taken off: 0.2
        // and 0.8 leave a range of 0.6.
        c->pulseRange[i] = k.At(pulse[i][k.a][1], pulse[i][k.b][1]) - c->pulseLo[i];
    }
    c->pulseTime = k(d2->pulseTime) * kEftStepsPerSec;
    // The count may hold a fraction between keys; EftPtcl_Emit drops it when it sizes a burst.
    c->count = k(d->count);
    c->countRange = k(d->countRange);
    c->interval = k(d->interval) * kEftStepsPerSec;
    c->life = k(d->life) * kEftStepsPerSec;
    c->lifeRange = k(d->lifeRange) * kEftStepsPerSec;
    c->split = k(d->split);
    for (int j = 0; j < 3; j++) {
        c->speed[j] = k.At(d->speed[k.a][j], d->speed[k.b][j]);
        c->speedRange[j] = k.At(d->speedRange[k.a][j], d->speedRange[k.b][j]);
        c->width[j] = k.At(d->width[k.a][j], d->width[k.b][j]);
        c->widthRange[j] = k.At(d->widthRange[k.a][j], d->widthRange[k.b][j]);
        c->height[j] = k.At(d->height[k.a][j], d->height[k.b][j]);
        c->heightRange[j] = k.At(d->heightRange[k.a][j], d->heightRange[k.b][j]);
    }
    c->widthPulseLo = k(d->widthPulseLo);
    // Needs widthPulseLo from the line before; the height pair below depends on its order in the
    // same way.
    c->widthPulseRange = k(d->widthPulseHi) - c->widthPulseLo;
    c->widthPulseTime = k(d->widthPulseTime) * kEftStepsPerSec;
    c->heightPulseLo = k(d->heightPulseLo);
    c->heightPulseRange = k(d->heightPulseHi) - c->heightPulseLo;
    c->heightPulseTime = k(d->heightPulseTime) * kEftStepsPerSec;
    c->drift = k(d->drift);
    c->gravity = k(d->gravity);
    c->radius = k(d->radius);
    c->radiusRange = k(d->radiusRange);
    c->ring = k(d->ring);
    c->ringRange = k(d->ringRange);
    c->along = k(d->along);
    // A record value of 0.5 means half of pi, a right angle.
    c->coneA = k(d->coneA) * kMathfPi;
    c->coneB = k(d->coneB) * kMathfPi;
    c->roll = k(d->roll) * kMathfPi;
    c->rollRange = k(d->rollRange) * kMathfPi;
    c->startDist = k(d->startDist);
    c->startDistRange = k(d->startDistRange);
    c->flatten = k(d->flatten);
    c->fadeIn = k(d->fadeIn) * kEftStepsPerSec;
    c->fadeOut = k(d->fadeOut) * kEftStepsPerSec;
    c->rot = k(d->rot) * kMathfPi;
    c->rotRange = k(d->rotRange) * kMathfPi;
    c->spin = k(d->spin) * kMathfPi;
    c->spinRange = k(d->spinRange) * kMathfPi;
    c->spin2 = k(d->spin2) * kMathfPi;
    c->spin2Range = k(d->spin2Range) * kMathfPi;
}

// pitch and yaw of the direction (components clamped to -1..1) and the emission frame from them.
void AimFrame(EftPtclWork *w, const Vec4 &dir) {
    Vec4 d = dir;
    // The arcsine below accepts only -1..1, and a direction from the creation argument reaches
    // this point without being normalized.
    for (int i = 0; i < 3; i++) d[i] = d[i] < -kOne ? -kOne : d[i] > kOne ? kOne : d[i];
    w->pitch = Mathf_Asin(-d.y);
    // Yaw is 0 along +z, so a direction of (1, 0, 0) gives pitch 0 and yaw of half pi.
    w->yaw = Port_atan2f(d.x, d.z);
    // Starts from the manager's identity matrix, so the manager must exist. Pitch goes in first
    // and yaw on top of it; the other order would aim elsewhere.
    Mtx_RotateX(&w->mtx, &sMgr->identity, w->pitch);
    Mtx_RotateY(&w->mtx, &w->mtx, w->yaw);
}

bool TexIdxOk(s32 i) { return i >= 0 && i < kEftPtclTexEntries; }

// One upload per texture entry a frame: the first emitter of the frame places it, the rest reuse it.
void UploadTexture(EftPtclWork *w) {
    auto *set = Port_Ptr<EftAeTexSet16>(w->arg.res);
    // With no set or an entry out of range, tex0 keeps its previous value. The range test also
    // keeps the shift below inside the mask.
    if (!set || !TexIdxOk(w->arg.texIdx)) return;
    const u32 bit = 1u << w->arg.texIdx;
    EftAeTex &e = set->tex[w->arg.texIdx];
    if (set->kept & bit) {
        w->tex0 = e.tex0;
        return;
    }
    w->tex0 = EftVram_AddImage(&w->texA, 1, 0) | static_cast<u64>(static_cast<u32>(EftVram_AddClut(&w->texB))) << 37;
    // The finished value must be in the set before the bit is raised, because other emitters copy
    // it on the strength of that bit alone.
    e.tex0 = w->tex0;
    set->kept |= bit;
}

void PickTexture(EftPtclWork *w, GAddr setAddr, int a, int b) {
    auto *set = Port_Ptr<EftAeTexSet16>(setAddr);
    // A missing set or an entry out of range leaves an empty texture record, not a stale one.
    w->texA = set && TexIdxOk(a) ? set->tex[a] : EftAeTex{};
    w->texB = set && TexIdxOk(b) ? set->tex[b] : EftAeTex{};
    // b is stored even when out of range. Uploading and drawing both test it and then do nothing.
    w->arg.texIdx = b;
}

// Looks only at the address and the size, never into the record, so callers can run it before they
// read a field.
EftPtclDefFault CheckBytes(GAddr a, u32 bytes, u32 need) {
    if (!a) return EftPtclDefFault::Missing;
    if (bytes < need) return EftPtclDefFault::Short;
    return EftPtclDefFault::None;
}
}  // namespace

// ---- shared with the step file -------------------------------------------------------------------

f32 eft_ptcl::R() { return f32::fromUint(Port_Rand()) / kRandDiv; }
EftPtclMgr *eft_ptcl::Mgr() { return sMgr; }

// ---- records -------------------------------------------------------------------------------------

const char *EftPtclDef_FaultText(EftPtclDefFault f) {
    switch (f) {
    case EftPtclDefFault::None: return "accepted";
    case EftPtclDefFault::Missing: return "no record";
    case EftPtclDefFault::Short: return "record passes its pack entry";
    case EftPtclDefFault::Layer: return "draw layer outside 0..3";
    case EftPtclDefFault::ReverseLife: return "reverse particles living over 120 s";
    case EftPtclDefFault::TexEntry: return "entry outside 0..15: not drawn";
    }
    return "?";
}

EftPtclDefFault EftPtclDef_Check(GAddr def, u32 bytes) {
    // The size check has to come first: the fields below may be read only once the record is known
    // to be long enough.
    if (EftPtclDefFault f = CheckBytes(def, bytes, kDefBytes); f != EftPtclDefFault::None) return f;
    const EftPtclDef *d = Port_Ptr<EftPtclDef>(def);
    if (d->layer >= kEftPtclLayers) return EftPtclDefFault::Layer;
    if (d->reverse == 1)
        for (int k = 0; k < 3; k++) {
            // Tests the longest life a particle can draw. A life of 100 s with a range of 30 s
            // could reach 130 s and is refused; a negative range can only shorten a life and
            // counts as 0.
            const f32 extra = d->lifeRange[k] > kZero ? d->lifeRange[k] : kZero;
            if (!(d->life[k] + extra <= kReverseLifeMax)) return EftPtclDefFault::ReverseLife;
        }
    return EftPtclDefFault::None;
}

// Only presence and length are checked here; the colour values themselves are taken as they come.
EftPtclDefFault EftUPtclDef2_Check(GAddr def2, u32 bytes) { return CheckBytes(def2, bytes, kDef2Bytes); }

// ---- manager -------------------------------------------------------------------------------------

EftPtclMgr *EftPtcl_GetMgr() { return sMgr; }
BtlTaskList *EftPtcl_GetList() { return EftFamily_List(kFamily); }

void EftPtclMgr_Update(BtlTask *) {}
void EftPtclMgr_Reset(BtlTask *, u32) {}

void EftPtclMgr_Init(BtlTask *task, u32) {
    sMgr = EftFamily_NewRecord<EftPtclMgr>();
    if (!sMgr) return;
    const GAddr pool = BtlPool_Alloc(sMgr->slot, kEftPtclPool * sizeof(EftPtcl));
    if (!pool) {
        // Without a pool the record is given back and the family is never opened, so later
        // creations fail instead of finding half a manager.
        EftFamily_FreeRecord(sMgr);
        return;
    }
    // Particles start with their flags at zero, the same state in which EftPtcl_Term leaves the
    // ones it gives back.
    memset(Port_Ptr(pool), 0, kEftPtclPool * sizeof(EftPtcl));
    sMgr->pool = pool;
    Mtx_StoreIdentity(&sMgr->identity);
    // Opened last, when the pool and the identity matrix are ready for the first emitter.
    EftFamily_Open(kFamily, task, &kKind);
}

void EftPtclMgr_Term(BtlTask *) {
    // The family is closed even when the init failed and there is no record to free.
    EftFamily_Close(kFamily);
    if (!sMgr) return;
    // The pool's slot lives in the record, so the pool has to go before the record does.
    BtlPool_Free(sMgr->slot, sMgr->pool);
    EftFamily_FreeRecord(sMgr);
}

// ---- emitter -------------------------------------------------------------------------------------

BtlTask *EftPtcl_Create(const EftPtclArg *arg) {
    if (!arg) return nullptr;
    // The sizes are looked up from the two addresses, so that the checks can refuse a record that
    // is cut short.
    return EftPtcl_CreateSized(arg, EftFamily_RecordBytes(arg->def, kDefBytes),
                               EftFamily_RecordBytes(arg->def2, kDef2Bytes));
}

BtlTask *EftPtcl_CreateSized(const EftPtclArg *arg, u32 defBytes, u32 def2Bytes) {
    if (!sMgr || !EftFamily_HasMgr(kFamily) || !arg) return nullptr;
    if (EftPtclDefFault f = EftPtclDef_Check(arg->def, defBytes); f != EftPtclDefFault::None) {
        SayOnce(f, "definition");
        return nullptr;
    }
    if (EftPtclDefFault f = EftUPtclDef2_Check(arg->def2, def2Bytes); f != EftPtclDefFault::None) {
        SayOnce(f, "colours");
        return nullptr;
    }
    // A bad texture entry is reported but does not stop the creation: the emitter runs and is
    // simply not drawn until a valid entry is set.
    if (!TexIdxOk(arg->texIdx)) SayOnce(EftPtclDefFault::TexEntry, "texture");
    // Task arguments are game addresses: the copy lives in the program image until the init copies it.
    static EftPtclArg copy;
    // There is one copy for all creations and the next one overwrites it, so the init has to take
    // its own before then.
    copy = *arg;
    return EftFamily_Create(kFamily, Port_Addr(&copy));
}

void EftPtcl_SetKey(EftPtclCur *cur, const EftPtclWork *w, int k) { FillCur(cur, w, KeyPick{k, k, kZero, false}); }

// t is not clamped: past the key time the blend runs on (the update stops blending at keyDur).
void EftPtcl_BlendKeys(EftPtclWork *w) {
    const f32 tk = w->keyTime;
    KeyPick k{0, 1, kZero, true};
    // With keySplit 15 and keyDur 60, time 5 lies a third of the way from key 0 to key 1, and time
    // 30 a third of the way from key 1 to key 2. At exactly 15 the second branch starts with t 0,
    // so the curve has no jump.
    if (tk < w->keySplit) {
        k.t = tk / w->keySplit;
    } else {
        k = KeyPick{1, 2, (tk - w->keySplit) / (w->keyDur - w->keySplit), true};
    }
    FillCur(&w->cur, w, k);
}

void EftPtcl_Init(BtlTask *task, u32 argAddr) {
    using eft_ptcl::R;
    EftPtclWork *w = Work(task);
    // The zeroed record supplies the defaults: no delays, an empty particle list and an emission
    // timer that is already due.
    memset(w, 0, sizeof(*w));
    w->arg = *Port_Ptr<EftPtclArg>(argAddr);
    w->flags = kPtclAlive;
    const EftPtclDef *d = eft_ptcl::Def(w);
    if (d->flip == 0) {
        w->flags |= kPtclBlend;
    } else if (d->flip == 1) {
        // Drawn once for the emitter, not for each particle. Any flip value other than 0 and 1
        // leaves the flag clear.
        if ((Port_Rand() & 1) == 0) w->flags |= kPtclBlend;
    }
    // A life of zero or less means the emitter runs until it is told to stop.
    if (w->arg.life <= kZero) w->flags |= kPtclEndless;
    else w->life = w->arg.life * kEftStepsPerSec;
    if (d->flags & kPtclDefKeyed) {
        w->keyDur = d->keyTime * kEftStepsPerSec;
        // The record gives the split as a fraction of the key time: 0.25 of 60 steps puts the
        // middle key at step 15.
        w->keySplit = w->keyDur * d->keySplit;
        EftPtcl_SetKey(&w->cur, w, 0);
    } else {
        // An emitter without keys uses the last key, the same one a keyed emitter holds once its
        // time is up.
        EftPtcl_SetKey(&w->cur, w, 2);
    }
    AimFrame(w, w->arg.dir);
    // Reads the current values, so a key must have been set first.
    w->roll = EftMath_WrapAngle(w->cur.roll + w->cur.rollRange * R());
    const f32 angs[3][4] = {{d->angX, d->angXRange, d->spinX, d->spinXRange},
                            {d->angY, d->angYRange, d->spinY, d->spinYRange},
                            {d->angZ, d->angZRange, d->spinZ, d->spinZRange}};
    for (int i = 0; i < 3; i++) {
        w->ang[i] = EftMath_WrapAngle((angs[i][0] + angs[i][1] * R()) * kMathfPi);
        w->spin[i] = EftMath_WrapAngle((angs[i][2] + angs[i][3] * R()) * kMathfPi);
    }
    if (d->flags & kPtclDefSheet) w->frames = d->cols * d->rows;
    // Without the sheet flag frames stays 0, and a sheet of one cell has nothing to animate; both
    // show the full image.
    if (w->frames >= 2) {
        w->flags |= kPtclAnimated;
        w->du = kOne / f32::fromInt(d->cols);
        w->dv = kOne / f32::fromInt(d->rows);
        w->animFrames = d->animTime * f32::fromInt(w->frames) * kEftStepsPerSec;
        // Allows at least one step per frame: 8 frames take 8 steps or more, however short the
        // record's time is.
        if (w->animFrames < f32::fromInt(w->frames)) w->animFrames = f32::fromInt(w->frames);
    } else {
        w->du = w->dv = kOne;
    }
    PickTexture(w, w->arg.res, w->arg.texIdx, w->arg.texIdx);
}

void EftPtcl_Emit(EftPtclWork *w) {
    using eft_ptcl::R;
    EftPtclMgr *m = sMgr;
    int empty = 0;
    // Catches up on bursts that fell due between updates. From a timer of -0.75 with interval
    // 0.25, bursts run at -0.75, -0.5, -0.25 and 0, and the loop ends at 0.25.
    while (w->emitTimer <= kZero) {
        if (m->used >= kEftPtclPool) {
            // A full pool skips this burst but still moves the timer on, so missed bursts do not
            // all pile up.
            w->emitTimer = w->emitTimer + w->cur.interval;
            return;
        }
        int n = w->cur.count.toInt();
        // The sum is cut to a whole number: count 4, range 3 and a draw of 0.5 give 5.5, so 5
        // particles.
        if (w->cur.countRange > kZero) n = (w->cur.countRange * R() + f32::fromInt(n)).toInt();
        const int free = kEftPtclPool - m->used;
        // EftPtcl_Spawn reports nothing back, so the change in the pool's used count shows whether
        // the burst produced any particles. A burst that did brings the pool nearer to full, which
        // bounds the loop even with an interval of 0.
        const int before = m->used;
        EftPtcl_Spawn(w, n < free ? n : free);
        const f32 was = w->emitTimer;
        w->emitTimer = w->emitTimer + w->cur.interval;
        // A burst that spawned nothing and did not move the timer forward would repeat for ever;
        // one that moves it by a sliver would repeat millions of times: the rest waits a frame.
        if (m->used == before && (!(w->emitTimer > was) || ++empty >= kEftPtclEmptyBursts)) return;
    }
}

// Advances the emitter by one step. While its object is stopped, the timers and particles stand
// still, but a requested end is still carried out and the texture is still placed.
void EftPtcl_Update(BtlTask *task) {
    EftPtclWork *w = Work(task);
    const EftPtclDef *d = eft_ptcl::Def(w);
    if (!EftFamily_IsStopped(w->arg.objId, EftStopType{w->type})) {
        // Tested before this step's countdowns, so a delay or a last particle that runs out below
        // ends the emitter in the next update.
        if ((w->flags & kPtclStopping) && w->stopDelay <= kZero) {
            if (w->flags & kPtclLingering) {
                // Lingering ends by time alone, even with particles left: a linger of 2 ends on
                // the second pass here. Without it, the emitter waits for its last particle.
                w->linger = w->linger - kOne;
                if (w->linger <= kZero) {
                    w->linger = kZero;
                    w->flags |= kPtclEnd;
                }
            } else if (w->count <= 0) {
                w->flags |= kPtclEnd;
            }
        }
        // The start delay holds back emission, keys and life together, so the emitter's life is
        // not used up while it waits.
        if (w->startDelay > kZero) {
            w->startDelay = w->startDelay - kOne;
        } else {
            // A step that counts the timer down does not emit: a timer of 1 reaches 0 now and the
            // burst comes in the next update. A stopping emitter goes on emitting while its stop
            // delay or linger lasts.
            if (w->emitTimer > kZero) w->emitTimer = w->emitTimer - kOne;
            else if (!(w->flags & kPtclStopping) || w->stopDelay > kZero || w->linger > kZero) EftPtcl_Emit(w);
            EftPtcl_StepPtcls(w);
            if ((d->flags & kPtclDefKeyed) && w->keyTime <= w->keyDur) {
                // Blended after emission, so a burst uses the values left by the step before.
                EftPtcl_BlendKeys(w);
                w->keyTime = w->keyTime + kOne;
                // The last key is set outright at the end, so the final values do not depend on
                // how the last fraction rounded.
                if (w->keyDur <= w->keyTime) EftPtcl_SetKey(&w->cur, w, 2);
            }
            if (!(w->flags & kPtclEndless)) {
                w->life = w->life - kOne;
                if (w->life <= kZero) {
                    // A life that runs out sets the same flags as EftPtcl_Stop, so both ways of
                    // stopping wind down alike.
                    w->flags |= kPtclStopping;
                    if (w->lingerInit > kZero) w->flags |= kPtclLingering;
                }
            }
        }
        // Stands outside the start delay, so the stop delay runs down even if the emitter has not
        // begun to emit.
        if ((w->flags & kPtclStopping) && w->stopDelay > kZero) w->stopDelay = w->stopDelay - kOne;
    }
    // Comes before the upload, so an emitter that has ended places no texture.
    if (EftFamily_EndIfAsked(task, w->flags)) return;
    UploadTexture(w);
}

void EftPtcl_Term(BtlTask *task) {
    EftPtclWork *w = Work(task);
    // Clears the alive bit too, so control operations on this task find no live emitter from here
    // on.
    w->flags = 0;
    // At a layer teardown the manager's term has run first and given its pool back: the
    // particles went with it, so there is nothing to walk.
    for (GAddr a = sMgr ? w->head : 0; a;) {
        EftPtcl *p = eft_ptcl::P(a);
        // The link is read before the particle is given back.
        a = p->next;
        p->flags = 0;
        // The count is the pool's only record of free room in EftPtcl_Emit; missing one here would
        // shrink the pool for every emitter.
        sMgr->used--;
    }
    w->head = w->tail = 0;
    w->count = 0;
}

void EftPtcl_PostUpdate(BtlTask *) {}
void EftPtcl_Reset(BtlTask *task, u32 mask) { EftFamily_KindReset(task, mask); }

void EftPtcl_Draw(BtlTask *task) {
    EftPtclWork *w = Work(task);
    if (EftFamily_IsHidden(w->arg.objId, EftStopType{w->type}, w->flags & kPtclFront)) return;
    // Nothing to draw, or a texture entry that was refused: left before the matrix is pushed, so
    // that push and pop stay paired.
    if (!w->head || !TexIdxOk(w->arg.texIdx)) return;
    View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    const Vec4 eye = EftGfx_EyeOf(view);
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    eft_ptcl::DrawPtcls(w, eye);
    Vu0Cur_Pop();
}

// ---- control operations --------------------------------------------------------------------------

int EftPtcl_Stop(BtlTask *t) {
    EftPtclWork *w = Live(t);
    if (!w) return 0;
    // Stopping is a request: the stop delay, the linger and the living particles run out in the
    // updates that follow. A linger time has to be set before this call for the linger flag to be
    // raised here.
    w->flags |= kPtclStopping;
    if (w->lingerInit > kZero) w->flags |= kPtclLingering;
    return 1;
}

int EftPtcl_Kill(BtlTask *t) { return EftFamily_Kill(&kKind, t); }
int EftPtcl_IsAlive(BtlTask *t) { return EftFamily_IsAlive(&kKind, t); }

int EftPtcl_SetPos(BtlTask *t, const Vec4 *pos) {
    EftPtclWork *w = Live(t);
    if (!w || !pos) return 0;
    // Moves only the emitter and touches no particle; EftPtcl_Warp also places the living ones at
    // once.
    Vec3_Copy(&w->arg.pos, pos);
    return 1;
}

int EftPtcl_Warp(BtlTask *t, const Vec4 *pos) {
    EftPtclWork *w = Live(t);
    if (!w || !pos) return 0;
    Vec3_Copy(&w->arg.pos, pos);
    for (GAddr a = w->head; a; a = eft_ptcl::P(a)->next) {
        EftPtcl *p = eft_ptcl::P(a);
        // A detached particle keeps its own rel and ignores the new position; an attached one gets
        // rel rebuilt and follows. With travel 3 and origin 1 on one axis and the emitter moved to
        // 10, an attached particle lands at 14, while a detached one with rel 5 stays at 9.
        if (p->flags & kPtclDetached) {
            Vec3_Add(&p->pos, &p->travel, &p->origin);
            Vec3_Add(&p->pos, &p->pos, &p->rel);
        } else {
            Vec3_Add(&p->rel, &p->travel, &p->origin);
            Vec3_Add(&p->pos, &p->rel, &w->arg.pos);
        }
    }
    return 1;
}

int EftPtcl_SetDir(BtlTask *t, const Vec4 *dir) {
    EftPtclWork *w = Live(t);
    if (!w || !dir) return 0;
    Vec3_Normalize(&w->arg.dir, dir);
    w->arg.dir.w = kOne;
    // Pitch, yaw and the emission frame are derived from the direction, so they are rebuilt
    // together with it.
    AimFrame(w, w->arg.dir);
    return 1;
}

int EftPtcl_SetSize(BtlTask *t, f32 size) {
    return EftFamily_Control(Live(t), [&](EftPtclWork &w) { w.arg.size = size; });
}

int EftPtcl_SetStartDelay(BtlTask *t, f32 frames) {
    // Given in update steps, unlike the life in the creation argument, which is in seconds and
    // gets converted.
    return EftFamily_Control(Live(t), [&](EftPtclWork &w) { w.startDelay = frames; });
}

int EftPtcl_SetStopDelay(BtlTask *t, f32 frames) {
    return EftFamily_Control(Live(t), [&](EftPtclWork &w) { w.stopDelay = frames; });
}

int EftPtcl_SetLinger(BtlTask *t, f32 frames) {
    // Two copies: linger is counted down, while lingerInit stays and tells a later stop whether to
    // linger at all.
    return EftFamily_Control(Live(t), [&](EftPtclWork &w) { w.linger = w.lingerInit = frames; });
}

int EftPtcl_SetTexture(BtlTask *t, GAddr set, int a, int b) {
    EftPtclWork *w = Live(t);
    if (!w) return 0;
    PickTexture(w, set, a, b);
    // An entry out of range still counts as done and returns 1; the emitter then goes undrawn
    // until a valid entry is set.
    if (!TexIdxOk(b)) SayOnce(EftPtclDefFault::TexEntry, "texture");
    return 1;
}

int EftPtcl_SetFront(BtlTask *t) {
    return EftFamily_Control(Live(t), [&](EftPtclWork &w) { w.flags |= kPtclFront; });
}

int EftPtcl_SetFlag40(BtlTask *t, int on) {
    return EftFamily_Control(
        Live(t), [&](EftPtclWork &w) { w.flags = on ? (w.flags | kPtclDetach) : (w.flags & ~kPtclDetach); });
}

int EftPtcl_SetType(BtlTask *t, int type) {
    // Only the low byte is kept, so 256 becomes 0. The type feeds the stopped and hidden tests in
    // update and draw.
    return EftFamily_Control(Live(t), [&](EftPtclWork &w) { w.type = static_cast<u8>(type); });
}
