// Builds the options screen's resource block for tests, the benchmark and fuzz seeds: the word
// table of sub-resources, texture resources without pixels, the screen's clip with every named
// plate, label and arrow the drawing addresses, and the album's music list.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "flash_clip_file.h"

namespace optfile {
using clipfile::Append;
using clipfile::Bytes;
using clipfile::Put32;

// Top-level clips of the screen and the timeline each plays: 0 a leaf, 1 menu plate, 2 bottom
// plate, 3 choice plate, 4 album plate, 5 level plate, 6 and 7 the up and down arrows.
inline std::vector<std::pair<std::string, int>> TopClips() {
    std::vector<std::pair<std::string, int>> c;
    auto numbered = [&c](const char *format, int from, int to, int timeline) {
        for (int i = from; i <= to; i++) {
            char name[40];
            snprintf(name, sizeof name, format, i);
            c.push_back({name, timeline});
        }
    };
    numbered("mc_menu_plate_%d", 1, 8, 1);
    numbered("mc_bottom_plate_%d", 1, 2, 2);
    numbered("mc_select_plate_%d", 1, 4, 3);
    numbered("mc_bgm_plate_%d", 1, 7, 4);
    numbered("mc_vol_plate_bgm_%d", 0, 9, 5);
    numbered("mc_vol_plate_se_%d", 0, 9, 5);
    c.push_back({"mc_yajirusi_up", 6});
    c.push_back({"mc_yajirusi_down", 7});
    numbered("mc_button_text_%d", 0, 7, 0);
    for (const char *leaf : {"mc_bgm_scroll_bar", "mc_yajirusi_icon_right", "mc_yajirusi_right", "mc_yajirusi_left",
                             "a_eye", "a_mouth", "mc_vol_now_bgm", "mc_vol_now_se", "mc_vol_window", "mc_layout_bg",
                             "mc_layout_window", "mc_type_image_1", "mc_type_image_2", "mc_type_text_1",
                             "mc_type_text_2", "mc_button_mark_off", "mc_button_mark_on"})
        c.push_back({leaf, 0});
    return c;
}

// The clip: its first frame places every clip, turns pad input on and stops; plates stop on
// each of their labels.
inline Bytes Clip() {
    using namespace clipfile;
    clipfile::Clip c;
    c.shapes = {{{-1, 0x808080FF, 0, 40, 0, 20}}};
    auto plate = [](const char *off, const char *on) {
        Bytes f0 = PlaceClip(1, 0, Matrix(0), off);
        Append(f0, PlaceClip(2, 0, Matrix(0), on));
        Append(f0, Actions(ActStop()));
        return Timeline{2,
                        {{"", f0},
                         {"fl_on_start", Actions(ActStop())},
                         {"fl_off_start", Actions(ActStop())},
                         {"fl_ok", Actions(ActStop())}}};
    };
    auto arrow = [](const char *icon) {
        Bytes f0 = PlaceClip(1, 0, Matrix(0), icon);
        Append(f0, Actions(ActStop()));
        return Timeline{1, {{"", f0}}};
    };
    c.timelines = {{1, {{"", PlaceShape(1, 0, Matrix(0))}}},
                   plate("mc_menu_text_off", "mc_menu_text_on"),
                   plate("mc_bottom_text_off", "mc_bottom_text_on"),
                   plate("mc_select_text_off", "mc_select_text_on"),
                   plate("mc_bgm_text_off", "mc_bgm_text_on"),
                   plate("mc_vol_num_off", "mc_vol_num_on"),
                   arrow("mc_yajirusi_icon_up"),
                   arrow("mc_yajirusi_icon_down")};
    const auto top = TopClips();
    Bytes f0;
    int depth = 1, children = 0;
    for (const auto &[name, timeline] : top) {
        Append(f0, PlaceClip(depth++, timeline, Matrix(0), name));
        c.instances.push_back(timeline);
        children += timeline == 0 ? 0 : timeline >= 6 ? 1 : 2;
    }
    for (int i = 0; i < children; i++) c.instances.push_back(0);
    Bytes start = ActCommand("pad", "true");
    Append(start, ActStop());
    Append(f0, Actions(start));
    c.main.depths = static_cast<int>(top.size());
    const char *labels[] = {"fl_menu_change", "fl_value_in", "fl_value_out", "fl_type_in", "fl_type_out",
                            "fl_type_left", "fl_type_right", "fl_layout_in", "fl_layout_out", "fl_bgm_in",
                            "fl_bgm_cansel", "fl_bgm_up", "fl_bgm_down", "fl_ctrl_in", "fl_ctrl_out"};
    c.main.frames = {{"", f0}};
    for (const char *l : labels) c.main.frames.push_back({l, Actions(ActStop())});
    return Build(c);
}

// A texture resource of `pictures` 64-byte entries without texel or palette blocks.
inline Bytes Texture(int pictures) {
    Bytes b;
    Put32(b, static_cast<uint32_t>(pictures));
    Put32(b, 8);  // entries at byte 32
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    b.resize(32, 0);
    b.resize(32 + 64 * pictures, 0);
    return b;
}

// The music list: a count word (the entries plus five), ids from byte 16.
inline Bytes MusicList(const std::vector<int32_t> &ids, int32_t countWord) {
    Bytes b;
    Put32(b, static_cast<uint32_t>(countWord));
    b.resize(16, 0);
    for (int32_t id : ids) Put32(b, static_cast<uint32_t>(id));
    return b;
}
inline Bytes MusicList(const std::vector<int32_t> &ids) {
    return MusicList(ids, static_cast<int32_t>(ids.size()) + 5);
}

// The resource block: 39 words, then each sub-resource on a 64-byte boundary. Sub-resources
// not given (windows, dialog, texts, subtitles) are empty; `more` gives others by number (31 the
// message window's pack, 33 its text block).
inline Bytes Resource(const Bytes &clip, const Bytes &music, const Bytes &dialog = {},
                      const std::vector<std::pair<int, Bytes>> &more = {}) {
    std::vector<Bytes> parts(39);
    for (const auto &[i, bytes] : more) parts[static_cast<size_t>(i)] = bytes;
    for (int i : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                  29, 30, 34})
        parts[i] = Texture(i == 19 ? 10 : 4);
    parts[8] = clip;
    parts[37] = music;
    parts[35] = dialog;
    Bytes out(39 * 4, 0);
    for (int i = 0; i < 39; i++) {
        if (parts[i].empty()) continue;
        out.resize((out.size() + 63) & ~size_t(63), 0);
        const uint32_t at = static_cast<uint32_t>(out.size());
        for (int k = 0; k < 4; k++) out[4 * i + k] = static_cast<uint8_t>(at >> (8 * k));
        Append(out, parts[i]);
    }
    out.resize((out.size() + 63) & ~size_t(63), 0);
    return out;
}
}  // namespace optfile
