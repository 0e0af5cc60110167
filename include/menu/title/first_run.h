// The first boot, once per process before the first title: pad wait, the background load of the
// data partition, the language picker, the memory-card check with the boot load of the save, the
// six publisher logos, the partition wait and the opening movie.
#pragma once
#include <cstddef>

#include "common/exit_status.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// The memory-card check screen's record (game heap while the screen runs).
struct BootCard {
    GAddr pack;  // the sprite pack in archive 0
    GAddr res;   // its unpacked resources
    s32 flags;   // kBootCard* bits
    s32 timer;   // frames left after the flow is done
    s32 mcState; // last step result of the card flow
};
static_assert(sizeof(BootCard) == 20);
enum : s32 {
    kBootCardFlowDone = 0x1,
    kBootCardTimerRuns = 0x2,
    kBootCardStarted = 0x8,
};
extern GamePtr<BootCard> gBootCard;

// One logo picture's record (game heap while it is shown).
struct Logo {
    GAddr pic;  // the relocated picture file
    s32 unk4;
    s32 flags;  // kLogoShown once the fade in has finished
    s32 frames; // how long the picture stays
    s32 timer;  // frames shown so far
    s32 unk14[4];
};
static_assert(sizeof(Logo) == 36);
enum : s32 { kLogoShown = 0x1 };
extern GamePtr<Logo> gLogo;

// Logo skip kinds.
enum : int { kLogoNoSkip = 0, kLogoSkipAtOnce = 1, kLogoSkipAfterMinute = 2 };

// Frames FirstRun_WaitPad waits for pad 0 before it goes on without one (the console waits for
// ever), and frames FirstRun_WaitPartition waits before the program stops with status 2.
constexpr int kFirstRunPadFrames = 120;
constexpr int kFirstRunPartitionFrames = 3600;

void FirstRun_WaitPad();
void FirstRun_WaitPartition(int pt);
void BootCard_Init(int section);
int BootCard_Run(int section);
void BootCard_OnFlowDone(s32 unused);
void Logo_Show(GAddr pack, int section, int frames, int fade, int skip, int inBlack, int outBlack, int fadeFirst);
void Logo_ShowAll(GAddr pack);

// The language picker: 0 at once when no choice is needed, else the menu text layer's answer.
int PortLanguage_Run();
// Draws one centred picker line (8-bit menu-font text, at most 127 characters kept).
void original_line(int line, const char *text, int x, int y, f32 scaleX, f32 scaleY, int maxWidth, int alpha);
// The picker's state: the six lines, the line drawn in the highlight colour (-1 none).
constexpr int kPickerLines = 6, kPickerLineBytes = 256, kPickerLineChars = 127;
const char *PortLanguage_Line(int line);
int PortLanguage_EmphasizedLine();

// Everything the sequence reaches outside its records; tests install recording fakes.
struct FirstRunNeighbours {
    // frames
    void (*beginFrame)();
    void (*endFrame)();           // end of a drawn frame: one vertical blank and the packet flush
    void (*vblank)();             // a vertical blank without drawing
    void (*drain)();              // waits for the graphics chip
    void (*resetBuffers)();
    void (*padUpdate)();
    void (*sndUpdate)();
    int (*padStatus)();           // pad 0's status (255: none)
    u32 (*gamePressed)();         // pad 0's game-side presses
    u32 (*rawPressed)();          // pad 0's raw `pressed` mask
    void (*fadeDraw)();
    // files and settings
    void (*partitionLoadNw)(int pt);
    int (*partitionLoaded)(int pt);
    void (*partitionWait)(int pt);  // the bounded wait
    GAddr (*loadArchive0)();
    void (*freeArchive0)();
    int (*padWatch)(int on);
    int (*setting)(const char *name, int def);
    int (*netFixedStart)();
    void (*movie)();
    int (*drawPicture)(GAddr texFile);  // at (0, 0), alpha 128
    void (*exit)(ExitStatus status);    // ends the process
    // loading screen
    void (*loadInit)();
    void (*loadUpdate)();
    void (*loadDraw)();
    void (*loadInput)();
    // card flow and message box
    void (*mcInit)();
    void (*mcTerm)();
    void (*mcSetDone)(int slot);  // BootCard_OnFlowDone as done callback of `slot`
    void (*mcStart)(int mode);
    int (*mcUpdate)();
    void (*dialogInit)(GAddr file);
    void (*dialogTerm)();
    // the picker
    int (*profile)();
    int (*profileAvailable)(int profile);
    int (*profilePrompt)();
    void (*profileMenuSet)(int active, int profile, int alpha);
    int (*profileChoose)(int profile);
    void (*saveTranslation)(const char *locale);
    int (*bootLanguageChosen)();
    void (*uiLanguageChosen)(const char *locale);
    void (*say)(const char *text);
    void (*playSe)(int mask, int id);
    int (*overlayOpen)();
    void (*pickerDialog)(int choices, int cursor);  // layout 0, labels, no message or title, opened
    int (*dialogInput)();
    int (*dialogCursor)();
    void (*dialogClose)();
    void (*dialogRefuse)(int cursor);  // clears the choice flag and puts the cursor back
    int (*dialogClosed)();
    void (*dialogDraw)();
    int (*dialogTextAlpha)();  // 128 x the alpha of "mc_dummy_text_1", 0 when missing
    void (*menuPage)(int page);
    void (*fontFlush)();
    void (*capture)(int frame);  // the picker fixture's screen capture
    void (*pickerDialogClear)();  // the box's choices and labels back to none
};
const FirstRunNeighbours &FirstRun_Neighbours();
// Null restores the real neighbours.
void FirstRun_SetNeighboursForTest(const FirstRunNeighbours *n);
void FirstRun_ResetForTest();
