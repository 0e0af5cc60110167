// Body exchange between two actors. Each pair is driven from its lower actor, so both fighters
// advance in the same frame and finish together once both models are loaded.
#include "battle/object/body_exchange.h"

#include <cstdio>
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_change.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_place.h"
#include "battle/object/btl_obj.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/test_lines.h"

namespace {
// Lock sets this set again on each Advance and Finish clears the same set, so a flag added here is
// both held during the exchange and released after it.
constexpr BtlFlag kLockFlags[8] = {
    BtlFlag::NoBodyContact,   BtlFlag::F067,      BtlFlag::F068, BtlFlag::F069, BtlFlag::F070, BtlFlag::InputBlocked,
    BtlFlag::NoMaxPowerDrain, BtlFlag::HoldsClock};
constexpr int kExchangeAction = 259, kReleaseAction = 11;

// Battle state: zeroed by KrvBodyChange_Reset at every full fighter reset and when fighters are freed.
KrvBodyChange sBody[10];

void RealRequestAnim(BtlMgrChr *chr) { BtlAnim_Request(chr, 0, kZero); }
void RealReload(BtlMgrChr *chr) {
    if (BtlObj *obj = BtlChar_GetObj(chr)) BtlObj_BindCommonTables(obj);
    BtlMember_LoadParams(chr, chr->active, 0, kZero, 0);
}
void RealFormCurrent(BtlMgrChr *chr) {
    BtlAct_SetFormCurrent(chr);
    if (BtlObj *obj = BtlChar_GetObj(chr)) BtlObj_SetColorPreset(obj, BtlParam_GetAuraKind(chr), -1);
}
// The entries are positional, so their order must match the fields of BodyExchangeNeighbours. The
// three Real wrappers fix the extra arguments, leaving calls that take just a fighter.
constexpr BodyExchangeNeighbours kReal = {BtlAct_GetCurrent,   BtlAct_Request,     BtlChange_PendingFor,
                                          BtlChange_RequestBody, BtlChange_IsBodyFor, BtlChange_IsLoadedFor,
                                          BtlChange_SetReady,  BtlChange_SetDone,  RealRequestAnim,
                                          RealReload,          RealFormCurrent};
BodyExchangeNeighbours sN = kReal;

bool Trace() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::BodyChangeTrace); }
int Count() { return BtlChar_GetCount(); }
// Bounds an index by the ten records as well as by the current fighter count, so it can index
// sBody and be passed to BtlChar_Get.
bool Actor(int a) { return a >= 0 && a < 10 && a < Count(); }
BtlMember *Active(BtlMgrChr *c) { return BtlChar_ActiveMember(c); }
int Clamp(int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; }

void Lock(BtlMgrChr *c) {
    for (BtlFlag f : kLockFlags) BtlChar_SetFlag(c, f);
}

// The body (character, costume, variant and both health values) comes from the target, while ki
// and blast stay the actor's own. If actor 0 has 2 blast and its target has 8000 health, actor 0's
// record holds 8000 health and 2 blast.
void Capture(int actor, int target) {
    KrvBodyChange &r = sBody[actor];
    const BtlMember *t = Active(BtlChar_Get(target)), *own = Active(BtlChar_Get(actor));
    r.chara = t->chara;
    r.costume = t->costume;
    r.variant = t->gauge.variant;
    r.health = t->gauge.health;
    r.healthMax = t->gauge.healthMax;
    r.ki = own->gauge.ki;
    r.blast = own->gauge.blast;
}

void Begin(BtlMgrChr *c) {
    BtlChar_SavePlacement(c);
    BtlMember_ClearQueuedDamage(c);
    // The queue is emptied before the exchange action is requested, so an older queued action
    // cannot follow it.
    BtlAct_ClearQueue(c);
    BtlChar_ClearFlag(c, BtlFlag::MaxPower);
    BtlChar_ClearFlag(c, BtlFlag::CinematicLevel2);
    c->freeze = c->freezeNext = c->freezeDelay = 0;
    sN.requestAction(c, kExchangeAction);
    Lock(c);
}

// Moves one actor at most one state per call: 2 asks for the body, 3 waits for the load, 5 marks
// it done and 6 waits for the partner. State 4 has no case because KrvBodyChange_OnModelLoaded
// moves it to 5.
void Advance(int actor) {
    BtlMgrChr *c = BtlChar_Get(actor);
    KrvBodyChange &r = sBody[actor];
    Lock(c);
    switch (r.state) {
    case 2:
        c->form.chara = r.chara;
        c->form.costume = r.costume;
        c->form.variant = r.variant;
        if (sN.requestBody(actor, r.chara, r.costume, r.variant)) r.state = 3;  // a full ring: next frame
        break;
    case 3:
        // The loaded model must also be the one requested for this exchange; a finished load for
        // another body leaves the state at 3.
        if (sN.isBodyFor(actor) && sN.isLoadedFor(actor)) {
            sN.setReady(actor);
            sN.requestAnim(c);
            r.state = 4;
        }
        break;
    case 5:
        sN.setDone(actor);
        r.state = 6;
        break;
    default:
        break;
    }
}

// Writes the captured body into the active member and reloads before setting the gauges, so the
// captured values are the last ones written. Health is clamped to the captured maximum, ki and
// blast to the member's own.
void Apply(BtlMgrChr *c, const KrvBodyChange &r) {
    BtlMember *m = Active(c);
    m->chara = r.chara;
    m->costume = r.costume;
    m->gauge.variant = r.variant;
    sN.reloadModel(c);
    BtlMemberGauge &g = m->gauge;
    g.healthMax = r.healthMax;
    g.health = Clamp(r.health, g.healthMax);
    g.ki = Clamp(r.ki, g.kiMax);
    g.blast = Clamp(r.blast, g.blastMax);
    g.maxPower = 0;
    // The threshold is exclusive: 9999 health sets the mark, 10000 clears it.
    g.lowHealth = g.health < 10000 ? 1 : 0;
    g.commonForm = 1;
    sN.formCurrent(c);
    if (BtlObj *obj = BtlChar_GetObj(c)) {
        if (r.variant) obj->state.flags |= kBtlObjFlagVariant;
        else obj->state.flags &= ~kBtlObjFlagVariant;
    }
    if (Trace()) TEST_LINE(BodyExchangeApplied, c->player, m->chara, m->costume, g.health, g.healthMax);
}

// Ends both a completed and an abandoned exchange. The queue is cleared first, since clearing it
// after the request could drop the release action.
void Finish(BtlMgrChr *c) {
    BtlAct_ClearQueue(c);
    c->freeze = c->freezeNext = c->freezeDelay = 0;
    for (BtlFlag f : kLockFlags) BtlChar_ClearFlag(c, f);
    BtlChar_SetFlag(c, BtlFlag::PlaceSaved);
    BtlChar_SetFlag(c, BtlFlag::WarpBody);
    sN.requestAction(c, kReleaseAction);
}

// While either fighter is in one of these actions, a queued pair stays in state 1 and is tested
// again on the next update.
bool SpecialHold(int action) {
    return action == 301 || action == 302 || action == 303 || action == 313 || action == 314 || action == 315;
}
}  // namespace

void BodyExchange_SetNeighboursForTest(const BodyExchangeNeighbours *n) { sN = n ? *n : kReal; }

void KrvBodyChange_Reset() {
    for (KrvBodyChange &r : sBody) r = KrvBodyChange{};
}

const KrvBodyChange *KrvBodyChange_Get(int actor) { return actor >= 0 && actor < 10 ? &sBody[actor] : nullptr; }

// Links the two records to each other in state 1. A fighter already in an exchange makes the call
// do nothing, so a repeated hit keeps the first pairing. The active member is stored so that a
// switch before the start can be noticed.
void KrvBodyChange_Queue(int attacker, int victim) {
    if (!Actor(attacker) || !Actor(victim) || attacker == victim) return;
    if (sBody[attacker].state || sBody[victim].state) return;
    sBody[attacker] = KrvBodyChange{1, victim, BtlChar_Get(attacker)->active, 0, 0, 0, 0, 0, 0, 0, 0};
    sBody[victim] = KrvBodyChange{1, attacker, BtlChar_Get(victim)->active, 0, 0, 0, 0, 0, 0, 0, 0};
}

int KrvBodyChange_Active(int actor) { return Actor(actor) && sBody[actor].state != 0; }

// From state 5 on, a record hides its own fighter and its peer. One fighter reaching 5 first
// therefore hides both, even if the other is still at 4.
int KrvBodyChange_HideModel(int objId) {
    for (int a = 0; a < 10; a++) {
        const KrvBodyChange &r = sBody[a];
        if (r.state < 5) continue;
        for (int who : {a, r.peer}) {
            if (who < 0 || who >= Count()) continue;
            BtlMgrChr *c = BtlChar_Get(who);
            if (c && c->objId == objId) return 1;
        }
    }
    return 0;
}

void KrvBodyChange_Action(BtlMgrChr *fighter, int phase) {
    if (fighter && phase == 1) Lock(fighter);
}

// Returns 1 when the load belonged to an exchange waiting in state 4, which lets that actor go on;
// otherwise it returns 0 and changes nothing.
int KrvBodyChange_OnModelLoaded(BtlMgrChr *fighter) {
    const int a = fighter ? fighter->player : -1;
    if (!Actor(a) || sBody[a].state != 4 || !sN.isBodyFor(a)) return 0;
    const KrvBodyChange &r = sBody[a];
    if (Trace()) TEST_LINE(BodyExchangeLoaded, a, r.chara, r.costume, r.health, r.healthMax);
    sBody[a].state = 5;
    return 1;
}

void KrvBodyChange_Update() {
    for (int a = 0; a < Count() && a < 10; a++) {
        KrvBodyChange &r = sBody[a];
        const int p = r.peer;
        // For the pair 0 and 3 the work is done at a = 0; at a = 3 the peer is lower and the
        // record is skipped, so the pair does not advance twice in a frame.
        if (!r.state || p < 0 || p >= Count() || p >= 10 || a >= p) continue;
        KrvBodyChange &q = sBody[p];
        BtlMgrChr *ca = BtlChar_Get(a), *cp = BtlChar_Get(p);
        if (r.state == 1 && q.state == 1) {
            // A switched member or a fighter without health cancels the pair. Clearing the records
            // is enough here, because Begin has not yet locked anyone or requested an action.
            if (ca->active != r.member || cp->active != q.member || Active(ca)->gauge.health <= 0 ||
                Active(cp)->gauge.health <= 0) {
                r = q = KrvBodyChange{};
                continue;
            }
            if (SpecialHold(sN.action(ca)) || SpecialHold(sN.action(cp))) continue;
            if (sN.pendingFor(a) || sN.pendingFor(p)) continue;
            // Both captures come before either body changes; otherwise the second would read back
            // values already swapped.
            Capture(a, p);
            Capture(p, a);
            if (Trace())
                TEST_LINE(BodyExchangeBegin, a, p, r.chara, q.chara, r.health, q.health, r.healthMax, q.healthMax);
            r.state = q.state = 2;
            Begin(ca);
            Begin(cp);
        } else if (r.state > 1 && q.state > 1) {
            // A model that never loads (a load error) would hold both fighters locked and hidden for
            // good; past the frame bound the pair is released with nothing swapped.
            if (++r.frames > kBodyExchangeFrameLimit) {
                Port_Log(LogArea::Battle, LogLevel::Warn, LogStream::Err,
                         "qor: body exchange of actors %d and %d given up: model not loaded\n", a, p);
                Finish(ca);
                Finish(cp);
                r = q = KrvBodyChange{};
                continue;
            }
            Advance(a);
            Advance(p);
            // The fighter that reaches 6 first waits here, still locked, so both bodies change in
            // the same update.
            if (r.state == 6 && q.state == 6) {
                Apply(ca, r);
                Apply(cp, q);
                Finish(ca);
                Finish(cp);
                if (Trace()) TEST_LINE(BodyExchangeCompleted, a, p);
                r = q = KrvBodyChange{};
            }
        }
    }
}
