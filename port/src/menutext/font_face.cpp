// The rasteriser trusts its input: every table, glyph outline and character map it will read is
// walked here first, in the order and with the steps it reads them, and a file that fails any rule
// never reaches it.
#include "menutext/font_face.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Checks a TrueType file held in memory, sets the rasteriser up over it, then looks up glyphs and
// draws coverage bitmaps. FontFace_Open loads a file and passes its bytes to FontFace_CheckBytes,
// which runs Check: directory, header, widths, glyph index, outlines, character map, then
// stb_truetype and the capital's height. Each step relies on lengths and offsets the earlier ones
// proved, so the order must hold. FontFace_Glyph and FontFace_Bitmap work from the filled FontFace
// and give 0 or null for a zeroed one.
enum : int {
    kHeaderBytes = 12,
    kTableRecordBytes = 16,
    kHeadMin = 54,
    kHheaMin = 36,
    kMaxpMin = 6,
    kCmapMin = 4,
    kHeadUnitsPerEm = 18,
    kHeadLocFormat = 50,
    kMaxpGlyphs = 4,
    kHheaMetrics = 34,
    kUnitsPerEmMin = 16,
    kUnitsPerEmMax = 16384,
    kGlyphHeaderBytes = 10,
    kCmapRecordBytes = 8,
    // Covers format 4's segment count at byte 6 and format 12's group count at byte 12, so
    // PickCmap can read either without a further test.
    kCmapSubtableMin = 16,
    kFormat4 = 4,
    kFormat12 = 12,
    kGroupBytes = 12,
    kKernHeaderBytes = 18,
    kKernPairBytes = 6,
    kKernPairCount = 10,
    kCapCode = 'H',
    kCapShareOfEm = 8,   // the capital H is at least an eighth of the em
    // Needed beside the eighth of the em: at 16 units per em an eighth is 2, while this still asks
    // for a height of 4.
    kCapUnitsMin = 3,
    kPlatformUnicode = 0,
    kPlatformWindows = 3,
    kEncodingBmp = 1,
    kEncodingFull = 10,
};

// Composite glyph component flags, as the rasteriser reads them.
enum : unsigned {
    kArgWords = 0x0001,
    kArgsAreXy = 0x0002,
    kHaveScale = 0x0008,
    kMoreComponents = 0x0020,
    kHaveXyScale = 0x0040,
    kHaveTwoByTwo = 0x0080,
};
// Simple glyph point flags.
enum : unsigned {
    kOnCurve = 0x01,
    kXShort = 0x02,
    kYShort = 0x04,
    kRepeat = 0x08,
    kXSame = 0x10,
    kYSame = 0x20,
};

const char kNotTrueType[] =
    "not a TrueType font (a .ttf with glyf outlines is needed; .otf, collections and web fonts are not read)";
const char kMissing[] = "a table a TrueType font needs is missing or too short";
const char kDamagedGlyph[] = "a glyph's outline is damaged";
const char kDamagedCmap[] = "the character map is damaged";

// TrueType numbers are big-endian: the bytes 0x01 0x2C give 300. The caller must have proved that
// the bytes exist.
unsigned U16(const unsigned char *p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
unsigned U32(const unsigned char *p) {
    return static_cast<unsigned>(p[0]) << 24 | static_cast<unsigned>(p[1]) << 16 | static_cast<unsigned>(p[2]) << 8 |
           p[3];
}

struct Table {
    unsigned off = 0, len = 0;
    bool there = false;
};

// The first record of a tag, as the rasteriser's own lookup finds it.
Table FindTable(const unsigned char *d, unsigned count, const char *tag) {
    Table t;
    for (unsigned i = 0; i < count; i++) {
        const unsigned char *r = d + kHeaderBytes + kTableRecordBytes * i;
        if (memcmp(r, tag, 4) == 0) {
            t.off = U32(r + 8);
            t.len = U32(r + 12);
            t.there = true;
            return t;
        }
    }
    return t;
}

// The outline walk: one cache word per glyph (0 not walked, -1 damaged or being walked, else
// 1 + cost + levels below << 16).
struct Walk {
    const unsigned char *glyf;
    unsigned glyfLen;
    std::vector<unsigned> loca;  // glyphs + 1 byte offsets into glyf
    std::vector<int> cache;
    int glyphs;
};

enum : int {
    kCacheUnwalked = 0,
    kCacheDamaged = -1,
    kLevelShift = 16,
    kCostMask = 0xFFFF,
};

// Follows a simple outline by counting bytes, without decoding coordinates. After the glyph header
// come contour ends, instruction length, instructions, flags, x bytes and y bytes. Needs `len` to
// cover the header and `contours` to be above 0; *cost is written on success alone.
bool WalkSimple(const unsigned char *g, unsigned len, int contours, int *cost) {
    unsigned at = kGlyphHeaderBytes;
    if (at + 2u * static_cast<unsigned>(contours) + 2 > len) return false;
    unsigned last = 0;
    for (int i = 0; i < contours; i++) {
        const unsigned end = U16(g + at + 2 * i);
        if (i > 0 && end <= last) return false;
        last = end;
    }
    const unsigned points = last + 1;
    unsigned prevEnd = contours > 1 ? U16(g + at + 2 * (contours - 2)) : 0;
    // True when the last contour holds one point: ends 3 and 4 leave it point 4 alone, and a
    // single contour does so when its end is 0.
    const bool lastSingle = contours > 1 ? last == prevEnd + 1 : last == 0;
    at += 2u * contours;
    const unsigned ins = U16(g + at);
    at += 2;
    if (at + ins > len) return false;
    at += ins;
    // Flags with their repeat counts, as the rasteriser reads them; then the coordinate bytes.
    unsigned xBytes = 0, yBytes = 0, flagcount = 0, flags = 0, lastFlags = 0;
    // One flag byte serves its own point and as many following points as its repeat count says.
    // Flag 0x09 with count 3 covers four points from two bytes, each point adding two x bytes and
    // two y bytes.
    for (unsigned i = 0; i < points; i++) {
        if (flagcount == 0) {
            if (at >= len) return false;
            flags = g[at++];
            if (flags & kRepeat) {
                if (at >= len) return false;
                flagcount = g[at++];
            }
        } else {
            flagcount--;
        }
        // A short coordinate takes one byte, and its "same" bit is then the sign. Otherwise that
        // bit means no change and no bytes, and without it the coordinate is a two-byte
        // difference.
        xBytes += (flags & kXShort) ? 1 : (flags & kXSame) ? 0 : 2;
        yBytes += (flags & kYShort) ? 1 : (flags & kYSame) ? 0 : 2;
        lastFlags = flags;
    }
    if (static_cast<unsigned long long>(at) + xBytes + yBytes > len) return false;
    // A last contour of one point off the curve makes the rasteriser read before its points.
    if (lastSingle && !(lastFlags & kOnCurve)) return false;
    // An outline of 100 points in 2 contours costs 104. The limit keeps the value within the cache
    // word's 16 cost bits.
    const unsigned long long c = static_cast<unsigned long long>(points) + 2ull * contours;
    if (c > kFontOutlineCostMax) return false;
    *cost = static_cast<int>(c);
    return true;
}

// Walks glyph `id`; *cost and *levels receive its cost and its component levels below it.
bool WalkGlyph(Walk &w, int id, int *cost, int *levels) {
    const int cached = w.cache[id];
    if (cached == kCacheDamaged) return false;
    if (cached > 0) {
        *cost = (cached - 1) & kCostMask;
        *levels = (cached - 1) >> kLevelShift;
        return true;
    }
    const unsigned start = w.loca[id], end = w.loca[id + 1];
    w.cache[id] = kCacheDamaged;  // a glyph that reaches itself finds itself damaged
    int c = 0, lv = 0;
    if (start != end) {
        const unsigned len = end - start;
        if (len < kGlyphHeaderBytes) return false;
        const unsigned char *g = w.glyf + start;
        // The count is signed: above 0 is a simple outline, below 0 a composite, and 0 passes as
        // empty, like a glyph with equal offsets.
        const int contours = static_cast<short>(U16(g));
        if (contours > 0) {
            if (!WalkSimple(g, len, contours, &c)) return false;
        } else if (contours < 0) {
            unsigned at = kGlyphHeaderBytes;
            // Each component record is flags, glyph number, offsets and an optional transform.
            // With word offsets and one scale it takes 4 + 4 + 2 = 10 bytes. The loop ends at the
            // first record without the "more" flag; a 65th component fails.
            for (int n = 0;; n++) {
                if (n >= kFontComponentsMax) return false;
                if (at + 4 > len) return false;
                const unsigned flags = U16(g + at);
                const unsigned sub = U16(g + at + 2);
                at += 4;
                // Mended: a component placed by matching points stops the rasteriser (an assertion):
                // such a glyph counts as damaged.
                if (!(flags & kArgsAreXy)) return false;
                at += (flags & kArgWords) ? 4 : 2;
                if (flags & kHaveScale) at += 2;
                else if (flags & kHaveXyScale) at += 4;
                else if (flags & kHaveTwoByTwo) at += 8;
                if (at > len) return false;
                // The number comes from the file and indexes loca and cache in the next call, so
                // it is tested first.
                if (sub >= static_cast<unsigned>(w.glyphs)) return false;
                int subCost = 0, subLevels = 0;
                if (!WalkGlyph(w, static_cast<int>(sub), &subCost, &subLevels)) return false;
                if (subLevels + 1 > kFontNestingMax) return false;
                if (subLevels + 1 > lv) lv = subLevels + 1;
                // A shared component adds its cost at every use, because the rasteriser expands it
                // again each time.
                c += subCost;
                if (c > kFontOutlineCostMax) return false;
                if (!(flags & kMoreComponents)) break;
            }
        }
    }
    // Cost 104 with one level is stored as 1 + 104 + 65536 = 65641; taking the 1 off gives back
    // 104 in the low 16 bits and 1 above them. The added 1 keeps an empty glyph apart from one not
    // yet walked.
    w.cache[id] = 1 + c + (lv << kLevelShift);
    *cost = c;
    *levels = lv;
    return true;
}

// Step 8: the Unicode character map (format 12 before format 4, the first of equals).
const char *PickCmap(FontFace *f, const unsigned char *d, const Table &cm) {
    const unsigned char *c = d + cm.off;
    const unsigned count = U16(c + 2);
    if (cm.len < kCmapMin + static_cast<unsigned long long>(kCmapRecordBytes) * count) return kDamagedCmap;
    unsigned best = 0, bestFormat = 0;
    for (unsigned i = 0; i < count; i++) {
        const unsigned char *r = c + kCmapMin + kCmapRecordBytes * i;
        const unsigned platform = U16(r), encoding = U16(r + 2), off = U32(r + 4);
        const bool unicode = platform == kPlatformUnicode ||
                             (platform == kPlatformWindows && (encoding == kEncodingBmp || encoding == kEncodingFull));
        if (!unicode) continue;
        if (off > cm.len || cm.len - off < kCmapSubtableMin) continue;
        const unsigned format = U16(c + off);
        if (format != kFormat4 && format != kFormat12) continue;
        // With formats 4, 12, 12 in this order the first 12 wins: it replaces the 4, and nothing
        // replaces a 12.
        if (bestFormat == 0 || (format == kFormat12 && bestFormat == kFormat4)) {
            best = off;
            bestFormat = format;
        }
    }
    if (!bestFormat) return "no Unicode character map";
    const unsigned remain = cm.len - best;
    const unsigned char *s = c + best;
    if (bestFormat == kFormat12) {
        // Dividing avoids the overflow that multiplying a 32-bit group count could bring: 40 bytes
        // have room for (40 - 16) / 12 = 2 groups.
        if ((remain - kCmapSubtableMin) / kGroupBytes < U32(s + 12)) return kDamagedCmap;
    } else {
        const unsigned segX2 = U16(s + 6);
        if (segX2 == 0 || segX2 == 1) return kDamagedCmap;
        // Fourteen header bytes, a two-byte gap and four arrays of two bytes per segment: 3
        // segments need 8 * (3 + 2) = 40 bytes. The glyph array behind them is not covered;
        // FontFace_Glyph tests each read of it.
        if (remain < 8u * (segX2 / 2 + 2)) return kDamagedCmap;
    }
    f->cmap = static_cast<int>(cm.off + best);
    f->cmapLen = static_cast<int>(remain);
    f->cmapFormat = static_cast<int>(bestFormat);
    return nullptr;
}

const char *Check(FontFace *f, unsigned char *d, int sizeInt) {
    const unsigned size = static_cast<unsigned>(sizeInt);
    if (size < kHeaderBytes) return "the file is too short";
    if (!(memcmp(d, "\x00\x01\x00\x00", 4) == 0 || memcmp(d, "true", 4) == 0)) return kNotTrueType;
    const unsigned count = U16(d + 4);
    if (count < 1 || count > kFontTablesMax || size < kHeaderBytes + kTableRecordBytes * count)
        return "the table directory is damaged";
    // Every record is tested, also those of tables not used here, so later steps need to compare
    // with table lengths alone. Comparing with size - off keeps a huge length from wrapping a sum.
    for (unsigned i = 0; i < count; i++) {
        const unsigned char *r = d + kHeaderBytes + kTableRecordBytes * i;
        const unsigned off = U32(r + 8), len = U32(r + 12);
        if (off > size || len > size - off) return "a table lies outside the file (the file is cut short or damaged)";
    }
    if (FindTable(d, count, "fvar").there) return "a variable font (a static one is needed)";
    const Table head = FindTable(d, count, "head"), hhea = FindTable(d, count, "hhea"),
                maxp = FindTable(d, count, "maxp"), hmtx = FindTable(d, count, "hmtx"),
                loca = FindTable(d, count, "loca"), glyf = FindTable(d, count, "glyf"),
                cmap = FindTable(d, count, "cmap"), kern = FindTable(d, count, "kern");
    // kern may be missing. hmtx and loca have no minimum here because their sizes depend on the
    // glyph count and are tested below.
    if (!head.there || head.len < kHeadMin || !hhea.there || hhea.len < kHheaMin || !maxp.there ||
        maxp.len < kMaxpMin || !hmtx.there || !loca.there || !glyf.there || !cmap.there || cmap.len < kCmapMin)
        return kMissing;
    const unsigned upem = U16(d + head.off + kHeadUnitsPerEm);
    const unsigned locFormat = U16(d + head.off + kHeadLocFormat);
    if (upem < kUnitsPerEmMin || upem > kUnitsPerEmMax || locFormat > 1) return "the font header is damaged";

    const unsigned glyphs = U16(d + maxp.off + kMaxpGlyphs);
    const unsigned metrics = U16(d + hhea.off + kHheaMetrics);
    // The first `metrics` glyphs take 4 bytes each and the rest 2: 100 glyphs with 60 metrics need
    // 240 + 80 = 320. metrics > glyphs is refused first, or the subtraction would wrap.
    if (glyphs == 0 || metrics == 0 || metrics > glyphs || hmtx.len < 4 * metrics + 2 * (glyphs - metrics))
        return "the glyph widths are damaged";
    const unsigned entry = locFormat ? 4 : 2;
    if (loca.len < entry * (glyphs + 1)) return "the glyph index is too short";
    Walk w;
    w.glyf = d + glyf.off;
    w.glyfLen = glyf.len;
    w.glyphs = static_cast<int>(glyphs);
    try {
        w.loca.resize(glyphs + 1);
        w.cache.assign(glyphs, kCacheUnwalked);
    } catch (...) {
        return "out of memory";
    }
    for (unsigned i = 0; i <= glyphs; i++) {
        const unsigned char *p = d + loca.off + entry * i;
        const unsigned o = locFormat ? U32(p) : U16(p) * 2;
        // Offsets that never fall and end inside glyf let WalkGlyph use end - start as a length
        // without a test of its own.
        if ((i > 0 && o < w.loca[i - 1]) || o > glyf.len) return "the glyph index points outside the glyphs";
        w.loca[i] = o;
    }
    for (unsigned i = 0; i < glyphs; i++) {
        int cost = 0, levels = 0;
        if (!WalkGlyph(w, static_cast<int>(i), &cost, &levels)) return kDamagedGlyph;
    }
    f->glyphs = static_cast<int>(glyphs);
    f->unitsPerEm = static_cast<int>(upem);
    if (const char *why = PickCmap(f, d, cmap)) return why;

    if (!stbtt_InitFont(&f->info, d, 0)) return "stb_truetype does not take it";
    // Kerning comes from "kern" alone, and only from one whose pairs all lie inside it.
    f->info.gpos = 0;
    // A kern table that is too short costs the font its kerning, not its use. Two pairs need 18 +
    // 12 = 30 bytes. The first length test must stand before the second, which reads the pair
    // count.
    if (kern.there &&
        (kern.len < kKernHeaderBytes || kern.len < kKernHeaderBytes + kKernPairBytes * U16(d + kern.off + kKernPairCount)))
        f->info.kern = 0;
    // Set before the lookup below, because FontFace_Glyph returns 0 while data is null.
    f->data = d;
    f->size = sizeInt;
    const int h = FontFace_Glyph(f, kCapCode);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // At 2048 units per em the H must be at least 256 units high.
    if (!h || !stbtt_GetGlyphBox(&f->info, h, &x0, &y0, &x1, &y1) || y1 - y0 < f->unitsPerEm / kCapShareOfEm ||
        y1 - y0 <= kCapUnitsMin)
        return "it has no capital H to take the letter height from";
    f->capUnits = y1 - y0;
    return nullptr;
}
}  // namespace

const char *FontFace_CheckBytes(FontFace *face, unsigned char *data, int size) {
    *face = FontFace{};
    const char *why = size < 0 ? "the file is too short" : Check(face, data, size);
    // Check can fail after filling some fields, and the face must not keep pointers into bytes the
    // caller may free.
    if (why) *face = FontFace{};
    return why;
}

const char *FontFace_Open(FontFace *face, const char *path) {
    *face = FontFace{};
    FILE *fp = fopen(path, "rb");
    if (!fp) return "the file cannot be opened";
    long len = -1;
    if (fseek(fp, 0, SEEK_END) == 0) len = ftell(fp);
    if (len < 0 || fseek(fp, 0, SEEK_SET) != 0) {
        fclose(fp);
        return "the file cannot be read";
    }
    // Tested before the allocation; it also keeps the later cast to int exact.
    if (len > kFontFileBytesMax) {
        fclose(fp);
        return "the file is larger than 16 MB";
    }
    auto *data = static_cast<unsigned char *>(malloc(static_cast<size_t>(len) + kFontDataPad));
    if (!data || fread(data, 1, static_cast<size_t>(len), fp) != static_cast<size_t>(len)) {
        free(data);
        fclose(fp);
        return "the file cannot be read";
    }
    fclose(fp);
    memset(data + len, 0, kFontDataPad);
    const char *why = FontFace_CheckBytes(face, data, static_cast<int>(len));
    if (why) free(data);
    return why;
}

void FontFace_Close(FontFace *face) {
    free(face->data);
    *face = FontFace{};
}

int FontFace_Glyph(const FontFace *f, unsigned code) {
    if (!f->data || !f->cmap) return 0;
    const unsigned char *s = f->data + f->cmap;
    const unsigned len = static_cast<unsigned>(f->cmapLen);
    unsigned glyph = 0;
    if (f->cmapFormat == kFormat4) {
        if (code > 0xFFFF) return 0;
        // The segment count is stored doubled. A two-byte gap separates the end codes from the
        // start codes, hence 14 and then 16.
        const unsigned seg = U16(s + 6) / 2;
        const unsigned char *ends = s + 14, *starts = s + 16 + 2 * seg, *deltas = s + 16 + 4 * seg,
                            *ranges = s + 16 + 6 * seg;
        unsigned lo = 0, hi = seg;  // first segment whose end code is >= code
        while (lo < hi) {
            const unsigned mid = (lo + hi) / 2;
            if (U16(ends + 2 * mid) < code) lo = mid + 1;
            else hi = mid;
        }
        if (lo >= seg) return 0;
        const unsigned start = U16(starts + 2 * lo);
        if (code < start) return 0;
        const unsigned delta = U16(deltas + 2 * lo), range = U16(ranges + 2 * lo);
        if (range == 0) {
            // The format adds modulo 65536: code 0x41 with delta 0xFFE3 gives glyph 0x24.
            glyph = (code + delta) & 0xFFFF;
        } else {
            // The range offset counts from its own position in the ranges array. With 3 segments,
            // segment 1, range 4 and a code 5 above the start this is 16 + 18 + 2 + 4 + 10 = byte
            // 50.
            const unsigned long long at =
                static_cast<unsigned long long>(16 + 6 * seg + 2 * lo) + range + 2ull * (code - start);
            if (at + 2 > len) return 0;
            glyph = U16(s + at);
            // A 0 in the glyph array means no glyph and must stay 0, so delta is not added.
            if (glyph) glyph = (glyph + delta) & 0xFFFF;
        }
    } else {
        const unsigned groups = U32(s + 12);
        unsigned lo = 0, hi = groups;
        while (lo < hi) {
            const unsigned mid = lo + (hi - lo) / 2;
            const unsigned char *g = s + kCmapSubtableMin + kGroupBytes * mid;
            if (code < U32(g)) hi = mid;
            else if (code > U32(g + 4)) lo = mid + 1;
            else {
                // A group's codes map to consecutive glyphs: one starting at 0x1F600 with glyph
                // 500 gives 503 for 0x1F603.
                glyph = U32(g + 8) + (code - U32(g));
                break;
            }
        }
    }
    // The map can name glyphs beyond the font's count; those become 0.
    return glyph < static_cast<unsigned>(f->glyphs) ? static_cast<int>(glyph) : 0;
}

unsigned char *FontFace_Bitmap(const FontFace *f, int glyph, float sx, float sy, float shiftX, float shiftY, int *w,
                               int *h, int *ox, int *oy) {
    *w = *h = *ox = *oy = 0;
    const float kScaleMax = 64.0f, kFlatness = 0.35f;
    // Written as negated ranges so that NaN fails as well.
    if (!f->data || !(sx > 0.0f && sx <= kScaleMax) || !(sy > 0.0f && sy <= kScaleMax)) return nullptr;
    if (glyph < 0 || glyph >= f->glyphs) return nullptr;
    stbtt_vertex *v = nullptr;
    const int n = stbtt_GetGlyphShape(&f->info, glyph, &v);
    if (n <= 0) {
        stbtt_FreeShape(&f->info, v);
        return nullptr;
    }
    int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    for (int i = 0; i < n; i++) {
        const int xs[2] = {v[i].x, v[i].cx}, ys[2] = {v[i].y, v[i].cy};
        // The control point belongs to the outline for curves alone; counting it for a move or a
        // line could stretch the box. A quadratic curve stays within its end and control points,
        // so the box holds it.
        const int k = v[i].type == STBTT_vcurve || v[i].type == STBTT_vcubic ? 2 : 1;
        for (int j = 0; j < k; j++) {
            if (xs[j] < minX) minX = xs[j];
            if (xs[j] > maxX) maxX = xs[j];
            if (ys[j] < minY) minY = ys[j];
            if (ys[j] > maxY) maxY = ys[j];
        }
    }
    const float scale = sx > sy ? sx : sy;
    const int spread = (maxX - minX) > (maxY - minY) ? maxX - minX : maxY - minY;
    // The box comes from the outline's points, not the glyph header's box: a header that does not
    // hold every point would hand the rasteriser edges outside its bitmap (an assertion there).
    const int x0 = static_cast<int>(std::floor(minX * sx + shiftX)), y0 = static_cast<int>(std::floor(-maxY * sy + shiftY));
    const int x1 = static_cast<int>(std::ceil(maxX * sx + shiftX)), y1 = static_cast<int>(std::ceil(-minY * sy + shiftY));
    const int bw = x1 - x0, bh = y1 - y0;
    unsigned char *out = nullptr;
    // On a failed limit or no memory `out` stays null and control still reaches stbtt_FreeShape,
    // so the shape is released either way.
    if (static_cast<float>(spread) * scale <= static_cast<float>(kFontSpreadMax) && bw > 0 && bh > 0 &&
        bw <= kFontBitmapWideMax && bh <= kFontBitmapTallMax)
        out = static_cast<unsigned char *>(calloc(static_cast<size_t>(bw) * bh, 1));
    if (out) {
        stbtt__bitmap gbm{bw, bh, bw, out};
        // The 1 asks for inverted y, matching the box above; x0 and y0 place the box's corner at
        // the bitmap's first pixel.
        stbtt_Rasterize(&gbm, kFlatness, v, n, sx, sy, shiftX, shiftY, x0, y0, 1, f->info.userdata);
    }
    stbtt_FreeShape(&f->info, v);
    if (!out) return nullptr;
    *w = bw;
    *h = bh;
    *ox = x0;
    *oy = y0;
    return out;
}
