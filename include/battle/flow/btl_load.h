// The battle's load steps: a pool of loading jobs run by the job queue. One job loads the battle at
// start; others reload a fighter after a change, load a partner object, change the stage behind a
// transition burst, or put the starting stage back at a restart. The lifecycle entry points
// (BtlLoad_PushInitialJob, _Reload, _FreeAll, _PollCharaRequest, _PollObjectRequest,
// _RequestStageChange) are declared in battle/flow/battle.h.
#pragma once
#include "battle/flow/battle_work_flags.h"
#include "port/core/types.h"
#include "sys/job.h"
#include "sys/list.h"

// One loading job. Its first two words are the job queue's `Job`.
struct BtlJob {
    GAddr node;  // free-list link
    GAddr step;  // the step function the job queue calls
    s32 state;
    s32 kind;  // initial: script number; stage jobs: the stage; 0 restart, 1 character change, 2 object
    s32 side;
    s32 chara;       // object jobs: the object number
    s32 animChara;   // object jobs: the costume
    s32 animChara2;  // object jobs: the damaged flag
    s32 voiceChara;
    s32 costume;  // object jobs: the object kind
    s32 variant;
    s32 modelOnly;
    s32 initial;
    s32 waited;  // frames spent waiting for the current load
};
static_assert(offsetof(BtlJob, step) == offsetof(Job, step));

// A restart of ten actors takes one stage job and one job per changed form.
constexpr int kBtlJobCount = 11;

struct BtlJobPool {
    BtlJob jobs[kBtlJobCount];
    SList free;
};

// The battle's words of the common resource record (from its byte 32).
struct BattleRes {
    GAddr spare;
    GAddr stage;  // byte 36 of the record: the stage file
    GAddr battleText;
    GAddr bank;  // receives a sound bank file for reloading
    GAddr script;
    GAddr transition;
    GAddr sndCommon, sndStage, sndChara[2];
    s32 stageSize, bankSize;
    u8 rest[32];
};
static_assert(sizeof(BattleRes) == 80);

constexpr int kBtlPortraitBytes = 4096;
constexpr int kBtlBankBytes = 0x90800;
// A load still waiting after this many frames (60 seconds) has failed.
constexpr int kBtlLoadWaitFrames = 1800;

BtlJobPool *BtlJob_GetPool();
void BtlJob_InitPool();
BtlJob *BtlJob_Alloc();   // zeroed, or null when every job is taken
int BtlJob_Free(BtlJob *job);  // 1, or 0 for no job, a job not of the pool or one already free
int BtlJob_GetFreeCount();

// The battle's part of the common resource record; null while there is no record.
BattleRes *BtlLoad_Res();
int BtlLoad_RequestStageReload(int stage);
void BtlLoad_BeginStageSwap();
void BtlLoad_EndStageSwap();
// 1 once a load has failed in this battle: the battle then ends (result "quit").
int BtlLoad_HasFailed();
// Turns a portrait's stored offsets into addresses when its entry table and blocks lie inside its
// `size` bytes; 0 (nothing changed) when they do not.
int BtlLoad_RelocatePortrait(GAddr *field, GAddr file, u32 size);

// The five steps as the job queue calls them: with the job's first words (a BtlJob of the pool).
int BtlLoad_StepInitial(Job *job);
int BtlLoad_StepChara(Job *job);
int BtlLoad_StepObject(Job *job);
int BtlLoad_StepStageChange(Job *job);
int BtlLoad_StepStageReload(Job *job);

// File numbers the steps ask for.
int BtlLoad_StageFile(int stage, int split);
int BtlLoad_StageBankFile(int stage);
int BtlLoad_PortraitFile(int chara, int actor);
int BtlLoad_BurstFile(int kind);

// Everything the steps ask of other modules, so tests can run them over a fake file layer.
struct BtlLoadNeighbours {
    GAddr (*fileRequest)(int id, GAddr buf, int size);
    int (*fileUpdate)();
    void (*fileCancel)();
    int (*pendingFile)();  // the file the queue waits for, or -1
    int (*fileSize)(int id);
    void (*loadBank)(int mask, GAddr file, int wait);
    void (*reloadBank)(int mask, GAddr file, int wait);
    int (*uploadDone)();
    void (*unloadBank)(int mask);
    void (*sndReset)();
    int (*gscLoad)(GAddr file);
    void (*gscRunAction)(int handle, int action);
    void (*gscUnload)(int handle);
    void (*scanEvents)(int handle);
    void (*finishSetup)(int wide);
    int (*requestCharaModel)(int actor, int chara, int costume, int variant);
    void (*resReload)(int slot, int model, int anim0, int anim1);
    void (*resCommit)();
    int (*resCommitPending)();
    int (*resRequest)(int fixed, int model, int anim0, int anim1);
    void (*resFree)(int slot);
    void (*objRebind)(int objId, int slot);
    int (*objCreate)(int kind, int slot, int active);
    void (*objPlayStart)(int objId);
    int (*isPendingChara)(int actor);
    int (*isPendingObject)(int actor);
    void (*changeArgs)(s32 *a, s32 *b, s32 *c, s32 *d, s32 *e, s32 *f, s32 *g);
    void (*notifyTaken)();
    void (*notifyLoaded)();
    int (*changeReady)();
    void (*changeDone)(int actor);
    void (*onModelLoaded)(int actor);
    void (*aiResetSide)(int actor);
    void (*sceneCreateChar)(int actor);
    void (*sceneFreeChar)(int actor);
    int (*isSwitching)(int actor);
    int (*activeMember)(int actor);
    void (*actorVoiceFile)(int actor, int file);
    void (*attachPartner)(int actor, int slot, int objId);
    int (*currentAction)(int actor);
    int (*tagBattle)();
    void (*beginStageSwap)();
    void (*endStageSwap)();
    void (*burstStart)();
    int (*burstBusy)();
    void (*burstEnd)();
    void (*fadeStart)(int slot, int dir, u32 secondsBits);
    int (*fadeDone)(int slot);
    int (*jobPush)(Job *job);
    void (*jobClear)();
    int (*jobCount)();
    void (*runBlocking)();
    int (*stageBufSize)();
    GAddr (*bigAlloc)(int size);
    int (*modelFile)(int chara, int costume, int damaged);
    int (*burstKind)();  // signed burst-kind byte of the bound stage data, 0 without one
    int (*battleTextFile)();
};
const BtlLoadNeighbours &BtlLoad_RealNeighbours();
void BtlLoad_SetNeighboursForTest(const BtlLoadNeighbours *n);  // null: the real ones
// Clears the pool, the backlog and the failure mark.
void BtlLoad_ResetForTest();
