// The mission and survival screens' files for whole-program runs: the results' section (archive
// word 3: a clip whose idle loop raises the result cues, the price table, texts and item names),
// the missions' section with single and scripted missions and the survival tables beside them, an
// archive of the top menu, both sections and the picks, and a card with missions already cleared.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "challenge_files.h"
#include "menu/challenge/ub_mission.h"
#include "menu/challenge/ub_score.h"
#include "menu/challenge/ub_survival.h"

namespace ubfile {

constexpr int32_t kMisKindPair = 1;  // the kind whose team is two

inline void PutWords(Bytes &b, std::initializer_list<int32_t> words) {
    for (int32_t v : words)
        for (int k = 0; k < 4; k++) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
}

// A screen clip laid out as menufile::ScreenClip does, whose first frame turns input on and plays
// into a loop raising trigger bits 0 to 3 (ready, item, counting, show); every main label goes back
// to the loop.
inline Bytes CueClip(const std::vector<Part> &parts, const std::vector<std::string> &mainLabels) {
    using namespace clipfile;
    Clip c;
    Bytes f0 = menufile::PlaceParts(c, parts, menufile::MarkChild);
    Append(f0, Actions(ActCommand("pad", "true")));
    Bytes cues = ActCommand("trig", "0");
    for (const char *bit : {"1", "2", "3"}) Append(cues, ActCommand("trig", bit));
    c.main.depths = static_cast<int>(parts.size());
    c.main.frames = {{"", f0}, {"fl_idle", Actions(cues)}, {"", Actions(ActGotoLabel("fl_idle"))}};
    for (const std::string &l : mainLabels) c.main.frames.push_back({l, Actions(ActGotoLabel("fl_idle"))});
    return Build(c);
}

inline std::vector<std::string> Digits(const char *format, int count) {
    std::vector<std::string> d;
    for (int i = 0; i < count; i++) d.push_back(Num(format, i));
    return d;
}

inline Bytes ResultClip() {
    std::vector<Part> parts;
    parts.push_back({"mc_guide_01go", 20, 330, {"mc_guide_01go_eye", "mc_guide_01go_mouth"}, {}, 0});
    parts.push_back({"mc_window_plate01", 40, 20, {"mc_window_text1_0"}, {}, 0});
    for (const char *t : {"mc_win_text", "mc_lose_text", "mc_clear_anime", "mc_hanabi"})
        parts.push_back({t, 300, 20, {t + std::string("_0")}, {"fl_start"}, 0});
    for (int k = 1; k <= 4; k++) {
        std::vector<std::string> kids = Digits("mc_percent_suji%02d", 5);
        for (const std::string &d : Digits("mc_pt_suji%02d", 6)) kids.push_back(d);
        parts.push_back({Num("mc_point_plate%02d", k), 60, 60 + 40 * k, kids, {}, 0});
    }
    for (int b = 1; b <= 3; b++) {
        std::vector<std::string> kids = Digits("mc_point_suji%02d", 5);
        kids.push_back("mc_bonus_text");
        parts.push_back({Num("mc_bonus_plate%02d", b), 300, 60 + 40 * b, kids, {}, 0});
    }
    for (const auto &[format, count, y] : std::vector<std::tuple<const char *, int, int>>{
             {"mc_time_suji%02d", 6, 260}, {"mc_henkan_suji%02d", 6, 290}, {"mc_zpoint_suji%02d", 9, 320},
             {"mc_score_suji%02d", 9, 350}})
        for (int d = 0; d < count; d++) parts.push_back({Num(format, d), 460 - 14 * d, y, {}, {}, 2});
    for (int p = 0; p < 2; p++)
        parts.push_back({Num("mc_pt_convert_plate%d", p), 200, 290 + 30 * p, {Num("mc_blue_yajirusi%02d", p)},
                         {"fl_on_start", "fl_off_start"}, 0});
    parts.push_back({"mc_item_plate00", 200, 390, {"mc_item_text_kari"}, {}, 0});
    for (const char *leaf : {"mc_rankmoji_anime", "mc_yajirusi_icon_up", "mc_yajirusi_icon_down", "mc_newrecord_text",
                             "mc_text_kari0", "mc_text_kari1", "mc_item_get_text"})
        parts.push_back({leaf, 420, 200, {}, {}, 1});
    return CueClip(parts, {"fl_hyouka_menu_in", "fl_battlebonus_in", "fl_battlebonus_out_in", "fl_hyouka_rank_in",
                           "fl_rank_in", "fl_battlebonus_cancel", "fl_battle_cansel_in", "fl_zpoint_trig",
                           "fl_hyoukakarazpoint_trig", "fl_zpoint_in", "fl_zpoint_out", "fl_itemget_in",
                           "fl_itemget_out"});
}

// 101 price rows: 20 points a health percent row, 10 a combo row, 5 a damage step, 2 a foe, 3 a
// bonus.
inline Bytes ResultPrices() {
    Bytes p;
    for (int r = 0; r < kUbPriceRows; r++) PutWords(p, {20, 10, 5, 2, 3, 0});
    return p;
}

// Resource entries: 1 clip, 4 and 7 the clip's textures, 5 background, 8 and 9 the icon window,
// 11 subtitles, 12 texts (mission names from 216, windows 321 and 322), 13 prices, 14 item names.
inline Bytes ResultSection() {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(15, Bytes(4, 0));
    e[1] = ResultClip();
    e[4] = menupack::TexFile(std::vector<Image>(24, grey));
    e[5] = menupack::TexFile({Image{64, 64, menufile::SkyTexel}});
    e[7] = menupack::TexFile(std::vector<Image>(23, grey));
    e[8] = menupack::IconWindowPack();
    e[9] = menupack::WordImages(16);
    e[12] = menufile::MenuMessages(360);
    e[13] = ResultPrices();
    e[14] = menufile::MenuMessages(200);
    return menupack::Pack(e);
}

// The missions' clip with the survival courses' labels and best beside.
inline Bytes ModeSelectClip() {
    std::vector<Part> parts;
    parts.push_back({"mc_guide_01go", 20, 300, {"mc_guide_01go_eye", "mc_guide_01go_mouth"}, {}, 0});
    for (int n = 1; n <= 5; n++)
        parts.push_back({Num("mc_window_plate%02d", n), 120, 40 + 60 * n, {"mc_rankmoji", "mc_window_text"},
                         {"fl_on_start", "fl_off_start", "fl_rank_out", "fl_rank_in"}, 0});
    for (const auto &[format, count] : std::vector<std::pair<const char *, int>>{
             {"mc_pt_suji%02d", 4}, {"mc_gekiha_suji%02d", 3}, {"mc_time_suji%02d", 6}, {"mc_score_suji%02d", 9}})
        for (int d = 0; d < count; d++) parts.push_back({Num(format, d), 460 - 14 * d, 20 + 30 * (count % 5), {}, {}, 2});
    for (const char *leaf : {"mc_yajirusi_l", "mc_yajirusi_r", "mc_rank", "mc_missionkari01", "mc_missionkari02"})
        parts.push_back({leaf, 400, 200, {}, {}, 1});
    std::vector<std::string> labels = {"fl_mission100_menu_cansel", "fl_furvival_menu_cancel"};
    for (int n = 1; n <= 5; n++)
        for (const char *l : {"fl_mission_%02d_in", "fl_mission_%02d_cansel", "fl_survival_%02d_in",
                              "fl_survival_%02d_cansel"})
            labels.push_back(Num(l, n));
    return menufile::ScreenClip(parts, labels);
}

// Mission 0: a single fighter (kind 0) against fighter 9 on stage 12 in battle mode 2 (no result
// menu in the battle) under time limit 1; mission 1: scripted (kind 9, script 0) the same; mission
// 2: a team of two (kind 1) the same; then `count` - 3 missions like mission 0. Opponent row 0 ends a list, row 1
// is fighter 9. Survival: three courses of fifty fighter-9 opponents, 102 random fighters.
inline void ModeTables(int count, std::vector<Bytes> &e) {
    Bytes defs, opps, courses, charas, sopps;
    for (int m = 0; m < count; m++)
        PutWords(defs, {2, 0, 1, 12, 8, 1, m == 1 ? kMisKindScripted : m == 2 ? kMisKindPair : 0, 0, 1, 0, 0, 0, 0});
    for (int r = 0; r < 2; r++) PutWords(opps, {r == 0 ? 999 : 9, 0, 3, 999, 999, 999, 999, 999, 999, 999, 999});
    for (int c = 0; c < kSurvCourses; c++) {
        PutWords(courses, {c, 0, 3, 12, 8, 1});
        for (int i = 0; i < kSurvOpps; i++) PutWords(courses, {0});
    }
    for (int i = 0; i < kSurvRandomCharas; i++) PutWords(charas, {9});
    PutWords(sopps, {9, 0, 3, 999, 999, 999, 999, 999, 999, 999, 999});
    e[10] = defs, e[11] = opps, e[12] = courses, e[13] = charas, e[14] = sopps;
}

// The missions' section (word 2) with the survival tables in entries 12 to 14.
inline Bytes ModeSelectSection(int missions = 25) {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(19, Bytes(4, 0));
    e[1] = ModeSelectClip();
    e[3] = menupack::TexFile(std::vector<Image>(19, grey));
    e[4] = menupack::TexFile({Image{64, 64, menufile::SkyTexel}});
    e[5] = menupack::TexFile(std::vector<Image>(20, grey));
    e[7] = menupack::IconWindowPack();
    e[8] = menupack::WordImages(16);
    ModeTables(missions, e);
    e[15] = Bytes{166, 0, 0, 0};
    e[18] = menufile::MenuMessages(360);
    return menupack::Pack(e);
}

// Menu archive 3: the top menu (1), the missions and survival (2), the results (3), the picks (4).
inline std::string ModeRoadArchive() {
    const Bytes sections[4] = {TopMenuSection(), ModeSelectSection(), ResultSection(), PickSection()};
    Bytes arc(64, 0);
    for (int s = 0; s < 4; s++) {
        const uint32_t at = static_cast<uint32_t>(arc.size());
        for (int k = 0; k < 4; k++) arc[static_cast<size_t>(4 * (s + 1) + k)] = static_cast<uint8_t>(at >> (8 * k));
        Append(arc, menufile::StoredBytePairs(sections[s]));
        menupack::Align(arc, 64);
    }
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}

inline void WriteModeRoadFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &)) {
    write(gamedata + "/phnvus1/00451.bin", ModeRoadArchive());
    for (int f : {versusfile::kRosterFighter, 11, versusfile::kLockedFighter})
        write(gamedata + versusfile::DiscPath(versusfile::kFaceFileBase + f), versusfile::FacePicture());
}

// A new game's card with fighter 9 open, missions 2 to `cleared` + 1 cleared (so winning mission 0
// or 1 makes `cleared` + 1) and the challenge flags `flags`, checksummed.
inline void WriteCardWithMissions(const std::string &saves, void (*write)(const std::string &, const std::string &),
                                  int cleared, int32_t flags) {
    std::vector<uint64_t> image(kSaveDataSize / 8, 0);
    SaveData *save = reinterpret_cast<SaveData *>(image.data());
    Save_SetDefaults(save);
    save->charaBits[0] |= uint64_t{1} << versusfile::kLockedFighter;
    UbSave *ub = UbSave_Of(save);
    for (int m = 2; m < 2 + cleared && m < kUbMissions; m++) ub->mission[m].cleared = 1;
    ub->ubFlags |= flags;
    McCard_Checksum(reinterpret_cast<u32 *>(save), kSaveDataSize, 1);
    const std::string folder = saves + "/card1/BAKVRL-83016KLXM3";
    write(folder + "/BAKVRL-83016KLXM3", std::string(reinterpret_cast<const char *>(save), kSaveDataSize));
    write(folder + "/icon.sys", std::string(kMcIconSysSize, '\0'));
    write(folder + "/klxsm.ico", std::string(kMcGameIconSize, '\0'));
}

}  // namespace ubfile
