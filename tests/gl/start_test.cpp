// Renderer start-up and frame end without a GPU: the back-end choice over recording back ends,
// the internal scale, frame skip on a scripted clock, the held picture, the video settings, and
// the quit request that replaced the exit on the window's thread.
#include <SDL3/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs/backend/gs_glsl.h"
#include "gs/draw/gs_draw.h"
#include "gs/interp/gs_interp.h"
#include "gs/window/gs_start.h"
#include "gs/window/gs_window.h"
#include "port/audio/audio.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/settings.h"
#include "port/gs/video.h"
#include "port/pacing/aspect.h"
#include "port/pacing/vblank.h"
#include "support/test_support.h"

namespace {
// A recording back end: its start-up succeeds or fails as told and may move the scale first.
struct FakeBackend {
    int ok = 1, inits = 0, frames = 0, scaleChanges = 0;
    float scaleDuringInit = 0;
};
FakeBackend sVk, sGlFake;

GsTex White() { return 1; }
void FrameEndVk(GsDrawList &) { sVk.frames++, GsDraw_FrameDone(); }
void FrameEndGl(GsDrawList &) { sGlFake.frames++, GsDraw_FrameDone(); }
void ScaleVk() { sVk.scaleChanges++; }
void ScaleGl() { sGlFake.scaleChanges++; }
int Init(FakeBackend &f) {
    f.inits++;
    if (f.scaleDuringInit) gsScale = f.scaleDuringInit;
    return f.ok;
}
GsBackend Fake(const char *name, int (*init)(), void (*frameEnd)(GsDrawList &), void (*scaleChanged)()) {
    GsBackend b{};
    b.name = name;
    b.init = init;
    b.frameEnd = frameEnd;
    b.scaleChanged = scaleChanged;
    b.whiteTex = White;
    return b;
}
const GsBackend kVk = Fake(
    "vulkan", [] { return Init(sVk); }, FrameEndVk, ScaleVk);
const GsBackend kGl = Fake(
    "opengl", [] { return Init(sGlFake); }, FrameEndGl, ScaleGl);

class StartTest : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        dir = Test_TempDir("gl_start");
        settings = dir + "/settings.txt";
        Test_WriteFile(settings, "");
        setenv("QOR_SETTINGS", settings.c_str(), 1);
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
        Port_AspectResetForTest();
        sVk = FakeBackend{};
        sGlFake = FakeBackend{};
        GsGpu_SetBackendsForTest(&kVk, &kGl);
        GsGpu_StartResetForTest();
        GsGpu_FrameEndResetForTest();
        GsDraw_WindowResetForTest();
        Port_AudioLevelsResetForTest();
        Port_QuitResetForTest();
        gsScale = 2.0f;
    }
    void TearDown() override {
        GsGpu_SetBackendsForTest(nullptr, nullptr);
        GsGpu_SetOverlayQueryForTest(nullptr);
        GsGpu_StartResetForTest();
        Port_BlankSetHooksForTest(nullptr);
        Port_VBlankResetForTest();
        Port_AudioLevelsResetForTest();
        Test_ClearSwitches();
    }
    void Env(const char *name, const char *value) {
        setenv(name, value, 1);
        Port_EnvResetForTest();
    }
    std::string dir, settings;
};

struct ScaleCase {
    const char *name, *env;
    int settingPercent;  // "scale_percent", -1 unset
    float want;
};
void PrintTo(const ScaleCase &c, std::ostream *os) { *os << c.name; }
class ScaleChoice : public StartTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleChoice, IsNormalisedToTheScalesTheRendererHas) {
    const ScaleCase &c = GetParam();
    if (c.env) Env("QOR_SCALE", c.env);
    if (c.settingPercent >= 0) Port_SettingSave("scale_percent", c.settingPercent);
    EXPECT_EQ(GsGpu_ScaleFromSettings(), c.want);
    ASSERT_EQ(GsGpu_Init(), 1);
    EXPECT_EQ(gsScale, c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleChoice,
    ::testing::Values(ScaleCase{"WholePartOf39", "3.9", -1, 3.0f},
                      ScaleCase{"SevenTenthsIsThreeQuarters", "0.7", -1, 0.75f},
                      ScaleCase{"NegativeIsTwo", "-1", -1, 2.0f}, ScaleCase{"NotANumberIsTwo", "lots", -1, 2.0f},
                      ScaleCase{"AThirdIsAHalf", "0.3", -1, 0.5f}, ScaleCase{"TwelveIsEight", "12", -1, 8.0f},
                      ScaleCase{"SwitchBeatsSetting", "4", 150, 4.0f},
                      ScaleCase{"SettingInPercent", nullptr, 150, 1.0f}, ScaleCase{"DefaultTwo", nullptr, -1, 2.0f}),
    [](const auto &info) { return std::string(info.param.name); });

struct ChoiceCase {
    const char *name, *api;
    int glSetting, vkOk, glOk;
    int result, vkInits, glInits;
    const char *chosen;  // name of the back end that runs, or null
    const char *message;
};
void PrintTo(const ChoiceCase &c, std::ostream *os) { *os << c.name; }
class BackendChoice : public StartTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(BackendChoice, TriesTheBackEndsInOrder) {
    const ChoiceCase &c = GetParam();
    if (c.api) Env("QOR_GPU_API", c.api);
    if (c.glSetting) Port_SettingSave("gpu_api", 1);
    sVk.ok = c.vkOk;
    sGlFake.ok = c.glOk;
    sVk.scaleDuringInit = sGlFake.scaleDuringInit = 5.0f;  // a failed start leaves the scale as it was
    testing::internal::CaptureStderr();
    int r = GsGpu_Init();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, c.result) << err;
    EXPECT_EQ(sVk.inits, c.vkInits);
    EXPECT_EQ(sGlFake.inits, c.glInits);
    if (c.chosen) {
        ASSERT_NE(GsDraw_Backend(), nullptr);
        EXPECT_STREQ(GsDraw_Backend()->name, c.chosen);
        EXPECT_EQ(gsWhite, 1u);
    } else {
        EXPECT_EQ(GsDraw_Backend(), nullptr);
        EXPECT_EQ(gsScale, 2.0f);
    }
    EXPECT_EQ(GsGpu_BackendIsGl(), c.chosen && std::string(c.chosen) == "opengl" ? 1 : 0);
    if (c.message) {
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackendChoice,
    ::testing::Values(ChoiceCase{"GlByNameFailingTriesNothingElse", "gl", 0, 1, 0, 0, 0, 1, nullptr, nullptr},
                      ChoiceCase{"OpenGlByName", "opengl", 0, 1, 1, 1, 0, 1, "opengl", nullptr},
                      ChoiceCase{"VulkanByName", "vk", 0, 1, 1, 1, 1, 0, "vulkan", nullptr},
                      ChoiceCase{"UnknownName", "metal", 0, 1, 1, 0, 0, 0, nullptr,
                                 "qor: unknown QOR_GPU_API=metal (try vulkan, gl, dx11, dx12 or auto)\n"},
                      ChoiceCase{"VulkanFirst", nullptr, 0, 1, 1, 1, 1, 0, "vulkan", nullptr},
                      ChoiceCase{"AutoFallsBackToOpenGl", "auto", 0, 0, 1, 1, 1, 1, "opengl",
                                 "qor: Vulkan unavailable; trying OpenGL\n"},
                      ChoiceCase{"SettingPrefersOpenGl", nullptr, 1, 1, 1, 1, 0, 1, "opengl", nullptr},
                      ChoiceCase{"SettingTriesOpenGlTwice", nullptr, 1, 0, 0, 0, 1, 2, nullptr,
                                 "qor: opengl unavailable; trying Vulkan\n"},
                      ChoiceCase{"NothingStartsSoftwareDraws", nullptr, 0, 0, 0, 0, 1, 1, nullptr,
                                 "the software renderer draws the frames"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- frame skip and hold ----

constexpr u64 kMs = 1000000;
u64 sNow = 1000 * kMs;
int OverlayOpen() { return 1; }

class FrameEndTest : public StartTest {
protected:
    void TearDown() override {
        GsInterp_ShowResetForTest();  // the real clock again
        StartTest::TearDown();
    }
    void SetUp() override {
        StartTest::SetUp();
        // An in-between picture left pending by an earlier test in this process would be shown
        // by the first skipped frame once the real clock made it due: no picture, no real clock.
        GsInterp_ResetForTest();
        GsInterp_ShowResetForTest();
        static const GsInterpClock kFakeClock = {[] { return sNow; }, [](u64 ns) { sNow = ns > sNow ? ns : sNow; },
                                                 [] { return 0u; }};
        GsInterp_SetClockForTest(&kFakeClock);
        ASSERT_EQ(GsGpu_Init(), 1);  // the fake Vulkan back end
        PortBlankHooks h = Port_BlankRealHooks();
        h.now = [] { return sNow; };
        h.sleep = [](u64 ns) { sNow += ns; };
        h.gpuEnabled = [] { return 1; };
        h.interpPump = [](int, int) {};
        h.renderListWait = [] {};
        Port_BlankSetHooksForTest(&h);
        Port_VBlankResetForTest();
        Port_BlankSetHooksForTest(&h);
        Port_VBlank();                      // a pacing grid from now
        sNow += Port_BlankNs() + 20 * kMs;  // 20 ms behind its deadline
        ASSERT_EQ(Port_PaceBehindUs(), 20000u);
    }
    // Skip decisions after each of `n` frame ends.
    std::vector<int> Frames(int n) {
        std::vector<int> skips;
        for (int i = 0; i < n; i++) {
            GsGpu_FrameEnd();
            skips.push_back(GsDraw_SkipFrame());
        }
        return skips;
    }
};

TEST_F(FrameEndTest, TwentyMillisecondsBehindSkipsFourFramesThenDrawsOne) {
    EXPECT_EQ(Frames(7), (std::vector<int>{1, 1, 1, 1, 0, 1, 1}));
    EXPECT_EQ(sVk.frames, 2) << "the first frame and the fifth reach the back end";
}

TEST_F(FrameEndTest, NothingIsSkippedWithTheOverlayOpenOrFrameSkipOff) {
    GsGpu_SetOverlayQueryForTest(OverlayOpen);
    EXPECT_EQ(Frames(5), (std::vector<int>{0, 0, 0, 0, 0}));
    GsGpu_SetOverlayQueryForTest(nullptr);
    GsDraw_FrameSkipSet(0);
    EXPECT_EQ(Frames(3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(sVk.frames, 8);
    EXPECT_EQ(Port_Setting("frame_skip", -1), 0);
}

TEST_F(FrameEndTest, ForcedSkipAlternates) {
    Env("QOR_SKIP_FORCE", "1");
    sNow -= 20 * kMs;  // on time
    EXPECT_EQ(Frames(5), (std::vector<int>{1, 0, 1, 0, 1}));
}

TEST_F(FrameEndTest, AHoldPresentsTheLastPictureAndLeavesTheFrameBeingBuilt) {
    gsList.drawCount = 3;
    gsList.vertCount = 12;
    gsList.vuIdxCount = 6;
    Gs_HoldFrame();
    Gs_HoldFrame();  // within 33 ms: nothing
    EXPECT_EQ(sVk.frames, 1);
    EXPECT_EQ(gsList.drawCount, 3u);
    EXPECT_EQ(gsList.vertCount, 12u);
    EXPECT_EQ(gsList.vuIdxCount, 6u);
    gsList.drawCount = gsList.vertCount = gsList.vuIdxCount = 0;
}

TEST_F(FrameEndTest, APendingScaleTakesEffectAtTheFrameEnd) {
    GsGpu_ScaleRequest(3.0f);
    EXPECT_EQ(gsScale, 2.0f);
    GsGpu_FrameEnd();
    EXPECT_EQ(gsScale, 3.0f);
    EXPECT_EQ(sVk.scaleChanges, 1);
    EXPECT_EQ(gsTargetCount, 0);
}

// ---- video settings ----

TEST_F(StartTest, SettingsWindowScalesAreNormalised) {
    const std::pair<float, float> cases[] = {{0.6f, 0.75f}, {2.7f, 2.0f}, {12.0f, 8.0f}, {0.5f, 0.5f}};
    for (const auto &[asked, want] : cases) {
        PortVideo v;
        GsGpu_GetSettings(&v);
        v.scale = asked;
        GsGpu_SetSettings(&v);
        EXPECT_EQ(GsGpu_ScaleWanted(), want) << asked;
        EXPECT_EQ(Port_Setting("scale_percent", -1), static_cast<int>(want * 100 + 0.5f)) << asked;
    }
}

TEST_F(StartTest, PerformanceModeKeepsTheQualityValuesAndGivesThemBack) {
    ASSERT_EQ(GsGpu_Init(), 1);
    PortVideo v;
    GsGpu_GetSettings(&v);
    v.performance = 1;
    GsGpu_SetSettings(&v);
    EXPECT_EQ(Port_Setting("quality_scale_percent", -1), 200);
    EXPECT_EQ(Port_Setting("quality_glow", -1), 60);
    EXPECT_EQ(GsGpu_ScaleWanted(), 1.0f);
    EXPECT_EQ(GsDraw_PerformanceMode(), 1);
    EXPECT_EQ(gsGlowPercent, 30);
    EXPECT_EQ(gsFxOff & 0x78, 0x78);
    EXPECT_EQ(GsGpu_ScaleApply(), 1);
    EXPECT_EQ(gsScale, 1.0f);
    GsGpu_GetSettings(&v);
    v.performance = 0;
    GsGpu_SetSettings(&v);
    EXPECT_EQ(GsGpu_ScaleApply(), 1);
    EXPECT_EQ(gsScale, 2.0f);
    EXPECT_EQ(gsGlowPercent, 60);
    EXPECT_NE(Test_ReadFile(settings).find("performance_mode=0"), std::string::npos);
}

TEST_F(StartTest, AWindowShareOutsideTheChoicesIsSavedAsNone) {
    Port_SettingSave("window_percent", 75);
    PortVideo v;
    GsGpu_GetSettings(&v);
    EXPECT_EQ(v.windowPercent, 75);
    v.windowPercent = 60;
    GsGpu_SetSettings(&v);
    EXPECT_EQ(Port_Setting("window_percent", -1), 0);
}

// The settings' sound levels are the audio engine's: the start reads them (clamped), the settings
// window's change reaches the engine and the file.
TEST_F(StartTest, SoundLevelsGoFromTheSettingsToTheAudioEngineAndBack) {
    Test_WriteFile(settings, "music=40\nvoices=250\n");
    Port_SettingsResetForTest();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(GsGpu_Init(), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qor: settings: voices=250 is outside 0..200; 200 is used\n"), std::string::npos) << err;
    PortVideo v;
    GsGpu_GetSettings(&v);
    EXPECT_EQ(v.music, 40);
    EXPECT_EQ(v.effects, 100);
    EXPECT_EQ(v.voices, 200);
    EXPECT_EQ(v.stage, 100) << "the effects level";
    v.effects = 30;
    v.stage = 170;
    GsGpu_SetSettings(&v);
    const PortAudioLevels &l = Port_AudioLevels();
    EXPECT_EQ(l.music, 40);
    EXPECT_EQ(l.effects, 30);
    EXPECT_EQ(l.voices, 200);
    EXPECT_EQ(l.stage, 170);
    const std::string file = Test_ReadFile(settings);
    for (const char *line : {"music=40\n", "effects=30\n", "voices=200\n", "stage_sounds=170\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << " in " << file;
}

// The window on the test's X server: at 16:9 the default height 896 gives 1,592 pixels across;
// a render test's window is hidden and stays windowed.
TEST_F(StartTest, TheDefaultWindowFollowsTheAspectAndRenderTestsKeepItHidden) {
    Port_SettingSave("aspect_milli", 1777);
    Port_AspectResetForTest();
    Env("KRV_RENDER_TEST", "1");
    SDL_Window *w = GsDraw_WindowCreate(0);
    ASSERT_NE(w, nullptr) << SDL_GetError();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    EXPECT_EQ(ww, 1592);
    EXPECT_EQ(wh, 896);
    GsDraw_FullscreenSet(1);
    EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN, 0u);
    GsDraw_WindowDestroy();
}

// ---- the quit request ----

struct QuitCase {
    const char *name;
    SDL_EventType type;
    SDL_Keycode key;
};
void PrintTo(const QuitCase &c, std::ostream *os) { *os << c.name; }
std::string sQuitSettings;
class QuitRequest : public StartTest, public ::testing::WithParamInterface<QuitCase> {};

// The window's thread only posts the request; the game thread ends the process at its next blank,
// after writing the settings.
TEST_P(QuitRequest, EndsTheProcessAtTheNextBlankNotOnTheWindowThread) {
    // Earlier tests leave renderer threads running; a plain fork would copy none of them and the
    // child's exit handlers would wait on threads that are not there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QuitCase &c = GetParam();
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS)) << SDL_GetError();
    SDL_Event ev{};
    ev.type = c.type;
    ev.key.key = c.key;
    ev.key.down = true;
    ASSERT_TRUE(SDL_PushEvent(&ev));
    GsDraw_PollEvents();
    EXPECT_EQ(Port_QuitRequested(), 1);
    Port_SettingSave("unsaved_probe", 7);
    EXPECT_EQ(Test_ReadFile(settings).find("unsaved_probe"), std::string::npos);
    // The child runs in a fresh process with its own temporary folder, so it checks its own
    // settings file on the way out: status 3 if the quit did not write them first.
    sQuitSettings = settings;
    auto blank = [] {
        std::atexit([] {
            if (Test_ReadFile(sQuitSettings).find("unsaved_probe=7") == std::string::npos) _exit(3);
        });
        Port_VBlank();
    };
    EXPECT_EXIT(blank(), ::testing::ExitedWithCode(0), "");
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitRequest,
                         ::testing::Values(QuitCase{"QuitEvent", SDL_EVENT_QUIT, 0},
                                           QuitCase{"WindowClose", SDL_EVENT_WINDOW_CLOSE_REQUESTED, 0},
                                           QuitCase{"EscapeWithoutOverlay", SDL_EVENT_KEY_DOWN, SDLK_ESCAPE}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- OpenGL programs that do not build ----

// As the fallback after Vulkan, OpenGL's broken programs leave the software path with a message;
// asked for by name they end the process with status 1.
TEST_F(StartTest, BrokenProgramsFallBackUnlessOpenGlWasAskedFor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Env("KRV_RENDER_TEST", "1");
    sVk.ok = 0;
    GsGpu_SetBackendsForTest(&kVk, GsGl_Backend());
    auto start = [] {
        GsGl_BreakProgramsForTest(1);
        int r = GsGpu_Init();
        fprintf(stderr, "init gave %d\n", r);
        exit(r == 0 ? 0 : 4);
    };
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(0),
                "qor: gl: gs compile FAILED(.|\n)*OpenGL is not used(.|\n)*software renderer draws(.|\n)*init gave 0");
    Env("QOR_GPU_API", "gl");
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(1), "qor: gl: gs compile FAILED");
}
}  // namespace
