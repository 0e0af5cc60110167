// The whole program started on the options screen over a synthetic install with a generated
// options archive: the HUD editor's move script saves its offsets to the settings file, a volume
// change is written to the memory card on leaving, an album choice lands in the settings file.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/boot_files.h"
#include "support/byte_pair_file.h"
#include "support/game_run.h"
#include "support/option_files.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "support/window_run.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {
// The options archive (file 454): word 1 the packed options section.
std::string OptionsArchive(const std::vector<int32_t> &music) {
    const std::string packed =
        Test_StoredBytePairs(optfile::Resource(optfile::Clip(), optfile::MusicList(music), bootfile::DialogFile()));
    std::string arc(64, '\0');
    arc[4] = 64;
    arc += packed;
    arc.resize((arc.size() + 2047) & ~size_t(2047), '\0');
    return arc;
}

// The card flow's resource file (file 477): a word table whose entry 1 is the game's card icon,
// the one resource a save needs when no card screen is drawn.
std::string CardFlowFile() {
    constexpr size_t kIconAt = 64, kIconSize = 40096;
    optfile::Bytes raw(kIconAt + kIconSize + 64, 0);
    const uint32_t words[3] = {16, kIconAt, kIconAt + kIconSize};
    std::memcpy(raw.data(), words, sizeof words);
    std::memset(raw.data() + kIconAt, 0x11, kIconSize);
    std::string file = Test_StoredBytePairs(raw);
    file.resize((file.size() + 2047) & ~size_t(2047), '\0');
    return file;
}

// A settings file that skips the first boot's logos and opening movie.
void FreshSettings(const std::string &path) { Test_WriteFile(path, "skip_logos=1\nskip_intro=1\n"); }

std::string Install(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    Test_WriteFile(dir + "/gamedata/phnvus1/00453.bin", OptionsArchive({1, 4, 9, 16, 25, 36, 49, 64}));
    Test_WriteFile(dir + "/gamedata/phnvus1/00477.bin", CardFlowFile());
    FreshSettings(dir + "/settings.txt");
    return dir;
}

// The first pad's recording: after `lead` idle frames (the first boot's card check takes about 70)
// each named button is held 4 of 12 frames.
std::string PadScript(const std::vector<std::string> &presses, int lead = 110) { return Test_PadScript(presses, lead); }

// The saved game on the card, or empty when none was written.
std::string CardSave(const std::string &dir) {
    const std::string path = dir + "/saves/card1/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3";
    return Test_FileExists(path) ? Test_ReadFile(path) : "";
}

int32_t SaveWord(const std::string &save, size_t at) {
    int32_t v = -1;
    if (save.size() >= at + 4) std::memcpy(&v, save.data() + at, 4);
    return v;
}
constexpr size_t kMusicLevelAt = 5800, kEffectsLevelAt = 5804;

TestRunResult RunOptions(const std::string &dir, const std::string &pad, const std::string &settings) {
    Test_WriteFile(dir + "/pad.bin", pad);
    return Test_Run({dir + "/Zarnoth"},
                    {"QOR_DATA", "QOR_SETTINGS=" + settings, "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
                     "QOR_MENU_MODE=62", "QOR_GS=soft", "QOR_PAD_PLAY=" + dir + "/pad.bin", "KRV_HUD_EDITOR_TEST",
                     "KRV_HUD_MENU_TEST", "QOR_PAD"},
                    dir, 120);
}

TEST(OptionRun, TheHudEditorScriptSavesItsOffsetsFromTheOptionsScreen) {
    const std::string dir = Install("option-run-hud");
    const std::string settings = dir + "/settings.txt";
    FreshSettings(settings);
    // The screen stays open after the editor's script (it saves on its frame 90): the run ends 60
    // frames after 200 idle ones.
    Test_WriteFile(dir + "/pad.bin", PadScript({}, 200));
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA", "QOR_SETTINGS=" + settings, "KRV_RENDER_TEST=1", "KRV_HUD_EDITOR_TEST=m",
                                      "QOR_MENU_MODE=62", "QOR_GS=soft", "QOR_BGM_DEBUG=1",
                                      "QOR_PAD_PLAY=" + dir + "/pad.bin", "KRV_PAD_END_QUIT=60"},
                                     dir, 60);
    EXPECT_EQ(r.status, 0) << "ended by itself: " << r.err;
    // the archive's section was unpacked and its album bound (hexadecimal; 25 is no album song)
    EXPECT_NE(r.err.find("bgm album: count 7, ids: 1 4 9 10 24 31 40\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tag hud editor: opened\n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("tag hud editor: saved native settings\n"), std::string::npos) << r.out << r.err;
    const std::string file = Test_FileExists(settings) ? Test_ReadFile(settings) : "";
    EXPECT_NE(file.find("tag_hud_allies_x=20"), std::string::npos) << file;
    EXPECT_NE(file.find("tag_hud_targets_y=20"), std::string::npos) << file;
}

// Top row 3 (Sound), its row 13 (Volume), Left on the music level and Cross keep it; four
// Triangles: out of the levels, back to the top, onto Exit and out, which saves the changed
// options to the card before the screen ends.
TEST(OptionRun, ALoweredMusicLevelIsSavedToTheCardOnLeaving) {
    const std::string dir = Install("option-run-volume");
    const std::string settings = dir + "/settings.txt";
    fs::remove_all(dir + "/saves");
    const std::vector<std::string> lowerMusic = {"down", "down", "cross", "down", "cross", "left", "cross",
                                                 "triangle", "triangle", "triangle", "triangle"};
    const TestRunResult r = RunOptions(dir, PadScript(lowerMusic), settings);
    EXPECT_EQ(r.signal, 0) << r.err;  // leaving ends the screen: no timeout
    const std::string save = CardSave(dir);
    ASSERT_EQ(save.size(), 16384u) << r.err;
    EXPECT_EQ(SaveWord(save, kMusicLevelAt), 8);
    EXPECT_EQ(SaveWord(save, kEffectsLevelAt), 9);

    // Started again over the same card: Load on the top row (Left moves the question box to its
    // first answer), then the same change steps from the loaded 8, so the card then holds 7.
    std::vector<std::string> loadThenLower = {"cross", "right", "cross", "wait", "left", "cross", "wait",
                                              "wait", "wait", "wait", "wait", "wait", "triangle"};
    loadThenLower.insert(loadThenLower.end(), lowerMusic.begin(), lowerMusic.end());
    const TestRunResult restarted = RunOptions(dir, PadScript(loadThenLower), settings);
    EXPECT_EQ(restarted.signal, 0) << restarted.err;
    EXPECT_EQ(SaveWord(CardSave(dir), kMusicLevelAt), 7) << restarted.err;

    // Stepping the level and putting it back with Triangle is no change: nothing is saved.
    fs::remove_all(dir + "/saves");
    const std::vector<std::string> undone = {"down", "down", "cross", "down", "cross", "left", "triangle",
                                             "triangle", "triangle", "triangle"};
    const TestRunResult again = RunOptions(dir, PadScript(undone), settings);
    EXPECT_EQ(again.signal, 0) << again.err;
    EXPECT_EQ(CardSave(dir), "");
}

// Sound page row 14 (Album): Down to the second song and Cross stores its file (song 4 + 2070)
// in the settings file at once.
TEST(OptionRun, AnAlbumChoiceLandsInTheSettingsFile) {
    const std::string dir = Install("option-run-album");
    const std::string settings = dir + "/settings.txt";
    FreshSettings(settings);
    const std::vector<std::string> chooseSecond = {"down", "down", "cross", "down", "down", "cross",
                                                   "down", "cross", "triangle", "triangle", "triangle", "triangle"};
    const TestRunResult r = RunOptions(dir, PadScript(chooseSecond), settings);
    EXPECT_EQ(r.signal, 0) << r.err;
    const std::string file = Test_FileExists(settings) ? Test_ReadFile(settings) : "";
    EXPECT_NE(file.find("main_menu_bgm=2074\n"), std::string::npos) << file;
    EXPECT_EQ(CardSave(dir), "") << "an album choice is no card change";
}

// The menu art the HUD editor draws: a black preview of the battle behind it, plain faces and a
// plain window (menu art that cannot be read is drawn white, which would fill the picture).
void WriteEditorArt(const std::string &dir) {
    std::filesystem::create_directories(dir + "/mko/ui");
    const struct {
        const char *stem;
        u8 r, g, b;
    } art[] = {{"tag_hud_preview", 0, 0, 0}, {"tag_hud_faces", 90, 60, 40}, {"kit_window", 20, 70, 90},
               {"btn_cross", 128, 128, 128}, {"btn_square", 128, 128, 128}, {"btn_triangle", 128, 128, 128}};
    for (const auto &a : art) {
        std::vector<u8> px(32 * 32 * 4);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = a.r, px[i + 1] = a.g, px[i + 2] = a.b, px[i + 3] = 255;
        ASSERT_TRUE(Test_WritePng(dir + "/mko/ui/" + a.stem + ".png", 32, 32, px.data()));
    }
}

// Under a window: a picture of the album page and one of the HUD editor. The synthetic clip has
// one grey shape and no textures, so the album's picture is that shape over black; the editor's is
// its panels, radar and texts over the black preview.
TEST(OptionRun, ThePagesAndTheHudEditorArePictured) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Install("option-run-window");
    WriteEditorArt(dir);
    const std::string page = dir + "/album_page.png", editor = dir + "/hud_editor.png";
    std::remove(page.c_str());
    std::remove(editor.c_str());
    Test_WriteFile(dir + "/pad.bin", PadScript({"down", "down", "cross", "down", "down", "cross", "wait", "wait",
                                                "wait", "wait", "wait", "triangle", "triangle", "triangle",
                                                "triangle"}));
    const std::vector<std::string> common = {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt",
                                             "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1", "QOR_MENU_MODE=62",
                                             "QOR_GS", "QOR_PAD", "KRV_HUD_MENU_TEST",
                                             // OpenGL at the console's size, as the other window tests: a
                                             // sanitised build draws slowly on the private display.
                                             "QOR_GPU_API=gl", "QOR_SCALE=1"};
    std::vector<std::string> env = common;
    env.insert(env.end(), {"QOR_PAD_PLAY=" + dir + "/pad.bin", "KRV_HUD_EDITOR_TEST", "QOR_UI_SHOT=200:" + page});
    const TestRunResult paged = Test_Run({dir + "/Zarnoth"}, env, dir, 120);
    EXPECT_EQ(paged.signal, 0) << paged.err;
    env = common;
    // The editor stays open: the run ends 60 frames after 200 idle ones, after the picture at frame 140.
    Test_WriteFile(dir + "/idle.bin", PadScript({}, 200));
    env.insert(env.end(), {"QOR_PAD_PLAY=" + dir + "/idle.bin", "KRV_PAD_END_QUIT=60", "KRV_HUD_EDITOR_TEST=1",
                           "QOR_UI_SHOT=140:" + editor});
    const TestRunResult edited = Test_Run({dir + "/Zarnoth"}, env, dir, 45);
    EXPECT_EQ(edited.status, 0) << "ended by itself: " << edited.err;
    EXPECT_NE(edited.err.find("tag hud editor: opened\n"), std::string::npos) << edited.err;
    const double pageShare = Test_DrawnShare(page), editorShare = Test_DrawnShare(editor);
    EXPECT_GT(pageShare, 0.001) << paged.err;
    EXPECT_LT(pageShare, 0.5);
    EXPECT_GT(editorShare, 0.001) << edited.err;
    EXPECT_LT(editorShare, 0.5);
}
}  // namespace
