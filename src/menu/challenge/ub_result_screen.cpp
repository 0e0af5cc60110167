// The challenge result screen after a ranking or course battle: its section of the challenge
// archive, the score's lines, bonuses, rank and money, the reward item, and the frame loop over the
// shared result flow.
#include <cstdio>
#include <cstring>

#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "gfx/sprite.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_rank.h"
#include "menu/challenge/ub_result_flow.h"
#include "menu/challenge/ub_score_screen.h"
#include "menu/challenge/ub_screen.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/text_box.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {

constexpr int kMenuPage = 27;
constexpr int kGuide = 1;
constexpr int kIconRanking = 3, kIconCourse = 4;

constexpr UbScriptRow kScript[] = {{1, 56, 0, kUbScriptEnd}, {6, 57, 0, kUbScriptEnd}, {14, 61, 0, kUbScriptEnd}};

// UbScoreScreen_Open fills sc and UbResult_Begin fills flow, in that order. The open flag tells
// Term whether there is anything to close.
struct Screen {
    UbScoreScreen sc;  // the section's resources, boxes, voice and guides
    UbResultFlow flow;
    bool open;
};
Screen sS;

// Draws background, guides, score, clip and icon window in that order. The clip's parts are set up
// before Flash_Draw, since that call draws the state they leave behind.
void Draw() {
    const UbResult &r = gUbResult;
    UbScoreScreen &sc = sS.sc;
    Flash *f = sc.flash;
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (sc.bg) Sprite_DrawPicture(Port_Ptr<TexFile>(sc.bg), 0, 0, 128);
    Port_MenuFill(0);
    UbGuides_Draw(f, &sc.guides, 0, kGuide, true);
    UbScoreScreen_DrawScore(&sc, sS.flow, UbResult_WindowLine(r.kind, r.o.lose));
    // Called on each frame, so the text is also hidden again when there is no record. Only course
    // battles can show it.
    Clip_Show("mc_newrecord_text", r.kind == kUbBonusCourse && r.o.newRecord);
    // Selects the second band of 64 rows in the text's texture.
    if (r.kind == kUbBonusCourse) Clip_Uv("mc_newrecord_text", 0, 64, 256, 128);
    if (r.o.gotItem && sc.itemText) UbScoreScreen_DrawItem(&sc, r.o.rewardItem);
    Flash_Draw(f);
    IconWin_Draw();
    Port_MenuPage(0);
}

// A result of 0 means there is no line for this event; the voice request already pending is then
// kept.
void Say(s32 what) {
    const s32 request = UbResult_Request(what);
    if (request) sS.sc.voice.request = request;
}

void HUpdate(void *) {
    // The flow reads the clip's marks every frame; the pad only while input is allowed.
    const bool input = (sS.sc.flash->flags & kFlashInput) && sS.sc.voice.request == 0;
    // While input is closed or a voice request is pending the flow is given empty buttons instead
    // of being skipped, so its timers and the clip's marks go on.
    const u32 pressed = input ? gPad[0].gamePressed : 0, repeat = input ? gPad[0].gameRepeat : 0;
    SaveData *save = gSaveData.get();
    // The flow pays straight into the save's money through this pointer; without a save it is null
    // and the payment is not kept.
    const UbResultHooks hooks = {Say, save ? &save->money : nullptr};
    UbResult_Frame(&sS.flow, sS.sc.flash->trig, pressed, repeat, &hooks);
    // Advanced after the flow has read the marks, so the flow sees the marks raised by the
    // previous frame's step.
    Flash_Advance(sS.sc.flash);
}
void HVoice(void *) {
    UbVoice_Step(&sS.sc.voice, kScript, static_cast<int>(sizeof kScript / sizeof kScript[0]), sS.sc.subtitles,
                 &sS.sc.talker,
                 (gPad[0].gamePressed & kUbConfirm) != 0);
}
void HDraw(void *) { Draw(); }
// Empty because HUpdate already passes the pad to the flow, together with the marks.
void HInput(void *) {}

// The shared result keeps a pointer to the clip, which must not outlive the closed score screen.
void Term() {
    if (sS.open) UbScoreScreen_Close(&sS.sc);
    gUbResult.flash = nullptr;
    std::memset(static_cast<void *>(&sS), 0, sizeof sS);
}

// Returns 0 if the section could not be opened; nothing is left to release by Term in that case.
int Init(int section) {
    std::memset(static_cast<void *>(&sS), 0, sizeof sS);
    gUbResult = UbResult{};
    if (!UbScoreScreen_Open(&sS.sc, section, kUbScoreScreenSlots, kIconRanking, "challenge result")) return 0;
    sS.open = true;
    gUbResult.flash = sS.sc.flash;
    // Needs the price table read by the call above, and sets up the flow that HUpdate steps.
    UbResult_Begin(BattleResult_GetPtr(), &sS.sc.prices, &sS.flow);
    // The screen opens with the ranking icon; the right one is chosen here, once the kind of
    // battle is available.
    IconWin_SetIcon(gUbResult.kind == kUbBonusCourse ? kIconCourse : kIconRanking);
    return 1;
}

}  // namespace

// Returns 1 even when the screen cannot open, so the caller goes on as after a shown result.
int UbResult_Run(int section) {
    if (!Init(section)) return 1;
    if (Port_EnvOn(Sw::RenderTest))
        TEST_LINE(ChallengeResultShown, static_cast<int>(gUbResult.kind), static_cast<int>(gUbResult.o.lose),
                  static_cast<int>(gUbResult.o.total),
                  static_cast<int>(gUbResult.o.gotItem ? gUbResult.o.rewardItem : -1));
    // The loop gets pointers to the shared flags and timer, so changes made by the result rules
    // reach it directly.
    const UbScreenHooks h = {nullptr, HUpdate,     HVoice,           HDraw,           HInput, nullptr, nullptr,
                             nullptr, sS.sc.flash, &gUbResult.flags, &gUbResult.timer};
    UbScreen_Loop(&h);
    Term();
    Dma_ResetBuffers();
    return 1;
}
