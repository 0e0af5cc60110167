// The side bars on a headless overlay: which images go where for a margin narrower than the trim,
// mode 1, mode 2 without and with a battle, and the bar images read from the working folder
// (refused over 4096 pixels a side, the built-in ones in their place).
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay/fight_panels_ui.h"
#include "overlay_fakes.h"
#include "port/overlay/fight_panels.h"
#include "support/test_png.h"
#include "support/test_support.h"

namespace {
using overlay_test::gW;

int Yes() { return 1; }
int No() { return 0; }
int Two() { return 2; }
int Same(int a) { return a; }
int SameSide(int a, int b) { return a == b; }
int None(int) { return 0; }
// Answers for sides 0 and 1 and returns 0 for any other, leaving v untouched. The second value of
// m[0] is 4 for side 0 and 9 for side 1, so the two sides differ.
int Fighter(int a, FpFighterView *v) {
    if (a < 0 || a > 1) return 0;
    *v = FpFighterView{};
    v->count = 1;
    v->m[0] = {1, 4 + 5 * a, 0, 100, 100};
    v->liveChara = -1;
    v->switchTarget = -1;
    return 1;
}
// Filled by position: the order must follow the fields of PortPanelsSource. Many entries share a
// signature, so two swapped ones would still compile.
constexpr PortPanelsSource kSource = {Yes,  No,       Two,  No,      Same, No,   Same,   None,
                                      Same, SameSide, None, Fighter, Yes,  Same, nullptr};

// One image drawn: its texture and its box.
struct Drawn {
    u64 tex;
    float x0, x1;
    // Exact float comparison is enough here, since every expected edge is a whole number.
    bool operator==(const Drawn &o) const { return tex == o.tex && x0 == o.x0 && x1 == o.x1; }
};

class SideBars : public overlay_test::OverlayTest {
protected:
    ImDrawList *dl = nullptr;
    // The base set-up comes first because GetDrawListSharedData needs a current ImGui context.
    void SetUp() override {
        OverlayTest::SetUp();
        Ui_SideBarsResetForTest();
        PortPanels_SetSourceForTest(&kSource);
        PortPanels_ResetForTest();
        PortPanels_DrawResetForTest();
        PortPanels_ArtResetForTest();
        PortPanels_FacesParse("", 0);
        dl = IM_NEW(ImDrawList)(ImGui::GetDrawListSharedData());
    }
    void TearDown() override {
        // The list points into ImGui's shared data, so it goes before the base class tears down.
        IM_DELETE(dl);
        Ui_SideBarsResetForTest();
        PortPanels_DrawResetForTest();
        PortPanels_ResetForTest();
        PortPanels_SetSourceForTest(nullptr);
        OverlayTest::TearDown();
    }
    // The images (not the panels' shapes) drawn for a 720-high picture at x = margin, 960 wide.
    std::vector<Drawn> Draw(float margin, int mode) {
        dl->_ResetForNewFrame();
        // The reset also empties the clip stack, so a clip rectangle has to be pushed again before
        // anything is drawn.
        dl->PushClipRectFullScreen();
        Ui_SideBars(dl, ImVec4(margin, 0, 960, 720), mode);
        std::vector<Drawn> out;
        for (const ImDrawCmd &c : dl->CmdBuffer) {
            // A command with _TexData set uses a texture ImGui manages itself. It counts as 0 here
            // and is skipped with the panels' shapes.
            const u64 tex = c.TexRef._TexData ? 0 : static_cast<u64>(c.TexRef._TexID);
            if (c.ElemCount == 0 || (tex != 1 && tex != 2)) continue;
            // ImGui merges neighbouring images of one texture into a single command. Each image is
            // two triangles, so every 6 indices make one box.
            for (unsigned i = 0; i < c.ElemCount; i += 6) {
                float x0 = 1e9f, x1 = -1e9f;
                for (unsigned k = 0; k < 6; k++) {
                    const float x = dl->VtxBuffer[dl->IdxBuffer[c.IdxOffset + i + k] + c.VtxOffset].pos.x;
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                }
                out.push_back({tex, x0, x1});
            }
        }
        return out;
    }
};

// Textures: 1 the trim (34 x 720 built in), 2 the fill.
TEST_F(SideBars, AMarginNarrowerThanTheTrimGetsOnlyTheTrimsCutToIt) {
    const std::vector<Drawn> want = {{1, 0, 20}, {1, 980, 1000}};
    EXPECT_EQ(Draw(20, 1), want);
}

TEST_F(SideBars, Mode2WithoutABattleLooksLikeMode1) {
    const std::vector<Drawn> mode1 = Draw(160, 1);
    // The trim is 34 wide, so on the left the fill ends at 160 - 34 = 126. The right bar starts at
    // 160 + 960 = 1120 and its fill at 1120 + 34 = 1154.
    const std::vector<Drawn> want = {{2, 0, 126}, {2, 1154, 1280}, {1, 126, 160}, {1, 1120, 1154}};
    EXPECT_EQ(mode1, want);
    EXPECT_EQ(Draw(160, 2), mode1);
}

TEST_F(SideBars, Mode2InABattleDrawsThePanelsWithHalfTrims) {
    PortPanels_SetBattleActive(1);
    PortPanels_GameTick();
    const std::vector<Drawn> got = Draw(160, 2);
    // Half a trim is 17 wide: 160 - 17 = 143 on the left and 1120 + 17 = 1137 on the right. The
    // fill keeps its mode 1 boxes, and the pair of half trims comes twice.
    const std::vector<Drawn> want = {{2, 0, 126}, {2, 1154, 1280}, {1, 143, 160}, {1, 1120, 1137}, {1, 143, 160}, {1, 1120, 1137}};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(PortPanels_DrawnForTest(0).drawn);
    EXPECT_TRUE(PortPanels_DrawnForTest(1).drawn);
}

TEST_F(SideBars, BarImagesFromTheWorkingFolderAndTooLargeOnesRefused) {
    const std::string dir = Test_TempDir("side-bars");
    Test_WriteFile(dir + "/bars/.keep", "");
    // One pixel over the limit in width, and a single row to keep the file small.
    std::vector<u8> px(static_cast<size_t>(4097) * 4, 200);
    ASSERT_TRUE(Test_WritePng(dir + "/bars/fill.png", 4097, 1, px.data()));
    ASSERT_TRUE(Test_WritePng(dir + "/bars/trim.png", 72, 720, std::vector<u8>(72 * 720 * 4, 90).data()));
    char old[1024];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The working folder belongs to the whole process. No assertion that could leave the test
    // stands between this and the change back.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    testing::internal::CaptureStderr();
    const std::vector<Drawn> got = Draw(160, 1);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(chdir(old), 0);
    EXPECT_NE(err.find("qor: side bars: bars/trim.png, 72 x 720"), std::string::npos) << err;
    EXPECT_NE(err.find("qor: side bars: bars/fill.png left out: not a PNG of at most 4096 pixels a side"),
              std::string::npos)
        << err;
    // The trim from disk (72 wide on 720) and the built-in fill.
    const std::vector<Drawn> want = {{2, 0, 88}, {2, 1192, 1280}, {1, 88, 160}, {1, 1120, 1192}};
    // The 72 wide trim moves the fill's edges to 160 - 72 = 88 and 1120 + 72 = 1192, which shows
    // that the file's size was used and not the built-in 34.
    EXPECT_EQ(got, want);
    EXPECT_EQ(gW.textures, 2);
}

}  // namespace
