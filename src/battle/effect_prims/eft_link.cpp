// Linked node strips (see battle/effect_prims/eft_link.h): the manager and its node pool, the
// record checks, the strip's timeline, keys and growth, placing, the nodes' start values and step,
// their corners, drawing and the control operations.
#include <cstddef>
#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/btl_pool.h"
#include "eft_link_local.h"
#include "maths/mathf.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Draws a row of textured quads or billboards along the line between two points and ages them from
// a pool shared by the strips. A strip's init copies its argument and sets up growth, keys and the
// texture sheet. Each update then blends the current key, places nodes along the line, steps them
// and tests for the end, and the draw pass shows the nodes marked visible. A pool node is free
// exactly when its flags are zero, and listed nodes hang from their strip's head and tail. The
// manager must exist before a strip is created, as the pool lives in its record.
const BtlTaskCls gEftLinkMgrClass =
    BtlTaskCls_Make(EftLinkMgr_Update, EftLinkMgr_Init, EftLinkMgr_Term, nullptr, EftLinkMgr_Reset, nullptr);
const BtlTaskCls gEftLinkClass =
    BtlTaskCls_Make(EftLink_Update, EftLink_Init, EftLink_Term, nullptr, EftLink_Reset, EftLink_Draw);

namespace {
using eft_link::Clamp;
using eft_link::kClipDepthScale;
using eft_link::kSpriteSub;
using eft_link::Lt;
using eft_link::MulOne;
using eft_link::SubPixels;
using eft_link::V4;

constexpr u32 kDefBytes = sizeof(EftLinkDef), kDef2Bytes = sizeof(EftLinkDef2);
constexpr f32 kByteMax = F32(0x437F0000);      // 255
constexpr int kCoinRange = 1024;
// Placing stops after this many positions: beyond the pool they could only draw shifts.
constexpr int kPlaceMax = kEftLinkNodes * 4;

constexpr EftFamilyKind kKind = {&gEftLinkClass, kEftLinkEffects, sizeof(EftLinkWork), offsetof(EftLinkWork, flags)};
constexpr EftFamilyId kFamily = EftFamilyId::Link;

// Battle lifetime: the manager record (with the node pool), null while no manager exists.
EftLinkMgr *sMgr;

EftLinkWork *Work(BtlTask *t) { return Port_Ptr<EftLinkWork>(t->work); }
EftLinkNode *N(GAddr a) { return Port_Ptr<EftLinkNode>(a); }
const EftLinkDef *Def(const EftLinkWork *w) { return Port_Ptr<EftLinkDef>(w->arg.def); }
const EftLinkDef2 *Def2(const EftLinkWork *w) { return Port_Ptr<EftLinkDef2>(w->arg.def2); }
// Views a key as a flat row of floats so that the delta and blend helpers can run over the whole
// record. A member of another type in the key would be blended as if it were a float.
f32 *Floats(EftLinkKey *k) { return reinterpret_cast<f32 *>(k); }
// Random values are stored as a base and a width, not as two ends: a base of 2 with a width of 3
// draws between 2 and 5.
f32 R(f32 a, f32 r) { return Rand_FloatRange(a, a + r); }
bool Coin() { return (Port_Rand() & 1) == 0; }

// The family's check: a task of this family whose work record holds the alive bit.
EftLinkWork *Live(BtlTask *t) { return sMgr ? EftFamily_Live<EftLinkWork>(&kKind, t) : nullptr; }

EftLinkDefFault CheckBytes(GAddr a, u32 bytes, u32 need) {
    if (!a) return EftLinkDefFault::Missing;
    if (bytes < need) return EftLinkDefFault::Short;
    return EftLinkDefFault::None;
}

// Gathers column k of both records into one key. Everything that varies over the strip's life
// passes through here, so a field left out would stay unset in the local keys that the delta and
// blend are built from.
void Key(EftLinkKey *o, const EftLinkDef *d, const EftLinkDef2 *c, int k) {
    for (int i = 0; i < 4; i++) {
        o->col0[i] = c->col0[k][i];
        o->col0Range[i] = c->col0Range[k][i];
        o->col1[i] = c->col1[k][i];
        o->col1Range[i] = c->col1Range[k][i];
    }
    for (int i = 0; i < 2; i++) {
        o->mulR[i] = c->mulR[k][i];
        o->mulG[i] = c->mulG[k][i];
        o->mulB[i] = c->mulB[k][i];
        o->pulse[i] = d->pulse[k][i];
    }
    o->mulTime = c->mulTime[k];
    o->fade0 = c->fade0[k];
    o->fade1 = c->fade1[k];
    o->rotX = d->rotX[k];
    o->rotXRange = d->rotXRange[k];
    o->rotZ = d->rotZ[k];
    o->rotZRange = d->rotZRange[k];
    o->dirAng = d->dirAng[k];
    o->dirAngRange = d->dirAngRange[k];
    o->spin = d->spin[k];
    o->spinRange = d->spinRange[k];
    o->twist = d->twist[k];
    o->ofsX = d->ofsX[k];
    o->ofsY = d->ofsY[k];
    o->shiftMin = d->shiftMin[k];
    o->shiftMax = d->shiftMax[k];
    o->dist = d->dist[k];
    o->distRange = d->distRange[k];
    o->distBase = d->distBase[k];
    for (int i = 0; i < 3; i++) {
        o->size[i] = d->size[k][i];
        o->sizeRange[i] = d->sizeRange[k][i];
    }
    o->life = d->life[k];
    o->lifeRange = d->lifeRange[k];
    o->wait = d->wait[k];
    o->waitRange = d->waitRange[k];
    o->pulseTime = d->pulseTime[k];
}

// Two-segment curve of three random points (scale) or fixed points (spacing).
void Steps(f32 (&step)[2], f32 s0, f32 s1, f32 s2, f32 dur, f32 split) {
    step[0] = (s1 - s0) / (dur * split);
    step[1] = (s2 - s1) / (dur * (kOne - split));
}

void InitGrow(EftLinkWork *w, const EftLinkDef *d) {
    w->growTime = kZero;
    w->growDur = d->growTime * kEftStepsPerSec;
    // The three scales are drawn once here and turned into slopes, so a strip keeps its own random
    // curve. The spacing has no random width and uses the same duration and split.
    const f32 s0 = R(d->scale[0], d->scaleRange[0]);
    const f32 s1 = R(d->scale[1], d->scaleRange[1]);
    const f32 s2 = R(d->scale[2], d->scaleRange[2]);
    Steps(w->scaleStep, s0, s1, s2, w->growDur, d->growSplit);
    w->scale = s0;
    Steps(w->spacingStep, d->spacing[0], d->spacing[1], d->spacing[2], w->growDur, d->growSplit);
    w->spacing = d->spacing[0];
}

void UpdateGrow(EftLinkWork *w, const EftLinkDef *d) {
    // The segment is chosen from the time before it advances. Once the duration is reached the
    // growing bit is cleared, and scale and spacing stay at the last sums.
    const int k = w->growTime / w->growDur < d->growSplit ? 0 : 1;
    w->scale = w->scale + w->scaleStep[k];
    w->spacing = w->spacing + w->spacingStep[k];
    w->growTime = w->growTime + kOne;
    if (w->growDur <= w->growTime) w->flags &= ~kLinkGrowing;
}

void Unlink(EftLinkWork *w, EftLinkNode *n) {
    if (n->prev) N(n->prev)->next = n->next;
    else w->head = n->next;
    if (n->next) N(n->next)->prev = n->prev;
    else w->tail = n->prev;
    n->prev = 0;  // the node keeps its own next: the step walks on from it
}

// Adds at the tail so that list order matches position order along the line, which EftLink_Place
// relies on when it pairs the i-th node with the i-th point.
void Append(EftLinkWork *w, EftLinkNode *n) {
    const GAddr a = Port_Addr(n);
    n->next = 0;
    n->prev = w->tail;
    if (w->tail) N(w->tail)->next = a;
    else w->head = a;
    w->tail = a;
    n->flags |= kLinkNodeListed;
}

// Draws a fresh set of start values from the strip's current key, for a new pool node as well as
// for a listed one that is restarted. It leaves the links and the origin alone; both callers set
// origin, twist and the alive bit afterwards.
void InitNode(EftLinkNode *n, const EftLinkWork *w, const EftLinkDef *d) {
    const EftLinkKey &c = w->cur;
    n->ofs = V4(c.ofsX, c.ofsY, kZero, kOne);
    // The rotation keys are fractions of a full turn, so 0.25 gives 90 degrees. The spin below is
    // scaled by half a turn and added at each step, so 0.01 turns the node 1.8 degrees per step.
    n->rotX = EftMath_WrapAngle(R(c.rotX, c.rotXRange) * kMathfTwoPi);
    n->rotZ = EftMath_WrapAngle(R(c.rotZ, c.rotZRange) * kMathfTwoPi);
    n->twist = kZero;
    n->spin = EftMath_WrapAngle(R(c.spin, c.spinRange) * kMathfPi);
    if (d->flags & kLinkDefCoinSpin) {
        // A spin range that already crosses zero gives both directions by itself, so the coin
        // counts only for a one-sided range: base 0.1 with width 0.2 gives 0.1 to 0.3, negated on
        // an even draw. The draw is taken in both cases, which keeps the random sequence the same
        // length.
        const bool across = (c.spin < kZero) != (c.spin + c.spinRange < kZero);
        const int draw = Rand_IntRange(0, kCoinRange);
        if (!across && (draw & 1) == 0) n->spin = -n->spin;
    }
    const f32 a = EftMath_WrapAngle(R(c.dirAng, c.dirAngRange) * kMathfTwoPi);
    const f32 dist = c.distBase + R(c.dist, c.distRange);
    n->dir = V4(Port_cosf(a) * dist, dist * Port_sinf(a), kZero, kOne);
    // Depends on the final sign of the spin, so it has to come after the coin flip above.
    const bool mirrored = (d->flags & kLinkDefMirror) && n->spin < kZero;
    EftLink_StartUv(&n->uv0, &n->uv1, mirrored);
    if (d->flags & kLinkDefRandomFrame) n->texFrame = f32::fromInt(Rand_IntRange(0, (w->frames - kOne).toInt()));
    n->life = R(c.life, c.lifeRange) * kEftStepsPerSec;
    n->age = kZero;
    n->delay = R(c.wait, c.waitRange) * kEftStepsPerSec;
    n->fadeIn = n->life * d->fadeIn;
    // This is the length of the fade-out, not its start. With a life of 60 and a record value of
    // 0.75 it is 15 steps, and EftLink_StepNodes begins the fade at age 45.
    n->fadeOut = n->life * (kOne - d->fadeOut);
    // Only the listed bit survives a restart, because the node keeps its place in the strip.
    // Dropping the visible bit also keeps a node with a start delay from being drawn while it
    // waits.
    n->flags = (n->flags & kLinkNodeListed) | (mirrored ? kLinkNodeMirrored : 0);
    // This bit makes the node move from its first colour to its second. It is set outright without
    // the chosen-colour flag; with that flag it takes the coin flag and a won toss, and the coin
    // is drawn only then.
    if (!(d->flags & kLinkDefChosenColour) || ((d->flags & kLinkDefCoinColour) && Coin())) n->flags |= kLinkNodeColour;
    n->fadeTime = n->life * (c.fade1 - c.fade0);
    n->fadeT = kZero;
    const Vec4 lo = V4(kZero, kZero, kZero, kZero), hi = V4(kByteMax, kByteMax, kByteMax, kByteMax);
    Vec4 c0, c1;
    for (int i = 0; i < 4; i++) c0[i] = R(c.col0[i], c.col0Range[i]);
    for (int i = 0; i < 4; i++) c1[i] = R(c.col1[i], c.col1Range[i]);
    Vec4_Clamp(&c0, &c0, &lo, &hi);
    Vec4_Clamp(&c1, &c1, &lo, &hi);
    n->col0 = c0;
    // The fourth delta is zero because opacity does not move towards the second colour; it comes
    // from the first colour and the fades.
    n->colDelta = V4(c1.x - c0.x, c1.y - c0.y, c1.z - c0.z, kZero);
    n->col = c0;
    f32 s[3];
    for (int i = 0; i < 3; i++) s[i] = R(c.size[i], c.sizeRange[i]);
    // Size runs through three random values like the growth curve: with a life of 40, a split of
    // 0.5 and sizes 1, 3 and 2, it gains 0.1 per step for 20 steps and then loses 0.05 per step.
    n->sizeVel0 = (s[1] - s[0]) / (n->life * d->sizeSplit);
    n->sizeVel1 = (s[2] - s[1]) / (n->life * (kOne - d->sizeSplit));
    n->size = s[0];
    n->scale = kOne;
    if (d->flags & kLinkDefPulse) {
        n->pulseTime = c.pulseTime * kEftStepsPerSec;
        n->pulseT = kZero;
        n->pulseD = c.pulse[1] - c.pulse[0];
        n->pulse0 = c.pulse[0];
        n->scale = c.pulse[0];
    }
    if (d->flags & kLinkDefFlicker) {
        n->mulTime = c.mulTime * kEftStepsPerSec;
        n->mulT = kZero;
        n->mulD[0] = c.mulR[1] - c.mulR[0];
        n->mulD[1] = c.mulG[1] - c.mulG[0];
        n->mulD[2] = c.mulB[1] - c.mulB[0];
        n->mul0[0] = c.mulR[0];
        n->mul0[1] = c.mulG[0];
        n->mul0[2] = c.mulB[0];
    }
}

// A free pool node for position i, appended to the strip; null when the pool is full.
EftLinkNode *NewNode(EftLinkWork *w, const EftLinkDef *d, const Vec4 *at, int i) {
    // The search starts just after the last node handed out and wraps round once, so a part of the
    // pool that was filled recently is not scanned first. An out-of-range cursor falls back to 0.
    int start = sMgr->cursor;
    if (start >= kEftLinkNodes || start < 0) start = 0;
    for (int k = 0, idx = start; k < kEftLinkNodes; k++, idx = idx + 1 >= kEftLinkNodes ? 0 : idx + 1) {
        EftLinkNode *n = &sMgr->node[idx];
        if (n->flags) continue;
        InitNode(n, w, d);
        n->origin = *at;
        // Each position turns a further step: a twist key of 0.125 puts position 2 at a quarter
        // turn.
        n->twist = EftMath_WrapAngle(f32::fromInt(i) * (w->cur.twist * kMathfTwoPi));
        n->next = n->prev = 0;
        n->flags |= kLinkNodeAlive;
        Append(w, n);
        sMgr->cursor = idx + 1 >= kEftLinkNodes ? 0 : idx + 1;
        return n;
    }
    return nullptr;
}

// Applies the transforms in written order: scale, local offset, the node's own turns, its radial
// displacement, the strip's pitch and yaw, and last the world origin. Moving the origin ahead of
// the rotations would swing the node about the world's centre instead of its point on the line.
void BuildCorners(EftLinkNode *n, const EftLinkWork *w, const EftLinkDef *d) {
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_ScaleDiagUniform(&m, &m, MulOne(MulOne(w->arg.size, w->scale), n->scale));
    Mtx_Translate(&m, &m, &n->ofs);
    Mtx_RotateZ(&m, &m, n->rotZ);
    Mtx_RotateX(&m, &m, n->rotX);
    Mtx_RotateZ(&m, &m, n->twist);
    Vec4 r = n->dir;
    // The displacement comes after the scale matrix and so is not scaled by it. It follows the
    // strip's growth here unless the record asks for the raw distance.
    if (!(d->flags & kLinkDefRawOffset)) Vec3_Scale(&r, &r, w->scale);
    Mtx_Translate(&m, &m, &r);
    Mtx_RotateX(&m, &m, w->pitch);
    Mtx_RotateY(&m, &m, w->yaw);
    Mtx_Translate(&m, &m, &n->origin);
    const f32 h = n->size * kHalf;
    const f32 xs[4] = {-h, -h, h, h}, ys[4] = {-h, h, -h, h};
    Vec4 c[4];
    for (int i = 0; i < 4; i++) c[i] = V4(xs[i], ys[i], kZero, kOne);
    Mtx_MulVec4N(n->corner, &m, c, 4);
}

// A phase that sweeps 0..period and back; false when the period is none.
f32 Sweep(f32 &t, f32 period, s32 &flags, s32 down) {
    const f32 u = Clamp(t / period, kZero, kOne);
    t = (flags & down) ? t - kOne : t + kOne;
    if (EftMath_Lt(t, kZero)) {
        flags ^= down;
        t = kZero;
    } else if (!EftMath_Lt(t, period)) {
        flags ^= down;
        t = period;
    }
    return u;
}

// Chooses how the strip goes out. With a stop delay, the fade bit may be set at once, but
// EftLink_Update holds the fade until the delay has run. Without a delay it fades if a fade length
// was set, and otherwise ends, letting its nodes live out their time.
void StopNow(EftLinkWork *w) {
    if (w->stopDelay > kZero) {
        w->flags |= kLinkStopDelay;
        if (w->fadeMax > kZero) w->flags |= kLinkFading;
    } else {
        w->flags |= w->fadeMax > kZero ? kLinkFading : kLinkEnding;
    }
    w->flags |= kLinkStopAsked;
}
}  // namespace

// ---- records -------------------------------------------------------------------------------------

const char *EftLinkDef_FaultText(EftLinkDefFault f) {
    switch (f) {
    case EftLinkDefFault::None: return "accepted";
    case EftLinkDefFault::Missing: return "no record";
    case EftLinkDefFault::Short: return "record passes its pack entry";
    case EftLinkDefFault::Layer: return "draw layer outside 0..3";
    case EftLinkDefFault::TexEntry: return "texture entry outside the 16-image set: not drawn";
    }
    return "?";
}

EftLinkDefFault EftLinkDef_Check(GAddr def, u32 bytes) {
    // The size test comes first because the layer is read from the record, which must be known to
    // be whole by then.
    if (EftLinkDefFault f = CheckBytes(def, bytes, kDefBytes); f != EftLinkDefFault::None) return f;
    if (Port_Ptr<EftLinkDef>(def)->layer >= kEftLinkLayers) return EftLinkDefFault::Layer;
    return EftLinkDefFault::None;
}

EftLinkDefFault EftLinkDef2_Check(GAddr def2, u32 bytes) { return CheckBytes(def2, bytes, kDef2Bytes); }

// ---- manager -------------------------------------------------------------------------------------

EftLinkMgr *EftLink_GetMgr() { return sMgr; }
BtlTaskList *EftLink_GetList() { return EftFamily_List(kFamily); }

void EftLinkMgr_Update(BtlTask *) {}
void EftLinkMgr_Reset(BtlTask *, u32) {}

void EftLinkMgr_Init(BtlTask *task, u32) {
    // If the record cannot be had, the pointer stays null and the family is not opened;
    // EftLink_CreateSized then refuses new strips.
    sMgr = EftFamily_NewRecord<EftLinkMgr>();
    if (!sMgr) return;
    Mtx_StoreIdentity(&sMgr->identity);
    sMgr->list = Port_Addr(EftFamily_Open(kFamily, task, &kKind));
}

void EftLinkMgr_Term(BtlTask *) {
    EftFamily_Close(kFamily);
    EftFamily_FreeRecord(sMgr);
}

// ---- keys ----------------------------------------------------------------------------------------

void EftLink_SetKey(EftLinkWork *w, int k) { Key(&w->cur, Def(w), Def2(w), k); }

// Prepares the deltas for the segment the strip is in. It runs once at time zero and again after
// each keyed step, but works only at the start and at the moment the split is passed.
void EftLink_InitKeys(EftLinkWork *w) {
    int seg;
    if (w->time <= kZero) {
        w->keyDur = Def(w)->keyTime * kEftStepsPerSec;
        w->keySplit = w->keyDur * Def(w)->keySplit;
    }
    // With a key time of 60 steps and a split at 30, times 1 to 29 return early and time 30 builds
    // the second segment. A split of 0 goes straight to the second segment, so EftLink_UpdateKeys
    // does not divide by a zero-length first one.
    if (w->keySplit > w->time || (w->flags & kLinkSecondKeys)) {
        if (w->time > kZero) return;
        seg = 1;
    } else {
        w->flags |= kLinkSecondKeys;
        seg = 2;
    }
    EftLinkKey lo, hi;
    Key(&lo, Def(w), Def2(w), seg - 1);
    Key(&hi, Def(w), Def2(w), seg);
    EftKeys_Delta(Floats(&w->delta), Floats(&lo), Floats(&hi), kEftLinkKeyFloats);
}

void EftLink_UpdateKeys(EftLinkWork *w) {
    const bool second = w->flags & kLinkSecondKeys;
    // Time is measured within the segment: with the split at 30 of 60 steps, time 45 gives (45 -
    // 30) / 30 = 0.5, halfway from key 1 to key 2.
    const f32 t = second ? (w->time - w->keySplit) / (w->keyDur - w->keySplit) : w->time / w->keySplit;
    EftLinkKey lo;
    Key(&lo, Def(w), Def2(w), second ? 1 : 0);
    EftKeys_Blend(Floats(&w->cur), Floats(&lo), Floats(&w->delta), t, kEftLinkKeyFloats);
}

// ---- the strip -----------------------------------------------------------------------------------

BtlTask *EftLink_Create(const EftLinkArg *arg) {
    if (!arg) return nullptr;
    return EftLink_CreateSized(arg, EftFamily_RecordBytes(arg->def, kDefBytes),
                               EftFamily_RecordBytes(arg->def2, kDef2Bytes));
}

BtlTask *EftLink_CreateSized(const EftLinkArg *arg, u32 defBytes, u32 def2Bytes) {
    // The records are checked before the task exists, since the init reads both definitions
    // without further tests.
    if (!sMgr || !EftFamily_HasMgr(kFamily) || !arg) return nullptr;
    if (EftLinkDefFault f = EftLinkDef_Check(arg->def, defBytes); f != EftLinkDefFault::None) {
        eft_link::SayOnce(f, "strip", "definition");
        return nullptr;
    }
    if (EftLinkDefFault f = EftLinkDef2_Check(arg->def2, def2Bytes); f != EftLinkDefFault::None) {
        eft_link::SayOnce(f, "strip", "colours");
        return nullptr;
    }
    // Task arguments are game addresses: the copy lives in the program image until the init copies it.
    static EftLinkArg copy;
    copy = *arg;
    return EftFamily_Create(kFamily, Port_Addr(&copy));
}

void EftLink_Init(BtlTask *task, u32 argAddr) {
    EftLinkWork *w = Work(task);
    // The clear matters beyond tidiness: EftLink_InitKeys recognises the first call by a time of
    // zero, and an empty list is a zero head and tail.
    memset(w, 0, sizeof(*w));
    w->arg = *Port_Ptr<EftLinkArg>(argAddr);
    w->texIdx = EftLink_SelectTex(&w->tex, &w->clut, w->arg.tex, w->arg.frame, w->arg.clutFrame);
    // A bad texture entry is reported but does not refuse the strip: it goes on stepping its
    // nodes, and EftLink_Draw returns early for it.
    if (w->texIdx >= kEftLinkTexEntries) eft_link::SayOnce(EftLinkDefFault::TexEntry, "strip", "texture");
    const EftLinkDef *d = Def(w);
    if (d->flags & kLinkDefGrow) {
        InitGrow(w, d);
        w->flags |= kLinkGrowing;
    } else {
        w->spacing = d->spacing[0];
        w->scale = kOne;
    }
    if (d->flags & kLinkDefKeyed) {
        // Only the deltas are ready after this call. The current key is filled by
        // EftLink_UpdateKeys, which the first full update runs before any node is placed.
        EftLink_InitKeys(w);
        w->flags |= kLinkKeyed;
    } else {
        // An unkeyed strip uses the last key throughout, the same one a keyed strip settles on
        // when its key time is over.
        EftLink_SetKey(w, 2);
    }
    if (const int frames = EftLink_BuildSheet(w->uv, d->cols, d->rows)) {
        w->frames = f32::fromInt(frames);
        w->flags |= kLinkSheet;
    }
    w->flags |= kLinkAlive;
    if (d->flags & kLinkDefNoDepth) w->flags |= kLinkNoDepth;
}

// Walks the points of the line and the node list side by side. A point without a node gets a new
// one, a dead node is restarted at its point, and a live one is only marked as placed and keeps
// its old origin. Nodes past the last point get no mark, so they are freed when their life ends.
void EftLink_Place(EftLinkWork *w) {
    const EftLinkDef *d = Def(w);
    Vec4 dir;
    Vec3_Sub(&dir, &w->arg.pos2, &w->arg.pos);
    const f32 len = Vec3_Length(&dir);
    if (len <= kZero) return;
    const f32 n = len / w->spacing;
    Vec3_Normalize(&dir, &dir);
    dir.w = kZero;
    w->dir = dir;
    w->pitch = EftMath_WrapAngle(Port_asinf(-Clamp(dir.y, -kOne, kOne)));
    w->yaw = EftMath_WrapAngle(Port_atan2f(dir.x, dir.z));
    // The fraction is dropped: a length of 10 with a spacing of 3 gives three points, at 0, 3 and
    // 6 along the line.
    int count = n.toInt();
    if (count <= 0) return;
    if (count > kPlaceMax) count = kPlaceMax;
    GAddr at = w->head;
    // Nothing frees a node during the placing: once the pool is found full, the later points
    // (their draws still taken) skip the search of the whole pool.
    bool full = false;
    for (int i = 0; i < count; i++) {
        Vec4 point;
        Vec3_ScaleAdd(&point, &dir, &w->arg.pos, len * (f32::fromInt(i) / n));
        // The random shift along the line is drawn for each point, even where a live node makes no
        // use of it, so the number of draws does not depend on the nodes' state.
        Vec3_ScaleAdd(&point, &dir, &point, Rand_FloatRange(w->cur.shiftMin, w->cur.shiftMax));
        point.w = kOne;
        if (!at) {
            if (!full && !NewNode(w, d, &point, i)) full = true;
            continue;
        }
        EftLinkNode *node = N(at);
        if (!(node->flags & kLinkNodeAlive)) {
            InitNode(node, w, d);
            node->origin = point;
            node->twist = EftMath_WrapAngle(w->cur.twist * kMathfTwoPi * f32::fromInt(i));
            node->flags |= kLinkNodeAlive;
        }
        node->flags |= kLinkNodePlaced;
        at = node->next;
    }
}

// Ages each node by one step and works out its scale, size, colour, sheet frame and corners. It
// must follow EftLink_Place, because a dying node is kept or freed by the placed mark set there,
// and that mark is cleared again here.
void EftLink_StepNodes(EftLinkWork *w, f32 fade) {
    const EftLinkDef *d = Def(w);
    const bool sprite = d->flags & kLinkDefSprite;
    for (GAddr a = w->head; a;) {
        EftLinkNode *n = N(a);
        // The next address is taken before the node is touched, since a freed node is unlinked and
        // its link cleared further down.
        a = n->next;
        if (Lt(kZero, n->delay)) {
            n->delay = n->delay - kOne;
            continue;
        }
        const f32 t = Clamp(n->age / n->life, kZero, kOne);
        if (d->flags & kLinkDefPulse) n->scale = n->pulse0 + Sweep(n->pulseT, n->pulseTime, n->flags, kLinkNodePulseDown) * n->pulseD;
        f32 mul[3] = {kOne, kOne, kOne};
        if (d->flags & kLinkDefFlicker) {
            const f32 u = Sweep(n->mulT, n->mulTime, n->flags, kLinkNodeFlickerDown);
            for (int i = 0; i < 3; i++) mul[i] = n->mul0[i] + u * n->mulD[i];
        }
        n->size = n->size + (Lt(t, d->sizeSplit) ? n->sizeVel0 : n->sizeVel1);
        n->rotZ = EftMath_WrapAngle(n->spin + n->rotZ);
        f32 alpha = kOne;
        if (Lt(t, d->fadeIn)) alpha = n->age / n->fadeIn;
        // Tested second, so the fade-out wins where the two fades overlap. With a life of 60 and
        // 15 fade-out steps, age 50 gives 1 - (50 - 45) / 15 = 2/3.
        if (!Lt(t, d->fadeOut)) alpha = kOne - (n->age - (n->life - n->fadeOut)) / n->fadeOut;
        if (!(n->flags & kLinkNodeColour)) {
            for (int i = 0; i < 3; i++) n->col[i] = MulOne(mul[i], n->col0[i]);
        } else {
            const f32 u = Clamp(n->fadeT / n->fadeTime, kZero, kOne);
            for (int i = 0; i < 3; i++) n->col[i] = MulOne(mul[i], n->col0[i] + u * n->colDelta[i]);
            // The colour phase advances only inside the window between the two fade keys, so the
            // colour rests at its start before the window and holds what it reached after it.
            if (!Lt(t, w->cur.fade0) && Lt(t, w->cur.fade1)) n->fadeT = n->fadeT + kOne;
        }
        n->col.w = MulOne(fade, MulOne(alpha, n->col0.w));
        for (int i = 0; i < 4; i++) n->col[i] = Clamp(n->col[i], kZero, kByteMax);
        if (w->flags & kLinkSheet) {
            const int frames = w->frames.toInt();
            EftLink_FrameUv(&n->uv0, &n->uv1, w->uv, frames, n->texFrame, n->flags & kLinkNodeMirrored);
            // Mended: a step of 0 frames leaves the sheet on its frame instead of dividing by 0.
            if (d->texStep && w->time.toInt() % d->texStep == 0) {
                n->texFrame = n->texFrame + kOne;
                if (n->texFrame >= w->frames) n->texFrame = kZero;
            }
        }
        if (Lt(kZero, n->col.w) && Lt(kZero, n->size)) {
            if (!sprite) BuildCorners(n, w, d);
            n->flags |= kLinkNodeVisible;
        } else {
            n->flags &= ~kLinkNodeVisible;
        }
        n->age = n->age + kOne;
        if (!Lt(n->age, n->life)) {
            n->flags &= ~kLinkNodeAlive;
            // A dead node whose point still exists stays listed, so the next placing restarts it
            // in the same position. It goes back to the pool when the strip is ending or its point
            // is gone.
            if ((w->flags & kLinkEnding) || !(n->flags & kLinkNodePlaced)) {
                n->flags = 0;
                Unlink(w, n);
                n->next = 0;
                continue;
            }
        }
        n->flags &= ~kLinkNodePlaced;
    }
}

int EftLink_NodeCount(const EftLinkWork *w) {
    int n = 0;
    // The bound ends the walk even if the links form a loop; a result of one more than the pool
    // size can only come from such a list.
    for (GAddr a = w->head; a && n <= kEftLinkNodes; a = N(a)->next) n++;
    return n;
}

// Runs one step in a fixed order: fade, growth and keys first, as new nodes read the current key,
// then placing, stepping and the end tests. A stopped strip skips all of this, its start delay
// included, but still has its texture built.
void EftLink_Update(BtlTask *task) {
    EftLinkWork *w = Work(task);
    if (!EftFamily_IsStopped(w->arg.objId, EftStopType{static_cast<u8>(w->type)})) {
        if (w->delay > kZero) {
            w->delay = w->delay - kOne;
        } else {
            f32 f = kOne;
            if ((w->flags & kLinkFading) && !(w->flags & kLinkStopDelay)) {
                // The fade counts down from its full length: set to 2, it yields 1, 0.5 and 0, and
                // on that third step the counter drops below zero and the strip is marked gone.
                f = Clamp(w->fade / w->fadeMax, kZero, kOne);
                w->fade = w->fade - kOne;
                if (w->fade < kZero) w->flags = (w->flags & ~(kLinkAlive | kLinkStopDelay)) | kLinkGone;
            }
            const EftLinkDef *d = Def(w);
            if (w->flags & kLinkGrowing) UpdateGrow(w, d);
            if (w->flags & kLinkKeyed) EftLink_UpdateKeys(w);
            if (!(w->flags & kLinkEnding)) EftLink_Place(w);
            EftLink_StepNodes(w, f);
            w->time = w->time + kOne;
            if (w->flags & kLinkKeyed) {
                EftLink_InitKeys(w);
                if (w->time >= w->keyDur) {
                    EftLink_SetKey(w, 2);
                    w->flags &= ~kLinkKeyed;
                }
            }
            // The argument's life is in seconds and is converted to steps; zero or less means no
            // time limit.
            if (w->arg.life > kZero && w->arg.life * kEftStepsPerSec <= w->time)
                w->flags |= w->fadeMax > kZero ? (kLinkStopAsked | kLinkFading) : kLinkEnding;
            // When the delay runs out, a strip with a fade begins it on the next step, while one
            // without goes straight to ending.
            if (w->flags & kLinkStopDelay) {
                w->stopDelay = w->stopDelay - kOne;
                if (w->stopDelay <= kZero) {
                    w->flags &= ~kLinkStopDelay;
                    if (!(w->flags & kLinkFading)) w->flags |= kLinkEnding;
                }
            }
            // An ending strip places nothing more, so the list drains as nodes die; the task is
            // done once it is empty.
            if ((w->flags & kLinkEnding) && !w->head) w->flags = (w->flags & ~kLinkAlive) | kLinkFinished;
            if (w->flags & (kLinkFinished | kLinkGone)) BtlTask_SetDead(task);
        }
    }
    if (!(w->flags & (kLinkFinished | kLinkGone))) EftLink_BuildTex(w->arg.tex, w->texIdx, &w->tex, &w->clut);
}

void EftLink_Term(BtlTask *task) {
    EftLinkWork *w = Work(task);
    // At a layer teardown the manager's term has run first: the pool went with its record.
    for (GAddr a = sMgr ? w->head : 0; a;) {
        EftLinkNode *n = N(a);
        a = n->next;
        n->flags = 0;
        n->next = n->prev = 0;
    }
    w->head = w->tail = 0;
    w->flags = 0;
}

void EftLink_Reset(BtlTask *task, u32 mask) { EftFamily_KindReset(task, mask); }

void EftLink_Draw(BtlTask *task) {
    EftLinkWork *w = Work(task);
    if (w->texIdx >= kEftLinkTexEntries || !w->arg.tex || !sMgr) return;
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    const EftLinkDef *d = Def(w);
    Mtx44 m;
    Mtx_Copy(&m, &sMgr->identity);
    Mtx_RotateX(&m, &m, w->pitch);
    Mtx_RotateY(&m, &m, w->yaw);
    // The early returns above all come before this push, so it stays paired with the pop at the
    // end. Node positions are in world space, and the loaded matrix takes them to the screen.
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    const int noDepth = (w->flags & kLinkNoDepth) ? 1 : 0;
    const int layer = d->layer;
    const u64 tex0 = Port_Ptr<EftLinkTexSet>(w->arg.tex)->tex[w->texIdx].tex0;
    const bool clipped = d->flags & kLinkDefClipped;
    for (GAddr a = w->head; a; a = N(a)->next) {
        const EftLinkNode *n = N(a);
        if (!(n->flags & kLinkNodeVisible)) continue;
        if (!(d->flags & kLinkDefSprite)) {
            if (clipped) EftLink_DrawQuadClipped(n->corner, &n->uv0, &n->uv1, &n->col, layer, tex0, noDepth);
            else EftLink_DrawQuad(n->corner, &n->uv0, &n->uv1, &n->col, layer, tex0, noDepth);
            continue;
        }
        // Billboards have no prebuilt corners, so the centre is found here: the displacement is
        // scaled, turned by the strip's pitch and yaw, then added to the origin.
        Vec4 p = n->dir;
        if (!(d->flags & kLinkDefRawOffset)) Vec3_Scale(&p, &p, w->arg.size * w->scale);
        p.w = kOne;
        Mtx_MulVec4(&p, &m, &p);
        Vec3_Add(&p, &p, &n->origin);
        p.w = kOne;
        const f32 half = n->size * w->arg.size * w->scale * n->scale * kHalf;
        const f32 rot = EftMath_WrapAngle(n->rotZ + n->twist);
        if (clipped) {
            EftLink_DrawBillboardClipped(&p, half, half, &n->col, &n->ofs, n->uv0.x, n->uv0.y, n->uv1.z, n->uv1.w, rot,
                                         layer, noDepth, tex0, kClipDepthScale);
        } else {
            EftLink_DrawBillboard(&p, half * kSpriteSub, half * kSpriteSub, &n->col, SubPixels(n->ofs.x),
                                  SubPixels(n->ofs.y), n->uv0.x, n->uv0.y, n->uv1.z, n->uv1.w, rot, layer, noDepth,
                                  tex0, &sMgr->identity);
        }
    }
    Vu0Cur_Pop();
}

// ---- control operations --------------------------------------------------------------------------

int EftLink_IsAlive(BtlTask *h) { return Live(h) ? 1 : 0; }

int EftLink_Stop(BtlTask *h) {
    EftLinkWork *w = Live(h);
    if (!w) return 0;
    // A repeated stop still reports success but changes nothing, so a fade or delay already
    // running is not disturbed.
    if (!(w->flags & kLinkStopAsked)) StopNow(w);
    return 1;
}

// Only sets bits; the task is marked dead at the end of the next update that is neither stopped
// nor still waiting out the start delay.
int EftLink_Kill(BtlTask *h) { return EftFamily_SetBits(&kKind, h, kLinkGone | kLinkEnding); }

int EftLink_SetFade(BtlTask *h, f32 frames) {
    // Both the counter and its full length are set, so a call during a fade starts it again from
    // full opacity.
    return EftFamily_Control(Live(h), [&](EftLinkWork &w) { w.fade = w.fadeMax = frames; });
}

int EftLink_SetPos(BtlTask *h, const Vec4 *pos) {
    // Nodes already alive keep their origin; the new line is taken up by new and restarted nodes.
    return pos ? EftFamily_Control(Live(h), [&](EftLinkWork &w) { w.arg.pos = *pos; }) : 0;
}

int EftLink_SetPos2(BtlTask *h, const Vec4 *pos) {
    return pos ? EftFamily_Control(Live(h), [&](EftLinkWork &w) { w.arg.pos2 = *pos; }) : 0;
}

// Leaves the strip unchanged and only reports whether it is live: the direction is worked out from
// the two end points at each placing.
int EftLink_SetDir(BtlTask *h, const Vec4 *) { return Live(h) ? 1 : 0; }
int EftLink_Warp(BtlTask *h, const Vec4 *) { return Live(h) ? 1 : 0; }

int EftLink_SetSize(BtlTask *h, f32 size) {
    return EftFamily_Control(Live(h), [&](EftLinkWork &w) { w.arg.size = size; });
}

int EftLink_SetDelay(BtlTask *h, f32 frames) {
    return EftFamily_Control(Live(h), [&](EftLinkWork &w) { w.delay = frames / kEftStepsPerSec; });
}

int EftLink_SetStopDelay(BtlTask *h, f32 frames) {
    return EftFamily_Control(Live(h), [&](EftLinkWork &w) { w.stopDelay = frames; });
}

int EftLink_SetType(BtlTask *h, int type) {
    // Recognises a strip by its class's update function. A strip task that is no longer live still
    // returns 1, but the type is written only to a live one.
    if (!sMgr || !h || !h->work || !h->cls || Port_Ptr<const BtlTaskCls>(h->cls)->update != gEftLinkClass.update) return 0;
    if (EftLinkWork *w = Live(h)) w->type = type;
    return 1;
}
