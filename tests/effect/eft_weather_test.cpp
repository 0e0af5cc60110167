// Stage weather under the stage layer: when it starts (record bit, textures, the entry's check),
// the accessors and the count's limit, the cube's outcode, the camera-cut and camera-movement
// fades, the light and off settings, split screen's halves, pause, the strength factors and the
// tint.
#include <cmath>
#include <string>
#include <vector>

#include "battle/effect_stage/eft_weather.h"
#include "stage_layer_fixture.h"

namespace {

class Weather : public StageLayerTest {
protected:
    // A stage with a weather record of `count` particles and `textures` weather images.
    void Start(int count, u16 mode = 0, float size = 1, u32 textures = 2) {
        rec = StgWeatherRec{};
        rec.size = F(size);
        rec.flags = kStgWeatherOn;
        rec.ptclFlags = mode;
        rec.count = static_cast<u16>(count);
        fake.weather = Port_Addr(&rec);
        Layer({{kEftEntryWeatherTex, Tex(textures)}});
    }
    static std::vector<EftWeatherPtcl> Snapshot() {
        const EftWeatherPtcl *p = EftWeather_Ptcls();
        return p ? std::vector<EftWeatherPtcl>(p, p + kEftWeatherPtcls) : std::vector<EftWeatherPtcl>{};
    }
    static bool Moved(const EftWeatherPtcl &a, const EftWeatherPtcl &b) { return memcmp(&a.pos, &b.pos, 16) != 0; }
    static float Jump(const EftWeatherPtcl &a, const EftWeatherPtcl &b) {
        return std::fabs(H(a.pos.z) - H(b.pos.z)) + std::fabs(H(a.pos.x) - H(b.pos.x)) +
               std::fabs(H(a.pos.y) - H(b.pos.y));
    }
    alignas(16) static inline StgWeatherRec rec;
};

TEST_F(Weather, StartsOnlyWithTheRecordBitAndTexturesAndCountsAtMostThirty) {
    struct Case {
        const char *name;
        bool record;
        s32 flags;
        u32 textures;
        int count;
        bool started;
        const char *line;  // expected start of the one line said, or null for none
    } cases[] = {
        {"no record", false, 1, 2, 10, false, nullptr},
        {"bit clear", true, 0, 2, 10, false, nullptr},
        {"no textures", true, 1, 0, 10, false, "qor: stage effects: no weather"},
        {"forty counted", true, 1, 2, 40, true, nullptr},
        {"ten", true, 1, 1, 10, true, nullptr},
    };
    for (const Case &c : cases) {
        Fresh();
        rec = StgWeatherRec{};
        rec.flags = c.flags;
        rec.size = F(1);
        rec.count = static_cast<u16>(c.count);
        fake.weather = c.record ? Port_Addr(&rec) : 0;
        testing::internal::CaptureStderr();
        Layer({{kEftEntryWeatherTex, Tex(c.textures)}});
        for (int f = 0; f < 3; f++) Frame();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(EftWeather_Get() != nullptr, c.started) << c.name;
        EXPECT_EQ(EftWeather_Ptcls() != nullptr, c.started) << c.name;
        if (c.line) {
            EXPECT_EQ(err.find(c.line), 0u) << c.name << ": " << err;
            EXPECT_EQ(err.find("qor:", 1), std::string::npos) << c.name << ": one line: " << err;
        } else {
            EXPECT_EQ(err.find("qor:"), std::string::npos) << c.name << ": " << err;
        }
        if (c.started) {
            EXPECT_EQ(EftWeather_GetCount(), std::min(c.count, kEftWeatherPtcls)) << c.name;
            EXPECT_EQ(AllLinked().size(), static_cast<size_t>(std::min(c.count, kEftWeatherPtcls))) << c.name;
        }
    }
}

TEST_F(Weather, AnEntryLeavingTheFileStartsNoWeatherWithOneLine) {
    rec = StgWeatherRec{};
    rec.flags = kStgWeatherOn;
    rec.count = 10;
    fake.weather = Port_Addr(&rec);
    StageFileBuilder b;
    b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
    b.fxEntries = {{kEftEntryWeatherTex, Tex(2)}};
    const std::vector<u8> f = b.Build();
    memcpy(pack, f.data(), f.size());
    reinterpret_cast<u32 *>(pack)[2 + kEftEntryWeatherTex] = static_cast<u32>(f.size()) + 256;
    EftStage_SetPackForTest(Port_Addr(pack), static_cast<u32>(f.size()));
    testing::internal::CaptureStderr();
    layer = BtlTaskList_AddTail(root, &layerCls, 0);
    Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(EftWeather_Get(), nullptr);
    EXPECT_EQ(err.find("qor: stage effects: entry 11"), 0u) << err;
    EXPECT_EQ(err.find("qor:", 1), std::string::npos) << "one line: " << err;
}

TEST_F(Weather, AccessorsAnswerZeroWithoutAManagerAndKeepTheCountInTheBlock) {
    EftWeather_SetCount(5);
    EftWeather_SetWind(kOne, kOne, kOne);
    EXPECT_EQ(EftWeather_GetCount(), 0);
    EXPECT_EQ(EftWeather_GetFlags2(), 0);
    EXPECT_EQ(EftWeather_GetSize(), kZero);
    EXPECT_EQ(EftWeather_GetWindPtr(), nullptr);

    Start(12);
    const struct {
        void (*set)(int);
        int value, count, flags;
    } sets[] = {
        {EftWeather_SetCount, 100, 30, 0}, {EftWeather_SetCount, -4, 0, 0}, {EftWeather_SetCount2, 7, 7, 0},
        {EftWeather_SetFlags, 3, 7, 3},    {EftWeather_SetFlags2, 1, 7, 1},
    };
    for (const auto &s : sets) {
        s.set(s.value);
        EXPECT_EQ(EftWeather_GetCount(), s.count) << s.value;
        EXPECT_EQ(EftWeather_GetCount2(), s.count) << s.value;
        EXPECT_EQ(EftWeather_GetFlags(), s.flags) << s.value;
    }
    EftWeather_SetSize(F32(0x7FC00001));
    EXPECT_EQ(EftWeather_GetSize().bits, 0x7FC00001u) << "the bits pass through";
    EftWeather_SetColor(0x1FF, 0x102, 3);
    s32 c[4] = {};
    EftWeather_GetColor(c);
    EXPECT_EQ((std::vector<s32>{c[0], c[1], c[2], c[3]}), (std::vector<s32>{255, 2, 3, 128}));
    EftWeather_SetWind(F(1), F(2), F(3));
    Vec4 w;
    EftWeather_GetWind(&w);
    EXPECT_EQ((std::vector<float>{H(w.x), H(w.y), H(w.z), H(w.w)}), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(H(EftWeather_GetWindPtr()->w), 0.0f);

    // Off: frozen and hidden; the scene reset scatters the block again and turns it back on.
    EftWeather_SetCount(12);
    EftWeather_SetEnabled(0);
    const auto before = Snapshot();
    Frame();
    EXPECT_TRUE(AllLinked().empty());
    EXPECT_FALSE(Moved(before[0], Snapshot()[0]));
    BtlTaskList_Reset(root, 0);
    EXPECT_EQ(EftWeather_Get()->enabled, 1);
    for (const EftWeatherPtcl &p : Snapshot()) {
        for (int a = 0; a < 3; a++) EXPECT_LE(std::fabs(H(p.pos.lane[a])), 51.2f);
        EXPECT_EQ(H(p.color.w), 0.0f);
        EXPECT_EQ(p.wrap, 0);
    }
}

TEST_F(Weather, ClipCodeHasOneBitPerFace) {
    const struct {
        float x, y, z, w;
        int code;
    } cases[] = {{41, 0, 0, 40, 1},  {-41, 0, 0, 40, 2},  {0, 41, 0, 40, 4},   {0, -41, 0, 40, 8},
                 {0, 0, 41, 40, 16}, {0, 0, -41, 40, 32}, {40, -40, 40, 40, 0}, {50, 50, -50, 40, 37},
                 {1, 0, 0, 0, 1},    {-1, -1, 0, 0, 10}};
    for (const auto &c : cases) {
        const Vec4 v{F(c.x), F(c.y), F(c.z), F(c.w)};
        EXPECT_EQ(EftWeather_ClipCode(&v), c.code) << c.x << "," << c.y << "," << c.z << " w " << c.w;
    }
}

// Re-entering particles fade in over three frames, unless the camera jumped more than 15 units.
TEST_F(Weather, ACameraJumpOverFifteenUnitsSkipsTheFadeIn) {
    for (float step : {14.0f, 16.0f}) {
        Fresh();
        Start(30);
        for (int f = 0; f < 4; f++) Frame();  // the first re-entries have faded in
        const auto before = Snapshot();
        MoveCamera(0, 0, step);
        Frame();
        const auto after = Snapshot();
        int reentered = 0, shown = 0;
        for (int i = 0; i < kEftWeatherPtcls; i++) {
            if (Jump(before[i], after[i]) < 40) continue;  // drifted, not wrapped
            reentered++;
            shown += H(after[i].color.w) > 0 ? 1 : 0;
            EXPECT_EQ(after[i].wrap, step > 15 ? 0 : 2) << step << " particle " << i;
        }
        EXPECT_GE(reentered, 1) << step;
        if (step > 15) EXPECT_GE(shown, 1) << "a cut shows re-entering particles at once";
        else EXPECT_EQ(shown, 0) << "moving 14 units, re-entering particles start unseen";
    }
}

TEST_F(Weather, SteadyCameraMovementDimsToHalfAndTheCounterFallsWhenItStops) {
    Start(30);
    Frame();
    // Camera z per frame and the movement counter after it: 10 a frame for 16 frames, still for 3,
    // a jump of 20 (a cut), still.
    std::vector<std::pair<float, int>> steps;
    float z = 0;
    for (int f = 1; f <= 16; f++) steps.push_back({z += 10, std::min(f, 15)});
    for (int cnt : {14, 13, 12}) steps.push_back({z, cnt});
    steps.push_back({z += 20, 0});
    steps.push_back({z, 0});
    for (size_t i = 0; i < steps.size(); i++) {
        MoveCamera(0, 0, steps[i].first);
        Frame();
        EXPECT_EQ(EftWeather_Get()->view.moveCnt[0], steps[i].second) << "frame " << i;
        EXPECT_EQ(H(EftWeather_Get()->view.camPos[0].z), steps[i].first);
    }
    // The same particles and draws, once still and once at the counter's top while moving: every
    // alpha is halved, (30 - 15) / 30.
    EftWeather *m = EftWeather_Get();
    std::vector<EftWeatherPtcl> still = Snapshot(), moving = still;
    EftWeatherView vStill = m->view, vMoving = m->view;
    vStill.moveCnt[0] = 0;
    vMoving.moveCnt[0] = 15;
    vMoving.camPos[0].x = vMoving.camPos[0].x - F(10);
    const u64 seed = gPortRandNext;
    EftWeather_Move(still.data(), &vStill, kEftWeatherPtcls);
    gPortRandNext = seed;
    EftWeather_Move(moving.data(), &vMoving, kEftWeatherPtcls);
    EXPECT_EQ(vMoving.moveCnt[0], 15);
    int lit = 0;
    for (int i = 0; i < kEftWeatherPtcls; i++) {
        EXPECT_FALSE(Moved(still[i], moving[i])) << i;
        EXPECT_EQ(H(moving[i].color.w), H(still[i].color.w) / 2) << i;
        lit += H(still[i].color.w) > 0 ? 1 : 0;
    }
    EXPECT_GT(lit, 10);
}

TEST_F(Weather, LightWeatherDrawsHalfRoundedUpOffDrawsNoneAndBothStillMove) {
    const struct {
        int fxOff, paused;
        size_t drawn;
        bool moves;
    } cases[] = {{0, 0, 15, true}, {128, 0, 8, true}, {64, 0, 0, true}, {192, 0, 0, true}, {0, 1, 15, false}};
    for (const auto &c : cases) {
        Fresh();
        Start(15);
        Frame();
        fake.fxOff = c.fxOff;
        fake.paused = c.paused;
        const auto before = Snapshot();
        Frame();
        const auto after = Snapshot();
        EXPECT_EQ(AllLinked().size(), c.drawn) << c.fxOff << " paused " << c.paused;
        for (int i = 0; i < kEftWeatherPtcls; i++)
            EXPECT_EQ(Moved(before[i], after[i]), c.moves && i < 15) << c.fxOff << " particle " << i;
    }
}

// Split screen: each view moves and draws its own half (n / 2 particles), the second from 15 on,
// and tracks its own camera; while paused both still draw.
TEST_F(Weather, SplitScreensSecondViewUsesTheParticlesFromFifteen) {
    const struct {
        int count, second, paused, first;
        size_t drawn;
    } cases[] = {{30, 1, 0, 15, 15}, {9, 1, 0, 15, 4}, {9, 0, 0, 0, 4}, {30, 1, 1, 15, 15}};
    for (const auto &c : cases) {
        Fresh();
        Start(c.count);
        fake.split = 1;
        fake.second = c.second;
        Frame();  // the view's half in its cube
        fake.paused = c.paused;
        MoveCamera(0, 0, 3);
        const auto before = Snapshot();
        Frame();
        const auto after = Snapshot();
        EXPECT_EQ(AllLinked().size(), c.drawn) << c.count << " view " << c.second;
        for (int i = 0; i < kEftWeatherPtcls; i++) {
            const bool mine = i >= c.first && i < c.first + static_cast<int>(c.drawn);
            EXPECT_EQ(Moved(before[i], after[i]), mine && !c.paused) << c.count << " view " << c.second << " " << i;
        }
        const EftWeatherView &v = EftWeather_Get()->view;
        EXPECT_EQ(H(v.camPos[c.second].z), c.paused ? 0.0f : 3.0f);
        EXPECT_EQ(H(v.camPos[1 - c.second].z), 0.0f) << "the other view's camera is its own";
    }
}

// One particle placed in the cube: full strength 55 units ahead, the height factor (and its fixed
// value at the ground with mode 2), and the floor fade over the 4 units above the level.
TEST_F(Weather, StrengthFollowsDistanceHeightAndTheFloor) {
    const struct {
        const char *name;
        float camY, y;
        u16 mode;
        float size, alpha;
    } cases[] = {
        {"55 ahead", 0, 0, 0, 1, 128},           {"ground clamp", 0, 5, 2, 1, 89.23f},
        {"below ground, no clamp", 0, 5, 0, 1, 128.75f}, {"250 up", -250, -250, 0, 1, 64},
        {"below the floor", 0, -8, 1, 10, 0},    {"in the floor band", 0, -12, 1, 10, 60.99f},
        {"above the band", 0, -20, 1, 10, 115.01f},
    };
    for (const auto &c : cases) {
        Fresh();
        Start(1, c.mode, c.size);
        MoveCamera(0, c.camY, 0);
        EftWeatherPtcl *p = EftWeather_Ptcls();
        ASSERT_TRUE(p);
        p[0].pos = Vec4{kZero, F(c.y), F(55), kOne};
        Frame();
        EXPECT_NEAR(H(p[0].color.w), c.alpha, 1.0f) << c.name;  // the drift moves it a little
        EXPECT_EQ(H(p[0].color.x), 128.0f) << c.name;
    }
}

// Under the stage tint the darkening D comes off the colour and dims the alpha by D / F, F the
// tint record's byte 7 (100 without one; a 0 there reads as 100).
TEST_F(Weather, TintTakesTheDarkeningOffColourAndAlpha) {
    alignas(16) static u8 tintRec[8];
    const struct {
        int tintOn, dark, divisor;  // divisor -1: no tint record
        float rgb, scale;
    } cases[] = {{0, 25, 100, 128, 1}, {1, 0, 100, 128, 1},  {1, 25, -1, 103, 0.75f},
                 {1, 25, 50, 103, 0.5f}, {1, 25, 0, 103, 0.75f}, {1, 200, 100, 0, -1}};
    float full = 0;
    for (const auto &c : cases) {
        Fresh();
        Start(1);
        fake.tintOn = c.tintOn;
        fake.dark = c.dark;
        tintRec[7] = static_cast<u8>(c.divisor < 0 ? 0 : c.divisor);
        fake.tintParam = c.divisor < 0 ? 0 : Port_Addr(tintRec);
        EftWeatherPtcl *p = EftWeather_Ptcls();
        p[0].pos = Vec4{kZero, kZero, F(55), kOne};
        Frame();
        if (!full) full = H(p[0].color.w);
        EXPECT_EQ(H(p[0].color.x), c.rgb) << c.dark << "/" << c.divisor;
        EXPECT_NEAR(H(p[0].color.w), full * c.scale, 0.01f) << c.dark << "/" << c.divisor;
        EXPECT_TRUE(std::isfinite(H(p[0].color.w)));
    }
}

}  // namespace
