// The computer opponent's attack-like sequence entries: combo, follow-up and action 36, and the
// phase tables the dispatchers index by the sequence's phase.
#include "battle/ai/btl_ai_atk.h"

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_move.h"
#include "battle/ai/btl_ai_nb.h"
#include "battle/ai/btl_ai_pad.h"
#include "maths/rand.h"
#include "port/core/types.h"

// Turns the computer fighter's attack choices into pad input, one dispatcher call at a time. A
// dispatcher runs the handler for the sequence's current phase: start handlers roll for an attack
// and record it in w->atk, BtlAiAtk_Run feeds that record to the pad, and the end handlers close
// or replace the sequence. After an attack, BtlAiAtk_Run sends combos and action 36 back to their
// start handler, so attacks can chain. The record must be reset before each pick, because picks OR
// their input bits into what is already there.
const s8 sAiActChargeRows[8][3] = {{0, 0, 12}, {10, 3, 12}, {10, 3, 12}, {0, 0, 0},
                                   {10, 3, 12}, {0, 0, 12}, {10, 3, 12}, {0, 0, 0}};

const BtlAiPhaseFn gBtlAiMovePhases[kBtlAiPhases] = {BtlAiMove_Init, BtlAiMove_Start, BtlAiMove_Run, BtlAiMove_End};
const BtlAiPhaseFn gBtlAiComboPhases[kBtlAiPhases] = {BtlAiCombo_Init, BtlAiCombo_Start, BtlAiAtk_Run,
                                                      BtlAiAtk_End};
const BtlAiPhaseFn gBtlAiFollowPhases[kBtlAiPhases] = {BtlAiFollow_Init, BtlAiFollow_Start, BtlAiAtk_Run,
                                                       BtlAiFollow_End};
const BtlAiPhaseFn gBtlAiAct36Phases[kBtlAiPhases] = {BtlAiAct36_Init, BtlAiAct36_Start, BtlAiAtk_Run,
                                                      BtlAiAtk_End};

namespace {

constexpr f32 kChargeDataScale = F32(0x3DCCCCCD);  // 0.1: the charge table is in tenths
constexpr f32 kMinCharge = F32(0x3DCCCCCD);        // 0.1
constexpr f32 kOverCharge = F32(0x3F8CCCCD);       // 1.1: past full, so the charge always completes
constexpr s32 kChargeChance[5] = {10, 20, 30, 40, 50};
constexpr int kNear = 4;           // situation bit: the target is near
constexpr int kAltAttack = 61;     // situation bit choosing input 3 over 6 for option 7
constexpr int kRowBytes = 12;      // one option row: 11 rates and a spare byte
constexpr int kOptionColumns = 11;
constexpr int kFollowColumns = 5;
constexpr int kComboRates = 68;    // 68 and 69: combo-start rates
constexpr int kAct36Rates = 230;   // 230 + 2n and 231 + 2n for n shots fired
constexpr s32 kAtkTimer = 15;

const BtlAiNeighbours &Nb() { return BtlAi_Nb(); }
int State(const BtlAiWork *w) { return Nb().stateNo(w->objId); }
int OwnClass(const BtlAiWork *w) { return AiThink_StateClass(State(w)); }
int TargetClass(const BtlAiWork *w) { return AiThink_StateClass(Nb().stateNo(Nb().target(w->objId))); }
int Roll(u32 n) { return static_cast<int>(Rand_Range(n)); }

// The AI parameter block's row at byte p (its high half 248 bytes on); null without one.
const s8 *ParamRow(const BtlAiWork *w, int p) {
    // The bound keeps all twelve bytes inside the low half, so the same row in the high half
    // exists too. The last combo row, 184 + 3 * 12 = 220, ends at 232 and passes.
    if (!w->param || p < 0 || p + kRowBytes > kAiParamHiOffset) return nullptr;
    return Port_Ptr<s8>(w->param) + p;
}
int ParamFlags(const BtlAiWork *w) { return w->param ? *Port_Ptr<u8>(w->param) : 0; }

s32 RowRate(const BtlAiWork *w, const s8 *lo, const s8 *hi, int col) {
    // A missing row rates 0 in every column, so the picks reach their no-choice case without a
    // null check of their own.
    return lo && hi ? BtlAi_ScaleByLevel(w->level, lo[col], hi[col]) : 0;
}

void EndSequence(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }

// The whole stack becomes the single entry id.
void ReplaceWith(BtlAiWork *w, u32 id) {
    // Phase 0 makes the next dispatch start the new entry at its init handler, so a caller must
    // not set the phase again afterwards.
    w->seq.stack[0].id = id;
    w->seq.stack[0].arg = 0;
    w->seq.depth = 1;
    w->seq.phase = 0;
}

u32 TopId(const BtlAiWork *w) { return w->seq.depth > 0 ? w->seq.stack[w->seq.depth - 1].id : 0; }

// Every start phase: the attack record and the pad begin afresh and the run phase follows.
void StartAttack(BtlAiWork *w) {
    BtlAiAtk_Reset(w->objId, &w->atk);
    w->seq.phase = 2;
    BtlAiPad_Clear(&w->pad, 0);
}

void Dispatch(BtlAiWork *w, const BtlAiPhaseFn *phases) {
    const s32 phase = w->seq.phase;
    if (phase >= 0 && phase < kBtlAiPhases) phases[phase](w);
}

void PressAttack(BtlAiWork *w) { BtlAiPad_Set(w, w->atk.hold, w->atk.press, 0, 0, kZero, kZero); }

int IsCombo(int cls) { return cls == 13 || cls == 14; }

}  // namespace

// ---- dispatchers ----

void BtlAiMove_Dispatch(BtlAiWork *w) {
    // An interrupted move drops its stack at once; the attack dispatchers below switch to phase 3
    // instead, so that their end handler still runs.
    if (w->seq.depth > 0 && BtlAiSeq_IsInterrupted(w, static_cast<int>(TopId(w)))) {
        w->seq.depth = 0;
        return;
    }
    Dispatch(w, gBtlAiMovePhases);
}

void BtlAiCombo_Dispatch(BtlAiWork *w) {
    // Phase 3 is set before Dispatch reads it, so the end handler runs in this same call. Losing
    // the near bit ends a combo in the same way.
    if (BtlAiSeq_IsInterrupted(w, static_cast<int>(TopId(w)))) w->seq.phase = 3;
    if (!(w->status.flags & BtlAiBit(kNear))) w->seq.phase = 3;
    Dispatch(w, gBtlAiComboPhases);
}

void BtlAiFollow_Dispatch(BtlAiWork *w) {
    if (BtlAiSeq_IsInterrupted(w, static_cast<int>(TopId(w)))) w->seq.phase = 3;
    Dispatch(w, gBtlAiFollowPhases);
}

void BtlAiAct36_Dispatch(BtlAiWork *w) {
    if (BtlAiSeq_IsInterrupted(w, static_cast<int>(TopId(w)))) w->seq.phase = 3;
    Dispatch(w, gBtlAiAct36Phases);
}

// ---- shared parts ----

void BtlAiAtk_Reset(int side, AiActAtk *atk) {
    atk->hold = atk->press = 0;
    atk->charge = kZero;
    // BtlAiAtk_Run compares against this state to tell whether the attack has begun. Only the low
    // three flag bits are cleared; oppKind survives, and an opponent's BtlAiAtk_RollCharge reads
    // it.
    atk->state = Nb().stateNo(side);
    atk->flags &= ~7;
    atk->waitTimer = atk->idleTimer = kAtkTimer;
}

f32 BtlAiAtk_RollCharge(BtlAiWork *w, int base, int range) {
    const int r = Roll(100);
    // Six levels share a band, and 24 and above use the last. Level 13 gives band 2, a 30 percent
    // chance of the base charge.
    const int band = w->level < 0 ? 0 : (w->level / 6 > 4 ? 4 : w->level / 6);
    int t = kChargeChance[band];
    const BtlAiWork *tw = BtlAi_ActorWork(Nb().target(w->objId));
    // BtlAiCombo_Start sets oppKind 2 against a class 26 target. At level 13 the chance becomes
    // 50: a first roll below it draws again, giving 1.1 for 50 or more and otherwise 1.0, or zero
    // without a range. A first roll of 50 or more takes the random charge.
    if (tw && tw->atk.oppKind == 2) {
        t += 20;
        if (r < t) {
            const int r2 = Roll(100);
            if (r2 >= t) return kOverCharge;
            return range > 0 ? kOne : kZero;
        }
    }
    if (r < t) return f32::fromInt(base) * kChargeDataScale;
    return range != 0 ? f32::fromInt(Roll(static_cast<u32>(range))) * kChargeDataScale : kZero;
}

void BtlAiAtk_SetInput(BtlAiWork *w, int kind) {
    const int s = State(w);
    int row;
    // Either run of combo states picks its row by step, so states 57 and 62 both read index 2. In
    // state 27 only input 0 looks up a row; other inputs take row 0, which passes the range check
    // below.
    if (s >= 55 && s <= 58) {
        row = Nb().paramByte84(w->objId, s - 55);
    } else if (s >= 60 && s <= 63) {
        row = Nb().paramByte84(w->objId, s - 60);
    } else if (s == 27) {
        row = kind == 0 ? (Nb().currentAction(w->objId) == 31 ? Nb().paramByte8D(w->objId)
                                                                : Nb().paramByte8A(w->objId)) / 2
                        : 0;
    } else {
        return;
    }
    if (kind < 0 || kind > 8) return;
    // The row index comes from the fighter's data: one outside the table gives no input.
    if (row < 0 || row >= 8) return;
    const int col = ParamFlags(w) & 1;
    AiActAtk *a = &w->atk;
    switch (kind) {
    case 0:
        // Row 1 has bases 10 and 3, so the flag bit chooses 1.0 or 0.3; its range of 12 makes the
        // random charge 0.0 to 1.1.
        a->charge = BtlAiAtk_RollCharge(w, sAiActChargeRows[row][col], sAiActChargeRows[row][2]);
        // BtlAiAtk_Run waits for a charge whenever 0x4 or 0x8 is held, so a zero charge is sent as
        // a press instead.
        if (a->charge != kZero) a->hold |= 0x4;
        else a->press |= 0x4;
        break;
    case 1:
    case 2:
        a->charge = BtlAiAtk_RollCharge(w, sAiActChargeRows[0][col], 12);
        a->hold |= kind == 1 ? 0x10 : 0x20;
        if (a->charge != kZero) a->hold |= 0x4;
        else a->press |= 0x4;
        break;
    case 3:
        a->charge = BtlAiAtk_RollCharge(w, sAiActChargeRows[6][col], 12);
        // This input is always held, so it needs a charge above zero to wait for.
        if (a->charge == kZero) a->charge = kMinCharge;
        a->hold |= 0x8;
        a->hold |= 0x10 << Roll(4);
        break;
    case 4: a->hold |= 0x1; break;
    case 5:
        a->press |= 0x1;
        a->hold |= Roll(2) ? 0x80 : 0x40;
        break;
    case 6: a->press |= 0x2; break;
    case 7:
        a->flags |= 0x1;
        a->hold |= 0x10;
        a->press |= 0x2;
        break;
    case 8:
        a->press |= 0x2;
        a->hold |= Roll(2) ? 0x80 : 0x40;
        break;
    default: break;
    }
}

int BtlAiAtk_PickOption(BtlAiWork *w, const s8 *lo, const s8 *hi) {
    // Rolling 1 to 100 keeps a leading rate of 0 from winning. With rates 30, 0, 20, a roll of 30
    // takes option 0 and 31 takes option 2.
    const s32 r = Roll(100) + 1;
    AiActAtk *a = &w->atk;
    a->choice = -1;
    s32 sum = 0;
    int col = 0;
    for (; col < kOptionColumns; ++col) {
        sum += RowRate(w, lo, hi, col);
        if (sum >= r) break;
    }
    switch (col) {
    case 0: BtlAiAtk_SetInput(w, 0); break;
    case 1: BtlAiAtk_SetInput(w, 1); break;
    case 2: BtlAiAtk_SetInput(w, 2); break;
    case 4: BtlAiAtk_SetInput(w, 3); break;
    case 6: BtlAiAtk_SetInput(w, 5); break;
    case 7: BtlAiAtk_SetInput(w, (w->status.flags & BtlAiBit(kAltAttack)) ? 3 : 6); break;
    case 8: BtlAiAtk_SetInput(w, 7); break;
    case 9: BtlAiAtk_SetInput(w, 8); break;
    case 10: a->flags |= 0x2; break;
    // The 0 makes BtlAiCombo_Start press 0x8. Options 3 and 5 return 1, so they leave the record
    // without input.
    case kOptionColumns: a->choice = 11; return 0;
    default: break;  // 3 and 5: no input
    }
    a->choice = col;
    return 1;
}

int BtlAiAtk_PickLastStep(BtlAiWork *w, const s8 *lo, const s8 *hi) {
    const s32 r = Roll(100);
    // One roll covers both rates: with 30 and 20, rolls 0 to 29 switch to the last step, 30 to 49
    // press 0x2, and the rest do nothing.
    const s32 first = RowRate(w, lo, hi, 0);
    if (first >= r + 1) {
        ReplaceWith(w, kSeqIdLastStep);
        return 1;
    }
    if (first + RowRate(w, lo, hi, 1) >= r + 1) {
        w->atk.press |= 0x2;
        return 1;
    }
    return 0;
}

void BtlAiAtk_Run(BtlAiWork *w) {
    BtlAiPad_Clear(&w->pad, 1);
    AiActAtk *a = &w->atk;
    const int e = OwnClass(w);
    if (a->flags & 0x2) {
        if (e != 0) return;
        // Only runs in class 0 count. The old value is tested, so a timer of 15 ends the sequence
        // on the sixteenth such run.
        const s32 t = a->idleTimer--;
        if (t <= 0) w->seq.phase = 3;
        return;
    }
    // An unchanged state means the attack has not come out yet. The input is repeated while
    // waitTimer counts down from 15, and the sixteenth run moves to the end phase.
    if (State(w) == a->state) {
        if (a->waitTimer <= 0) w->seq.phase = 3;
        else --a->waitTimer;
        PressAttack(w);
        return;
    }
    if (a->hold & 0xC) {
        // Reaching the wanted charge, or being back in class 0, releases every held bit, so the
        // next run no longer enters this branch.
        if (a->charge <= Nb().chargeRate(w->objId) || e == 0) a->hold = 0;
        if (e == 8) w->seq.phase = 3;
        PressAttack(w);
        return;
    }
    if (a->flags & 0x1) {
        if (e == 11) w->seq.phase = 3;
        PressAttack(w);
        return;
    }
    // A follow-up is a single attack; the other sequences go back to their start handler for
    // another pick.
    w->seq.phase = TopId(w) == kSeqIdFollow ? 3 : 1;
}

void BtlAiAtk_End(BtlAiWork *w) { EndSequence(w); }

// ---- combo (entry 25) ----

void BtlAiCombo_Init(BtlAiWork *w) {
    BtlAiPad_Set(w, 0, 0x8, 0, 0, kZero, kZero);
    // Until class 13 or 14 is reached the phase stays 0 and the press is renewed on each call.
    if (IsCombo(OwnClass(w))) {
        w->seq.phase = 1;
        BtlAiCombo_Start(w);
    }
}

void BtlAiCombo_Start(BtlAiWork *w) {
    AiActAtk *a = &w->atk;
    BtlAiAtk_Reset(w->objId, a);
    a->oppKind = 0;
    const int s = State(w);
    // States 57 and 62 are both step 2. Step 4, state 59 or 64, has no option row and uses the two
    // combo-start rates.
    a->step = s < 60 ? s - 55 : s - 60;
    const int own = OwnClass(w);
    if (!IsCombo(own)) {
        EndSequence(w);
        return;
    }
    if (a->step == 4) {
        if (own == 13) {
            const s8 *row = ParamRow(w, kComboRates);
            BtlAiAtk_PickLastStep(w, row, row ? row + kAiParamHiOffset : nullptr);
        }
        // The replaced stack is at phase 0; setting phase 2 below would make the new entry skip
        // its init and start handlers.
        if (w->seq.stack[0].id == kSeqIdLastStep) return;
    } else {
        const int opp = TargetClass(w);
        int base;
        if (opp == 26) {
            base = 136;
            a->oppKind = 2;
        } else if (IsCombo(opp)) {
            base = 184;
            a->oppKind = 1;
        } else {
            base = own == 13 ? 20 : 80;
        }
        // A state outside the four option rows reads no row: the pick then finds nothing.
        const s8 *row = a->step >= 0 && a->step < 4 ? ParamRow(w, base + kRowBytes * a->step) : nullptr;
        if (!BtlAiAtk_PickOption(w, row, row ? row + kAiParamHiOffset : nullptr)) a->press |= 0x8;
    }
    w->seq.phase = 2;
    BtlAiPad_Clear(&w->pad, 0);
}

// ---- follow-up (entry 26) ----

void BtlAiFollow_Init(BtlAiWork *w) {
    w->seq.phase = 1;
    BtlAiFollow_Start(w);
}

void BtlAiFollow_Start(BtlAiWork *w) {
    const s32 r = Roll(100);
    const int action = Nb().currentAction(w->objId);
    const int d = Roll(3);
    // This has to precede the picks, since it clears the bits they add.
    StartAttack(w);
    AiActAtk *a = &w->atk;
    const s8 *row = ParamRow(w, action == 31 ? 72 : 128);
    const s8 *hi = row ? row + kAiParamHiOffset : nullptr;
    s32 sum = 0;
    int col = 0;
    for (; col < kFollowColumns; ++col) {
        sum += RowRate(w, row, hi, col);
        if (sum >= r + 1) break;
    }
    switch (col) {
    case 0:
    case 4: BtlAiAtk_SetInput(w, 0); break;
    case 1: BtlAiAtk_SetInput(w, 1); break;
    case 2: BtlAiAtk_SetInput(w, 2); break;
    case 3:
        a->press |= 0x8;
        if (action == 31) {
            // A third of the rolls each give 0x10, 0x20 or no direction. Flag 0x4 then makes
            // BtlAiFollow_End go on to a combo.
            if (d == 0) a->hold |= 0x10;
            else if (d == 1) a->hold |= 0x20;
            a->flags |= 0x4;
        }
        break;
    default: a->press |= 0x8; break;
    }
}

void BtlAiFollow_End(BtlAiWork *w) {
    // The phase stays 3 during class 11, so this handler runs again until the fighter leaves that
    // class.
    if (OwnClass(w) == 11) return;
    if (w->atk.flags & 0x4) ReplaceWith(w, kSeqIdCombo);
    else EndSequence(w);
}

// ---- action 36 (entry 54) ----

void BtlAiAct36_Init(BtlAiWork *w) {
    BtlAiPad_Set(w, 0, 0x4, 0, 0, kZero, kZero);
    if (!(Nb().stateWord(w->objId) & 0x1000)) {
        w->seq.phase = 3;
        return;
    }
    if (OwnClass(w) == 18) {
        w->seq.phase = 1;
        BtlAiAct36_Start(w);
    }
}

void BtlAiAct36_Start(BtlAiWork *w) {
    const s32 r = Roll(100);
    const int n = Nb().blastShots(w->objId);
    const int room = Nb().blastRoom(w->objId), roomB = Nb().blastRoomB(w->objId);
    const u64 word = Nb().stateWord(w->objId);
    StartAttack(w);
    AiActAtk *a = &w->atk;
    const int p = kAct36Rates + 2 * n;
    // The same roll is tested against both rates. With 60 and 25, rolls 0 to 24 may hold for a
    // charge, 25 to 59 may only press, and 60 or more ends the sequence. If the state word or the
    // room bars the held form, the press is still tried.
    if (BtlAi_ParamRate(w, p) >= r + 1 && (room || roomB)) {
        if ((word & 0x2000) && roomB && BtlAi_ParamRate(w, p + 1) >= r + 1) {
            a->charge = BtlAiAtk_RollCharge(w, sAiActChargeRows[6][(ParamFlags(w) >> 1) & 1], 12);
            a->hold |= 0x4;
            return;
        }
        if (room && (word & 0x1000)) {
            a->press |= 0x4;
            return;
        }
    }
    // StartAttack has already set phase 2, so it must be overwritten here when no shot was chosen.
    w->seq.phase = 3;
}
