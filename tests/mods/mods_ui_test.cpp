// The mods' HUD drawn by the overlay: a mod's on_hud runs in a tick, then a headless overlay frame
// draws the published list into ImGui's background draw list, whose vertices, indices and draw
// commands are checked. The picture is 960 x 720 at x 160 of a 1280 x 720 display: 720 / 448
// pixels a HUD unit, the HUD's origin at the picture's corner.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "mods/mods_ui_internal.h"
#include "mods_support.h"
#include "overlay/fight_panels_ui.h"
#include "overlay/overlay_fakes.h"
#include "port/core/files.h"
#include "port/core/settings.h"
#include "port/mods/mods_ui.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/hud_placement.h"
#include "support/portrait_file.h"
#include "support/test_png.h"

namespace {
using overlay_test::gW;

constexpr float kV = 720.0f / 448.0f, kX0 = 160;

// A duel of fighters 4 and 9 for the fight-panel feed, each with one member at full health.
int Yes() { return 1; }
int No() { return 0; }
int Two() { return 2; }
int Zero() { return 0; }
int Same(int a) { return a; }
int SameSide(int a, int b) { return a == b; }
int None(int) { return 0; }
int Fighter(int a, FpFighterView *v) {
    if (a < 0 || a > 1) return 0;
    *v = FpFighterView{};
    v->count = 1;
    v->m[0] = {1, a == 0 ? 4 : 9, 0, 100, 100};
    v->liveChara = -1;
    v->switchTarget = -1;
    return 1;
}
int Chara(int a) { return a == 0 ? 4 : 9; }
constexpr PortPanelsSource kDuel = {Yes,  No,   Two,      Zero, Same,    No,  Same,
                                    None, Same, SameSide, None, Fighter, Yes, Chara, nullptr};

class ModsUiTest : public ModsTest {
protected:
    UiNeighbours n;
    void SetUp() override {
        ModsTest::SetUp();
        // Settings in memory only (HUD placement offsets are set by some tests).
        setenv("QOR_SETTINGS", "", 1);
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
        HudPlacement_ResetForTest();
        gW = overlay_test::World{};
        n = overlay_test::Fakes();
        Ui_SetNeighboursForTest(&n);
        Ui_StartHeadlessForTest(1280, 720);
        // What the real back ends say: the draw list may pass 65,536 vertices.
        ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        gUiPresentX = 160, gUiPresentY = 0, gUiPresentW = 960, gUiPresentH = 720;
        ModsUi_ResetForTest();
    }
    void TearDown() override {
        ModsUi_ResetForTest();
        PortPanels_ResetForTest();
        PortPanels_SetSourceForTest(nullptr);
        PortPanels_ArtResetForTest();
        gUiPresentX = gUiPresentY = gUiPresentW = gUiPresentH = 0;
        unsetenv("QOR_DATA");
        Port_FileResetForTest();
        Port_SettingsResetForTest();
        HudPlacement_ResetForTest();
        Ui_StopHeadlessForTest();
        Ui_SetNeighboursForTest(nullptr);
        ModsTest::TearDown();
    }
    // A mod "m" whose on_hud runs `body` with h the HUD table and `n` the count of its calls.
    void Hud(const std::string &body, const std::string &before = "") {
        Enabled("m", before + "local n = 0\nreturn { on_hud = function(h, game)\n n = n + 1\n" + body + "\nend }\n");
    }
    // One tick and one overlay frame; the background draw list it drew. What both logged is
    // added to `log`.
    const ImDrawList &Frame(std::string *log = nullptr) {
        ::testing::internal::CaptureStderr();
        Mods_Tick();
        Ui_FrameBuild();
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (log) *log += said;
        EXPECT_EQ(Error("m"), "") << said;
        return *ImGui::GetBackgroundDrawList();
    }
    // The fight-panel feed running the duel, with fighter 4's portrait file in a data folder.
    void Duel() {
        const std::string data = dir + "/data";
        setenv("QOR_DATA", data.c_str(), 1);
        Port_FileResetForTest();
        Test_WriteFile(data + "/phnvus1/01823.bin", portraitfile::RedFigure());
        PortPanels_SetSourceForTest(&kDuel);
        PortPanels_ResetForTest();
        PortPanels_ArtResetForTest();
        PortPanels_SetBattleActive(1);
        PortPanels_GameTick();
    }
    static float MinX(const ImDrawList &dl, int from, int to) {
        float x = 1e30f;
        for (int i = from; i < to; i++) x = std::fmin(x, dl.VtxBuffer[i].pos.x);
        return x;
    }
    // The draw commands that draw something, in order.
    static std::vector<ImDrawCmd> Drawing(const ImDrawList &dl) {
        std::vector<ImDrawCmd> out;
        for (const ImDrawCmd &c : dl.CmdBuffer)
            if (c.ElemCount > 0) out.push_back(c);
        return out;
    }
};

TEST_F(ModsUiTest, ABandOfThreePointPairsIsOneMeshWithSoftEdges) {
    Hud("h.band({ 10, 10, 20, 12, 30, 10 }, { 10, 20, 20, 22, 30, 20 }, { 0xFF000080, 0x00FF0080, 0x0000FF80 },"
        " { 0x112233FF, 0x445566FF, 0x778899FF })");
    const ImDrawList &dl = Frame();
    ASSERT_EQ(dl.VtxBuffer.Size, 20);
    EXPECT_EQ(dl.IdxBuffer.Size, 48);
    // The points in their colours (0xRRGGBBAA as ImGui's bytes), then the fringes without alpha.
    EXPECT_EQ(dl.VtxBuffer[0].col, IM_COL32(0xFF, 0, 0, 0x80));
    EXPECT_EQ(dl.VtxBuffer[4].col, IM_COL32(0x44, 0x55, 0x66, 0xFF));
    EXPECT_NEAR(dl.VtxBuffer[1].pos.x, kX0 + 20 * kV, 1e-3);
    EXPECT_NEAR(dl.VtxBuffer[1].pos.y, 12 * kV, 1e-3);
    for (int i = 6; i < 12; i++) EXPECT_EQ(dl.VtxBuffer[i].col >> IM_COL32_A_SHIFT, 0u) << i;
    // The top fringe lies one pixel above the top points.
    EXPECT_NEAR(dl.VtxBuffer[6].pos.y, 10 * kV - 1, 1e-3);
}

TEST_F(ModsUiTest, AGlowIsAFanAndAFadingRing) {
    Hud("h.glow(50, 50, 20, 0xFFFFFFFF, 0xFF8000FF)");
    const ImDrawList &dl = Frame();
    EXPECT_EQ(dl.VtxBuffer.Size, 97);
    EXPECT_EQ(dl.IdxBuffer.Size, 432);
    EXPECT_EQ(dl.VtxBuffer[96].col >> IM_COL32_A_SHIFT, 0u);
}

TEST_F(ModsUiTest, AFacePortraitIsAMeshThatIgnoresThePlacementOffset) {
    Duel();
    Port_SettingSave("hud_pos_combo2", HudPlacement_Pack(40, 30));
    HudPlacement_ResetForTest();
    Hud("if n > 1 then h.place('combo', 2) end\n"
        "h.portrait(1, 100, 100, 40, 0, { face = true, fade = { x = 100, y = 100, r0 = 10, r1 = 30 } })");
    const ImDrawList &plain = Frame();
    ASSERT_EQ(plain.VtxBuffer.Size, 625);
    EXPECT_EQ(plain.IdxBuffer.Size, 3456);
    const std::vector<ImDrawVert> first(plain.VtxBuffer.begin(), plain.VtxBuffer.end());
    const ImDrawList &placed = Frame();
    ASSERT_EQ(placed.VtxBuffer.Size, 625);
    for (int i = 0; i < 625; i++) {
        EXPECT_EQ(placed.VtxBuffer[i].pos.x, first[static_cast<size_t>(i)].pos.x) << i;
        EXPECT_EQ(placed.VtxBuffer[i].pos.y, first[static_cast<size_t>(i)].pos.y) << i;
    }
    // The window's corner fades to nothing; the face point, inside the radial fade, is whole.
    EXPECT_EQ(first[0].col >> IM_COL32_A_SHIFT, 0u);
}

TEST_F(ModsUiTest, PortraitsDrawOnlyMembersThatTakePart) {
    Duel();
    // The active member as a head cut, then a sixth member and a second member that is not there.
    Hud("h.portrait(1, 0, 0, 50, 50, { head = 1.5 })\n"
        "h.portrait(1, 0, 0, 50, 50, { member = 6 })\n"
        "h.portrait(1, 0, 0, 50, 50, { member = 2 })\n"
        "h.portrait(2, 0, 0, 50, 50)");  // fighter 9 has no portrait file
    const ImDrawList &dl = Frame();
    EXPECT_EQ(dl.VtxBuffer.Size, 4) << "one picture";
    PortPanels_SetBattleActive(0);
    PortPanels_GameTick();
    EXPECT_EQ(Frame().VtxBuffer.Size, 0) << "no battle, no portraits";
}

TEST_F(ModsUiTest, ATextAfterAnotherStartsAtItsRightEdgeAlsoInTheNextFrame) {
    Hud("if n == 1 or n == 3 then h.text(10, 20, 'AB') end\n"
        "if n == 1 or n == 2 then h.text(4, 20, 'CD', -1, 16, 'left', { after = true }) end");
    float l1, r1, l2, r2;
    const ImDrawList &both = Frame();
    ModsUi_TextEdgesForTest(&l2, &r2);
    ASSERT_GT(both.VtxBuffer.Size, 0);
    // Frame 2: only the text after, placed after frame 1's second text.
    const ImDrawList &after = Frame();
    float l3, r3;
    ModsUi_TextEdgesForTest(&l3, &r3);
    EXPECT_NEAR(l3, r2 + 4 * kV, 1e-3);
    const float drawn = MinX(after, 0, after.VtxBuffer.Size);
    // Frame 3: the first text alone gives its edges; frame 1's second text started 4 units after.
    Frame();
    ModsUi_TextEdgesForTest(&l1, &r1);
    EXPECT_NEAR(l1, kX0 + 10 * kV, 1e-3);
    EXPECT_NEAR(l2, r1 + 4 * kV, 1e-3);
    EXPECT_NEAR(r2 - l2, r3 - l3, 1e-3) << "the same text is as wide";
    // The glyphs sit where a plain text at that place puts them (ImGui starts a text on a whole pixel).
    Hud("h.text(" + std::to_string((l3 - kX0) / kV) + ", 20, 'CD')");
    Mods_ReloadAsk();
    const ImDrawList &plain = Frame();
    EXPECT_NEAR(MinX(plain, 0, plain.VtxBuffer.Size), drawn, 1.0f);
}

TEST_F(ModsUiTest, ALeaningTextLeansWithItsShadowAndOutlineAsOneBlock) {
    const std::string text = "h.text(50, 50, 'Lean', -1, 24, 'left', { shadow = 0x000000FF, outline = 0x202020FF";
    Hud("if n == 1 then " + text + " }) else " + text + ", lean = 0.25 }) end");
    const ImDrawList &upright = Frame();
    const std::vector<ImDrawVert> first(upright.VtxBuffer.begin(), upright.VtxBuffer.end());
    float l, r;
    ModsUi_TextEdgesForTest(&l, &r);
    const ImDrawList &leaning = Frame();
    ASSERT_EQ(leaning.VtxBuffer.Size, static_cast<int>(first.size()));
    ASSERT_GT(first.size(), 18u * 4) << "shadow, 16 outline copies and the text";
    const float base = 50 * kV + 0.78f * ImGui::GetFont()->CalcTextSizeA(24 * kV, 1e30f, 0, "Lean").y;
    for (size_t i = 0; i < first.size(); i++) {
        const ImDrawVert &a = first[i], &b = leaning.VtxBuffer[static_cast<int>(i)];
        EXPECT_EQ(a.pos.y, b.pos.y) << i;
        EXPECT_NEAR(b.pos.x, a.pos.x - (a.pos.y - base) * 0.25f, 1e-2) << i;
    }
}

TEST_F(ModsUiTest, AThirtyThirdClipIsIgnoredAndItsUnclipPopsTheThirtySecond) {
    Hud("for k = 1, 33 do h.clip(k, k, 300 - 2 * k, 300 - 2 * k) end\n"
        "h.fill(0, 0, 400, 400, 0xFF0000FF)\n"
        "h.unclip()\n"
        "h.fill(0, 0, 400, 400, 0x00FF00FF)");
    const std::vector<ImDrawCmd> cmds = Drawing(Frame());
    ASSERT_EQ(cmds.size(), 2u);
    for (int k : {32, 31}) {
        const ImVec4 &clip = cmds[k == 32 ? 0 : 1].ClipRect;
        EXPECT_NEAR(clip.x, kX0 + k * kV, 1e-3) << k;
        EXPECT_NEAR(clip.y, k * kV, 1e-3) << k;
        EXPECT_NEAR(clip.z, kX0 + (300 - k) * kV, 1e-3) << k;
        EXPECT_NEAR(clip.w, std::fmin((300 - k) * kV, 720), 1e-3) << k;
    }
}

TEST_F(ModsUiTest, AClipStaysInsideThePicture) {
    Hud("h.clip(-50, -50, 2000, 2000); h.fill(0, 0, 10, 10)");
    const std::vector<ImDrawCmd> cmds = Drawing(Frame());
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].ClipRect.x, 160);
    EXPECT_EQ(cmds[0].ClipRect.z, 1120);
    EXPECT_EQ(cmds[0].ClipRect.w, 720);
}

TEST_F(ModsUiTest, WithoutAMarkerTheAnchorSkipsDrawingButPlacementsTakeEffect) {
    Port_SettingSave("hud_pos_clock", HudPlacement_Pack(64, 0));
    HudPlacement_ResetForTest();
    Hud("h.actor_anchor(1, 3, 0, 0)\n"
        "h.fill(0, 0, 10, 10); h.text(0, 0, 'x'); h.clip(0, 0, 1, 1); h.place('clock')\n"
        "h.unanchor(); h.fill(0, 0, 10, 10)");
    const ImDrawList &dl = Frame();
    ASSERT_EQ(dl.VtxBuffer.Size, 4) << "the last fill alone";
    EXPECT_EQ(Drawing(dl).size(), 1u);
    EXPECT_NEAR(dl.VtxBuffer[0].pos.x, kX0 + 64 * 960.0f / 512, 1e-3) << "the clock's offset in picture units";
}

TEST_F(ModsUiTest, APictureFiveThousandPixelsWideIsSaidOnceAndNeverDrawn) {
    std::vector<u8> px(5000 * 4, 0xFF);
    std::filesystem::create_directories(mods + "/m");
    ASSERT_TRUE(Test_WritePng(mods + "/m/wide.png", 5000, 1, px.data()));
    ASSERT_TRUE(Test_WritePng(mods + "/m/small.png", 1, 1, px.data()));
    Hud("h.image(wide, 0, 0, 10, 10); h.image(small, 20, 0, 10, 10)",
        "local wide, small = qor.image('wide.png'), qor.image('small.png')\n");
    std::string log;
    for (int k = 0; k < 3; k++) EXPECT_EQ(Frame(&log).VtxBuffer.Size, 4) << "the small picture alone";
    const std::string said = "qor: mods: picture " + mods + "/m/wide.png cannot be read (larger than 4096)\n";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find(said), log.rfind(said)) << log;
    EXPECT_EQ(gW.textures, 1) << "the small picture, made once";
    // A reload is a new generation: the texture is given back and made again.
    Mods_ReloadAsk();
    log.clear();
    Frame(&log);
    EXPECT_EQ(gW.freed, 1);
    EXPECT_EQ(gW.textures, 2);
    EXPECT_NE(log.find(said), std::string::npos) << "said again for the new generation";
}

TEST_F(ModsUiTest, NumbersThatAreNoHudValuesSkipTheirCommand) {
    Hud("local inf, nan = 1 / 0, 0 / 0\n"
        "h.circle(10, 10, nan); h.disc(inf, 10, 5); h.fill(0, 0, 1e300, 5); h.text(0, 0, 'x', -1, nan)\n"
        "h.poly({ 0, 0, 10, 0, nan, 10 }); h.band({ 0, 0, 1, inf }, { 0, 1, 1, 1 })\n"
        "h.rect(1, 1, 5, 5)");
    const ImDrawList &dl = Frame();
    EXPECT_EQ(Drawing(dl).size(), 1u);
    EXPECT_GT(dl.VtxBuffer.Size, 0) << "the rectangle";
}

TEST_F(ModsUiTest, AHugeTextIsBakedSmallAndScaled) {
    Hud("if n == 1 then h.text(0, 100, 'W', -1, 100) else h.text(0, 100, 'W', -1, 1000) end");
    float l, r;
    Frame();
    ModsUi_TextEdgesForTest(&l, &r);
    const ImDrawList &dl = Frame();
    float l2, r2;
    ModsUi_TextEdgesForTest(&l2, &r2);
    EXPECT_NEAR(r2 - l2, 10 * (r - l), 0.05f * (r - l));
    EXPECT_GT(dl.VtxBuffer.Size, 0);
    // The glyph reaches ten times as far right as at the smaller size, from the same corner.
    float right = 0;
    for (const ImDrawVert &v : dl.VtxBuffer) right = std::fmax(right, v.pos.x);
    EXPECT_GT(right, kX0 + 5 * (r - l));
}

TEST_F(ModsUiTest, TheHudIsLeftOutWhileThePlayerHidesIt) {
    Hud("h.fill(0, 0, 10, 10)");
    gW.menuMode = 0;
    gW.hudHidden = 1;
    Ticks();
    EXPECT_FALSE(Ui_FrameBuild()) << "nothing else shows: no frame at all";
    gW.hudHidden = 0;
    EXPECT_TRUE(Ui_FrameBuild());
    EXPECT_EQ(ImGui::GetBackgroundDrawList()->VtxBuffer.Size, 4);
    gUiPresentW = 0;
    EXPECT_EQ(Frame().VtxBuffer.Size, 0) << "no presented picture";
}

// ---- the picture reader ----

std::string Png(int w, int h) {
    std::vector<u8> px(static_cast<size_t>(w) * h * 4, 0x7F);
    const std::string path = Test_TempDir("mods-ui-png") + "/p.png";
    Test_WritePng(path, w, h, px.data());
    return Test_ReadFile(path);
}

TEST(ModsUiPicture, TheHeaderIsCheckedBeforeDecoding) {
    struct Case {
        const char *name;
        std::string bytes;
        ModsPictureFault fault;
    };
    std::string wide = Png(2, 2), tall = Png(2, 2);
    wide[16] = 0, wide[17] = 0, wide[18] = 0x13, wide[19] = static_cast<char>(0x89);  // 5001 wide, CRC now wrong
    tall[20] = 0x7F;
    std::string truncated = Png(16, 16);
    truncated.resize(truncated.size() / 2);
    const Case cases[] = {
        {"good", Png(3, 2), ModsPictureFault::None},
        {"wide", wide, ModsPictureFault::TooLarge},
        {"tall", tall, ModsPictureFault::TooLarge},
        {"no signature", "GIF89a" + std::string(40, '\0'), ModsPictureFault::Unreadable},
        {"truncated", truncated, ModsPictureFault::Unreadable},
        {"header only", Png(1, 1).substr(0, 24), ModsPictureFault::Unreadable},
    };
    for (const Case &c : cases) {
        int w = -1, h = -1;
        ModsPictureFault fault;
        u8 *px = ModsUi_PictureDecode(reinterpret_cast<const u8 *>(c.bytes.data()), c.bytes.size(), &w, &h, &fault);
        EXPECT_EQ(fault, c.fault) << c.name;
        EXPECT_EQ(px != nullptr, c.fault == ModsPictureFault::None) << c.name;
        if (px) {
            EXPECT_EQ(w, 3);
            EXPECT_EQ(h, 2);
            EXPECT_EQ(px[0], 0x7F);
        }
        free(px);
    }
    int w, h;
    ModsPictureFault fault;
    const std::string good = Png(1, 1);
    EXPECT_EQ(ModsUi_PictureDecode(reinterpret_cast<const u8 *>(good.data()), kModsPictureFileMax + 1, &w, &h, &fault),
              nullptr);
    EXPECT_EQ(fault, ModsPictureFault::FileTooBig) << "the size is refused before the bytes are read";
}

}  // namespace
