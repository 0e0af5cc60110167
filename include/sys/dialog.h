// The system dialog: the game's one message box, a window drawn by a clip from a dialog file,
// with a title and body or one message, and optionally two choice plates one controller moves
// between. Only one exists at a time (gDialog).
#pragma once
#include <cstddef>

#include "gfx/flash.h"
#include "port/core/types.h"

// The clip's texture table: one texture-entry address per image of the window's clip.
struct DialogFlashRes {
    GAddr tex0, tex1, clut1;
    u32 spare0[3];
    GAddr tex2, tex3, clut2, clut3;
    u32 spare1;
};
static_assert(sizeof(DialogFlashRes) == 44);

// Dialog flag bits.
enum : s32 {
    kDialogConfirmed = 0x1,
    kDialogClosed = 0x2,
    kDialogOpen = 0x4,
    kDialogClosing = 0x8,
    kDialogLit = 0x10,
};

struct Dialog {
    GAddr titleTbl;  // the dialog file's text table
    GAddr msgTbl;    // the caller's message table, or 0
    Flash flash;
    DialogFlashRes res;
    GAddr tex0;  // the window's main texture
    s32 flags;
    s32 cursor;
    s32 msgIdx;
    s32 defCursor;
    s32 size;    // 0 small, 1 large
    s32 layout;  // 0 one message from msgTbl; 1 title and body from titleTbl
    s32 titleIdx;
    s32 unk80;
    s32 choices;
    s32 port;
};
static_assert(sizeof(Dialog) == 140);
static_assert(offsetof(Dialog, flash) == 8 && offsetof(Dialog, tex0) == 96 && offsetof(Dialog, port) == 136);

extern GamePtr<Dialog> gDialog;

// Dialog_Input results.
enum : int {
    kDialogNone = 0,
    kDialogFirst = 1,
    kDialogSecond = -2,
    kDialogCancel = -1,
};

void Dialog_Init(GAddr file, GAddr msgTbl, int size);
void Dialog_Term();
void Dialog_SetLayout(int layout);
void Dialog_SetMsgTable(GAddr table);
void Dialog_SetMsg(int index);
void Dialog_SetTitle(int index);
void Dialog_SetChoices(int on);
void Dialog_SetPort(int port);
void Dialog_SetCursor(int choice);
void Dialog_SetChoiceLabels(const u16 *first, const u16 *second);
void Dialog_Start(int cmd);  // 0 open, 1 close, 2 open at once
int Dialog_Input(int allowCancel);
void Dialog_Draw(int visible);
int Dialog_IsOpen();
int Dialog_IsClosed();
GAddr Dialog_GetTitleTable();
void Dialog_PlayCursorPlate(int clipIndex, const char *label);
void Dialog_DrawText();
void Dialog_DrawTitle();
void Dialog_DrawBody();

void Dialog_ResetForTest();
