// The overlay's drawings for play, headless over fake neighbours: the microphone indicator's states
// and its render-test fixture, the emote wheels (one, or both in halves of the picture), the
// tag-team pause menu with its images or drawn shapes, and the lobby cards by team.
#include <cmath>
#include <string>
#include <vector>

#include "overlay/ui_play.h"
#include "overlay_fakes.h"
#include "port/overlay/overlay_input.h"
#include "support/test_png.h"
#include "support/test_support.h"

namespace {
using overlay_test::gW;

// Checks what the overlay draws during play, headless, over the general fakes and a second table
// for voice, emote wheels, tag-team seats and image files. A test fills gP, builds a frame and
// looks for vertices of one exact colour with Points; Centre then tells where that shape lies.
// PlayTest resets gP before it installs the table, and takes the table out before the base fixture
// stops the overlay. The table-driven suites call the functions behind the drawings directly,
// without a frame.
struct Play {
    PortVoiceOptions options{};
    PortVoiceState state{};
    UiEmoteWheel wheel[2]{};
    int xbox = 0;
    int phase = 0;
    // One entry per seat in all three lists. tagCount goes by names, so team and cpu need at least
    // as many entries or the lookups run past their end.
    std::vector<int> team, cpu;
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> art;  // path, bytes
    std::vector<std::string> tooLarge;
};
Play gP;

UiPlayNeighbours PlayFakes() {
    UiPlayNeighbours n = Ui_PlayRealNeighbours();
    n.voiceOptions = [](PortVoiceOptions *o) { *o = gP.options; };
    n.voiceState = [](PortVoiceState *s) { *s = gP.state; };
    n.emoteWheel = [](int pad, int slots[4], int *selected, int *split) {
        const UiEmoteWheel &w = gP.wheel[pad];
        if (!w.visible) return 0;
        for (int i = 0; i < 4; i++) slots[i] = w.slots[i];
        *selected = w.selected;
        *split = w.split;
        return 1;
    };
    n.xboxGlyphs = [](int) { return gP.xbox; };
    n.tagPhase = [] { return gP.phase; };
    n.tagCount = [] { return static_cast<int>(gP.names.size()); };
    n.tagTeam = [](int s) { return gP.team[static_cast<size_t>(s)]; };
    n.tagCpu = [](int s) { return gP.cpu[static_cast<size_t>(s)]; };
    n.tagName = [](int s) { return gP.names[static_cast<size_t>(s)].c_str(); };
    n.tagCard = [](const char *, KrvProfileCard *out) { *out = KrvProfileCard{}; };
    n.readArt = [](const char *path, u64, void **bytes, u64 *size, bool *tooLarge) {
        *tooLarge = false;
        // Checked before gP.art, so a path in both lists counts as too large. A path in neither
        // fails with tooLarge false, which tells a picture that doesn't exist from one refused for
        // its size.
        for (const std::string &p : gP.tooLarge)
            if (p == path) {
                *tooLarge = true;
                return false;
            }
        for (const auto &[p, b] : gP.art) {
            if (p != path) continue;
            *bytes = malloc(b.size());
            memcpy(*bytes, b.data(), b.size());
            *size = b.size();
            return true;
        }
        return false;
    };
    return n;
}

class PlayTest : public overlay_test::OverlayTest {
protected:
    UiPlayNeighbours pn;
    void SetUp() override {
        Test_ClearSwitches();
        Port_EnvResetForTest();
        OverlayTest::SetUp();
        gP = Play{};
        pn = PlayFakes();
        Ui_SetPlayNeighboursForTest(&pn);
    }
    void TearDown() override {
        Ui_SetPlayNeighboursForTest(nullptr);
        OverlayTest::TearDown();
        Test_ClearSwitches();
        Port_EnvResetForTest();
    }
    void Display(float w, float h) {
        // The size is given at the start, so changing it means stopping and starting again, with n
        // installed in between as in SetUp. gW, gP and the play table stay as they are.
        Ui_StopHeadlessForTest();
        Ui_SetNeighboursForTest(&n);
        Ui_StartHeadlessForTest(w, h);
    }
    // Vertices of exactly this colour and alpha in the last frame.
    static std::vector<ImVec2> Points(ImU32 rgba) {
        // Unlike VerticesOf, this compares alpha too and has no tolerance. That tells apart shapes
        // that differ only in alpha, and passes over the transparent rim ImGui puts round smoothed
        // shapes.
        std::vector<ImVec2> out;
        if (ImDrawData *dd = ImGui::GetDrawData())
            for (ImDrawList *list : dd->CmdLists)
                for (const ImDrawVert &v : list->VtxBuffer)
                    if (v.col == rgba) out.push_back(v.pos);
        return out;
    }
    // Plain average of the vertices: (0, 0), (10, 0), (10, 4) and (0, 4) give (5, 2). It marks the
    // middle only of shapes whose vertices lie evenly round it, and an empty list gives (0, 0)
    // instead of dividing by zero.
    static ImVec2 Centre(const std::vector<ImVec2> &pts) {
        ImVec2 c(0, 0);
        for (const ImVec2 &p : pts) c = ImVec2(c.x + p.x, c.y + p.y);
        const float n = pts.empty() ? 1.0f : static_cast<float>(pts.size());
        return ImVec2(c.x / n, c.y / n);
    }
};

// ---- voice indicator ----
struct MicCase {
    // Becomes the end of the gtest name, so it must be unique and made of letters, digits and
    // underscores.
    const char *name;
    int enabled, muted, gain, capture, connected, speaking;
    int want;
};
class MicStates : public ::testing::TestWithParam<MicCase> {};
TEST_P(MicStates, FollowVoiceOptionsAndState) {
    const MicCase &c = GetParam();
    PortVoiceOptions o{};
    PortVoiceState s{};
    s.enabled = c.enabled, o.muted = c.muted, o.gain = c.gain, s.capture = c.capture;
    s.connected = c.connected, s.speaking = c.speaking;
    EXPECT_EQ(Ui_MicState(o, s), c.want);
}
// Each row after the first changes one field of the speaking row, so that field alone decides the
// result. Losing speech or the connection only makes the icon idle; enabled 0, muted 1, gain 0 or
// capture 0 turns it off.
INSTANTIATE_TEST_SUITE_P(Voice, MicStates,
                         ::testing::Values(MicCase{"speaking", 1, 0, 80, 1, 1, 1, kMicSpeaking},
                                           MicCase{"idle", 1, 0, 80, 1, 1, 0, kMicIdle},
                                           MicCase{"speaking_unconnected", 1, 0, 80, 1, 0, 1, kMicIdle},
                                           MicCase{"disabled", 0, 0, 80, 1, 1, 1, kMicOff},
                                           MicCase{"muted", 1, 1, 80, 1, 1, 1, kMicOff},
                                           MicCase{"no_gain", 1, 0, 0, 1, 1, 1, kMicOff},
                                           MicCase{"no_capture_device", 1, 0, 80, 0, 1, 1, kMicOff}),
                         [](const auto &info) { return std::string(info.param.name); });

// These must equal the drawn colours exactly, alpha included. If a drawing's colour changes and
// its constant here doesn't, a check that expects no such points would pass without testing
// anything.
const ImU32 kSlashShadow = IM_COL32(7, 18, 24, 230), kMicRed = IM_COL32(245, 76, 85, 255);

TEST_F(PlayTest, MutedFixtureDrawsTheSlashAndSaysItsStateOnce) {
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_VOICE_ICON_TEST", "muted", 1);
    Port_EnvResetForTest();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Ui_FrameBuild());
    EXPECT_FALSE(Points(kSlashShadow).empty());
    EXPECT_FALSE(Points(kMicRed).empty());
    // A second frame inside the capture: a line written per frame would be there twice, and find
    // and rfind would then give different places.
    ASSERT_TRUE(Ui_FrameBuild());
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "krv mic icon: state=2 x=30.0 y=666.0 local-only=1\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << "said once: " << err;
}

TEST_F(PlayTest, MicIndicatorNeedsIndicatorsAndAVoiceSession) {
    gP.options.indicators = 1;
    gP.options.gain = 80;
    gP.state = PortVoiceState{};
    gP.state.enabled = gP.state.connected = gP.state.capture = gP.state.speaking = 1;  // no session
    EXPECT_FALSE(Ui_FrameBuild());
    gP.state.sessionMode = 1;
    ASSERT_TRUE(Ui_FrameBuild());
    EXPECT_FALSE(Points(IM_COL32(65, 225, 125, 255)).empty()) << "speaking is green";
    EXPECT_TRUE(Points(kSlashShadow).empty());
    gP.options.indicators = 0;
    // No frame is built when nothing shows, so the return value is the check here; Points would
    // look at the frame built before.
    EXPECT_FALSE(Ui_FrameBuild());
    // Hidden with the HUD in a battle.
    gP.options.indicators = 1;
    gW.menuMode = 0;
    gW.hudHidden = 1;
    EXPECT_FALSE(Ui_FrameBuild());
}

// ---- emote wheels ----
struct NameCase {
    int emote;
    const char *name, *label;
};
class EmoteNames : public ::testing::TestWithParam<NameCase> {};
TEST_P(EmoteNames, TableAndWheelLabel) {
    const NameCase &c = GetParam();
    if (!c.name) {
        EXPECT_EQ(Ui_EmoteName(c.emote), nullptr);
        EXPECT_EQ(Ui_EmoteLabel(c.emote), nullptr);
        return;
    }
    EXPECT_STREQ(Ui_EmoteName(c.emote), c.name);
    EXPECT_STREQ(Ui_EmoteLabel(c.emote), c.label);
}
// Numbered names lose their number and two spaces in the label, while emote 0 has no number to
// lose. 28 still has a name; 29 and -1 lie outside the table. The bytes C3 B3 are an o with an
// acute accent in UTF-8 and must come through whole.
INSTANTIATE_TEST_SUITE_P(Wheel, EmoteNames,
                         ::testing::Values(NameCase{0, "Original taunt", "Original taunt"},
                                           NameCase{1, "01  Victory Dance", "Victory Dance"},
                                           NameCase{5, "05  Celebraci\xC3\xB3n", "Celebraci\xC3\xB3n"},
                                           NameCase{23, "23  Female Standing Pose", "Female Standing Pose"},
                                           NameCase{28, "28  Celebrate Me", "Celebrate Me"},
                                           NameCase{29, nullptr, nullptr}, NameCase{-1, nullptr, nullptr}));

const ImU32 kWheelDisc = IM_COL32(3, 14, 23, 218), kLabelBox = IM_COL32(10, 29, 40, 239),
            kSelectedSlot = IM_COL32(139, 95, 37, 253);

TEST_F(PlayTest, OneWheelIsCentredAndLightsTheSelectedSlot) {
    gP.wheel[0] = {{1, 7, 0, 23}, 1, 0, true};
    ASSERT_TRUE(Ui_FrameBuild());
    const ImVec2 c = Centre(Points(kWheelDisc));
    EXPECT_NEAR(c.x, 640, 2);
    EXPECT_NEAR(c.y, 0.54f * 720, 2);
    const std::vector<ImVec2> lit = Points(kSelectedSlot);
    ASSERT_FALSE(lit.empty());
    EXPECT_GT(Centre(lit).x, c.x + 40) << "slot 1 is on the right";
    EXPECT_NEAR(Centre(lit).y, c.y, 5);
}

TEST_F(PlayTest, SplitWheelsKeepToTheirHalves) {
    Display(640, 720);  // narrow: the side labels would reach over the middle unless kept in
    gP.wheel[0] = {{23, 25, 26, 27}, 3, 1, true};
    gP.wheel[1] = {{23, 25, 26, 27}, 1, 1, true};
    ASSERT_TRUE(Ui_FrameBuild());
    std::vector<ImVec2> left, right;
    // 320 is the middle of the 640 wide display; the wheels' centres are expected at 160 and 480.
    for (const ImVec2 &p : Points(kWheelDisc)) (p.x < 320 ? left : right).push_back(p);
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(right.empty());
    EXPECT_NEAR(Centre(left).x, 0.25f * 640, 2);
    EXPECT_NEAR(Centre(right).x, 0.75f * 640, 2);
    const std::vector<ImVec2> boxes = Points(kLabelBox);
    ASSERT_GE(boxes.size(), 8u);
    int leftBoxes = 0;
    for (const ImVec2 &p : boxes) {
        const bool isLeft = std::fabs(p.x - 160) < std::fabs(p.x - 480);
        leftBoxes += isLeft;
        if (isLeft) EXPECT_LE(p.x, 320) << "a left wheel label crosses the middle";
        else EXPECT_GE(p.x, 320) << "a right wheel label crosses the middle";
    }
    EXPECT_GT(leftBoxes, 0);
}

TEST_F(PlayTest, WheelsGiveWayToTheWindowAndTheChatLine) {
    gP.wheel[0] = {{1, 0, 0, 0}, -1, 0, true};
    Ui_SetOpen(true);
    ASSERT_TRUE(Ui_FrameBuild());
    EXPECT_TRUE(Points(kWheelDisc).empty());
    Ui_SetOpen(false);
    ASSERT_TRUE(Ui_FrameBuild());
    EXPECT_FALSE(Points(kWheelDisc).empty());
}

// ---- tag-team pause menu ----
const ImU32 kRowLit = IM_COL32(251, 201, 42, 255), kRowDim = IM_COL32(83, 130, 159, 255);

TEST_F(PlayTest, PauseMenuDrawsItsShapesWithoutImagesAndTheBannerWaits) {
    EXPECT_FALSE(Ui_FrameBuild());
    // A time of 0 gives the banner no end, so only the menu can account for it being hidden, and
    // it's back once the menu closes.
    Port_UiBanner("Waiting for the room", 0);
    Port_TagMenuSet(1, 1);
    UiShow show;
    Ui_FramePlan(gW.now, &show);
    EXPECT_FALSE(show.banner) << "the pause menu hides the banner";
    ASSERT_TRUE(Ui_FrameBuild());
    // Centre (640, 360), k = 2.5: row 0 from y 325, row 1 from y 397.5, each 62.5 high.
    const std::vector<ImVec2> lit = Points(kRowLit), dim = Points(kRowDim);
    ASSERT_FALSE(lit.empty());
    ASSERT_FALSE(dim.empty());
    // Half a row is 31.25, so the lit second row is centred at 428.75 and the dim first one at
    // 356.25.
    EXPECT_NEAR(Centre(lit).y, 397.5f + 31.25f, 4);
    EXPECT_NEAR(Centre(dim).y, 325 + 31.25f, 4);
    for (int i = 0; i < kPauseArtCount; i++) EXPECT_EQ(Ui_TagMenuArt(i), 0u);
    // Any cursor but 1 is the first row.
    Port_TagMenuSet(1, 7);
    ASSERT_TRUE(Ui_FrameBuild());
    EXPECT_NEAR(Centre(Points(kRowLit)).y, 325 + 31.25f, 4);
    Port_TagMenuSet(0, 0);
    Ui_FramePlan(gW.now, &show);
    EXPECT_TRUE(show.banner);
}

std::string PngBytes(int w, int h) {
    const std::string path = Test_TempDir("tag_pause_art") + "/a.png";
    std::vector<u8> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 200);
    EXPECT_TRUE(Test_WritePng(path, w, h, px.data()));
    return Test_ReadFile(path);
}

// A PNG signature and header claiming w x h, with no image data.
std::string PngHeaderOnly(u32 w, u32 h) {
    // The length is given because the literal holds zero bytes that would end it early: 8 bytes of
    // signature, 4 for the chunk length of 13 and 4 for IHDR make 16.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Width then height, highest byte first as PNG wants: 5000 becomes 00 00 13 88.
    for (u32 v : {w, h})
        for (int b = 3; b >= 0; b--) s += static_cast<char>((v >> (8 * b)) & 255);
    // Depth 8, colour type 6 (RGBA) and zeros for compression, filter and interlace, then four
    // zero bytes in the checksum's place; 33 bytes in all.
    s += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
    return s;
}

TEST_F(PlayTest, PauseMenuImagesLoadOnceAndBadOnesFallBackWithOneLine) {
    // Two good pictures, a header claiming a side of 5000 and bytes that are no PNG. kit_bar fails
    // in the read itself as too large, and btn_triangle is in neither list, so it's missing
    // without a message.
    gP.art = {{"mko/ui/kit_window.png", PngBytes(8, 4)},
              {"mko/ui/btn_cross.png", PngBytes(4, 4)},
              {"mko/ui/kit_sel.png", PngHeaderOnly(5000, 2)},
              {"mko/ui/btn_start.png", "not a picture"}};
    gP.tooLarge = {"mko/ui/kit_bar.png"};
    Port_TagMenuSet(1, 0);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Ui_FrameBuild());
    ASSERT_TRUE(Ui_FrameBuild());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(Ui_TagMenuArt(0), 0u);
    EXPECT_NE(Ui_TagMenuArt(3), 0u);
    for (int missing : {1, 2, 4, 5}) EXPECT_EQ(Ui_TagMenuArt(missing), 0u) << missing;
    EXPECT_EQ(gW.textures, 2) << "made once, not every frame";
    for (const char *bad : {"kit_sel.png left out: a side above 4096", "kit_bar.png left out: larger than 16 MiB",
                            "btn_start.png left out: not a picture"}) {
        const std::string line = std::string("qor: overlay: mko/ui/") + bad;
        EXPECT_NE(err.find(line), std::string::npos) << err;
        EXPECT_EQ(err.find(line), err.rfind(line)) << err;
    }
    EXPECT_EQ(err.find("btn_triangle"), std::string::npos) << "a missing image is no error: " << err;
    // The lit row without its image is the drawn shape.
    EXPECT_FALSE(Points(kRowLit).empty());
}

TEST(MenuPng, RefusesBeforeDecoding) {
    int w = 0, h = 0;
    const char *why = nullptr;
    const std::string tall = PngHeaderOnly(1, 4097);
    EXPECT_EQ(Ui_MenuPngDecode(reinterpret_cast<const u8 *>(tall.data()), tall.size(), &w, &h, &why), nullptr);
    EXPECT_STREQ(why, "a side above 4096 pixels");
    // Within the limits, so this one gets as far as decoding and fails there for want of image
    // data.
    const std::string cut = PngHeaderOnly(64, 64);
    EXPECT_EQ(Ui_MenuPngDecode(reinterpret_cast<const u8 *>(cut.data()), cut.size(), &w, &h, &why), nullptr);
    EXPECT_STREQ(why, "damaged");
    // Only the length claims 16 MiB and a byte; the string holds 33 bytes. The size must therefore
    // be refused before anything is read by it.
    EXPECT_EQ(Ui_MenuPngDecode(reinterpret_cast<const u8 *>(cut.data()), (16u << 20) + 1, &w, &h, &why), nullptr);
    EXPECT_STREQ(why, "larger than 16 MiB");
}

// ---- lobby cards ----
struct LobbyCase {
    const char *name;
    std::vector<int> team, cpu;
    std::vector<std::string> names;
    std::vector<std::string> team0, team1;
};
class LobbyTeams : public PlayTest, public ::testing::WithParamInterface<LobbyCase> {};
TEST_P(LobbyTeams, SeatsGoToTheirTeamOrTheSmallerOne) {
    const LobbyCase &c = GetParam();
    gP.team = c.team, gP.cpu = c.cpu, gP.names = c.names;
    UiLobbyTeams teams;
    Ui_LobbyTeams(&teams);
    std::vector<std::string> got[2];
    for (int t = 0; t < 2; t++)
        for (int i = 0; i < teams.count[t]; i++) got[t].push_back(teams.team[t][i].name);
    EXPECT_EQ(got[0], c.team0);
    EXPECT_EQ(got[1], c.team1);
}
// Team 2 stands for a seat without a team. With {1, 1, 2, 2}, a and b fill team 1, then c sees 0
// against 2 and d 1 against 2, so both join team 0. With {2, 2} the tie at 0 puts a in team 0, and
// b then finds team 1 smaller. The eleventh seat is left out, so team 1 stays empty although that
// seat names it, and a name of 40 letters comes back as 31.
INSTANTIATE_TEST_SUITE_P(
    Tag, LobbyTeams,
    ::testing::Values(
        LobbyCase{"assigned", {0, 1, 1}, {0, 0, 0}, {"ana", "bo", "cy"}, {"ana"}, {"bo", "cy"}},
        LobbyCase{"unassigned_joins_smaller", {1, 1, 2, 2}, {0, 0, 0, 0}, {"a", "b", "c", "d"}, {"c", "d"}, {"a", "b"}},
        LobbyCase{"tie_goes_to_team_0", {2, 2}, {0, 0}, {"a", "b"}, {"a"}, {"b"}},
        LobbyCase{"computer_and_nameless_left_out", {0, 0, 1, 1}, {0, 1, 0, 0}, {"a", "cpu", "", "d"}, {"a"}, {"d"}},
        LobbyCase{"seats_past_ten_ignored",
                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                  std::vector<int>(11, 0),
                  {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "x"},
                  {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
                  {}},
        LobbyCase{"long_name_cut", {0}, {0}, {std::string(40, 'n')}, {std::string(31, 'n')}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

const ImU32 kPanelBody = IM_COL32(12, 43, 55, 250);

TEST_F(PlayTest, LobbyCardsNeedTwoHumansInAGatheringRoom) {
    gP.phase = 3;
    gP.team = {0, 1}, gP.cpu = {0, 1}, gP.names = {"solo", "cpu"};
    ASSERT_TRUE(Ui_FrameBuild());  // the phase asks for the cards: one human draws nothing
    // A frame is built here even with no card in it, so this reads fresh draw data.
    EXPECT_TRUE(Points(kPanelBody).empty());
    gP.cpu = {0, 0};
    ASSERT_TRUE(Ui_FrameBuild());
    EXPECT_FALSE(Points(kPanelBody).empty());
    gP.phase = 5;  // the battle
    EXPECT_FALSE(Ui_FrameBuild());
}
}  // namespace
