// The battle-script interpreter: loads compiled script files, runs each started action as a
// task, steps every task once a battle frame and hands each command to a handler from the
// caller's command table. Cooperative and game-thread only: a command that is not finished makes
// its task wait until the next step.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "sys/list.h"

// Chunk header of a script file (little-endian).
struct GscChunk {
    u32 tag;       // "GSAC" for an action
    u32 headSize;  // payload at chunk + headSize
    u32 dataSize;
    s32 arg;       // action number
};
static_assert(sizeof(GscChunk) == 16);
inline constexpr u32 kGscTagAction = 0x43415347;  // "GSAC" as read little-endian

// Handler phases.
enum : int {
    kGscBegin = 0,
    kGscEnd = 1,
    kGscUpdate = 2,
    kGscNotify = 3,
    kGscAbortBegin = 4,
};
// Non-zero when the command has finished.
typedef int (*GscHandler)(int phase, void *work);

// One row of a command table; the table ends at the first row whose handler is 0.
struct GscCommand {
    s32 id;
    GAddr handler;  // a GscHandler's code address
};
static_assert(sizeof(GscCommand) == 8);
inline GAddr Gsc_HandlerAddr(GscHandler h) { return Port_Addr(reinterpret_cast<const void *>(h)); }

struct GscFile {
    ListNode link;
    s32 unk8;
    s32 handle;      // serial x 65,536
    s32 taskSerial;  // tasks started from the file
    GAddr file, head, code, data;
};
static_assert(sizeof(GscFile) == 36);

enum : s32 {
    kGscBegun = 1,        // for a wait-for-action command: the child was started
    kGscAbortBegun = 2,
};

struct GscTask {
    ListNode link;
    s32 unk8;
    s32 id;  // the file's handle + serial
    s32 action;
    GAddr data;     // the file's value pool chunk
    GAddr pc;       // current command word
    GAddr operand;  // operand cursor
    s32 flags;      // kGscBegun, kGscAbortBegun
    s32 time;       // + 10 for each step the command waited
    s32 child;      // id of the action a wait-for-action command started
    s32 abort;
    u8 work[32];    // the handlers' work area
};
static_assert(sizeof(GscTask) == 80);

void Gsc_Init(const GscCommand *table, int fileMax, int taskMax);
void Gsc_InitDefault(const GscCommand *table);  // 10 files, 50 tasks
void Gsc_Exit();
void Gsc_SetCommands(const GscCommand *table);
void Gsc_Nop();

// A file's handle, or -1 (no free record, or a damaged file: one log line). The caller keeps the
// buffer alive until it is unloaded. Gsc_LoadFile takes the size from the file's game-heap block.
s32 Gsc_LoadFileSized(GAddr file, u32 size);
s32 Gsc_LoadFile(GAddr file);
void Gsc_UnloadFile(s32 handle);
void Gsc_FreeFile(GscFile *file);
GscFile *Gsc_FindFile(s32 handle);
int Gsc_IsFileLoaded(s32 handle);
int Gsc_GetFileCount();
int Gsc_GetTaskCount();
GscFile *Gsc_GetFreeFile();
GscTask *Gsc_GetFreeTask();
s32 Gsc_MakeFileHandle(s32 serial);
s32 Gsc_MakeTaskId(s32 handle, s32 serial);
s32 Gsc_GetFileHandle(s32 taskId);
void Gsc_LinkFile(GscFile *file);
void Gsc_LinkTask(GscTask *task);
GAddr Gsc_FindAction(GAddr code, s32 action);  // first command word or 0
int Gsc_HasAction(s32 handle, s32 action);

s32 Gsc_StartAction(s32 handle, s32 action);  // 0 is also a valid id; -1 when nothing started
s32 Gsc_StartMain(s32 handle);
void Gsc_RunAction(s32 handle, s32 action);
void Gsc_Update();
void Gsc_StepTask(GscTask *task);
void Gsc_StepTaskById(s32 id);
GscTask *Gsc_FindTask(s32 id);
int Gsc_IsTaskAlive(s32 id);
s32 Gsc_GetTaskTime(s32 id);
void Gsc_KillTask(s32 id);
void Gsc_FreeTask(GscTask *task);
GscTask *Gsc_AbortTask(s32 id);
s32 Gsc_CallAction(s32 action);
void Gsc_NotifyAll();
GscHandler Gsc_FindHandler(s32 id);
GAddr Gsc_NextCommand(GAddr command);
// The running tasks in list order: the first with null, else the one after `task` (null at the end).
GscTask *Gsc_NextTask(GscTask *task);
GscTask *Gsc_GetCurrentTask();
s32 Gsc_GetCurrentTime();
int Gsc_IsCurrentBegun();
void Gsc_DumpFile(s32 handle);
void Gsc_DumpFileNode(GscFile *file);
void Gsc_DumpCurrent();
void Gsc_DumpCommand(GAddr command);
void Gsc_DumpCommandsById(s32 id);

// Operands of the current task's command.
s32 Gsc_GetInt();
f32 Gsc_GetFloat();
GAddr Gsc_GetString();
s32 Gsc_GetIntOr(s32 def);
f32 Gsc_GetFloatOr(f32 def);
GAddr Gsc_GetStringOr(GAddr def);
int Gsc_SkipOperand();
int Gsc_HasOperand();
void Gsc_ResetOperands();
int Gsc_FindOption(int letter);
int Gsc_FindOptionN(int letter, int n);
int Gsc_SeekOption(int n);
int Gsc_CountOptions();
int Gsc_CountOption(int letter);
GAddr GscTask_NextOperand(GscTask *task);
GAddr GscTask_PeekOperand(GscTask *task);

void Gsc_ResetForTest();
