// The customisation family (progress modes 48 to 50): the family loop, its top menu (a guide
// beside three plates: fighter customisation, item shop, explanation), and the calls the family's
// three screens make of their clips, sounds and voice lines, which tests record.
#pragma once
#include "gfx/flash.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

enum : s32 {
    kEvoModeTop = 48,
    kEvoModeCustom = 49,
    kEvoModeShop = 50,
    kEvoModeMainMenu = 4,
    kEvoArc = 7,  // menu archive handle gMenuArc7
    kEvoSecTop = 1,
    kEvoSecShop = 2,
    kEvoSecCustom = 3,
    kEvoMusic = 68376,        // the family music (also the fallback of the data-center family)
    kEvoMusicVariant = 2105,  // with the data-variant flag
    kEvoVoiceBase = 34505,    // guide line n is voice stream 34505 + n
    kEvoTopTexSlots = 13,
    kEvoIdleFrames = 3600,  // one minute without input
    kEvoFadeFrames = 20,
    kEvoLeaveFrames = 30,
    kEvoHoldBit = 0x100,  // progress flags: menu input held
    kEvoVoiceEnded = 5,   // voice player state: play has ended
};

// Top-menu results.
enum : s32 { kEvoBack = 0, kEvoToCustom = 1, kEvoToShop = 2 };
// What the shop and the customisation return when their record or pack could not be made.
enum : s32 { kEvoScreenFailed = -1 };

// Guide lines of the top menu.
enum : s32 {
    kEvoLineGreeting = 0,
    kEvoLineExplainFirst = 4,
    kEvoLineExplainLast = 16,
    kEvoLineIdle = 17,
};

// EvoTop flags.
enum : s32 {
    kEvoTopChosen = 0x1,
    kEvoTopFading = 0x2,
    kEvoTopOpened = 0x4,
    kEvoTopFirstPlate = 0x8,
    kEvoTopExplain = 0x20,
};

struct EvoTop {
    GAddr pack, res;
    Flash flash;
    GAddr bg;
    GAddr tex[kEvoTopTexSlots];
    s32 blink, talk;
    GAddr subtitles, msgText;
    u8 msgArea[60];
    s32 cursor;     // plate 0-2, -1 before the first visit
    s32 voiceLine;  // -1 none
    s32 result;
    s32 timer;  // idle counter, then the leave countdown
    s32 flags;
    f32 cloud;
};

// What the family's screens call of their neighbours. Clip calls name a sub-clip `name` under
// `parent` (null: the top level); a null name in clipGoto is the whole instance.
struct EvoCalls {
    void (*se)(int mask, int id);
    void (*voice)(GAddr pack, int base, int line);
    int (*voiceStat)(int player);
    void (*clipGoto)(Flash *flash, const char *parent, const char *name, const char *label);
    void (*clipProps)(Flash *flash, const char *parent, const char *name, u32 props, int on);
    void (*clipColor)(Flash *flash, const char *parent, const char *name, f32 c);
    void (*clipAlpha)(Flash *flash, const char *parent, const char *name, f32 a);
    void (*clipTex)(Flash *flash, const char *parent, const char *name, s32 slot);
    void (*clipUv)(Flash *flash, const char *parent, const char *name, s32 x0, s32 y0, s32 x1, s32 y1);
    void (*clipText)(Flash *flash, const char *parent, const char *name, int line, TextBox *box);
    void (*clipScale)(Flash *flash, const char *parent, const char *name, f32 sx, f32 sy);
    void (*clipOffset)(Flash *flash, const char *parent, const char *name, int x, int y);
    // The family loop's neighbours.
    void (*music)(int id);
    void (*stopStreams)();
    void (*gsSync)();
    int (*runTop)(int section);
    int (*runShop)(int section);
    int (*runCustom)(int section);
    // The data-center save of the top menu.
    void (*saveInit)(GAddr pack);
    void (*saveTerm)();
    void (*saveStart)();
    int (*saveDone)();
    int (*saveState)();
};
extern EvoCalls gEvo;
// Null puts the real neighbours back.
void Evo_SetCallsForTest(const EvoCalls *calls);
const EvoCalls &Evo_RealCalls();

// Plate clip property: shown.
inline constexpr u32 kEvoShown = 0x2;

int EvoMode_Main();

int EvoTop_Run(int section);
// Builds the screen; 0 when its pack could not be read (the screen then leaves at once).
int EvoTop_Init(EvoTop *t, int section);
void EvoTop_Term(EvoTop *t);
void EvoTop_Draw(EvoTop *t);
void EvoTop_Input(EvoTop *t);
int EvoTop_Leave(EvoTop *t);
void EvoTop_SetPlate(EvoTop *t, int on);
void EvoTop_PlateOk(EvoTop *t);
void EvoTop_SetPlateText(EvoTop *t);
void EvoTop_UpdateFace(EvoTop *t);
void EvoTop_PlayVoice(EvoTop *t, int line);
int EvoTop_Wrap(int value, int min, int max);
void EvoTop_SetCloudClips(EvoTop *t);
void EvoTop_Advance(EvoTop *t);
void EvoTop_ScissorCloud1(u32 arg);
void EvoTop_ScissorCloud2(u32 arg);
void EvoTop_ScissorOff(u32 arg);
