// The single-fighter pick of the challenge modes: fighter from the grid, its form, a saved item set
// and the costume colour, written to member 0 of the progress team.
#pragma once
#include "gfx/flash.h"
#include "menu/challenge/ub_pick.h"
#include "menu/challenge/ub_pick_steps.h"
#include "menu/challenge/ub_screen.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"

enum : s32 {
    kSoloTexA = 20,
    kSoloTexC = 11,
    kSoloTexB = 25,
    kSoloPortraitFile = 1820,  // + fighter id
    kSoloPortraitFileBytes = 92160,
    kSoloPortraitResBytes = 133120,
    // The grid is padded to whole rows: 165 cells take 168.
    kSoloGridRoom = 168,
};
static_assert(s32{kSoloGridRoom} % s32{kChrGridCols} == 0 && s32{kSoloGridRoom} >= s32{kUbGridCells});
// Screen flags beyond the pattern's.
enum : s32 { kSoloDecided = 0x10, kSoloBoardPick = 0x40, kSoloGreeted = 0x80 };

struct SoloSel {
    GAddr pack, res;
    GAddr imageFile, imageRes;
    GAddr chips;  // the fighter chip pack
    GAddr nameText, formText, msgText, subtitles;
    Flash flash[3];  // 0 guides and portrait, 1 grid, 2 custom and colour plates
    GAddr bg;
    GAddr texA[kSoloTexA], texC[kSoloTexC], texB[kSoloTexB];
    s32 flags;
    s32 voiceLine;
    s32 timer;
    s32 result;
    UbPickState state;
    UbPortrait portrait;
    s32 gridCount;
    ChrGridCell grid[kSoloGridRoom];
    s32 rows;
    f32 imageAlpha;
    s32 endStep;
    s32 talker;
    UbGuides guides;
    TextBox box[2];  // name, form
};

extern GamePtr<SoloSel> gSoloSel;

int SoloSel_Run(int section);
// 1 with the record made; 0 (one "qor:" line, the family leaves) when the section is damaged.
int SoloSel_Init(int section);
void SoloSel_Term();
void SoloSel_Update();
void SoloSel_Draw();
void SoloSel_Input(s32 *result);
void SoloSel_UpdateEnd();
void SoloSel_UpdateImage();
void SoloSel_ChangeImage();
// The row chips from the grid row of the cursor (the old ones kept for the reel), or from the
// forms of the cursor's cell.
void SoloSel_SwapRowTex();
void SoloSel_SetRowTex();
void SoloSel_ClipGoto(Flash *clip, s32 kind, const char *label);

// Tests: a record over a grid without an archive (clips empty, portraits not read).
void SoloSel_UseForTest(const ChrGridCell *grid, s32 count, s32 mode);
void SoloSel_ResetForTest();
// The portrait loader's file steps (tests hold a load open).
void SoloSel_SetPortraitNeighboursForTest(const UbPortraitNeighbours *n);
