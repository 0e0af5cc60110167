// The face of a battle object: eyes, mouth sub-states (0 neutral, 1 closed, 2 and 14 lip-sync,
// 3, 4 and 13 talking, 5..8 shapes, 9..12 expressions), talk and jaw keys and lip-sync.
#pragma once
#include "battle/object/btl_obj.h"

struct BtlTalkKey {
    s16 frame;
    s16 shape;
};
struct BobjJawKey {
    f32 x, y, z;
    u32 frame;
};
struct BtlLipKey {
    u16 frame;  // 1/60 s
    u16 code;   // 0 mouth closed
};

// Start-up tables: the 5- and 7-key talk tables and two sets of four jaw tables.
extern BtlTalkKey gBtlTalkKeys5[5];
extern BtlTalkKey gBtlTalkKeys7[7];
extern BobjJawKey gBtlJawKeys[2][4][7];

struct alignas(16) BObjFace {
    SListNode link;
    s32 flags;  // bit 0 eyes, bit 1 mouth
    s32 blinkWait;
    s32 blinkFrames;
    s32 eye;
    u32 eyeForced;
    s32 mode;
    s32 shape;
    GAddr jawTable;
    GAddr talkTable;
    GAddr lip;
    f32 step;
    f32 talkEnd;
    f32 talkTime;
    s32 talkCount;
    s32 lipArg;
    u16 lipIndex;
    u16 lipCount;
    f32 lipTime;
    f32 lipEnd;
    Vec4 jaw;
    s32 talkLoops;
};
static_assert(sizeof(BObjFace) <= sizeof(BtlFaceRec));

BObjFace *BtlObj_Face(BtlObj *obj);
int BtlObjMdl_HasJaw(BtlObj *obj);
int BtlObjMdl_HasMouth(BtlObj *obj);
int BtlObjMdl_HasMouthSet(BtlObj *obj, int n);
int BtlObjMdl_HasLipTrack(BtlObj *obj, int index);
void BtlObjFace_Reset(BObjFace *f, int keepMode);
// Clears the mouth and gives the mouth texture sets the face palette's alphas.
void BObjFace_InitMouth(BtlObj *obj, BObjFace *f);
void BtlObjFace_PickJawKeys(BtlObj *obj, BObjFace *f);
void BtlObjFace_StepBlink(BtlObj *obj, BObjFace *f);
void BObjFace_StepLipData(BtlObj *obj, BObjFace *f);
void BtlObjFace_Step(BtlObj *obj, BObjFace *f);
int BtlObjFace_CanStart(BObjFace *f, int mode);
int BtlObj_GetMouthMode(BtlObj *obj);
void BtlObj_SetEyeFrame(BtlObj *obj, int frame);
int BtlObj_GetJawRot(BtlObj *obj, Quat *out);
