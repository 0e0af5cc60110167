// The tag menu movie: the colour conversion's fixed points, and the worker over movie files the
// test writes (1280 x 720 intra streams): pictures only when new, intro then loop, a restart from
// the intro, nothing without both files, the end half a second after the last request and a
// damaged loop file.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "port/overlay/tag_menu_movie.h"
#include "support/mpeg2_writer.h"
#include "support/test_support.h"

namespace {
using Clock = std::chrono::steady_clock;

// One Y, Cb, Cr input and the RGB bytes expected for it.
struct ColourCase {
    u8 y, cb, cr;
    u8 r, g, b;
};
class MovieColours : public ::testing::TestWithParam<ColourCase> {};
TEST_P(MovieColours, StudioRangeToRgbaHalfTransparent) {
    const ColourCase &c = GetParam();
    // A 2 x 2 picture with one chroma pair for all four luma samples, so every pixel must come out
    // the same.
    const u8 y[4] = {c.y, c.y, c.y, c.y}, cb[1] = {c.cb}, cr[1] = {c.cr};
    u8 out[16];
    TagMenuMovie_Colours(y, cb, cr, 2, 1, 2, 2, out);
    for (int px = 0; px < 4; px++) {
        EXPECT_EQ(out[4 * px], c.r) << px;
        EXPECT_EQ(out[4 * px + 1], c.g) << px;
        EXPECT_EQ(out[4 * px + 2], c.b) << px;
        EXPECT_EQ(out[4 * px + 3], 128) << px;
    }
}
// With the usual BT.601 factors, white is 1.164 x 219 = 254.9, cut to 254. For 255, 255, 255 green
// is 278.2 - 49.8 - 103.2 = 125.2 and stays in range, while red and blue pass 255 and clamp.
INSTANTIATE_TEST_SUITE_P(Movie, MovieColours,
                         ::testing::Values(ColourCase{16, 128, 128, 0, 0, 0},         // black
                                           ColourCase{235, 128, 128, 254, 254, 254},  // white, no rounding up
                                           ColourCase{0, 128, 128, 0, 0, 0},          // below black clamps
                                           ColourCase{255, 255, 255, 255, 125, 255},  // over the top clamps
                                           ColourCase{81, 90, 240, 254, 0, 0}));      // BT.601 red

class MovieWorker : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = Test_TempDir("tag_menu_movie") + "/";
        // mkdir makes one level at a time, so mko has to exist before mko/ui.
        mkdir((dir + "mko").c_str(), 0755);
        mkdir((dir + "mko/ui").c_str(), 0755);
        // The pointer stays good for the whole test: dir is a member, and TearDown takes the
        // folder back before it is destroyed.
        TagMenuMovie_SetFolderForTest(dir.c_str());
    }
    void TearDown() override {
        // The worker is stopped before the folder is reset, so it doesn't run on into the next
        // test.
        TagMenuMovie_Stop();
        TagMenuMovie_SetFolderForTest(nullptr);
    }
    // n flat 1280 x 720 pictures of luma y (made once: coding them takes a while).
    static std::string Stream(int n, u8 y) {
        static std::map<std::pair<int, int>, std::string> made;
        // The lookup adds an empty string for a new pair of n and y, and empty means not coded
        // yet. The map is static, so later tests in the same run reuse the bytes.
        std::string &bytes = made[{n, y}];
        if (bytes.empty()) {
            Mpeg2WSpec s;
            s.width = kTagMovieW;
            s.height = kTagMovieH;
            // Chroma 128 is neutral, so the pictures are grey and the red byte alone identifies
            // them: luma 235 gives 254, luma 16 gives 0.
            std::vector<Mpeg2WPicture> pics(static_cast<size_t>(n), Mpeg2W_Flat(kTagMovieW, kTagMovieH, y, 128, 128));
            bytes = Mpeg2W_Program(Mpeg2W_Elementary(s, pics));
        }
        return bytes;
    }
    void Write(const char *name, const std::string &bytes) { Test_WriteFile(dir + "mko/ui/" + name, bytes); }
    // Asks until a picture comes (at most 3 s); its first pixel's red, -1 when none came.
    static int NextRed(u32 *serial) {
        // The pictures come from another thread, hence the polling. Each call is also a request,
        // which keeps the worker from idling out.
        const auto until = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < until) {
            u32 w = 0, h = 0;
            // The caller owns the returned pixels and must free them. The checks inside are
            // EXPECTs, which don't return, so the free is always reached.
            if (u8 *px = TagMenuMovie_Pixels(&w, &h, serial)) {
                EXPECT_EQ(w, static_cast<u32>(kTagMovieW));
                EXPECT_EQ(h, static_cast<u32>(kTagMovieH));
                const int red = px[0];
                free(px);
                return red;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
};

TEST_F(MovieWorker, IntroThenLoopOnlyNewPicturesAndRestartFromTheIntro) {
    Write("tag_ui_intro.pss", Stream(2, 235));
    Write("tag_ui_loop.pss", Stream(2, 16));
    u32 serial = 0;
    EXPECT_EQ(NextRed(&serial), 254) << "the intro's first picture";
    EXPECT_EQ(serial, 1u);
    u32 w = 0, h = 0;
    EXPECT_EQ(TagMenuMovie_Pixels(&w, &h, &serial), nullptr) << "no new picture yet";
    int red = 254;
    // The intro's second picture may still come first, so up to four are taken until the red
    // changes. A timeout gives -1, which also ends the loop and then fails the check for 0.
    for (int i = 0; i < 4 && red == 254; i++) red = NextRed(&serial);
    EXPECT_EQ(red, 0) << "the loop follows the intro";
    Port_TagMenuMovieBegin();
    const u32 before = serial;
    // Two intro pictures and at least one of the loop have been counted by now, so the serial is 3
    // or more. That makes the 1 after the restart a real step back.
    EXPECT_GT(before, 2u);
    EXPECT_EQ(NextRed(&serial), 254) << "from the intro's start again";
    EXPECT_EQ(serial, 1u) << "the serial restarts";
}

TEST_F(MovieWorker, OnlyTheIntroPlaysNothing) {
    Write("tag_ui_intro.pss", Stream(2, 235));
    u32 serial = 0, w = 0, h = 0;
    for (int i = 0; i < 3; i++) EXPECT_EQ(TagMenuMovie_Pixels(&w, &h, &serial), nullptr);
    EXPECT_EQ(TagMenuMovie_WorkerForTest(), 0);
}

TEST_F(MovieWorker, EndsHalfASecondAfterTheLastRequest) {
    Write("tag_ui_intro.pss", Stream(2, 235));
    Write("tag_ui_loop.pss", Stream(2, 16));
    u32 serial = 0;
    ASSERT_EQ(NextRed(&serial), 254);
    // Taken before the last request, so the time measured from here is never shorter than the
    // worker's own idle time and the 500 ms check below can't fail by a hair.
    const auto last = Clock::now();
    u32 w = 0, h = 0;
    // May return null when no new picture is due, which free accepts.
    free(TagMenuMovie_Pixels(&w, &h, &serial));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TagMenuMovie_Maintain();
    EXPECT_EQ(TagMenuMovie_WorkerForTest(), 1) << "still running 300 ms after the request";
    // Only Maintain is called here, since asking for pixels would be a new request and put off the
    // end. The 5 s limit keeps a worker that never ends from hanging the test.
    while (TagMenuMovie_WorkerForTest() && Clock::now() - last < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        TagMenuMovie_Maintain();
    }
    EXPECT_EQ(TagMenuMovie_WorkerForTest(), 0);
    EXPECT_GE(Clock::now() - last, std::chrono::milliseconds(500));
}

TEST_F(MovieWorker, ADamagedLoopStopsTheWorkerAndIsRetriedOnlyAfterAPause) {
    Write("tag_ui_intro.pss", Stream(1, 235));
    // A run of one repeated byte holds no MPEG start code (00 00 01), so nothing in it can be
    // decoded. The intro is intact and still delivers its picture first.
    Write("tag_ui_loop.pss", std::string(4096, '\x5a'));
    u32 serial = 0;
    ASSERT_EQ(NextRed(&serial), 254);
    const auto until = Clock::now() + std::chrono::seconds(3);
    u32 w = 0, h = 0;
    // Requests keep coming: the worker ends by the damaged loop, not by idling.
    while (Clock::now() < until) {
        free(TagMenuMovie_Pixels(&w, &h, &serial));
        TagMenuMovie_Maintain();
        if (!TagMenuMovie_WorkerForTest()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(TagMenuMovie_WorkerForTest(), 0);
    // Five requests 20 ms apart: as long as they keep coming, the failed movie must not be started
    // again.
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(TagMenuMovie_Pixels(&w, &h, &serial), nullptr);
        EXPECT_EQ(TagMenuMovie_WorkerForTest(), 0) << "no new start while requests go on";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // No requests for 600 ms lets the pause run out. The next one returns null, as the new worker
    // has no picture yet, but it does start the worker.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(TagMenuMovie_Pixels(&w, &h, &serial), nullptr);
    EXPECT_EQ(TagMenuMovie_WorkerForTest(), 1) << "tried again after the pause";
}
}  // namespace
