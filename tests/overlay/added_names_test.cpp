// Added stage and song names: the lettering cache (twelve records, round robin, failures
// remembered, the font in the key), where a lettering texture is drawn, and when the select
// screens' requests show.
#include <cstdlib>
#include <string>

#include "overlay/added_names.h"
#include "overlay_fakes.h"
#include "port/overlay/menu_parts.h"

namespace {
using namespace overlay_test;

struct Lettering {
    int menuFont = 0, fonts = 0, available = 0, nameFontReady = 1;
    int w = 200, h = 32;  // pixels a render gives
    bool fail = false;
    std::vector<std::string> renders;  // "compose:<style>:<text>", "stage:<scale>:<text>", "song:<sel>:<scale>:<text>"
    int stages = 2, songs = 2;
};
Lettering gL;

u8 *Pixels(int *w, int *h) {
    if (gL.fail) return nullptr;
    *w = gL.w, *h = gL.h;
    return static_cast<u8 *>(calloc(static_cast<size_t>(gL.w) * gL.h, 4));
}

const UiLettering kFake = {
    [] { return gL.menuFont; },
    [] { return gL.fonts; },
    [](int, int) { return gL.available; },
    [] { return gL.nameFontReady; },
    [](const char *t, int scale, int *w, int *h) {
        gL.renders.push_back("stage:" + std::to_string(scale) + ":" + t);
        return Pixels(w, h);
    },
    [](const char *t, int sel, int scale, int *w, int *h) {
        gL.renders.push_back("song:" + std::to_string(sel) + ":" + std::to_string(scale) + ":" + t);
        return Pixels(w, h);
    },
    [](int style, const char *t, int *w, int *h) {
        gL.renders.push_back("compose:" + std::to_string(style) + ":" + t);
        return Pixels(w, h);
    },
    [] { return gL.stages; },
    [](int i) { return i == 0 ? "Sky Arena" : "Lava Pit"; },
    [] { return gL.songs; },
    [](int i) { return i == 0 ? "Theme A" : "Theme B"; },
};

class AddedNames : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        gL = Lettering{};
        Ui_SetLetteringForTest(&kFake);
        Ui_FontNamesResetForTest();
    }
    void TearDown() override {
        Ui_FontNamesResetForTest();
        Ui_SetLetteringForTest(nullptr);
        OverlayTest::TearDown();
    }
};

TEST_F(AddedNames, AThirteenthNameFreesTheOldestTextureAndTheRestStay) {
    for (int i = 0; i < kFontNames; i++)
        ASSERT_NE(Ui_FontName(kNameStage, ("Stage " + std::to_string(i)).c_str()), nullptr);
    EXPECT_EQ(gW.textures, kFontNames);
    EXPECT_EQ(gW.freed, 0);
    const UiFontName *late = Ui_FontName(kNameStage, "Stage 12");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(gW.freed, 1);
    EXPECT_EQ(late, Ui_FontNameRecordForTest(0));  // the oldest record
    gL.renders.clear();
    EXPECT_NE(Ui_FontName(kNameStage, "Stage 1"), nullptr);
    EXPECT_TRUE(gL.renders.empty()) << "a name still among the last twelve is not rendered again";
    EXPECT_NE(Ui_FontName(kNameStage, "Stage 0"), nullptr);
    EXPECT_EQ(gL.renders, std::vector<std::string>{"compose:0:Stage 0"});
}

TEST_F(AddedNames, OneSongTitleInStylesOneAndTwoTakesTwoRecords) {
    const UiFontName *plain = Ui_FontName(kNameSong, "Theme A");
    const UiFontName *lit = Ui_FontName(kNameSongLit, "Theme A");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(lit, nullptr);
    EXPECT_NE(plain, lit);
    EXPECT_EQ(Ui_FontName(kNameSong, "Theme A"), plain);
    EXPECT_EQ(Ui_FontName(kNameSongLit, "Theme A"), lit);
    EXPECT_EQ(gL.renders, (std::vector<std::string>{"compose:1:Theme A", "compose:2:Theme A"}));
}

TEST_F(AddedNames, AReplacementFontRendersFourTimesFinerAndIsPartOfTheKey) {
    gL.w = 800, gL.h = 128;
    const UiFontName *original = Ui_FontName(kNameSongLit, "Theme B");
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->w, 800);
    gL.menuFont = 3;
    const UiFontName *replaced = Ui_FontName(kNameSongLit, "Theme B");
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->choice, 3);
    EXPECT_EQ(replaced->w, 200);
    EXPECT_EQ(replaced->h, 32);
    // "Original" chosen: the first font usable for menu lettering serves.
    gL.menuFont = 0, gL.fonts = 2, gL.available = 1;
    ASSERT_NE(Ui_FontName(kNameStage, "Sky Arena"), nullptr);
    EXPECT_EQ(gL.renders, (std::vector<std::string>{"compose:2:Theme B", "song:1:4:Theme B", "stage:4:Sky Arena"}));
}

TEST_F(AddedNames, NoLetteringWithoutTextOrFontAndAFailureIsRemembered) {
    EXPECT_EQ(Ui_FontName(kNameStage, ""), nullptr);
    EXPECT_EQ(Ui_FontName(kNameStage, nullptr), nullptr);
    gL.nameFontReady = 0;
    EXPECT_EQ(Ui_FontName(kNameStage, "Sky Arena"), nullptr);
    EXPECT_TRUE(gL.renders.empty());
    gL.nameFontReady = 1, gL.fail = true;
    EXPECT_EQ(Ui_FontName(kNameStage, "Sky Arena"), nullptr);
    EXPECT_EQ(Ui_FontName(kNameStage, "Sky Arena"), nullptr);
    EXPECT_EQ(gL.renders.size(), 1u);
    EXPECT_EQ(gW.textures, 0);
}

// Where a lettering texture of w x h units lands drawn at (10, 20).
struct DrawCase {
    const char *name;
    int w, h;
    float kx, ky;
    bool centre;
    float x0, y0, x1, y1;
};
class FontDraw : public AddedNames, public testing::WithParamInterface<DrawCase> {};
TEST_P(FontDraw, PlacesTheTexture) {
    const DrawCase &c = GetParam();
    gL.w = c.w, gL.h = c.h;
    const UiFontName *n = Ui_FontName(kNameSong, "Theme A");
    ASSERT_NE(n, nullptr);
    ImDrawList dl(ImGui::GetDrawListSharedData());
    dl._ResetForNewFrame();
    dl.PushClipRectFullScreen();
    Ui_FontDraw(&dl, n, 10, 20, c.kx, c.ky, c.centre);
    ASSERT_GE(dl.VtxBuffer.Size, 4);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const ImDrawVert &v : dl.VtxBuffer)
        x0 = std::min(x0, v.pos.x), y0 = std::min(y0, v.pos.y), x1 = std::max(x1, v.pos.x), y1 = std::max(y1, v.pos.y);
    EXPECT_FLOAT_EQ(x0, c.x0);
    EXPECT_FLOAT_EQ(y0, c.y0);
    EXPECT_FLOAT_EQ(x1, c.x1);
    EXPECT_FLOAT_EQ(y1, c.y1);
}
INSTANTIATE_TEST_SUITE_P(Names, FontDraw,
                         testing::Values(DrawCase{"FitsAsIs", 300, 32, 1, 1, false, 10, 20, 310, 52},
                                         DrawCase{"Centred", 256, 32, 1, 1, true, 138, 20, 394, 52},
                                         DrawCase{"Scaled", 256, 32, 2, 0.5f, false, 10, 20, 522, 36},
                                         // 1024 wide: drawn at half size, centred vertically in its line.
                                         DrawCase{"TwiceTheLineAtHalfSize", 1024, 32, 1, 1, false, 10, 28, 522, 44},
                                         DrawCase{"TwiceTheLineCentred", 1024, 32, 1, 1, true, 10, 28, 522, 44}),
                         [](const testing::TestParamInfo<DrawCase> &i) { return std::string(i.param.name); });

TEST_F(AddedNames, TheSelectScreensRequestsShowOnlyForAnAddedStageOrSong) {
    struct {
        int ready, idx;
        bool shows;
    } const cases[] = {{0, 0, false}, {1, -1, false}, {1, 0, true}, {1, 1, true}, {1, 2, false}};
    for (const auto &c : cases) {
        PortUiNameHooks *u = Port_UiNameHooks();
        u->nameReady = u->songReady = c.ready;
        u->nameIdx = u->songIdx = c.idx;
        bool stage = !c.shows, song = !c.shows;
        Ui_AddedNamesShow(&stage, &song);
        EXPECT_EQ(stage, c.shows) << c.ready << " " << c.idx;
        EXPECT_EQ(song, c.shows) << c.ready << " " << c.idx;
    }
}

TEST_F(AddedNames, TheStageNameIsCentredInItsBoxAndWithoutLetteringIsPlainText) {
    PortUiNameHooks *u = Port_UiNameHooks();
    u->nameReady = 1, u->nameIdx = 0, u->nameX = 128, u->nameY = 100, u->nameW = 384, u->nameH = 48;
    gL.w = 256, gL.h = 48;
    ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
    ImGui::GetIO().DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImDrawList *dl = ImGui::GetBackgroundDrawList();
    // A 1024 x 896 picture at x 128: twice the game's screen.
    Ui_AddedNames(dl, ImVec4(128, 0, 1024, 896), true, false);
    ASSERT_EQ(dl->VtxBuffer.Size, 4);
    // x = 128 * 2 + 128 - 64 * 2 = 256, centred in 512 * 2: + (1024 - 512) / 2; y = 200 - 25.
    EXPECT_FLOAT_EQ(dl->VtxBuffer[0].pos.x, 512);
    EXPECT_FLOAT_EQ(dl->VtxBuffer[0].pos.y, 175);
    gL.fail = true;
    u->nameIdx = 1;
    const int before = dl->VtxBuffer.Size;
    Ui_AddedNames(dl, ImVec4(128, 0, 1024, 896), true, false);
    EXPECT_GT(dl->VtxBuffer.Size, before) << "the plain name is drawn in its place";
    ImGui::EndFrame();
}

}  // namespace
