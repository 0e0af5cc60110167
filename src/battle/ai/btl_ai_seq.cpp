// The computer opponent's sequence runner: the stack of sequence entries a fired rule pushes, the
// four phases of an ordinary entry (init, start, run, end), the instant entry, interruption, the
// time limit, the stage aborts and the power-up chain that may follow an emptied stack.
#include "battle/ai/btl_ai_seq.h"

#include <cstdio>

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_atk.h"
#include "battle/ai/btl_ai_nb.h"
#include "battle/ai/btl_ai_pad.h"
#include "battle/ai/btl_ai_rules.h"
#include "battle/ai/btl_ai_step.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/test_lines.h"
#include "port/fpu/f32.h"

namespace {

const BtlAiNeighbours &Nb() { return BtlAi_Nb(); }

constexpr f32 kLowAltitude = F32(0x41200000);
constexpr f32 kLowPosY = F32(0xC2A00000);

constexpr int kPhaseInit = 0, kPhaseStart = 1, kPhaseRun = 2, kPhaseEnd = 3;
constexpr int kClassWaitGuard = 10;  // End and the idle wait keep pressing mask 2 in it
constexpr u32 kSeqIdNoGuardPress = 14;
// These bits belong to a single step and are cleared at each step start. kSeqRunMarker is left out
// so that it outlives the step that set it.
constexpr int kRunnerStepBits =
    kSeqRunReached | kSeqRunFullCharge | kSeqRunNoHitStop | kSeqRunSilent | kSeqRunSkillStarted;

// Data faults are reported once per process each; the sequence that meets one just ends.
enum Fault { kFaultId, kFaultSteps, kFaultPick, kFaultTest, kFaultStep, kFaults };
bool sFaultSaid[kFaults];

void SayFault(Fault f, int id, int a, int b) {
    // The limit is per kind of fault, not per sequence: a second bad sequence with the same fault
    // stays silent until BtlAiSeq_ResetFaultLog.
    if (sFaultSaid[f]) return;
    sFaultSaid[f] = true;
    switch (f) {
    case kFaultId:
        Port_Log(LogArea::Ai, LogLevel::Warn, LogStream::Err,
                 "qor: ai: sequence id %d is outside the sequence table; the sequence ends\n", id);
        break;
    case kFaultSteps:
        Port_Log(LogArea::Ai, LogLevel::Warn, LogStream::Err,
                 "qor: ai: sequence %d reaches step %d but the data holds %d steps; the sequence ends\n", id, a, b);
        break;
    case kFaultPick:
        Port_Log(LogArea::Ai, LogLevel::Warn, LogStream::Err,
                 "qor: ai: sequence %d names pick %d, outside the pick table; the sequence ends\n", id, a);
        break;
    case kFaultTest:
        Port_Log(LogArea::Ai, LogLevel::Warn, LogStream::Err,
                 "qor: ai: sequence %d names step test %d, outside the test table; the sequence ends\n", id, a);
        break;
    case kFaultStep:
        Port_Log(LogArea::Ai, LogLevel::Warn, LogStream::Err,
                 "qor: ai: sequence %d chose step %d of %d; the sequence ends\n", id, a, b);
        break;
    case kFaults:
        break;
    }
}

int StateNo(const BtlAiWork *w) { return Nb().stateNo(w->objId); }
int OwnClass(const BtlAiWork *w) { return AiThink_StateClass(StateNo(w)); }
f32 Distance() { return gBtlAi ? gBtlAi->distance : kZero; }

// The steps the bound data holds after the state-class block.
int StepsInData() {
    const AiThData *data = AiThink_Data();
    if (!data) return 0;
    // The step count comes from the data's size less the leading table, and the division leaves
    // out a trailing piece shorter than one step.
    const int bytes = data->size[0] - static_cast<int>(sizeof(AiThActTable));
    return bytes > 0 ? bytes / static_cast<int>(sizeof(BtlAiSeqStep)) : 0;
}

// The top entry's steps, checked against the data; null (and one report) when they leave it.
const BtlAiSeqStep *CheckedSteps(int id, int *count) {
    *count = 0;
    if (id < 0 || id >= kAiThSeqIds) {
        SayFault(kFaultId, id, 0, 0);
        return nullptr;
    }
    const AiThActTable *act = AiThink_ActTable();
    if (!act) return nullptr;
    const int first = act->first[id], n = act->count[id];
    // An empty sequence gives a non-null pointer with count 0, which sets it apart from a fault.
    // Callers must therefore check the count before reading a step.
    if (n == 0) return Port_Ptr<BtlAiSeqStep>(act->steps);
    const int held = StepsInData();
    // With 12 steps held, a sequence that starts at 10 and has 3 steps would end at 13 and is
    // refused as a whole.
    if (first + n > held) {
        SayFault(kFaultSteps, id, first + n, held);
        return nullptr;
    }
    *count = n;
    return Port_Ptr<BtlAiSeqStep>(act->steps) + first;
}

// Ending just marks the phase. The entry stays on the stack until PhaseEnd runs on a later frame.
void End(BtlAiWork *w) { w->seq.phase = kPhaseEnd; }

// Clears the buttons and presses mask 2 (on alternate frames unless the pad was just cleared).
void PressGuard(BtlAiWork *w) {
    w->pad.buttons = 0;
    BtlAiPad_Set(w, 0, 2, 0, 0, kZero, kZero);
}

// The result reloads the skip counter. At level 0 it is 2, so the counter runs 2, 1, 0 over
// successive rules and optional entries get through on every third.
int SkipBand(int level) {
    if (level < 6) return 2;
    if (level < 12) return 3;
    if (level < 18) return 4;
    if (level < 24) return 5;
    return 99999;
}

bool PowerUpChains(u32 id, int d74Diff) {
    switch (id) {
    case 34:
    case 36:
    case 38:
    case 41:
    case 42:
    case 43:
    case 50:
    case 53:
        return true;
    case 45:
    case 46:
        return d74Diff == 0;
    default:
        return false;
    }
}

}  // namespace

// The table is indexed by the phase number, so its order must follow kPhaseInit to kPhaseEnd.
const BtlAiPhaseFn gBtlAiStateFuncs[4] = {BtlAiSeq_PhaseInit, BtlAiSeq_PhaseStart, BtlAiSeq_PhaseRun,
                                          BtlAiSeq_PhaseEnd};

void BtlAiSeq_ResetFaultLog() {
    for (bool &said : sFaultSaid) said = false;
}

void BtlAiSeq_Reset(BtlAiSeq *seq) {
    seq->flags = seq->depth = seq->phase = seq->group = seq->step = seq->skip = 0;
    for (BtlAiSeqEntry &e : seq->stack) {
        e.id = 1;
        e.arg = 0;
    }
}

// A fired rule replaces whatever was on the stack. Its actions are pushed in order and the runner
// works from the top, so the last action runs first and act[0] last. A null rule leaves the stack
// empty but still moves the skip counter.
void BtlAiSeq_PushRule(BtlAiWork *w, const AiThRule *rule) {
    BtlAiSeq &seq = w->seq;
    seq.depth = 0;
    seq.phase = kPhaseInit;
    w->move.path.count = 0;
    const s32 old = seq.skip;
    seq.skip = old - 1;
    if (old <= 0) seq.skip = SkipBand(w->level);
    if (!rule) return;
    for (int k = 0; k < 4; ++k) {
        const u32 id = rule->act[k];
        if (id == 255) break;
        const int stored = rule->param[k];
        // Optional entries (id 2 with argument 1) go on only when the counter has run out.
        if (id == 2 && stored == 128 && seq.skip > 0) continue;
        if (id == 61) w->plan.cooldown = 90;
        seq.stack[seq.depth].id = id;
        // Arguments are stored with 127 added, so 128 means 1, 127 means 0 and 126 means -1.
        seq.stack[seq.depth].arg = static_cast<s8>(stored - 127);
        ++seq.depth;
    }
}

int BtlAiSeq_TopId(const BtlAiWork *w) {
    const BtlAiSeq &seq = w->seq;
    if (seq.depth <= 0 || seq.depth > kBtlAiSeqDepth) return -1;
    return static_cast<int>(seq.stack[seq.depth - 1].id);
}

const BtlAiSeqStep *BtlAiSeq_Steps(int id, int *count) {
    int n = 0;
    const BtlAiSeqStep *steps = CheckedSteps(id, &n);
    if (count) *count = n;
    return steps;
}

const BtlAiSeqStep *BtlAiSeq_CurrentStep(const BtlAiWork *w) {
    int n = 0;
    const BtlAiSeqStep *steps = CheckedSteps(BtlAiSeq_TopId(w), &n);
    if (!steps || w->seq.step < 0 || w->seq.step >= n) return nullptr;
    return steps + w->seq.step;
}

void BtlAi_RunSeq(BtlAiWork *w) {
    // The output is cleared before the depth test, so an opponent without a sequence presses
    // nothing. Keeping the marks lets alternating presses continue from the frame before.
    BtlAiPad_Clear(&w->pad, 1);
    BtlAiSeq &seq = w->seq;
    if (seq.depth <= 0) return;
    // A depth past the stack can only come from a damaged record: drop the sequence.
    if (seq.depth > kBtlAiSeqDepth) {
        seq.depth = seq.phase = 0;
        return;
    }
    switch (seq.stack[seq.depth - 1].id) {
    case kSeqIdInstant:
        BtlAi_RunInstant(w);
        break;
    case kSeqIdMove:
        BtlAiMove_Dispatch(w);
        break;
    case kSeqIdCombo:
        BtlAiCombo_Dispatch(w);
        break;
    case kSeqIdFollow:
        BtlAiFollow_Dispatch(w);
        break;
    case kSeqIdAct36:
        BtlAiAct36_Dispatch(w);
        break;
    default:
        // A phase outside the table is turned into the end phase, so the entry is popped and the
        // index stays in range.
        if (seq.phase < kPhaseInit || seq.phase > kPhaseEnd) seq.phase = kPhaseEnd;
        gBtlAiStateFuncs[seq.phase](w);
        break;
    }
    // This must run once a frame after the dispatch, because it flips the marks that decide the
    // next frame's presses.
    BtlAiPad_EndFrame(&w->pad);
}

void BtlAi_RunInstant(BtlAiWork *w) {
    BtlAiSeq &seq = w->seq;
    if (seq.depth <= 0) return;
    switch (seq.stack[seq.depth - 1].arg) {
    case 0:
        Nb().markIncomingBlast(w->objId);
        break;
    case 1:
        seq.flags |= kSeqRunMarker;
        break;
    case 2:
        BtlAi_NoteOpponent(w, 0x20000);
        break;
    default:
        break;
    }
    // The entry is popped in the frame it runs, even when its argument matches no case. The phase
    // is not touched, so the entry below starts in the phase already set.
    --seq.depth;
}

void BtlAi_SendInput(BtlAiWork *w) {
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::AiInputTrace))
        TEST_LINE(AiSend, gBtlAi ? gBtlAi->frame : 0, w->objId, w->seq.depth, BtlAiSeq_TopId(w),
                  static_cast<u32>(w->pad.buttons), w->pad.stickX.bits, w->pad.stickY.bits);
    Nb().setInjectedInput(w->objId, static_cast<u32>(w->pad.buttons), w->pad.stickX, w->pad.stickY);
}

int BtlAiSeq_IsInterrupted(BtlAiWork *w, int id) {
    const int f = AiThink_SeqFlags(id);
    const int c = OwnClass(w);
    // Classes 1 to 7 stop a sequence whose flags ask for it, unless the running step has set
    // kSeqRunNoHitStop.
    if ((f & kSeqFlagHitClass) && !(w->seq.flags & kSeqRunNoHitStop) && c >= 1 && c <= 7) return 1;
    if ((f & kSeqFlagClash) && (c == 32 || Nb().isInClashA(w->objId))) return 1;
    if ((f & kSeqFlagOppSuper) && Nb().oppSkillKind(w->objId) != -1) return 1;
    return 0;
}

int BtlAiSeq_CheckHeight(BtlAiWork *w, int mode) {
    const BtlAiNeighbours &nb = Nb();
    if (mode == 0) {
        Vec4 pos{};
        nb.getPos(w->objId, &pos);
        return pos.y < nb.getHeight(w->objId) + nb.stageTop() + kLowAltitude ? 1 : 0;
    }
    if (mode == 1) {
        const f32 alt = nb.getAltitude(w->objId);
        if (nb.stage4Or27()) return !nb.testPoseBit80(w->objId, 1) || alt < kLowAltitude ? 1 : 0;
        return alt < kLowAltitude ? 1 : 0;
    }
    return 0;
}

int BtlAiSeq_CheckStageAbort(BtlAiWork *w, int id) {
    const BtlAiNeighbours &nb = Nb();
    switch (id) {
    case 9:
    case 11:
    case 21: {
        if (!nb.stage4Or27()) return 0;
        Vec4 pos{};
        nb.getPos(w->objId, &pos);
        return !nb.testPoseBit80(w->objId, 1) || pos.y > kLowPosY ? 1 : 0;
    }
    case 13:
        return nb.stage4Or27() && !nb.testPoseBit80(nb.target(w->objId), 1) ? 1 : 0;
    case 15:
        // The step index doubles as the height mode: step 0 checks the position against the stage
        // top, step 1 checks the altitude, and later steps never abort.
        return BtlAiSeq_CheckHeight(w, w->seq.step);
    case 16:
        return BtlAiSeq_CheckHeight(w, 0);
    case 17:
        return BtlAiSeq_CheckHeight(w, 1);
    case 29: {
        if (!nb.stage4Or27()) return 0;
        if (!nb.testPoseBit80(w->objId, 1)) return 1;
        // Standing on the special ground again: the special-3 press may be given once more.
        if (w->seq.depth == 1 && OwnClass(w) == 12 && w->pad.timer <= 0) w->pad.mark[3] &= ~4;
        return 0;
    }
    default:
        return 0;
    }
}

void BtlAiSeq_PhaseInit(BtlAiWork *w) {
    BtlAiSeq &seq = w->seq;
    const int id = BtlAiSeq_TopId(w);
    const int f = AiThink_SeqFlags(id);
    const int c = OwnClass(w);
    seq.group = 0;
    // The full clear also resets the marks, so one-time presses can be given again by the new
    // entry.
    BtlAiPad_Clear(&w->pad, 0);
    if (BtlAiSeq_IsInterrupted(w, id)) {
        End(w);
        return;
    }
    // No timer counts during this wait. It ends when the fighter's class becomes 0 or an
    // interruption is found by the check above.
    if ((f & kSeqFlagWaitIdle) && c != 0) {
        // The pad was just cleared, so mask 2 is pressed on every waiting frame.
        if (c == kClassWaitGuard) PressGuard(w);
        return;
    }
    seq.phase = kPhaseStart;
    BtlAiSeq_PhaseStart(w);
}

void BtlAiSeq_PhaseStart(BtlAiWork *w) {
    BtlAiSeq &seq = w->seq;
    const BtlAiNeighbours &nb = Nb();
    const int id = BtlAiSeq_TopId(w);
    BtlAiPad_Clear(&w->pad, 0);
    seq.timer = 0;
    seq.waitTimer = 0;
    seq.flags &= ~kRunnerStepBits;
    // PhaseRun counts a step as reached only after the state has moved away from this one, so a
    // fighter already in the wanted class does not satisfy it at once.
    seq.startState = StateNo(w);
    seq.charge = nb.chargeRate(w->objId);
    seq.startDist = Distance();
    seq.dirX = seq.dirZ = kZero;

    int count = 0;
    const BtlAiSeqStep *steps = CheckedSteps(id, &count);
    if (!steps) {
        End(w);
        return;
    }
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (steps[i].group == seq.group) ++n;
    // This is also the normal way out: PhaseRun raises the group after each finished step, and the
    // first group without steps ends the sequence.
    if (count == 0 || n == 0) {
        End(w);
        return;
    }
    const int pick = AiThink_ActTable()->pick[id];
    if (pick < 0 || pick >= kBtlAiPicks) {
        SayFault(kFaultPick, id, pick, 0);
        End(w);
        return;
    }
    const s32 sel = gBtlAiPickFuncs[pick](w, n, seq.stack[seq.depth - 1].arg);
    if (sel < 0) {
        End(w);
        return;
    }
    // A choice past the group's steps keeps the step chosen before.
    for (int i = 0, rank = 0; i < count; ++i) {
        // The pick is a rank within the current group, not an index into all steps. With groups 0,
        // 0, 1, 1 and current group 1, a pick of 1 selects step 3.
        if (steps[i].group != seq.group) continue;
        if (rank++ == sel) {
            seq.step = i;
            break;
        }
    }
    seq.phase = kPhaseRun;
    if (id == 10) {
        // BtlAiSense_CheckAct10 halves this distance to judge how far the gap has closed, so just
        // the first step of sequence 10 records it.
        if (seq.step == 0) w->status.unk24 = Distance();
    } else {
        w->status.unk24 = kZero;
    }
    BtlAiSeq_PhaseRun(w);
}

void BtlAiSeq_PhaseRun(BtlAiWork *w) {
    BtlAiSeq &seq = w->seq;
    const BtlAiNeighbours &nb = Nb();
    const int id = BtlAiSeq_TopId(w);
    int count = 0;
    const BtlAiSeqStep *steps = CheckedSteps(id, &count);
    if (!steps) {
        End(w);
        return;
    }
    if (seq.step < 0 || seq.step >= count) {
        SayFault(kFaultStep, id, seq.step, count);
        End(w);
        return;
    }
    // The masks are taken before the test: a test that changes `step` is pressed from next frame.
    const BtlAiSeqStep s = steps[seq.step];
    const int a = StateNo(w);
    const int c = OwnClass(w);
    if (!(seq.flags & kSeqRunReached) && s.cls == c && a != seq.startState) seq.flags |= kSeqRunReached;

    if (s.handler < 0 || s.handler >= kBtlAiStepTests) {
        SayFault(kFaultTest, id, s.handler, 0);
        End(w);
        return;
    }
    // A finished step moves to the next group before interruption or timeout is looked at. The new
    // step is chosen on the next frame, and this step's masks are not pressed in this one.
    if (gBtlAiStepFuncs[s.handler](w)) {
        seq.phase = kPhaseStart;
        ++seq.group;
        return;
    }
    if (BtlAiSeq_IsInterrupted(w, id)) {
        End(w);
        return;
    }
    const int t = AiThink_ActTable()->timeout[id];
    // Once the step has been reached, the time limit no longer applies to it.
    if (t > 0 && !(seq.flags & kSeqRunReached)) {
        // Frames of a time stop (fighter flag 296) do not count.
        if (!nb.anyHasFlag128()) ++seq.waitTimer;
        // The limit is stored in units of 30 frames: a value of 2 ends the sequence on the 61st
        // counted frame.
        if (seq.waitTimer > 30 * t) {
            End(w);
            return;
        }
    }
    if (BtlAiSeq_CheckStageAbort(w, id)) {
        End(w);
        return;
    }
    // The pad call is still made with empty masks, so buttons already on the pad stay and the
    // stick and stuck detector are updated.
    if (seq.flags & kSeqRunSilent)
        BtlAiPad_Set(w, 0, 0, 0, 0, kZero, kZero);
    else
        BtlAiPad_Set(w, s.hold, s.press, s.once, s.special, kZero, kZero);
}

void BtlAiSeq_PhaseEnd(BtlAiWork *w) {
    BtlAiSeq &seq = w->seq;
    // The pop is put off for as long as the fighter stays in this class, and the entry keeps its
    // place on the stack meanwhile.
    if (OwnClass(w) == kClassWaitGuard && BtlAiSeq_TopId(w) != static_cast<int>(kSeqIdNoGuardPress)) {
        PressGuard(w);
        return;
    }
    if (seq.depth > 0) --seq.depth;
    if (seq.depth > 0) {
        seq.phase = kPhaseInit;
        return;
    }
    BtlAiSeq_RollPowerUpChain(w);
}

int BtlAiSeq_RollPowerUpChain(BtlAiWork *w) {
    BtlAiSeq &seq = w->seq;
    const BtlAiNeighbours &nb = Nb();
    // Popping just lowers the depth, so slot 0 still names the sequence that finished last, even
    // though the stack is empty.
    const u32 bottom = seq.stack[0].id;
    // The rate is rolled last, so it is drawn only when the fighter is powered up and the finished
    // sequence may chain.
    if (nb.poweredUp(w->objId) && PowerUpChains(bottom, nb.unkD74Diff(w->objId)) &&
        AiThink_RollActRate(w, 76)) {
        seq.depth = 1;
        seq.phase = kPhaseInit;
        seq.prevId = static_cast<s32>(bottom);
        seq.stack[0].id = kSeqIdPowerUp;
        seq.stack[0].arg = 0;
        return 1;
    }
    // The marker flag survives a chained power-up and is cleared when the stack really runs out.
    seq.flags &= ~kSeqRunMarker;
    seq.phase = kPhaseInit;
    return 0;
}
