// The story outro's script: the saga guide's conversation with its partner, then the narrated
// ending text. One step a frame; lines wait for the voice or a confirm press, portrait moves for
// the clip's cue.
#include "menu/core/menu_win.h"
#include "menu/story/story.h"
#include "port/core/memory.h"
#include "sys/save.h"
#include "sys/snd.h"

namespace {

constexpr s32 kLineBase[kHistSagaCount] = {8, 4, 9, 10, 9, 10, 6, 8};
// Each saga owns a block of 50 step numbers: saga 0 has 101 to 150 and saga 7 has 451 to 500,
// ending just below kStepText. A ninth saga would run into the text steps.
constexpr s32 kStepFirst = 101, kStepsPerSaga = 50;
constexpr s32 kStepTextOut = 51, kStepText = 501, kStepLeave = 551;
constexpr s32 kCueText = 0x1, kCuePortrait = 0x4;
constexpr int kRight = 0, kLeft = 1;
constexpr int kSagaAlwaysLeftFirst = 7;

// Conversation entries: a line (offset from the line base, speaker; speaker -1 for the first
// line's own rule), a portrait move, or saga 5's silent line.
enum Kind : s8 { kSay, kIn, kRightIn, kRightOut, kLeftOut, kBothOut, kSilent };
struct Entry {
    Kind kind;
    s8 line, speaker;
};
constexpr Entry L(int n, int s) { return {kSay, static_cast<s8>(n), static_cast<s8>(s)}; }
constexpr Entry M(Kind k) { return {k, 0, 0}; }
constexpr Entry kFirst = {kSay, 0, -1};
struct Talk {
    Entry e[16];
    int count;
};
const Talk kTalks[kHistSagaCount] = {
    {{kFirst, L(1, 0), M(kIn), L(2, 1), L(3, 0), L(4, 1), L(5, 1), L(6, 0), L(7, 0), L(8, 0), L(9, 1), L(10, 1),
      M(kBothOut)},
     13},
    {{kFirst, L(1, 0), L(2, 0), M(kIn), L(3, 0), L(4, 1), L(5, 0), M(kRightOut), L(6, 1), L(7, 1), M(kLeftOut)}, 11},
    {{kFirst, M(kIn), L(1, 1), L(2, 0), L(3, 1), L(4, 1), L(5, 0), L(6, 1), L(7, 1), M(kLeftOut), L(8, 0),
      M(kRightOut)},
     12},
    {{kFirst, L(1, 0), L(2, 0), M(kIn), L(3, 1), L(4, 0), L(5, 1), L(6, 1), L(7, 1), L(8, 1), L(9, 1), M(kLeftOut),
      L(10, 0), M(kRightOut)},
     14},
    {{kFirst, L(1, 1), L(2, 0), L(3, 0), L(4, 1), L(5, 0), L(6, 0), L(7, 0), L(8, 1), L(9, 0), M(kBothOut)}, 11},
    {{kFirst, M(kIn), M(kSilent), L(2, 0), L(3, 1), L(4, 1), L(5, 1), L(6, 1), L(7, 1), L(8, 1), M(kLeftOut),
      L(9, 0), M(kRightOut)},
     13},
    {{kFirst, L(1, 0), L(2, 0), M(kRightOut), M(kIn), L(3, 1), L(4, 1), L(5, 1), L(6, 1), L(7, 1), L(8, 1), L(9, 1),
      M(kLeftOut)},
     13},
    {{kFirst, M(kRightIn), L(1, 0), L(2, 1), L(3, 1), L(4, 0), L(5, 1), M(kBothOut)}, 8},
};

void RealSay(s32 saga, s32 line) { HistOutro_SayLine(saga, line); }
void RealNarrate(s32 id) { HistOutro_Narrate(id); }
void RealGuide(int side, int out) { HistOutro_GuideGoto(side, out); }
void RealStepClip() { HistOutro_StepClip(); }
void RealMsgOut() { MsgWin_Close(); }
void RealSe(int mask, int id) { Snd_PlaySe(mask, id); }
int RealVariant() { return gPortVariant; }
// Filled by position, so the order here must follow the fields of HistOutroNeighbours.
const HistOutroNeighbours kReal = {RealSay, RealNarrate, RealGuide, RealStepClip, RealMsgOut, RealSe, RealVariant};
HistOutroNeighbours sN = kReal;

// The voice is tested first, so the confirm sound plays only when the press itself cuts the wait
// short.
bool LineDone(const HistOutroRun *o) {
    if (o->voiceDone) return true;
    if (o->confirm) {
        sN.playSe(1, 1);
        return true;
    }
    return false;
}

// Steps of a saga's block: each entry takes an action step and a wait step, but the silent line
// has no wait and the last move none either (it ends the conversation).
bool TalkStep(HistOutroRun *o) {
    const s32 saga = o->saga;
    if (saga < 0 || saga >= kHistSagaCount) return false;
    const s32 first = kStepFirst + kStepsPerSaga * saga;
    s32 at = o->step - first;
    if (at < 0 || at >= kStepsPerSaga) return false;
    const Talk &t = kTalks[saga];
    int k = 0;
    bool wait = false;
    // Finds the entry by taking entry sizes off the offset. Saga 1 at step 154 has at = 3; entry 0
    // takes two and leaves 1, so k is 1 and this is the wait half of L(1, 0).
    for (; k < t.count; k++) {
        const int size = t.e[k].kind == kSilent || k == t.count - 1 ? 1 : 2;
        if (at < size) {
            wait = at == 1;
            break;
        }
        at -= size;
    }
    if (k == t.count) return false;
    const Entry &e = t.e[k];
    const bool variant = sN.variant() != 0;
    if (wait) {
        // While the condition fails the step stays put and the same wait is tested again next
        // frame. Returning true still tells the caller that the step was handled.
        if (e.kind == kSay ? LineDone(o) : (o->trig & kCuePortrait) != 0) o->step++;
        return true;
    }
    switch (e.kind) {
    case kSay: {
        s32 speaker = e.speaker;
        // Saga 7 opens with just the left portrait brought in, so its first line belongs to
        // speaker 1, as it does under the variant.
        if (speaker < 0) speaker = saga == kSagaAlwaysLeftFirst || variant ? 1 : 0;
        o->speaker = speaker;
        o->voiceLine = kLineBase[saga] + e.line;
        sN.say(saga, o->voiceLine);
        break;
    }
    case kIn:
        sN.guideGoto(variant ? kRight : kLeft, 0);
        break;
    case kRightIn:
        sN.guideGoto(kRight, 0);
        break;
    case kRightOut:
        sN.guideGoto(kRight, 1);
        break;
    case kLeftOut:
        sN.guideGoto(kLeft, 1);
        break;
    case kBothOut:
        sN.guideGoto(kRight, 1);
        sN.guideGoto(kLeft, 1);
        break;
    case kSilent:
        // Moves the line on without starting a voice: in saga 5 from 10 to 11. The next entry runs
        // a frame later and sets 12 from its own offset.
        o->voiceLine++;
        break;
    }
    // The last entry leaves the saga's block for the text steps instead of counting on, which is
    // why it has no wait half.
    o->step = k == t.count - 1 ? kStepTextOut : o->step + 1;
    return true;
}

}  // namespace

void HistOutro_SetNeighboursForTest(const HistOutroNeighbours *n) { sN = n ? *n : kReal; }

// Step 0 means idle or finished. TalkStep goes first and claims the steps in the saga's block; the
// others run here. The usual path is first step, 2, the block, 51, 501 to 505, then 0, with 551 as
// the early exit on Start.
void HistOutro_UpdateStep(HistOutroRun *o) {
    if (o->step == 0 || TalkStep(o)) return;
    SaveData *save = gSaveData.get();
    const ModeMenuDescr &d = o->ending;
    switch (o->step) {
    case kOutroFirstStep:
        // Marked at the start, so leaving the screen early still counts as having heard the outro.
        if (save && o->saga >= 0 && o->saga < kHistSagaCount) save->slot[o->saga].flags |= kSagaOutroHeard;
        o->voiceLine = -1;
        o->step = 2;
        break;
    case 2:
        // A saga outside the story has no conversation: straight to the text.
        o->step = o->saga >= 0 && o->saga < kHistSagaCount ? kStepFirst + kStepsPerSaga * o->saga : kStepTextOut;
        break;
    case kStepTextOut:
        // HUpdate has already advanced the clip this frame, so this is a second advance; o->trig
        // still holds the cues read before it.
        sN.stepClip();
        sN.msgWinOut();
        o->step = kStepText;
        break;
    case kStepText:
        o->narrWait = o->narrLine = 0;
        o->step++;
        break;
    case kStepText + 1:
        if (o->trig & kCueText) {
            o->flags |= kOutroScrolling;
            o->step++;
        }
        break;
    case kStepText + 2: {
        if (d.count <= 0) {
            o->step = kStepText + 4;
            break;
        }
        const s32 line = o->narrLine < kDescrMaxLines ? o->narrLine : kDescrMaxLines - 1;
        // Compared before it is raised, so a delay of 0 narrates on the first frame in this step
        // and a delay of 30 on the thirty-first.
        if (o->narrWait++ >= d.delay[line]) {
            sN.narrate(kNarrationVoiceBase + d.line + o->narrLine);
            o->narrWait = 0;
            o->step++;
        }
        break;
    }
    case kStepText + 3:
        if (o->start) {
            o->step = kStepLeave;
            sN.playSe(1, 1);
        } else if (o->voiceDone) {
            o->narrLine++;
            // With a count of 3, narrLine 1 and 2 go back to wait for their own delay, and 3 ends
            // the script.
            o->step = o->narrLine < d.count && o->narrLine < kDescrMaxLines ? kStepText + 2 : kStepText + 4;
        }
        break;
    case kStepText + 4:
        o->step = 0;
        break;
    case kStepLeave:
        o->step = 0;
        o->flags |= kResultChosen | kResultLeaving;
        o->timer = 15;
        break;
    default:
        break;
    }
}
