// The whole program started on the options screen over a synthetic install with a generated
// options archive: the HUD editor's move script saves its offsets to the settings file.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/option_files.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {
// Byte-pair data with every block stored as literals (a pair table that maps each byte to itself:
// codes 0-127 skipped, 128 given as itself, 129-255 skipped).
std::string StoredBytePairs(const optfile::Bytes &raw) {
    std::string out;
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; i++) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    std::string blocks;
    for (size_t at = 0; at < raw.size(); at += 60000) {
        const size_t n = std::min<size_t>(60000, raw.size() - at);
        blocks += "\xFF\x80\xFE";
        blocks.push_back(static_cast<char>(n >> 8));
        blocks.push_back(static_cast<char>(n & 0xFF));
        blocks.append(reinterpret_cast<const char *>(raw.data() + at), n);
    }
    put32(static_cast<uint32_t>(raw.size()));
    put32(static_cast<uint32_t>(blocks.size()));
    return out + blocks;
}

// The options archive (file 454): word 1 the packed options section.
std::string OptionsArchive(const std::vector<int32_t> &music) {
    const std::string packed = StoredBytePairs(optfile::Resource(optfile::Clip(), optfile::MusicList(music)));
    std::string arc(64, '\0');
    arc[4] = 64;
    arc += packed;
    arc.resize((arc.size() + 2047) & ~size_t(2047), '\0');
    return arc;
}

std::string Install(const std::string &name) {
    const std::string dir = Test_TempDir(name);
    fs::copy_file(ZARNOTH_GAME_EXE, dir + "/Zarnoth", fs::copy_options::overwrite_existing);
    Test_WriteSyntheticData(dir);
    Test_WriteFile(dir + "/gamedata/phnvus1/00453.bin", OptionsArchive({1, 4, 9, 16, 25, 36, 49, 64}));
    Test_WriteFile(dir + "/gamedata/phnvus1/00477.bin", std::string(2048, '\0'));  // card flow screens
    return dir;
}

TEST(OptionRun, TheHudEditorScriptSavesItsOffsetsFromTheOptionsScreen) {
    const std::string dir = Install("option-run-hud");
    const std::string settings = dir + "/settings.txt";
    std::remove(settings.c_str());
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA", "QOR_SETTINGS=" + settings, "KRV_RENDER_TEST=1", "KRV_HUD_EDITOR_TEST=m",
                                      "QOR_MENU_MODE=62", "QOR_GS=soft", "QOR_BGM_DEBUG=1"},
                                     dir, 8);
    // the archive's section was unpacked and its album bound (hexadecimal; 25 is no album song)
    EXPECT_NE(r.err.find("bgm album: count 7, ids: 1 4 9 10 24 31 40\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tag hud editor: opened\n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("tag hud editor: saved native settings\n"), std::string::npos) << r.out << r.err;
    const std::string file = Test_FileExists(settings) ? Test_ReadFile(settings) : "";
    EXPECT_NE(file.find("tag_hud_allies_x=20"), std::string::npos) << file;
    EXPECT_NE(file.find("tag_hud_targets_y=20"), std::string::npos) << file;
}
}  // namespace
