// Builds the challenge family's archive for whole-program runs and tests: menu archive 3 (disc
// file 452 of the synthetic data), section 1 the challenge top menu (its clip with the guide
// figures, the four entry plates and the play icon; texture files, windows, message table), and
// the pad presses from the title into the top menu.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "flash_clip_file.h"
#include "menu_pack_file.h"
#include "sys/mccard.h"
#include "sys/save.h"
#include "title_menu_files.h"
#include "versus_files.h"

namespace ubfile {
using clipfile::Append;
using clipfile::Bytes;
using menufile::Part;

constexpr int kArchiveFile = 452;  // base file 449 + 3

inline Bytes TopMenuClip() {
    std::vector<Part> parts;
    for (int g = 1; g <= 2; g++) {
        const std::string guide = "mc_guide_0" + std::to_string(g) + "go";
        parts.push_back({guide, 20 + 420 * (g - 1), 300, {guide + "_eye", guide + "_mouth"}, {}, 0});
    }
    for (int n = 1; n <= 4; n++)
        parts.push_back({"mc_menu_plate_" + std::to_string(n), 160, 80 + 56 * n, {"mc_menu_text_off", "mc_menu_text_on"},
                         menufile::PlateLabels(), 0});
    parts.push_back({"mc_icon_play1", 100, 100, {}, {}, 1});
    return menufile::ScreenClip(parts, {"fl_menu_cancel"});
}

// The top menu's resource block: 1 clip, 2 background, 3 and 5 the clip's textures, 4 the icon
// window's textures, 6 the message window, 7 the icon window, 8 the message table, 9 subtitles.
inline Bytes TopMenuSection() {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(10);
    e[0] = Bytes(4, 0);
    e[1] = TopMenuClip();
    e[2] = menupack::TexFile({Image{64, 64, menufile::SkyTexel}});
    e[3] = menupack::TexFile(std::vector<Image>(8, grey));
    e[4] = menupack::WordImages(16);
    e[5] = menupack::TexFile(std::vector<Image>(9, grey));
    e[6] = menupack::MessageWindowPack();
    e[7] = menupack::IconWindowPack();
    e[8] = menufile::MenuMessages(40);
    e[9] = Bytes(4, 0);
    return menupack::Pack(e);
}

inline std::string Num(const char *format, int n) {
    char b[48];
    std::snprintf(b, sizeof b, format, n);
    return b;
}

// The picks' section (4): clips 31 (guides, portrait, names, cost), 21 (team slots), 11 (grid
// chips) and 17 (custom and colour plates); texture files 1..8, background 32, the grid source 30
// (fighters 4, 11, 9 and the random cell), chips 27, item panel 22, windows 23 and 24, message 25,
// subtitles 26, names 28 and forms 29.
inline Bytes PickSection() {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(33);
    e[0] = Bytes(4, 0);
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8}) e[static_cast<size_t>(i)] = menupack::TexFile(std::vector<Image>(8, grey));
    std::vector<Part> main;
    for (int g = 1; g <= 2; g++) {
        const std::string guide = Num("mc_guide_%02dgo", g);
        main.push_back({guide, 20 + 420 * (g - 1), 330, {guide + "_eye", guide + "_mouth"}, {}, 0});
    }
    main.push_back({"mc_single_chara_l", 40, 60, {}, {}, 1});
    for (const char *n : {"mc_name_text_l", "mc_form_text_l", "mc_dp_max_l", "mc_dp_total_l_0", "mc_dp_total_l_1"})
        main.push_back({n, 40, 200, {}, {}, 2});
    e[31] = menufile::ScreenClip(main, {"fl_in"});
    std::vector<Part> slots;
    for (int i = 0; i < 5; i++)
        slots.push_back({Num("mc_team_%d", i), 200 + 52 * i, 40, {Num("mc_team_plate_%d", i)}, menufile::PlateLabels(), 1});
    slots.push_back({"mc_menu_plate", 480, 40, {"mc_menu_text"}, menufile::PlateLabels(), 0});
    e[21] = menufile::ScreenClip(slots, {"fl_in", "fl_out"});
    std::vector<Part> grid;
    for (int i = 0; i < 7; i++)
        grid.push_back({Num("mc_chara_chip_%03d", i), 160 + 44 * i, 260, {Num("mc_chara_%03d", i), Num("mc_dp_num_%03d", i)},
                        menufile::PlateLabels(), 1});
    for (const char *n : {"mc_yajirusi_up", "mc_yajirusi_down"}) grid.push_back({n, 300, 240, {}, {}, 2});
    e[11] = menufile::ScreenClip(grid, {"fl_reel_down", "fl_reel_up", "fl_form", "fl_in", "fl_out"});
    std::vector<Part> plates;
    for (int i = 1; i <= 4; i++)
        plates.push_back({Num("mc_custom_plate_%d", i), 400, 100 + 30 * i, {}, menufile::PlateLabels(), 0});
    for (int i = 1; i <= 8; i++) plates.push_back({Num("mc_color_plate_%d", i), 400, 260, {}, menufile::PlateLabels(), 2});
    e[17] = menufile::ScreenClip(plates, {"fl_custom_in", "fl_custom_cansel", "fl_color_in", "fl_color_ok",
                                          "fl_color_cansel"});
    e[22] = versusfile::ItemPanelPack();
    e[23] = menupack::MessageWindowPack();
    e[24] = menupack::MessageWindowPack();
    e[25] = menufile::MenuMessages(60);
    e[26] = Bytes(4, 0);
    e[27] = versusfile::ChipPack(250);
    std::vector<std::u16string> names;
    for (int i = 0; i < 250; i++) names.push_back(u"\uFEFFF" + std::u16string(1, static_cast<char16_t>('A' + i % 26)));
    e[28] = menupack::TextBlock(names);
    e[29] = menupack::TextBlock(names);
    e[30] = versusfile::Roster({versusfile::kRosterFighter, 11, versusfile::kLockedFighter, 161});
    e[32] = menupack::TexFile({Image{64, 64, menufile::SkyTexel}});
    return menupack::Pack(e);
}

// Menu archive 3: word 1 the packed top menu, word 4 the packed picks, 2,048-byte aligned.
inline std::string ChallengeArchive() {
    Bytes arc(64, 0);
    auto put = [&](int word, const Bytes &section) {
        arc.resize((arc.size() + 15) & ~size_t(15), 0);
        const uint32_t at = static_cast<uint32_t>(arc.size());
        for (int k = 0; k < 4; k++) arc[static_cast<size_t>(4 * word + k)] = static_cast<uint8_t>(at >> (8 * k));
        Append(arc, menufile::StoredBytePairs(section));
    };
    put(1, TopMenuSection());
    put(4, PickSection());
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}

inline void WriteChallengeFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &)) {
    write(gamedata + "/phnvus1/00451.bin", ChallengeArchive());
    // Portraits of the grid's fighters (the single and team picks read file 1820 + fighter).
    for (int f : {versusfile::kRosterFighter, 11, versusfile::kLockedFighter})
        write(gamedata + versusfile::DiscPath(versusfile::kFaceFileBase + f), versusfile::FacePicture());
}

// A card whose game save is a new game's with fighter 9 open beside 4 and 11 (a team of three with
// no fighter twice), checksummed; the boot loads it and the automatic save rewrites it.
inline void WriteCardWithFighterNine(const std::string &saves, void (*write)(const std::string &, const std::string &)) {
    std::vector<uint64_t> image(kSaveDataSize / 8, 0);
    SaveData *save = reinterpret_cast<SaveData *>(image.data());
    Save_SetDefaults(save);
    save->charaBits[0] |= uint64_t{1} << versusfile::kLockedFighter;
    McCard_Checksum(reinterpret_cast<u32 *>(save), kSaveDataSize, 1);
    const std::string folder = saves + "/card1/BAKVRL-83016KLXM3";
    write(folder + "/BAKVRL-83016KLXM3", std::string(reinterpret_cast<const char *>(save), kSaveDataSize));
    write(folder + "/icon.sys", std::string(kMcIconSysSize, '\0'));
    write(folder + "/klxsm.ico", std::string(kMcGameIconSize, '\0'));
}
inline constexpr const char *kCardSave = "/card1/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3";

// From the title to the main menu's second entry (the challenge modes), confirmed.
inline std::vector<std::string> TitleToTopMenuPresses() {
    return {"start", "cross", "cross", "wait", "wait", "wait", "wait", "wait", "wait", "wait", "wait", "down", "cross"};
}
}  // namespace ubfile

// The mission select's section (archive word 2) and an archive holding it beside the top menu.
namespace ubfile {

inline Bytes MissionClip() {
    std::vector<Part> parts;
    parts.push_back({"mc_guide_01go", 20, 300, {"mc_guide_01go_eye", "mc_guide_01go_mouth"}, {}, 0});
    for (int n = 1; n <= 5; n++)
        parts.push_back({"mc_window_plate0" + std::to_string(n), 120, 40 + 60 * n,
                         {"mc_rankmoji", "mc_window_text_off1", "mc_window_text_off2", "mc_window_text_off3"},
                         {"fl_on_start", "fl_off_start", "fl_rank_out", "fl_rank_in"}, 0});
    for (int d = 0; d < 4; d++) parts.push_back({"mc_pt_suji0" + std::to_string(d), 300 + 20 * d, 20, {}, {}, 1});
    for (const char *leaf : {"mc_yajirusi_l", "mc_yajirusi_r", "mc_rank", "mc_missionkari01", "mc_missionkari02"})
        parts.push_back({leaf, 400, 200, {}, {}, 2});
    std::vector<std::string> labels = {"fl_mission100_menu_cansel"};
    for (int n = 1; n <= 5; n++) {
        labels.push_back("fl_mission_0" + std::to_string(n) + "_in");
        labels.push_back("fl_mission_0" + std::to_string(n) + "_cansel");
    }
    return menufile::ScreenClip(parts, labels);
}

// `count` definitions (kind 1, team of two, cost rule 1, opponents 1 and 2) and four opponent rows
// (row 0 ends a list; rows 1..3 fighters 1..3).
inline Bytes MissionTables(int count, Bytes *opps) {
    Bytes defs;
    auto put = [](Bytes &b, int32_t v) {
        for (int k = 0; k < 4; k++) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    };
    for (int m = 0; m < count; m++)
        for (int32_t v : {0, 0, 99, 2, 3, 0, 1, 1, 1, 2, 0, 0, 0}) put(defs, v);
    opps->clear();
    for (int r = 0; r < 4; r++)
        for (int32_t v : {r == 0 ? 999 : r, 0, 2, 999, 999, 999, 999, 999, 999, 999, 999}) put(*opps, v);
    return defs;
}

// Resource entries: 1 clip, 3 and 5 the clip's textures, 4 background, 7 icon window, 8 its
// textures, 10 definitions, 11 opponents, 15 chip table, 17 subtitles, 18 text (mission names
// from line 216, kinds from 328).
inline Bytes MissionSection(int count = 25) {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(19, Bytes(4, 0));
    e[1] = MissionClip();
    e[3] = menupack::TexFile(std::vector<Image>(19, grey));
    e[4] = menupack::TexFile({Image{64, 64, menufile::SkyTexel}});
    e[5] = menupack::TexFile(std::vector<Image>(20, grey));
    e[7] = menupack::IconWindowPack();
    e[8] = menupack::WordImages(16);
    Bytes opps;
    e[10] = MissionTables(count, &opps);
    e[11] = opps;
    e[15] = Bytes{166, 0, 0, 0};
    e[18] = menufile::MenuMessages(360);
    return menupack::Pack(e);
}

// Menu archive 3 with the top menu at word 1 and the mission select at word 2.
inline std::string ChallengeModeArchive(int missions = 25) {
    const Bytes sections[2] = {menufile::StoredBytePairs(TopMenuSection()),
                               menufile::StoredBytePairs(MissionSection(missions))};
    Bytes arc(64, 0);
    for (int s = 0; s < 2; s++) {
        const uint32_t at = static_cast<uint32_t>(arc.size());
        for (int k = 0; k < 4; k++) arc[4 * (s + 1) + k] = static_cast<uint8_t>(at >> (8 * k));
        Append(arc, sections[s]);
        menupack::Align(arc, 64);
    }
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}

inline void WriteChallengeModeFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &),
                                    int missions = 25) {
    write(gamedata + "/phnvus1/00451.bin", ChallengeModeArchive(missions));
}
}  // namespace ubfile
