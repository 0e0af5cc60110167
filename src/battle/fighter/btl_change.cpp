// The change ring in the fighter manager's header. Requesters append, the load steps take the
// current request and report it loaded, the requester marks it ready and done; while a request
// is current the actors concerned stand still.
#include "battle/fighter/btl_change.h"

#include <cstring>

#include "battle/fighter/btl_char.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/tag/tag_battle.h"

namespace {
// Null while there is no fighter manager header, so the public calls below do nothing or return 0,
// -1 or null outside a battle.
BtlChangeQueue *Queue() {
    BtlChars *h = BtlChar_Header();
    return h ? &h->change : nullptr;
}

BtlChangeReq *Current() {
    BtlChangeQueue *q = Queue();
    return q && q->cur ? static_cast<BtlChangeReq *>(Port_Ptr(q->cur)) : nullptr;
}

// Fills the whole record in one assignment, so nothing of the slot's previous request survives.
// Null means there is no queue or the ring is full, and the request is not kept anywhere else.
BtlChangeReq *Append(int player, int kind, int chara, int costume, int variant, int animChara, int altChara,
                     int voiceChara, int slot) {
    BtlChangeReq *r = BtlChange_Alloc();
    if (!r) return nullptr;
    *r = BtlChangeReq{player, kind, chara, costume, variant, animChara, altChara, voiceChara, slot};
    return r;
}
}  // namespace

void BtlChange_Reset() {
    if (BtlChangeQueue *q = Queue()) memset(q, 0, sizeof *q);
}

BtlChangeReq *BtlChange_Alloc() {
    BtlChangeQueue *q = Queue();
    if (!q) return nullptr;
    int next = (q->write + 1) % kBtlChangeRing;
    // One slot stays empty, because read equal to write already means an empty ring. That spare
    // slot is also the one just before read, where the current request still lies after its pop,
    // so new requests cannot overwrite it.
    if (next == q->read) return nullptr;
    BtlChangeReq *r = &q->req[q->write];
    q->write = next;
    return r;
}

BtlChangeReq *BtlChange_Pop() {
    BtlChangeQueue *q = Queue();
    if (!q || q->read == q->write) return nullptr;
    BtlChangeReq *r = &q->req[q->read];
    q->read = (q->read + 1) % kBtlChangeRing;
    return r;
}

BtlChangeReq *BtlChange_RequestChara(int player, int chara, int costume, int variant, int animChara, int altChara,
                                     int voiceChara) {
    return Append(player, 0, chara, costume, variant, animChara, altChara, voiceChara, 0);
}

int BtlChange_TryRequestChara(int player, int chara, int costume, int variant, int animChara, int altChara,
                              int voiceChara) {
    return BtlChange_RequestChara(player, chara, costume, variant, animChara, altChara, voiceChara) ? 1 : 0;
}

int BtlChange_RequestBody(int player, int chara, int costume, int variant) {
    // The character's own number serves as animation, alternate and voice character. Slot -1 is
    // the mark BtlChange_IsBodyFor looks for, where a plain character request has slot 0.
    return Append(player, 0, chara, costume, variant, chara, chara, chara, -1) ? 1 : 0;
}

BtlChangeReq *BtlChange_RequestObject(int player, int id, int costume, int variant, int slot) {
    return Append(player, 1, id, costume, variant, -1, -1, -1, slot);
}

void BtlChange_Update() {
    BtlChangeQueue *q = Queue();
    if (!q) return;
    // State 5 is set by BtlChange_SetDone. The finished request is dropped and the next one is
    // popped in the same call, so with more requests waiting timeStop stays 1 without a gap.
    if (q->state == 5) {
        q->state = 0;
        q->loaded = 0;
        q->cur = 0;
    } else if (q->cur) {
        // A request in states 1 to 4 blocks the ring: nothing else is popped until its own player
        // reports it done.
        q->timeStop = 1;
        return;
    }
    if (BtlChangeReq *r = BtlChange_Pop()) {
        q->cur = Port_Addr(r);
        q->state = 1;
        q->loaded = 0;
        q->timeStop = 1;
    } else {
        // Only an empty ring with no current request lets time run again.
        q->cur = 0;
        q->timeStop = 0;
    }
}

void BtlChange_SetTaken() {
    if (Current()) Queue()->state = 2;
}

void BtlChange_SetLoaded() {
    if (Current()) {
        Queue()->state = 3;
        Queue()->loaded = 1;
    }
}

// Requests from other players are left alone, so a caller cannot move on a change it did not ask
// for.
void BtlChange_SetReady(int player) {
    BtlChangeReq *r = Current();
    if (r && r->player == player) Queue()->state = 4;
}

void BtlChange_SetDone(int player) {
    BtlChangeReq *r = Current();
    if (r && r->player == player) Queue()->state = 5;
}

// The loaded word stays 1 through the ready and done states, until BtlChange_Update drops the
// request or starts the next.
int BtlChange_IsLoaded() { return Current() ? Queue()->loaded : 0; }

int BtlChange_IsLoadedFor(int player) {
    BtlChangeReq *r = Current();
    return r && r->player == player ? Queue()->loaded : 0;
}

int BtlChange_IsBodyFor(int player) {
    BtlChangeReq *r = Current();
    return r && r->player == player && r->kind == 0 && r->slot == -1 ? 1 : 0;
}

// Counts the current request as well as those still waiting, since a popped request is no longer
// between read and write.
int BtlChange_PendingFor(int player) {
    BtlChangeQueue *q = Queue();
    if (!q) return 0;
    if (BtlChangeReq *r = Current(); r && r->player == player) return 1;
    for (int i = q->read; i != q->write; i = (i + 1) % kBtlChangeRing)
        if (q->req[i].player == player) return 1;
    return 0;
}

int BtlChange_GetPlayer() {
    BtlChangeReq *r = Current();
    return r ? r->player : -1;
}

// ---- the loader's hooks ----

static int PendingOfKind(int player, int kind) {
    BtlChangeReq *r = Current();
    return r && r->kind == kind && r->player == player && Queue()->state == 1 ? 1 : 0;
}
int BtlChange_IsPendingType0(int player) { return PendingOfKind(player, 0); }
int BtlChange_IsPendingType1(int player) { return PendingOfKind(player, 1); }

// Without a current request the outputs keep the caller's values, and null outputs are skipped.
// For an object request the first value is the object's id and the three character values after
// the variant are -1.
void BtlChange_GetArgs(s32 *a, s32 *b, s32 *c, s32 *d, s32 *e, s32 *f, s32 *g) {
    BtlChangeReq *r = Current();
    if (!r) return;
    s32 *out[7] = {a, b, c, d, e, f, g};
    const s32 args[7] = {r->chara, r->costume, r->variant, r->animChara, r->altChara, r->voiceChara, r->slot};
    for (int i = 0; i < 7; ++i)
        if (out[i]) *out[i] = args[i];
}

void BtlChange_NotifyTaken() { BtlChange_SetTaken(); }
void BtlChange_NotifyLoaded() { BtlChange_SetLoaded(); }

// Pausing the battle holds the answer at 0 but leaves the state at 4, so the change goes on once
// the pause ends.
int BtlChange_IsReady() { return Current() && !(gBattleWork.flags & kBwPaused) && Queue()->state == 4 ? 1 : 0; }

int BtlChars_IsTimeStopped() {
    BtlChangeQueue *q = Queue();
    return q ? q->timeStop : 0;
}

// Outside a tag battle a change stops every actor; in a tag battle only the actor whose request is
// current.
int TagBattle_IsActorLoading(int actor) {
    if (!BtlChars_IsTimeStopped()) return 0;
    if (!TagBattle_Active()) return 1;
    BtlChangeReq *r = Current();
    return r && r->player == actor ? 1 : 0;
}
