// The wish screen (progress modes 70 and 71): the list of offered wishes over the wish scene,
// Ormith's lines, the yes / no / details confirmation, the item-get window, and the save step.
#pragma once
#include <cstddef>

#include "gfx/flash.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"

enum : u32 {
    kWishItem = 0,
    kWishStage = 1,
    kWishFighter = 2,
    kWishMoney = 3,
};

struct OrmWish {
    s32 id;
    u32 kind;
};

struct OrmNode {
    u32 no;
    OrmWish wish;
    GAddr prev, next;
};
static_assert(sizeof(OrmNode) == 20);

// The wish file: the three variants' lists.
struct OrmWishFile {
    OrmWish list0[4];
    OrmWish list1[7];
    OrmWish list2[4];
};
static_assert(sizeof(OrmWishFile) == 120);

struct OrmWork {
    GAddr pack, res;
    Flash flash;
    s32 unk34;
    GAddr tex[8];
    GAddr msg;
    u8 unk5C[60];
    GAddr font;
    TextBox box[5];
    GAddr items;  // 40-byte item records, first byte the kind
    s32 result;
    s32 line;     // Ormith's line, -1 none
    s32 state;    // 0 choose, 1 confirm, 2 reward shown, 3 finished
    s32 answer;
    s32 sorvel;
    s32 granted;
    s32 wishMax;
    OrmNode list;  // node 0
    GAddr top, out;
    s32 cursor;
    s32 unk398;
    s32 flags;
    s32 timer;
};

enum : s32 {
    kOrmWindowsOpen = 1 << 0,
    kOrmLeaving = 1 << 1,
    kOrmFadeStarted = 1 << 2,
    kOrmWindowsToOpen = 1 << 3,
    kOrmGranted = 1 << 6,
    kOrmIntroStarted = 1 << 8,
    kOrmFirstPlate = 1 << 9,
    kOrmFarewell = 1 << 10,
};

inline constexpr int kOrmVoiceBase = 34231;

// The variant for a roll r (0-99) and bit 0 of the save's slot 8 flags.
int Orm_PickVariant(int r, int slot8);
// The offered wishes of a variant (n: 4, 7 or 4) from the wish file's `size` bytes at `file`.
// A short file or a wish whose kind or id is out of range is refused with one "qor: wish:" line
// and offered as money 0, so the screen still runs and no save bit outside its table is touched.
// Returns the number of wishes taken as they stand.
int OrmWish_Read(const u8 *file, u32 size, int variant, OrmWish *out);

int Orm_Main();
s32 Orm_Run(int section);
void Orm_Init(OrmWork *work, int section);
void Orm_Term(OrmWork *work);
void Orm_Draw(OrmWork *work);
void Orm_Update(OrmWork *work);
s32 Orm_UpdateTalk(OrmWork *work);
s32 Orm_UpdateExit(OrmWork *work);
void Orm_BuildList(OrmWork *work, GAddr file);
void Orm_DrawList(OrmWork *work);
void Orm_MoveCursor(OrmWork *work, int dir);
void Orm_SetupGetWin(OrmWork *work);
void OrmList_Build(OrmNode *head, int n);
void OrmList_Free(OrmNode *head);
OrmNode *OrmList_Find(OrmNode *head, int no);
OrmNode *OrmList_Step(OrmNode *node, int steps);
OrmWish *OrmList_StepWish(OrmNode *node, int steps);
void Orm_Say(OrmWork *work, int line);
int Orm_ClampCursor(s32 *cursor);
void Orm_PlayPlateOk(OrmWork *work);
void Orm_SetPlate(Flash *flash, int row, int on);
void Orm_SetArrowUvs(Flash *flash);
void Orm_Advance(OrmWork *work);
void Orm_ScissorList(u32 arg);
void Orm_ScissorFull(u32 arg);
// Whether a wish is already owned (money never is).
int Orm_WishOwned(const OrmWish *wish);
// Grants a wish into the save.
void Orm_Grant(const OrmWish *wish);

// Confirmation ----------------------------------------------------------------------------------

struct OrmCfm {
    Flash flash;
    GAddr tex[6];
    s32 cursor;  // 0 yes, 1 no, 2 details
    s32 detail;  // 1 while the item help is shown
    s32 kind;
    s32 id;      // the wish's id - 1
    s32 hasDetail;
};

extern GamePtr<OrmCfm> gOrmCfm;

void OrmCfm_Init(GAddr pack);
void OrmCfm_Term();
void OrmCfm_Open(int kind, int id);
void OrmCfm_Close();
s32 OrmCfm_Update(s32 *answer);
void OrmCfm_Draw();
void OrmCfm_MoveCursor(OrmCfm *cfm, int dir);
int OrmCfm_IsOwned(const OrmCfm *cfm);
void OrmCfm_PlayPlateOk(OrmCfm *cfm);

// Save step -------------------------------------------------------------------------------------

struct OrmSave {
    GAddr pack, res;
    s32 flags;  // bit 0 flow done, bit 1 fade-out started, bit 2 flow started
    s32 timer;
    s32 result;
    s32 flowState;
};

extern GamePtr<OrmSave> gOrmSave;

s32 OrmSave_Run(int section);
void OrmSave_Init(int section);
void OrmSave_Term();
void OrmSave_OnFlowDone(s32 arg);
s32 OrmSave_UpdateExit();
void OrmSave_Draw();
void OrmSave_Advance();
void OrmSave_Update();
