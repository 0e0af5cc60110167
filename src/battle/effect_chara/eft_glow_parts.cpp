// The glow's tongues: the shared record pool, spawn angles, tongue spawn and pairing, widths and
// lengths by stage, drift and the per-frame step.
#include "battle/effect_chara/eft_glow.h"
#include "eft_glow_local.h"
#include "maths/mathf.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// Keeps the tongues of all glows in one pool with a live list and a free list, and gives them
// their motion. The spawner cycles through the body nodes, four tongues to a node, choosing an
// angle and sometimes adding a partner; the spawn fills in the start values and per-frame rates.
// The step then applies those rates, places each tongue from its node and a delayed orientation,
// and unlinks the ones whose life has run out. Records belong to a glow only through their fighter
// id, so walks of the shared list filter on it.
constexpr f32 kDeg180 = F32(0x43340000);
constexpr f32 kDeg360 = F32(0x43B40000);
constexpr int kMaxLive = 64;
constexpr int kLastNode = kEftGlowNodes - 1;
constexpr int kFadeRestartNode = 7;
constexpr int kLastCount = 3;
constexpr int kLastFrame = 4;

f32 F(int v) { return f32::fromInt(v); }
u32 Rand() { return Port_Rand(); }
bool Fading(const EftGlow *g) { return (g->flags & kGlowFading) != 0; }

// rand() % n of the family: animFrames below 1 counts as 1.
int AnimFrames(const EftGlowCfg *cfg) {
    const int n = cfg->animFrames.toInt();
    return n < 1 ? 1 : n;
}

f32 NodeFactor(const EftGlowCfg *cfg, const EftGlowPart *p, bool width) {
    const bool fall = (p->flags & (kGlowPartKind3 | kGlowPartKind4)) != 0;
    const bool pair = p->pair != 0;
    if (fall) {
        const EftGlowFallRow &r = cfg->fallTable[p->node];
        return width ? (pair ? r.pairWidth : r.width) : (pair ? r.pairLength : r.length);
    }
    const EftGlowNodeRow &r = cfg->nodeTable[p->node];
    return width ? (pair ? r.pairWidth : r.width) : (pair ? r.pairLength : r.length);
}

// n is the stage: 0 is the size at spawn, 1 the target at the end of the first stage and 2 the
// target at the end of life. The result depends on the tongue's flags, pair and node, so these
// must be set before the call.
f32 Width(const EftGlowCfg *cfg, const EftGlowPart *p, int n) {
    f32 w;
    if (p->flags & kGlowPartTrail) {
        w = cfg->trailWidth * cfg->trailWidthBy[p->pair ? 1 : 0][n];
    } else {
        const f32 side = p->pair ? cfg->widthSide[2] : (p->flags & kGlowPartOdd) ? cfg->widthSide[0] : cfg->widthSide[1];
        w = cfg->width[n] * side * NodeFactor(cfg, p, true);
    }
    if (p->flags & kGlowPartTextured) w = w * cfg->widthMul[0];
    return w;
}

f32 Length(const EftGlowCfg *cfg, const EftGlowPart *p, int n) {
    f32 l;
    if (p->flags & kGlowPartTrail) {
        l = cfg->trailLength * cfg->trailLengthBy[p->pair ? 1 : 0][n];
    } else {
        l = cfg->length[n];
        // The side table is indexed differently from the width's: plain tongues take entry 0 here
        // and odd ones are left unscaled.
        if (p->pair) l = l * cfg->lengthSide[2];
        else if (!(p->flags & kGlowPartOdd)) l = l * cfg->lengthSide[0];
        l = l * NodeFactor(cfg, p, false);
    }
    if (p->flags & kGlowPartTextured) l = l * cfg->lengthMul[0];
    return l;
}

f32 Pick(const f32 pair[2]) { return pair[0] + pair[1] * EftGlow_R(); }

// One of the glow's colour layers; a glow whose type was never set (or was refused) has none
// counted and draws from the first.
int PickLayer(const EftGlow *g) { return static_cast<int>(Rand() % static_cast<u32>(g->layers > 0 ? g->layers : 1)); }

void PairWith(EftGlow *g, const EftGlowCfg *cfg, EftGlowPart *p, const EftGlowPart *s) {
    const int j = PickLayer(g);
    p->flipA = s->flipA;
    p->shape = s->shape;
    // The partner lives half as long again as its tongue, 20 steps becoming 30, so the rates
    // worked out at spawn no longer fit and are computed again below from the new life.
    p->life = s->life * F32(0x3FC00000);
    p->lifeMax = s->lifeMax * F32(0x3FC00000);
    p->dWidth = (Width(cfg, p, 1) - p->width) / (p->life * cfg->stage);
    p->dLength = (Length(cfg, p, 1) - p->length) / (p->life * cfg->stage);
    p->dist = s->dist;
    p->dirY = s->dirY;
    p->dir = s->dir;
    Vec4 back;
    // The partner starts behind its tongue, set back along the shared direction by four times the
    // glow's scale.
    Vec3_Scale(&back, &p->dir, g->scale * F32(0x40800000));
    Vec3_Sub(&p->offset, &s->offset, &back);  // w: the partner's
    Vec4 d;
    Vec3_Sub(&d, &g->color[j], &p->color);
    Vec3_Div(&d, &d, p->lifeMax);
    p->dColor = Vec4{d.x, d.y, d.z, p->dColor.w};
}

void Unlink(EftGlowMgr *m, int at, int prev) {
    EftGlowPart *p = EftGlow_Part(at);
    if (prev >= 0) EftGlow_Part(prev)->next = p->next;
    else m->liveParts = p->next;
    // The link is reused for the free list, so a caller walking the live list must read next
    // before calling this.
    p->next = m->freeParts;
    m->freeParts = at;
}
}  // namespace

// ---- records ----------------------------------------------------------------------------------------

int EftGlow_AllocPart() {
    EftGlowMgr *m = EftGlow_GetMgr();
    if (!m) return -1;
    int at = -1;
    // Returned records are used before fresh ones. Fresh ones are handed out in index order until
    // kEftGlowFreshParts or the pool size is reached; after that -1 comes back until a tongue is
    // freed.
    if (m->freeParts >= 0) {
        at = m->freeParts;
        m->freeParts = EftGlow_Part(at)->next;
    } else if (m->usedParts < kEftGlowFreshParts && m->usedParts < m->partMax) {
        at = m->usedParts++;
    }
    EftGlowPart *p = EftGlow_Part(at);
    if (!p) return -1;
    *p = EftGlowPart{};
    // New records go in at the head, so spawning during a frame does not disturb the links of
    // older ones.
    p->next = m->liveParts;
    m->liveParts = at;
    return at;
}

void EftGlow_FreeParts(int objId) {
    EftGlowMgr *m = EftGlow_GetMgr();
    if (!m) return;
    for (int at = m->liveParts, prev = -1; at >= 0;) {
        EftGlowPart *p = EftGlow_Part(at);
        if (!p) return;
        const int next = p->next;
        // prev moves on only past records that stay, because after an unlink the record before the
        // gap is still the same one.
        if (p->objId == static_cast<u8>(objId)) Unlink(m, at, prev);
        else prev = at;
        at = next;
    }
}

int EftGlow_LiveCount(int objId) {
    EftGlowMgr *m = EftGlow_GetMgr();
    int n = 0;
    for (int at = m ? m->liveParts : -1; at >= 0; at = EftGlow_Part(at)->next)
        if (EftGlow_Part(at)->objId == static_cast<u8>(objId) || objId < 0) n++;
    return n;
}

// ---- spawning ---------------------------------------------------------------------------------------

int EftGlow_SpawnNext(EftGlow *g) {
    const EftGlowCfg *cfg = EftGlow_Cfg();
    if (!cfg) return 0;
    // count runs from 0 to 3 and picks a sector, and r places the tongue within it. Nodes 3 and 4
    // mirror each other in sign, as do 6 with 7 and 8 with 9.
    const f32 c = F(g->count), r = EftGlow_R();
    f32 a;
    switch (g->node) {
    case 3:
        a = F(-40) - F(25) * c - F(25) * r;
        if (a <= -kDeg180) a = a + kDeg360;
        break;
    case 4:
        a = F(40) + F(25) * c + F(25) * r;
        if (a >= kDeg180) a = a - kDeg360;
        break;
    case 6:
    case 8:
        a = F(-20) - F(35) * c - F(35) * r;
        if (a <= -kDeg180) a = a + kDeg360;
        break;
    case 7:
    case 9:
        a = F(20) + F(35) * c + F(35) * r;
        if (a >= kDeg180) a = a - kDeg360;
        break;
    default:
        // Counts 0 and 1 cover -25..25 degrees and counts 2 and 3 the opposite side. Count 3 with
        // r 0.5 gives 62.5, then 192.5, which wraps to -167.5.
        a = F(25) * c - F(25) + F(25) * r;
        if (g->count >= 2) a = a + F(130);
        if (a >= kDeg180) a = a - kDeg360;
        break;
    }
    const Vec4 s{g->offset.x * g->scale, g->offset.y * g->scale, g->offset.z * g->scale, kOne};
    const int bit = 1 << g->node;
    const bool wasSet = (g->nodeMask & bit) != 0;
    // Toggling the node's bit makes its tongues alternate between plain and odd. A fading glow
    // still toggles it but spawns no odd ones.
    g->nodeMask ^= bit;
    const bool odd = wasSet && !Fading(g);
    const int first = EftGlow_SpawnPart(g, g->objId, a, &s, odd, 0);
    // With no record available count and node stay put, so the next call tries the same place
    // again.
    if (first < 0) return 0;
    if (g->live <= kMaxLive) {
        bool pair;
        // A fading glow always asks for a partner. Otherwise the chance is one in two until this
        // node has a pair, then one in five; if none exists by the last count, one is forced.
        if (Fading(g)) pair = true;
        else if (g->flags & kGlowPaired) pair = Rand() % 5 == 0;
        else if (g->count > 2) pair = true;
        else pair = Rand() % 2 == 0;
        if (pair) {
            const int at = EftGlow_SpawnPart(g, g->objId, a, &s, 0, 1);
            if (at >= 0) {
                g->flags |= kGlowPaired;
                if (Fading(g)) PairWith(g, cfg, EftGlow_Part(at), EftGlow_Part(first));
            }
        }
    }
    const int was = g->count;
    g->count++;
    // After four tongues the node changes. A fading glow steps down and goes from 0 back to 7;
    // otherwise it steps up, and wrapping past the last node draws a new x and y jitter for the
    // next round.
    if (was == kLastCount) {
        g->count = 0;
        if (Fading(g)) {
            g->node = g->node == 0 ? kFadeRestartNode : g->node - 1;
        } else {
            g->flags &= ~kGlowPaired;
            const int node = g->node;
            g->node++;
            if (node == kLastNode) {
                g->node = 0;
                const f32 u1 = EftGlow_R(), u2 = EftGlow_R();
                g->offset.x = cfg->offsetRange[0] * (u1 - u2);
                const f32 u3 = EftGlow_R(), u4 = EftGlow_R();
                g->offset.y = cfg->offsetRange[1] * (u3 - u4);
            }
        }
    }
    return 1;
}

int EftGlow_SpawnPart(EftGlow *g, int objId, f32 angle, const Vec4 *s, int odd, int pair) {
    const EftGlowCfg *cfg = EftGlow_Cfg();
    EftGlowMgr *m = EftGlow_GetMgr();
    if (!cfg || !m) return -1;
    const int at = EftGlow_AllocPart();
    const int base = cfg->nodeTable[g->node].shape;
    // The layer is drawn before the failure test, so a spawn that finds no record still uses up a
    // random number.
    const int j = PickLayer(g);
    if (at < 0) return -1;
    EftGlowPart *p = EftGlow_Part(at);
    const bool fading = Fading(g);
    // The fading bit is carried over as it stands, so it keeps the same position in the tongue's
    // flags as in the glow's.
    s32 flags = g->flags & kGlowFading;
    flags |= pair ? kGlowPartPair : odd ? kGlowPartOdd : 0;
    flags |= g->kind == 4 ? kGlowPartKind4 : g->kind == 3 ? kGlowPartKind3 : 0;
    flags |= (g->flags & kGlowTextured) ? kGlowPartTextured : 0;
    p->flags = flags;
    p->pair = pair ? 1 : 0;
    p->kind = fading ? kGlowKindTrail : pair ? kGlowKindPair : odd ? kGlowKindOdd : kGlowKindPlain;
    p->life = cfg->lifeBase + cfg->lifeRand * EftGlow_R();
    p->lifeMax = p->life;
    p->objId = static_cast<u8>(objId);
    p->node = static_cast<u8>(g->node);
    p->angle = angle;
    p->point = Vec4{};
    p->width = Width(cfg, p, 0);
    p->length = Length(cfg, p, 0);
    // The rate covers the first stage only: life 20 with stage 0.5 spreads the change over 10
    // steps. EftGlow_StepParts sets the second rate.
    p->dWidth = (Width(cfg, p, 1) - p->width) / (p->life * cfg->stage);
    p->dLength = (Length(cfg, p, 1) - p->length) / (p->life * cfg->stage);
    if (g->flags & kGlowTextured) p->tex = static_cast<u8>(Rand() % static_cast<u32>(g->texCount > 0 ? g->texCount : 1));
    const f32 a = fading ? (pair ? g->alphaB : g->alphaA) : (pair ? g->color[j].w : g->colorA.w);
    const EftGlowKind &k = cfg->kind[p->kind];
    p->dirY = Pick(k.dirY);
    p->dist = Pick(k.dist);
    p->size = Pick(k.size) * g->scale;
    p->widthScale = Pick(k.widthScale);
    p->taper = Pick(k.taper);
    p->offset.w = Pick(k.offsetW);
    p->offset.x = s->x * k.offset[0];
    p->offset.y = s->y * k.offset[1];
    p->offset.z = s->z * k.offset[2];
    const bool fall = g->kind == 3 || g->kind == 4;
    const int node = g->node;
    int shape;
    if (!fading && !pair) {
        p->layer = 0;
        // The lift brightens the colour by up to about a fifth, which can exceed 1;
        // EftGlow_StepParts clamps it after its first step.
        const f32 lift = kOne + EftGlow_R() * F32(0x3E4CCCCC);
        p->color = Vec4{g->colorA.x * lift, g->colorA.y * lift, g->colorA.z * lift, kZero};
        p->dColor = Vec4{(g->colorB.x - p->color.x) / p->lifeMax, (g->colorB.y - p->color.y) / p->lifeMax,
                         (g->colorB.z - p->color.z) / p->lifeMax, a / cfg->fadeInTime};
        // The distance factors multiply up: under kind 3 or 4, node 0 ends at 0.9 * 0.5 * 0.85,
        // about 0.38 of the drawn distance.
        if (fall) {
            p->dirY = p->dirY * F32(0x3FD99999);
            p->dist = p->dist * F32(0x3F666666);
            if (node == 1) p->dist = p->dist * F32(0x3F266666);
            else if (node == 0) p->dist = p->dist * kHalf;
            else if (node == 3 || node == 4) {
                p->dist = p->dist * kHalf;
                p->offset.z = p->offset.z * F32(0x3F266666);
            }
        } else if (node == 3 || node == 4) {
            p->dist = p->dist * F32(0x3F333333);
        }
        p->dist = p->dist * F32(0x3F599999);
        p->size = p->size * F32(0x3FCCCCCC);
        shape = base + static_cast<int>(Rand() % 4);
    } else if (!fading) {
        p->layer = 1;
        p->color = Vec4{g->color[j].x, g->color[j].y, g->color[j].z, kZero};
        // Partners keep their colour for life; only alpha moves, from 0 to its peak over
        // fadeInTime.
        p->dColor = Vec4{kZero, kZero, kZero, a / cfg->fadeInTime};
        if (fall) {
            p->dist = p->dist * F32(0x3E999999);
            if (node == 1) p->dist = p->dist * F32(0x3F266666);
            else if (node == 0) p->dist = p->dist * kHalf;
            else if (node == 3 || node == 4) {
                p->dist = p->dist * kHalf;
                p->offset.z = p->offset.z * F32(0x3F266666);
            }
        }
        p->dist = p->dist + F32(0x3DCCCCCC);
        p->size = p->size * F32(0x3FA66666);
        shape = base + static_cast<int>(Rand() % 3);
    } else {
        p->layer = pair ? 1 : 0;
        const Vec4 from = pair ? g->color[j] : g->colorA;
        const Vec4 to = pair ? g->color[j] : g->colorB;
        p->color = Vec4{from.x, from.y, from.z, kZero};
        p->dColor = Vec4{(to.x - p->color.x) / p->lifeMax, (to.y - p->color.y) / p->lifeMax,
                         (to.z - p->color.z) / p->lifeMax, a / cfg->fadeInTime};
        p->offset.z = p->offset.z * (EftGlow_R() * F32(0x3FC00000) + kOne);
        shape = base / 2 + static_cast<int>(Rand() % 2);
    }
    // The random step can run past the tables: base 18 plus 3 is 21 and becomes 19.
    if (shape > kEftGlowShapes - 1) shape = kEftGlowShapes - 1;
    p->shape = static_cast<u8>(shape);
    p->dir = m->shapeDir[shape];
    p->dir.y = p->dir.y * p->dirY;
    p->frame = 0;
    p->flipA = static_cast<u8>(Rand() % 2);
    p->flipB = static_cast<u8>(Rand() % 2);
    // A random start keeps the tongues from flipping their texture in step.
    p->animTimer = static_cast<u8>(Rand() % static_cast<u32>(AnimFrames(cfg)));
    return at;
}

// ---- stepping ---------------------------------------------------------------------------------------

void EftGlow_StepParts(EftGlow *g) {
    const EftGlowCfg *cfg = EftGlow_Cfg();
    EftGlowMgr *m = EftGlow_GetMgr();
    if (!cfg || !m) return;
    const EftGlowNeighbours *n = EftGlow_Neighbours();
    g->live = 0;
    // Drift: up the body plus the fighter's own movement.
    const f32 k = cfg->driftBase + cfg->driftRand * EftGlow_R();
    Vec4 a, b, d, mv;
    n->nodePos(g->objId, 3, &a);
    n->nodePos(g->objId, 48, &b);
    a.w = b.w = kZero;
    Vec3_Sub(&d, &a, &b);
    Vec3_Normalize(&d, &d);
    Vec3_Scale(&d, &d, k);
    n->frameMove(g->objId, &mv);
    const f32 lim = kHalf;
    Vec4 drift;
    for (int i = 0; i < 3; i++) {
        f32 v = mv[i] * cfg->moveScale;
        // The clamp works on each axis separately, so a fast move adds at most 0.5 per axis to the
        // drift.
        if (v < -lim) v = -lim;
        if (v > lim) v = lim;
        drift[i] = v + d[i];
    }
    drift.w = kZero;
    for (int at = m->liveParts, prev = -1; at >= 0;) {
        EftGlowPart *p = EftGlow_Part(at);
        if (!p) return;
        const int next = p->next;
        if (p->objId != static_cast<u8>(g->objId)) {
            prev = at;
            at = next;
            continue;
        }
        // Testing before the step lets a tongue whose life has just run out be drawn once more. It
        // also guarantees a positive life for the divisions below.
        if (p->life <= kZero) {
            Unlink(m, at, prev);
            at = next;
            continue;
        }
        // A tongue reads one slot further back each step up to slot 4, so older tongues lag behind
        // the fighter's turning by up to three steps.
        const Mtx44 &fr = g->frame[p->frame];
        if (p->frame < kLastFrame) p->frame++;
        Vec4 t;
        Mtx_MulVec4(&t, &fr, &p->offset);
        Vec4_Add(&p->pos, &g->nodePos[p->node], &t);
        const Vec4 &sp = m->shapePoint[p->shape];
        const f32 reach = g->scale * p->dist;
        p->point = Vec4{sp.x * reach, sp.y * reach * cfg->pointY, sp.z * reach, kOne};
        p->dir = m->shapeDir[p->shape];
        p->dir.y = p->dir.y * p->dirY;
        Mtx44 id, rot;
        Mtx_StoreIdentity(&id);
        // The shape tables lie in one plane; this turn about z spreads point and direction around
        // the node before the orientation is applied.
        Mtx_RotateZ(&rot, &id, p->angle * kMathfPi / kDeg180);
        Vec4 rp, rd;
        Mtx_MulVec4(&rp, &rot, &p->point);
        Mtx_MulVec4(&rd, &rot, &p->dir);
        p->point = rp;
        p->dir = rd;
        Mtx_MulVec4(&t, &fr, &p->point);
        Vec4_Add(&p->pos, &p->pos, &t);
        // The w values of offset and point were carried through the sums, so w is set back to 1
        // for the projection.
        p->pos.w = kOne;
        Mtx_MulVec4(&p->worldDir, &fr, &p->dir);
        if (p->kind != kGlowKindTrail) {
            Vec3_Add(&p->worldDir, &p->worldDir, &drift);
            Vec3_Normalize(&p->worldDir, &p->worldDir);
        }
        p->width = p->width + p->dWidth;
        p->length = p->length + p->dLength;
        if (p->width < kZero) p->width = kZero;
        if (p->length < kZero) p->length = kZero;
        // Once the elapsed share of life passes stage, the rates are aimed at the final size over
        // what is left. With lifeMax 20 and stage 0.5, life 9 gives 0.55 and the change is spread
        // over 9 steps.
        if (!(p->flags & kGlowPartStage2) && cfg->stage < kOne - p->life / p->lifeMax) {
            p->dWidth = (Width(cfg, p, 2) - p->width) / p->life;
            p->dLength = (Length(cfg, p, 2) - p->length) / p->life;
            p->flags |= kGlowPartStage2;
        }
        // Alpha keeps its spawn rate until fadeInTime has passed, holds while life is above
        // fadeOutTime, then gets one falling rate: 0.4 with 7 steps left gives -0.05 a step. The
        // flag stops that rate from being computed again from a shrinking alpha.
        if (!(p->lifeMax - p->life < cfg->fadeInTime)) {
            if (p->life > cfg->fadeOutTime) {
                p->dColor.w = kZero;
            } else if (!(p->flags & kGlowPartFadeOut)) {
                p->dColor.w = (g->colorB.w - p->color.w) / (p->life + kOne);
                p->flags |= kGlowPartFadeOut;
            }
        }
        for (int i = 0; i < 4; i++) {
            f32 v = p->color[i] + p->dColor[i];
            if (v < kZero) v = kZero;
            if (v > kOne) v = kOne;
            p->color[i] = v;
        }
        if (p->kind == kGlowKindTrail) {
            // The push fades with the fourth power of the remaining life: full at birth, a
            // sixteenth at half life. It changes the offset, so it shows from the next step on.
            const f32 r = p->life / p->lifeMax;
            const f32 push = cfg->trailPush * (r * r * r * r * (p->offset.w * g->scale));
            p->offset.x = p->offset.x + p->dir.x * push;
            p->offset.y = p->offset.y + p->dir.y * push;
            p->offset.z = p->offset.z + p->dir.z * push;
        }
        p->animTimer++;
        if (cfg->animFrames <= F(p->animTimer)) {
            p->animTimer = 0;
            p->flipB ^= 1;
        }
        p->life = p->life - kOne;
        // This recount is what the emission in EftGlow_Step and the partner test in
        // EftGlow_SpawnNext read in the next frame.
        g->live++;
        prev = at;
        at = next;
    }
}
