// Builds the story family's files for tests, the benchmark and whole-program runs: the story
// archive (menu archive 2, disc file 461 of the synthetic data: section 1 the saga select, 2 the
// episode menu and the outro, 3 the result, 4 the save), one saga file per saga (disc files
// 465..472: background, layers and their clip, message table, subtitles, episode descriptions),
// the episode pictures (disc files 974..1021) and the result sheets (disc files 8..12).
// Every screen clip loops a frame that raises the cue bits 0x1, 0x2 and 0x4, so the scripts that
// wait for a cue go on at once.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "btl_script_files.h"
#include "sys/mccard.h"
#include "sys/save.h"
#include "flash_clip_file.h"
#include "menu_pack_file.h"
#include "title_menu_files.h"

namespace storyfile {
using clipfile::Append;
using clipfile::Bytes;
using menufile::Part;

constexpr int kArchiveFile = 461;  // base file 449 + 12
constexpr int kSagaFileFirst = 465;
constexpr int kEpisodes[8] = {3, 4, 7, 5, 16, 5, 4, 4};
constexpr int kImageBase[8] = {974, 977, 981, 988, 993, 1009, 1014, 1018};

inline std::string DiscPath(const std::string &gamedata, int id) {
    char name[32];
    std::snprintf(name, sizeof name, "/phnvus1/%05d.bin", id - 1);
    return gamedata + name;
}

// A screen clip as menufile::ScreenClip lays it out, but its first frame plays on into the cue
// loop ("fl_idle") and every main label goes back there.
inline Bytes StoryClip(const std::vector<Part> &parts, const std::vector<std::string> &mainLabels) {
    using namespace clipfile;
    Clip c;
    Bytes f0 = menufile::PlaceParts(c, parts, menufile::MarkChild);
    Append(f0, Actions(ActCommand("pad", "true")));
    Bytes cues = ActCommand("trig", "0");
    Append(cues, ActCommand("trig", "1"));
    Append(cues, ActCommand("trig", "2"));
    c.main.depths = static_cast<int>(parts.size());
    c.main.frames = {{"", f0}, {"fl_idle", Actions(cues)}, {"", Actions(ActGotoLabel("fl_idle"))}};
    for (const std::string &l : mainLabels) c.main.frames.push_back({l, Actions(ActGotoLabel("fl_idle"))});
    return Build(c);
}

inline Part Guide(int g, int x, std::vector<std::string> labels) {
    char name[16];
    std::snprintf(name, sizeof name, "mc_guide_%02d", g);
    const std::string n = name;
    return {n, x, 240, {n + "_eye", n + "_mouth"}, labels, 0};
}

inline Bytes SagaSelClip() {
    std::vector<Part> parts;
    parts.push_back({"mc_taki", 0, 0, {}, {}, 3});
    for (int k = 1; k <= 3; k++) parts.push_back({"mc_yuragi_" + std::to_string(k), 0, 60 * k, {}, {}, 3});
    parts.push_back(Guide(8, 20, {}));
    for (int g = 0; g < 8; g++) parts.push_back(Guide(g, 380, {"fl_in", "fl_out"}));
    for (int p = 1; p <= 2; p++)
        parts.push_back({"mc_menu_plate_" + std::to_string(p), 180, 60 + 40 * p, {"mc_menu_text_off", "mc_menu_text_on"},
                         menufile::PlateLabels(), 0});
    for (int p = 1; p <= 3; p++)
        parts.push_back({"mc_level_plate_" + std::to_string(p), 180, 180 + 30 * p,
                         {"mc_menu_text_off", "mc_menu_text_on"}, menufile::PlateLabels(), 0});
    for (int p = 1; p <= 4; p++) parts.push_back({"mc_scenario_" + std::to_string(p), 60 + 100 * p, 320, {}, {}, 1});
    for (int p = 1; p <= 2; p++) parts.push_back({"mc_scenario_text_" + std::to_string(p), 160, 380 + 20 * p, {}, {}, 0});
    for (int p = 1; p <= 3; p++) parts.push_back({"mc_tassei_num_" + std::to_string(p), 460 - 14 * p, 20, {}, {}, 2});
    parts.push_back({"mc_yajirusi_left", 40, 330, {}, {}, 2});
    parts.push_back({"mc_yajirusi_right", 470, 330, {}, {}, 2});
    parts.push_back({"mc_icon_new", 120, 300, {}, {}, 2});
    return StoryClip(parts, {"fl_menu_in", "fl_level_in", "fl_level_out", "fl_scenario_in", "fl_scenario_ok",
                             "fl_scenario_left", "fl_scenario_right", "fl_scenario_cansel"});
}

inline Bytes EpisodeMenuClip() {
    std::vector<Part> parts;
    for (int g = 0; g < 8; g++) parts.push_back(Guide(g, 20, {}));
    parts.push_back({"mc_image_l_1", 260, 60, {}, {}, 1});
    parts.push_back({"mc_battle_mask", 260, 60, {}, {}, 2});
    parts.push_back({"mc_battle_text_1", 240, 200, {}, {}, 0});
    parts.push_back({"mc_clear", 420, 200, {}, {}, 2});
    parts.push_back({"mc_yajirusi_left", 200, 380, {"mc_yajirusi_left_icon_"}, {}, 0});
    parts.push_back({"mc_yajirusi_right", 480, 380, {"mc_yajirusi_right_icon_"}, {}, 0});
    for (int p = 1; p <= 5; p++)
        parts.push_back({"mc_menu_plate_" + std::to_string(p), 200, 240 + 36 * p, {"mc_icon_new", "mc_image_s"},
                         menufile::PlateLabels(), 0});
    for (int k = 1; k <= 3; k++) parts.push_back({"mc_episode_text_" + std::to_string(k), 40, 100 + 40 * k, {}, {}, 0});
    parts.push_back({"mc_episode_next", 460, 400, {}, {}, 2});
    return StoryClip(parts, {"fl_battle_left", "fl_battle_right", "fl_battle_ok", "fl_battle_cansel"});
}

inline Bytes OutroClip() {
    std::vector<Part> parts;
    for (int g = 0; g <= 8; g++)
        parts.push_back(Guide(g, g % 2 ? 40 : 360, {"fl_right_in", "fl_right_out", "fl_left_in", "fl_left_out"}));
    for (int k = 1; k <= 3; k++) parts.push_back({"mc_episode_text_" + std::to_string(k), 40, 100 + 40 * k, {}, {}, 0});
    return StoryClip(parts, {});
}

inline Bytes ResultClip() {
    std::vector<Part> parts;
    for (int k = 1; k <= 2; k++) parts.push_back({"mc_result_text_" + std::to_string(k), 100, 40, {}, {}, 0});
    for (int k = 1; k <= 2; k++) parts.push_back({"mc_point_text_" + std::to_string(k), 60, 160 + 40 * k, {}, {}, 0});
    for (int k = 1; k <= 4; k++) parts.push_back({"mc_get_point_" + std::to_string(k), 400 - 14 * k, 200, {}, {}, 2});
    for (int k = 1; k <= 7; k++) parts.push_back({"mc_total_point_" + std::to_string(k), 460 - 14 * k, 240, {}, {}, 2});
    for (int k = 1; k <= 4; k++) parts.push_back({"mc_line_" + std::to_string(k), 0, 300 + 20 * k, {}, {}, 3});
    parts.push_back({"mc_battle_text", 100, 120, {}, {}, 0});
    return StoryClip(parts, {"fl_out"});
}

inline Bytes Grey(int n) {
    const menupack::Image grey{8, 8, menupack::GreyTexel};
    return menupack::TexFile(std::vector<menupack::Image>(n, grey));
}
inline Bytes Sky() { return menupack::TexFile({menupack::Image{64, 64, menufile::SkyTexel}}); }

inline Bytes SagaSelSection() {
    std::vector<Bytes> e(25);
    e[0] = Bytes(4, 0);
    e[1] = SagaSelClip();
    e[2] = Sky();
    e[3] = Grey(83);
    e[4] = menupack::IconWindowPack();
    e[5] = menupack::WordImages(16);
    e[6] = menupack::MessageWindowPack();
    for (int g = 0; g < 9; g++) e[7 + g] = menufile::MenuMessages(60);
    for (int g = 0; g < 9; g++) e[16 + g] = Bytes(4, 0);
    return menupack::Pack(e);
}

inline Bytes EpisodeSection() {
    std::vector<Bytes> e(7);
    e[0] = Bytes(4, 0);
    e[1] = EpisodeMenuClip();
    e[2] = Grey(41);
    e[3] = menupack::MessageWindowPack();
    e[4] = menufile::MenuMessages(80);
    e[5] = OutroClip();
    e[6] = Grey(32);
    return menupack::Pack(e);
}

inline Bytes ResultSection() {
    std::vector<Bytes> e(4);
    e[0] = Bytes(4, 0);
    e[1] = ResultClip();
    e[2] = Grey(14);
    e[3] = menupack::ItemWindowPack();
    return menupack::Pack(e);
}

inline Bytes SaveSection() { return menupack::Pack({Bytes(4, 0), menufile::DialogFile()}); }

// Archive words 1..4 the packed sections; `sections` replaces them (tests damage one).
inline std::string StoryArchive(std::vector<Bytes> sections = {}) {
    if (sections.empty()) sections = {SagaSelSection(), EpisodeSection(), ResultSection(), SaveSection()};
    Bytes arc(64, 0);
    auto word = [&arc](int i, uint32_t v) {
        for (int k = 0; k < 4; k++) arc[4 * i + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    for (size_t i = 0; i < sections.size(); i++) {
        menupack::Align(arc, 64);
        word(static_cast<int>(i) + 1, static_cast<uint32_t>(arc.size()));
        Append(arc, menufile::StoredBytePairs(sections[i]));
    }
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}

inline void PutWord(Bytes &b, int32_t v) {
    for (int k = 0; k < 4; k++) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
}

// The saga's descriptions: per episode and the ending, two lines after 20 frames each.
inline Bytes Descriptions(int saga, int count = 2) {
    Bytes d;
    for (int e = 0; e <= kEpisodes[saga]; e++) {
        PutWord(d, count);
        PutWord(d, 3 * e);
        for (int k = 0; k < 6; k++) PutWord(d, 20);
    }
    return d;
}

inline Bytes SagaBgClip() {
    std::vector<Part> parts;
    for (const char *n : {"mc_kumo", "mc_kumo_1", "mc_kumo_2", "mc_kemuri_1", "mc_kemuri_2"})
        parts.push_back({n, 0, 40, {}, {}, 3});
    return StoryClip(parts, {});
}

// The saga file unpacked (the benchmark takes it as the menu would after loading).
inline Bytes SagaPack(int saga, Bytes descr = {}) {
    std::vector<Bytes> e(7);
    e[0] = Bytes(4, 0);
    e[1] = Sky();
    e[2] = Grey(14);
    e[3] = SagaBgClip();
    e[4] = menufile::MenuMessages(60);
    e[5] = Bytes(4, 0);
    e[6] = descr.empty() ? Descriptions(saga) : descr;
    return menupack::Pack(e);
}

inline Bytes SagaFile(int saga, Bytes descr = {}) {
    Bytes f = menufile::StoredBytePairs(SagaPack(saga, std::move(descr)));
    f.resize((f.size() + 2047) & ~size_t(2047), 0);
    return f;
}

// A picture or a result sheet: a pack whose entry 1 is the texture.
inline std::string PictureFile(uint32_t (*texel)(int, int)) {
    Bytes f = menufile::StoredBytePairs(
        menupack::Pack({Bytes(4, 0), menupack::TexFile({menupack::Image{64, 64, texel}})}));
    f.resize((f.size() + 2047) & ~size_t(2047), 0);
    return std::string(f.begin(), f.end());
}

// What episode 0's battle grants in the story road: 100 points at every level, item 200, and
// episodes 0 and 1 of saga 1 (scripts 3 and 4: one saga and two episodes to open).
constexpr int kRewardPoints = 100, kRewardItem = 200, kRewardEpisodes[2] = {3, 4};

// Episode 0's battle script (disc file 511): fighter 4 against fighter 9 on stage 12; after `seconds`
// of fighting the script gives side 0 the win. With `rewards` the battle grants the rewards above.
// With `koLoses` side 0's knock-out (event 74) starts an event action giving side 1 the win, as the
// disc's story scripts end a lost battle.
inline std::string EpisodeZeroScript(bool rewards = false, float seconds = 3.0f, bool koLoses = false) {
    using namespace btlscript;
    // Ids of the command table's rows used here, as the synthetic start-up list numbers them.
    const int kWait = CommandId(0), kSetStory = CommandId(1), kBattle = CommandId(kRowBattle),
              kSetResult = CommandId(7), kSetRule = CommandId(9), kSetSide = CommandId(10), kSetMember = CommandId(11),
              kSetRewards = CommandId(15);
    std::vector<Cmd> setup = {{kSetStory, {0}, {}},
                              {kSetRule, {12, 8, 0, 1, 0}, {}},
                              {kSetSide, {0, 1}, {}},
                              {kSetMember, {0x0000, 4, 1, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0}, {}},
                              {kSetSide, {1, 1}, {}},
                              {kSetMember, {0x8000, 9, 0, 0, 3, 0, 100, 0, 0, 0, 0, 0, 0, 0}, {}}};
    // Operands: points, items, stages, fighters, episodes (three each, -1 none).
    if (rewards)
        setup.push_back({kSetRewards,
                         {kRewardPoints, kRewardPoints, kRewardPoints, kRewardItem, -1, -1, -1, -1, -1, -1, -1, -1,
                          kRewardEpisodes[0], kRewardEpisodes[1], -1},
                         {}});
    std::vector<Action> actions = {
        {1000, setup}, {-1, {{kBattle, {1, 0}, {}}, {kWait, {seconds}, {}}, {kSetResult, {1}, {}}}}};
    if (koLoses) {
        constexpr int kSideZeroKnockedOut = 74, kLossAction = 10000, kSideOneWinsByKo = 0;
        const int kSetTriggers = CommandId(8);
        actions[1].commands.insert(actions[1].commands.begin(),
                                   {kSetTriggers, {}, {{'a', {kSideZeroKnockedOut, kLossAction}}}});
        actions.push_back({kLossAction, {{kSetResult, {kSideOneWinsByKo}, {}}}});
    }
    std::string f = ScriptFile(actions);
    f.resize((f.size() + 2047) & ~size_t(2047), 0);
    return f;
}

// From the title to the main menu's first entry (story), confirmed.
inline std::vector<std::string> TitleToSagaSelectPresses() {
    return {"start", "cross", "cross", "wait", "wait", "wait", "wait", "wait", "wait", "wait", "wait", "cross"};
}

inline void WriteStoryFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &)) {
    write(DiscPath(gamedata, kArchiveFile), StoryArchive());
    for (int s = 0; s < 8; s++) {
        const Bytes f = SagaFile(s);
        write(DiscPath(gamedata, kSagaFileFirst + s), std::string(f.begin(), f.end()));
        for (int e = 0; e < kEpisodes[s]; e++) write(DiscPath(gamedata, kImageBase[s] + e), PictureFile(menufile::NoticeTexel));
    }
    for (int id = 8; id <= 12; id++) write(DiscPath(gamedata, id), PictureFile(menufile::SkyTexel));
    write(DiscPath(gamedata, 511), EpisodeZeroScript(true));
}

inline constexpr const char *kCardSave = "/card1/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3";

// A card holding a new game's save, checksummed; the boot loads it and the story's save rewrites it.
inline std::string WriteNewGameCard(const std::string &saves, void (*write)(const std::string &, const std::string &)) {
    std::vector<uint64_t> image(kSaveDataSize / 8, 0);
    SaveData *save = reinterpret_cast<SaveData *>(image.data());
    Save_SetDefaults(save);
    McCard_Checksum(reinterpret_cast<u32 *>(save), kSaveDataSize, 1);
    const std::string folder = saves + "/card1/BAKVRL-83016KLXM3";
    const std::string bytes(reinterpret_cast<const char *>(save), kSaveDataSize);
    write(folder + "/BAKVRL-83016KLXM3", bytes);
    write(folder + "/icon.sys", std::string(kMcIconSysSize, '\0'));
    write(folder + "/klxsm.ico", std::string(kMcGameIconSize, '\0'));
    return bytes;
}
}  // namespace storyfile
