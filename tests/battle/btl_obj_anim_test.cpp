/*
 * Exercises the motion code of battle objects: loading and checking motions, sampling tracks,
 * advancing the frame, mixing layers, editing keys in place and firing events. Motions are
 * described as ObjMotion values, turned into bytes, and either packed into the fighter's table,
 * where playing decodes them into a layer buffer, or placed raw and used where they lie. The tests
 * then call one stage at a time, or the whole object pass, and read the result from the nodes, the
 * anim state or the hit state. Two later tests cover the pose as a whole: one folds its bits into
 * a single pinned hash, the other checks which bound records a set of nodes depends on.
 */
#include <functional>

#include "btl_obj_fixture.h"
#include "sys/bpe.h"

namespace {
// The second number is how many matrices come off the stack after the bone, so with 0 throughout
// each bone hangs from the one before. The three floats are the rest position, which node 80 falls
// back to when a motion has no track for it.
const std::vector<ObjBone> kBones = {{0, 0, {0, -1, 0}}, {1, 0, {0, -2, 0}}, {80, 0, {1, 2, 3}}};

// A key lists frame, x, y, z and packed rotation. A full track stores position and rotation, 24
// bytes a key, with the rotation in the last eight.
ObjTrack Full(int node, std::vector<ObjKey> keys) { return ObjTrack{node, false, std::move(keys)}; }
// A rotation-only track stores just the 8-byte packed rotation of each key, so byte offsets into
// it differ from those of a full track.
ObjTrack Rot(int node, std::vector<ObjKey> keys) { return ObjTrack{node, true, std::move(keys)}; }

class BtlAnimTest : public BtlObjFixture {
protected:
    // The fighter under test, built afresh from kBones for each test once the base fixture has
    // been set up.
    BtlObj *obj = nullptr;
    void SetUp() override {
        BtlObjFixture::SetUp();
        obj = Fighter(kBones);
    }
    // Motion n of the fighter's table: the motion packed into the heap.
    void SetMotion(int n, const ObjBytes &raw) { obj->tbl.anims[n] = Put(ObjPacked(raw)); }
    BObjNode *Node(int n) { return BtlObj_GetNode(obj, n); }
};

// ---- Loading and its checks ----

ObjMotion TwoTracks() {
    // The damage functions below patch this motion by byte position, so its layout matters: a
    // 148-byte header, then the events at 16 bytes each. Changing the number of keys, events or
    // shapes moves what they hit.
    ObjMotion m;
    m.tracks = {Full(0, {{0, 1, 2, 3, 0}, {30, 4, 5, 6, 0}}), Rot(1, {{0, 0, 0, 0, 0}, {30, 0, 0, 0, 0}})};
    // An event lists its attribute bits, its frame, a flag that marks the begin of an attack
    // window, and an argument.
    m.events = {{1, 5, 1, 0}, {2, 9, 0, 0}};
    m.shapes = {{1, 2, 3, 0, 4, 5, 6}};
    return m;
}
// Byte position of a node's track (0 none).
size_t TrackAt(const ObjBytes &b, int node) { return 4u * (b[6 + 2 * node] | b[7 + 2 * node] << 8); }

// One way to damage the bytes of TwoTracks, and what must survive loading. An event count of 0
// does not mean none: it tells the test to work out how many 16-byte events fit behind the header.
struct LoadCase {
    const char *name;
    std::function<void(ObjBytes &)> damage;
    bool keep0, keep1;
    int events;  // event count after loading
    bool shape;  // the first event keeps its shape
};
// The patched positions follow the key sizes. In node 0's full track, 4 + 24 + 20 is the high word
// of the second key's rotation; in node 1's rotation track, 4 + 12 is the same word with 8-byte
// keys. The count sits at byte 2 of a track. Raising node 0's from 2 to 3 makes it overlap node
// 1's track, and both go, while two nodes naming the very same track are accepted.
const LoadCase kLoads[] = {
    {"WholeMotionKeepsEverything", [](ObjBytes &) {}, true, true, 2, true},
    {"OffsetBelow37WordsIsDropped", [](ObjBytes &b) { ObjPut16(b, 6, 36); }, false, true, 2, true},
    {"OffsetPastTheEndIsDropped", [](ObjBytes &b) { ObjPut16(b, 8, static_cast<u16>(b.size() / 4)); }, true, false, 2,
     true},
    {"TooShortForItsKeys",
     [](ObjBytes &b) { ObjPut16(b, TrackAt(b, 1) + 2, static_cast<u16>((b.size() - TrackAt(b, 1)) / 10 + 1)); }, true,
     false, 2, true},
    {"NoKeys", [](ObjBytes &b) { ObjPut16(b, TrackAt(b, 0) + 2, 0); }, false, true, 2, true},
    {"RotationHighWordAbove3FFFFFFF", [](ObjBytes &b) { ObjPut32(b, TrackAt(b, 0) + 4 + 24 + 20, 0x40000000); }, false,
     true, 2, true},
    {"RotationHighWord3FFFFFFFIsKept", [](ObjBytes &b) { ObjPut32(b, TrackAt(b, 1) + 4 + 12, 0x3FFFFFFF); }, true, true,
     2, true},
    // Cut to what fits, the events then cover the tracks, which edits in place would rewrite.
    {"EventsPastTheEndAreCut", [](ObjBytes &b) { b[1] = 255; }, false, false, static_cast<int>(0), true},
    {"TracksRunningIntoEachOther", [](ObjBytes &b) { ObjPut16(b, TrackAt(b, 0) + 2, 3); }, false, false, 2, true},
    {"SharedTrackIsKept", [](ObjBytes &b) { ObjPut16(b, 8, static_cast<u16>(TrackAt(b, 0) / 4)); }, true, true, 2,
     true},
    {"ShapeOutsideTheMotionIsNone", [](ObjBytes &b) { ObjPut16(b, 148 + 10, 0xFFFF); }, true, true, 2, false},
};

// The load cases need both the fighter set up by BtlAnimTest and a parameter, hence the two bases.
class BtlAnimLoadTest : public BtlAnimTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(BtlAnimLoadTest, DamagedPartsAreDroppedAtLoad) {
    const LoadCase &c = GetParam();
    // The damage is done before packing, so the packed stream itself is sound and the checks on
    // the decoded motion are what gets tested.
    ObjBytes raw = TwoTracks().Bytes();
    c.damage(raw);
    SetMotion(7, raw);
    u32 size = 0;
    GAddr work = BtlObj_GetCharaWork(0);
    // Loading decodes into the given destination, returns that address and reports the decoded
    // size. A damaged part does not make the whole load fail.
    GAddr m = BtlObjAnim_Load(obj, work, 7, &size);
    ASSERT_EQ(m, work);
    EXPECT_EQ(size, raw.size());
    // A dropped track reads as address 0, the same as a node that never had one.
    EXPECT_EQ(BtlObjAnim_Track(m, 0) != 0, c.keep0);
    EXPECT_EQ(BtlObjAnim_Track(m, 1) != 0, c.keep1);
    // Byte 1 of the header is the event count, which the load lowers in place when the events
    // would run past the end.
    int events = Port_Ptr<u8>(m)[1];
    if (c.events) EXPECT_EQ(events, c.events);
    else EXPECT_EQ(events, static_cast<int>((raw.size() - 148) / 16));
    u16 shape;
    // Byte 10 of the first event is its shape offset; zero stands for no shape.
    memcpy(&shape, Port_Ptr<u8>(m) + 148 + 10, 2);
    EXPECT_EQ(shape != 0, c.shape);
}
INSTANTIATE_TEST_SUITE_P(Motions, BtlAnimLoadTest, ::testing::ValuesIn(kLoads),
                         [](const auto &info) { return std::string(info.param.name); });

// Motions that must give no motion, and never a write outside a layer buffer.
struct RefuseCase {
    // The motion number goes to both ways of starting a motion, and tooBig alters the size at the
    // head of the packed data.
    const char *name;
    int objectId;  // 0: the fighter with a work; 2: a fighter without one
    int motion;
    bool tooBig;
};
// Motion 3 is the one the test puts in the table, so the cases using it fail for another reason
// than absence, while 4 is an empty slot.
const RefuseCase kRefusals[] = {
    {"DecodesPastTheLayerBuffer", 0, 3, true}, {"NumberPastTheModelMotions", 0, 422, false},
    {"NegativeNumber", 0, -1, false},          {"AbsentMotion", 0, 4, false},
    {"FighterWithoutWork", 2, 3, false},
};
class BtlAnimRefuseTest : public BtlAnimTest, public ::testing::WithParamInterface<RefuseCase> {};

TEST_P(BtlAnimRefuseTest, GivesNoMotion) {
    const RefuseCase &c = GetParam();
    BtlObj *o = obj;
    if (c.objectId) {
        // SetUp already made object 0, so these two calls give ids 1 and 2. The assertion on
        // charaWork keeps the case honest: object 2 must have no layer buffers of its own.
        BtlObj_Create(1, 0, 1);
        ASSERT_EQ(BtlObj_Create(0, 0, 1), 2);
        o = BtlObj_Get(2);
        ASSERT_EQ(o->charaWork, 0u);
    }
    ObjBytes packed = ObjPacked(TwoTracks().Bytes());
    // The first word of the packed form is the decoded size. Claiming one byte more than a layer
    // buffer holds must be refused before anything is written.
    if (c.tooBig) ObjPut32(packed, 0, kBobjLayerBytes + 1);
    o->tbl.anims[3] = Put(packed);
    // Object 0's work is watched even when object 2 plays, so a write into another fighter's
    // buffers would show as well.
    BobjWork *w = Port_Ptr<BobjWork>(BtlObj_GetCharaWork(0));
    memset(w->layer, 0xA5, sizeof w->layer);
    // A stale address is planted so that the check for 0 proves the refused play cleared the layer
    // and did not just leave it untouched.
    o->anim.layer[0].data = 0x1234;
    EXPECT_EQ(BtlObjAnim_Play(o, 0, c.motion, 1), 0);
    EXPECT_EQ(o->anim.layer[0].data, 0u);
    BtlObjAnim_PlayAuto(o, c.motion, 2);
    EXPECT_EQ(o->anim.mode, 0u);
    // The loop below walks both layers as one run of bytes, which holds only while the two buffers
    // make up the whole array.
    static_assert(sizeof w->layer == 2 * kBobjLayerBytes);
    const u8 *bytes = &w->layer[0][0];
    // Looks at one byte in 997 to keep the test quick. A stray write of a few bytes could fall
    // between the samples; a decoded motion running over the fill is what this aims at.
    for (size_t i = 0; i < sizeof w->layer; i += 997) ASSERT_EQ(bytes[i], 0xA5) << i;
}
INSTANTIATE_TEST_SUITE_P(Motions, BtlAnimRefuseTest, ::testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

// Model motions are not copied to a layer buffer: the layer points at the motion itself, so the
// checks rewrite the original bytes. Offset 36 lies inside the header and is therefore cleared to
// 0. Slot 3 is never filled, and asking for it stops the player.
TEST_F(BtlAnimTest, ModelMotionsAreUsedInPlaceAndChecked) {
    ObjBytes raw = TwoTracks().Bytes();
    ObjPut16(raw, 6, 36);
    GAddr m = Put(raw);
    obj->tbl.modelAnims[2] = m;
    obj->tbl.modelAnimSize[2] = static_cast<u32>(raw.size());
    BtlObjAnim_PlayModel(obj, 2, 1);
    EXPECT_EQ(obj->anim.layer[0].data, m);
    EXPECT_EQ(obj->anim.mode, 1u);
    EXPECT_EQ(BtlObjAnim_Track(m, 0), 0u) << "damaged track of a model motion dropped";
    BtlObjAnim_PlayModel(obj, 3, 1);
    EXPECT_EQ(obj->anim.mode, 0u);
}

// ---- Sampling ----

struct SampleCase {
    // Describes a full track on node 0 and the frames to read from it. The frames need not rise,
    // since the cursor carried from one sample to the next is part of what is tested.
    const char *name;
    std::vector<ObjKey> keys;
    std::vector<float> frames;  // sampled in this order with one cursor
    std::vector<float> wantX;   // position x at each frame (999: the reset vector)
};
// In the backwards case frame 15 lies halfway from 10 to 30 and gives 20, frame 5 needs the
// earlier key pair again and gives 5, and 12.5 is a quarter of the way from 10 to 30, so 15. A
// single key holds at all frames, even before its own, but two keys give nothing outside their
// range.
const SampleCase kSamples[] = {
    {"OneKeyAtEveryFrame", {{7, 3, 0, 0, 0}}, {0, 7, 50}, {3, 3, 3}},
    {"OnAKeyAndHalfway", {{10, 0, 0, 0, 0}, {20, 10, 0, 0, 0}}, {10, 15, 20}, {0, 5, 10}},
    {"BackwardsRestartsTheSearch",
     {{0, 0, 0, 0, 0}, {10, 10, 0, 0, 0}, {20, 30, 0, 0, 0}},
     {15, 5, 12.5f},
     {20, 5, 15}},
    {"OutsideTheKeysGivesTheResetVector", {{10, 0, 0, 0, 0}, {20, 10, 0, 0, 0}}, {5, 25}, {999, 999}},
};
class BtlAnimSampleTest : public BtlAnimTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(BtlAnimSampleTest, TrackGivesKeysAndLinearPositions) {
    const SampleCase &c = GetParam();
    // Four distinct values that no track here contains, so a sample that fell back to the reset
    // vector cannot be mistaken for a key.
    gBtlResetVec = Vec4{F(999), F(998), F(997), F(996)};
    ObjMotion m;
    m.tracks = {Full(0, c.keys)};
    GAddr mo = Put(m.Bytes());
    GAddr tr = BtlObjAnim_Track(mo, 0);
    // The cursor must start at 0 for a new track and is then owned by the sampler, which uses it
    // to resume its key search.
    u16 cursor = 0;
    for (size_t i = 0; i < c.frames.size(); i++) {
        Vec4 pos;
        Quat rot;
        BtlObjAnim_SamplePosRot(tr, &pos, &rot, &cursor, F(c.frames[i]));
        EXPECT_FLOAT_EQ(H(pos.x), c.wantX[i]) << "frame " << c.frames[i];
        // The w of one is expected just for sampled positions; the reset vector brings its own w.
        if (c.wantX[i] != 999) {
            EXPECT_EQ(pos.w, kOne);
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Tracks, BtlAnimSampleTest, ::testing::ValuesIn(kSamples),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BtlAnimTest, HalfwayBetweenRotationsIsTheirSlerp) {
    ObjMotion m;
    // The angles are in turns, so 0.25 is 90 degrees.
    m.tracks = {Rot(1, {{10, 0, 0, 0, ObjPackedYaw(0)}, {20, 0, 0, 0, ObjPackedYaw(0.25)}})};
    GAddr tr = BtlObjAnim_Track(Put(m.Bytes()), 1);
    u16 cursor = 0;
    Quat q;
    BtlObjAnim_SampleRot(tr, &q, &cursor, F(15));
    // Halfway to a quarter turn about y: an eighth of a turn, sin(pi / 8) in y.
    EXPECT_NEAR(H(q.y), 0.38268343, 2e-4);
    EXPECT_NEAR(H(q.w), 0.92387953, 2e-4);
}

// ---- Player ----

struct StepCase {
    // Mode 0 is stopped, 1 plays once and 2 loops. The wanted values are the state after a single
    // step.
    const char *name;
    u32 mode;
    float length, step, frame;
    float wantFrame, wantPrev;
    u32 wantMode;
};
// A loop that reaches its length, 58 + 2 = 60, restarts with frame and prevFrame both 0. Playing
// once, 59 + 2 passes 60, so both are held at 60 and the mode drops to 0. Otherwise prevFrame
// takes the old frame, except when stopped, where the 5 planted by the test must stay.
const StepCase kSteps[] = {
    {"LoopWrapsToZeroDroppingTheRest", 2, 60, 2, 58, 0, 0, 2},
    {"LoopAdvances", 2, 60, 2, 10, 12, 10, 2},
    {"OnceStopsAtTheEnd", 1, 60, 2, 59, 60, 60, 0},
    {"OnceAdvances", 1, 60, 1.5f, 3, 4.5f, 3, 1},
    {"StoppedStandsStill", 0, 60, 2, 7, 7, 5, 0},
};
class BtlAnimStepTest : public BtlAnimTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(BtlAnimStepTest, FrameFollowsTheMode) {
    const StepCase &c = GetParam();
    obj->anim.mode = c.mode;
    obj->anim.layer[0].length = F(c.length);
    obj->anim.step = F(c.step);
    obj->anim.frame = F(c.frame);
    obj->anim.prevFrame = F(5);
    BtlObjAnim_Step(obj);
    EXPECT_EQ(H(obj->anim.frame), c.wantFrame);
    EXPECT_EQ(H(obj->anim.prevFrame), c.wantPrev);
    EXPECT_EQ(obj->anim.mode, c.wantMode);
}
INSTANTIATE_TEST_SUITE_P(Modes, BtlAnimStepTest, ::testing::ValuesIn(kSteps),
                         [](const auto &info) { return std::string(info.param.name); });

// The last argument of Play asks for a reset to frame 0. Without it the frame is kept, but limited
// to the new length: 45 stays within 60, and 70 comes down to 60. prevFrame is not touched by that
// limit.
TEST_F(BtlAnimTest, PlayStartsTheLayerAndKeepsOrLowersTheFrame) {
    SetMotion(9, TwoTracks().Bytes());
    obj->anim.frame = F(45);
    obj->anim.prevFrame = F(20);
    ASSERT_EQ(BtlObjAnim_Play(obj, 0, 9, 0), 1);
    EXPECT_EQ(obj->anim.manual, 1);
    EXPECT_EQ(obj->anim.layer[0].id, 9);
    EXPECT_EQ(H(obj->anim.layer[0].length), 60);
    EXPECT_EQ(H(obj->anim.frame), 45) << "without reset a frame inside the motion stays";
    obj->anim.frame = F(70);
    BtlObjAnim_Play(obj, 0, 9, 0);
    EXPECT_EQ(H(obj->anim.frame), 60);
    EXPECT_EQ(H(obj->anim.prevFrame), 20);
    EXPECT_EQ(obj->hit.node, 3);
    BtlObjAnim_Play(obj, 0, 9, 1);
    EXPECT_EQ(H(obj->anim.frame), 0);
    // Layer 1 goes to the work's second buffer and leaves the frame alone.
    obj->anim.frame = F(12);
    ASSERT_EQ(BtlObjAnim_Play(obj, 1, 9, 1), 1);
    EXPECT_EQ(obj->anim.layer[1].data, Port_Addr(Port_Ptr<BobjWork>(obj->charaWork)->layer[1]));
    EXPECT_EQ(H(obj->anim.frame), 12);
}

// Drives the object through the ordinary update and not by direct calls. The frame moves by 2 a
// pass, so pass 20 reaches the length of 40 and wraps to 0, and 25 passes end at 10. Position x
// equals the frame because the root's track runs from 0 to 40 over 40 frames.
TEST_F(BtlAnimTest, FramePassPosesAnAutomaticObjectEachFrame) {
    ObjMotion m;
    m.length = 40;
    m.tracks = {Full(0, {{0, 0, 0, 0, 0}, {40, 40, 0, 0, 0}}), Full(1, {{0, 1, 0, 0, 0}, {40, 1, 0, 0, 0}})};
    SetMotion(5, m.Bytes());
    BtlObjAnim_PlayAuto(obj, 5, 2);
    // PlayAuto must leave manual at 0, unlike Play, which sets it to 1; the object pass then steps
    // and poses the object by itself.
    ASSERT_EQ(obj->anim.manual, 0);
    for (int frame = 1; frame <= 25; frame++) {
        BtlObj_UpdateAll();
        float want = static_cast<float>((2 * frame) % 40);
        ASSERT_FLOAT_EQ(H(Node(0)->unk90.x), want) << frame;
    }
    // The node past the tracks takes its rest pose.
    EXPECT_EQ(H(Node(80)->unk90.z), 3);
    EXPECT_EQ(Node(80)->rot.w, kOne);
}

TEST_F(BtlAnimTest, BlendMixesEveryNodeButTheRootWithTheSavedPose) {
    ObjMotion m;
    m.tracks = {Full(0, {{0, 8, 0, 0, 0}}), Full(1, {{0, 8, 0, 0, 0}})};
    SetMotion(5, m.Bytes());
    ASSERT_EQ(BtlObjAnim_Play(obj, 0, 5, 1), 1);
    BtlObjAnim_StartBlend(obj, F(0.03f));
    EXPECT_EQ(obj->anim.blend, kZero) << "a blend of 1/30 second or less starts none";
    EXPECT_EQ(obj->anim.blendStep, kOne);
    // StartBlend saves the pose the nodes hold at that moment, so the old positions have to be in
    // place before the call.
    Node(0)->unk90.x = Node(1)->unk90.x = F(4);
    BtlObjAnim_StartBlend(obj, F(0.5f));
    EXPECT_EQ(obj->anim.blend, kOne);
    // Half a second at 30 steps a second is 15 steps, hence 1/15 each.
    EXPECT_FLOAT_EQ(H(obj->anim.blendStep), 1.0f / 15);
    obj->anim.blend = kHalf;  // weight 3b^2 - 2b^3 = 0.5
    BtlObjAnim_SamplePose(obj);
    // The root takes the motion's 8 outright, while node 1 gets half of 8 and half of the saved 4,
    // which is 6.
    EXPECT_EQ(H(Node(0)->unk90.x), 8);
    EXPECT_EQ(H(Node(1)->unk90.x), 6);
}

TEST_F(BtlAnimTest, SecondLayerMixesByWeightAtItsOwnTime) {
    ObjMotion a, b;
    // The lengths differ on purpose: layer 1 is read at the same fraction of its own length as
    // layer 0, not at the same frame number.
    a.length = 20;
    a.tracks = {Full(1, {{0, 0, 0, 0, 0}, {20, 20, 0, 0, 0}})};
    b.length = 40;
    b.tracks = {Full(1, {{0, 100, 0, 0, 0}, {40, 140, 0, 0, 0}})};
    SetMotion(1, a.Bytes());
    SetMotion(2, b.Bytes());
    BtlObjAnim_Play(obj, 0, 1, 1);
    BtlObjAnim_Play(obj, 1, 2, 1);
    obj->anim.frame = F(10);
    obj->anim.mix = F(0.25f);
    BtlObjAnim_SamplePose(obj);
    // Layer 1 at 10 x 40 / 20 = 20 gives 120; 120 x 0.25 + 10 x 0.75.
    EXPECT_EQ(H(Node(1)->unk90.x), 37.5f);
    // Promoting makes the second motion the base layer. Its id and length move over, and its
    // tracks must still be reachable through layer 0's address.
    BtlObjAnim_PromoteLayer(obj);
    EXPECT_EQ(obj->anim.layer[0].id, 2);
    EXPECT_EQ(H(obj->anim.layer[0].length), 40);
    EXPECT_EQ(BtlObjAnim_Track(obj->anim.layer[0].data, 1) != 0, true);
}

struct RootCase {
    // An edit works on a raw motion in place; wantX and wantY are the root's position at its two
    // keys afterwards.
    const char *name;
    std::function<void(GAddr)> edit;
    std::vector<float> wantX, wantY;
};
// The three flags choose the axes x, y and z, so (0, 1, 0) clears y and leaves x at 3 and 5.
// Rebasing subtracts the first key from both: x 3, 5 becomes 0, 2 and y 4, 7 becomes 0, 3.
const RootCase kRoots[] = {
    {"ZeroY", [](GAddr m) { BtlObjAnim_ZeroRootAxes(m, 0, 1, 0); }, {3, 5}, {0, 0}},
    {"Rebase", [](GAddr m) { BtlObjAnim_RebaseRoot(m); }, {0, 2}, {0, 3}},
};
class BtlAnimRootTest : public BtlAnimTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(BtlAnimRootTest, EditsEveryKeyOfTheRootTrack) {
    ObjMotion m;
    m.tracks = {Full(0, {{0, 3, 4, 0, 0}, {9, 5, 7, 0, 0}})};
    GAddr mo = Put(m.Bytes());
    GetParam().edit(mo);
    GAddr tr = BtlObjAnim_Track(mo, 0);
    for (int j = 0; j < 2; j++) {
        float x, y;
        // Keys start 4 bytes into the track and are 24 bytes apart, with x first and y behind it.
        // Reading the raw floats bypasses the sampler, so a sampling error cannot hide an editing
        // one.
        memcpy(&x, Port_Ptr<u8>(tr) + 4 + 24 * j, 4);
        memcpy(&y, Port_Ptr<u8>(tr) + 8 + 24 * j, 4);
        EXPECT_EQ(x, GetParam().wantX[j]) << j;
        EXPECT_EQ(y, GetParam().wantY[j]) << j;
    }
}
INSTANTIATE_TEST_SUITE_P(Edits, BtlAnimRootTest, ::testing::ValuesIn(kRoots),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BtlAnimTest, ClearNodeRotSetsEveryKeyToTheIdentity) {
    ObjMotion m;
    m.tracks = {Rot(1, {{0, 0, 0, 0, ObjPackedYaw(0.1)}, {5, 0, 0, 0, ObjPackedYaw(0.2)}})};
    GAddr mo = Put(m.Bytes());
    BtlObjAnim_ClearNodeRot(mo, 1);
    u64 k[2];
    // Two 8-byte rotations follow the 4-byte track head.
    memcpy(k, Port_Ptr<u8>(BtlObjAnim_Track(mo, 1)) + 4, 16);
    EXPECT_EQ(k[0], kBtlIdentityRot);
    EXPECT_EQ(k[1], kBtlIdentityRot);
}

TEST_F(BtlAnimTest, RetargetFromTheReferenceSkeletonScalesHeight) {
    ObjMotion m;
    m.tracks = {Full(1, {{0, 5, 6, 7, 0}})};
    GAddr mo = Put(m.Bytes());
    ObjBytes header(128, 0);
    // The float at byte 116 of the model header is the height factor; 2 doubles the y offset alone
    // in the sum below.
    ObjPutF(header, 116, 2.0f);
    obj->mdl.model = Put(header);
    gBtlRefSkeleton[1][0] = F(1), gBtlRefSkeleton[1][1] = F(2), gBtlRefSkeleton[1][2] = F(3);
    BtlObjAnim_Retarget(mo, obj, obj, 1, 0);
    float p[3];
    memcpy(p, Port_Ptr<u8>(BtlObjAnim_Track(mo, 1)) + 4, 12);
    // (5 - 1) + 0, (6 - 2) x 2 + -2, (7 - 3) + 0 with the bone's rest (0, -2, 0).
    EXPECT_EQ(p[0], 4);
    EXPECT_EQ(p[1], 6);
    EXPECT_EQ(p[2], 4);
    // The reference skeleton is a global, so it is put back to zero for the tests that run after
    // this one.
    for (auto &r : gBtlRefSkeleton) r[0] = r[1] = r[2] = kZero;
}

// ---- Events ----

class BtlAnimEventTest : public BtlAnimTest {
protected:
    // Sets the current and previous frame by hand and runs the event pass alone, so a test
    // controls exactly which span of frames is covered.
    void At(int cur, int prev) {
        obj->anim.frame = F(static_cast<float>(cur));
        obj->anim.prevFrame = F(static_cast<float>(prev));
        BtlObjAnim_UpdateEvents(obj);
    }
};

TEST_F(BtlAnimEventTest, WindowIsTakenFromItsBeginThroughItsEndFrame) {
    ObjMotion m;
    // The first event opens the window at frame 10 with node mask 5; the second, at frame 20, has
    // its begin flag clear and closes it.
    m.events = {{1 | 1ull << 32, 10, 1, 0x5}, {2, 20, 0, 0}};
    m.shapes = {{1, 2, 3, 0, 4, 5, 6}};
    SetMotion(1, m.Bytes());
    BtlObjAnim_Play(obj, 0, 1, 1);
    obj->hit.scale = F(2);
    for (int cur = 8; cur <= 23; cur++) {
        At(cur, cur - 1);
        // hitIndex is -1 before the window and -2 once it has passed. Frame 20 still counts as
        // inside, and 21 is the first frame after it.
        int want = cur < 10 ? -1 : cur <= 20 ? 0 : -2;
        EXPECT_EQ(obj->hit.hitIndex, want) << "cur " << cur;
        EXPECT_EQ(obj->hit.hitCount, 1);
        if (want == 0) {
            EXPECT_EQ(obj->hit.nodeMask, 5u);
            EXPECT_EQ(obj->hit.sphere, 1);
            EXPECT_EQ(H(obj->hit.y), 2);
            // The radius 5 is multiplied by the hit scale 2, while the shape's offset y stays at
            // 2.
            EXPECT_EQ(H(obj->hit.r1), 10);
        } else {
            EXPECT_EQ(obj->hit.nodeMask, 0u);
        }
    }
}

TEST_F(BtlAnimEventTest, AttributesAreCollectedOnceAndAgainWhileTheFrameStandsStill) {
    ObjMotion m;
    // Two events with the same bits on one frame, one on the next frame, and one whose argument is
    // a body-part mask.
    m.events = {{0x100, 5, 0, 1}, {0x100, 5, 0, 2}, {0x200, 6, 0, 4}, {1ull << 34, 5, 0, 1u << 2}};
    SetMotion(1, m.Bytes());
    BtlObjAnim_Play(obj, 0, 1, 1);
    // Events later than the previous frame and up to the current one fire. Here that is the three
    // on frame 5, which fill two entries because the first two merge: 1 | 2 = 3.
    At(5, 4);
    EXPECT_EQ(obj->hit.eventCount, 2);
    EXPECT_EQ(BtlObjAnim_GetEventArg(obj, 0x100), 3u) << "same set: one entry with the OR of the args";
    EXPECT_EQ(BtlObjAnim_TestEvent(obj, 0x200), 0);
    EXPECT_EQ(obj->hit.node, 10) << "body-part mask bit 2";
    At(5, 5);
    EXPECT_EQ(obj->hit.eventCount, 2) << "a frame the motion stays on fires again";
    At(6, 5);
    EXPECT_EQ(obj->hit.eventCount, 1);
    // One shared bit is enough for a match: 0x300 overlaps the collected 0x200.
    EXPECT_EQ(BtlObjAnim_TestEvent(obj, 0x300), 1);
    At(7, 6);
    EXPECT_EQ(obj->hit.eventCount, 0);
}

struct MaskCase {
    // A body-part mask and the node it must name, 0 standing for no node.
    u32 mask;
    int node;
};
// Needs no battle object, since the lookup depends on nothing but the mask.
class BtlAnimMaskTest : public ::testing::TestWithParam<MaskCase> {};
TEST_P(BtlAnimMaskTest, FirstListedBitNamesTheNode) {
    EXPECT_EQ(BtlObjAnim_MaskToNode(GetParam().mask), GetParam().node);
}
// Both two-bit masks contain bit 4 yet name different nodes, 21 and 14, so the lookup does not
// simply take the lowest set bit. Bits 15 and 19 have no node and give 0, as an empty mask does.
INSTANTIATE_TEST_SUITE_P(Masks, BtlAnimMaskTest,
                         ::testing::Values(MaskCase{0, 0}, MaskCase{1, 3}, MaskCase{1u << 8 | 1u << 4, 21},
                                           MaskCase{1u << 4 | 1u << 9, 14}, MaskCase{1u << 15, 0},
                                           MaskCase{1u << 18, 54}, MaskCase{1u << 19, 0}, MaskCase{1u << 6, 19}));

struct QueryCase {
    const char *name;
    u64 mask;
    // The position in the list is the question number passed to QueryEvent.
    std::vector<int> want;  // what 0..9
};
// Questions 0 to 2 answer with a frame, so without a match they give -1, since 0 could be a real
// frame; the others give 0.
const QueryCase kQueries[] = {
    {"Matches", 4, {5, 25, 25, 3, 1, 2, 1, 3, 3, 0}},
    {"NoMatch", 8, {-1, -1, -1, 0, 0, 0, 0, 0, 0, 0}},
};
class BtlAnimQueryTest : public BtlAnimTest, public ::testing::WithParamInterface<QueryCase> {};
TEST_P(BtlAnimQueryTest, AnswersAboutTheLayersEvents) {
    ObjMotion m;
    // The event with bit 2 at frame 10 must be passed over for mask 4. With the frame at 15, the
    // matching events lie before, on and after it.
    m.events = {{4, 5, 0, 1}, {2, 10, 0, 9}, {4, 15, 0, 2}, {4, 25, 0, 3}};
    SetMotion(1, m.Bytes());
    BtlObjAnim_Play(obj, 0, 1, 1);
    obj->anim.frame = F(15);
    for (int what = 0; what < 10; what++)
        EXPECT_EQ(BtlObjAnim_QueryEvent(obj, GetParam().mask, 0, what), GetParam().want[what]) << what;
    EXPECT_EQ(BtlObjAnim_QueryEvent(obj, GetParam().mask, 1, 3), 0) << "layer 1 has no motion";
}
INSTANTIATE_TEST_SUITE_P(Events, BtlAnimQueryTest, ::testing::ValuesIn(kQueries),
                         [](const auto &info) { return std::string(info.param.name); });
// A pose pinned bit for bit: 24 nodes of rotation-only and full tracks with keys of every kind
// (repeated, opposite and general rotations), a second layer mixed in, a blend from the saved
// pose, sampled at key frames, between them and past the last key. The sampler is the console's
// float maths in its order; any change to it that moves one bit of a pose shows here.
u64 Fold(u64 h, u32 bits) {
    // Mixes the word in byte by byte, low byte first, in the FNV-1a manner. Working on the bits
    // and not the float value keeps 0 and -0 apart.
    for (int i = 0; i < 4; i++) h = (h ^ ((bits >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
    return h;
}
// The seed is taken by reference and moves on with each draw, so the keys depend on how many were
// drawn before them.
u64 PackedKey(u32 &seed, int k) {
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Fields kept near the centre so the three stored parts square to less than one.
    auto field = [&] { return static_cast<u64>(0x28000 + (next() >> 8) % 0xB0000); };
    // Two bits of index above three 20-bit fields keep the high word at or below 0x3FFFFFFF, the
    // largest value the loader accepts in a rotation.
    const u64 index = k % 4;
    return field() | field() << 20 | field() << 40 | index << 60;
}
// Makes keys at 0, step, 2 x step and so on up to the length: length 28 with step 4 gives eight
// keys, the last on frame 28. Any change to the pattern or to the order of draws changes the
// pinned hash.
ObjMotion PinMotion(u16 length, int nodes, u32 seed, int step) {
    ObjMotion m;
    m.length = length;
    for (int n = 0; n < nodes; n++) {
        ObjTrack t{n, n % 3 == 1, {}};
        u64 last = 0;
        for (int k = 0; k * step <= length; k++) {
            // Every fifth key, from k = 2 on, repeats the one before, so the sampler also meets
            // two equal rotations in a row. The rest alternate between plain yaws and general
            // packed rotations.
            u64 rot = k % 5 == 2 ? last : (n + k) % 4 == 0 ? ObjPackedYaw(0.05 * (k + n)) : PackedKey(seed, n + k);
            if (n % 7 == 3) rot = ObjPackedYaw(k % 2 ? 0.45 : -0.45);  // the short way round: the dot is negative
            t.keys.push_back({static_cast<u32>(k * step), 0.5f * static_cast<float>(k * n),
                              -1.25f * static_cast<float>(k), static_cast<float>(n) / 3, rot});
            last = rot;
        }
        m.tracks.push_back(t);
    }
    return m;
}

TEST_F(BtlObjFixture, APoseIsPinnedBitForBitThroughLayersAndBlends) {
    constexpr int kNodes = 24;
    std::vector<ObjBone> bones;
    for (u16 n = 0; n < kNodes; n++)
        bones.push_back({n, static_cast<u16>(n % 6 == 5 ? 2 : n % 4 == 3), {0.25f * n, -1, 0.5f}});
    BtlObj *o = Fighter(bones);
    o->tbl.anims[1] = Put(ObjPacked(PinMotion(28, kNodes, 7u, 4).Bytes()));
    // The second motion has no tracks for the last four nodes, so mixing is also covered where
    // just one layer has a key.
    o->tbl.anims[2] = Put(ObjPacked(PinMotion(40, kNodes - 4, 99u, 5).Bytes()));
    // Twice: with no decoded key kept, then with the first round's kept.
    BtlObjAnim_ForgetDecodedKeys();
    for (int round = 0; round < 2; round++) {
        ASSERT_EQ(BtlObjAnim_Play(o, 0, 1, 1), 1);
        ASSERT_EQ(BtlObjAnim_Play(o, 1, 2, 1), 1);
        // The previous round ends with a blend of 0.7 still set. Without clearing it the second
        // round's first pass would start from a different state and miss the hash.
        o->anim.blend = kZero;
        u64 h = 0xCBF29CE484222325ull;
        const float frames[] = {0, 1.5f, 4, 10.25f, 17.8f, 24, 27.9f, 28};
        // Pass 0 gives the first layer no mix, pass 1 mixes the second in at 0.3, and pass 2 adds
        // a blend from the pose that pass 1 left at its last frame.
        for (int pass = 0; pass < 3; pass++) {
            o->anim.mix = pass == 0 ? kZero : F(0.3f);
            if (pass == 2) {
                BtlObjAnim_StartBlend(o, F(0.5f));
                o->anim.blend = F(0.7f);
            }
            for (float f : frames) {
                o->anim.frame = F(f);
                BtlObjAnim_SamplePose(o);
                BtlObjPose_CalcMatrices(o);
                for (int n = 0; n < kNodes; n++) {
                    const BObjNode *node = BtlObj_GetNode(o, n);
                    for (int i = 0; i < 4; i++) h = Fold(Fold(h, node->unk90[i].bits), node->rot[i].bits);
                    for (const Vec4 &row : node->world.row)
                        for (int i = 0; i < 4; i++) h = Fold(h, row[i].bits);
                }
            }
        }
        // Both rounds must give the same value, so reusing decoded keys may not change a single
        // bit. The message prints the hash that came out.
        EXPECT_EQ(h, 0xC0D586B0641FE64Full) << std::hex << h << " round " << round;
    }
}

// Which bound records a caller's nodes need: the records on them and every parent on the matrix
// stack for the matrices, every record on a node those read for the poses. The chain: 0 holds 1;
// 1 holds 2, 3 and 4 (4 pops back to 0); 0 holds 5, 5 holds 6 and record 7, which names node 2
// again.
struct NeedCase {
    const char *name;
    std::vector<int> asked;       // nodes whose records are asked for
    int alias;                    // node 6 shares node 3's record (1), node 1's (2) or none (0)
    int badPop;                   // node 6 pops past the stack's start
    const char *matrix, *sample;  // per bound record; "" for all (the walk cannot tell)
};
// Each string has one digit per bound record, in chain order. Asking for node 3 marks records 0, 1
// and 3, that is, the leaf and its two parents. When node 6 shares node 1's record, its bound
// record 6 writes a pose that node 3's matrix is built on, so it is needed for sampling but not
// for the matrices.
const NeedCase kNeeds[] = {
    {"ALeafAndItsParents", {3}, 0, 0, "11010000", "11010000"},
    {"TheOtherBranch", {6}, 0, 0, "10000110", "10000110"},
    {"ANodeNamedTwiceNeedsBothRecords", {2}, 0, 0, "11100101", "11100101"},
    {"ASharedRecordNeedsEveryNodeOnIt", {3}, 1, 0, "11010110", "11010110"},
    {"AParentsRecordIsPosedByEveryNodeOnIt", {3}, 2, 0, "11010000", "11010010"},
    {"NothingAsked", {}, 0, 0, "00000000", "00000000"},
    {"APopPastTheStart", {3}, 0, 1, "", ""},
};
class BtlNeedTest : public BtlObjFixture, public ::testing::WithParamInterface<NeedCase> {};
TEST_P(BtlNeedTest, NeedsTheRecordsTheMatricesComeFrom) {
    const NeedCase &c = GetParam();
    // The count of matrices taken off after a record includes its own: 1 returns to its parent,
    // and the 2 at record 4 also takes off node 1's, which leaves node 0 on top. A 9 at record 6
    // is more than the stack holds.
    const u16 pops[] = {0, 0, 1, 1, 2, 0, static_cast<u16>(c.badPop ? 9 : 1), 1};
    const u16 nodes[] = {0, 1, 2, 3, 4, 5, 6, 2};
    std::vector<ObjBone> bones;
    for (int i = 0; i < 8; i++) bones.push_back({nodes[i], pops[i], {0, 1, 0}});
    BtlObj *o = Fighter(bones);
    // Must come before the addresses are collected below, because the function is asked by node
    // address and two node numbers may now lead to the same one.
    if (c.alias) o->nodes[6] = o->nodes[c.alias == 1 ? 3 : 1];
    std::vector<GAddr> asked;
    for (int n : c.asked) asked.push_back(o->nodes[n]);
    u8 sample[kBtlBoundsMax], matrix[kBtlBoundsMax];
    // Returns 1 when the walk could tell what is needed. On 0 it has marked all records as needed,
    // which costs work but cannot leave a matrix out of date.
    const int told = BtlObjPose_NeededBounds(o, asked.data(), static_cast<int>(asked.size()), sample, matrix);
    EXPECT_EQ(told, *c.matrix ? 1 : 0);
    std::string m, p;
    for (int i = 0; i < 8; i++) m += matrix[i] ? '1' : '0', p += sample[i] ? '1' : '0';
    EXPECT_EQ(m, *c.matrix ? c.matrix : "11111111");
    EXPECT_EQ(p, *c.sample ? c.sample : "11111111");
    EXPECT_EQ(matrix[8] && sample[kBtlBoundsMax - 1], true) << "records past the chain are left as they are asked";
}
INSTANTIATE_TEST_SUITE_P(Bounds, BtlNeedTest, ::testing::ValuesIn(kNeeds),
                         [](const auto &info) { return std::string(info.param.name); });
}  // namespace
