// The saga select's guide script: the narrator's introduction and 100 % speech, the farewell, the
// choice of a saga (with the guide's introduction of a saga not yet introduced) and the guest
// visits. One step a frame; lines wait for the voice or a confirm press.
#include <cstddef>

#include "maths/rand.h"
#include "gfx/fade.h"
#include "menu/story/story.h"
#include "port/core/memory.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

constexpr s32 kNarrator = 8;
constexpr s32 kVariantGuest = 6;
constexpr s32 kLineFarewell = 43, kLineSpeech = 44, kLineChoiceFirst = 38;
constexpr int kChoiceLines = 4;
constexpr s32 kIntroLast = 10, kSpeechLast = 1158;
// Saga introductions start at 251 and guest visits at 751, with a block of 50 steps per saga: saga
// 2 uses 351 to 400 for its introduction and 851 to 900 for its visit. A table entry takes two
// steps, one to act and one to wait, so a row must stay short enough for its steps to fit in its
// block.
constexpr s32 kStepSagaBase = 251, kStepGuestBase = 751, kStepsPerSaga = 50;
constexpr s32 kStepLeaveSaga = 201, kStepGuestEnd = 701;
constexpr s32 kCueDone = 0x1, kCueOut = 0x2, kCuePortrait = 0x4;

// A saga's introduction: lines after line 0 (said by the guest) with their talkers.
struct Said {
    s8 line, talker;
};
struct Intro {
    Said lines[10];
    int count;
    int guestOutAfter;  // the wait after this entry sends the guest out (-1 none)
};
const Intro kIntros[kHistSagaCount] = {
    {{{1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 1}, {7, 1}}, 7, -1},
    {{{1, 0}, {2, 1}, {3, 0}, {20, 1}, {21, 0}}, 5, -1},
    {{{1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 0}, {6, 1}, {7, 0}, {8, 1}}, 8, -1},
    {{{1, 0}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 0}, {7, 1}, {8, 1}, {9, 1}}, 9, -1},
    {{{1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 0}, {7, 1}, {8, 1}}, 8, -1},
    {{{1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 1}, {7, 1}, {8, 1}, {9, 0}}, 9, 8},
    {{{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 0}}, 5, -1},
    {{{1, 0}, {2, 1}, {3, 1}, {4, 0}, {5, 1}, {6, 1}, {7, 0}}, 7, -1},
};

// A guest visit: lines (line, talker) and the portrait's entries (kIn, kOut).
constexpr s8 kIn = -1, kOut = -2;
struct Visit {
    Said items[14];
    int count;
};
const Visit kVisits[kHistSagaCount] = {
    {{{26, 0}, {kIn, 0}, {27, 1}, {28, 1}, {29, 1}, {30, 0}, {31, 0}, {32, 1}, {33, 1}, {kOut, 0}, {34, 0}, {35, 0}}, 12},
    {{{20, 0}, {kIn, 0}, {21, 1}, {22, 1}, {23, 0}, {24, 0}, {25, 1}, {26, 1}, {kOut, 0}, {27, 0}, {28, 0}}, 11},
    {{{kIn, 0}, {29, 1}, {30, 0}, {31, 1}, {32, 0}, {33, 0}, {34, 1}, {35, 0}, {36, 1}, {37, 1}, {kOut, 0}, {38, 0}},
     12},
    {{{30, 0}, {kIn, 0}, {31, 1}, {32, 1}, {33, 0}, {34, 1}, {35, 0}, {kOut, 0}, {36, 0}, {37, 0}, {38, 0}}, 11},
    {{{kIn, 0},
      {39, 1},
      {40, 0},
      {41, 1},
      {42, 0},
      {43, 1},
      {44, 1},
      {45, 1},
      {46, 0},
      {47, 1},
      {48, 0},
      {kOut, 0},
      {49, 0}},
     13},
    {{{kIn, 0}, {29, 1}, {30, 0}, {31, 0}, {32, 1}, {33, 1}, {34, 0}, {35, 1}, {36, 1}, {kOut, 0}, {37, 0}}, 11},
    {{{kIn, 0}, {24, 1}, {25, 0}, {26, 1}, {27, 0}, {28, 1}, {kOut, 0}, {29, 0}, {30, 0}, {31, 0}, {32, 0}}, 11},
    {{{kIn, 0}, {22, 1}, {23, 0}, {24, 1}, {25, 0}, {26, 0}, {27, 0}, {28, 1}, {kOut, 0}, {29, 0}}, 10},
};

void RealSay(s32 guide, s32 line) { HistSel_SayLine(guide, line); }
void RealClip(const char *label) { HistSel_ClipGoto(label); }
void RealPortrait(s32 guide, const char *label) { HistSel_PortraitGoto(guide, label); }
void RealSe(int mask, int id) { Snd_PlaySe(mask, id); }
void RealClose() { HistSel_CloseWindows(); }
void RealStepClip() { HistSel_StepClip(); }
void RealFadeOut() { ColorFade_StartOut(0, 0, 0, 20); }
void RealFadeVoice() { Voice_FadeOutStep(0); }
int RealVariant() { return gPortVariant; }
void RealPlate(int kind, s32 cursor, const char *label) { HistSel_PlateGoto(kind, cursor, label); }
// The table is filled by position, so its order must follow the members of HistGuideNeighbours.
// Voices, clips, sounds, fades and random draws go out through the copy sN, which a test can
// replace.
const HistGuideNeighbours kReal = {RealSay,      RealClip,    RealPortrait, RealSe,    RealClose,
                                   RealStepClip, RealFadeOut, RealFadeVoice, Rand_Range, RealVariant, RealPlate};
HistGuideNeighbours sN = kReal;

// Records the line before starting it, because the narrator's steps work out their next line from
// g->voiceLine. The line goes to whoever g->guide names at this moment, so a change of guide has
// to come before the call.
void Say(HistGuide *g, s32 line, s32 talker) {
    g->voiceLine = line;
    g->talker = talker;
    sN.say(g->guide, line);
}
// Wait for the line; a confirm press skips it.
bool LineDone(const HistGuide *g) {
    // The end of the voice is tested first, so a confirm press in that same frame makes no sound.
    if (g->voiceDone) return true;
    if (g->confirm) {
        sN.playSe(1, 1);
        return true;
    }
    return false;
}
// Shared end of the narrator's scripts and the guest visits. The guide is set back to the narrator
// before Say, or the menu line would go to the guest; the line is 5 or 6, after the top menu's
// cursor.
void BackToTheMenu(HistGuide *g) {
    g->script = 0;
    sN.clip("fl_menu_in");
    g->guide = kNarrator;
    g->talker = 0;
    Say(g, g->cursor0 + 5, 0);
    sN.playSe(2, 14);
}
// Starts the leaving countdown and stops the script, so that no further step runs while the screen
// goes out. The result 1 makes the story loop go on to the episode menu.
void Choose(HistGuide *g, s32 *result) {
    *result = 1;
    g->flags |= kHistSelChosen | kHistSelLeaving;
    g->timer = 15;
    g->script = 0;
}
bool ValidSaga(s32 s) { return s >= 0 && s < kHistSagaCount; }

// Steps 251 + 50 g on: the chosen saga's introduction.
bool SagaIntroStep(HistGuide *g) {
    const s32 rel = g->script - kStepSagaBase;
    if (rel < 0 || rel >= kStepsPerSaga * kHistSagaCount) return false;
    const s32 saga = rel / kStepsPerSaga, at = rel % kStepsPerSaga;
    const Intro &in = kIntros[saga];
    if (at == 0) {
        Say(g, 0, 1);
        g->script++;
    } else if (at < 2 * (in.count + 1)) {
        const int entry = (at - 1) / 2;  // the line said before this wait, or after it
        if (at % 2) {
            if (LineDone(g)) {
                if (entry - 1 == in.guestOutAfter) sN.portrait(g->guest, "fl_out");
                g->script++;
            }
        } else {
            Say(g, in.lines[entry].line, in.lines[entry].talker);
            g->script++;
        }
    } else if (at == 2 * (in.count + 1)) {
        g->script = kStepLeaveSaga;
    } else {
        return false;
    }
    return true;
}

// Steps 751 + 50 g on: a guest visit.
bool GuestStep(HistGuide *g) {
    const s32 rel = g->script - kStepGuestBase;
    if (rel < 0 || rel >= kStepsPerSaga * kHistSagaCount) return false;
    const s32 who = rel / kStepsPerSaga, at = rel % kStepsPerSaga;
    const Visit &v = kVisits[who];
    const int entry = at / 2;
    // An offset past the row is reported as not handled, so HistGuide_Update goes on to its own
    // steps. The offset just after the last entry is the end of the visit: 12 entries fill offsets
    // 0 to 23 and offset 24 goes to step 701.
    if (entry > v.count) return false;
    if (entry == v.count) {
        if (at % 2) return false;
        g->script = kStepGuestEnd;
        return true;
    }
    const Said &s = v.items[entry];
    if (at % 2 == 0) {
        if (s.line == kIn) sN.portrait(g->guest, "fl_in");
        else if (s.line == kOut) sN.portrait(g->guest, "fl_out");
        else Say(g, s.line, s.talker);
        g->script++;
    } else if (s.line < 0 ? (g->trig & kCuePortrait) != 0 : LineDone(g)) {
        g->script++;
    }
    return true;
}

}  // namespace

void HistGuide_SetNeighboursForTest(const HistGuideNeighbours *n) { sN = n ? *n : kReal; }

void HistGuide_Update(HistGuide *g, s32 *result) {
    SaveData *save = gSaveData.get();
    const s32 step = g->script;
    if (step == 0) return;
    if (SagaIntroStep(g) || GuestStep(g)) return;
    switch (step) {
    case kGuideIntro:
        // The flag is set as the introduction starts, not when it ends, so an introduction broken
        // off still counts as heard.
        if (save) save->unlockFlags |= kHistUnlockIntroHeard;
        g->guide = kNarrator;
        Say(g, 0, 0);
        g->script = 2;
        return;
    case kGuideSpeech:
        if (save) save->unlockFlags |= kHistUnlockSpeechHeard;
        g->guide = kNarrator;
        Say(g, kLineSpeech, 0);
        g->script = kGuideSpeech + 1;
        return;
    case 11:
    case 1159:
        BackToTheMenu(g);
        return;
    case kGuideFarewell:
        g->guide = kNarrator;
        Say(g, kLineFarewell, 0);
        g->script = 52;
        return;
    case 52:
        // The farewell does not use LineDone because cancel skips it too, with a different sound.
        if (g->voiceDone) {
            g->script = 53;
        } else if (g->confirm) {
            sN.playSe(1, 1);
            g->script = 53;
        } else if (g->cancel) {
            sN.playSe(1, 2);
            g->script = 53;
        }
        return;
    case 53:
        sN.fadeOut();
        g->script = 0;
        return;
    case kGuideKnownSaga:
        Say(g, static_cast<s32>(sN.rand(kChoiceLines)) + kLineChoiceFirst, g->talker);
        g->script = 102;
        return;
    case 102:
        if (LineDone(g)) g->script = 103;
        return;
    case 103:
        sN.clip("fl_scenario_ok");
        g->script = 104;
        return;
    case 104:
        if (g->trig & kCueDone) g->script = 105;
        return;
    case 105:
    // The known saga (105 to 107) and the new saga (201 to 203) share these steps. The plain
    // increment keeps the two paths apart, so 105 and 201 must each be followed by their own wait
    // and their own ending.
    case kStepLeaveSaga:
        sN.stepClip();
        sN.playSe(2, 12);
        sN.closeWindows();
        g->script++;
        return;
    case 106:
    case 202:
        if (g->trig & kCueOut) g->script++;
        return;
    case 107:
        Choose(g, result);
        return;
    case kGuideNewSaga:
        if (!ValidSaga(g->saga)) {
            // Only sagas reach this step; anything else goes back to the menu.
            BackToTheMenu(g);
            return;
        }
        sN.clip("fl_scenario_ok");
        g->guest = sN.variant() ? kVariantGuest : g->saga;
        sN.portrait(g->guest, "fl_in");
        g->guide = g->saga;
        if (save) save->slot[g->saga].flags |= kSagaIntroHeard;
        g->voiceLine = -1;
        g->script = 152;
        return;
    case 152:
        if (g->trig & kCuePortrait) g->script = kStepSagaBase + kStepsPerSaga * g->saga;
        return;
    case 203:
        Choose(g, result);
        // Just this ending clears the marks. After the short path for a known saga
        // kSagaNewEpisodes is still set, and the episode menu reads it to choose its greeting.
        if (save && ValidSaga(g->saga)) save->slot[g->saga].flags &= ~(kSagaNew | kSagaNewEpisodes);
        return;
    case kGuideGuest:
        if (!ValidSaga(g->guest)) {
            BackToTheMenu(g);
            return;
        }
        g->guide = g->guest;
        if (save) save->slot[g->guest].flags |= kSagaGuestDone;
        g->script = kStepGuestBase + kStepsPerSaga * g->guest;
        return;
    // The guest number is needed up to the last portrait move, so it is dropped here and not
    // earlier.
    case kStepGuestEnd:
        BackToTheMenu(g);
        g->guest = -1;
        return;
    default:
        break;
    }
    // The narrator's introduction and speech: say the next line, then wait for it.
    if ((step >= 2 && step <= kIntroLast) || (step > kGuideSpeech && step <= kSpeechLast)) {
        if (step % 2 == 0) {
            if (LineDone(g)) g->script++;
        } else {
            Say(g, g->voiceLine + 1, g->talker);
            g->script++;
        }
        return;
    }
    // A step number that nothing above handles ends up here. The script is left unchanged, so this
    // repeats on later calls until something sets another step.
    sN.fadeVoice();
}

// ---- input ----

namespace {

constexpr s32 kLineTopFirst = 5, kLineLevelFirst = 7, kLineNewSaga = 42, kLineSagaFirst = 19;
constexpr int kSagaLines = 3;
constexpr s32 kLineIdleFirst = 10;
constexpr int kIdleLines = 4;

void SayTop(HistSelState *s) {
    s->g.voiceLine = s->g.cursor0 + kLineTopFirst;
    sN.say(s->g.guide, s->g.voiceLine);
}
void SayLevel(HistSelState *s) {
    s->g.voiceLine = s->cursor2 + kLineLevelFirst;
    sN.say(s->g.guide, s->g.voiceLine);
}
// The remainder of a negative number is negative in C++, hence the second addition: Wrap(-1, 2)
// gives -1, then 1, and stays 1. Stepping past the end, Wrap(3, 3) gives 0.
s32 Wrap(s32 v, s32 n) { return (v % n + n) % n; }

void TopMenu(HistSelState *s, const HistSelPad &pad, s32 *result) {
    SaveData *save = gSaveData.get();
    HistGuide &g = s->g;
    if (pad.up || pad.down) {
        sN.plate(0, g.cursor0, "fl_off_start");
        g.cursor0 = Wrap(g.cursor0 + (pad.up ? -1 : 1), 2);
        sN.plate(0, g.cursor0, "fl_on_start");
        SayTop(s);
        sN.playSe(1, 0);
    } else if (pad.confirm && g.cursor0 == 1) {
        sN.plate(0, g.cursor0, "fl_ok");
        sN.clip("fl_level_in");
        // The saved level is wrapped into 0 to 2, so a value outside that range still lights an
        // existing plate.
        s->cursor2 = save ? Wrap(save->unkC, 3) : 0;
        sN.plate(2, s->cursor2, "fl_on_start");
        s->focus = 2;
        SayLevel(s);
        sN.playSe(1, 1);
    } else if (pad.confirm) {
        sN.plate(0, g.cursor0, "fl_ok");
        sN.clip("fl_scenario_in");
        if (save && (save->unlockFlags & kHistUnlockNewSaga)) {
            // The news of a new saga is told once: the flag goes as the line is chosen, and later
            // entries draw one of the ordinary lines.
            save->unlockFlags &= ~kHistUnlockNewSaga;
            g.voiceLine = kLineNewSaga;
        } else {
            g.voiceLine = static_cast<s32>(sN.rand(kSagaLines)) + kLineSagaFirst;
        }
        s->focus = 1;
        sN.say(g.guide, g.voiceLine);
        sN.playSe(1, 1);
    } else if (pad.cancel) {
        g.script = kGuideFarewell;
        *result = 0;
        sN.playSe(1, 2);
    }
}

void Carousel(HistSelState *s, const HistSelPad &pad, s32 *result) {
    SaveData *save = gSaveData.get();
    HistGuide &g = s->g;
    HistSelList &l = s->list;
    if (pad.left || pad.right) {
        // A move towards an empty item is refused without a sound.
        if (!HistSel_Move(&l, pad.left ? -1 : 1, &s->extra, &s->prev)) return;
        sN.clip(pad.left ? "fl_scenario_right" : "fl_scenario_left");
        const s32 item = l.items[l.cursor];
        // A negative line means the item has nothing to say; voiceLine still takes it, but no
        // voice is started.
        g.voiceLine = HistSel_ItemLine(item, static_cast<int>(sN.rand(2)));
        if (g.voiceLine >= 0) sN.say(g.guide, g.voiceLine);
        sN.playSe(2, 10);
        return;
    }
    const s32 item = l.items[l.cursor];
    if (pad.confirm) {
        if (item == kHistEmptyItem) {
            sN.playSe(1, 7);
        } else if (item == kHistEndingItem) {
            // The ending needs no guide script, so the countdown starts here directly, with the
            // same 15 as in Choose. Result 2 sends the story loop to the ending movie.
            if (save) save->slot[kSaveSlotEnding].flags &= ~kEndingNew;
            *result = 2;
            g.flags |= kHistSelChosen | kHistSelLeaving;
            g.timer = 15;
            sN.playSe(2, 11);
        } else {
            g.saga = item;
            // The introduction flag decides between the short answer and the full introduction.
            // Without save data the saga counts as new.
            g.script = save && (save->slot[item].flags & kSagaIntroHeard) ? kGuideKnownSaga : kGuideNewSaga;
            sN.playSe(2, 11);
        }
    } else if (pad.cancel) {
        sN.clip("fl_scenario_cansel");
        sN.plate(0, g.cursor0, "fl_on_start");
        SayTop(s);
        s->focus = 0;
        sN.playSe(1, 2);
    }
}

void Levels(HistSelState *s, const HistSelPad &pad) {
    SaveData *save = gSaveData.get();
    if (pad.up || pad.down) {
        sN.plate(2, s->cursor2, "fl_off_start");
        s->cursor2 = Wrap(s->cursor2 + (pad.up ? -1 : 1), 3);
        sN.plate(2, s->cursor2, "fl_on_start");
        SayLevel(s);
        sN.playSe(1, 0);
    } else if (pad.confirm || pad.cancel) {
        // Cancel leaves the saved level alone. The cursor may have moved by then, but TopMenu
        // reloads it from the save when the levels are opened again.
        if (pad.confirm && save) save->unkC = s->cursor2;
        sN.clip("fl_level_out");
        sN.plate(2, s->cursor2, pad.confirm ? "fl_ok" : "fl_off_start");
        sN.plate(0, s->g.cursor0, "fl_on_start");
        SayTop(s);
        s->focus = 0;
        sN.playSe(1, pad.confirm ? 1 : 2);
    }
}

}  // namespace

void HistSel_Input(HistSelState *s, int clipReady, const HistSelPad &pad, s32 *result) {
    if (!clipReady) return;
    // The first plate is lit on the first call with a ready clip, before the pad is looked at, so
    // that a first press already finds a lit plate to switch off.
    if (!s->lit) {
        s->lit = 1;
        sN.plate(0, s->g.cursor0, "fl_on_start");
    }
    const bool any = pad.up || pad.down || pad.left || pad.right || pad.confirm || pad.cancel;
    if (!any) {
        if (HistSel_IdleTick(&s->idle)) {
            s->g.guide = kNarrator;
            s->g.talker = 0;
            s->g.voiceLine = static_cast<s32>(sN.rand(kIdleLines)) + kLineIdleFirst;
            sN.say(kNarrator, s->g.voiceLine);
        }
        return;
    }
    // Any press restarts the idle count, even one the current menu ignores, such as left on the
    // top menu.
    s->idle = 0;
    if (s->focus == 0) TopMenu(s, pad, result);
    else if (s->focus == 1) Carousel(s, pad, result);
    else Levels(s, pad);
}
