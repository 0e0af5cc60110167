// Movie playback: the whole play with the movie skipped (QOR_NOMOVIE) or missing, a short movie
// played through the console calls, and the upload chain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "port/core/env.h"
#include "port/core/files.h"
#include "port/movie/sce_mpeg.h"
#include "support/mpeg2_writer.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/movie.h"
#include "sys/stream.h"

namespace {
// Plays generated movies through the game's own calls and checks the sound calls, the uploads and
// the memory left behind. The sound side is replaced by a table of stubs that log into this
// vector, while pictures are decoded and handed over as upload chains, which the tests find in
// gGsHandOvers. The last test builds such a chain directly and checks its words. The log is global
// because the stubs are plain function pointers and cannot carry the fixture with them.
std::vector<std::string> sStreamCalls;

// Entries are matched by position, so they must keep the order of StreamNeighbours. Pause, resume,
// stop and start are logged; the other stubs do nothing or return 0.
const StreamNeighbours kFake = {
    [](ADXT, int, int) {},
    [](ADXT, int) {},
    [](ADXT) { return 0; },
    [](ADXT h, int paused) { sStreamCalls.push_back((paused ? "pause " : "resume ") + std::to_string(Port_Addr(h))); },
    [](ADXT h) { sStreamCalls.push_back("stop " + std::to_string(Port_Addr(h))); },
    [](ADXT) { return 0; },
    [](int) {},
    [](ADXT h, const char *name) { sStreamCalls.push_back("start " + std::to_string(Port_Addr(h)) + " " + name); },
    [](ADXT, int) {},
    [] {},
    [](int) {},
    [](int, int) { return 0; },
    [] { return 0; },
};

// The log prints handles in decimal, so channel 0 appears as 4096. The other channels follow 0x10
// apart and would show up as 4112 and so on.
constexpr GAddr kCh0 = 0x1000;

class MovieTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Test_ClearSwitches();
        base_ = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        setenv("QOR_DATA", (base_ + "/root").c_str(), 1);
        // The resets come after setenv, so that settings and file lookups start afresh with the
        // new data root.
        Port_EnvResetForTest();
        Port_FileResetForTest();
        for (int ch = 0; ch < kAdxPlayerCount; ch++) gAdxPlayerTbl[ch].adxt.addr = kCh0 + 0x10 * ch;
        sStreamCalls.clear();
        Stream_SetNeighboursForTest(&kFake);
        Movie_ResetForTest();
        PortMpeg_ResetForTest();
    }
    void TearDown() override {
        // Puts the real neighbours back before the made-up handles are cleared.
        Stream_SetNeighboursForTest(nullptr);
        for (AdxPlayer &p : gAdxPlayerTbl) p.adxt.addr = 0;
        PortMpeg_ResetForTest();
        Test_ClearSwitches();
        Port_FileResetForTest();
        GfxTest::TearDown();
    }
    void WriteData(const std::string &rel, const std::string &bytes) { Test_WriteFile(base_ + "/root/" + rel, bytes); }
    std::string base_;
};

// The pictures are all one flat colour, so a test can compare two distant texels without knowing
// the converted value.
std::string Movie512(int pictures) {
    Mpeg2WSpec s;
    s.width = 512;
    s.height = 448;
    std::vector<Mpeg2WPicture> pics(static_cast<size_t>(pictures), Mpeg2W_Flat(512, 448, 120, 100, 150));
    return Mpeg2W_Program(Mpeg2W_Elementary(s, pics));
}

// A movie the library ends at once still opens, resumes and stops its sound, runs the closing
// frames and frees everything; a missing movie file ends the play at once.
TEST_F(MovieTest, SkippedOrMissingMoviesEndAtOnceAndFreeEverything) {
    // The sound is paused before it is started and resumed later, and the end of the play stops it
    // twice. Without the file not even the pause is logged.
    struct Case {
        const char *name;
        bool writeFile;
        std::vector<std::string> calls;
    } cases[] = {
        {"no movie switch", true,
         {"pause 4096", "start 4096 hnvusop.adx", "resume 4096", "stop 4096", "stop 4096"}},
        {"missing file", false, {}},
    };
    for (const Case &c : cases) {
        Port_FileResetForTest();
        // Removes the file that the previous case wrote; on the first pass there may be none, so
        // the result is ignored.
        std::remove((base_ + "/root/disc/DATA/HNVUSOP.PSS").c_str());
        if (c.writeFile) WriteData("disc/DATA/HNVUSOP.PSS", Movie512(2));
        setenv("QOR_NOMOVIE", "1", 1);
        setenv("QOR_PAD_PLAY", (base_ + "/pad").c_str(), 1);
        Port_EnvResetForTest();
        sStreamCalls.clear();
        // Taken just before the play, so whatever the fixture holds cancels out. Free bytes and
        // used blocks must both return to these values.
        u32 freeBefore = Heap_GetFreeSize();
        int usedBefore = Heap_CountUsedBlocks(0);
        ::testing::internal::CaptureStderr();
        Movie_PlayOpening();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(sStreamCalls, c.calls) << c.name;
        EXPECT_EQ(Heap_GetFreeSize(), freeBefore) << c.name;
        EXPECT_EQ(Heap_CountUsedBlocks(0), usedBefore) << c.name;
        EXPECT_EQ(Movie_Get(), nullptr) << c.name;
    }
}

// Each picture goes up through one of the two chains, chosen by the frame parity, and the loop
// ends with the stream.
TEST_F(MovieTest, PlaysEveryPictureThenStops) {
    setenv("QOR_PAD_PLAY", (base_ + "/pad").c_str(), 1);  // recorded runs play movies without a renderer
    Port_EnvResetForTest();
    WriteData("disc/DATA/HNVUSED.PSS", Movie512(3));
    Movie_Open("hnvused.pss", "hnvused.adx");
    Movie *m = Movie_Get();
    ASSERT_NE(m, nullptr);
    // Copied before the run, to pick the picture uploads out of the other hand-overs.
    GAddr chains[2] = {m->tags[0], m->tags[1]};
    gGsHandOvers.clear();
    Movie_Run();
    std::vector<GAddr> uploads;
    for (const GsHandOver &h : gGsHandOvers)
        if (h.kind == GsHandOver::kGif && h.flag && (h.addr == chains[0] || h.addr == chains[1]))
            uploads.push_back(h.addr);
    // Stops the test here on a wrong count, since the next checks index three entries. Three
    // pictures use the chains in the order A, B, A.
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_NE(uploads[0], uploads[1]);
    EXPECT_EQ(uploads[0], uploads[2]);
    // The picture in the upload's blocks: alpha 128, the colour of the flat picture.
    const u8 *rgb = Port_Ptr<const u8>(m->rgb);
    // Texels are 4 bytes with alpha last. The image has to be read before Movie_Close.
    EXPECT_EQ(rgb[3], 128);
    EXPECT_EQ(rgb[kMovieRgbBytes - 1], 128);
    EXPECT_EQ(rgb[0], rgb[kMovieRgbBytes - 4]);
    Movie_Close();
    EXPECT_EQ(sStreamCalls.front(), "pause 4096");
    EXPECT_EQ(sStreamCalls.back(), "stop 4096");
}

TEST_F(MovieTest, UploadChainSendsEachMacroblockFromItsPlace) {
    GAddr image = Heap_Alloc(kMovieRgbBytes, 64, 0, 2);
    GAddr tags = Heap_Alloc(kMovieTagBytes, 64, 0, 2);
    GsQword *q = Port_Ptr<GsQword>(tags);
    GsQword *end = MovieTag_BuildImage(q, image, 0, 448, 512, 448);
    // 512 x 448 is 32 columns of 28 macroblocks, 896 in all. The chain is 4 quadwords of head, 6
    // for each macroblock and 1 end tag: 5381 quadwords, or 86096 bytes.
    EXPECT_EQ((end - q) * 16, 4 * 16 + 896 * 6 * 16 + 16);
    EXPECT_LE((end - q) * 16, kMovieTagBytes);
    EXPECT_EQ(q[2].d[1], static_cast<u64>(kGsBitbltbuf));
    // The destination width is counted in units of 64 pixels, so 512 is 8, placed at bit 48.
    EXPECT_EQ(q[2].d[0], 8ull << 48);
    struct Case {
        int col, row;
    } cases[] = {{0, 0}, {0, 27}, {1, 0}, {31, 27}};
    for (const Case &c : cases) {
        // Macroblocks run down each column first: column 31, row 27 is 31 * 28 + 27 = 895, the
        // last one.
        const GsQword *mb = q + 4 + 6 * (c.col * 28 + c.row);
        EXPECT_EQ(mb[0].d[0], Dma_Tag(kDmaTagCnt, 4, 0));
        EXPECT_EQ(mb[2].d[1], static_cast<u64>(kGsTrxpos));
        // x sits at bit 32 and y at bit 48, with the target's top at 448. Row 27 therefore lands
        // at 448 + 432 = 880.
        EXPECT_EQ(mb[2].d[0], static_cast<u64>(c.col * 16) << 32 | static_cast<u64>(448 + c.row * 16) << 48);
        bool last = c.col == 31 && c.row == 27;
        // The end-of-packet bit may be set on the last macroblock only, since the whole image is
        // one packet.
        EXPECT_EQ(mb[4].d[0], Gif_Tag(64, last ? 1 : 0, 2, 0)) << c.col << "," << c.row;
        // A macroblock is 16 x 16 x 4 = 1024 bytes, which is the 64 quadwords that the tag refers
        // to in place.
        EXPECT_EQ(mb[5].d[0], Dma_Tag(kDmaTagRef, 64, image + static_cast<GAddr>((c.col * 28 + c.row) * 1024)));
    }
    EXPECT_EQ(end[-1].d[0], Dma_Tag(kDmaTagEnd, 0, 0));
}
}  // namespace
