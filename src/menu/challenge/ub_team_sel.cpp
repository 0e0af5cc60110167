// The team pick's rule: cost limit, one of each fighter family, member removal and the slot row.
#include "menu/challenge/ub_team_sel.h"

#include "menu/challenge/ub_screen.h"
#include "menu/core/chr_tbl.h"

namespace {

// Decides who may join a team and where the slot cursor goes. UbTeamSel_Use sets the state and
// rule that the other functions share; it must come before UbTeamSel_SlotLeft and
// UbTeamSel_SlotRight, which use the state unchecked. UbTeamSel_SumCost has to be current before
// UbTeamSel_FitsDp adds a candidate to the sum.
constexpr s32 kRandomCell = 161, kCustomCell = 163;

UbTeamState *sState;
UbTeamRule sRule;

// Empty slots and marker cells cost nothing.
s32 Cost(s32 chara) { return chara >= 0 && chara < kUbTeamMarkerFrom ? ChrTbl_GetCost(chara) : 0; }

s32 Count() {
    const s32 n = sState->memberCount;
    return n < 0 ? 0 : (n > kUbTeamMax ? kUbTeamMax : n);
}

}  // namespace

UbTeamRule UbTeamSel_Rule(s32 dpRule, s32 teamSize) {
    UbTeamRule r{};
    if (dpRule >= 1 && dpRule <= 3) {
        r.on = 1;
        r.level = dpRule - 1;
        // Rules 1, 2 and 3 give limits of 10, 15 and 20; other values leave the limit off.
        r.max = 5 * r.level + 10;
    }
    r.teamMax = teamSize < 1 ? 1 : (teamSize > kUbTeamMax ? kUbTeamMax : teamSize);
    return r;
}

void UbTeamSel_Use(UbTeamState *state, const UbTeamRule *rule) {
    // The state is kept by pointer and must outlive its use here, while the rule is copied.
    sState = state;
    sRule = rule ? *rule : UbTeamRule{};
}

void UbTeamSel_SumCost(s32 skipCur) {
    if (!sState || !sRule.on) return;
    s32 sum = 0;
    // Leaving out the edited member lets its replacement be weighed against the others: costs 4,
    // 3, 2 with cursor 1 sum to 6.
    for (s32 i = 0; i < Count(); i++)
        if (!(skipCur && i == sState->cur)) sum += Cost(sState->team.member[i].chara);
    sState->cost = sum;
}

s32 UbTeamSel_IsCharaFree(s32 chara) {
    if (!sState) return 1;
    for (s32 i = 0; i < kUbTeamMax; i++) {
        // The edited slot is skipped, so a member may be picked again for its own place.
        if (i == sState->cur) continue;
        const s32 other = sState->team.member[i].chara;
        if (other < 0) continue;
        if (other == chara || ChrTbl_IsRelated(other, chara)) return 0;
    }
    return 1;
}

s32 UbTeamSel_FitsDp(s32 chara) {
    if (chara == kRandomCell || chara == kCustomCell || !sRule.on || !sState) return 1;
    return sRule.max >= sState->cost + Cost(chara) ? 1 : 0;
}

void UbTeamSel_RemoveMember(s32 idx) {
    if (!sState || idx < 0 || idx >= kUbTeamMax) return;
    UbMember *m = sState->team.member;
    // Clears the slot even when it lies past the count. The count itself is left for the caller to
    // lower.
    m[idx].chara = kUbTeamNoChara;
    const s32 n = Count();
    for (s32 i = idx; i + 1 < n; i++) m[i] = m[i + 1];
    if (n > 0) m[n - 1].chara = kUbTeamNoChara;
}

void UbTeamSel_SlotLeft() {
    s32 c = sState->cur - 1;
    // With two members and room for five, left from slot 0 lands on slot 2, the first free one. A
    // full team lands on its last slot.
    if (c < 0) c = kUbTeamDone;
    if (c > sState->memberCount) c = sState->memberCount;
    if (c >= sRule.teamMax) c = sRule.teamMax - 1;
    sState->cur = c;
}

void UbTeamSel_SlotRight() {
    s32 c = sState->cur + 1;
    if (c > kUbTeamDone) c = 0;
    // With two members and room for five, right goes 0, 1, 2, done plate, then back to 0.
    if (c > sState->memberCount || c >= sRule.teamMax) c = kUbTeamDone;
    sState->cur = c;
}

s32 UbTeamSel_GridConfirm(s32 chara, s32 hasForms) {
    const UbScreenNeighbours &n = Ub_Sn();
    if (!UbTeamSel_FitsDp(chara)) {
        n.playSe(1, kUbSeRefused);
        return kUbPickRefused;
    }
    // A fighter with forms skips the family test here; UbTeamSel_FormConfirm makes it for the
    // chosen form.
    if (hasForms) {
        n.playSe(2, 41);
        return kUbPickForms;
    }
    if (!UbTeamSel_IsCharaFree(chara)) {
        n.playSe(1, kUbSeRefused);
        return kUbPickRefused;
    }
    n.playSe(1, kUbSeConfirm);
    return kUbPickCustom;
}

s32 UbTeamSel_FormConfirm(s32 chara) {
    const UbScreenNeighbours &n = Ub_Sn();
    if (!UbTeamSel_FitsDp(chara) || !UbTeamSel_IsCharaFree(chara)) {
        n.playSe(1, kUbSeRefused);
        return kUbPickRefused;
    }
    n.playSe(1, kUbSeConfirm);
    return kUbPickCustom;
}
