// Builds the challenge family's archive for whole-program runs and tests: menu archive 3 (disc
// file 452 of the synthetic data), section 1 the challenge top menu (its clip with the guide
// figures, the four entry plates and the play icon; texture files, windows, message table), and
// the pad presses from the title into the top menu.
#pragma once
#include <string>
#include <vector>

#include "flash_clip_file.h"
#include "menu_pack_file.h"
#include "title_menu_files.h"

namespace ubfile {
using clipfile::Append;
using clipfile::Bytes;
using menufile::Part;

constexpr int kArchiveFile = 452;  // base file 449 + 3

inline Bytes TopMenuClip() {
    std::vector<Part> parts;
    for (int g = 1; g <= 2; g++) {
        const std::string guide = "mc_guide_0" + std::to_string(g) + "go";
        parts.push_back({guide, 20 + 420 * (g - 1), 300, {guide + "_eye", guide + "_mouth"}, {}, 0});
    }
    for (int n = 1; n <= 4; n++)
        parts.push_back({"mc_menu_plate_" + std::to_string(n), 160, 80 + 56 * n, {"mc_menu_text_off", "mc_menu_text_on"},
                         menufile::PlateLabels(), 0});
    parts.push_back({"mc_icon_play1", 100, 100, {}, {}, 1});
    return menufile::ScreenClip(parts, {"fl_menu_cancel"});
}

// The top menu's resource block: 1 clip, 2 background, 3 and 5 the clip's textures, 4 the icon
// window's textures, 6 the message window, 7 the icon window, 8 the message table, 9 subtitles.
inline Bytes TopMenuSection() {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(10);
    e[0] = Bytes(4, 0);
    e[1] = TopMenuClip();
    e[2] = menupack::TexFile({Image{64, 64, menufile::SkyTexel}});
    e[3] = menupack::TexFile(std::vector<Image>(8, grey));
    e[4] = menupack::WordImages(16);
    e[5] = menupack::TexFile(std::vector<Image>(9, grey));
    e[6] = menupack::MessageWindowPack();
    e[7] = menupack::IconWindowPack();
    e[8] = menufile::MenuMessages(40);
    e[9] = Bytes(4, 0);
    return menupack::Pack(e);
}

// Menu archive 3: word 1 the packed top menu, 2,048-byte aligned.
inline std::string ChallengeArchive() {
    const Bytes menu = menufile::StoredBytePairs(TopMenuSection());
    Bytes arc(64, 0);
    const uint32_t at = static_cast<uint32_t>(arc.size());
    for (int k = 0; k < 4; k++) arc[4 + k] = static_cast<uint8_t>(at >> (8 * k));
    Append(arc, menu);
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}

inline void WriteChallengeFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &)) {
    write(gamedata + "/phnvus1/00451.bin", ChallengeArchive());
}

// From the title to the main menu's second entry (the challenge modes), confirmed.
inline std::vector<std::string> TitleToTopMenuPresses() {
    return {"start", "cross", "cross", "wait", "wait", "wait", "wait", "wait", "wait", "wait", "wait", "down", "cross"};
}
}  // namespace ubfile
