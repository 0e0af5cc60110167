// Builds the title and main-menu archive (menu archive 1, disc file 450 of the synthetic data) for
// tests, the benchmark, fuzz seeds and whole-program runs: section 1 the title, section 2 the main
// menu, each a packed resource block with its clip (every named plate the screens steer), texture
// files, windows, message tables and the card questions' box.
#pragma once
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "byte_pair_file.h"
#include "flash_clip_file.h"
#include "menu_pack_file.h"

namespace menufile {
using clipfile::Append;
using clipfile::Bytes;

// Byte-pair data with every block stored as literals (a pair table that maps each byte to
// itself), as Sprite_Unpack reads it.
inline Bytes StoredBytePairs(const Bytes &raw) {
    const std::string packed = Test_StoredBytePairs(raw);
    return Bytes(packed.begin(), packed.end());
}

// The card questions' box: a header whose word 5 leads to a clip that takes pad input as the box
// opens and ends as it closes, so a scripted Cross answers it.
inline Bytes DialogFile() {
    using namespace clipfile;
    Clip c;
    Bytes open = ActCommand("pad", "true");
    Append(open, ActStop());
    Bytes close = ActCommand("pad", "false");
    Append(close, ActCommand("trigger", "end"));
    Append(close, ActStop());
    c.main.depths = 0;
    c.main.frames = {{"", Actions(open)}, {"fl_window_s_in", Actions(open)}, {"fl_window_s_out", Actions(close)}};
    Bytes file(32, 0);
    file[20] = 32;
    Append(file, Build(c));
    return file;
}

// A top-level clip of a screen: its name, place and the children it holds.
struct Part {
    std::string name;
    int x, y;
    std::vector<std::string> children;
    std::vector<std::string> labels;  // each one frame that stops
    int shape;                        // shape of a leaf (children empty)
};

// Shapes: 0 a label strip, 1 an icon, 2 a small mark, 3 a cloud band.
inline std::vector<std::vector<clipfile::Quad>> Shapes() {
    return {{{-1, 0x6080C0FF, 0, 300, 0, 26}},
            {{-1, 0xE0C040FF, 0, 40, 0, 40}},
            {{-1, 0xFFFFFFFF, 0, 12, 0, 12}},
            {{-1, 0x40A0E0FF, 0, 512, 0, 20}}};
}

// Where a part's child goes in its part's timeline: the shape it shows and its x offset (pixels).
struct ChildPlace {
    int shape, x;
};
inline ChildPlace MarkChild(const std::string &) { return {2, 0}; }

// The placement every screen clip starts with: the four shapes' timelines, each part placed in
// the first frame (a part with children gets a timeline of them, placed by `child`, with one
// frame per label that stops) and the clip's instances. Returns the first frame's placements.
inline Bytes PlaceParts(clipfile::Clip &c, const std::vector<Part> &parts, ChildPlace (*child)(const std::string &)) {
    using namespace clipfile;
    c.shapes = Shapes();
    for (int s = 0; s < 4; s++) c.timelines.push_back({1, {{"", PlaceShape(1, s, Matrix(0))}}});
    Bytes f0;
    int depth = 1, childRecords = 0;
    for (const Part &p : parts) {
        int timeline = p.shape;
        if (!p.children.empty()) {
            Bytes g0;
            int d = 1;
            for (const std::string &name : p.children) {
                const ChildPlace at = child(name);
                Append(g0, PlaceClip(d++, at.shape, Move(at.x * 20, 0), name));
            }
            Append(g0, Actions(ActStop()));
            Timeline t{static_cast<int>(p.children.size()), {{"", g0}}};
            for (const std::string &l : p.labels) t.frames.push_back({l, Actions(ActStop())});
            timeline = static_cast<int>(c.timelines.size());
            c.timelines.push_back(t);
            childRecords += static_cast<int>(p.children.size());
        }
        Append(f0, PlaceClip(depth++, timeline, Move(p.x * 20, p.y * 20), p.name));
        c.instances.push_back(timeline);
    }
    for (int i = 0; i < childRecords; i++) c.instances.push_back(0);
    return f0;
}

// A clip whose first frame places every part, turns pad input on and stops (so the screen is
// ready at once); each main label is one frame that stops.
inline Bytes ScreenClip(const std::vector<Part> &parts, const std::vector<std::string> &mainLabels) {
    using namespace clipfile;
    Clip c;
    Bytes f0 = PlaceParts(c, parts, [](const std::string &child) -> ChildPlace {
        const bool icon = child.find("icon") != std::string::npos;
        return {icon ? 1 : child == "a_eye" || child == "a_mouth" ? 2 : 0, icon ? -60 : 0};
    });
    Bytes start = ActCommand("pad", "true");
    Append(start, ActStop());
    Append(f0, Actions(start));
    c.main.depths = static_cast<int>(parts.size());
    c.main.frames = {{"", f0}};
    for (const std::string &l : mainLabels) c.main.frames.push_back({l, Actions(ActStop())});
    return Build(c);
}

inline uint32_t SkyTexel(int, int y) { return 0x80000000u | static_cast<uint32_t>(0x60 + y / 2) << 16 | 0x3020u; }
inline uint32_t NoticeTexel(int x, int y) { return ((x / 16 + y / 16) & 1) ? 0x80FFFFFFu : 0x80202020u; }

inline std::vector<std::string> PlateLabels() { return {"fl_on_start", "fl_off_start", "fl_ok"}; }

inline Bytes TitleClip() {
    std::vector<Part> parts = {
        {"mc_kumo_1", 0, 40, {}, {}, 3},
        {"mc_kumo_2", 0, 100, {}, {}, 3},
        {"mc_press_start_plate", 180, 300, {"mc_menu_text_off", "mc_menu_text_on"}, PlateLabels(), 0},
        {"mc_menu_plate_1", 180, 320, {"mc_menu_text_off", "mc_menu_text_on"}, PlateLabels(), 0},
        {"mc_menu_plate_2", 180, 360, {"mc_menu_text_off", "mc_menu_text_on"}, PlateLabels(), 0}};
    return ScreenClip(parts, {"fl_skip", "fl_menu_in"});
}

// The title's resource block (entries of menu/title/title.h).
inline Bytes TitleSection() {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(7);
    e[0] = Bytes(4, 0);
    e[1] = menupack::TexFile(std::vector<Image>(4, grey));
    e[2] = TitleClip();
    e[3] = menupack::TexFile({Image{64, 64, SkyTexel}});
    e[4] = menupack::TexFile({Image{64, 64, NoticeTexel}});
    e[5] = DialogFile();
    e[6] = menupack::TextBlock({u"\uFEFFCreate new save data?", u"\uFEFFSaving."});
    return menupack::Pack(e);
}

inline Bytes MainMenuClip() {
    std::vector<Part> parts;
    auto add = [&parts](const std::string &name, int x, int y, std::vector<std::string> children,
                        std::vector<std::string> labels, int shape) {
        parts.push_back({name, x, y, std::move(children), std::move(labels), shape});
    };
    add("mc_bg_cloud_a", 0, 20, {}, {}, 3);
    add("mc_bg_cloud", 0, 60, {}, {}, 3);
    for (int g = 1; g <= 4; g++) add("mc_guide_" + std::to_string(g), 20 + 30 * g, 380, {"a_eye", "a_mouth"}, {}, 0);
    for (int p = 1; p <= 7; p++)
        add("mc_menu_plate_" + std::to_string(p), 200, 60 + 40 * p,
            {"mc_menu_text_off", "mc_menu_text_on", "mc_icon_off", "mc_icon_play"}, PlateLabels(), 0);
    add("mc_menu_yajirusi_up", 340, 80, {}, {}, 2);
    add("mc_menu_yajirusi_down", 340, 360, {}, {}, 2);
    for (int t = 1; t <= 7; t++)
        add("mc_ch_a_zv_" + std::to_string(t), 20 + 24 * t, 20, {"mc_zorvane"}, {"fl_loop"}, 0);
    return ScreenClip(parts, {"fl_out", "fl_cancel", "fl_menu_up", "fl_menu_down"});
}

// The main menu's message table: `lines` lines "Mn".
inline Bytes MenuMessages(int lines) {
    std::vector<std::u16string> t;
    for (int i = 0; i < lines; i++) t.push_back(u"\uFEFFM" + std::u16string(1, static_cast<char16_t>('A' + i % 26)));
    return menupack::TextBlock(t);
}

// A 512 x 256 label sheet in 8-bit texels (two entries: labels 0-7 and 8-15).
inline Bytes LabelSheet() {
    using menupack::Image;
    const Image label{64, 32, menupack::GreyTexel};
    return menupack::TexFile({label, label});
}

// The main menu's resource block (entries of menu/title/main_menu.h).
inline Bytes MainMenuSection(int messageLines = 64) {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(17);
    e[0] = Bytes(4, 0);
    e[1] = menupack::TexFile(std::vector<Image>(12, grey));
    e[2] = MainMenuClip();
    e[3] = menupack::TexFile({Image{64, 64, SkyTexel}});
    e[4] = menupack::IconWindowPack();
    e[5] = menupack::WordImages(16);
    e[6] = menupack::MessageWindowPack();
    e[7] = MenuMessages(messageLines);
    e[8] = Bytes(4, 0);
    e[9] = LabelSheet();
    e[10] = LabelSheet();
    for (int i = 11; i <= 16; i++) e[i] = menupack::TexFile(std::vector<Image>(8, grey));
    return menupack::Pack(e);
}

// Menu archive 1: word 1 the packed title, word 2 the packed main menu, 2,048-byte aligned.
inline std::string TitleMenuArchive() {
    const Bytes title = StoredBytePairs(TitleSection()), menu = StoredBytePairs(MainMenuSection());
    Bytes arc(64, 0);
    auto word = [&arc](int i, uint32_t v) {
        for (int k = 0; k < 4; k++) arc[4 * i + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    word(1, static_cast<uint32_t>(arc.size()));
    Append(arc, title);
    menupack::Align(arc, 64);
    word(2, static_cast<uint32_t>(arc.size()));
    Append(arc, menu);
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}

// The card flow's resource file (file 477): a word table whose entry 1 is the game's card icon,
// the one resource a save needs when no card screen is drawn.
inline std::string CardFlowFile() {
    constexpr size_t kIconAt = 64, kIconSize = 40096;
    Bytes raw(kIconAt + kIconSize + 64, 0);
    const uint32_t words[3] = {16, kIconAt, kIconAt + kIconSize};
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 4; k++) raw[4 * i + k] = static_cast<uint8_t>(words[i] >> (8 * k));
    std::fill(raw.begin() + kIconAt, raw.begin() + kIconAt + kIconSize, 0x11);
    Bytes file = StoredBytePairs(raw);
    file.resize((file.size() + 2047) & ~size_t(2047), 0);
    return std::string(file.begin(), file.end());
}

// Writes the archive and the card flow's file into a synthetic install's data.
inline void WriteTitleMenuFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &)) {
    write(gamedata + "/phnvus1/00449.bin", TitleMenuArchive());
    write(gamedata + "/phnvus1/00477.bin", CardFlowFile());
}
}  // namespace menufile
