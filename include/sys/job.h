// The staged-loading job queue: menus and the battle loader spread work over frames. A job's
// step runs once when it is pushed onto an empty queue and then once a frame from Job_Run
// until it returns 1; later jobs wait their turn. At most 3 jobs are queued.
#pragma once
#include "port/core/types.h"

// The first two words of a caller's larger record.
struct Job {
    s32 unk0;    // free for the job's own use
    GAddr step;  // code address of a JobStep
};
static_assert(sizeof(Job) == 8);
typedef int (*JobStep)(Job *job);

inline GAddr Job_StepAddr(JobStep step) { return Port_Addr(reinterpret_cast<const void *>(step)); }

// Game address of the job queue's Queue record (game heap), or 0.
extern GAddr gJobQueue;

void Job_Destroy();
void Job_Clear();  // drops every queued job without a call
int Job_Push(Job *job);  // 1 when the job started at once
int Job_Run();           // 0 when no job is queued
int Job_GetCount();
