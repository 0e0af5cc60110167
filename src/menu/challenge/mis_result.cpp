// The mission result screen: the scored battle counted and converted by the shared flow, then the
// clear animation with its fireworks after the hundredth mission, or the reward's item panel.
#include <cstdio>

#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/sprite.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_mission.h"
#include "menu/challenge/ub_score_screen.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "port/core/switches.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/pad.h"
#include "sys/save.h"

// Scores the finished battle, plays the count through the shared result flow, then shows the clear
// animation or the reward panel before leaving. MisResult_Run opens the screen, scores into a
// MisOutcome and calls MisResult_Begin, which must come before the loop. From then on HInput
// passes animation triggers and pad input to MisResult_Input, which moves the state held here,
// while Draw reads that state. Spoken lines travel through voiceReq to the screen's voice.
MisResult gMisResult;

namespace {

constexpr int kMenuPage = 30;
constexpr int kGuide = 1;
constexpr int kSlots = 47;
constexpr int kIcon = 2;
constexpr s32 kRewardLine = 15;  // "mc_text_kari0" shows line reward + 15
constexpr s32 kThirtyLine = 19;
constexpr u32 kItemSe = 6, kThirtySe = 7;

// The first number of each row is the request: MisResult_Request answers with 1, 6, 11 or 19
// directly and leaves the rank lines to MisResult_RankRequest.
constexpr UbScriptRow kScript[] = {{1, 56, 0, kUbScriptEnd},  {6, 57, 0, kUbScriptEnd},  {11, 62, 0, kUbScriptEnd},
                                   {16, 58, 0, kUbScriptEnd}, {17, 59, 0, kUbScriptEnd}, {18, 60, 0, kUbScriptEnd},
                                   {19, 61, 0, kUbScriptEnd}};

void Se(int bank, s32 id) { Ub_Sn().playSe(bank, id); }

// The normal way out. The decided flag stops MisResult_Input from the next frame on, and the loop
// has the addresses of both the flags and the timer.
void Decide(MisResult &m) {
    m.flags |= kUbFlagDecided | kUbFlagLeaving;
    m.timer = kUbDecideFrames;
    m.state = kMisResDone;
}

// Called by the result flow through its hooks. The request waits in voiceReq until HInput hands it
// to the voice in the same frame.
void Say(s32 what) { gMisResult.voiceReq = MisResult_Request(what); }

// The flow has ended ("fl_zpoint_out" or an aborted battle): the rewards follow.
void AfterFlow(MisResult &m) {
    // The order is the priority: leaving or an aborted battle skips every reward, and the clear
    // animation comes before the item panel.
    if (m.flow.decided || m.flow.outcome == kUbScoreAborted) {
        Decide(m);
    } else if (m.o.complete) {
        m.state = kMisResClear;
    } else if (m.o.reward != kMisRewardNone) {
        m.state = kMisResItem;
        Se(2, m.o.reward == kMisRewardOne ? kThirtySe : kItemSe);
    } else {
        Decide(m);
    }
}

}  // namespace

// Turns the flow's cue into a script request, with another victory line when the missions are
// complete. It reads gMisResult, so MisResult_Begin must have run; 0 means nothing to say.
s32 MisResult_Request(s32 say) {
    switch (say) {
    case kUbSayWin: return gMisResult.o.complete ? 11 : 1;
    case kUbSayLose: return 6;
    case kUbSayRank: return MisResult_RankRequest(gMisResult.flow.score.rank);
    case kUbSayConvert: return 19;
    default: return 0;
    }
}

// Clears everything left from an earlier result before filling in the new one. The score is stored
// before the flow starts, because the flow works on this copy.
void MisResult_Begin(const MisOutcome &o, const UbScore &score, s32 mission, Flash *clip) {
    MisResult &m = gMisResult;
    m = MisResult{};
    m.o = o;
    m.mission = mission;
    m.result = 1;
    m.flow.score = score;
    UbResultFlow_Start(&m.flow, o.outcome, o.pages, clip);
}

// Handles one frame. The clear and item states are served here, and any other state but done is
// passed to the shared flow.
void MisResult_Input(u32 trig, u32 pressed, u32 repeat) {
    MisResult &m = gMisResult;
    if (m.flags & kUbFlagDecided) return;
    switch (m.state) {
    case kMisResClear:
        // Unlike Decide, this sets neither the leaving flag nor the timer: it starts the fade
        // itself and changes the result from 1 to 0. It returns before the triggers are looked at,
        // so confirm wins over a trigger of the same frame.
        if (pressed & kUbConfirm) {
            // Confirm during the clear animation leaves at once.
            m.flags |= kUbFlagDecided;
            m.result = 0;
            Ub_Sn().fadeOut();
            Se(1, kUbSeConfirm);
            return;
        }
        if (trig & kUbTrigShow) {
            Ub_Sn().clipGoto(m.flow.clip, "mc_clear_anime", "fl_start");
            Ub_Sn().clipGoto(m.flow.clip, "mc_hanabi", "fl_start");
        }
        // The animation itself moves on to the item panel with this trigger; no button is needed.
        if (trig & kUbTrigItem) {
            Ub_Sn().gotoLabel(m.flow.clip, "fl_itemget_in");
            m.state = kMisResItem;
        }
        return;
    case kMisResItem:
        if (pressed & kUbConfirm) {
            Ub_Sn().gotoLabel(m.flow.clip, "fl_itemget_out");
            Decide(m);
            Se(1, kUbSeConfirm);
            return;
        }
        // Starts the panel's entrance and its sound when the animation asks for it. A confirm in
        // the same frame has already returned above.
        if (trig & kUbTrigShow) {
            Ub_Sn().gotoLabel(m.flow.clip, "fl_itemget_in");
            Se(2, kItemSe);
        }
        return;
    case kMisResDone:
        return;
    default:
        break;
    }
    // Without save data the flow gets a null money pointer.
    const UbResultHooks hooks = {Say, gSaveData ? &gSaveData->money : nullptr};
    UbResultFlow_Frame(&m.flow, trig, pressed, repeat, &hooks);
    // Flow steps below kUbFlowDone double as state numbers, so none may equal the clear, item or
    // done state, or the flow would stop being run. On the last step the old state stays until
    // AfterFlow picks the next one in the same call.
    m.state = m.flow.step < kUbFlowDone ? m.flow.step : m.state;
    if (m.flow.step == kUbFlowDone) AfterFlow(m);
}

void MisResult_ClipScissorOn(u32) { Sprite_SetScissor(132, 476, 90, 416); }
// Sets the wide drawing area again after the fireworks. Without it, whatever is drawn next would
// still be cut to 132..476 by 90..416.
void MisResult_ClipScissorOff(u32) { Sprite_SetScissor(0, 511, 0, 447); }

namespace {

UbScoreScreen sS;

void HUpdate(void *) { UbScoreScreen_Update(&sS); }
void HVoice(void *) {
    const bool confirm = (gPad[0].gamePressed & kUbConfirm) != 0;
    UbVoice &v = sS.voice;
    // A skipped line is also cut off.
    if (confirm && v.request && v.request == v.last && v.line != -1 && Ub_Sn().voiceStat() != kUbVoiceEnded)
        Ub_Sn().voiceStop();
    // Comes after the stop above, which applies only when confirm is pressed, the request is the
    // one last handled and its line is still playing.
    UbVoice_Step(&v, kScript, sizeof kScript / sizeof kScript[0], sS.subtitles, &sS.talker, confirm);
}
void HInput(void *) {
    const u32 trig = UbScoreScreen_TakeTrig(&sS);
    // A closed input window blanks the pad but not the triggers, so the animation can still drive
    // the states while the player has no control.
    const bool pad = (sS.flash->flags & kFlashInput) != 0;
    MisResult_Input(trig, pad ? gPad[0].gamePressed : 0, pad ? gPad[0].gameRepeat : 0);
    // Moved and cleared, so a request is made once. Zero leaves a voice request already waiting
    // untouched.
    if (gMisResult.voiceReq) {
        sS.voice.request = gMisResult.voiceReq;
        gMisResult.voiceReq = 0;
    }
}
bool HPending(void *) { return sS.voice.request != 0; }

void Draw() {
    const MisResult &m = gMisResult;
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (sS.bg) Sprite_DrawPicture(Port_Ptr<TexFile>(sS.bg), 0, 0, 128);
    Port_MenuFill(0);
    UbGuides_Draw(sS.flash, &sS.guides, 0, kGuide, true);  // one figure: the mouth always moves
    UbScoreScreen_DrawScore(&sS, m.flow, kMisNameLine + m.mission);
    Clip_Use(sS.flash);
    // One of the two texts is shown and the other hidden. Any outcome but a win, an aborted battle
    // included, shows the losing text.
    Clip_Show(m.flow.outcome == kUbScoreWon ? "mc_win_text" : "mc_lose_text", true);
    Clip_Show(m.flow.outcome == kUbScoreWon ? "mc_lose_text" : "mc_win_text", false);
    Clip_Show("mc_newrecord_text", m.o.newRecord != 0);
    const FlashRef fireworks = Clip_Ref(nullptr, "mc_hanabi");
    // Set before Flash_Draw so that the scissor is narrowed for the fireworks clip alone.
    Flash_ClipSetCallbackA(sS.flash, &fireworks, MisResult_ClipScissorOn, 0);
    Flash_ClipSetCallbackB(sS.flash, &fireworks, MisResult_ClipScissorOff, 0);
    if (m.o.reward != kMisRewardNone) {
        const FlashRef line = Clip_Ref(nullptr, "mc_text_kari0");
        TextBox_AttachLine(sS.flash, &line, 0, 0, m.o.reward + kRewardLine, &sS.box[4]);
        // kMisRewardOne has no item to show: the item text and plate are hidden and a second line,
        // 19, takes their place.
        const bool item = m.o.reward != kMisRewardOne;
        Clip_Show("mc_item_get_text", item);
        Clip_Show("mc_item_plate00", item);
        if (item) {
            UbScoreScreen_DrawItem(&sS, m.o.rewardItem);
        } else {
            const FlashRef opened = Clip_Ref(nullptr, "mc_text_kari1");
            TextBox_AttachLine(sS.flash, &opened, 0, 0, kThirtyLine, &sS.box[5]);
        }
    }
    Flash_Draw(sS.flash);
    IconWin_Draw();
    Port_MenuPage(0);
}
void HDraw(void *) { Draw(); }

}  // namespace

// Returns 1 if the screen cannot be opened, the same value as a normal exit; 0 comes only from a
// confirm during the clear animation.
int MisResult_Run(int section) {
    if (!UbScoreScreen_Open(&sS, section, kSlots, kIcon, "mission result")) return 1;
    const UbProgress *u = Ub_Progress();
    // Without a progress record both are 0, which selects the first mission.
    const s32 page = u ? u->missionPage : 0, row = u ? u->misRow : 0;
    // The record's words may be anything on a card: a mission outside the table stores nothing.
    const s32 mission = page >= 0 && page < kMisPagesMax && row >= 0 && row < kMisPerPage ? kMisPerPage * page + row : -1;
    UbScore score{};
    // Needs the opened screen, because the prices come from it, and must run before
    // MisResult_Begin, which takes the outcome and the score it fills in.
    const MisOutcome o = MisResult_Score(BattleResult_GetPtr(), &sS.prices, mission, &score);
    MisResult_Begin(o, score, mission, sS.flash);
    const bool render = Port_EnvOn(Sw::RenderTest);
    if (render)
        TEST_LINE(MissionResultScored, static_cast<int>(mission), static_cast<int>(o.outcome),
                  static_cast<int>(o.total), static_cast<int>(o.cleared), static_cast<int>(o.reward),
                  static_cast<int>(o.rewardItem));
    const UbScreenHooks h = {nullptr, HUpdate, HVoice, HDraw, HInput, HPending, nullptr, nullptr,
                             sS.flash, &gMisResult.flags, &gMisResult.timer};
    UbScreen_Loop(&h);
    if (render)
        TEST_LINE(MissionResultLeft, static_cast<int>(gMisResult.state), gSaveData ? static_cast<int>(gSaveData->money) : 0);
    UbScoreScreen_Close(&sS);
    Dma_ResetBuffers();
    // The result lives in gMisResult, not in the screen's own data, so it can still be read after
    // the close.
    return gMisResult.result;
}
