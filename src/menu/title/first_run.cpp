// The first boot: pad wait, partition load, language picker, memory-card check and boot load,
// the publishers' logos, the partition wait and the opening movie.
#include "menu/title/first_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/flash.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "menu/core/menu_families.h"
#include "menu/core/menu_pack.h"
#include "menu/core/progress.h"
#include "menu/font/font_text.h"
#include "port/a11y/speech.h"
#include "port/console/sce_gs.h"
#include "port/core/log.h"
#include "port/core/quit.h"
#include "port/core/settings.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_session.h"
#include "port/overlay/menu_parts.h"
#include "port/overlay/overlay.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/dialog.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/load.h"
#include "sys/mcflow.h"
#include "sys/movie.h"
#include "sys/pad.h"
#include "sys/snd.h"
#include "sys/vsync.h"

// Session lifetime: each record lives while its screen runs.
GamePtr<BootCard> gBootCard;
// Its address can be 0 while a logo is on screen: Logo_Show then works on a local record instead.
GamePtr<Logo> gLogo;

namespace {
constexpr int kBootPartition = 2;
constexpr int kLogoPackEntry = 3;
constexpr int kBootDialogEntry = 1;
constexpr u32 kSkipButtons = kGameStart | kGameCross;
// The card check's pack holds the message box's file and little else.
constexpr u32 kBootPackMaxBytes = 1u << 20;

// ---- the real neighbours ----
void EndFrame() {
    Gfx_EndFrame(1);
    Dma_Flush();
}
void VBlank() { Vsync_Wait(1); }
void Drain() { sceGsSyncPath(0, 0); }
int PadStatus() { return gPad[0].status; }
u32 GamePressed() { return gPad[0].gamePressed; }
u32 RawPressed() { return gPad[0].pressed; }
GAddr LoadArchive0() { return MenuArc_Load(0); }
void FreeArchive0() { MenuArc_Free(0); }
int DrawPicture(GAddr file) { return Sprite_DrawPicture(Port_Ptr<TexFile>(file), 0, 0, 128); }
[[noreturn]] void Exit(ExitStatus status) { Port_ExitFlushed(status); }
void LoadInput() { Load_ReadInput(); }
void McSetDone(int slot) { McFlow_SetDoneCb(slot, BootCard_OnFlowDone, 0); }
int McUpdate() { return McFlow_Update(); }
void DialogInit(GAddr file) { Dialog_Init(file, 0, 0); }
void Say(const char *text) { PortA11y_Say(text, 1); }
void PlaySe(int mask, int id) { Snd_PlaySe(mask, id); }

// The picker's two choice labels: "Español" and "English", 16 units each.
const u16 kLabelSpanish[16] = {'E', 's', 'p', 'a', 0xF1, 'o', 'l', 0};
const u16 kLabelEnglish[16] = {'E', 'n', 'g', 'l', 'i', 's', 'h', 0};

void PickerDialog(int choices, int cursor) {
    Dialog_SetLayout(0);
    Dialog_SetChoices(choices);
    Dialog_SetChoiceLabels(kLabelSpanish, kLabelEnglish);
    Dialog_SetMsgTable(0);
    Dialog_SetMsg(-1);
    Dialog_SetTitle(-1);
    Dialog_SetCursor(cursor);
    Dialog_Start(0);
}
// Takes the labels and the choice count back out of the shared dialog, so they do not carry over
// to its next use.
void PickerDialogClear() {
    if (!gDialog) return;
    Dialog_SetChoiceLabels(nullptr, nullptr);
    Dialog_SetChoices(0);
}
int DialogInput() { return Dialog_Input(1); }
int DialogCursor() { return gDialog ? gDialog->cursor : 0; }
void DialogClose() { Dialog_Start(1); }
// Dropping the confirmed bit lets the open dialog be answered again, with the cursor on the given
// choice.
void DialogRefuse(int cursor) {
    if (!gDialog) return;
    gDialog->flags &= ~kDialogConfirmed;
    Dialog_SetCursor(cursor);
}
// A missing dialog counts as closed, so a wait for the closing cannot hang on it.
int DialogClosed() { return gDialog ? Dialog_IsClosed() : 1; }
void DialogDraw() {
    if (gDialog) Dialog_Draw(1);
}
int DialogTextAlpha() {
    if (!gDialog) return 0;
    FlashRef ref;
    if (!Flash_FindLabel(&gDialog->flash, nullptr, "mc_dummy_text_1", &ref)) return 0;
    // The factor is 128.0, so a clip alpha of 0.5 gives 64. Without a dialog or the label the
    // result is 0.
    return (F32(0x43000000) * Flash_ClipGetAlpha(&gDialog->flash, &ref)).toInt();
}
void Capture(int frame) { Port_TagUiCapture(frame); }

int Setting(const char *name, int def) { return Port_Setting(name, def); }

// Filled by position: two entries with the same signature would still compile if swapped, so keep
// the order of the struct's members.
const FirstRunNeighbours kReal = {
    Gfx_BeginFrame, EndFrame, VBlank, Drain, Dma_ResetBuffers, Pad_Update, Snd_Update, PadStatus, GamePressed,
    RawPressed, ColorFade_Draw,
    File_LoadPartitionNw, File_IsPartitionLoaded, File_WaitPartitionTimeout, LoadArchive0, FreeArchive0,
    PadWatch_SetEnabled, Setting, Port_NetFixedStart, Movie_PlayOpening, DrawPicture, Exit,
    Load_InitScreen, Load_UpdateScreen, Load_DrawScreen, LoadInput,
    McFlow_Init, McFlow_Term, McSetDone, McFlow_Start, McUpdate, DialogInit, Dialog_Term,
    Port_GameProfileLanguage, Port_GameProfileAvailable, Port_GameProfilePrompt, Port_GameProfileMenuSet,
    Port_GameProfileChoose, MenuTranslation_SaveChoice, MenuText_BootLanguageChosen, Ui_LanguageChosen, Say,
    PlaySe, Port_OverlayOpen, PickerDialog, DialogInput, DialogCursor, DialogClose, DialogRefuse, DialogClosed,
    DialogDraw, DialogTextAlpha, Port_MenuPage, Font_FlushAll, Capture, PickerDialogClear,
};
FirstRunNeighbours sN = kReal;

// Bytes of an unpacked block: the block's rest on the heap.
GAddr UnpackEntry(GAddr pack, int index) {
    const GAddr entry = MenuPack_Entry(pack, index);
    return entry ? Sprite_Unpack(entry, 0, 0, nullptr) : 0;
}

// The unpacked block of packed data whose decoded size (its first word) is at most `max` bytes,
// else 0 with one line: a damaged size would take the heap the message box needs.
GAddr UnpackBounded(GAddr packed, u32 max) {
    // The size word is read only once at least 8 bytes are known to remain in the pack.
    if (!packed || MenuPack_BytesFrom(packed) < 8) return 0;
    u32 raw;
    std::memcpy(&raw, Port_Ptr<u8>(packed), 4);
    if (raw > max) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: the card check's data in archive 0 is damaged (%u bytes unpacked)\n", raw);
        return 0;
    }
    return Sprite_Unpack(packed, 0, 0, nullptr);
}

// One frame of a fade run with no picture (Logo_Show's fade first).
void FadeFrame() {
    sN.beginFrame();
    sN.padUpdate();
    ColorFade_Update();
    sN.partitionWait(kBootPartition);
    sN.fadeDraw();
    sN.endFrame();
}

// A fixed net start overrides the skip settings: the logos and the movie then run whatever the
// settings say.
bool Skipped(const char *setting) { return sN.setting(setting, 0) != 0 && !sN.netFixedStart(); }
}  // namespace

const FirstRunNeighbours &FirstRun_Neighbours() { return sN; }
void FirstRun_SetNeighboursForTest(const FirstRunNeighbours *n) { sN = n ? *n : kReal; }
void FirstRun_ResetForTest() {
    gBootCard = {};
    gLogo = {};
}

// The partition load is only started here and goes on behind the following screens;
// FirstRun_WaitPartition collects it just before the movie. Archive 0 stays loaded until the card
// check has run and the logos have been shown, since both take their data from it.
int FirstRun_Main() {
    sN.partitionLoadNw(kBootPartition);
    FirstRun_WaitPad();
    sN.padWatch(0);
    const GAddr arc = sN.loadArchive0();
    // Opens the dialog and the card flow before PortLanguage_Run; BootCard_Run closes both, so the
    // language step has to stay between the two.
    BootCard_Init(kBootPartition);
    PortLanguage_Run();
    BootCard_Run(kBootPartition);
    // The unpacked logos are a heap block owned by this function, freed below even when the logos
    // are skipped.
    const GAddr logos = UnpackEntry(arc, kLogoPackEntry);
    if (!Skipped("skip_logos")) Logo_ShowAll(logos);
    Heap_Free(logos);
    sN.freeArchive0();
    FirstRun_WaitPartition(kBootPartition);
    if (!Skipped("skip_intro")) sN.movie();
    sN.padWatch(1);
    return 1;
}

void FirstRun_WaitPad() {
    // Differs from the console, which waits for ever: without any pad the game goes on after a
    // while (the player may plug one in later).
    for (int frame = 0; sN.padStatus() == 255; frame++) {
        if (frame >= kFirstRunPadFrames) {
            Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                     "qor: no controller answered; going on without one\n");
            return;
        }
        // The status is refreshed only by this update, so without it a pad plugged in during the
        // wait would go unnoticed.
        sN.padUpdate();
        sN.partitionWait(kBootPartition);
        sN.vblank();
    }
}

// A partition that is already there returns at once, without a load screen or a fade.
void FirstRun_WaitPartition(int pt) {
    if (sN.partitionLoaded(pt)) return;
    sN.resetBuffers();
    sN.loadInit();
    ColorFade_StartIn(0, 0, 0, 15);
    bool inDone = false, out = false;
    // Differs from the console, which waits for ever: a partition the data lacks never loads.
    for (int frame = 0;; frame++) {
        if (frame >= kFirstRunPartitionFrames) {
            Port_Log(LogArea::Menu, LogLevel::Fatal, LogStream::Err,
                     "qor: the game data's partition %d did not load; the game cannot go on\n", pt);
            sN.exit(ExitStatus::Fatal);
        }
        sN.beginFrame();
        sN.sndUpdate();
        sN.padUpdate();
        ColorFade_Update();
        sN.partitionWait(pt);
        // inDone is updated after this test, so the fade out starts one pass after the fade in has
        // ended at the earliest, even if the partition was ready long before.
        if (!out && inDone && sN.partitionLoaded(pt)) {
            ColorFade_StartOut(0, 0, 0, 15);
            out = true;
        }
        inDone = inDone || ColorFade_IsInDone();
        sN.loadUpdate();
        sN.loadDraw();
        sN.fadeDraw();
        sN.endFrame();
        sN.vblank();
        if (out && ColorFade_IsOutDone()) break;
        sN.loadInput();
    }
    sN.resetBuffers();
}

void BootCard_Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(BootCard), 16, 0, kHeapAny);
    if (!a) return;
    gBootCard.addr = a;
    BootCard *b = gBootCard.get();
    std::memset(b, 0, sizeof *b);
    b->pack = MenuPack_Entry(MenuArc_Handle(0), section);
    // res is a heap block that BootCard_Run frees with the record; pack is not freed there.
    b->res = UnpackBounded(b->pack, kBootPackMaxBytes);
    sN.dialogInit(MenuPack_Entry(b->res, kBootDialogEntry));
    sN.mcInit();
    // Both slots report to BootCard_OnFlowDone, so the screen ends whichever of them finishes.
    sN.mcSetDone(0);
    sN.mcSetDone(1);
}

// Goes through fade in, card flow, a short pause and fade out. The flow is started only when the
// fade in is done; BootCard_OnFlowDone then sets the timer, and its end starts the fade out that
// leaves the loop.
int BootCard_Run(int section) {
    if (!gBootCard) BootCard_Init(section);
    BootCard *b = gBootCard.get();
    ColorFade_StartIn(0, 0, 0, 20);
    bool first = true;
    for (;;) {
        sN.beginFrame();
        sN.padUpdate();
        sN.sndUpdate();
        ColorFade_Update();
        if (b) b->mcState = sN.mcUpdate();
        sN.fadeDraw();
        sN.endFrame();
        if (first && ColorFade_IsInDone()) {
            first = false;
            if (b) b->flags |= kBootCardStarted;
            sN.mcStart(kMcFlowBootLoad);
        }
        // Nothing below runs during the fade out, so the timer cannot start the fade again.
        if (ColorFade_IsFadingOut()) continue;
        if (ColorFade_IsOutDone()) break;
        // Without a record nothing can call back: go on as if the flow were done.
        if (!b) {
            if (!first) ColorFade_StartOut(0, 0, 0, 20);
            continue;
        }
        // The value is compared before it is lowered: set to 15, the timer lets 15 passes go by
        // and starts the fade on the 16th.
        if ((b->flags & kBootCardTimerRuns) && b->timer-- <= 0) ColorFade_StartOut(0, 0, 0, 20);
    }
    sN.drain();
    sN.dialogTerm();
    sN.mcTerm();
    // res has to go first, because b points into the record that the next line frees.
    if (b) Heap_Free(b->res);
    Heap_Free(gBootCard.addr);
    gBootCard = {};
    sN.resetBuffers();
    return 1;
}

// The slot number is not used. A report that arrives after the record is gone is ignored.
void BootCard_OnFlowDone(s32) {
    if (!gBootCard) return;
    gBootCard->flags |= kBootCardFlowDone | kBootCardTimerRuns;
    gBootCard->timer = 15;
}

// Fades in from black or white, holds the picture for about `frames` frames and fades out to black
// or white. fadeFirst puts a fade out of whatever was shown before in front. Without a picture the
// same timing runs with only the fades drawn.
void Logo_Show(GAddr pack, int section, int frames, int fade, int skip, int inBlack, int outBlack, int fadeFirst) {
    const GAddr a = Heap_Alloc(sizeof(Logo), 16, 0, kHeapAny);
    Logo local{};
    // A failed allocation falls back to the local record, so the logo still runs its full course.
    Logo *l = a ? Port_Ptr<Logo>(a) : &local;
    std::memset(l, 0, sizeof *l);
    gLogo.addr = a;
    l->pic = pack ? MenuPack_TexFile(pack, section) : 0;
    l->frames = frames;
    const int in = inBlack ? 0 : 255, out = outBlack ? 0 : 255;
    if (fadeFirst) {
        ColorFade_StartOut(in, in, in, fade);
        do FadeFrame();
        while (!ColorFade_IsOutDone());
    }
    ColorFade_StartIn(in, in, in, fade);
    for (;;) {
        sN.beginFrame();
        sN.padUpdate();
        ColorFade_Update();
        if (l->pic) sN.drawPicture(l->pic);
        sN.partitionWait(kBootPartition);
        sN.fadeDraw();
        sN.endFrame();
        if (ColorFade_IsFadingOut()) continue;
        if (ColorFade_IsOutDone()) break;
        if (!(l->flags & kLogoShown) && ColorFade_IsInDone()) l->flags |= kLogoShown;
        // Counting starts on the pass that sets kLogoShown. With 120 frames the fade out starts on
        // the 122nd counted pass.
        if ((l->flags & kLogoShown) && ++l->timer >= frames + 2) {
            ColorFade_StartOut(out, out, out, fade);
            continue;
        }
        // kLogoSkipAtOnce works even during the fade in and halves the fade out, 60 to 30.
        // kLogoSkipAfterMinute needs 60 counted frames after the fade in and keeps the full fade.
        // Any other value ignores the buttons.
        const bool pressed = (sN.gamePressed() & kSkipButtons) != 0;
        if (skip == kLogoSkipAtOnce && pressed)
            ColorFade_StartOut(out, out, out, fade / 2);
        else if (skip == kLogoSkipAfterMinute && pressed && l->timer >= 60)
            ColorFade_StartOut(out, out, out, fade);
    }
    sN.drain();
    Heap_Free(a);
    gLogo = {};
    sN.resetBuffers();
}

void Logo_ShowAll(GAddr pack) {
    struct Row {
        int entry, skip, inBlack, outBlack;
    };
    // Neighbouring logos meet in the same colour: outBlack of a row equals inBlack of the next.
    // The first comes in from black, the last goes out to black and all changes between them pass
    // through white, so a reordering must keep the pairs matched.
    static constexpr Row kLogos[] = {
        {6, kLogoSkipAtOnce, 1, 0}, {7, kLogoSkipAtOnce, 0, 0}, {8, kLogoSkipAtOnce, 0, 0},
        {3, kLogoSkipAtOnce, 0, 0}, {4, kLogoSkipAtOnce, 0, 0}, {5, kLogoNoSkip, 0, 1},
    };
    for (const Row &r : kLogos) Logo_Show(pack, r.entry, 120, 60, r.skip, r.inBlack, r.outBlack, 0);
}
