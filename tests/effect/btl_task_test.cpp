/*
 * Runs small scripted scenarios on task lists and compares the order of the callbacks with an
 * expected trace. The callbacks write to a shared trace and then call a hook chosen by the task's
 * letter, so that a scenario can add, kill or mark tasks in the middle of a walk. The fixture
 * clears trace and hooks and rebuilds the task classes before each of its tests. The later tests
 * reuse it to check links, slot reuse, child lists and refusals directly on the records, and a
 * last test checks that memory goes back to the pool slot it came from.
 */
#include "battle/effect/btl_task.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_fighters.h"

namespace {
// Every operation appends "<op><task name>" to the trace; a task's name is the letter in `aux`.
std::vector<std::string> gTrace;
// Hooks are keyed by task letter and are optional. They run after the trace entry is written, so
// whatever a hook causes appears later in the trace than the callback itself.
std::map<char, std::function<void(BtlTask *)>> gOnUpdate, gOnPost, gOnReset;

char Name(const BtlTask *t) { return static_cast<char>(t->aux); }
void Log(const char *op, const BtlTask *t) { gTrace.push_back(std::string(op) + Name(t)); }

void OpUpdate(BtlTask *t) {
    Log("U", t);
    if (auto it = gOnUpdate.find(Name(t)); it != gOnUpdate.end()) it->second(t);
}
// Stores the letter that Name reads back. It writes no trace entry, so adding a task is invisible
// in the expected traces.
void OpInit(BtlTask *t, u32 arg) { t->aux = static_cast<s32>(arg); }
// Records whether the task is still in its list when it is terminated. The expected traces contain
// only the plain "T", so they also require unlinking to come before the term callback.
void OpTerm(BtlTask *t) { Log(BtlTask_IsLinked(t) ? "T(linked)" : "T", t); }
void OpPost(BtlTask *t) {
    Log("P", t);
    if (auto it = gOnPost.find(Name(t)); it != gOnPost.end()) it->second(t);
}
void OpReset(BtlTask *t, u32) {
    Log("R", t);
    if (auto it = gOnReset.find(Name(t)); it != gOnReset.end()) it->second(t);
}
void OpDraw(BtlTask *t) { Log("D", t); }

BtlTaskCls gFull, gDrawOnly, gNoDraw;

void Frame(BtlTaskList *list) {
    BtlTaskList_Update(list);
    BtlTaskList_PostUpdate(list);
    BtlTaskList_Draw(list);
}

// One scenario and its complete trace. A "|" entry is pushed by the scenario itself to separate
// one walk or frame from the next.
struct WalkCase {
    const char *name;
    std::function<void(BtlTaskList *)> run;
    std::vector<std::string> expect;
};

void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name; }

class TaskWalks : public ::testing::TestWithParam<WalkCase> {
protected:
    void SetUp() override {
        BtlTask_ResetForTest();
        gTrace.clear();
        // A hook left over from an earlier case would fire for any task here that has the same
        // letter.
        gOnUpdate.clear();
        gOnPost.clear();
        gOnReset.clear();
        gFull = BtlTaskCls_Make(OpUpdate, OpInit, OpTerm, OpPost, OpReset, OpDraw);
        gDrawOnly = BtlTaskCls_Make(nullptr, OpInit, OpTerm, nullptr, nullptr, OpDraw);
        gNoDraw = BtlTaskCls_Make(OpUpdate, OpInit, OpTerm, nullptr, OpReset, nullptr);
    }
};

TEST_P(TaskWalks, TraceMatches) {
    BtlTaskList *list = BtlTaskList_Create(nullptr, 8, 16);
    ASSERT_NE(list, nullptr);
    GetParam().run(list);
    // The comparison comes before the list is destroyed, so the terms of tasks still alive at the
    // end are not part of the expected trace.
    EXPECT_EQ(gTrace, GetParam().expect);
    BtlTaskList_Destroy(list);
}

const WalkCase kWalkCases[] = {
    {"AddAfterSelfRunsInSameWalk",
     [](BtlTaskList *l) {
         gOnUpdate['A'] = [](BtlTask *) {
             // B lands behind A in list order, where the running walk has yet to pass, so it
             // updates in the same call. The hook then removes itself, or the second update would
             // add another B.
             if (!BtlTask_AddAfterCur(&gNoDraw, 'B')) ADD_FAILURE();
             gOnUpdate.erase('A');
         };
         BtlTaskList_AddTail(l, &gNoDraw, 'A');
         BtlTaskList_Update(l);
         gTrace.push_back("|");
         BtlTaskList_Update(l);
     },
     {"UA", "UB", "|", "UA", "UB"}},
    {"AddBeforeSelfWaitsAFrame",
     [](BtlTaskList *l) {
         gOnUpdate['A'] = [](BtlTask *) {
             // B lands in front of A, which the walk has already passed. It is first updated in
             // the second walk, and there it runs before A.
             BtlTask_AddBeforeCur(&gNoDraw, 'B');
             gOnUpdate.erase('A');
         };
         BtlTaskList_AddTail(l, &gNoDraw, 'A');
         BtlTaskList_Update(l);
         gTrace.push_back("|");
         BtlTaskList_Update(l);
     },
     {"UA", "|", "UB", "UA"}},
    {"DrawWithoutUpdateNeverDraws",
     [](BtlTaskList *l) {
         // A's class has no update callback, so A never counts as updated and its draw is held
         // back in both frames.
         BtlTaskList_AddTail(l, &gDrawOnly, 'A');
         BtlTaskList_AddTail(l, &gFull, 'B');
         Frame(l);
         Frame(l);
     },
     {"UB", "PB", "DB", "UB", "PB", "DB"}},
    {"TaskAddedInPostUpdateDrawnAfterFirstUpdate",
     [](BtlTaskList *l) {
         gOnPost['A'] = [](BtlTask *t) {
             // The post-update walk reaches the new B at once, giving PB, but the draw skips it
             // because it has not been updated yet. DB first appears in the second frame, after
             // UB.
             BtlTask_AddAfter(t, &gFull, 'B');
             gOnPost.erase('A');
         };
         BtlTaskList_AddTail(l, &gFull, 'A');
         Frame(l);
         gTrace.push_back("|");
         Frame(l);
     },
     {"UA", "PA", "PB", "DA", "|", "UA", "UB", "PA", "PB", "DA", "DB"}},
    {"SelfDeadKilledAtOnceTermAfterUnlinkChildrenSkipped",
     [](BtlTaskList *l) {
         BtlTask *a = BtlTaskList_AddTail(l, &gFull, 'A');
         BtlTaskList_AddTail(l, &gFull, 'B');
         BtlTaskList *kids = BtlTask_CreateChildList(a, 2, 0);
         BtlTaskList_AddTail(kids, &gFull, 'C');
         // A is removed as soon as its update returns, before B is updated. Its child C is
         // terminated with it and never gets an update.
         gOnUpdate['A'] = [](BtlTask *) { BtlTask_SetDeadCur(); };
         BtlTaskList_Update(l);
         gTrace.push_back("|");
         Frame(l);
     },
     {"UA", "TA", "TC", "UB", "|", "UB", "PB", "DB"}},
    {"Reset1000ResetsOnlyTaggedButReapsEveryDead",
     [](BtlTaskList *l) {
         BtlTask *a = BtlTaskList_AddTail(l, &gFull, 'A');
         BtlTask *b = BtlTaskList_AddTail(l, &gFull, 'B');
         BtlTaskList_AddTail(l, &gFull, 'C');
         // With mask 0x1000, A and D are reset, while B (0x800) and the untagged C are not. B is
         // still terminated because it was already marked dead, and D, marked dead by its own
         // reset, is terminated before the walk gets to B. Only A and C are left to update.
         BtlTask_SetOwnerTag(a, 0x1000);
         BtlTask_SetOwnerTag(b, 0x800);
         BtlTask_SetDead(b);
         BtlTaskList *kids = BtlTask_CreateChildList(a, 2, 0);
         BtlTask *d = BtlTaskList_AddTail(kids, &gFull, 'D');
         BtlTask_SetTagBits(d, 0x1000);
         gOnReset['D'] = [](BtlTask *t) { BtlTask_SetDead(t); };
         BtlTaskList_Reset(l, 0x1000);
         gTrace.push_back("|");
         BtlTaskList_Update(l);
     },
     {"RA", "RD", "TD", "TB", "|", "UA", "UC"}},
    {"Mask1800SelectsNone",
     [](BtlTaskList *l) {
         BtlTask *a = BtlTaskList_AddTail(l, &gFull, 'A');
         BtlTask_SetOwnerTag(a, 0x1800);
         BtlTaskList_AddTail(l, &gFull, 'B');
         // The mask 0x1800 resets nothing, not even A whose tag equals it, whereas a mask of 0
         // resets both tasks.
         BtlTaskList_Reset(l, 0x1800);
         gTrace.push_back("|");
         BtlTaskList_Reset(l, 0);
     },
     {"|", "RA", "RB"}},
    {"ResetThatKillsItsTaskSkipsIt",
     [](BtlTaskList *l) {
         BtlTaskList_AddTail(l, &gFull, 'A');
         BtlTaskList_AddTail(l, &gFull, 'B');
         // The kill happens inside the reset callback, so TA follows RA directly. The walk must
         // still find B although the task it stood on is gone.
         gOnReset['A'] = [](BtlTask *t) { BtlTask_Kill(t); };
         BtlTaskList_Reset(l, 0);
     },
     {"RA", "TA", "RB"}},
    {"KillRunsEachTermOnceParentFirstDepthFirst",
     [](BtlTaskList *l) {
         BtlTask *p = BtlTaskList_AddTail(l, &gFull, 'P');
         BtlTaskList *kids = BtlTask_CreateChildList(p, 4, 0);
         BtlTask *c1 = BtlTaskList_AddTail(kids, &gFull, '1');
         BtlTaskList_AddTail(kids, &gFull, '2');
         BtlTaskList *grand = BtlTask_CreateChildList(c1, 2, 0);
         BtlTaskList_AddTail(grand, &gFull, 'G');
         BtlTask_Kill(p);
         // The second kill must add nothing to the trace. The single pass gives TP, T1, TG, T2: a
         // parent before its children, and the whole subtree of 1 before its sibling 2.
         BtlTask_Kill(p);
         EXPECT_EQ(p->child, 0u);
         BtlTaskList_Update(l);
     },
     {"TP", "T1", "TG", "T2"}},
};

INSTANTIATE_TEST_SUITE_P(Walks, TaskWalks, ::testing::ValuesIn(kWalkCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Structure of lists: slot sizes, links, full lists, refusals.
class TaskLists : public TaskWalks {};

// Collects the letters along both link directions. The backward walk inserts at the front, so both
// vectors must come out equal if every next link has its matching prev link.
std::vector<char> Order(const BtlTaskList *l) {
    std::vector<char> fwd, back;
    for (GAddr a = l->head; a; a = Port_Ptr<BtlTask>(a)->next) fwd.push_back(Name(Port_Ptr<BtlTask>(a)));
    for (GAddr a = l->tail; a; a = Port_Ptr<BtlTask>(a)->prev) back.insert(back.begin(), Name(Port_Ptr<BtlTask>(a)));
    EXPECT_EQ(fwd, back) << "forward and backward links disagree";
    return fwd;
}

TEST_F(TaskLists, WorkAreasRoundToFourAndZeroSizeGivesNone) {
    struct Row {
        int workSize, stride;
    };
    // A size of 5 rounds up to a stride of 8, which puts the three work areas at offsets 0, 8 and
    // 16. A size of 0 leaves every work address at 0.
    for (Row r : {Row{5, 8}, Row{4, 4}, Row{1, 4}, Row{0, 0}}) {
        BtlTaskList *l = BtlTaskList_Create(nullptr, 3, r.workSize);
        ASSERT_NE(l, nullptr);
        BtlTask *t = Port_Ptr<BtlTask>(l->tasks);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(t[i].index, i);
            EXPECT_EQ(t[i].list, Port_Addr(l));
            EXPECT_EQ(t[i].work, r.stride ? l->work + static_cast<u32>(i * r.stride) : 0u) << r.workSize;
        }
        BtlTaskList_Destroy(l);
    }
    EXPECT_EQ(BtlTaskList_Create(nullptr, 0, 4), nullptr);
}

TEST_F(TaskLists, AddFormsLinkAndFullListAddsNothing) {
    BtlTaskList *l = BtlTaskList_Create(nullptr, 4, 0);
    BtlTask *b = BtlTaskList_AddTail(l, &gFull, 'B');
    BtlTaskList_AddHead(l, &gFull, 'A');
    BtlTask_AddAfter(b, &gFull, 'D');
    // The tail is D at this point, so C goes between B and D and takes the fourth and last slot.
    BtlTask_AddBefore(Port_Ptr<BtlTask>(l->tail), &gFull, 'C');
    EXPECT_EQ(Order(l), (std::vector<char>{'A', 'B', 'C', 'D'}));
    EXPECT_EQ(BtlTaskList_AddTail(l, &gFull, 'E'), nullptr);
    EXPECT_EQ(BtlTaskList_AddHead(l, &gFull, 'E'), nullptr);
    EXPECT_EQ(BtlTaskList_AddTail(l, nullptr, 'E'), nullptr);
    EXPECT_EQ(BtlTaskList_AddTail(nullptr, &gFull, 'E'), nullptr);
    EXPECT_EQ(Order(l), (std::vector<char>{'A', 'B', 'C', 'D'}));
    // A freed slot is reused with a fresh header.
    b->tag = 0x1234;
    // Tag and hit count are made non-zero first, so that the checks below prove the slot was
    // cleared on reuse. As the list was full, B's slot is the only free one and E has to receive
    // it.
    b->hitCount = 7;
    BtlTask_Kill(b);
    BtlTask *e = BtlTaskList_AddTail(l, &gFull, 'E');
    EXPECT_EQ(e, b);
    EXPECT_EQ(e->bits, kBtlTaskFresh);
    EXPECT_EQ(e->tag, 0u);
    EXPECT_EQ(e->hitCount, 0);
    EXPECT_EQ(e->pos.w.bits, kOne.bits);
    EXPECT_EQ(e->nextFree, 0u);
    EXPECT_EQ(Order(l), (std::vector<char>{'A', 'C', 'D', 'E'}));
    BtlTaskList_KillAll(l);
    EXPECT_EQ(l->head, 0u);
    EXPECT_EQ(l->tail, 0u);
    BtlTaskList_Destroy(l);
}

TEST_F(TaskLists, OneChildListPerTaskAndParentLink) {
    BtlTaskList *l = BtlTaskList_Create(nullptr, 2, 0);
    BtlTask *a = BtlTaskList_AddTail(l, &gFull, 'A');
    BtlTaskList *kids = BtlTask_CreateChildList(a, 2, 0);
    ASSERT_NE(kids, nullptr);
    // A task that already has a child list is refused a second one through either call.
    EXPECT_EQ(BtlTask_CreateChildList(a, 2, 0), nullptr);
    EXPECT_EQ(BtlTaskList_Create(a, 2, 0), nullptr);
    EXPECT_EQ(a->child, Port_Addr(kids));
    BtlTask *c = BtlTaskList_AddTail(kids, &gFull, 'C');
    EXPECT_EQ(BtlTask_GetParent(c), a);
    EXPECT_EQ(BtlTask_GetParent(a), nullptr);
    BtlTask_DestroyChildList(a);
    EXPECT_EQ(a->child, 0u);
    EXPECT_EQ(gTrace, (std::vector<std::string>{"TC"}));
    BtlTaskList_Destroy(l);
}
}  // namespace

namespace {
// Lists, the hit list and the camera are returned to the pool slot they came from, whatever
// slot is current when they go.
TEST(PoolSlots, RecordsAreFreedThroughTheirOwnSlot) {
    FakePool &pool = Fake_Pool();
    pool = FakePool{};
    pool.current = 3;
    BtlTaskList *l = BtlTaskList_Create(nullptr, 4, 8);
    ASSERT_NE(l, nullptr);
    BtlTask *a = BtlTaskList_AddTail(l, &gFull, 'A');
    BtlTask_CreateChildList(a, 2, 0);
    // The records were allocated with slot 3 current. Changing it before the destroy exposes any
    // free that goes by the current slot instead of the record's own.
    pool.current = 7;
    BtlTaskList_Destroy(l);
    EXPECT_EQ(pool.wrongSlot, 0);
    EXPECT_EQ(pool.frees, pool.allocs);
}
}  // namespace
