// Builds the tournament family's data for tests and whole-program runs: the tournament archive
// (menu archive 4: section 1 the menu, section 2 the entry select), a bracket archive per kind,
// the background files and the table block (computer rows, prizes, the fighter grid).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "flash_clip_file.h"
#include "menu/story/tour.h"
#include "menu_pack_file.h"
#include "title_menu_files.h"
#include "versus_files.h"

namespace tourfile {
using clipfile::Append;
using clipfile::Bytes;
using menufile::Part;

constexpr int kArchiveFile = 451;     // base file 449 + 2 (menu archive 4)
constexpr int kBracketFile = 455;     // base file 449 + 6, + kind
constexpr int kBackgroundFile = 969;  // + kind
constexpr int kInviteFile = 964;      // + band
constexpr int kPortraitFile = 1820;   // + fighter

inline void Put32(Bytes &b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Three offsets, then 15 computer rows (level 1 + difficulty, no items), 5 prize rows (money
// 1000 / 500 by difficulty + 1, nothing else), and the grid of `ids` (no forms).
inline Bytes Tables(const std::vector<int32_t> &ids) {
    const uint32_t cpuAt = 16, prizeAt = cpuAt + sizeof(LTourCpu) * kTourCpuRows,
                   gridAt = prizeAt + sizeof(LTourPrize) * kTourKinds;
    Bytes b(gridAt + 4 + ids.size() * sizeof(ChrGridCell), 0);
    Put32(b, 0, cpuAt);
    Put32(b, 4, prizeAt);
    Put32(b, 8, gridAt);
    for (int r = 0; r < kTourCpuRows; r++) {
        LTourCpu c = {};
        c.cpuLevel = 1 + r / kTourRounds;
        std::memcpy(b.data() + cpuAt + r * sizeof c, &c, sizeof c);
    }
    for (int k = 0; k < kTourKinds; k++) {
        LTourPrize p = {};
        for (auto &row : p.prize)
            for (int32_t &v : row) v = -1;
        for (int l = 0; l < kTourLevels; l++) {
            p.prize[kTourPrizeWinMoney][l] = 1000 * (l + 1);
            p.prize[kTourPrizeSecondMoney][l] = 500 * (l + 1);
        }
        std::memcpy(b.data() + prizeAt + k * sizeof p, &p, sizeof p);
    }
    Put32(b, gridAt, static_cast<uint32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); i++) {
        ChrGridCell c = {};
        c.id = ids[i];
        std::memcpy(b.data() + gridAt + 4 + i * sizeof c, &c, sizeof c);
    }
    return b;
}

// The prize table of the menu (TourInfo): five rows.
inline Bytes Info() {
    const Bytes t = Tables({4});
    const uint32_t prizeAt = 16 + sizeof(LTourPrize) * 0 + sizeof(LTourCpu) * kTourCpuRows;
    return Bytes(t.begin() + prizeAt, t.begin() + prizeAt + sizeof(LTourPrize) * kTourKinds);
}

inline std::string Num(const char *fmt, int n) {
    char b[48];
    std::snprintf(b, sizeof b, fmt, n);
    return b;
}

inline Bytes MenuClip() {
    std::vector<Part> parts;
    parts.push_back({"mc_guide", 20, 300, {"mc_guide_eye", "mc_guide_mouth"}, {}, 0});
    for (int n = 1; n <= 2; n++)
        parts.push_back({Num("mc_menu_plate_%02d", n), 120, 60 + 40 * n, {"mc_menu_text_off", "mc_menu_text_on"},
                         menufile::PlateLabels(), 0});
    for (int n = 1; n <= 5; n++)
        parts.push_back({Num("mc_taikai_plate_%02d", n), 260, 40 + 40 * n, {}, menufile::PlateLabels(), 1});
    for (int n = 1; n <= 3; n++)
        parts.push_back({Num("mc_zorvane_off_%02d", n), 100 + 60 * n, 360, {}, menufile::PlateLabels(), 2});
    parts.push_back({"mc_taikaititle_plate", 240, 30, {}, menufile::PlateLabels(), 1});
    parts.push_back({"mc_timer", 400, 20, {"mc_timer_num01", "mc_timer_num02"}, {}, 0});
    for (const char *arrow : {"mc_yajirusi_r", "mc_yajirusi_l", "mc_suji_01", "mc_icon_ship"})
        parts.push_back({arrow, 460, 120, {}, {}, 2});
    return menufile::ScreenClip(parts, {"fl_menu_in", "fl_menu_cansel", "fl_taikaisentaku_in", "fl_taikaisentaku_cancel",
                                        "fl_taikai_setumei_in", "fl_taikai_setumei_cancel", "fl_nanidoi_in",
                                        "fl_nanidoi_cancel", "fl_ninzu_in", "fl_ninzu_cancel"});
}
inline Bytes AnimClip(const std::vector<Part> &parts, const std::vector<std::string> &labels);
inline Bytes InviteClip() { return AnimClip({{"mc_invite", 100, 100, {}, {}, 0}}, {"fl_taikai_syotai_in", "fl_taikai_syotai_out"}); }

// The menu's section: 1 clip, 2 background, 3 textures, 4 the invitation clip, 5 message window,
// 6 icon window, 7 icon textures, 8 messages, 9 subtitles, 10 the prize table.
inline Bytes MenuSection() {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(11);
    e[0] = Bytes(4, 0);
    e[1] = MenuClip();
    e[2] = menupack::TexFile({Image{64, 64, menufile::SkyTexel}});
    e[3] = menupack::TexFile(std::vector<Image>(8, grey));
    e[4] = InviteClip();
    e[5] = menupack::MessageWindowPack();
    e[6] = menupack::IconWindowPack();
    e[7] = menupack::WordImages(16);
    e[8] = menufile::MenuMessages(64);
    e[9] = Bytes(4, 0);
    e[10] = Info();
    return menupack::Pack(e);
}

// Fighter names (and form names): one short line per fighter id.
inline Bytes Names() {
    std::vector<std::u16string> names;
    for (int i = 0; i < 250; i++) names.push_back(u"\uFEFFF" + std::u16string(1, static_cast<char16_t>('A' + i % 26)));
    return menupack::TextBlock(names);
}

inline Bytes EntryPanelClip() {
    std::vector<Part> parts;
    parts.push_back({"mc_single_chara_l", 40, 60, {}, {}, 1});
    for (const char *n : {"mc_name_text_l", "mc_form_text_l", "mc_plate_text"}) parts.push_back({n, 40, 200, {}, {}, 2});
    for (int i = 0; i < 8; i++) {
        parts.push_back({Num("mc_entry_text_%d", i), 300 + 24 * i, 20, {}, {"fl_loop", "fl_stop"}, 2});
        parts.push_back({Num("mc_entry_decision_text_%d", i), 300 + 24 * i, 44, {}, {}, 2});
    }
    return menufile::ScreenClip(parts, {"fl_in"});
}
inline Bytes GridClip() {
    std::vector<Part> parts;
    for (int i = 0; i < 7; i++)
        parts.push_back({Num("mc_chara_chip_%03d", i), 60 + 56 * i, 380, {}, menufile::PlateLabels(), 0});
    for (const char *n : {"mc_yajirusi_up", "mc_yajirusi_down", "mc_chara_mask"}) parts.push_back({n, 470, 380, {}, {}, 2});
    return menufile::ScreenClip(parts, {"fl_reel_up", "fl_reel_down", "fl_form", "fl_out"});
}
inline Bytes PlatesClip() {
    std::vector<Part> parts;
    for (int j = 1; j <= 4; j++)
        parts.push_back({Num("mc_custom_plate_%d", j), 320, 100 + 40 * j, {"mc_yajirusi"}, menufile::PlateLabels(), 0});
    for (int j = 1; j <= 8; j++)
        parts.push_back({Num("mc_color_plate_%d", j), 320, 300, {"mc_color_text_off", "mc_color_text_on"},
                         menufile::PlateLabels(), 0});
    return menufile::ScreenClip(parts, {"fl_custom_in", "fl_custom_cansel", "fl_color_in", "fl_color_cansel",
                                        "fl_color_ok"});
}
inline Bytes GuideClip(int figures) {
    std::vector<Part> parts;
    for (int g = 1; g <= figures; g++) {
        const std::string guide = Num("mc_guide_%02d", g);
        parts.push_back({guide, 20 + 200 * (g - 1), 300, {guide + "_eye", guide + "_mouth"}, {}, 0});
    }
    return menufile::ScreenClip(parts, {"fl_guide_in", "fl_guide_out"});
}

// The entry select's section: 1..3 panel, grid and plate clips, 4..8 the guide clip of each kind,
// 9..12 texture files, 13 item panel, 14 message window, 15 item help, 16 messages, 17 subtitles,
// 18 chips, 19 names, 20 forms, 21 the table block (its grid).
inline Bytes EntrySection(const std::vector<int32_t> &grid) {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(22);
    e[0] = Bytes(4, 0);
    e[1] = EntryPanelClip();
    e[2] = GridClip();
    e[3] = PlatesClip();
    for (int k = 0; k < kTourKinds; k++) e[4 + k] = GuideClip(k == 4 ? 2 : 1);
    for (int k = 9; k <= 12; k++) e[k] = menupack::TexFile(std::vector<Image>(8, grey));
    e[13] = versusfile::ItemPanelPack();
    e[14] = menupack::MessageWindowPack();
    e[15] = menupack::MessageWindowPack();
    e[16] = menufile::MenuMessages(256);
    e[17] = Bytes(4, 0);
    e[18] = versusfile::ChipPack(250);
    e[19] = Names();
    e[20] = Names();
    e[21] = Tables(grid);
    return menupack::Pack(e);
}

// Menu archive 4: words 1 and 2 the packed sections, 2,048-byte aligned.
inline std::string Archive(const Bytes &menu, const Bytes &entry) {
    Bytes arc(64, 0);
    Put32(arc, 4, static_cast<uint32_t>(arc.size()));
    Append(arc, menufile::StoredBytePairs(menu));
    menupack::Align(arc, 16);
    Put32(arc, 8, static_cast<uint32_t>(arc.size()));
    Append(arc, menufile::StoredBytePairs(entry));
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}
inline std::string Archive(const std::vector<int32_t> &grid) { return Archive(MenuSection(), EntrySection(grid)); }

// A clip like a screen clip whose first frame and every label frame also raise the end mark (and
// trigger and sound bit 0), so the screens' waits on an animation's end go on at once.
inline Bytes AnimClip(const std::vector<Part> &parts, const std::vector<std::string> &labels) {
    using namespace clipfile;
    Clip c;
    c.shapes = menufile::Shapes();
    for (int k = 0; k < 4; k++) c.timelines.push_back({1, {{"", PlaceShape(1, k, Matrix(0))}}});
    auto ending = [] {
        Bytes a = ActCommand("trigger", "end");
        Append(a, ActCommand("trig", "0"));
        Append(a, ActCommand("se", "0"));
        Append(a, ActStop());
        return a;
    };
    Bytes f0;
    int depth = 1;
    for (const Part &p : parts) {
        Append(f0, PlaceClip(depth++, p.shape, Move(p.x * 20, p.y * 20), p.name));
        c.instances.push_back(p.shape);
    }
    Bytes start = ActCommand("pad", "true");
    Append(start, ending());
    Append(f0, Actions(start));
    c.main.depths = static_cast<int>(parts.size());
    c.main.frames = {{"", f0}};
    for (const std::string &l : labels) c.main.frames.push_back({l, Actions(ending())});
    return Build(c);
}

inline Bytes Packed(const std::vector<Bytes> &entries) { return menufile::StoredBytePairs(menupack::Pack(entries)); }

// A bracket archive: 1..6 clips (bracket, versus, win, guide, result panel, title), 7..11
// textures, 12 message window, 13 card questions, 14 get window, 15 messages, 16 subtitles, 17
// names, 18 forms, 19 chips, 20 the table block.
// With `damaged` its grid count is 0, which the table reader refuses.
inline Bytes BracketArchive(const std::vector<int32_t> &grid, bool damaged = false) {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(21);
    e[0] = Bytes(4, 0);
    std::vector<Part> tree;
    for (int i = 0; i < kTourEntrants; i++) {
        tree.push_back({Num("mc_tournament_frame_%d", i), 0, 0, {}, {}, 0});
        tree.push_back({Num("mc_tournament_chara%d", i), 0, 0, {}, {}, 1});
    }
    tree.push_back({"mc_yajirusi_r", 480, 200, {}, {}, 2});
    tree.push_back({"mc_yajirusi_l", 10, 200, {}, {}, 2});
    e[1] = AnimClip(tree, {});
    std::vector<std::string> vs, win;
    for (int n = 1; n <= 5; n++) {
        vs.push_back(Num("fr_vs_action_%d", n));
        win.push_back(Num("fr_win_action_%dL", n));
        win.push_back(Num("fr_win_action_%dR", n));
    }
    e[2] = AnimClip({{"mc_vs_frame", 200, 200, {}, {}, 1}}, vs);
    e[3] = AnimClip({{"mc_win_frame", 200, 180, {}, {}, 1}}, win);
    e[4] = menufile::ScreenClip({{"mc_guide_01_0", 20, 300, {"mc_guide_01_0_eye", "mc_guide_01_0_mouth"}, {}, 0},
                                 {"mc_guide_02_0", 220, 300, {"mc_guide_02_0_eye", "mc_guide_02_0_mouth"}, {}, 0}},
                                {"fl_guide_in", "fl_guide_out"});
    std::vector<Part> panel;
    for (const char *side : {"l", "r"})
        for (const char *n : {"mc_name_text_", "mc_form_text_", "mc_player_plate_", "mc_win_mark_"})
            panel.push_back({std::string(n) + side, side[0] == 'l' ? 40 : 300, 100, {}, {}, 0});
    e[5] = AnimClip(panel, {"fl_in", "fl_out"});
    e[6] = AnimClip({{"mc_round_title", 120, 20, {}, {}, 0}, {"mc_result_text", 120, 60, {}, {}, 0}},
                    {"fl_title_in", "fl_direct_out", "fl_haiboku_in", "fl_yusyo_in", "fl_yusyo_out", "fl_jyunyusyo_in"});
    for (int k = 7; k <= 11; k++) e[k] = menupack::TexFile(std::vector<Image>(8, grey));
    e[12] = menupack::MessageWindowPack();
    e[13] = menufile::DialogFile();
    e[14] = menupack::ItemWindowPack();
    e[15] = menufile::MenuMessages(256);
    e[16] = Bytes(4, 0);
    e[17] = Names();
    e[18] = Names();
    e[19] = versusfile::ChipPack(250);
    e[20] = Tables(grid);
    if (damaged) Put32(e[20], 16 + sizeof(LTourCpu) * kTourCpuRows + sizeof(LTourPrize) * kTourKinds, 0);
    return Packed(e);
}

// A background file: 1 clip (the cloud layer), 2 the picture, 3 textures.
inline Bytes Background() {
    using menupack::Image;
    std::vector<Bytes> e(4);
    e[0] = Bytes(4, 0);
    e[1] = menufile::ScreenClip({{"mc_bg_move_obj_kumo", 0, 40, {}, {}, 3}}, {});
    e[2] = menupack::TexFile({Image{64, 64, menufile::SkyTexel}});
    e[3] = menupack::TexFile(std::vector<Image>(11, {8, 8, menupack::GreyTexel}));
    return Packed(e);
}
// An invitation picture: a pack whose entry 1 is its texture file.
inline Bytes Invitation() {
    return Packed({Bytes(4, 0), menupack::TexFile({menupack::Image{64, 32, menufile::NoticeTexel}})});
}

inline std::string Str(const Bytes &b) { return std::string(b.begin(), b.end()); }

// Everything a tournament over `grid` reads, in a synthetic install's data folder.
inline void WriteTourFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &),
                           const std::vector<int32_t> &grid) {
    write(gamedata + versusfile::DiscPath(kArchiveFile), Archive(grid));
    for (int k = 0; k < kTourKinds; k++) {
        write(gamedata + versusfile::DiscPath(kBracketFile + k), Str(BracketArchive(grid)));
        write(gamedata + versusfile::DiscPath(kBackgroundFile + k), Str(Background()));
        write(gamedata + versusfile::DiscPath(kInviteFile + k), Str(Invitation()));
    }
    for (int32_t f : grid)
        if (f >= 0 && f <= 160) write(gamedata + versusfile::DiscPath(kPortraitFile + f), versusfile::FacePicture());
}
}  // namespace tourfile
