// Effect-set playback (see battle/effect_sets/eft_emit.h): the playback state, the spawn flags of
// the phases, spawning with its anchors, directions, scatter and size keys, the liveness and
// marking walks, the widths and the node slots.
#include <cstring>

#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "eft_emit_local.h"
#include "maths/mathf.h"
#include "port/core/pending.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

using eft_emit::Group;
using eft_emit::Hdr;
using eft_emit::Part;

// Plays the parts of a bound effect set over time. Events become spawn flags for each part, the
// node block supplies positions, and EftEmit_Spawn combines both into a call to the part type's
// spawner and records the outcome. The playback state is shared by all these steps and indexed by
// set-wide part number: lifecycle bits, current size and up to two effect handles. It has to be
// initialised after the set is bound, since the owner and the opening sizes come from the set.
// Flags are computed from the lifecycle bits that earlier spawn calls left, so the two steps
// belong together in each update.
s32 gEftEmitNodeSlot[kEftEmitNodeCodes] = {0, 1, 2, 3, 4, -1, -1, 5};

namespace {
constexpr f32 kFps = F32(0x41F00000);      // 30 frames a second
constexpr f32 kRandDiv = F32(0x4EFFFFFF);  // 2147483520
constexpr f32 kTwoPi = F32(0x40C90FDA);    // 6.283185
constexpr int kOwnPos = 5;                 // node code: the owner's own position
constexpr int kOppNode = 6;                // node code: the opponent's node 3
constexpr int kOppAnchorNode = 3;
constexpr int kPhaseEnd = 2, kPhaseMarked = 6;
constexpr int kTypeRibbon = 17;

// Request bits and the phase each opens and the end phase each stops.
struct PhaseBit {
    u32 bit;
    u8 phase, endPhase;
};
// Bit 0x10, for example, creates parts of phase 3 and stops parts whose end phase is 4. Bit 0x8
// has no row: it is still gathered below because it binds a node slot. An end phase of 0 matches
// no row, so no event stops such a part.
constexpr PhaseBit kPhaseBits[] = {{0x2, 0, 1}, {0x4, 1, 2}, {0x10, 3, 4}, {0x20, 4, 5}, {0x40, 5, 6}};
// The technique event bits an owner's request is made of.
constexpr u32 kReqBits[] = {0x2, 0x4, 0x8, 0x10, 0x20, 0x40};
constexpr u32 kFreezeBit = 0x400;

EftEmitState *State(GAddr state) { return state ? Port_Ptr<EftEmitState>(state) : nullptr; }
EftEmitNodes *Nodes(GAddr nodes) { return nodes ? Port_Ptr<EftEmitNodes>(nodes) : nullptr; }
const EftOwner *Owner(GAddr owner) { return owner ? Port_Ptr<EftOwner>(owner) : nullptr; }
const EftShotParam *Param(const EftOwner *o) { return o && o->param ? Port_Ptr<EftShotParam>(o->param) : nullptr; }

// A draw of 1073741760 gives 0.5.
f32 R() { return f32::fromUint(Port_Rand()) / kRandDiv; }

// The keyed curve shared by the size keys and the widths: start to mid over the split, mid to
// last up to the total, then last; never below 0.
f32 Keyed(f32 t, f32 total, f32 split, f32 start, f32 mid, f32 last) {
    f32 v;
    // With total 30, split 10 and keys 0, 2, 1, time 5 gives 1, time 20 gives 1.5 and time 30
    // gives 1. A split of 0 skips this branch, and a split equal to the total skips the next, so
    // neither divides by zero.
    if (t < split) v = start + (t / split) * (mid - start);
    else if (t < total) v = mid + ((t - split) / (total - split)) * (last - mid);
    else return last;
    return v < kZero ? kZero : v;
}

int CurNode(const EftEmitDef *d, u8 b) { return (b & kEftPartAltNode) ? d->altNode : d->node; }

// The event bits of mask the object's technique events hold.
u32 EventReq(int objId, u32 extra) {
    u32 req = 0;
    for (u32 bit : kReqBits)
        if (EftShot_TestBits(objId, bit)) req |= bit;
    if (extra && EftShot_TestBits(objId, extra)) req |= extra;
    return req;
}

Vec4 NodePos(int objId, int node) {
    Vec4 p;
    BtlCharApi_GetNodePos(objId, node, &p);
    return p;
}

// Direction by mode; a mode past 5 counts as 0.
Vec4 Direction(int mode, const Vec4 *dir) {
    // Starts as a copy, so mode 0 and unknown modes pass the caller's direction through.
    Vec4 d = *dir, up;
    switch (mode) {
    case 1: Vec3_Scale(&d, dir, kMinusOne); break;
    case 2:
    case 3: {
        Vec4_Set(&up, kZero, kOne, kZero, kZero);
        // Straight down is parallel to the Y axis and their cross product would be zero, so the Z
        // axis stands in.
        if (dir->y == kMinusOne) Vec4_Set(&up, kZero, kZero, kOne, kZero);
        Vec4 side;
        Vec3_Cross(&side, dir, &up);
        // Crossing twice gives a vector at right angles to the direction, in the plane it shares
        // with up. For direction (0, 0, 1) mode 2 gives (0, -1, 0) and mode 3 gives (0, 1, 0).
        Vec3_Cross(&d, dir, &side);
        if (mode == 3) Vec3_Scale(&d, &d, kMinusOne);
        break;
    }
    case 4: Vec4_Set(&d, kZero, kMinusOne, kZero, kOne); break;
    case 5: Vec4_Set(&d, kZero, kOne, kZero, kOne); break;
    default: break;
    }
    return d;
}

// A point within `spread` of the anchor, across the caller's direction (two draws: angle, radius).
void Scatter(Vec4 *at, f32 spread, const Vec4 *dir) {
    f32 a = R() * kTwoPi;
    // Folds the angle from 0..2pi into -pi..pi before the rotation.
    if (!(a < kMathfPi)) a -= kTwoPi;
    // The radius is drawn evenly, not the area, so points gather towards the centre. Angle first,
    // then radius: swapping the draws would change the result for the same random sequence.
    const f32 r = spread * R();
    Vec4 o, t;
    Vec4_Set(&o, kZero, r, kZero, kZero);
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_RotateZ(&m, &m, a);
    Mtx_MulVec3(&t, &m, &o);
    // The offset lies in the XY plane so far; this second rotation turns the Z axis onto the
    // direction, which lays the disc across it.
    Mtx_StoreIdentity(&m);
    Mtx_RotateX(&m, &m, Port_asinf(-dir->y));
    Mtx_RotateY(&m, &m, Port_atan2f(dir->x, dir->z));
    Mtx_MulVec3(&o, &m, &t);
    Vec3_Add(at, at, &o);
}

void KeySize(EftEmitState *st, int n, const EftEmitDef *d) {
    // A positive scaleTime, in seconds, selects the keyed curve: 1 second with split 0.5 runs 30
    // frames and turns at frame 15.
    if (d->scaleTime > kZero) {
        st->time[n] += kOne;
        const f32 total = d->scaleTime * kFps;
        st->scale[n] = Keyed(st->time[n], total, total * d->scaleSplit, d->scale0, d->scale1, d->scale2);
        return;
    }
    st->scale[n] += d->scaleStep;
    // Without a curve scale2 is the limit, and 0 means no limit. Starting at 1 with step 0.5 and
    // limit 2, the size goes 1.5, 2, 2.
    if (d->scale2 == kZero) return;
    if (d->scaleStep > kZero && d->scale2 < st->scale[n]) st->scale[n] = d->scale2;
    if (d->scaleStep < kZero) {
        if (st->scale[n] < d->scale2) st->scale[n] = d->scale2;
        if (st->scale[n] < kZero) st->scale[n] = kZero;
    }
}

// Visits every part of the mask's types.
template <class Fn>
void EachPart(GAddr set, Fn fn) {
    const EftEmitHdr *h = Hdr(set);
    if (!h) return;
    for (int t = 0; t < kEftSetTypes; t++) {
        if (!(h->mask & 1u << t)) continue;
        // A type in the mask without a group counts 0 parts, so the callback gets a valid index
        // and definition and need not test them.
        const int count = EftEmit_PartCount(set, t);
        for (int i = 0; i < count; i++) fn(t, i, Part(set, t, i), EftEmit_GetDef(set, t, i));
    }
}
}  // namespace

// Codes 5 and 6 have no slot because they are positions found in other ways, and code 7 maps to
// slot 5. The table is writable, so its value is range-checked as well as the code.
int EftEmit_NodeSlot(int code) {
    if (code < 0 || code >= kEftEmitNodeCodes) return -1;
    const int slot = gEftEmitNodeSlot[code];
    return slot >= 0 && slot < kEftEmitSlots ? slot : -1;
}

void EftEmit_InitState(GAddr set, GAddr state) {
    EftEmitState *st = State(state);
    if (!st) return;
    memset(st, 0, sizeof(*st));
    const EftEmitSet *s = eft_emit::Set(set);
    // Recorded before the header test, so a set that bound nothing still gives its owner while
    // sizes and widths stay zero.
    st->owner = s ? s->owner : 0;
    const EftEmitHdr *h = Hdr(set);
    if (!h) return;
    const auto *defs = Port_Ptr<EftEmitDef>(s->defs);
    for (int n = 0; n < h->nParts; n++) st->scale[n] = defs[n].scale0;
    st->trailWidth = h->width0;
    st->trailTotal = h->widthTime * kFps;
    st->trailSplit = st->trailTotal * h->widthSplit;
    st->width2 = h->b0;
    st->width2Total = h->bTime * kFps;
    st->width2Split = st->width2Total * h->bSplit;
}

void EftEmit_TermState(GAddr) {}

u32 EftEmit_GetFlags(GAddr set, GAddr state, int, int type, int idx, int ending, int kill, u32 req) {
    const int n = Part(set, type, idx);
    EftEmitState *st = State(state);
    if (n < 0 || !st) return 0;
    const EftEmitDef *d = EftEmit_GetDef(set, type, idx);
    const u8 b = st->flags[n];
    u32 f = 0;
    if (kill) {
        // A kill ignores the request, the pending mark and the ending state.
        f = kEftSpawnStop | kEftSpawnCut;
    } else {
        for (const PhaseBit &p : kPhaseBits) {
            if (!(req & p.bit)) continue;
            if (d->phase == p.phase) f |= kEftSpawnCreate;
            if (d->endPhase == p.endPhase) f |= kEftSpawnStop;
        }
        if (b & kEftPartPending) f |= kEftSpawnCreate;
        if ((b & kEftPartRestart) && type == kTypeRibbon) {
            f |= kEftSpawnRestart;
            // The restart request is used up by this read, so a second call in the same update
            // would not report it.
            st->flags[n] &= ~kEftPartRestart;
        }
        // Ending is what creates phase 2 parts. Other parts are stopped by it, except those
        // waiting for a hit mark, which are left as they are.
        if (ending && d->phase != kPhaseMarked) f |= d->phase == kPhaseEnd ? kEftSpawnCreate : kEftSpawnStop;
    }
    // Events may stay set for several updates; these two masks keep a part from being created or
    // stopped again.
    if (b & kEftPartSpawned) f &= ~kEftSpawnCreate;
    if (b & kEftPartEnded) f &= ~kEftSpawnStop;
    if (!(d->flags & 0x2)) {
        // The bits were read before this call's creation, so a part being created returns here
        // without kEftSpawnLive and its size curve does not advance yet.
        if (!(b & kEftPartSpawned)) return f;
        if (d->phase != kPhaseEnd) f |= kEftSpawnFollow;
    } else {
        f &= ~kEftSpawnFollow;
        if (type == 15 || type == kTypeRibbon) f |= kEftSpawnEnd2;
        if (!(b & kEftPartSpawned)) return f;
    }
    // An ended part returns without kEftSpawnLive, which freezes its size at the last value.
    if (b & kEftPartEnded) return f;
    // Parts at the owner's own position turn in any case; for the others the definition's flag
    // decides.
    if (CurNode(d, b) == kOwnPos) return f | kEftSpawnLive | kEftSpawnTurn;
    return f | kEftSpawnLive | (d->flags & kEftSpawnTurn);
}

u32 EftEmit_GetFlagsFromReq(GAddr set, GAddr state, int objId, int type, int idx, int ending, int kill) {
    return EftEmit_GetFlags(set, state, objId, type, idx, ending, kill, EventReq(objId, 0));
}

u32 EftEmit_GetFlagsFromMask(GAddr set, GAddr state, int objId, int type, int idx, int ending, int kill, u32 mask) {
    // Shifts a mask that counts events from bit 0 to the request bits, which start at 0x2: mask
    // 0x9 becomes 0x12 and opens phases 0 and 3.
    return EftEmit_GetFlags(set, state, objId, type, idx, ending, kill, (mask & 0x3F) * 2);
}

u32 EftEmit_GetResetFlags(GAddr set, GAddr state, int type, int idx) {
    const int n = Part(set, type, idx);
    const EftEmitState *st = State(state);
    if (n < 0 || !st) return 0;
    const u8 b = st->flags[n];
    // Covers parts that are spawned and not yet ended. Of these, ribbons and parts at the owner's
    // position are moved along with a warp; the rest need nothing.
    if ((b & (kEftPartSpawned | kEftPartEnded)) != kEftPartSpawned) return 0;
    if (type == kTypeRibbon || CurNode(EftEmit_GetDef(set, type, idx), b) == kOwnPos)
        return kEftSpawnFollow | kEftSpawnWarp;
    return 0;
}

int EftEmit_IsPartDeferred(GAddr set, int type, int idx) {
    // The node code that belongs to each phase (-1: phases 2 and 6 are never deferred).
    static constexpr s8 kPhaseNode[8] = {0, 1, -1, 2, 3, 4, -1, -1};
    const EftEmitDef *d = EftEmit_GetDef(set, type, idx);
    if (!d || d->phase >= 8 || kPhaseNode[d->phase] < 0) return 0;
    if (!(EftEmit_GetPhaseMask(set) & 1 << d->phase)) return 0;
    // With bit 3 set in the set's phase mask, a phase 3 part is deferred if its node code is 2 or
    // 5, and not if it is, say, 1.
    return d->node == kOwnPos || d->node == kPhaseNode[d->phase];
}

void EftEmit_Spawn(GAddr set, GAddr state, GAddr nodes, const Vec4 *pos, const Vec4 *dir, int objId, int node, int cls,
                   int type, int idx, u32 flags, f32 scale) {
    const int n = Part(set, type, idx);
    EftEmitState *st = State(state);
    if (n < 0 || !st || !pos || !dir) return;
    const EftEmitDef *d = EftEmit_GetDef(set, type, idx);
    const u8 b = st->flags[n];
    if (d->flags2 & 0x1) {
        const int want = (d->flags2 >> 4) & 1;
        // Spawns the part only if the opponent's flag matches the wanted value. The return comes
        // before any state is written, so a refused part stays unspawned and a later call tests it
        // again.
        if (((BtlCharApi_ObjGetParamFlags0(BtlCharApi_GetOpponentObjId(objId)) >> 7) & 1) != want) return;
    }
    const int code = CurNode(d, b);
    const int slot = EftEmit_NodeSlot(code);
    if ((flags & kEftSpawnCreate) && !(b & kEftPartSpawned)) {
        // End and hit-marked parts must have no end phase, and a part without an end phase needs a
        // positive rate. A refusal leaves the lifecycle bits untouched.
        if ((d->phase == kPhaseEnd || d->phase == kPhaseMarked) && d->endPhase != 0) return;
        if (d->endPhase == 0 && d->rate <= kZero) return;
    }
    // Parts created by the ending must not be stopped by it. On a kill kEftSpawnCut still goes
    // through.
    if ((flags & kEftSpawnStop) && d->phase == kPhaseEnd) flags &= ~kEftSpawnStop;

    f32 size = st->scale[n];
    switch (d->scaleMode) {
    case 1: size *= BtlScene_GetCharScale(objId); break;
    case 2: size *= BtlScene_GetCharScale(BtlCharApi_GetOpponentObjId(objId)); break;
    default: size *= scale; break;
    }
    eft_emit::SpawnCall c{};
    c.set = set;
    c.d = d;
    c.flags = flags;
    c.cls = cls;
    c.objId = objId;
    c.type = type;
    c.idx = idx;
    c.node = node;
    c.dir = Direction(d->dirMode, dir);
    c.base = *pos;
    c.size = size;
    c.scale = scale;

    const EftEmitNodes *nb = Nodes(nodes);
    // Each slot owns two bits in the block's flags: bit 2s says it is bound, bit 2s+1 that it has
    // a second node. Slot 3 uses 0x40 and 0x80. With a second node the part is spawned twice, with
    // one handle per node.
    const bool twice = slot >= 0 && nb && (nb->flags & 1u << (2 * slot + 1));
    for (int k = 0; k < (twice ? 2 : 1); k++) {
        // Own position, a code without a slot or a missing node block falls back to the caller's
        // position; the opponent's node is looked up anew.
        if (slot < 0 || !nb)
            c.anchor = code == kOppNode ? NodePos(BtlCharApi_GetOpponentObjId(objId), kOppAnchorNode) : *pos;
        else c.anchor = (d->flags & 0x8) ? nb->c[slot].pos : nb->n[slot][k].pos;
        // Scatter applies to the creating call alone, and each of two nodes gets its own random
        // draws.
        if ((flags & kEftSpawnCreate) && d->spread > kZero) Scatter(&c.anchor, d->spread, dir);
        c.handle = &st->handle[k][n];
        eft_emit::SpawnType(c);
    }
    // Clearing the ended bit along with setting the spawned one lets a part that was stopped
    // before its creation start fresh.
    if (flags & kEftSpawnCreate) st->flags[n] = (b & ~(kEftPartSpawned | kEftPartEnded)) | kEftPartSpawned;
    // When one call both creates and stops, this builds on the bits just written; starting from
    // the older copy would lose the spawned bit.
    if (flags & kEftSpawnStop) st->flags[n] = ((flags & kEftSpawnCreate) ? st->flags[n] : b) | kEftPartEnded;
    // Runs after the spawner, so the size used in this call is the one before the step.
    if ((st->flags[n] & kEftPartSpawned) && (flags & kEftSpawnLive)) KeySize(st, n, d);
}

void EftEmit_SpawnOwn(GAddr set, GAddr state, GAddr nodes, const Vec4 *pos, const Vec4 *dir, int type, int idx,
                      u32 flags, f32 scale) {
    const EftEmitState *st = State(state);
    // Without an owner the spawn falls back to object 0, and without parameters to node 0.
    const EftOwner *o = Owner(st ? st->owner : 0);
    const EftShotParam *p = Param(o);
    EftEmit_Spawn(set, state, nodes, pos, dir, o ? o->objId : 0, p ? p->node : 0, 1, type, idx, flags, scale);
}

void EftEmit_KillAll(GAddr set, GAddr state) {
    Pending_Note(__func__);
    EftEmitState *st = State(state);
    if (!st) return;
    EachPart(set, [&](int t, int, int n, const EftEmitDef *) {
        // Only the handles are killed. The spawned bits stay, so later events do not bring the
        // parts back.
        for (auto &h : st->handle) eft_emit::KillHandle(t, &h[n]);
    });
}

u32 EftEmit_UpdateAlive(GAddr set, GAddr state) {
    EftEmitState *st = State(state);
    if (!st) return 0;
    u32 alive = 0;
    EachPart(set, [&](int t, int, int n, const EftEmitDef *d) {
        // The liveness test comes first because it also clears dead handles. Phase 2 parts get
        // that clearing too but are not reported as alive.
        for (auto &h : st->handle)
            if (eft_emit::HandleAlive(t, &h[n]) && d->phase != kPhaseEnd) alive |= 1u << t;
    });
    return alive;
}

void EftEmit_MarkKind6(GAddr set, GAddr state) {
    EftEmitState *st = State(state);
    if (!st) return;
    EachPart(set, [&](int, int, int n, const EftEmitDef *d) {
        // Parts already spawned or ended are passed over, so a second hit does not restart them.
        // The mark takes effect when EftEmit_GetFlags next runs.
        if (!(st->flags[n] & (kEftPartSpawned | kEftPartEnded)) && d->phase == kPhaseMarked)
            st->flags[n] |= kEftPartPending;
    });
}

void EftEmit_MarkCond(int objId, int extra, GAddr set, GAddr state) {
    EftEmitState *st = State(state);
    const EftEmitHdr *h = Hdr(set);
    if (!st || !h) return;
    u32 m = 0;
    const u32 bits[] = {0x2, 0x4, 0x10, 0x20, 0x40};
    for (int i = 0; i < 5; i++)
        if (EftShot_TestBits(objId, bits[i])) m |= 1u << i;
    if (extra) m |= 0x20;
    const auto *defs = Port_Ptr<EftEmitDef>(eft_emit::Set(set)->defs);
    // The alternative node stays selected after the event has passed, until the state is
    // initialised again. The test against 32 keeps the shift within the word.
    for (int n = 0; n < h->nParts; n++)
        if ((defs[n].flags2 & 0x4) && defs[n].cond < 32 && (m >> defs[n].cond & 1)) st->flags[n] |= kEftPartAltNode;
}

void EftEmit_UpdateTrailWidth(GAddr set, GAddr state) {
    EftEmitState *st = State(state);
    const EftEmitHdr *h = Hdr(set);
    if (!st || !h) return;
    if (h->widthTime > kZero) {
        st->trailTime += kOne;
        const f32 total = h->widthTime * kFps;
        st->trailWidth = Keyed(st->trailTime, total, total * h->widthSplit, h->width0, h->width1, h->width2);
        return;
    }
    // Without a curve the width changes by a fixed step, and a width2 above 0 serves as its upper
    // limit.
    st->trailWidth += h->widthStep;
    if (h->width2 > kZero && h->width2 < st->trailWidth) st->trailWidth = h->width2;
}

void EftEmit_UpdateWidth2(GAddr set, GAddr state) {
    EftEmitState *st = State(state);
    const EftEmitHdr *h = Hdr(set);
    // Without a curve time the value stays at b0, as EftEmit_InitState left it.
    if (!st || !h || !(h->bTime > kZero)) return;
    st->time2 += kOne;
    const f32 total = h->bTime * kFps;
    st->width2 = Keyed(st->time2, total, total * h->bSplit, h->b0, h->b1, h->b2);
}

f32 EftEmit_GetTrailWidth(GAddr state) {
    const EftEmitState *st = State(state);
    return st ? st->trailWidth : kZero;
}

f32 EftEmit_GetWidth2(GAddr state) {
    const EftEmitState *st = State(state);
    return st ? st->width2 : kZero;
}

// ---- node slots ----

void EftEmit_SetNode(GAddr nodes, int slot, int node, const Vec4 *fixed) {
    Pending_Note(__func__, 2, slot, node);
    EftEmitNodes *nb = Nodes(nodes);
    if (!nb || slot < 0 || slot >= kEftEmitSlots) return;
    // Marking the slot as bound keeps a later event from choosing another node for it.
    nb->flags |= 1u << (2 * slot);
    if (node >= 0) {
        nb->fixed |= 1u << (2 * slot);
        nb->n[slot][0].id = node;
    } else if (fixed) {
        nb->n[slot][0].pos = *fixed;
    }
}

void EftEmit_SetNodePos(GAddr nodes, int slot, const Vec4 *pos) {
    EftEmitNodes *nb = Nodes(nodes);
    if (nb && pos && slot >= 0 && slot < kEftEmitSlots) nb->n[slot][0].pos = *pos;
}

void EftEmit_RefreshFixedNodes(int objId, GAddr nodes) {
    EftEmitNodes *nb = Nodes(nodes);
    if (!nb) return;
    for (int s = 0; s < kEftEmitSlots; s++) {
        const u32 bit = 1u << (2 * s);
        // Renews slots that were given a node id; a slot given a plain position keeps it.
        if ((nb->flags & bit) && (nb->fixed & bit)) nb->n[s][0].pos = NodePos(objId, nb->n[s][0].id);
    }
}

void EftEmit_UpdateNodes(GAddr owner, GAddr nodes, u32 req) {
    EftEmitNodes *nb = Nodes(nodes);
    const EftOwner *o = Owner(owner);
    if (!nb || !o) return;
    // The freeze lasts: from the update that brings the bit onward, nodes keep the positions of
    // the update before.
    if (req & kFreezeBit) nb->flags |= kEftNodesFrozen;
    if (nb->flags & kEftNodesFrozen) return;
    const EftShotParam *p = Param(o);
    const s32 pflags = p ? p->flags : 0;
    const int objId = o->objId;
    auto active = [&](int s) { return (nb->flags & 1u << (2 * s)) != 0; };
    for (int s = 0; s < kEftEmitSlots; s++) {
        const u32 ev = 2u << s;
        // A slot binds at its first event and ignores later ones. Slot 3, for example, waits for
        // bit 0x10.
        if (active(s) || !(req & ev)) continue;
        nb->flags |= 1u << (2 * s);
        if (pflags & 0x4) {
            nb->n[s][0].id = p ? p->nodes[s] : 0;
        } else if (EftShot_HasTwoAttrs(objId, ev)) {
            nb->flags |= 1u << (2 * s + 1);
            EftShot_GetAttrPair(objId, ev, &nb->n[s][0].id, &nb->n[s][1].id);
        } else {
            nb->n[s][0].id = EftShot_GetAttrKind(objId, ev);
        }
    }
    for (int s = 0; s < kEftEmitSlots; s++) {
        if (active(s)) nb->n[s][0].pos = NodePos(objId, nb->n[s][0].id);
        else if (active(0)) nb->n[s][0].pos = NodePos(objId, nb->n[0][0].id);
        if (nb->flags & 1u << (2 * s + 1)) nb->n[s][1].pos = NodePos(objId, nb->n[s][1].id);
        else if (active(0)) nb->n[s][1].pos = NodePos(objId, nb->n[0][0].id);
    }
    // The c records are a second set of anchors, with ids from the parameters while the n records
    // take theirs from the events. With flag 0x4 the n records already use the parameter ids, so
    // they are skipped.
    if ((pflags & 0x4) || !(pflags & 0x8)) return;
    for (int s = 0; s < kEftEmitSlots; s++) {
        if (!(nb->flagsC & 1u << s) && (req & 2u << s)) {
            nb->flagsC |= 1u << s;
            nb->flags |= 1u << (2 * s);
            nb->c[s].id = p ? p->nodes[s] : 0;
        }
        if (nb->flagsC & 1u << s) nb->c[s].pos = NodePos(objId, nb->c[s].id);
        else if (nb->flagsC & 1u) nb->c[s].pos = NodePos(objId, nb->c[0].id);
    }
}

void EftEmit_UpdateNodesReq(GAddr owner, GAddr nodes) {
    const EftOwner *o = Owner(owner);
    // Adds the freeze bit to the gathered events, which EftEmit_GetFlagsFromReq leaves out.
    if (o) EftEmit_UpdateNodes(owner, nodes, EventReq(o->objId, kFreezeBit));
}
