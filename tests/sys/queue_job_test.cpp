/*
 * Checks a fixed-size queue of addresses and the job runner that steps queued jobs one at a time.
 * Each case starts from freshly mapped game memory and a reset heap, on which a queue of capacity
 * four is set up; the job cases then start the job system as well. The test jobs share one step
 * function that counts the steps and logs which job ran, so the log shows the order across frames.
 */
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/queue.h"
#include "sys/startup.h"

namespace {
Queue gQueue;

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Queue_Init(&gQueue, 4);
    }
};

TEST_F(QueueTest, CapacityFourHoldsThreeAndReusesAPoppedNode) {
    EXPECT_EQ(Queue_Push(&gQueue, 0x100), 0x100u);
    EXPECT_EQ(Queue_Push(&gQueue, 0x200), 0x200u);
    EXPECT_EQ(Queue_Push(&gQueue, 0x300), 0x300u);
    // Capacity four leaves room for three values, and a push with no free node returns 0.
    EXPECT_EQ(Queue_Push(&gQueue, 0x400), 0u);
    EXPECT_EQ(Queue_Count(&gQueue), 3);
    EXPECT_EQ(Queue_GetTail(&gQueue)->value, 0x300u);

    // Kept before the pop, to show that the next push takes this very node again.
    QueueNode *first = Port_Ptr<QueueNode>(gQueue.head);
    EXPECT_EQ(Queue_Pop(&gQueue), 0x100u);
    EXPECT_EQ(Queue_Push(&gQueue, 0x500), 0x500u);
    EXPECT_EQ(Queue_GetTail(&gQueue), first);
    EXPECT_EQ(Queue_Push(&gQueue, 0x600), 0u);

    std::vector<GAddr> out;
    while (Queue_Peek(&gQueue)) out.push_back(Queue_Pop(&gQueue));
    EXPECT_EQ(out, (std::vector<GAddr>{0x200, 0x300, 0x500}));
    EXPECT_EQ(Queue_Pop(&gQueue), 0u);
    EXPECT_EQ(Queue_GetTail(&gQueue), nullptr);
}

TEST_F(QueueTest, PushOfZeroKeepsTheNodesOldValue) {
    Queue_Push(&gQueue, 0x1234);
    Queue_Pop(&gQueue);
    // Zero is never written into the node, so the push returns what the node held from its earlier
    // use.
    EXPECT_EQ(Queue_Push(&gQueue, 0), 0x1234u);
    EXPECT_EQ(Queue_Push(&gQueue, 0), 0u);  // a pool node never used holds 0
    EXPECT_EQ(Queue_Pop(&gQueue), 0x1234u);
}

TEST_F(QueueTest, ClearFreesEveryNodeAndDestroyGivesThePoolBack) {
    Queue_Push(&gQueue, 1);
    Queue_Push(&gQueue, 2);
    Queue_Clear(&gQueue);
    EXPECT_EQ(Queue_Count(&gQueue), 0);
    // Three successful pushes show that the clear released each node, not just the count.
    for (int i = 0; i < 3; i++) EXPECT_NE(Queue_Push(&gQueue, 7), 0u);
    u32 used = Heap_GetUsedSize();
    Queue_Destroy(&gQueue);
    EXPECT_EQ(gQueue.nodes, 0u);
    EXPECT_EQ(Heap_GetUsedSize(), used - 32);
    Queue_Clear(&gQueue);
    EXPECT_EQ(Queue_Push(&gQueue, 7), 0u);  // no pool: no nodes
}

// Each test job counts its steps and finishes on the step given in unk0.
struct TestJob {
    Job job;
    int steps;
};
TestJob gJobs[5];
std::vector<int> gStepLog;

int CountingStep(Job *job) {
    // The cast back works because job is the first member of TestJob; it must stay first.
    TestJob *t = reinterpret_cast<TestJob *>(job);
    t->steps++;
    gStepLog.push_back(static_cast<int>(t - gJobs));
    return t->steps >= job->unk0 ? 1 : 0;
}

class JobTest : public QueueTest {
protected:
    void SetUp() override {
        // This has to come first: it maps the game memory and resets the heap that Job_Init then
        // starts from.
        QueueTest::SetUp();
        Job_Init();
        gStepLog.clear();
        for (TestJob &t : gJobs) t = TestJob{{1, Job_StepAddr(CountingStep)}, 0};
    }
};

TEST_F(JobTest, AJobFinishedAtOnceStillRunsOnTheNextFrame) {
    EXPECT_EQ(Job_Push(&gJobs[0].job), 1);
    // A push onto an empty queue steps the job at once, but its result does not remove the job.
    // The next run steps it a second time and only then takes it out.
    EXPECT_EQ(gJobs[0].steps, 1);
    EXPECT_EQ(Job_GetCount(), 1);
    EXPECT_EQ(Job_Run(), 1);
    EXPECT_EQ(gJobs[0].steps, 2);
    EXPECT_EQ(Job_GetCount(), 0);
    EXPECT_EQ(Job_Run(), 0);
}

TEST_F(JobTest, LaterJobsWaitUntilTheFirstFinishes) {
    gJobs[0].job.unk0 = 3;
    gJobs[1].job.unk0 = 2;
    EXPECT_EQ(Job_Push(&gJobs[0].job), 1);
    EXPECT_EQ(Job_Push(&gJobs[1].job), 0);
    EXPECT_EQ(gJobs[1].steps, 0);
    // The second job was queued behind the first, so it does not step at its push.
    for (int frame = 0; frame < 4; frame++) EXPECT_EQ(Job_Run(), 1);
    EXPECT_EQ(gStepLog, (std::vector<int>{0, 0, 0, 1, 1}));
    EXPECT_EQ(Job_Run(), 0);
}

TEST_F(JobTest, AFullQueueDropsTheJobAndClearDropsEveryJob) {
    for (int i = 0; i < 3; i++) gJobs[i].job.unk0 = 100;
    // Only three jobs fit, so the fourth is dropped and its step count stays 0.
    for (int i = 0; i < 4; i++) Job_Push(&gJobs[i].job);
    EXPECT_EQ(Job_GetCount(), 3);
    Job_Clear();
    EXPECT_EQ(Job_GetCount(), 0);
    EXPECT_EQ(Job_Run(), 0);
    EXPECT_EQ(gJobs[3].steps, 0);
    Job_Destroy();
    EXPECT_EQ(gJobQueue, 0u);
    EXPECT_EQ(Job_Push(&gJobs[4].job), 0);
    EXPECT_EQ(Job_Run(), 0);
}
}  // namespace
