// Orb tails (see battle/effect/eft_orbtail.h). Streak start-up draws its random values in a fixed order
// (life, speed keys, size keys, roll, fades, frame) that online play replays.
#include "battle/effect/eft_orbtail.h"

#include <cstdio>
#include <cstring>

#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/object/btl_obj.h"
#include "maths/mathf.h"
#include "maths/rand.h"
#include "port/core/log.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

const BtlTaskCls gEftOrbTailMgrClass = BtlTaskCls_Make(EftOrbTailMgr_Update, EftOrbTailMgr_Init, EftOrbTailMgr_Term,
                                                       nullptr, EftOrbTailMgr_Reset, nullptr);
const BtlTaskCls gEftOrbTailClass = BtlTaskCls_Make(EftOrbTail_Update, EftOrbTail_Init, EftOrbTail_Term,
                                                    EftOrbTail_PostUpdate, EftOrbTail_Reset, EftOrbTail_Draw);

namespace {
// The character's height divided by this is the tail's scale, so a height of 19.35 gives 1.
constexpr f32 kHeightUnit = F32(0x419AD1EC);  // 19.35
constexpr f32 kGap = F32(0x3FC00000);         // 1.5
constexpr int kStopClass = 2;

// Owns the node and streak pools that all tails share. While it is null no tail can be created and
// the public calls do nothing.
EftOrbTailMgr *sMgr;
constexpr EftOrbTailPtcl kRealPtcl = {EftPtcl_Create, EftPtcl_IsAlive,    EftPtcl_SetPos,
                                      EftPtcl_SetDir, EftPtcl_SetTexture, EftPtcl_Stop};
// Process lifetime: the particle services (replaced only by tests).
EftOrbTailPtcl sPtcl = kRealPtcl;

EftOrbTail *Work(BtlTask *t) { return Port_Ptr<EftOrbTail>(t->work); }
const EftOrbTailParam *Prm(const EftOrbTail *o) { return Port_Ptr<EftOrbTailParam>(o->arg.param); }
const EftOrbTailColor *Col(const EftOrbTail *o) { return Port_Ptr<EftOrbTailColor>(o->arg.color); }
EftOrbTailNode *Nd(GAddr a) { return Port_Ptr<EftOrbTailNode>(a); }
EftOrbTailStreak *St(GAddr a) { return Port_Ptr<EftOrbTailStreak>(a); }

f32 Clamp01(f32 v) { return v < kZero ? kZero : v > kOne ? kOne : v; }
f32 Abs(f32 v) { return v < kZero ? -v : v; }

// Checks a handle given from outside: the task must be of the tail class and have its work memory.
// With needAlive, a tail that Term has cleared is refused too.
EftOrbTail *Checked(BtlTask *t, bool needAlive) {
    if (!sMgr || !t || t->cls != Port_Addr(&gEftOrbTailClass) || !t->work) return nullptr;
    EftOrbTail *o = Work(t);
    return !needAlive || (o->flags & kOrbAlive) ? o : nullptr;
}

// The first node goes ahead of the orb by headOffset, and later ones go nodeLen behind the current
// last node: nodeLen 2 at scale 1.5 puts them 3 apart. With no free node in the pool the call
// changes nothing in the chain.
void AddNode(EftOrbTail *o) {
    const EftOrbTailParam *p = Prm(o);
    Vec4 at;
    if (!o->nodeTail)
        Vec3_ScaleAdd(&at, &o->dir, &o->pos, p->headOffset * o->scale);
    else
        Vec3_ScaleAdd(&at, &o->dir, &Nd(o->nodeTail)->pos, -(p->nodeLen * o->scale));
    at.w = kOne;
    // The start index is one past the last slot handed out, so after the final slot it equals the
    // pool size and has to wrap.
    if (sMgr->nodeNext > kEftOrbNodes - 1) sMgr->nodeNext = 0;
    for (int n = 0; n < kEftOrbNodes; n++) {
        const u32 i = (sMgr->nodeNext + n) % kEftOrbNodes;
        EftOrbTailNode *nd = &sMgr->node[i];
        if (nd->used) continue;
        *nd = EftOrbTailNode{};
        nd->used = 1;
        nd->pos = at;
        // A placeholder until UpdateNodes works out the node's real direction.
        Mtx_StoreIdentity(&nd->mtx);
        const GAddr a = Port_Addr(nd);
        nd->prev = o->nodeTail;
        if (o->nodeTail)
            Nd(o->nodeTail)->next = a;
        else
            o->nodeHead = a;
        o->nodeTail = a;
        o->nodeCount++;
        sMgr->nodeNext = i + 1;
        break;
    }
    // Streaks travel along segments, so emission waits until the chain has at least two nodes.
    if (o->nodeHead && Nd(o->nodeHead)->next) o->flags |= kOrbStreaming;
}

// Three keys of base .. base + range scaled, and the steps of the two segments.
f32 Keys3(const f32 base[3], const f32 range[3], f32 scale, f32 life, f32 turn, f32 *stepA, f32 *stepB) {
    // Returns the first key and gives the step per update for each segment. Keys 2, 6, 4 with life
    // 40 and turn 0.25 rise by 4 over 10 updates, 0.4 each, then fall by 2 over 30. A turn of
    // exactly 0 or 1 would divide by zero.
    f32 k[3];
    for (int i = 0; i < 3; i++) k[i] = Rand_FloatRange(base[i], base[i] + range[i]) * scale;
    *stepA = (k[1] - k[0]) / (life * turn);
    *stepB = (k[2] - k[1]) / (life * (kOne - turn));
    return k[0];
}

// Fills a slot that is not yet linked. Each random call here is part of the replayed sequence, so
// adding, removing or moving one changes all later draws.
void InitStreak(EftOrbTailStreak *s, EftOrbTail *o) {
    const EftOrbTailParam *p = Prm(o);
    const EftOrbTailColor *c = Col(o);
    *s = EftOrbTailStreak{};
    s->color = c->color[o->texIdx];
    s->pos.w = s->local.w = kOne;
    // Streaks move along local z alone; the node's matrix turns that into the direction of the
    // chain.
    s->dir.z = s->dir.w = kOne;
    // Seconds become updates, and a larger character gets longer-lived streaks.
    s->life = Rand_FloatRange(p->lifeBase, p->lifeBase + p->lifeRange) * kEftStepsPerSec * o->scale;
    s->speed = Keys3(p->speedBase, p->speedRange, o->scale, s->life, p->turn, &s->speedStepA, &s->speedStepB);
    s->size = Keys3(p->sizeBase, p->sizeRange, o->scale, s->life, p->turn, &s->sizeStepA, &s->sizeStepB);
    // The middle alpha is the mean of the two ends, so alphaTurn only sets when the halfway value
    // is reached. From 1 to 0 with turn 0.25 and life 40, half is lost in the first 10 updates and
    // the rest in 30.
    const f32 a0 = c->alphaA, a2 = c->alphaC, a1 = (a0 + a2) * kHalf;
    s->alpha = a0;
    s->alphaStepA = (a1 - a0) / (s->life * c->alphaTurn);
    s->alphaStepB = (a2 - a1) / (s->life * (kOne - c->alphaTurn));
    s->roll = Rand_FloatRange(kMathfNegPi, kMathfPi);
    s->fadeInLen = Rand_FloatRange(p->fadeInBase, p->fadeInBase + p->fadeInRange) * kEftStepsPerSec * o->scale;
    s->fadeOutLen = Rand_FloatRange(p->fadeOutBase, p->fadeOutBase + p->fadeOutRange) * kEftStepsPerSec * o->scale;
    // Fade-out counts down from its length, while fade-in counts up from the 0 left by the reset
    // above.
    s->fadeOut = s->fadeOutLen;
    s->frame = Rand_FloatRange(kZero, o->texFrames - kOne);
    s->node = o->nodeHead;
}

void EmitStreak(EftOrbTail *o) {
    // No random values are drawn when there is no chain.
    if (!o->nodeHead) return;
    if (sMgr->streakNext > kEftOrbStreaks - 1) sMgr->streakNext = 0;
    for (int n = 0; n < kEftOrbStreaks; n++) {
        const u32 i = (sMgr->streakNext + n) % kEftOrbStreaks;
        EftOrbTailStreak *s = &sMgr->streak[i];
        // InitStreak runs only once a free slot is found, so a full pool emits nothing and draws
        // no random values either.
        if (s->flags) continue;
        InitStreak(s, o);
        // Must follow InitStreak, which clears the record. Bit 1 marks the slot as taken;
        // UpdateStreaks adds 2 for fading, 16 for visible and 8 for finished.
        s->flags = 1;
        const GAddr a = Port_Addr(s);
        s->prev = o->streakTail;
        if (o->streakTail)
            St(o->streakTail)->next = a;
        else
            o->streakHead = a;
        // New streaks join at the tail, so the list runs from oldest to newest, an order the gap
        // pass depends on.
        o->streakTail = a;
        sMgr->streakNext = i + 1;
        return;
    }
}

// Clears the links as well, so a caller walking the list must read next before calling.
void UnlinkStreak(EftOrbTail *o, EftOrbTailStreak *s) {
    if (s->prev) St(s->prev)->next = s->next;
    else o->streakHead = s->next;
    if (s->next) St(s->next)->prev = s->prev;
    else o->streakTail = s->prev;
    // Zero flags give the slot back to the pool.
    s->flags = 0;
    s->next = s->prev = s->node = 0;
}

void UpdateNodes(EftOrbTail *o) {
    const EftOrbTailParam *p = Prm(o);
    if (!o->nodeHead) return;
    EftOrbTailNode *head = Nd(o->nodeHead);
    // The head is pinned to the orb; all other nodes are pulled along behind it.
    Vec3_ScaleAdd(&head->pos, &o->dir, &o->pos, p->headOffset * o->scale);
    head->pos.w = kOne;
    const f32 rest = p->nodeLen * o->scale, keep = p->stiffness * o->scale;
    // Each node follows the one before it, already moved in this same pass. Beyond the rest
    // length, just the keep share of the excess remains: rest 2, keep 0.5 and a gap of 6 leave 2 +
    // 4 * 0.5 = 4. A node closer than rest stays where it is.
    for (GAddr a = o->nodeHead; a && Nd(a)->next; a = Nd(a)->next) {
        EftOrbTailNode *n = Nd(a), *m = Nd(n->next);
        Vec4 d, target, off;
        Vec3_Sub(&d, &m->pos, &n->pos);
        const f32 len = Vec3_Length(&d);
        target = n->pos;
        // Two nodes at one point have no direction to normalize, so the target stays on the
        // leading node.
        if (len > kZero) {
            Vec3_Normalize(&d, &d);
            Vec3_ScaleAdd(&target, &d, &n->pos, len < rest ? len : rest);
        }
        Vec3_Sub(&off, &m->pos, &target);
        Vec3_ScaleAdd(&m->pos, &off, &target, keep);
        m->pos.w = kOne;
    }
    // Lengths and angles need a second pass, after all positions are final.
    o->chainLen = kZero;
    for (GAddr a = o->nodeHead; a; a = Nd(a)->next) {
        EftOrbTailNode *n = Nd(a);
        Vec4 seg{};
        // The last node has no segment of its own and borrows the one before it, which therefore
        // counts twice in chainLen: three nodes 2 apart give 6.
        if (n->next)
            Vec3_Sub(&seg, &Nd(n->next)->pos, &n->pos);
        else if (n->prev)
            Vec3_Sub(&seg, &n->pos, &Nd(n->prev)->pos);
        n->len = Vec3_Length(&seg);
        o->chainLen += n->len;
        if (n->len > kZero) {
            Vec3_Normalize(&seg, &seg);
            // These angles turn +z onto the segment, x rotation first and then y, so a local z of
            // 1 is one unit towards the next node.
            n->pitch = EftMath_WrapAngle(Mathf_Asin(-seg.y));
            n->yaw = EftMath_WrapAngle(Port_atan2f(seg.x, seg.z));
        } else if (n->prev) {
            n->pitch = Nd(n->prev)->pitch;
            n->yaw = Nd(n->prev)->yaw;
        }
        Mtx44 id;
        Mtx_StoreIdentity(&id);
        Mtx_RotateX(&n->mtx, &id, n->pitch);
        Mtx_RotateY(&n->mtx, &n->mtx, n->yaw);
        // The position is written last, so the rotations do not turn it.
        n->mtx.row[3] = n->pos;
        n->mtx.row[3].w = kOne;
    }
}

void UpdateStreaks(EftOrbTail *o) {
    const EftOrbTailParam *p = Prm(o);
    const EftOrbTailColor *c = Col(o);
    for (GAddr a = o->streakHead; a;) {
        EftOrbTailStreak *s = St(a);
        // Read now because the streak may be unlinked at the end of the body.
        a = s->next;
        // Taken before the age is raised, so a new streak starts at exactly 0.
        const f32 t = s->age / s->life;
        s->age += kOne;
        const bool first = t < p->turn;
        s->size += first ? s->sizeStepA : s->sizeStepB;
        s->speed += first ? s->speedStepA : s->speedStepB;
        s->alpha += t < c->alphaTurn ? s->alphaStepA : s->alphaStepB;
        Vec3_ScaleAdd(&s->local, &s->dir, &s->local, s->speed);
        EftOrbTailNode *n = Nd(s->node);
        // A streak past the end of its segment moves to a later node and carries the remainder.
        // With segments of 2 and a local z of 5 it skips two nodes and stands at 1 on the third.
        // On the last node it just runs on.
        if (n && n->len <= s->local.z && n->next) {
            f32 rem = s->local.z - n->len;
            n = Nd(n->next);
            s->dist += n->len;
            while (n->len <= rem) {
                rem -= n->len;
                if (!n->next) break;
                n = Nd(n->next);
                s->dist += n->len;
            }
            s->dist += rem;
            s->node = Port_Addr(n);
            s->local = Vec4{};
            s->local.z = rem;
            s->local.w = kOne;
        }
        // Uses the matrix UpdateNodes made in this update, so the nodes must be updated first.
        if (n) Mtx_MulVec4(&s->pos, &n->mtx, &s->local);
        const f32 span = o->chainLen * p->tailFade;
        // Fades with distance along the chain. While the tail grows, the visible span is shorter:
        // chainLen 10, tailFade 0.8, grow 0.5 and dist 1 give 1 - 1/4 = 0.75.
        const f32 tail = span > kZero ? kOne - Clamp01(s->dist / (o->chainLen * (p->tailFade * o->grow))) : kZero;
        if (o->flags & kOrbFrames) {
            s->frame += kOne;
            if (s->frame >= o->texFrames) s->frame = kZero;
        }
        // Fading starts when the orb stops or ends, or when fewer than two nodes lie beyond the
        // streak's own. The bit stays set until the slot is freed, so moving again does not revive
        // a fading streak.
        if ((o->flags & (kOrbMoving | kOrbEnding)) != kOrbMoving || !n || !n->next || !Nd(n->next)->next)
            s->flags |= 2;
        const bool fading = s->flags & 2;
        // A zero fade-out length hides the streak at once, and a zero fade-in length below shows
        // it fully at once; both also avoid a division by zero.
        const f32 out = !fading ? kOne : s->fadeOutLen <= kZero ? kZero : Clamp01(s->fadeOut / s->fadeOutLen);
        const f32 in = s->fadeInLen <= kZero ? kOne : Clamp01(s->fadeIn / s->fadeInLen);
        if (!fading) {
            // The fade-in stops counting once fading begins, so the streak fades out from the
            // brightness it had reached instead of getting brighter first.
            if (s->fadeIn < s->fadeInLen) s->fadeIn += kOne;
        } else if (s->fadeOut > kZero) {
            s->fadeOut -= kOne;
        }
        // The factors are multiplied, so any one of them at zero hides the streak.
        s->color.w = tail * (out * (in * ((kOne - t) * (c->color[o->texIdx].w * s->alpha))));
        if (s->color.w > kZero && s->size > kZero) {
            s->flags |= 16;
        } else {
            s->flags &= ~16;
            // A new streak with a fade-in is invisible in its first update because in is still 0.
            // Without this test it would be marked as fading and removed right away.
            if (in > kZero) s->flags |= 2;
        }
        // A fading streak that can no longer be seen is freed in this update, before its life is
        // over.
        if ((s->flags & 2) && !(s->flags & 16)) s->flags |= 8;
        if (s->age >= s->life || (s->flags & 8)) UnlinkStreak(o, s);
    }
    // The gap pass: from the newest streak back, a gap wider than 1.5 sizes fades every older one.
    bool gap = false;
    // Runs after the loop so that it compares positions from the same update and skips freed
    // streaks. With size 4, a distance above 6 is a gap. The fade it sets takes effect in the next
    // update.
    for (GAddr a = o->streakTail; a; a = St(a)->prev) {
        EftOrbTailStreak *s = St(a);
        if (!gap && !(s->flags & 2) && s->prev && Vec3_Dist(&s->pos, &St(s->prev)->pos) > kGap * s->size) gap = true;
        if (gap) s->flags |= 2;
    }
}

// Three particle bursts at the head of the chain, coloured by the orb's colour index.
void StartBursts(EftOrbTail *o) {
    const EftOrbTailParam *p = Prm(o);
    Vec4 at;
    // The same point UpdateNodes gives the head node.
    Vec3_ScaleAdd(&at, &o->dir, &o->pos, p->headOffset * o->scale);
    at.w = kOne;
    for (int i = 0; i < 3; i++) {
        static EftPtclArg arg;
        // The static record is reused, so it is cleared to keep values from one burst out of the
        // next.
        arg = EftPtclArg{};
        arg.objId = o->arg.objId;
        arg.life = p->burstRate[i] * o->scale;
        arg.size = o->scale * p->burstSize[i];
        arg.res = Port_Addr(&sMgr->burstTex[i]);
        arg.def = sMgr->burstDef[i];
        arg.def2 = sMgr->burstDef2[o->texIdx];
        BtlTask *t = sPtcl.create(&arg);
        // A burst that could not be created is stored as 0, which StopBursts skips.
        o->burst[i] = t ? Port_Addr(t) : 0;
        if (!t) continue;
        sPtcl.setPos(t, &at);
        sPtcl.setDir(t, &o->dir);
        sPtcl.setTexture(t, arg.res, 0, 0);
    }
}

// A burst still alive is asked to stop (its particles run out); one that is gone is forgotten.
void StopBursts(EftOrbTail *o) {
    // Update repeats this while the tail is ending or killed. A live burst keeps its handle and is
    // asked again next time; the reference lets a finished one be cleared in place.
    for (GAddr &b : o->burst) {
        if (!b) continue;
        BtlTask *t = Port_Ptr<BtlTask>(b);
        if (sPtcl.isAlive(t))
            sPtcl.stop(t);
        else
            b = 0;
    }
}

void LoadTex(EftOrbTail *o) {
    auto *set = Port_Ptr<EftAeTexSet16>(o->tex);
    // The image is shared by all colours and the palette belongs to one, and both are needed to
    // build the TEX0 value.
    if (!set || !o->image || !o->palette) return;
    const u32 bit = 1u << o->texIdx;
    // Tails of the same colour share one upload: the first to get here does the work and the
    // others find the bit set.
    if (set->kept & bit) return;
    set->tex[o->texIdx].tex0 = EftVram_AddImage(Port_Ptr<EftAeTex>(o->image), 1, 0) |
                               static_cast<u64>(static_cast<u32>(EftVram_AddClut(Port_Ptr<EftAeTex>(o->palette)))) << 37;
    set->kept |= bit;
}
}  // namespace

EftOrbTailMgr *EftOrbTail_GetMgr() { return sMgr; }
void EftOrbTail_SetPtclForTest(const EftOrbTailPtcl *ptcl) { sPtcl = ptcl ? *ptcl : kRealPtcl; }

// Folds several kinds onto one colour: 7 uses 1, and 8 to 10 use 2. Others are returned unchanged,
// so the caller must already have checked the range.
int EftOrbTail_ColorIndex(int kind) {
    if (kind == 7) return 1;
    if (kind >= 8 && kind <= 10) return 2;
    return kind;
}

void EftOrbTailMgr_Init(BtlTask *task, u32) {
    sMgr = EftFamily_NewRecord<EftOrbTailMgr>();
    // sMgr is null after a failed allocation, and every later call tests for that.
    if (!sMgr) return;
    if (GAddr pack = BtlScene_GetCommonEntry(601)) EftTexSet_Load16(&sMgr->tex, pack);
    sMgr->param = BtlScene_GetCommonEntry(603);
    sMgr->color = BtlScene_GetCommonEntry(602);
    // The second and third bursts share one texture but have separate definitions.
    static const int kBurstTex[3] = {604, 606, 606}, kBurstDef[3] = {605, 607, 608};
    for (int i = 0; i < 3; i++) {
        if (GAddr pack = BtlScene_GetCommonEntry(kBurstTex[i])) EftTexSet_Load16(&sMgr->burstTex[i], pack);
        sMgr->burstDef[i] = BtlScene_GetCommonEntry(kBurstDef[i]);
    }
    for (int i = 0; i < 7; i++) sMgr->burstDef2[i] = BtlScene_GetCommonEntry(609 + i);
    sMgr->list = Port_Addr(BtlTask_CreateChildList(task, kEftOrbTasks, kEftOrbWork));
}

void EftOrbTailMgr_Term(BtlTask *) {
    if (!sMgr) return;
    EftFamily_FreeRecord(sMgr);
}

void EftOrbTailMgr_Update(BtlTask *) {
    if (!sMgr) return;
    // Clearing the bits makes LoadTex add the textures again, at most once per colour between two
    // manager updates.
    sMgr->tex.kept = 0;
    for (EftAeTexSet16 &set : sMgr->burstTex) set.kept = 0;
}
void EftOrbTailMgr_Reset(BtlTask *, u32) {}

BtlTask *EftOrbTail_Create(int objId, int kind) {
    // The parameter and colour tables are tested here because tails read them without further
    // checks.
    if (!sMgr || !sMgr->list || !sMgr->param || !sMgr->color) return nullptr;
    if (kind < 0 || kind >= kEftOrbKinds) {
        static bool said;
        if (!said)
            Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                     "qor: orb tail: kind %d outside the colour table refused\n", kind);
        // The warning is logged once per process, but every bad kind is still refused.
        said = true;
        return nullptr;
    }
    static EftOrbTailArg arg;
    // Cleared for each call because the record is static. Init copies it into the tail's own work,
    // so tails do not share it.
    arg = EftOrbTailArg{};
    arg.param = sMgr->param;
    arg.color = sMgr->color;
    arg.kind = static_cast<u8>(kind);
    arg.objId = static_cast<u8>(objId);
    return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(sMgr->list), &gEftOrbTailClass, Port_Addr(&arg));
}

void EftOrbTail_Init(BtlTask *task, u32 argAddr) {
    EftOrbTail *o = Work(task);
    memset(o, 0, sizeof(*o));
    o->arg = *Port_Ptr<EftOrbTailArg>(argAddr);
    const EftOrbTailParam *p = Prm(o);
    const int idx = EftOrbTail_ColorIndex(o->arg.kind);
    // From here on the stored kind is the colour index, not the value passed to Create.
    o->arg.kind = static_cast<u8>(idx);
    o->texIdx = static_cast<u8>(idx);
    o->tex = Port_Addr(&sMgr->tex);
    o->image = Port_Addr(&sMgr->tex.tex[0]);
    o->palette = Port_Addr(&sMgr->tex.tex[idx]);
    const int frames = p->texCols * p->texRows;
    o->texFrames = f32::fromInt(frames);
    // A single frame needs no table, and the table has room for 16. With 4 columns and 2 rows,
    // frame 5 is column 1 of row 1: u 0.25 to 0.5, v 0.5 to 1.
    if (frames >= 2 && frames <= 16) {
        const f32 cols = f32::fromInt(p->texCols), rows = f32::fromInt(p->texRows);
        for (int r = 0; r < p->texRows; r++)
            for (int c = 0; c < p->texCols; c++) {
                f32 *uv = o->uv[r * p->texCols + c];
                uv[0] = f32::fromInt(c) / cols;
                uv[1] = f32::fromInt(r) / rows;
                uv[2] = uv[0] + kOne / cols;
                uv[3] = uv[1] + kOne / rows;
            }
        o->flags |= kOrbFrames;
    }
    o->scale = BtlCharApi_GetHeight(o->arg.objId) / kHeightUnit;
    // Draws a random value, so tail creation is part of the random sequence as well.
    o->nodeMax = static_cast<u8>((o->scale * f32::fromInt(Rand_IntRange(p->nodesBase, p->nodesBase + p->nodesRange))).toInt());
    o->growLen = p->nodeLen * f32::fromInt(o->nodeMax);
    // Half the sum of the three highest key speeds. Top speeds 2, 4, 2 give 4 per update, so a
    // growLen of 40 reaches full growth in the eleventh update.
    o->growStep = kHalf * (((p->speedBase[0] + p->speedRange[0]) + (p->speedBase[1] + p->speedRange[1])) +
                           (p->speedBase[2] + p->speedRange[2]));
    BtlCharApi_GetDir(o->arg.objId, &o->dir);
    o->flags |= 0x11;
}

void EftOrbTail_SetPos(BtlTask *task, const Vec4 *pos) {
    EftOrbTail *o = Checked(task, true);
    if (!o) return;
    // The first call has no earlier position, so one is invented a unit away along the line
    // between two body nodes; Update then finds a direction even before the orb moves.
    if (!(o->flags & kOrbPlaced)) {
        Vec4 a, b, d;
        BtlCharApi_GetNodePos(o->arg.objId, 3, &a);
        BtlCharApi_GetNodePos(o->arg.objId, 46, &b);
        Vec3_Sub(&d, &a, &b);
        Vec3_Normalize(&d, &d);
        Vec3_Add(&o->prevPos, pos, &d);
        o->flags |= kOrbPlaced;
    } else {
        // Update takes its direction from these two positions, so a second call with the same
        // point before an update would leave no direction.
        o->prevPos = o->pos;
    }
    o->pos = *pos;
}

void EftOrbTail_Update(BtlTask *task) {
    EftOrbTail *o = Work(task);
    const EftOrbTailParam *p = Prm(o);
    // While stopped, the chain, the streaks and the frame counter hold still, but the checks for
    // death and the texture load below still run, so the frozen tail can be drawn and killed.
    if (!BtlScene_IsEffectStopped(o->arg.objId, kStopClass)) {
        Vec3_Sub(&o->dir, &o->pos, &o->prevPos);
        if (o->grown <= o->growLen) {
            o->grow = Clamp01(o->grown / o->growLen);
            o->grown += o->growStep;
        }
        // In a rush the orb's own movement counts as the speed; otherwise it is the character's
        // speed plus the size of its fall speed, so falling also counts as moving.
        const f32 speed = BtlCharApi_IsInRushSequence(o->arg.objId)
                              ? Vec3_Length(&o->dir)
                              : BtlCharApi_GetSpeed(o->arg.objId) + Abs(BtlCharApi_GetFallSpeed(o->arg.objId));
        if (speed > kZero)
            o->flags |= kOrbMoving;
        else
            o->flags &= ~kOrbMoving;
        // Normalized only now, since the speed above needs the full length.
        Vec3_Normalize(&o->dir, &o->dir);
        if (!(o->flags & (kOrbEnding | kOrbKilled))) {
            if (o->flags & kOrbMoving) {
                // The chain is built in one update, the first in which the orb moves, as far as
                // the pool allows.
                if (o->nodeCount < o->nodeMax)
                    for (int i = 0; i < o->nodeMax; i++) AddNode(o);
                // A period of 0 in the data counts as 1.
                const int period = p->streakPeriod ? p->streakPeriod : 1;
                // With a period of 3, streaks are emitted at frames 0, 3, 6 and so on.
                if ((o->flags & kOrbStreaming) && o->frame.toInt() % period == 0 && p->streakCount > 0)
                    for (int i = 0; i < p->streakCount; i++) EmitStreak(o);
            }
            // The request is handled once, and not at all when the tail is already ending.
            if (o->flags & kOrbBurst) {
                StartBursts(o);
                o->flags &= ~kOrbBurst;
            }
        } else {
            StopBursts(o);
        }
        // Nodes come first because the streaks read their lengths and matrices.
        UpdateNodes(o);
        UpdateStreaks(o);
        o->frame += kOne;
    }
    // Ending waits for the last streak to fade, while a kill takes effect at once.
    if ((o->flags & kOrbEnding) && !o->streakHead) o->flags |= kOrbDead;
    if (o->flags & (kOrbKilled | kOrbDead))
        BtlTask_SetDead(task);
    else
        LoadTex(o);
}

void EftOrbTail_Term(BtlTask *task) {
    EftOrbTail *o = Work(task);
    // The nodes and streaks live in the manager's pools, so they are handed back only while the
    // manager exists.
    if (sMgr) {
        while (o->streakHead) UnlinkStreak(o, St(o->streakHead));
        for (GAddr a = o->nodeHead; a;) {
            EftOrbTailNode *n = Nd(a);
            // Read before the links are cleared below.
            a = n->next;
            n->used = 0;
            n->next = n->prev = 0;
        }
    }
    o->nodeHead = o->nodeTail = 0;
    o->nodeCount = 0;
    StopBursts(o);
    o->flags = 0;
}

void EftOrbTail_PostUpdate(BtlTask *) {}
void EftOrbTail_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }

void EftOrbTail_Draw(BtlTask *task) {
    EftOrbTail *o = Work(task);
    View *view = EftGfx_Neighbours()->view();
    // Returns before the push, so no pop is owed.
    if (!view || !o->streakHead) return;
    const EftOrbTailParam *p = Prm(o);
    auto *set = Port_Ptr<EftAeTexSet16>(o->tex);
    const u64 tex0 = set ? set->tex[o->texIdx].tex0 : 0;
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    for (GAddr a = o->streakHead; a; a = St(a)->next) {
        const EftOrbTailStreak *s = St(a);
        // Bit 16 was set in UpdateStreaks for a streak with both alpha and size above zero.
        if (!(s->flags & 16)) continue;
        f32 u0 = kZero, v0 = kZero, u1 = kOne, v1 = kOne;
        if ((o->flags & kOrbFrames) && s->frame >= kZero) {
            int f = (s->frame < o->texFrames ? s->frame : o->texFrames).toInt();
            // Keeps the index inside the table of 16 frames.
            if (f > 15) f = 15;
            u0 = o->uv[f][0];
            v0 = o->uv[f][1];
            u1 = o->uv[f][2];
            v1 = o->uv[f][3];
        }
        EftPrim_DrawQuadDepthScaled(&s->pos, &s->color, s->size, s->size, u0, v0, u1, v1, s->roll, p->otZ, 0, tex0,
                                    F32(0x40000000));
    }
    Vu0Cur_Pop();
}

int EftOrbTail_Burst(BtlTask *t) {
    EftOrbTail *o = Checked(t, true);
    if (!o) return 0;
    // Takes effect in the next update that is not stopped.
    o->flags |= kOrbBurst;
    return 1;
}
int EftOrbTail_End(BtlTask *t) {
    EftOrbTail *o = Checked(t, true);
    if (!o) return 0;
    // No new streaks are emitted after this; those in flight fade out, and then the task dies.
    o->flags |= kOrbEnding;
    return 1;
}
int EftOrbTail_Kill(BtlTask *t) {
    EftOrbTail *o = Checked(t, true);
    if (!o) return 0;
    // The task dies in its next update with its streaks still showing, and Term frees them.
    o->flags |= kOrbKilled;
    return 1;
}
int EftOrbTail_IsActive(BtlTask *t) {
    EftOrbTail *o = Checked(t, false);
    // Returns the flag bit itself, so test for nonzero and not for 1.
    return o ? o->flags & kOrbAlive : 0;
}
