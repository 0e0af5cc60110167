// The story result screen (win or loss, points, rewards) and the save screen after it.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/story/story.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/quit.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/dialog.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/mcflow.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

// Section entries of the result screen, and of its result sheet file.
enum : int { kResClip = 1, kResTex = 2, kResGetWin = 3 };
enum : int { kSheetBg = 1 };
constexpr int kTexSlots = 14;
// Added to kSheetWon: sagas 0, 2, 3, 6 and 7 share file 8, saga 1 takes 9, saga 5 takes 10 and
// saga 4 takes 12. An offset of 3 would land on the loss sheet, 11.
constexpr s32 kSheetOffset[kHistSagaCount] = {0, 1, 0, 0, 4, 2, 0, 0};
constexpr int kSheetWon = 8, kSheetLost = 11;
constexpr int kJingleLost = 335, kJingleCompleted = 336, kJingleWon = 334;
constexpr int kMenuPage = 14, kGetWinPage = 54;
constexpr int kScenarioFrames = 120;
constexpr f32 kLineScroll[4] = {F32(0xC1888888), F32(0xC1888888), F32(0xC1088888), F32(0xC1088888)};

// Everything the result screen holds between Init and Term, in one zero-filled heap block. Term
// frees res, sheet and sheetRes; pack, bg and tex are entries looked up inside other data and are
// not freed on their own. The frame loop works on timer and run.flags through pointers, so the
// block must outlive HistScreen_Loop.
struct HistResultScreen {
    Flash flash[1];
    GAddr tex[kTexSlots];
    GAddr pack, res, sheet, sheetRes, bg;
    s32 saga, episode, section, result, decided, drawn, timer;
    f32 scroll[4];
    HistResultRun run;
};
GamePtr<HistResultScreen> gHistResult;
HistResultScreen *S() { return gHistResult.get(); }

bool Scenario() { return Port_EnvOn(Sw::RenderTest) && Port_GetEnv(Sw::StoryScenarioTest); }

// Also cleans up after an Init that stopped halfway, relying on the zero fill to tell what was
// made. GetWin_Init runs only once the clip has a root, so the one root test covers both the
// reward windows and the clip.
void Term() {
    HistResultScreen *s = S();
    if (!s) return;
    if (s->flash->root) {
        GetWin_Term();
        Flash_Destroy(s->flash);
    }
    for (GAddr b : {s->sheetRes, s->sheet, s->res})
        if (b) Heap_Free(b);
    Heap_Free(Port_Addr(s));
    // Clearing the handle makes S() return null again, which turns a later Term or
    // HistResult_ClipGoto into a no-op.
    gHistResult = GamePtr<HistResultScreen>();
}

bool RenderTest() { return Port_EnvOn(Sw::RenderTest); }

void Opened(const HistResultScreen *s, int sheet) {
    if (!RenderTest()) return;
    const HistResultRun &r = s->run;
    TEST_LINE(StoryResultOpened, s->saga, s->episode, (r.flags & kResultLost) ? "lost" : "won", sheet,
              r.pointsTotal, r.rewardCount);
}

// Builds the screen and, on a win, applies the battle's outcome to the save. On false the block
// may be partly filled, and HistResult_Run calls Term to release it. A failed allocation returns
// false without raising the data fault that missing data raises.
bool Init(int section) {
    const int won = BattleResult_GetFlags() & 1;
    const s32 saga = Hist_SubMenu(), episode = Hist_SubMenuItem();
    if (Scenario()) TEST_LINE(StoryResultEnter, saga, episode, BattleResult_GetFlags());
    const GAddr a = Heap_Alloc(sizeof(HistResultScreen), 32, 0, kHeapAny);
    if (!a) return false;
    std::memset(Port_Ptr<HistResultScreen>(a), 0, sizeof(HistResultScreen));
    gHistResult = GamePtr<HistResultScreen>{a};
    HistResultScreen *s = S();
    s->section = section;
    s->saga = saga;
    s->episode = episode;
    // Everything is read and checked before the save changes: damaged data leaves it as it was.
    s->res = HistSection_Unpack(section, &s->pack);
    const GAddr clip = s->res ? MenuPack_Entry(s->res, kResClip) : 0;
    if (!clip || saga < 0 || saga >= kHistSagaCount) {
        Hist_DataFault("result", section);
        return false;
    }
    // A sheet that fails to load is no fault: bg stays 0 and HDraw leaves the picture out.
    s->sheet = File_LoadSync(won ? kSheetWon + kSheetOffset[saga] : kSheetLost, 0, 0);
    s->sheetRes = s->sheet ? Sprite_Unpack(s->sheet, 0, 0, nullptr) : 0;
    s->bg = s->sheetRes ? MenuPack_TexFile(s->sheetRes, kSheetBg) : 0;
    const GAddr tex = MenuPack_TexFile(s->res, kResTex);
    for (int k = 0; k < kTexSlots; k++) s->tex[k] = MenuPack_TexEntry(tex, k);
    Flash_Create(s->flash, clip, Port_Addr(s->tex));
    if (!s->flash->root) {
        Hist_DataFault("result", section);
        return false;
    }
    Flash_Play(s->flash, 1);
    GetWin_Init(MenuPack_Entry(s->res, kResGetWin), 1);

    SaveData *save = gSaveData.get();
    HistResultRun &r = s->run;
    // Without save data a won battle takes the loss path as well, because the clear and the
    // rewards have nowhere to go.
    if (!won || !save) {
        r.flags |= kResultLost;
        r.pointsTotal = 0;
        // The jingle is loaded paused here; HOpening resumes it through HistResult_UpdateSe when
        // the frame loop opens the screen.
        Adx_PlayPaused(0, kJingleLost, 128, 0);
        s->decided = 0;
        Opened(s, kSheetLost);
        return true;
    }
    const bool firstCompletion = [&] {
        const SaveSlot &slot = save->slot[saga];
        // One bit per episode: a saga of 3 gives 7, so with episodes 0 and 1 cleared (3), winning
        // episode 2 adds 4 and completes it. The bit is added by hand as HistResult_Decide has not
        // stored it yet.
        const s32 all = (1 << Hist_EpisodeCount(saga)) - 1;
        return ((slot.val[1] | (1 << episode)) & all) == all && !(slot.flags & kSagaComplete);
    }();
    // Held back in decided until the player confirms; HistResult_Input then copies it to result,
    // the value the screen returns.
    s->decided = HistResult_Decide(save, saga, episode, 1);
    Adx_PlayPaused(0, firstCompletion ? kJingleCompleted : kJingleWon, 128, 0);
    const BattleResult *br = BattleResult_GetPtr();
    // Items, characters, stages and episodes enter the save right here, before any window shows
    // them. The points do not: they reach the money only during the pay-out.
    r.rewardCount = HistResult_BuildRewards(save, Hist_Reward(), Hist_Level(), br ? br->foundItem : 0, r.reward,
                                            &r.pointsTotal);
    Opened(s, kSheetWon + kSheetOffset[saga]);
    return true;
}

void HUpdate(void *) {
    HistResultScreen *s = S();
    HistResultRun &r = s->run;
    Flash_Advance(s->flash);
    // The sound step goes before the state step, so the frame that starts the menu music also lets
    // the state machine move again.
    HistResult_UpdateSe(&r, 0);
    const int confirm = (gPad[0].gamePressed & kHistPadConfirm) != 0;
    // Has to be read before HistResult_UpdateState, which raises rewardIdx past the reward being
    // set up.
    if (r.state == kResultShowReward && r.seState == 0 && RenderTest() && r.rewardIdx < r.rewardCount)
        TEST_LINE(StoryResultReward, r.rewardIdx, r.reward[r.rewardIdx].kind, r.reward[r.rewardIdx].id);
    if (r.state) HistResult_UpdateState(&r, confirm);
    HistResult_Update(&r, static_cast<s32>(s->flash->trig), &s->timer);
}
void HInput(void *) {
    HistResultScreen *s = S();
    HistResult_Input(&s->run, (s->flash->flags & kFlashInput) != 0, (gPad[0].gamePressed & kHistPadConfirm) != 0,
                     s->decided, &s->result);
}
void HOpening(void *) { HistResult_UpdateSe(&S()->run, 1); }
// While this is true the frame loop skips HInput, so a press during the count-up or a reward
// window is handled by HistResult_UpdateState alone and not a second time as a request to go on.
bool HPending(void *) {
    const HistResultRun &r = S()->run;
    return r.seState != 0 || r.state != 0;
}
// Holds back the opening, and with it the jingle, until the clip accepts input, even if the
// fade-in is already over.
bool HReady(void *) { return (S()->flash->flags & kFlashInput) != 0; }

void DrawLines(HistResultScreen *s) {
    for (int k = 0; k < 4; k++) {
        char name[16];
        std::snprintf(name, sizeof name, "mc_line_%d", k + 1);
        const FlashRef ref = Clip_Ref(nullptr, name);
        const FlashUv uv = {0, 0, 512, 16, 0};
        FlashAnim_Scroll(s->flash, &ref, &uv, &s->scroll[k], nullptr, kLineScroll[k], kZero);
    }
}

void HDraw(void *) {
    HistResultScreen *s = S();
    const HistResultRun &r = s->run;
    const bool lost = (r.flags & kResultLost) != 0;
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (s->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(s->bg), 0, 0, 128);
    Port_MenuFill(0);
    Clip_Use(s->flash);
    Clip_Show("mc_result_text_1", !lost);
    Clip_Show("mc_result_text_2", lost);
    // Both results share one layout: the win text shows rows 0 to 128 and the loss text rows 128
    // to 256.
    Clip_Uv(lost ? "mc_result_text_2" : "mc_result_text_1", 0, lost ? 128 : 0, 512, lost ? 256 : 128);
    Clip_Uv("mc_point_text_1", 0, 0, 512, 32);
    Clip_Uv("mc_point_text_2", 0, 32, 512, 64);
    Num_Draw(s->flash, "mc_get_point_%d", 1, 4, r.points, 32, 32, 0);
    const SaveData *save = gSaveData.get();
    Num_Draw(s->flash, "mc_total_point_%d", 1, 7, save ? save->money : 0, 32, 32, 0);
    DrawLines(s);
    // A negative episode would give a negative remainder below and so rows outside the picture; it
    // is drawn as episode 0.
    const s32 e = s->episode < 0 ? 0 : s->episode;
    // Four names of 64 rows each, repeating after four: episode 5 gives 5 % 4 = 1, rows 64 to 128.
    Clip_Uv("mc_battle_text", 0, 64 * (e % 4), 512, 64 * (e % 4) + 64);
    Flash_Draw(s->flash);
    // The reward windows draw after the screen's own clip and on a page of their own; page 0 is
    // put back for whatever draws next.
    Port_MenuPage(kGetWinPage);
    GetWin_Draw();
    Port_MenuPage(0);
    // A scenario run ends the program itself on its 120th drawn frame. With the loss test switched
    // on, arriving here with a win counts as a failed test.
    if (Scenario() && ++s->drawn == kScenarioFrames) {
        TEST_LINE(StoryResultDone, s->saga, s->episode, lost ? 1 : 0, kScenarioFrames);
        Port_ExitFlushed(Port_EnvOn(Sw::StoryLossTest) && !lost ? ExitStatus::TestFailed : ExitStatus::Ok);
    }
}

}  // namespace

void HistResult_ClipGoto(const char *label) {
    if (HistResultScreen *s = S()) Clip_GotoLabel(s->flash, label);
}

// Returns 0 for a loss, 1 for a win and 2 for a win that leaves every episode of a not yet
// completed saga cleared. Missing data returns 0 too; the fault flag set by Hist_DataFault tells
// the two apart.
int HistResult_Run(int section) {
    if (!Init(section)) {
        Term();
        return 0;
    }
    HistResultScreen *s = S();
    TEST_LINE(StoryScreen, "result");
    const HistScreenHooks h = {nullptr, nullptr, HUpdate,       HDraw,          HInput, HOpening, HPending, nullptr,
                               nullptr, HReady,  &s->run.flags, &s->timer, 0,      nullptr,  1};
    HistScreen_Loop(&h);
    // Read before Term, which frees the block it lives in.
    const int r = S()->result;
    if (RenderTest()) {
        const SaveData *save = gSaveData.get();
        TEST_LINE(StoryResultLeft, r, save ? save->money : 0);
    }
    Term();
    Dma_ResetBuffers();
    return r;
}

// ---- the save screen ----

namespace {

enum : int { kResDialog = 1 };

// State of the save screen. flags and timer are shared with the frame loop by pointer; res is
// owned and freed by HistSave_Run, while pack only points at the archive entry.
struct HistSave {
    GAddr pack, res;
    s32 flags, timer, mcState;
    s32 card;  // the card flow runs
};
GamePtr<HistSave> gHistSave;

// The one way out of the save screen: a finished, failed or skipped save ends here, so a card
// error cannot hold the player. The loop counts the timer down before it starts the fade.
void OnCardDone(s32 how) {
    HistSave *v = gHistSave.get();
    if (!v) return;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(StorySaveEnded, how == kMcCbDone ? "saved" : "not saved");
    v->flags |= kHistSelChosen | kHistSelLeaving;
    v->timer = kHistLeaveFrames;
}

// Sits in the hook that runs before the pause test, so the card flow keeps advancing while the
// menus are paused.
void SaveAlways(void *) {
    HistSave *v = gHistSave.get();
    if (v->card) v->mcState = McFlow_Update();
}
void SaveNothing(void *) {}
// Runs once, when the frame loop opens the screen. Update and input are empty on this screen, so
// without a card flow nothing else would ever end it; the skip therefore calls OnCardDone
// directly.
void SaveOpening(void *) {
    HistSave *v = gHistSave.get();
    if (v->card) {
        McFlow_Start(kMcFlowSave);
        return;
    }
    // A fixture changed the save: the card keeps the player's own.
    TEST_LINE(StorySaveKept);
    OnCardDone(kMcCbCancel);
}
void SaveDraw(void *) {
    if (gHistSave.get()->card) Dialog_Draw(1);
}

}  // namespace

int HistSave_Run(int section) {
    // Taken before anything can fail, so each return path gives the same answer: 1 when the player
    // came from the result screen.
    const int result = Hist_PrevMode() == kHistModeResult ? 1 : 0;
    const GAddr a = Heap_Alloc(sizeof(HistSave), 32, 0, kHeapAny);
    if (!a) return result;
    std::memset(Port_Ptr<HistSave>(a), 0, sizeof(HistSave));
    gHistSave = GamePtr<HistSave>{a};
    HistSave *v = gHistSave.get();
    v->res = HistSection_Unpack(section, &v->pack);
    const GAddr dialog = v->res ? MenuPack_Entry(v->res, kResDialog) : 0;
    if (!dialog) {
        Hist_DataFault("save", section);
        if (v->res) Heap_Free(v->res);
        Heap_Free(a);
        gHistSave = GamePtr<HistSave>();
        return result;
    }
    // Decides both set-up and tear-down: the dialog and the card flow are ended below only if they
    // were started here.
    v->card = !Hist_SaveTouchedByFixture();
    if (v->card) {
        Dialog_Init(dialog, 0, 0);
        McFlow_Init();
        McFlow_SetDoneCb(kMcCbDone, OnCardDone, kMcCbDone);
        McFlow_SetDoneCb(kMcCbFailed, OnCardDone, kMcCbFailed);
    }
    TEST_LINE(StoryScreen, "save");
    const HistScreenHooks h = {nullptr, SaveAlways, SaveNothing, SaveDraw, SaveNothing, SaveOpening, nullptr, nullptr,
                               nullptr, nullptr,    &v->flags,   &v->timer, 0,         nullptr,     0};
    HistScreen_Loop(&h);
    v = gHistSave.get();
    if (v->card) {
        Dialog_Term();
        McFlow_Term();
    }
    if (v->res) Heap_Free(v->res);
    Heap_Free(a);
    gHistSave = GamePtr<HistSave>();
    Dma_ResetBuffers();
    return result;
}
