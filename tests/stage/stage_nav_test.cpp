// The navigation graph over a stage file with a navigation block: binding and refusal of damaged
// blocks, the block marks, the open-list sort and the path search.
#include <algorithm>
#include <string>
#include <vector>

#include "battle/flow/battle_work_flags.h"
#include "port/core/platform_random.h"
#include "stage_fixture.h"
#include "support/battle_fakes/stage_nav_builder.h"

namespace {
StgNavPath sPath;

class StageNav : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        StgNav_ResetForTest();
        sPath = StgNavPath{};
    }
    void TearDown() override {
        StgNav_Term();
        StageFixture::TearDown();
    }
    // Binds FourZones with the block and creates the navigation state; the stage's error output.
    std::string Start(const StageNavBuilder &nav) {
        std::vector<u8> bytes = FourZones().Build();
        nav.AppendTo(bytes);
        Load(bytes);
        StgModel_InitStage();
        testing::internal::CaptureStderr();
        StgNav_Init();
        return testing::internal::GetCapturedStderr();
    }
    void Find(Vec4 from, Vec4 to) {
        static Vec4 a, b;
        a = from, b = to;
        StgNav_FindPath(&a, &b, &sPath);
    }
    // The path's points after the target, as node indexes of the bound block (-1: no node there).
    std::vector<int> Nodes() const {
        int n = 0;
        const StgNavNode *nodes = StgNav_GetNodes(&n);
        std::vector<int> out;
        for (int i = 1; i < sPath.count; i++) {
            int found = -1;
            for (int k = 0; k < n; k++)
                if (nodes[k].pos.x.bits == sPath.pts[i].x.bits && nodes[k].pos.z.bits == sPath.pts[i].z.bits) found = k;
            out.push_back(found);
        }
        return out;
    }
};

struct BindCase {
    const char *name;
    void (*edit)(StageNavBuilder &);
    const char *error;  // nullptr: bound
};

const BindCase kBindCases[] = {
    {"sound", [](StageNavBuilder &) {}, nullptr},
    {"wrong-version", [](StageNavBuilder &b) { b.version = 2; }, "version"},
    {"count-over-256", [](StageNavBuilder &b) { b = StageNavBuilder::Chain(257); }, "node count"},
    {"count-negative", [](StageNavBuilder &b) { b.count = -1 - 0x7FFF; }, "node count"},
    {"nodes-past-end", [](StageNavBuilder &b) { b.count = 4; }, "past"},
    {"link-equal-count", [](StageNavBuilder &b) { b.nodes[1].links = {3}; }, "link"},
    {"link-below-minus-one",
     [](StageNavBuilder &b) {
         b.nodes[2].links = {0, -2};
     },
     "link"},
    {"link-far-out", [](StageNavBuilder &b) { b.nodes[0].links = {0x7FFF}; }, "link"},
};

class StageNavBind : public StageNav, public testing::WithParamInterface<BindCase> {};

// A damaged block leaves the stage without a graph and says why; a sound one is bound in place.
TEST_P(StageNavBind, RefusesDamagedBlocks) {
    StageNavBuilder nav = StageNavBuilder::Chain(3);
    GetParam().edit(nav);
    const std::string err = Start(nav);
    ASSERT_NE(StgNav_GetWork(), 0u);
    if (!GetParam().error) {
        EXPECT_EQ(err, "");
        EXPECT_EQ(StgNav_IsReady(), 1);
        const StgNavWork *w = Port_Ptr<StgNavWork>(StgNav_GetWork());
        EXPECT_EQ(Port_Ptr<StgNavData>(w->data)->nodes, w->data + 16) << "the node array follows the header";
        EXPECT_EQ(StgNav_Bind(), -1);
        Find(P(0, 0, 0), P(200, 0, 0));
        EXPECT_EQ(sPath.count, 4);
        return;
    }
    EXPECT_NE(err.find("qor: stage: the navigation data"), std::string::npos) << err;
    EXPECT_NE(err.find(GetParam().error), std::string::npos) << err;
    EXPECT_EQ(StgNav_IsReady(), 0);
    EXPECT_EQ(StgNav_GetNodes(nullptr), nullptr);
    Find(P(0, 0, 0), P(200, 0, 0));
    EXPECT_EQ(sPath.count, 0);
    StgNav_UnblockObj(-1);
    static Vec4 at;
    at = P(0, 0, 0);
    EXPECT_EQ(StgNav_FindNearest(&at), -1);
}

INSTANTIATE_TEST_SUITE_P(Table, StageNavBind, testing::ValuesIn(kBindCases), [](const auto &i) {
    std::string n = i.param.name;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
});

TEST_F(StageNav, StageWithoutBlockHasNoGraph) {
    Bind(FourZones());
    StgNav_Init();
    EXPECT_EQ(StgNav_IsReady(), 0);
    EXPECT_EQ(StgNav_Bind(), -2);
    Find(P(0, 0, 0), P(0, 0, 0));
    EXPECT_EQ(sPath.count, 0);
}

// Before StgNav_Init and after StgNav_Term every call does nothing; the state comes from the game
// heap and goes back to it whole.
TEST_F(StageNav, CallsOutsideTheBattleDoNothing) {
    StageNavBuilder nav = StageNavBuilder::Chain(3);
    nav.nodes[1].obj = 4;
    std::vector<u8> bytes = FourZones().Build();
    nav.AppendTo(bytes);
    Load(bytes);
    StgModel_InitStage();
    const u32 before = Heap_GetUsedSize();
    for (int round = 0; round < 2; round++) {
        StgNav_BlockObj(-1);
        StgNav_UnblockObj(-1);
        StgNav_Rebind();
        EXPECT_EQ(StgNav_Bind(), -2);
        Find(P(0, 0, 0), P(200, 0, 0));
        EXPECT_EQ(sPath.count, 0);
        static Vec4 at;
        at = P(0, 0, 0);
        EXPECT_EQ(StgNav_FindNearest(&at), -1);
        EXPECT_EQ(Heap_GetUsedSize(), before);
        if (round == 0) {
            StgNav_Init();
            const GAddr w = StgNav_GetWork();
            EXPECT_GT(Heap_GetUsedSize(), before);
            StgNav_Init();
            EXPECT_EQ(StgNav_GetWork(), w) << "a second init keeps the first state";
            EXPECT_EQ(Port_Ptr<StgNavWork>(w)->stage, Battle_GetStage());
            StgNav_Term();
            StgNav_Term();
        }
    }
}

// Rebinding marks every node with an object; breaking an object clears its nodes' mark only, -1
// clears them all, and the excluded bit is left alone.
TEST_F(StageNav, BlockMarksFollowTheObjects) {
    StageNavBuilder nav = StageNavBuilder::Chain(5);
    nav.nodes[0].obj = 2, nav.nodes[1].obj = 7, nav.nodes[3].obj = 2, nav.nodes[3].flags = kStgNavExcluded;
    Start(nav);
    int n = 0;
    const StgNavNode *nodes = StgNav_GetNodes(&n);
    ASSERT_EQ(n, 5);
    auto Flags = [&] {
        std::vector<s32> f;
        for (int i = 0; i < n; i++) f.push_back(nodes[i].flags);
        return f;
    };
    EXPECT_EQ(Flags(), (std::vector<s32>{0, 0, 0, 1, 0}));
    StgNav_Rebind();
    EXPECT_EQ(Flags(), (std::vector<s32>{2, 2, 0, 3, 0}));
    StgNav_UnblockObj(2);
    EXPECT_EQ(Flags(), (std::vector<s32>{0, 2, 0, 1, 0}));
    StgNav_UnblockObj(5);
    EXPECT_EQ(Flags(), (std::vector<s32>{0, 2, 0, 1, 0}));
    StgNav_BlockObj(2);
    EXPECT_EQ(Flags(), (std::vector<s32>{2, 2, 0, 3, 0}));
    StgNav_UnblockObj(-1);
    EXPECT_EQ(Flags(), (std::vector<s32>{0, 0, 0, 1, 0}));
    StgNav_BlockObj(-1);
    EXPECT_EQ(Flags(), (std::vector<s32>{2, 2, 0, 3, 0}));
    // The search does not read the mark.
    Find(P(0, 0, 0), P(200, 0, 0));
    EXPECT_EQ(Nodes(), (std::vector<int>{2, 1, 0}));
    // A swapping stage is not ready: the rebind waits.
    StgNav_UnblockObj(-1);
    gBattleWork.flags |= kBwStageLoad;
    StgNav_Rebind();
    gBattleWork.flags = 0;
    EXPECT_EQ(Flags(), (std::vector<s32>{0, 0, 0, 1, 0}));
}

struct PathCase {
    const char *name;
    StageNavBuilder (*graph)();
    StgBuildVec from, to;
    std::vector<int> nodes;  // after the target; empty: no path (count 0)
};

StageNavBuilder Diamond(std::vector<int> firstLinks) {
    StageNavBuilder b;
    b.nodes = {{0, 0, 0, 0, -1, firstLinks}, {100, 0, 100}, {100, 0, -100}, {200, 0, 0}};
    b.nodes[1].links = {3}, b.nodes[2].links = {3};
    return b;
}

const PathCase kPathCases[] = {
    {"same-node", [] { return StageNavBuilder::Chain(3); }, {90, 0, 0}, {110, 0, 5}, {1}},
    {"chain", [] { return StageNavBuilder::Chain(4); }, {0, 0, 0}, {300, 0, 0}, {3, 2, 1, 0}},
    {"backwards", [] { return StageNavBuilder::Chain(4); }, {310, 0, 0}, {0, 0, 0}, {0, 1, 2, 3}},
    // Twenty nodes need 21 points: the 16 kept run from the goal back, the start's end is dropped.
    {"long-chain-cut",
     [] { return StageNavBuilder::Chain(20); },
     {0, 0, 0},
     {1900, 0, 0},
     {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5}},
    {"one-way-link",
     [] {
         StageNavBuilder b = StageNavBuilder::Chain(3);
         b.nodes[1].links = {0};  // 1 no longer leads to 2
         return b;
     },
     {0, 0, 0},
     {200, 0, 0},
     {}},
    {"islands",
     [] {
         StageNavBuilder b = StageNavBuilder::Chain(4);
         b.nodes[1].links = {0}, b.nodes[2].links = {3};
         return b;
     },
     {0, 0, 0},
     {300, 0, 0},
     {}},
    // An excluded node is never expanded: nothing passes through it.
    {"excluded-between",
     [] {
         StageNavBuilder b = StageNavBuilder::Chain(3);
         b.nodes[1].flags = kStgNavExcluded;
         return b;
     },
     {0, 0, 0},
     {200, 0, 0},
     {}},
    // Nor is it the start or the goal: the next nearest node serves.
    {"excluded-goal",
     [] {
         StageNavBuilder b = StageNavBuilder::Chain(3);
         b.nodes[2].flags = kStgNavExcluded;
         return b;
     },
     {0, 0, 0},
     {200, 0, 0},
     {1, 0}},
    {"excluded-start",
     [] {
         StageNavBuilder b = StageNavBuilder::Chain(3);
         b.nodes[0].flags = kStgNavExcluded;
         return b;
     },
     {0, 0, 0},
     {200, 0, 0},
     {2, 1}},
    // Of two nodes equally near a point, the later one is the goal or the start.
    {"equal-distance-goal", [] { return StageNavBuilder::Chain(2); }, {-10, 0, 0}, {50, 0, 0}, {1, 0}},
    {"equal-distance-start", [] { return StageNavBuilder::Chain(2); }, {50, 0, 0}, {-10, 0, 0}, {0, 1}},
    // Ties go by the step counts the expansion hands out in link order.
    {"diamond-low-link",
     [] {
         return Diamond({1, 2});
     },
     {0, 0, 0},
     {200, 0, 0},
     {3, 1, 0}},
    {"diamond-high-link",
     [] {
         return Diamond({2, 1});
     },
     {0, 0, 0},
     {200, 0, 0},
     {3, 2, 0}},
    {"beyond-10000", [] { return StageNavBuilder::Chain(2); }, {0, 0, 0}, {20200, 0, 0}, {}},
};

class StageNavPath : public StageNav, public testing::WithParamInterface<PathCase> {};

TEST_P(StageNavPath, FindsTheWaypointsBackFromTheTarget) {
    const PathCase &c = GetParam();
    ASSERT_EQ(Start(c.graph()), "");
    ASSERT_EQ(StgNav_IsReady(), 1);
    const Vec4 to = P(c.to.x, c.to.y, c.to.z);
    Find(P(c.from.x, c.from.y, c.from.z), to);
    if (c.nodes.empty()) {
        EXPECT_EQ(sPath.count, 0);
        return;
    }
    ASSERT_EQ(sPath.count, static_cast<int>(c.nodes.size()) + 1);
    EXPECT_EQ(sPath.pts[0].x.bits, to.x.bits);
    EXPECT_EQ(sPath.pts[0].z.bits, to.z.bits);
    EXPECT_EQ(Nodes(), c.nodes);
}

INSTANTIATE_TEST_SUITE_P(Table, StageNavPath, testing::ValuesIn(kPathCases), [](const auto &i) {
    std::string n = i.param.name;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
});

// A stage that is not ready answers no path.
TEST_F(StageNav, HiddenStageGivesNoPath) {
    Start(StageNavBuilder::Chain(3));
    Port_Ptr<BtlStage>(Record())->flags |= 1;
    Find(P(0, 0, 0), P(200, 0, 0));
    EXPECT_EQ(sPath.count, 0);
}

// The sort orders by steps, largest first, and keeps every entry.
TEST(StageNavSort, DescendingAndWhole) {
    static StgNavEntry list[kStgNavMaxNodes];
    const std::vector<std::vector<s32>> cases = {
        {},
        {5},
        {1, 2},
        {2, 1},
        {3, 3, 3, 3},
        {1, 2, 3, 4, 5, 6, 7},
        {9, 1, 8, 2, 7, 3, 7, 1},
        {0, -1, 0x7FFFFFFF, -0x7FFFFFFF - 1, 4},
    };
    for (const std::vector<s32> &steps : cases) {
        const int n = static_cast<int>(steps.size());
        for (int i = 0; i < n; i++) list[i] = StgNavEntry{i, 0, steps[static_cast<size_t>(i)]};
        StgNav_SortEntries(0, n - 1, list);
        std::vector<s32> got, nodes, want = steps;
        for (int i = 0; i < n; i++) got.push_back(list[i].steps), nodes.push_back(list[i].node);
        std::sort(want.rbegin(), want.rend());
        EXPECT_EQ(got, want);
        for (int i = 0; i < n; i++) EXPECT_EQ(list[i].steps, steps[static_cast<size_t>(list[i].node)]);
        std::sort(nodes.begin(), nodes.end());
        for (int i = 0; i < n; i++) EXPECT_EQ(nodes[static_cast<size_t>(i)], i);
    }
    // 256 ascending entries still end in order.
    for (int i = 0; i < kStgNavMaxNodes; i++) list[i] = StgNavEntry{i, 0, i};
    StgNav_SortEntries(0, kStgNavMaxNodes - 1, list);
    EXPECT_EQ(list[0].steps, kStgNavMaxNodes - 1);
    EXPECT_EQ(list[kStgNavMaxNodes - 1].steps, 0);
}

TEST(StageNavNode, ClearLeavesAnEmptyNode) {
    static StgNavNode node;
    memset(&node, 0x5A, sizeof node);
    StgNavNode_Clear(&node);
    EXPECT_EQ(node.pos.x.bits | node.pos.y.bits | node.pos.z.bits | node.pos.w.bits, 0u);
    EXPECT_EQ(node.flags, 0);
    EXPECT_EQ(node.obj, -1);
    EXPECT_EQ(node.unk18[0] | node.unk18[1], 0);
    for (s16 l : node.link) EXPECT_EQ(l, -1);
}
}  // namespace
