// Builds the versus family's files for whole-program runs, tests and fuzz seeds: the family's
// menu archive (disc file 449: section 1 the duel settings menu, section 2 the versus select), the
// select's face and stage pictures, and the pad script that walks from the title to the select.
// The select's roster is fighter 4, the random cell, fighter 9 (locked on a new card, so shown as
// empty) and the custom cell; its stages are 12 and the random stage, so both picks lead to the
// synthetic data's own battle files.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "byte_pair_file.h"
#include "flash_clip_file.h"
#include "menu_pack_file.h"
#include "title_menu_files.h"

namespace versusfile {
using clipfile::Append;
using clipfile::Bytes;
using clipfile::Put32;
using menufile::Part;

constexpr int kArchiveFile = 449;         // menu archive 5
constexpr int kFaceFileBase = 1820;       // + fighter id
constexpr int kStagePictureBase = 1721;   // + stage id
constexpr int kRosterFighter = 4, kLockedFighter = 9, kStage = 12;

// The disc file `id`'s path below the data root (files 1-3400 are entries of the second folder).
inline std::string DiscPath(int id) {
    char name[32];
    std::snprintf(name, sizeof name, "/phnvus1/%05d.bin", id - 1);
    return name;
}

// The duel settings menu's clip: pad input on from the first frame; the labels the menu jumps to
// stop.
inline Bytes DuelClip() {
    using namespace clipfile;
    Clip c;
    Bytes start = ActCommand("pad", "true");
    Append(start, ActStop());
    c.main.depths = 0;
    c.main.frames = {{"", Actions(start)}};
    for (const char *l : {"fl_mode_1", "fl_mode_1_cansel", "fl_exit"}) c.main.frames.push_back({l, Actions(ActStop())});
    return Build(c);
}

// The duel menu's section: entry 19 the clip, the others empty.
inline Bytes DuelSection() {
    std::vector<Bytes> entries(28);
    entries[19] = DuelClip();
    return menupack::Pack(entries);
}

inline std::string Name(const char *format, int n) {
    char name[40];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

inline uint32_t PlateTexel(int x, int y) { return 0x80000000u | static_cast<uint32_t>(0x40 + x) << 8 | (0x30 + y); }

// The select's main clip (entry 15): faces, names, the stage grid with its chips and the music
// chip; every main label the screen jumps to is one frame that stops.
inline Bytes MainClip() {
    std::vector<Part> parts;
    auto add = [&parts](const std::string &name, int x, int y, std::vector<std::string> children,
                        std::vector<std::string> labels, int shape) {
        parts.push_back({name, x, y, std::move(children), std::move(labels), shape});
    };
    add("mc_single_chara_l", 40, 60, {}, {}, 1);
    add("mc_single_chara_r", 430, 60, {}, {}, 1);
    for (const char *n : {"mc_face_mask_l", "mc_face_mask_r", "mc_map_mask"}) add(n, 0, 0, {}, {}, 2);
    add("mc_name_text_l", 20, 200, {}, {}, 0);
    add("mc_name_text_r", 300, 200, {}, {}, 0);
    add("mc_form_text_l", 20, 226, {}, {}, 2);
    add("mc_form_text_r", 300, 226, {}, {}, 2);
    add("mc_map_name", 100, 260, {}, {}, 0);
    for (int i = 0; i < 12; i++)
        add(Name("mc_map_chip_%02d", i), 60 + 64 * (i % 6), 300 + 40 * (i / 6), {}, menufile::PlateLabels(), 1);
    add("mc_bgm_now", 100, 400, {"mc_bgm_now_text_off", "mc_bgm_now_text_on"}, menufile::PlateLabels(), 0);
    add("mc_yajirusi_icon_up", 470, 290, {}, {}, 2);
    add("mc_yajirusi_icon_down", 470, 380, {}, {}, 2);
    return menufile::ScreenClip(parts, {"fl_map", "fl_map_cansel", "fl_vs", "fl_bgm", "fl_bgm_cansel", "fl_reel_down",
                                        "fl_reel_up"});
}

// A side's chip clip (entries 24 and 25): fourteen chips and the row labels.
inline Bytes ChipClip(int side) {
    std::vector<Part> parts;
    const int x = side ? 280 : 20;
    for (int i = 0; i < 14; i++)
        parts.push_back({Name("mc_chara_chip_%03d", i), x + 32 * (i % 7), 120 + 40 * (i / 7), {}, menufile::PlateLabels(), 1});
    parts.push_back({"mc_plate_text", x, 100, {}, {}, 2});
    parts.push_back({"mc_chara_mask", x, 120, {}, {}, 2});
    parts.push_back({"mc_yajirusi_icon_up", x + 230, 110, {}, {}, 2});
    parts.push_back({"mc_yajirusi_icon_down", x + 230, 170, {}, {}, 2});
    return menufile::ScreenClip(parts, {"fl_in", "fl_out", "fl_form", "fl_reel_down", "fl_reel_up"});
}

// A side's plate clip (entries 32 and 33): the item-set plates and the costume plates.
inline Bytes PlateClip(int side) {
    std::vector<Part> parts;
    const int x = side ? 300 : 40;
    for (int j = 1; j <= 4; j++)
        parts.push_back({Name("mc_custom_plate_%d", j), x, 240 + 24 * j, {"mc_custom_text", "mc_yajirusi"},
                         menufile::PlateLabels(), 0});
    for (int j = 1; j <= 8; j++)
        parts.push_back({Name("mc_color_plate_%d", j), x + 16 * j, 370, {}, menufile::PlateLabels(), 2});
    parts.push_back({"mc_color_name_text", x, 390, {}, {}, 2});
    parts.push_back({"mc_yajirusi", x, 240, {}, {}, 2});
    return menufile::ScreenClip(parts, {"fl_custom_in", "fl_custom_cansel", "fl_color_in", "fl_color_cansel",
                                        "fl_color_ok"});
}

// An id list as the select reads it: the count word, ids from byte 16.
inline Bytes IdList(const std::vector<int32_t> &ids, int32_t count) {
    Bytes b;
    Put32(b, static_cast<uint32_t>(count));
    b.resize(16, 0);
    for (int32_t id : ids) Put32(b, static_cast<uint32_t>(id));
    return b;
}

// The roster (entry 42): 36-byte cells (id, form count, seven forms) from byte 16.
inline Bytes Roster(const std::vector<int32_t> &ids) {
    Bytes b;
    Put32(b, static_cast<uint32_t>(ids.size()));
    b.resize(16, 0);
    for (int32_t id : ids) {
        Put32(b, static_cast<uint32_t>(id));
        b.resize(b.size() + 32, 0);
    }
    return b;
}

// A pack whose entry k + 1 is a one-picture texture file, for k below `count` (chips of fighters
// or stages).
inline Bytes ChipPack(int count) {
    const menupack::Image chip{8, 8, PlateTexel};
    std::vector<Bytes> e(static_cast<size_t>(count) + 1);
    e[0] = Bytes(4, 0);
    for (int k = 1; k <= count; k++) e[static_cast<size_t>(k)] = menupack::TexFile({chip});
    return menupack::Pack(e);
}

// The item panel's pack (entry 53): textures, the panel clips of side 0 and 1 (entries 4 and 5)
// with the plates and places the panel steers, and its three text blocks.
inline Bytes ItemPanelPack() {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Part> parts;
    const std::vector<std::string> plate = {"mc_list_plate_off", "mc_list_plate_on", "mc_icon_custom",
                                            "mc_icon_item_cost", "mc_icon_item_type", "mc_dammy_text"};
    parts.push_back({"mc_select_plate", 40, 60, {"mc_yajirusi_left", "mc_yajirusi_right", "mc_select_text_off",
                                                 "mc_select_text_on"}, menufile::PlateLabels(), 0});
    for (int i = 1; i <= 7; i++) parts.push_back({Name("mc_list_plate_%d", i), 40, 80 + 30 * i, plate, menufile::PlateLabels(), 0});
    for (const char *n : {"mc_name_text", "mc_form_text", "mc_ability_limit_big_num", "mc_ability_limit_s_num"})
        parts.push_back({n, 40, 40, {}, {}, 2});
    const Bytes clip = menufile::ScreenClip(parts, {"fl_evo_in", "fl_evo_cansel"});
    std::vector<Bytes> e(17);
    e[0] = Bytes(4, 0);
    for (int i : {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 16}) e[static_cast<size_t>(i)] = menupack::TexFile(std::vector<Image>(5, grey));
    e[4] = clip;
    e[5] = clip;
    for (int i : {13, 14, 15}) e[static_cast<size_t>(i)] = menupack::TextBlock({u"\uFEFFI"});
    return menupack::Pack(e);
}

// The select's section (entries of menu/select/char_sel.h): textures of five small pictures each, the
// clips, the stage and music lists, the roster, names, the chip packs, the item help window's, the
// item panel's and the icon window's packs and an empty costume caption pack.
inline Bytes SelectSection(const std::vector<int32_t> &roster = {kRosterFighter, 161, kLockedFighter, 163},
                           const std::vector<int32_t> &stages = {kStage, 35}) {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(58);
    e[0] = Bytes(4, 0);
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 30, 31, 47, 48,
                  49, 50, 55})
        e[static_cast<size_t>(i)] = menupack::TexFile(std::vector<Image>(5, grey));
    e[15] = MainClip();
    e[24] = ChipClip(0);
    e[25] = ChipClip(1);
    e[32] = PlateClip(0);
    e[33] = PlateClip(1);
    e[39] = IdList(stages, static_cast<int32_t>(stages.size()));
    e[42] = Roster(roster);
    std::vector<std::u16string> names;
    for (int i = 0; i < 250; i++) names.push_back(u"\uFEFFF" + std::u16string(1, static_cast<char16_t>('A' + i % 26)));
    e[43] = menupack::TextBlock(names);
    e[44] = menupack::TextBlock(names);
    e[45] = ChipPack(250);
    e[46] = ChipPack(100);
    e[51] = menupack::ItemHelpPack();
    e[53] = ItemPanelPack();
    e[54] = menupack::IconWindowPack();
    // Music: 3 and the random entry, then the four entries the list drops.
    e[56] = IdList({3, 24, 0, 0, 0, 0}, 6);
    e[57] = menupack::Pack({menupack::TextBlock({u"\uFEFFC"})});
    return menupack::Pack(e);
}

// The family's archive (file 449): word 1 the packed duel menu, word 2 the packed select
// (`select` unpacked, as SelectSection gives it), 2,048-byte aligned.
inline std::string DuelArchive(const Bytes &select = SelectSection()) {
    Bytes arc(64, 0);
    auto word = [&arc](int i, uint32_t v) {
        for (int k = 0; k < 4; k++) arc[4 * i + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    word(1, static_cast<uint32_t>(arc.size()));
    Append(arc, menufile::StoredBytePairs(DuelSection()));
    menupack::Align(arc, 64);
    word(2, static_cast<uint32_t>(arc.size()));
    Append(arc, menufile::StoredBytePairs(select));
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}

// Select picture files: byte-pair packed texture files of 16 x 16 pictures (a stage picture's
// eight pieces fill the screen, a face is one piece).
inline uint32_t FaceTexel(int x, int y) { return 0x80000000u | (0x806040u + static_cast<uint32_t>(x * 4 + y * 1024)); }
inline uint32_t StageTexel(int x, int y) { return 0x80000000u | (0x304060u + static_cast<uint32_t>(x * 4 + y * 1024)); }
inline std::string Picture(int pieces, uint32_t (*texel)(int, int)) {
    return Test_StoredBytePairs(menupack::TexFile(std::vector<menupack::Image>(static_cast<size_t>(pieces), {16, 16, texel})));
}
inline std::string FacePicture() { return Picture(1, FaceTexel); }
inline std::string StagePicture() { return Picture(8, StageTexel); }

// The portrait the battle loads for fighter 4 on side 1 (the synthetic data has fighter 9's
// there): both picks of the script are fighter 4.
inline std::string MirrorPortraitPath() { return "/phnvus2/00009.bin"; }

// Writes the archive, the roster's faces and the stages' pictures into a synthetic install's
// data (`gamedata`), and what the battle of the script's picks needs beyond the synthetic data.
inline void WriteVersusFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &),
                             const Bytes &select = SelectSection()) {
    write(gamedata + DiscPath(kArchiveFile), DuelArchive(select));
    write(gamedata + DiscPath(kFaceFileBase + kRosterFighter), FacePicture());
    write(gamedata + DiscPath(kFaceFileBase + 161), FacePicture());
    write(gamedata + DiscPath(kStagePictureBase + kStage), StagePicture());
    write(gamedata + DiscPath(kStagePictureBase + 35), StagePicture());
    write(gamedata + MirrorPortraitPath(), std::string(2048, '\0'));
}

// Pad presses (Test_PadScript names) from the title (after the first boot's card check lead of
// about 140 frames) to the versus select: start, new game and its card question, the main menu's
// Duel entry, then one player against the computer, single battle, and Cross past the guide.
inline std::vector<std::string> TitleToSelectPresses() {
    return {"start", "cross", "cross", "wait", "wait", "wait", "wait", "wait", "wait", "wait", "wait",
            "down",  "down",  "down",  "cross", "wait", "wait", "wait", "wait", "cross", "cross", "cross",
            "wait",  "wait",  "wait", "wait"};
}

// Pad presses on the select (one pad): fighter 4 for side 0 (Cross on the fighter, the item
// plates and the costume), Left from the random cell to fighter 4 for the computer's side 1 and
// the same three Crosses, then Left from the random stage to stage 12 and Cross.
inline std::vector<std::string> SelectPresses() {
    return {"cross", "cross", "cross", "wait", "left", "cross", "cross", "cross", "wait", "wait", "left", "cross"};
}
}  // namespace versusfile
