// Builds the menu packs the menu windows read, byte by byte, for tests and fuzz seeds: the pack's
// offset table, texture files of solid-colour images, text blocks, item tables, and the windows'
// clips with the named sub-clips and labels the windows steer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "flash_clip_file.h"

namespace menupack {
using clipfile::Bytes;

inline void Align(Bytes &b, size_t to) {
    while (b.size() % to) b.push_back(0);
}

// Word i: the byte offset of entry i (entries 16-byte aligned after the table).
inline Bytes Pack(const std::vector<Bytes> &entries) {
    Bytes b(4 * entries.size(), 0);
    Align(b, 16);
    for (size_t i = 0; i < entries.size(); i++) {
        const uint32_t at = static_cast<uint32_t>(b.size());
        for (int k = 0; k < 4; k++) b[4 * i + k] = static_cast<uint8_t>(at >> (8 * k));
        clipfile::Append(b, entries[i]);
        Align(b, 16);
    }
    return b;
}

// One texture: w x h texels of 32 bits; texel(x, y) gives each texel (A B G R from the top byte).
struct Image {
    int w, h;
    uint32_t (*texel)(int x, int y);
};

inline int Log2(int v) {
    int n = 0;
    while ((1 << n) < v) n++;
    return n;
}

// A texture file: a 32-byte head, the 64-byte entries, then each texel block as the game's files
// hold it (VIF DIRECT, the transfer registers, the image).
inline Bytes TexFile(const std::vector<Image> &images) {
    const uint32_t head = 32, table = head + 64 * static_cast<uint32_t>(images.size());
    Bytes b(table, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; k++) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    auto put64 = [&](size_t at, uint64_t v) {
        put32(at, static_cast<uint32_t>(v));
        put32(at + 4, static_cast<uint32_t>(v >> 32));
    };
    put32(0, static_cast<uint32_t>(images.size()));
    put32(4, head / 4);
    for (size_t i = 0; i < images.size(); i++) {
        const Image &im = images[i];
        Align(b, 16);
        const uint32_t at = static_cast<uint32_t>(b.size());
        const uint32_t qw = static_cast<uint32_t>(im.w * im.h) / 4;
        auto q = [&](uint64_t lo, uint64_t hi) {
            clipfile::Put32(b, static_cast<uint32_t>(lo));
            clipfile::Put32(b, static_cast<uint32_t>(lo >> 32));
            clipfile::Put32(b, static_cast<uint32_t>(hi));
            clipfile::Put32(b, static_cast<uint32_t>(hi >> 32));
        };
        q(0, static_cast<uint64_t>(0x50000000u | (qw + 5)) << 32);               // VIF DIRECT
        q(3ull | 1ull << 60, 0x0E);                                                // GIF tag: 3 A+D
        q(0, 0x51);                                                                // TRXPOS
        q(static_cast<uint64_t>(im.w) | static_cast<uint64_t>(im.h) << 32, 0x52);  // TRXREG
        q(0, 0x53);                                                                // TRXDIR
        q(qw | 1ull << 15 | 2ull << 58, 0);                                        // GIF tag: image
        for (int y = 0; y < im.h; y++)
            for (int x = 0; x < im.w; x++) clipfile::Put32(b, im.texel(x, y));
        const size_t e = head + 64 * i;
        put32(e + 0, at / 4);                                  // texels
        put32(e + 8, static_cast<uint32_t>(b.size()) - at);    // their size
        put32(e + 24, static_cast<uint32_t>((im.w + 63) / 64));  // buffer width, 32-bit texels
        put64(e + 48, static_cast<uint64_t>((im.w + 63) / 64) << 14 | static_cast<uint64_t>(Log2(im.w)) << 26 |
                          static_cast<uint64_t>(Log2(im.h)) << 30);
    }
    return b;
}

// A text block: word 0 the line count, word 1 + n the byte offset of line n's UTF-16 string.
inline Bytes TextBlock(const std::vector<std::u16string> &lines) {
    Bytes b;
    clipfile::Put32(b, static_cast<uint32_t>(lines.size()));
    for (size_t i = 0; i < lines.size(); i++) clipfile::Put32(b, 0);
    for (size_t i = 0; i < lines.size(); i++) {
        const uint32_t at = static_cast<uint32_t>(b.size());
        for (int k = 0; k < 4; k++) b[4 * (1 + i) + k] = static_cast<uint8_t>(at >> (8 * k));
        for (char16_t c : lines[i]) clipfile::Put16(b, c);
        clipfile::Put16(b, 0);
        Align(b, 4);
    }
    return b;
}

// Item records of 40 bytes whose first byte is the kind.
inline Bytes Items(const std::vector<uint8_t> &kinds) {
    Bytes b;
    for (uint8_t k : kinds) {
        b.push_back(k);
        b.resize(b.size() + 39, 0);
    }
    return b;
}

// A named sub-clip at a place: `digit` clips draw image `image` over a 32 x 32 quad, the others
// an invisible flat quad.
struct Named {
    std::string name;
    int x, y;
    bool digit;
};

// A window clip: frame 0 places the named clips and stops; each label is one frame that sets
// trigger bit 0 and stops.
inline Bytes WindowClip(const std::vector<Named> &clips, const std::vector<std::string> &labels, int images,
                        int digitImage) {
    using namespace clipfile;
    Clip c;
    for (int i = 0; i < images; i++) c.images.push_back(i == digitImage ? std::pair{128, 128} : std::pair{64, 64});
    c.shapes = {{{static_cast<int16_t>(digitImage), 0x80808080, 0, 32, 0, 32}}, {{-1, 0x00000000, 0, 8, 0, 8}}};
    c.timelines = {{1, {{"", PlaceShape(1, 0, Matrix(0))}}}, {1, {{"", PlaceShape(1, 1, Matrix(0))}}}};
    for (const Named &n : clips) c.instances.push_back(n.digit ? 0 : 1);  // one clip record per placed clip
    c.main.depths = static_cast<int>(clips.size());
    Bytes f0;
    for (size_t i = 0; i < clips.size(); i++)
        Append(f0, PlaceClip(static_cast<int>(i) + 1, clips[i].digit ? 0 : 1, Move(clips[i].x * 20, clips[i].y * 20),
                             clips[i].name));
    Append(f0, Actions(ActStop()));
    c.main.frames = {{"", f0}};
    for (const std::string &l : labels) {
        Bytes a = ActCommand("trig", "0");
        Append(a, ActStop());
        c.main.frames.push_back({l, Actions(a)});
    }
    return Build(c);
}

// The digit sheet: cell c (32 x 32, four a row) in red 40 + 20 c, green 0x40, blue 255 - 20 c.
inline uint32_t DigitTexel(int x, int y) {
    const int c = y / 32 * 4 + x / 32;
    return 0x80000000u | static_cast<uint32_t>(255 - 20 * c) << 16 | 0x40u << 8 | static_cast<uint32_t>(40 + 20 * c);
}
inline uint32_t GreyTexel(int, int) { return 0x80404040u; }

// The item window's clip: the title strip, two icons, seven digit clips (units at the right,
// from x 300 leftwards in steps of 40, at y 200), the text bases and text places.
inline std::vector<Named> ItemWindowClips() {
    std::vector<Named> n = {{"title_get", 0, 0, false},          {"mc_icon_get_1_loop", 0, 0, false},
                            {"mc_icon_get_2_loop", 0, 0, false}, {"mc_battle_text_base", 0, 0, false},
                            {"mc_text_base_1", 0, 0, false},     {"mc_dammy_text_1", 100, 100, false},
                            {"mc_text_base_2", 0, 0, false},     {"mc_dammy_text_2", 100, 140, false}};
    for (int i = 0; i < 7; i++) n.push_back({"mc_pay_num_" + std::to_string(i), 300 - 40 * i, 200, true});
    return n;
}

// A whole item-window pack: textures A..D (D entry 0 the digit sheet of sheet x sheet texels,
// so image 7; the others greySize square), the clips of both languages, texts of `lines` lines
// and three items of kinds 0, 1, 2. The clips have `images` images (the window's table holds 13).
inline Bytes ItemWindowPack(int sheet = 128, int lines = 100, int greySize = 64, int images = 13) {
    const Image grey{greySize, greySize, GreyTexel};
    std::vector<Bytes> e(12);
    e[0] = Bytes(4, 0);
    e[1] = TexFile({grey, grey, grey, grey});
    e[2] = TexFile({grey, grey, grey});
    e[3] = TexFile({grey, grey, grey});
    e[4] = TexFile({Image{sheet, sheet, DigitTexel}});
    const Bytes clip = WindowClip(ItemWindowClips(), {"fl_get_in", "fl_next_get", "fl_get_out"}, images, 7);
    e[5] = clip;
    e[6] = clip;
    std::vector<std::u16string> names;
    for (int i = 0; i < lines; i++) names.push_back(u"N" + std::u16string(1, static_cast<char16_t>('A' + i % 26)));
    e[7] = TextBlock(names);
    e[8] = TextBlock(names);
    e[9] = TextBlock(names);
    e[10] = Items({0, 1, 2});
    e[11] = TextBlock(names);
    return Pack(e);
}

// The message window's pack: its texture file and the clip with the text place and four labels.
inline Bytes MessageWindowPack() {
    const Image grey{8, 8, GreyTexel};
    return Pack({Bytes(4, 0), TexFile({grey, grey}),
                 WindowClip({{"mc_message_text", 52, 380, false}}, {"fl_l_in", "fl_r_in", "fl_l_out", "fl_r_out"}, 2,
                            -1)});
}

// The item help window's pack: section 1 ten pictures (picture 9, the window's texture slot 0, a
// 64 x 64 magenta square that the detail icon draws), the clip with the window's named clips and
// its two labels, section 3 two pictures, descriptions (5) and names (6) of `lines` lines.
inline uint32_t HelpTexel(int, int) { return 0x80F000F0u; }
inline Bytes ItemHelpPack(int lines = 350) {
    const Image grey{8, 8, GreyTexel};
    std::vector<Image> sheet(10, grey);
    sheet[9] = Image{64, 64, HelpTexel};
    std::vector<Bytes> e(7);
    e[0] = Bytes(4, 0);
    e[1] = TexFile(sheet);
    e[2] = WindowClip({{"mc_dammy_text_1", 200, 120, false},
                       {"mc_dammy_text_2", 200, 160, false},
                       {"mc_icon_item_type", 120, 120, false},
                       {"mc_icon_item_cost", 120, 200, false},
                       {"mc_item_details_icon", 420, 200, true},
                       {"mc_item_details", 420, 260, false}},
                      {"fl_details_in", "fl_details_out"}, 7, 0);
    e[3] = TexFile({grey, grey});
    e[4] = Bytes(4, 0);
    std::vector<std::u16string> texts;
    for (int i = 0; i < lines; i++) texts.push_back(u"\uFEFFI" + std::u16string(1, static_cast<char16_t>('A' + i % 26)));
    e[5] = TextBlock(texts);
    e[6] = TextBlock(texts);
    return Pack(e);
}

// The icon window's pack, and a word-image file of `n` images.
inline Bytes IconWindowPack() {
    const Image grey{8, 8, GreyTexel};
    return Pack({Bytes(4, 0), TexFile({grey, grey, grey}), WindowClip({{"mc_icon", 0, 0, false}}, {"fl_in", "fl_out"}, 5, -1)});
}
inline Bytes WordImages(int n) {
    const Image grey{8, 8, GreyTexel};
    return TexFile(std::vector<Image>(static_cast<size_t>(n), grey));
}
}  // namespace menupack
