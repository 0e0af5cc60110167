// Builds the first boot's disc files for tests and fuzz seeds: byte-pair packed data stored as
// literals, the message box's dialog file, the card flow's resource file (file 478) and archive 0
// (file 474: entry 2 the card check's pack, entry 3 the logo pack).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "byte_pair_file.h"
#include "menu_pack_file.h"

namespace bootfile {
using clipfile::Bytes;

inline Bytes ToBytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

inline std::string Sectors(std::string file) {
    file.resize((file.size() + 2047) & ~size_t(2047), '\0');
    return file;
}

// The boot file (file 5) with a dialogue font in slot 0 whose glyph table the text engine registers:
// a 256 x 64 sheet of 32-bit texels, one 12 x 16 cell per character of `chars` (ASCII, sorted
// here), each inked as a block on rows 3 to 12 as the game's white glyphs are, with alpha 128.
inline std::string DialogueFontBoot(std::string chars) {
    constexpr int kW = 256, kH = 64, kCellW = 12, kCellH = 16, kFontAt = 128, kTexAt = 48, kEmptyAt = 64, kGlyphsAt = 112;
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    Bytes b(kFontAt, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; k++) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    auto put16 = [&](size_t at, uint32_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put32(4, kFontAt);   // word 1: the font of slot 0
    put32(8, kEmptyAt);  // word 2: slot 1's font, empty (zero bytes) as in the plain boot file
    const size_t glyphsEnd = kFontAt + kGlyphsAt + 6 * chars.size();
    b.resize((glyphsEnd + 15) & ~size_t(15), 0);
    const uint32_t pixels = static_cast<uint32_t>(b.size()) - kFontAt;
    const uint32_t qw = kW * kH / 4;
    auto q = [&](uint64_t lo, uint64_t hi) {
        for (uint64_t v : {lo, hi})
            for (int k = 0; k < 8; k++) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    q(0, static_cast<uint64_t>(0x50000000u | (qw + 5)) << 32);  // VIF DIRECT
    q(3ull | 1ull << 60, 0x0E);                                   // GIF tag: 3 A+D
    q(0, 0x51);                                                   // TRXPOS
    q(static_cast<uint64_t>(kW) | static_cast<uint64_t>(kH) << 32, 0x52);
    q(0, 0x53);                                                   // TRXDIR
    q(qw | 1ull << 15 | 2ull << 58, 0);                           // GIF tag: image
    const size_t image = b.size();
    b.resize(image + 4 * kW * kH, 0);
    const int perRow = kW / kCellW;
    for (size_t i = 0; i < chars.size(); i++) {
        const int cx = static_cast<int>(i % perRow) * kCellW, cy = static_cast<int>(i / perRow) * kCellH;
        const size_t g = kFontAt + kGlyphsAt + 6 * i;
        put16(g, static_cast<unsigned char>(chars[i]));
        put16(g + 2, static_cast<uint32_t>(cx | kCellW << 10));
        put16(g + 4, static_cast<uint32_t>(cy | kCellH << 10));
        if (chars[i] == ' ') continue;
        for (int y = 3; y <= 12; y++)
            for (int x = 1; x < kCellW - 2; x++) put32(image + 4 * ((cy + y) * kW + cx + x), 0x80FFFFFFu);
    }
    const uint32_t pixSize = static_cast<uint32_t>(b.size()) - kFontAt - pixels;
    // FontData: texture record, glyph table, count, line height.
    put32(kFontAt + 12, kTexAt);
    put32(kFontAt + 20, kGlyphsAt);
    put32(kFontAt + 24, static_cast<uint32_t>(chars.size()));
    put32(kFontAt + 32, kCellH);
    // The texture record: texels, their size, the transfer's buffer width (32-bit texels), TEX0.
    const size_t t = kFontAt + kTexAt;
    put32(t + 0, pixels);
    put32(t + 8, pixSize);
    put32(t + 24, kW / 64);
    const uint64_t tex0 = static_cast<uint64_t>(kW / 64) << 14 | 8ull << 26 | 6ull << 30;
    put32(t + 48, static_cast<uint32_t>(tex0));
    put32(t + 52, static_cast<uint32_t>(tex0 >> 32));
    return std::string(b.begin(), b.end());
}

// The message box's file: a header whose word 5 leads to a clip that takes pad input as the box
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

// The card flow's resource file (file 478): a word table whose entry 1 is the game's card icon,
// the one resource a save needs when no card screen is drawn.
inline std::string CardFlowFile() {
    constexpr size_t kIconAt = 64, kIconSize = 40096;
    Bytes raw(kIconAt + kIconSize + 64, 0);
    const uint32_t words[3] = {16, kIconAt, kIconAt + kIconSize};
    std::memcpy(raw.data(), words, sizeof words);
    std::memset(raw.data() + kIconAt, 0x11, kIconSize);
    return Sectors(Test_StoredBytePairs(raw));
}

// A 16 x 16 picture of one colour (A B G R from the top byte).
inline Bytes Picture(uint32_t (*texel)(int, int)) { return menupack::TexFile({{16, 16, texel}}); }

// The logo pack: entries 3 to 8 one small picture each.
inline Bytes LogoPack() {
    std::vector<Bytes> entries(9);
    for (int i = 3; i <= 8; i++) entries[i] = Picture([](int, int) { return 0x80C0A060u; });
    return menupack::Pack(entries);
}

// Archive 0: entry 2 the card check's pack (its entry 1 the message box), entry 3 the logo pack,
// both byte-pair packed.
inline std::string BootArchive() {
    const Bytes card = menupack::Pack({Bytes(16, 0), DialogFile()});
    const Bytes arc = menupack::Pack(
        {Bytes(16, 0), Bytes(16, 0), ToBytes(Test_StoredBytePairs(card)), ToBytes(Test_StoredBytePairs(LogoPack()))});
    return Sectors(std::string(arc.begin(), arc.end()));
}
}  // namespace bootfile
