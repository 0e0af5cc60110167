// Hit impacts: the set and node slots an id plays, the scale a hit takes from its owner, a blast's
// rise, the end after the parts die, the gates, a full list, a reset and the manager's end. The
// common pack built here gives hit[0], hit[2] and blast[0] one particle part each (hit[2]'s opens
// with phase 3 at node slot 3, the others with phase 0), blast[1] an opening part and an end part;
// every other impact set is empty.
#include "battle/effect_prims/eft_impact.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect_prims/eft_ptcl.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "fake_fighters.h"
#include "port/core/pending.h"
#include "support/eft_files.h"
#include "support/eft_ptcl_file.h"
#include "support/eft_set_file.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/heap.h"

namespace {
constexpr int kPackEntries = 360;
constexpr int kHit0 = 12, kHit2 = 37, kBlast0 = 136, kBlast1 = 145;
constexpr int kImpactEntries[] = {12, 32, 37, 76, 102, 115, 136, 145, 164, 185, 242, 282, 311, 344};

// A set of one particle part opening with `phase` at node code `node`, living 100 s (the tests
// end it), and the set's end time.
std::vector<std::vector<u8>> PartSet(u8 phase, u8 node, u8 endFrames) {
    EftPtclDef def = EftPtclFile_PlainDef();
    eft_ptcl_file::Keys(def.interval, F32(0x42C80000));
    eft_ptcl_file::Keys(def.life, F32(0x42C80000));
    EftSetFileGroup g;
    g.kind = 5;
    EftEmitDef part = EftSetFile::Part(phase, 0, node);
    part.rate = F32(0x42C80000);  // 100 s
    g.parts = {part};
    g.tex.push_back(EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; }));
    g.recs = {EftPtclFile_Bytes(def), EftPtclFile_Bytes(EftPtclFile_WhiteColours())};
    EftSetFile f;
    f.hdr.endFrames = endFrames;
    f.groups = {g};
    return {f.SetBytes(), g.tex[0], g.recs[0], g.recs[1]};
}

// blast[1]: a part of phase 0 and an end part (phase 2), one group.
std::vector<std::vector<u8>> EndPartSet() {
    std::vector<std::vector<u8>> one = PartSet(0, 5, 0);
    EftSetFileGroup g;
    g.kind = 5;
    EftEmitDef open = EftSetFile::Part(0, 0, 5), end = EftSetFile::Part(2, 0, 5);
    open.rate = end.rate = F32(0x42C80000);
    g.parts = {open, end};
    g.tex = {one[1]};
    EftSetFile f;
    f.groups = {g};
    return {f.SetBytes(), one[1], one[2], one[3], one[2], one[3]};
}

std::vector<u8> CommonPack(u8 endFrames) {
    std::vector<std::vector<u8>> e(kPackEntries, std::vector<u8>(16, 0));
    for (int at : kImpactEntries) e[at] = EftSetFile{}.SetBytes();  // empty sets
    auto put = [&](int at, const std::vector<std::vector<u8>> &set) {
        for (size_t i = 0; i < set.size(); i++) e[at + i] = set[i];
    };
    put(kHit0, PartSet(0, 5, endFrames));
    put(kHit2, PartSet(3, 3, endFrames));
    put(kBlast0, PartSet(0, 0, endFrames));
    put(kBlast1, EndPartSet());
    return EftSetFile::PackOf(e);
}

f32 sCharScale[2] = {kOne, kOne};
int sTimeStopped;
std::vector<int> sScaleAsked;
f32 CharScale(int i) {
    sScaleAsked.push_back(i);
    return i >= 0 && i < 2 ? sCharScale[i] : kOne;
}
const EftImpactNeighbours kNeighbours = {[] { return sTimeStopped; }, CharScale};

std::vector<std::string> gNodes;

class Impact : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        FakeFamilyGates();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftImpact_SetBlastHookForTest(nullptr);
        EftImpact_SetNeighboursForTest(&kNeighbours);
        sCharScale[0] = sCharScale[1] = kOne;
        sTimeStopped = 0;
        sScaleAsked.clear();
        gNodes.clear();
        Pending_SetRecorderForTest([](const char *call) {
            if (std::strncmp(call, "EftEmit_SetNode ", 16) == 0) gNodes.emplace_back(call + 16);
        });
        Open(0);
    }
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftImpact_GetMgr());
        Common_Res() = savedCommon;
        EftImpact_SetNeighboursForTest(nullptr);
        Fake_CountBlasts();
        EftDrawTest::TearDown();
    }
    // A fresh scene: the impact manager, then the particles', binding from a pack whose sets end
    // `endFrames` after their parts.
    void Open(u8 endFrames) {
        if (root) BtlTaskList_DestroyRoot();
        const std::vector<u8> pack = CommonPack(endFrames);
        packAddr = Heap_Alloc(static_cast<int>(pack.size()), 64, 0, kHeapAny);
        std::memcpy(Port_Ptr(packAddr), pack.data(), pack.size());
        if (!savedSet) savedCommon = Common_Res(), savedSet = true;
        sCommon[2] = packAddr;
        Common_Res() = Port_Addr(sCommon);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftImpactMgrClass, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0));
        ASSERT_TRUE(EftImpact_GetMgr());
        gNodes.clear();
    }
    void Frame() {
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
    }
    // The impact added last (tasks are appended), null when none is listed.
    static BtlTask *Last() {
        const BtlTaskList *list = EftImpact_GetList();
        BtlTask *last = nullptr;
        for (GAddr a = list ? list->head : 0; a; a = Port_Ptr<BtlTask>(a)->next) last = Port_Ptr<BtlTask>(a);
        return last;
    }
    static EftImpactWork *W(BtlTask *t) { return Port_Ptr<EftImpactWork>(t->work); }
    static int Listed() {
        int n = 0;
        const BtlTaskList *list = EftImpact_GetList();
        for (GAddr a = list ? list->head : 0; a; a = Port_Ptr<BtlTask>(a)->next) n++;
        return n;
    }
    static FxPosArg Hit(int id, int objId = 0, Vec4 pos = Vec4{F32(0x41200000), kZero, F32(0x42C80000), kOne}) {
        return FxPosArg{pos, Vec4{kZero, kZero, F32(0x40000000), kZero}, id, objId, 0, 0};
    }
    static EftImpactArg Blast(int id, Vec4 pos = Vec4{kZero, F32(0x41A00000), F32(0x42C80000), kOne}) {
        EftImpactArg a{};
        a.pos = pos;
        a.dir = Vec4{kOne, kZero, kZero, kZero};
        a.id = id;
        return a;
    }
    // The emitter of the impact's only part, null when none was made.
    static BtlTask *Part(EftImpactWork *w) {
        const u32 h = w->state.handle[0][0];
        return h ? Port_Ptr<BtlTask>(h) : nullptr;
    }
    static int HitSet(GAddr set) {
        for (int i = 0; i < kEftImpactHitSets; i++)
            if (set == Port_Addr(&EftImpact_GetMgr()->hit[i])) return i;
        return -1;
    }
    static int BlastSet(GAddr set) {
        for (int i = 0; i < kEftImpactBlastSets; i++)
            if (set == Port_Addr(&EftImpact_GetMgr()->blast[i])) return 100 + i;
        return -1;
    }

    BtlTaskList *root = nullptr;
    GAddr packAddr = 0, savedCommon = 0;
    bool savedSet = false;
    static inline u32 sCommon[4] = {};
};

// The set and node slots of an id, through the spawn operations. Ids past the 17-entry mask table
// (the low byte counts: -1 is 255) play set 0 with no node slot instead of reading past it.
TEST_F(Impact, SetAndNodeSlotsOfAnId) {
    struct Case {
        bool blast;
        int id;
        int set;  // hit i, blast 100 + i
        std::vector<std::string> nodes;
    };
    const Case cases[] = {
        {false, 9, 2, {"3 -1"}},   {false, 3, 0, {"4 -1"}},           {false, 14, 4, {"0 -1"}},
        {false, 16, 5, {"1 -1"}},  {false, 0x10B, 3, {"0 -1"}},       {false, 17, 0, {}},
        {false, -1, 0, {}},        {true, 0, 100, {"0 -1"}},          {true, 13, 100, {}},
        {true, 12, 107, {"1 -1"}}, {true, 15, 100, {"3 -1", "5 -1"}}, {true, 16, 100, {"0 -1", "1 -1"}},
        {true, 200, 100, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.blast ? "blast " : "hit ") + std::to_string(c.id));
        gNodes.clear();
        const FxPosArg h = Hit(c.id);
        const EftImpactArg b = Blast(c.id);
        ASSERT_EQ(c.blast ? EftImpact_SpawnBlast(&b, kOne, kZero) : EftImpact_SpawnHit(&h), 1);
        EftImpactWork *w = W(Last());
        EXPECT_EQ(c.blast ? BlastSet(w->set) : HitSet(w->set), c.set);
        EXPECT_EQ(gNodes, c.nodes);
        for (int k = 0; k < kEftEmitSlots; k++)
            if (w->mask & 1u << k) {
                EXPECT_EQ(w->nodes.n[k][0].pos.z, c.blast ? b.pos.z : h.pos.z) << k;
            }
        EXPECT_EQ(w->id, static_cast<u8>(c.id));
    }
    EXPECT_EQ(EftImpact_GetNodeMask(0, 17), 0u);
    EXPECT_EQ(EftImpact_GetNodeMask(1, 1000), 0u);
    EXPECT_EQ(EftImpact_GetNodeMask(2, 0), 0u);
    EXPECT_EQ(EftImpact_GetSet(2, 0), 0u);
}

// Hit id 9 plays hit[2], whose phase-3 part opens at node slot 3: the impact's position.
TEST_F(Impact, Hit9PlaysItsPartAtNodeSlot3) {
    const FxPosArg h = Hit(9, 1, Vec4{F32(0x42200000), F32(0xC1200000), F32(0x42C80000), kOne});
    ASSERT_EQ(EftImpact_SpawnHit(&h), 1);
    EftImpactWork *w = W(Last());
    Frame();
    BtlTask *p = Part(w);
    ASSERT_TRUE(p) << "the part opened in the first update";
    EXPECT_EQ(EftPtcl_IsAlive(p), 1);
    const EftPtclWork *e = Port_Ptr<EftPtclWork>(p->work);
    EXPECT_EQ(e->arg.pos.x, h.pos.x);
    EXPECT_EQ(e->arg.pos.y, h.pos.y);
    EXPECT_EQ(e->arg.pos.z, h.pos.z);
    // The same part in a hit of id 0 (hit[0] opens phase 0 only) does not open hit[2]'s part.
    const FxPosArg h0 = Hit(2);  // hit[0], mask 0x08: phase 3, but hit[0]'s part is phase 0
    ASSERT_EQ(EftImpact_SpawnHit(&h0), 1);
    EftImpactWork *w0 = W(Last());
    Frame();
    EXPECT_FALSE(Part(w0));
}

// The owner's scale: fighters 0 and 1 their own, others fighter 0's; raised to 0.7, times 0.75,
// id 1 times 1.2 more (the console's product cut toward zero). A given scale is kept.
TEST_F(Impact, HitScaleFromTheOwner) {
    struct Case {
        int id, objId;
        f32 scale0, scale1, given;
        u32 want;
        int asked;  // the fighter whose scale was read, -1 none
    };
    const Case cases[] = {
        {1, 0, kOne, kOne, kZero, 0x3F666665, 0},
        {0, 0, kOne, kOne, kZero, 0x3F400000, 0},
        {0, 5, F32(0x3F000000), F32(0x40000000), kZero, 0x3F066666, 0},  // 0.5 -> 0.7 x 0.75
        {1, 5, F32(0x3F000000), F32(0x40000000), kZero, 0x3F2147AC, 0},  // and x 1.2
        {0, 1, kOne, F32(0x40000000), kZero, 0x3FC00000, 1},             // 2 x 0.75
        {1, 0, kOne, kOne, F32(0x40400000), 0x40400000, -1},             // given 3
        {1, 0, kOne, kOne, F32(0xBF800000), 0x3F666665, 0},              // given -1: the owner's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " by " + std::to_string(c.objId));
        sCharScale[0] = c.scale0;
        sCharScale[1] = c.scale1;
        sScaleAsked.clear();
        const FxPosArg h = Hit(c.id, c.objId);
        ASSERT_EQ(c.given == kZero ? EftImpact_SpawnHit(&h) : EftImpact_SpawnHitScaled(&h, c.given), 1);
        EXPECT_EQ(W(Last())->scale.bits, c.want) << std::hex << W(Last())->scale.bits;
        EXPECT_EQ(sScaleAsked, c.asked < 0 ? std::vector<int>{} : std::vector<int>{c.asked});
        EXPECT_EQ(W(Last())->rise.bits, 0u);
    }
    const EftImpactArg b = Blast(0);
    ASSERT_EQ(EftImpact_SpawnBlast(&b, F32(0x40A00000), F32(0x40000000)), 1);
    EXPECT_EQ(W(Last())->scale.bits, 0x40A00000u) << "a blast keeps its size";
    EXPECT_EQ(W(Last())->rise.bits, 0x40000000u);
    const Vec4 d = W(Last())->dir;
    EXPECT_EQ(d.x, kOne);
    EXPECT_EQ(d.w, kOne);
}

// A blast rising 2 an update: its position moves every update, its node slot only in the first
// two (the second post-update clears the mask), and its part follows the position.
TEST_F(Impact, BlastRisesNodeSlotsFollowTwoUpdates) {
    const f32 y0 = F32(0x41A00000);  // 20
    const EftImpactArg b = Blast(0);
    ASSERT_EQ(EftImpact_SpawnBlast(&b, kOne, F32(0x40000000)), 1);
    EftImpactWork *w = W(Last());
    const f32 want[5] = {F32(0x41900000), F32(0x41800000), F32(0x41600000), F32(0x41400000), F32(0x41200000)};
    for (int f = 0; f < 5; f++) {
        Frame();
        EXPECT_EQ(w->pos.y, want[f]) << f;
        EXPECT_EQ(w->nodes.n[0][0].pos.y, want[f < 2 ? f : 1]) << f;
        EXPECT_EQ(w->mask, f < 1 ? 1 : 0) << f;
    }
    BtlTask *p = Part(w);
    ASSERT_TRUE(p);
    EXPECT_NE(Port_Ptr<EftPtclWork>(p->work)->arg.pos.y, y0) << "the part left its start";
}

// Parts dead: the impact counts `endFrames` updates, then sets the end bit and is killed on the
// update after. With endFrames 0 the end bit comes with the first update after the parts died.
TEST_F(Impact, EndsAfterItsPartsAndTheSetsEndTime) {
    for (u8 endFrames : {0, 3}) {
        SCOPED_TRACE(endFrames);
        Open(endFrames);
        const FxPosArg h = Hit(0);
        ASSERT_EQ(EftImpact_SpawnHit(&h), 1);
        BtlTask *t = Last();
        EftImpactWork *w = W(t);
        EXPECT_EQ(w->endFrames, f32::fromInt(endFrames));
        for (int f = 0; f < 4; f++) Frame();
        EXPECT_EQ(w->flags & (kImpactPartsDead | kImpactEnd), 0) << "the part lives";
        EXPECT_EQ(EftImpact_GetMgr()->count[0], 1);
        EftPtcl_Kill(Part(w));
        Frame();  // the emitter ends in its update, the impact sees it in its post-update
        ASSERT_EQ(w->flags & kImpactPartsDead, kImpactPartsDead);
        EXPECT_EQ(w->flags & kImpactEnd, 0);
        for (int f = 1; f < endFrames; f++) {
            Frame();
            EXPECT_EQ(w->flags & kImpactEnd, 0) << f;
        }
        Frame();
        EXPECT_EQ(w->flags & kImpactEnd, kImpactEnd);
        EXPECT_EQ(Listed(), 1);
        Frame();
        EXPECT_EQ(Listed(), 0) << "killed the update after";
        EXPECT_EQ(EftImpact_GetMgr()->count[0], 0);
    }
}

// Once the parts have died the set's end parts start (the ending flag), and do not keep the impact
// alive.
TEST_F(Impact, EndPartsStartWhenThePartsHaveDied) {
    const EftImpactArg b = Blast(1);
    ASSERT_EQ(EftImpact_SpawnBlast(&b, kOne, kZero), 1);
    EftImpactWork *w = W(Last());
    Frame();
    Frame();
    ASSERT_TRUE(w->state.handle[0][0]);
    EXPECT_FALSE(w->state.handle[0][1]) << "the end part waits";
    EftPtcl_Kill(Port_Ptr<BtlTask>(w->state.handle[0][0]));
    Frame();
    EXPECT_EQ(w->flags & kImpactPartsDead, kImpactPartsDead);
    EXPECT_FALSE(w->state.handle[0][1]);
    Frame();
    ASSERT_TRUE(w->state.handle[0][1]) << "the end part starts with the update after";
    EXPECT_EQ(EftPtcl_IsAlive(Port_Ptr<BtlTask>(w->state.handle[0][1])), 1);
    EXPECT_EQ(w->flags & kImpactEnd, kImpactEnd) << "end time 0";
    Frame();
    EXPECT_EQ(Listed(), 0);
}

// While its effects stand still the impact neither spawns nor ages; while time stands still it
// does not ask its parts either.
TEST_F(Impact, StandsStillWhileStopped) {
    const FxPosArg h = Hit(0, 1);
    ASSERT_EQ(EftImpact_SpawnHit(&h), 1);
    EftImpactWork *w = W(Last());
    EftWorld().stoppedObj = 1;
    sTimeStopped = 1;
    for (int f = 0; f < 3; f++) Frame();
    EXPECT_FALSE(Part(w)) << "nothing spawned";
    EXPECT_EQ(w->flags, 0) << "no post-update ran";
    EftWorld().stoppedObj = -99;
    sTimeStopped = 0;
    Frame();
    EXPECT_TRUE(Part(w));
    EXPECT_EQ(w->flags, kImpactPosted);
}

// Thirty impacts at once: the next request is refused until one ends; a reset kills every set's
// parts and ends the impacts, and the manager's end with impacts listed is clean.
TEST_F(Impact, FullListResetAndTeardown) {
    const EftImpactArg b = Blast(0);
    for (int i = 0; i < kEftImpactCapacity; i++) ASSERT_EQ(EftImpact_SpawnBlast(&b, kOne, kZero), 1) << i;
    EXPECT_EQ(EftImpact_SpawnBlast(&b, kOne, kZero), 0);
    const FxPosArg h = Hit(0);
    EXPECT_EQ(EftImpact_SpawnHit(&h), 0);
    Frame();
    EXPECT_EQ(EftImpact_GetMgr()->count[1], kEftImpactCapacity);
    BtlTask *part = Part(W(Last()));
    ASSERT_TRUE(part);
    BtlTaskList_Reset(root, 0);
    EXPECT_EQ(Listed(), 0);
    EXPECT_EQ(EftImpact_GetMgr()->count[1], 0);
    EXPECT_EQ(EftPtcl_IsAlive(part), 0) << "the reset killed the parts";
    ASSERT_TRUE(EftImpact_GetMgr()) << "the manager stays";
    EXPECT_EQ(EftImpact_SpawnHit(&h), 1);
    Frame();
    BtlTaskList_DestroyRoot();
    root = nullptr;
    EXPECT_FALSE(EftImpact_GetMgr());
    EXPECT_EQ(EftImpact_SpawnHit(&h), 0) << "no manager";
    EXPECT_EQ(EftImpact_SpawnBlast(&b, kOne, kZero), 0);
}

// The hit code's tests record blasts through the seam instead of starting them.
TEST_F(Impact, BlastSeamRecordsInstead) {
    Fake_Impacts().clear();
    Fake_CountBlasts();
    const EftImpactArg b = Blast(7);
    EXPECT_EQ(EftImpact_SpawnBlast(&b, kOne, kZero), 1);
    ASSERT_EQ(Fake_Impacts().size(), 1u);
    EXPECT_EQ(Fake_Impacts()[0].id, 7);
    EXPECT_EQ(Listed(), 0);
    EftImpact_SetBlastHookForTest(nullptr);
}
}  // namespace
