// Rule thinking of the computer opponent: once per frame after sensing, the rule lists of the AI
// data are walked (list 7, then 4, then 0 and the list its weight-selecting rules chose). The
// first rule whose conditions all pass fires. Rules of one group share eight rolls drawn when
// the group starts, so their weighted tests form a roulette over the group's rates.
#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_nb.h"
#include "battle/ai/btl_ai_rules.h"
#include "battle/ai/btl_ai_seq.h"
#include "maths/rand.h"

namespace {

constexpr int kNoGroup = -1;
constexpr int kCondEnd = 255;     // no further condition
constexpr int kCondRepeat = 254;  // repeat the result of this position
constexpr int kActFireOnly = 0;
constexpr int kActSelectTable = 4;
constexpr int kParamBias = 127;
constexpr int kFullRange = 100;
constexpr int kLowGaugeCondId = 38;

// Class of groups 7..24; other groups have none (14).
constexpr s8 kGroupClass[18] = {0, 1, 2, 3, 4, 5, 14, 6, 14, 7, 8, 9, 10, 11, 14, 14, 12, 13};
// Lists of the weight tables 0..5.
constexpr int kNextList[kBtlAiNextTables] = {1, 2, 3, 5, 6, 7};

bool IsGatedGroup(int group) { return group == 29 || group == 36 || group == 37; }

// plan.sub of groups 29, 36, 37, 38; -1 leaves it as it is.
int GroupSub(int group) {
    switch (group) {
    case 29: return 0;
    case 36: return 1;
    case 37: return 3;
    case 38: return 2;
    default: return -1;
    }
}

// Reaction bit a firing rule of groups 36..38 notes; 0 for the others.
int GroupReactBit(int group) {
    switch (group) {
    case 36: return 0x800;
    case 37: return 0x1000;
    case 38: return 0x2000;
    default: return 0;
    }
}

// The class rate of plan.cls. Class 14 is one past the rate row: the record lays the totals
// right behind it, so it reads the first total, as the console does.
int ClassRate(const BtlAiPlan &plan) {
    const int cls = plan.cls;
    if (cls >= 0 && cls < kBtlAiClasses) return plan.rate[cls];
    return plan.total[0];
}

// plan.cls as an index into a totals row (class 14 reads on into the next row's first entry).
int TotalsClass(const BtlAiPlan &plan) { return plan.cls >= 0 && plan.cls <= kBtlAiNoClass ? plan.cls : kBtlAiNoClass; }

// The rolls' range for the list being evaluated and the rule that starts the group.
int RangeFor(BtlAiWork *w, const AiThRule &rule) {
    int range = kFullRange;
    const int set = w->seq.ruleSet;
    if (set >= 1 && set <= 3) range = AiThink_GetRollRange(w, set - 1);
    else if (set == 7) range = AiThink_GetRollRange(w, 3);
    if (AiThink_CondId(rule.cond[0]) == kLowGaugeCondId) range = AiThink_GetCond38Range(w);
    return range;
}

// Result of the conditions of one rule: fires, or fails (and the list goes on).
bool RuleFires(BtlAiWork *w, const AiThRule &rule, s32 res[8]) {
    for (int k = 0; k < 8; ++k) {
        const int code = rule.cond[k];
        if (code == kCondEnd) return k > 0;
        if (code == kCondRepeat) {
            if (!res[k]) return false;
            continue;
        }
        w->plan.condNo = k;
        w->plan.cond = code;
        res[k] = AiThink_RunCond(w, code, rule.arg[k]);
        if (!res[k]) return false;
    }
    return true;
}

void Fire(BtlAiWork *w, const AiThRule &rule, int n) {
    BtlAiPlan &plan = w->plan;
    const int group = rule.group;
    if (rule.act[0] == kActFireOnly) return;
    if (rule.act[0] == kActSelectTable) {
        const int next = rule.param[0] - kParamBias;
        plan.unkAA = static_cast<u8>(group);
        // A selector past the six weight tables would index the counters and lists out of
        // bounds; the console trusts its data here, we refuse it and keep the current table.
        if (next < 0 || next >= kBtlAiNextTables) return;
        plan.next = next;
        if (plan.cls >= 0 && plan.cls < kBtlAiClasses) {
            plan.nextCount[plan.cls][next] += 1;
            plan.clsCount[plan.cls] += 1;
        }
        return;
    }
    if (const int bit = GroupReactBit(group)) BtlAi_NoteOpponent(w, bit);
    w->seq.firedRule = n;
    w->seq.firedGroup = group;
    w->seq.firedSet = w->seq.ruleSet;
    BtlAiSeq_PushRule(w, &rule);
}

}  // namespace

int AiThink_GetGroupClass(int group) {
    if (group < 7 || group > 24) return kBtlAiNoClass;
    return kGroupClass[group - 7];
}

int AiThink_NextList(int next) {
    if (next < 0 || next >= kBtlAiNextTables) return -1;
    return kNextList[next];
}

int AiThink_LevelBand(int level) {
    if (level < 0) return -1;
    return (level > kBtlAiMaxLevel ? kBtlAiMaxLevel : level) / 6;
}

void AiThink_TickCooldown(BtlAiWork *w) {
    if (w->plan.cooldown > 0) w->plan.cooldown -= 1;
}

int AiThink_GetRollRange(BtlAiWork *w, int table) {
    const BtlAiPlan &plan = w->plan;
    if (table == 3) {
        if (plan.sub < 0 || plan.sub > 3) return kFullRange;
        const int total = plan.total[42 + plan.sub];
        return total == 0 ? kFullRange : total;
    }
    if (table < 0 || table > 2) return kFullRange;
    const int total = plan.total[table * kBtlAiClasses + TotalsClass(plan)];
    if (total == 0) return kFullRange;
    if (table == 1) {
        // Table B's strong classes get the profile's bonus once the fighter is hurt.
        const int bonus = BtlAi_MiscRate(w, 6);
        const int cls = plan.cls;
        if (bonus != 0 && (cls == 8 || cls == 9 || cls == 13) && BtlAi_Nb().getHp(w->objId) < 10001)
            return total + bonus;
    }
    return total;
}

int AiThink_GetCond38Range(BtlAiWork *w) {
    const f32 g = BtlAi_GetLowGaugeFactor(w);
    if (g == kOne) return kFullRange;
    const f32 r = f32::fromInt(ClassRate(w->plan));
    return kFullRange + (g * r - r).toInt();
}

int AiThink_RollGroupGate(BtlAiWork *w) {
    const int draw = static_cast<int>(Rand_Range(100));
    const int sub = w->plan.sub;
    if (sub == 2) return 1;
    int sum = 0;
    if (sub >= 0 && sub <= 3) {
        if (const AiThProfile *p = BtlAi_Profile(w)) {
            for (int j = 0; j < 8; ++j) sum += BtlAi_ScaleByLevel(w->level, p->lo.tblF[sub][j], p->hi.tblF[sub][j]);
        }
    }
    if (draw < sum) return 1;
    BtlAi_NoteOpponent(w, sub == 0 ? 0x200 : sub == 1 ? 0x800 : sub == 3 ? 0x1000 : 0);
    return 0;
}

void BtlAi_NoteOpponent(BtlAiWork *w, int bits) {
    const BtlAiNeighbours &nb = BtlAi_Nb();
    const int state = nb.stateNo(nb.target(w->objId));
    w->status.oppAction = state;
    w->status.oppClass = AiThink_StateClass(state);
    w->status.react |= bits;
}

int AiThink_GetBlastStep(BtlAiWork *w) {
    const int state = BtlAi_Nb().stateNo(w->objId);
    if (AiThink_StateClass(state) == 15) return 1;
    if (state >= 60 && state <= 63) return state - 59 + ((w->seq.flags >> 8) & 1);
    return 0;
}

void AiThink_EvalRules(BtlAiWork *w, int list) {
    const AiThRuleList *header = AiThink_RuleList(list);
    if (!header) return;
    BtlAiPlan &plan = w->plan;
    s32 res[8] = {};
    int lastGroup = kNoGroup;
    int skipGroup = kNoGroup;
    for (int n = 0; n < header->count; ++n) {
        const AiThRule *rule = AiThink_Rule(list, n);
        if (!rule) break;
        plan.ruleNo = static_cast<u8>(n);
        const int group = rule->group;
        if (group == skipGroup) continue;
        if (!(w->status.flags & BtlAiBit(group & 63))) continue;
        plan.cls = AiThink_GetGroupClass(group);
        if (const int sub = GroupSub(group); sub >= 0) plan.sub = sub;
        if (group != lastGroup) {
            if (IsGatedGroup(group) && !AiThink_RollGroupGate(w)) {
                skipGroup = group;
                continue;
            }
            const int range = RangeFor(w, *rule);
            for (int i = 0; i < 8; ++i) {
                res[i] = 0;
                plan.range = static_cast<u8>(range);
                plan.rolls[i].roll = static_cast<s32>(Rand_Range(static_cast<u32>(range)));
                plan.rolls[i].acc = 0;
            }
            lastGroup = group;
        }
        if (RuleFires(w, *rule, res)) {
            Fire(w, *rule, n);
            return;
        }
    }
}

void AiThink_Think(BtlAiWork *w) {
    AiThink_TickCooldown(w);
    w->seq.ruleSet = 7;
    w->plan.next = 5;
    AiThink_EvalRules(w, 7);
    if (w->seq.depth != 0 || w->level < 0) return;
    w->seq.ruleSet = 4;
    AiThink_EvalRules(w, 4);
    if (w->seq.depth != 0) return;
    w->seq.ruleSet = 0;
    AiThink_EvalRules(w, 0);
    // The selector is checked before it picks a list (see Fire).
    const int list = AiThink_NextList(w->plan.next);
    if (list < 0) return;
    w->seq.ruleSet = list;
    AiThink_EvalRules(w, list);
}
