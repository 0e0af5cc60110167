// What every challenge screen shares: the flag bits, the frame loop, the voice-script runner, the
// guide figures, and the sounds, clips and voice every screen reaches through one neighbour table.
#pragma once
#include "gfx/flash.h"
#include "port/core/types.h"

enum : s32 {
    kUbFlagDecided = 0x1,
    kUbFlagLeaving = 0x2,     // the loop starts the fade-out once `timer` is 0
    kUbFlagFirstInput = 0x4,  // the first input frame is done
    kUbFlagReady = 0x8,       // the fade-in has ended and the main clip allowed input once
};
enum : s32 {
    kUbDecideFrames = 15,
    kUbFadeFrames = 20,
    kUbIdleFrames = 1800,
    kUbVoiceBase = 34661,
    kUbVoiceEnded = 5,
    kUbMenusPaused = 0x100,  // progress flag: screens only draw
};
// Game pad bits the screens read.
enum : u32 {
    kUbLeft = 0x1,
    kUbRight = 0x2,
    kUbDown = 0x4,
    kUbUp = 0x8,
    kUbConfirm = 0x200,
    kUbBack = 0x400,
};
// Menu sounds (bank 1).
enum : s32 { kUbSeCursor = 0, kUbSeConfirm = 1, kUbSeBack = 2, kUbSeRefused = 7 };

struct UbScreenNeighbours {
    void (*clipGoto)(Flash *flash, const char *clip, const char *label);
    void (*gotoLabel)(Flash *flash, const char *label);
    void (*playSe)(int bank, int id);
    void (*voice)(GAddr subtitles, int line);
    int (*voiceStat)();
    void (*voiceStop)();
    void (*fadeOut)();
    u32 (*rand)(u32 n);
};
const UbScreenNeighbours &Ub_Sn();
void Ub_SetScreenNeighboursForTest(const UbScreenNeighbours *n);

// A voice script: request -> line spoken by a talker, then the next request (0 ends the script,
// kUbScriptFadeOut starts the fade-out; a line of -1 speaks nothing).
enum : s32 { kUbScriptEnd = 0, kUbScriptFadeOut = -1 };
struct UbScriptRow {
    s32 request, line, talker, then;
};
struct UbVoice {
    s32 request;  // 0: no script pending
    s32 last;     // last request handled
    s32 skip;
    s32 line;  // current line, -1 none
};
// One step of the runner: plays, waits, skips on confirm (`confirmPressed`), moves on. *talker
// gets the speaking figure; returns 1 when the script asked for the fade-out.
int UbVoice_Step(UbVoice *v, const UbScriptRow *rows, int count, GAddr subtitles, s32 *talker,
                 bool confirmPressed);

// Guide figures: blink and talk counters per figure.
struct UbGuides {
    s32 blink[2];
    s32 talk[2];
};
// Random blink seeds below 32.
void UbGuides_Init(UbGuides *g);
// Draws figure `figure` (clip names from "mc_guide_%02dgo" with `number`): eye blinks, mouth talks
// while `talking`, else shows its closed frame.
void UbGuides_Draw(Flash *flash, UbGuides *g, int figure, int number, bool talking);

// A challenge screen's section of menu archive 3: `*pack` the packed entry, the result its unpacked
// copy (0 when either is missing).
GAddr UbSection_Unpack(int section, GAddr *pack);
// `count` texture slots from two texture files of an unpacked section: slots below `split` from
// entry `fileA`, the rest from entry `fileB`.
void UbSection_Textures(GAddr res, int fileA, int fileB, int split, GAddr *tex, int count);

// The frame loop every challenge screen runs.
struct UbScreenHooks {
    void *ctx;
    void (*update)(void *ctx);
    void (*voice)(void *ctx);
    void (*draw)(void *ctx);
    void (*input)(void *ctx);
    bool (*scriptPending)(void *ctx);
    void (*decided)(void *ctx);  // stores the choice when the fade-out starts
    bool (*mayLeave)(void *ctx);  // null: always (a portrait load may hold the screen)
    Flash *main;
    s32 *flags;
    s32 *timer;
};
// Runs frames until the fade-out has ended. Returns nothing; the screen owns its result word.
void UbScreen_Loop(const UbScreenHooks *h);
// Whether the menus are paused (screens only draw).
bool Ub_MenusPaused();
