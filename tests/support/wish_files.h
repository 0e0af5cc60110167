// Builds what a whole-program run of the wish screen needs on a synthetic install: menu archive 12
// (disc file 473) whose section 2 is the wish screen's packed resource block (Ormith's lines, the
// wish file, the list clip, the confirmation's pack, the windows), the wish scene's stages and
// models (zero-filled: the scene runs on them without drawing anything), and a card save holding
// the seven tokens.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "byte_pair_file.h"
#include "sys/mccard.h"
#include "sys/save.h"
#include "flash_clip_file.h"
#include "menu_pack_file.h"
#include "title_menu_files.h"

namespace wishfile {
using clipfile::Append;
using clipfile::Bytes;

struct Wish {
    int32_t id;
    uint32_t kind;  // 0 item, 1 stage, 2 fighter, 3 money
};

// The wish file: the three variants' lists (4, 7 and 4 wishes), 8 bytes a wish.
inline Bytes WishFile(const std::vector<Wish> &list0, const std::vector<Wish> &list1, const std::vector<Wish> &list2) {
    Bytes b;
    auto put = [&b](const std::vector<Wish> &list, size_t n) {
        for (size_t k = 0; k < n; k++) {
            const Wish w = k < list.size() ? list[k] : Wish{0, 3};
            uint8_t raw[8];
            std::memcpy(raw, &w.id, 4);
            std::memcpy(raw + 4, &w.kind, 4);
            b.insert(b.end(), raw, raw + 8);
        }
    };
    put(list0, 4);
    put(list1, 7);
    put(list2, 4);
    return b;
}

// The offered wishes of this install: fighters a new save lacks, so each grant is one save bit
// (fighter wish n sets bit n - 1). Variant 0 offers 70 first, variant 1 (three grants) 71, 72, 73
// first, variant 2 76.
inline std::vector<Wish> List0() { return {{70, 2}, {76, 2}, {1, 3}, {77, 2}}; }
inline std::vector<Wish> List1() { return {{71, 2}, {72, 2}, {73, 2}, {98, 2}, {8, 2}, {9, 2}, {10, 2}}; }
inline std::vector<Wish> List2() { return {{76, 2}, {77, 2}, {98, 2}, {111, 2}}; }
// The fighter wishes a run of `variant` grants, one after the other from the list's top.
inline std::vector<int> Granted(int variant) {
    if (variant == 1) return {71, 72, 73};
    return {variant == 2 ? 76 : 70};
}

// The list screen's clip: five plates (icon and text children), the two arrows, and the labels
// the screen steers; pad input is on from the first frame.
inline Bytes ListClip() {
    using menufile::Part;
    std::vector<Part> parts;
    for (int p = 1; p <= 5; p++)
        parts.push_back({"mc_menu_plate_" + std::to_string(p), 30, 60 + 48 * p,
                         {"mc_menu_text_off", "mc_icon_play"}, menufile::PlateLabels(), 0});
    parts.push_back({"mc_yajirusi_up", 400, 100, {"mc_yajirusi_icon_up"}, {}, 0});
    parts.push_back({"mc_yajirusi_down", 400, 340, {"mc_yajirusi_icon_down"}, {}, 0});
    return menufile::ScreenClip(parts, {"fl_list_up", "fl_list_down", "fl_out"});
}

// The confirmation's clip: three answer plates and the window's labels.
inline Bytes ConfirmClip() {
    using menufile::Part;
    std::vector<Part> parts;
    for (int p = 1; p <= 3; p++)
        parts.push_back({"mc_reconfir_plate_" + std::to_string(p), 200, 300 + 36 * p,
                         {"mc_reconfir_text_on", "mc_reconfir_text_off"}, menufile::PlateLabels(), 0});
    return menufile::ScreenClip(parts, {"fl_window_in", "fl_window_out"});
}

inline Bytes ConfirmPack() {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    return menupack::Pack({Bytes(4, 0), ConfirmClip(), menupack::TexFile({grey, grey, grey, grey}),
                           menupack::TexFile({grey, grey}), Bytes(4, 0)});
}

// `n` lines "<prefix>A", "<prefix>B", ...
inline Bytes Lines(int n, char16_t prefix) {
    std::vector<std::u16string> t;
    for (int i = 0; i < n; i++) t.push_back(u"\uFEFF" + std::u16string{prefix, static_cast<char16_t>(u'A' + i % 26)});
    return menupack::TextBlock(t);
}

// The wish screen's resource block (the entries Orm_Init reads).
inline Bytes WishSection() {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(14);
    e[0] = Bytes(4, 0);
    e[1] = Lines(16, u'O');                                   // Ormith's lines
    e[2] = WishFile(List0(), List1(), List2());               // the wish file
    e[3] = ListClip();                                        // the list screen
    e[4] = menupack::TexFile(std::vector<Image>(7, grey));    // the list's textures
    e[5] = menupack::TexFile({grey, grey});                   // the icon window's icons
    e[6] = ConfirmPack();                                     // the confirmation
    e[7] = menupack::Items({0, 1, 2});                        // item records
    e[8] = menupack::IconWindowPack();                        // icon window
    e[9] = menupack::MessageWindowPack();                     // message window
    e[10] = menufile::DialogFile();                           // the card questions' box
    e[11] = menupack::ItemWindowPack();                       // the item-get window
    e[12] = Bytes(4, 0);
    e[13] = Lines(15, u'W');                                  // the wishes' names
    return menupack::Pack(e);
}

// Menu archive 12: word 2 the packed wish section (the save step reads the same section).
inline std::string WishArchive() {
    const Bytes packed = menufile::StoredBytePairs(WishSection());
    Bytes arc(64, 0);
    const uint32_t at = static_cast<uint32_t>(arc.size());
    for (int k = 0; k < 4; k++) arc[8 + k] = static_cast<uint8_t>(at >> (8 * k));
    Append(arc, packed);
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}

// Writes the archive (file 473), the wish scene's stages (1558-1560) and models (3388, 3389, 3397
// for Ormith, 3398, 3399 for the tokens) into a synthetic install's data.
inline void WriteWishFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &)) {
    write(gamedata + "/phnvus1/00472.bin", WishArchive());
    const std::string zeros(2048, '\0');
    for (int id : {1558, 1559, 1560, 3388, 3389, 3397, 3398, 3399}) {
        char name[32];
        std::snprintf(name, sizeof name, "/phnvus1/%05d.bin", id - 1);
        write(gamedata + name, zeros);
    }
}

// The card's game save: a new game's image with the seven tokens (unlock bits 0-6), checksummed.
inline std::string TokenSave() {
    std::vector<uint64_t> image(kSaveDataSize / 8, 0);
    SaveData *save = reinterpret_cast<SaveData *>(image.data());
    Save_SetDefaults(save);
    save->unlockFlags |= 0x7F;
    McCard_Checksum(reinterpret_cast<u32 *>(save), kSaveDataSize, 1);
    return std::string(reinterpret_cast<const char *>(save), kSaveDataSize);
}
inline const char *kCardSavePath = "/card1/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3";

// The game save's folder on the card under `saves`: the image, and the card's description and
// icon (the boot load looks for all three; their contents are not read).
inline void WriteTokenSave(const std::string &saves, void (*write)(const std::string &, const std::string &)) {
    const std::string folder = saves + "/card1/BAKVRL-83016KLXM3";
    write(folder + "/BAKVRL-83016KLXM3", TokenSave());
    write(folder + "/icon.sys", std::string(kMcIconSysSize, '\0'));
    write(folder + "/klxsm.ico", std::string(kMcGameIconSize, '\0'));
}

// Save words the run reads back.
inline constexpr size_t kUnlockFlagsAt = 8, kCharaBitsAt = 3088;

inline int32_t Word(const std::string &save, size_t at) {
    int32_t v = -1;
    if (save.size() >= at + 4) std::memcpy(&v, save.data() + at, 4);
    return v;
}
inline bool CharaBit(const std::string &save, int n) {
    if (save.size() < kCharaBitsAt + 24 || n < 0 || n >= 192) return false;
    return (static_cast<uint8_t>(save[kCharaBitsAt + n / 8]) >> (n % 8)) & 1;
}
}  // namespace wishfile
