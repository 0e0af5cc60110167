// Arc chains (see battle/effect_prims/eft_chain.h): the manager and its node pool, the record
// checks, the keys, the effect's timeline and texture, and the control operations.
#include <cstddef>
#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/btl_pool.h"
#include "eft_chain_local.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs arc-chain effects as battle tasks: a manager task owns the record with the shared node
// pool, and effect tasks own the strands that take nodes from it. Creation checks the definition,
// colour and texture records, then Init copies the argument and sets up the first key. Update
// spawns and advances strands, moves the key blend and the lifetime on, and places the texture
// that Draw needs. The manager must exist before an effect is created, and its record is reached
// through sMgr by creation, warping, teardown and node allocation.
const BtlTaskCls gEftChainMgrClass =
    BtlTaskCls_Make(EftChainMgr_Update, EftChainMgr_Init, EftChainMgr_Term, nullptr, EftChainMgr_Reset, nullptr);
const BtlTaskCls gEftChainClass = BtlTaskCls_Make(EftChain_Update, EftChain_Init, EftChain_Term, EftChain_PostUpdate,
                                                  EftChain_Reset, EftChain_Draw);

namespace {
constexpr u32 kParamBytes = sizeof(EftArcParam), kKeysBytes = sizeof(EftArcKeys);
// The largest single-precision value below 2^31, so a 31-bit random number divided by it gives a
// fraction from 0 to about 1.
constexpr f32 kRandDiv = F32(0x4EFFFFFF);  // 2147483520
constexpr int kTexShift = 37;              // palette address field of TEX0
constexpr u32 kKeptBits = 31;

constexpr EftFamilyKind kKind = {&gEftChainClass, kEftChainEffects, sizeof(EftChainWork),
                                 offsetof(EftChainWork, flags)};
constexpr EftFamilyId kFamily = EftFamilyId::Chain;

// Battle lifetime: the manager record (with the node pool), null while no manager exists.
EftChainMgr *sMgr;

// Work reads the task's record directly and suits the task callbacks. The control operations take
// handles from callers and go through Live instead.
EftChainWork *Work(BtlTask *t) { return Port_Ptr<EftChainWork>(t->work); }
EftChainWork *Live(BtlTask *t) { return EftFamily_Live<EftChainWork>(&kKind, t); }

// How a value is converted when a key is taken or blended.
enum class Conv : u8 { None, Seconds, HalfTurns, HalfTurnsWhole };
Conv ConvOf(int i) {
    switch (i) {
    case kArcSpawnWait:
    case kArcLifeBase:
    case kArcLifeRange:
    case kArcPulseTime:
    case kArcFadeIn:
    case kArcFadeOut: return Conv::Seconds;
    default: break;
    }
    // These two range tests rely on the order of the enum: a value inserted between the named ends
    // would be converted as an angle too.
    if (i >= kArcWaveXBase && i <= kArcFanZRange) return Conv::HalfTurns;
    if (i >= kArcStepXBase && i <= kArcCrawlYRange) return Conv::HalfTurnsWhole;
    return Conv::None;
}
// Turns a stored value into the unit the update uses: seconds become update steps, and half turns
// become radians, so a stored 0.5 becomes half of pi, a quarter turn.
f32 Convert(int i, f32 v, bool whole) {
    switch (ConvOf(i)) {
    case Conv::Seconds: return v * kEftStepsPerSec;
    case Conv::HalfTurns: return v * kMathfPi;
    // The blend leaves the node and crawl steps as they stand in the data.
    case Conv::HalfTurnsWhole: return whole ? v * kMathfPi : v;
    case Conv::None: break;
    }
    return v;
}

Vec4 Row(const f32 (&r)[4]) {
    Vec4 v;
    Vec4_Set(&v, r[0], r[1], r[2], r[3]);
    return v;
}
f32 Lerp(f32 a, f32 b, f32 t) { return a + t * (b - a); }
Vec4 LerpRow(const f32 (&a)[4], const f32 (&b)[4], f32 t) {
    Vec4 v;
    Vec4_Set(&v, Lerp(a[0], b[0], t), Lerp(a[1], b[1], t), Lerp(a[2], b[2], t), Lerp(a[3], b[3], t));
    return v;
}
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Stores the direction and derives the matrix that turns (0, 0, 1) towards it. The clamp keeps the
// arcsine within its domain when rounding pushes a component just past 1. The angles match dir
// when it has unit length: (1, 0, 0) gives pitch 0 and yaw of half pi.
void SetDirOf(EftChainWork *w, const Vec4 *dir) {
    Vec3_Copy(&w->arg.dir, dir);
    const f32 x = Clamp(dir->x, -kOne, kOne), y = Clamp(dir->y, -kOne, kOne), z = Clamp(dir->z, -kOne, kOne);
    w->pitch = Mathf_Asin(-y);
    w->yaw = Port_atan2f(x, z);
    Mtx_StoreIdentity(&w->mtx);
    Mtx_RotateX(&w->mtx, &w->mtx, w->pitch);
    Mtx_RotateY(&w->mtx, &w->mtx, w->yaw);
}

// Each entry is placed once a frame for every effect sharing the set.
void BuildTex(EftChainWork *w) {
    auto *set = Port_Ptr<EftAeTexSet16>(w->arg.texSet);
    const int i = w->arg.texIdx;
    if (!set || i < 0 || i >= kEftChainTexEntries) return;
    // One bit stands for one texture entry, so entry 5 uses 0x20. A set bit means another effect
    // has placed the entry already, and its stored TEX0 is reused without a second upload.
    const u32 bit = 1u << (static_cast<u32>(i) & kKeptBits);
    if (set->kept & bit) {
        w->tex0 = set->tex[i].tex0;
        return;
    }
    // The palette address passes through u32 before it is widened, so no sign bits can spread over
    // the upper part of the 64-bit register value.
    w->tex0 =
        EftVram_AddImage(&w->texA, 1, 0) | static_cast<u64>(static_cast<u32>(EftVram_AddClut(&w->texB))) << kTexShift;
    set->tex[i].tex0 = w->tex0;
    set->kept |= bit;
}

void SayOnce(EftArcFault f, const char *what) {
    static bool said[8];
    // The key is the fault alone, not the record it was found in: once a missing definition has
    // been logged, missing colours stay silent.
    const int i = static_cast<int>(f) & 7;
    if (said[i]) return;
    said[i] = true;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: arc chain %s: %s\n", what,
             EftArcFault_Text(f));
}

EftArcFault CheckBytes(GAddr a, u32 bytes, u32 need) {
    if (!a) return EftArcFault::Missing;
    if (bytes < need) return EftArcFault::Short;
    return EftArcFault::None;
}
}  // namespace

// ---- shared with the strand file -----------------------------------------------------------------

EftChainMgr *eft_chain::Mgr() { return sMgr; }
// One random number is taken even when range is 0, so the random sequence does not depend on the
// data. Base 2, range 4 and a fraction of 0.5 give 4.
f32 eft_chain::Spread(f32 base, f32 range) { return base + range * (f32::fromUint(Port_Rand()) / kRandDiv); }
f32 eft_chain::JitterDraw() {
    // Two separate statements fix the order of the two draws. Their difference centres on zero:
    // 0.75 and 0.25 give 0.5, the reverse gives -0.5.
    const f32 a = f32::fromUint(Port_Rand()) / kRandDiv;
    const f32 b = f32::fromUint(Port_Rand()) / kRandDiv;
    return a - b;
}

// ---- records -------------------------------------------------------------------------------------

const char *EftArcFault_Text(EftArcFault f) {
    switch (f) {
    case EftArcFault::None: return "accepted";
    case EftArcFault::Missing: return "no record";
    case EftArcFault::Short: return "record passes its pack entry";
    case EftArcFault::Layer: return "draw layer outside 0..3";
    case EftArcFault::TexEntry: return "texture entry outside the 16-image set";
    }
    return "?";
}

EftArcFault EftArcParam_Check(GAddr param, u32 bytes) {
    // The size test must pass before the layer is read, since a null or short record has no layer
    // field to look at.
    if (EftArcFault f = CheckBytes(param, bytes, kParamBytes); f != EftArcFault::None) return f;
    if (Port_Ptr<EftArcParam>(param)->layer >= kEftChainLayers) return EftArcFault::Layer;
    return EftArcFault::None;
}

EftArcFault EftArcKeys_Check(GAddr keys, u32 bytes) { return CheckBytes(keys, bytes, kKeysBytes); }

// ---- manager -------------------------------------------------------------------------------------

EftChainMgr *EftChain_GetMgr() { return sMgr; }
BtlTaskList *EftChain_GetList() { return EftFamily_List(kFamily); }

void EftChainMgr_Update(BtlTask *) {}
void EftChainMgr_Reset(BtlTask *, u32) {}

void EftChainMgr_Init(BtlTask *task, u32) {
    // When the record cannot be allocated sMgr is null, the family is not opened, and
    // EftChain_CreateSized turns requests away.
    sMgr = EftFamily_NewRecord<EftChainMgr>();
    if (!sMgr) return;
    sMgr->list = Port_Addr(EftFamily_Open(kFamily, task, &kKind));
}

void EftChainMgr_Term(BtlTask *) {
    // The node pool goes with this record, so node addresses held by strands are dead afterwards.
    // EftChain_Term and EftChain_Warp test sMgr before they walk a node list.
    EftFamily_Close(kFamily);
    EftFamily_FreeRecord(sMgr);
}

// ---- keys ----------------------------------------------------------------------------------------

void EftChain_SetKey(EftArcKey *o, const EftChainWork *w, int k) {
    const EftArcParam *p = eft_chain::Param(w);
    const EftArcKeys *c = eft_chain::Keys(w);
    o->colBase = Row(c->colBase[k]);
    o->colRange = Row(c->colRange[k]);
    o->col2Base = Row(c->col2Base[k]);
    o->col2Range = Row(c->col2Range[k]);
    const f32 (*mul[3])[2] = {c->mulR, c->mulG, c->mulB};
    for (int i = 0; i < 3; i++) {
        o->mulBase[i] = mul[i][k][0];
        o->mulRange[i] = mul[i][k][1] - mul[i][k][0];
    }
    o->mulTime = c->mulTime[k] * kEftStepsPerSec;
    for (int i = 0; i < kArcValueCount; i++) o->v[i] = Convert(i, p->value[i][k], true);
    // Replaces what the loop stored with the distance from the pulse base, because UpdateStrand
    // computes the width as base plus phase times this span.
    o->v[kArcPulseEnd] = p->value[kArcPulseEnd][k] - p->value[kArcPulseBase][k];
}

void EftChain_BlendKeys(EftChainWork *w) {
    const EftArcParam *p = eft_chain::Param(w);
    const EftArcKeys *c = eft_chain::Keys(w);
    int a = 0, b = 1;
    f32 t;
    // The timeline has two legs, key 0 to 1 up to keyMid and key 1 to 2 after it. With keyMid 30
    // and keyEnd 60, a keyT of 45 blends keys 1 and 2 at 15 / 30 = 0.5.
    if (w->keyT < w->keyMid) {
        t = w->keyT / w->keyMid;
    } else {
        a = 1, b = 2;
        t = (w->keyT - w->keyMid) / (w->keyEnd - w->keyMid);
    }
    EftArcKey &o = w->cur;
    o.colBase = LerpRow(c->colBase[a], c->colBase[b], t);
    o.colRange = LerpRow(c->colRange[a], c->colRange[b], t);
    o.col2Base = LerpRow(c->col2Base[a], c->col2Base[b], t);
    o.col2Range = LerpRow(c->col2Range[a], c->col2Range[b], t);
    const f32 (*mul[3])[2] = {c->mulR, c->mulG, c->mulB};
    for (int i = 0; i < 3; i++) {
        // Both ends are blended first and the span is taken from the results, so base plus range
        // still lands on the blended high end.
        const f32 lo = Lerp(mul[i][a][0], mul[i][b][0], t), hi = Lerp(mul[i][a][1], mul[i][b][1], t);
        o.mulBase[i] = lo;
        o.mulRange[i] = hi - lo;
    }
    o.mulTime = Lerp(c->mulTime[a], c->mulTime[b], t) * kEftStepsPerSec;
    for (int i = 0; i < kArcValueCount; i++) o.v[i] = Convert(i, Lerp(p->value[i][a], p->value[i][b], t), false);
    // Both values have been blended by the loop at this point. Subtracting earlier would take the
    // span from an unblended base.
    o.v[kArcPulseEnd] = o.v[kArcPulseEnd] - o.v[kArcPulseBase];
}

// ---- the effect ----------------------------------------------------------------------------------

BtlTask *EftChain_Create(const EftChainArg *arg) {
    if (!arg) return nullptr;
    return EftChain_CreateSized(arg, EftFamily_RecordBytes(arg->param, kParamBytes),
                                EftFamily_RecordBytes(arg->keys, kKeysBytes));
}

BtlTask *EftChain_CreateSized(const EftChainArg *arg, u32 paramBytes, u32 keysBytes) {
    if (!sMgr || !EftFamily_HasMgr(kFamily) || !arg) return nullptr;
    if (EftArcFault f = EftArcParam_Check(arg->param, paramBytes); f != EftArcFault::None) {
        SayOnce(f, "definition");
        return nullptr;
    }
    if (EftArcFault f = EftArcKeys_Check(arg->keys, keysBytes); f != EftArcFault::None) {
        SayOnce(f, "colours");
        return nullptr;
    }
    // Mended: an entry past the 16-image set would be read and placed from beyond it.
    if (!arg->texSet || arg->texIdx < 0 || arg->texIdx >= kEftChainTexEntries) {
        SayOnce(arg->texSet ? EftArcFault::TexEntry : EftArcFault::Missing, "texture");
        return nullptr;
    }
    // Task arguments are game addresses: the copy lives in the program image until the init copies it.
    static EftChainArg copy;
    // One buffer serves all creations and the next call overwrites it, so Init must take its own
    // copy into the work record and nothing may keep this address.
    copy = *arg;
    return EftFamily_Create(kFamily, Port_Addr(&copy));
}

void EftChain_Init(BtlTask *task, u32 argAddr) {
    auto *w = static_cast<EftChainWork *>(EftFamily_ClearWork(&kKind, task));
    if (!w) return;
    w->arg = *Port_Ptr<EftChainArg>(argAddr);
    const EftArcParam *p = eft_chain::Param(w);
    w->flags = kChainAlive;
    // Fan chains follow the effect's direction whatever the definition flag says.
    if (p->kind == kArcKindFan || (p->flags & kArcDefOriented)) w->flags |= kChainOriented;
    // A life of zero or less means no time limit: such an effect runs until it is asked to stop.
    if (w->arg.life <= kZero) {
        w->flags |= kChainUntimed;
    } else {
        w->time = kZero;
        w->life = w->arg.life * kEftStepsPerSec;
    }
    SetDirOf(w, &w->arg.dir);
    for (int s = 0; s < kEftChainSlots; s++) {
        // Start angles are spread by the bits of the slot index: bit 0 adds a half turn about x,
        // bit 1 a half turn about y.
        w->rotX[s] = (s & 1) ? kMathfPi : kZero;
        w->rotY[s] = (s & 2) ? kMathfPi : kZero;
    }
    if (p->flags & kArcDefKeyed) {
        w->keyEnd = p->keyTime * kEftStepsPerSec;
        // The middle key is given as a fraction of the whole key time, so 0.25 puts it a quarter
        // of the way to keyEnd.
        w->keyMid = w->keyEnd * p->keyMid;
        EftChain_SetKey(&w->cur, w, 0);
    } else {
        // Without a timeline the effect sits on key 2, the same key a finished timeline ends on.
        EftChain_SetKey(&w->cur, w, 2);
    }
    // The count is read once from the key loaded above. Later blends leave nodeCount alone, and
    // EftChain_SetParam3 is the way to change it.
    w->nodeCount = w->cur.v[kArcNodeCount].toInt();
    const auto *set = Port_Ptr<EftAeTexSet16>(w->arg.texSet);
    // The index was checked by EftChain_CreateSized. The entry is copied twice because the image
    // and the palette are placed through separate records.
    w->texA = w->texB = set->tex[w->arg.texIdx];
}

void EftChain_Update(BtlTask *task) {
    EftChainWork *w = Work(task);
    const EftArcParam *p = eft_chain::Param(w);
    // A stop freezes the delay, the strands, the keys and the lifetime together. The end test and
    // the texture placing below still run, so a frozen effect can be ended and drawn.
    if (!EftFamily_IsStopped(w->arg.objId, EftStopType{w->stopKind})) {
        if (w->delay > kZero) {
            w->delay = w->delay - kOne;
        } else {
            // Once stopping, new strands appear only while endWait lasts. Strands already running
            // are still updated below and play out their lives.
            if (!(w->flags & kChainStopping) || w->endWait > kZero) {
                if (w->spawnWait <= kZero) EftChain_Spawn(w);
                else w->spawnWait = w->spawnWait - kOne;
            }
            EftChain_UpdateStrands(w);
            // With keyEnd 60, the step that takes keyT from 59 to 60 loads key 2 exactly. One more
            // pass at 60 does the same and leaves keyT at 61, which closes this branch.
            if ((p->flags & kArcDefKeyed) && w->keyT <= w->keyEnd) {
                EftChain_BlendKeys(w);
                w->keyT = w->keyT + kOne;
                if (w->keyEnd <= w->keyT) EftChain_SetKey(&w->cur, w, 2);
            }
            if (!(w->flags & kChainUntimed)) {
                w->time = w->time + kOne;
                if (w->life <= w->time) w->flags |= kChainStopping;
            }
        }
        // This lies outside the delay branch, so an effect stopped during its delay can end
        // without starting a strand. Otherwise it waits for endWait to run out and for the slots
        // to be free, which is what flags of 0 mean.
        if (w->flags & kChainStopping) {
            if (w->endWait > kZero) w->endWait = w->endWait - kOne;
            bool empty = true;
            for (const EftArcChain &ch : w->chain) empty = empty && ch.flags == 0;
            if (w->endWait <= kZero && empty) w->flags |= kChainEnd;
        }
    }
    // The task is being ended when this returns true, so the work record is not touched again.
    if (EftFamily_EndIfAsked(task, static_cast<u32>(w->flags))) return;
    BuildTex(w);
}

void EftChain_Term(BtlTask *task) {
    EftChainWork *w = Work(task);
    if (!w) return;
    w->flags = 0;
    for (EftArcChain &ch : w->chain) {
        // At a layer teardown the manager's term has run first: the pool went with its record.
        if (sMgr) EftChain_FreeNodes(&ch);
        ch.head = 0;
        ch.flags = 0;
    }
}

void EftChain_PostUpdate(BtlTask *) {}
void EftChain_Reset(BtlTask *task, u32 mask) { EftFamily_KindReset(task, mask); }

void EftChain_Draw(BtlTask *task) {
    EftChainWork *w = Work(task);
    if (EftFamily_IsHidden(w->arg.objId, EftStopType{w->stopKind}, w->flags & kChainViewOnly)) return;
    View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    Vu0Cur_Push();
    // DrawStrands projects through this matrix, and the view is tested before the push so that an
    // early return cannot leave the stack unbalanced.
    Vu0Cur_LoadMtx(&view->world2screen);
    eft_chain::DrawStrands(w);
    Vu0Cur_Pop();
}

// ---- control operations --------------------------------------------------------------------------

int EftChain_IsAlive(BtlTask *h) { return EftFamily_IsAlive(&kKind, h); }
int EftChain_Stop(BtlTask *h) { return EftFamily_Stop(&kKind, h); }
int EftChain_Kill(BtlTask *h) { return EftFamily_Kill(&kKind, h); }

int EftChain_SetPos(BtlTask *h, const Vec4 *pos) {
    if (!pos) return 0;
    // Moves the origin alone. Node positions are offsets from it, and their world places follow at
    // the next strand update.
    return EftFamily_Control(Live(h), [&](EftChainWork &w) { Vec3_Copy(&w.arg.pos, pos); });
}

int EftChain_Warp(BtlTask *h, const Vec4 *pos) {
    if (!pos) return 0;
    // Unlike EftChain_SetPos, this also rebuilds the nodes' world places at once, so a draw that
    // comes before the next update, or while the effect is stopped, shows the new place.
    return EftFamily_Control(Live(h), [&](EftChainWork &w) {
        w.arg.pos = *pos;
        if (!sMgr) return;
        for (const EftArcChain &ch : w.chain) {
            if (!(ch.flags & kArcLive)) continue;
            for (GAddr a = ch.head; a; a = eft_chain::N(a)->next) {
                EftArcNode *n = eft_chain::N(a);
                Vec3_Add(&n->world, pos, &n->pos);
                Vec3_Add(&n->world, &n->world, &n->jit);
                n->world.w = kOne;
            }
        }
    });
}

int EftChain_SetDir(BtlTask *h, const Vec4 *dir) {
    if (!dir) return 0;
    // The matrix is read when a strand is laid out, so strands already running keep their shape
    // and later ones take the new direction. The size set below behaves the same way.
    return EftFamily_Control(Live(h), [&](EftChainWork &w) { SetDirOf(&w, dir); });
}

int EftChain_SetSize(BtlTask *h, f32 size) {
    return EftFamily_Control(Live(h), [&](EftChainWork &w) { w.arg.scale = size; });
}

int EftChain_SetType(BtlTask *h, int type) {
    return EftFamily_Control(Live(h), [&](EftChainWork &w) { w.stopKind = static_cast<u8>(type); });
}

int EftChain_SetViewOnly(BtlTask *h, int) { return EftFamily_SetBits(&kKind, h, kChainViewOnly); }

int EftChain_SetParam3(BtlTask *h, f32 v) {
    return EftFamily_Control(Live(h), [&](EftChainWork &w) {
        const int n = v.toInt();
        // The clamp keeps a request within the node limits. The new count applies to strands
        // started afterwards.
        w.nodeCount = n < kEftChainMinNodes ? kEftChainMinNodes : n > kEftChainMaxNodes ? kEftChainMaxNodes : n;
    });
}

int EftChain_SetParam5(BtlTask *h, f32 v) {
    // Counted in update steps, one taken off per update, with no conversion from seconds.
    return EftFamily_Control(Live(h), [&](EftChainWork &w) { w.delay = v; });
}

int EftChain_SetParam6(BtlTask *h, f32 v) {
    // Also in update steps. It begins to run down once the effect is stopping, and spawning goes
    // on until it reaches zero.
    return EftFamily_Control(Live(h), [&](EftChainWork &w) { w.endWait = v; });
}
