// Push, sway and the links of the hair and cloth chains: their build from the model's chain
// parameters, the inputs they swing with and the per-frame decay.
#include <cstring>

#include "battle/btl_obj.h"
#include "port/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {

// Builds and feeds the swinging chains of one object, with all state kept in obj->chains.
// BtlObj_InitChains has to come first, because it clears that block, seeds the chaos value and
// fills both link tables, each from its own walk over the bound records. During a frame, callers
// add push, sway and movement; BtlObj_UpdateChains then steps table A, steps table B and only
// afterwards decays the push.
constexpr f32 kDecay = F32(0x3F599999);     // 0.85
constexpr f32 kChaosMap = F32(0x407FFE5C);  // 3.9999
constexpr f32 kPi = F32(0x40490FDA);
constexpr f32 kTwoPi = F32(0x40C90FDA);
constexpr f32 kCutSingle = F32(0x42392F67);  // 46.296291
constexpr f32 kCutDouble = F32(0x41B92F67);  // 23.148146

f32 Len3(const Vec4 &v) { return Port_sqrtf(v.x * v.x + v.y * v.y + v.z * v.z); }

BtlObjChains &Ch(BtlObj *obj) { return obj->chains; }

const BObjChainParam *Param(BtlObj *obj) { return obj->tbl.chain ? Port_Ptr<BObjChainParam>(obj->tbl.chain) : nullptr; }

// Walks the bound chain; the walk ends at the `last` record or when a record would leave the
// model's chain (no forward step), and never takes more than the links there is room for.
template <typename F>
void WalkBounds(BtlObj *obj, F f) {
    int guard = 0;
    for (GAddr a = obj->bounds; a && guard < kBtlObjNodes * 4; guard++) {
        const BtlBound *b = Port_Ptr<BtlBound>(a);
        if (!f(b)) return;
        if (b->last || b->next <= 0) return;
        // `next` is a byte offset from this record, and the check above has already turned away
        // zero and negative steps, so the walk only moves forward.
        a += static_cast<u32>(b->next);
    }
}

}  // namespace

f32 BObjChainA_WrapAngle(f32 a) {
    // At most one turn is added or taken off, so only inputs within three half turns of zero end
    // up in range; 4.0 becomes about -2.28.
    if (a < -kPi) a = a + kTwoPi;
    if (a > kPi) a = a - kTwoPi;
    return a;
}

f32 BObjChainB_WrapAngle(f32 a) { return BObjChainA_WrapAngle(a); }

f32 BtlObj_ChaosRand(BtlObj *obj) {
    f32 x = Ch(obj).chaos;
    // Zero is a fixed point of this logistic map and would repeat for good, so it restarts from a
    // half. The seed 0.5 gives 0.999975, then about 0.0001.
    if (x == kZero) x = kHalf;
    Ch(obj).chaos = x * kChaosMap * (kOne - x);
    return Ch(obj).chaos;
}

void BtlObj_SetMoveVec(BtlObj *obj, const Vec4 *move) { Ch(obj).move = *move; }

void BtlObj_AddPush(BtlObj *obj, const Vec4 *v, f32 max) {
    if (max <= kZero) return;
    BtlObjChains &c = Ch(obj);
    // A push already at the limit takes nothing more, and a sum that overshoots is cut to length
    // `max`: 3 plus 4 in the same direction with a limit of 5 is scaled by 5/7. The flag below is
    // set either way and holds off one decay.
    if (Len3(c.push) < max) {
        Vec3_Add(&c.push, &c.push, v);
        f32 len = Len3(c.push);
        if (len > max) Vec3_Scale(&c.push, &c.push, max / len);
    }
    c.pushed = 1;
}

void BtlObj_AddSway(BtlObj *obj, f32 add, f32 max) {
    if (max <= kZero) return;
    BtlObjChains &c = Ch(obj);
    if (c.sway < max) {
        c.sway = c.sway + add;
        if (c.sway > max) c.sway = max;
    }
    c.pushed = 1;
}

void BtlObj_DecayPush(BtlObj *obj) {
    BtlObjChains &c = Ch(obj);
    if (c.pushed) {
        c.pushed = 0;
        return;
    }
    Vec3_Scale(&c.push, &c.push, kDecay);
    c.push.w = c.push.w * kDecay;
    c.sway = c.sway * kDecay;
}

void BObjChainA_Build(BtlObj *obj) {
    BtlObjChains &c = Ch(obj);
    for (BObjLink &l : c.linksA) {
        l.slot = -1;
        l.rot = Quat{kZero, kZero, kZero, kOne};
    }
    c.countA = 0;
    const BObjChainParam *p = Param(obj);
    if (!p) return;
    GAddr atDepth[kBObjChainALinks] = {};
    int depth = 0;
    WalkBounds(obj, [&](const BtlBound *b) {
        // Records left out here return before `depth` changes, so depth counts listed links only,
        // not levels of the whole tree.
        if (b->node <= 70) return true;
        int j = 0;
        while (j < kBObjChainALinks && p->nodeA[j] != b->node) j++;
        if (j == kBObjChainALinks) return true;
        if (c.countA >= kBObjChainALinks) return false;
        BObjLink &l = c.linksA[c.countA++];
        l.slot = static_cast<s8>(j);
        l.node = static_cast<s8>(b->node);
        l.depthA = static_cast<s8>(depth);
        l.parent = depth > 0 && depth <= kBObjChainALinks ? atDepth[depth - 1] : 0;
        if (depth < kBObjChainALinks) atDepth[depth] = Port_Addr(&l);
        // `pop` 0 makes the next link a child, 1 a sibling, and larger values climb: from depth 3
        // a pop of 2 gives 2, while from depth 1 a pop of 3 is held at 0.
        depth = b->pop ? (depth - b->pop + 1 > 0 ? depth - b->pop + 1 : 0) : depth + 1;
        return true;
    });
}

void BObjChainB_Build(BtlObj *obj) {
    BtlObjChains &c = Ch(obj);
    for (BObjLink &l : c.linksB) {
        l.slot = -1;
        l.rot = Quat{kZero, kZero, kZero, kOne};
    }
    c.countB = 0;
    const BObjChainParam *p = Param(obj);
    if (!p) return;
    GAddr atDepth[kBObjChainBLinks] = {};
    int levelNode[kBtlObjNodes + 1];
    int depth = 0, level = 0;
    WalkBounds(obj, [&](const BtlBound *b) {
        if (level >= 0 && level <= kBtlObjNodes) levelNode[level] = b->node;
        int j = 0;
        while (b->node > 70 && j < kBObjChainBLinks && p->nodeB[j] != b->node) j++;
        if (b->node > 70 && j < kBObjChainBLinks) {
            if (c.countB >= kBObjChainBLinks) return false;
            BObjLink &l = c.linksB[c.countB++];
            l.slot = static_cast<s8>(j);
            l.node = static_cast<s8>(b->node);
            l.depthB = static_cast<s8>(depth);
            // Here `depthA` holds a node number, not a depth: the node of the enclosing record,
            // listed or not, or -1 at the top.
            l.depthA = static_cast<s8>(level >= 1 && level <= kBtlObjNodes ? levelNode[level - 1] : -1);
            l.parent = depth > 0 && depth <= kBObjChainBLinks ? atDepth[depth - 1] : 0;
            if (depth < kBObjChainBLinks) atDepth[depth] = Port_Addr(&l);
            depth = b->pop ? (depth - b->pop + 1 > 0 ? depth - b->pop + 1 : 0) : depth + 1;
        }
        // Unlike `depth`, this follows each visited record and is not clamped, hence the range
        // checks around levelNode.
        level += 1 - b->pop;
        return true;
    });
}

void BtlObj_InitChains(BtlObj *obj) {
    memset(&obj->chains, 0, sizeof obj->chains);
    obj->chains.chaos = kHalf;
    BObjChainA_Build(obj);
    BObjChainB_Build(obj);
}

void BObjChain_Velocity(BtlObj *obj, int root, const Vec4 *nodeVel, f32 c, int doubleStep, Vec4 *out) {
    Vec4 v{kZero, kZero, kZero, kZero};
    if (root && nodeVel) {
        Vec4 n = *nodeVel, w;
        n.w = kZero;
        Mtx_MulVec4(&w, &obj->xfm.mtx, &n);
        Vec3_Scale(&w, &w, c);
        Vec3_Add(&v, &v, &w);
    }
    Vec4 m;
    Vec3_Scale(&m, &Ch(obj).move, c);
    Vec3_Add(&v, &v, &m);
    // Too fast a motion is dropped to zero, not clamped: a length of 30 passes the single-step
    // limit but is zeroed in a double step.
    if (Len3(v) > (doubleStep ? kCutDouble : kCutSingle)) v = Vec4{kZero, kZero, kZero, kZero};
    *out = v;
}

void BtlObj_UpdateChains(BtlObj *obj) {
    BObjChainA_StepAll(obj);
    BObjChainB_StepAll(obj);
    BtlObj_DecayPush(obj);
}
