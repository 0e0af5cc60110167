// A small TrueType file for the font check's tests and fuzz seeds: glyph 0 empty, glyph 1 a box
// for "H" (and "I" through the same segment), glyph 2 a composite of glyph 1 for "A", glyph 3 a
// one-point contour for "B". Fields let a test damage one thing at a time.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace ttffile {

struct Options {
    std::string magic = std::string("\x00\x01\x00\x00", 4);
    int unitsPerEm = 1000;
    int capHeight = 700;          // the H box's height
    int compositeOf = 1;          // the glyph glyph 2 refers to (2: itself)
    unsigned compositeFlags = 2;  // its component's flags (2: placed by x/y byte offsets)
    bool onePointOnCurve = true;  // glyph 3's single point
    bool format12 = false;        // a format 12 map instead of format 4
    int ascender = 800, descender = -200;  // hhea's line metrics
    int kernPairs = 1;            // pairs in "kern"; negative: no kern table
    int kernPairsClaimed = -1;    // pair count written (-1: kernPairs)
    std::map<std::string, std::string> extra;  // added tables by tag ("fvar" ...)
};

inline void Put16(std::string &s, unsigned v) {
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
}
inline void Put32(std::string &s, unsigned v) {
    Put16(s, v >> 16);
    Put16(s, v & 0xFFFF);
}
inline void Pad4(std::string &s) {
    while (s.size() % 4) s += '\0';
}

inline std::string Build(const Options &o = Options()) {
    const unsigned kGlyphs = 4;
    // glyf: 0 empty; 1 box; 2 composite; 3 one point.
    std::string box;
    Put16(box, 1);  // one contour
    Put16(box, 50);
    Put16(box, 0);
    Put16(box, 550);
    Put16(box, static_cast<unsigned>(o.capHeight));
    Put16(box, 3);  // end point
    Put16(box, 0);  // no instructions
    for (int i = 0; i < 4; i++) box += '\x01';  // on curve, word coordinates
    const int xs[4] = {50, 550, 550, 50}, ys[4] = {0, 0, o.capHeight, o.capHeight};
    int px = 0, py = 0;
    for (int i = 0; i < 4; i++) Put16(box, static_cast<unsigned>(xs[i] - px) & 0xFFFF), px = xs[i];
    for (int i = 0; i < 4; i++) Put16(box, static_cast<unsigned>(ys[i] - py) & 0xFFFF), py = ys[i];
    Pad4(box);
    std::string comp;
    Put16(comp, 0xFFFF);  // -1 contours: composite
    for (int i = 0; i < 4; i++) Put16(comp, i == 2 || i == 3 ? 700 : 0);
    Put16(comp, o.compositeFlags);  // no more components
    Put16(comp, static_cast<unsigned>(o.compositeOf));
    if (o.compositeFlags & 2) comp += std::string(2, '\0');
    Pad4(comp);
    std::string dot;
    Put16(dot, 1);
    for (int i = 0; i < 4; i++) Put16(dot, 10);
    Put16(dot, 0);
    Put16(dot, 0);
    dot += o.onePointOnCurve ? '\x37' : '\x36';  // x and y short, positive
    dot += '\x0A';
    dot += '\x0A';
    Pad4(dot);
    const std::string glyf = box + comp + dot;
    std::string loca;
    const unsigned offs[5] = {0, 0, static_cast<unsigned>(box.size()), static_cast<unsigned>(box.size() + comp.size()),
                              static_cast<unsigned>(glyf.size())};
    for (unsigned v : offs) Put32(loca, v);

    std::string head;
    Put32(head, 0x00010000);
    Put32(head, 0x00010000);
    Put32(head, 0);
    Put32(head, 0x5F0F3CF5);
    Put16(head, 0);
    Put16(head, static_cast<unsigned>(o.unitsPerEm));
    while (head.size() < 36) head += '\0';
    Put16(head, 0);
    Put16(head, 0);
    Put16(head, 600);
    Put16(head, static_cast<unsigned>(o.capHeight));
    while (head.size() < 50) head += '\0';
    Put16(head, 1);  // long loca
    Put16(head, 0);
    std::string hhea;
    Put32(hhea, 0x00010000);
    Put16(hhea, static_cast<unsigned>(o.ascender) & 0xFFFF);
    Put16(hhea, static_cast<unsigned>(o.descender) & 0xFFFF);
    while (hhea.size() < 34) hhea += '\0';
    Put16(hhea, kGlyphs);
    std::string maxp;
    Put32(maxp, 0x00005000);
    Put16(maxp, kGlyphs);
    std::string hmtx;
    for (unsigned i = 0; i < kGlyphs; i++) Put16(hmtx, 600), Put16(hmtx, 50);

    std::string sub;
    if (o.format12) {
        Put16(sub, 12);
        Put16(sub, 0);
        Put32(sub, 16 + 12 * 4);
        Put32(sub, 0);
        Put32(sub, 4);
        const unsigned g[4][3] = {{'A', 'B', 2}, {'C', 'C', 0}, {'H', 'H', 1}, {'I', 'I', 1}};
        for (const auto &r : g) Put32(sub, r[0]), Put32(sub, r[1]), Put32(sub, r[2]);
    } else {
        // Segments: A-B (delta to 2), H-I (through the glyph array), the end segment.
        const unsigned seg = 3;
        Put16(sub, 4);
        Put16(sub, 16 + 8 * seg + 4);
        Put16(sub, 0);
        Put16(sub, seg * 2);
        Put16(sub, 4);
        Put16(sub, 1);
        Put16(sub, 2);
        Put16(sub, 'B'), Put16(sub, 'I'), Put16(sub, 0xFFFF);
        Put16(sub, 0);
        Put16(sub, 'A'), Put16(sub, 'H'), Put16(sub, 0xFFFF);
        Put16(sub, (2u - 'A') & 0xFFFF), Put16(sub, 0), Put16(sub, 1);
        Put16(sub, 0), Put16(sub, 4), Put16(sub, 0);  // H-I: 4 bytes on, at the glyph array
        Put16(sub, 1), Put16(sub, 1);
    }
    std::string cmap;
    Put16(cmap, 0);
    Put16(cmap, 1);
    Put16(cmap, 3);
    Put16(cmap, o.format12 ? 10 : 1);
    Put32(cmap, 12);
    cmap += sub;

    std::map<std::string, std::string> tables = {{"head", head}, {"hhea", hhea}, {"maxp", maxp}, {"hmtx", hmtx},
                                                 {"loca", loca}, {"glyf", glyf}, {"cmap", cmap}};
    if (o.kernPairs >= 0) {
        std::string kern;
        Put16(kern, 0);
        Put16(kern, 1);
        Put16(kern, 0);
        Put16(kern, static_cast<unsigned>(14 + 6 * o.kernPairs));
        Put16(kern, 1);
        Put16(kern, static_cast<unsigned>(o.kernPairsClaimed >= 0 ? o.kernPairsClaimed : o.kernPairs));
        Put16(kern, 0), Put16(kern, 0), Put16(kern, 0);
        for (int i = 0; i < o.kernPairs; i++) Put16(kern, 1), Put16(kern, 2), Put16(kern, 0xFF9C);  // H A: -100
        tables["kern"] = kern;
    }
    for (const auto &e : o.extra) tables[e.first] = e.second;

    std::string out = o.magic;
    Put16(out, static_cast<unsigned>(tables.size()));
    Put16(out, 0), Put16(out, 0), Put16(out, 0);
    unsigned at = static_cast<unsigned>(12 + 16 * tables.size());
    std::string body;
    for (const auto &t : tables) {
        out += t.first.substr(0, 4);
        Put32(out, 0);
        Put32(out, at + static_cast<unsigned>(body.size()));
        Put32(out, static_cast<unsigned>(t.second.size()));
        body += t.second;
        Pad4(body);
    }
    return out + body;
}

}  // namespace ttffile
