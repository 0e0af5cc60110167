// Builds what the bonus battles read for whole-program runs: the challenge archive with the top
// menu (1), the challenge result (3), the picks (4) and the bonus select (6); the ranking file
// (base file + 27) with its ladder, versus and fight-start clips and tables whose every place and
// intruder fights fighter 11 on stage 12 with time limit 3; and the course file (base file + 28).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "challenge_files.h"

namespace bonusfile {
using clipfile::Append;
using clipfile::Bytes;
using menufile::Part;
using ubfile::Num;

constexpr int kRankingFile = 449 + 27, kCourseFile = 449 + 28;
constexpr int kFoeFighter = 11;

// A main label and the trigger bits its frame raises.
struct Label {
    std::string name;
    std::vector<int> trig;
};

// As menufile::ScreenClip, but the first frame and each label frame may raise trigger bits.
inline Bytes MarkedClip(const std::vector<Part> &parts, const std::vector<int> &firstTrig,
                        const std::vector<Label> &labels) {
    using namespace clipfile;
    Clip c;
    Bytes f0 = menufile::PlaceParts(c, parts, [](const std::string &) { return menufile::ChildPlace{0, 0}; });
    auto marks = [](const std::vector<int> &bits) {
        Bytes a;
        for (int b : bits) Append(a, ActCommand("trig", std::to_string(b)));
        Append(a, ActStop());
        return a;
    };
    Bytes start = ActCommand("pad", "true");
    Append(start, marks(firstTrig));
    Append(f0, Actions(start));
    c.main.depths = static_cast<int>(parts.size());
    c.main.frames = {{"", f0}};
    for (const Label &l : labels) c.main.frames.push_back({l.name, Actions(marks(l.trig))});
    return Build(c);
}

inline Part Guide() { return {"mc_guide_01go", 20, 330, {"mc_guide_01go_eye", "mc_guide_01go_mouth"}, {}, 0}; }

inline void Put(Bytes &b, int32_t v) {
    for (int k = 0; k < 4; k++) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
}
inline Bytes Words(const std::vector<int32_t> &words, int times = 1) {
    Bytes b;
    for (int t = 0; t < times; t++)
        for (int32_t v : words) Put(b, v);
    return b;
}
// A foe: fighter, colour 0, computer level 29, no items.
inline Bytes FoeRow(int chara) { return Words({chara, 0, 29, 999, 999, 999, 999, 999, 999, 999, 999}); }

inline Bytes Grey(int n) {
    return menupack::TexFile(std::vector<menupack::Image>(static_cast<size_t>(n), {8, 8, menupack::GreyTexel}));
}
inline Bytes Sky() { return menupack::TexFile({menupack::Image{64, 64, menufile::SkyTexel}}); }

// A packed resource block as a disc file of whole sectors.
inline std::string DiscFile(const std::vector<Bytes> &entries) {
    Bytes file = menufile::StoredBytePairs(menupack::Pack(entries));
    file.resize((file.size() + 2047) & ~size_t(2047), 0);
    return std::string(file.begin(), file.end());
}

// The ranking file: every versus, intruder and win mark comes on its label's first frame; `rules`
// ladder rules (99 fill the ladder).
inline std::string RankingFile(int rules = 99) {
    std::vector<Bytes> e(19, Bytes(4, 0));
    std::vector<Part> ladder = {Guide()};
    for (int row = 0; row <= 5; row++)
        ladder.push_back(
            {Num("mc_ranking_plate%02d", row),
             150,
             60 + 52 * row,
             {"mc_jyuni_suji0", "mc_jyuni_suji1", "mc_jyuni_suji2", "mc_name_text", Num("mc_senreki_chara%d", row)},
             {"fl_on_start", "fl_off_start"},
             0});
    for (const char *arrow : {"mc_yajirusi_up", "mc_yajirusi_down"}) ladder.push_back({arrow, 440, 40, {}, {}, 2});
    e[1] = MarkedClip(
        ladder, {},
        {{"fl_ranking_down", {1}}, {"fl_ranking_up", {}}, {"fl_ranking_cancel", {}}, {"fl_intrude_in", {0}}});
    e[2] = menupack::WordImages(16);
    e[3] = Grey(20);
    e[4] = Sky();
    e[5] = Grey(4);
    e[6] = versusfile::ChipPack(250);
    e[7] = menupack::IconWindowPack();
    e[8] = Words({1, 0, 3, 12, 8, 0, 0}, rules);
    e[9] = Words({1, 0, 3, 12, 8, 0, 0}, 37);
    e[10] = FoeRow(kFoeFighter);
    e[11] = FoeRow(kFoeFighter);
    e[12] = Words({12}, 28);
    e[13] = Words({8}, 11);
    std::vector<std::u16string> names;
    for (int i = 0; i < 250; i++) names.push_back(u"\uFEFFF" + std::u16string(1, static_cast<char16_t>('A' + i % 26)));
    e[14] = menupack::TextBlock(names);
    e[15] = MarkedClip({{"mc_vs_face_up", 0, -40, {}, {}, 1}, {"mc_vs_face_down", 0, 40, {}, {}, 1}}, {},
                       {{"fl_vs_action", {0}}, {"fl_intrude_in", {0}}, {"fl_win_player", {0}}, {"fl_win_cpu", {0}}});
    e[16] = MarkedClip({{"mc_fight_start", 200, 200, {}, {}, 3}}, {}, {{"fl_start", {}}});
    return DiscFile(e);
}

// The course file: five courses of two foes (fighter 11 twice) on stage 12.
inline std::string CourseFile() {
    std::vector<Bytes> e(12, Bytes(4, 0));
    std::vector<Part> list = {Guide()};
    for (int c = 1; c <= 5; c++)
        list.push_back({Num("mc_window_plate%02d", c),
                        120,
                        40 + 60 * c,
                        {"mc_window_text", "mc_rankmoji"},
                        {"fl_on_start", "fl_off_start", "fl_rank_out", "fl_rank_in"},
                        0});
    for (const char *leaf : {"mc_rank", "mc_time_suji00", "mc_score_suji00"})
        list.push_back({leaf, 400, 200, {}, {}, 2});
    std::vector<Label> labels = {{"fl_menu_cansel", {}}};
    for (int c = 1; c <= 5; c++) {
        labels.push_back({Num("fl_menu%d_in", c), {}});
        labels.push_back({Num("fl_menu%d_cansel", c), {}});
    }
    e[1] = MarkedClip(list, {}, labels);
    e[2] = menupack::WordImages(16);
    e[3] = Grey(25);
    e[4] = Sky();
    e[6] = versusfile::ChipPack(250);
    e[7] = menupack::IconWindowPack();
    e[8] = Words({1, 0, 3, 12, 8, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}, 5);
    e[9] = FoeRow(kFoeFighter);
    Append(e[9], FoeRow(999));
    e[10] = menufile::MenuMessages(340);
    return DiscFile(e);
}

// Section 6, the bonus select: 1 clip, 2 background, 3 and 5 textures, 4 the icon window's
// textures, 6 the message window, 7 the icon window, 8 messages, 9 subtitles, 10 plate captions.
inline Bytes BonusSelectSection() {
    std::vector<Bytes> e(11, Bytes(4, 0));
    std::vector<Part> parts = {Guide()};
    for (int p = 0; p < 2; p++)
        parts.push_back({Num("mc_disk_plate%02d", p), 160, 120 + 80 * p, {"mc_disk_text"}, menufile::PlateLabels(), 0});
    parts.push_back({"mc_icon_play1", 80, 140, {}, {}, 1});
    e[1] = MarkedClip(parts, {}, {{"fl_window_out", {}}});
    e[2] = Sky();
    e[3] = Grey(8);
    e[4] = menupack::WordImages(16);
    e[5] = Grey(8);
    e[6] = menupack::MessageWindowPack();
    e[7] = menupack::IconWindowPack();
    e[8] = menufile::MenuMessages(90);
    e[10] = menufile::MenuMessages(360);
    return menupack::Pack(e);
}

// Section 3, the challenge result: the clip is ready and shows its caption on its first frame,
// starts the counting as its score menu comes in and shows the money plates and item panel.
inline Bytes ResultSection() {
    std::vector<Bytes> e(15, Bytes(4, 0));
    std::vector<Part> parts = {Guide()};
    parts.push_back({"mc_window_plate01", 120, 30, {"mc_window_text1_0"}, {}, 0});
    for (const char *caption : {"mc_win_text", "mc_lose_text"})
        parts.push_back({caption, 200, 80, {"mc_text"}, {"fl_start"}, 0});
    for (int k = 1; k <= 4; k++)
        parts.push_back({Num("mc_point_plate%02d", k),
                         140,
                         120 + 40 * k,
                         {"mc_percent_suji00", "mc_pt_suji00", "mc_pt_percent", "mc_bonus_text"},
                         {},
                         0});
    for (int k = 1; k <= 3; k++)
        parts.push_back({Num("mc_bonus_plate%02d", k), 140, 120 + 40 * k, {"mc_bonus_text", "mc_point_suji00"}, {}, 0});
    for (int k = 0; k < 2; k++)
        parts.push_back({Num("mc_pt_convert_plate%d", k), 360, 340 + 30 * k, {"mc_text"}, menufile::PlateLabels(), 0});
    parts.push_back({"mc_item_plate00", 200, 380, {"mc_item_text_kari"}, {}, 0});
    for (const char *leaf : {"mc_rankmoji_anime", "mc_newrecord_text", "mc_yajirusi_icon_up", "mc_yajirusi_icon_down",
                             "mc_score_suji00", "mc_zpoint_suji00", "mc_henkan_suji00", "mc_time_suji00"})
        parts.push_back({leaf, 420, 60, {}, {}, 2});
    e[1] = MarkedClip(parts, {0, 3},
                      {{"fl_hyouka_menu_in", {2}},
                       {"fl_battlebonus_in", {}},
                       {"fl_battlebonus_out_in", {}},
                       {"fl_hyouka_rank_in", {}},
                       {"fl_rank_in", {}},
                       {"fl_battlebonus_cancel", {}},
                       {"fl_battle_cansel_in", {}},
                       {"fl_zpoint_trig", {3}},
                       {"fl_hyoukakarazpoint_trig", {3}},
                       {"fl_zpoint_in", {}},
                       {"fl_zpoint_out", {3}},
                       {"fl_itemget_in", {}},
                       {"fl_itemget_out", {}}});
    e[4] = Grey(24);
    e[5] = Sky();
    e[7] = Grey(23);
    e[8] = menupack::IconWindowPack();
    e[9] = menupack::WordImages(16);
    e[12] = menufile::MenuMessages(330);
    e[13] = Bytes(static_cast<size_t>(24 * 101), 0);
    e[14] = menufile::MenuMessages(200);
    return menupack::Pack(e);
}

// Menu archive 3 with sections 1 (top menu), 3 (result), 4 (picks) and 6 (bonus select).
inline std::string BonusArchive() {
    Bytes arc(64, 0);
    auto put = [&](int word, const Bytes &section) {
        arc.resize((arc.size() + 15) & ~size_t(15), 0);
        const uint32_t at = static_cast<uint32_t>(arc.size());
        for (int k = 0; k < 4; k++) arc[static_cast<size_t>(4 * word + k)] = static_cast<uint8_t>(at >> (8 * k));
        Append(arc, menufile::StoredBytePairs(section));
    };
    put(1, ubfile::TopMenuSection());
    put(3, ResultSection());
    put(4, ubfile::PickSection());
    put(6, BonusSelectSection());
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}

inline void WriteBonusFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &),
                            int rankRules = 99) {
    write(gamedata + "/phnvus1/00451.bin", BonusArchive());
    write(gamedata + versusfile::DiscPath(kRankingFile), RankingFile(rankRules));
    write(gamedata + versusfile::DiscPath(kCourseFile), CourseFile());
    for (int f : {versusfile::kRosterFighter, kFoeFighter, versusfile::kLockedFighter})
        write(gamedata + versusfile::DiscPath(versusfile::kFaceFileBase + f), versusfile::FacePicture());
}
}  // namespace bonusfile
