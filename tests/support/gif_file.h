// GIF files made in memory for tests and fuzz seeds: a global colour table, one graphic control
// block per frame (delay in hundredths, optional transparent index, disposal) and images whose
// LZW data holds only literal codes (a clear code every 254 codes keeps them 9 bits wide).
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct GifFrameSpec {
    std::vector<uint8_t> indexes;  // w x h colour indexes, rows top to bottom
    int w = 0, h = 0, left = 0, top = 0;
    int delayCs = 0;
    int transparent = -1;  // colour index, or -1 for none
    int disposal = 0;
};

inline void GifPut16(std::string &s, int v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// The LZW stream of `indexes` at code size 8, cut into sub-blocks, with the closing zero length.
inline std::string GifLiteralData(const std::vector<uint8_t> &indexes) {
    std::vector<uint16_t> codes;
    codes.push_back(256);
    int run = 0;
    for (uint8_t v : indexes) {
        if (run == 254) codes.push_back(256), run = 0;
        codes.push_back(v);
        run++;
    }
    codes.push_back(257);
    std::string packed;
    uint32_t acc = 0;
    int bits = 0;
    for (uint16_t c : codes) {
        acc |= static_cast<uint32_t>(c) << bits;
        bits += 9;
        while (bits >= 8) packed.push_back(static_cast<char>(acc & 0xFF)), acc >>= 8, bits -= 8;
    }
    if (bits > 0) packed.push_back(static_cast<char>(acc & 0xFF));
    std::string out(1, static_cast<char>(8));
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - at);
        out.push_back(static_cast<char>(n));
        out.append(packed, at, n);
    }
    out.push_back('\0');
    return out;
}

// A GIF89a of a `w` x `h` screen with a 256-entry colour table (`palette`: RGB triples, padded
// with black) and the given frames.
inline std::string GifFile(int w, int h, const std::vector<uint8_t> &palette, const std::vector<GifFrameSpec> &frames) {
    std::string s = "GIF89a";
    GifPut16(s, w);
    GifPut16(s, h);
    s.push_back(static_cast<char>(0xF7));  // global table of 256 entries
    s.push_back('\0');
    s.push_back('\0');
    std::string table(reinterpret_cast<const char *>(palette.data()), std::min<size_t>(palette.size(), 768));
    table.resize(768, '\0');
    s += table;
    for (const GifFrameSpec &f : frames) {
        s += "\x21\xF9\x04";
        s.push_back(static_cast<char>((f.disposal & 7) << 2 | (f.transparent >= 0 ? 1 : 0)));
        GifPut16(s, f.delayCs);
        s.push_back(static_cast<char>(f.transparent >= 0 ? f.transparent : 0));
        s.push_back('\0');
        s.push_back(',');
        GifPut16(s, f.left);
        GifPut16(s, f.top);
        GifPut16(s, f.w);
        GifPut16(s, f.h);
        s.push_back('\0');
        s += GifLiteralData(f.indexes);
    }
    s.push_back(';');
    return s;
}

// `count` frames of `w` x `h` filling the screen, frame i all of colour index i % 256, each shown
// `delayCs` hundredths.
inline std::string GifFlatFrames(int w, int h, int count, int delayCs, const std::vector<uint8_t> &palette) {
    std::vector<GifFrameSpec> frames(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        frames[i].w = w, frames[i].h = h, frames[i].delayCs = delayCs;
        frames[i].indexes.assign(static_cast<size_t>(w) * h, static_cast<uint8_t>(i & 0xFF));
    }
    return GifFile(w, h, palette, frames);
}
