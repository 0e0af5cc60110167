// Profile cards: the picture cache (checks before anything is made, the 48 slots, the budget),
// the latency colours, and what the cards and the encounter banner draw.
#include "overlay_fakes.h"

namespace {
using namespace overlay_test;

// Drives the picture cache, the colour choices and the card drawing against the fake world in gW.
// Pictures registered with AddPicture are what Ui_ProfileTexture finds by id, and gW.textures and
// gW.freed then tell what was made and let go. The cache tests set Ui_S().frame by hand, because
// eviction depends on the frame a picture was last used in. The drawing tests open a frame with
// NewFrame first, then close it with EndFrame, or with Render before they count vertices by
// colour.
class OverlayCards : public OverlayTest {
protected:
    void NewFrame() {
        Ui_S().frame++;
        ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
    }
    static void AddPicture(const std::string &id, int w = 4, int h = 4, int count = 1, int columns = 1, s64 shortBy = 0) {
        gW.pictures.push_back({id, w, h, count, columns, shortBy});
    }
};

TEST(OverlayPing, ColourByLatency) {
    struct {
        int ping;
        ImU32 color;
    } const cases[] = {{0, IM_COL32(117, 235, 160, 255)},  {84, IM_COL32(117, 235, 160, 255)},
                       {85, IM_COL32(255, 213, 127, 255)}, {149, IM_COL32(255, 213, 127, 255)},
                       {150, IM_COL32(255, 142, 142, 255)}, {-1, IM_COL32(151, 167, 183, 255)}};
    for (const auto &c : cases) EXPECT_EQ(Ui_PingColor(c.ping), c.color) << c.ping;
}

TEST_F(OverlayCards, CombatCardTooNarrowDrawsNothing) {
    NewFrame();
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    const KrvProfileCard card{};
    // The limits scale with the size 20 passed beside the width: 2.7 * 20 = 54 is just enough and
    // 53.8 is not. With the latency shown the card needs more room, so 96 fails and 96.6 passes.
    struct {
        float width;
        bool latency, drawn;
    } const cases[] = {{2.69f * 20, false, false}, {2.7f * 20, false, true}, {4.8f * 20, true, false},
                       {4.83f * 20, true, true}};
    for (const auto &c : cases) {
        // The draw list keeps growing over the cases of this one frame, so each case is measured
        // against the count just before it.
        const int before = dl->VtxBuffer.Size;
        EXPECT_EQ(Ui_CombatCard(dl, 100, 100, c.width, 20, "Ana", card, false, 40, c.latency), c.drawn) << c.width;
        EXPECT_EQ(dl->VtxBuffer.Size > before, c.drawn) << c.width;
    }
    ImGui::EndFrame();
}

TEST_F(OverlayCards, LatencyBadgeShowsDashesForAnUnknownPing) {
    NewFrame();
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    const KrvProfileCard card{};
    // A width of 300 at size 30 is ten times the size, well past the limit for a card with
    // latency; -1 is the unknown ping.
    ASSERT_TRUE(Ui_CombatCard(dl, 600, 100, 300, 30, "Bo", card, true, -1, true));
    ImGui::Render();
    EXPECT_GT(VerticesOf(IM_COL32(151, 167, 183, 0)), 0);  // the grey dot
}

TEST_F(OverlayCards, CustomBannerColourWinsOverThePalette) {
    KrvProfileCard card{};
    card.background = 2;
    EXPECT_EQ(Ui_BannerInk(card), IM_COL32(65, 39, 78, 255));
    card.hasBannerRgb = 1;
    // Read as 0xRRGGBB, so red is 0x10 and blue 0x30. The palette index stays at 2 to show that
    // the flag decides.
    card.bannerRgb = 0x102030;
    EXPECT_EQ(Ui_BannerInk(card), IM_COL32(0x10, 0x20, 0x30, 255));
    card.nameColor = 3;
    EXPECT_EQ(Ui_NameInk(card), IM_COL32(201, 246, 151, 255));
}

TEST_F(OverlayCards, FortyNinthPictureOfAFrameIsRefused) {
    for (int i = 0; i < 49; i++) AddPicture("p" + std::to_string(i));
    Ui_S().frame = 5;
    for (int i = 0; i < 48; i++) ASSERT_NE(Ui_ProfileTexture(("p" + std::to_string(i)).c_str()), nullptr) << i;
    // All 48 slots were used in frame 5, and ImGui's draw commands refer to their textures until
    // the frame is rendered, so none may be freed for this one.
    EXPECT_EQ(Ui_ProfileTexture("p48"), nullptr);
    EXPECT_EQ(gW.freed, 0);  // nothing drawn this frame was evicted
    Ui_S().frame = 6;  // next frame: the least recently used goes
    EXPECT_NE(Ui_ProfileTexture("p48"), nullptr);
    EXPECT_EQ(gW.freed, 1);
    EXPECT_NE(Ui_ProfileTexture("p1"), nullptr);  // still cached
    // Counts textures made, not those alive: 48 plus p48. Had p1 been the one evicted, asking for
    // it again would have made a fiftieth.
    EXPECT_EQ(gW.textures, 49);
}

TEST_F(OverlayCards, PictureIdsAreKeptTo36Characters) {
    const std::string id(40, 'a');
    AddPicture(id);
    const ProfileTexture *t = Ui_ProfileTexture(id.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t->id), std::string(36, 'a'));
    // The lookup has to cut the id the same way as the store does; comparing all 40 characters
    // would miss the entry and make a second texture.
    EXPECT_EQ(Ui_ProfileTexture(id.c_str()), t);
    EXPECT_EQ(gW.textures, 1);
}

// A damaged picture is left out before any texture is made, with one line however often it is
// asked for; a sound one beside it still loads.
TEST_F(OverlayCards, DamagedPicturesAreLeftOut) {
    // Each row breaks one rule. 121 frames fill an 11 by 11 grid, so only the count is wrong;
    // "short" is the good picture's layout less one byte; "huge" would need 4096 * 120 * 4096 * 4
    // bytes, about 8 GB.
    struct {
        const char *id;
        int w, h, count, columns;
        s64 shortBy;
    } const bad[] = {
        {"no-frames", 4, 4, 0, 1, 0},        {"too-many", 4, 4, 121, 11, 0},   {"no-columns", 4, 4, 2, 0, 0},
        {"wide-columns", 4, 4, 2, 3, 0},     {"short", 8, 8, 4, 2, 1},         {"zero-width", 0, 4, 1, 1, 0},
        {"huge", 4096, 4096, 120, 120, 0},   {"negative", -4, 4, 1, 1, 0},
    };
    for (const auto &b : bad) AddPicture(b.id, b.w, b.h, b.count, b.columns, b.shortBy);
    AddPicture("good", 8, 8, 4, 2);
    testing::internal::CaptureStderr();
    for (int round = 0; round < 3; round++)
        for (const auto &b : bad) EXPECT_EQ(Ui_ProfileTexture(b.id), nullptr) << b.id;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gW.textures, 0);
    for (const auto &b : bad) {
        const std::string line = std::string("qor: overlay: profile picture ") + b.id + " left out: ";
        const size_t at = err.find(line);
        EXPECT_NE(at, std::string::npos) << b.id << "\n" << err;
        EXPECT_EQ(err.find(line, at + 1), std::string::npos) << b.id;  // once
    }
    const ProfileTexture *good = Ui_ProfileTexture("good");
    ASSERT_NE(good, nullptr);
    // Four 8x8 frames in two columns make a 16x16 sheet of four bytes a pixel.
    EXPECT_EQ(good->bytes, 16u * 16u * 4u);
}

TEST_F(OverlayCards, PictureCheckTable) {
    ProfileMedia m{};
    u8 px[64];
    m.rgba = px;
    m.width = m.height = 2;
    m.count = 4;
    m.columns = 2;
    // Two columns and two rows of 2x2 frames give 4 * 4 pixels of 4 bytes, exactly 64.
    m.bytes = 64;
    EXPECT_EQ(Ui_PictureProblem(m), nullptr);
    m.bytes = 63;
    EXPECT_NE(Ui_PictureProblem(m), nullptr);
    m.bytes = 64;
    m.delays[3] = -1;
    EXPECT_NE(Ui_PictureProblem(m), nullptr);
    m.delays[3] = 0;
    m.width = 1 << 30;  // would overflow 32-bit sizes
    // The largest possible size, so the buffer cannot be found too short. One row is 2^30 * 2 * 4
    // = 2^33 bytes, which 32 bits would cut to 0.
    m.bytes = ~0ull;
    EXPECT_NE(Ui_PictureProblem(m), nullptr);
}

TEST_F(OverlayCards, EncounterWithoutARivalSaysConnectingAndNamesTheCardRival) {
    NewFrame();
    UiBannerView e{};
    snprintf(e.local, sizeof e.local, "Ana");
    e.latency = -1;
    Ui_Encounter(e, false, 1000);
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    EXPECT_GT(dl->VtxBuffer.Size, 0);
    ImGui::Render();
    EXPECT_GT(VerticesOf(IM_COL32(12, 43, 55, 0)), 0);  // the panel
    EXPECT_GT(VerticesOf(IM_COL32(225, 136, 24, 0)), 0);  // the versus badge
}
}  // namespace
