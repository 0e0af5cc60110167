// The progress record and the progress-mode dispatcher: the one state machine of the menu phase.
#include "menu/core/progress.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "menu/core/menu_families.h"
#include "port/console/sce_gs.h"
#include "port/core/extras.h"
#include "port/core/log.h"
#include "port/core/quit.h"
#include "port/core/settings.h"
#include "port/netplay/net_session.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/load.h"
#include "sys/movie.h"
#include "sys/pad.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Process lifetime: the record and the archive handles (handles 0..11 live across battles only
// for the family that runs; the dispatcher zeroes them when it hands over to a battle).
GamePtr<ViewProgress> gProgress;
// Zero means the archive is not loaded; MenuArc_Load and MenuArc_Free rely on it.
GAddr gMenuArc0, gMenuArc1, gMenuArc2, gMenuArc3, gMenuArc4, gMenuArc5, gMenuArc6, gMenuArc7, gMenuArc8, gMenuArc9,
    gMenuArc10, gMenuArc11, gMenuArc12;

// File numbers counted from Progress_BaseFile(), in the order of the handles: with the base of
// 449, archive 9 is file 464. Archive 11 has no file, so MenuArc_Load never fills it.
const s32 kMenuArcFile[kMenuArcCount] = {25, 1, 12, 3, 2, 0, 13, 4, 11, 15, 5, -1, 24};

namespace {
GAddr *const kArcs[kMenuArcCount] = {&gMenuArc0,  &gMenuArc1,  &gMenuArc2, &gMenuArc3, &gMenuArc4,
                                     &gMenuArc5,  &gMenuArc6,  &gMenuArc7, &gMenuArc8, &gMenuArc9,
                                     &gMenuArc10, &gMenuArc11, &gMenuArc12};

constexpr s32 kBaseFile = 449;
constexpr int kMenuBankMask = 2;
constexpr int kMenuBankFile = 332;
constexpr int kTitleMusic = 2070;
constexpr int kLastMenuSong = 2303;
constexpr int kCustomSongBase = 204072;
constexpr int kCustomSongMax = 40;
constexpr int kEmptyFighter = 164;

// Stand-in words the accessors answer from while no record exists (tests and early start-up).
ViewProgress sNoRecord;

GAddr LoadFile(int id) { return File_LoadSync(id, 0, 0); }
int SyncPath(int mode, unsigned short timeout) { return sceGsSyncPath(mode, timeout); }
int RunFamily(s32 mode);

// The calls the state machine makes outside itself, gathered so that a test can replace them. The
// values are matched by position, so their order must follow the fields of ProgressNeighbours.
constexpr ProgressNeighbours kReal = {
    Pad_SetRepeat,
    FirstRun_Main,
    BattleResult_GetFlags,
    BattleResult_GetReason,
    LoadFile,
    Heap_Free,
    Snd_LoadBankFile,
    Snd_UnloadBank,
    Bgm_Play,
    Adx_StopAll,
    Port_Setting,
    Title_Run,
    MainMenu_Run,
    PadWatch_SetEnabled,
    Movie_PlayOpening,
    RunFamily,
    Port_NetLobbyOwnerSide,
    PortMko_Spar,
    PortMko_ClearSpar,
    PortScreen_Set,
    SyncPath,
    CharRef_Run,
    Option_Run,
};
ProgressNeighbours sN = kReal;

ViewProgress *Rec() { return gProgress ? gProgress.get() : nullptr; }
ViewProgress *RecOrStandIn() { return gProgress ? gProgress.get() : &sNoRecord; }

[[noreturn]] void NoHeap(const char *what) {
    Port_Fatal(ExitStatus::Fatal, LogArea::Menu, LogStream::Err,
               "qor: the game heap has no room for the progress record's %s\n", what);
}

// Never returns 0: a failed allocation ends the process, so callers use the result unchecked.
GAddr AllocOrDie(int size, u32 align, const char *what) {
    const GAddr a = Heap_Alloc(size, align, 0, 0);
    if (!a) NoHeap(what);
    return a;
}

bool InRange(s32 mode, s32 lo, s32 hi) { return mode >= lo && mode <= hi; }

// Where the menus continue after a battle abandoned through an in-battle menu (result bit 0x8).
void ApplyBattleResult(ViewProgress *p) {
    const int result = sN.resultFlags();
    const int reason = sN.resultReason();
    // Without this bit the mode stays as it was, and the menus resume in the family that set the
    // battle up.
    if (!(result & 0x8)) return;
    // The reason bits are tested in a fixed order and the first match decides. Reason 0x18
    // therefore takes this branch: mode 4, or mode 80 when a spar is pending.
    if (reason & 0x8) {
        p->flags &= ~(kProgressTourOpen | kProgressTourDone);
        p->mode = 4;
        if ((reason & 0x10) && sN.spar()) {
            sN.setScreen(PORT_SCREEN_MKO);
            p->mode = 80;
        }
    } else if (reason & 0x10) {
        // Goes back to a step inside the family that was running; a mode outside both ranges is
        // kept. A pending spar then overrides either.
        if (InRange(p->mode, 38, 41)) p->mode = p->unk624 ? 40 : 39;
        else if (InRange(p->mode, 44, 45)) p->mode = 45;
        if (sN.spar()) {
            sN.setScreen(PORT_SCREEN_MKO);
            p->mode = 80;
        }
    } else if (reason & 0x80) {
        p->mode = 38;
    } else if (reason & 0x800) {
        p->mode = 6;
    } else if (reason & 0x1000) {
        p->mode = 56;
        p->unk68C[0] |= 1;
    }
    // Cleared only after the branches above have asked for it, and even if none did, so a spar
    // cannot affect a later battle.
    sN.clearSpar();
    // Has the last word over the branches above: with a lobby owner side present, reason 0x80
    // leads to the main menu and not to mode 38.
    if ((reason & 0x80) && sN.lobbyOwnerSide() >= 0) {
        p->flags &= ~(kProgressTourOpen | kProgressTourDone);
        p->mode = 4;
    }
}

int MainMenuMusic() {
    // The setting is a free number, so it is used only if it names a menu song or a custom song
    // that is present. With three custom songs 204072 to 204074 pass; anything else falls back to
    // the title music.
    const int id = sN.setting("main_menu_bgm", kTitleMusic);
    if (id >= kTitleMusic && id <= kLastMenuSong) return id;
    const int songs = gPortSongCount < kCustomSongMax ? gPortSongCount : kCustomSongMax;
    if (id >= kCustomSongBase && id < kCustomSongBase + songs) return id;
    return kTitleMusic;
}

// A family whose result counts: non-zero means a battle is set up. -1: the mode names no family.
int RunFamily(s32 mode) {
    // Dispatch handles these three itself before it asks for a family.
    if (mode == 1 || mode == 2 || mode == 4) return -1;
    if (InRange(mode, 6, 10)) return Hist_Main();
    if (InRange(mode, 13, 30)) return Ub_Main();
    if (InRange(mode, 33, 35)) return Tour_Main();
    if (InRange(mode, 38, 41)) return Duel_Main();
    if (InRange(mode, 44, 45)) return TrainMode_Main();
    // The result is dropped here and for modes 60, 62 and 70: these families never set up a
    // battle, so they must not end the menu phase.
    if (InRange(mode, 48, 50)) return EvoMode_Main(), 0;
    if (InRange(mode, 53, 56)) return Dc_Main();
    if (mode == 60) return CharRefMode_Main(), 0;
    if (mode == 62) return OptMode_Main(), 0;
    if (mode == 70) return Orm_Main(), 0;
    if (mode == 80) return PortScreen_Main();
    return -1;
}

// Runs one mode; 1 when a battle has been set up and the menu phase ends.
int Dispatch(ViewProgress *p) {
    // Copied first, because the screens called below may write the next mode into the record.
    const s32 mode = p->mode;
    if (mode == 1) {
        sN.bgmPlay(kTitleMusic);
        const int r = sN.titleRun(1);
        sN.stopAll();
        if (r == 1) return 1;
        // Result 2 goes on to the movie, and archive 1 is given back before it plays. Going to the
        // main menu keeps the archive loaded.
        if (r == 2) {
            p->mode = 2;
            MenuArc_Free(1);
        } else {
            p->mode = 4;
        }
        return 0;
    }
    if (mode == 2) {
        // The pad watch is off just while the movie plays and is switched on again before
        // returning to the title.
        sN.padWatch(0);
        sN.movie();
        sN.padWatch(1);
        p->mode = 1;
        return 0;
    }
    if (mode == 4) {
        sN.bgmPlay(MainMenuMusic());
        const int r = sN.mainMenuRun(2);
        sN.stopAll();
        // Result 0 returns to the title with archive 1 still loaded. For any other result the mode
        // is not touched here: the main menu must have written the chosen one itself, or it would
        // simply run again.
        if (r == 0) p->mode = 1;
        else MenuArc_Free(1);
        return 0;
    }
    const int r = sN.family(mode);
    if (r < 0) {
        // No family answers this mode: back to the main menu rather than spinning without frames.
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: menu mode %d names no menu; back to the main menu\n", static_cast<int>(mode));
        p->mode = 4;
        return 0;
    }
    return r != 0;
}

// One family screen run again while it answers non-zero, with its music started once.
int RunOneScreenFamily(int arc, s32 mode, int music, int (*run)(int)) {
    ViewProgress *p = Rec();
    MenuArc_Load(arc);
    bool started = false;
    // Ends when the screen answers 0 or something else changes the mode. In both cases the mode
    // becomes 4 afterwards, so these families lead only to the main menu.
    while (p && p->mode == mode) {
        if (!started) {
            sN.bgmPlay(music);
            started = true;
        }
        if (!run(1)) break;
        sN.syncPath(0, 0);
    }
    sN.stopAll();
    if (p) p->mode = 4;
    sN.syncPath(0, 0);
    MenuArc_Free(arc);
    return 0;
}
}  // namespace

// The index is not checked here or in Load and Free; it must be from 0 to kMenuArcCount - 1.
GAddr &MenuArc_Handle(int n) { return *kArcs[n]; }

// Loads on the first call and afterwards returns the same handle. A load that gave 0 is tried
// again at the next call.
GAddr MenuArc_Load(int n) {
    GAddr &h = *kArcs[n];
    if (!h && kMenuArcFile[n] >= 0) h = sN.loadFile(Progress_BaseFile() + kMenuArcFile[n]);
    return h;
}

void MenuArc_Free(int n) {
    GAddr &h = *kArcs[n];
    if (!h) return;
    sN.freeBlock(h);
    h = 0;
}

namespace {
void (*sDataStop)(const char *screen, int section);
}

void Menu_DataStop(const char *screen, int section) {
    // The fuzz target's hook throws: the screen's data is refused without ending the process.
    if (sDataStop) sDataStop(screen, section);
    Port_Fatal(ExitStatus::Fatal, LogArea::Menu, LogStream::Err,
               "qor: the %s's data (menu archive 1, section %d) is missing or damaged; the game cannot go on\n", screen,
               section);
}

void Menu_SetDataStopForTest(void (*stop)(const char *screen, int section)) { sDataStop = stop; }

void Progress_Init() {
    const GAddr rec = Heap_Alloc(sizeof(ViewProgress), 32, 0, 0);
    if (!rec) NoHeap("own block");
    // Published before the rest is filled in, because Progress_ClearSession finds the record
    // through this pointer.
    gProgress.addr = rec;
    ViewProgress *p = gProgress.get();
    std::memset(p, 0, sizeof *p);
    p->unk4 = kBaseFile;
    p->loadPack = AllocOrDie(kLoadPackBytes, 64, "loading pack");
    p->loadRes = AllocOrDie(kLoadResBytes, 32, "loading resources");
    p->loadSprites = AllocOrDie(896, 32, "loading sprites");
    // The loading screen reads its tables from these before a pack has filled them.
    std::memset(Port_Ptr<u8>(p->loadPack), 0, kLoadPackBytes);
    std::memset(Port_Ptr<u8>(p->loadRes), 0, kLoadResBytes);
    std::memset(Port_Ptr<u8>(p->loadSprites), 0, 896);
    p->mode = 1;
    // Makes the first Progress_Main call the first-run step, which then clears the flag.
    p->flags |= kProgressFirstRun;
    Progress_ClearSession();
    p->unk24 = -1;
}

void Progress_ClearSession() {
    ViewProgress *p = Rec();
    if (!p) return;
    std::memset(p->unk30, 0, sizeof p->unk30);
    std::memset(p->unk7C, 0, sizeof p->unk7C);
    // Clears everything from unk440 up to unk634 in one go, unk530 included. A field placed
    // between those two in the record is wiped with them.
    std::memset(p->unk440, 0, offsetof(ViewProgress, unk634) - offsetof(ViewProgress, unk440));
    std::memset(p->unk634, 0, sizeof p->unk634);
    // The replay slots begin at the fifth word of this array, so they are cleared to 0 and not to
    // the empty fighter; Progress_ClearTeams writes that.
    std::memset(p->unk68C, 0, sizeof p->unk68C);
    p->unk7D0 = 0;
    std::memset(p->unk7D4, 0, sizeof p->unk7D4);
    for (int i = 0; i < 5; i++) {
        p->unk440[i].unk0 = 0;
        // These five entries start at 1, so they are set after the block has been zeroed.
        p->unk530[i].unk0 = 1;
    }
}

void Progress_ClearTeams() {
    for (int i = 0; i < 7; i++) {
        ProgressReplaySlot &s = Progress_ReplaySlots()[i];
        s.flags = 0;
        for (s32 &c : s.chara) c = kEmptyFighter;
    }
}

int Progress_Main(int) {
    ViewProgress *p = Rec();
    if (!p) NoHeap("own block");
    // The menus use their own pad repeat values; the other pair is set again when the menu phase
    // ends.
    sN.padSetRepeat(40, 3);
    if (p->flags & kProgressFirstRun) {
        sN.firstRun();
        p->flags &= ~kProgressFirstRun;
    }
    // Comes before the archive is loaded, since it may change the mode and only modes 1 and 4 need
    // archive 1 at this point.
    ApplyBattleResult(p);
    if ((p->mode == 1 || p->mode == 4) && !gMenuArc1) MenuArc_Load(1);
    sN.loadBank(kMenuBankMask, kMenuBankFile);
    // Each pass runs one mode to its end. The loop stops only when a mode reports a battle set up.
    while (!Dispatch(p)) {
    }
    sN.padSetRepeat(20, 1);
    sN.unloadBank(kMenuBankMask);
    // Stops one short of the end, so the last archive stays loaded across the battle.
    for (int n = 0; n < kMenuArcCount - 1; n++) MenuArc_Free(n);
    return 0;
}

int CharRefMode_Main() { return RunOneScreenFamily(9, 60, 2108, sN.charRefRun); }
int OptMode_Main() { return RunOneScreenFamily(10, 62, 2110, sN.optionRun); }

int MenuScreen_Run(MenuScreen *s) {
    // The callbacks depend on this order: setUp once, then update and draw each frame, and input
    // only after the frame has been sent.
    s->setUp(s->ctx);
    ColorFade_StartIn(0, 0, 0, 20);
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        s->update(s->ctx);
        s->draw(s->ctx);
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        // While the screen fades out the sound fades with it, one step a frame, and neither the
        // input nor the timer runs.
        if (ColorFade_IsFadingOut()) {
            Voice_FadeOutStep(0);
            Bgm_FadeOutStep();
            continue;
        }
        if (gColorFade.flags & kColorFadeOutDone) break;
        if (s->confirmed) {
            // The timer is tested before it is lowered, so a timer of 2 starts the fade on the
            // third frame after confirmation. Input is no longer read during that wait.
            if (s->timer-- <= 0) ColorFade_StartOut(0, 0, 0, 20);
        } else {
            s->input(s->ctx);
        }
    }
    // Waits for the drawing under way before tearDown, which may free data it still reads.
    sceGsSyncPath(0, 0);
    s->tearDown(s->ctx);
    Dma_ResetBuffers();
    // Asked for after tearDown, so the answer must not depend on anything tearDown releases.
    return s->result(s->ctx);
}

// ---- accessors other modules use ----
u32 Progress_Flags() { return gProgress ? static_cast<u32>(gProgress->flags) : 0; }
void Progress_SetFlags(u32 bits, int on) {
    s32 &f = RecOrStandIn()->flags;
    // The bits are changed as unsigned words, so the top bit can be set like the others.
    f = static_cast<s32>(on ? static_cast<u32>(f) | bits : static_cast<u32>(f) & ~bits);
}
s32 *Progress_FlagWord() { return &RecOrStandIn()->flags; }
int Progress_GetLoadScreenType() { return RecOrStandIn()->unk1C[1]; }
void Progress_SetLoadScreenType(int typePlusOne) { RecOrStandIn()->unk1C[1] = typePlusOne; }
// Answers 0 without a record or for an unknown number, so callers must test the result.
GAddr Progress_GetLoadBuffer(int which) {
    const ViewProgress *p = Rec();
    if (!p) return 0;
    if (which == 0) return p->loadPack;
    if (which == 1) return p->loadRes;
    if (which == 2) return p->loadSprites;
    return 0;
}
void Progress_SetLoadPack(GAddr buf) {
    // Only replaces the address; the old buffer is not freed here.
    if (ViewProgress *p = Rec()) p->loadPack = buf;
}
s32 Progress_BaseFile() { return gProgress ? gProgress->unk4 : kBaseFile; }
s32 *Progress_ReplayMenu() { return &RecOrStandIn()->unk68C[0]; }
ProgressReplaySlot *Progress_ReplaySlots() {
    return reinterpret_cast<ProgressReplaySlot *>(&RecOrStandIn()->unk68C[4]);
}
s32 *Progress_StoryWord(int n) {
    if (n < 0 || n >= 32) return nullptr;
    return reinterpret_cast<s32 *>(RecOrStandIn()) + n;
}
s32 *Progress_MenuWords() { return RecOrStandIn()->unk28; }
// No word of the progress record is known to hold the bit a lesson watches: none is reported.
constexpr int kProgressBitNumberPlaced = 0;
namespace {
// Process lifetime: a test's answer in place of none.
int (*sBitNumberForTest)(s32 *word);
}  // namespace
void Progress_SetBitNumberForTest(int (*answer)(s32 *word)) { sBitNumberForTest = answer; }
int Progress_GetBitNumber(s32 *word) { return sBitNumberForTest ? sBitNumberForTest(word) : kProgressBitNumberPlaced; }
int Progress_StoryKind() { return gProgress ? gProgress->unk0 : 0; }

void Progress_ResetForTest() {
    gProgress.addr = 0;
    for (GAddr *h : kArcs) *h = 0;
    std::memset(&sNoRecord, 0, sizeof sNoRecord);
}

// Null puts the real calls back. The table is copied, so the caller's own need not outlive the
// call.
void Progress_SetNeighboursForTest(const ProgressNeighbours *n) { sN = n ? *n : kReal; }
