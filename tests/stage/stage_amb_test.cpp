// Stage ambience over a bound stage: the loop file and handler chosen at start, the loop volume of
// each handler family, and the random ambient sound effect, seen through recorded sound calls.
#include <string>
#include <vector>

#include "battle/camera/view.h"
#include "battle/flow/battle_work_flags.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "stage_fixture.h"

namespace {
std::vector<std::string> sCalls;
View sView;

const StgAmbSound kRecord = {
    [](int file) { sCalls.push_back("play " + std::to_string(file)); },
    [] { sCalls.push_back("stop"); },
    [](int v) { sCalls.push_back("vol " + std::to_string(v)); },
    [](int mask, int id, int volume, int pan, int pitch) {
        sCalls.push_back("se " + std::to_string(mask) + " " + std::to_string(id) + " " + std::to_string(volume) + " " +
                         std::to_string(pan) + " " + std::to_string(pitch));
        return 0;
    },
};

class StageAmb : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        sCalls.clear();
        StgAmb_SetSoundForTest(&kRecord);
        StgAmb_ResetForTest();
        gBtlCamView = 0;
    }
    void TearDown() override {
        StageFixture::TearDown();
        StgAmb_SetSoundForTest(nullptr);
        gBtlCamView = 0;
    }
    // A stage with the given id and its water 50 down; the calls of the start cleared.
    void Stage(int id) {
        StageFileBuilder b = FourZones();
        b.envId = id;
        b.waterY = 50;
        ASSERT_EQ(Bind(b), 1);
        sCalls.clear();
    }
    // The current view's camera at (x, y, z): an unrotated view whose inverse translates there.
    void Camera(float x, float y, float z) {
        memset(&sView, 0, sizeof sView);
        Mtx44 &m = sView.world2view;
        m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = kOne;
        m.m[3][0] = Fv(-x), m.m[3][1] = Fv(-y), m.m[3][2] = Fv(-z);
        gBtlCamView = Port_Addr(&sView);
    }
};

struct StartCase {
    int id;  // -2: no stage
    int file;
    bool handler;
};

class StageAmbStart : public StageAmb, public testing::WithParamInterface<StartCase> {};

// Every start plays the stage's loop silent; only ids 0..30 get a handler.
TEST_P(StageAmbStart, PlaysTheStageLoopSilent) {
    const StartCase &c = GetParam();
    if (c.id != -2) {
        StageFileBuilder b = FourZones();
        b.envId = c.id;
        Load(b.Build());
        StgModel_InitStage();
    } else {
        StgAmb_Start();
    }
    EXPECT_EQ(sCalls, (std::vector<std::string>{"play " + std::to_string(c.file), "vol 0"}));
    EXPECT_EQ(StgAmb_GetHandler() != nullptr, c.handler);
    EXPECT_EQ(StgAmb_Get()->timer, 0);
    EXPECT_EQ(StgAmb_Get()->bgmScale.bits, kOne.bits);
    EXPECT_EQ(StgAmb_Get()->seScale.bits, kOne.bits);
}

INSTANTIATE_TEST_SUITE_P(Table, StageAmbStart,
                         testing::Values(StartCase{0, 2326, true}, StartCase{9, 2335, true}, StartCase{30, 2356, true},
                                         StartCase{31, 2357, false}, StartCase{-1, 2325, false},
                                         StartCase{-2, 2325, false},
                                         StartCase{-0x7FFFFFFF, -0x7FFFFFFF + 2326, false},
                                         StartCase{0x7FFFFFFF, -2147481323, false}));  // wraps

// The stage's frame update runs the handler of its row, also while the battle is frozen.
TEST_F(StageAmb, StageUpdateRunsTheRowHandler) {
    Stage(9);
    BtlStage_Update();
    gBattleWork.flags |= kBwPaused;
    BtlStage_Update();
    EXPECT_EQ(sCalls, (std::vector<std::string>{"vol 12", "vol 12"}));
    Stage(29);  // row 29 uses handler 09
    BtlStage_Update();
    EXPECT_EQ(sCalls, (std::vector<std::string>{"vol 12"}));
    BtlStage_Term();
    EXPECT_EQ(sCalls, (std::vector<std::string>{"vol 12", "vol 0", "stop"}));
    StgAmb_Term();
    EXPECT_EQ(StgAmb_GetHandler(), nullptr);
}

struct LoopCase {
    StgAmbHandler handler;
    float scale;
    int volume;
};

class StageAmbLoop : public StageAmb, public testing::WithParamInterface<LoopCase> {};

// V(n) = trunc(scale x n x 0.099999994).
TEST_P(StageAmbLoop, ConstantHandlersSetTheScaledVolume) {
    StgAmb_SetBgmScale(Fv(GetParam().scale));
    GetParam().handler();
    EXPECT_EQ(sCalls, (std::vector<std::string>{"vol " + std::to_string(GetParam().volume)}));
}

INSTANTIATE_TEST_SUITE_P(Table, StageAmbLoop,
                         testing::Values(LoopCase{StgAmb_Update09, 1.0f, 12}, LoopCase{StgAmb_Update09, 2.0f, 25},
                                         LoopCase{StgAmb_Update09, 0.5f, 6}, LoopCase{StgAmb_Update00, 1.0f, 7},
                                         LoopCase{StgAmb_Update08, 1.0f, 7}, LoopCase{StgAmb_Update07, 1.0f, 6},
                                         LoopCase{StgAmb_Update16, 1.0f, 12}, LoopCase{StgAmb_Update22, 1.0f, 12},
                                         LoopCase{StgAmb_Update13, 4.0f, 0}, LoopCase{StgAmb_Update09, 0.0f, 0},
                                         LoopCase{StgAmb_Update09, -1.0f, -12}));

struct WaterCase {
    StgAmbHandler handler;
    float camY;  // the water lies at 50; a larger y is deeper
    int volume;  // -1: nothing set
};

class StageAmbWater : public StageAmb, public testing::WithParamInterface<WaterCase> {};

TEST_P(StageAmbWater, VolumeFollowsTheCameraHeight) {
    Stage(2);
    Camera(0, GetParam().camY, 0);
    GetParam().handler();
    std::vector<std::string> want;
    if (GetParam().volume >= 0) want.push_back("vol " + std::to_string(GetParam().volume));
    EXPECT_EQ(sCalls, want);
}

INSTANTIATE_TEST_SUITE_P(Table, StageAmbWater,
                         testing::Values(
                             // 02: exactly at the surface counts as below (96); above within 20: 128.
                             WaterCase{StgAmb_Update02, 50, 9}, WaterCase{StgAmb_Update02, 40, 12},
                             WaterCase{StgAmb_Update02, 185, 4},  // half of 96 at 135 below
                             WaterCase{StgAmb_Update02, 300, 0}, WaterCase{StgAmb_Update02, 301, 0},
                             WaterCase{StgAmb_Update02, -130, 0},  // 180 above: the ramp's end
                             WaterCase{StgAmb_Update02, -50, 6},   // 100 above: 128 x 0.5
                             WaterCase{StgAmb_Update11, 150, 4},   // 100 below of 150: 128 x 0.3846, 49
                             WaterCase{StgAmb_Update12, 210, 4},   // 160 of 300: 96 x 0.5
                             WaterCase{StgAmb_Update14, 660, 4},   // 610 of 1200: 96 x 0.5
                             WaterCase{StgAmb_Update14, 1251, 0},
                             // 03: linear to 700, full at the surface.
                             WaterCase{StgAmb_Update03, 50, 12}, WaterCase{StgAmb_Update03, 400, 6},
                             WaterCase{StgAmb_Update03, 751, 0}));

// Handler 10 multiplies the water ramp by the nearness to its path through the stage.
TEST_F(StageAmb, PathHandlerNeedsWaterAndPath) {
    Stage(10);
    struct {
        float x, y, z;
        int volume;
    } cases[] = {
        {-986.8f, 50, -199.5f, 7},        // on the first point, at the surface: 80
        {-986.8f, 50, -199.5f + 405, 4},  // 405 from the path: 80 x 0.537, 42
        {-986.8f, 50, -199.5f - 551, 0},  // too far from the path
        {1017.5f, 185, -331.4f, 3},       // on the last point, half way down the water ramp
        {0, 50, 3000, 0},
    };
    for (const auto &c : cases) {
        sCalls.clear();
        StgAmb_Get()->timer = 50;  // no sound effect now
        Camera(c.x, c.y, c.z);
        StgAmb_Update10();
        EXPECT_EQ(sCalls, (std::vector<std::string>{"vol " + std::to_string(c.volume)})) << c.x << " " << c.z;
    }
}

// Without a view the water handlers leave the volume alone, but the sound effect still counts.
TEST_F(StageAmb, NoViewNoVolume) {
    Stage(3);
    for (StgAmbHandler h : {StgAmb_Update02, StgAmb_Update03, StgAmb_Update10, StgAmb_Update11, StgAmb_Update14}) {
        StgAmb_Get()->timer = 5;
        h();
        EXPECT_TRUE(sCalls.empty());
        EXPECT_EQ(StgAmb_Get()->timer, h == StgAmb_Update03 || h == StgAmb_Update10 ? 4 : 5);
    }
}

struct SeCase {
    StgAmbHandler handler;
    int rangeHi;  // interval draw
    int volLo, shift;
    float seScale;
};

class StageAmbSe : public StageAmb, public testing::WithParamInterface<SeCase> {};

// The first effect plays on the R-th call after start (R = 90..179 from the game's generator),
// at a drawn volume and pan; the next interval is drawn before them.
TEST_P(StageAmbSe, PlaysOnTheDrawnFrame) {
    const SeCase &c = GetParam();
    StgAmb_SetSeScale(Fv(c.seScale));
    for (u32 seed : {1u, 77u, 0xDEADBEEFu}) {
        Port_Srand(seed);
        const int r = Rand_IntRange(0, c.rangeHi) % 90 + 90;
        const int next = Rand_IntRange(0, c.rangeHi) % 90 + 90;
        const int volume = Rand_IntRange(c.volLo, 127) >> c.shift;
        const int pan = Rand_IntRange(-15, 15);
        ASSERT_GE(r, 90);
        ASSERT_LE(r, 179);
        Port_Srand(seed);
        StgAmb_Get()->timer = 0;
        int played = 0;
        std::string se;
        for (int call = 1; call <= r; call++) {
            sCalls.clear();
            c.handler();
            for (const std::string &s : sCalls)
                if (!s.rfind("se ", 0)) played = call, se = s;
        }
        EXPECT_EQ(played, r);
        const int scaled = (Fv(c.seScale) * f32::fromInt(volume)).toInt();
        EXPECT_EQ(se, "se 8 10 " + std::to_string(scaled) + " " + std::to_string(pan) + " 0");
        EXPECT_EQ(StgAmb_Get()->timer, next);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StageAmbSe,
                         testing::Values(SeCase{StgAmb_Update04, 65535, 63, 2, 1.0f},
                                         SeCase{StgAmb_Update15, 65536, 95, 0, 1.0f},
                                         SeCase{StgAmb_Update15, 65536, 95, 0, 0.5f},
                                         SeCase{StgAmb_Update03, 65535, 63, 0, 1.0f},
                                         SeCase{StgAmb_Update10, 65535, 63, 2, 1.0f}));

TEST(StageAmbFalloff, FullNearSilentFar) {
    struct {
        float d, nearD, farD, want;
    } cases[] = {{0, 10, 20, 1}, {10, 10, 20, 1}, {15, 10, 20, 0.5f}, {20, 10, 20, 0}, {21, 10, 20, 0}};
    for (const auto &c : cases) EXPECT_EQ(Hv(StgAmb_Falloff(Fv(c.d), Fv(c.nearD), Fv(c.farD))), c.want) << c.d;
}
}  // namespace
