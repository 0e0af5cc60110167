// The title screen: notice picture, intro, press start, the one- or two-entry menu, the idle rule
// that sets up attract battles, the quit question and the new-game card flow's callbacks.
#include "menu/title/title.h"
#include "menu/core/clip_draw.h"

#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "maths/rand.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/progress.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/settings.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/netplay/net_session.h"
#include "port/overlay/menu_parts.h"
#include "port/overlay/overlay.h"
#include "sys/dialog.h"
#include "sys/heap.h"
#include "sys/mcflow.h"
#include "sys/pad.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Runs one visit to the title screen. Title_Run gives the shared frame loop a set of hooks that
// set the screen up, advance its clip, draw it, read the pad and tear it down. Input takes
// t->state from the intro through press start to the menu, and the outcome goes through a result
// pointer that the card callbacks reach by way of sResult. Once an outcome is settled, Decide
// raises kTitleTimerRuns, which shuts off further input and hands a timer to the loop. The table
// sN carries the replaceable calls to sound, card and other screens.
GamePtr<Title> gTitle;

namespace {

constexpr int kVoiceBase = 34553;
constexpr int kMenuBank = 2;
constexpr int kNoticeFrames = 300;

// Visit lifetime: the result the card flow's callbacks write, and the test driver's frames.
s32 *sResult;
s32 sDriverFrames;
s32 sLoggedState;

void RealPlaySe(int mask, int id) { Snd_PlaySe(mask, id); }
void RealVoice(int line) { Voice_PlayWithSubtitle(0, kVoiceBase, line); }
// The result pointer goes unused here because the outcome arrives later: the card flow calls back,
// and the done callback writes through sResult. Failure and cancel share one handler, which only
// relights the menu plate.
void RealNewGame(s32 *) {
    McFlow_SetDoneCb(kMcCbDone, Title_OnCardDone, 0);
    McFlow_SetDoneCb(kMcCbFailed, Title_OnCardCancel, 0);
    McFlow_SetDoneCb(kMcCbCancel, Title_OnCardCancel, 0);
    McFlow_Start(kMcFlowNewSave);
}

void RealCardOpen(int on) { on ? McFlow_Init() : McFlow_Term(); }

// Positional initialiser: entries must keep the order in which TitleNeighbours declares its
// fields.
const TitleNeighbours kReal = {Clip_Goto,  Clip_GotoLabel,   RealPlaySe,       RealVoice,    Rand_Range,   RealNewGame,
                               Ui_QuitAsk, Port_OverlayOpen, Demo_SetupBattle, RealCardOpen, McFlow_Update};
TitleNeighbours sN = kReal;

Title *T() { return gTitle.get(); }
s32 &AttractCounter() { return Progress_MenuWords()[0]; }

// Ends menu input for this visit: from now on Input no longer calls Title_Input and instead passes
// the timer value to the frame loop's record.
void Decide(Title *t) {
    t->flags |= kTitleDecided | kTitleTimerRuns;
    t->timer = 15;
}

void Plate(Title *, int kind, const char *label) { Title_ClipGoto(0, kind, label); }

// The video fixture's pad: start through the intro and press start, then confirm (moving to
// continue first when it is shown).
void RunDriver(Title *t) {
    if (!Port_EnvOn(Sw::RenderTest) || !Port_EnvOn(Sw::TagVideoTest)) return;
    if (t->state != sLoggedState) {
        TEST_LINE(TagVideoTitleState, static_cast<int>(t->state));
        sLoggedState = t->state;
    }
    const s32 f = sDriverFrames++;
    Pad &pad = gPad[0];
    if (t->state != kTitleMenu) {
        if (f >= 120 && (f - 120) % 60 == 0) pad.gamePressed |= kGameStart;
    } else if (f >= 90 && (f - 90) % 30 == 0) {
        // With two entries and the cursor on 0 this count only moves down; the cross follows 30
        // counts later, on entry 1.
        if (t->itemCount == 2 && t->cursor == 0) pad.gameRepeat |= kGameDown;
        else pad.gamePressed |= kGameCross;
    }
}

void Move(Title *t, int step) {
    t->idle = 0;
    if (t->itemCount != 2) return;
    // The old plate has to go dark before the cursor moves, because Title_ClipGoto builds the clip
    // name from the cursor.
    Plate(t, 2, "fl_off_start");
    t->cursor += step;
    // From 0, a step of -1 gives -1 and lands on 1; from 1, a step of 1 gives 2 and lands on 0.
    if (t->cursor < 0) t->cursor = t->itemCount - 1;
    if (t->cursor >= t->itemCount) t->cursor = 0;
    Plate(t, 2, "fl_on_start");
    sN.playSe(1, 0);
}

// Resources of the section, all checked against the unpacked block.
void Bind(Title *t, int section) {
    t->pack = MenuPack_Entry(MenuArc_Load(1), section);
    t->res = t->pack ? Sprite_Unpack(t->pack, 0, 0, nullptr) : 0;
    const GAddr texFile = MenuPack_TexFile(t->res, kTitleResTex);
    for (int k = 0; k < 26; k++) t->tex[k] = MenuPack_TexEntry(texFile, k);
    t->bg = MenuPack_TexFile(t->res, kTitleResBg);
    t->logo = MenuPack_TexFile(t->res, kTitleResLogo);
}

void Picture(GAddr pic) {
    if (pic) Sprite_DrawPicture(Port_Ptr<TexFile>(pic), 0, 0, 128);
}

// The legal notice: fade in, 300 frames once the fade in has finished, fade out.
void Notice(Title *t) {
    ColorFade_StartIn(0, 0, 0, 20);
    s32 counted = 0;
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        Port_MenuPage(51);
        Picture(t->logo);
        Port_MenuPage(0);
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        if (gColorFade.flags & kColorFadeOutDone) break;
        if (ColorFade_IsFadingOut()) continue;
        if (ColorFade_IsInDone()) {
            t->flags |= kTitleNoticeDone;
            // The pre-increment makes the fade out start on the 301st frame that finds the fade in
            // done. The pad is updated in this loop but not read, so a button can't cut the notice
            // short.
            if (++counted == kNoticeFrames + 1) ColorFade_StartOut(0, 0, 0, 20);
        }
    }
}

// The shared frame loop's hooks.
struct Visit {
    int section;
    s32 result;
};
void SetUp(void *ctx) {
    Visit *v = static_cast<Visit *>(ctx);
    Title_Init(v->section);
    if (Title_ShowsNotice(Port_Setting("skip_copyright", 0), Port_NetFixedStart())) Notice(T());
}
void Update(void *) { Title_Update(); }
void Draw(void *) {
    Title_Draw();
    // The card flow advances once per drawn frame, and while its status is non-zero Input keeps
    // the pad away from the menu.
    T()->mcState = sN.cardStep();
}
MenuScreen *sScreen;
void Input(void *ctx) {
    Visit *v = static_cast<Visit *>(ctx);
    Title *t = T();
    if (!(t->flags & kTitleTimerRuns) && t->mcState == 0) Title_Input(&v->result);
    // Tested again rather than with an else, so a decision made by Title_Input just above reaches
    // the loop in the same frame.
    if (t->flags & kTitleTimerRuns) {
        sScreen->confirmed = 1;
        sScreen->timer = t->timer;
    }
}
void TearDown(void *ctx) {
    Visit *v = static_cast<Visit *>(ctx);
    if (v->result == kTitleToMainMenu) *Progress_FlagWord() |= kProgressSaveLoaded;
    Title_Term();
}
int Result(void *ctx) { return static_cast<Visit *>(ctx)->result; }

}  // namespace

void Title_ClipGoto(int, int kind, const char *label) {
    Title *t = T();
    if (!t) return;
    char name[32];
    // The cursor counts from 0 and the plates from 1: cursor 1 gives mc_menu_plate_2.
    if (kind == 2) std::snprintf(name, sizeof name, "mc_menu_plate_%d", static_cast<int>(t->cursor) + 1);
    else std::snprintf(name, sizeof name, "mc_press_start_plate");
    sN.clipGoto(t->flash, name, label);
}

void Title_Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(Title), 16, 0, kHeapAny);
    std::memset(Port_Ptr<Title>(a), 0, sizeof(Title));
    gTitle = GamePtr<Title>{a};
    Title *t = T();
    sDriverFrames = 0;
    sLoggedState = -1;
    Bind(t, section);
    Flash_Create(t->flash, MenuPack_Entry(t->res, kTitleResClip), Port_Addr(t->tex));
    // Without its clip the screen would never take input: stop as for a game file that is missing.
    if (!t->flash->root) Menu_DataStop("title screen", section);
    Flash_Play(t->flash, 1);
    Dialog_Init(MenuPack_Entry(t->res, kTitleResDialog), MenuPack_Entry(t->res, kTitleResDialogMsg), 0);
    sN.cardOpen(1);
    const bool saved = (*Progress_FlagWord() & kProgressSaveLoaded) != 0;
    // A loaded save gives two entries with the cursor on 1, continue; otherwise new game stands
    // alone at 0.
    t->itemCount = saved ? 2 : 1;
    t->cursor = saved ? 1 : 0;
    t->voice = static_cast<s32>(sN.rand(6));
}

// Dialog, card and clip are shut down while the unpacked resources still exist; the Title block is
// freed last, as the calls before it read from it. A second call finds no block and returns.
void Title_Term() {
    Title *t = T();
    if (!t) return;
    Dialog_Term();
    sN.cardOpen(0);
    Flash_Destroy(t->flash);
    if (t->res) Heap_Free(t->res);
    Heap_Free(Port_Addr(t));
    gTitle = GamePtr<Title>();
    sResult = nullptr;
}

void Title_Update() {
    Title *t = T();
    Flash_Advance(t->flash);
    if (t->flash->se & 1) sN.playSe(kMenuBank, 55);
}

void Title_Draw() {
    Title *t = T();
    Port_MenuPage(1);
    Port_MenuFill(1);
    Picture(t->bg);
    Port_MenuFill(0);
    static const FlashUv kSky = {0, 0, 512, 256, 0};
    static const f32 kDrift[2] = {F32(0xBF360B61), F32(0xBF888888)};  // -0.7111111, -1.0666666
    for (int i = 0; i < 2; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "mc_kumo_%d", i + 1);
        FlashRef ref;
        Flash_FindLabel(t->flash, nullptr, name, &ref);
        FlashAnim_Scroll(t->flash, &ref, &kSky, &t->cloud[i], nullptr, kDrift[i], kZero);
    }
    for (int e = 0; e < 2; e++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_menu_plate_%d", e + 1);
        FlashRef ref;
        Flash_FindLabel(t->flash, nullptr, plate, &ref);
        Flash_ClipSetColor(t->flash, &ref, e < t->itemCount ? kOne : kHalf);
        const s32 uv[5] = {0, 32 * e, 512, 32 * e + 32, 0};
        for (const char *child : {"mc_menu_text_off", "mc_menu_text_on"}) {
            FlashRef text;
            Flash_FindLabel(t->flash, plate, child, &text);
            Flash_ClipSetUv(t->flash, &text, uv);
        }
    }
    Flash_Draw(t->flash);
    Port_MenuPage(0);
}

void Title_Input(s32 *result) {
    Title *t = T();
    if (!t || sN.overlayOpen()) return;
    sResult = result;
    // Runs before the pad is read below, so the buttons it sets count in this same frame.
    RunDriver(t);
    const u32 pressed = gPad[0].gamePressed, repeat = gPad[0].gameRepeat;
    // A skip is taken even while the clip isn't accepting input. The plate and voice still wait
    // for the clip, in the block that sets kTitlePlateShown.
    if (t->state == kTitleIntro && (pressed & kGameStart)) {
        sN.gotoLabel(t->flash, "fl_skip");
        t->state = kTitlePressStart;
        sN.playSe(1, 1);
        return;
    }
    if (!(t->flash->flags & kFlashInput)) return;
    if (!(t->flags & kTitlePlateShown)) {
        Plate(t, 1, "fl_on_start");
        t->state = kTitlePressStart;
        t->flags |= kTitlePlateShown;
        sN.voice(sN.rand(7) == 0 ? 64 : t->voice);
        return;
    }
    if (t->state == kTitlePressStart) {
        if (pressed & kGameStart) {
            t->idle = 0;
            sN.gotoLabel(t->flash, "fl_menu_in");
            Plate(t, 1, "fl_ok");
            Plate(t, 2, "fl_on_start");
            t->state = kTitleMenu;
            sN.voice(t->voice + 6);
            sN.playSe(kMenuBank, 56);
        } else {
            Title_Idle(result);
        }
        return;
    }
    if (t->state != kTitleMenu) return;
    if (pressed & kGameTriangle) {
        t->idle = 0;
        sN.quitAsk();
    } else if (repeat & kGameUp) {
        Move(t, -1);
    } else if (repeat & kGameDown) {
        Move(t, 1);
    } else if (pressed & kGameCross) {
        t->idle = 0;
        Plate(t, 2, "fl_ok");
        // Continue decides at once. New game leaves the result alone until the card flow reports
        // back, so a cancelled flow returns to this menu.
        if (t->cursor == 1) {
            *result = kTitleToMainMenu;
            Decide(t);
        } else {
            sN.newGame(result);
        }
        sN.playSe(1, 1);
    } else {
        Title_Idle(result);
    }
}

void Title_Idle(s32 *result) {
    Title *t = T();
    // Post-increment: the first kTitleIdleFrames calls after a reset return here and the next one
    // acts.
    if (t->idle++ < kTitleIdleFrames) return;
    t->idle = 0;
    Decide(t);
    s32 &counter = AttractCounter();
    // The count is kept in the progress words, outside the Title block, so it outlasts the visit:
    // counts 0 and 1 give attract battles, count 2 gives the movie and starts over.
    if (counter < 2) {
        sN.attract();
        *result = kTitleAttract;
        counter++;
    } else {
        *result = kTitleMovie;
        counter = 0;
    }
}

int Title_ShowsNotice(int skipCopyright, int fixedStart) { return skipCopyright == 0 || fixedStart != 0; }

void Title_OnCardDone(s32) {
    Title *t = T();
    if (!t) return;
    if (sResult) *sResult = kTitleToMainMenu;
    Decide(t);
}

// Choosing an entry switched its plate to fl_ok; this lights it again so the menu can go on.
void Title_OnCardCancel(s32) { Title_ClipGoto(0, 2, "fl_on_start"); }

int Title_Run(int section) {
    Visit v = {section, kTitleToMainMenu};
    MenuScreen s = {&v, SetUp, Update, Draw, Input, TearDown, Result, 0, 0};
    // Input writes through sScreen, so it is set before the loop and dropped before s goes out of
    // scope.
    sScreen = &s;
    const int r = MenuScreen_Run(&s);
    sScreen = nullptr;
    return r;
}

const TitleNeighbours &Title_Neighbours() { return sN; }
void Title_SetNeighboursForTest(const TitleNeighbours *n) { sN = n ? *n : kReal; }
void Title_ResetForTest() {
    gTitle = GamePtr<Title>();
    sResult = nullptr;
    sDriverFrames = 0;
    sLoggedState = -1;
}
