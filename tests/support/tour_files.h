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

namespace tourfile {
using clipfile::Append;
using clipfile::Bytes;
using menufile::Part;

constexpr int kArchiveFile = 453;    // base file 449 + 4 (menu archive 4)
constexpr int kBracketFile = 455;    // base file 449 + 6, + kind
constexpr int kBackgroundFile = 969;  // + kind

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
inline Bytes InviteClip() {
    return menufile::ScreenClip({{"mc_invite", 100, 100, {}, {}, 0}}, {"fl_taikai_syotai_in", "fl_taikai_syotai_out"});
}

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
    e[13] = menupack::ItemWindowPack();
    e[14] = menupack::MessageWindowPack();
    e[15] = menupack::ItemWindowPack();
    e[16] = menufile::MenuMessages(256);
    e[17] = Bytes(4, 0);
    e[18] = Bytes(4, 0);
    e[19] = menufile::MenuMessages(256);
    e[20] = menufile::MenuMessages(256);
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
}  // namespace tourfile
