// Fusion of two allies: the per-actor slots, what the rest of the game asks of them, the settings
// and the invitations. Every actor index read from a slot (a peer, a controller) is checked
// before use, so a damaged slot changes nothing.
#include <cstdlib>

#include "battle/action/btl_act.h"
#include "battle/action/btl_char_param.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_fusion.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/pending.h"
#include "port/core/test_lines.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"
#include "tag_fusion_private.h"

namespace tagfusion {
namespace {
// Pairs two allies through one slot per actor, each naming the other as its peer.
// TagFusion_Request and CpuTry both look for the nearest idle ally that passes Compatible, then
// Invite writes the two slots together. The queries below read those slots to tell the rest of the
// game who is seen, who steers and what the gauge shows. They go through Asked, so when the fusion
// conditions do not hold they give a neutral answer, mostly 0 or the actor itself. TagFusion_Reset
// must run first, because it loads the switch and the duration.
FusionState sFusion{};

int Count() {
    const int n = TagBattle_Count();
    return n < kActors ? n : kActors;
}
const TagFusionSlot &SlotOf(int a) { return sFusion.slot[a]; }
}  // namespace

FusionState &State() { return sFusion; }

bool Conditions() {
    return sFusion.enabled && TagBattle_Active() && TagBattle_Local() && !TagBattle_FreeForAll();
}

bool Ticking() { return BtlSeq_IsFighting() && !(gBattleWork.flags & (kBwPaused | kBwPauseMenu)); }

bool Valid(int a) { return a >= 0 && a < Count(); }

// Bounded by the number of fighters, not by the roster as in Valid, so a valid actor can still
// give null here.
BtlMgrChr *Chr(int a) { return a >= 0 && a < BtlChar_GetCount() ? BtlChar_Get(a) : nullptr; }

bool Human(int a) { return BattleSide_GetControl(a) == kControlHuman; }
bool Computer(int a) { return BattleSide_GetControl(a) == kControlComputer; }

// Resets one side alone; the peer's slot still names this actor until it is cleared too.
void Clear(int a) {
    if (a >= 0 && a < kActors) sFusion.slot[a] = TagFusionSlot{};
}

bool Idle(int a) {
    if (!Valid(a) || TagBattle_IsActorLoading(a) || TagBattle_Pair(a) >= 0) return false;
    if (TagAssist_Busy(a) || TagRevive_Busy(a)) return false;
    BtlMgrChr *c = Chr(a);
    // The null test has to stay first, as the gauge and state calls after it use the fighter.
    if (!c || BtlMember_GetActiveGauge(c)->health <= 0 || !BtlChar_IsFree(c) || BtlChar_IsFrozen(c)) return false;
    const int act = c->act.current;
    if (!((act >= 11 && act <= 26) || act == 55) || BtlAct_GetQueued(c) != -1) return false;
    // A pending request is accepted if it is none (-1), repeats the current action or asks to
    // stand. Any other means the fighter is about to leave the idle state.
    const int req = c->act.request;
    return req == -1 || req == act || req == kStand;
}

f32 Distance(int a, int b) {
    // The fighters' base positions, from their records: an actor without a battle object has no
    // object id to ask by.
    BtlMgrChr *ca = Chr(a), *cb = Chr(b);
    // A missing fighter counts as standing at the origin. The result is a squared distance, so a
    // limit compared with it must be squared as well.
    const Vec4 pa = ca ? ca->pose.pos : Vec4{}, pb = cb ? cb->pose.pos : Vec4{};
    const f32 dx = pb.x - pa.x, dy = pb.y - pa.y, dz = pb.z - pa.z;
    return dx * dx + dy * dy + dz * dz;
}

bool Compatible(int a, int b, int index) {
    if (index < 0 || index > 2 || a == b || !Valid(a) || !Valid(b) || !TagBattle_Allied(a, b)) return false;
    BtlMgrChr *ca = Chr(a), *cb = Chr(b);
    if (!ca || !cb) return false;
    // Both sides must be single-member fighters with member 0 active, since the trial below
    // borrows the inviter's second slot and sets its count back to 1.
    if (ca->memberCount != 1 || ca->active != 0 || cb->memberCount != 1 || cb->active != 0) return false;
    const int kind = BtlParam_GetUnkB1(ca, index);
    if (kind != 1 && kind != 2) return false;
    if (BtlChar_ActiveMember(ca)->chara == BtlParam_GetUnkB4(ca, index)) return false;
    if (BtlMember_GetActiveGauge(ca)->fused || BtlMember_GetActiveGauge(cb)->fused) return false;
    if (TagBattle_HealthRuleFrozen(a) != TagBattle_HealthRuleFrozen(b)) return false;
    // Trial: the partner stands in the inviter's second member slot while the action code judges.
    const BtlMember saved = ca->members[1];
    // From here to the restore the inviter really holds two members. Do not return early in
    // between, or the ally's copy would stay in its team.
    ca->members[1] = *BtlChar_ActiveMember(cb);
    ca->memberCount = 2;
    s32 partner = -1;
    const int ok = BtlAct_CanFuse(ca, index, 1, !BtlChar_TestFlag(ca, BtlFlag::IgnoreFormAllowed), &partner);
    ca->members[1] = saved;
    ca->memberCount = 1;
    // A yes is not enough: the partner chosen must be slot 1, where the ally was placed.
    return ok && partner == 1;
}

bool CpuSafe(int a) {
    for (int i = 0; i < Count(); i++) {
        if (TagBattle_Allied(a, i) || TagBattle_IsActorLoading(i)) continue;
        BtlMgrChr *c = Chr(i);
        if (!c || BtlMember_GetActiveGauge(c)->health <= 0) continue;
        // An enemy at exactly kCpuDanger does not count as too close; enemies that are loading or
        // have no health were skipped above.
        if (Distance(a, i) < kCpuDanger) return false;
    }
    return true;
}

namespace {
// Both slots are wiped first so nothing of an earlier fusion survives. The inviter holds the entry
// index and the countdown, while index -1 marks the invited side, which TagFusion_Hud relies on.
// The actors are not checked here, so callers must pass valid ones.
void Invite(int a, int p, int index) {
    TagFusionSlot &s = sFusion.slot[a], &t = sFusion.slot[p];
    s = TagFusionSlot{};
    Set(s, TagFusionState::Inviting);
    s.peer = p;
    s.index = index;
    s.ticks = kInviteFrames;
    t = TagFusionSlot{};
    Set(t, TagFusionState::Inviting);
    t.peer = a;
    t.index = -1;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagFusionInvited, a, p, index);
}
}  // namespace

void CpuTry(int a) {
    // The cheap slot and clock tests come before the search, which runs trials on the fighters.
    if (!Valid(a) || !Is(SlotOf(a), TagFusionState::None) || sFusion.clock < sFusion.cpuNext[a]) return;
    if (!Idle(a) || !CpuSafe(a)) return;
    f32 best = kNear;
    int found = -1, entry = -1;
    for (int p = 0; p < Count(); p++) {
        if (p == a || !Is(SlotOf(p), TagFusionState::None) || sFusion.clock < sFusion.cpuNext[p]) continue;
        if (!TagBattle_Allied(a, p)) continue;
        const f32 d = Distance(a, p);
        // The strict comparison keeps the lower-numbered ally on a tie and leaves out one at
        // exactly kNear. It also spares farther allies the costlier checks.
        if (!(d < best) || !Idle(p) || !CpuSafe(p)) continue;
        // The first compatible entry of kind 1, else the first compatible one.
        int pick = -1, first = -1;
        // If entries 0 and 1 are both compatible with kinds 2 and 1, first becomes 0, then pick
        // becomes 1 and the loop ends. If all three are kind 2, pick stays -1 and falls back to 0.
        for (int i = 0; i < 3 && pick < 0; i++) {
            if (!Compatible(a, p, i)) continue;
            if (first < 0) first = i;
            if (BtlParam_GetUnkB1(Chr(a), i) == 1) pick = i;
        }
        if (pick < 0) pick = first;
        if (pick < 0) continue;
        // Updated after an entry is found, so a near ally with no compatible entry does not hide a
        // farther one that has it.
        best = d;
        found = p;
        entry = pick;
    }
    if (found < 0) return;
    // Both partners get the delay, so neither starts or receives another computer invitation
    // straight after this one.
    sFusion.cpuNext[found] = sFusion.cpuNext[a] = sFusion.clock + kCpuAfterInvite;
    Invite(a, found, entry);
}

bool TestAllowsCpu() {
    // The test switches count in render tests alone. There, a fusion case that is not a number
    // reads as 0 and keeps the computers from inviting.
    if (!Port_EnvOn(Sw::RenderTest)) return true;
    // Fixture cases below 30 script their invitations themselves.
    if (const char *fusion = Port_GetEnv(Sw::TagFusionTest)) return std::atoi(fusion) >= 30;
    return !Port_GetEnv(Sw::TagAssistTest) && !Port_GetEnv(Sw::TagReviveTest) &&
           !Port_GetEnv(Sw::TagSplitSpectatorTest);
}
}  // namespace tagfusion

using namespace tagfusion;

namespace {
// The slot of a valid actor under the fusion conditions, else null: every query's "no fusion".
const TagFusionSlot *Asked(int a) { return Conditions() && Valid(a) ? &State().slot[a] : nullptr; }

// The clash partner of a fused actor whose pair are both human, else -1.
int ClashPartner(int a) {
    const TagFusionSlot *s = Asked(a);
    if (!s || !Is(*s, TagFusionState::Fused) || !Valid(s->peer)) return -1;
    return Human(a) && Human(s->peer) ? s->peer : -1;
}

// Bits 27..30 the four face buttons, 8 a strike button, 4 a beam button: what the partner who does
// not steer pressed this frame.
u32 OtherPressed(int a, int h) {
    // Over the network the input is looked up by actor: if a steers, the partner h is read,
    // otherwise a itself.
    if (TagBattle_Network()) return TagBattle_SourcePressed(TagFusion_Controller(a) == a ? h : a);
    const int p = BattleSide_GetPad(h);
    // There are two local pads, and any other number would index past them.
    if (p != 0 && p != 1) return 0;
    const u32 pressed = gPad[p].pressed;
    u32 bits = 0;
    if (pressed & kPadCircle) bits |= 1u << 27;
    if (pressed & kPadCross) bits |= 1u << 28;
    if (pressed & kPadTriangle) bits |= 1u << 29;
    if (pressed & kPadSquare) bits |= 1u << 30;
    if (BtlMgrChr *c = Chr(h)) {
        if (pressed & BtlInput_GetKeyMask(c, 0)) bits |= 8;
        if (pressed & BtlInput_GetKeyMask(c, 3)) bits |= 4;
    }
    return bits;
}
// Four ones shifted up by 27, 0xF << 27, covering the face-button bits 27..30 and leaving out the
// strike and beam bits.
constexpr u32 kDirectionBits = 0x78000000u;
constexpr int kFirstDirectionBit = 27;
constexpr int kBeamInput = 80;
}  // namespace

// Skips the fusion conditions, unlike the queries below, so a slot can be read even while fusion
// is off.
const TagFusionSlot *TagFusion_Slot(int actor) { return actor >= 0 && actor < kActors ? &State().slot[actor] : nullptr; }
void TagFusion_SetSlotForTest(int actor, const TagFusionSlot &slot) {
    if (actor >= 0 && actor < kActors) State().slot[actor] = slot;
}
int TagFusion_Seconds() { return State().seconds; }
u32 TagFusion_Clock() { return State().clock; }

int TagFusion_Local() { return Conditions() ? 1 : 0; }

int TagFusion_Busy(int a) {
    const TagFusionSlot *s = Asked(a);
    return s && !Is(*s, TagFusionState::None) ? 1 : 0;
}

int TagFusion_Absent(int a) {
    const TagFusionSlot *s = Asked(a);
    return s && Is(*s, TagFusionState::Absorbed) ? 1 : 0;
}

int TagFusion_CPUWaiting(int a) {
    const TagFusionSlot *s = Asked(a);
    return s && Is(*s, TagFusionState::Inviting) ? 1 : 0;
}

int TagFusion_Separating(int a) {
    const TagFusionSlot *s = Asked(a);
    // Depends on the order of the enum: Separate and every state after it count as separating.
    return s && s->state >= static_cast<s32>(TagFusionState::Separate) ? 1 : 0;
}

int TagFusion_ViewActor(int a) {
    const TagFusionSlot *s = Asked(a);
    return s && Is(*s, TagFusionState::Absorbed) && Valid(s->peer) ? s->peer : a;
}

int TagFusion_Controller(int a) {
    const TagFusionSlot *s = Asked(a);
    if (!s) return a;
    int x = a;
    if (Is(*s, TagFusionState::Absorbed)) {
        if (!Valid(s->peer)) return a;
        x = s->peer;
    }
    // An absorbed actor has been replaced by its host here, so both partners get the same answer.
    // With host 1, absorbed 4 and controller 4, asking for 1 or 4 gives 4 once the host is at
    // Starting or later.
    const TagFusionSlot &f = State().slot[x];
    if (f.state >= static_cast<s32>(TagFusionState::Starting) && Valid(f.controller)) return f.controller;
    return x;
}

// Swaps the pair when the absorbed partner steers: with fused 1, absorbed 4 and controller 4,
// asking for 1 gives 4 and asking for 4 gives 1. With controller 1 both get themselves.
int TagFusion_InputActor(int a) {
    const TagFusionSlot *s = Asked(a);
    if (!s) return a;
    if (Is(*s, TagFusionState::Fused)) return Valid(s->controller) ? s->controller : a;
    if (Is(*s, TagFusionState::Absorbed) && Valid(s->peer)) {
        const TagFusionSlot &p = State().slot[s->peer];
        if (Is(p, TagFusionState::Fused) && p.controller == a) return s->peer;
    }
    return a;
}

int TagFusion_Pad(int a, int fallback) {
    const TagFusionSlot *s = Asked(a);
    if (!s || !(Is(*s, TagFusionState::Absorbed) || s->state >= static_cast<s32>(TagFusionState::Fused)))
        return fallback;
    BtlMgrChr *c = Chr(a);
    return c ? c->pad : fallback;
}

int TagFusion_ClashExtra(int a, int input) {
    const int h = ClashPartner(a);
    BtlMgrChr *c = Chr(a);
    if (h < 0 || !c) return 0;
    const int act = c->act.current;
    if (act != 250 && !(act >= 304 && act <= 306)) return 0;
    // Input 80 looks at the partner's beam bit (4), and any other input at the strike bit (8).
    return (OtherPressed(a, h) & (input == kBeamInput ? 4u : 8u)) ? 1 : 0;
}

int TagFusion_ClashChoice(int a, int pick, int previous) {
    const int h = ClashPartner(a);
    BtlMgrChr *c = Chr(a);
    if (h < 0 || !c || c->act.current != 252) return 0;
    const u32 d = OtherPressed(a, h) & kDirectionBits;
    if (!d) return 0;
    // The exchange's picks are 0..3; any other never matches a button.
    const auto bit = [](int n) { return n >= 0 && n <= 3 ? 1u << (kFirstDirectionBit + n) : 0u; };
    // Agreement needs that button alone. For pick 2, bit 29 by itself gives 1. Bits 29 and 30
    // together give -1, or 0 if previous was 3, because a button matching the previous pick is not
    // held against the pair.
    if (bit(pick) && d == bit(pick)) return 1;
    return previous < 0 || !(d & bit(previous)) ? -1 : 0;
}

int TagFusion_Hud(int a, int *peer, int *ticks, int *total) {
    const TagFusionSlot *s = Asked(a);
    // A slot naming no actor of this battle shows nothing rather than a stranger's gauge.
    if (!s || Is(*s, TagFusionState::None) || !Valid(s->peer)) return 0;
    int t = s->ticks, n = s->total, kind = 0;
    if (Is(*s, TagFusionState::Fused)) {
        kind = 3;
    } else if (Is(*s, TagFusionState::Absorbed)) {
        kind = 4;
        // The gauge belongs to the fused partner, so the absorbed one shows that slot's time and
        // total.
        t = State().slot[s->peer].ticks, n = State().slot[s->peer].total;
    } else if (Is(*s, TagFusionState::Inviting)) {
        // Acceptance outranks the role: 5 is accepted, 1 the inviter and 2 the invited. The
        // invited side has no countdown of its own and borrows the inviter's ticks below.
        kind = s->accepted ? 5 : s->index >= 0 ? 1 : 2;
        if (s->index < 0) t = State().slot[s->peer].ticks;
    }
    if (peer) *peer = s->peer;
    if (ticks) *ticks = t;
    if (total) *total = n;
    return kind;
}

void TagFusion_Reset() {
    PENDING_NOTE();
    FusionState &f = State();
    // Clears the clock and the computers' delays along with the slots, so the settings must be
    // read after this line.
    f = FusionState{};
    // Online the room hands these out; a value outside the room's range keeps the default.
    f.enabled = Port_TagOption("tag_off_fusion", 1) != 0 ? 1 : 0;
    const int seconds = Port_TagOption("tag_fusion_seconds", kDefaultSeconds);
    f.seconds = seconds >= kMinSeconds && seconds <= kMaxSeconds ? seconds : kDefaultSeconds;
}

void TagFusion_End() {
    PENDING_NOTE();
    // Empties the slots but keeps the settings and the clock, unlike TagFusion_Reset.
    for (int a = 0; a < kActors; a++) Clear(a);
}

int TagFusion_Request(int actor, int index) {
    if (!Conditions() || !Ticking() || !Idle(actor) || !Is(State().slot[actor], TagFusionState::None)) return 0;
    f32 best = kNear;
    int found = -1;
    for (int p = 0; p < Count(); p++) {
        if (p == actor || !Is(State().slot[p], TagFusionState::None) || !TagBattle_Allied(actor, p)) continue;
        const f32 d = Distance(actor, p);
        // Compatible comes last because it briefly alters the inviter's members; it also rejects
        // an index outside 0..2. Unlike CpuTry, a request ignores nearby enemies and the
        // computers' delay.
        if (d < best && Idle(p) && Compatible(actor, p, index)) {
            best = d;
            found = p;
        }
    }
    if (found >= 0) Invite(actor, found, index);
    return 0;
}
