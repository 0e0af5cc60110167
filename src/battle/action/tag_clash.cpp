// Tag-team clashes: blow-clash ticks per pair, one exchange record per owner, the admitted beam
// struggle, and the answers the fighter placement and exchange handler ask of them.
#include <initializer_list>

#include "battle/camera/btl_cam.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "btl_clash_private.h"

using namespace clash;

namespace {
// Battle lifetime (reset at the tag pairs' reset, the tag battle's end and the battle's unload).
TagClashState sTag = [] {
    // Zero is a valid actor index, so the zeroed state needs -1 written into owner, peer and beam
    // to mean "none".
    TagClashState t{};
    for (int i = 0; i < kClashActors; ++i) t.owner[i] = t.peer[i] = -1;
    t.beam[0] = t.beam[1] = -1;
    return t;
}();

// Capped at kClashActors because the arrays in sTag hold no more entries than that.
int ActorCount() {
    const int n = BtlChar_GetCount();
    return n < kClashActors ? n : kClashActors;
}
bool InRange(int a) { return a >= 0 && a < ActorCount(); }
}  // namespace

TagClashState &TagClash_State() { return sTag; }

void clash::DropExchangeFlags(BtlChar *c) {
    BtlChar_ClearFlag(c, BtlFlag::Invisible);
    BtlChar_ClearFlag(c, BtlFlag::Hovering);
    BtlChar_ClearFlagRange(c, BtlFlag::ClashAnswered, BtlFlag::F200);
}

void TagClash_Reset() {
    sTag = TagClashState{};
    for (int i = 0; i < kClashActors; ++i) sTag.owner[i] = sTag.peer[i] = -1;
    sTag.beam[0] = sTag.beam[1] = -1;
}

// Both fighters of a tag exchange get the record stored under their owner: with owner 1 and peer
// 3, either one gets exchange[1]. Without an owner, or outside a tag battle, the battle header's
// single record is used, and the result is null when there is no header.
BtlClashC *TagClash_GetRecord(int actor) {
    if (Tag() && actor >= 0 && actor < kClashActors) {
        const int o = sTag.owner[actor];
        if (o >= 0 && o < kClashActors) return &sTag.exchange[o];
    }
    BtlChars *h = BtlChar_Header();
    return h ? &h->clash.c : nullptr;
}

// In a tag battle the owner is side 0 and its peer side 1; an actor in no exchange also answers 0.
int TagClash_Side(int actor) {
    if (!Tag()) return actor == 0 ? 0 : 1;
    if (actor < 0 || actor >= kClashActors) return 0;
    const int o = sTag.owner[actor];
    return o >= 0 && o != actor ? 1 : 0;
}

// On a 0 return neither output is written. With a first counted point of 2, point 5 gives index 3,
// and a point before the first gives 0.
int TagClash_GetExchange(BtlChar *chr, int *path, int *index) {
    const BtlClashC *c = chr ? TagClash_GetRecord(chr->player) : nullptr;
    if (!c) return 0;
    *path = c->path;
    // The placement counts points from the path's first counted point.
    const StgPath *p = BtlClash_N().path(c->path);
    *index = p && c->point >= p->first ? c->point - p->first : 0;
    return 1;
}

int TagClash_ExchangeSide(BtlChar *chr) { return chr ? TagClash_Side(chr->player) : 0; }

int TagClash_BeamActor(int side) { return side == 0 || side == 1 ? sTag.beam[side] : -1; }

// Outside a tag battle this answers 1 without recording anything.
int TagClash_BeginVanish(int a, int b) {
    const BtlClashNeighbours &n = BtlClash_N();
    if (!n.tagActive()) return 1;
    if (a == b || !InRange(a) || !InRange(b) || n.allied(a, b) || !n.canInteract(a, b)) return 0;
    // The lower index owns the exchange, so (3, 1) and (1, 3) both give owner 1 and peer 3.
    const int o = a < b ? a : b, p = a < b ? b : a;
    // Asking again for the same pair succeeds and leaves its ticks and state running; a fighter
    // held by another pair makes it fail.
    if (sTag.owner[a] >= 0 || sTag.owner[b] >= 0)
        return sTag.owner[a] == o && sTag.owner[b] == o && sTag.peer[o] == p ? 1 : 0;
    // Reserve before writing, so that a refusal leaves the state untouched.
    if (!n.reservePair(a, b)) return 0;
    sTag.owner[a] = sTag.owner[b] = o;
    sTag.peer[o] = p;
    sTag.state[o] = 9;
    sTag.ticks[o] = 0;
    return 1;
}

int TagClash_BeginBeam(int objA, int objB) {
    const BtlClashNeighbours &n = BtlClash_N();
    if (sTag.beam[0] >= 0 || n.struggleActive() || !n.tagActive()) return 0;
    BtlChar *ca = BtlChar_FindByObjId(objA), *cb = BtlChar_FindByObjId(objB);
    if (!ca || !cb || ca == cb) return 0;
    const int a = ca->player, b = cb->player;
    if (!InRange(a) || !InRange(b) || n.pair(a) >= 0 || n.pair(b) >= 0) return 0;
    if (BtlAct_GetCurrentClass(ca) < 2 || BtlAct_GetCurrentClass(cb) < 2) return 0;
    // Sides follow object id order, not actor order, so swapping the arguments gives the same
    // sides.
    const int first = objA < objB ? a : b, second = objA < objB ? b : a;
    if (!n.reservePair(first, second)) return 0;
    sTag.beam[0] = first;
    sTag.beam[1] = second;
    sTag.beamTicks = 0;
    return 1;
}

// With abort set, fighters still in an exchange action are also forced to neutral; otherwise their
// actions are left alone.
void TagClash_ReleaseExchange(int owner, int abort) {
    if (owner < 0 || owner >= kClashActors) return;
    const int p = sTag.peer[owner];
    for (int x : {owner, p}) {
        BtlChar *c = Actor(x);
        if (!c) continue;
        if (abort) {
            DropExchangeFlags(c);
            if (InExchange(c)) BtlAct_Request(c, ACT_NEUTRAL);
        }
        ChrCam_EndCut(c);
    }
    sTag.owner[owner] = -1;
    if (p >= 0 && p < kClashActors) sTag.owner[p] = -1;
    BtlClash_N().releasePair(owner);
    sTag.peer[owner] = -1;
    sTag.ticks[owner] = 0;
    sTag.state[owner] = 0;
}

void TagClash_UpdateExchanges() {
    const BtlClashNeighbours &n = BtlClash_N();
    const int count = ActorCount();
    // An actor in the exchange actions must share one exchange with its target, else it drops out.
    for (int i = 0; i < count; ++i) {
        BtlChar *c = Actor(i);
        if (!c || sTag.owner[i] >= 0 || !InExchange(c)) continue;
        const int t = n.target(i);
        BtlChar *tc = InRange(t) ? Actor(t) : nullptr;
        // Both must target each other. Admitting the pair sets both owners, so the loop skips the
        // second fighter when it gets there.
        if (tc && InExchange(tc) && n.target(t) == i && TagClash_BeginVanish(i, t)) continue;
        DropExchangeFlags(c);
        BtlAct_Request(c, ACT_NEUTRAL);
        ChrCam_EndCut(c);
    }
    for (int o = 0; o < kClashActors; ++o) {
        const int p = sTag.peer[o];
        // Only an owner's slot holds a peer, which is always the higher index; this also skips the
        // -1 of free slots.
        if (!sTag.state[o] || p <= o || p >= kClashActors) continue;
        BtlChar *co = Actor(o), *cp = Actor(p);
        const bool inO = InExchange(co), inP = InExchange(cp);
        // State 12 means the pair update has finished; the pair stays reserved until both fighters
        // have left the exchange actions. Ticks carry on from the earlier states, so one limit
        // covers the whole exchange.
        if (sTag.state[o] == 12) {
            if (inO || inP) {
                if (++sTag.ticks[o] > kExchangeTickLimit) TagClash_ReleaseExchange(o, 1);
                continue;
            }
            TagClash_ReleaseExchange(o, 0);
        } else if (inO && inP) {
            if (++sTag.ticks[o] > kExchangeTickLimit) {
                TagClash_ReleaseExchange(o, 1);
                continue;
            }
            const int s = BtlClash_UpdatePairC(sTag.state[o], &sTag.exchange[o], o, p);
            sTag.state[o] = s ? s : 12;
        } else if (sTag.state[o] == 9 && sTag.ticks[o] <= 5 && co && cp && BtlChar_TestFlag(co, BtlFlag::VanishClash) &&
                   BtlChar_TestFlag(cp, BtlFlag::VanishClash)) {
            // Both are still on their way into the vanish.
            ++sTag.ticks[o];
        } else {
            TagClash_ReleaseExchange(o, 1);
        }
    }
}
