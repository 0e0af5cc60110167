// The glow: requests and queries with and without a manager, emission and node order, a restart
// keeping its node, trail tongues stepped but never drawn, the 70 fresh records, type changes and
// colour blocks, animation frames below 1, the refused configuration, and the tongues' packets.
#include "battle/effect_chara/eft_glow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "support/eft_files.h"
#include "support/eft_glow_file.h"
#include "sys/heap.h"

namespace {
// Answers handed to the glow through kN, so a test steers it by changing a field between frames.
// SetUp() puts the defaults back and then fills in the three addresses. cfgBytes is the size
// reported for the configuration entry; lowering it makes the same data look cut short.
struct World {
    int chars = 2, paused = 0, auraType = 2, paramFlags = 0, kind = 1, hidden = 0, dash = 0;
    f32 height = F32(0x419ACCCC);
    GAddr cfg = 0, tex = 0, pairTex = 0;
    s32 cfgBytes = sizeof(EftGlowCfg);
};
World sW;
// Spreads the nodes so that objects and neighbouring nodes don't coincide: objects lie 40 apart,
// and a node adds 0, 3 or 6 in x. Object 1, node 4 gives (43, -6, 200).
void Node(int o, int n, Vec4 *out) {
    *out = Vec4{f32::fromInt(o * 40 + (n % 3) * 3), f32::fromInt(n - 10), f32::fromInt(200), kOne};
}
// The entries are positional and must keep the member order of EftGlowNeighbours. Those that read
// sW ignore the object number, so both fighters share one aura type, height and kind.
const EftGlowNeighbours kN = {
    [] { return sW.chars; },
    [](int i) -> GAddr {
        return i == kEftGlowCfgEntry ? sW.cfg : i == kEftGlowTexEntry ? sW.tex : i == kEftGlowPairTexEntry ? sW.pairTex : 0;
    },
    [](int i) -> s32 { return i == kEftGlowCfgEntry ? sW.cfgBytes : 0; },
    [](int) { return sW.paramFlags; },
    [](int) { return sW.auraType; },
    [](int) { return sW.height; },
    [](int) { return sW.kind; },
    Node,
    [](int, Vec4 *o) { *o = Vec4{kZero, kZero, kOne, kZero}; },
    [](int, Vec4 *o) { *o = Vec4{}; },
    [](int) { return kZero; },
    [](int, Vec4 *o) { *o = Vec4{}; },
    [] { return sW.paused; },
    [](int) { return sW.hidden; },
    [](int) { return 1; },
    [](int) { return 0; },
    [](int) { return sW.dash; },
    [] { return 0; }};

// Lives at file scope because sW.cfg holds its game address. A test edits it in place and then
// calls Start(), so that a new manager meets the changed values.
EftGlowCfg sCfg;
// Fixture that keeps a task tree with the glow manager in it. Tests make requests, advance the
// tree with Frame(), and read the manager's records directly.
class Glows : public EftDrawTest {
protected:
    // Neighbours, configuration and textures must be in place before Start(), because creating the
    // manager already examines the configuration.
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftFamily_ResetForTest();
        Rand_ResetForTest();
        // A fixed seed gives each test the same run of random draws, whatever ran before it.
        Port_Srand(3);
        EftVram_Init();
        sW = World{};
        sCfg = EftGlowFile_Plain();
        sW.cfg = Port_Addr(&sCfg);
        // Ten images, palette entry 1 opaque (image k: red k).
        const auto tex = EftTexFile(
            10, [](u32, u32, u32) { return 1u; }, [](u32 k, u32 i) { return i == 1 ? 0x8000C000u + k : 0u; });
        sW.tex = EftHeapBytes(tex);
        sW.pairTex = EftHeapBytes(tex);
        EftGlow_SetNeighboursForTest(&kN);
        Start();
    }
    // Destroying the tree must also clear the manager pointer, which is checked here for every
    // test. The neighbours are taken away afterwards, when no glow task is left to ask them
    // anything.
    void TearDown() override {
        if (root) BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftGlow_GetMgr());
        EftGlow_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    // Replaces the whole tree, so glows started earlier are gone and have to be requested again.
    // Tests call it after changing something the manager looks at when it is created.
    void Start() {
        if (root) BtlTaskList_DestroyRoot();
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftGlowMgrClass, 0));
        ASSERT_TRUE(EftGlow_GetMgr());
    }
    // Emptying the ordering table first means that AllLinked() afterwards shows this frame's
    // packets alone. Update comes before draw, so tongues spawned in a frame can be drawn in it.
    void Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        EftVram_Reset();
        BtlTaskList_Draw(root);
    }
    // Live tongues of the owner, and of those the trail ones.
    static std::vector<const EftGlowPart *> Tongues(int objId) {
        std::vector<const EftGlowPart *> out;
        const EftGlowMgr *m = EftGlow_GetMgr();
        // The links are record numbers rather than pointers, and a negative number ends the list.
        // All owners share this one list, hence the filter on objId.
        for (int at = m->liveParts; at >= 0; at = EftGlow_Part(at)->next)
            if (EftGlow_Part(at)->objId == objId) out.push_back(EftGlow_Part(at));
        return out;
    }
    // Null means that there is no tree. Start() and TearDown() both test it before destroying, so
    // code that destroys the tree itself must set it back to null.
    BtlTaskList *root = nullptr;
};

// Zero stands for a missing manager here. With a manager but no glow on the object, FadeOut, Kill
// and Request answer 1 instead, as the next test shows.
TEST_F(Glows, WithoutAManagerEveryRequestAndQueryAnswersZero) {
    BtlTaskList_DestroyRoot();
    root = nullptr;
    EXPECT_EQ(EftGlow_Start(0), 0);
    EXPECT_EQ(EftGlow_FadeOut(0), 0);
    EXPECT_EQ(EftGlow_Kill(0), 0);
    for (int cmd : {0, 1, 2, 7}) EXPECT_EQ(EftGlow_Request(0, cmd), 0) << cmd;
    EXPECT_EQ(EftGlow_IsActive(0), 0);
    EXPECT_EQ(EftGlow_GetColors(0, 0), 0u);
    // Nothing is returned, so the check is simply that the call comes back without a manager.
    EftGlow_ChangeType(0, 1, 0);
}

TEST_F(Glows, RequestsStartFadeAndEndAGlow) {
    EXPECT_EQ(EftGlow_FadeOut(0), 1) << "no glow";
    EXPECT_EQ(EftGlow_Kill(0), 1) << "no glow";
    EXPECT_EQ(EftGlow_Request(5, 0), 1) << "outside the scene: nothing, but a manager";
    EXPECT_EQ(EftGlow_IsActive(5), 0);
    EXPECT_EQ(EftGlow_Request(0, 0), 1);
    ASSERT_TRUE(EftGlow_Get(0));
    EXPECT_EQ(EftGlow_IsActive(0), 1);
    EXPECT_EQ(EftGlow_GetMgr()->live, 1);
    Frame();
    // The first update: 14 spawns from node 0, four at each node.
    const EftGlow *g = EftGlow_Get(0);
    // With four spawns at each node, nodes 0, 1 and 2 take twelve of the fourteen. The other two
    // go to node 3, hence node 3 with a count of 2.
    EXPECT_EQ(g->node, 3);
    EXPECT_EQ(g->count, 2);
    EXPECT_EQ(g->step, 1);
    EXPECT_GE(Tongues(0).size(), 14u);
    EXPECT_EQ(EftGlow_Request(0, 1), 1);
    EXPECT_EQ(g->fade, 2);
    EXPECT_EQ(g->node, 9);
    EXPECT_EQ(EftGlow_FadeOut(0), 0) << "already fading";
    EXPECT_EQ(EftGlow_Request(0, 1), 1) << "already fading: nothing, but 1";
    int frames = 0;
    // The limit of 20 makes a glow that doesn't end fail the checks below instead of hanging the
    // run.
    while (EftGlow_Get(0) && frames < 20) {
        Frame();
        frames++;
    }
    EXPECT_GE(frames, 6) << "alpha 1 to 0 over the six fade-out frames";
    EXPECT_LE(frames, 7);
    EXPECT_TRUE(Tongues(0).empty()) << "the term frees the owner's tongues";
    EXPECT_EQ(EftGlow_GetMgr()->live, 0);
    EXPECT_EQ(EftGlow_Request(0, 0), 1);
    EXPECT_EQ(EftGlow_Request(0, 2), 1);
    // One frame passes before the check, against the six or seven of a fade-out. Whether the glow
    // is already gone before that update is not tested.
    Frame();
    EXPECT_FALSE(EftGlow_Get(0)) << "request 2 ends it at once";
}

TEST_F(Glows, ARestartKeepsItsNodeAndItsTongues) {
    ASSERT_EQ(EftGlow_Start(0), 1);
    Frame();
    Frame();
    ASSERT_EQ(EftGlow_FadeOut(0), 1);
    Frame();
    Frame();
    EftGlow *g = EftGlow_Get(0);
    // Copied by value, because g points at the live record that the restart writes to.
    const int node = g->node, mask = g->nodeMask;
    const size_t tongues = Tongues(0).size();
    // The manager's tasks field is the address of an array of game addresses, so two conversions
    // are needed to reach object 0's task.
    BtlTask *task = Port_Ptr<BtlTask>(Port_Ptr<GAddr>(EftGlow_GetMgr()->tasks)[0]);
    ASSERT_EQ(EftGlow_Request(0, 0), 1);
    EXPECT_EQ(Port_Ptr<BtlTask>(Port_Ptr<GAddr>(EftGlow_GetMgr()->tasks)[0]), task) << "the same task";
    EXPECT_EQ(g->node, node);
    EXPECT_EQ(g->nodeMask, mask);
    // Compared as a whole, so a flag left over from the interrupted fade-out would fail here. Fade
    // and alpha go back to their starting values, while node and mask carry on.
    EXPECT_EQ(g->flags, kGlowAlive);
    EXPECT_EQ(g->fade, 1);
    EXPECT_EQ(g->alpha, kZero);
    EXPECT_EQ(Tongues(0).size(), tongues) << "the earlier run's tongues live on";
}

TEST_F(Glows, TrailTonguesAreSteppedButNeverDrawn) {
    ASSERT_EQ(EftGlow_Start(0), 1);
    Frame();
    ASSERT_EQ(EftGlow_FadeOut(0), 1);
    Frame();
    Frame();
    std::vector<const EftGlowPart *> trail, drawn;
    // The conditional yields one of the two vectors itself, so each tongue is pushed into the real
    // list and not into a copy.
    for (const EftGlowPart *p : Tongues(0)) (p->kind == kGlowKindTrail ? trail : drawn).push_back(p);
    ASSERT_FALSE(trail.empty());
    for (const EftGlowPart *p : trail) EXPECT_TRUE(p->flags & kGlowPartTrail);
    std::vector<f32> lives;
    for (const EftGlowPart *p : trail) lives.push_back(p->life);
    Ot_Reset();
    // The glow is in the middle of its fade-out. Full alpha makes sure that a missing packet comes
    // from the tongue's kind and not from the fade.
    EftGlow_Get(0)->alpha = kOne;
    // Drawing without an update keeps the set of live tongues equal to the one sorted above, so
    // the counts can be compared.
    BtlTaskList_Draw(root);
    EXPECT_EQ(AllLinked().size(), drawn.size()) << "one packet a non-trail tongue";
    Ot_Reset();
    BtlTaskList_Update(root);
    for (size_t i = 0; i < trail.size(); i++) {
        if (!(lives[i] > kZero)) continue;  // freed by this step
        EXPECT_EQ(trail[i]->life, lives[i] - kOne) << "stepped";
    }
}

TEST_F(Glows, AtMostSeventyRecordsAreHandedOutForEveryGlow) {
    // The manager reports 140 records, yet the limit that binds is 70, shared by both glows and
    // not granted to each.
    EXPECT_EQ(EftGlow_GetMgr()->partMax, 140);
    ASSERT_EQ(EftGlow_Start(0), 1);
    ASSERT_EQ(EftGlow_Start(1), 1);
    for (int i = 0; i < 12; i++) {
        Frame();
        EXPECT_LE(EftGlow_GetMgr()->usedParts, kEftGlowFreshParts);
        EXPECT_LE(Tongues(0).size() + Tongues(1).size(), 70u);
    }
    // Twelve frames are enough to reach the limit: the first update alone spawns at least 14
    // tongues for a glow.
    EXPECT_EQ(EftGlow_GetMgr()->usedParts, kEftGlowFreshParts);
    EXPECT_FALSE(Tongues(1).empty());
}

TEST_F(Glows, ChangeTypeReachesObjectsZeroAndOneUntilTheNextUpdate) {
    ASSERT_EQ(EftGlow_Start(0), 1);
    ASSERT_EQ(EftGlow_Start(1), 1);
    sW.chars = 3;
    // The new tree is built with three characters, so object 2 is in the scene. The two glows
    // started above went with the old tree.
    Start();
    ASSERT_EQ(EftGlow_Start(2), 1);
    ASSERT_EQ(EftGlow_Start(0), 1);
    // The whole record is copied so that memcmp notices a change in any byte.
    const EftGlow before = *EftGlow_Get(2);
    EftGlow_ChangeType(2, 5, 0);
    EXPECT_EQ(memcmp(&before, EftGlow_Get(2), sizeof before), 0) << "object 2: nothing";
    EftGlow_ChangeType(0, 9, 0);
    EXPECT_TRUE(EftGlow_Get(0)->flags & kGlowTextured);
    // A request for type 9 is stored as type 8 with the textured flag and two layers.
    EXPECT_EQ(EftGlow_Get(0)->type, 8);
    EXPECT_EQ(EftGlow_Get(0)->layers, 2);
    EftGlow_ChangeType(0, -1, 0);
    EXPECT_EQ(EftGlow_Get(0)->type, 8) << "a negative type is ignored";
    Frame();
    EXPECT_EQ(EftGlow_Get(0)->type, 2) << "the update sets the owner's type again";
    EXPECT_FALSE(EftGlow_Get(0)->flags & kGlowTextured);
}

// Colour blocks: types past the tables set no colour and answer 0.
TEST_F(Glows, TypesPastTheTablesSetNoColour) {
    const u32 cfg = sW.cfg, plainAt = cfg + u32{offsetof(EftGlowCfg, color)},
              texAt = cfg + u32{offsetof(EftGlowCfg, colorTex)};
    struct Case {
        int type, flags;
        GAddr want;
    };
    // Blocks lie 80 bytes apart: plain type 8 is at 640 and is the last one, so 9 answers 0. Flag
    // 0x40 selects the textured table, where type 3 is at 240.
    const Case cases[] = {{0, 0, plainAt},
                          {8, 0, plainAt + 8 * 80},
                          {9, 0, 0},
                          {-1, 0, 0},
                          {3, 0x40, texAt + 3 * 80},
                          {4, 0x2, 0},
                          {11, 0, 0}};
    for (const Case &c : cases) EXPECT_EQ(EftGlow_GetColors(c.type, c.flags), c.want) << c.type << " " << c.flags;
    ASSERT_EQ(EftGlow_Start(0), 1);
    EftGlow *g = EftGlow_Get(0);
    const Vec4 colour = g->colorA;
    for (int type : {11, 200, -3}) {
        EftGlow_SetType(g, type, 0);
        // A refused type must leave both the colour and the stored type 2 from the start
        // untouched.
        EXPECT_EQ(g->colorA.y.bits, colour.y.bits) << type;
        EXPECT_EQ(g->type, 2) << type;
    }
    EftGlow_SetType(g, 10, 0);
    EXPECT_EQ(g->type, 8);
    // The factor is about 1/255, so a colour byte of 140 becomes roughly 0.549.
    EXPECT_EQ(g->colorA.y, f32::fromInt(140) * F32(0x3B808080)) << "textured block 0";
}

TEST_F(Glows, AGlowWhoseTypeWasRefusedFadesWithItsPairedTongues) {
    // The aura type is past the tables, so no colour layer is ever counted; the fade pairs every
    // new tongue with one of the layers all the same.
    sW.auraType = 200;
    // The refused type doesn't stop the start, which still answers 1; the glow simply has zero
    // layers. Its fade-out must end within the usual seven frames.
    ASSERT_EQ(EftGlow_Start(0), 1);
    EXPECT_EQ(EftGlow_Get(0)->layers, 0);
    Frame();
    ASSERT_EQ(EftGlow_FadeOut(0), 1);
    int frames = 0;
    while (EftGlow_Get(0) && frames < 20) {
        Frame();
        frames++;
    }
    EXPECT_LE(frames, 7);
    EXPECT_TRUE(Tongues(0).empty());
}

TEST_F(Glows, AnimationFramesBelowOneCountAsOne) {
    // As floats these are 0, -1 and 0.5. Each counts as a single frame, so the animation timer has
    // to stay at 0 through three updates.
    for (u32 bits : {0x00000000u, 0xBF800000u, 0x3F000000u}) {
        sCfg.animFrames.bits = bits;
        Start();
        ASSERT_EQ(EftGlow_Start(0), 1);
        for (int i = 0; i < 3; i++) Frame();
        for (const EftGlowPart *p : Tongues(0)) EXPECT_EQ(p->animTimer, 0) << std::hex << bits;
    }
}

// The configuration is outside data: a short or bad one starts no glow and says so once.
TEST_F(Glows, ARefusedConfigurationStartsNoGlow) {
    struct Case {
        const char *what;
        s32 bytes;
        int row, shape;
        bool ok;
    };
    // The whole configuration is 2608 bytes. Valid shapes run from 0 to 19, so 19 passes while 20
    // and -1 are refused, whichever row holds them. An empty entry is refused without a message.
    const Case cases[] = {{"whole", 2608, 0, 0, true},
                          {"one byte short", 2607, 0, 0, false},
                          {"empty entry: silent", 0, 0, 0, false},
                          {"shape 20", 2608, 4, 20, false},
                          {"negative shape", 2608, 9, -1, false},
                          {"last shape", 2608, 9, 19, true}};
    for (const Case &c : cases) {
        sCfg = EftGlowFile_Plain();
        sCfg.nodeTable[c.row].shape = c.shape;
        sW.cfgBytes = c.bytes;
        // Only Start() runs under the capture, so the message must come from creating the manager
        // and not from later frames.
        testing::internal::CaptureStderr();
        Start();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(EftGlow_Start(0), c.ok ? 1 : 0) << c.what;
        // The answer is 1 even for a refused configuration, since the manager itself exists.
        // IsActive() is what tells the two apart.
        EXPECT_EQ(EftGlow_Request(0, 0), 1) << c.what;
        EXPECT_EQ(EftGlow_IsActive(0), c.ok ? 1 : 0) << c.what;
        for (int i = 0; i < 3; i++) Frame();
        if (c.ok) {
            EXPECT_EQ(err, "") << c.what;
        } else if (c.bytes == 0) {
            EXPECT_EQ(err, "") << c.what;
        } else {
            // Searching backwards from position 0 can match at the very start only, so this is a
            // prefix test.
            EXPECT_EQ(err.rfind("qor: effect: glow", 0), 0u) << c.what << ": " << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_EQ(EftGlow_GetColors(0, 0), 0u) << c.what;
        }
    }
}

TEST_F(Glows, TonguesAreCameraFacingPacketsInTheirLayer) {
    ASSERT_EQ(EftGlow_Start(0), 1);
    for (int i = 0; i < 6; i++) Frame();
    const std::vector<At> all = AllLinked();
    ASSERT_FALSE(all.empty());
    int pairs = 0, plain = 0;
    for (const EftGlowPart *p : Tongues(0)) (p->pair ? pairs : plain)++;
    int slot0 = 0, slot1 = 0;
    for (const At &a : all) {
        (a.entry == 0 ? slot0 : slot1)++;
        EXPECT_EQ(Rd32(a.p, 0), 0x20000008u);
        EXPECT_EQ(Rd64(a.p, 16), 0xE400000000008001ull);
        EXPECT_EQ(Rd64(a.p, 24), 0x0042142142142160ull);
        EXPECT_EQ(Rd64(a.p, 32), 0x5Cull);
        EXPECT_NE(Rd64(a.p, 40), 0ull);
    }
    // Each live tongue links one packet, so the two slot counts must match the plain and the
    // paired tongues exactly.
    EXPECT_EQ(slot0, plain);
    EXPECT_EQ(slot1, pairs);
    // The dash is looked up while drawing, so the same tongues change slot without an update in
    // between.
    sW.dash = 1;
    Ot_Reset();
    BtlTaskList_Draw(root);
    for (const At &a : AllLinked()) EXPECT_EQ(a.entry, 1) << "circle-dashing: every tongue in slot 1";
    sW.paused = 1;
    // Spawning draws random numbers, so an unchanged random state shows that the paused frame
    // spawned nothing.
    const u64 draws = gPortRandNext;
    Frame();
    EXPECT_EQ(gPortRandNext, draws) << "paused: no spawns";
}
}  // namespace
