// Builds the data-center family's archive (menu archive 8, disc file 460 of the synthetic data) for
// tests, the benchmark and whole-program runs: section 1 the menu, 2 the character list, 3 password
// entry, 4 the replay slots; each a packed resource block with its clips (every named clip the
// screens steer), texture files, windows, message tables and the boxes. The password clip's
// "fl_new_character" cues the hand-over to the list clip as the disc's does.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "flash_clip_file.h"
#include "menu_pack_file.h"
#include "title_menu_files.h"

namespace dcfile {
using clipfile::Append;
using clipfile::Bytes;
using menufile::Part;

// The file is written under the number one lower, so 460 ends up as 00459.bin; WriteDcFiles does
// that subtraction, and this constant keeps the disc's own count.
constexpr int kArchiveFile = 460;  // base file 449 + 11

// A screen clip as menufile::ScreenClip, whose main labels listed in `cues` also set trigger bit 0.
inline Bytes CueClip(const std::vector<Part> &parts, const std::vector<std::string> &labels,
                     const std::vector<std::string> &cues) {
    using namespace clipfile;
    Clip c;
    // Frame 0 has no label and places the parts, then runs the "pad" command and stops, so the
    // clip rests there until it is sent to a label.
    Bytes f0 = menufile::PlaceParts(c, parts, menufile::MarkChild);
    Bytes start = ActCommand("pad", "true");
    Append(start, ActStop());
    Append(f0, Actions(start));
    c.main.depths = static_cast<int>(parts.size());
    c.main.frames = {{"", f0}};
    // Each label gets a frame of its own, behind frame 0 and in the order given. A cue that is not
    // among the labels has no frame to go to and is dropped without a message.
    for (const std::string &l : labels) {
        Bytes a;
        for (const std::string &q : cues)
            if (q == l) Append(a, ActCommand("trig", "0"));
        // The stop goes in behind the trigger command, so a cued frame sets its trigger bit first
        // and then holds.
        Append(a, ActStop());
        c.main.frames.push_back({l, Actions(a)});
    }
    return Build(c);
}

// Both numbers are handed to snprintf, and a format with a single %d simply ignores b. The result
// is cut at 47 characters, so a longer clip name would lose its end.
inline std::string Name(const char *fmt, int a, int b = 0) {
    char s[48];
    std::snprintf(s, sizeof s, fmt, a, b);
    return s;
}

inline std::vector<std::string> Plate() {
    // PlateLabels returns a list of its own here, so adding "fl_on_loop" changes nothing for other
    // users of the plain plate labels.
    std::vector<std::string> l = menufile::PlateLabels();
    l.push_back("fl_on_loop");
    return l;
}

// The guide, the background strip, the arrows and scroll bar of a list.
inline void Guide(std::vector<Part> &parts) {
    // The parts are appended to the caller's list, so the guide clips come first in the screens
    // that call this before adding their own.
    parts.push_back({"mc_compane_3", 0, 20, {}, {}, 3});
    parts.push_back({"mc_guide_eye", 30, 330, {}, {}, 2});
    parts.push_back({"mc_guide_mouth", 30, 350, {}, {}, 2});
}
inline void ListParts(std::vector<Part> &parts) {
    // The four plates stand 60 apart, at y 110, 170, 230 and 290.
    for (int n = 1; n <= 4; n++)
        parts.push_back({Name("mc_menu_plate2_%d", n), 180, 110 + 60 * (n - 1), {"mc_menu_text1_on", "mc_menu_text2_on"},
                         Plate(), 0});
    parts.push_back({"mc_yajirusi_up", 460, 100, {"mc_yajirusi_icon_up"}, {}, 0});
    parts.push_back({"mc_yajirusi_down", 460, 300, {"mc_yajirusi_icon_down"}, {}, 0});
    parts.push_back({"mc_scroll_bar_point", 490, 110, {}, {}, 2});
    parts.push_back({"mc_single_chara_r", 330, 320, {}, {}, 1});
    parts.push_back({"mc_status_ability_base2_1", 40, 330, {"mc_text_ability_1", "mc_status_ability_plus_5"}, {}, 0});
    // The four smaller ability rows are 16 apart, from y 366 for k = 1 to y 414 for k = 4.
    for (int k = 1; k <= 4; k++)
        parts.push_back({Name("mc_status_ability_base1_%d", k), 40, 350 + 16 * k,
                         {"mc_text_ability_1", "mc_status_ability_plus_1", "mc_status_ability_minus_1"}, {}, 0});
    parts.push_back({"mc_status_attribute", 20, 330, {}, {}, 1});
    // The four text clips share one position; they are told apart by name, not by place.
    for (const char *t : {"mc_name_text_l", "mc_form_text_l", "mc_name_text_r", "mc_form_text_r"})
        parts.push_back({t, 40, 60, {}, {}, 0});
}
inline const std::vector<std::string> &ListLabels() {
    // Built on the first call and then shared, hence the const reference. Both list clips and the
    // second password clip take their labels from here, so a label added or removed changes all
    // three.
    static const std::vector<std::string> l = {"fl_chara_list_in",     "fl_chara_list_out",   "fl_chara_list_up",
                                               "fl_chara_list_down",   "fl_chara_list_cancel", "fl_chara_details_in",
                                               "fl_chara_details_out", "fl_new_character",     "fl_input_in",
                                               "fl_evo_in",            "fl_evo_cansel"};
    return l;
}

inline Bytes Grey(int n) {
    // All n images of the file are the same 8 by 8 picture, so a test can't tell from the pixels
    // which index was drawn.
    const menupack::Image grey{8, 8, menupack::GreyTexel};
    return menupack::TexFile(std::vector<menupack::Image>(n, grey));
}
inline Bytes Sky() { return menupack::TexFile({menupack::Image{64, 64, menufile::SkyTexel}}); }

// ---- section 1: the menu ----
inline Bytes MenuClip() {
    std::vector<Part> parts;
    Guide(parts);
    // The plates stand at y 160, 220 and 280.
    for (int n = 1; n <= 3; n++)
        parts.push_back({Name("mc_menu_plate_%d", n), 120, 100 + 60 * n, {"mc_menu_text_on", "mc_menu_text_off"}, Plate(), 0});
    return menufile::ScreenClip(parts, {"fl_out"});
}
inline Bytes MenuSection() {
    // An entry's index is its place in the packed section, so the numbers below must stay as they
    // are. A new entry needs a larger size here, since the assignments do not check the index.
    std::vector<Bytes> e(13);
    // Four zero bytes fill a place that has no real content, which keeps the entries behind it at
    // their numbers.
    e[0] = Bytes(4, 0);
    e[1] = Bytes(4, 0);
    e[2] = menupack::MessageWindowPack();
    e[3] = menupack::IconWindowPack();
    e[4] = menufile::MenuMessages(64);
    e[5] = MenuClip();
    e[6] = Sky();
    for (int k : {7, 8, 10, 11}) e[k] = Grey(8);
    e[9] = menupack::WordImages(16);
    e[12] = menufile::DialogFile();
    return menupack::Pack(e);
}

// ---- section 2: the character list ----
inline Bytes ListClip0() {
    std::vector<Part> parts;
    Guide(parts);
    // ListParts already brings the name and form text clips, so this clip adds just the two plates
    // behind them further down.
    ListParts(parts);
    for (int n = 1; n <= 3; n++)
        parts.push_back({Name("menu_plate_%d", n), 300, 120 + 40 * n, {"mc_menu_text_on", "mc_menu_text_off"}, Plate(), 0});
    parts.push_back({"mc_name_plate_l", 40, 40, {"ch_name_plate"}, {}, 0});
    parts.push_back({"mc_form_plate_l", 40, 70, {"ch_form_plate"}, {}, 0});
    return menufile::ScreenClip(parts, ListLabels());
}
inline Bytes ListClip1() {
    std::vector<Part> parts;
    // Eight rows, 40 apart, from y 100 to y 380. Each carries its icons and both plate states as
    // children.
    for (int n = 1; n <= 8; n++)
        parts.push_back({Name("mc_list_plate_%d", n), 200, 60 + 40 * n,
                         {"mc_icon_custom", "mc_icon_item_cost", "mc_icon_item_type", "mc_list_plate_off",
                          "mc_list_plate_on", "mc_dammy_text"},
                         Plate(), 0});
    for (const char *t : {"mc_name_text_l", "mc_form_text_l", "mc_name_plate_l", "mc_ability_limit_big_num",
                          "mc_ability_limit_s_num"})
        parts.push_back({t, 40, 60, {}, {}, 0});
    return menufile::ScreenClip(parts, ListLabels());
}
inline Bytes ListSection() {
    // Places 0 to 22 are all filled below, some through the loop over the image files, so check
    // that loop too before giving an index to something else.
    std::vector<Bytes> e(23);
    e[0] = Bytes(4, 0);
    e[1] = Sky();
    for (int k : {2, 3, 4, 6, 7, 8, 19, 20}) e[k] = Grey(18);
    e[5] = ListClip0();
    e[9] = ListClip1();
    e[10] = Bytes(4, 0);
    e[11] = menupack::MessageWindowPack();
    e[12] = menufile::DialogFile();
    e[13] = menufile::MenuMessages(64);
    e[14] = Bytes(4, 0);
    e[15] = Bytes(4, 0);
    e[16] = menupack::ItemHelpPack();
    e[17] = menufile::MenuMessages(200);
    e[18] = menufile::MenuMessages(200);
    e[21] = menufile::MenuMessages(360);
    e[22] = menufile::MenuMessages(8);
    return menupack::Pack(e);
}

// ---- section 3: password entry ----
// Every key clip ("mc_input_code_R_CC"), the typed line's 34 glyph clips and the cursor.
inline Bytes PassClip0() {
    std::vector<Part> parts;
    Guide(parts);
    const std::vector<std::string> keyKids = {"mc_text_input_code_a_on", "mc_text_input_code_d_on",
                                              "mc_text_input_code_e_on"};
    // The column is padded to two digits: key(2, 7) adds "mc_input_code_2_07" at x 20 + 224 = 244
    // and y 230 + 72 = 302.
    auto key = [&](int r, int c) {
        parts.push_back({Name("mc_input_code_%d_%02d", r, c), 20 + 32 * c, 230 + 36 * r, keyKids, Plate(), 0});
    };
    // The rows differ in length, 14, 12, 14 and 11 keys, 51 in all. Columns count from 1, as in
    // the clip names.
    for (int c = 1; c <= 14; c++) key(1, c);
    for (int c = 1; c <= 12; c++) key(2, c);
    for (int c = 1; c <= 14; c++) key(3, c);
    for (int c = 1; c <= 11; c++) key(4, c);
    const std::vector<std::string> buttonKids = {"mc_text_input_code_b_on", "mc_text_input_code_b_off",
                                                 "mc_text_input_code_c_on", "mc_text_input_code_c_off"};
    // Row 5 holds three wide buttons at x 180, 320 and 460 instead of keys, with an on and an off
    // child for each of two texts.
    for (int c = 1; c <= 3; c++)
        parts.push_back({Name("mc_input_code_5_%02d", c), 40 + 140 * c, 420, buttonKids, Plate(), 0});
    // Two lines of 17 glyphs make up the 34, each line running from x 48 to x 496 with 28 between
    // neighbours.
    for (int i = 1; i <= 17; i++) {
        parts.push_back({Name("mc_input_pass_1_%02d", i), 20 + 28 * i, 120, {}, {}, 2});
        parts.push_back({Name("mc_input_pass_2_%02d", i), 20 + 28 * i, 160, {}, {}, 2});
    }
    parts.push_back({"mc_input_cursor", 40, 130, {}, {}, 2});
    parts.push_back({"mc_text_keyboard", 0, 220, {}, {}, 3});
    // The cue goes on "fl_new_character" alone; the four other labels just stop.
    return CueClip(parts, {"fl_input_in", "fl_input_out", "fl_failure_in", "fl_failure_out", "fl_new_character"},
                   {"fl_new_character"});
}
inline Bytes PassClip1() {
    std::vector<Part> parts;
    Guide(parts);
    ListParts(parts);
    // These labels include "fl_new_character" as well, but through ScreenClip it sets no trigger;
    // the cue belongs to PassClip0.
    return menufile::ScreenClip(parts, ListLabels());
}
// The fighter grid: count, then 36-byte cells (fighter id first) from byte 16.
inline Bytes Grid(const std::vector<int32_t> &ids) {
    // With ids {5, 300} the block has 88 bytes: the count 2 at byte 0, 5 at byte 16 and 300 at
    // byte 52. An empty list gives the 16-byte head with a count of 0.
    Bytes g(16 + 36 * ids.size(), 0);
    // Writes the low byte first, whatever the host's byte order. The cast to unsigned makes a
    // negative id well defined: -1 becomes four bytes of 0xFF.
    auto put = [&g](size_t at, int32_t v) {
        for (int k = 0; k < 4; k++) g[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
    };
    put(0, static_cast<int32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); i++) put(16 + 36 * i, ids[i]);
    return g;
}
inline Bytes PassSection(const std::vector<int32_t> &grid) {
    // Places 0 to 21 are all filled, and the caller's fighter grid goes to place 20.
    std::vector<Bytes> e(22);
    e[0] = Bytes(4, 0);
    for (int k : {1, 2, 3, 4, 5, 11, 15, 16}) e[k] = Grey(14);
    e[6] = menupack::MessageWindowPack();
    e[7] = menufile::DialogFile();
    e[8] = menufile::MenuMessages(64);
    e[9] = Bytes(4, 0);
    e[10] = Sky();
    e[12] = Bytes(4, 0);
    e[13] = menufile::MenuMessages(200);
    e[14] = menufile::MenuMessages(200);
    e[17] = PassClip0();
    e[18] = PassClip1();
    e[19] = Bytes(4, 0);
    e[20] = Grid(grid);
    e[21] = menufile::MenuMessages(8);
    return menupack::Pack(e);
}

// ---- section 4: the replay slots ----
inline Bytes ReplayClip() {
    std::vector<Part> parts;
    parts.push_back({"mc_no_data", 200, 200, {}, {"fl_no_data_in", "fl_no_data_out", "fl_no_data_out_in"}, 0});
    parts.push_back({"mc_menu_play_plate", 200, 380, {"mc_menu_text1_on", "mc_menu_text1_off"}, Plate(), 0});
    parts.push_back({"mc_yajirusi_up", 460, 100, {"mc_yajirusi_icon_up"}, {}, 0});
    parts.push_back({"mc_yajirusi_down", 460, 300, {"mc_yajirusi_icon_down"}, {}, 0});
    for (int d = 0; d < 2; d++) parts.push_back({Name("mc_list_num_%d", d), 60 + 30 * d, 60, {}, {}, 2});
    // The ten character bases stand 44 apart, from x 40 to x 436.
    for (int i = 0; i < 10; i++) parts.push_back({Name("mc_chara_base_%d", i), 40 + 44 * i, 260, {}, {}, 1});
    return menufile::ScreenClip(parts, {"fl_next_file", "fl_list_out"});
}
inline Bytes ReplaySection() {
    std::vector<Bytes> e(10);
    e[0] = Bytes(4, 0);
    e[1] = ReplayClip();
    for (int k : {2, 3, 4, 7}) e[k] = Grey(14);
    e[5] = menufile::DialogFile();
    e[6] = Sky();
    // Entry 8 is a pack inside the pack, with 166 places. Place 0 is then replaced by four zero
    // bytes, which leaves image files at 1 to 165.
    std::vector<Bytes> chips(166, Grey(1));
    chips[0] = Bytes(4, 0);
    e[8] = menupack::Pack(chips);
    e[9] = Bytes(4, 0);
    return menupack::Pack(e);
}

// Menu archive 8: words 1 to 4 the packed sections, 2,048-byte aligned.
inline std::string DcArchive(const std::vector<int32_t> &grid) {
    const Bytes sections[4] = {MenuSection(), ListSection(), PassSection(grid), ReplaySection()};
    // The 64-byte head starts as zeros. Bytes 4 to 19 receive the four section offsets; word 0 and
    // the rest stay 0.
    Bytes arc(64, 0);
    for (int i = 0; i < 4; i++) {
        // Padding comes before the offset is taken, otherwise the head would point at the padding
        // and not at the section.
        menupack::Align(arc, 64);
        const uint32_t at = static_cast<uint32_t>(arc.size());
        for (int k = 0; k < 4; k++) arc[4 * (i + 1) + k] = static_cast<uint8_t>(at >> (8 * k));
        // The section is added in its stored form, so the next offset follows from that length and
        // not from the length of the plain section.
        Append(arc, menufile::StoredBytePairs(sections[i]));
    }
    // Rounds up to the next multiple of 2,048: 5,000 bytes become 6,144, while 4,096 stay as they
    // are.
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}

inline void WriteDcFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &),
                         const std::vector<int32_t> &grid) {
    // The path is "/phnvus1/00459.bin", joined straight to `gamedata`, which therefore comes
    // without a slash at its end. How the bytes reach the disk is up to the caller's `write`.
    char name[32];
    std::snprintf(name, sizeof name, "/phnvus1/%05d.bin", kArchiveFile - 1);  // entry = file - 1
    write(gamedata + name, DcArchive(grid));
}

}  // namespace dcfile
