// The board game's screens for whole-program runs: the top screen (challenge archive section 5),
// the result (section 3) beside the landed top menu (1) and picks (4), and the day screen's own
// pack (disc file 449 + 26). Clip labels that the screens wait on raise the trigger bits they
// need one frame after the jump: the monitor's way down starts the day (or shows an event's
// portraits) and lets input on, a stat step lands and moves on, health and points start and end,
// the surprise icon and the level-up end, the pause window's way out ends its clip, the result's
// counting starts.
#pragma once
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "menu/challenge/sim_screens.h"
#include "menu/challenge/ub_score.h"
#include "support/board_files.h"
#include "support/challenge_files.h"
#include "support/flash_clip_file.h"
#include "support/title_menu_files.h"
#include "support/versus_files.h"

namespace boardfile {
using clipfile::Append;
using clipfile::Bytes;

// A jump target on a timeline. LabelFrames turns it into one frame when trigs is empty and end is
// false, and into two frames otherwise.
struct Label {
    std::string name;
    // They are raised in list order within a single frame, so {1, 0} raises bit 1 and then bit 0.
    std::vector<int> trigs;  // bits raised one frame after the jump
    bool end = false;        // the clip ends there
};
// A named part placed on the main timeline. With children or labels it gets a timeline of its own
// in TriggerClip; with neither it is a plain instance of its shape's timeline.
struct Node {
    std::string name;
    // In pixels; TriggerClip multiplies by 20 to get the twips of the clip format, so 120 becomes
    // 2400.
    int x, y;
    // Names only: each child is an instance of timeline 2 at the parent's own origin.
    std::vector<std::string> children;
    std::vector<Label> labels;
    // From 0 to 3, since TriggerClip makes four shape timelines. A part with children does not
    // draw it; the children take its place.
    int shape;
};

// Appends one label's frames behind those already in the list, so the timeline's first frame has
// to be there before the call. Part timelines and the main timeline both use it.
inline void LabelFrames(std::vector<clipfile::Frame> &frames, const Label &l) {
    using namespace clipfile;
    if (l.trigs.empty() && !l.end) {
        frames.push_back({l.name, Actions(ActStop())});
        return;
    }
    // The named frame has no stop, so a jump to it plays on into the next frame, where the
    // commands run. This gives the delay of one frame between jump and trigger.
    frames.push_back({l.name, Bytes{}});
    Bytes a;
    for (int t : l.trigs) Append(a, ActCommand("trig", std::to_string(t)));
    if (l.end) Append(a, ActCommand("trigger", "end"));
    // Without the stop, play would run on into the next label's frames and raise that label's bits
    // as well.
    Append(a, ActStop());
    frames.push_back({"", Actions(a)});
}

// As menufile::ScreenClip, with labels that raise triggers; `firstTrigs` are raised by the first
// frame, `pad` turns input on there.
inline Bytes TriggerClip(const std::vector<Node> &nodes, const std::vector<Label> &mainLabels, bool pad = true,
                         const std::vector<int> &firstTrigs = {}) {
    using namespace clipfile;
    Clip c;
    c.shapes = menufile::Shapes();
    // These four go in first so that timeline s shows shape s. A plain part can then use its shape
    // number as its timeline number, and the parts' own timelines start at 4.
    for (int s = 0; s < 4; s++) c.timelines.push_back({1, {{"", PlaceShape(1, s, Matrix(0))}}});
    Bytes f0;
    // Depths count from 1, one for each part. Children are only counted here, because their
    // instance records go in behind those of all the parts.
    int depth = 1, childRecords = 0;
    for (const Node &p : nodes) {
        int timeline = p.shape;
        if (!p.children.empty() || !p.labels.empty()) {
            Bytes g0;
            int d = 1;
            for (const std::string &child : p.children) Append(g0, PlaceClip(d++, 2, Move(0, 0), child));
            // A part that has labels but no children shows its own shape, at depth 1.
            if (p.children.empty()) Append(g0, PlaceShape(d++, p.shape, Matrix(0)));
            // Holds the part on its first frame until something jumps to a label; otherwise it
            // would play through its label frames by itself.
            Append(g0, Actions(ActStop()));
            // The first member is the number of depths in use: one for each child, or 1 for the
            // lone shape. A score row with eleven children gets 11.
            Timeline t{std::max(1, static_cast<int>(p.children.size())), {{"", g0}}};
            for (const Label &l : p.labels) LabelFrames(t.frames, l);
            // Read before the push, so it is the index that t is about to take: 4 for the first
            // part that needs a timeline.
            timeline = static_cast<int>(c.timelines.size());
            c.timelines.push_back(t);
            childRecords += static_cast<int>(p.children.size());
        }
        Append(f0, PlaceClip(depth++, timeline, Move(p.x * 20, p.y * 20), p.name));
        // One record for each part, in the order of placement, so this has to stay in step with
        // the PlaceClip above.
        c.instances.push_back(timeline);
    }
    // The list ends up as long as parts and children together: the pause clip has 6 parts, 3 of
    // them with one child, which makes 9 records.
    for (int i = 0; i < childRecords; i++) c.instances.push_back(0);
    Bytes start;
    if (pad) Append(start, ActCommand("pad", "true"));
    for (int t : firstTrigs) Append(start, ActCommand("trig", std::to_string(t)));
    // Comes after the pad and trigger commands of the same frame and keeps the main timeline from
    // running into its labels.
    Append(start, ActStop());
    Append(f0, Actions(start));
    // Equal to the highest depth handed out above, as each node took exactly one, starting at 1.
    c.main.depths = static_cast<int>(nodes.size());
    c.main.frames = {{"", f0}};
    // Main labels follow the frame that places the parts and hold actions alone. The first label
    // is therefore frame 1, counting from 0.
    for (const Label &l : mainLabels) LabelFrames(c.main.frames, l);
    return Build(c);
}

inline std::string Num(const char *format, int n) { return ubfile::Num(format, n); }
// Labels that merely stop: no bits and no end, so each takes a single frame.
inline std::vector<Label> Stops(const std::vector<std::string> &names) {
    std::vector<Label> out;
    for (const std::string &n : names) out.push_back({n, {}});
    return out;
}
// The states of a selectable plate. With the first frame they give its timeline five frames.
inline std::vector<Label> PlateStops() { return Stops({"fl_on_start", "fl_off_start", "fl_ok", "fl_no_select"}); }
// A texture file of n identical 8 x 8 images, for entries where the number of images matters and
// the picture does not.
inline Bytes Grey(int n) {
    const menupack::Image grey{8, 8, menupack::GreyTexel};
    return menupack::TexFile(std::vector<menupack::Image>(static_cast<size_t>(n), grey));
}
inline Bytes Sky() { return menupack::TexFile({menupack::Image{64, 64, menufile::SkyTexel}}); }

inline Bytes TopClip() {
    std::vector<Node> n;
    n.push_back({"mc_guide_01go", 20, 320, {"mc_guide_01go_eye", "mc_guide_01go_mouth"}, {}, 0});
    for (int p = 1; p <= 3; p++)
        n.push_back({Num("mc_sim_plate%02d", p), 180, 60 + 50 * p, {"mc_menu_text"}, PlateStops(), 0});
    n.push_back({"mc_icon_play1", 120, 110, {}, {}, 1});
    n.push_back({"mc_menu_yajirusi_up", 440, 60, {}, {}, 2});
    n.push_back({"mc_menu_yajirusi_down", 440, 380, {}, {}, 2});
    // Six rows 44 apart, from y 80 to 300. Each has eleven children: two fixed names and nine
    // digits.
    for (int r = 0; r < 6; r++) {
        std::vector<std::string> kids = {"mc_senreki_num", "mc_icon_star"};
        for (int d = 0; d < 9; d++) kids.push_back(Num("mc_pt_suji%02d", d));
        n.push_back({Num("mc_senreki_plate%02d", r), 360, 80 + 44 * r, kids, {}, 0});
    }
    n.push_back({"mc_episode_next_2", 480, 400, {}, {}, 2});
    return TriggerClip(
        n, Stops({"fl_senreki_plate_in", "fl_senreki_plate_down", "fl_senreki_plate_up", "fl_senreki_plate_cansel",
                  "fl_asobikata_plate_in", "fl_asobikata_plate_cansel", "fl_sim_plate_cansel"}));
}

// Section 5: 1 clip, 2 background, 3 and 4 textures, 5 icon window, 6 its textures, 7 faces,
// 8 how-to-play pages, 9 subtitles, 10 message window.
inline Bytes TopSection() {
    // Entries start empty here, unlike in ResultSection and DayPack, so each index from 0 to 10
    // has to be assigned below.
    std::vector<Bytes> e(11);
    e[0] = Bytes(4, 0);
    e[1] = TopClip();
    e[2] = Sky();
    e[3] = Grey(20);
    e[4] = Grey(20);
    e[5] = menupack::IconWindowPack();
    e[6] = menupack::WordImages(16);
    e[7] = Grey(12);
    e[8] = menufile::MenuMessages(12);
    e[9] = Bytes(4, 0);
    e[10] = menupack::MessageWindowPack();
    return menupack::Pack(e);
}

inline Bytes ResultClip() {
    std::vector<Node> n;
    n.push_back({"mc_guide_01go", 20, 320, {"mc_guide_01go_eye", "mc_guide_01go_mouth"}, {}, 0});
    for (const char *t : {"mc_win_text", "mc_lose_text"}) n.push_back({t, 200, 40, {}, Stops({"fl_start"}), 0});
    for (int p = 1; p <= 2; p++) n.push_back({Num("mc_yes_no_text%02d", p), 240, 260 + 40 * p, {}, PlateStops(), 0});
    for (int p = 0; p < 2; p++) {
        n.push_back({Num("mc_pt_convert_plate%d", p), 100, 200 + 40 * p, {}, PlateStops(), 0});
        n.push_back({Num("mc_blue_yajirusi%02d", p), 60, 200 + 40 * p, {}, Stops({"fl_on_loop", "fl_stop"}), 2});
    }
    // The parts every challenge result draws its score into.
    n.push_back({"mc_window_plate01", 40, 20, {"mc_window_text1_0"}, {}, 0});
    for (int k = 1; k <= 4; k++) {
        std::vector<std::string> kids = {"mc_pt_percent", "mc_bonus_text"};
        for (int d = 0; d < 5; d++) kids.push_back(Num("mc_percent_suji%02d", d));
        for (int d = 0; d < 6; d++) kids.push_back(Num("mc_pt_suji%02d", d));
        n.push_back({Num("mc_point_plate%02d", k), 60, 60 + 36 * k, kids, {}, 0});
    }
    for (int b = 1; b <= 3; b++) {
        std::vector<std::string> kids = {"mc_bonus_text"};
        for (int d = 0; d < 5; d++) kids.push_back(Num("mc_point_suji%02d", d));
        n.push_back({Num("mc_bonus_plate%02d", b), 320, 60 + 36 * b, kids, {}, 0});
    }
    // Digit 0 is the rightmost and each further one stands 14 to the left, so a row of nine runs
    // from x 600 down to 488.
    for (const auto &[format, count, y] : std::vector<std::tuple<const char *, int, int>>{
             {"mc_time_suji%02d", 6, 250}, {"mc_henkan_suji%02d", 6, 280}, {"mc_zpoint_suji%02d", 9, 310},
             {"mc_score_suji%02d", 9, 340}})
        for (int d = 0; d < count; d++) n.push_back({Num(format, d), 600 - 14 * d, y, {}, {}, 2});
    for (const char *leaf : {"mc_rankmoji_anime", "mc_yajirusi_icon_up", "mc_yajirusi_icon_down"})
        n.push_back({leaf, 420, 200, {}, {}, 1});
    n.push_back({"mc_item_plate00", 200, 390, {"mc_item_text_kari"}, {}, 0});
    // The one result label that raises a bit, so it takes two frames. With the first frame and the
    // twenty plain labels below, the main timeline has 23.
    std::vector<Label> labels = {{"fl_hyouka_menu_in", {2}}};
    for (const char *l :
         {"fl_battlebonus_in",     "fl_battlebonus_out_in", "fl_hyouka_rank_in", "fl_rank_in",
          "fl_battlebonus_cancel", "fl_battle_cansel_in",   "fl_zpoint_trig",    "fl_hyoukakarazpoint_trig",
          "fl_gameover_in",        "fl_gameover_out",       "fl_zokkou_in",      "fl_zokkou_out",
          "fl_syugyo_in",          "fl_syugyo_out",         "fl_gameclear_in",   "fl_gameclear_out",
          "fl_zpoint_in",          "fl_zpoint_out",         "fl_itemget_in",     "fl_itemget_out"})
        labels.push_back({l, {}});
    // The first frame readies the result and shows its banner.
    return TriggerClip(n, labels, true, {0, 3});
}

// Section 3, laid out as every challenge result reads it: 1 clip, 4 and 7 textures, 5 background,
// 8 icon window, 9 its textures, 11 subtitles, 12 texts (bonus names from 32, day captions from
// 330), 13 the price table (every row 100 a line,
// 50 a bonus), 14 item names.
inline Bytes ResultSection() {
    // Entries that are not assigned below (0, 2, 3, 6, 10 and 11) keep these four zero bytes, so
    // the pack still holds something at their index.
    std::vector<Bytes> e(15, Bytes(4, 0));
    e[1] = ResultClip();
    e[4] = Grey(24);
    e[5] = Sky();
    e[7] = Grey(25);
    e[8] = menupack::IconWindowPack();
    e[9] = menupack::WordImages(16);
    e[12] = menufile::MenuMessages(340);  // the day captions from 330
    e[14] = menufile::MenuMessages(350);
    // Bare words without a head: six to a row, so 24 bytes for each of the kUbPriceRows rows.
    Bytes prices;
    for (int r = 0; r < kUbPriceRows; r++)
        for (int32_t v : {100, 100, 100, 100, 50, 0}) clipfile::Put32(prices, static_cast<uint32_t>(v));
    e[13] = prices;
    return menupack::Pack(e);
}

// Menu archive 3 with the top menu (1), the result (3), the picks (4) and the board's top (5).
inline std::string Archive() {
    // The head is sixteen 32-bit words holding section offsets. Words that put does not fill stay
    // 0.
    Bytes arc(64, 0);
    // Aligns first and reads the offset afterwards, so that the head word points at the section
    // and not at the padding before it. The offset is written low byte first.
    auto put = [&](int word, const Bytes &section) {
        menupack::Align(arc, 64);
        const uint32_t at = static_cast<uint32_t>(arc.size());
        for (int k = 0; k < 4; k++) arc[static_cast<size_t>(4 * word + k)] = static_cast<uint8_t>(at >> (8 * k));
        Append(arc, menufile::StoredBytePairs(section));
    };
    put(1, ubfile::TopMenuSection());
    put(3, ResultSection());
    put(4, ubfile::PickSection());
    put(5, TopSection());
    // Rounds up to whole blocks of 2048: 5000 bytes become 6144, and an exact multiple stays as it
    // is.
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}

inline Bytes BoardClip() {
    std::vector<Node> n;
    for (int b = 0; b <= 8; b++)
        n.push_back({Num("mc_sim_botan%02d", b), 40, 120 + 30 * b, {"mc_menu_text"}, PlateStops(), 0});
    // Both labels with triggers raise bits 0 and 2 together in their second frame; the other three
    // just stop.
    const std::vector<Label> monitor = {{"fl_start", {}},
                                        {"fl_monita_off", {0, 2}},
                                        {"fl_chara_out", {0, 2}},
                                        {"fl_chara_in", {}},
                                        {"fl_chara_only_out", {}}};
    n.push_back({"mc_sim_monita", 260, 100, {"mc_face_l", "mc_face_r"}, monitor, 1});
    std::vector<std::string> timer;
    for (int d = 0; d < 3; d++) timer.push_back(Num("mc_sim_time_num%02d", d));
    for (int d = 0; d < 10; d++) timer.push_back(Num("mc_turn_lamp%02d", d));
    n.push_back({"mc_icon_timer", 300, 20, timer, Stops({"fl_start", "fl_enemy_on"}), 1});
    n.push_back({"mc_icon_sorvel_00", 260, 20, {}, Stops({"fl_turn_on", "fl_enemy_on"}), 1});
    // Seven stars, as the loop includes 6.
    std::vector<std::string> stars;
    for (int s = 0; s <= 6; s++) stars.push_back(Num("mc_star_anime%02d", s));
    n.push_back({"mc_chara_pt_plate", 20, 20, stars, {}, 0});
    for (int p = 0; p < 3; p++) n.push_back({Num("mc_plate_vossel%d", p), 440, 300 + 30 * p, {}, PlateStops(), 0});
    // Both gauges stand at the same place. The red one is added later, gets the higher depth and
    // so lies over the green one.
    n.push_back({"mc_gauge_green", 20, 80, {}, {}, 3});
    n.push_back({"mc_gauge_red", 20, 80, {}, {}, 0});
    for (const char *f : {"mc_status_num%02d", "mc_at_num%02d", "mc_df_num%02d"})
        for (int d = 0; d < 3; d++) n.push_back({Num(f, d), 200 - 14 * d, 60, {}, {}, 2});
    std::vector<std::string> score;
    for (int d = 0; d < 7; d++) score.push_back(Num("mc_score_num%02d", d));
    n.push_back({"mc_point_plate", 440, 40, score, {}, 0});
    // No labels of its own: a jump of the board's timeline places its parts again, and the
    // monitor would raise its last trigger bits once more (a day start for every jump).
    return TriggerClip(n, {});
}

// Bits 0 to 3 are shared by all the parts of this clip, so the same bit can come from different
// parts: bit 1 from mc_at_df and from the start of either up_down part.
inline Bytes ChangeClip() {
    std::vector<Node> n;
    n.push_back({"mc_at_df", 260, 260, {}, {{"fl_at_df_in", {1, 0}}}, 1});
    n.push_back({"mc_mark", 300, 260, {}, Stops({"fl_start"}), 2});
    for (const char *c : {"mc_pt_up_down", "mc_score_up_down"})
        n.push_back({c, 260, 300, {}, {{"fl_start", {1}}, {"fl_out", {0}}}, 1});
    n.push_back({"mc_level_up", 260, 200, {}, {{"fl_start", {3}}}, 1});
    n.push_back({"mc_surprise_icon", 300, 160, {}, {{"fl_start", {2}}}, 1});
    for (int d = 0; d < 5; d++) n.push_back({Num("mc_pt_num%02d", d), 360 - 14 * d, 300, {}, {}, 2});
    // The main timeline has a label of the same name as the one in mc_at_df, but this one only
    // stops; the bits come from the part's own label.
    return TriggerClip(n, Stops({"fl_at_df_in"}), false);
}

inline Bytes PauseClip() {
    std::vector<Node> n;
    // Each name is added straight after its plate at the same position, so it lies one depth above
    // it.
    for (int p = 1; p <= 3; p++) {
        n.push_back({Num("mc_menu_plate_%d", p), 200, 120 + 40 * p, {"mc_menu_text"}, PlateStops(), 0});
        n.push_back({Num("mc_item_name_%d", p), 200, 120 + 40 * p, {}, {}, 0});
    }
    // Only fl_window_out signals the end, one frame after the jump. It raises no trigger bit.
    return TriggerClip(n, {{"fl_window_in", {}}, {"fl_window_out", {}, true}, {"fl_wide", {}}, {"fl_normal", {}}});
}

// Shared by the card, figure and shot games: the given parts all get the plate labels, and the win
// and lose texts are added to each clip. Parts stand 40 apart from x 100, and an eleventh would
// land on the first again.
inline Bytes GameClip(const std::vector<std::string> &names, const std::vector<std::string> &labels) {
    std::vector<Node> n;
    int i = 0;
    for (const std::string &name : names) n.push_back({name, 100 + 40 * (i++ % 10), 200, {}, PlateStops(), 1});
    for (const char *t : {"mc_win_text", "mc_lose_text"}) n.push_back({t, 200, 60, {}, Stops({"fl_start"}), 0});
    return TriggerClip(n, Stops(labels), false);
}

// No part has children or labels, so all four use the shape timelines directly and the main
// timeline is a single frame.
inline Bytes IntroClip() {
    std::vector<Node> n = {{"mc_face_player", 60, 120, {}, {}, 1},
                           {"mc_face_enemy", 380, 120, {}, {}, 1},
                           {"mc_round_num00", 300, 40, {}, {}, 2},
                           {"mc_round_num01", 280, 40, {}, {}, 2}};
    return TriggerClip(n, {}, false);
}

// Tables for the road: week 1 against fighter 9 (the synthetic duel's second fighter) on stage 12
// with a time limit of 3, every other week likewise.
inline Pack RoadTables() {
    // Starts from the common tables, so pools, events, training and levels stay the same; just the
    // rounds and the opponents are replaced.
    Pack p = Tables();
    // Tables has already filled in its own rounds; without the clear, the new rows would land
    // behind them and not be the first ones.
    p.bytes[kSimTblRound].clear();
    for (int w = 0; w < kSimRounds; w++)
        p.bytes[kSimTblRound].insert(p.bytes[kSimTblRound].end(), {1, 0, 3, 12, 3, 1, 0});
    // One row of eleven words in place of two. That is why the last word of each round above is 0:
    // there is no second opponent left to name.
    p.bytes[kSimTblEnemy] = {9, 0, 3, 999, 999, 999, 999, 999, 999, 999, 999};
    return p;
}

// The day screen's pack (entries as the screen reads them).
inline Bytes DayPack(const Pack &tables = RoadTables()) {
    // Only entries 0 and 5 keep the four zero bytes; the others are assigned below.
    std::vector<Bytes> e(34, Bytes(4, 0));
    e[1] = BoardClip();
    e[2] = IntroClip();
    for (int i : {3, 16, 17, 19, 20, 21, 23}) e[static_cast<size_t>(i)] = Grey(40);
    e[4] = Sky();
    std::vector<std::string> cards;
    for (int c = 0; c < 10; c++) cards.push_back(Num("mc_card_anime%02d", c));
    // The same card clip goes into entries 10, 11 and 12.
    for (int k = 5; k <= 7; k++) e[static_cast<size_t>(5 + k)] = GameClip(cards, {"fl_card_out"});
    e[6] = Grey(13);
    e[7] = Grey(13);
    e[8] = Grey(12);
    e[9] = menupack::MessageWindowPack();
    std::vector<std::string> figures = {"mc_fukidasi_tumi"};
    for (int f = 0; f < 5; f++) figures.push_back(Num("mc_tumi%02d", f));
    e[13] = GameClip(figures, {"fl_game_out"});
    e[14] = GameClip({"mc_shot", "mc_rock00"}, {"fl_game_out"});
    e[15] = PauseClip();
    e[18] = ChangeClip();
    e[22] = Grey(10);
    e[24] = menufile::MenuMessages(220);
    // The tables take consecutive entries from kSimPackRound on, so the order of the table numbers
    // has to match the order in the pack. Negative words, such as the -5 in the training table,
    // keep their bit pattern through the cast.
    for (int t = 0; t < kSimTblCount; t++) {
        Bytes b;
        for (s32 v : tables.bytes[static_cast<size_t>(t)]) clipfile::Put32(b, static_cast<uint32_t>(v));
        e[static_cast<size_t>(kSimPackRound + t)] = b;
    }
    e[31] = Grey(1);
    e[32] = menufile::MenuMessages(350);
    e[33] = menufile::DialogFile();
    return menupack::Pack(e);
}

constexpr int kDayPackFile = 449 + kSimDayPackFile;

// Hands each file's path and contents to write, a plain function pointer, so a lambda passed here
// cannot capture. The folder in gamedata comes without a closing slash, as the archive's path adds
// its own.
inline void WriteBoardFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &),
                            const Pack &tables = RoadTables()) {
    write(gamedata + "/phnvus1/00451.bin", Archive());
    const Bytes day = menufile::StoredBytePairs(DayPack(tables));
    std::string file(day.begin(), day.end());
    // Padded to whole blocks of 2048, as Archive does for itself.
    file.resize((file.size() + 2047) & ~size_t(2047), '\0');
    write(gamedata + versusfile::DiscPath(kDayPackFile), file);
    // Face pictures for three fighters, each in the file at kFaceFileBase plus the fighter's
    // number; all three get the same picture.
    for (int f : {versusfile::kRosterFighter, 11, versusfile::kLockedFighter})
        write(gamedata + versusfile::DiscPath(versusfile::kFaceFileBase + f), versusfile::FacePicture());
}

}  // namespace boardfile
