// The challenge top menu: four entry plates, the locked survival plate, the guides' greeting,
// descriptions, idle talk and farewell.
#include "menu/challenge/ub_menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_score.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/pad.h"

// Runs the challenge top menu and returns 0 for leaving or the chosen entry plus one. The state
// sits in one heap block behind gUbMenu, which exists from UbMenu_Init to UbMenu_Term. In between,
// UbScreen_Loop drives the hooks: input moves the cursor and posts voice requests, the voice step
// works through the script table, and drawing shows the plates, guides and current line. The
// cursor is stored in the progress data on a decision, so the next opening starts on the same
// entry.
GamePtr<UbMenu> gUbMenu;
// Set from the save at each UbMenu_Init; without a save it is 0 and the survival plate stays
// locked.
s32 gUbMenuPlate3Open;

// Each number is the first column of a kScript row that leads on to a fade-out row, for example 81
// to 82.
const s32 sUbMenuLeaveScript[3] = {81, 101, 121};
const s32 sUbMenuIdleScript[3] = {21, 41, 61};

namespace {

// Resource entries of the section.
enum : int {
    kResClip = 1,
    kResBg = 2,
    kResTexA = 3,
    kResIconTex = 4,
    kResTexB = 5,
    kResMsgWin = 6,
    kResIconWin = 7,
    kResText = 8,
    kResSubtitles = 9,
};
constexpr int kTexASlots = 8;  // the first texture file fills slots 0..7, the second the rest
constexpr int kGuideA = 1, kGuideB = 2;  // figure numbers of the clip set
constexpr int kMenuPage = 31;
constexpr s32 kGreetA = 1, kGreetB = 11;

// A request names a row by its first number, and the last number links to the next row or ends the
// talk: 41 runs on through 42, 43 and 44. Numbers used in the request tables and greeting
// constants must exist here.
constexpr UbScriptRow kScript[] = {
    {1, 0, 0, kUbScriptEnd},    {11, 1, 1, kUbScriptEnd},   {21, 7, 0, 22},  {22, 8, 1, kUbScriptEnd},
    {41, 9, 1, 42},             {42, 10, 0, 43},            {43, 11, 0, 44}, {44, 12, 1, kUbScriptEnd},
    {61, 13, 1, kUbScriptEnd},  {81, 14, 0, 82},            {101, 15, 1, 102}, {121, 16, 1, 122},
    {82, -1, 0, kUbScriptFadeOut}, {102, -1, 0, kUbScriptFadeOut}, {122, -1, 0, kUbScriptFadeOut},
};

UbMenu *M() { return gUbMenu.get(); }

// Test runs: openings of the menu so far, and frames left before the run ends (-1: it goes on).
s32 sVisits;
s32 sRunEnd = -1;

// Only a test run with a positive visit count arms the countdown, once that many openings are
// reached; otherwise sRunEnd stays -1.
void NoteOpening() {
    sVisits++;
    sRunEnd = -1;
    if (!Port_EnvOn(Sw::RenderTest)) return;
    TEST_LINE(ChallengeMenuOpened);
    const char *n = Port_GetEnv(Sw::ChallengeMenuVisits);
    if (n && std::atoi(n) > 0 && sVisits >= std::atoi(n)) sRunEnd = 30;
}

void CountRunEnd() {
    // The test comes before the decrement, so a start of 30 lets 30 draws pass and ends the run on
    // the 31st. At -1 the first check fails and nothing is counted.
    if (sRunEnd >= 0 && sRunEnd-- == 0) {
        TEST_LINE(ChallengeMenuVisitEndsRun, static_cast<int>(sVisits));
        Port_ExitFlushed(ExitStatus::Ok);
    }
}

bool Locked(s32 cur) { return cur == kUbMenuSurvival && !gUbMenuPlate3Open; }

// The guide describes the highlighted entry: first guide for missions and bonus battles.
void Describe(UbMenu *m) {
    m->voice.line = m->cur + 2;
    m->talker = m->cur == 0 || m->cur == 2 ? 1 : 0;
    Ub_Sn().voice(m->subtitles, m->voice.line);
}

// The off label must be sent before the cursor changes, because UbMenu_ClipGoto builds the plate
// name from the current cursor.
void Move(UbMenu *m, bool up) {
    UbMenu_ClipGoto(m->flash, m->level, "fl_off_start");
    if (up) UbMenu_CursorUp();
    else UbMenu_CursorDown();
    // One more step in the same direction is enough, as survival is the only plate that can be
    // locked.
    if (Locked(m->cur)) {
        if (up) UbMenu_CursorUp();
        else UbMenu_CursorDown();
    }
    UbMenu_ClipGoto(m->flash, m->level, "fl_on_start");
    Describe(m);
    Ub_Sn().playSe(1, kUbSeCursor);
    m->idle = 0;
}

// Shared frame loop hooks.
void HUpdate(void *) { UbMenu_Update(); }
void HVoice(void *) { UbMenu_UpdateVoice(); }
void HDraw(void *) {
    UbMenu_Draw();
    CountRunEnd();
}
void HInput(void *) { UbMenu_Input(&M()->result); }
bool HPending(void *) { return M()->voice.request != 0; }
// Stores the cursor that UbMenu_Init reads back after checking its range.
void HDecided(void *) {
    if (UbProgress *u = Ub_Progress()) u->ubCursor = M()->cur;
}

}  // namespace

void UbMenu_CursorUp() {
    UbMenu *m = M();
    m->cur = m->cur <= 0 ? kUbMenuEntries - 1 : m->cur - 1;
}

void UbMenu_CursorDown() {
    UbMenu *m = M();
    m->cur = m->cur >= kUbMenuEntries - 1 ? 0 : m->cur + 1;
}

// Plate names count from 1, so cursor 0 at level 0 addresses mc_menu_plate_1.
void UbMenu_ClipGoto(Flash *clip, s32 level, const char *label) {
    UbMenu *m = M();
    char name[32];
    std::snprintf(name, sizeof name, "mc_menu_plate_%d", static_cast<int>(m->cur + level + 1));
    Ub_Sn().clipGoto(clip, name, label);
}

int UbMenu_Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(UbMenu), 32, 0, kHeapAny);
    if (!a) return 0;
    std::memset(Port_Ptr<UbMenu>(a), 0, sizeof(UbMenu));
    gUbMenu = GamePtr<UbMenu>{a};
    UbMenu *m = M();
    m->result = 1;
    m->voice.line = -1;
    const UbProgress *u = Ub_Progress();
    // The stored cursor is used as an index, so a value outside the entries falls back to 0.
    m->cur = u && u->ubCursor >= 0 && u->ubCursor < kUbMenuEntries ? u->ubCursor : 0;
    const UbSave *save = UbSave_Get();
    gUbMenuPlate3Open = save && (save->ubFlags & kUbSaveSurvivalOpen) ? 1 : 0;
    // A stored cursor on the locked plate moves to the next open entry.
    if (Locked(m->cur)) m->cur = kUbMenuEntries - 1;

    m->res = UbSection_Unpack(section, &m->pack);
    UbSection_Textures(m->res, kResTexA, kResTexB, kTexASlots, m->tex, kUbMenuTexSlots);
    m->bg = MenuPack_TexFile(m->res, kResBg);
    m->text = MenuPack_Entry(m->res, kResText);
    m->subtitles = MenuPack_Entry(m->res, kResSubtitles);
    const GAddr clip = MenuPack_Entry(m->res, kResClip);
    if (clip) Flash_Create(m->flash, clip, Port_Addr(m->tex));
    // Clip and text are required, while a missing background is simply not drawn. Ub_DataFault
    // raises the flag that sends Ub_Main to the main menu.
    if (!clip || !m->flash->root || !m->text) {
        Ub_DataFault("challenge menu", section);
        UbMenu_Term();
        return 0;
    }
    Flash_Play(m->flash, 1);
    UbGuides_Init(&m->guides);
    IconWin_Init(MenuPack_Entry(m->res, kResIconWin), MenuPack_TexFile(m->res, kResIconTex));
    IconWin_Open();
    MsgWin_Init(MenuPack_Entry(m->res, kResMsgWin), m->text, 1);
    MsgWin_Open();
    return 1;
}

// Does nothing when no menu is held. The clip is destroyed before the resource block its data lies
// in, and the state block goes last because it holds both addresses.
void UbMenu_Term() {
    UbMenu *m = M();
    if (!m) return;
    if (m->flash->root) {
        MsgWin_Term();
        IconWin_Term();
        Flash_Destroy(m->flash);
    }
    if (m->res) Heap_Free(m->res);
    Heap_Free(Port_Addr(m));
    gUbMenu = GamePtr<UbMenu>();
}

void UbMenu_Update() {
    UbMenu *m = M();
    // Once a greeting has ended, the highlighted entry is described. Describe sets a line of 2 or
    // more, so this fires once per greeting.
    if ((m->flags & kUbFlagReady) && (m->voice.line == 0 || m->voice.line == 1) &&
        Ub_Sn().voiceStat() == kUbVoiceEnded)
        Describe(m);
    Flash_Advance(m->flash);
}

void UbMenu_UpdateVoice() {
    UbMenu *m = M();
    UbVoice_Step(&m->voice, kScript, static_cast<int>(sizeof kScript / sizeof kScript[0]), m->subtitles,
                 &m->talker, (gPad[0].gamePressed & kUbConfirm) != 0);
}

void UbMenu_Input(s32 *result) {
    UbMenu *m = M();
    if (!m || m->level != 0 || !(m->flash->flags & kFlashInput) || (m->flags & kUbFlagDecided)) return;
    const UbScreenNeighbours &n = Ub_Sn();
    // The first frame that accepts input only lights the current plate and picks a greeting; keys
    // pressed in it are not read.
    if (!(m->flags & kUbFlagFirstInput)) {
        m->flags |= kUbFlagFirstInput;
        UbMenu_ClipGoto(m->flash, m->level, "fl_on_start");
        m->voice.request = n.rand(2) == 0 ? kGreetB : kGreetA;
        return;
    }
    const u32 repeat = gPad[0].gameRepeat, pressed = gPad[0].gamePressed;
    // The order of the tests decides when keys coincide: up beats down, and moving beats confirm
    // and back.
    if (repeat & kUbUp) {
        Move(m, true);
    } else if (repeat & kUbDown) {
        Move(m, false);
    } else if (pressed & kUbConfirm) {
        // Confirm starts the leaving timer itself and cuts the voice. Back sets only the decided
        // flag, and its farewell request leads to a fade-out row. Cursor 1 gives result 2, which
        // RunMode turns into mode 14.
        m->flags |= kUbFlagDecided | kUbFlagLeaving;
        m->timer = kUbDecideFrames;
        *result = m->cur + 1;
        n.playSe(1, kUbSeConfirm);
        m->idle = 0;
        n.voiceStop();
    } else if (pressed & kUbBack) {
        *result = 0;
        m->flags |= kUbFlagDecided;
        m->voice.request = sUbMenuLeaveScript[n.rand(3) % 3];
        n.gotoLabel(m->flash, "fl_menu_cancel");
        n.playSe(1, kUbSeBack);
        m->idle = 0;
    } else if (++m->idle >= kUbIdleFrames) {
        // Reached after kUbIdleFrames input frames in a row in which none of the four keys
        // registered.
        m->voice.request = sUbMenuIdleScript[n.rand(3) % 3];
        m->idle = 0;
    }
}

void UbMenu_Draw() {
    UbMenu *m = M();
    Clip_Use(m->flash);
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (m->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(m->bg), 0, 0, 128);
    Port_MenuFill(0);
    UbGuides_Draw(m->flash, &m->guides, 0, kGuideA, m->talker == 0);
    UbGuides_Draw(m->flash, &m->guides, 1, kGuideB, m->talker == 1);
    Clip_Use(m->flash);
    // The icon alternates between two 64-pixel cells, u 0 to 64 and 64 to 128, changing on every
    // draw.
    Clip_Uv("mc_icon_play1", m->iconFrame * 64, 0, m->iconFrame * 64 + 64, 64);
    m->iconFrame ^= 1;
    for (int n = 1; n <= kUbMenuEntries; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_menu_plate_%d", n);
        // The locked survival plate shows its own caption row.
        const s32 v = Locked(n - 1) ? 128 : 32 * (n - 1);
        // Captions are 32 pixels high: plate 2 takes rows 32 to 64, and the locked plate takes 128
        // to 160.
        Clip_Uv(Clip_Ref(name, "mc_menu_text_off"), 0, v, 512, v + 32);
        Clip_Uv(Clip_Ref(name, "mc_menu_text_on"), 0, v, 512, v + 32);
    }
    Flash_Draw(m->flash);
    IconWin_Draw();
    MsgWin_Draw(0, 0, m->voice.line);
    Port_MenuPage(0);
}

int UbMenu_Run(int section) {
    if (!UbMenu_Init(section)) return 0;
    NoteOpening();
    UbMenu *m = M();
    // The hooks point into the heap block, so they are valid only until UbMenu_Term.
    const UbScreenHooks h = {nullptr, HUpdate, HVoice, HDraw, HInput, HPending, HDecided, nullptr,
                             m->flash, &m->flags, &m->timer};
    UbScreen_Loop(&h);
    // The result has to be copied out before UbMenu_Term frees the block.
    const int r = M()->result;
    UbMenu_Term();
    Dma_ResetBuffers();
    return r;
}

// Forgets the menu pointer without freeing its block, so an open menu needs UbMenu_Term first.
void UbMenu_ResetForTest() {
    gUbMenu = GamePtr<UbMenu>();
    sVisits = 0;
    sRunEnd = -1;
    gUbMenuPlate3Open = 0;
}
