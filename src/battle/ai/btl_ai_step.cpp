// The sequence runner's picks and step tests, in the order the AI data numbers them. Picks carry
// the opponent's randomness and level dependence; every draw is the game generator's, made at
// the point each pick names, also when its value goes unused.
#include "battle/ai/btl_ai_step.h"

#include <cstddef>
#include <initializer_list>

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_nb.h"
#include "battle/ai/btl_ai_pad.h"
#include "battle/ai/btl_ai_rules.h"
#include "battle/ai/btl_ai_sense.h"
#include "battle/ai/btl_ai_seq.h"
#include "maths/rand.h"
#include "port/fpu/f32.h"
#include "port/fpu/mathf.h"

namespace {

// Picks choose one of a sequence's alternatives by index, with -1 for no usable choice, and many
// of them also load seq.timer; step tests read that timer with the fighter's state and answer 1
// once their condition is met. The two sides meet in BtlAiSeq: the timer may hold frames, a ki or
// charge goal, a team member or a guard mode, depending on which pick set it, so pick and test
// must agree on its meaning. Several tests also count in the timer or rewrite seq.step and
// seq.flags, so calling one twice in a frame changes the result. World state is read through the
// Nb() function table.
const BtlAiNeighbours &Nb() { return BtlAi_Nb(); }

constexpr f32 kPerPercent = F32(0x3C23D70A);  // 0.01
// Weights 0.3 for ki and 0.7 for health, used to rank the members in BtlAiPick_SwitchMember.
constexpr f32 kKiScoreWeight = F32(0x3E99999A);
constexpr f32 kHpScoreWeight = F32(0x3F333333);
// Multiples, 2.0 and 3.0, of move.dist[1] within which the two WaitNear tests count the opponent
// as close.
constexpr f32 kNearDistRatio = F32(0x40000000);
constexpr f32 kFarDistRatio = F32(0x40400000);
// ChargePart compares in tenths: a timer of 5 is met at a charge rate of 0.5, a timer of 10 at
// 1.0.
constexpr f32 kTimerRateScale = F32(0x41200000);
constexpr f32 kWaitBase = F32(0x41200000);  // 10
constexpr f32 kProbeRadius = F32(0x41700000);
constexpr f32 kQuarterPi = F32(0x3F490FDB);

// By level band 0..4.
constexpr f32 kDelayBase[5] = {F32(0x42340000), F32(0x42070000), F32(0x41B40000), F32(0x41340000), kZero};
constexpr s32 kMashLowHp[5] = {15, 7, 5, 3, 3};
constexpr s32 kMashPeriod[5] = {15, 10, 7, 5, 3};
// These are the values BtlAiStep_GuardUntilSafe tells apart: 0 watches the opponent's state, -1
// the opponent's skill kind, and anything else, here 15, a passing blast.
constexpr s32 kGuardModes[3] = {0, 15, -1};
// Skill-slot parameter index by the id the power-up chain replaced (prevId - 34).
constexpr int kPowerUpParam[20] = {1, 0, 2, 0, 6, 0, 0, 3, 4, 5, 0, 0, 0, 0, 0, 0, 7, 0, 0, 8};

constexpr int kSkillSlots = 3;  // slots the skill table has room for
// Byte offset into the skill table, with one byte per slot from there on.
constexpr int kSkillType = 318;

int Abs(int v) { return v < 0 ? -v : v; }
// A negative n becomes 0 before the cast, which would otherwise turn it into a huge range. The
// generator is called even then, so the number of draws does not depend on n.
u32 Draw(int n) { return Rand_Range(n > 0 ? static_cast<u32>(n) : 0u); }
int Target(const BtlAiWork *w) { return Nb().target(w->objId); }
int StateNo(int obj) { return Nb().stateNo(obj); }
int ClassOf(int obj) { return AiThink_StateClass(StateNo(obj)); }
int OwnClass(const BtlAiWork *w) { return ClassOf(w->objId); }
bool IsReactionClass(int c) { return c >= 1 && c <= 7; }
// Without gBtlAi the fighters read as zero units apart, not as far away.
f32 Distance() { return gBtlAi ? gBtlAi->distance : kZero; }

// Act rates 24..41 of the combo branch: the last six lie in the bytes after the act row, read
// from the profile as the data lays them out.
s32 ActRateAt(const BtlAiWork *w, int j) {
    const AiThProfile *p = BtlAi_Profile(w);
    // A rate of 0 means the branch is not drawn, so a missing profile or an index past the 42
    // readable bytes falls back to the default branch.
    if (!p || j < 0 || j >= 42) return 0;
    const u8 *lo = reinterpret_cast<const u8 *>(&p->lo) + offsetof(AiThRates, act);
    const u8 *hi = reinterpret_cast<const u8 *>(&p->hi) + offsetof(AiThRates, act);
    return BtlAi_ScaleByLevel(w->level, lo[j], hi[j]);
}

// Skill-table bytes of a slot; 0 without a table.
const u8 *SkillTable(const BtlAiWork *w) {
    const GAddr t = Nb().skillTable(w->objId);
    return t ? Port_Ptr<u8>(t) : nullptr;
}

int PoseClear(const BtlAiWork *w) { return !Nb().testPoseBit80(w->objId, 1); }

// Leaves seq.step at 1 and drops it to 0 for the single frame on which the countdown reloads. With
// a period of 3 the timer runs 3, 2, 1 and the steps are 1, 1, 0. Higher level bands repeat
// faster, and health below 10000 shortens the period in bands 1 to 3.
void Mash(BtlAiWork *w) {
    BtlAiSeq &seq = w->seq;
    seq.step = 1;
    const s32 old = seq.timer;
    seq.timer = old - 1;
    // The upper bound catches a timer left over from another use. The periods end at 15, so a
    // running countdown does not trip it.
    if (old < 2 || old > 16) {
        const int band = BtlAi_SeqBand(w->level);
        seq.timer = Nb().getHp(w->objId) < 10000 ? kMashLowHp[band] : kMashPeriod[band];
        seq.step = 0;
    }
}

bool InList(int id, std::initializer_list<int> ids) {
    for (int v : ids)
        if (v == id) return true;
    return false;
}

}  // namespace

// n is the number of alternatives the step offers and the last parameter is the argument from the
// AI data.
const BtlAiPickFn gBtlAiPickFuncs[kBtlAiPicks] = {
    BtlAiPick_Random,        BtlAiPick_ByArg,        BtlAiPick_ArgSeconds,   BtlAiPick_ArgFrames,
    BtlAiPick_KiTarget,      BtlAiPick_SkillCharge,  BtlAiPick_LevelDelay,   BtlAiPick_ComboBranch,
    BtlAiPick_FusionSlot,    BtlAiPick_TransformSlot, BtlAiPick_SwitchMember, BtlAiPick_DummyMode,
    BtlAiPick_PromptButton,  BtlAiPick_GuardMode,    BtlAiPick_Direction,    BtlAiPick_SetTimer,
};

const BtlAiStepFn gBtlAiStepFuncs[kBtlAiStepTests] = {
    BtlAiStep_ReachClass,     BtlAiStep_ChargeKi,        BtlAiStep_UntilBlocked,      BtlAiStep_Countdown,
    BtlAiStep_BlockedOrCharged, BtlAiStep_BlockedAndCharged, BtlAiStep_NotHit,        BtlAiStep_Charged,
    BtlAiStep_GuardUntilSafe, BtlAiStep_GuardCountdown,  BtlAiStep_ReachClassNoShots, BtlAiStep_OneFrame,
    BtlAiStep_FacingOpponent, BtlAiStep_SwitchQueued,    BtlAiStep_Unk14,             BtlAiStep_Unk15,
    BtlAiStep_WaitNear2,      BtlAiStep_FireSkill,       BtlAiStep_Unk18,             BtlAiStep_Unk19,
    BtlAiStep_Unk20,          BtlAiStep_Unk21,           BtlAiStep_WaitNear3,         BtlAiStep_Unk23,
};

// Six levels share a band, so level 17 gives 2. The clamps keep the result within the five-entry
// tables; level 30 would otherwise index entry 5.
int BtlAi_SeqBand(int level) {
    if (level < 0) return 0;
    if (level > 29) return 4;
    return level / 6;
}

// ---- shared parts ----

int BtlAiStep_IsAimed(BtlAiWork *w) {
    const BtlAiSeq &seq = w->seq;
    const int id = BtlAiSeq_TopId(w);
    int count = 0;
    const BtlAiSeqStep *steps = BtlAiSeq_Steps(id, &count);
    // A first step of class -1 asks for no particular state, so it counts as reached at once.
    if (steps && count > 0 && steps[0].cls == -1) return 1;
    const int state = StateNo(w->objId);
    const int c = AiThink_StateClass(state);
    // The fighter is still in the state the sequence began in. Without this test a matching class
    // left from before would pass as the sequence's own result. Class 0 is exempt, so a sequence
    // that waits for it can start from it.
    if (state == seq.startState && c != 0) return 0;
    // Sequence 46 stays reached once the flag is set, even after the state moves on.
    if (id == 46 && (seq.flags & kSeqRunReached)) return 1;
    if (AiThink_StateFlags(state) & 2) return 0;
    const BtlAiSeqStep *s = BtlAiSeq_CurrentStep(w);
    return s && s->cls == c ? 1 : 0;
}

int BtlAiStep_ChargePart(BtlAiWork *w) {
    BtlAiSeq &seq = w->seq;
    const f32 r = Nb().chargeRate(w->objId);
    // The charge state was reached and the rate is back at zero, so the charge is over whatever
    // the goal was.
    if ((seq.flags & kSeqRunReached) && r == kZero) return 1;
    // A falling rate means the charge was let go, and waiting on for the goal would not help.
    if (r < seq.charge) return 1;
    seq.charge = r;
    if (seq.timer != -1) return r * kTimerRateScale >= f32::fromInt(seq.timer) ? 1 : 0;
    if (r != kOne) return 0;
    // A full charge must be seen on two frames.
    if (seq.flags & kSeqRunFullCharge) return 1;
    seq.flags |= kSeqRunFullCharge;
    return 0;
}

// Besides testing for contact, this stores the current distance in seq.startDist on each call, so
// it is not a pure query.
int BtlAiStep_BlockedPart(BtlAiWork *w) {
    w->seq.startDist = Distance();
    const BtlAiNeighbours &nb = Nb();
    return nb.isBlockedByOpponent(w->objId) || (nb.stateWord(w->objId) & 0x20000000) ? 1 : 0;
}

// ---- picks ----

s32 BtlAiPick_Random(BtlAiWork *, s32 n, s32) { return static_cast<s32>(Draw(n)); }

// An argument at or past n gives -1; a negative argument is handed back unchanged.
s32 BtlAiPick_ByArg(BtlAiWork *, s32 n, s32 arg) { return arg < n ? arg : -1; }

// The argument packs two values: the last digit is the alternative and the rest counts units of 30
// frames. With n = 3, 42 picks alternative 2 and sets the timer to 120. A last digit of 9 draws
// the alternative instead. On -1 the timer keeps its old value.
s32 BtlAiPick_ArgSeconds(BtlAiWork *w, s32 n, s32 arg) {
    s32 s = Abs(arg) % 10;
    if (s == 9) s = static_cast<s32>(Draw(n));
    if (s >= n) return -1;
    w->seq.timer = (arg / 10) * 30;
    return s;
}

// Packed like ArgSeconds, but the leading digits are plain frames: with n = 5, 53 sets the timer
// to 5 and picks 3. A negative argument draws the time, so -50 gives 1 to 5. The digit matters
// only for five alternatives.
s32 BtlAiPick_ArgFrames(BtlAiWork *w, s32 n, s32 arg) {
    const s32 t = arg < 0 ? 1 + static_cast<s32>(Draw(Abs(arg) / 10)) : arg / 10;
    // Only digit 8 uses this value, but the draw must stay here to keep the random sequence in
    // step.
    const int r = static_cast<int>(Rand_Range(100));
    w->seq.timer = t;
    if (n != 5) return 0;
    const s32 s = Abs(arg) % 10;
    // Digit 8 draws the charge goal as well: 30 in 100 for -1 (full, seen twice), 30 for 10, and
    // otherwise 0 to 9 tenths, as ChargePart reads them.
    if (s == 8) {
        w->seq.timer = r < 30 ? -1 : r < 60 ? 10 : static_cast<s32>(Rand_Range(10));
        return static_cast<s32>(Rand_Range(5));
    }
    if (s == 5 || s == 9) return static_cast<s32>(Rand_Range(5));
    return s;
}

// Sets the goal for BtlAiStep_ChargeKi, a percentage of full ki except for 101. An unknown
// argument leaves the timer as it was.
s32 BtlAiPick_KiTarget(BtlAiWork *w, s32, s32 arg) {
    switch (arg) {
    case 0:
        w->seq.timer = 100;
        break;
    case 1:
        w->seq.timer = 101;  // wait for the power-up
        break;
    case 2:
        w->seq.timer = w->costMax;
        break;
    case 3:
        w->seq.timer = w->costMin;
        break;
    default:
        break;
    }
    return 0;
}

// Draws how long FireSkill holds the skill, as a percentage: 100 or 0 with 30 chances in 100 each,
// otherwise 0 to 99. The first draw comes before the slot check, so a refused slot uses it up too.
s32 BtlAiPick_SkillCharge(BtlAiWork *w, s32, s32) {
    const int r = static_cast<int>(Rand_Range(100));
    const s32 slot = w->plan.slot;
    if (slot == -1 || slot == 2) return -1;
    w->seq.timer = r < 30 ? 100 : r < 60 ? 0 : static_cast<s32>(Rand_Range(100));
    return slot;
}

s32 BtlAiPick_LevelDelay(BtlAiWork *w, s32, s32 arg) {
    const int r = static_cast<int>(Rand_Range(100));
    if (arg == 2) {
        // 30 frames at level 0 down to 10 at level 29.
        w->seq.timer = w->level >= 0 ? (f32::fromInt((29 - w->level) * 20) / kAiLevelSteps + kWaitBase).toInt() : 0;
    } else if (arg == 1) {
        // The delay runs from half the band's value to just under all of it. In band 0 the base is
        // 22.5, so r = 50 gives 22.5 + 11.25 = 33.75 before the conversion to an integer. Band 4
        // gives no delay.
        const f32 base = kDelayBase[BtlAi_SeqBand(w->level)] * kHalf;
        w->seq.timer = (base + f32::fromInt(r) * kPerPercent * base).toInt();
    }
    return 0;
}

// Each blast step k has three rates that split the 0 to 99 draw; whatever they leave over falls to
// branch 0. With rates 50, 30 and 10, a draw of 60 takes branch 1, 85 takes branch 2 and 95 takes
// branch 0.
s32 BtlAiPick_ComboBranch(BtlAiWork *w, s32 n, s32) {
    BtlAiSeq &seq = w->seq;
    const int k = AiThink_GetBlastStep(w);
    const s32 r = static_cast<s32>(Rand_Range(100));
    // With a single alternative there is nothing to choose, and the branch memory is cleared.
    if (n == 1) {
        seq.flags &= ~kSeqRunComboBranch;
        return 0;
    }
    const s32 c0 = ActRateAt(w, 24 + 3 * k), c1 = ActRateAt(w, 25 + 3 * k), c2 = ActRateAt(w, 26 + 3 * k);
    if (r < c0) return 0;
    // Branch 1 taken at step 0 is remembered, and step 1 then stays on branch 0.
    if (k == 1 && (seq.flags & kSeqRunComboBranch)) return 0;
    if (r < c0 + c1) {
        if (k == 0) seq.flags |= kSeqRunComboBranch;
        return 1;
    }
    // Status bit 61 rules out branch 2, and its share goes to branch 0 without being drawn again.
    if (r < c0 + c1 + c2) return (w->status.flags & BtlAiBit(61)) ? 0 : 2;
    return 0;
}

// No suitable slot (-1) becomes alternative 0, so this pick does not fail.
s32 BtlAiPick_FusionSlot(BtlAiWork *w, s32, s32) {
    const int s = Nb().pickFusionSlot(w->objId);
    return s == -1 ? 0 : s;
}

s32 BtlAiPick_TransformSlot(BtlAiWork *w, s32, s32) {
    const int s = Nb().pickTransformSlot(w->objId);
    return s == -1 ? 0 : s;
}

// Ranks the reserve members by health and ki, then draws among the best three. The member goes
// into seq.timer, where BtlAiStep_SwitchQueued looks for it; the return value is a separate draw
// among the n alternatives.
s32 BtlAiPick_SwitchMember(BtlAiWork *w, s32 n, s32) {
    const BtlAiNeighbours &nb = Nb();
    const int r = static_cast<int>(Rand_Range(100));
    constexpr int kMaxMembers = 8;
    int members = nb.memberCount(w->objId);
    // The candidate arrays hold eight entries, so a larger team is cut off here.
    if (members > kMaxMembers) members = kMaxMembers;
    const int active = nb.activeMember(w->objId);
    int cand[kMaxMembers], score[kMaxMembers], count = 0;
    for (int m = 0; m < members; ++m) {
        if (m == active) continue;
        const int hp = nb.memberHpPercent(w->objId, m);
        // A member at 0 percent health cannot be a candidate.
        if (hp == 0) continue;
        const int ki = nb.memberKiPercent(w->objId, m);
        const int sc = (f32::fromInt(hp) * kHpScoreWeight).toInt() + (f32::fromInt(ki) * kKiScoreWeight).toInt();
        // Insertion after every equal score keeps the member order of ties.
        int at = count;
        while (at > 0 && score[at - 1] < sc) {
            cand[at] = cand[at - 1];
            score[at] = score[at - 1];
            --at;
        }
        cand[at] = m;
        score[at] = sc;
        ++count;
    }
    // A lone candidate skips the final draw that the other paths make, so the paths use up
    // different numbers of random values.
    if (count == 1) {
        w->seq.timer = cand[0];
        return 0;
    }
    // The chances are 60 and 40 for two candidates, 50, 35 and 15 for three, and 40, 30 and 30
    // beyond that. With none the timer falls back to member 0.
    switch (count) {
    case 0:
        w->seq.timer = 0;
        break;
    case 2:
        w->seq.timer = r <= 59 ? cand[0] : cand[1];
        break;
    case 3:
        w->seq.timer = r <= 49 ? cand[0] : r <= 84 ? cand[1] : cand[2];
        break;
    default:  // four or more: never past the third
        w->seq.timer = r <= 39 ? cand[0] : r <= 69 ? cand[1] : cand[2];
        break;
    }
    return static_cast<s32>(Draw(n));
}

// Levels below -1 encode a mode: -2 gives 0, -3 gives 1 and so on. Other levels give 0.
s32 BtlAiPick_DummyMode(BtlAiWork *w, s32, s32) { return w->level < -1 ? -w->level - 2 : 0; }

// If several bits are set, the first one tested wins; with none of the five set there is no
// choice.
s32 BtlAiPick_PromptButton(BtlAiWork *w, s32, s32) {
    const int b = Nb().promptButtons(w->objId);
    if (b & 0x10) return 0;
    if (b & 0x20) return 1;
    if (b & 0x40) return 2;
    if (b & 0x80) return 3;
    if (b & 0x04) return 4;
    return -1;
}

s32 BtlAiPick_GuardMode(BtlAiWork *w, s32, s32 arg) {
    if (arg < 1 || arg > 3) return -1;
    w->seq.timer = kGuardModes[arg - 1];
    return 0;
}

// With four or eight alternatives the direction is a weighted draw and the argument's last digit
// is ignored; other counts use that digit directly. The remaining digits set the timer in units of
// 30 frames, except that a single alternative returns before the timer is touched.
s32 BtlAiPick_Direction(BtlAiWork *w, s32 n, s32 arg) {
    const BtlAiNeighbours &nb = Nb();
    const s32 s = Abs(arg) % 10;
    if (n == 1) return 0;
    s32 choice = s;
    if (n == 4 || n == 8) {
        int out = -1;
        // Without an outward direction each of the n choices weighs 10, which makes this the total
        // weight.
        int range = 10 * n;
        Vec4 pos{};
        nb.getPos(w->objId, &pos);
        const f32 fromCentre = Port_sqrtf(pos.x * pos.x + pos.z * pos.z);
        // Away from the middle of the stage, or on the special stages at any position, directions
        // leading outwards become less likely.
        if (nb.stage4Or27() || fromCentre > nb.stageInnerRadius() * kHalf) {
            // Of the n probes 15 units around the fighter, the one farthest from the centre.
            Vec4 rot{};
            nb.getRot(w->objId, &rot);
            f32 best = kZero;
            for (int i = 0; i < n; ++i) {
                const f32 a = rot.y + f32::fromInt(i) * kQuarterPi;
                const f32 px = pos.x + Port_sinf(a) * kProbeRadius, pz = pos.z + Port_cosf(a) * kProbeRadius;
                const f32 d = px * px + pz * pz;
                // The first probe is taken whatever its distance, so out is a valid index after
                // the loop.
                if (out < 0 || d > best) {
                    best = d;
                    out = i;
                }
            }
            // Must equal the sum of the weights used below: for eight directions 5 * 10 + 3 * 3 =
            // 59, for four 3 * 10 + 3 = 33.
            range = n == 8 ? 59 : 33;
        }
        const int r = static_cast<int>(Draw(range));
        int sum = 0;
        choice = n - 1;
        // Walks the running total until it passes the draw. With n = 4, out = 1 and r = 12 the
        // totals are 10 and 13, so direction 1 is chosen.
        for (int i = 0; i < n; ++i) {
            bool nearOut = i == out;
            // With eight directions the two neighbours of the outward one are held back as well;
            // adding 7 modulo 8 steps back by one and wraps from 0 to 7.
            if (n == 8 && out >= 0) nearOut = nearOut || i == (out + 1) % 8 || i == (out + 7) % 8;
            sum += nearOut ? 3 : 10;
            if (sum > r) {
                choice = i;
                break;
            }
        }
    }
    if (choice >= n) return -1;
    w->seq.timer = (arg / 10) * 30;
    return choice;
}

s32 BtlAiPick_SetTimer(BtlAiWork *w, s32, s32 arg) {
    w->seq.timer = arg;
    return 0;
}

// ---- step tests ----

s32 BtlAiStep_ReachClass(BtlAiWork *w) { return BtlAiStep_IsAimed(w); }

s32 BtlAiStep_ChargeKi(BtlAiWork *w) {
    const BtlAiNeighbours &nb = Nb();
    BtlAiWork *tw = BtlAi_ActorWork(Target(w));
    // Asked from the target's side: once the target has got behind its opponent, charging ends
    // early. A target without AI work skips the test.
    if (tw && BtlAiSense_IsBehindOpponent(tw)) return 1;
    if (w->seq.timer == 101) return nb.poweredUp(w->objId) ? 1 : 0;
    const int need = (f32::fromInt(w->seq.timer) / kAiPercent * kAiKiFull).toInt();
    return nb.getKi(w->objId) >= need ? 1 : 0;
}

s32 BtlAiStep_UntilBlocked(BtlAiWork *w) {
    // Back in class 0 the move is over, so there is no contact left to wait for.
    if (OwnClass(w) == 0) return 1;
    return BtlAiStep_BlockedPart(w);
}

// Ends on the call that finds the timer at 1 or less, so a timer of 3 takes three calls. Frames on
// which anyHasFlag128 holds are not counted.
s32 BtlAiStep_Countdown(BtlAiWork *w) {
    if (Nb().anyHasFlag128()) return 0;
    const s32 old = w->seq.timer;
    w->seq.timer = old - 1;
    return old < 2 ? 1 : 0;
}

// Contact is tested first, and when it holds the charge is not sampled on that frame.
s32 BtlAiStep_BlockedOrCharged(BtlAiWork *w) { return BtlAiStep_BlockedPart(w) || BtlAiStep_ChargePart(w) ? 1 : 0; }

// The charge is sampled only on frames with contact, so seq.charge does not follow the rate in
// between.
s32 BtlAiStep_BlockedAndCharged(BtlAiWork *w) {
    return BtlAiStep_BlockedPart(w) && BtlAiStep_ChargePart(w) ? 1 : 0;
}

s32 BtlAiStep_NotHit(BtlAiWork *w) { return IsReactionClass(OwnClass(w)) ? 0 : 1; }

s32 BtlAiStep_Charged(BtlAiWork *w) { return BtlAiStep_ChargePart(w); }

s32 BtlAiStep_GuardUntilSafe(BtlAiWork *w) {
    const BtlAiNeighbours &nb = Nb();
    const int target = Target(w);
    // Sequence 69 selects its step from the opponent's class on each call: 16 gives step 1, 17
    // gives step 2 and others step 0.
    if (BtlAiSeq_TopId(w) == 69) {
        const int tc = ClassOf(target);
        w->seq.step = tc == 16 ? 1 : tc == 17 ? 2 : 0;
    }
    if (w->seq.timer == -1) {
        const int k = nb.oppSkillKind(w->objId);
        return k != 1 && k != 2 ? 1 : 0;
    }
    if (w->seq.timer == 0)
        return !(AiThink_StateFlags(StateNo(target)) & 2) && !nb.checkUnkCAC(target) ? 1 : 0;
    return nb.isBlastPassing(w->objId) ? 0 : 1;
}

// Counts down only while the opponent is not in a state with flag 2, and checkUnkCAC restarts the
// count at 30. Unlike BtlAiStep_Countdown it ends when it finds 0, so a timer of 3 takes four
// calls.
s32 BtlAiStep_GuardCountdown(BtlAiWork *w) {
    const BtlAiNeighbours &nb = Nb();
    const int target = Target(w);
    if (AiThink_StateFlags(StateNo(target)) & 2) return 0;
    if (nb.checkUnkCAC(target)) w->seq.timer = 30;
    if (nb.anyHasFlag128()) return 0;
    const s32 old = w->seq.timer;
    w->seq.timer = old - 1;
    return old <= 0 ? 1 : 0;
}

s32 BtlAiStep_ReachClassNoShots(BtlAiWork *w) {
    return BtlAiStep_IsAimed(w) && Nb().blastShots(w->objId) == 0 ? 1 : 0;
}

// The timer serves as a marker: the first call sets it to -1 and waits, the next one passes. A
// timer already at -1 passes at once.
s32 BtlAiStep_OneFrame(BtlAiWork *w) {
    if (w->seq.timer == -1) return 1;
    w->seq.timer = -1;
    return 0;
}

// Passes when the opponent lies in the half-plane in front of the fighter. It also keeps the last
// facing in seq, which lets it notice when turning has stopped.
s32 BtlAiStep_FacingOpponent(BtlAiWork *w) {
    const BtlAiNeighbours &nb = Nb();
    BtlAiSeq &seq = w->seq;
    Vec4 rot{}, own{}, tgt{};
    nb.getRot(w->objId, &rot);
    f32 fx = Port_sinf(rot.y), fz = Port_cosf(rot.y);
    const f32 flen = Port_sqrtf(fx * fx + fz * fz);
    if (flen > kZero) {
        fx = fx / flen;
        fz = fz / flen;
    }
    // The fighter did not turn since the last frame: let go of everything.
    if (fx == seq.dirX && fz == seq.dirZ) BtlAiPad_Clear(&w->pad, 0);
    seq.dirX = fx;
    seq.dirZ = fz;
    nb.getPos(w->objId, &own);
    nb.getPos(Target(w), &tgt);
    // Normalising the way to the target does not change the sign of the product.
    const f32 dx = tgt.x - own.x, dz = tgt.z - own.z;
    // Exactly sideways, or at the same spot, the product is 0 and does not count as facing.
    return fx * dx + fz * dz > kZero ? 1 : 0;
}

s32 BtlAiStep_SwitchQueued(BtlAiWork *w) { return Nb().switchTarget(w->objId) == w->seq.timer ? 1 : 0; }

// Timer 1 and 2 select two kinds of clash, each with its own counters and rates. The draw comes
// first, so it is also made when the timer holds neither.
s32 BtlAiStep_Unk14(BtlAiWork *w) {
    const BtlAiNeighbours &nb = Nb();
    BtlAiSeq &seq = w->seq;
    const s32 r = static_cast<s32>(Rand_Range(100));
    const int target = Target(w);
    int own, theirs, ahead, behind;
    if (seq.timer == 1) {
        own = nb.clashCountB(w->objId);
        theirs = nb.clashCountB(target);
        ahead = 8;
        behind = 7;
    } else if (seq.timer == 2) {
        own = nb.clashCountA(w->objId);
        theirs = nb.clashCountA(target);
        ahead = 10;
        behind = 9;
    } else {
        return 1;
    }
    // A tie counts as being behind.
    const s32 threshold = BtlAi_MiscRate(w, own > theirs ? ahead : behind);
    // Moves on through steps 0 to 3 and wraps from 3 to 0.
    if (r < threshold) seq.step = (seq.step + 1) % 4;
    if (seq.timer == 1) return OwnClass(w) != 32 ? 1 : 0;
    return nb.isInClashA(w->objId) ? 0 : 1;
}

// seq.step names the move slot here, and only 0 and 1 are valid; any other value ends the step, as
// does reaching the wanted class.
s32 BtlAiStep_Unk15(BtlAiWork *w) {
    const BtlAiNeighbours &nb = Nb();
    const int slot = w->seq.step;
    if (slot > 1 || slot < 0 || BtlAiStep_IsAimed(w)) return 1;
    const GAddr table = nb.moveTable(w->objId);
    const u8 *moves = table ? Port_Ptr<u8>(table) : nullptr;
    int kind = 0, move = 0;
    if (moves) {
        kind = moves[kAiMoveKind + slot];
        // The move id is stored as two bytes, low byte first. Without a table kind and move stay
        // 0, which matches none of the tests below.
        move = moves[kAiMoveId + 2 * slot] | (moves[kAiMoveId + 2 * slot + 1] << 8);
    }
    if (kind == 4) w->seq.flags |= kSeqRunNoHitStop;
    if ((move == 12 || move == 51 || move == 55) && nb.isMoveSlotActive(w->objId, slot)) return 1;
    // Set again on each waiting frame, so the full 300 still stands when the wait ends.
    w->plan.cooldown = 300;
    return 0;
}

// The timer counts up here, and 60 is the limit after which the step passes at any distance.
s32 BtlAiStep_WaitNear2(BtlAiWork *w) {
    const s32 old = w->seq.timer;
    w->seq.timer = old + 1;
    return old >= 60 || Distance() <= kNearDistRatio * w->move.dist[1] ? 1 : 0;
}

// Works in two phases. Until the skill's class is seen it waits or retries; kSeqRunSkillStarted
// then marks the start, and later calls only decide how long to hold. A missing slot or too little
// ki ends the step.
s32 BtlAiStep_FireSkill(BtlAiWork *w) {
    const BtlAiNeighbours &nb = Nb();
    BtlAiSeq &seq = w->seq;
    const int slot = w->plan.slot;
    if (slot == -1) return 1;
    const u8 *skills = SkillTable(w);
    // No table or a slot it has no room for: nothing to fire.
    if (!skills || slot < 0 || slot >= kSkillSlots) return 1;
    if (!BtlAiStep_IsAimed(w) && !(seq.flags & kSeqRunSkillStarted)) {
        // Reaching the class and losing it again before the start is noted leads to a retry, if ki
        // still covers the cost. Clearing kSeqRunReached makes the next call wait afresh.
        if (!(seq.flags & kSeqRunReached)) return 0;
        s32 cost;
        const u8 *c = skills + kAiSkillCost + 4 * slot;
        // Four bytes per slot, low byte first. The top byte is widened to unsigned before the
        // shift, so a set high bit does not land in the sign of an int.
        cost = static_cast<s32>(c[0] | (c[1] << 8) | (c[2] << 16) | (static_cast<u32>(c[3]) << 24));
        if (nb.getKi(w->objId) < cost) return 1;
        seq.flags &= ~kSeqRunReached;
        seq.flags ^= kSeqRunSilent;
        return 0;
    }
    // Once set, leaving the class no longer leads back into the retry path above.
    seq.flags |= kSeqRunSkillStarted;
    if (BtlAiSeq_TopId(w) == 63) return 1;
    seq.waitTimer = 0;
    const int own = OwnClass(w);
    // Kind 5 on the special stages is held for as long as the fighter stays in class 22, with the
    // pose bit choosing step 2 or 3.
    if (skills[kAiSkillKind + slot] == 5 && nb.stage4Or27()) {
        if (own != 22) return 1;
        seq.step = PoseClear(w) ? 2 : 3;
        return 0;
    }
    // Only a type 2 skill in class 22 is held; others are finished once started.
    if (!(skills[kSkillType + slot] == 2 && own == 22)) return 1;
    const int tc = ClassOf(Target(w));
    // A target in class 2 keeps the hold going, even past the goal in the timer.
    if (tc == 2) return 0;
    if (InList(tc, {15, 16, 17, 22, 23, 24, 25, 28})) return 1;
    return seq.timer <= (nb.unkE44B(w->objId) * kAiPercent).toInt() ? 1 : 0;
}

s32 BtlAiStep_Unk18(BtlAiWork *w) {
    Mash(w);
    return IsReactionClass(OwnClass(w)) ? 0 : 1;
}

// Mash runs before the test, so seq.step is updated on the finishing frame too.
s32 BtlAiStep_Unk19(BtlAiWork *w) {
    Mash(w);
    return Nb().stunTimer(w->objId) <= 0 ? 1 : 0;
}

s32 BtlAiStep_Unk20(BtlAiWork *w) { return Nb().isOppSkillFlag4(w->objId) ? 0 : 1; }

s32 BtlAiStep_Unk21(BtlAiWork *w) {
    Mash(w);
    return Nb().testFlagBE(w->objId) ? 0 : 1;
}

// The 60-call limit overrides both other conditions; before it the fighter must be within range
// and have reached the class.
s32 BtlAiStep_WaitNear3(BtlAiWork *w) {
    const s32 old = w->seq.timer;
    w->seq.timer = old + 1;
    if (old >= 60) return 1;
    if (Distance() > kFarDistRatio * w->move.dist[1]) return 0;
    return BtlAiStep_IsAimed(w);
}

// Follows a power-up: on the special stages it looks up the skill tied to the replaced sequence
// and, for kind 5, waits until the fighter is back in class 0. On other stages reaching the class
// is enough.
s32 BtlAiStep_Unk23(BtlAiWork *w) {
    const BtlAiNeighbours &nb = Nb();
    if (!BtlAiStep_IsAimed(w)) return 0;
    if (!nb.stage4Or27()) return 1;
    const int prev = w->seq.prevId;
    // The list also keeps prev - 34 within the 20 entries of kPowerUpParam; 50, for example, reads
    // entry 16, which is 7.
    if (!InList(prev, {34, 36, 38, 41, 42, 43, 45, 46, 50, 53})) return 0;
    const int slot = nb.paramByte8F(w->objId, kPowerUpParam[prev - 34]);
    const u8 *skills = SkillTable(w);
    // A slot the skill table has no room for reads as no special kind.
    if (!skills || slot < 0 || slot >= kSkillSlots || skills[kAiSkillKind + slot] != 5) return 1;
    // The step is chosen anew on each call, so it follows the pose bit while the test waits.
    w->seq.step = PoseClear(w) ? 1 : 0;
    return OwnClass(w) == 0 ? 1 : 0;
}
