// The computer opponent's situation sensing: three passes over the fighter and its target that
// rebuild the situation bits each frame and keep the reaction bits between frames.
#include "battle/ai/btl_ai_sense.h"

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_nb.h"
#include "port/fpu/mathf.h"

namespace {

// These constants are raw single-precision bits. The ki bands below start at 20 and 60 percent,
// the near distance is 30, and the switch score weighs health by 70 and ki by 30.
constexpr f32 kDiameterPerRadius = F32(0x40000000);
constexpr f32 kKiBandLow = F32(0x41A00000);
constexpr f32 kNearDist = F32(0x41F00000);
constexpr f32 kKiScoreWeight = F32(0x41F00000);
constexpr f32 kKiBandMid = F32(0x42700000);
constexpr f32 kHpScoreWeight = F32(0x428C0000);
constexpr f32 kAiKiFullNeg = F32(0xC7C35000);
constexpr f32 kSteepAngle = F32(0x3F333333);
constexpr f32 kSteepAngleNeg = F32(0xBF333333);
constexpr f32 kActiveProgressEnd = F32(0x40400000);

const BtlAiNeighbours &Nb() { return BtlAi_Nb(); }
int Target(const BtlAiWork *w) { return Nb().target(w->objId); }
int OwnClass(const BtlAiWork *w) { return AiThink_StateClass(Nb().stateNo(w->objId)); }
int TargetClass(const BtlAiWork *w) { return AiThink_StateClass(Nb().stateNo(Target(w))); }
f32 Distance() { return gBtlAi ? gBtlAi->distance : kZero; }
bool React(const BtlAiWork *w, int bit) { return (w->status.react >> bit) & 1; }
// This file sets reaction bits 0, 1, 2, 3 and 9. The other bits are only tested or cleared here,
// so a test that waits on one of them stays open until other code sets it.
void SetReact(BtlAiWork *w, int bit) { w->status.react |= 1 << bit; }
void ClearReact(BtlAiWork *w, int bit) { w->status.react &= ~(1 << bit); }
void Set(BtlAiWork *w, int bit) { w->status.flags |= BtlAiBit(bit); }
bool StateWord(const BtlAiWork *w, int bit) { return (Nb().stateWord(w->objId) >> bit) & 1; }
bool Within(int v, int lo, int hi) { return v >= lo && v <= hi; }

bool Idle(const BtlAiWork *w) { return w->seq.depth <= 0; }
u32 FirstEntry(const BtlAiWork *w) { return w->seq.stack[0].id; }
// The stack must hold at least one entry, because an empty one would give index -1. Callers test
// Idle first. A depth past the stack is held to the last slot.
u32 TopEntry(const BtlAiWork *w) {
    const int d = w->seq.depth > kBtlAiSeqDepth ? kBtlAiSeqDepth : w->seq.depth;
    return w->seq.stack[d - 1].id;
}
// "The sequence is idle or its first entry is not id."
bool FirstNot(const BtlAiWork *w, u32 id) { return Idle(w) || FirstEntry(w) != id; }
bool FirstIs(const BtlAiWork *w, u32 id) { return !Idle(w) && FirstEntry(w) == id; }

// The result runs on a scale where 1 is full health. The maximum must not be zero, as it is the
// divisor.
f32 HpRatio(const BtlAiWork *w) { return f32::fromInt(Nb().getHp(w->objId)) / f32::fromInt(Nb().getHpMax(w->objId)); }
f32 KiPercent(const BtlAiWork *w) { return f32::fromInt(Nb().getKi(w->objId)) / kAiKiFull * kAiPercent; }

// The target's AI work, whose object id is the one the behind tests use.
bool TargetBehindItsTarget(const BtlAiWork *w) {
    BtlAiWork *t = BtlAi_ActorWork(Target(w));
    return t && BtlAiSense_IsBehindOpponent(t);
}

}  // namespace

// ---- shared tests ----

int BtlAiSense_IsBehindOpponent(BtlAiWork *w) {
    const int target = Target(w);
    Vec4 own, pos, rot;
    Nb().getPos(w->objId, &own);
    Nb().getPos(target, &pos);
    Nb().getRot(target, &rot);
    // The flat direction from this fighter to its target is compared with the way the target
    // faces. With the fighter at the origin, the target at z 10 and yaw 0, both directions are (0,
    // 1) and the product is 1, which means behind. A zero length returns 0 before it can become a
    // divisor.
    f32 vx = pos.x - own.x, vz = pos.z - own.z;
    const f32 len = Port_sqrtf(vx * vx + vz * vz);
    if (!(len > kZero)) return 0;
    vx = vx / len;
    vz = vz / len;
    f32 fx = Port_sinf(rot.y), fz = Port_cosf(rot.y);
    const f32 flen = Port_sqrtf(fx * fx + fz * fz);
    if (!(flen > kZero)) return 0;
    fx = fx / flen;
    fz = fz / flen;
    return vx * fx + vz * fz > kZero ? 1 : 0;
}

int BtlAiSense_IsSteep(BtlAiWork *w) {
    Vec4 own, pos;
    Nb().getPos(w->objId, &own);
    Nb().getPos(Target(w), &pos);
    const f32 dx = pos.x - own.x, dy = pos.y - own.y, dz = pos.z - own.z;
    const f32 d = Port_sqrtf(dx * dx + dy * dy + dz * dz);
    if (d < kNearDist) return 0;
    // The second argument is the full distance, not the flat one, so the angle stays within a
    // quarter of pi, about 0.785. A rise of 45 over a distance of 50 gives about 0.73 and counts
    // as steep, while a rise of 40 gives about 0.67 and does not.
    const f32 angle = Port_atan2f(dy, d);
    return angle <= kSteepAngleNeg || angle >= kSteepAngle ? 1 : 0;
}

// This test has a side effect: each call in classes 15 to 17 reloads or lowers downTimer, so
// calling it twice in a frame shortens the wait. After a reload to 4, the next three calls still
// answer busy and the fourth answers 0.
int BtlAiSense_IsBusy(BtlAiWork *w) {
    const int state = Nb().stateNo(w->objId);
    if (AiThink_StateFlags(state) & 1) return 1;
    const int cls = AiThink_StateClass(state);
    if (!Within(cls, 15, 17)) return 0;
    // The target's attack keeps a downed fighter busy a few frames more.
    if (Nb().checkUnkCAC(Target(w)) == 1) {
        w->status.downTimer = 4;
        return 1;
    }
    const s32 t = w->status.downTimer;
    w->status.downTimer = t < 2 ? 0 : t - 1;
    return t > 1 ? 1 : 0;
}

// The limits are widened by twice the fighter's radius. With radius 5 and limits 20 and 60, a
// distance under 30 is range 0, under 70 is range 1, and anything else is range 2. Without the
// shared AI work the answer is -1, and the passes then set no range bit.
int BtlAiSense_GetRange(BtlAiWork *w) {
    if (!gBtlAi) return -1;
    const f32 twoR = Nb().getRadius(w->objId) * kDiameterPerRadius;
    const f32 d = Distance();
    if (w->move.dist[1] + twoR > d) return 0;
    if (w->move.dist[2] + twoR > d) return 1;
    return 2;
}

int BtlAiSense_CheckSwitch(BtlAiWork *w) { return !Nb().poweredUp(w->objId) && Nb().canSwitch(w->objId) ? 1 : 0; }

int BtlAiSense_CheckAct10(BtlAiWork *w) {
    if (!FirstIs(w, 10)) return 0;
    SetReact(w, 3);
    const f32 d = Distance();
    // unk24 holds the distance saved when sequence 10 started its step 0. From 100, a distance of
    // 40 with a near limit of 20 gives 2, as the gap has more than halved but is not yet inside
    // the limit. Basic raises bit 63 for 2 alone.
    return w->status.unk24 * kHalf > d && d > w->move.dist[1] ? 2 : 1;
}

// Update compares the target's class with the one stored here, and CheckBit40 compares the state,
// so this call settles which later changes count as new.
void BtlAiSense_NoteOppState(BtlAiWork *w) {
    const int state = Nb().stateNo(Target(w));
    w->status.oppAction = state;
    w->status.oppClass = AiThink_StateClass(state);
}

// ---- situation bits with their own tests ----

int BtlAiSense_CheckBit28(BtlAiWork *w) {
    const int own = OwnClass(w), opp = TargetClass(w);
    if (BtlAiSense_GetRange(w) != 0 || Within(own, 13, 23) || !Within(opp, 13, 17)) return 0;
    if (TargetBehindItsTarget(w) || !Nb().isUnkCACPaired(Target(w)) || React(w, 5)) return 0;
    SetReact(w, 1);
    return 1;
}

int BtlAiSense_CheckBit29(BtlAiWork *w) {
    const int opp = TargetClass(w);
    if (React(w, 9) || !Within(opp, 15, 17) || BtlAiSense_GetRange(w) != 0) return 0;
    // The latch and the stored class belong together. If the class were not stored, Update would
    // see a changed class on the next frame, clear bit 9 and let this test fire again for the same
    // situation.
    SetReact(w, 9);
    w->status.oppClass = opp;
    return 1;
}

int BtlAiSense_CheckBit31(BtlAiWork *w) {
    if (React(w, 7)) return 0;
    const int kind = Nb().oppSkillKind(w->objId);
    const f32 progress = Nb().techniqueProgress(Target(w));
    // With a kind other than 0 the window runs from 1 up to but not including 3, and class 24 is
    // required. Kind 0 uses 0 to 1 with both ends included.
    if (kind != 0) return TargetClass(w) == 24 && progress >= kOne && progress < kActiveProgressEnd ? 1 : 0;
    return progress >= kZero && progress <= kOne ? 1 : 0;
}

int BtlAiSense_CheckBit32(BtlAiWork *w) {
    const int obj = w->objId, target = Target(w);
    const int kind = Nb().oppSkillKind(obj);
    const int sub = Nb().oppMoveKind(obj);
    const f32 progress = Nb().techniqueProgress(target);
    if (React(w, 6) || !Nb().isUnk106CLow(obj)) return 0;
    // These kinds are judged by reach: with radius 5 and target speed 20, a distance of 25 or less
    // passes.
    if (kind == 1 || kind == 2 || kind == 5) return Nb().getRadius(obj) + Nb().getSpeed(target) >= Distance() ? 1 : 0;
    if (kind == -1 || kind == 0 || kind > 6) {
        if (sub != 0) return (Nb().attackAttr(target) & 1) && progress >= kOne && progress < kActiveProgressEnd ? 1 : 0;
        return Nb().findIncomingBlast(obj, 3) != -1 ? 1 : 0;
    }
    return Nb().findIncomingBlast(obj, 2) != -1 ? 1 : 0;  // kinds 3, 4, 6
}

int BtlAiSense_CheckBit33(BtlAiWork *w) { return StateWord(w, 45) && !React(w, 8) ? 1 : 0; }

int BtlAiSense_CheckBit34(BtlAiWork *w) {
    const int state = Nb().stateNo(Target(w));
    if (OwnClass(w) != 26 || !(Within(state, 55, 58) || Within(state, 60, 63))) return 0;
    if (!Idle(w) && TopEntry(w) == 71) return 0;
    return Nb().testFlag66(w->objId) == 1 ? 1 : 0;
}

int BtlAiSense_CheckBit35(BtlAiWork *w) {
    const int kind = Nb().oppSkillKind(w->objId);
    const f32 progress = Nb().techniqueProgress(Target(w));
    // A progress of -1 needs its own test, because it would otherwise pass the upper limit of 1.
    return kind != 0 && progress != kMinusOne && !React(w, 10) && !Nb().isUnk1070Set(w->objId) && progress <= kOne ? 1
                                                                                                                   : 0;
}

int BtlAiSense_CheckBit36(BtlAiWork *w) {
    const int kind = Nb().oppSkillKind(w->objId);
    return (kind == 1 || kind == 2) && !React(w, 11) ? 1 : 0;
}

int BtlAiSense_CheckBit37(BtlAiWork *w) { return Nb().oppSkillKind(w->objId) == 3 && !React(w, 12) ? 1 : 0; }
int BtlAiSense_CheckBit38(BtlAiWork *w) { return Nb().oppSkillKind(w->objId) == 0 && !React(w, 13) ? 1 : 0; }

int BtlAiSense_CheckBit39(BtlAiWork *w) {
    return Nb().isOppSkillFlag4(w->objId) && (Nb().paramFlags(w->objId) & 2) ? 1 : 0;
}

int BtlAiSense_CheckBit40(BtlAiWork *w) {
    const int target = Target(w);
    const BtlAiWork *t = BtlAi_ActorWork(target);
    const int opp = TargetClass(w);
    if (!t || !Nb().poweredUp(t->objId) || !TargetBehindItsTarget(w) || (opp != 13 && opp != 14)) {
        // When the situation lapses, bit 4 is cleared, so the next occurrence can be reported.
        ClearReact(w, 4);
        return 0;
    }
    if (!StateWord(w, 46) || React(w, 4)) return 0;
    // Bit 20 holds the test back while the target still shows the state saved in oppAction. A
    // different state drops the hold, and the bit may be raised in this same call.
    if (React(w, 20)) {
        if (Nb().stateNo(target) == w->status.oppAction) return 0;
        ClearReact(w, 4);
        ClearReact(w, 20);
    }
    return FirstNot(w, 92) ? 1 : 0;
}

int BtlAiSense_CheckBit41(BtlAiWork *w) {
    // The near limit is used without the doubled radius that GetRange adds, so the target must be
    // closer here than for range 0.
    if (!TargetBehindItsTarget(w) || !(w->move.dist[1] >= Distance())) return 0;
    return FirstNot(w, 6) && FirstNot(w, 80) && FirstNot(w, 92) ? 1 : 0;
}

int BtlAiSense_CheckBit43(BtlAiWork *w) {
    // The four bits 41 to 44 are compared as one number, so bit 41 must be set and 42, 43 and 44
    // must all be clear.
    return ((Nb().stateWord(w->objId) >> 41) & 0xF) == 1 && React(w, 19) ? 1 : 0;
}

int BtlAiSense_CheckBit49(BtlAiWork *w) { return OwnClass(w) == 6 && FirstNot(w, 80) ? 1 : 0; }

// The result tells two cases apart: 1 when sequence 81 is already the first entry, 2 when it is
// not. CheckBit51 does the same with sequence 82.
int BtlAiSense_CheckBit50(BtlAiWork *w) {
    if (Nb().stunTimer(w->objId) == 0) return 0;
    return FirstIs(w, 81) ? 1 : 2;
}

int BtlAiSense_CheckBit51(BtlAiWork *w) {
    if (!Nb().testFlagBE(w->objId)) return 0;
    return FirstIs(w, 82) ? 1 : 2;
}

int BtlAiSense_CheckBit56(BtlAiWork *w) {
    const int obj = w->objId;
    // A nonzero value here skips both the countdown and the health limit, leaving just the checks
    // on cost and permission.
    if (Nb().unk1290(obj) == 0) {
        if (Nb().isChangingForm(obj)) {
            w->status.timer18 = 600;
            return 0;
        }
        // After a form change the timer starts at 600 and drops by one a call, so the 600th call
        // is the first to get through. Storing -1 keeps it open without counting ever lower.
        const s32 t = w->status.timer18;
        w->status.timer18 = t - 1;
        if (t > 1) return 0;
        w->status.timer18 = -1;
        if (HpRatio(w) * kAiPercent > f32::fromInt(BtlAi_ParamRate(w, 15))) return 0;
    }
    const int cost = Nb().transformCost(obj);
    return Nb().canTransform(obj) && cost != 0 && Nb().getBlast(obj) >= cost ? 1 : 0;
}

int BtlAiSense_CheckBit57(BtlAiWork *w) {
    const int obj = w->objId;
    if (Nb().isChangingForm(obj)) {
        w->status.timer1C = 600;
        return 0;
    }
    // The countdown stands still while fusing is not possible, because this return comes before
    // the timer is touched.
    if (!Nb().canFuse(obj)) return 0;
    const s32 t = w->status.timer1C;
    w->status.timer1C = t - 1;
    if (t > 1) return 0;
    w->status.timer1C = -1;
    // The health limit lies 20 points above the one for bit 56: a rate of 30 lets this pass at 50
    // percent health or less.
    return HpRatio(w) * kAiPercent <= f32::fromInt(BtlAi_ParamRate(w, 15) + 20) ? 1 : 0;
}

int BtlAiSense_CheckBit58(BtlAiWork *w) {
    const int obj = w->objId;
    if (Nb().poweredUp(obj) || !Nb().canSwitch(obj)) return 0;
    const s32 t = w->status.timer20;
    w->status.timer20 = t - 1;
    if (t > 1) return 0;
    w->status.timer20 = -1;
    // Lost health adds up to 70 and missing ki up to 30. The ki divisor is negative, so half of
    // full ki gives -0.5 + 1 and adds 15. Together with half health, worth 35, the score is 50.
    const int score = ((kOne - HpRatio(w)) * kHpScoreWeight).toInt() +
                      ((f32::fromInt(Nb().getKi(obj)) / kAiKiFullNeg + kOne) * kKiScoreWeight).toInt();
    return score >= BtlAi_MiscRate(w, 5) ? 1 : 0;
}

int BtlAiSense_CheckBit60(BtlAiWork *w) { return Nb().armorBreakLevel(w->objId) >= 4 ? 1 : 0; }
int BtlAiSense_CheckBit61(BtlAiWork *w) { return Nb().paramByte2(Target(w)) == 4 ? 1 : 0; }

// ---- passes ----

void BtlAiSense_Basic(BtlAiWork *w) {
    const int obj = w->objId;
    const int seq = Nb().seqState();
    if (seq == 3) Set(w, 1);
    if (seq == 2) Set(w, 2);
    if (!Nb().testFlag05(obj)) Set(w, 3);
    const int range = BtlAiSense_GetRange(w);
    if (range >= 0) Set(w, 4 + range);
    // Bit 0 is assumed set and is taken back just for a fighter at range 0 behind its target.
    // Derived later turns it into bit 13 or 14.
    SetReact(w, 0);
    if (range == 0 && BtlAiSense_IsBehindOpponent(w)) ClearReact(w, 0);
    if (OwnClass(w) == 32) Set(w, 21);
    if (Nb().isInClashA(obj)) Set(w, 22);
    if (!React(w, 16) && Nb().promptButtons(obj) != 0) Set(w, 27);
    if (BtlAiSense_CheckBit32(w)) Set(w, 32);
    const f32 q = KiPercent(w);
    // Exactly one of the four ki bits is set, and each band includes its lower edge: 60 percent
    // gives 53, and 20 percent gives 54.
    Set(w, q >= kAiPercent ? 52 : q >= kKiBandMid ? 53 : q >= kKiBandLow ? 54 : 55);
    if (BtlAiSense_CheckBit56(w)) Set(w, 56);
    if (BtlAiSense_CheckBit57(w)) Set(w, 57);
    if (BtlAiSense_CheckBit58(w)) Set(w, 58);
    if (w->seq.flags & 0x80) Set(w, 59);
    if (BtlAiSense_CheckBit60(w)) Set(w, 60);
    if (BtlAiSense_CheckBit61(w)) Set(w, 61);
    if (BtlAiSense_CheckAct10(w) == 2) Set(w, 63);
}

void BtlAiSense_Reactions(BtlAiWork *w) {
    const int obj = w->objId;
    // This check comes before the stun check, and both leave at once, so no other reaction bit is
    // raised in either state. Their own bit is held back once the answering sequence is the first
    // entry.
    if (Nb().testFlagBE(obj)) {
        if (!FirstIs(w, 82)) Set(w, 51);
        return;
    }
    if (Nb().stunTimer(obj) != 0) {
        if (!FirstIs(w, 81)) Set(w, 50);
        return;
    }
    const int own = OwnClass(w);
    if (own == 4 && !React(w, 17)) Set(w, 48);
    if (own == 2 && FirstNot(w, 85)) Set(w, 42);
    if (BtlAiSense_CheckBit49(w)) Set(w, 49);
    if (BtlAiSense_CheckBit43(w)) Set(w, 43);
    // Basic has already read this flag for bit 59, so the bit still shows for the current frame
    // and is gone from the next.
    if (Within(own, 1, 7)) w->seq.flags &= ~0x80;
    if (BtlAiSense_CheckBit40(w)) Set(w, 40);
    if (BtlAiSense_CheckBit41(w)) Set(w, 41);
    if (BtlAiSense_CheckBit28(w)) Set(w, 28);
    if (BtlAiSense_CheckBit29(w)) Set(w, 29);
    if (Nb().findIncomingBlast(obj, 0) != -1) Set(w, 30);
    if (BtlAiSense_CheckBit35(w)) Set(w, 35);
    if (BtlAiSense_CheckBit31(w)) Set(w, 31);
    if (!React(w, 15) && StateWord(w, 42)) Set(w, 46);
    if (!React(w, 15) && StateWord(w, 43)) Set(w, 47);
    if (StateWord(w, 44) && !React(w, 14) && (Idle(w) || (TopEntry(w) != 83 && TopEntry(w) != 84))) Set(w, 45);
    if (BtlAiSense_CheckBit33(w)) Set(w, 33);
    if (BtlAiSense_CheckBit34(w)) Set(w, 34);
    if (Within(own, 1, 6)) Set(w, 44);
    if (BtlAiSense_CheckBit36(w)) Set(w, 36);
    if (BtlAiSense_CheckBit37(w)) {
        Set(w, 37);
        // Reaction bit 3 was cleared by Update and set again by CheckAct10 during Basic, so this
        // test relies on Basic having run earlier in the same frame.
        if (React(w, 3)) Set(w, 62);
    }
    if (BtlAiSense_CheckBit38(w)) Set(w, 38);
    if (BtlAiSense_CheckBit39(w)) Set(w, 39);
}

void BtlAiSense_Derived(BtlAiWork *w) {
    const int range = BtlAiSense_GetRange(w);
    const bool powered = Nb().poweredUp(w->objId) != 0;
    const int opp = TargetClass(w);
    if (range >= 0) {
        // The same range is reported a second time as bit 7, 8 or 9, and a powered-up fighter also
        // gets 10, 11 or 12.
        Set(w, 7 + range);
        if (powered) Set(w, 10 + range);
    }
    Set(w, React(w, 0) ? 13 : 14);
    if (powered) Set(w, 15);
    if (opp == 6 || Nb().stunTimer(Target(w)) > 0) Set(w, 16);
    if (opp == 3 || opp == 4 || opp == 5 || opp == 7) Set(w, React(w, 2) ? 18 : 17);
    else ClearReact(w, 2);  // class 6 or outside 3..7
    if (range == 2 && (opp == 2 || opp == 7)) Set(w, 19);
    if ((range == 0 || range == 1) && (opp == 2 || opp == 5)) Set(w, 20);
    if (BtlAiSense_IsSteep(w)) Set(w, 23);
    if (gBtlAi && (gBtlAi->sight & 1)) Set(w, 24);
    if (Nb().stateWord(w->objId) & 0x3FB00809FFull) Set(w, 25);
    if (OwnClass(w) == 11) Set(w, 26);
}

// Reaction cleanup must come before the passes, since they read and set the same bits. A busy
// fighter stops after Basic, so its flags hold no bit from Reactions or Derived.
void BtlAiSense_Update(BtlAiWork *w) {
    const int targetState = Nb().stateNo(Target(w));
    const int c = AiThink_StateClass(targetState);
    w->status.flags = 0;
    const s32 prev = w->status.react;
    // Bits 0, 1 and 3 describe a single frame and are dropped every time.
    w->status.react = prev & ~0xB;
    // A new target class lets the reactions to the previous one fire again.
    if (c != w->status.oppClass) w->status.react = static_cast<s32>(static_cast<u32>(prev) & 0xFFE00014u);
    BtlAiSense_Basic(w);
    // Derived reads bit 2 to choose between situation bits 18 and 17, so it has to be set before
    // that pass.
    if (targetState == 393 || targetState == 151) SetReact(w, 2);
    if (BtlAiSense_IsBusy(w)) return;
    BtlAiSense_Reactions(w);
    BtlAiSense_Derived(w);
}
