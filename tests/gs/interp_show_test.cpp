// In-between pictures shown between frames: what each frame end presents, when the pump shows the rest (on a
// fake clock, read back from the presentation log), the fixed time switch, mode 4's clock-driven time, the
// deadline reserve, the hurry flag and dropped pictures.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs/draw/gs_draw.h"
#include "gs/interp/gs_interp.h"
#include "interp_frames.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/gs/gpu_services.h"
#include "port/pacing/vblank.h"
#include "support/gs_record_backend.h"
#include "support/test_support.h"

namespace {
// What the back end saw at one presentation.
struct Shown {
    u64 at;              // fake clock when it started
    float move;          // the model part's bone translation
    bool blendedBlocks;  // the blocks were the in-between ones
    u32 draws;
    u32 lastCount;  // vertices of the last draw
};

struct Fake {
    u64 now = 1000000000;
    u64 presentNs = 2000000;
    u32 usLeft = 1000000;
    std::vector<Shown> shown;
};
Fake *gFake;

u64 Now() { return gFake->now; }
void SleepUntil(u64 ns) {
    if (ns > gFake->now) gFake->now = ns;
}
u32 UsLeft() { return gFake->usLeft; }
const GsInterpClock kFakeClock = {Now, SleepUntil, UsLeft};

void OnPresent() {
    Shown s{gFake->now, gsList.vuUniCount > 2 ? gsList.vuUni[2].boneA[12] : -1.0f, gsList.vuUni == GsInterp_Blend(),
            gsList.drawCount, gsList.drawCount ? gsList.draws[gsList.drawCount - 1].count : 0};
    gFake->shown.push_back(s);
    GsDraw_FrameDone();
    gFake->now += gFake->presentNs;
}

struct LogLine {
    u64 us;
    char kind;
};

class InterpShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        logPath_ = Test_TempDir("interp_show") + "/present.txt";
        setenv("QOR_PRESENT_LOG", logPath_.c_str(), 1);
        fake_ = Fake{};
        frames_.clear();
        gFake = &fake_;
        GsDraw_ResetForTest();
        RecBackend_Reset();
        RecBackend_OnFrameEnd(OnPresent);
        GsDraw_SetBackend(RecBackend_Get());
        GsInterp_ResetForTest();
        GsInterp_ShowResetForTest();
        GsInterp_SetClockForTest(&kFakeClock);
        gsTargetCount = 1;
        gsTargets[0].fbp = 0;
        gGsMainFbp = 0;
        gPortVBlanks = 0;
        gInterpPaired = gInterpUnpaired = gInterpCamera = gInterpCuts = gInterpThrough = 0;
    }
    void TearDown() override {
        GsInterp_ShowResetForTest();
        GsInterp_ResetForTest();
        RecBackend_OnFrameEnd(nullptr);
        saved_.Restore();
        GsDraw_ResetForTest();
        GsDraw_SetBackend(nullptr);
        Test_ClearSwitches();
        gFake = nullptr;
    }
    // One game frame ending `blanks` blanks after the last: the scene with the model part moved to `move`.
    void EndFrame(float move, float shiftPx = 0.0f, u32 blanks = 2, bool wall = false) {
        frames_.emplace_back(new InterpFrame(wall ? kGsVertMax : 4096));
        InterpFrame &f = *frames_.back();
        f.Scene(shiftPx, move);
        f.Triangle(100.0f);
        if (wall) {
            for (int k = 0; k < 3; ++k) {
                Vtx v{};
                v.x = 60.0f + 10 * k, v.y = 60.0f + 5 * k, v.z = 0.5f, v.q = 0.6f;
                f.verts[f.vertCount++] = v;
            }
            f.PlainDraw(f.vertCount - 3, 3, 1);
        }
        f.Install();
        gPortVBlanks += blanks;
        GsInterp_FrameEnd();
    }
    // The vertical blank's pump after its wait, until the tick's pictures are out.
    void PumpAll(int aheadMs = 100) {
        for (int i = 0; i < 1000 && GsInterp_Pending(); ++i) GsGpu_InterpPump(aheadMs, 0);
    }
    std::vector<LogLine> Log() {
        std::vector<LogLine> out;
        std::ifstream in(logPath_);
        unsigned long long us;
        char kind;
        unsigned blank;
        while (in >> us >> kind >> blank) out.push_back({us, kind});
        return out;
    }
    std::string Kinds() {
        std::string k;
        for (const LogLine &l : Log()) k += l.kind;
        return k;
    }
    u64 HalfTickUs() { return GsInterp_TickNs() / 2 / 1000; }

    Fake fake_;
    std::string logPath_;
    std::vector<std::unique_ptr<InterpFrame>> frames_;
    InterpListsSaved saved_;
};

// Which pictures each tick presents: the frame end's first picture, the pump's in-between and real ones.
TEST_F(InterpShowTest, PresentLogKinds) {
    struct Case {
        const char *name;
        const char *mode;
        const char *flag;                             // a switch set to 1, or null
        std::vector<std::pair<float, float>> frames;  // model move and camera shift of each frame
        u32 blanks;
        const char *kinds;
    };
    const Case cases[] = {
        {"battle, mode 1", "1", nullptr, {{0, 0}, {10, 0}}, 2, "SRBR"},
        {"a cut shows the real frame twice", "1", nullptr, {{0, 0}, {0, 251}}, 2, "SRSR"},
        {"menu frames have no in-between picture", "1", nullptr, {{0, 0}, {10, 0}}, 1, "SS"},
        {"mode 2 repeats then blends", "2", nullptr, {{0, 0}, {10, 0}}, 2, "SDDRBBBR"},
        {"no real frame", "1", "QOR_INTERP_ONLY", {{0, 0}, {10, 0}, {20, 0}}, 2, "SBB"},
        {"no repeat", "1", "QOR_INTERP_NOREPEAT", {{0, 0}, {0, 251}, {10, 251}}, 2, "SSBR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        setenv("QOR_INTERP", c.mode, 1);
        if (c.flag) setenv(c.flag, "1", 1);
        for (const auto &f : c.frames) {
            EndFrame(f.first, f.second, c.blanks);
            PumpAll();
        }
        EXPECT_EQ(Kinds(), c.kinds);
    }
}

// Mode 1 in a battle: the in-between picture (t 0.5) at frame end, the real frame half a tick (one blank) later,
// started one picture-time early; a repeated frame keeps the same spacing.
TEST_F(InterpShowTest, RealFrameOneBlankAfterTheInBetweenPicture) {
    setenv("QOR_INTERP", "1", 1);
    EndFrame(0);
    PumpAll();
    size_t first = fake_.shown.size();
    EndFrame(10);
    PumpAll();
    std::vector<LogLine> log = Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NEAR(static_cast<double>(log[1].us - log[0].us), static_cast<double>(HalfTickUs()), 1.0) << "repeat";
    EXPECT_NEAR(static_cast<double>(log[3].us - log[2].us), static_cast<double>(HalfTickUs()), 1.0) << "real";
    ASSERT_EQ(fake_.shown.size(), first + 2);
    const Shown &mid = fake_.shown[first], &real = fake_.shown[first + 1];
    EXPECT_TRUE(mid.blendedBlocks);
    EXPECT_FLOAT_EQ(mid.move, 5.0f);
    EXPECT_FALSE(real.blendedBlocks);
    EXPECT_FLOAT_EQ(real.move, 10.0f);
    EXPECT_EQ(real.at - (mid.at + fake_.presentNs), GsInterp_TickNs() / 2 - fake_.presentNs)
        << "started one picture-time early";
    EXPECT_EQ(real.draws, mid.draws) << "the real frame's counts were restored";
}

// "QOR_INTERP_T" fixes every in-between picture's time; anything but a finite time from 0 to 1 is ignored with
// one message.
TEST_F(InterpShowTest, FixedTime) {
    struct Case {
        const char *value;
        std::vector<float> moves;  // of the three in-between pictures of each tick (mode 2, moves of 4 per tick)
        int message;
    };
    const Case cases[] = {
        {"0.25", {1, 1, 1}, 0}, {"1", {4, 4, 4}, 0},    {"1.5", {1, 2, 3}, 1},   {"-0.25", {1, 2, 3}, 1},
        {"nan", {1, 2, 3}, 1},  {"half", {1, 2, 3}, 1}, {"0.25x", {1, 2, 3}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        TearDown();
        SetUp();
        setenv("QOR_INTERP", "2", 1);
        setenv("QOR_INTERP_T", c.value, 1);
        testing::internal::CaptureStderr();
        for (int f = 0; f < 3; ++f) {
            EndFrame(4.0f * f);
            PumpAll();
        }
        std::string err = testing::internal::GetCapturedStderr();
        size_t count = 0;
        for (size_t at = err.find("QOR_INTERP_T"); at != std::string::npos; at = err.find("QOR_INTERP_T", at + 1))
            ++count;
        EXPECT_EQ(count, static_cast<size_t>(c.message)) << err;
        std::vector<float> got;
        for (const Shown &s : fake_.shown)
            if (s.blendedBlocks) got.push_back(s.move);
        ASSERT_EQ(got.size(), 6u) << Kinds();
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], 4.0f * static_cast<float>(i / 3) + c.moves[i % 3]) << i;
    }
}

// Mode 4 on a fast machine: in-between pictures back to back until the tick less one picture time has passed,
// each at the time the clock gives; then the real frame.
TEST_F(InterpShowTest, UnlimitedModeFollowsTheClock) {
    setenv("QOR_INTERP", "4", 1);
    fake_.presentNs = 1000000;
    EndFrame(0);
    PumpAll(0);
    fake_.shown.clear();
    EndFrame(10);
    ASSERT_FALSE(fake_.shown.empty());
    u64 start = fake_.shown[0].at;  // the tick's clock starts with the first picture
    for (int i = 0; i < 1000 && GsInterp_Pending(); ++i) GsGpu_InterpPump(0, 0);
    ASSERT_GE(fake_.shown.size(), 3u);
    const u64 tick = GsInterp_TickNs();
    const Shown &last = fake_.shown.back();
    EXPECT_FALSE(last.blendedBlocks);
    EXPECT_FLOAT_EQ(last.move, 10.0f);
    size_t pictures = fake_.shown.size() - 1;
    // The first at frame end, then one more while less than the tick less one picture time has passed.
    EXPECT_EQ(pictures, 1 + (tick - fake_.presentNs - 1) / fake_.presentNs);
    for (size_t i = 0; i < pictures; ++i) {
        const Shown &s = fake_.shown[i];
        ASSERT_TRUE(s.blendedBlocks) << i;
        double t = static_cast<double>(s.at - start) / static_cast<double>(tick);
        EXPECT_NEAR(s.move, 10.0 * t, 1e-4) << i;
    }
}

// Before the blank's pacing wait the pump shows a picture only when it, its wait and 0.7 ms still fit before
// the deadline.
TEST_F(InterpShowTest, DeadlineReserve) {
    struct Case {
        s64 spareUs;  // microseconds to the deadline beyond what the picture needs
        bool shown;
    };
    const Case cases[] = {{-1, false}, {1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spareUs);
        TearDown();
        SetUp();
        setenv("QOR_INTERP", "1", 1);
        EndFrame(0);
        PumpAll();
        EndFrame(10);
        // Due in half a tick less the picture time; the picture takes its time again, plus the reserve.
        u64 needNs = (GsInterp_TickNs() / 2 - fake_.presentNs) + fake_.presentNs + 700000;
        fake_.usLeft = static_cast<u32>(static_cast<s64>(needNs / 1000) + c.spareUs);
        u64 before = fake_.now;
        GsGpu_InterpPump(-1, 0);
        EXPECT_EQ(GsInterp_Pending() == 0, c.shown);
        if (!c.shown) { EXPECT_EQ(fake_.now, before) << "no sleep when it does not fit"; }
        EXPECT_EQ(Kinds(), c.shown ? "SRBR" : "SRB");
    }
}

// The render thread waits for the due time unless a new frame hurries it to the real frame.
TEST_F(InterpShowTest, HurryJumpsToTheRealFrame) {
    for (int hurry : {1, 0}) {
        SCOPED_TRACE(hurry);
        TearDown();
        SetUp();
        setenv("QOR_INTERP", "2", 1);
        EndFrame(0);
        PumpAll();
        fake_.shown.clear();
        EndFrame(8);
        u64 after = fake_.now;
        GsGpu_InterpHurry(hurry);
        GsGpu_InterpRun();
        ASSERT_FALSE(GsInterp_Pending());
        std::vector<float> moves;
        for (const Shown &s : fake_.shown) moves.push_back(s.move);
        EXPECT_EQ(moves, hurry ? std::vector<float>({2, 8}) : std::vector<float>({2, 4, 6, 8}));
        u64 wantLast = hurry ? after : after - fake_.presentNs + 3 * (GsInterp_TickNs() / 4);
        EXPECT_EQ(fake_.shown.back().at, wantLast);
        // The flag is cleared: the next tick waits.
        EndFrame(16);
        u64 before = fake_.now;
        GsGpu_InterpRun();
        EXPECT_GT(fake_.now - before, GsInterp_TickNs() / 2);
    }
}

// New draws before the tick's pictures were shown: the pictures are dropped, with one message per run.
TEST_F(InterpShowTest, DrawsBeforeTheRealFrameDropThePictures) {
    setenv("QOR_INTERP", "1", 1);
    EndFrame(0);
    PumpAll();
    testing::internal::CaptureStderr();
    for (int tick = 0; tick < 2; ++tick) {
        EndFrame(10.0f * static_cast<float>(tick + 1));
        ASSERT_TRUE(GsInterp_Pending());
        InterpFrame next;
        next.Triangle(50.0f);
        next.Install();
        GsGpu_InterpPump(100, 0);
        EXPECT_FALSE(GsInterp_Pending());
        EXPECT_EQ(gsList.vertCount, 3u) << "the new frame's draws stay";
    }
    // Only the interpolation's own lines: the text module's workers, started by the frames' poll,
    // may report at any moment.
    std::istringstream err(testing::internal::GetCapturedStderr());
    std::string line, interp;
    while (std::getline(err, line))
        if (line.rfind("qor: interp:", 0) == 0) interp += line + "\n";
    EXPECT_EQ(interp, "qor: interp: draws recorded before the tick's pictures were shown; they are dropped\n");
    EXPECT_EQ(Kinds(), "SRBB");
}
}  // namespace

namespace {
// With "QOR_INTERP_LOG" every 300th built tick prints five lines of statistics; the per-period block counts start
// again, the pictures shown keep counting.
TEST_F(InterpShowTest, StatisticsEvery300Ticks) {
    setenv("QOR_INTERP", "1", 1);
    setenv("QOR_INTERP_LOG", "1", 1);
    EndFrame(0);
    PumpAll();
    testing::internal::CaptureStderr();
    for (int f = 1; f <= 301; ++f) {
        EndFrame(static_cast<float>(f % 2));
        PumpAll();
    }
    std::string err = testing::internal::GetCapturedStderr();
    // Only the statistics: the text module's workers, which the frame end starts, may log too.
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = err.find('\n', at)) != std::string::npos; at = nl + 1)
        if (err.compare(at, 8, "interp: ") == 0) lines.push_back(err.substr(at, nl - at));
    ASSERT_EQ(lines.size(), 5u) << err;
    EXPECT_EQ(lines[0], "interp: 300 in-between pictures shown, 1 ticks without; blocks: 900 blended, 0 not");
    for (const std::string &l : lines) EXPECT_EQ(l.rfind("interp: ", 0), 0u) << l;
    EXPECT_EQ(gInterpShown, 301u);
    EXPECT_EQ(gInterpPaired, 3u) << "counted again from the 301st tick";
}
}  // namespace

namespace {
// The real frame's walls are rebuilt from their mesh with its own camera while it is presented, and the wall draw
// has its own vertices back afterwards.
TEST_F(InterpShowTest, RealFrameWallsRebuiltWhilePresented) {
    struct Case {
        const char *flag;
        u32 wallVerts;  // of the wall draw as the real frame is presented
    };
    const Case cases[] = {{nullptr, 6}, {"QOR_INTERP_WALLGAME", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flag ? c.flag : "rebuilt");
        TearDown();
        SetUp();
        setenv("QOR_INTERP", "1", 1);
        if (c.flag) setenv(c.flag, "1", 1);
        EndFrame(0, 0, 2, true);
        PumpAll();
        float S[16], cam[3] = {0, 0, -1000}, v[24][16] = {};
        InterpFlatScreen(S, 0);
        const float corners[4][2] = {{100, 100}, {300, 100}, {100, 300}, {300, 300}};
        for (int k = 0; k < 4; ++k) v[k][0] = corners[k][0], v[k][1] = corners[k][1], v[k][2] = 1000, v[k][15] = 128;
        const int quad[4] = {0, 1, 2, 3};
        static int key;
        Port_WallMesh(&key, 0, 0, S, cam, &v[0][0], 1, quad, 0);
        fake_.shown.clear();
        EndFrame(10, 0, 2, true);
        PumpAll();
        EXPECT_EQ(Kinds(), "SRBR");
        ASSERT_EQ(fake_.shown.size(), 2u);
        EXPECT_EQ(fake_.shown[0].lastCount, 3u) << "no in-between camera: the wall as drawn";
        EXPECT_EQ(fake_.shown[1].lastCount, c.wallVerts);
        EXPECT_EQ(gsList.draws[fake_.shown[1].draws - 1].count, 3u) << "restored after the presentation";
    }
}
}  // namespace
