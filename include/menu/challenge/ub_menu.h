// The challenge top menu: board game, missions, survival (locked until the save opens it) and the
// bonus battles, with two guide figures and their voice scripts.
#pragma once
#include "gfx/flash.h"
#include "menu/challenge/ub_screen.h"
#include "port/core/types.h"

enum : s32 { kUbMenuEntries = 4, kUbMenuSurvival = 2, kUbMenuTexSlots = 17 };

struct UbMenu {
    GAddr pack, res;
    GAddr text, subtitles;
    Flash flash[1];
    GAddr bg;
    GAddr tex[kUbMenuTexSlots];
    s32 flags;  // kUbFlag* bits
    s32 cur;    // 0..3
    s32 timer;
    s32 level;  // input runs at level 0 only
    UbVoice voice;
    s32 talker;  // 0 the first guide, 1 the second
    UbGuides guides;
    s32 idle;
    s32 iconFrame;
    s32 result;
};

extern GamePtr<UbMenu> gUbMenu;
// Survival's plate is open (the save's challenge flag 0x1, taken at Init).
extern s32 gUbMenuPlate3Open;

extern const s32 sUbMenuLeaveScript[3];
extern const s32 sUbMenuIdleScript[3];

int UbMenu_Run(int section);
// 1 when the record was made; 0 (one "qor:" line, the family leaves) when the section is damaged.
int UbMenu_Init(int section);
void UbMenu_Term();
void UbMenu_Draw();
void UbMenu_Update();
void UbMenu_UpdateVoice();
void UbMenu_Input(s32 *result);
void UbMenu_CursorUp();
void UbMenu_CursorDown();
void UbMenu_ClipGoto(Flash *clip, s32 level, const char *label);
// Tests: a record over the caller's clip-less state (no archive).
void UbMenu_ResetForTest();
