// Push, sway and the links of the hair and cloth chains: their build from the model's chain
// parameters, the inputs they swing with and the per-frame decay.
#include <cstring>

#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/stage/stage.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "maths/quat.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {

constexpr f32 kDecay = F32(0x3F599999);     // 0.85
constexpr f32 kChaosMap = F32(0x407FFE5C);  // 3.9999
constexpr f32 kTwoPi = F32(0x40C90FDA);
// Both limits are compared with a velocity that already carries its share c, not with raw
// movement. With c at 0.2 in a single step, a movement longer than about 231.5 units (46.296 /
// 0.2) is over the limit.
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
        // `next` is a distance in bytes from the current record, not an index.
        a += static_cast<u32>(b->next);
    }
}

}  // namespace

// Brings an angle back to -pi..pi with one turn at most, so the input must lie within three half
// turns of zero: 3.5 becomes about -2.78. Callers keep to this by wrapping after every small step
// instead of letting the phase pile up.
f32 BObjChainA_WrapAngle(f32 a) {
    if (a < -kMathfPi) a = a + kTwoPi;
    if (a > kMathfPi) a = a - kTwoPi;
    return a;
}

f32 BObjChainB_WrapAngle(f32 a) { return BObjChainA_WrapAngle(a); }

// Steps the logistic map x * 3.9999 * (1 - x) and returns the new value, which stays between 0 and
// 1. Zero would map to itself for ever, so it is replaced by 0.5, which gives 0.999975. Both chain
// kinds draw from this one value per fighter, so adding, dropping or reordering a draw changes the
// later ones.
f32 BtlObj_ChaosRand(BtlObj *obj) {
    f32 x = Ch(obj).chaos;
    if (x == kZero) x = kHalf;
    Ch(obj).chaos = x * kChaosMap * (kOne - x);
    return Ch(obj).chaos;
}

void BtlObj_SetMoveVec(BtlObj *obj, const Vec4 *move) { Ch(obj).move = *move; }

// Adds v to the fighter's push while the push is shorter than max, then shortens the sum to max
// along its direction: a sum of length 8 with max 5 is scaled by 5/8. A push already longer than
// max, left by a stronger caller, is not cut down.
void BtlObj_AddPush(BtlObj *obj, const Vec4 *v, f32 max) {
    if (max <= kZero) return;
    BtlObjChains &c = Ch(obj);
    if (Len3(c.push) < max) {
        Vec3_Add(&c.push, &c.push, v);
        f32 len = Len3(c.push);
        if (len > max) Vec3_Scale(&c.push, &c.push, max / len);
    }
    // Set even when nothing was added, so a push held at its limit also skips the coming decay.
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

// A frame that received a push or sway only clears the mark, so the new strength lasts one more
// update undiminished. From then on both shrink by 0.85 per call: 1, 0.85, 0.7225.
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

// Fills linksA in the order of the bound walk, which puts a parent before its children; the step
// functions rely on that order. The slot is the index of the node in the parameter table and
// selects its settings later. Idle, swing and offset are not reset here, only by
// BtlObj_InitChains.
void BObjChainA_Build(BtlObj *obj) {
    BtlObjChains &c = Ch(obj);
    for (BObjLink &l : c.linksA) {
        // Slot -1 marks an entry without a link, and StepAll passes over it.
        l.slot = -1;
        l.rot = Quat{kZero, kZero, kZero, kOne};
    }
    c.countA = 0;
    const BObjChainParam *p = Param(obj);
    if (!p) return;
    GAddr atDepth[kBObjChainALinks] = {};
    int depth = 0;
    WalkBounds(obj, [&](const BtlBound *b) {
        // Skipped records leave depth alone, so depth counts chain links and not levels of the
        // whole model.
        if (b->node <= 70) return true;
        int j = 0;
        while (j < kBObjChainALinks && p->nodeA[j] != b->node) j++;
        if (j == kBObjChainALinks) return true;
        if (c.countA >= kBObjChainALinks) return false;
        BObjLink &l = c.linksA[c.countA++];
        l.slot = static_cast<s8>(j);
        l.node = static_cast<s8>(b->node);
        l.depthA = static_cast<s8>(depth);
        // atDepth holds the latest link seen at each depth, so the entry one level up is this
        // link's parent. A parent of 0 makes the link a root.
        l.parent = depth > 0 && depth <= kBObjChainALinks ? atDepth[depth - 1] : 0;
        if (depth < kBObjChainALinks) atDepth[depth] = Port_Addr(&l);
        // A pop of 0 goes one level down, 1 stays for a sibling, and more climbs. At depth 1 a pop
        // of 2 gives 0, so the next matching node starts a new root. The result is held at 0 or
        // above.
        depth = b->pop ? (depth - b->pop + 1 > 0 ? depth - b->pop + 1 : 0) : depth + 1;
        return true;
    });
}

// Works like the build of kind A but follows two depths at once: `depth` among the chain's own
// links, and `level` in the whole model, which moves on for each record walked.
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
        // Recorded before the match test, because ordinary model nodes can be the node above a
        // link.
        if (level >= 0 && level <= kBtlObjNodes) levelNode[level] = b->node;
        int j = 0;
        while (b->node > 70 && j < kBObjChainBLinks && p->nodeB[j] != b->node) j++;
        if (b->node > 70 && j < kBObjChainBLinks) {
            if (c.countB >= kBObjChainBLinks) return false;
            BObjLink &l = c.linksB[c.countB++];
            l.slot = static_cast<s8>(j);
            l.node = static_cast<s8>(b->node);
            l.depthB = static_cast<s8>(depth);
            // In a kind B link depthA is not a depth: it holds the number of the model node one
            // level up, or -1 if there is none. The chain depth is in depthB.
            l.depthA = static_cast<s8>(level >= 1 && level <= kBtlObjNodes ? levelNode[level - 1] : -1);
            l.parent = depth > 0 && depth <= kBObjChainBLinks ? atDepth[depth - 1] : 0;
            if (depth < kBObjChainBLinks) atDepth[depth] = Port_Addr(&l);
            depth = b->pop ? (depth - b->pop + 1 > 0 ? depth - b->pop + 1 : 0) : depth + 1;
        }
        level += 1 - b->pop;
        return true;
    });
}

// Clears the swing state as well as the links, so it restarts the chains from rest. The clearing
// must come before the builds, which write into the same structure.
void BtlObj_InitChains(BtlObj *obj) {
    memset(&obj->chains, 0, sizeof obj->chains);
    obj->chains.chaos = kHalf;
    BObjChainA_Build(obj);
    BObjChainB_Build(obj);
}

// Gives the velocity a link feels, scaled by c: the fighter's movement, plus for a root link the
// velocity of its own node turned into world space. Links further down pass root as 0 and get the
// movement alone.
void BObjChain_Velocity(BtlObj *obj, int root, const Vec4 *nodeVel, f32 c, int doubleStep, Vec4 *out) {
    Vec4 v{kZero, kZero, kZero, kZero};
    if (root && nodeVel) {
        Vec4 n = *nodeVel, w;
        // With w at 0 the matrix only turns the velocity and does not add the fighter's position.
        n.w = kZero;
        Mtx_MulVec4(&w, &obj->xfm.mtx, &n);
        Vec3_Scale(&w, &w, c);
        Vec3_Add(&v, &v, &w);
    }
    Vec4 m;
    Vec3_Scale(&m, &Ch(obj).move, c);
    Vec3_Add(&v, &v, &m);
    // A sum above the limit is dropped whole instead of shortened, so a sudden jump in position
    // does not fling the chain.
    if (Len3(v) > (doubleStep ? kCutDouble : kCutSingle)) v = Vec4{kZero, kZero, kZero, kZero};
    *out = v;
}

// The decay comes last so that both kinds swing with the same push and sway. Kind A goes first and
// takes its random values before kind B.
void BtlObj_UpdateChains(BtlObj *obj) {
    BObjChainA_StepAll(obj);
    BObjChainB_StepAll(obj);
    BtlObj_DecayPush(obj);
}

// ---- the swing steps ----

namespace {

constexpr f32 kWindScale = F32(0x3E4CCCCC);  // 0.2 of the light's strength blows on chains
// How much of the fighter's motion and of the pushes (chain kinds A, B) the links feel.
constexpr f32 kSwayWeightA = F32(0x40400000);    // 3
constexpr f32 kSwayWeightB = F32(0x40800000);    // 4
constexpr f32 kVelShareA = F32(0x3E4CCCCC);      // 0.2
constexpr f32 kVelShareB = F32(0x3E999999);      // 0.3
constexpr f32 kFlutterShare = F32(0x3DCCCCCC);   // 0.1 of the motion drives the flutter
constexpr f32 kSwingShareA = F32(0x3DCCCCCC);    // 0.1
constexpr f32 kFlutterJitter = F32(0x3E999999);  // 0.3: random part of each flutter step
constexpr f32 kGust0 = F32(0x3DCCCCCC);          // 0.1
constexpr f32 kGust1 = F32(0x3E6B851E);        // 0.23
constexpr f32 kGust2 = F32(0x3E8A3D70);        // 0.27
constexpr f32 kFlutter0 = F32(0x3F666666);     // 0.9
constexpr f32 kFlutter1 = F32(0x3F333333);     // 0.7
constexpr f32 kFlutter2 = F32(0x3FA66666);     // 1.3
// Each link down the chain runs 0.9 rad behind its parent's gust phase, which makes a gust travel
// along the chain.
constexpr f32 kGustLag = F32(0xBF666666);      // -0.9
constexpr f32 kLenMin = F32(0x3A83126E);       // 0.001
constexpr f32 kDirMin = F32(0x38D1B717);       // 0.0001
constexpr f32 kStiffLen = F32(0x3D4CCCCC);     // 0.05
constexpr f32 kStiffPercent = F32(0x3C23D70A);  // 0.01: stiffness is given in percent
// Flutter limits of chain kind B, in radians (30 and 5 degrees).
constexpr f32 kFlutterLimitBX = F32(0x3F060A91);
constexpr f32 kFlutterLimitBY = F32(0x3DB2B8C1);
constexpr f32 kHalfPi = F32(0x3FC90FDA);
// Weights of the three gusts, each swinging 0..2 times its weight.
constexpr f32 kGustMain = F32(0x3E800000);   // 0.25
// The weights add up to 0.5, so the sum of the three gusts runs from 0 to 1.
constexpr f32 kGustMinor = F32(0x3E000000);  // 0.125
// Kind B links follow the force by a share between these, and lean sideways at most this far.
constexpr f32 kFollowPerForce = F32(0x3E4CCCCC);  // 0.2
constexpr f32 kFollowMin = F32(0x3DCCCCCC);       // 0.1
constexpr f32 kSideLeanMax = F32(0x3DCCCCCC);     // 0.1 rad
constexpr f32 kTwo = F32(0x40000000);
constexpr u32 kFlagDoubleStep = 1u << 24;
constexpr int kChestNode = 3;

f32 Rad(int deg) { return f32::fromInt(deg) * kMathfPi / kDegHalfTurn; }

f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

const Quat kIdentity{kZero, kZero, kZero, kOne};

// The input is copied before the output is written, so out and v may be the same vector.
void RotateByQuat(Vec4 *out, const Quat *q, const Vec4 *v) {
    Mtx44 m;
    Quat_ToMtx(&m, q);
    Vec4 in{v->x, v->y, v->z, kZero};
    Mtx_MulVec4(out, &m, &in);
    out->w = kZero;
}

// Directions only: w 0 leaves the translation out.
void TransformDir(Vec4 *out, const Mtx44 *m, const Vec4 *v) {
    Vec4 in{v->x, v->y, v->z, kZero};
    Mtx_MulVec4(out, m, &in);
    out->w = kZero;
}

// What every link of one chain shares in a frame: the step factors, the wind before its gusts,
// the flutter axis and the energy (steps 1, 7, 11 and 12 of the common start).
struct ChainFrame {
    bool dbl;
    // k is 2 in a double step and scales motion; r is then 0.5 and scales the advance of the
    // phases.
    f32 k, r;
    Vec4 wind, X;
    // e sets how wide the links flutter, and e1, a tenth of it, how fast.
    f32 e, e1;
};

// Computed once before the links are stepped. As an example of the energy for kind A in a single
// step, a movement of 2, a push of 1 and a sway of 0.5 give 2 + 3 + 1.5 = 6.5, and e1 is 0.65.
ChainFrame FrameOf(BtlObj *obj, bool chainA) {
    ChainFrame fr;
    fr.dbl = (obj->state.flags & kFlagDoubleStep) != 0;
    fr.k = fr.dbl ? kTwo : kOne;
    fr.r = fr.dbl ? kHalf : kOne;
    // Wind from the stage's light direction, its w the strength.
    fr.wind = Vec4{kZero, kZero, kZero, kZero};
    Vec4 E{};
    BtlStage_GetLightDir(&E);
    f32 elen = Len3(E);
    if (elen > kLenMin) {
        fr.wind = Vec4{E.x / elen, E.y / elen, E.z / elen, kZero};
        Vec3_Scale(&fr.wind, &fr.wind, E.w);
        Vec3_Scale(&fr.wind, &fr.wind, kWindScale);
    }
    // The world x axis stands in when the fighter has no chest node.
    fr.X = Vec4{kOne, kZero, kZero, kZero};
    if (BObjNode *chest = BtlObj_GetNode(obj, kChestNode)) {
        fr.X = chest->world.row[0];
        fr.X.w = kZero;
    }
    const BtlObjChains &c = Ch(obj);
    f32 move = Len3(c.move), push = Len3(c.push);
    fr.e = chainA ? fr.k * move + kSwayWeightA * push + kSwayWeightA * c.sway
                  : fr.k * (move + move) + kSwayWeightB * push + kSwayWeightB * c.sway;
    fr.e1 = fr.e * kFlutterShare;
    return fr;
}

// What one link's step carries from the common start.
struct StepIn {
    f32 k, r;
    Quat prev;
    BObjNode *node;
    Mtx44 inv;
    Vec4 V, F, W, X;
    f32 e, e1;
};

// Steps 1..12 for one link: false when the link's node is missing.
bool CommonStart(BtlObj *obj, BObjLink *l, const Mtx44 *parent, const ChainFrame &fr, bool chainA, f32 speed, f32 phase,
                 const Vec4 &rest, StepIn *s) {
    s->k = fr.k;
    s->r = fr.r;
    s->prev = l->rot;
    s->node = BtlObj_GetNode(obj, l->node);
    // Returns before the link's phases are touched, so a missing node leaves its state unchanged.
    if (!s->node) return false;
    Mtx_InverseRT(&s->inv, parent);
    BtlObjChains &c = Ch(obj);
    Vec4 vel{};
    bool root = l->parent == 0;
    if (root) BtlObj_GetNodeVelocity(obj, l->node, &vel);
    BObjChain_Velocity(obj, root, &vel, s->k * (chainA ? kVelShareA : kVelShareB), fr.dbl, &s->V);
    // The links are pushed against the motion, so the chain trails behind the fighter.
    s->F = Vec4{-s->V.x, -s->V.y, -s->V.z, kZero};

    Vec4 W = fr.wind;
    if (root) {
        // Only a root advances its phases in time. The three different rates keep the gusts from
        // falling into step with each other.
        l->idle[0] = BObjChainA_WrapAngle(l->idle[0] + s->r * (speed + kGust0));
        l->idle[1] = BObjChainA_WrapAngle(l->idle[1] + s->r * (speed + kGust1));
        l->idle[2] = BObjChainA_WrapAngle(l->idle[2] + s->r * (speed + kGust2));
    } else {
        const BObjLink *p = Port_Ptr<BObjLink>(l->parent);
        // Reads the phases the parent got earlier in this same frame, which is why parents must be
        // stepped first.
        for (int i = 0; i < 3; i++) l->idle[i] = BObjChainA_WrapAngle(p->idle[i] + kGustLag);
    }
    // With the three sines at 0 the factor is 0.25 + 0.125 + 0.125 = 0.5, half the full wind.
    f32 g = (Port_sinf(phase + l->idle[0]) * kGustMain + kGustMain) +
            (Port_sinf(phase + l->idle[1]) * kGustMinor + kGustMinor) +
            (Port_sinf(phase + l->idle[2]) * kGustMinor + kGustMinor);
    Vec3_Scale(&W, &W, g);
    Vec4 vk;
    // Half the velocity is taken off the wind as headwind, on top of the full velocity already in
    // F.
    Vec3_Scale(&vk, &s->V, s->k * kHalf);
    Vec3_Sub(&W, &W, &vk);
    Vec3_Add(&W, &W, &c.push);
    Vec4 T;
    Vec3_Scale(&T, &rest, c.sway);
    T.w = kZero;
    TransformDir(&T, &s->inv, &T);
    Vec3_Add(&W, &W, &T);
    W.w = kZero;
    s->W = W;
    s->X = fr.X;
    s->e = fr.e;
    s->e1 = fr.e1;
    return true;
}

// The flutter turn of the wind: about the chest's x axis, then about y.
void Flutter(const BObjLink *l, StepIn *s, f32 amp, f32 limX, f32 limY) {
    // The mean of two sines with different speeds stays within -1..1, so amp is the largest turn
    // before the limits apply.
    f32 f = Port_sinf(l->swing[0]) * kHalf + Port_sinf(l->swing[1]) * kHalf;
    Vec3_RotateAxis(&s->W, &s->W, &s->X, Clamp(amp * f, -limX, limX));
    Vec3_RotateY(&s->W, &s->W, Clamp(amp * Port_sinf(l->swing[2]), -limY, limY));
    s->W.w = kZero;
}

// Stores the rotation twice: in the node for the pose, and in the link as the start of next
// frame's blend. The matrix written to out is what the link's children take as their parent.
void Finish(BtlObj *, BObjLink *l, StepIn *s, const Mtx44 *parent, const Quat &q, Mtx44 *out) {
    s->node->rot = Vec4{q.x, q.y, q.z, q.w};
    l->rot = q;
    s->node->flags &= ~1u;
    Mtx44 m;
    Quat_ToMtx(&m, &q);
    Mtx_Mul(out, parent, &m);
}

// Sums the forces on a link, finds the rotation that points its rest axis along them, and moves
// part of the way there from last frame's rotation. The cone limit and the hinge limit are applied
// to the result afterwards.
void ChainA_Step(BtlObj *obj, BObjLink *l, const Mtx44 *parent, Mtx44 *out, const ChainFrame &fr) {
    const BObjChainParam *p = Param(obj);
    int j = l->slot;
    Vec4 a{p->axisX[j], -p->axisY[j], -p->axisZ[j], kZero};
    if (Len3(a) > kLenMin) Vec3_Normalize(&a, &a);
    StepIn s;
    if (!CommonStart(obj, l, parent, fr, true, Rad(p->speed[j]), Rad(p->phase[j]), a, &s)) return;

    if (!l->parent) {
        // Only roots draw random values, three per frame, before each phase is advanced.
        f32 x1 = BtlObj_ChaosRand(obj);
        l->swing[0] = BObjChainA_WrapAngle(l->swing[0] + (s.e1 * (x1 * kFlutterJitter + kFlutter0)) * s.r);
        f32 x2 = BtlObj_ChaosRand(obj);
        l->swing[1] = BObjChainA_WrapAngle(l->swing[1] + (s.e1 * (x2 * kFlutterJitter + kFlutter1)) * s.r);
        f32 x3 = BtlObj_ChaosRand(obj);
        l->swing[2] = BObjChainA_WrapAngle(l->swing[2] + (s.e1 * (x3 * kFlutterJitter + kFlutter2)) * s.r);
    } else {
        const BObjLink *pl = Port_Ptr<BObjLink>(l->parent);
        // A quarter turn behind the parent, so the flutter runs down the chain as a wave.
        for (int i = 0; i < 3; i++) l->swing[i] = BObjChainA_WrapAngle(pl->swing[i] - kHalfPi);
    }
    f32 lim = Rad(p->swingMax[j]);
    Flutter(l, &s, p->swing[j] * s.e * kSwingShareA, lim, lim);
    Vec3_Add(&s.F, &s.F, &s.W);

    Vec4 d;
    // Offset follows the velocity with a lag: damping is the share of the old difference that is
    // kept. With damping 0.9, an offset of 10 and a velocity of 0 it becomes 9.
    Vec3_Sub(&d, &l->offset, &s.V);
    Vec3_Scale(&d, &d, p->damping[j]);
    Vec3_Add(&l->offset, &s.V, &d);
    l->offset.w = kZero;
    Vec4 in;
    Vec3_Scale(&in, &l->offset, p->inertia[j]);
    Vec3_Add(&s.F, &s.F, &in);
    s.F.w = kZero;
    // Gravity is added while F is still in world space; the next step turns the sum into the
    // parent's space, where the rest axis is defined.
    s.F.y = s.F.y + p->gravity[j];
    TransformDir(&s.F, &s.inv, &s.F);
    Vec4 ar;
    // Pulls the link towards its rest direction; a larger rest value makes the other forces bend
    // it less.
    Vec3_Scale(&ar, &a, p->rest[j]);
    Vec3_Add(&s.F, &s.F, &ar);

    f32 flen = Len3(s.F);
    // With almost no force there is no direction to aim at, and the link eases back to identity.
    Quat target = kIdentity;
    if (flen > kDirMin) {
        Vec4 n{s.F.x / flen, s.F.y / flen, s.F.z / flen, kZero};
        Quat_FromVectors(&target, &a, &n, p->follow[j]);
    }
    f32 t = kHalf;
    f32 st = f32::fromUint(p->stiff[j]) * kStiffPercent;
    // Stiffness makes the blend depend on the force. At 0 percent t stays 0.5; at 50 percent and a
    // force of 4 it is 0.25 + 0.5 * 0.2 = 0.35; at 100 percent it is 0.2.
    if (st > kZero) t = Clamp((kOne - st) * kHalf + st * (flen * kStiffLen), kStiffLen, kHalf);
    Quat q;
    Quat_Slerp(&q, &s.prev, &target, t);
    Quat_LimitAngle(&q, &q, Rad(p->limit[j]));

    if (p->hingeLimit[j] > 0) {
        Vec4 h;
        // Cases 0 to 2 build a vector at right angles to the rest axis, the zero direction from
        // which the hinge angle is measured.
        switch (p->hinge[j]) {
        case 2: h = Vec4{a.y, -a.x, kZero, kZero}; break;
        case 1: h = Vec4{-a.z, kZero, a.x, kZero}; break;
        case 0: h = Vec4{kZero, a.z, -a.y, kZero}; break;
        default: h = s.X; break;
        }
        Vec4 qv{q.x, q.y, q.z, kZero};
        Quat c;
        Quat_FromVectors(&c, &h, &qv, kOne);
        f32 angle = Quat_GetAngle(&c);
        Vec4 cv{c.x, c.y, c.z, kZero};
        // The angle comes without a side, so its sign is taken from whether the turn runs along or
        // against the rest axis.
        if (Vec3_Dot(&a, &cv) < kZero) angle = -angle;
        f32 v = BObjChainA_WrapAngle(Rad(p->hingeOfs[j]) + angle);
        // The allowed range is what the limit leaves of a half turn: a limit of 60 degrees allows
        // 120 to either side. An angle of 150 then gives a delta of -30.
        f32 L = kMathfPi - Rad(p->hingeLimit[j]);
        if (Port_fabsf(v) > L) {
            f32 delta = (v > kZero ? L : -L) - v;
            f32 cd = Port_cosf(delta);
            if (cd <= kZero) {
                q = kIdentity;
            } else {
                Quat A;
                Quat_FromAxisAngle(&A, a.x, a.y, a.z, delta);
                Quat_ConjugateBy(&q, &q, &A);
                // The further the angle was outside, the more of the bend is taken away: a
                // correction of 30 degrees keeps cos 30, about 87 percent. From 90 degrees on the
                // branch above drops it entirely.
                Quat_Slerp(&q, &kIdentity, &q, cd);
            }
        }
    }
    Finish(obj, l, &s, parent, q, out);
}

// Works on a direction instead of a full rotation: last frame's direction is moved towards the
// force, carried into the parent's new space, limited, and turned into a rotation from the rest
// direction d.
void ChainB_Step(BtlObj *obj, BObjLink *l, const Mtx44 *parent, Mtx44 *out, const ChainFrame &fr) {
    const BObjChainParam *p = Param(obj);
    int j = l->slot;
    f32 yaw = Rad(p->yaw[j]);
    Vec4 d{kZero, Port_cosf(yaw), Port_sinf(yaw), kZero};
    StepIn s;
    if (!CommonStart(obj, l, parent, fr, false, kZero, kZero, d, &s)) return;

    const f32 base[3] = {kFlutter0, kFlutter1, kFlutter2};
    for (int i = 0; i < 3; i++) {
        f32 amount = s.e1 * (BtlObj_ChaosRand(obj) * kFlutterJitter + base[i]);
        // Odd and even depths run their phases in opposite directions, so neighbouring links do
        // not flutter in step.
        l->swing[i] = BObjChainB_WrapAngle(l->depthB & 1 ? l->swing[i] + s.r * amount : l->swing[i] - amount);
    }
    Flutter(l, &s, p->swingB[j] * s.e * kHalf, kFlutterLimitBX, kFlutterLimitBY);
    Vec3_Add(&s.F, &s.F, &s.W);
    s.F.w = kZero;
    s.F.y = s.F.y + p->gravityB[j];
    TransformDir(&s.F, &s.inv, &s.F);

    f32 flen = Len3(s.F);
    // A force of 1 moves the link 0.2 of the way to its target, and from 2.5 on the share stays at
    // 0.5.
    f32 t = Clamp(flen * kFollowPerForce, kFollowMin, kHalf);
    Vec4 cur, n = d, nd;
    RotateByQuat(&cur, &s.prev, &d);
    if (flen > kDirMin) n = Vec4{s.F.x / flen, s.F.y / flen, s.F.z / flen, kZero};
    Quat q1;
    Quat_FromVectors(&q1, &cur, &n, t);
    RotateByQuat(&nd, &q1, &cur);

    // The parent's turn since last frame is taken out, so the link lags behind it.
    Quat P, Pinv, comp;
    Quat_FromMtx(&P, parent);
    Quat_Inverse(&Pinv, &P);
    Quat last{l->offset.x, l->offset.y, l->offset.z, l->offset.w};
    Quat_Mul(&comp, &Pinv, &last);
    RotateByQuat(&nd, &comp, &nd);
    // For kind B offset keeps the parent's rotation for the next frame, not a velocity as in kind
    // A. It must be written after `last` has been read.
    l->offset = Vec4{P.x, P.y, P.z, P.w};

    // Both angles are measured about x in the y-z plane, and the difference is wrapped so that a
    // pair on either side of pi does not look like a full turn.
    f32 delta = BObjChainB_WrapAngle(Port_atan2f(nd.z, nd.y) - Port_atan2f(d.z, d.y));
    // The lower bound is read from yawMax and the upper one from yawMin.
    f32 lo = Rad(p->yawMax[j]), hi = Rad(p->yawMin[j]);
    if (delta < lo) Vec3_RotateX(&nd, &nd, lo - delta);
    if (delta > hi) Vec3_RotateX(&nd, &nd, hi - delta);
    // Done before the normalize, since clamping x changes the vector's length.
    nd.x = Clamp(nd.x, Port_sinf(-kSideLeanMax), Port_sinf(kSideLeanMax));
    nd.w = kZero;
    Vec3_Normalize(&nd, &nd);
    Quat q;
    Quat_FromVectors(&q, &d, &nd, kOne);
    Finish(obj, l, &s, parent, q, out);
}

template <int N, typename Step>
void StepAll(BtlObj *obj, BObjLink *links, bool chainA, Step step) {
    if (!Param(obj)) return;
    const ChainFrame fr = FrameOf(obj, chainA);
    // A link whose node is missing leaves its level as it was: start from identities.
    Mtx44 stack[N];
    for (Mtx44 &m : stack) Mtx_StoreIdentity(&m);
    for (int i = 0; i < N; i++) {
        BObjLink *l = &links[i];
        if (l->slot < 0) continue;
        int d = chainA ? l->depthA : l->depthB;
        if (d > 0) {
            // The stack has one matrix per level for N levels, so a deeper link is left out of the
            // step.
            if (d >= N) continue;
            step(obj, l, &stack[d - 1], &stack[d], fr);
        } else if (BObjNode *node = BtlObj_GetNode(obj, l->node)) {
            // A root starts from the parent matrix held in its node; its own result goes to level
            // 0 for the links below it.
            Mtx44 parent = node->parent;
            step(obj, l, &parent, &stack[0], fr);
        }
    }
}

}  // namespace

void BObjChainA_StepAll(BtlObj *obj) { StepAll<kBObjChainALinks>(obj, Ch(obj).linksA, true, ChainA_Step); }

void BObjChainB_StepAll(BtlObj *obj) { StepAll<kBObjChainBLinks>(obj, Ch(obj).linksB, false, ChainB_Step); }
