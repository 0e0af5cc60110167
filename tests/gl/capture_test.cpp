// The captures both GPU back ends share: which frames get a screenshot, its file name, the aux
// picture's colours, the PPM or PNG written, the window shot's request and the draw-list cut.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "gs/backend/gs_capture.h"
#include "gs/draw/gs_draw.h"
#include "port/core/env.h"
#include "port/gs/gs_entry.h"
#include "support/test_support.h"

namespace {
// The captures take their switches from environment variables and remember what they have already
// answered. Each test therefore starts from reset state and, in TearDown, removes its variables
// before resetting again, so nothing carries over to the next one.
class Capture : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        Test_ClearSwitches();
        Reset();
    }
    static void Reset() {
        Port_EnvResetForTest();
        GsCapture_ResetForTest();
    }
    // Replaces all switches with the given ones. The reset has to come last, so that the next
    // query reads the new values rather than remembered ones.
    static void Env(const std::vector<std::pair<const char *, const char *>> &vars) {
        Test_ClearSwitches();
        for (const auto &[name, value] : vars) setenv(name, value, 1);
        Reset();
    }
};

// Frames and blanks that get a shot, asked in order (the blank shot is taken once).
TEST_F(Capture, ShotsFallOnEveryNthFrameWithinTheRangeOrOnceAtABlank) {
    // Asks within a case share state and must stay in order: the blank shot is due at the first
    // ask at or past its blank, here 101 for a switch of 100, and not again at 102 or 200.
    struct Ask {
        u32 frame, blanks;
        int due;
    };
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> env;
        std::vector<Ask> asks;
    } cases[] = {
        {"none without switches", {}, {{0, 0, 0}, {30, 60, 0}}},
        {"every third", {{"QOR_SHOT", "3"}}, {{0, 0, 1}, {1, 2, 0}, {3, 6, 1}, {4, 8, 0}, {6, 12, 1}}},
        {"within from..to",
         {{"QOR_SHOT", "2"}, {"QOR_SHOT_FROM", "4"}, {"QOR_SHOT_TO", "8"}},
         {{2, 0, 0}, {4, 0, 1}, {8, 0, 1}, {10, 0, 0}}},
        {"once at a blank, no periodic shots",
         {{"QOR_SHOT", "1"}, {"QOR_SHOT_VBLANK", "100"}},
         {{40, 99, 0}, {41, 101, 1}, {42, 102, 0}, {43, 200, 0}}},
        {"zero every is off", {{"QOR_SHOT", "0"}}, {{0, 0, 0}, {5, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Besides setting the switches, this forgets the shots already taken, so each case starts
        // afresh. Both ends of the range count: with from 4 and to 8, frames 4 and 8 are due while
        // 2 and 10 are not.
        Env(c.env);
        for (const Ask &a : c.asks) EXPECT_EQ(GsShot_Due(a.frame, a.blanks), a.due) << "frame " << a.frame;
    }
}

TEST_F(Capture, ShotNamesCarryTheFrameAndUnderAFolderTheBlank) {
    struct Case {
        const char *dir;
        // The frame is padded to five digits but never cut, so 7 becomes 00007 and 123456 keeps
        // all six. The blank is padded to six.
        u32 frame, blanks;
        const char *expect;
    } cases[] = {
        {nullptr, 7, 99, "port/build/shots/gpu_00007.ppm"},
        {nullptr, 123456, 0, "port/build/shots/gpu_123456.ppm"},
        {"/tmp/s", 7, 99, "/tmp/s/gpu_00007_v000099.ppm"},
    };
    for (const Case &c : cases) {
        if (c.dir) Env({{"QOR_SHOT_DIR", c.dir}});
        else Env({});
        EXPECT_EQ(GsShot_Path(c.frame, c.blanks), c.expect);
    }
}

// Colour pictures lose their alpha; aux bytes b show as (16 b, 16 b, b), wrapping in 8 bits.
TEST_F(Capture, PixelsBecomeRgbAndAuxBytesStandApart) {
    struct Case {
        const char *name;
        int aux;
        std::vector<u8> px;  // two pixels in one row, then padding to the stride
        // Counted in bytes, not pixels: two colour pixels take 8 and two aux pixels take 2, and
        // anything beyond that is padding to be skipped.
        size_t stride;
        std::vector<u8> expect;
    } cases[] = {
        {"colour", 0, {1, 2, 3, 4, 250, 251, 252, 253}, 8, {1, 2, 3, 250, 251, 252}},
        {"colour with padding", 0, {1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE}, 10, {1, 2, 3, 5, 6, 7}},
        {"aux", 1, {1, 15}, 2, {16, 16, 1, 240, 240, 15}},
        {"aux wraps", 1, {16, 0x81, 0xEE}, 3, {0, 0, 16, 16, 16, 0x81}},
    };
    for (const Case &c : cases) {
        // Six bytes hold two RGB pixels, and the filler shows up if one is left unwritten. For the
        // aux byte 0x81, 16 * 0x81 is 0x810, whose low byte 0x10 gives the expected 16, 16, 0x81.
        std::vector<u8> rgb(6, 0x55);
        GsShot_Rgb(c.px.data(), 2, 1, c.stride, c.aux, rgb.data());
        EXPECT_EQ(rgb, c.expect) << c.name;
    }
}

TEST_F(Capture, APpmIsWrittenWithItsFolders) {
    // The folders a and b are not made here, so the write has to create them both.
    std::string path = Test_TempDir("capture_ppm") + "/a/b/shot.ppm";
    const u8 px[2 * 2 * 4] = {255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9, 1, 2, 3, 9};
    ASSERT_EQ(GsShot_Write(path, px, 2, 2, 8, 0), 1);
    // The pixel bytes are given with their length of 12, because a string built from the bare
    // literal would end at its first zero byte. The fourth byte of each pixel, 9, must not appear
    // in the file.
    EXPECT_EQ(Test_ReadFile(path),
              std::string("P6\n2 2\n255\n") + std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x01\x02\x03", 12));
    EXPECT_EQ(GsShot_Write(path, px, 0, 2, 8, 0), 0) << "an empty picture is not written";
}

TEST_F(Capture, APngPathGetsAPngThatDecodesToThePixels) {
    const u8 px[2 * 2 * 4] = {255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9, 1, 2, 3, 9};
    for (const char *name : {"shot.png", "SHOT.PNG"}) {
        const std::string path = Test_TempDir("capture_png") + "/" + name;
        ASSERT_EQ(GsShot_Write(path, px, 2, 2, 8, 0), 1);
        const std::string file = Test_ReadFile(path);
        int w = 0, h = 0, comp = 0;
        // Asking for three channels makes the decoded picture 2 * 2 * 3 = 12 bytes, whatever
        // channels the file holds. The decoder allocates it, so it is released with
        // stbi_image_free below.
        stbi_uc *rgb = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(file.data()),
                                             static_cast<int>(file.size()), &w, &h, &comp, 3);
        ASSERT_NE(rgb, nullptr) << name;
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(rgb), 12),
                  std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x01\x02\x03", 12));
        stbi_image_free(rgb);
    }
    // Only the last extension counts, so a .png in the middle of the name does not make it a PNG.
    EXPECT_EQ(GsShot_IsPng("a.png.ppm"), 0);
    EXPECT_EQ(GsShot_IsPng(".png"), 0) << "a name needs more than the extension";
}

TEST_F(Capture, TheWindowShotIsAnsweredOnceAtOrAfterItsFrame) {
    struct Case {
        // Shots are written as frame:path and separated by commas. A comma splits only where a
        // number and colon follow, so "5:a,b.png,x:c" is a single path, and an entry without a
        // path or a frame is ignored.
        const char *value;
        // The frames asked in turn and the path each must return, empty when no shot is due. A
        // shot for frame 5 first asked about at frame 6 is still answered, and then used up.
        std::vector<std::pair<u32, const char *>> asks;
    } cases[] = {
        {"5:/tmp/w.ppm", {{4, ""}, {6, "/tmp/w.ppm"}, {7, ""}}},
        {"0:x.ppm", {{0, "x.ppm"}, {1, ""}}},
        {"5:", {{9, ""}}},
        {"path-only", {{9, ""}}},
        // several shots, each once; a comma that starts no "N:" stays in the path
        {"5:a.png,9:b.png", {{4, ""}, {5, "a.png"}, {8, ""}, {9, "b.png"}, {10, ""}}},
        {"5:a,b.png,x:c", {{6, "a,b.png,x:c"}, {7, ""}}},
        {"9:b.png,5:a.png", {{6, "a.png"}, {9, "b.png"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // The reset inside Env also forgets which shots were answered. In the last case the list
        // is out of frame order, yet 5 is answered at frame 6 and 9 at frame 9.
        Env({{"QOR_UI_SHOT", c.value}});
        for (const auto &[frame, expect] : c.asks) EXPECT_EQ(GsShot_WindowDue(frame), expect) << frame;
    }
}

TEST_F(Capture, TheCutKeepsTheFirstDrawsOfItsFrameOnly) {
    // The draw list has to be allocated before the loop below can write its entries.
    ASSERT_TRUE(GsDraw_Alloc());
    struct Case {
        // The switch reads frame:draws. With 12:3, frame 12 goes from 10 draws to 3 and frame 11
        // keeps its 10; 12:30 adds nothing, 12:0 drops them all, and a value that does not parse
        // changes nothing.
        const char *value;
        u32 frame, draws, expect;
    } cases[] = {
        {"12:3", 12, 10, 3}, {"12:3", 11, 10, 10}, {"12:30", 12, 10, 10}, {"12:0", 12, 10, 0}, {"bad", 12, 10, 10},
    };
    // The frame counter is global, so it is saved here and put back at the end for the tests that
    // follow.
    u32 frame = gGsFrame;
    for (const Case &c : cases) {
        Env({{"QOR_GPU_CUT", c.value}});
        gGsFrame = c.frame;
        gsList.drawCount = c.draws;
        for (u32 i = 0; i < c.draws; i++) gsList.draws[i] = GsDraw{};
        GsDiag_Cut(1);
        EXPECT_EQ(gsList.drawCount, c.expect) << c.value << " at frame " << c.frame;
    }
    gsList.drawCount = 0;
    gGsFrame = frame;
}
// Ordinary draws fall into one class each; QOR_FX_SKIP's bits leave classes out.
TEST_F(Capture, EffectClassesAndSkips) {
    // The class depends on the page of the draw's target, so three targets are given different
    // pages and the cases pick one by index.
    gsTargets[0].fbp = 0;
    gsTargets[1].fbp = 0x70;
    gsTargets[2].fbp = 0x1A0;
    struct Case {
        const char *name;
        // The target decides first: on page 0 or 0x70, drawing from another target means put back,
        // whether or not it is 3-D, but on the work buffer the same flags give the other class.
        int target, vu, fromTarget;
        GsFxClass expect;
    } cases[] = {
        {"sprite on page 0", 0, 0, 0, kFxSprite}, {"3-D on page 0x70", 1, 1, 0, kFxVu},
        {"put back", 0, 0, 1, kFxPutBack},        {"3-D put back", 1, 1, 1, kFxPutBack},
        {"work buffer", 2, 1, 1, kFxOther},
    };
    for (const char *skip : {"0", "1", "6", "15"}) {
        Env({{"QOR_FX_SKIP", skip}});
        for (const Case &c : cases) {
            GsDraw d{};
            d.target = c.target, d.vu = c.vu, d.tex_is_target = c.fromTarget;
            EXPECT_EQ(GsDiag_FxClass(d), c.expect) << c.name;
            // The shift is applied before the mask, so this picks the bit numbered by the class: a
            // skip of 6, binary 110, leaves out classes 1 and 2 and keeps the rest.
            EXPECT_EQ(GsDiag_FxSkip(d), atoi(skip) >> c.expect & 1) << c.name << " skip " << skip;
        }
    }
    // The targets are global as well, so they are cleared again for later tests.
    for (int i = 0; i < 3; i++) gsTargets[i] = GsTarget{};
}

// The dump prints one draw's vertices; the tail the last draws, and the vertices of small GS draws.
TEST_F(Capture, DumpAndTailPrintTheirFrameOnly) {
    ASSERT_TRUE(GsDraw_Alloc());
    u32 frame = gGsFrame;
    gsList.vertCount = 3;
    // The x values are 0, 10 and 20, which is where the tail's range "x 0.0..20.0" comes from.
    for (u32 i = 0; i < 3; i++) gsList.verts[i] = Vtx{10.0f * i, 2, 0.5f, 1, 2, 3, 4, 0.25f, 0.75f, 1};
    gsList.drawCount = 2;
    gsList.draws[0] = GsDraw{};
    gsList.draws[0].count = 3;
    gsList.draws[1] = GsDraw{};
    // A native draw without vertices. The tail prints its pipeline key as zero, not as the value
    // that key below would return.
    gsList.draws[1].native = kGsNativeAuxCopy;
    // A fixed key in place of a real pipeline lookup, easy to recognise as 0000abcd in the output.
    auto key = [](int) { return 0xABCDu; };
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> env;
        u32 frame;
        std::vector<const char *> want, unwanted;
    } cases[] = {
        {"dump",
         {{"QOR_GPU_DUMP", "5:0"}},
         5,
         {"dump: draw 0: 3 vertices, pipeline key 0000abcd", "dump:   2 (20.00, 2.00) z 0.500000000"},
         {"tail:"}},
        {"dump of another frame", {{"QOR_GPU_DUMP", "5:0"}}, 6, {}, {"dump:"}},
        {"tail",
         {{"QOR_GPU_TAIL", "5"}},
         5,
         {"tail: draw 1 native 4 target 0 vu 0 first 0 count 0 pipeline key 00000000",
          "tail: draw 0 native 0 target 0 vu 0 first 0 count 3 pipeline key 0000abcd mode 0 0 0 0 misc 0 0 0 0 "
          "x 0.0..20.0",
          "tail:   1 (10.0, 2.0)"},
         {"dump:"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Env(c.env);
        gGsFrame = c.frame;
        ::testing::internal::CaptureStderr();
        // Both printers run in every case, so the unwanted texts also show that the one without
        // its switch stays silent.
        GsDiag_Dump(key);
        GsDiag_Tail(key, 1);
        std::string err = ::testing::internal::GetCapturedStderr();
        for (const char *w : c.want) EXPECT_NE(err.find(w), std::string::npos) << w << "\n" << err;
        for (const char *u : c.unwanted) EXPECT_EQ(err.find(u), std::string::npos) << u << "\n" << err;
    }
    // Empties the shared list, so that later tests do not find these draws.
    gsList.drawCount = gsList.vertCount = 0;
    gGsFrame = frame;
}
}  // namespace
