// The character model viewer: one fighter's model, animated on the viewer stage and seen through
// the orbit camera. Two model slots let the next model load while the current one stays shown;
// loading runs as a job across frames.
#pragma once
#include <cstddef>

#include "battle/object/btl_obj.h"
#include "battle/object/btl_res.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "sys/job.h"
#include "sys/list.h"

struct ChrViewJob {
    s32 unk0;
    GAddr step;  // JobStep
    s32 state;   // 0 wait delay, 1 request, 2 create, 3 settle
    s32 count;
    s32 chara, costume, damaged;
    GAddr slot;  // ChrViewSlot being filled, 0 none
    GAddr obj;   // the created object's record
};
static_assert(sizeof(ChrViewJob) == 36);

struct ChrViewSlot {
    SListNode node;
    s32 obj;               // battle object id
    BtlResFile file[3];    // only file 0 (the model) is used
};
static_assert(sizeof(ChrViewSlot) == 56 && offsetof(ChrViewSlot, file) == 8);

struct ChrView {
    ChrViewJob job;
    s32 loading;
    s32 anim;     // model motion the viewer plays, 7
    s32 delay;    // steps to wait before a load starts
    s32 stageOn;
    s32 visible;
    s32 zoom;
    GAddr cur;    // slot on screen, 0 none
    ChrViewSlot slot[2];
    SList free;
};

// What the viewer reads of a 60-byte fighter row.
struct ChrViewInfo {
    u8 unk0[48];
    f32 targetY;
    f32 dist;
    u8 unk38[4];
};
static_assert(sizeof(ChrViewInfo) == 60 && offsetof(ChrViewInfo, targetY) == 48);

inline constexpr int kChrViewModelBytes = 0x100000;
inline constexpr int kChrViewStageFile = 1561;
inline constexpr int kChrViewMotionBase = 3900;

extern GamePtr<ChrView> gChrView;

void ChrView_Init();
void ChrView_Term();
s32 ChrView_Show(int chara, int costume, int damaged);
s32 ChrView_Hide();
s32 ChrView_CancelLoad();
void ChrView_Update();
s32 ChrView_IsVisible();
s32 ChrView_IsLoading();
void ChrView_SetLoading(s32 loading);
ChrView *ChrView_Get();
ChrViewSlot *ChrView_GetCur();
void ChrView_SetCur(ChrViewSlot *slot);
ChrViewSlot *ChrView_AllocSlot();
s32 ChrView_FreeSlot(ChrViewSlot *slot);
int ChrView_GetModelFile(int chara, int costume, int damaged);
const ChrViewInfo *ChrView_GetCharaInfo(int chara);  // null from 250 or without a row
void ChrView_SetupCamera(int chara);
int ChrView_StepLoad(Job *job);
int ChrView_StepLoadStage(Job *job);
GAddr ChrView_Motion(int slot);  // the viewer motion file held for a slot, 0 none

// Everything the viewer asks of the battle machinery, so tests can watch and drive it.
struct ChrViewNeighbours {
    void (*objInit)();                          // object system up for the viewer
    void (*objTerm)();
    void (*loadBlocking)();                     // run queued jobs to the end
    void (*sceneInit)();                        // stage, effects, ordering table, scene, fade in
    void (*sceneTerm)();                        // their tear-down
    void (*loadModel)(BtlResFile *file, int id);  // request a model into a slot's file
    int (*fileIdle)();                          // one step of the file queue; 1 when idle
    void (*cancelFiles)();
    GAddr (*requestStage)(int id);
    int (*objCreate)(GAddr block);
    BtlObj *(*objGet)(int id);
    int (*objDestroy)(int id);
    GAddr (*loadMotion)(int id);
    void (*playModel)(int id, GAddr motion, int anim);  // motion as model motion 7, played looping
    void (*partVisible)(int id, int part, int on);
    void (*ambience)(int on);
    void (*frame)(int stageOn, int visible);     // objects, stage and drawing of one frame
};
void ChrView_SetNeighboursForTest(const ChrViewNeighbours *n);  // null: the real ones
