// The board game's result after each weekly battle: the battle's score counts into the run's
// points; a defeat ends the run (game over), a win asks whether to go on, the final week clears;
// a finished run is ranked and its points become money.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "menu/challenge/sim_result.h"
#include "menu/challenge/sim_screens.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_screen.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/stream.h"

namespace {

constexpr int kMenuPage = 33;
constexpr int kGuide = 1;
constexpr s32 kTalkLineBase = 30;
constexpr s32 kTalkGoOnA = 12, kTalkGoOnB = 13;
constexpr s32 kConvertDelay = 60;
constexpr s32 kSeItem = 6;
constexpr int kSeBankGame = 2;

// The one live screen record. SimResult_Init allocates it and SimResult_Term frees it and clears
// this pointer; the helpers below use it without a null check, so they may run only in between.
SimResult *sRes;
SimResult *Rs() { return sRes; }

void Label(const char *label) { Ub_Sn().gotoLabel(Rs()->flash, label); }
// The remainder keeps the result below n whatever the hook returns. n must not be 0.
u32 Rand(u32 n) { return Ub_Sn().rand(n) % n; }
bool Fighter102() {
    const UbMember *me = Ub_Team();
    return me && me[0].chara == kSimFighter102;
}

// Ends the screen with the given result. The decided flag makes SimResult_Input ignore further
// presses, so the result cannot change afterwards.
void Leave(SimResult *r, s32 result) {
    r->flags |= kUbFlagDecided | kUbFlagLeaving;
    r->timer = kUbDecideFrames;
    r->result = result;
}

// The flow's speech requests: the guide comments the rank.
void SayFromFlow(s32 what) {
    SimResult *r = Rs();
    if (what != kUbSayRank) return;
    // A defeat gives talk 7 for the special fighter and otherwise 5 or 6. Other outcomes give 4
    // for that fighter, 1 for rank 4, and 2 or 3 for the remaining ranks.
    if (r->outcome == kUbScoreLost) r->talk = Fighter102() ? 7 : 5 + static_cast<s32>(Rand(2));
    else r->talk = Fighter102() ? 4 : r->flow.score.rank == 4 ? 1 : 2 + static_cast<s32>(Rand(2));
}

s32 *Money() { return gSaveData ? &gSaveData->money : nullptr; }

// Enters the shared result flow directly at its conversion step, with a delay before it begins.
// From here ConvertInput drives the flow instead of the first branch of SimResult_Input.
void StartConversion(SimResult *r) {
    r->state = kSimResConvert;
    r->flow.step = kUbFlowConvert;
    r->flow.sub = kUbConvWait;
    r->flow.timer = kConvertDelay;
}

// Chooses what follows the score pages. Defeat is tested before the clear, so losing the final
// battle leads to the game over panel even though the run is marked as cleared, and that path
// skips ranking and conversion.
void PagesConfirm(SimResult *r) {
    const UbScreenNeighbours &n = Ub_Sn();
    if (r->outcome == kUbScoreLost) {
        r->state = kSimResGameOver;
        SimResult_GameOver(&r->flow.score);
        Label("fl_gameover_in");
    } else if (r->cleared) {
        r->state = kSimResClear;
        r->talk = Fighter102() ? 19 : 17 + static_cast<s32>(Rand(2));
        Label("fl_gameclear_in");
    } else {
        r->state = kSimResGoOnAsk;
        r->talk = Fighter102() ? 11 : 8 + static_cast<s32>(Rand(3));
        // The choice must be reset before SimResult_YesNoGoto, which builds the name of the clip
        // to light from it.
        r->pick[4] = 0;
        Label("fl_zokkou_in");
        SimResult_YesNoGoto("fl_on_start");
    }
    n.playSe(1, kUbSeConfirm);
}

// Moves between yes (0) and no (1), or accepts the choice. A cursor move takes precedence over a
// confirm on the same frame, and pressing towards the answer already chosen does nothing. If up
// and down arrive together, up wins.
void GoOnInput(SimResult *r, u32 pressed, u32 repeat) {
    const UbScreenNeighbours &n = Ub_Sn();
    if ((repeat & (kUbUp | kUbDown)) && r->pick[4] != ((repeat & kUbUp) ? 0 : 1)) {
        // The old answer is dimmed before the choice changes and the new one lit after it, because
        // both calls find their clip through pick[4].
        SimResult_YesNoGoto("fl_off_start");
        r->pick[4] = (repeat & kUbUp) ? 0 : 1;
        SimResult_YesNoGoto("fl_on_start");
        n.playSe(1, kUbSeCursor);
    } else if (pressed & kUbConfirm) {
        if (r->pick[4] == 0) {
            // Yes: the points before the battle plus its score carry into the next week.
            r->result = SimResult_GoOn(&r->flow.score);
            // Leaving is not flagged here as Leave does it: the guide's line has to end first, and
            // SimResult_UpdateTalk then starts the fade.
            r->flags |= kUbFlagDecided;
            r->talk = kTalkGoOnA + static_cast<s32>(Rand(2));
        } else {
            // Declining ends the run without losing its points: the next panel waits for a confirm
            // and then starts the conversion.
            Label("fl_zokkou_out");
            r->state = kSimResRunEnds;
            r->talk = 15 + static_cast<s32>(Rand(2));
        }
        n.playSe(1, kUbSeConfirm);
    }
}

// Runs the conversion and then either shows the item panel or leaves. The run is entered in the
// ranking once, on the frame the flow moves out of its opening wait.
void ConvertInput(SimResult *r, u32 trig, u32 pressed, u32 repeat) {
    const UbResultHooks hooks = {SayFromFlow, Money()};
    // The sub-step is remembered before the flow runs, since the change can only be seen by
    // comparing it with the value afterwards.
    const s32 sub = r->flow.sub;
    UbResultFlow_Frame(&r->flow, trig, pressed, repeat, &hooks);
    if (sub == kUbConvWait && r->flow.sub != kUbConvWait && !r->ranked) {
        SimResult_Record(&r->flow.score, r->cleared);
        r->ranked = 1;
    }
    if (r->flow.step != kUbFlowDone) return;
    if (r->gotItem) {
        r->state = kSimResItem;
        Ub_Sn().playSe(kSeBankGame, kSeItem);
        Label("fl_itemget_in");
        r->talk = Fighter102() ? 21 : 20;
    } else {
        Leave(r, 1);
    }
}

void HUpdate(void *) { Flash_Advance(Rs()->flash); }
void HVoice(void *) { SimResult_UpdateTalk(gPad[0].gamePressed); }
void HDraw(void *) { SimResult_Draw(); }
void HInput(void *) { SimResult_Input(Rs()->flash->trig, gPad[0].gamePressed, gPad[0].gameRepeat); }
// An unspoken line or a waiting fade counts as pending; both are held in talk.
bool HPending(void *) { return Rs()->talk != 0; }

}  // namespace

SimResult *SimResult_Get() { return sRes; }
void SimResult_UseForTest(SimResult *r) { sRes = r; }

// Clip names count from 1 and the choice from 0, so choice 0 addresses mc_yes_no_text01 and choice
// 1 mc_yes_no_text02.
void SimResult_YesNoGoto(const char *label) {
    char name[32];
    std::snprintf(name, sizeof name, "mc_yes_no_text%02d", static_cast<int>(Rs()->pick[4] + 1));
    Ub_Sn().clipGoto(Rs()->flash, name, label);
}

// Scores the battle first and then starts the flow with that outcome and page count. The screen's
// clip must exist already, because the flow is given it here.
void SimResult_Start(const BattleResult *battle, const UbPrices *prices) {
    SimResult *r = Rs();
    const SimResultRun run = SimResult_Begin(battle, prices, &r->flow.score);
    r->outcome = run.outcome;
    r->cleared = run.cleared;
    r->gotItem = run.gotItem;
    r->pageMax = run.pageMax;
    UbResultFlow_Start(&r->flow, run.outcome, run.pageMax, r->flash);
    r->state = kSimResBanner;
    r->timer = kUbDecideFrames;
    // A negative line means nothing has been spoken yet, which keeps SimResult_Draw from showing
    // the guide as talking.
    r->voiceLine = -1;
    // 1 is the default answer, meaning the run does not go on; only a yes in GoOnInput replaces
    // it.
    r->result = 1;
}

// Sends the frame's input to the current state. The banner, counting and page states belong to the
// shared flow, and the later panels are handled here.
void SimResult_Input(u32 trig, u32 pressed, u32 repeat) {
    SimResult *r = Rs();
    if (!r || (r->flags & kUbFlagDecided)) return;
    const UbScreenNeighbours &n = Ub_Sn();
    switch (r->state) {
    case kSimResBanner:
    case kSimResCounting:
    case kSimResPages: {
        // A confirm on the pages is taken before the flow sees it, since this mode chooses its own
        // next panel.
        if (r->state == kSimResPages && (pressed & kUbConfirm)) {
            PagesConfirm(r);
            break;
        }
        const UbResultHooks hooks = {SayFromFlow, Money()};
        UbResultFlow_Frame(&r->flow, trig, pressed, repeat, &hooks);
        if (r->flow.step == kUbFlowDone) {
            // No contest: nothing is scored, ranked or paid.
            r->state = kSimResNoContest;
            Leave(r, 1);
        } else {
            // The flow's step is copied straight into the state, so the first screen states must
            // keep the same numbers as the flow's steps.
            r->state = r->flow.step;
        }
        break;
    }
    case kSimResGameOver:
        if (pressed & kUbConfirm) {
            Label("fl_gameover_out");
            Leave(r, 1);
            n.playSe(1, kUbSeConfirm);
        }
        break;
    case kSimResGoOnAsk: GoOnInput(r, pressed, repeat); break;
    case kSimResRunEnds:
    case kSimResClear:
        if (pressed & kUbConfirm) {
            Label(r->state == kSimResRunEnds ? "fl_syugyo_out" : "fl_gameclear_out");
            StartConversion(r);
            n.playSe(1, kUbSeConfirm);
        }
        break;
    case kSimResConvert: ConvertInput(r, trig, pressed, repeat); break;
    case kSimResItem:
        if (pressed & kUbConfirm) {
            Label("fl_itemget_out");
            Leave(r, 1);
            n.playSe(1, kUbSeConfirm);
        }
        break;
    default: break;
    }
}

// Speaks the line requested in talk once and clears the request. After a go-on line, talk holds
// the fade marker instead, and the screen then waits until the voice ends or the player confirms.
void SimResult_UpdateTalk(u32 pressed) {
    SimResult *r = Rs();
    const UbScreenNeighbours &n = Ub_Sn();
    if (r->talk == kSimResTalkFadeOut) {
        const bool confirm = (pressed & kUbConfirm) != 0;
        if (confirm) n.playSe(1, kUbSeConfirm);
        if (confirm || n.voiceStat() == kUbVoiceEnded) {
            r->talk = 0;
            n.fadeOut();
        }
        return;
    }
    if (r->talk <= 0) return;
    r->voiceLine = kTalkLineBase + r->talk;
    n.voice(r->subtitles, r->voiceLine);
    r->talkLast = r->talk;
    // The "go on" lines finish before the screen fades out.
    r->talk = r->talk == kTalkGoOnA || r->talk == kTalkGoOnB ? kSimResTalkFadeOut : 0;
}

void SimResult_Draw() {
    SimResult *r = Rs();
    Clip_Use(r->flash);
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (r->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(r->bg), 0, 0, 128);
    Port_MenuFill(0);
    UbGuides_Draw(r->flash, &r->guides, 0, kGuide, r->voiceLine >= 0 && Ub_Sn().voiceStat() != kUbVoiceEnded);
    Clip_Use(r->flash);
    // The day caption: the week whose battle this was.
    const SimState *run = Sim_State();
    // Whole division turns the day count into a week, so turn 37 with ten days a week belongs to
    // week 3, counted from 0.
    const s32 week = std::clamp<s32>(run ? run->turn : 0, 0, kSimLastTurn) / kSimWeekDays;
    const FlashRef window = Clip_Ref("mc_window_plate01", "mc_window_text1_0");
    if (UbText_HasLine(r->text, kSimResDayCaption + week))
        TextBox_AttachLine(r->flash, &window, 0, 0, kSimResDayCaption + week, &r->box[0]);
    UbResult_DrawScore(r->flash, r->flow, r->text, &r->box[1]);
    Clip_Show("mc_item_plate00", r->gotItem != 0);
    if (r->gotItem && r->itemText) {
        const FlashRef item = Clip_Ref("mc_item_plate00", "mc_item_text_kari");
        TextBox_AttachLine(r->flash, &item, 0, 0, UbScore_GetRewardItem(kSimRewardItemSlot), &r->itemBox);
    }
    Flash_Draw(r->flash);
    IconWin_Draw();
    Port_MenuPage(0);
}

// Builds the screen and starts the result. It returns 0 on failure with what was allocated
// released again, so the caller must not call SimResult_Term in that case.
int SimResult_Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(SimResult), 32, 0, kHeapAny);
    if (!a) return 0;
    // The zeroed record is what lets SimResult_Term run after a partial start: it tests the clip
    // root and the pack before releasing them.
    std::memset(Port_Ptr<SimResult>(a), 0, sizeof(SimResult));
    sRes = Port_Ptr<SimResult>(a);
    SimResult *r = Rs();
    r->res = UbSection_Unpack(section, &r->pack);
    UbSection_Textures(r->res, kUbResultTexA, kUbResultTexB, kUbResultTexASlots, r->tex, kSimResTexSlots);
    r->bg = MenuPack_TexFile(r->res, kUbResultBg);
    r->text = MenuPack_Entry(r->res, kUbResultText);
    r->subtitles = MenuPack_Entry(r->res, kUbResultSubtitles);
    r->itemText = MenuPack_Entry(r->res, kUbResultItems);
    r->bonusTbl = MenuPack_Entry(r->res, kUbResultPrices);
    UbPrices prices{};
    const bool priced = r->bonusTbl && UbPrices_Read(Port_Ptr<u8>(r->bonusTbl), MenuPack_BytesFrom(r->bonusTbl),
                                                     "board game's result", &prices);
    const GAddr clip = MenuPack_Entry(r->res, kUbResultClip);
    if (clip && priced) Flash_Create(r->flash, clip, Port_Addr(r->tex));
    // A missing clip, unusable prices or a clip that could not be created stops the screen before
    // any score is counted.
    if (!clip || !priced || !r->flash->root) {
        if (!r->bonusTbl || priced) Ub_DataFault("board game's result", section);
        else Ub_DataFaultSaid();
        SimResult_Term();
        return 0;
    }
    Flash_Play(r->flash, 1);
    for (TextBox &b : r->box) TextBox_Init(&b, r->text, 1);
    TextBox_Init(&r->itemBox, r->itemText ? r->itemText : r->text, 1);
    TextBox_SetLineOffsets(&r->itemBox, 12, 0, 0, 0, 0);
    UbGuides_Init(&r->guides);
    IconWin_Init(MenuPack_Entry(r->res, kUbResultIconWin), MenuPack_TexFile(r->res, kUbResultIconTex));
    IconWin_SetIcon(0);
    IconWin_Open();
    SimResult_Start(BattleResult_GetPtr(), &prices);
    const SimState *run = Sim_State();
    Bgm_Play(Sim_WeekBgm(run ? run->turn : 0));
    return 1;
}

// The icon window is opened only once the clip has a root, so the same test covers closing both. A
// second call finds sRes null and does nothing.
void SimResult_Term() {
    SimResult *r = Rs();
    if (!r) return;
    if (r->flash->root) {
        IconWin_Term();
        Flash_Destroy(r->flash);
    }
    if (r->res) Heap_Free(r->res);
    Heap_Free(Port_Addr(r));
    sRes = nullptr;
}

// Runs the screen to its end and returns 0 to go on with the run or 1 to stop. Failing to open
// also gives 1.
int SimResult_Run(int section) {
    if (!SimResult_Init(section)) return 1;
    SimResult *r = Rs();
    if (Port_EnvOn(Sw::RenderTest))
        TEST_LINE(BoardResultOpened, static_cast<int>(r->outcome), static_cast<int>(r->cleared),
                  static_cast<int>(r->flow.score.total));
    const UbScreenHooks h = {nullptr, HUpdate, HVoice,   HDraw,     HInput,   HPending,
                             nullptr, nullptr, r->flash, &r->flags, &r->timer};
    UbScreen_Loop(&h);
    // The answer must be read before SimResult_Term frees the record that holds it.
    const int result = Rs()->result;
    const SimState *run = Sim_State();
    if (Port_EnvOn(Sw::RenderTest))
        TEST_LINE(BoardResultAnswered, result, run ? static_cast<int>(run->stat[kSimStatPoints]) : 0,
                  gSaveData ? static_cast<int>(gSaveData->money) : 0);
    SimResult_Term();
    Dma_ResetBuffers();
    return result;
}
