#include "battle/effect/eft_math.h"

#include <string>

#include <gtest/gtest.h>

#include "fake_fighters.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
class EftMathT : public ::testing::Test {
protected:
    void SetUp() override { Vu0_Init(); }
};

Vec4 V(u32 x, u32 y, u32 z, u32 w = 0x3F800000) {
    Vec4 v{};
    v.x = F32(x);
    v.y = F32(y);
    v.z = F32(z);
    v.w = F32(w);
    return v;
}

void ExpectXyz(const Vec4 &got, const Vec4 &want, const std::string &what) {
    EXPECT_EQ(got.x.bits, want.x.bits) << what << " x";
    EXPECT_EQ(got.y.bits, want.y.bits) << what << " y";
    EXPECT_EQ(got.z.bits, want.z.bits) << what << " z";
}

TEST_F(EftMathT, WrapAngleRows) {
    struct Row {
        u32 in, out;
    };
    const Row rows[] = {
        {0x40490FDA, 0xC0490FDA},  // pi -> -pi
        {0xC0490FDA, 0x40490FDA},  // -pi -> pi
        {0x40E00000, 0x3F20DC6C},  // 7.0 -> 7.0 - 2pi
        {0x3F800000, 0x3F800000},  // inside: unchanged
        {0xC0400000, 0xC0400000},
    };
    for (const Row &r : rows) {
        f32 want = r.in == 0x40E00000 ? F32(0x40E00000) - F32(0x40C90FDA) : F32(r.out);
        EXPECT_EQ(EftMath_WrapAngle(F32(r.in)).bits, want.bits) << std::hex << r.in;
    }
    // Several turns away lands inside (-pi, pi].
    f32 w = EftMath_WrapAngle(F32(0x41A00000));  // 20.0
    EXPECT_TRUE(w > F32(0xC0490FDA) && w < F32(0x40490FDA));
    // Angles past the int range (keyed rotations from a damaged pack) count 2^31 - 1 turns; the
    // turns are lost to the float's precision, so the angle comes back as it went in.
    for (u32 bits : {0xF149F2CAu, 0x7149F2CAu})  // -1e30, 1e30
        EXPECT_EQ(EftMath_WrapAngle(F32(bits)).bits, bits) << std::hex << bits;
}

// Curves pass through their control points at the knots.
TEST_F(EftMathT, CurvesMeetTheirKnots) {
    const Vec4 p[4] = {V(0x3FC00000, 0xC0400000, 0x40E80000), V(0x41200000, 0x3F000000, 0xC1000000),
                       V(0xC0A00000, 0x40800000, 0x3E800000), V(0x42000000, 0x00000000, 0x3F800000)};
    struct Row {
        const char *name;
        int curve;  // 0 Spline3, 1 Spline3B, 2 CatmullRom, 3 Bezier
        u32 t;
        int point;
    };
    const Row rows[] = {
        {"Spline3 t0", 0, 0x00000000, 0},    {"Spline3 t1", 0, 0x3F800000, 1},    {"Spline3 t2", 0, 0x40000000, 2},
        {"Spline3B t-1", 1, 0xBF800000, 0},  {"Spline3B t0", 1, 0x00000000, 1},   {"Spline3B t1", 1, 0x3F800000, 2},
        {"CatmullRom t0", 2, 0x00000000, 1}, {"CatmullRom t1", 2, 0x3F800000, 2}, {"Bezier t0", 3, 0x00000000, 0},
        {"Bezier t1", 3, 0x3F800000, 3},
    };
    for (const Row &r : rows) {
        Vec4 out{};
        switch (r.curve) {
        case 0: EftMath_Spline3(&out, p, F32(r.t)); break;
        case 1: EftMath_Spline3B(&out, p, F32(r.t)); break;
        case 2: EftMath_CatmullRom(&out, p, F32(r.t)); break;
        default: EftMath_Bezier(&out, p, F32(r.t)); break;
        }
        ExpectXyz(out, p[r.point], r.name);
        if (r.curve == 0) { EXPECT_EQ(out.w.bits, kOne.bits) << r.name; }
    }
    // TCB with no tension, bias or continuity is Catmull-Rom at the ends.
    Vec4 out{};
    EftMath_TcbSpline(&out, p, kZero, kZero, kZero, kZero);
    ExpectXyz(out, p[1], "Tcb t0");
    EftMath_TcbSpline(&out, p, kOne, kZero, kZero, kZero);
    ExpectXyz(out, p[2], "Tcb t1");
}

TEST_F(EftMathT, MtxFromDirFramesAndRefusesZero) {
    Mtx44 m{};
    m.m[0][0] = F32(0x12345678);
    Vec4 zero = V(0, 0, 0, 0x3F800000);
    EXPECT_EQ(EftMath_MtxFromDir(&m, &zero, kZero), 0);
    EXPECT_EQ(m.m[0][0].bits, 0x12345678u);
    Vec4 dir = V(0x40400000, 0, 0);  // +x, unnormalised
    ASSERT_EQ(EftMath_MtxFromDir(&m, &dir, kZero), 1);
    Vec4 d{};
    Vec3_Normalize(&d, &dir);  // the vector unit's unit x is one unit below 1.0
    ExpectXyz(m.row[2], d, "forward");
    // side = normalise(up x d) with up = -y: along +z; up2 = normalise(side x d): along +y.
    EXPECT_TRUE(m.row[0].x == kZero && m.row[0].y == kZero && m.row[0].z > F32(0x3F7FFF00));
    EXPECT_TRUE(m.row[1].x == kZero && m.row[1].z == kZero && m.row[1].y > F32(0x3F7FFF00));
    EXPECT_EQ(m.row[0].w.bits, 0u);
    EXPECT_EQ(m.row[3].w.bits, kOne.bits);
}

TEST_F(EftMathT, RotateAboutAxisQuarterTurn) {
    Vec4 v = V(0x3F800000, 0, 0, 0x40400000), axis = V(0, 0x3F800000, 0, 0), out{};
    EftMath_RotateAboutAxis(&out, &v, &axis, F32(0x3FC90FDB));  // pi/2 about +y: +x -> -z
    EXPECT_LT(out.z, F32(0xBF7FFF00));
    EXPECT_EQ(out.w.bits, 0x40400000u);
}

class EftAim : public ::testing::Test {
protected:
    void SetUp() override {
        Vu0_Init();
        Fake_FightersReset();
    }
};

TEST_F(EftAim, HomeKeepsDirectionForTargetBehindAndTurnsTowardAhead) {
    FakeFighters &f = Fake_Fighters();
    f.lockedOn = 1;
    struct Row {
        const char *name;
        Vec4 target;
        bool keeps;
    };
    const Row rows[] = {
        {"behind", V(0, 0, 0xC2C80000), true},  // z = -100, shot flies +z
        {"side-behind", V(0x42C80000, 0, 0xC1200000), true},
        {"ahead-left", V(0x41200000, 0, 0x42C80000), false},
    };
    for (const Row &r : rows) {
        f.oppNode = r.target;
        Vec4 pos = V(0, 0, 0), dir = V(0, 0, 0x40000000), out{};
        EftAim_Home(&out, &pos, &dir, 0, F32(0x3F800000), F32(0x3DCCCCCD));
        if (r.keeps) {
            ExpectXyz(out, V(0, 0, 0x3F800000), r.name);
        } else {
            EXPECT_GT(out.x, kZero) << r.name;
            EXPECT_GT(out.z, F32(0x3F700000)) << r.name;
        }
    }
    // Not locked on: the direction normalised.
    f.lockedOn = 0;
    Vec4 pos = V(0, 0, 0), dir = V(0x40800000, 0, 0), out{};
    EftAim_Home(&out, &pos, &dir, 0, kOne, kOne);
    ExpectXyz(out, V(0x3F800000, 0, 0), "unlocked");
}

TEST_F(EftAim, GetDirKeepKeepsTheFirstAimOnlyWhenTheDefinitionAsks) {
    FakeFighters &f = Fake_Fighters();
    f.lockedOn = 1;  // facing +z (yaw 0)
    static EftHitDef def;
    static EftHitSrc src;
    struct Row {
        const char *name;
        s8 aimMode;
        u32 secondX;  // x of the second answer
    };
    const Row rows[] = {{"keep", 1, 0x3EC6B7F1}, {"follow", 0, 0x3F000000}};
    for (const Row &r : rows) {
        def = EftHitDef{};
        def.aimMode = r.aimMode;
        src = EftHitSrc{};
        src.def = Port_Addr(&def);
        Vec4 from = V(0, 0, 0), out{};
        f.aim45 = V(0x3EC6B7F1, 0, 0x3F6C835E);  // about 23 degrees right
        EftAim_GetDirKeep(&src, &out, &from, 0);
        f.aim45 = V(0x3F000000, 0, 0x3F5DB3D7);  // 30 degrees right
        EftAim_GetDirKeep(&src, &out, &from, 0);
        Vec4 want{};
        Vec4 raw = V(r.secondX, 0, r.aimMode ? 0x3F6C835E : 0x3F5DB3D7);
        Vec3_Normalize(&want, &raw);
        ExpectXyz(out, want, r.name);
    }
    // An aim far off the facing falls back to the facing.
    f.aim45 = V(0x3F800000, 0, 0);
    src = EftHitSrc{};
    src.def = Port_Addr(&def);
    Vec4 from = V(0, 0, 0), out{};
    EftAim_GetDirKeep(&src, &out, &from, 0);
    ExpectXyz(out, V(0, 0, 0x3F800000), "fallback");
}
}  // namespace
