// Body hits: attack spheres and boxes against a body part list (ended by bit 0 of a part's flags),
// the bounds and opt-out gates, and the side bits both work records get.
#include <cstring>

#include "battle/flow/battle_work.h"
#include "battle/stage/body_hit.h"
#include "battle/stage/col.h"
#include "btl_char_fixture.h"

namespace {
class BodyHitTest : public BtlCharTest {
protected:
    static inline BobjWork work[2];
    static inline BtlBodyPart parts[4];
    static inline BtlObj objs[2];

    void SetUp() override {
        BtlCharTest::SetUp();
        memset(work, 0, sizeof work);
        memset(parts, 0, sizeof parts);
        for (int i = 0; i < 2; ++i) {
            objs[i] = BtlObj{};
            objs[i].charaWork = Port_Addr(&work[i]);
            objs[i].body.parts = Port_Addr(parts);
        }
        objs[0].id = 0, objs[1].id = 7;
        BattleSide_SetObjId(0, 0);
        BattleSide_SetObjId(1, 7);
        // Three unit boxes along x at 0, 10 and 20; the list ends at the third. A fourth lies
        // beyond the end at 30.
        for (int k = 0; k < 4; ++k) Part(k, F(10 * k));
        parts[2].flags = 1;
        // The defender's body bounds and the attacker's attack bounds cover everything.
        Bounds(objs[1].body.box);
        Bounds(work[0].atkBox);
    }
    static f32 F(int v) { return f32::fromInt(v); }
    static void Part(int k, f32 x) {
        BtlObjObb &b = parts[k].box;
        b.center = Vec4{x, kZero, kZero, kOne};
        b.unk10 = Vec4{kOne, kOne, kOne, kOne};
        b.axis[0] = Vec4{kOne, kZero, kZero, kZero};
        b.axis[1] = Vec4{kZero, kOne, kZero, kZero};
        b.axis[2] = Vec4{kZero, kZero, kOne, kZero};
    }
    static void Bounds(f32 *box) {
        const f32 lo = F(-100), hi = F(100);
        for (int i = 0; i < 3; ++i) box[i] = lo, box[3 + i] = hi;
    }
    static void Sphere(int at, int radius) {
        Vec4 c{F(at), F(3), kZero, kOne};
        ColSphere_Set(&work[0].atkSphere[work[0].atkSphereCount++], &c, F(radius));
    }
    static void Box(int at) {
        BtlObjObb &b = work[0].atkObb[work[0].atkObbCount++];
        b = parts[0].box;
        b.center = Vec4{F(at), F(1), kZero, kOne};
    }
};

struct VolCase {
    const char *name;
    int sphereAt, sphereRadius;  // radius 0: no sphere
    int boxAt;                   // -1: no box
    int touch;
};
const VolCase kVols[] = {
    {"SphereReachesTheLastPart", 20, 3, -1, 1},
    {"SphereShortOfTheBody", 20, 1, -1, 0},
    {"PartAfterTheEndIsNotTested", 30, 3, -1, 0},
    {"BoxOverlapsAPart", 0, 0, 10, 1},
    {"BoxBeyondTheEnd", 0, 0, 30, 0},
    {"SphereMissesBoxHits", 40, 3, 21, 1},
    {"Nothing", 0, 0, -1, 0},
};
class BodyVolumeTest : public BodyHitTest, public ::testing::WithParamInterface<VolCase> {};
TEST_P(BodyVolumeTest, AttackVolumesAgainstTheBodyList) {
    const VolCase &c = GetParam();
    if (c.sphereRadius) Sphere(c.sphereAt, c.sphereRadius);
    if (c.boxAt >= 0) Box(c.boxAt);
    EXPECT_EQ(BtlBodyHit_TestVolumes(&work[0], Port_Addr(parts)), c.touch);
    EXPECT_EQ(BtlBodyHit_Test(&objs[0], &objs[1]), c.touch);
}
INSTANTIATE_TEST_SUITE_P(Volumes, BodyVolumeTest, ::testing::ValuesIn(kVols),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(BodyHitTest, TouchMarksBothSidesBySideNotByObjectId) {
    Sphere(10, 3);
    EXPECT_EQ(BtlBodyHit_Test(&objs[0], &objs[1]), 1);
    // Side 1's object has id 7: its bit is still side 1's (25), and the attacker's side 0 (28).
    EXPECT_EQ(work[0].contact, 1u << 25);
    EXPECT_EQ(work[1].contact, 1u << 28);
    // The other way round.
    memset(&work[1].atkSphere, 0, sizeof work[1].atkSphere);
    work[0].contact = work[1].contact = 0;
    work[1].atkSphereCount = 0;
    work[1].atkObbCount = 0;
    Bounds(work[1].atkBox);
    Bounds(objs[0].body.box);
    Vec4 c{F(10), F(3), kZero, kOne};
    ColSphere_Set(&work[1].atkSphere[work[1].atkSphereCount++], &c, F(3));
    EXPECT_EQ(BtlBodyHit_Test(&objs[1], &objs[0]), 1);
    EXPECT_EQ(work[1].contact, 1u << 24);
    EXPECT_EQ(work[0].contact, 1u << 29);
}

TEST_F(BodyHitTest, GatesBeforeTheVolumes) {
    Sphere(10, 3);
    objs[0].bodyHits = -1;
    EXPECT_EQ(BtlBodyHit_Test(&objs[0], &objs[1]), 0) << "opted out of body hits";
    objs[0].bodyHits = 0;
    objs[1].body.box[0] = F(200);  // the body's bounds lie apart from the attack bounds
    EXPECT_EQ(BtlBodyHit_Test(&objs[0], &objs[1]), 0);
    Bounds(objs[1].body.box);
    objs[1].charaWork = 0;
    EXPECT_EQ(BtlBodyHit_Test(&objs[0], &objs[1]), 0) << "no work record";
    EXPECT_EQ(work[0].contact, 0u);
}
}  // namespace
