// Control queries by side (states, prompts, pool use) and the control operations through which
// scripts, the sequence, the facade and the tag layer drive a fighter by player index. The
// operations raise flags the fighter's next update consumes, or edit a member's gauges.
#include "battle/action/btl_act.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_stat.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "btl_capi_private.h"
#include "menu/core/progress.h"
#include "sys/pad.h"

namespace {

// Turns a percentage into a fraction in the health edits.
constexpr f32 kPercent = F32(0x3C23D70A);  // 0.01
// Gauge units in one ki bar, so 2.5 bars are 50,000 units.
constexpr f32 kKiBar = F32(0x469C4000);    // 20,000.0
// Gauge units in one blast stock.
constexpr f32 kStock = F32(0x47C35000);    // 100,000.0

// The low bound is tested first. The gauge edits pass the current value as one of the bounds,
// which turns a clamp into "raise to" or "lower to".
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The fighter of a control query, null while frozen for the queries that say so.
BtlChar *Side(int side) { return BtlChar_FindBySide(side); }
BtlChar *Awake(int side) {
    BtlChar *c = Side(side);
    return c && !BtlChar_IsFrozen(c) ? c : nullptr;
}
// Without a pad this is 0, which the prompts treat like any status other than 1. Status 1 decides
// which of the two prompt families answers: BtlCtrl_GetTechPromptPad1 or BtlCtrl_GetSwitchPrompt.
int LastStatus(BtlChar *c) {
    Pad *p = BtlChar_GetPad(c);
    return p ? p->lastStatus : 0;
}
// Accepts null and answers 0, so the results of Side, Awake and Player can be passed in unchecked.
int TestFlag(BtlChar *c, BtlFlag n) { return c && BtlChar_TestFlag(c, n) ? 1 : 0; }
int Raised(BtlChar *c, BtlFlag n) { return c && BtlChar_IsFlagRaised(c, n) ? 1 : 0; }

BtlChar *Player(int player) { return BtlChar_Get(player); }
// Like Pulse and Clear below, does nothing for a player index without a fighter, so the operations
// built on them need no check of their own.
void Held(int player, BtlFlag n) {
    if (BtlChar *c = Player(player)) BtlChar_SetHeldFlag(c, n);
}
void Pulse(int player, BtlFlag n) {
    if (BtlChar *c = Player(player)) BtlChar_SetFlag(c, n);
}
void Clear(int player, BtlFlag n) {
    if (BtlChar *c = Player(player)) BtlChar_ClearFlag(c, n);
}
// Scripted operations take over from a stun.
void Unstun(BtlChar *c) {
    // The timer has to go together with the flag: left above zero it would still make
    // BtlCtrl_CanAct answer 0.
    BtlChar_ClearFlag(c, BtlFlag::GuardCrushed);
    c->react.stunTimer = 0;
}
// The member a gauge edit names: script numbers are checked against the team.
BtlMember *MemberOf(BtlChar *c, int member) {
    // Checked against the array size as well as the team's count, so a count larger than the array
    // cannot lead outside it. A null fighter gives null, which lets callers chain this with
    // Player.
    return c && member >= 0 && member < c->memberCount && member < kBtlMembers ? &c->members[member] : nullptr;
}

}  // namespace

// ---- control queries ----

BtlObj *BtlCtrl_GetObj(int side) {
    BtlChar *c = Side(side);
    return c ? BtlChar_GetObj(c) : nullptr;
}
// Goes from the side to its fighter and from there to the opponent, whose combo is read. The
// opponent must be awake; the fighter asked about may be frozen.
int BtlCtrl_GetOppUnkD50(int side) {
    BtlChar *c = Side(side);
    BtlChar *o = c ? BtlChar_Get(BtlOpp_GetPlayer(c)) : nullptr;
    if (!o || BtlChar_IsFrozen(o) || (gBattleWork.flags & kBwStageLoad)) return 0;
    return o->combo.changed;
}
// Five flags in a row starting at SuperClass0 become a number from 0 to 4. If several are up the
// lowest wins; -1 means none, no fighter or a frozen one.
int BtlCtrl_GetFlagDEtoE2(int side) {
    BtlChar *c = Awake(side);
    if (!c) return -1;
    for (int k = 0; k < 5; ++k)
        if (BtlChar_TestFlag(c, BtlFlag_Nth(BtlFlag::SuperClass0, k))) return k;
    return -1;
}
int BtlCtrl_GetClashCount(int side) {
    BtlChar *c = Side(side);
    return c ? c->clashCountB : 0;
}
int BtlCtrl_IsFlag6Raised(int side) { return Raised(Awake(side), BtlFlag::MaxPower); }
int BtlCtrl_IsFlag9CRaised(int side) { return Raised(Awake(side), BtlFlag::F156); }
int BtlCtrl_IsFlag9ERaised(int side) { return Raised(Awake(side), BtlFlag::F158); }
// The flag counts in sequence state 3 and reads as 0 in the others.
int BtlCtrl_IsFlag5RaisedInFight(int side) { return BtlSeq_GetState() == 3 ? Raised(Awake(side), BtlFlag::LockOn) : 0; }
int BtlCtrl_TestFlag71(int side) { return TestFlag(Awake(side), BtlFlag::F113); }
int BtlCtrl_TestFlagE3(int side) { return TestFlag(Awake(side), BtlFlag::FirstClash); }
// From here the flag is read through Side and not Awake, so a frozen fighter still gives its real
// value.
int BtlCtrl_TestFlag12B(int side) { return TestFlag(Side(side), BtlFlag::ModelReloaded); }
int BtlCtrl_TestFlagE4(int side) { return TestFlag(Side(side), BtlFlag::F228); }
int BtlCtrl_TestFlagE5(int side) { return TestFlag(Side(side), BtlFlag::F229); }
int BtlCtrl_IsDead(int side) {
    BtlChar *c = Side(side);
    return c && BtlChar_IsDead(c) ? 1 : 0;
}
int BtlCtrl_IsSwitching(int side) {
    BtlChar *c = Side(side);
    return c && Capi_ActionIn(c, 243, 248) ? 1 : 0;
}
static int StatMod(int side, int k) {
    BtlChar *c = Side(side);
    return c ? BtlStat_GetMod(c, k) : 0;
}
int BtlCtrl_GetStatMod0(int side) { return StatMod(side, 0); }
int BtlCtrl_GetStatMod1(int side) { return StatMod(side, 1); }
int BtlCtrl_GetStatMod2(int side) { return StatMod(side, 2); }
int BtlCtrl_GetStatMod3(int side) { return StatMod(side, 3); }
// The pad status is written before the flag is tested, so it can be filled in although the result
// is 0. Status 1 leaves it untouched and is handled by BtlCtrl_TestFlagE6Pad1, so at most one of
// the two answers 1.
int BtlCtrl_TestFlagE6Pad(int side, s32 *padStatus) {
    BtlChar *c = Side(side);
    if (!c || LastStatus(c) == 1) return 0;
    if (padStatus) *padStatus = LastStatus(c);
    return TestFlag(c, BtlFlag::F230);
}
int BtlCtrl_TestFlagE6Pad1(int side) {
    BtlChar *c = Side(side);
    return c && LastStatus(c) == 1 ? TestFlag(c, BtlFlag::F230) : 0;
}
// Looks at fighter 0 in battle mode 5 and nowhere else. A word of 70 names bit 70 & 63 = 6, and -1
// names bit 63.
int BtlCtrl_TestProgressFrameBit() {
    s32 word = 0;
    BtlChar *c = BtlChar_Get(0);
    if (Battle_GetMode() != 5 || !c || !Progress_GetBitNumber(&word)) return 0;
    // The word is signed: its low six bits name the bit, so a negative word never shifts by less
    // than zero.
    return static_cast<int>((c->bits.frame >> (static_cast<u32>(word) & 63)) & 1);
}
// Slots 0 and 1 are skills and 2 to 4 techniques, each with its own test; another slot number is
// answered with 0.
int BtlCtrl_CanUseTechnique(int player, int slot) {
    BtlChar *c = Player(player);
    if (!c) return 0;
    if (slot >= 2 && slot <= 4) return BtlAct_CanUseTechnique(c, slot) ? 1 : 0;
    if (slot == 0 || slot == 1) return BtlAct_CanUseSkill(c, slot) ? 1 : 0;
    return 0;
}
int BtlCtrl_GetWork5A8Count() {
    BattleMemberPool *pool = Battle_GetWork5A8();
    if (Battle_GetMode() != 3 || !pool) return 0;
    BtlChar *c = BtlChar_Get(1);
    // The pool's current entry counts as used once fighter 1's whole team is down. With cur 2 of 5
    // the result is 2 while a member lives and 3 afterwards; the return below caps it at the
    // pool's size.
    const int used = c && BtlMember_CountAlive(c) == 0 ? pool->cur + 1 : pool->cur;
    return used < pool->count ? used : pool->count;
}
void BtlCtrl_SetCpuLevel(int player, int level) {
    BtlChar *c = Player(player);
    if (!c) return;
    // Only the team's real members, whatever the member count word says.
    const int n = Clamp(c->memberCount, 0, kBtlMembers);
    // Reserve members are set too, so the level still holds after a change of member.
    for (int i = 0; i < n; ++i) c->members[i].cpuLevel = level;
}
int BtlCtrl_TestMemberUnk70(int player) {
    BtlChar *c = Player(player);
    return c && BtlChar_TestMemberUnk70(c) ? 1 : 0;
}

// Answers for pad status 1. A held technique slot takes precedence over the switch prompt. The
// output pointers may be null and are written on success only, so on 0 the caller's values are
// unchanged.
int BtlCtrl_GetTechPromptPad1(int side, s32 *row, s32 *kind, s32 *idx) {
    BtlChar *c = Side(side);
    if (!c || c->injectOn || LastStatus(c) != 1) return 0;
    // Six flags in a row, starting at MashPrompt, each suppress this prompt.
    for (int k = 0; k <= 5; ++k)
        if (BtlChar_TestFlag(c, BtlFlag_Nth(BtlFlag::MashPrompt, k))) return 0;
    if (BtlChar_TestFlag(c, BtlFlag::F238)) return 0;
    int n = c->dirHeld, byte;
    // A held slot that cannot be used, or is still delayed, ends the query; it does not fall back
    // to the switch prompt.
    if (n >= 2) {
        if (!BtlAct_CanUseTechnique(c, n) || c->techDelay > 0) return 0;
        byte = 0;
    } else {
        n = c->switchPrompt;
        if (n < 2 || BtlChar_TestFlag(c, BtlFlag::F157) || BtlChar_TestFlag(c, BtlFlag::StoryTechAllowed)) return 0;
        // The prompt row holds separate kinds: byte 0 for a held slot and byte 1 for the switch
        // prompt.
        byte = 1;
    }
    const u8 *r = BtlSuper_GetPromptRow(c, n);
    if (!r) return 0;
    // A row byte outside 1 to 3 is reported as kind 0, and the prompt still counts as present.
    const int k = r[byte] >= 1 && r[byte] <= 3 ? r[byte] : 0;
    if (row) *row = BtlSuper_GetPromptRowIndex(c, n);
    if (kind) *kind = k;
    if (idx) *idx = n;
    return 1;
}

// Counterpart of the switch half of BtlCtrl_GetTechPromptPad1 for the other pad statuses. A held
// direction above 1 gives way to that technique and hides this prompt. The buttons array needs
// room for two entries.
int BtlCtrl_GetSwitchPrompt(int side, s32 *buttons, s32 *count, s32 *kind, s32 *padStatus, s32 *idx) {
    BtlChar *c = Side(side);
    if (!c || c->injectOn || LastStatus(c) == 1 || c->dirHeld > 1) return 0;
    const int n = c->switchPrompt;
    if (n < 2 || BtlChar_TestFlag(c, BtlFlag::F157) || BtlChar_TestFlag(c, BtlFlag::StoryTechAllowed)) return 0;
    int k = 0, cnt = 0, icon[2] = {-1, -1};
    // Either flag reduces the prompt to a single button. If both are up, SwitchWhileReleased
    // decides and the kind is 2.
    if (BtlChar_TestFlag(c, BtlFlag::SwitchWhileReleased) || BtlChar_TestFlag(c, BtlFlag::SwitchOnPress)) {
        k = BtlChar_TestFlag(c, BtlFlag::SwitchWhileReleased) ? 2 : 1;
        cnt = 1;
        icon[0] = BtlCharApi_GetButtonIcon(c, 2);
    } else {
        const u8 *r = BtlSuper_GetPromptRow(c, n);
        if (!r) return 0;
        const int d = r[2];
        // Byte 2 of the row picks the first button: a value of 1 asks for the icons of 5 and 3.
        // Above 3 no icon is looked up, and the prompt is returned with a count of 0.
        if (d <= 3) {
            cnt = 2;
            icon[0] = BtlCharApi_GetButtonIcon(c, 4 + d);
            icon[1] = BtlCharApi_GetButtonIcon(c, 3);
        }
    }
    // A missing icon cancels the whole prompt before anything is written, so the caller is not
    // left with half a button pair.
    if (cnt >= 1 && icon[0] < 0) return 0;
    if (cnt == 2 && icon[1] < 0) return 0;
    if (count) *count = cnt;
    if (kind) *kind = k;
    if (padStatus) *padStatus = LastStatus(c);
    if (idx) *idx = n;
    if (buttons)
        for (int i = 0; i < cnt; ++i) buttons[i] = icon[i];
    return 1;
}

// The outputs are optional and stay untouched when the result is 0.
int BtlCtrl_GetChangePrompt(int side, s32 *button, s32 *kind, s32 *padStatus) {
    BtlChar *c = Side(side);
    if (!c || c->injectOn) return 0;
    struct Row {
        BtlFlag flag;
        int bit, kind;
    };
    // Flag to test, button whose icon is shown, and kind reported. The order matters, as the loop
    // below does not stop at the first match.
    static constexpr Row kRows[] = {{BtlFlag::NoDrainGain, 30, 1}, {BtlFlag::MashPrompt, 0, 1}, {BtlFlag::F232, 2, 1},
                                    {BtlFlag::F233, 27, 2},        {BtlFlag::F234, 28, 2},      {BtlFlag::F235, 29, 2},
                                    {BtlFlag::F236, 30, 2}};
    // The last row whose flag is up wins: with NoDrainGain and F234 both up the result is button
    // 28 and kind 2, not 30 and 1.
    int bit = -1, k = 0;
    for (const Row &r : kRows)
        if (BtlChar_TestFlag(c, r.flag)) bit = r.bit, k = r.kind;
    if (bit < 0) return 0;
    const int icon = BtlCharApi_GetButtonIcon(c, bit);
    if (icon < 0) return 0;
    if (button) *button = icon;
    if (kind) *kind = k;
    if (padStatus) *padStatus = LastStatus(c);
    return 1;
}

// ---- control operations ----

void BtlCtrl_StartEntrance(int player) { Pulse(player, BtlFlag::EntranceStart); }
void BtlCtrl_EndEntrance(int player) { Pulse(player, BtlFlag::EntranceEnd); }
void BtlCtrl_StartWinPose(int player) { Pulse(player, BtlFlag::WinPose); }
void BtlCtrl_StartLosePose(int player) { Pulse(player, BtlFlag::LosePose); }
int BtlCtrl_IsPoseReached(int player) {
    // An installed hook replaces the whole query, including the check for a missing fighter. The
    // other hooked functions here follow the same pattern.
    if (BtlCapi_Hooks().ctrlIsPoseReached) return BtlCapi_Hooks().ctrlIsPoseReached(player);
    BtlChar *c = Player(player);
    if (!c) return 0;
    const int a = c->anim.cur;
    // Animations 385 and 387 count as soon as they are current, 388 only once it has ended.
    return a == 385 || a == 387 || (a == 388 && BtlChar_TestFlag(c, BtlFlag::AnimEnded)) ? 1 : 0;
}
// The motion's values are stored before the flag is raised, so whoever sees ScriptMotion finds
// them complete. A second call before the update replaces the first.
void BtlCtrl_PlayMotion(int player, int motion, int loop, int blend) {
    BtlChar *c = Player(player);
    if (!c) return;
    c->motion = motion;
    c->motionBlend = f32::fromInt(blend);
    c->motionLoop = loop;
    BtlChar_SetHeldFlag(c, BtlFlag::ScriptMotion);
}
// A motion set with loop 1 counts as playing even when AnimEnded is up; for other loop values that
// flag ends it.
int BtlCtrl_IsMotionPlaying(int player) {
    BtlChar *c = Player(player);
    return c && (c->motionLoop == 1 || !BtlChar_TestFlag(c, BtlFlag::AnimEnded)) ? 1 : 0;
}
// The start flag is lowered as well as the stop raised, so a start that was not consumed yet
// cannot bring the motion back.
void BtlCtrl_StopMotion(int player) {
    Clear(player, BtlFlag::ScriptMotion);
    Pulse(player, BtlFlag::ScriptMotionStop);
}
// Stores the target and raises the flag; the pose itself is not changed here. BtlCtrl_GetPos reads
// the pose, so it may still return the old position straight after this call. BtlCtrl_SetRot works
// the same way.
void BtlCtrl_SetPos(int player, const Vec4 *pos) {
    if (BtlChar *c = Player(player)) {
        c->warpPos = *pos;
        BtlChar_SetHeldFlag(c, BtlFlag::WarpPos);
    }
}
void BtlCtrl_SetRot(int player, const Vec4 *rot) {
    if (BtlChar *c = Player(player)) {
        c->warpRot = *rot;
        BtlChar_SetHeldFlag(c, BtlFlag::WarpRot);
    }
}
// Leaves the output as it was when there is no fighter, so the caller should initialise it. The
// same goes for BtlCtrl_GetRot.
void BtlCtrl_GetPos(int player, Vec4 *out) {
    if (BtlChar *c = Player(player)) *out = c->pose.pos;
}
void BtlCtrl_GetRot(int player, Vec4 *out) {
    if (BtlChar *c = Player(player)) *out = c->pose.rot;
}
int BtlCtrl_GetActiveMember(int player) {
    if (BtlCapi_Hooks().ctrlGetActiveMember) return BtlCapi_Hooks().ctrlGetActiveMember(player);
    BtlChar *c = Player(player);
    // A missing fighter gives 0, which cannot be told apart from the first member being active.
    return c ? c->active : 0;
}
int BtlCtrl_IsAction4(int player) {
    BtlChar *c = Player(player);
    return c && c->act.current == 4 ? 1 : 0;
}
// F254 and F255 form a pair: this call and BtlCtrl_SetAuraOff raise one and lower the other, so
// neither leaves both up.
void BtlCtrl_SetAuraOn(int player) {
    Held(player, BtlFlag::F254);
    Clear(player, BtlFlag::F255);
}
void BtlCtrl_SetAuraOff(int player) {
    Clear(player, BtlFlag::F254);
    Held(player, BtlFlag::F255);
}
void BtlCtrl_SetChargeFx(int player, int on) {
    on ? Held(player, BtlFlag::ChargeFx) : Clear(player, BtlFlag::ChargeFx);
}
void BtlCtrl_BurstChargeFx(int player) { Held(player, BtlFlag::ChargeFxBurst); }
void BtlCtrl_SetHidden(int player) { Held(player, BtlFlag::ScriptHidden); }
void BtlCtrl_ClearHidden(int player) { Clear(player, BtlFlag::ScriptHidden); }
void BtlCtrl_ReloadMemberBonus(int player, int member) {
    // The member number is an offset from the first flag of a row, so one outside the team would
    // raise an unrelated flag. BtlCtrl_ReloadMemberAbilities needs the check for the same reason.
    if (member >= 0 && member < kBtlMembers) Held(player, BtlFlag_Nth(BtlFlag::RefreshBonus0, member));
}
void BtlCtrl_ReloadMemberAbilities(int player, int member) {
    if (member >= 0 && member < kBtlMembers) Held(player, BtlFlag_Nth(BtlFlag::RefreshAbility0, member));
}
void BtlCtrl_SetFlag10D(int player) { Held(player, BtlFlag::F269); }
void BtlCtrl_ClearFlag10D(int player) { Clear(player, BtlFlag::F269); }

// ---- gauge edits ----

void BtlCtrl_AddHp(int player, int member, f32 percent) {
    BtlChar *c = Player(player);
    BtlMember *m = MemberOf(c, member);
    if (!m) return;
    // Healing is measured against BtlMember_HealingMaximum, damage against the plain maximum, so
    // +10 and -10 need not cancel out.
    const int base = percent > kZero ? BtlMember_HealingMaximum(c, member) : m->gauge.healthMax;
    const int amount = (percent * f32::fromInt(base) * kPercent).toInt();
    // The active member goes through the regular damage and healing calls. An amount of 0 calls
    // neither.
    if (member == c->active) {
        if (amount < 0) BtlMember_Damage(c, -amount, 1067);
        if (amount > 0) BtlMember_AddHealth(c, amount);
        return;
    }
    // A reserve member is edited directly and has to be kept within 0 and its maximum here.
    m->gauge.health = Clamp(m->gauge.health + amount, 0, m->gauge.healthMax);
}
// A small positive percentage must not come out as death: 0.001 percent of 30,000 is 0.3, which
// would convert to 0 and is made 1 instead. Zero percent does give 0.
static int HpTarget(const BtlMember *m, f32 percent) {
    const int a = (percent * f32::fromInt(m->gauge.healthMax) * kPercent).toInt();
    return a < 2 && percent > kZero ? 1 : a;
}
// The current health is the lower bound, so this can raise but not reduce it: a target of 5,000
// leaves 8,000 as it is. Unlike BtlCtrl_AddHp it writes the gauge directly for the active member
// too.
void BtlCtrl_RaiseHp(int player, int member, f32 percent) {
    BtlMember *m = MemberOf(Player(player), member);
    if (m) m->gauge.health = Clamp(HpTarget(m, percent), m->gauge.health, m->gauge.healthMax);
}
// The mirror image, with the current health as the upper bound. A positive percentage leaves a
// living member at 1 or more; zero percent takes it to 0.
void BtlCtrl_LowerHp(int player, int member, f32 percent) {
    BtlMember *m = MemberOf(Player(player), member);
    if (m) m->gauge.health = Clamp(HpTarget(m, percent), 0, m->gauge.health);
}

// Ki and blast share one shape: the active member through its gauge operations, others direct.
struct GaugeOps {
    // Pointers to members let the three gauge functions below work on either gauge without knowing
    // which one it is.
    s32 BtlMemberGauge::*value;
    s32 BtlMemberGauge::*max;
    // Gauge units per bar or stock, applied to the caller's number.
    f32 unit;
    void (*add)(BtlChar *, int);
    void (*sub)(BtlChar *, int);
};
// These two give the ki calls the plain two-argument form that GaugeOps stores.
static void AddKiOp(BtlChar *c, int x) { BtlMember_AddKi(c, x); }
static void SubKiOp(BtlChar *c, int x) { BtlMember_DrainKi(c, x); }
static constexpr GaugeOps kKi = {&BtlMemberGauge::ki, &BtlMemberGauge::kiMax, kKiBar, AddKiOp, SubKiOp};
static constexpr GaugeOps kBlast = {&BtlMemberGauge::blast, &BtlMemberGauge::blastMax, kStock, BtlMember_AddBlast,
                                    BtlMember_SubBlast};

static void AddGauge(const GaugeOps &op, int player, int member, f32 units) {
    BtlChar *c = Player(player);
    BtlMember *m = MemberOf(c, member);
    if (!m) return;
    const int amount = (units * op.unit).toInt();
    if (member == c->active) {
        // The sub operation takes a positive amount, hence the sign change. Zero goes to add.
        amount < 0 ? op.sub(c, -amount) : op.add(c, amount);
        return;
    }
    BtlMemberGauge &g = m->gauge;
    g.*op.value = Clamp(g.*op.value + amount, 0, g.*op.max);
}
// Sets a minimum: raising to 1 bar lifts 5,000 to 20,000 but leaves 35,000 alone. The gauge's
// maximum caps it. The active member is written directly as well, without its gauge operations.
static void RaiseGauge(const GaugeOps &op, int player, int member, f32 units) {
    BtlMember *m = MemberOf(Player(player), member);
    if (!m) return;
    BtlMemberGauge &g = m->gauge;
    g.*op.value = Clamp((units * op.unit).toInt(), g.*op.value, g.*op.max);
}
// Sets a ceiling: lowering to 1 bar brings 35,000 down to 20,000 but leaves 5,000 alone. Negative
// units end at 0.
static void LowerGauge(const GaugeOps &op, int player, int member, f32 units) {
    BtlMember *m = MemberOf(Player(player), member);
    if (!m) return;
    BtlMemberGauge &g = m->gauge;
    g.*op.value = Clamp((units * op.unit).toInt(), 0, g.*op.value);
}
void BtlCtrl_AddKi(int player, int member, f32 bars) { AddGauge(kKi, player, member, bars); }
void BtlCtrl_RaiseKi(int player, int member, f32 bars) { RaiseGauge(kKi, player, member, bars); }
void BtlCtrl_LowerKi(int player, int member, f32 bars) { LowerGauge(kKi, player, member, bars); }
void BtlCtrl_AddBlast(int player, int member, f32 stocks) { AddGauge(kBlast, player, member, stocks); }
void BtlCtrl_RaiseBlast(int player, int member, f32 stocks) { RaiseGauge(kBlast, player, member, stocks); }
void BtlCtrl_LowerBlast(int player, int member, f32 stocks) { LowerGauge(kBlast, player, member, stocks); }

void BtlCtrl_SetMaxPower(int player, int on) {
    BtlChar *c = Player(player);
    if (!c) return;
    // Switching off lowers the flag and nothing else; the ki and power given earlier remain.
    if (!on) {
        BtlChar_ClearFlag(c, BtlFlag::MaxPower);
        return;
    }
    // Five bars' worth of ki.
    BtlMember_AddKi(c, 100000);
    BtlMemberGauge &g = Capi_Gauge(c);
    // Adds 30,000 with 30,000 as the cap, so a gauge at 0 or above ends exactly there.
    g.maxPower = g.maxPower + 30000 < 30000 ? g.maxPower + 30000 : 30000;
    BtlChar_SetHeldFlag(c, BtlFlag::MaxPower);
}

// ---- scripted changes ----

int BtlCtrl_Transform(int player, int id) {
    if (BtlCapi_Hooks().ctrlTransform) return BtlCapi_Hooks().ctrlTransform(player, id);
    BtlChar *c = Player(player);
    if (!c) return 0;
    // The first of the four slots with this id is taken; the slot then selects both the cost and
    // the flag.
    int slot = -1;
    for (int k = 0; k < 4 && slot < 0; ++k)
        if (BtlParam_GetSlotId(c, k) == id) slot = k;
    if (slot < 0 || !BtlAct_CanTransform(c, slot, 0, 0)) return 0;
    BtlMemberGauge &g = Capi_Gauge(c);
    // Tops ki up to the cost and does not take it away: with a cost of 40,000, 15,000 becomes
    // 40,000 and 50,000 stays. A cost above the gauge's maximum is cut to it.
    g.ki = Clamp(BtlParam_GetSlotCost(c, slot), g.ki, g.kiMax);
    BtlChar_SetHeldFlag(c, BtlFlag_Nth(BtlFlag::ScriptTransform0, slot));
    Unstun(c);
    return 1;
}

// Follows the same steps as BtlCtrl_Transform, with three slots, blast in place of ki, and a
// partner from the team. Nothing is changed until the checks have passed.
int BtlCtrl_Fuse(int player, int id) {
    BtlChar *c = Player(player);
    if (!c) return 0;
    int slot = -1;
    for (int k = 0; k < 3 && slot < 0; ++k)
        if (BtlParam_GetUnkB4(c, k) == id) slot = k;
    s32 partner = -1;
    // The partner is filled in by BtlAct_CanFuse and later indexes the members, so its range is
    // checked even after a positive answer.
    if (slot < 0 || !BtlAct_CanFuse(c, slot, 0, 0, &partner) || partner < 0 || partner >= kBtlMembers) return 0;
    BtlMemberGauge &g = Capi_Gauge(c);
    g.blast = Clamp(BtlParam_GetCostAE(c, slot), g.blast, g.blastMax);
    BtlChar_SetHeldFlag(c, BtlFlag_Nth(BtlFlag::ScriptFusion0, slot));
    Unstun(c);
    // The fighter and its partner both go into the fusion with full health.
    g.health = g.healthMax;
    BtlMemberGauge &p = c->members[partner].gauge;
    p.health = p.healthMax;
    return 1;
}

// A dead fighter skips the switch test, because it has to be replaceable in a state where a living
// one could be refused.
int BtlCtrl_ChangeMember(int player, int member) {
    BtlChar *c = Player(player);
    if (!c || member == c->active) return 0;
    const bool dead = BtlChar_IsDead(c);
    if (!dead && !BtlAct_CanSwitch(c, 0, 0)) return 0;
    // Comes before the flags and gauge are touched, so a refused target leaves the fighter as it
    // was.
    if (!BtlMember_SetSwitchTarget(c, member)) return 0;
    if (dead) {
        BtlChar_SetHeldFlag(c, BtlFlag::MemberChangeAllowed);
        return 1;
    }
    // The living fighter's path: the switch gauge is set to 100,000 and the stun is removed along
    // with raising the flag.
    c->switchGauge = 100000;
    BtlChar_SetHeldFlag(c, BtlFlag::F285);
    Unstun(c);
    return 1;
}

// Unlike BtlCtrl_Transform, this does not ask whether the technique can be used; it supplies what
// is needed. Kinds 0 and 1 are skills paid in blast, 2 to 4 techniques paid in ki.
int BtlCtrl_UseTechnique(int player, int kind) {
    BtlChar *c = Player(player);
    if (!c || kind < 0 || kind > 4) return 0;
    BtlMemberGauge &g = Capi_Gauge(c);
    if (kind <= 1) {
        g.blast = Clamp(BtlSkill_GetBlastCost(c, kind), g.blast, g.blastMax);
        if (BtlSkill_GetFlags(c, kind) & 0x1) BtlChar_SetHeldFlag(c, BtlFlag::LockOn);
    } else {
        g.ki = Clamp(BtlSuper_GetKiCost(c, kind), g.ki, g.kiMax);
        // Kind 4 also gets the MaxPower flag and a power gauge of 30,000, and its ki is filled
        // completely, overriding the top-up to cost above.
        if (kind == 4) {
            BtlChar_SetHeldFlag(c, BtlFlag::MaxPower);
            g.maxPower = 30000;
            g.ki = g.kiMax;
        }
        BtlChar_SetHeldFlag(c, BtlFlag::StoryTechAllowed);
        BtlChar_SetHeldFlag(c, BtlFlag::LockOn);
    }
    // Kinds 0 to 4 map to five flags in a row starting at F288, which is why the range was checked
    // at the top.
    BtlChar_SetHeldFlag(c, BtlFlag_Nth(BtlFlag::F288, kind));
    BtlChar_SetHeldFlag(c, BtlFlag::InputMuted);
    Unstun(c);
    // A delay left running would still count against techniques, as it does in
    // BtlCtrl_GetTechPromptPad1.
    c->techDelay = 0;
    return 1;
}

// Kind 1 selects reaction B and other values select A; no kind is refused, in contrast to
// BtlCtrl_ForceReaction.
int BtlCtrl_ForceFlag11x(int player, int kind) {
    BtlChar *c = Player(player);
    if (!c) return 0;
    BtlChar_SetHeldFlag(c, kind == 1 ? BtlFlag::ForceReactionB : BtlFlag::ForceReactionA);
    Unstun(c);
    return 1;
}
int BtlCtrl_ForceReaction(int player, int kind) {
    BtlChar *c = Player(player);
    // The kind is an offset from ForceReaction0, so it must stay within the four flags of that
    // row.
    if (!c || kind < 0 || kind > 3) return 0;
    BtlChar_SetHeldFlag(c, BtlFlag_Nth(BtlFlag::ForceReaction0, kind));
    Unstun(c);
    return 1;
}

int BtlCtrl_IsInterruptible(int player) {
    if (BtlCapi_Hooks().ctrlIsInterruptible) return BtlCapi_Hooks().ctrlIsInterruptible(player);
    BtlChar *c = Player(player);
    if (!c) return 0;
    const int a = c->act.current;
    // The ranges are inclusive and have gaps: actions 189 and 259 lie between busy ones but count
    // as interruptible.
    const bool busy = (a >= 183 && a <= 188) || a == 190 || a == 191 || (a >= 236 && a <= 258) || (a >= 260 && a <= 315);
    return busy ? 0 : 1;
}
int BtlCtrl_CanAct(int player) {
    BtlChar *c = Player(player);
    // These states rule out acting, whatever the current action is, and so do the two flags tested
    // next.
    if (!c || BtlChar_IsFrozen(c) || c->react.stunTimer > 0 || c->react.reaction > 2) return 0;
    if (BtlChar_TestFlag(c, BtlFlag::OppInTechnique) || BtlChar_TestFlag(c, BtlFlag::F185)) return 0;
    const int a = c->act.current;
    // Just these four actions count as free for a living fighter. A dead one is also accepted in
    // action 216 or 235.
    if (a == 11 || a == 13 || a == 14 || a == 54) return 1;
    return BtlChar_IsDead(c) && (a == 216 || a == 235) ? 1 : 0;
}
int BtlCtrl_IsActiveDead(int player) {
    BtlChar *c = Player(player);
    return c && BtlChar_IsDead(c) ? 1 : 0;
}
// Covers the reserve members, where BtlCtrl_IsActiveDead looks at the active one. A team with no
// members counts as dead, but a missing fighter does not.
int BtlCtrl_IsTeamDead(int player) {
    if (BtlCapi_Hooks().ctrlIsTeamDead) return BtlCapi_Hooks().ctrlIsTeamDead(player);
    BtlChar *c = Player(player);
    if (!c) return 0;
    const int n = Clamp(c->memberCount, 0, kBtlMembers);
    for (int i = 0; i < n; ++i)
        if (c->members[i].gauge.health > 0) return 0;
    return 1;
}
// Read without the frozen check, so a frozen fighter still gives its flag.
int BtlCtrl_TestFlag7(int player) {
    if (BtlCapi_Hooks().ctrlTestFlag7) return BtlCapi_Hooks().ctrlTestFlag7(player);
    return TestFlag(Player(player), BtlFlag::F007);
}
