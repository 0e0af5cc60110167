// Queueing gates (transformation, fusion, member switch, super techniques, skills, combo finish)
// and the selectors handlers use to pick a follow-up action.
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "btl_act_private.h"
#include "menu/core/menu_util.h"
#include "port/core/files.h"
#include "port/fpu/mathf.h"
#include "port/online/replay_clip.h"

using namespace act;

namespace {
constexpr f32 kHalfPi = F32(0x3FC90FDA);

// A zero needAllowed waives the form.allowed test, so a caller can ask about a change the form
// currently forbids.
bool AllowedFor(BtlChar *c, int needAllowed) { return !needAllowed || c->form.allowed != 0; }
// Shared by the transformation and fusion gates. The member switch tests OppInTechnique alone, so
// ability 94 and the member test do not stop a switch.
bool Blocked(BtlChar *c) {
    return BtlMember_HasAbility(c, 94) || Flag(c, BtlFlag::OppInTechnique) || BtlChar_TestMemberUnk70(c);
}
// Gives 0 when IgnoreFormAllowed is set, which makes AllowedFor pass. The transformation, fusion
// and switch input checks hand this value to their gates.
int NeedAllowed(BtlChar *c) { return !Flag(c, BtlFlag::IgnoreFormAllowed); }

bool IsHero(int chara) { return chara == 3 || chara == 4 || chara == 5 || chara == 6 || chara == 64 || chara == 220; }

// The partner of fusion slot `slot`: the first candidate present among the members, or -1.
int FindPartner(BtlChar *c, int slot) {
    // Candidates lie in one flat list, four per slot, so slot 2 reads entries 8 to 11. List order
    // is priority, since the search stops at the first one present.
    for (int m = 0; m < 4; ++m) {
        const int idx = BtlMember_FindPresentIndex(c, Param(c, ActParam::UnkBA, slot * 4 + m));
        if (idx >= 0) return idx;
    }
    return -1;
}

// The super type of slot s's quick technique: 0x118/0x127/0x115 for slot 2, one more for slot 3.
int QuickTechnique(BtlChar *c, int slot) {
    // The parameter is still read with the full slot number; k only shifts the action id. Slot 3
    // with type 8 gives 0x127 + 1 = 0x128.
    const int k = slot - 2;
    switch (Param(c, ActParam::SuperType, slot)) {
    case 1: return 0x118 + k;
    case 8: return 0x127 + k;
    default: return 0x115 + k;
    }
}
}  // namespace

// ---- transformation ----

int BtlAct_CanTransform(BtlChar *chr, int slot, int fullCheck, int needAllowed) {
    // The slot indexes the parameter tables below, so it must be checked before any of them is
    // read.
    if (slot < 0 || slot > 3) return 0;
    if (fullCheck && !BtlAct_N().allowsTransform(chr->player)) return 0;
    if (!AllowedFor(chr, needAllowed) || Blocked(chr)) return 0;
    // 255 or a negative value marks a slot with no target character, and must be rejected before
    // the side is asked about it.
    const int t = Param(chr, ActParam::SlotId, slot);
    if (t == 255 || t < 0 || !BattleSide_IsCharaUsable(chr->side, t)) return 0;
    // Kind 3 depends on the stage's moon. This test ignores fullCheck, so even a light query fails
    // on a stage without one.
    if (Param(chr, ActParam::SlotA4, slot) == 3 && !BtlAct_N().stageHasMoon()) return 0;
    // The ki cost counts only in a full check, and holding exactly the cost is enough. Nothing is
    // spent here.
    return !fullCheck || BtlMember_GetActiveGauge(chr)->ki >= Param(chr, ActParam::SlotCost, slot);
}

// The highest slot wins when several predicates hold. The chosen slot passes through
// BtlAct_CanTransform before it is queued, because the queueing method does no checks of its own.
int BtlAct_CheckTransformInput(BtlChar *chr) {
    int slot;
    if (Pred(chr, BtlPred::Transform3)) slot = 3;
    else if (Pred(chr, BtlPred::Transform2)) slot = 2;
    else if (Pred(chr, BtlPred::Transform1)) slot = 1;
    else if (Pred(chr, BtlPred::Transform0)) slot = 0;
    else if (Pred(chr, BtlPred::TransformDefault)) slot = Param(chr, ActParam::UnkAC);
    else return 0;
    const int def = Param(chr, ActParam::UnkAC);
    // With a single slot in use, every transform input leads to the default slot: input for slot 0
    // with a default of 2 gives 2. A negative default leaves the input's slot alone.
    if (Param(chr, ActParam::CountSlots) == 1 && def >= 0) slot = def;
    if (!BtlAct_CanTransform(chr, slot, 1, NeedAllowed(chr))) return 0;
    return BtlAct_QueueTransform(chr, slot);
}

// Fills chr->form with what the transformation needs, then queues the action. The slot must
// already have passed BtlAct_CanTransform; the cost is recorded here but not charged, and the
// result is 1 whatever Queue returns.
int BtlAct_QueueTransform(BtlChar *chr, int slot) {
    const BtlMember *act = BtlChar_ActiveMember(chr);
    const int t = Param(chr, ActParam::SlotId, slot);
    const int m = Param(chr, ActParam::SlotA8, slot);
    const int q = Param(chr, ActParam::SlotA0, slot);
    BtlForm &f = chr->form;
    f.index = slot;
    f.chara = t;
    f.costume = act->costume;
    f.cost = Param(chr, ActParam::SlotCost, slot);
    f.kind = Param(chr, ActParam::SlotA4, slot);
    f.objId = m;
    f.objCostume = 0;
    f.partner = -1;
    f.variant = act->gauge.variant;
    f.animChara = f.altChara = f.voiceChara = t;
    const int s = act->chara;
    const int e = Param(chr, ActParam::ExtraTarget, slot);
    const bool ranked = Port_RankedActive() != 0;
    // When source and target are both in the hero set, the costume carries over unchanged. Object
    // ids from 256 up are offset by it, so 300 with costume 2 becomes 302. This path also skips
    // the variant reset controlled by UnkADBit.
    if (!ranked && IsHero(s) && IsHero(t) && Port_KaelenCostumesReady()) {
        f.objCostume = f.costume;
        if (m >= 256) f.objId = m + f.costume;
    } else {
        // Any non-negative extra target selects the wrapped path, so each costume remap below ends
        // in ChrTbl_WrapCostume. The pair 220 to 64 joins it without an extra target, but not in
        // ranked play.
        bool wrap = e >= 0 || (s == 220 && t == 64 && !ranked);
        if (e == 76 || e == 151) {
            f.costume = 2;
        } else if (e == 64 || e == 220) {
            // Indexed by the current costume: 3 maps to 2 and 5 maps to 1. Values outside 0 to 5
            // become 1 instead of reading past the table.
            static constexpr int kCostume[6] = {1, 1, 2, 2, 2, 1};
            f.costume = f.costume >= 0 && f.costume <= 5 ? kCostume[f.costume] : 1;
        } else if (e == 3) {
            f.costume = f.costume == 2 ? 3 : 0;
        }
        if (wrap) {
            // The costume is passed by address, so objCostume must be copied after the call to
            // pick up its result. Unlike the other two paths, objId stays at the plain parameter
            // value.
            ChrTbl_WrapCostume(t, &f.costume);
            f.variant = 0;
            f.objCostume = f.costume;
        } else {
            // The object's per-slot costume table is not part of this object record: the
            // member's costume stands in for it.
            f.objCostume = act->costume;
            if (m >= 256) f.objId = m + f.objCostume;
        }
        if (Param(chr, ActParam::UnkADBit, slot)) f.variant = 0;
    }
    // Values 1 to 4 pick a variant of the transformation action; anything else falls back to
    // ACT_TRANSFORM_A.
    Queue(chr, q >= 1 && q <= 4 ? BtlAct_Nth(ACT_TRANSFORM_A, q) : ACT_TRANSFORM_A);
    return 1;
}

// ---- fusion ----

int BtlAct_CanFuse(BtlChar *chr, int slot, int fullCheck, int needAllowed, s32 *partner) {
    // Fusion has three slots where transformation has four, and it is paid in blast instead of ki.
    if (slot < 0 || slot > 2) return 0;
    if (!AllowedFor(chr, needAllowed) || Blocked(chr)) return 0;
    const int r = Param(chr, ActParam::UnkB4, slot);
    if (r == 255 || r < 0 || !BattleSide_IsCharaUsable(chr->side, r)) return 0;
    if (fullCheck && BtlMember_GetActiveGauge(chr)->blast < Param(chr, ActParam::CostAE, slot)) return 0;
    // A -1 from the search goes straight on to BtlMember_Get, so the null test on pm has to stay
    // ahead of the gauge reads. Only the first present candidate is judged: if that one has no
    // health or a nonzero commonForm, later candidates are not tried.
    const int p = FindPartner(chr, slot);
    const BtlMember *pm = BtlMember_Get(chr, p);
    if (!pm || pm->gauge.commonForm != 0 || pm->gauge.health <= 0) return 0;
    // Written on success alone, so callers should preset it, as BtlAct_CheckFusionInput does with
    // -1.
    if (partner) *partner = p;
    return 1;
}

int BtlAct_CheckFusionInput(BtlChar *chr) {
    int slot;
    if (Pred(chr, BtlPred::Fusion2)) slot = 2;
    else if (Pred(chr, BtlPred::Fusion1)) slot = 1;
    else if (Pred(chr, BtlPred::Fusion0)) slot = 0;
    else return 0;
    // When fusionLocal answers true the request is handed over and its answer returned, without
    // running BtlAct_CanFuse or filling the form here.
    if (BtlAct_N().fusionLocal()) return BtlAct_N().fusionRequest(chr->player, slot);
    s32 partner = -1;
    if (!BtlAct_CanFuse(chr, slot, 1, NeedAllowed(chr), &partner)) return 0;
    return BtlAct_QueueFusion(chr, slot, partner);
}

int BtlAct_QueueFusion(BtlChar *chr, int slot, int partner) {
    if (slot < 0 || slot > 2) return 0;
    // A negative partner means the caller has none in mind, so the search is repeated. Health,
    // cost and permission are not rechecked.
    if (partner < 0) partner = FindPartner(chr, slot);
    const BtlMember *pm = BtlMember_Get(chr, partner);
    if (!pm) return 0;
    const int r = Param(chr, ActParam::UnkB4, slot);
    BtlForm &f = chr->form;
    f.index = slot;
    f.cost = Param(chr, ActParam::CostAE, slot);
    f.kind = 5;
    f.objId = Param(chr, ActParam::UnkB7, slot);
    f.chara = r;
    f.costume = 0;
    f.partner = partner;
    // The object wears the partner's costume, while the fused character itself starts with costume
    // 0.
    f.objCostume = pm->costume;
    f.variant = BtlMember_GetActiveGauge(chr)->variant;
    f.animChara = f.altChara = f.voiceChara = r;
    // Values 1 and 2 choose the fusion action; any other value queues nothing and reports 0.
    switch (Param(chr, ActParam::UnkB1, slot)) {
    case 1: return Queue(chr, ACT_FUSION_0) > 0;
    case 2: return Queue(chr, ACT_FUSION_1) > 0;
    default: return 0;
    }
}

// ---- member switch ----

int BtlAct_CanSwitch(BtlChar *chr, int needGauge, int needAllowed) {
    if (!AllowedFor(chr, needAllowed) || Flag(chr, BtlFlag::OppInTechnique)) return 0;
    // 100000 is the level the switch gauge must reach; needGauge of 0 waives it. The count of
    // living members must exceed one in either case.
    if (needGauge && chr->switchGauge < 100000) return 0;
    return BtlMember_CountAlive(chr) > 1;
}

int BtlAct_CheckSwitchInput(BtlChar *chr) {
    if (!Pred(chr, BtlPred::SwitchMember) || !BtlAct_CanSwitch(chr, 1, NeedAllowed(chr)) ||
        BtlMember_CountAlive(chr) < 2)
        return 0;
    return BtlAct_QueueSwitch(chr);
}

// Does no gating, so callers run BtlAct_CanSwitch first. It reports 1 without looking at what
// Queue returned.
int BtlAct_QueueSwitch(BtlChar *chr) {
    BtlAct_PrepareSwitch(chr);
    Queue(chr, ACT_SWITCH_LEAVE);
    return 1;
}

// ---- super techniques ----

int BtlAct_CanUseTechnique(BtlChar *chr, int slot) {
    // Techniques use slots 2 to 4 and skills slots 0 and 1, and both pass the slot to
    // BtlAct_UseWord, so the two ranges must not overlap.
    if (slot < 2 || slot > 4 || BtlChar_TestMemberUnk70(chr) || !LockedOn(chr)) return 0;
    if (slot == 4 && !MaxPower(chr)) return 0;
    if (BtlMember_GetActiveGauge(chr)->ki < Param(chr, ActParam::SuperKiCost, slot)) return 0;
    // Without flag 0x2000 there is no use limit and the ki test was the last one. With it, the use
    // word below decides.
    if (!(UParam(chr, ActParam::SuperFlags, slot) & 0x2000)) return 1;
    const int mode = Mode();
    // Modes 5 and 6, and mode 1 with StoryTechAllowed set, ignore the use limit.
    if (mode == 5 || mode == 6 || (mode == 1 && Flag(chr, BtlFlag::StoryTechAllowed))) return 1;
    const s32 *mark = BtlAct_UseWord(chr, chr->active, slot);
    // A missing use word counts as unused.
    return !mark || *mark <= 0;
}

// Adds the momentary conditions, an expired delay and a free fighter, to the lasting ones of
// BtlAct_CanUseTechnique.
int BtlAct_CanQueueTechnique(BtlChar *chr, int slot) {
    return chr->techDelay <= 0 && BtlAct_CanUseTechnique(chr, slot) && BtlChar_IsFree(chr);
}

// Builds the queue front to back and returns its length. Slot 4 at close range gives the step, the
// ultimate start and the technique, so 3; slot 2 at a distance gives 1.
int BtlAct_QueueTechnique(BtlChar *chr, int slot) {
    if (!BtlAct_CanQueueTechnique(chr, slot)) return 0;
    int n = 0;
    // A close fighter steps first, unless the super is of type 10 or carries flag 0x200.
    if (Close(chr) && Param(chr, ActParam::SuperType, slot) != 10 && !(UParam(chr, ActParam::SuperFlags, slot) & 0x200))
        BtlAct_SetQueue(chr, n++, ACT_STEP_0);
    if (slot == 4) BtlAct_SetQueue(chr, n++, ACT_ULTIMATE_START);
    BtlAct_SetQueue(chr, n++, BtlAct_GetTechniqueAction(chr, slot));
    return n;
}

int BtlAct_CheckTechniqueInput(BtlChar *chr) {
    if (chr->techDelay > 0) return 0;
    int slot;
    if (Pred(chr, BtlPred::Technique4)) slot = 4;
    else if (Pred(chr, BtlPred::Technique3)) slot = 3;
    else if (Pred(chr, BtlPred::Technique2)) slot = 2;
    else return 0;
    return BtlAct_QueueTechnique(chr, slot);
}

// The last attack picks an entry of Unk8F, whose value holds two choices: the remainder by 3 names
// the technique, and values from 3 to 5 put a vanish and a warp before it. A value of 4 therefore
// gives the slot 3 technique after ACT_VANISH_ATTACK and ACT_WARP_AHEAD_ATTACK.
int BtlAct_QueueComboFinish(BtlChar *chr) {
    if (!MaxPower(chr) || !Pred(chr, BtlPred::StrugglePress)) return 0;
    const int a = chr->attackId;
    int c;
    if (a >= 0x05A && a <= 0x05D) c = 0;
    else if (a == 0x0A6) c = 3;
    else if (a == 0x0A7 || a == 0x0A8) c = 6;
    else if (a == 0x0A9) c = 5;
    else if (a == 0x0AA) c = 4;
    else if (a == 0x0AB) c = 7;
    else if (a == 0x0AC) c = 8;
    else if (a == 0x0AD) c = 2;
    else c = 1;
    const int choice = Param(chr, ActParam::Unk8F, c);
    BtlActId tech;
    // The remainder of a negative number is zero or negative in C++, so 3 is added: -1 becomes 2
    // and -3 becomes 3, both reaching the default. Such a choice still queues nothing, because the
    // range tests below reject it.
    switch (choice % 3 + (choice < 0 ? 3 : 0)) {
    case 0: tech = BtlAct_Id(QuickTechnique(chr, 2)); break;
    case 1: tech = BtlAct_Id(QuickTechnique(chr, 3)); break;
    default: tech = ACT_SUPER_QUICK_BEAM_0; break;
    }
    int n = 0;
    if (choice >= 0 && choice <= 2) n = Queue(chr, tech);
    else if (choice >= 3 && choice <= 5) n = Queue(chr, ACT_VANISH_ATTACK, ACT_WARP_AHEAD_ATTACK, tech);
    // Runs even when the choice was out of range and n is 0.
    BtlAct_ResetAttack(chr);
    return n;
}

// ---- skills ----

int BtlAct_CanUseSkill(BtlChar *chr, int slot) {
    if (slot < 0 || slot > 1 || BtlChar_TestMemberUnk70(chr)) return 0;
    const u32 flags = UParam(chr, ActParam::SkillFlags, slot);
    // Flag 0x1 marks skills that need a lock-on.
    if ((flags & 0x1) && !LockedOn(chr)) return 0;
    if (BtlMember_GetActiveGauge(chr)->blast < Param(chr, ActParam::SkillBlastCost, slot)) return 0;
    const s32 *uses = BtlAct_UseWord(chr, chr->active, slot);
    // Flag 0x10 limits the skill by its use word: a positive count refuses it, and a missing word
    // lets it through.
    if ((flags & 0x10) && uses && *uses > 0) return 0;
    const int id = Param(chr, ActParam::SkillId, slot);
    if (id == 12 || id == 50 || id == 55) {
        const int count = id == 55 ? chr->dodgesB : chr->dodges;
        // With flag 0x100 the skill can be stacked while at most two dodges are left, so 2 passes
        // and 3 does not. Without it the stock must be empty. BtlHit_CheckDodge counts these
        // stocks down.
        return (flags & 0x100) ? count <= 2 : count <= 0;
    }
    if (id == 65) return chr->skillCount3 <= 2;
    return 1;
}

int BtlAct_CheckSkillInput(BtlChar *chr) {
    int slot;
    if (Pred(chr, BtlPred::Skill1)) slot = 1;
    else if (Pred(chr, BtlPred::Skill0)) slot = 0;
    else return 0;
    if (!BtlAct_CanUseSkill(chr, slot) || !BtlChar_IsFree(chr)) return 0;
    // While the animation has flag 0x10, only skills carrying flag 0x8 may start.
    if ((AnimFlags(chr) & 0x10) && !(UParam(chr, ActParam::SkillFlags, slot) & 0x8)) return 0;
    return Queue(chr, BtlAct_Id(BtlAct_GetSkillAction(chr, slot))) > 0;
}

// ---- selectors ----

int BtlAct_GetLandingAction(BtlChar *, int kind) {
    static constexpr int kLand[8] = {0x0D8, 0x0D9, 0x0CF, 0x0D0, 0x0D5, 0x0CF, 0x0D4, 0x0DB};
    // Kinds outside the table share 0x0CF with kinds 2 and 5.
    return kind >= 0 && kind < 8 ? kLand[kind] : 0x0CF;
}

int BtlAct_GetDownAction(BtlChar *chr) { return chr->react.stunTimer <= 0 ? 0x0D8 : 0x0E0; }

// Queues the chained attack as a side effect and returns the head of the queue. Kind 0, an unknown
// kind or a refused attack returns 0x06A, which is not queued here.
int BtlAct_GetChainAction(BtlChar *chr, int kind) {
    static constexpr int kChain[5] = {0x06A, 0x09E, 0x09F, 0x0A0, 0x0A1};
    const int id = kind >= 0 && kind < 5 ? kChain[kind] : 0x06A;
    if (id == 0x06A) return id;
    return BtlDecide_QueueAttack(chr, id) ? chr->act.queue[0] : 0x06A;
}

// Neutral goes in first so that the queue has an answer even if neither decision pass finds an
// action. The caller gets whatever is at the head afterwards.
int BtlAct_GetIdleFollowUp(BtlChar *chr) {
    Queue(chr, ACT_NEUTRAL);
    BtlDecide_Main(chr, 0x80000);
    BtlDecide_Common(chr, 15);
    return chr->act.queue[0];
}

int BtlAct_GetAction14or16(BtlChar *chr) { return Param(chr, ActParam::CanFly) ? 0x014 : 0x016; }
// Being submerged counts like flight here, unlike in BtlAct_GetAction14or16.
int BtlAct_GetAction11or15(BtlChar *chr) {
    return Param(chr, ActParam::CanFly) || Flag(chr, BtlFlag::Submerged) ? 0x015 : 0x011;
}

int BtlAct_QueueFlag21Action(BtlChar *chr) {
    const BtlActId fly = Param(chr, ActParam::CanFly) ? ACT_RECOVER_2 : ACT_RECOVER_0;
    // F033 is tested first and ignores the lock-on; F034 prefers ACT_RECOVER_3 while locked on and
    // otherwise uses the same action.
    if (Flag(chr, BtlFlag::F033)) return Queue(chr, fly) > 0;
    if (Flag(chr, BtlFlag::F034)) return Queue(chr, LockedOn(chr) ? ACT_RECOVER_3 : fly) > 0;
    return 0;
}

// Same flag order as BtlAct_QueueFlag21Action, but flight plays no part in the choice.
int BtlAct_QueueFlag21ActionB(BtlChar *chr) {
    if (Flag(chr, BtlFlag::F033)) return Queue(chr, ACT_RECOVER_4) > 0;
    if (Flag(chr, BtlFlag::F034)) return Queue(chr, LockedOn(chr) ? ACT_RECOVER_5 : ACT_RECOVER_4) > 0;
    return 0;
}

int BtlAct_CheckRecoveryInput(BtlChar *chr, int held) {
    if (!BtlChar_IsFree(chr)) return 0;
    // The held argument decides whether directions count while kept down or only on the press.
    auto t = [&](u32 bits) { return held ? BtlInput_IsHeld(chr, bits) : BtlInput_IsPressed(chr, bits); };
    const bool getUp = BtlInput_IsPressed(chr, 0x100000) != 0;
    // Under water any direction or the 0x100000 input leads to the same action, so facing is not
    // worked out.
    if (Flag(chr, BtlFlag::Submerged)) return (t(0xF0) || t(0x100000)) ? Queue(chr, ACT_E6) > 0 : 0;
    // True when the fighter's yaw is less than a quarter turn from the camera's. The difference
    // has to be wrapped first: yaws of 3.0 and -3.0 differ by 6.0, which wraps to about -0.28 and
    // counts as front.
    const bool front = Port_fabsf(BtlUtil_WrapAngle(chr->pose.rot.y - chr->cam.yaw)) < kHalfPi;
    // On the frame 0x100000 is pressed, a direction already held counts too, even if the caller
    // asked for presses only.
    auto dir = [&](u32 bits) { return getUp ? BtlInput_IsHeld(chr, bits) != 0 : t(bits) != 0; };
    BtlActId id;
    // Directions are relative to the camera, so each pair swaps its actions when the fighter faces
    // the other way. If several are down, the earliest test wins: 0x40, 0x80, 0x10, then 0x20.
    if (dir(0x40)) id = front ? ACT_GET_UP_1 : ACT_GET_UP_2;
    else if (dir(0x80)) id = front ? ACT_GET_UP_2 : ACT_GET_UP_1;
    else if (dir(0x10)) id = front ? ACT_GET_UP_4 : ACT_GET_UP_3;
    else if (dir(0x20)) id = front ? ACT_GET_UP_3 : ACT_GET_UP_4;
    else if (getUp) id = ACT_GET_UP_0;
    else return 0;
    return Queue(chr, id) > 0;
}
