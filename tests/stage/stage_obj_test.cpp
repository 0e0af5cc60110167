// Breakable stage objects: breaking with children, the break animation and its debris, the
// hidden-item and ranked rock rewards, part key animation, paths, and damaged object data.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle/flow/battle_work.h"
#include "port/core/pending.h"
#include "port/core/platform_random.h"
#include "stage_fixture.h"

namespace {
// One hook call as the test sees it. The hook's name, with a sound's kind and id appended, goes in
// `what`, so a test can count calls by comparing strings. Values a hook does not pass stay 0:
// power and time for a sound, everything for a reward.
struct Call {
    std::string what;
    Vec4 pos;
    float nearDist, farDist, power, time;
};
std::vector<Call> gCalls;
// Filled from two sources, the unblock hook below and the pending-call recorder that SetUp
// installs. A check on its size or emptiness therefore covers both kinds of call.
std::vector<std::string> gNotes;
// The hooks read these at each call, so a test can change them between two breaks without
// installing the hooks again. A gSeq of 3 is during the fight, 2 is before it.
int gSeed, gSeq = 3;

// The entries are matched to the hook table by position, so their order must follow its fields.
// The lambdas capture nothing, and so their results have to go to the globals above.
const StgObjHooks kHooks{
    [] { return gSeed; },
    [] { return gSeq; },
    [](const Vec4 *p, f32 n, f32 f, f32 power, f32 time) {
        gCalls.push_back({"shake", *p, Hv(n), Hv(f), Hv(power), Hv(time)});
    },
    [](const Vec4 *p, f32 n, f32 f, f32 power, f32 time) {
        gCalls.push_back({"rumble", *p, Hv(n), Hv(f), Hv(power), Hv(time)});
    },
    [](const Vec4 *p, int kind, int id, f32 n, f32 f) {
        gCalls.push_back({"sound " + std::to_string(kind) + " " + std::to_string(id), *p, Hv(n), Hv(f), 0, 0});
    },
    [] { gCalls.push_back({"reward", {}, 0, 0, 0, 0}); },
    [](int obj) { gNotes.push_back("StgNav_UnblockObj " + std::to_string(obj)); },
};

StgBuildPart Shown(StgBuildVec pos, float radius) { return StgBuildPart{pos, radius, {}, 0, 1}; }
StgBuildPart Hidden(StgBuildVec pos, float radius) { return StgBuildPart{pos, radius, {}, 0, 0}; }
// A piece of one key: flown as a debris body.
StgBuildPart Rigid(StgBuildVec at) { return StgBuildPart{{0, 0, 0}, 5, {{at.x, at.y, at.z, 0}}, 0, 0}; }
// A key-framed piece from (0, -10, 0) at frame 0 to (40, -50, 20) at frame 80, turning 90° about y.
StgBuildPart Keyed() {
    // A key is x, y, z, frame and then three angles in degrees; the 80 after the key list is the
    // end frame. More than one key is what makes the piece key-framed instead of rigid.
    return StgBuildPart{{0, 0, 0}, 5, {{0, -10, 0, 0}, {40, -50, 20, 80, 0, 90, 0}}, 80, 0};
}

// Gives each object one intact and one broken part at the same place. Once bound, parts[0] is the
// intact one and parts[1] the broken one, which the part checks rely on. A parent of -1 makes the
// object a root.
StgBuildObj Obj(s32 type, s32 parent, StgBuildVec at, float radius) {
    StgBuildObj o;
    o.type = type, o.parent = parent, o.hp = 10;
    o.intact = {Shown(at, radius)};
    o.broken = {Hidden(at, radius)};
    return o;
}

// Gives the tests one zone with a flat floor at y 0 and no objects. The y axis points down, so
// smaller values are higher and objects standing on the floor have a negative y.
StageFileBuilder Arena() {
    StageFileBuilder b;
    b.zones = {{0, 0, 1000, 1000, b.AddMesh(StageFileBuilder::Floor(-1000, -1000, 1000, 1000, 0)), {}, {}}};
    b.waterY = -1000;  // far above: the debris flies in air
    return b;
}

const StgPart *PartOf(const StgObj *o, int k) { return Port_Ptr<StgPart>(o->parts[k]); }
// Takes one step more than PartOf: `pieces` is itself the address of a table of addresses, so both
// the table and its entry have to be resolved.
const StgPart *PieceOf(const StgObj *o, u32 k) { return Port_Ptr<StgPart>(Port_Ptr<GAddr>(o->pieces)[k]); }
const StgNode *NodeOfPiece(const StgObj *o, u32 k) { return Port_Ptr<StgNode>(PieceOf(o, k)->node); }

class StageObjTest : public StageFixture {
protected:
    // Clears the recordings, the reward state and the two steering values, because all of them are
    // globals that would carry over from the test before. Ids 100 and 101 become the two sides'
    // fighters; the reward tests use 102 as an id that belongs to neither.
    void SetUp() override {
        StageFixture::SetUp();
        gCalls.clear();
        gNotes.clear();
        gSeed = 0, gSeq = 3;
        Battle_GetSetup()->rule.nextUnlock = 0;
        Battle_GetResult()->foundItem = 0;
        Battle_GetSetup()->sides[0].objId = 100;
        Battle_GetSetup()->sides[1].objId = 101;
        StgObj_SetHooksForTest(&kHooks);
        Pending_SetRecorderForTest([](const char *call) { gNotes.push_back(call); });
    }
    // Takes the recorder and the hooks out before the base fixture tears the stage down, so
    // nothing done there is recorded.
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        StgObj_SetHooksForTest(nullptr);
        StageFixture::TearDown();
    }
    // Shared by the tests and not reset in SetUp, so a test that checks positions or pushes has to
    // set it first.
    static inline Vec4 sHit{};
    int Destroy(int objId, int i) { return BtlStage_DestroyObj(objId, i, &sHit); }
    int Count(const std::string &what) const {
        int n = 0;
        for (const Call &c : gCalls) n += c.what == what;
        return n;
    }
};

// ---- breaking ----

TEST_F(StageObjTest, AParentBreaksItsChildrenAndTheSoundPlaysOnceAtTheLastIntactPart) {
    // Objects 0, 1 and 2 form a chain of parent, child and grandchild, and object 3 stands alone.
    // Destroying object 0 must reach the grandchild through object 1 and leave object 3 as it was.
    StageFileBuilder b = Arena();
    b.objs = {Obj(0x40, -1, {0, -20, 0}, 30), Obj(0x02, 0, {100, -10, 50}, 20), Obj(0x100, 1, {200, 0, 0}, 10),
              Obj(0, -1, {300, 0, 0}, 10)};
    b.objs[2].intact.clear();  // no first intact part: broken, but neither counted nor heard
    ASSERT_EQ(Bind(b), 1);
    sHit = P(1, 2, 3);
    EXPECT_EQ(Destroy(-1, 0), 1);
    for (int i = 0; i < 3; i++) {
        const StgObj *o = BtlStage_GetObj(i);
        // State 3 is two bits: 1 for broken and 2 for the break animation still running. When the
        // animation ends only the 1 is left.
        EXPECT_EQ(o->state, 3) << i;
        EXPECT_EQ(o->hp, 0) << i;
        // The children take over the position of the hit on the parent; each of the three must
        // hold the z of 3 set above.
        EXPECT_EQ(Hv(o->hitPos.z), 3.0f) << i;
        if (i != 2) {
            EXPECT_EQ(PartOf(o, 0)->flags & 1, 0) << "intact part hidden " << i;
            EXPECT_EQ(PartOf(o, 1)->flags & 1, 1) << "broken part shown " << i;
        }
    }
    EXPECT_EQ(BtlStage_GetObj(3)->state, 0) << "not a child";
    EXPECT_EQ(BtlStage_IsObjBroken(2), 1);
    // Object 1 was built with type 0x02, so the 0 here comes from its being broken. Object 3 is
    // intact and reads 0 because that is its real type.
    EXPECT_EQ(BtlStage_GetObjType(1), 0) << "a broken object has no type";
    EXPECT_EQ(BtlStage_GetObjType(3), 0);
    ASSERT_EQ(Count("sound 1 8"), 1);
    for (const Call &c : gCalls)
        if (c.what == "sound 1 8") {
            EXPECT_EQ(Hv(c.pos.x), 100.0f) << "the last broken object with an intact part";
            // The ranges grow with the radius of the object that is heard: 20 + 200 = 220 near and
            // 20 + 1500 = 1520 far. Object 0, with radius 30, would have given 230 and 1530.
            EXPECT_EQ(c.nearDist, 220.0f);
            EXPECT_EQ(c.farDist, 1520.0f);
        }
    EXPECT_EQ(Count("shake"), 1) << "only the 0x40 parent shakes";
    ASSERT_EQ(gNotes.size(), 1u);
    EXPECT_EQ(gNotes[0], "StgNav_UnblockObj 0");

    gCalls.clear();
    // Breaking or damaging an object that is already broken must do nothing: the call returns 0,
    // the list of broken objects stays empty, and no shake, rumble or sound is repeated.
    static StgBreakInfo info{};
    EXPECT_EQ(BtlStage_BreakObj(1, &sHit, &info), 0) << "already broken";
    EXPECT_EQ(info.count, 0);
    EXPECT_EQ(BtlStage_DamageObj(1, 5), 0);
    EXPECT_TRUE(gCalls.empty());
}

// Three type bits select the impact, and 0x10 wins over the others: 0x30 and 0x70 give the same
// values as 0x10 alone. Type 0x07 has none of the three bits and gives neither shake nor rumble.
TEST_F(StageObjTest, ImpactsShakeAndRumbleByTypeBits) {
    struct Case {
        s32 type;
        float nearAdd;
        // Held as float bits so that the comparison is exact. 0x3E999999, for example, is one step
        // below the float nearest to 0.3, so a decimal 0.3f in the table would not match.
        u32 camPower, camTime, padPower, padTime;  // 0 power: no impact
    };
    const Case cases[] = {
        {0x10, 100, 0x3F800000, 0x3E999999, 0x3F000000, 0x3DCCCCCC},
        {0x30, 100, 0x3F800000, 0x3E999999, 0x3F000000, 0x3DCCCCCC},
        {0x20, 100, 0x40000000, 0x3F000000, 0x3F4CCCCC, 0x3E4CCCCC},
        {0x40, 300, 0x40400000, 0x3F333333, 0x3F800000, 0x3E999999},
        {0x70, 100, 0x3F800000, 0x3E999999, 0x3F000000, 0x3DCCCCCC},
        {0x07, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        StageFileBuilder b = Arena();
        b.objs = {Obj(c.type, -1, {10, -20, 30}, 25)};
        ASSERT_EQ(Bind(b), 1);
        gCalls.clear();
        Destroy(-1, 0);
        if (!c.camPower) {
            EXPECT_EQ(Count("shake") + Count("rumble"), 0) << c.type;
        } else {
            // Shake comes first and rumble second, and exactly one more call follows. A second
            // impact for a type with several bits set would raise the count and fail here.
            ASSERT_EQ(gCalls.size(), 3u) << c.type;
            const Call &s = gCalls[0], &r = gCalls[1];
            EXPECT_EQ(s.what, "shake");
            // With a radius of 25 the near distance is 125 for 0x10 and 0x20 and 325 for 0x40. The
            // far distances add 1500 for the shake and 1000 for the rumble, whatever the type.
            EXPECT_EQ(s.nearDist, 25 + c.nearAdd) << c.type;
            EXPECT_EQ(s.farDist, 1525.0f);
            EXPECT_EQ(Fv(s.power).bits, c.camPower) << c.type;
            EXPECT_EQ(Fv(s.time).bits, c.camTime) << c.type;
            EXPECT_EQ(r.nearDist, 25 + c.nearAdd);
            EXPECT_EQ(r.farDist, 1025.0f);
            EXPECT_EQ(Fv(r.power).bits, c.padPower) << c.type;
            EXPECT_EQ(Fv(r.time).bits, c.padTime) << c.type;
            EXPECT_EQ(Hv(s.pos.z), 30.0f);
        }
        // The loop binds a new stage for each case, so this one has to be ended first.
        BtlStage_Term();
    }
}

TEST_F(StageObjTest, DamageBreaksAtTheHitPointsAndBadIndexesChangeNothing) {
    StageFileBuilder b = Arena();
    b.objs = {Obj(0, -1, {0, 0, 0}, 10)};
    b.objs[0].hp = 30;
    ASSERT_EQ(Bind(b), 1);
    EXPECT_EQ(BtlStage_DamageObj(0, 29), 0);
    // DamageObj takes the points off and reports that none are left, but does not break the object
    // itself: its state is still 0 further down. The caller has to act on the returned 1.
    EXPECT_EQ(BtlStage_DamageObj(0, 1), 1) << "damage equal to what is left destroys";
    EXPECT_EQ(BtlStage_GetObj(0)->hp, 0);
    // Indexes from zones and effect hits are checked before anything happens.
    for (int i : {-1, 1, 64, 0x7FFFFFFF}) {
        EXPECT_EQ(BtlStage_DamageObj(i, 5), 0) << i;
        BtlStage_DestroyObjByAttack(100, i, &sHit);
        EXPECT_EQ(BtlStage_IsObjBroken(i), 0) << i;
    }
    // The streamed gNotes[0] is evaluated only when the check fails, and then the list has at
    // least one entry.
    EXPECT_TRUE(gNotes.empty()) << gNotes[0];
    EXPECT_EQ(BtlStage_GetObj(0)->state, 0);
    // Reset in mode 1 shows all broken; mode 0 restores the definitions.
    BtlStage_ResetObjs(1);
    // Broken without the animation bit, unlike the 3 that a hit gives, so the object appears in
    // its final broken form at once.
    EXPECT_EQ(BtlStage_GetObj(0)->state, 1);
    EXPECT_EQ(PartOf(BtlStage_GetObj(0), 0)->flags & 1, 0);
    BtlStage_ResetObjs(0);
    EXPECT_EQ(BtlStage_GetObj(0)->state, 0);
    EXPECT_EQ(BtlStage_GetObj(0)->hp, 30);
    EXPECT_EQ(PartOf(BtlStage_GetObj(0), 0)->flags & 1, 1);
    EXPECT_EQ(PartOf(BtlStage_GetObj(0), 1)->flags & 1, 0);
}

// ---- the break animation ----

TEST_F(StageObjTest, TheBreakAnimatesSeventyFourUpdatesAndReleasesItsDebris) {
    // The animation moves two frames per update, so the end frame of 148 takes 74 updates. The
    // keyed piece ends at frame 80, well before the whole break does.
    StageFileBuilder b = Arena();
    StgBuildObj o = Obj(0x01, -1, {0, -20, 0}, 30);
    // Four rigid pieces and one keyed piece give four bodies in the pool. The fifth piece is there
    // for the dust: without piece 4 only piece 0 would raise any.
    o.pieces = {Rigid({5, -10, 5}), Keyed(), Rigid({-5, -10, 5}), Rigid({0, -12, 0}), Rigid({0, -14, 0})};
    b.objs = {o};
    ASSERT_EQ(Bind(b), 1);
    sHit = P(100, 0, 0);
    Destroy(-1, 0);
    const StgObj *obj = BtlStage_GetObj(0);
    int updates = 0;
    // The limit of 200 keeps an animation that does not end from hanging the test; the count check
    // after the loop then fails.
    while ((obj->state & 2) && updates < 200) {
        BtlStage_Update();
        updates++;
        if (updates == 1) {
            EXPECT_EQ(obj->animEnd, 148);
            EXPECT_EQ(StgRigidList_Count(StgRigid_GetPool()->activeHead), 4);
            // A node's body is above 0 for a body in the pool, 0 for a keyed piece, and -1 when no
            // body could be had, as the full-pool test below shows.
            EXPECT_GT(NodeOfPiece(obj, 0)->body, 0);
            EXPECT_EQ(NodeOfPiece(obj, 1)->body, 0) << "a keyed piece has no body";
            EXPECT_EQ(std::count(gNotes.begin(), gNotes.end(), "EftGndDust_SpawnDebris"), 2) << "pieces 0 and 4";
        }
        if (updates == 40) {
            // Frame 80: the keyed piece is at its last key, turned a quarter about y.
            const StgNode *n = NodeOfPiece(obj, 1);
            EXPECT_NEAR(Hv(n->mtx.row[3].x), 40.0f, 1e-4);
            EXPECT_NEAR(Hv(n->mtx.row[3].y), -50.0f, 1e-4);
            // A quarter turn about y puts the sine of 90°, which is 1, in this corner of the
            // matrix. The absolute value leaves the direction of the turn open.
            EXPECT_NEAR(std::fabs(Hv(n->mtx.m[0][2])), 1.0f, 1e-4);
            // The rigid pieces follow their bodies: pushed along +x and falling.
            EXPECT_GT(Hv(NodeOfPiece(obj, 0)->mtx.row[3].x), 5.0f);
        }
    }
    EXPECT_EQ(updates, 74);
    // The running bit is cleared, the broken bit stays and the frame goes back to 0, so later
    // updates have nothing to animate.
    EXPECT_EQ(obj->state, 1);
    EXPECT_EQ(obj->frame, 0);
    EXPECT_EQ(StgRigidList_Count(StgRigid_GetPool()->activeHead), 0) << "every body released";
}

TEST_F(StageObjTest, WithThePoolFullARigidPieceStaysOnItsFirstKey) {
    StageFileBuilder b = Arena();
    StgBuildObj o = Obj(0, -1, {0, -20, 0}, 30);
    o.pieces = {Rigid({7, -11, 3})};
    b.objs = {o};
    ASSERT_EQ(Bind(b), 1);
    static Vec4 at{};
    // Takes bodies until creation fails, which leaves no free one for the piece that breaks next.
    while (StgRigid_Create(&at, Fv(1), 0) > 0) {
    }
    Destroy(-1, 0);
    const StgObj *obj = BtlStage_GetObj(0);
    for (int i = 0; i < 10; i++) BtlStage_Update();
    const StgNode *n = NodeOfPiece(obj, 0);
    EXPECT_EQ(n->body, -1);
    EXPECT_EQ(Hv(n->mtx.row[3].x), 7.0f);
    EXPECT_EQ(Hv(n->mtx.row[3].y), -11.0f);
    EXPECT_EQ(Hv(n->mtx.row[3].z), 3.0f);
    while (obj->state & 2) BtlStage_Update();
    // The 127 bodies belong to this test. The piece's body of -1 must not be released as if it
    // were a real one, or the count would drop.
    EXPECT_EQ(StgRigidList_Count(StgRigid_GetPool()->activeHead), 127) << "nothing of the full pool was released";
}

// Bit 8 of the battle flags holds the animation: the frame stays at 0 although the object is
// broken. With the flag gone, one update brings it to 2.
TEST_F(StageObjTest, FrozenObjectsDoNotAnimate) {
    StageFileBuilder b = Arena();
    b.objs = {Obj(0, -1, {0, 0, 0}, 10)};
    ASSERT_EQ(Bind(b), 1);
    Destroy(-1, 0);
    gBattleWork.flags |= 1u << 8;
    BtlStage_UpdateObjs();
    EXPECT_EQ(BtlStage_GetObj(0)->frame, 0);
    gBattleWork.flags = 0;
    BtlStage_UpdateObjs();
    EXPECT_EQ(BtlStage_GetObj(0)->frame, 2);
}

// ---- rewards ----

// Three item holders among five objects; the others hold nothing.
StageFileBuilder Rocks() {
    StageFileBuilder b = Arena();
    b.envId = 9;
    // Objects 0, 2 and 3 hold items and so have ranks 0, 1 and 2. The rank differs from the object
    // index from the second holder on, which lets a test tell the two apart.
    for (int i = 0; i < 5; i++) b.objs.push_back(Obj(i == 0 || i == 2 || i == 3 ? kStgObjItem : 0, -1, {0, 0, 0}, 5));
    return b;
}

TEST_F(StageObjTest, TheRankedSeedPicksOneItemHolderByRank) {
    struct Case {
        int seed, obj, owner;
        u32 want;  // 0: no event
    };
    // An event is this base plus twice the object index plus the side. For environment 9, object 3
    // broken by side 1 gives base + 7. Each environment has 128 values, enough for objects 0 to 63
    // with two sides.
    const u32 base = 0x52420001 + 9 * 128;
    // The chosen rank follows the seed less one, wrapped at the number of holders: seed 1 gives
    // rank 0, seed 3 gives rank 2, and seed 4 gives 3 mod 3 = 0 again. Seed 0 turns the ranked
    // event off.
    const Case cases[] = {
        {1, 0, 100, base + 0},      // rank 0: object 0, side 0
        {3, 3, 101, base + 6 + 1},  // rank 2: object 3, side 1
        {4, 0, 100, base},          // wraps back to rank 0
        {3, 0, 100, 0},             // not the chosen rock
        {1, 1, 100, 0},             // not an item holder
        {1, 0, 102, 0},             // not a side's fighter
        {0, 0, 100, 0},             // no ranked round
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Bind(Rocks()), 1);
        gSeed = c.seed;
        // An event is written only over a 0, so one left from the previous case would block this
        // one.
        Battle_GetResult()->foundItem = 0;
        BtlStage_DestroyObjByAttack(c.owner, c.obj, &sHit);
        EXPECT_EQ(static_cast<u32>(Battle_GetResult()->foundItem), c.want) << c.seed << " " << c.obj;
        EXPECT_EQ(Count("reward"), c.want ? 1 : 0);
        // Reading the event gives its low 16 bits only: 0x52420481, for object 0 and side 0, reads
        // as 0x0481.
        EXPECT_EQ(static_cast<u32>(Port_RankedRockEvent()), c.want & 0xFFFF);
        gCalls.clear();
        BtlStage_Term();
    }
}

TEST_F(StageObjTest, TheRankedEventIsWrittenOnceAndNeverOutsideTheFight) {
    ASSERT_EQ(Bind(Rocks()), 1);
    gSeed = 1;
    gSeq = 2;
    BtlStage_DestroyObjByAttack(100, 0, &sHit);
    EXPECT_EQ(Battle_GetResult()->foundItem, 0) << "before the fight";
    // The rock broke even though no event was written, so it has to be made whole before it can be
    // broken again.
    BtlStage_ResetObjs(0);
    gSeq = 3;
    Battle_GetResult()->foundItem = 7;  // a hidden item already found
    BtlStage_DestroyObjByAttack(100, 0, &sHit);
    EXPECT_EQ(Battle_GetResult()->foundItem, 7);
    BtlStage_ResetObjs(0);
    Battle_GetResult()->foundItem = 0;
    BtlStage_DestroyObjByAttack(100, 0, &sHit);
    const s32 first = Battle_GetResult()->foundItem;
    EXPECT_NE(first, 0);
    gSeed = 3;  // now the third holder is the rock, but one event was written already
    BtlStage_DestroyObjByAttack(100, 3, &sHit);
    EXPECT_EQ(Battle_GetResult()->foundItem, first);
    gSeq = 2;
    // The event is still stored in the result; only the step of the battle hides it from the
    // reader.
    EXPECT_EQ(Port_RankedRockEvent(), 0) << "read only from the fight on";
}

// Object 64 is the only holder, so seed 1 picks it by rank, and it still must not write. Its
// offset, 64 * 2 = 128, would be the event of object 0 in the next environment. Breaking it works
// as usual.
TEST_F(StageObjTest, ObjectSixtyFourNeverMarks) {
    StageFileBuilder b = Arena();
    for (int i = 0; i < 65; i++) b.objs.push_back(Obj(i == 64 ? kStgObjItem : 0, -1, {0, 0, 0}, 5));
    ASSERT_EQ(Bind(b), 1);
    gSeed = 1;
    BtlStage_DestroyObjByAttack(100, 64, &sHit);
    EXPECT_EQ(BtlStage_IsObjBroken(64), 1);
    EXPECT_EQ(Battle_GetResult()->foundItem, 0);
}

TEST_F(StageObjTest, TheHiddenItemDrawsOnlyWhenAllElseHolds) {
    ASSERT_EQ(Bind(Rocks()), 1);
    // Not an item holder, no rule word, or an attack without a fighter: no draw at all.
    struct Case {
        int objId, obj, rule;
    };
    for (Case c : {Case{100, 1, 5}, Case{100, 0, 0}, Case{-1, 0, 5}}) {
        BtlStage_ResetObjs(0);
        Battle_GetSetup()->rule.nextUnlock = c.rule;
        // Shows that no number was drawn: after the break the generator must still give the first
        // number of seed 77. A single draw in between would give the second instead.
        Port_Srand(77);
        StgObj_DestroyWithOwner(c.objId, -1, c.obj, &sHit);
        const u32 next = Port_Rand();
        Port_Srand(77);
        EXPECT_EQ(next, Port_Rand()) << c.objId << " " << c.obj << " drew";
    }
    // All hold: the draw decides, one in eight (bits 8 to 10 clear).
    u32 seed = 1;
    for (;; seed++) {
        Port_Srand(seed);
        if (((Port_Rand() >> 8) & 7) == 0) break;
    }
    BtlStage_ResetObjs(0);
    Battle_GetSetup()->rule.nextUnlock = 5;
    // Finding the seed used up its first number, so the generator is seeded again and the break
    // then draws the number that was tested.
    Port_Srand(seed);
    Destroy(100, 0);
    EXPECT_EQ(Battle_GetResult()->foundItem, 5);
    // The pending unlock moves to the result and is cleared, so a second rock cannot give it
    // again.
    EXPECT_EQ(Battle_GetSetup()->rule.nextUnlock, 0);
    EXPECT_EQ(Count("reward"), 1);
}

// ---- key animation ----

TEST(StgWrapRange, WrapsIntoThePiRangeAndNeverLoops) {
    struct Case {
        u32 in;
        float want;
    };
    // The range is one full turn wide, so w is what one step adds or takes away: 4 becomes 4 -
    // 6.28319 = -2.28319.
    const float pi = 3.1415925f, w = 2 * pi;
    const Case cases[] = {
        {0x40000000, 2.0f},           // inside
        {0x40800000, 4.0f - w},       // 4: one step down
        {0xC0800000, -4.0f + w},      // -4: one step up
        {0x7FC00000, 0.0f},           // NaN
        {0x7F800000, 0.0f},           // +inf
        {0xFF800000, 0.0f},           // -inf
    };
    for (const Case &c : cases) {
        const f32 r = Stg_WrapRange(-Fv(pi), Fv(pi), F32(c.in));
        EXPECT_NEAR(Hv(r), c.want, 1e-5) << std::hex << c.in;
    }
    // Large finite inputs. Near 1e9, the third value, neighbouring floats are 64 apart, so taking
    // off 6.28 changes nothing and a loop of single steps would not end. Only the range of the
    // result is checked.
    for (u32 huge : {0x7F7FFFFFu, 0xFF7FFFFFu, 0x4E6E6B28u, 0x49742400u}) {
        const f32 r = Stg_WrapRange(-Fv(pi), Fv(pi), F32(huge));
        EXPECT_TRUE(Hv(r) >= -pi && Hv(r) <= pi) << std::hex << huge << " " << Hv(r);
    }
}

TEST_F(StageObjTest, KeysInterpolateBetweenFramesAndHoldOutsideThem) {
    StageFileBuilder b = Arena();
    StgBuildObj o = Obj(0, -1, {0, 0, 0}, 5);
    StgBuildPart p = Keyed();
    // The keys sit at frames 10, 30 and 50, with the end frame at 60. Frame 20 is (20 - 10) / (30
    // - 10) = 0.5 of the way, giving x 20, y -30 and 45 degrees.
    p.keys = {{0, -10, 0, 10}, {40, -50, 20, 30, 0, 90, 0}, {0, 0, 0, 50}};
    p.endFrame = 60;
    o.pieces = {p, StgBuildPart{{0, 0, 0}, 5, {{9, 9, 9, 0}}, 0, 0}};
    b.objs = {o};
    ASSERT_EQ(Bind(b), 1);
    StgPart *part = const_cast<StgPart *>(PieceOf(BtlStage_GetObj(0), 0));
    struct Case {
        float frame;
        bool moves;
        float x, y, angleY;  // degrees
    };
    const Case cases[] = {
        {10, true, 0, -10, 0},    // on the first key
        {20, true, 20, -30, 45},  // halfway
        {30, true, 40, -50, 90},  // on the second key
        {60, true, 0, 0, 0},      // at the end frame: the last key
        {5, false, 0, 0, 0},      // before the first key: unchanged
    };
    for (const Case &c : cases) {
        static Vec4 out;
        // The -1 values are markers: before the first key both the output and the node's matrix
        // must be left untouched, and a write to either would show.
        out = P(-1, -1, -1);
        StgNode *n = Port_Ptr<StgNode>(part->node);
        n->mtx.row[3] = P(-1, -1, -1);
        StgPart_Animate(part, Fv(c.frame), &out);
        if (!c.moves) {
            EXPECT_EQ(Hv(n->mtx.row[3].x), -1.0f) << c.frame;
            EXPECT_EQ(Hv(out.x), -1.0f);
            continue;
        }
        EXPECT_NEAR(Hv(out.x), c.x, 1e-4) << c.frame;
        EXPECT_NEAR(Hv(out.y), c.y, 1e-4) << c.frame;
        const float a = c.angleY * 3.1415925f / 180;
        EXPECT_NEAR(std::fabs(Hv(n->mtx.m[0][0])), std::fabs(std::cos(a)), 1e-4) << c.frame;
    }
    // One key: a rigid piece; its only key is taken at and after the end frame.
    StgPart *one = const_cast<StgPart *>(PieceOf(BtlStage_GetObj(0), 1));
    EXPECT_EQ(StgNode_IsRigid(Port_Ptr<StgNode>(one->node)), 1);
    EXPECT_EQ(StgNode_IsRigid(Port_Ptr<StgNode>(part->node)), 0);
    static Vec4 pos;
    // This piece has end frame 0, so frame 0 is already at its end and the only key is taken as
    // the last one.
    StgPart_Animate(one, kZero, &pos);
    EXPECT_EQ(Hv(pos.x), 9.0f);
}

// ---- paths ----

TEST_F(StageObjTest, PathsAreHandedOutByIndexWhileTheStageIsBound) {
    StageFileBuilder b = Arena();
    // Each path is a list of points followed by its `first` value. The two differ in both, so a
    // wrong index shows up in the count as well as in `first`.
    b.paths = {{{{1, 2, 3}, {4, 5, 6}}, 1}, {{{7, 8, 9}}, 0}};
    ASSERT_EQ(Bind(b), 1);
    ASSERT_EQ(BtlStage_GetPathCount(), 2);
    const StgPath *p = BtlStage_GetPath(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 1);
    EXPECT_EQ(Hv(Port_Ptr<StgPathPoint>(p->points)->pos.z), 9.0f);
    EXPECT_EQ(BtlStage_GetPath0()->first, 1);
    // The table has two entries, so 2 is the first index past it. It and -1 give null instead of a
    // neighbouring address.
    EXPECT_EQ(BtlStage_GetPath(2), nullptr);
    EXPECT_EQ(BtlStage_GetPath(-1), nullptr);
    BtlStage_Term();
    EXPECT_EQ(BtlStage_GetPathCount(), 0) << "the table went with the stage";
    EXPECT_EQ(BtlStage_GetPath0(), nullptr);
}

// ---- damaged object data ----

TEST_F(StageObjTest, ObjectsReachingOutsideTheFileAreRefusedWithOneLine) {
    // The relocation checks that references land inside the file; the objects' check that what
    // they reach through them fits.
    enum What { kPartAtEnd, kNodeKeysHuge, kNodeKeysNegative };
    struct Case {
        What what;
        const char *why;
    };
    const Case cases[] = {
        {kPartAtEnd, "an object's part leaves the file"},
        {kNodeKeysHuge, "a node's keys leave the file"},
        {kNodeKeysNegative, "a node's keys leave the file"},
    };
    for (const Case &c : cases) {
        StageFileBuilder b = Arena();
        StgBuildObj o = Obj(0, -1, {0, 0, 0}, 5);
        o.pieces = {Keyed()};
        b.objs = {o};
        std::vector<u8> f = b.Build();
        u32 *w = reinterpret_cast<u32 *>(f.data());
        // References in the file are counted in words from the start of the record, so `rec` is
        // added to follow one. The file is built first and damaged afterwards, because the offsets
        // are known only then.
        const u32 rec = StageFileBuilder::kRecord, words = static_cast<u32>(f.size() / 4);
        const u32 obj = rec + w[rec + 18], node = rec + w[rec + 13];
        // Points the part at the last word of the file. The reference itself lands inside, but the
        // part it should lead to does not fit there.
        if (c.what == kPartAtEnd) w[obj + 3] = words - 1 - rec;
        // A size worked out in 32 bits could wrap: this many keys of 16 bytes would come to
        // exactly 2^32 bytes. The negative count below tests that an upper limit is not the only
        // check.
        if (c.what == kNodeKeysHuge) w[node + 16] = 0x10000000;
        if (c.what == kNodeKeysNegative) w[node + 16] = 0xFFFFFFFF;
        const std::string err = BindCapturingErrors(f);
        EXPECT_EQ(BtlStage_IsReady(), 0) << c.why;
        EXPECT_NE(err.find("qor: stage: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}
}  // namespace
