#include "battle/effect/eft_blade.h"

#include <algorithm>
#include <vector>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "fake_weapon.h"
#include "port/core/platform_random.h"
#include "vu0/vu0.h"

namespace {
// The weapon node of object 0 turned so that the blade (along -z in node space) hangs along -y,
// at (x, 0, 100): a blade lies across the screen at bucket 655.
void PlaceNode(int objId, f32 x) {
    Mtx44 &m = Fake_Weapon().node[objId];
    m = Mtx44{};
    m.m[0][0] = kOne;
    m.m[1][2] = kOne;
    m.m[2][1] = kOne;
    m.m[3][0] = x;
    m.m[3][2] = f32::fromInt(100);
    m.m[3][3] = kOne;
}

class Blade : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_WeaponReset();
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftBladeMgrClass, 0));
        ASSERT_TRUE(EftBlade_GetMgr());
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftBlade_GetMgr());
        EftDrawTest::TearDown();
    }
    // The trail of object `objId`.
    EftBladeTrail *Trail(int objId) {
        auto *list = Port_Ptr<BtlTaskList>(EftBlade_GetMgr()->list);
        for (GAddr a = list->head; a; a = Port_Ptr<BtlTask>(a)->next) {
            auto *t = &Port_Ptr<EftBlade>(Port_Ptr<BtlTask>(a)->work)->trail;
            if (t->objId == objId) return t;
        }
        return nullptr;
    }
    // One frame: update and draw; returns the packets drawn.
    std::vector<At> Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
        return AllLinked();
    }
    BtlTaskList *root = nullptr;
};

TEST_F(Blade, EachBladeDrawsThreeRandomsObjectZeroFirst) {
    BtlTaskList_DestroyRoot();
    BtlTask_ResetForTest();
    Port_Srand(77);
    u32 r[7];
    for (u32 &v : r) v = Port_Rand();
    Port_Srand(77);
    root = BtlTaskList_CreateRoot(2, 0);
    BtlTaskList_AddTail(root, &gEftBladeMgrClass, 0);
    EXPECT_EQ(Trail(0)->hold, static_cast<s32>(r[0] % 30 + 60));
    EXPECT_EQ(Trail(1)->hold, static_cast<s32>(r[3] % 30 + 60));
    EXPECT_EQ(Port_Rand(), r[6]);
}

// The strongest alpha byte among the drawn vertices at screen point (x, y), -1 when none.
template <class Drawn>
int AlphaAt(const Drawn &drawn, const IVec4 &s) {
    int best = -1;
    for (const auto &p : drawn)
        for (int v = 0; v < 3; v++) {
            u64 xyz = Rd64(p.p, 48 + 16 * v);
            if (static_cast<int>(xyz & 0xFFFF) != (s.x & 0xFFFF) || static_cast<int>(xyz >> 16 & 0xFFFF) != (s.y & 0xFFFF))
                continue;
            best = std::max(best, static_cast<int>(Rd64(p.p, 40 + 16 * v) >> 24 & 0xFF));
        }
    return best;
}

// Five entries at 81 start the ring; the sixth sample is the first fresh one. A fresh sample is drawn with 96, then fades by 20 a frame and is gone on the sixth update;
// its tip vertices carry alpha * (219 / 255) truncated.
TEST_F(Blade, FreshSampleFadesOverFiveFrames) {
    FakeWeapon &w = Fake_Weapon();
    w.chara[0] = 62;
    w.out[0] = 1;
    std::vector<s32> ring;
    std::vector<int> bytes;
    for (int k = 0; k < 11; k++) {
        PlaceNode(0, f32::fromInt(k) * kHalf);
        auto drawn = Frame();
        if (k < 5) continue;
        ring.push_back(Trail(0)->alpha[5]);
        IVec4 s;
        Vec4 stq;
        const Vec4 uv = {};
        Mtx_ProjectPointStq(&s, &stq, &EftWorld().view.world2screen, &Trail(0)->edgeB[5], &uv);
        bytes.push_back(AlphaAt(drawn, s));
    }
    EXPECT_EQ(ring, (std::vector<s32>{96, 76, 56, 36, 16, 0}));
    EXPECT_EQ(bytes, (std::vector<int>{82, 65, 48, 30, 13, -1}));
    EXPECT_EQ(Trail(0)->tail, 5);
}

struct SwingCase {
    const char *name;
    int chara;
    int stepHalves;   // base movement per frame in halves of a unit
    int frames;
    int stopAt;       // frame from which the battle stop flag is set, -1 never
    int head, tail;   // ring after the last frame
    int packets;      // packets drawn on the last frame
};
void PrintTo(const SwingCase &c, std::ostream *os) { *os << c.name; }

class BladeSwing : public Blade, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(BladeSwing, RingAndDraw) {
    const SwingCase &c = GetParam();
    FakeWeapon &w = Fake_Weapon();
    w.chara[0] = c.chara;
    w.out[0] = 1;
    std::vector<At> drawn;
    for (int k = 0; k < c.frames; k++) {
        if (k == c.stopAt) Port_Ptr<BattleWork>(Battle_GetWork())->flags |= 0x100;
        PlaceNode(0, f32::fromInt(k * c.stepHalves) * kHalf);
        drawn = Frame();
    }
    EXPECT_EQ(Trail(0)->head, c.head);
    EXPECT_EQ(Trail(0)->tail, c.tail);
    EXPECT_EQ(static_cast<int>(drawn.size()), c.packets);
    for (const At &p : drawn) {
        EXPECT_EQ(Rd32(p.p, 0), 0x20000005u);
        EXPECT_EQ(Rd64(p.p, 16), 0x8400000000008001ull);
        EXPECT_EQ(Rd64(p.p, 24), 0xF4141410ull);
        EXPECT_EQ(Rd64(p.p, 32), 0x4Bull);
        EXPECT_EQ(p.entry, 1);       // row 0 draws on layer 1
        EXPECT_EQ(p.bucket, 655);    // depth 2^24 / 100 >> 8
        // Base vertices have alpha 0; colour is the row's.
        EXPECT_EQ(Rd64(p.p, 40) & 0xFFFFFF, 53u | 147u << 8 | 242u << 16);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BladeSwing,
    ::testing::Values(
        // One entry a frame: 0..5 kept, entry 0 faded out and left as tail; pairs 1-2 .. 4-5.
        SwingCase{"slow", 62, 1, 6, -1, 6, 0, 8},
        // Five short entries, then ten entries a frame (nine curve points and the sample).
        SwingCase{"fast", 62, 4, 6, -1, 15, 0, 26},
        // The stop flag from frame 5 on: the ring stays as after five frames but still draws.
        SwingCase{"stopped", 62, 1, 8, 5, 5, 0, 6},
        // No definition row for character 1: samples recorded, nothing drawn.
        SwingCase{"no row", 1, 1, 8, -1, 8, 2, 0}),
    [](const auto &i) {
        std::string n = i.param.name;
        for (char &ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// A base move above 1.0 refines the segment between the previous two samples: the entry at the
// curve's middle lies halfway, the saved sample comes back just before the new one.
TEST_F(Blade, FastSwingInsertsCurvePoints) {
    FakeWeapon &w = Fake_Weapon();
    w.chara[0] = 62;
    w.out[0] = 1;
    for (int k = 0; k < 6; k++) {
        PlaceNode(0, f32::fromInt(2 * k));
        Frame();
    }
    const EftBladeTrail *t = Trail(0);
    ASSERT_EQ(t->head, 15);
    // The curve runs from the sample at x = 6 to the one at 8 (entry 4 before, 13 after); t = 0.5
    // is entry 8; the new sample at 10 is entry 14.
    EXPECT_EQ(t->edgeA[3].x, f32::fromInt(6));
    EXPECT_EQ(t->edgeA[8].x, f32::fromInt(7));
    EXPECT_EQ(t->edgeA[13].x, f32::fromInt(8));
    EXPECT_EQ(t->edgeA[14].x, f32::fromInt(10));
    const s32 want[11] = {76, 78, 80, 82, 84, 86, 88, 90, 92, 94, 96};
    for (int i = 0; i < 11; i++) EXPECT_EQ(t->alpha[4 + i], want[i]) << "entry " << 4 + i;
}

TEST_F(Blade, SplineEndsAndMiddle) {
    Vec4 p[4] = {P(0, 0, 0), P(10, 20, 30), P(20, 40, 60), P(30, 60, 90)};
    struct {
        u32 t;
        Vec4 want;
    } cases[] = {{0, P(10, 20, 30)}, {0x3F800000, P(20, 40, 60)}, {0x3F000000, P(15, 30, 45)}};
    for (const auto &c : cases) {
        Vec4 out;
        EftBlade_Spline(&out, p, F32(c.t));
        for (int i = 0; i < 4; i++) EXPECT_EQ(out[i], c.want[i]) << "t bits " << c.t << " lane " << i;
    }
}

TEST_F(Blade, HiddenFighterAndClippedPointsDrawNothing) {
    FakeWeapon &w = Fake_Weapon();
    w.chara[0] = 62;
    w.out[0] = 1;
    for (int k = 0; k < 7; k++) {
        PlaceNode(0, f32::fromInt(k) * kHalf);
        Frame();
    }
    EXPECT_FALSE(Frame().empty());
    w.hidden[0] = 1;
    EXPECT_TRUE(Frame().empty());
    IVec4 cases[] = {{100, 100, 0, 0}, {0, 100, 5, 0}, {100, 65520, 5, 0}};
    for (const IVec4 &s : cases) EXPECT_TRUE(EftBlade_IsClipped(&s));
    IVec4 ok = {1, 65519, 1, 0};
    EXPECT_FALSE(EftBlade_IsClipped(&ok));
}

TEST_F(Blade, ColourGetters) {
    s32 c[4];
    EXPECT_EQ(EftBlade_GetColor(c), kOne * f32::fromInt(128) / F32(0x437F0000));
    EXPECT_EQ(c[0], 240);
    EXPECT_EQ(c[3], 128);
    EXPECT_NE(EftBlade_GetColorPtr(), 0u);
}
}  // namespace
