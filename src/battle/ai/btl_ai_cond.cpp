// The computer opponent's condition handlers and the condition table that rules index by
// condition id. Handlers that roll draw their number first, whether or not it is then used, so
// the generator advances the same way on every machine.
#include <cstring>

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_nb.h"
#include "battle/ai/btl_ai_rules.h"
#include "battle/ai/btl_ai_sense.h"
#include "battle/fighter/btl_capi.h"
#include "maths/rand.h"

namespace {

constexpr f32 kKiUnit = F32(0x47C35000);      // 100000.0
constexpr f32 kPercentFull = F32(0x42C80000);  // 100.0
constexpr f32 kTooFarShare = F32(0x3FC00000);  // 1.5 times the move's reach is too far to try it
constexpr int kGaugeStock = 100000;
constexpr int kHurtHp = 10000;  // health at or below which the desperate choices open

// Level-band tables (band = level / 6).
constexpr int kGuardChance[5] = {20, 40, 60, 80, 95};
constexpr int kEvadeChance[5] = {10, 20, 30, 40, 50};
constexpr int kBlastChanceA[5] = {0, 4, 8, 12, 15};
constexpr int kBlastChanceB[5] = {0, 3, 5, 8, 10};
constexpr int kBlastChanceC[5] = {0, 2, 3, 4, 5};
constexpr int kCounterChance[5] = {40, 55, 70, 85, 95};

// State-word bit each act-rate condition id 56..75 tests (76 never passes).
constexpr int kActStateBit[20] = {7, 8, 28, 2, 4, 29, 7, 31, 3, 3, 33, 34, 1, 0, 5, 19, 6, 32, 36, 35};

const BtlAiNeighbours &Nb() { return BtlAi_Nb(); }
int Target(const BtlAiWork *w) { return Nb().target(w->objId); }
int Roll100() { return static_cast<int>(Rand_Range(100)); }
// A negative band gives chance 0, which no roll can beat, so such a level fails each test built on
// these tables.
int Band(const BtlAiWork *w, const int (&table)[5]) {
    const int band = AiThink_LevelBand(w->level);
    return band < 0 ? 0 : table[band];
}
// The result is exactly 0 or 1, because handlers compare it with a rule's argument by equality.
int SituationBit(const BtlAiWork *w, int n) { return (w->status.flags & BtlAiBit(n)) ? 1 : 0; }
int PoweredUp(const BtlAiWork *w) { return Nb().poweredUp(w->objId) ? 1 : 0; }
int StateClassOf(int obj) { return AiThink_StateClass(Nb().stateNo(obj)); }
// The roll and threshold of the last test, kept for traces and the runner.
void Keep(BtlAiWork *w, int roll, int threshold) {
    w->seq.roll = roll;
    w->seq.threshold = threshold;
}
void Note(BtlAiWork *w, int bits) { BtlAi_NoteOpponent(w, bits); }
bool IsGuardClass(int c) { return (c >= 1 && c <= 7) || c == 22 || c == 23; }

// Little-endian fields of a fighter's move or skill table.
int S8At(const u8 *t, int off) { return static_cast<s8>(t[off]); }
int S16At(const u8 *t, int off) {
    // Copying the bytes avoids a misaligned read, since a field's offset in the table need not
    // suit its type.
    s16 v;
    std::memcpy(&v, t + off, 2);
    return v;
}
u32 U32At(const u8 *t, int off) {
    u32 v;
    std::memcpy(&v, t + off, 4);
    return v;
}
const u8 *Table(GAddr a) { return a ? Port_Ptr<const u8>(a) : nullptr; }

int Half(int rate) { return (f32::fromInt(rate) * kHalf).toInt(); }

// Adds `amount` to the accumulator of the condition's position: the first rule of a group whose
// running total passes the group's roll passes.
int Roulette(BtlAiWork *w, int amount) {
    BtlAiPlan &plan = w->plan;
    // The position selects one of eight accumulators. With a group roll of 45 and amounts 30, 10
    // and 10, the totals are 30, 40 and 50, so the third rule passes. The comparison is strict, so
    // a total of 0 cannot pass, and a rule that returns before this call leaves the total as it
    // was.
    BtlAiRoll &r = plan.rolls[plan.condNo & 7];
    r.acc += amount;
    Keep(w, r.roll, r.acc);
    return r.roll < r.acc ? 1 : 0;
}

// A plain roll against misc rate m of the profile.
int MiscRoll(BtlAiWork *w, int m) {
    const int r = Roll100();
    const int rate = BtlAi_MiscRate(w, m);
    Keep(w, r, rate);
    return r < rate;
}

// A plain roll against parameter rate p of the profile.
int ParamRoll(BtlAiWork *w, int p) {
    const int r = Roll100();
    const int rate = BtlAi_ParamRate(w, p);
    Keep(w, r, rate);
    return r < rate;
}

// Highest act column whose code matches the condition code; -1 for none.
int ActColumn(int code) {
    if (code < 40) return -1;
    // The search runs downwards, so when two columns hold the same code the higher one wins.
    for (int j = 23; j >= 0; --j)
        if (D_002EDDC0[j] + 40 == code) return j;
    return -1;
}

// The target's technique slot (0..2), -1 when it is in none.
int TargetTechniqueSlot(const BtlAiWork *w) { return Nb().oppSkillClass(w->objId); }

}  // namespace

// ---- the roulette tests ----

int AiThink_TestBasic(BtlAiWork *w) {
    BtlAiPlan &plan = w->plan;
    if (plan.cls < 0 || plan.cls >= kBtlAiClasses || plan.cond < 35) return 0;
    const int col = AiThink_FindBasicColumn(plan.cls, plan.cond - 35);
    if (col < 0) return 0;
    const AiThProfile *p = BtlAi_Profile(w);
    // Without a profile the rate is 0 and the rule adds nothing to its group's running total.
    const int rate = p ? BtlAi_GetPairRate(w, plan.cls, col, &p->lo.basic[0][0], &p->hi.basic[0][0], 0) : 0;
    if (!Roulette(w, rate)) return 0;
    // Only a pass records the roll, cut to its low byte.
    plan.unkA9 = static_cast<u8>(plan.rolls[plan.condNo & 7].roll);
    return 1;
}

// Weighs the condition in the rate table that plan.next selects, adjusts the rate for the
// situation and adds it to the group's roulette. Tables 3 and 5 take no gauge argument, so byGauge
// has no effect there. Callers that choose a slot must store it in the plan first, because the
// plan is the only way it gets here.
int AiThink_TestWeighted(BtlAiWork *w, int byGauge) {
    BtlAiPlan &plan = w->plan;
    if (plan.cond < 40 || plan.next < 0 || plan.next >= kBtlAiNextTables) return 0;
    const int col = AiThink_FindWeightColumn(&plan);
    if (col < 0) return 0;
    int rate = 0;
    if (const AiThProfile *p = BtlAi_Profile(w)) {
        const AiThRates &lo = p->lo, &hi = p->hi;
        switch (plan.next) {
        case 0: rate = BtlAi_GetPairRate(w, plan.cls, col, &lo.tblA[0][0], &hi.tblA[0][0], byGauge); break;
        case 1: rate = BtlAi_GetPairRate(w, plan.cls, col, &lo.tblB[0][0], &hi.tblB[0][0], byGauge); break;
        case 2: rate = BtlAi_GetQuadRate(w, plan.cls, col, &lo.tblC[0][0], &hi.tblC[0][0], byGauge); break;
        case 3: rate = AiThink_GetSubRate(w, col, &lo.tblD[0][0], &hi.tblD[0][0]); break;
        case 4: rate = BtlAi_GetQuadRate(w, plan.cls, col, &lo.tblE[0][0], &hi.tblE[0][0], byGauge); break;
        default: rate = AiThink_GetSubRate4(w, col, &lo.tblF[0][0], &hi.tblF[0][0]); break;
        }
    }
    const int id = AiThink_CondId(plan.cond);
    const bool armourBroken = SituationBit(w, 60), targetGuarded = SituationBit(w, 61);
    // Situation bit 60 or 61 halves ids 81 and 49 once, even when both bits are set.
    if ((armourBroken || targetGuarded) && (id == 81 || id == 49)) rate = Half(rate);
    if (targetGuarded) {
        // A rate of 0 still goes through the roulette, leaving the total unchanged but keeping the
        // roll and threshold for traces.
        if (id == 51 || id == 94) rate = 0;
        if (id == 95 || id == 96) {
            // Ids 95 and 96 need a chosen slot. Leaving here skips the roulette, so nothing is
            // added to the total.
            if (plan.slot == -1) return 0;
            const u8 *skills = Table(Nb().skillTable(w->objId));
            // A missing skill table or a slot outside 0 to 2 reads as no flags, and the rate is
            // then halved like that of a skill without bit 27.
            const u32 flags =
                skills && plan.slot >= 0 && plan.slot <= 2 ? U32At(skills, kAiSkillFlags + 4 * plan.slot) : 0;
            if (!(flags & (1u << 27))) rate = Half(rate);
        }
    }
    int amount = rate;
    // Below 10000 health, misc rate 6 replaces the weight outright instead of adding to it; a misc
    // rate of 0 leaves the weight in force.
    if (id == 93 && Nb().getHp(w->objId) < kHurtHp) {
        if (const int bonus = BtlAi_MiscRate(w, 6)) amount = bonus;
    }
    return Roulette(w, amount);
}

// Collects the move slots of the wanted kind that can be used now, then lets one weighted roll
// decide for the kind as a whole. Two usable slots therefore do not double the chance; they only
// share the pass between them.
int AiThink_TestMove(BtlAiWork *w) {
    BtlAiPlan &plan = w->plan;
    const int kind = plan.cond - 92;
    if (kind < 0 || kind > 8) return 0;
    plan.slot = -1;
    const BtlAiNeighbours &nb = Nb();
    const int obj = w->objId;
    int cands[2];
    int count = 0;
    if (const u8 *moves = Table(nb.moveTable(obj))) {
        const int hp = nb.getHp(obj);
        const int stock = nb.getBlast(obj) / kGaugeStock;
        for (int s = 0; s < 2; ++s) {
            // A running cooldown rules out both slots, whatever their kind.
            if (S8At(moves, kAiMoveKind + s) != kind || plan.cooldown > 0) continue;
            const int moveId = S16At(moves, kAiMoveId + 2 * s);
            if (kind == 6 && PoweredUp(w)) continue;
            if (kind == 5 && !(nb.isMoveFlag100(obj, s) || !nb.isMoveSlotActive(obj, s))) continue;
            if (kind == 0) {
                const int target = Target(w);
                // For kind 0, move 1 needs flag 05 on the target, while any other move needs the
                // target's stun timer at 30 or less.
                if (moveId == 1 ? !nb.testFlag05(target) : nb.stunTimer(target) >= 31) continue;
            }
            if (moveId == 23 && hp < kHurtHp) continue;
            // The division counts whole stocks: a gauge of 250000 is 2, so a move that needs 3 is
            // left out.
            if (stock < S8At(moves, kAiMoveStock + s)) continue;
            cands[count++] = s;
        }
    }
    if (count == 0) return 0;
    // The weighting reads the plan, so a provisional slot goes in before the test. The final slot
    // is drawn only after a pass, and the extra random number only when there are two candidates.
    plan.slot = cands[count - 1];
    if (!AiThink_TestWeighted(w, 0)) return 0;
    plan.slot = count == 2 ? cands[Rand_Range(2)] : cands[0];
    return 1;
}

// Filters the fighter's skill slots by kind, health and ki, picks one, then puts it through the
// weighted roulette. Codes 101 to 107 ask for kind 0 to 6, id 107 accepts kind 1 or 2, and id 106
// looks for a skill that can stand against the target's current technique.
int AiThink_TestSkill(BtlAiWork *w) {
    BtlAiPlan &plan = w->plan;
    const BtlAiNeighbours &nb = Nb();
    const int obj = w->objId;
    if (nb.unkE40(obj) != 0) return 0;
    const int code = plan.cond;
    const int id = AiThink_CondId(code);
    if ((code < 101 || code > 107) && id != 106 && id != 107) return 0;
    plan.slot = -1;
    if (id == 94) {
        const BtlAi *ai = gBtlAi.get();
        // With a reach of 20, a target more than 30 away fails before any slot is looked at.
        if (ai && kTooFarShare * w->move.dist[0] < ai->distance) return 0;
    }
    const u8 *skills = Table(nb.skillTable(obj));
    if (!skills) return 0;
    const int powered = PoweredUp(w);
    const int target = Target(w);
    const int oppSlot = TargetTechniqueSlot(w);
    const u8 *oppSkills = Table(nb.skillTable(target));
    // All later reads of the target's skill table depend on this test, which covers both the slot
    // range and a missing table.
    const bool inTechnique = oppSlot >= 0 && oppSlot <= 2 && oppSkills;
    const int oppPower = inTechnique ? S16At(oppSkills, kAiSkillPower + 2 * oppSlot) : 0;
    const int oppRank = inTechnique ? S8At(oppSkills, kAiSkillRank + oppSlot) : 0;
    const bool oppState8 = inTechnique && (U32At(oppSkills, kAiSkillState + 4 * oppSlot) & 0x100);
    const int hp = nb.getHp(obj);
    const int ki = nb.getKi(obj);
    int cands[3];
    int count = 0;
    // Slot 2 counts only while powered up. Going downwards puts it first in the list, which the
    // choice below relies on.
    for (int slot = powered ? 2 : 1; slot >= 0; --slot) {
        const int kind = S8At(skills, kAiSkillKind + slot);
        bool match;
        if (id == 107) {
            match = kind == 1 || kind == 2;
        } else if (id == 106) {
            const int power = S16At(skills, kAiSkillPower + 2 * slot);
            // If the target is in no technique, or its technique lacks state bit 0x100, this skill
            // must lack that bit too. It must then beat the technique on power, or tie on power
            // with at least equal rank: 50 against 50 with rank 2 against 3 fails. When the
            // target's technique has the bit, equal power is enough and rank is ignored.
            if (!inTechnique || !oppState8) {
                const int rank = S8At(skills, kAiSkillRank + slot);
                match = !(U32At(skills, kAiSkillState + 4 * slot) & 0x100) &&
                        (!inTechnique || power > oppPower || (power == oppPower && rank >= oppRank));
            } else {
                match = power >= oppPower;
            }
        } else {
            match = kind == code - 101;
        }
        if (!match) continue;
        // When stage4Or27 holds, kind 5 needs pose bit 80 on both fighters.
        if (kind == 5 && nb.stage4Or27() && !(nb.testPoseBit80(obj, 1) && nb.testPoseBit80(target, 1))) continue;
        const u32 flags = U32At(skills, kAiSkillFlags + 4 * slot);
        // Flag bit 13 and a field value of 640 set the same limit: the slot is open at 10000
        // health and closed at 10001.
        if (flags & (1u << 13)) {
            if (hp > kHurtHp) continue;
        } else if (S16At(skills, kAiSkill640 + 2 * slot) == 640 && hp >= kHurtHp + 1) {
            continue;
        }
        if (ki < static_cast<s32>(U32At(skills, kAiSkillCost + 4 * slot))) continue;
        cands[count++] = slot;
    }
    if (count == 0) return 0;
    int chosen = -1;
    if (count == 1) {
        chosen = cands[0];
    } else {
        // Slot 2 is favoured. It wins half the time outright and still takes part in the even draw
        // otherwise, so it comes up in 75 percent of cases with two candidates and about 67 with
        // three.
        if (cands[0] == 2 && Roll100() < 50) chosen = 2;
        if (chosen < 0) chosen = cands[Rand_Range(static_cast<u32>(count))];
    }
    plan.slot = chosen;
    // The slot is already in the plan because ids 95 and 96 fail without one. The powered-up state
    // is passed as byGauge, and a failed roll clears the slot again.
    if (AiThink_TestWeighted(w, powered)) return 1;
    plan.slot = -1;
    return 0;
}

int AiThink_RollActRate(BtlAiWork *w, int code) {
    const int r = Roll100();
    const int col = ActColumn(code);
    if (col < 0) return 0;
    return r < BtlAi_ActRate(w, col) ? 1 : 0;
}

int BtlAiCond_GuardRoll(BtlAiWork *w) {
    const int cls = StateClassOf(Target(w));
    const int r = Roll100();
    // A target in a guard class leaves a 75 percent chance, as rolls 0 to 24 fail, provided
    // situation bit 24 is clear.
    if (!IsGuardClass(cls) || SituationBit(w, 24) || r < 25) return 0;
    // A pass takes back bit 0x10000, which BtlAiCond_React notes just before it calls this.
    w->status.react &= ~0x10000;
    return 1;
}

// ---- basic handlers ----

int BtlAiCond_False(BtlAiWork *, int) { return 0; }
int BtlAiCond_True(BtlAiWork *, int) { return 1; }
int BtlAiCond_Percent(BtlAiWork *w, int arg) {
    const int r = Roll100();
    Keep(w, r, arg);
    // Rolls run from 0 to 99, so an argument of 0 never passes and 100 always does.
    return r < arg;
}
int BtlAiCond_Idle(BtlAiWork *w, int) { return w->seq.depth == 0; }
int BtlAiCond_LevelAtLeast(BtlAiWork *w, int arg) { return w->level >= arg; }
int BtlAiCond_LevelBelow(BtlAiWork *w, int arg) { return w->level < arg; }
int BtlAiCond_Status4(BtlAiWork *w, int arg) { return arg == SituationBit(w, 4); }
int BtlAiCond_GaugeAPercent(BtlAiWork *w, int arg) {
    // One unit of 100000 counts as 100 percent, so a ki of 250000 reads as 250 and arguments above
    // 100 make sense.
    const f32 percent = f32::fromInt(Nb().getKi(w->objId)) / kKiUnit * kPercentFull;
    return percent >= f32::fromInt(arg);
}
int BtlAiCond_GaugeBStock(BtlAiWork *w, int arg) { return Nb().getBlast(w->objId) / kGaugeStock >= arg; }
int BtlAiCond_Flag6(BtlAiWork *w, int arg) { return arg == PoweredUp(w); }
int BtlAiCond_Status6(BtlAiWork *w, int arg) { return arg == SituationBit(w, 6); }
int BtlAiCond_Unk11(BtlAiWork *w, int arg) {
    const int grounded = Nb().stage4Or27() && !Nb().testPoseBit80(w->objId, 1) ? 1 : 0;
    return (arg & 0xFF) == grounded;
}
int BtlAiCond_Unk12(BtlAiWork *w, int arg) { return arg == Nb().testOppSkillFlags(w->objId); }
// Reads the slot left in the plan by a move or skill test, so the answer depends on which of those
// ran before it. Only a skill test can choose slot 2.
int BtlAiCond_Plan8Is2(BtlAiWork *w, int arg) { return arg == (w->plan.slot == 2 ? 1 : 0); }
int BtlAiCond_WorkBit0(BtlAiWork *w, int arg) { return arg == (w->kit & 1); }
int BtlAiCond_WorkBit1(BtlAiWork *w, int arg) { return arg == ((w->kit >> 1) & 1); }
int BtlAiCond_WorkBit2(BtlAiWork *w, int arg) { return arg == ((w->kit >> 2) & 1); }
// Used for its effect: it always passes, and conditions evaluated after it see the new plan.sub.
int BtlAiCond_SetPlan54(BtlAiWork *w, int arg) {
    w->plan.sub = arg;
    return 1;
}
int BtlAiCond_SeqFlag2(BtlAiWork *w, int arg) {
    const int depth = w->seq.depth;
    // With nothing on the stack the condition fails for either argument, so an argument of 0 does
    // not stand for an idle fighter.
    if (depth <= 0 || depth > kBtlAiSeqDepth) return 0;
    const int id = static_cast<int>(w->seq.stack[depth - 1].id);
    return arg == ((AiThink_SeqFlags(id) >> 2) & 1);
}
int BtlAiCond_LevelBelowDummy(BtlAiWork *w, int arg) { return arg == (w->level < -1 ? 1 : 0); }

// Tests one of four reactions, with chances that grow with the level band. Band 2 gives 60 for
// arguments 0 and 1, 30 for argument 2, and 8, 5 or 3 for argument 3. An argument outside 0 to 3
// fails after the roll has been drawn.
int BtlAiCond_React(BtlAiWork *w, int arg) {
    const int r = Roll100();
    const int state = Nb().stateNo(Target(w));
    if (arg < 0 || arg > 3) return 0;
    switch (arg) {
    case 0:
        Note(w, 0x10000);
        // This path ignores the roll above and draws a second number inside BtlAiCond_GuardRoll.
        if (Nb().promptButtons(w->objId) & 4) return BtlAiCond_GuardRoll(w);
        return r < Band(w, kGuardChance);
    case 1: return r < Band(w, kGuardChance);
    case 2: Note(w, 0x80000); return r < Band(w, kEvadeChance);
    default:
        Note(w, 0x100000);
        // Argument 3 goes by the target's combo step, from state 55 or 60 onwards. Any state
        // outside the three pairs notes 0x10 and fails.
        if (state == 55 || state == 60) return r < Band(w, kBlastChanceA);
        if (state == 56 || state == 61) return r < Band(w, kBlastChanceB);
        if (state == 57 || state == 62) return r < Band(w, kBlastChanceC);
        Note(w, 0x10);
        return 0;
    }
}

int BtlAiCond_SeqReady(BtlAiWork *, int arg) { return arg == (Nb().seqState() == 2 ? 1 : 0); }
int BtlAiCond_Stage4Or27(BtlAiWork *, int arg) { return arg == (Nb().stage4Or27() ? 1 : 0); }
int BtlAiCond_React40000(BtlAiWork *w, int) {
    const int chance = Band(w, kCounterChance);
    const int r = Roll100();
    // Once react holds this bit the condition fails, though the roll has already been spent.
    if (w->status.react & 0x40000) return 0;
    Note(w, 0x40000);
    return r < chance;
}
int BtlAiCond_Unk24(BtlAiWork *w, int arg) { return arg == Nb().hasBlastLimit(w->objId); }
int BtlAiCond_Rate0(BtlAiWork *w, int) {
    // The roll comes first and its result is saved, so the note that follows is made on a failure
    // as well.
    const int pass = ParamRoll(w, 8);
    if (w->status.react & 0x2) Note(w, 0x20);
    return pass;
}
int BtlAiCond_Rate5(BtlAiWork *w, int) {
    const int r = Roll100();
    // The rate alone is not enough: one of the two parameter flags must also be set.
    if (r >= BtlAi_ParamRate(w, 13)) return 0;
    return (Nb().paramFlags(w->objId) & 0x2) || (Nb().paramUnk14(w->objId) & 0x20) ? 1 : 0;
}
// Only argument 1 can pass; an argument of 0 does not test for the opposite.
int BtlAiCond_Unk27(BtlAiWork *w, int arg) { return arg == 1 && Nb().findIncomingBlast(w->objId, 1) == 2; }
int BtlAiCond_Rate6(BtlAiWork *w, int) {
    const int r = Roll100();
    const int pass = r < BtlAi_ParamRate(w, 14);
    Note(w, 0x80);
    return pass;
}
int BtlAiCond_Rate1(BtlAiWork *w, int) {
    const int pass = ParamRoll(w, 9);
    if (Nb().oppSkillKind(w->objId) == -1) Note(w, 0x40);
    return pass;
}
int BtlAiCond_Rate4(BtlAiWork *w, int) {
    const int r = Roll100();
    const int pass = r < BtlAi_ParamRate(w, 12);
    Note(w, 0x100);
    return pass;
}
int BtlAiCond_TypeRateByOppAction(BtlAiWork *w, int) {
    const int r = Roll100();
    const int state = Nb().stateNo(Target(w));
    // States 55 to 58 and 60 to 63 map to misc rates 0 to 3. States 59 and 64 give 4 and fail
    // before the roll and threshold are kept.
    const int k = state < 60 ? state - 55 : state - 60;
    if (k < 0 || k > 3) return 0;
    const int rate = BtlAi_MiscRate(w, k);
    Keep(w, r, rate);
    return r < rate;
}
int BtlAiCond_Rate2(BtlAiWork *w, int) {
    const int pass = ParamRoll(w, 10);
    w->status.react |= 0x400;
    return pass;
}
// Arguments 0 and 1 each start their own timer of 90 whether or not the test passes, and argument
// 1 also adds 20 to the rate. A nonzero unk1290 passes whatever the roll.
int BtlAiCond_Rate8(BtlAiWork *w, int arg) {
    const int r = Roll100();
    int rate = BtlAi_ParamRate(w, 16);
    if (arg == 1) {
        w->status.timer1C = 90;
        rate += 20;
    } else if (arg == 0) {
        w->status.timer18 = 90;
    }
    Keep(w, r, rate);
    return Nb().unk1290(w->objId) != 0 || r < rate;
}
int BtlAiCond_TenPercent(BtlAiWork *w, int) {
    const int r = Roll100();
    w->status.timer20 = 90;
    return r < 10 && !PoweredUp(w);
}

// ---- roulette handlers ----

int AiThCond_Basic(BtlAiWork *w, int) { return AiThink_TestBasic(w); }
int AiThCond_BasicNoFlag6(BtlAiWork *w, int) {
    // Leaving before the roulette adds nothing to the group's total, so later rules in the group
    // keep their own share of the roll.
    if (PoweredUp(w) || Nb().testFlag98(w->objId)) return 0;
    return AiThink_TestBasic(w);
}
int AiThCond_WeightedIfBit0(BtlAiWork *w, int) {
    if (!(Nb().paramUnk14(w->objId) & 1)) return 0;
    return AiThink_TestWeighted(w, 0);
}
int AiThCond_Weighted(BtlAiWork *w, int) { return AiThink_TestWeighted(w, 0); }

// Checks the positions of the two fighters before the weighted roulette, so a target in the wrong
// place costs the group none of its roll. Ids 54, 83 and 84 need the target no lower than the
// fighter's y less its height; id 55 needs it close, level and not facing away from the test in
// BtlAiSense_IsBehindOpponent.
int AiThCond_WeightedByHeight(BtlAiWork *w, int) {
    const BtlAiNeighbours &nb = Nb();
    const int obj = w->objId, target = Target(w);
    const int id = AiThink_CondId(w->plan.cond);
    Vec4 own, opp;
    nb.getPos(obj, &own);
    nb.getPos(target, &opp);
    const f32 height = nb.getHeight(obj);
    if (id == 54 || id == 83 || id == 84) {
        // With the fighter at y 10 and a height of 4, a target at 6 or above passes.
        if (!(opp.y >= own.y - height)) return 0;
        // Id 84 accepts situation bit 5 alone, while ids 54 and 83 accept bit 4 or bit 5.
        if (id == 84 ? !SituationBit(w, 5) : !(SituationBit(w, 4) || SituationBit(w, 5))) return 0;
        return AiThink_TestWeighted(w, 0);
    }
    if (id != 55) return 0;
    if (!nb.isAnimFlag2800(target)) return 0;
    const BtlAi *ai = gBtlAi.get();
    const f32 distance = ai ? ai->distance : kZero;
    // The fighter's own radius is added on top of the radius sum, so a small gap between the two
    // still counts as close.
    const f32 reach = (ai ? ai->radiusSum : kZero) + nb.getRadius(obj);
    if (!(distance <= reach)) return 0;
    f32 dy = opp.y - own.y;
    if (dy < kZero) dy = -dy;
    if (!(dy <= height)) return 0;
    if (BtlAiSense_IsBehindOpponent(w)) return 0;
    return AiThink_TestWeighted(w, 0);
}

int AiThCond_ActRateByFlags(BtlAiWork *w, int) {
    const int r = Roll100();
    const int col = ActColumn(w->plan.cond);
    if (col < 0) return 0;
    const int rate = BtlAi_ActRate(w, col);
    Keep(w, r, rate);
    // The only rate test that passes at roll = rate.
    if (rate < r) return 0;
    const int id = AiThink_CondId(w->plan.cond);
    // This also guards the table index below, and it is where id 76 fails.
    if (id < 56 || id > 75) return 0;
    const u64 word = Nb().stateWord(w->objId);
    if (!((word >> kActStateBit[id - 56]) & 1)) return 0;
    // Two ids need a class as well as their state bit: the target in class 3 for id 62, the
    // fighter itself in class 16 for id 71.
    if (id == 62) return StateClassOf(Target(w)) == 3;
    if (id == 71) return StateClassOf(w->objId) == 16;
    return 1;
}

int AiThCond_MiscRate0Or3(BtlAiWork *w, int arg) {
    const int r = Roll100();
    // Arguments other than 0 and 1 get a chance of 0 and cannot pass.
    const int chance = arg == 1 ? BtlAi_MiscRate(w, 19) : arg == 0 ? BtlAi_MiscRate(w, 16) : 0;
    // Returning here leaves the previously kept roll and threshold in place.
    if (Nb().stage4Or27() && !Nb().testPoseBit80(Target(w), 1)) return 0;
    Keep(w, r, chance);
    return r < chance;
}
int AiThCond_MiscRate1(BtlAiWork *w, int) { return MiscRoll(w, 17); }
int AiThCond_MiscRate2(BtlAiWork *w, int) { return MiscRoll(w, 18); }
int AiThCond_MiscRate4(BtlAiWork *w, int) { return MiscRoll(w, 20); }
int AiThCond_Move(BtlAiWork *w, int) { return AiThink_TestMove(w); }
int AiThCond_Skill(BtlAiWork *w, int) { return AiThink_TestSkill(w); }
int AiThCond_React4000(BtlAiWork *w, int) {
    const int pass = MiscRoll(w, 12);
    Note(w, 0x4000);
    return pass;
}
int AiThCond_React8000(BtlAiWork *w, int) {
    const int pass = MiscRoll(w, 13);
    Note(w, 0x8000);
    return pass;
}
int AiThCond_WeightedIfAbility(BtlAiWork *w, int) {
    const int id = AiThink_CondId(w->plan.cond);
    // Each of the three ids tests its own ability bit, and only while powered up; any other id
    // gets -1 and fails before the shift.
    const int bit = id == 114 ? 4 : id == 115 ? 9 : id == 117 ? 3 : -1;
    if (bit < 0 || !PoweredUp(w) || !((Nb().paramUnk18(w->objId) >> bit) & 1)) return 0;
    return AiThink_TestWeighted(w, 0);
}

// ---- the condition table ----

const AiCondFn D_002C4768[kAiCondIds] = {
    // 0..9
    BtlAiCond_False,
    BtlAiCond_True,
    BtlAiCond_Percent,
    BtlAiCond_Idle,
    BtlAiCond_LevelAtLeast,
    BtlAiCond_LevelBelow,
    BtlAiCond_Status4,
    BtlAiCond_GaugeAPercent,
    BtlAiCond_GaugeBStock,
    BtlAiCond_Flag6,
    // 10..19
    BtlAiCond_Status6,
    BtlAiCond_Unk11,
    BtlAiCond_Unk12,
    BtlAiCond_Plan8Is2,
    BtlAiCond_WorkBit0,
    BtlAiCond_WorkBit1,
    BtlAiCond_WorkBit2,
    BtlAiCond_SetPlan54,
    BtlAiCond_SeqFlag2,
    BtlAiCond_LevelBelowDummy,
    // 20..29
    BtlAiCond_React,
    BtlAiCond_SeqReady,
    BtlAiCond_Stage4Or27,
    BtlAiCond_React40000,
    BtlAiCond_Unk24,
    BtlAiCond_Rate0,
    BtlAiCond_Rate5,
    BtlAiCond_Unk27,
    BtlAiCond_Rate6,
    BtlAiCond_Rate1,
    // 30..39
    BtlAiCond_Rate4,
    BtlAiCond_TypeRateByOppAction,
    BtlAiCond_Rate2,
    BtlAiCond_Rate8,
    BtlAiCond_TenPercent,
    AiThCond_Basic,
    AiThCond_Basic,
    AiThCond_Basic,
    AiThCond_BasicNoFlag6,
    AiThCond_Basic,
    // 40..49
    AiThCond_WeightedIfBit0,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    // 50..59
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_WeightedByHeight,
    AiThCond_WeightedByHeight,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    // 60..69
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    // 70..79
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_ActRateByFlags,
    AiThCond_MiscRate0Or3,
    AiThCond_MiscRate1,
    AiThCond_MiscRate2,
    // 80..89
    AiThCond_MiscRate4,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_WeightedByHeight,
    AiThCond_WeightedByHeight,
    AiThCond_Move,
    AiThCond_Move,
    AiThCond_Move,
    AiThCond_Move,
    AiThCond_Move,
    // 90..99
    AiThCond_Move,
    AiThCond_Move,
    AiThCond_Move,
    AiThCond_Move,
    AiThCond_Skill,
    AiThCond_Skill,
    AiThCond_Skill,
    AiThCond_Skill,
    AiThCond_Skill,
    AiThCond_Skill,
    // 100..109
    AiThCond_Skill,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Skill,
    AiThCond_Skill,
    AiThCond_React4000,
    AiThCond_React8000,
    // 110..117
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_Weighted,
    AiThCond_WeightedIfAbility,
    AiThCond_WeightedIfAbility,
    AiThCond_Weighted,
    AiThCond_WeightedIfAbility,
};

// Looks up the handler by id and reduces its answer to 0 or 1. The roulette, move, skill and
// act-rate handlers read their code from plan.cond and not from the argument here, so the plan
// must already hold this same code. An entry's position in the table is its id, so a handler
// inserted in the middle would shift all those after it.
int AiThink_RunCond(BtlAiWork *w, int code, int arg) {
    const int id = AiThink_CondId(code);
    // Ids come from start-up data; one past the table fails instead of calling through garbage.
    if (id < 0 || id >= kAiCondIds) return 0;
    return D_002C4768[id](w, arg) ? 1 : 0;
}
