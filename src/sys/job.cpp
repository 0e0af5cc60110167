// The job queue: a Queue of capacity 4 whose record lives in the game heap.
#include "sys/job.h"

#include <cstring>

#include "sys/heap.h"
#include "sys/queue.h"
#include "sys/startup.h"

// Process lifetime: made by Job_Init at start-up.
GAddr gJobQueue;

namespace {
constexpr int kJobQueueCapacity = 4;

Queue *JobQueue() { return Port_Ptr<Queue>(gJobQueue); }

int RunStep(GAddr job) {
    Job *j = Port_Ptr<Job>(job);
    return reinterpret_cast<JobStep>(Port_Ptr(j->step))(j);
}
}  // namespace

void Job_Init() {
    gJobQueue = Heap_Alloc(sizeof(Queue), 32, 0, kHeapAny);
    // A heap without room leaves no queue: jobs are then dropped and Job_Run finds none.
    if (!gJobQueue) return;
    memset(JobQueue(), 0, sizeof(Queue));
    Queue_Init(JobQueue(), kJobQueueCapacity);
    Queue_Clear(JobQueue());
}

void Job_Destroy() {
    if (!gJobQueue) return;
    Queue_Destroy(JobQueue());
    Heap_Free(gJobQueue);
    gJobQueue = 0;
}

void Job_Clear() {
    if (gJobQueue) Queue_Clear(JobQueue());
}

int Job_Push(Job *job) {
    if (!gJobQueue) return 0;
    Queue_Push(JobQueue(), Port_Addr(job));
    if (Queue_Count(JobQueue()) != 1) return 0;
    RunStep(Port_Addr(job));
    return 1;
}

int Job_Run() {
    if (!gJobQueue) return 0;
    GAddr job = Queue_Peek(JobQueue());
    if (!job) return 0;
    if (RunStep(job) == 1) Queue_Pop(JobQueue());
    return 1;
}

int Job_GetCount() { return gJobQueue ? Queue_Count(JobQueue()) : 0; }
