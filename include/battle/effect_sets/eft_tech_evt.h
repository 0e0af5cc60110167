// Technique event timelines: while a fighter performs a technique that fires a shot, a timeline
// task turns its animation event marks (or, for a skill without marks, fixed animation frames)
// into the fighter's technique event word of each frame, counts the shot's lead time (then the
// fighter's shot pose is released) and its life (then the end event is raised), and takes stop,
// restart and expire requests. The manager is a task of the shot layer.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect_sets/eft_shot.h"

// Technique event bits.
enum : s32 {
    kTechEvtStart = 0x002,
    kTechEvtFire = 0x004,
    kTechEvtEnd = 0x008,
    kTechEvt4 = 0x010,
    kTechEvt5 = 0x020,
    kTechEvt6 = 0x040,
    kTechEvt7 = 0x080,
    kTechEvt8 = 0x100,
    kTechEvt9 = 0x200,
    kTechEvtInterrupted = 0x400,  // also freezes the shot's node positions
};
// Request bits.
enum : s32 {
    kTechReqStop = 0x2,
    kTechReqRestart = 0x4,
    kTechReqExpire = 0x8,
};
// Timeline task flags.
enum : s32 {
    kTechTaskStarted = 0x02,
    kTechTaskFired = 0x04,
    kTechTaskRushHit = 0x08,
    kTechTaskCounted = 0x10,
    kTechTaskSkillFired = 0x20,
};

// The shot slot record a timeline reads: the start request's object id first, the parameter record
// at the owner record's place.
struct EftTechEvtArg {
    GAddr src;  // EftOwner (the shot slot)
    s32 fireTimer, endTimer, endTime;
};
struct EftTechEvtEntry {
    s32 events, requests;
    s32 pad[2];
};
struct EftTechEvt {
    GAddr list;     // BtlTaskList of the timelines
    GAddr entries;  // EftTechEvtEntry per scene character
    s32 count;
    s32 slot;  // battle-pool slot of the records
};
struct EftTechEvtTask {
    EftTechEvtArg arg;
    s32 flags, frame, useFrames;
    s32 pad;
};

extern const BtlTaskCls gEftTechEvtClass;
extern const BtlTaskCls gEftTechEvtTaskClass;

void EftTechEvt_Init(BtlTask *task, u32 arg);
void EftTechEvt_Term(BtlTask *task);
void EftTechEvt_Update(BtlTask *task);
void EftTechEvtTask_Init(BtlTask *task, u32 arg);
void EftTechEvtTask_Term(BtlTask *task);
void EftTechEvtTask_Update(BtlTask *task);
void EftTechEvtTask_Reset(BtlTask *task, u32 mask);
void EftTechEvtTask_Draw(BtlTask *task);

EftTechEvt *EftTechEvt_GetMgr();
// This frame's event word of the object, 0 without a manager or outside its characters.
s32 EftTechEvt_GetEvents(int objId);
// A timeline for the slot record `src` (lead and life in frames); null without a manager or with
// every timeline running.
BtlTask *EftTechEvt_Start(GAddr src, s32 flagTime, s32 endTime);
void EftTechEvt_RequestRestart(int objId);
void EftTechEvt_RequestExpire(int objId);
int EftTechEvt_IsRushTech(GAddr src);
int EftTechEvt_IsInterrupted(int objId);
int EftTechEvt_IsInSkill(int objId);
int EftTechEvt_IsInTechnique(int objId);
