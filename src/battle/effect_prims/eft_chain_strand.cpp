// One arc strand's life: spawn waves, taking nodes from the pool, the strand's start values (random
// draws in the order written), its layout, its per-frame update and the two ways of drawing it.
#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "eft_chain_local.h"
#include "eft_strip.h"
#include "maths/levels.h"
#include "port/core/platform_random.h"
#include "vu0/clip.h"
#include "vu0/insn.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
using eft_chain::JitterDraw;
using eft_chain::N;
using eft_chain::Spread;

// Starts, moves and draws the strands of an arc chain, each a linked list of nodes from the shared
// pool. EftChain_Spawn finds a free slot, EftChain_StartStrand takes nodes and random start
// values, and InitStrand lays the nodes out. EftChain_UpdateStrands then works out colour, width
// and reveal per step and writes the nodes' world places, which DrawStrands turns into
// camera-facing segments. Flags of 0 mark both a free slot and a free node. The random calls share
// one sequence, so moving, adding or dropping one changes the values drawn after it.
constexpr f32 kEndNodeWidth = F32(0x3E4CCCCC);  // 0.19999999: the two end nodes taper
constexpr f32 kTipHalf = kHalf;                 // the node behind the tip
constexpr f32 kTwo = F32(0x40000000);

f32 Wrap(f32 a) { return EftMath_WrapAngle(a); }
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

EftArcChain *FreeSlot(EftChainWork *w) {
    for (EftArcChain &ch : w->chain)
        if (ch.flags == 0) return &ch;
    return nullptr;
}

// (0, 0, 1) turned about x, then y (then z), then by the effect's direction when it has one.
void Turn(Vec4 *d, f32 rx, f32 ry, f32 rz, const Mtx44 *dirMtx) {
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_RotateX(&m, &m, rx);
    Mtx_RotateY(&m, &m, ry);
    Mtx_RotateZ(&m, &m, rz);
    // The effect's matrix goes on the left, so it acts after the strand's own turns and carries
    // the finished shape round as a whole.
    if (dirMtx) Mtx_Mul(&m, dirMtx, &m);
    Vec4 ahead;
    Vec4_Set(&ahead, kZero, kZero, kOne, kZero);
    Mtx_MulVec4(d, &m, &ahead);
}

void NewJitter(EftArcNode *n) {
    // Three statements fix the order of the draws as x, y, z. Inside one argument list the
    // compiler could choose another order and change the strand's shape.
    const f32 x = n->amp * JitterDraw();
    const f32 y = n->amp * JitterDraw();
    const f32 z = n->amp * JitterDraw();
    Vec4_Set(&n->jit, x, y, z, kOne);
}

// Lays the strand's nodes out along its turning direction with growing radius.
void InitStrand(EftChainWork *w, EftArcChain *ch) {
    const EftArcKey &k = w->cur;
    const f32 r0 = Spread(k.v[kArcRadBase], k.v[kArcRadRange]);
    const f32 r1 = Spread(k.v[kArcRad2Base], k.v[kArcRad2Range]);
    // The step is a share of the full count, so the last node stops one step short of r1: from 1
    // to 2 over 10 nodes the step is 0.1 and the last radius 1.9. The caller has already refused
    // strands with too few nodes.
    ch->radStep = (r1 - r0) / f32::fromInt(ch->count);
    const f32 s = w->arg.scale;
    f32 radius = r0 * s;
    const Mtx44 *dirMtx = (w->flags & kChainOriented) ? &w->mtx : nullptr;
    const EftArcNode *prev = nullptr;
    for (GAddr a = ch->head; a; a = N(a)->next) {
        EftArcNode *n = N(a);
        n->flags |= kArcNodeInUse;
        Vec4 d;
        Turn(&d, ch->rotX, ch->rotY, ch->rotZ, dirMtx);
        n->radius = radius;
        Vec3_Scale(&n->pos, &d, radius);
        n->pos.w = kOne;
        // Jitter grows with the distance to the previous node: a segment of 2 with a jitter value
        // of 0.1 gives 0.2. The head gets an amplitude of zero, so later redraws leave it without
        // jitter.
        if (prev) {
            Vec4 seg;
            Vec3_Sub(&seg, &n->pos, &prev->pos);
            n->amp = Vec3_Length(&seg) * k.v[kArcJitter];
            NewJitter(n);
        } else {
            Vec4_Set(&n->jit, kZero, kZero, kZero, kOne);
            n->amp = kZero;
        }
        n->widthA = Spread(k.v[kArcWidthBase], k.v[kArcWidthRange]);
        n->widthB = Spread(k.v[kArcWidthBase], k.v[kArcWidthRange]);
        // No previous node marks the head and no next node the tail. Both are narrowed to about a
        // fifth, which gives the strand pointed ends.
        if (!prev || !n->next) {
            n->widthA = n->widthA * kEndNodeWidth;
            n->widthB = n->widthB * kEndNodeWidth;
        }
        n->color = ch->color;
        // The angles are advanced past the last node too, so they are left on the next place along
        // the curve, where a crawling tip goes first.
        ch->rotX = Wrap(ch->rotX + ch->stepX);
        ch->rotY = Wrap(ch->rotY + ch->stepY);
        radius = radius + ch->radStep * s;
        if (prev && !n->next) {
            // The last segment becomes the movement per step of strands that drift.
            // EftChain_StartStrand scales it after this layout.
            Vec3_Sub(&ch->drift, &n->pos, &prev->pos);
            ch->drift.w = kZero;
        }
        prev = n;
    }
}

// Moves the nodes (once the strand is fully revealed) and gives them their colour.
void UpdateNodes(EftChainWork *w, EftArcChain *ch, u8 kind) {
    const EftArcKey &k = w->cur;
    int i = 0;
    for (GAddr a = ch->head; a; a = N(a)->next, i++) {
        EftArcNode *n = N(a);
        const f32 fi = f32::fromInt(i);
        // Node i is shown while shown is above i, so 2.5 shows nodes 0, 1 and 2. The shown nodes
        // thus form an unbroken run from the head, which the corner reuse in DrawStrand relies on.
        if (ch->shown > fi) n->flags |= kArcNodeShown;
        else n->flags &= ~kArcNodeShown;
        if (ch->flags & kArcGrown) {
            if (kind == kArcKindCrawl) {
                // The chain crawls toward its head; the tip turns on to a new place.
                if (n->next) {
                    const EftArcNode *nx = N(n->next);
                    // The walk runs from head to tail, so the next node still holds its old place
                    // when it is copied. Walking the other way would pull the whole strand onto
                    // the tip.
                    n->pos = nx->pos;
                    n->jit = nx->jit;
                } else {
                    Vec4 d, at;
                    Turn(&d, ch->rotX, ch->rotY, kZero, nullptr);
                    Vec3_Scale(&at, &d, n->radius);
                    at.w = kOne;
                    // The distance must be measured before pos is overwritten below. The node
                    // before the tip has just taken the tip's old place, so this is the length of
                    // the new last segment.
                    n->amp = Vec3_Dist(&at, &n->pos) * k.v[kArcJitter];
                    NewJitter(n);
                    n->pos = at;
                    ch->rotX = Wrap(ch->rotX + ch->crawlX);
                    ch->rotY = Wrap(ch->rotY + ch->crawlY);
                }
            } else if (kind != kArcKindFan) {
                Vec3_Add(&n->pos, &n->pos, &ch->drift);
                NewJitter(n);
            }
        }
        // The world place is rebuilt from the origin, the node's offset and its jitter, so a moved
        // effect carries its strands along and jitter does not pile up in pos.
        Vec3_Add(&n->world, &w->arg.pos, &n->pos);
        Vec3_Add(&n->world, &n->world, &n->jit);
        n->world.w = kOne;
        n->color = ch->color;
        const f32 alpha = ch->alpha * n->color.w;
        n->color.w = alpha < kColourByteMax ? alpha : kColourByteMax;
        if (kind != kArcKindCrawl) {
            // Softens the leading end: with shown at 5, node 4 has alpha 0, node 3 half and the
            // nodes before them full alpha. Crawling strands skip this.
            if (ch->shown - kOne <= fi) n->color.w = kZero;
            else if (ch->shown - kTwo <= fi) n->color.w = n->color.w * kTipHalf;
        }
    }
}

void UpdateStrand(EftChainWork *w, EftArcChain *ch) {
    const EftArcParam *p = eft_chain::Param(w);
    const EftArcKey &k = w->cur;
    // Safer form: a strand of no life is at its end (no 0 / 0 colour).
    f32 ratio = kOne;
    if (ch->life > kZero) {
        ratio = ch->time / ch->life;
        if (ratio > kOne) ratio = kOne;
    }
    if (!(ch->flags & kArcGrown)) {
        ch->shown = ch->shown + k.v[kArcGrowRate];
        // The cap makes shown land exactly on the node count. The flag set here ends the growth
        // and lets UpdateNodes start moving the nodes.
        if (ch->shown >= f32::fromInt(ch->count)) {
            ch->shown = f32::fromInt(ch->count);
            ch->flags |= kArcGrown;
        }
    }
    if (!(ch->flags & kArcShrunk) && ch->shrinkAt <= ch->time) {
        ch->shown = ch->shown - k.v[kArcShrinkRate];
        if (ch->shown <= kZero) {
            ch->shown = kZero;
            ch->flags |= kArcShrunk;
        }
    }
    // Alpha is still zero from the cleared slot, so nothing is visible before endAt. The step that
    // reaches endAt uses the key's width and alpha, and later steps use 1 for both. With endAt 10,
    // time 10 gets the key values and time 11 gets 1.
    if (ch->flags & kArcShown) {
        ch->width = ch->alpha = kOne;
    } else if (ch->endAt <= ch->time) {
        ch->width = k.v[kArcEndWidth];
        ch->alpha = k.v[kArcEndAlpha];
        ch->flags |= kArcShown;
    }
    if ((p->flags & kArcDefWidthPulse) && k.v[kArcPulseTime] > kZero) {
        // With a base of 1 and a stored span of 2, a phase halfway through the pulse doubles the
        // width. The test on the pulse time keeps the division away from zero.
        ch->width = ch->width * (k.v[kArcPulseBase] + (ch->pulseT / k.v[kArcPulseTime]) * k.v[kArcPulseEnd]);
        EftFamily_MovePhase(ch->pulseT, k.v[kArcPulseTime], ch->flags, kArcPulseFalling);
    }
    Vec4 c = ch->colA;
    // colB holds the difference between the end and start colours, so a ratio of 1 gives the end
    // colour. Without the flag the strand keeps its start colour for life.
    if (ch->flags & kArcBlend) {
        Vec4 d;
        Vec4_Scale(&d, &ch->colB, ratio);
        Vec4_Add(&c, &ch->colA, &d);
    }
    for (int i = 0; i < 4; i++) c[i] = Clamp(c[i], kZero, kColourByteMax);
    if (!(ch->flags & kArcFadedIn)) {
        // The old time is used for the factor, so the first step is fully transparent. A fade of 4
        // steps gives 0, 0.25, 0.5 and then full alpha.
        const f32 t = ch->fadeInT;
        ch->fadeInT = t + kOne;
        if (ch->fadeIn <= t + kOne) ch->flags |= kArcFadedIn;
        else c.w = c.w * (t / ch->fadeIn);
    }
    if (ch->fadeAt <= ch->time) {
        if (ch->flags & kArcFadedOut) {
            c.w = kZero;
        } else {
            // Counts down from fadeOut: a fade of 4 gives factors of 1, 0.75, 0.5 and then 0. A
            // strand with no fade starts with the done flag set and so drops to zero alpha at
            // fadeAt.
            const f32 t = ch->fadeOutT;
            ch->fadeOutT = t - kOne;
            if (ch->fadeOutT <= kZero) {
                c.w = kZero;
                ch->flags |= kArcFadedOut;
            } else {
                c.w = c.w * (t / ch->fadeOut);
            }
        }
    }
    if ((p->flags & kArcDefColorPulse) && k.mulTime > kZero) {
        const f32 phase = ch->mulT / k.mulTime;
        // The loop stops at three channels, so the pulse tints red, green and blue and leaves the
        // fade in alpha untouched.
        for (int i = 0; i < 3; i++) c[i] = c[i] * (k.mulBase[i] + phase * k.mulRange[i]);
        EftFamily_MovePhase(ch->mulT, k.mulTime, ch->flags, kArcMulFalling);
    }
    ch->color = c;
    if (c.w > kZero && ch->width > kZero && ch->alpha > kZero) ch->flags |= kArcVisible;
    else ch->flags &= ~kArcVisible;
    // Runs after the colour, width and reveal are settled, because the nodes copy them, and before
    // the time moves on.
    UpdateNodes(w, ch, p->kind);
    ch->time = ch->time + kOne;
    // Needs both the full life and a colour alpha of zero, so a strand is not cut off while it can
    // still be seen. The slot is released at the next strand update.
    if (ch->life <= ch->time && ch->color.w <= kZero) ch->flags |= kArcEnded;
}

// ---- drawing ----

constexpr f32 kUv[4][2] = {{kZero, kZero}, {kZero, kOne}, {kOne, kZero}, {kOne, kOne}};

void DrawStrand(const EftChainWork *w, const EftArcChain *ch, const Vec4 *eye, bool clipped) {
    const EftArcParam *p = eft_chain::Param(w);
    const int layer = p->layer;
    const int front = (w->flags & kChainViewOnly) ? 1 : 0;
    Vec4 uv[4];
    for (int i = 0; i < 4; i++) Vec4_Set(&uv[i], kUv[i][0], kUv[i][1], kOne, kZero);
    Vec4 c[4];
    bool first = true;
    // The near corners of a segment are the far corners of the one before: when that one was
    // projected whole, their screen points, T and Q are kept and only the far corners projected
    // (S is 0 x Q, whose sign is Q's either way). The colour bytes follow the node's colour.
    IVec4 s[4];
    Vec4 stq[4];
    bool farOnScreen = false;
    Vec4 lastColour{};
    u32 lastRgba = 0;
    bool haveRgba = false;
    auto rgbaOf = [&](const Vec4 &col) {
        // Neighbouring nodes often share a colour, and the last conversion is kept for them.
        // haveRgba stops the first lookup from matching the zeroed lastColour, for which no bytes
        // have been made.
        if (!haveRgba || memcmp(&col, &lastColour, sizeof col) != 0) {
            lastColour = col;
            lastRgba = EftStrip_Rgba(&col);
            haveRgba = true;
        }
        return lastRgba;
    };
    for (GAddr a = ch->head; a; a = N(a)->next) {
        const EftArcNode *na = N(a);
        // The last node only closes the segment before it, so a strand of 10 nodes has at most 9
        // segments.
        if (!na->next) break;
        if (!(na->flags & kArcNodeShown)) continue;
        const EftArcNode *nb = N(na->next);
        Vec4 along, toEye, side;
        Vec3_Sub(&along, &nb->world, &na->world);
        Vec3_Sub(&toEye, &na->world, eye);
        // The side vector is square to both the segment and the line of sight, which turns the
        // flat strip towards the camera.
        Vec3_Cross(&side, &along, &toEye);
        Vec3_Normalize(&side, &side);
        if (first) {
            Vec3_ScaleAdd(&c[0], &side, &na->world, na->widthA * ch->width);
            Vec3_ScaleAdd(&c[1], &side, &na->world, -(na->widthB * ch->width));
            first = false;
        } else {
            // Taking over the previous far corners closes the joint: two segments at an angle have
            // different side vectors and would otherwise leave a gap between them.
            c[0] = c[2];
            c[1] = c[3];
        }
        Vec3_ScaleAdd(&c[2], &side, &nb->world, nb->widthA * ch->width);
        Vec3_ScaleAdd(&c[3], &side, &nb->world, -(nb->widthB * ch->width));
        for (Vec4 &v : c) v.w = kOne;
        const Vec4 col[4] = {na->color, na->color, nb->color, nb->color};
        if (clipped) {
            RefClipVtx v[3];
            for (int t = 0; t < 2; t++) {
                // The two triangles take corners 0, 1, 2 and then 1, 2, 3, with texture
                // coordinates and colours shifted by the same index.
                for (int i = 0; i < 3; i++) ClipVtx_Set(&v[i], &c[t + i], &uv[t + i], &col[t + i]);
                EftGfx_DrawPolyScaledZ(v, layer, 0, 0, front, 0, w->tex0, kOne);
            }
            continue;
        }
        if (farOnScreen) {
            for (int i = 0; i < 2; i++) {
                s[i] = s[i + 2];
                stq[i] = stq[i + 2];
                // These corners were projected as far ones with u 1 and now serve as near ones
                // with u 0, so S has to be made again. V is the same at both ends, so T can stay.
                stq[i].x = F32(RefVu0_MulBits(uv[i].x.bits, stq[i + 2].x.bits));
            }
            farOnScreen = Vu0Cur_ProjectPointsStq(&s[2], &stq[2], &c[2], &uv[2], 2) != 0;
        } else {
            farOnScreen = Vu0Cur_ProjectPointsStq(s, stq, c, uv, 4) != 0;
        }
        // A segment that was not projected whole is left out, and the cleared flag makes the next
        // one project its four corners afresh.
        if (!farOnScreen) continue;
        const u32 rgbaA = rgbaOf(na->color), rgbaB = rgbaOf(nb->color);
        const u32 rgba[4] = {rgbaA, rgbaA, rgbaB, rgbaB};
        // No packet room: the rest of the strand waits for the next frame.
        if (!EftStrip_PutRgba(s, stq, rgba, layer, front, w->tex0, EftStrip_Bucket(s))) return;
    }
}
}  // namespace

// ---- shared with the effect file ----

void eft_chain::DrawStrands(const EftChainWork *w) {
    // The view is fetched for the eye position. The projection matrix must already be loaded,
    // which EftChain_Draw does.
    View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    const bool clipped = Param(w)->flags & kArcDefClipped;
    for (const EftArcChain &ch : w->chain)
        if (ch.flags & (kArcLive | kArcVisible)) DrawStrand(w, &ch, &view->pos, clipped);
}

// ---- waves and strands ----

int EftChain_AllocNodes(EftArcChain *ch, int want) {
    EftChainMgr *m = eft_chain::Mgr();
    ch->head = 0;
    ch->count = 0;
    if (!m || want <= 0) return 0;
    EftArcNode *prev = nullptr;
    int at = m->next;
    // Searches the pool as a ring from where the last successful search ended, for one lap at
    // most. Fewer nodes than wanted may come back, and the caller has to check the count.
    for (int look = 0; look < kEftChainNodes && ch->count < want; look++) {
        EftArcNode *n = &m->pool[at];
        at = at + 1 == kEftChainNodes ? 0 : at + 1;
        if (n->flags != 0) continue;
        memset(n, 0, sizeof(*n));
        // Taken at once, so no later search can hand it out before the layout marks it.
        n->flags = kArcNodeInUse;
        if (prev) prev->next = Port_Addr(n);
        else ch->head = Port_Addr(n);
        prev = n;
        // Moves on only when a node is taken, so the next strand starts looking just behind this
        // one and recently freed nodes rest the longest.
        m->next = at;
        ch->count++;
    }
    return ch->count;
}

void EftChain_FreeNodes(EftArcChain *ch) {
    for (GAddr a = ch->head; a;) {
        EftArcNode *n = N(a);
        // The link is read before the node is given up. The count is left as it was, and an empty
        // list passes through without effect.
        a = n->next;
        n->flags = 0;
    }
    ch->head = 0;
}

int EftChain_StartStrand(EftChainWork *w, EftArcChain *ch) {
    const EftArcParam *p = eft_chain::Param(w);
    const EftArcKey &k = w->cur;
    EftChain_AllocNodes(ch, w->nodeCount);
    // A short list is handed back whole. No flag has been set on the slot yet, so it still counts
    // as free when this returns 0.
    if (ch->count < kEftChainMinNodes) {
        EftChain_FreeNodes(ch);
        ch->count = 0;
        return 0;
    }
    ch->flags = kArcLive;
    ch->life = Spread(k.v[kArcLifeBase], k.v[kArcLifeRange]);
    ch->time = kZero;
    ch->endAt = k.v[kArcShowAt] * ch->life;
    ch->fadeAt = ch->life - k.v[kArcFadeOut];
    // Shrinking starts early enough to reach the last node at the end of life: with a life of 60,
    // 20 nodes and a rate of 2 it starts at 50. Without a rate the strand is marked as already
    // shrunk, so the update skips it.
    if (k.v[kArcShrinkRate] > kZero) ch->shrinkAt = ch->life - f32::fromInt(ch->count) / k.v[kArcShrinkRate];
    else ch->flags |= kArcShrunk;
    ch->shown = kZero;
    ch->width = kOne;
    // One fraction serves the four channels of a colour, so the result lies on the line between
    // the two ends of the range rather than mixing channels freely.
    const f32 f = Spread(kZero, kOne);
    const f32 f2 = Spread(kZero, kOne);
    Vec4 end;
    for (int i = 0; i < 4; i++) {
        ch->colA[i] = k.colBase[i] + k.colRange[i] * f;
        end[i] = k.col2Base[i] + k.col2Range[i] * f2;
    }
    Vec4_Sub(&ch->colB, &end, &ch->colA);
    ch->color = ch->colA;
    const bool odd = w->slot & 1;
    if (p->kind == kArcKindFan) {
        ch->rotX = Wrap(Spread(k.v[kArcWaveXBase], k.v[kArcWaveXRange]));
        ch->rotY = kZero;
        ch->rotZ = w->rotZ;
        // The z angle is kept in the effect, so each new fan strand opens a little further round
        // than the last.
        w->rotZ = Wrap(w->rotZ + Spread(k.v[kArcFanZBase], k.v[kArcFanZRange]));
    } else {
        ch->rotX = w->rotX[w->slot];
        ch->rotY = w->rotY[w->slot];
        ch->rotZ = w->rotZ;
    }
    ch->stepX = Spread(k.v[kArcStepXBase], k.v[kArcStepXRange]);
    ch->stepY = Spread(k.v[kArcStepYBase], k.v[kArcStepYRange]);
    // Odd slots turn the opposite way, and their crawl is mirrored below to match.
    if (odd) {
        ch->stepX = -ch->stepX;
        ch->stepY = -ch->stepY;
    }
    InitStrand(w, ch);
    // Drawn after the layout has used its own random numbers, which is part of the fixed draw
    // order.
    ch->crawlX = Spread(k.v[kArcCrawlXBase], k.v[kArcCrawlXRange]);
    ch->crawlY = Spread(k.v[kArcCrawlYBase], k.v[kArcCrawlYRange]);
    if (odd) {
        ch->crawlX = -ch->crawlX;
        ch->crawlY = -ch->crawlY;
    }
    const f32 turn = Spread(k.v[kArcTurnBase], k.v[kArcTurnRange]);
    ch->crawlX = ch->crawlX * turn;
    ch->crawlY = ch->crawlY * turn;
    // Has to follow InitStrand, which writes the drift from the last segment.
    Vec3_Scale(&ch->drift, &ch->drift, turn);
    // The random number is taken in the half mode alone, because the tests before it cut the
    // expression short.
    if (p->offsetMode == kArcBlendAll || (p->offsetMode == kArcBlendHalf && (Port_Rand() & 1) == 0))
        ch->flags |= kArcBlend;
    ch->fadeIn = k.v[kArcFadeIn];
    if (ch->fadeIn <= kZero) ch->flags |= kArcFadedIn;
    ch->fadeOut = k.v[kArcFadeOut];
    if (ch->fadeOut <= kZero) ch->flags |= kArcFadedOut;
    else ch->fadeOutT = ch->fadeOut;
    // Paired with the decrement in EftChain_UpdateStrands, and reached only when the strand has
    // its nodes.
    w->live++;
    return 1;
}

void EftChain_Spawn(EftChainWork *w) {
    const EftArcParam *p = eft_chain::Param(w);
    const EftArcKey &k = w->cur;
    // Mended: waves that cannot move the wait forward (a key wait of 0 or less) run one an update,
    // and a wave that starts nothing ends this update's waves; else a full node pool spins here.
    const bool oneWave = k.v[kArcSpawnWait] <= kZero;
    while (w->spawnWait <= kZero) {
        int n = p->countBase;
        // A base of 2 and a range of 3 start 2 to 4 strands. A range below 2 takes no random
        // number.
        if (p->countRange >= 2) n += static_cast<int>(Port_Rand() % p->countRange);
        int started = 0;
        for (int i = 0; i < n; i++) {
            EftArcChain *ch = FreeSlot(w);
            if (!ch) {
                // With the slots full the wave ends early, but the interval is still added so that
                // the next try waits its turn.
                w->spawnWait = w->spawnWait + k.v[kArcSpawnWait];
                return;
            }
            // EftChain_StartStrand sets only part of the slot and counts on the rest, such as
            // alpha and the pulse timers, being zero.
            memset(ch, 0, sizeof(*ch));
            if (!EftChain_StartStrand(w, ch)) break;
            started++;
            // The slot's angles move on after the strand has used them, so the next strand from
            // this slot starts elsewhere. Odd slots step backwards, and the slot index then passes
            // to its neighbour.
            const f32 gx = Spread(k.v[kArcWaveXBase], k.v[kArcWaveXRange]);
            const f32 gy = Spread(k.v[kArcWaveYBase], k.v[kArcWaveYRange]);
            const int s = w->slot;
            if (s & 1) {
                w->rotX[s] = Wrap(w->rotX[s] - gx);
                w->rotY[s] = Wrap(w->rotY[s] - gy);
            } else {
                w->rotX[s] = Wrap(w->rotX[s] + gx);
                w->rotY[s] = Wrap(w->rotY[s] + gy);
            }
            w->slot = s + 1 == kEftChainSlots ? 0 : s + 1;
        }
        // Adding to the wait rather than setting it keeps the remainder: from -0.5 with an
        // interval of 0.5, two waves run and leave the wait at 0.5.
        w->spawnWait = w->spawnWait + k.v[kArcSpawnWait];
        if (oneWave || started == 0) return;
    }
}

void EftChain_UpdateStrands(EftChainWork *w) {
    for (EftArcChain &ch : w->chain) {
        if (!(ch.flags & kArcLive)) continue;
        // An ended strand gives its nodes back before its flags are cleared, since clearing them
        // opens the slot to EftChain_Spawn, which wipes the list head.
        if (ch.flags & kArcEnded) {
            EftChain_FreeNodes(&ch);
            ch.flags = 0;
            w->live--;
            continue;
        }
        UpdateStrand(w, &ch);
    }
}
