// Object transforms and node matrices, body spheres, attack volumes, flash and fade.
#include "btl_obj_fixture.h"

#include <cmath>

#include "battle/flow/battle_work.h"
#include "battle/stage/body_hit.h"
#include "maths/quat.h"

namespace {

// The second number is how many levels are popped after the node. Node 0 pops none, so node 7
// becomes its child; nodes 7 and 17 pop one each, so 17 and 3 also end up directly under node 0.
// The order of the entries therefore matters as much as their values.
const std::vector<ObjBone> kBones = {
    {0, 0, {0, 10, 0}}, {7, 1, {1, 2, 3}}, {17, 1, {0, -8, 0}}, {3, 0, {0, 5, 0}}};

class BtlXfTest : public BtlObjFixture {
protected:
    BtlObj *obj = nullptr;
    GAddr body = 0;
    void SetUp() override {
        BtlObjFixture::SetUp();
        obj = Fighter(kBones);
        // The ids are written by hand because the pose code picks its node-specific treatment by
        // the id field, as the look test below shows with a node that belongs to no skeleton.
        for (const ObjBone &b : kBones) BtlObj_GetNode(obj, b.node)->id = b.node;
        // Body data: a 16-byte head (scale 2.0) and one part on node 3 marked last.
        ObjBytes d(16 + sizeof(BtlBodyPart), 0);
        ObjPutF(d, 4, 2.0f);
        // The part starts at offset 16. Its first word is the mark that ends the list and its
        // second word is the node it follows.
        ObjPut32(d, 16, 1);
        ObjPut32(d, 20, 3);
        ObjPutF(d, 16 + 48, 0.5f);
        body = Put(d);
        obj->tbl.body = body;
        // Init has to come after the table entry is set: it reads the scale from the head
        // (bodyScale becomes 2.0) and leaves the reset flag at 1, which the warp test starts from.
        BtlObjBody_Init(obj);
    }
    // cur is a guest address that moves between the two spheres from frame to frame, so it is
    // translated afresh on each call instead of being kept as a host pointer.
    RigidSphere *Cur() { return Port_Ptr<RigidSphere>(obj->body.cur); }
    RigidSphere *Prev() { return Port_Ptr<RigidSphere>(obj->body.prev); }
};

// Row 2 (the z axis) of the matrix: turned by angle a about y it is (sin a, 0, cos a).
struct XfCase {
    const char *name;
    float yaw;
    // The expected angle is yaw plus pi, brought back into the range up to pi. 0.5 + pi would pass
    // pi, so it becomes 0.5 - pi, about -2.64, while -1 + pi, about 2.14, already fits.
    float wantMtxYaw;  // the y angle the matrix was built from
};
class BtlXfAngleTest : public BtlXfTest, public testing::WithParamInterface<XfCase> {};

TEST_P(BtlXfAngleTest, MatrixFacesTheOtherWay) {
    const XfCase &c = GetParam();
    // The w values are deliberately wrong. The setters must replace them, giving w = 1 for the
    // position and w = 0 for the rotation, whatever the caller passes.
    Vec4 pos{F(1), F(2), F(3), F(0)}, rot{kZero, F(c.yaw), kZero, F(5)};
    // Scale one keeps the matrix rows at unit length, so they can be compared with plain sines and
    // cosines.
    obj->scale = kOne;
    BtlObjXf_SetPos(obj, &pos);
    BtlObjXf_SetRot(obj, &rot);
    EXPECT_NEAR(H(obj->xfm.mtxRot.y), c.wantMtxYaw, 1e-5);
    EXPECT_EQ(H(obj->xf.pos.w), 1.0f);
    EXPECT_EQ(H(obj->xfm.rot.w), 0.0f);
    const Mtx44 &m = obj->xfm.mtx;
    EXPECT_NEAR(H(m.row[2].x), std::sin(c.wantMtxYaw), 1e-4);
    EXPECT_NEAR(H(m.row[2].z), std::cos(c.wantMtxYaw), 1e-4);
    // Row 3 is the translation, and the position passes into it unchanged by the half turn.
    EXPECT_EQ(H(m.row[3].x), 1.0f);
    EXPECT_EQ(H(m.row[3].z), 3.0f);
    // The inverse takes the position back to the origin.
    Vec4 back;
    // This relies on SetPos having stored w = 1: with the 0 that was passed in, the translation
    // row of the inverse would drop out and the point would not land on the origin.
    Mtx_MulVec4(&back, &obj->xfm.inv, &obj->xf.pos);
    EXPECT_NEAR(H(back.x), 0, 1e-5);
    EXPECT_NEAR(H(back.z), 0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Angles, BtlXfAngleTest,
                         testing::Values(XfCase{"ZeroTurnsByPi", 0.0f, 3.14159265f},
                                         XfCase{"HalfWrapsBelowPi", 0.5f, 0.5f - 3.14159265f},
                                         XfCase{"MinusOneStaysAbove", -1.0f, 3.14159265f - 1.0f}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(BtlXfTest, NodeMatricesChainThroughTheHierarchyAndLookTurnsNodeTwo) {
    obj->scale = kOne;
    Vec4 zero{};
    BtlObjXf_SetRot(obj, &zero);
    BtlObjXf_SetPos(obj, &zero);
    for (const ObjBone &b : kBones) {
        BObjNode *n = BtlObj_GetNode(obj, b.node);
        // The bone's rest offset is the node's local translation here, and the rotation below is
        // the identity quaternion, so any turn in the results comes from the object itself.
        n->unk90 = Vec4{F(b.rest[0]), F(b.rest[1]), F(b.rest[2]), kOne};
        n->rot = Vec4{kZero, kZero, kZero, kOne};
    }
    BtlObjPose_CalcMatrices(obj);
    // Node 7 hangs off node 0 (turned by pi about y): (0,10,0) + (-1,2,-3).
    const Mtx44 &w7 = BtlObj_GetNode(obj, 7)->world;
    // The half turn that zero yaw gives negates x and z of the offset (1,2,3) and leaves y, hence
    // 10 + 2 = 12 for the height.
    EXPECT_NEAR(H(w7.row[3].x), -1, 1e-5);
    EXPECT_NEAR(H(w7.row[3].y), 12, 1e-5);
    EXPECT_NEAR(H(w7.row[3].z), -3, 1e-5);
    // Node 17 pops back to node 0, node 3 too: their parents are node 0's world.
    EXPECT_NEAR(H(BtlObj_GetNode(obj, 17)->world.row[3].y), 2, 1e-5);
    EXPECT_NEAR(H(BtlObj_GetNode(obj, 3)->parent.row[3].y), 10, 1e-5);
    EXPECT_NEAR(H(obj->xfm.rootPos.y), 10, 1e-5);

    // A loose node outside the skeleton is enough, because GetNodeMtx is handed the node directly.
    // Its own rotation is the identity, so whatever turn appears must come from the look.
    BObjNode two{};
    two.id = 2;
    two.rot = Vec4{kZero, kZero, kZero, kOne};
    // One radian about y, so the z axis of the node's matrix gets x = sin 1, about 0.84.
    Quat_FromAxisAngle(&obj->look.rot2, kZero, kOne, kZero, F(1.0f));
    Mtx44 m;
    BtlObjPose_GetNodeMtx(obj, &two, &m);
    EXPECT_NEAR(H(m.row[2].x), std::sin(1.0), 1e-4) << "look rotation applies to node 2";
    // rot2 still holds the one-radian turn, so the zero below shows that the object's type alone
    // switches the look off.
    obj->type = 1;
    BtlObjPose_GetNodeMtx(obj, &two, &m);
    EXPECT_NEAR(H(m.row[2].x), 0, 1e-6) << "only fighters look";
}

TEST_F(BtlXfTest, WarpPutsBothSpheresOnThePointAndTheNextFrameKeepsTheCurrent) {
    EXPECT_EQ(obj->body.reset, 1);
    EXPECT_EQ(H(obj->body.bodyScale), 2.0f);
    // Init leaves a reset pending, and the first frame start after a reset keeps the current
    // sphere. Two calls use that up and get the spheres alternating before the warp is tried.
    BtlObjBody_BeginFrame(obj);
    BtlObjBody_BeginFrame(obj);
    obj->body.reset = 0;
    Vec4 p{F(4), F(5), F(6), kOne};
    BtlObjBody_Warp(obj, &p);
    EXPECT_EQ(obj->body.reset, 1);
    // Both spheres must be moved. If the previous one stayed behind, the next frame would see a
    // long sweep from the old place to the new one.
    for (const RigidSphere &s : obj->body.sphere) {
        EXPECT_EQ(H(s.center.x), 4.0f);
        EXPECT_EQ(H(s.center.z), 6.0f);
    }
    GAddr cur = obj->body.cur;
    // The reset flag works once: this call keeps cur and uses the flag up, so the call after it
    // swaps again and the old cur becomes prev.
    BtlObjBody_BeginFrame(obj);
    EXPECT_EQ(obj->body.cur, cur) << "the warp's current sphere stays current";
    BtlObjBody_BeginFrame(obj);
    EXPECT_NE(obj->body.cur, cur) << "then they alternate again";
    EXPECT_EQ(obj->body.prev, cur);
}

TEST_F(BtlXfTest, FrameStartMovesContactsAndObjectsWithoutBodyAreLeftAlone) {
    BobjWork *w = Port_Ptr<BobjWork>(obj->charaWork);
    w->contact = 0x1234;
    BtlObjBody_BeginFrame(obj);
    EXPECT_EQ(w->prevContact, 0x1234u);
    EXPECT_EQ(w->contact, 0u);
    // With no body data, frame start must not swap the spheres and a warp must not write to them.
    obj->tbl.body = 0;
    GAddr cur = obj->body.cur;
    BtlObjBody_BeginFrame(obj);
    Vec4 p{F(9), F(9), F(9), kOne};
    BtlObjBody_Warp(obj, &p);
    EXPECT_EQ(obj->body.cur, cur);
    EXPECT_NE(H(obj->body.sphere[0].center.x), 9.0f);
}

TEST_F(BtlXfTest, BodySphereSitsBelowNodeSeventeen) {
    obj->body.radius = F(3);
    // World rows are written straight into the nodes. The pose is not calculated in this test, so
    // nothing overwrites them before the update reads them.
    BtlObj_GetNode(obj, 0)->world.row[3] = Vec4{F(1), F(10), F(2), kOne};
    BtlObj_GetNode(obj, 17)->world.row[3] = Vec4{F(1), F(4), F(2), kOne};
    BtlObjBody_Update(obj, 0);
    EXPECT_EQ(H(Cur()->center.x), 1.0f);
    // Two heights compete and the lower one is used. Node 17 gives 4 - 1.2 = 2.8 and the root
    // gives 10 - 3 - 1.2 = 5.8, so node 17 decides. With the root at 5 it gives 5 - 3 - 1.2 = 0.8
    // and takes over.
    EXPECT_NEAR(H(Cur()->center.y), 2.8, 1e-5);  // 4 - 1.2
    EXPECT_EQ(H(Cur()->radiusSq), 9.0f);
    // Root close above node 17: the sphere drops to root - radius - 1.2.
    BtlObj_GetNode(obj, 0)->world.row[3].y = F(5);
    BtlObjBody_Update(obj, 0);
    EXPECT_NEAR(H(Cur()->center.y), 0.8, 1e-5);
}

struct AtkCase {
    const char *name;
    // Nonzero builds spheres, zero builds oriented boxes.
    int sphere;
    // One bit per node code, not per node number: bit 1 stands for node 7.
    u32 mask;
    // A negative index means no attack window is open, and then nothing is built whatever the mask
    // says.
    int hitIndex;
    int spheres, obbs;
};
class BtlAtkTest : public BtlXfTest, public testing::WithParamInterface<AtkCase> {};

TEST_P(BtlAtkTest, VolumesFollowTheWindowOnTheCodedNodes) {
    const AtkCase &c = GetParam();
    BtlObj_GetNode(obj, 7)->world.row[3] = Vec4{F(1), F(2), F(3), kOne};
    BtlObj_GetNode(obj, 3)->world.row[3] = Vec4{F(-5), F(0), F(0), kOne};
    for (const ObjBone &b : kBones) {
        Mtx44 &m = BtlObj_GetNode(obj, b.node)->world;
        // Unrotated axes make the window's x offset run along world x, so node 7 at x = 1 with an
        // offset of 0.5 gives a centre at 1.5.
        m.row[0] = Vec4{kOne, kZero, kZero, kZero};
        m.row[1] = Vec4{kZero, kOne, kZero, kZero};
        m.row[2] = Vec4{kZero, kZero, kOne, kZero};
    }
    BobjWork *w = Port_Ptr<BobjWork>(obj->charaWork);
    // Leftovers from an earlier frame. The build must drop the high contact bits but keep bit 0,
    // and must overwrite the stale count of 7 even when it builds nothing.
    w->contact = 0xFF000001u;
    w->atkSphereCount = 7;
    obj->hit.hitIndex = static_cast<s8>(c.hitIndex);
    obj->hit.nodeMask = c.mask;
    obj->hit.sphere = c.sphere;
    obj->hit.x = F(0.5f);
    // r0 is the radius of a sphere. For a box the three values are half extents along x, y and z.
    obj->hit.r0 = F(15), obj->hit.r1 = F(2), obj->hit.r2 = F(3);
    BtlObjHit_BuildVolumes(obj);
    EXPECT_EQ(w->contact, 1u);
    EXPECT_EQ(w->atkSphereCount, c.spheres);
    EXPECT_EQ(w->atkObbCount, c.obbs);
    if (c.spheres) {
        // Codes in order: the last sphere is code 1's.
        EXPECT_EQ(H(w->atkSphere[c.spheres - 1].center.x), 1.5f) << "code 1 is node 7";
        EXPECT_EQ(H(w->atkSphere[0].radius), 15.0f);
        // atkBox holds the minimum corner in entries 0 to 2 and the maximum in 3 to 5. The largest
        // x here is 1.5 + 15 = 16.5.
        EXPECT_EQ(H(w->atkBox[3]), 16.5f);
    }
    if (c.obbs) {
        EXPECT_EQ(H(w->atkObb[0].center.x), 1.5f);
        EXPECT_EQ(H(w->atkBox[4]), 4.0f);  // 2 + r1
        EXPECT_EQ(H(w->atkBox[2]), 0.0f);  // 3 - r2
    }
    // With nothing built the minimum lies above the maximum, so the box holds no point and any
    // volume added later would replace both ends.
    if (!c.spheres && !c.obbs) { EXPECT_GT(H(w->atkBox[0]), H(w->atkBox[3])) << "empty box"; }
}

INSTANTIATE_TEST_SUITE_P(Windows, BtlAtkTest,
                         testing::Values(AtkCase{"SphereOnNodeSeven", 1, 1u << 1, 0, 1, 0},
                                         AtkCase{"BoxOnNodeSeven", 0, 1u << 1, 0, 0, 1},
                                         AtkCase{"TwoCodes", 1, 1u << 1 | 1u << 0, 0, 2, 0},
                                         AtkCase{"CodeWithoutNodeBuildsNothing", 1, 1u << 5, 0, 0, 0},
                                         AtkCase{"NoWindowOpen", 1, 1u << 1, -1, 0, 0}),
                         [](const auto &i) { return std::string(i.param.name); });

// Two fighters' built volumes through the body-hit pass: fighter 0's attack box (half extents 2)
// on node 7 at the origin against fighter 1's body part box (half extents 1) on node 3.
struct BodyReachCase {
    const char *name;
    // The attack reaches 2 and the part 1, so along x they meet up to a distance of 3: 2.5 touches
    // and 3.5 does not.
    float defenderX;
    bool touch;
};
class BtlBodyReachTest : public BtlXfTest, public testing::WithParamInterface<BodyReachCase> {};

TEST_P(BtlBodyReachTest, AnAttackBoxReachesAsFarAsItsHalfExtents) {
    const BodyReachCase &c = GetParam();
    BtlObj *def = Fighter(kBones);
    ObjBytes d(16 + sizeof(BtlBodyPart), 0);
    ObjPutF(d, 4, 2.0f);
    ObjPut32(d, 16, 1);
    ObjPut32(d, 20, 3);
    ObjPutF(d, 16 + 48, 0.5f);
    // The part box: half extents 1 and its eight corners.
    for (int k = 0; k < 3; k++) ObjPutF(d, 16 + 80 + 4 * k, 1.0f);
    for (int k = 0; k < 8; k++)
        for (int i = 0; i < 4; i++) ObjPutF(d, 16 + 208 + 16 * k + 4 * i, i == 3 || !(k >> i & 1) ? 1.0f : -1.0f);
    def->tbl.body = Put(d);
    BtlObjBody_Init(def);
    for (BtlObj *o : {obj, def})
        for (const ObjBone &b : kBones) {
            BObjNode *n = BtlObj_GetNode(o, b.node);
            n->id = b.node;
            n->world.row[0] = Vec4{kOne, kZero, kZero, kZero};
            n->world.row[1] = Vec4{kZero, kOne, kZero, kZero};
            n->world.row[2] = Vec4{kZero, kZero, kOne, kZero};
            n->world.row[3] = Vec4{o == def ? F(c.defenderX) : kZero, kZero, kZero, kOne};
        }
    // The hit pass finds its fighters through the side table, so both ids must be entered before
    // BtlBodyHit_Update runs.
    BattleSide_SetObjId(0, obj->id);
    BattleSide_SetObjId(1, def->id);
    obj->hit.hitIndex = 0;
    obj->hit.nodeMask = 1u << 1;  // code 1: node 7
    obj->hit.sphere = 0;
    obj->hit.r0 = obj->hit.r1 = obj->hit.r2 = F(2);
    // Only fighter 0 attacks. Fighter 1 is still built below, which gives it an empty attack set,
    // so each contact bit checked at the end comes from one direction.
    def->hit.hitIndex = -1;
    BtlObjHit_BuildVolumes(obj);
    BtlObjHit_BuildVolumes(def);
    BtlBodyHit_Update();
    const BobjWork *aw = Port_Ptr<BobjWork>(obj->charaWork), *dw = Port_Ptr<BobjWork>(def->charaWork);
    // The two fighters get different bits for one touch: the attacker's tells which side it
    // reached, the defender's which side reached it.
    EXPECT_EQ(aw->contact, c.touch ? 1u << 25 : 0u) << "touched a body of side 1";
    EXPECT_EQ(dw->contact, c.touch ? 1u << 28 : 0u) << "touched by side 0";
}

INSTANTIATE_TEST_SUITE_P(Reach, BtlBodyReachTest,
                         testing::Values(BodyReachCase{"WithinBothExtents", 2.5f, true},
                                         BodyReachCase{"JustPastThem", 3.5f, false}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(BtlXfTest, WindowSizeScalesWithTheHitScale) {
    ObjMotion m;
    m.events = {{1 | 1ull << 32, 0, 1, 1u << 1}, {2, 20, 0, 0}};
    m.shapes = {{0, 0, 0, 0, 10, 0, 0}};
    obj->tbl.anims[1] = Put(ObjPacked(m.Bytes()));
    ASSERT_TRUE(BtlObjAnim_Play(obj, 0, 1, 1));
    // The shape's size of 10 is multiplied by this scale, giving the radius of 15 checked at the
    // end.
    obj->hit.scale = F(1.5f);
    obj->anim.frame = F(5);
    obj->anim.prevFrame = F(4);
    // The events must run before the volumes are built: they open the window and fill obj->hit,
    // which BuildVolumes then reads.
    BtlObjAnim_UpdateEvents(obj);
    BtlObjHit_BuildVolumes(obj);
    BobjWork *w = Port_Ptr<BobjWork>(obj->charaWork);
    ASSERT_EQ(w->atkSphereCount, 1);
    EXPECT_EQ(H(w->atkSphere[0].radius), 15.0f);
}

TEST_F(BtlXfTest, FlashFadesOutOverSixFramesAndFadeFollowsColourModeB) {
    ASSERT_TRUE(BtlObjFlash_Start(obj, 2));
    Vec4 col;
    f32 a;
    EXPECT_TRUE(BtlObjFlash_GetColor(obj, &col, &a));
    EXPECT_EQ(H(col.z), 255.0f);
    EXPECT_NEAR(H(a), 0.75, 1e-5);
    // Each step takes an eighth off the strength, so three steps bring 0.75 down to 0.375 and six
    // bring it to about zero.
    for (int i = 0; i < 3; i++) BtlObjFlash_Step(obj);
    BtlObjFlash_GetColor(obj, &col, &a);
    EXPECT_NEAR(H(a), 0.375, 0.01);
    for (int i = 0; i < 3; i++) BtlObjFlash_Step(obj);
    BtlObjFlash_GetColor(obj, &col, &a);
    EXPECT_LT(H(a), 1e-5) << "about gone after six frames";
    // A tiny remainder can survive the sixth step, so the flash only counts as over after the
    // seventh, which also clamps the time at zero.
    BtlObjFlash_Step(obj);
    EXPECT_FALSE(BtlObjFlash_GetColor(obj, &col, &a));
    EXPECT_EQ(H(Port_Ptr<BobjWork>(obj->charaWork)->flash.time), 0.0f) << "never below zero";
    BtlObjFlash_Start(obj, 3);
    BtlObjFlash_GetColor(obj, &col, &a);
    EXPECT_EQ(H(col.z), 0.0f);
    EXPECT_EQ(H(col.w), 32.0f);

    f32 f;
    // While this bit is set each step adds a tenth to the fade, and once it is cleared each step
    // takes a tenth away.
    obj->state.flags |= 1u << 18;
    for (int i = 0; i < 10; i++) BtlObjFade_Step(obj);
    EXPECT_TRUE(BtlObjFade_Get(obj, &f));
    EXPECT_NEAR(H(f), 1.0f, 1e-6);  // ten truncated tenths fall just short
    BtlObjFade_Step(obj);
    BtlObjFade_Get(obj, &f);
    EXPECT_EQ(H(f), 1.0f) << "held at one";
    obj->state.flags &= ~(1u << 18);
    // Starting from exactly one, ten steps down are enough to end the fade, and Get then answers
    // false.
    for (int i = 0; i < 10; i++) BtlObjFade_Step(obj);
    EXPECT_FALSE(BtlObjFade_Get(obj, &f));

    // Flash and fade both live in the fighter's work, so without it they must refuse instead of
    // reading through a null address.
    obj->charaWork = 0;
    EXPECT_FALSE(BtlObjFlash_Start(obj, 1));
    EXPECT_FALSE(BtlObjFade_Get(obj, &f));
}

}  // namespace
