// The computer opponent's manager: the shared record, the actors' work and the per-frame update.
#include "battle/ai/btl_ai.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_nb.h"
#include "battle/ai/btl_ai_sense.h"
#include "battle/ai/btl_ai_seq.h"
#include "battle/ai/btl_ai_tag.h"
#include "battle/ai/btl_ai_think.h"
#include "battle/flow/battle_work_flags.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/fpu/mathf.h"
#include "sys/heap.h"
#include "sys/trace_text.h"

// Battle lifetime: allocated by the first BtlAiMgr_Init, freed by BtlAiMgr_Term.
GamePtr<BtlAi> gBtlAi;

namespace {

// Battle lifetime, cleared by BtlAiMgr_Reset (the tag actors' work by their side resets).
alignas(16) BtlAiWork sTagAI[kBtlAiActors - 2];
// Frame at which each actor took its present target. TagAi_SelectTarget uses it to make a
// long-held target less attractive.
s32 sTagTargetSince[kBtlAiActors];

constexpr int kTraceEvery = 120;
constexpr f32 kFarScore = F32(0x7149F2CA);  // 1e30

bool TraceOn() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagTargetTrace); }

// Capped at the size of the work arrays, so loops over actors stay within them whatever tagCount
// returns.
int ActorCount() {
    const int n = BtlAi_Nb().tagCount();
    return n < kBtlAiActors ? n : kBtlAiActors;
}

// Releases what bit 0 of own marks as heap memory and zeroes the addresses either way. The caller
// must have checked gBtlAi.
void FreeOwned() {
    BtlAi *ai = gBtlAi.get();
    if ((ai->own & 1) && ai->data) Heap_Free(ai->data);
    ai->data = 0;
    for (int actor = 0; actor < ActorCount(); ++actor) {
        BtlAiWork *w = BtlAi_ActorWork(actor);
        if (!w) continue;
        if ((w->own & 1) && w->param) Heap_Free(w->param);
        w->param = 0;
    }
}

// Class rates, totals and plan counters after a change of type or level.
void Rebuild(BtlAiWork *w) {
    // Without bound data there is nothing to build from, so the plan and the sequence are left as
    // they are.
    if (!AiThink_Data()) return;
    BtlAiMgr_BuildRates(w);
    AiThink_BuildTotals(w);
    // The counters were gathered under the old rates, so they start again with the new ones.
    std::memset(w->plan.clsCount, 0, sizeof w->plan.clsCount);
    std::memset(w->plan.nextCount, 0, sizeof w->plan.nextCount);
    BtlAiSeq_Reset(&w->seq);
}

// Smaller y is higher in this world, so subtracting half the height moves from the fighter's
// position up to the middle of the body.
void BodyCentre(int obj, Vec4 *out) {
    BtlAi_Nb().getPos(obj, out);
    out->y = out->y - BtlAi_Nb().getHeight(obj) * kHalf;
}

void Trace(int actor, const BtlAiWork *w) {
    const BtlAi *ai = gBtlAi.get();
    char sx[32], sy[32];
    TEST_LINE(TagAiFrame, ai->frame, actor, w->objId, reinterpret_cast<void *>(static_cast<uintptr_t>(w->param)),
              w->type, w->level, w->seq.depth, static_cast<unsigned long long>(w->status.flags),
              static_cast<unsigned>(w->pad.buttons), Trace_Hundredths(w->pad.stickX, sx, sizeof sx),
              Trace_Hundredths(w->pad.stickY, sy, sizeof sy));
}

}  // namespace

// Element 0 of this array belongs to actor 2. Use BtlAi_ActorWork to go by actor number.
BtlAiWork *BtlAi_TagWork() { return sTagAI; }
s32 *BtlAi_TagTargetSince() { return sTagTargetSince; }

// Actors 0 and 1 live inside the shared record and exist just while it is allocated. The others
// are static, so their work is returned even without a record.
BtlAiWork *BtlAi_ActorWork(int actor) {
    if (actor >= 2 && actor < kBtlAiActors) return &sTagAI[actor - 2];
    if ((actor == 0 || actor == 1) && gBtlAi) return &gBtlAi->work[actor];
    return nullptr;
}

void BtlAiMgr_Init() {
    Pending_Note(__func__);
    if (!gBtlAi) {
        const GAddr a = Heap_Alloc(sizeof(BtlAi), 32, 0, kHeapAny);
        if (a == 0) {
            Port_Fatal(ExitStatus::Fatal, LogArea::Ai, LogStream::Err,
                       "qor: battle: no room for the computer opponent's record (%d bytes)\n",
                       static_cast<int>(sizeof(BtlAi)));
        }
        // Zeroed before the reset below, because FreeOwned reads the ownership bits and addresses
        // and would otherwise act on leftover heap contents.
        std::memset(Port_Ptr<BtlAi>(a), 0, sizeof(BtlAi));
        gBtlAi.addr = a;
    }
    BtlAiMgr_Reset();
}

void BtlAiMgr_Reset() {
    if (!gBtlAi) return;
    std::memset(sTagTargetSince, 0, sizeof sTagTargetSince);
    BtlAi_TagRescueReset();
    // Must run before AiThink_BindData, which overwrites the data address and clears its ownership
    // bit.
    FreeOwned();
    // Binding comes before the actors' resets, since their level and type setters build rates from
    // the bound data.
    AiThink_BindData(0);
    for (int actor = 0; actor < ActorCount(); ++actor) AiThink_ResetSide(actor, 0);
}

void BtlAiMgr_ResetSide(int side) { AiThink_ResetSide(side, 0); }

void BtlAiMgr_Term() {
    Pending_Note(__func__);
    if (!gBtlAi) return;
    // The work of actors 0 and 1 is part of the record, so what they own has to be released before
    // the record itself.
    FreeOwned();
    Heap_Free(gBtlAi.addr);
    // Address 0 makes the next BtlAiMgr_Init allocate again and the other entry points return
    // early.
    gBtlAi.addr = 0;
}

void BtlAiMgr_SetType(int side, int type) {
    Pending_Note(__func__, 2, side, type);
    BtlAiWork *w = BtlAi_ActorWork(side);
    if (!w) return;
    // Stored without a range check. BtlAi_Profile rejects types without a profile, and their rates
    // then come out as 0.
    w->type = type;
    Rebuild(w);
}

void BtlAiMgr_SetLevel(int side, int level) {
    Pending_Note(__func__, 2, side, level);
    BtlAiWork *w = BtlAi_ActorWork(side);
    if (!w) return;
    // Level bands index five-entry tables: nothing above the strongest level.
    w->level = level > kBtlAiMaxLevel ? kBtlAiMaxLevel : level;
    Rebuild(w);
}

int BtlAiMgr_GetType(int side) {
    const BtlAiWork *w = BtlAi_ActorWork(side);
    return w ? w->type : 0;
}

int BtlAiMgr_GetLevel(int side) {
    const BtlAiWork *w = BtlAi_ActorWork(side);
    return w ? w->level : 0;
}

// Caches, for each class, the level-scaled basic rate of code 3, without gauge scaling. Classes
// whose row lacks that code, or a missing profile, keep 0.
void BtlAiMgr_BuildRates(BtlAiWork *w) {
    const AiThProfile *p = BtlAi_Profile(w);
    for (int cls = 0; cls < kBtlAiClasses; ++cls) {
        w->plan.rate[cls] = 0;
        const int col = AiThink_FindBasicColumn(cls, 3);
        if (col != -1 && p)
            w->plan.rate[cls] =
                static_cast<s8>(BtlAi_GetPairRate(w, cls, col, &p->lo.basic[0][0], &p->hi.basic[0][0], 0));
    }
}

int BtlAiMgr_GetFrame() { return gBtlAi ? gBtlAi->frame : 0; }

// 1 outside sequence states 2 and 3, the same two states in which BtlAiMgr_Update does its work.
int BtlAiMgr_IsIdleState() {
    const int state = BtlAi_Nb().seqState();
    return state != 2 && state != 3 ? 1 : 0;
}

void BtlAiMgr_UpdateSight() { TagAi_UpdateSight(0); }

// Writes distance and sight into the one shared record, so the values belong to the actor handled
// last. In a tag battle this must run just before that actor thinks.
void TagAi_UpdateSight(int actor) {
    if (!gBtlAi) return;
    const BtlAiNeighbours &nb = BtlAi_Nb();
    BtlAi *ai = gBtlAi.get();
    const int target = nb.target(actor);
    StgColSeg seg;
    BodyCentre(actor, &seg.a);
    BodyCentre(target, &seg.b);
    const f32 dx = seg.a.x - seg.b.x, dy = seg.a.y - seg.b.y, dz = seg.a.z - seg.b.z;
    ai->distance = Port_sqrtf(dx * dx + dy * dy + dz * dz);
    if (nb.tagActive()) ai->radiusSum = nb.getRadius(actor) + nb.getRadius(target);
    ai->sight = 0;
    // Bit 0 means that something stands between the two body centres, and bit 1 that it is an
    // object and not plain stage geometry.
    if (nb.traceSegment(&seg)) {
        ai->sight |= 1;
        if (nb.hitObj() != -1) ai->sight |= 2;
    }
}

void TagAi_SelectTarget(int actor) {
    const BtlAiNeighbours &nb = BtlAi_Nb();
    BtlAiWork *w = BtlAi_ActorWork(actor);
    if (!w || !gBtlAi || !nb.tagActive() || nb.getHp(actor) <= 0 || nb.pair(actor) >= 0) return;
    const int old = nb.target(actor);
    const int now = gBtlAi->frame;
    if (now <= 1) sTagTargetSince[actor] = now;
    // Each actor looks again every 90 frames, shifted by 17 per actor: actor 1 at frames 73 and
    // 163, actor 2 at 56 and 146. A defeated target skips the wait.
    if ((17 * actor + now) % 90 != 0 && nb.getHp(old) > 0) return;
    const int action = nb.currentAction(actor);
    if (action < 11 || action > 27 || nb.cutActive(actor)) return;

    const int count = ActorCount();
    Vec4 own;
    nb.getPos(actor, &own);
    int best = old;
    f32 bestScore = kFarScore;
    // The first candidate moves on by one every 180 frames. As equal scores go to the one seen
    // first, ties do not favour the same fighter for the whole battle.
    const int start = actor + now / 180;
    for (int j = 0; j < count; ++j) {
        const int c = (start + j) % count;
        if (nb.allied(c, actor) || nb.getHp(c) <= 0 || !nb.canInteract(actor, c)) continue;
        Vec4 pos;
        nb.getPos(c, &pos);
        const f32 dx = own.x - pos.x, dy = own.y - pos.y, dz = own.z - pos.z;
        int chasers = 0;
        for (int a = 0; a < count; ++a)
            if (a != actor && nb.allied(a, actor) && nb.getHp(a) > 0 && nb.target(a) == c) ++chasers;
        // The lowest score wins. Each living ally already on the candidate adds 90,000 to the
        // squared distance: at 400 units with one ally the score is 250,000, as if it stood 500
        // away.
        f32 score = dx * dx + dy * dy + dz * dz + F32(0x47AFC800) * f32::fromInt(chasers);  // 90,000
        if (c == old) {
            // The present target gets a small advantage, which stops switching between near-equal
            // candidates. After 241 frames the 160,000 outweighs it, leaving a net penalty of
            // 137,500.
            score = score + F32(0xC6AFC800);                                           // -22,500
            if (now - sTagTargetSince[actor] >= 241) score = score + F32(0x481C4000);  // 160,000
        }
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    // If the change is refused, the time stamp and the running sequence stay with the old target.
    if (best == old || !nb.setTarget(actor, best)) return;
    sTagTargetSince[actor] = now;
    // The steps under way were chosen against the old target, so they are dropped.
    BtlAiSeq_Reset(&w->seq);
    if (TraceOn()) TEST_LINE(TagTargetChange, now, actor, old, best, nb.getHp(best));
}

void BtlAiMgr_Update() {
    Pending_Note(__func__);
    if (!gBtlAi) return;
    const BtlAiNeighbours &nb = BtlAi_Nb();
    const u64 flags = nb.battleFlags();
    const bool tag = nb.tagActive() != 0;
    // Object loading holds the opponent in ordinary battles but not in tag battles. Returning here
    // also stops the frame count.
    if ((flags & kBwPaused) || ((flags & kBwLoadObject) && !tag) || !nb.stageReady()) return;
    const int state = nb.seqState();
    if (state != 2 && state != 3) return;
    // Outside tag battles this one measurement serves all actors of the frame.
    TagAi_UpdateSight(0);
    BtlAi *ai = gBtlAi.get();
    // Counted before the actors run, so the first active frame is 1, and held or idle frames do
    // not advance the timers based on it.
    ++ai->frame;
    if (nb.charCount() < 1) return;
    for (int actor = 0; actor < ActorCount(); ++actor) {
        BtlAiWork *w = BtlAi_ActorWork(actor);
        if (!(tag && nb.isFrozen(actor))) {
            if (nb.isInputInjected(w->objId) && w->param != 0) {
                if (nb.fusionWaiting(actor)) {
                    nb.setInjectedInput(w->objId, 0, kZero, kZero);
                    // Repeats the end test at the bottom of the loop, which continue would skip.
                    if (actor + 1 >= nb.charCount()) break;
                    continue;
                }
                if (tag) {
                    // The target is chosen first so that the distance and sight measured next
                    // refer to it.
                    TagAi_SelectTarget(actor);
                    TagAi_UpdateSight(actor);
                }
                // The order is fixed: sense the situation, let the plan react to it, run the
                // sequence that fills the pad, then send that pad to the fighter.
                BtlAiSense_Update(w);
                AiThink_Think(w);
                BtlAi_RunSeq(w);
                BtlAi_SendInput(w);
            }
            if (tag && ai->frame % kTraceEvery == 0 && TraceOn()) Trace(actor, w);
        }
        if (actor + 1 >= nb.charCount()) break;
    }
}
