// The customisation family's menu archive for whole-program runs (menu archive 7, disc file 453):
// section 1 the top menu's packed resource block, section 2 the item shop's, section 3 an empty
// block for the fighter customisation. Clips take pad input from their first frame; the shop
// guide's labels fire the triggers its sequences wait for. Also the table file with three items on
// sale and a card save with money to spend.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "byte_pair_file.h"
#include "flash_clip_file.h"
#include "menu/core/chr_tbl.h"
#include "menu_pack_file.h"
#include "sys/mccard.h"
#include "sys/save.h"
#include "title_menu_files.h"

namespace evofile {
using clipfile::Append;
using clipfile::Bytes;

inline menupack::Image Grey() { return {8, 8, menupack::GreyTexel}; }
inline Bytes Tex(int n) { return menupack::TexFile(std::vector<menupack::Image>(static_cast<size_t>(n), Grey())); }

inline Bytes Lines(int n, char16_t prefix) {
    std::vector<std::u16string> t;
    for (int i = 0; i < n; i++) t.push_back(u"\uFEFF" + std::u16string{prefix, static_cast<char16_t>(u'A' + i % 26)});
    return menupack::TextBlock(t);
}

// A clip without parts whose labels each fire one trigger bit and stop.
inline Bytes SignalClip(const std::vector<std::pair<std::string, std::string>> &labels) {
    using namespace clipfile;
    Clip c;
    Bytes start = ActCommand("pad", "true");
    Append(start, ActStop());
    c.main.depths = 0;
    c.main.frames = {{"", Actions(start)}};
    // The trigger fires on the frame after the label, as an animation's would: a trigger is seen
    // for one frame only, after the frame that jumped to the label.
    for (const auto &[label, bit] : labels) {
        Bytes a = ActCommand("trig", bit);
        Append(a, ActStop());
        c.main.frames.push_back({label, Actions(ActPlay())});
        c.main.frames.push_back({"", Actions(a)});
    }
    return Build(c);
}

inline Bytes TopClip() {
    using menufile::Part;
    std::vector<Part> parts;
    for (int p = 1; p <= 3; p++)
        parts.push_back({"mc_menu_plate_" + std::to_string(p),
                         260,
                         80 + 70 * p,
                         {"mc_menu_text_on", "mc_menu_text_off"},
                         menufile::PlateLabels(),
                         0});
    parts.push_back({"mc_bg_cloud_1", 0, 40, {}, {}, 3});
    parts.push_back({"mc_bg_cloud_2", 0, 90, {}, {}, 3});
    return menufile::ScreenClip(parts, {"fl_in", "fl_out", "fl_cancel", "fl_evo_z_ets_in", "fl_evo_z_ets_out"});
}

inline Bytes TopSection() {
    std::vector<Bytes> e(12);
    e[0] = Bytes(4, 0);
    e[1] = Tex(1);                         // background
    e[2] = Tex(4);                         // texture file B
    e[3] = Tex(2);                         // icon window's textures
    e[4] = Tex(8);                         // texture file A
    e[5] = Tex(2);                         // texture file C
    e[6] = TopClip();                      // the screen
    e[7] = Lines(18, u'G');                // the guide's lines
    e[8] = menupack::MessageWindowPack();  // message window
    e[9] = menupack::IconWindowPack();     // icon window
    e[10] = Bytes(4, 0);                   // no lip sync
    e[11] = menufile::DialogFile();        // the card questions' box of the save on leaving
    return menupack::Pack(e);
}

inline std::vector<std::string> RowChildren() {
    return {"mc_list_plate_off", "mc_dammy_text", "mc_icon_item_type", "mc_icon_item_cost", "mc_font_new"};
}

inline Bytes ListClip(int plates) {
    using menufile::Part;
    std::vector<Part> parts;
    for (int p = 1; p <= plates; p++)
        parts.push_back(
            {"mc_list_plate_" + std::to_string(p), 40, 120 + 40 * p, RowChildren(), menufile::PlateLabels(), 0});
    for (int t = 0; t < 4; t++)
        parts.push_back({"mc_tab_btn_" + std::to_string(t),
                         40 + 70 * t,
                         110,
                         {"mc_icon_tab_off", "mc_icon_tab_on"},
                         menufile::PlateLabels(),
                         0});
    parts.push_back({"mc_menu_yajirusi", 460, 140, {"mc_menu_yajirusi_up", "mc_menu_yajirusi_down"}, {}, 0});
    parts.push_back({"mc_scroll_bar_point", 480, 160, {}, {}, 2});
    return menufile::ScreenClip(parts,
                                {"fl_list_in", "fl_list_out", "fl_list_up", "fl_list_down", "fl_get_in", "fl_get_out"});
}

inline Bytes ShopMenuClip() {
    using menufile::Part;
    std::vector<Part> parts;
    for (int p = 1; p <= 2; p++)
        parts.push_back({"menu_plate_" + std::to_string(p),
                         60,
                         300 + 50 * p,
                         {"mc_menu_text_off", "mc_menu_text_on"},
                         menufile::PlateLabels(),
                         0});
    parts.push_back({"mc_bg_cloud", 164, 70, {}, {}, 3});
    return menufile::ScreenClip(parts, {"fl_list_in", "fl_list_out", "fl_out"});
}

inline Bytes ConfirmClip() {
    using menufile::Part;
    std::vector<Part> parts;
    for (int p = 1; p <= 3; p++)
        parts.push_back({"mc_reconfir_plate_" + std::to_string(p),
                         200,
                         250 + 40 * p,
                         {"mc_reconfir_text_on", "mc_reconfir_text_off"},
                         menufile::PlateLabels(),
                         0});
    return menufile::ScreenClip(parts, {"fl_window_in", "fl_window_out"});
}

inline Bytes ShopSection() {
    std::vector<Bytes> e(34);
    e[0] = Bytes(4, 0);
    e[1] = Tex(1);
    for (int s : {2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16, 27, 28}) e[static_cast<size_t>(s)] = Tex(5);
    for (int s : {7, 8}) e[static_cast<size_t>(s)] = Tex(4);  // the two guides
    for (int s : {18, 20, 24, 31}) e[static_cast<size_t>(s)] = Tex(4);
    e[6] = ShopMenuClip();
    // The guide: stepping out and in fires trigger 0, stepping aside and back trigger 1.
    e[9] = SignalClip({{"fl_in", "0"}, {"fl_out", "0"}, {"fl_list_in", "1"}, {"fl_list_out", "1"}});
    e[17] = ListClip(5);
    e[19] = ListClip(8);
    e[21] = menupack::MessageWindowPack();
    e[22] = menupack::IconWindowPack();
    e[23] = Bytes(4, 0);
    e[25] = menupack::ItemHelpPack();
    e[26] = Bytes(4, 0);
    e[29] = ConfirmClip();
    e[30] = Lines(351, u'I');  // item names, and line 350 for items not owned
    e[32] = Lines(30, u'S');   // the guides' lines
    e[33] = SignalClip({{"fl_font_complete_in", "1"}, {"fl_font_complete_out", "1"}});
    return menupack::Pack(e);
}

// Menu archive 7: words 1-3 the packed sections.
inline std::string EvoArchive() {
    const std::vector<Bytes> sections = {menufile::StoredBytePairs(TopSection()),
                                         menufile::StoredBytePairs(ShopSection()),
                                         menufile::StoredBytePairs(menupack::Pack({Bytes(4, 0)}))};
    Bytes arc(64, 0);
    for (size_t k = 0; k < sections.size(); k++) {
        const uint32_t at = static_cast<uint32_t>(arc.size());
        for (int b = 0; b < 4; b++) arc[4 * (k + 1) + static_cast<size_t>(b)] = static_cast<uint8_t>(at >> (8 * b));
        Append(arc, sections[k]);
        arc.resize((arc.size() + 15) & ~size_t(15), 0);
    }
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}

// Items on sale in the run's table file: item ids 1-3, prices 1200, 800 and 300.
inline constexpr int32_t kPrices[3] = {1200, 800, 300};

// The table file (file 4): the boot resources' 250 fighter rows from byte 8, then three item rows
// on sale from stock level 0 (the other rows empty). Fighter 0's first word holds the item rows' offset (the header's
// third word).
inline std::string TableFile() {
    constexpr size_t kCharaAt = 8, kCharaBytes = 250 * 60;
    const size_t itemAt = kCharaAt + kCharaBytes;
    std::string t(itemAt + kSaveItemCount * sizeof(ItemTblEntry), '\0');  // the new game reads all 350 rows
    t[4] = static_cast<char>(kCharaAt);
    const uint32_t at = static_cast<uint32_t>(itemAt);
    std::memcpy(&t[8], &at, 4);
    t[8 + 4 * 60 + 40] = 1;  // fighter 4: one costume model, fighter 9: two (as the boot resources)
    t[8 + 9 * 60 + 40] = 2;
    for (int k = 0; k < 3; k++) {
        ItemTblEntry e{};
        e.type = static_cast<u8>(k == 2 ? 1 : 0);
        e.group = static_cast<u8>(k + 1);
        e.slots = 1;
        std::memcpy(e.unk4, &kPrices[k], 4);
        e.flags = 0x40 | 0x20 | 0x10 | 0x08;
        std::memcpy(&t[itemAt + static_cast<size_t>(k) * sizeof e], &e, sizeof e);
    }
    return t;
}

// The card's game save: a new game's image with `money`, checksummed.
inline std::string MoneySave(int32_t money) {
    std::vector<uint64_t> image(kSaveDataSize / 8, 0);
    SaveData *save = reinterpret_cast<SaveData *>(image.data());
    Save_SetDefaults(save);
    save->money = money;
    McCard_Checksum(reinterpret_cast<u32 *>(save), kSaveDataSize, 1);
    return std::string(reinterpret_cast<const char *>(save), kSaveDataSize);
}

inline void WriteEvoFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &)) {
    write(gamedata + "/phnvus1/00452.bin", EvoArchive());
}
}  // namespace evofile
