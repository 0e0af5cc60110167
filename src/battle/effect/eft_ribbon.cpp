// Ribbons (see battle/effect/eft_ribbon.h). Nodes come round-robin from the manager's pool; a ribbon
// whose first node could not be had keeps running its timers but places and draws nothing.
#include "battle/effect/eft_ribbon.h"

#include <cstdio>
#include <cstring>

#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/object/btl_obj.h"
#include "port/core/log.h"
#include "port/core/platform_random.h"
#include "vu0/clip.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Draws ribbons that face the camera, each a linked list of nodes taken from one shared pool.
// EftRibbon_Create checks the argument and adds a task; Init copies the settings, Update advances
// the timers, grows the list, places the nodes and resolves textures, and Draw builds geometry
// from neighbouring pairs of nodes. Kind 0 stretches between two points, while kinds 1 and 2 trail
// behind a moving one. All ribbons depend on sMgr and sTasks, so the manager's Init must have
// succeeded before one can be created. The control functions mostly change stored values that a
// later Update picks up.
const BtlTaskCls gEftRibbonMgrClass =
    BtlTaskCls_Make(EftRibbonMgr_Update, EftRibbonMgr_Init, EftRibbonMgr_Term, nullptr, EftRibbonMgr_Reset, nullptr);
const BtlTaskCls gEftRibbonClass = BtlTaskCls_Make(EftRibbon_Update, EftRibbon_Init, EftRibbon_Term,
                                                   EftRibbon_PostUpdate, EftRibbon_Reset, EftRibbon_Draw);

namespace {
// The value is 60 units: a kind 0 ribbon wants one node per 60 units of length, plus the extra
// ones.
constexpr f32 kNodeSpacing = F32(0x42700000);
constexpr f32 kRibbonExtraNodes = F32(0x40800000);  // 4 beyond those the length needs
constexpr f32 kLo = F32(0x3CA3D70A);                // 0.02
constexpr f32 kHi = F32(0x3F7AE148);                // 0.98
// Sides are unit vectors, so their dot product is the cosine of the angle between them; 0.82 is a
// turn of about 35 degrees.
constexpr f32 kJoint = F32(0x3F51EB85);             // 0.82
constexpr f32 kJointGap = F32(0x3F4CCCCD);          // 0.8
constexpr f32 kSprite = F32(0x41180000);            // 9.5
// Bounds every index into a texture set. UpdateTex also uses the base entry as a bit number, so it
// must stay below 16.
constexpr int kSetSize = 16;

// Set only when both pool blocks were obtained and cleared by EftRibbonMgr_Term. A null value
// makes EftRibbon_Create refuse and tells EftRibbon_Term to leave the nodes alone.
EftRibbonMgr *sMgr;
BtlTaskList *sTasks;
const EftFamilyKind kKind = {&gEftRibbonClass, kEftRibbonTasks, kEftRibbonWork, offsetof(EftRibbon, flags)};

EftRibbon *Work(BtlTask *t) { return Port_Ptr<EftRibbon>(t->work); }
EftRibbonNode *Node(GAddr a) { return Port_Ptr<EftRibbonNode>(a); }
const EftRibbonPrm *Prm(const EftRibbon *r) { return Port_Ptr<EftRibbonPrm>(r->arg.prm); }
const EftRbnAnim *Anim(const EftRibbon *r) { return Port_Ptr<EftRbnAnim>(r->arg.anim); }

// The flag is shared by all callers, so after the first message of either kind no later one is
// logged, whatever its text.
void LogOnce(const char *what) {
    static bool said;
    if (said) return;
    said = true;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: ribbon: %s\n", what);
}

// Full checks of the control operations: a ribbon task that is alive.
EftRibbon *Live(BtlTask *t) { return EftFamily_Live<EftRibbon>(&kKind, t); }
// Stop and kill test only null and alive.
EftRibbon *AliveOnly(BtlTask *t) {
    if (!t || !t->work) return nullptr;
    EftRibbon *r = Work(t);
    return r->flags & kRbnAlive ? r : nullptr;
}

f32 Lerp(f32 a, f32 b, f32 t) { return a + t * (b - a); }

// Moves a pulse phase one frame towards `time` or 0, flipping direction at the ends.
void PingPong(f32 &frame, f32 time, s32 &flags, s32 bit) {
    // Callers use the phase before stepping it, so with a time of 3 they see 0, 1, 2, 3, 2, 1, 0,
    // 1 on successive frames.
    if (!(flags & bit)) {
        frame += kOne;
        if (frame >= time) {
            frame = time;
            flags |= bit;
        }
    } else {
        frame -= kOne;
        if (frame <= kZero) {
            frame = kZero;
            flags &= ~bit;
        }
    }
}

// Blends the three keys into r->cur, in two spans that meet at animSplit. With animTime 60 and
// animSplit 15, frame 5 lies a third of the way from key 0 to key 1, and frame 30 gives (30 - 15)
// / 45, a third of the way from key 1 to key 2.
void UpdateKeys(EftRibbon *r) {
    const EftRibbonPrm *p = Prm(r);
    const EftRbnAnim *an = Anim(r);
    int a = 0, b = 1;
    f32 t;
    if (r->animFrame < r->animSplit) {
        // animFrame starts at 0 and only rises, so a split of 0 always takes the other branch and
        // this never divides by zero.
        t = r->animFrame / r->animSplit;
    } else {
        a = 1;
        b = 2;
        t = (r->animFrame - r->animSplit) / (r->animTime - r->animSplit);
    }
    EftRibbonCur &c = r->cur;
    if (an) {
        for (int i = 0; i < 4; i++) c.color[i] = Lerp(an->color[a][i], an->color[b][i], t);
        for (int ch = 0; ch < 3; ch++) {
            const f32 lo = Lerp(an->pulse[ch][a][0], an->pulse[ch][b][0], t);
            const f32 hi = Lerp(an->pulse[ch][a][1], an->pulse[ch][b][1], t);
            // Stored as a base and a span, so Update can apply base + phase * span: limits of 0.25
            // and 1 become 0.25 and 0.75. EftRibbon_LoadKey must keep the same form.
            c.pulse[ch] = lo;
            c.pulseAmp[ch] = hi - lo;
        }
        c.pulseTime = Lerp(an->pulseTime[a], an->pulseTime[b], t) * kEftStepsPerSec;
    }
    c.width = Lerp(p->width[a], p->width[b], t);
    const f32 lo = Lerp(p->widthLo[a], p->widthLo[b], t);
    const f32 hi = Lerp(p->widthHi[a], p->widthHi[b], t);
    c.widthBase = lo;
    c.widthAmp = hi - lo;
    c.widthTime = Lerp(p->widthTime[a], p->widthTime[b], t) * kEftStepsPerSec;
    if (p->flags & 4) {
        c.alpha = Lerp(p->alpha[a], p->alpha[b], t);
        c.scroll = Lerp(p->scroll[a], p->scroll[b], t);
    }
}

// Searches at most one full round starting at the cursor and returns 0 when every node is in use.
// A nonzero flags field marks a node as taken; EftRibbon_Term clears it to give the node back.
GAddr TakeNode() {
    auto *pool = Port_Ptr<EftRibbonNode>(sMgr->nodes);
    for (int n = 0; n < kEftRibbonNodes; n++) {
        const int i = (sMgr->cursor + n) % kEftRibbonNodes;
        if (pool[i].flags) continue;
        // The previous user's links, colours and position are still in the slot, so it is wiped
        // before being marked as taken.
        pool[i] = EftRibbonNode{};
        pool[i].flags = 1;
        sMgr->cursor = (i + 1) % kEftRibbonNodes;
        return Port_Addr(&pool[i]);
    }
    return 0;
}

// Adds at the tail, so the head stays the same node for the ribbon's whole life and numNodes
// matches the list length.
void Append(EftRibbon *r, GAddr a) {
    EftRibbonNode *n = Node(a);
    n->prev = r->tail;
    n->next = 0;
    if (r->tail) Node(r->tail)->next = a;
    else r->head = a;
    r->tail = a;
    r->numNodes++;
}

// Kinds 1 and 2: every node takes its predecessor's previous position, the head the followed point.
void Shift(EftRibbon *r) {
    // Walks from the tail towards the head so that each position is read before it is overwritten;
    // going the other way would copy one point into every node. A node just appended takes the old
    // tail's place. The list must not be empty.
    for (GAddr a = r->tail; a && a != r->head; a = Node(a)->prev) Node(a)->pos = Node(Node(a)->prev)->pos;
    Node(r->head)->pos = r->end;
}

void PlaceFollow(EftRibbon *r) {
    Shift(r);
    for (GAddr a = r->head; a; a = Node(a)->next) Node(a)->tex = 0;
}

void PlaceJointed(EftRibbon *r) {
    Shift(r);
    int i = 0;
    for (GAddr a = r->head; a; a = Node(a)->next, i++) {
        EftRibbonNode *n = Node(a);
        // The head holds the newest point. With six nodes the slots are 2, 1, 1, 1, 0, 0; a
        // segment is drawn with the slot of its node nearer the head, so the last node's value is
        // not used.
        n->tex = i == 0 ? 2 : i < r->numNodes - 2 ? 1 : 0;
        n->color = r->color;
    }
}

// Fills r->tex0 for Draw. The first ribbon to use a base entry uploads and records the results in
// the set; others with the same base copy them for as long as the kept bit stays set.
void UpdateTex(EftRibbon *r) {
    auto *set = Port_Ptr<EftAeTexSet16>(r->arg.tex);
    const int base = r->arg.texBase;
    // An unusable set or range leaves tex0 as it was. The check is repeated here because
    // EftRibbon_SetTexFrame can change texBase after creation.
    if (!set || base < 0 || base + r->numTex > kSetSize) return;
    const u32 bit = 1u << base;
    if (set->kept & bit) {
        for (int i = 0; i < r->numTex; i++) r->tex0[i] = set->tex[base + i].tex0;
        return;
    }
    for (int i = 0; i < r->numTex; i++) {
        // The palette result is widened to 64 bits before the shift, since shifting a 32-bit value
        // by 37 is undefined. Bit 37 is where the GS TEX0 register begins its CLUT base pointer.
        u64 t = EftVram_AddImage(Port_Ptr<EftAeTex>(r->frame[i][0]), 1, 0) |
                static_cast<u64>(static_cast<u32>(EftVram_AddClut(Port_Ptr<EftAeTex>(r->frame[i][1])))) << 37;
        r->tex0[i] = t;
        set->tex[base + i].tex0 = t;
    }
    set->kept |= bit;
}

// The cross product of the segment and the line from the eye is perpendicular to both, so
// offsetting along it gives the strip its width as seen from the camera.
void Side(Vec4 *out, const Vec4 *n, const Vec4 *m, const Vec4 *eye) {
    Vec4 d, e, c;
    Vec3_Sub(&d, m, n);
    Vec3_Sub(&e, n, eye);
    Vec3_Cross(&c, &d, &e);
    Vec3_Normalize(out, &c);
}

Vec4 Off(const Vec4 &p, const Vec4 &side, f32 s) {
    Vec4 o;
    Vec3_ScaleAdd(&o, &side, &p, s);
    o.w = kOne;
    return o;
}

Vec4 Uv(f32 u, f32 v) {
    Vec4 t;
    t.x = u;
    t.y = v;
    t.z = kOne;
    t.w = kOne;
    return t;
}

void Tri(const EftRibbon *r, const Vec4 *p[3], const Vec4 uv[3], const Vec4 *col[3], int slot) {
    RefClipVtx v[3];
    for (int i = 0; i < 3; i++) ClipVtx_Set(&v[i], p[i], &uv[i], col[i]);
    EftGfx_DrawPolyScaledZ(v, Prm(r)->blend, 0, 0, 0, 0, r->tex0[slot], kOne);
}

// Kinds 0 and 2: a quad per segment with node colours. Kind 2 flips the side to follow the
// previous one and turns sharp joints into three sprites.
void DrawQuads(const EftRibbon *r, const Vec4 &eye, bool jointed) {
    // Exchanging the two v values mirrors the texture across the ribbon's width; the u direction
    // is not affected.
    const bool flip = r->flags & kRbnFlipped;
    const f32 v0 = flip ? kHi : kZero, v1 = flip ? kZero : kHi;
    const f32 uA = jointed ? kHi : kLo, uB = jointed ? kLo : kHi;
    Vec4 prevSide{}, a0{}, b0{}, c0{}, d0{};
    bool first = true;
    for (GAddr na = r->head; na && Node(na)->next; na = Node(na)->next) {
        const EftRibbonNode *n = Node(na), *m = Node(n->next);
        Vec4 side;
        Side(&side, &n->pos, &m->pos, &eye);
        bool joint = false;
        if (!first && jointed) {
            const f32 dot = Vec3_Dot(&side, &prevSide);
            // Crossing the line of sight can reverse the computed side, which would twist the
            // strip, so it is turned back towards the previous one. The joint test below uses the
            // dot product from before this, so a reversed side also counts as sharp.
            if (dot < kZero) {
                Vec3_Scale(&side, &side, kMinusOne);
            }
            joint = dot < kJoint && Vec3_Dist(&n->pos, &m->pos) > kJointGap;
        }
        // Only the first segment computes its near edge. Later ones reuse the far edge of the
        // segment before, so adjoining quads share their corners and leave no gap.
        if (first) {
            a0 = Off(n->pos, side, -r->width);
            b0 = Off(n->pos, side, r->width);
            c0 = Off(n->pos, side, -r->alpha);
            d0 = Off(n->pos, side, r->alpha);
        }
        const Vec4 a1 = Off(m->pos, side, -r->width), b1 = Off(m->pos, side, r->width);
        const Vec4 c1 = Off(m->pos, side, -r->alpha), d1 = Off(m->pos, side, r->alpha);
        if (joint) {
            Vec4 mid;
            Vec3_Add(&mid, &n->pos, &m->pos);
            Vec3_Scale(&mid, &mid, kHalf);
            // Sprites scale with the current width, so they shrink along with a fade: a width of 2
            // gives sprites of 19 by 19.
            const f32 s = kSprite * r->width;
            const Vec4 *at[3] = {&n->pos, &mid, &m->pos};
            for (const Vec4 *p : at)
                EftGfx_DrawSprite(p, &n->color, s, s, kZero, kZero, kOne, kOne, kZero, Prm(r)->blend, 0, r->tex0[3]);
        } else {
            const Vec4 *p1[3] = {&a0, &b0, &a1}, *p2[3] = {&b0, &a1, &b1};
            const Vec4 t1[3] = {Uv(uA, v0), Uv(uA, v1), Uv(uB, v0)}, t2[3] = {Uv(uA, v1), Uv(uB, v0), Uv(uB, v1)};
            const Vec4 *colsA[3] = {&n->color, &n->color, &m->color}, *colsB[3] = {&n->color, &m->color, &m->color};
            Tri(r, p1, t1, colsA, n->tex);
            Tri(r, p2, t2, colsB, n->tex);
            // The second layer is a strip of its own half-width, r->alpha, over the same nodes. It
            // uses texture slot 3 and color2, and slides along u by scrollPos.
            if (!jointed && (r->flags & kRbnLayer2)) {
                const f32 sA = uA + r->scrollPos, sB = uB + r->scrollPos;
                const Vec4 *q1[3] = {&c0, &d0, &c1}, *q2[3] = {&d0, &c1, &d1};
                const Vec4 s1[3] = {Uv(sA, v0), Uv(sA, v1), Uv(sB, v0)}, s2[3] = {Uv(sA, v1), Uv(sB, v0), Uv(sB, v1)};
                const Vec4 *e1[3] = {&n->color2, &n->color2, &m->color2}, *e2[3] = {&n->color2, &m->color2, &m->color2};
                Tri(r, q1, s1, e1, 3);
                Tri(r, q2, s2, e2, 3);
            }
        }
        // Carried over after a joint as well, so the next quad starts at this segment's far edge
        // even though no quad was drawn here.
        a0 = a1;
        b0 = b1;
        c0 = c1;
        d0 = d1;
        prevSide = side;
        first = false;
    }
}

// Draws kind 1 as one strip in a single colour. The side is kept on the same half as the previous
// one, as for kind 2, but sharp turns get no sprites.
void DrawFollow(const EftRibbon *r, const Vec4 &eye) {
    const bool flip = r->flags & kRbnFlipped;
    const f32 v0 = flip ? kOne : kZero, v1 = flip ? kZero : kOne;
    const f32 num = f32::fromInt(r->numNodes);
    Vec4 prevSide{}, p0{}, p1{};
    int i = 0;
    for (GAddr na = r->head; na && Node(na)->next; na = Node(na)->next, i++) {
        const EftRibbonNode *n = Node(na), *m = Node(n->next);
        Vec4 side;
        Side(&side, &n->pos, &m->pos, &eye);
        if (i > 0 && Vec3_Dot(&side, &prevSide) < kZero) {
            Vec3_Scale(&side, &side, kMinusOne);
            Vec3_Scale(&prevSide, &prevSide, kMinusOne);
        }
        if (i == 0) {
            p0 = Off(n->pos, side, r->width);
            p1 = Off(n->pos, side, -r->width);
        }
        const Vec4 p2 = Off(m->pos, side, r->width), p3 = Off(m->pos, side, -r->width);
        // u falls from 1 at the head in steps of 1 / numNodes. With five nodes the values are 1,
        // 0.8, 0.6, 0.4 and 0.2, so the tail does not reach 0.
        const f32 u0 = kOne - f32::fromInt(i) / num, u1 = kOne - f32::fromInt(i + 1) / num;
        const Vec4 *a[3] = {&p0, &p1, &p2}, *b[3] = {&p1, &p2, &p3};
        const Vec4 ta[3] = {Uv(u0, v0), Uv(u0, v1), Uv(u1, v0)}, tb[3] = {Uv(u0, v1), Uv(u1, v0), Uv(u1, v1)};
        const Vec4 *c[3] = {&r->color, &r->color, &r->color};
        Tri(r, a, ta, c, n->tex);
        Tri(r, b, tb, c, n->tex);
        p0 = p2;
        p1 = p3;
        prevSide = side;
    }
}
}  // namespace

EftRibbonMgr *EftRibbon_GetMgr() { return sMgr; }

void EftRibbonMgr_Update(BtlTask *) {}
void EftRibbonMgr_Reset(BtlTask *, u32) {}

// Takes both blocks or neither: if the node array cannot be had, the manager block is returned and
// sMgr is not set. The pool slot is remembered so that Term frees from the same one.
void EftRibbonMgr_Init(BtlTask *task, u32) {
    const int slot = BtlPool_GetCurrent();
    GAddr m = BtlPool_Alloc(slot, sizeof(EftRibbonMgr));
    GAddr nodes = m ? BtlPool_Alloc(slot, kEftRibbonNodes * sizeof(EftRibbonNode)) : 0;
    if (!nodes) {
        if (m) BtlPool_Free(slot, m);
        return;
    }
    sMgr = Port_Ptr<EftRibbonMgr>(m);
    *sMgr = EftRibbonMgr{};
    sMgr->nodes = nodes;
    sMgr->slot = slot;
    memset(Port_Ptr<void>(nodes), 0, kEftRibbonNodes * sizeof(EftRibbonNode));
    sTasks = EftFamily_Open(EftFamilyId::Ribbon, task, &kKind);
}

void EftRibbonMgr_Term(BtlTask *) {
    if (!sMgr) return;
    // The node address is stored in the manager block, so the nodes have to be freed first.
    BtlPool_Free(sMgr->slot, sMgr->nodes);
    BtlPool_Free(sMgr->slot, Port_Addr(sMgr));
    sMgr = nullptr;
    sTasks = nullptr;
    EftFamily_Close(EftFamilyId::Ribbon);
}

BtlTask *EftRibbon_Create(const EftRibbonArg *arg) {
    if (!sMgr || !sTasks || !arg || !arg->prm) return nullptr;
    const int kind = Port_Ptr<EftRibbonPrm>(arg->prm)->kind;
    // Four entries are required for kind 0 even when it has no second layer and Init will use only
    // three. With four, the highest base accepted is 12.
    const int numTex = kind == 1 ? 1 : 4;
    if (arg->texBase < 0 || arg->texBase + numTex > kSetSize) {
        LogOnce("texture entries outside the set refused");
        return nullptr;
    }
    return EftFamily_CreateIn(sTasks, &kKind, Port_Addr(arg));
}

// Copies key k (0 to 2) into r->cur without blending. Init uses it for the starting values, and
// Update uses it to finish the animation exactly on key 2.
void EftRibbon_LoadKey(EftRibbon *r, int k) {
    const EftRibbonPrm *p = Prm(r);
    const EftRbnAnim *an = Anim(r);
    EftRibbonCur &c = r->cur;
    if (an) {
        c.color = an->color[k];
        for (int ch = 0; ch < 3; ch++) {
            c.pulse[ch] = an->pulse[ch][k][0];
            c.pulseAmp[ch] = an->pulse[ch][k][1] - an->pulse[ch][k][0];
        }
        c.pulseTime = an->pulseTime[k] * kEftStepsPerSec;
    }
    c.width = p->width[k];
    c.widthBase = p->widthLo[k];
    c.widthAmp = p->widthHi[k] - p->widthLo[k];
    c.widthTime = p->widthTime[k] * kEftStepsPerSec;
    if (p->flags & 4) {
        c.alpha = p->alpha[k];
        c.scroll = p->scroll[k];
    }
}

void EftRibbon_Init(BtlTask *task, u32 argAddr) {
    EftRibbon *r = Work(task);
    memset(r, 0, sizeof(*r));
    r->arg = *Port_Ptr<EftRibbonArg>(argAddr);
    const EftRibbonPrm *p = Prm(r);
    r->flags |= kRbnAlive;
    r->kind = p->kind;
    r->texBaseCopy = r->arg.texBase;
    // A life of zero or less means the ribbon runs until it is stopped or killed. Otherwise the
    // value is in seconds and is converted to update steps.
    if (r->arg.life <= kZero) r->flags |= kRbnEndless;
    else r->life = r->arg.life * kEftStepsPerSec;
    int key = 2;
    // Bits of the parameter flags: 1 animates the keys, 2 allows a random flip, 4 enables the
    // second layer, 8 pulses the width and 16 pulses the colour. Without animation the ribbon
    // stays on key 2.
    if (p->flags & 1) {
        r->animTime = p->animTime * kEftStepsPerSec;
        r->animSplit = r->animTime * p->keySplit;
        key = 0;
    }
    EftRibbon_LoadKey(r, key);
    if (p->flags & 4) r->flags |= kRbnLayer2;
    if ((p->flags & 2) && !(Port_Rand() & 1)) r->flags |= kRbnFlipped;
    r->end = r->arg.pos;
    r->width = r->cur.width;
    r->color = r->cur.color;
    r->color.w = kZero;
    r->fadeInTime = p->fadeIn * kEftStepsPerSec;
    // A fade with no duration is marked as finished at once, which also keeps Update from dividing
    // by zero.
    if (r->fadeInTime <= kZero) r->flags |= kRbnFadedIn;
    r->fadeOutTime = p->fadeOut * kEftStepsPerSec;
    if (r->fadeOutTime <= kZero) r->flags |= kRbnFadedOut;
    else r->fadeOutFrame = r->fadeOutTime;
    if (r->flags & kRbnLayer2) {
        r->alpha = r->cur.alpha;
        r->scroll = r->cur.scroll;
    }
    if (r->kind == 1) {
        r->numTex = 1;
        r->maxNodes = 16;
    } else if (r->kind == 0) {
        r->numTex = r->flags & kRbnLayer2 ? 4 : 3;
        r->maxNodes = 32;
    } else {
        r->numTex = 4;
        r->maxNodes = 20;
    }
    auto *set = Port_Ptr<EftAeTexSet16>(r->arg.tex);
    for (int i = 0; i < r->numTex; i++) {
        const int e = r->arg.texBase + i;
        const GAddr a = set && e >= 0 && e < kSetSize ? Port_Addr(&set->tex[e]) : 0;
        r->frame[i][0] = r->frame[i][1] = a;
    }
}

// Spreads the nodes from arg.pos to end, starting over each time, so it may be called repeatedly
// between updates. The step is the distance divided by numNodes, and the last node is put exactly
// on the end. With five nodes they sit at 0, 0.2, 0.4, 0.6 and 1 of the way.
void EftRibbon_PlaceStrip(EftRibbon *r) {
    if (!r->head) return;
    Vec4 step, run = r->arg.pos;
    Vec3_Sub(&step, &r->end, &r->arg.pos);
    Vec3_Div(&step, &step, f32::fromInt(r->numNodes));
    int i = 0;
    for (GAddr a = r->head; a; a = Node(a)->next, i++) {
        EftRibbonNode *n = Node(a);
        n->pos = run;
        n->pos.w = kOne;
        // With five nodes the slots are 0, 1, 1, 2, 2, so the four segments are drawn with 0, 1, 1
        // and 2: a start piece, repeated middles and an end piece.
        n->tex = i == 0 ? 0 : i < r->numNodes - 2 ? 1 : 2;
        n->color = r->color;
        if (r->flags & kRbnLayer2) {
            n->color2 = r->color2;
            // The second layer's w is 0 at both end nodes, so it ramps up over the first segment
            // and down over the last.
            if (i == 0 || !n->next) n->color2.w = kZero;
        }
        if (i < r->numNodes - 2) Vec3_Add(&run, &run, &step);
        else run = r->end;
    }
}

void EftRibbon_Update(BtlTask *task) {
    EftRibbon *r = Work(task);
    const EftRibbonPrm *p = Prm(r);
    // While effects of this type are stopped, the delay, life and fades all stand still. The kill
    // flag and the textures are still handled at the bottom.
    if (!BtlScene_IsEffectStopped(r->arg.chr, r->arg.type)) {
        if (r->delay > kZero) {
            r->delay -= kOne;
        } else {
            EftRibbonCur &c = r->cur;
            f32 w = c.width, a = c.alpha;
            r->scroll = c.scroll;
            // The pulse scales both layers by the same factor. The test on widthTime also guards
            // the division.
            if ((p->flags & 8) && c.widthTime > kZero) {
                const f32 f = c.widthBase + (r->widthFrame / c.widthTime) * c.widthAmp;
                w *= f;
                a *= f;
                PingPong(r->widthFrame, c.widthTime, r->flags, kRbnWidthDown);
            }
            r->width = r->arg.size * w;
            r->alpha = r->arg.size * a;
            if (!(r->flags & kRbnFadedIn)) {
                // The factor is taken before the frame advances. With a fade of 4 steps the width
                // is scaled by 0, 0.25 and 0.5, and the fourth step is already at full width.
                const f32 k = r->fadeInFrame / r->fadeInTime;
                r->fadeInFrame += kOne;
                if (r->fadeInFrame >= r->fadeInTime) {
                    r->flags |= kRbnFadedIn;
                } else {
                    r->width *= k;
                    r->alpha *= k;
                }
            }
            // Runs after the width has been rebuilt from the keys, so the factor never
            // accumulates. A fade of 4 steps gives 1, 0.75, 0.5 and 0.25, then the width is set to
            // 0, which the death test further down waits for.
            if ((r->flags & kRbnEnding) && r->fadeDelay <= kZero) {
                if (!(r->flags & kRbnFadedOut)) {
                    const f32 k = r->fadeOutFrame / r->fadeOutTime;
                    r->fadeOutFrame -= kOne;
                    r->width *= k;
                    r->alpha *= k;
                    if (r->fadeOutFrame <= kZero) r->flags |= kRbnFadedOut;
                } else {
                    r->width = r->alpha = kZero;
                }
            }
            r->color = r->color2 = c.color;
            // Only the three colour channels pulse; w keeps the key's value.
            if ((p->flags & 16) && c.pulseTime > kZero) {
                const f32 t = r->pulseFrame / c.pulseTime;
                for (int ch = 0; ch < 3; ch++) {
                    const f32 f = c.pulse[ch] + t * c.pulseAmp[ch];
                    r->color[ch] *= f;
                    r->color2[ch] *= f;
                }
                PingPong(r->pulseFrame, c.pulseTime, r->flags, kRbnPulseDown);
            }
            if (r->flags & kRbnLayer2) {
                r->scrollPos += r->scroll;
                // Wrapping by one whole texture length keeps the offset small without a visible
                // jump, as when 1.1 becomes 0.1.
                if (r->scrollPos >= kOne) r->scrollPos -= kOne;
                else if (r->scrollPos <= kMinusOne) r->scrollPos += kOne;
            }
            // A 180 unit strip wants 180 / 60 + 4 = 7 nodes. It gains nodes as it lengthens but
            // does not give any back when it shortens; they just sit closer together. The trailing
            // kinds grow by one node per update.
            if (r->kind == 0) {
                Vec4 d;
                Vec3_Sub(&d, &r->end, &r->arg.pos);
                r->wantNodes = (Vec3_Length(&d) / kNodeSpacing + kRibbonExtraNodes).toInt();
            } else {
                r->wantNodes = r->numNodes + 1;
            }
            if (r->wantNodes > r->maxNodes) r->wantNodes = r->maxNodes;
            while (r->numNodes < r->wantNodes) {
                const GAddr n = TakeNode();
                // An exhausted pool leaves the ribbon shorter for now, and the next update tries
                // again.
                if (!n) break;
                Append(r, n);
            }
            if (r->head) {
                if (r->kind == 0) EftRibbon_PlaceStrip(r);
                else if (r->kind == 1) PlaceFollow(r);
                else PlaceJointed(r);
            }
            // Keys are advanced after this frame's width and colour have been used, so the new
            // values show from the next update on.
            if ((p->flags & 1) && r->animFrame <= r->animTime) {
                UpdateKeys(r);
                r->animFrame += kOne;
                if (r->animFrame >= r->animTime) EftRibbon_LoadKey(r, 2);
            }
            if (!(r->flags & kRbnEndless)) {
                r->life -= kOne;
                if (r->life <= kZero) r->flags |= kRbnEnding;
            }
        }
        if (r->flags & kRbnEnding) {
            if (r->fadeDelay > kZero) r->fadeDelay -= kOne;
            // Death requires the width to have reached 0, so a ribbon that is ending stays until
            // its fade has been completed.
            if (r->fadeDelay <= kZero && r->width <= kZero) r->flags |= kRbnDead;
        }
    }
    if (r->flags & kRbnDead) BtlTask_SetDead(task);
    else UpdateTex(r);
}

void EftRibbon_Term(BtlTask *task) {
    EftRibbon *r = Work(task);
    // The manager's term runs before its list's: then the pool is already gone.
    for (GAddr a = sMgr ? r->head : 0; a;) {
        EftRibbonNode *n = Node(a);
        a = n->next;
        n->flags = 0;
    }
    r->head = r->tail = 0;
    r->numNodes = 0;
    // Clearing the alive flag makes AliveOnly reject the task from here on.
    r->flags &= ~kRbnAlive;
}

void EftRibbon_PostUpdate(BtlTask *) {}

void EftRibbon_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }

void EftRibbon_Draw(BtlTask *task) {
    EftRibbon *r = Work(task);
    // Hidden ribbons keep updating, because only the drawing is skipped.
    if (!r->head || BtlScene_IsEffectHidden(r->arg.chr, r->arg.type)) return;
    View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    const Vec4 eye = EftGfx_EyeOf(view);
    // The matrix is loaded between a push and a pop so that whatever was current before is
    // restored; a return added in between would unbalance the stack.
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    if (r->kind == 1) DrawFollow(r, eye);
    else DrawQuads(r, eye, r->kind == 2);
    Vu0Cur_Pop();
}

// Ends the ribbon gently: the fade delay and fade-out still run. EftRibbon_Kill skips both and
// takes effect at the next Update, even while effects are stopped.
int EftRibbon_Stop(BtlTask *t) {
    EftRibbon *r = AliveOnly(t);
    if (!r) return 0;
    r->flags |= kRbnEnding;
    return 1;
}
int EftRibbon_Kill(BtlTask *t) {
    EftRibbon *r = AliveOnly(t);
    if (!r) return 0;
    r->flags |= kRbnDead;
    return 1;
}
int EftRibbon_StopAndKill(BtlTask *t) {
    EftRibbon *r = AliveOnly(t);
    if (!r) return 0;
    r->flags |= kRbnEnding | kRbnDead;
    return 1;
}
int EftRibbon_IsAlive(BtlTask *t) { return EftFamily_IsAlive(&kKind, t); }
// Moves the start point of a kind 0 ribbon. The trailing kinds read arg.pos only in Init, so they
// are moved with EftRibbon_SetEnd.
int EftRibbon_SetPos(BtlTask *t, const Vec4 *pos) {
    return EftFamily_Control(Live(t), [&](EftRibbon &r) { r.arg.pos = *pos; });
}
int EftRibbon_SetEnd(BtlTask *t, const Vec4 *pos, int place) {
    EftRibbon *r = Live(t);
    if (!r) return 0;
    r->end = *pos;
    // Only kind 0 can be placed at once. For the other kinds each placement shifts the whole trail
    // by a node, so an extra one would make it advance twice in a frame.
    if (place && r->kind == 0) EftRibbon_PlaceStrip(r);
    return 1;
}
int EftRibbon_SetSize(BtlTask *t, f32 size) {
    return EftFamily_Control(Live(t), [&](EftRibbon &r) { r.arg.size = size; });
}
// Lowering the limit below the current count removes no nodes; it only stops further growth.
int EftRibbon_SetMaxNodes(BtlTask *t, int count) {
    if (count < 3) return 0;
    EftRibbon *r = Live(t);
    if (!r) return 0;
    r->maxNodes = count;
    return 1;
}
int EftRibbon_SetDelay(BtlTask *t, f32 frames) {
    return EftFamily_Control(Live(t), [&](EftRibbon &r) { r.delay = frames; });
}
int EftRibbon_SetFadeDelay(BtlTask *t, f32 frames) {
    return EftFamily_Control(Live(t), [&](EftRibbon &r) { r.fadeDelay = frames; });
}
// Takes update steps, not seconds as in the parameters. A positive value also refills the
// countdown, so a fade in progress starts again from full width; zero or less leaves it alone.
int EftRibbon_SetFadeTime(BtlTask *t, f32 frames) {
    EftRibbon *r = Live(t);
    if (!r) return 0;
    r->fadeTime = frames;
    if (frames > kZero) r->fadeOutTime = r->fadeOutFrame = frames;
    return 1;
}
int EftRibbon_SetTexFrame(BtlTask *t, int slot, EftAeTexSet16 *entries, int image, int palette) {
    EftRibbon *r = Live(t);
    if (!r) return 0;
    // The palette index becomes the new base, so a full run of numTex entries must fit after it:
    // with four textures, 12 is accepted and 13 is refused.
    if (!entries || slot < 0 || slot >= 4 || image < 0 || image >= kSetSize || palette < 0 || palette >= kSetSize ||
        palette + r->numTex > kSetSize) {
        LogOnce("texture frame outside the set refused");
        return 0;
    }
    r->frame[slot][0] = Port_Addr(&entries->tex[image]);
    r->frame[slot][1] = Port_Addr(&entries->tex[palette]);
    // Changing the base also selects a different kept bit, so the new frame is uploaded only if no
    // ribbon has already filled that base in the set.
    r->arg.texBase = palette;
    return 1;
}
int EftRibbon_SetTexBaseCopy(BtlTask *t, int value) {
    return EftFamily_Control(Live(t), [&](EftRibbon &r) { r.texBaseCopy = value; });
}
int EftRibbon_SetType(BtlTask *t, int type) {
    return EftFamily_Control(Live(t), [&](EftRibbon &r) { r.arg.type = type; });
}
