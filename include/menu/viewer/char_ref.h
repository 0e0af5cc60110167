// The character reference (progress mode 60): a gallery of the unlocked fighters with a guide who
// talks, a details page (profile, voice, the guide's comments) and the 3D model viewer.
#pragma once
#include <cstddef>

#include "gfx/flash.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct CharRefEntry {
    GAddr prev, next;
    s32 chara;
    s32 commentLine;
    s32 commentNum;
};
static_assert(sizeof(CharRefEntry) == 20);

inline constexpr int kCharRefPositions = 161;

struct CharRef {
    GAddr pack;       // archive 9 entry (packed)
    GAddr imageFile;  // packed fighter picture, 92,160 bytes
    GAddr imageRes;   // unpacked picture, 133,120 bytes
    GAddr res;        // the unpacked pack
    GAddr msgText;
    GAddr subtitles;
    GAddr text[4];
    GAddr nameText[9];
    GAddr formText[9];
    Flash flash;
    GAddr bg;
    GAddr tex[44];
    u8 unk150[60];
    GAddr head;
    CharRefEntry entry[kCharRefPositions];
    GAddr charaTbl, commentTbl, commentNumTbl, poseTbl;  // s32 tables of the pack
    TextBox box[14];
    s32 cursor, count, total, costume;
    s32 loadState;  // 1-6 picture loader, 4 idle
    s32 blink, talk;
    s32 voiceLine;
    s32 menuCursor;  // 0-3, 5 on the costume plate
    s32 row;
    s32 idle;
    s32 comment;
    s32 scroll;
    s32 textHeight;
    s32 pageDir;
    s32 commentBase;
    s32 pose;
    s32 scrollDir;
    s32 lastLine;
    s32 state, prevState;
    s32 flags;  // bit 0 picture change requested, bit 1 picture ready
    f32 imageAlpha;
};

enum : s32 {
    kCharRefIntro = 0,
    kCharRefList = 1,
    kCharRefDetails = 2,
    kCharRefProfile = 3,
    kCharRefVoice = 4,
    kCharRefComment = 5,
    kCharRefCostume = 6,
    kCharRefView = 7,
    kCharRefViewWait = 8,
    kCharRefLeave = 9,
};

inline constexpr int kCharRefVoiceBase = 33463;
inline constexpr int kCharRefPictureFile = 1820;
inline constexpr int kCharRefPictureBytes = 92160;
inline constexpr int kCharRefPictureResBytes = 133120;

// Game heap record, from CharRef_Init to CharRef_Term.
extern GamePtr<CharRef> gCharRef;

int CharRef_Run(int section);
void CharRef_Init(int section);
void CharRef_Term();
void CharRef_StateIntro();
void CharRef_StateList();
void CharRef_StateDetails();
void CharRef_StateProfile();
void CharRef_StateVoice();
void CharRef_StateComment();
void CharRef_StateCostume();
void CharRef_StateView();
void CharRef_StateViewWait();
void CharRef_BuildList();
void CharRef_UpdateImage();
void CharRef_Draw();
void CharRef_MeasureText();
void CharRef_ChangeImage();
void CharRef_ClipGoto(int unused, int kind, const char *label);
void CharRef_ScissorOn(u32 arg);
void CharRef_ScissorOff(u32 arg);
// The list entry index shown in list row i (0-4) of the current frame, -1 for an empty list.
int CharRef_RowEntry(int i);
// Entry `index` of the list (walked from `head`), or null.
CharRefEntry *CharRef_EntryAt(int index);
// Runs the handler of the current state once (nothing in state 9).
void CharRef_RunState();
