// Name font: sheets taken from the select screens, the style builder, lending between styles and
// drawing a text in the disc's name lettering.
#include "menutext/namefont.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gs/chip/gs_layout.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/switches.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"

namespace {
// Cut thresholds tried in turn until a name falls into as many letters as it has.
constexpr int kSolid[] = {128, 160, 192, 216, 236};
// Strength from which a pixel counts as a letter's solid part. Letter widths and gaps are measured
// between solid parts, not between the soft rims.
constexpr int kSolidPart = 128;
constexpr int kDx[4] = {1, -1, 0, 0}, kDy[4] = {0, 0, 1, -1};
// Letters whose heights compare two styles' sizes.
constexpr const char *kCaps = "HIEMTDPR";
// Background colour that WritePpm blends its pictures over, because a PPM has no alpha.
constexpr u8 kBack[3] = {96, 120, 150};
// The first three are compared with <= and the last with <, so 119 and 99 let alpha 120 and 100
// through, while a strength of 30 is kept. Sheet alphas are on the console scale, where 128 is
// opaque.
constexpr int kOutlineAlpha = 119, kFillAlpha = 99, kRampMin = 39, kStrengthMin = 30;
constexpr int kColoursMax = 4096;
constexpr int kSpreadPasses = 8;
constexpr int kBearingRounds = 40;
constexpr int kLendKeep = 29, kLendSolid = 127;
// An outline offer is coverage - distance + 3, which is 0 or less from distance 4 on, so a reach
// of 4 misses nothing.
constexpr int kOutlineReach = 4, kShadowReach = 5, kShadowSum = 8, kShadowDx = 4, kShadowDy = 3;
constexpr float kShadowVar = 3.125f;
constexpr double kAlphaOut = 253.0078125;

// A pixel's entry in a table of the columns xa..xb only.
size_t SpanAt(int x, int y, int xa, int xb) { return static_cast<size_t>(y) * (xb - xa + 1) + (x - xa); }

// Per-pixel passes: a fuzz build leaves them out of its coverage feedback (the decisions they feed
// keep theirs). Tracing their comparisons took most of each run.
#if defined(__clang__)
#define NF_PIXEL_PASS __attribute__((no_sanitize("coverage"), noinline))
#else
#define NF_PIXEL_PASS
#endif

// Select-screen texture checks.
constexpr u32 kPixSize = 0x20080, kClutSize = 0x480;
constexpr u32 kXferHead = 96, kTrxRegAt = 48, kTrxRegNameAt = 56, kImageTagAt = 80;
constexpr u64 kGsTrxReg = 0x52;
constexpr u32 kUploadW = 256, kUploadH = 128, kClutSide = 16;
constexpr u32 kPixQwords = 8192, kClutQwords = 64;
constexpr u32 kGifImage = 2;
constexpr u32 kSheetBw = 8, kUploadBw = 4;

// Built-in stage name lists: the stage sheets' rows as lettered on the English and Spanish discs.
// They belong to the user's game data: the slots stay empty here (the native step then declines
// and the catalogue's names are used).
constexpr int kEnNames = 24, kEsNames = 13;
// Entry i is the stage-sheet row that holds Spanish name i; the English names use rows 0 to 23 in
// order.
constexpr int kEsRows[kEsNames] = {2, 3, 5, 6, 7, 12, 13, 15, 16, 17, 18, 19, 20};
const char *sEnNames[kEnNames] = {};
const char *sEsNames[kEsNames] = {};

// Port_NameFontSheets moves None to Sheets, and EnsureBuilt moves Sheets to Building to Built.
// Nothing but the test reset goes back, so a build that recognised no style is not tried again.
enum : int { kStateNone = 0, kStateSheets = 1, kStateBuilding = 2, kStateBuilt = 3 };

// Ownership follows sState: the sheet loader fills it before kStateSheets, the one builder changes
// it during kStateBuilding, and the NameFont_ calls read its styles after kStateBuilt. Touching it
// outside that order would race.
NfBuilder sB;
std::atomic<int> sState{kStateNone};
// The names each style of the menus' instance was cut from (test mode compares them).
const char *const *sCutFrom[kNfStyles];

template <class T>
T Get(const u8 *p, size_t at) {
    // memcpy because the offsets into a loaded packet need not be aligned for T.
    T v;
    memcpy(&v, p + at, sizeof v);
    return v;
}

// Game records come from loaded data: every read stays inside the memory image.
bool InImage(u64 addr, u64 n) {
    if (!addr) return false;
    const u64 end = addr + n;
    // The whole range must lie in one region; one that starts in the program image and ends beyond
    // it is refused.
    auto inside = [&](u64 base, u64 size) { return addr >= base && end <= base + size; };
    const u64 progBase = reinterpret_cast<uintptr_t>(__executable_start);
    const u64 progEnd = reinterpret_cast<uintptr_t>(_end);
    if (inside(progBase, progEnd - progBase)) return true;
    if (inside(kPortHeapBase, kPortHeapSize)) return true;
    return Port_LowArenaBase() && inside(kPortLowBase, Port_LowRegionSize());
}

// Swaps bits 3 and 4 of a palette index, the order in which the GS stores a 256-colour table in
// CSM1 mode: entry 8 is found at 16, 16 at 8, while 0 to 7 and 24 to 31 stay in place.
u32 Csm1(u32 k) { return (k & ~0x18u) | (k & 8) << 1 | (k & 16) >> 1; }

// Where an uploaded word lands and where a sheet texel is read, built once.
struct Swizzle {
    u32 wordOf[kUploadW * kUploadH];        // upload word -> GS word (0-based)
    u32 texel[kNfSheetW * kNfSheetH];       // sheet texel -> GS word * 4 + byte
};
// Built on the first call and kept for the life of the process. The function-local static makes a
// first call from two threads build it once.
const Swizzle &Layout() {
    static const Swizzle *s = [] {
        auto *t = new Swizzle;
        for (u32 y = 0; y < kUploadH; y++)
            for (u32 x = 0; x < kUploadW; x++)
                t->wordOf[y * kUploadW + x] = gs_layout::Locate(0, kUploadBw, kPsmCt32, x, y).word;
        for (u32 y = 0; y < kNfSheetH; y++)
            for (u32 x = 0; x < kNfSheetW; x++) {
                const gs_layout::Loc l = gs_layout::Locate(0, kSheetBw, kPsmT8, x, y);
                // Byte address inside GS memory: the word's four bytes plus the byte the bit shift
                // points to, so shift 16 is byte 2.
                t->texel[y * kNfSheetW + x] = l.word * 4 + l.shift / 8;
            }
        return t;
    }();
    return *s;
}

// Checks that a packet is the expected image transfer: a TRXREG write with the wanted width and
// height, then a GIF tag in image mode with the wanted quadword count. For the picture, 256 x 128
// words of 4 bytes are 131072 bytes, which is 8192 quadwords. The length test comes first because
// the reads below rely on it.
bool UploadPacket(const u8 *p, size_t n, u32 w, u32 h, u32 qwords) {
    if (n < kXferHead + static_cast<size_t>(qwords) * 16) return false;
    const u64 trx = Get<u64>(p, kTrxRegAt);
    const u64 reg = Get<u64>(p, kTrxRegNameAt);
    const u64 tag = Get<u64>(p, kImageTagAt);
    return (reg & 0xFF) == kGsTrxReg && (trx & 0xFFF) == w && ((trx >> 32) & 0xFFF) == h &&
           (tag & 0x7FFF) == qwords && ((tag >> 58) & 3) == kGifImage;
}

// ---- style building ----

// The name's non-space characters (code points, UTF-8) and whether a space stood before each.
void Chars(const char *s, std::vector<int> &ch, std::vector<int> &spaced) {
    // "A BC" gives the characters A, B, C with the flags 0, 1, 0; several spaces in a row still
    // set one flag.
    ch.clear();
    spaced.clear();
    bool space = false;
    for (const u8 *p = reinterpret_cast<const u8 *>(s); *p;) {
        if (*p == ' ') {
            space = true;
            p++;
            continue;
        }
        int c = *p++, more = 0;
        if (c >= 0xF0) c &= 7, more = 3;
        else if (c >= 0xE0) c &= 15, more = 2;
        else if (c >= 0xC0) c &= 31, more = 1;
        // Takes continuation bytes only while they really are such, so a sequence cut short ends
        // early and the terminator is not stepped over.
        for (; more && (*p & 0xC0) == 0x80; more--) c = c << 6 | (*p++ & 63);
        ch.push_back(c);
        spaced.push_back(space ? 1 : 0);
        space = false;
    }
}

// Takes its vector by value, so sorting leaves the caller's order alone. An even count averages
// the middle two: 2, 4, 7, 9 gives 5.5.
float Median(std::vector<float> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// One letter as cut from one name. The s box bounds its solid part and the b box all of its
// pixels, both with inclusive ends in strip coordinates. The pixels belong to the Build, whose
// destructor frees them.
struct Inst {
    s16 name, ch;
    s16 sx0, sx1, sy0, sy1;
    s16 bx0, bx1, by0, by1;
    s16 label;
    u8 *px;  // (bx1 - bx0 + 1) x (by1 - by0 + 1) RGBA
};
// Two neighbouring letters of one name, and the clear columns between their solid parts; the gap
// is negative when these overlap.
struct Pair {
    int a, b, spaced, gap;
};
// A connected patch of pixels. A piece whose parent is its own index is a root, and the root's box
// and count cover everything merged into it.
struct Piece {
    int x0, x1, y0, y1, count, parent;
};

// Each step also points the piece at its grandparent, which shortens later walks.
int Root(std::vector<Piece> &p, int i) {
    while (p[i].parent != i) i = p[i].parent = p[p[i].parent].parent;
    return i;
}

// Working state of one style_build call: MeasureStrips fills the strengths, CutName adds the
// letters and gaps of each name, then Glyphs and Bearings boil them down into st. The builder and
// style are borrowed.
struct Build {
    NfBuilder *b;
    NfStyle *st;
    int s, H, n;
    std::vector<u8> str;       // strength per strip pixel, n strips
    std::vector<Inst> inst;
    std::vector<Pair> pairs;
    std::vector<float> firstLeft, centres;
    // Scratch of the name cuts, kept from one name to the next.
    std::vector<int> pid, stack;
    // One entry per pixel of the whole strip, unlike pid, which covers just the inked columns and
    // is indexed through SpanAt.
    std::vector<s16> lab, prev;
    ~Build() {
        for (Inst &i : inst) free(i.px);
    }
    const u8 *Strip(int r) const { return nf_strip(b, s, r, H); }
};

// Finds the outline colour, rates each pixel by how far it rises above it, and scales the rows so
// that shading from top to bottom does not count. H must not exceed kNfStageRowH, the size of the
// row table. Returns false when no pixel rises at least 40 above the outline.
NF_PIXEL_PASS bool MeasureStrips(Build &k) {
    NfStyle *st = k.st;
    const int H = k.H, W = kNfSheetW;
    // Outline colour: the most frequent opaque colour (first of equal counts).
    std::vector<u32> colour;
    std::vector<int> count;
    // Open-addressed hash table from colour to its index. It has 16384 slots for at most 4096
    // colours, so an empty slot is always left to end the probing.
    std::vector<int> slot(kColoursMax * 4, -1);
    for (int r = 0; r < k.n; r++) {
        const u8 *p = k.Strip(r);
        for (int i = 0; i < W * H; i++) {
            const u8 *q = p + 4 * i;
            if (q[3] <= kOutlineAlpha) continue;
            const u32 c = q[0] | q[1] << 8 | q[2] << 16;
            u32 h = (c * 2654435761u) >> 18;  // 14 bits: slot table of 16,384
            for (;; h = (h + 1) & (kColoursMax * 4 - 1)) {
                if (slot[h] < 0) {
                    // Once the colour limit is reached new colours go uncounted, but those already
                    // known still count up.
                    if (static_cast<int>(colour.size()) < kColoursMax) {
                        slot[h] = static_cast<int>(colour.size());
                        colour.push_back(c);
                        count.push_back(1);
                    }
                    break;
                }
                if (colour[static_cast<size_t>(slot[h])] == c) {
                    count[static_cast<size_t>(slot[h])]++;
                    break;
                }
            }
        }
    }
    size_t best = 0;
    for (size_t i = 1; i < count.size(); i++)
        if (count[i] > count[best]) best = i;
    const u32 oc = colour.empty() ? 0 : colour[best];
    for (int c = 0; c < 3; c++) st->outline[c] = static_cast<u8>(oc >> (8 * c));

    // Fill strength: how far a channel rises above the outline (0..255, kept in place until the
    // rows' full strengths are known).
    k.str.assign(static_cast<size_t>(k.n) * W * H, 0);
    int full[kNfStageRowH] = {};
    for (int r = 0; r < k.n; r++) {
        const u8 *p = k.Strip(r);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const u8 *q = p + 4 * (y * W + x);
                if (q[3] <= kFillAlpha) continue;
                int v = 0;
                // Only channels brighter than the outline count: outline (40, 30, 20) and pixel
                // (200, 180, 90) give rises of 160, 150 and 70, so the strength is 160.
                for (int c = 0; c < 3; c++) v = std::max(v, q[c] - st->outline[c]);
                k.str[(static_cast<size_t>(r) * H + y) * W + x] = static_cast<u8>(v);
                // The row's strongest pixel over all names also sets its ramp colour, which
                // Resample later uses to tint lent letters.
                if (v > full[y]) {
                    full[y] = v;
                    memcpy(st->ramp[y], q, 3);
                }
            }
    }
    int M = 0;
    for (int y = 0; y < H; y++) M = std::max(M, full[y]);
    if (M <= kRampMin) return false;
    int f0 = -1, f1 = -1;
    for (int y = 0; y < H; y++)
        if (full[y] * 10 >= M * 7) {
            if (f0 < 0) f0 = y;
            f1 = y;
        }
    // Rows above the body, and below it in the next loop, hold just soft edges. Scaled by their
    // own weak maximum those edges would become solid, so they borrow the nearest body row's value
    // and colour.
    for (int y = 0; y < f0; y++) {
        full[y] = full[f0];
        memcpy(st->ramp[y], st->ramp[f0], 3);
    }
    for (int y = f1 + 1; y < H; y++) {
        full[y] = full[f1];
        memcpy(st->ramp[y], st->ramp[f1], 3);
    }
    for (int r = 0; r < k.n; r++)
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const size_t i = (static_cast<size_t>(r) * H + y) * W + x;
                if (!k.str[i]) continue;  // stays 0
                // A strength of 80 in a row whose full value is 160 becomes 127. Results below 30
                // turn to 0 and are treated as no ink from here on.
                int v = full[y] ? std::min(255, k.str[i] * 255 / full[y]) : 0;
                k.str[i] = static_cast<u8>(v < kStrengthMin ? 0 : v);
            }
    return true;
}

// The pieces of strength thr or more within columns xa..xb (4-connected), ids in pid (one entry
// per pixel of those columns, row after row); false when there are more than kNfPiecesMax.
NF_PIXEL_PASS bool FindPieces(const u8 *S, int H, int xa, int xb, int thr, std::vector<int> &pid,
                              std::vector<int> &stack, std::vector<Piece> &pieces) {
    // Flood fill with an explicit stack, so a large patch cannot exhaust the call stack. The
    // caller must have set pid to -1 throughout.
    const int W = kNfSheetW;
    pieces.clear();
    for (int y = 0; y < H; y++)
        for (int x = xa; x <= xb; x++) {
            const int at = y * W + x;
            if (S[at] < thr || pid[SpanAt(x, y, xa, xb)] >= 0) continue;
            if (static_cast<int>(pieces.size()) == kNfPiecesMax) return false;
            const int id = static_cast<int>(pieces.size());
            Piece pc{x, x, y, y, 0, id};
            stack.assign(1, at);
            // Marked when pushed, not when popped, so a pixel enters the stack once; the push
            // below does the same.
            pid[SpanAt(x, y, xa, xb)] = id;
            while (!stack.empty()) {
                const int c = stack.back();
                stack.pop_back();
                const int cx = c % W, cy = c / W;
                pc.x0 = std::min(pc.x0, cx), pc.x1 = std::max(pc.x1, cx);
                pc.y0 = std::min(pc.y0, cy), pc.y1 = std::max(pc.y1, cy);
                pc.count++;
                for (int d = 0; d < 4; d++) {
                    const int nx = cx + kDx[d], ny = cy + kDy[d];
                    if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
                    const int ni = ny * W + nx;
                    // Any strength lies inside the span, so pid is read only there.
                    if (S[ni] < thr || pid[SpanAt(nx, ny, xa, xb)] >= 0) continue;
                    pid[SpanAt(nx, ny, xa, xb)] = id;
                    stack.push_back(ni);
                }
            }
            pieces.push_back(pc);
        }
    return true;
}

// Columns of a strength strip that hold any strength.
NF_PIXEL_PASS void InkSpan(const u8 *S, int H, int *xa, int *xb) {
    const int W = kNfSheetW;
    // Widens the caller's values, so they must start as xa = W and xb = -1. A blank strip leaves
    // them so, which makes the later column loops empty.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (S[y * W + x]) *xa = std::min(*xa, x), *xb = std::max(*xb, x);
}

// Letter number + 1 on the pixels of each letter's pieces, then spread to the faint rim.
NF_PIXEL_PASS void LabelLetters(Build &k, const u8 *S, int xa, int xb, const std::vector<int> &letterOf,
                                std::vector<Piece> &pieces) {
    const int W = kNfSheetW, H = k.H;
    const std::vector<int> &pid = k.pid;
    std::vector<s16> &lab = k.lab, &prev = k.prev;
    lab.assign(static_cast<size_t>(W) * H, 0);
    for (int y = 0; y < H; y++)
        for (int x = xa; x <= xb; x++) {
            const size_t i = static_cast<size_t>(y) * W + x;
            const int id = pid[SpanAt(x, y, xa, xb)];
            // Goes through the root, so an accent merged into its letter gets that letter's
            // number. Pieces too small to count as letters get 0 and can still be claimed by the
            // spreading below.
            if (id >= 0) lab[i] = static_cast<s16>(letterOf[static_cast<size_t>(Root(pieces, id))]);
        }
    for (int pass = 0; pass < kSpreadPasses; pass++) {
        // Each pass reads the labels of the pass before, so the rim grows one pixel a pass on
        // every side and the scan direction does not favour a letter.
        prev = lab;
        bool changed = false;
        for (int y = 0; y < H; y++)
            for (int x = xa; x <= xb; x++) {
                const int at = y * W + x;
                if (prev[static_cast<size_t>(at)] || !S[at]) continue;
                s16 ids[8];
                int counts[8], m = 0;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        const int nx = x + dx, ny = y + dy;
                        if ((!dx && !dy) || nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
                        const s16 id = prev[static_cast<size_t>(ny * W + nx)];
                        if (!id) continue;
                        int j = 0;
                        while (j < m && ids[j] != id) j++;
                        if (j == m) ids[m] = id, counts[m++] = 0;
                        counts[j]++;
                    }
                if (!m) continue;
                int best = 0;
                // The letter with the most neighbouring pixels wins; on a tie, the one met first
                // in the scan, from the upper left.
                for (int j = 1; j < m; j++)
                    if (counts[j] > counts[best]) best = j;
                lab[static_cast<size_t>(at)] = ids[best];
                changed = true;
            }
        if (!changed) break;
    }
}

// Every letter's whole box and solid box (box[label]), in one pass.
struct Boxes {
    int bx0, bx1, by0, by1, sx0, sx1, sy0, sy1;
};
NF_PIXEL_PASS void LetterBoxes(const Build &k, const u8 *S, int xa, int xb, std::vector<Boxes> &box) {
    // Label 0 means no letter, so the table has one entry more than there are letters. The entries
    // must start inverted (minimum past the edge, maximum -1) for the min and max below to work.
    const int W = kNfSheetW, H = k.H, L = static_cast<int>(box.size()) - 1;
    const std::vector<s16> &lab = k.lab;
    for (int y = 0; y < H; y++)
        for (int x = xa; x <= xb; x++) {
            const int at = y * W + x;
            const int id = lab[static_cast<size_t>(at)];
            if (id < 1 || id > L) continue;
            Boxes &q = box[static_cast<size_t>(id)];
            q.bx0 = std::min(q.bx0, x), q.bx1 = std::max(q.bx1, x), q.by0 = std::min(q.by0, y), q.by1 = std::max(q.by1, y);
            if (S[at] >= kSolidPart)
                q.sx0 = std::min(q.sx0, x), q.sx1 = std::max(q.sx1, x), q.sy0 = std::min(q.sy0, y), q.sy1 = std::max(q.sy1, y);
        }
}

// A letter's pixels of its box: colour from the strip, alpha its strength.
NF_PIXEL_PASS void CopyLetter(const Build &k, const u8 *strip, const u8 *S, Inst &in) {
    const int W = kNfSheetW, w = in.bx1 - in.bx0 + 1;
    for (int y = in.by0; y <= in.by1; y++)
        for (int x = in.bx0; x <= in.bx1; x++) {
            const int at = y * W + x;
            // Boxes of neighbouring letters may overlap. A neighbour's pixels are skipped and stay
            // clear, as the buffer came from calloc.
            if (k.lab[static_cast<size_t>(at)] != in.label) continue;
            u8 *d = in.px + 4 * ((y - in.by0) * w + (x - in.bx0));
            memcpy(d, strip + 4 * at, 3);
            d[3] = S[at];
        }
}

// Cuts name r into letters; false makes the style unusable.
bool CutName(Build &k, int r, const char *name) {
    // Splits the strip into pieces, joins those lying above each other, and accepts the first
    // threshold at which the piece count equals the name's letter count. That match is the sole
    // check that letter i of the picture is character i of the name, so names and rows must
    // correspond.
    const int W = kNfSheetW, H = k.H;
    const u8 *S = k.str.data() + static_cast<size_t>(r) * W * H;
    std::vector<int> ch, spaced;
    Chars(name, ch, spaced);
    const int L = static_cast<int>(ch.size());
    // Only the columns holding any strength can hold a letter: every scan below keeps to them.
    int xa = W, xb = -1;
    InkSpan(S, H, &xa, &xb);
    // A blank strip gives an empty span, and it passes only if the name has no letters either.
    const size_t span = xb >= xa ? static_cast<size_t>(xb - xa + 1) : 0;
    // Piece ids: one per pixel of the span, reset before each threshold.
    std::vector<int> &pid = k.pid, &stack = k.stack;
    pid.resize(span * H);
    std::vector<Piece> pieces;
    std::vector<int> letters;  // merged roots, by left edge
    bool found = false;
    // Thresholds rise so that touching letters come apart: two joined by a bridge of strength 150
    // are one piece at 128 and two at 160. The lowest that fits is used, since higher ones also
    // break thin strokes.
    for (int thr : kSolid) {
        std::fill(pid.begin(), pid.end(), -1);
        if (!FindPieces(S, H, xa, xb, thr, pid, stack, pieces)) return false;
        // Accents and dots join their letter: merge pieces that overlap by half the narrower.
        for (bool merged = true; merged;) {
            // A merged box is wider and may now overlap a piece that was passed over before, so
            // the search repeats until a round changes nothing.
            merged = false;
            for (size_t i = 0; i < pieces.size(); i++) {
                if (Root(pieces, static_cast<int>(i)) != static_cast<int>(i)) continue;
                for (size_t j = i + 1; j < pieces.size(); j++) {
                    if (Root(pieces, static_cast<int>(j)) != static_cast<int>(j)) continue;
                    Piece &a = pieces[i], &c = pieces[j];
                    const int overlap = std::min(a.x1, c.x1) - std::max(a.x0, c.x0) + 1;
                    const int narrow = std::min(a.x1 - a.x0 + 1, c.x1 - c.x0 + 1);
                    // Columns 10..20 and 16..24 share 5 of the narrower 9, and 10 < 10 fails, so
                    // they merge. With 17..25 they share 4, and 8 < 10 keeps them apart.
                    if (2 * overlap < narrow + 1) continue;
                    // The lower index stays the root, so i remains a root throughout the inner
                    // loop and its box can grow in place.
                    c.parent = static_cast<int>(i);
                    a.x0 = std::min(a.x0, c.x0), a.x1 = std::max(a.x1, c.x1);
                    a.y0 = std::min(a.y0, c.y0), a.y1 = std::max(a.y1, c.y1);
                    a.count += c.count;
                    merged = true;
                }
            }
        }
        letters.clear();
        // Specks of one or two pixels are not taken for letters.
        for (size_t i = 0; i < pieces.size(); i++)
            if (pieces[i].parent == static_cast<int>(i) && pieces[i].count > 2) letters.push_back(static_cast<int>(i));
        std::stable_sort(letters.begin(), letters.end(),
                         [&](int a, int c) { return pieces[static_cast<size_t>(a)].x0 < pieces[static_cast<size_t>(c)].x0; });
        if (static_cast<int>(letters.size()) == L) {
            found = true;
            break;
        }
    }
    if (!found) return false;
    // Checked before adding anything, so the style never holds more than kNfInstMax letters.
    if (static_cast<int>(k.inst.size()) + L > kNfInstMax) return false;

    // Labels: letter number + 1 on the piece pixels, then spread to the faint rim.
    std::vector<int> letterOf(pieces.size(), 0);
    for (size_t i = 0; i < letters.size(); i++) letterOf[static_cast<size_t>(letters[i])] = static_cast<int>(i) + 1;
    LabelLetters(k, S, xa, xb, letterOf, pieces);

    const u8 *strip = k.Strip(r);
    const size_t first = k.inst.size();
    std::vector<Boxes> box(static_cast<size_t>(L) + 1, Boxes{W, -1, H, -1, W, -1, H, -1});
    LetterBoxes(k, S, xa, xb, box);
    for (int li = 0; li < L; li++) {
        Inst in{};
        in.name = static_cast<s16>(r);
        // Clipped because the field is 16 bits: a larger code point would otherwise wrap and could
        // look like another character.
        in.ch = static_cast<s16>(std::min(ch[static_cast<size_t>(li)], 0x7FFF));
        in.label = static_cast<s16>(li + 1);
        const Boxes &q = box[static_cast<size_t>(li) + 1];
        int bx0 = q.bx0, bx1 = q.bx1, by0 = q.by0, by1 = q.by1, sx0 = q.sx0, sx1 = q.sx1, sy0 = q.sy0, sy1 = q.sy1;
        if (sx1 < 0) sx0 = bx0, sx1 = bx1, sy0 = by0, sy1 = by1;
        in.bx0 = static_cast<s16>(bx0), in.bx1 = static_cast<s16>(bx1);
        in.by0 = static_cast<s16>(by0), in.by1 = static_cast<s16>(by1);
        in.sx0 = static_cast<s16>(sx0), in.sx1 = static_cast<s16>(sx1);
        in.sy0 = static_cast<s16>(sy0), in.sy1 = static_cast<s16>(sy1);
        const int w = bx1 - bx0 + 1, h = by1 - by0 + 1;
        in.px = static_cast<u8 *>(calloc(static_cast<size_t>(w) * h, 4));
        if (!in.px) return false;
        // Added before its pixels are copied: from here on the Build owns them and frees them on
        // every way out.
        k.inst.push_back(in);
        CopyLetter(k, strip, S, in);
    }
    for (int li = 1; li < L; li++) {
        const Inst &a = k.inst[first + static_cast<size_t>(li) - 1], &c = k.inst[first + static_cast<size_t>(li)];
        // Clear columns between the solid parts: an end at 40 and a start at 44 leave 3. The space
        // flag is taken from the right-hand letter, because Chars marks the letter that follows a
        // space.
        k.pairs.push_back({a.ch, c.ch, spaced[static_cast<size_t>(li)], c.sx0 - a.sx1 - 1});
    }
    // Where the name starts and its middle column, kept for the style's margin and centre. Solid
    // parts from 100 to 199 give a middle of 150.
    if (L) {
        const Inst &a = k.inst[first], &z = k.inst.back();
        k.firstLeft.push_back(a.sx0);
        k.centres.push_back(static_cast<float>(a.sx0 + z.sx1 + 1) / 2);
    }
    return true;
}

// Chooses one cut for each character from all its appearances. Characters that appear in no name
// keep a null px, which is how the rest of the code tells that a style lacks them.
bool Glyphs(Build &k) {
    NfStyle *st = k.st;
    for (int c = kNfFirstChar; c <= kNfLastChar; c++) {
        std::vector<const Inst *> cuts;
        for (const Inst &in : k.inst)
            if (in.ch == c) cuts.push_back(&in);
        if (cuts.empty()) continue;
        std::vector<int> widths;
        for (const Inst *in : cuts) widths.push_back(in->sx1 - in->sx0 + 1);
        std::vector<int> sorted = widths;
        std::stable_sort(sorted.begin(), sorted.end());
        // The upper middle of the sorted widths is a width that really occurs, so the loop below
        // finds a cut with it: 9, 10, 12, 12 gives 12, and the first cut that wide is used.
        const int want = sorted[sorted.size() / 2];
        st->widthSpread = std::max(st->widthSpread, sorted.back() - sorted.front());
        const Inst *pick = cuts[0];
        for (size_t i = 0; i < cuts.size(); i++)
            if (widths[i] == want) {
                pick = cuts[i];
                break;
            }
        NfGlyph &g = st->g[c];
        g.w = static_cast<s16>(pick->bx1 - pick->bx0 + 1);
        g.h = static_cast<s16>(pick->by1 - pick->by0 + 1);
        // Offset from the solid part's left edge to the whole box, 0 or negative. nf_compose
        // places solid edges and adds this to find where the pixels start.
        g.ox = static_cast<s16>(pick->bx0 - pick->sx0);
        // The row is kept as in the strip, so letters drawn side by side stay on the line they had
        // on the sheet.
        g.oy = pick->by0;
        g.sw = static_cast<s16>(want);
        g.sy0 = pick->sy0;
        g.sy1 = pick->sy1;
        g.lent = 0;
        const size_t bytes = static_cast<size_t>(g.w) * g.h * 4;
        g.px = static_cast<u8 *>(malloc(bytes));
        if (!g.px) return false;
        // A copy of its own, because the Build frees the cuts when style_build returns.
        memcpy(g.px, pick->px, bytes);
    }
    return true;
}

// Splits the measured gaps into a right bearing for each letter and a left bearing for the next,
// so that rb[a] + lb[b] comes close to the gap seen between a and b. Pairs never seen on the disc
// then get a plausible gap too.
void Bearings(Build &k) {
    NfStyle *st = k.st;
    std::vector<float> gaps, spacedGaps;
    std::vector<const Pair *> tight, loose;
    for (const Pair &p : k.pairs) {
        // Characters outside the glyph table would index past the bearing arrays.
        if (p.a >= kNfGlyphs || p.b >= kNfGlyphs || p.a < 0 || p.b < 0) continue;
        (p.spaced ? loose : tight).push_back(&p);
        if (!p.spaced) gaps.push_back(static_cast<float>(p.gap));
    }
    const float medGap = Median(gaps);
    const float u = medGap / 2;
    float lb[kNfGlyphs], rb[kNfGlyphs];
    for (int c = 0; c < kNfGlyphs; c++) lb[c] = rb[c] = u;
    // Each round averages the right bearings with the left ones held fixed, then the other way
    // round, moving both towards values that fit the gaps.
    for (int round = 0; round < kBearingRounds; round++) {
        float sum[kNfGlyphs] = {};
        int cnt[kNfGlyphs] = {};
        for (const Pair *p : tight) sum[p->a] += static_cast<float>(p->gap) - lb[p->b], cnt[p->a]++;
        // u counts as one extra sample, so a letter seen once is not fitted to a single gap and
        // one never seen gets u itself. With a median gap of 4, u is 2; one gap of 6 beside a left
        // bearing of 2 gives (4 + 2) / 2 = 3.
        for (int c = 0; c < kNfGlyphs; c++) rb[c] = (sum[c] + u) / static_cast<float>(cnt[c] + 1);
        memset(sum, 0, sizeof sum);
        memset(cnt, 0, sizeof cnt);
        for (const Pair *p : tight) sum[p->b] += static_cast<float>(p->gap) - rb[p->a], cnt[p->b]++;
        for (int c = 0; c < kNfGlyphs; c++) lb[c] = (sum[c] + u) / static_cast<float>(cnt[c] + 1);
    }
    for (int c = 0; c < kNfGlyphs; c++) st->g[c].lb = lb[c], st->g[c].rb = rb[c];
    // What a spaced gap has beyond the two bearings is the width of the space itself; the median
    // over all such pairs becomes the style's space.
    for (const Pair *p : loose) spacedGaps.push_back(static_cast<float>(p->gap) - rb[p->a] - lb[p->b]);
    st->space = spacedGaps.empty() ? 3 * medGap : Median(spacedGaps);
    st->margin = Median(k.firstLeft);
    st->centre = Median(k.centres);
}

NF_PIXEL_PASS float Sample(const NfGlyph &g, float x, float y) {
    // Bilinear over pixel centres; 0 outside the glyph.
    const float u = x - 0.5f, v = y - 0.5f;
    // floor, not a cast, which would round -0.5 to 0 and misplace samples just left of or above
    // the glyph.
    const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
    const float fx = u - static_cast<float>(x0), fy = v - static_cast<float>(y0);
    float a[4];  // (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1)
    // Bit 0 of k steps right and bit 1 steps down, giving the order noted at the array.
    for (int k = 0; k < 4; k++) {
        const int px = x0 + (k & 1), py = y0 + (k >> 1);
        a[k] = px < 0 || py < 0 || px >= g.w || py >= g.h ? 0.0f : g.px[4 * (py * g.w + px) + 3];
    }
    return (a[0] * (1 - fx) + a[1] * fx) * (1 - fy) + (a[2] * (1 - fx) + a[3] * fx) * fy;
}

// Where a lent glyph lands: the size factor, both styles' mean base rows, its box in `to`.
struct LendPlace {
    double g, botT, botF;
    int x0, y0, w, h;
};
// The glyph resampled (4 x 4 samples a pixel) into px in T's colours; the solid part's box out.
NF_PIXEL_PASS void Resample(const NfStyle &T, const NfGlyph &src, const LendPlace &at, u8 *px, int *sx0, int *sx1,
                            int *sy0, int *sy1) {
    const double g = at.g, botT = at.botT, botF = at.botF;
    const int x0 = at.x0, y0 = at.y0, w = at.w, h = at.h;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float sum = 0;
            for (int j = 0; j < 4; j++)
                for (int i = 0; i < 4; i++) {
                    const double tx = x0 + x + (i + 0.5) / 4, ty = y0 + y + (j + 0.5) / 4;
                    // Works backwards from a target point to the source pixel under it. Columns
                    // scale about the solid left edge and rows about the base row, so the lent
                    // letter stands on the target style's base.
                    const double fx = tx / g - src.ox, fy = (ty - botT) / g + botF - src.oy;
                    sum += Sample(src, static_cast<float>(fx), static_cast<float>(fy));
                }
            const int v = static_cast<int>(std::lround(sum / 16));
            // A faint average is left clear; the buffer is already zero there.
            if (v <= kLendKeep) continue;
            const int a = std::min(v, 255);
            u8 *d = px + 4 * (y * w + x);
            const int row = std::min(y0 + y, T.rowH - 1);
            for (int k = 0; k < 3; k++)
                d[k] = static_cast<u8>(T.outline[k] + a * (T.ramp[row][k] - T.outline[k]) / 255);
            d[3] = static_cast<u8>(a);
            if (v > kLendSolid)
                *sx0 = std::min(*sx0, x), *sx1 = std::max(*sx1, x), *sy0 = std::min(*sy0, y), *sy1 = std::max(*sy1, y);
        }
}
}  // namespace

// ---- sheets ----

int nf_sheet_from_entry(const NfTexEntry &e, const u8 *pix, size_t pixBytes, const u8 *clut, size_t clutBytes, u8 *out) {
    // Turns a loaded texture entry into RGBA, or returns 0 when any size, register field or packet
    // differs from what the name sheets use. `out` must hold 4 bytes for every sheet texel and is
    // written only after all checks have passed.
    if (e.pixSize != kPixSize || e.clutSize != kClutSize || pixBytes < kPixSize || clutBytes < kClutSize) return 0;
    const u64 t = e.tex0;
    const u32 tbw = (t >> 14) & 63, psm = (t >> 20) & 63, tw = (t >> 26) & 15, th = (t >> 30) & 15;
    const u32 cpsm = (t >> 51) & 15, csm = (t >> 55) & 1;
    // The size fields are powers of two: 9 means 512 wide and 8 means 256 high, with 8-bit texels
    // and a 32-bit palette in CSM1 order.
    if (psm != kPsmT8 || tbw != kSheetBw || tw != 9 || th != 8 || cpsm != kPsmCt32 || csm) return 0;
    if ((e.pixBlt & 0xFF) != kUploadBw || ((e.pixBlt >> 8) & 0xFF) != 0 || ((e.clutBlt >> 8) & 0xFF) != 0) return 0;
    if (!UploadPacket(pix, pixBytes, kUploadW, kUploadH, kPixQwords)) return 0;
    if (!UploadPacket(clut, clutBytes, kClutSide, kClutSide, kClutQwords)) return 0;
    // The 8-bit picture went up as 32-bit words: put them where the chip put them and read the
    // bytes back in the 8-bit arrangement.
    const Swizzle &L = Layout();
    std::vector<u32> mem(kUploadW * kUploadH, 0);
    const u8 *data = pix + kXferHead;
    for (u32 i = 0; i < kUploadW * kUploadH; i++) {
        const u32 w = L.wordOf[i];
        if (w < mem.size()) mem[w] = Get<u32>(data, 4 * static_cast<size_t>(i));
    }
    const u8 *pal = clut + kXferHead;
    const u8 *bytes = reinterpret_cast<const u8 *>(mem.data());
    for (u32 i = 0; i < static_cast<u32>(kNfSheetW * kNfSheetH); i++) {
        const u32 at = L.texel[i];
        const u32 k = at < mem.size() * 4 ? bytes[at] : 0;
        // The palette's alpha is copied as it is, so the sheets stay on the console scale.
        memcpy(out + 4 * static_cast<size_t>(i), pal + 4 * Csm1(k), 4);
    }
    return 1;
}

// Finds a name's row across the sheets: with 8 rows to a sheet, row 10 is strip 2 of sheet 1. The
// pointer leads into the builder's sheet and dies with it; a missing sheet gives null.
const u8 *nf_strip(const NfBuilder *b, int s, int row, int H) {
    if (s < 0 || s >= kNfStyles || row < 0 || H <= 0 || H > kNfSheetH) return nullptr;
    const int per = kNfSheetH / H;
    const int sheet = row / per;
    if (sheet >= b->sheetCount[s] || !b->sheet[s][sheet]) return nullptr;
    return b->sheet[s][sheet] + static_cast<size_t>(row % per) * H * kNfSheetW * 4;
}

// Frees the glyph pixels before zeroing, as they belong to the style. The style must therefore be
// zeroed or properly built beforehand, not raw memory.
void style_clear(NfStyle *st) {
    for (NfGlyph &g : st->g) free(g.px);
    memset(st, 0, sizeof *st);
}

void nf_builder_free(NfBuilder *b) {
    for (int s = 0; s < kNfStyles; s++) {
        for (u8 *&p : b->sheet[s]) {
            free(p);
            p = nullptr;
        }
        b->sheetCount[s] = 0;
        style_clear(&b->style[s]);
    }
}

// Builds style s from its sheets, names[r] being the text lettered in row r. All the names must be
// cut for the style to be usable; a single failure discards it.
int style_build(NfBuilder *b, int s, const char *const *names, int n, int H) {
    if (s < 0 || s >= kNfStyles) return 0;
    NfStyle *st = &b->style[s];
    style_clear(st);
    if ((H != kNfStageRowH && H != kNfSongRowH) || n <= 0 || !names) return 0;
    st->rowH = H;
    st->names = n;
    if (b->sheetCount[s] * (kNfSheetH / H) < n) return 0;
    // Every strip is checked here, so the steps below use Strip without testing for null.
    for (int r = 0; r < n; r++)
        if (!nf_strip(b, s, r, H) || !names[r]) return 0;
    Build k{b, st, s, H, n, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    bool ok = MeasureStrips(k);
    for (int r = 0; ok && r < n; r++) {
        ok = CutName(k, r, names[r]);
        if (ok) st->used++;
    }
    ok = ok && Glyphs(k);
    if (!ok) {
        // The style is emptied, but how many names there were and how many were cut before the
        // failure is kept for the test report.
        const int names0 = st->names, used = st->used;
        style_clear(st);
        st->rowH = H, st->names = names0, st->used = used;
        return 0;
    }
    Bearings(k);
    st->ok = 1;
    return 1;
}

// Fills characters that one style lacks with resized copies from another. Letters both styles have
// of their own give the size ratio and the base rows; without such a letter nothing is lent.
void style_lend(NfBuilder *b, int to, int from) {
    if (to < 0 || from < 0 || to >= kNfStyles || from >= kNfStyles || to == from) return;
    NfStyle *T = &b->style[to];
    const NfStyle *F = &b->style[from];
    if (!T->ok || !F->ok) return;
    int n = 0;
    double hT = 0, hF = 0, botT = 0, botF = 0;
    for (const char *c = kCaps; *c; c++) {
        const NfGlyph &gt = T->g[static_cast<int>(*c)], &gf = F->g[static_cast<int>(*c)];
        if (!gt.px || !gf.px || gt.lent || gf.lent) continue;
        n++;
        hT += gt.sy1 - gt.sy0 + 1, hF += gf.sy1 - gf.sy0 + 1;
        botT += gt.sy1 + 1, botF += gf.sy1 + 1;
    }
    if (!n) return;
    // Ratio of the summed heights of the shared letters: 64 rows against 128 gives 0.5, so lent
    // letters are halved.
    const double g = hT / hF;
    botT /= n, botF /= n;
    for (int c = kNfFirstChar; c <= kNfLastChar; c++) {
        const NfGlyph &src = F->g[c];
        // Letters that are themselves lent are not passed on, so lending in both directions does
        // not resample a copy a second time.
        if (T->g[c].px || !src.px || src.lent) continue;
        // One pixel of margin on each side leaves room for the soft edge that resampling adds.
        const int x0 = static_cast<int>(std::floor(src.ox * g)) - 1;
        const int x1 = static_cast<int>(std::ceil((src.ox + src.w) * g)) + 1;
        const int y0 = std::max(0, static_cast<int>(std::floor((src.oy - botF) * g + botT)) - 1);
        const int y1 = std::min(T->rowH, static_cast<int>(std::ceil((src.oy + src.h - botF) * g + botT)) + 1);
        const int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0) continue;
        u8 *px = static_cast<u8 *>(calloc(static_cast<size_t>(w) * h, 4));
        if (!px) continue;
        int sx0 = w, sx1 = -1, sy0 = h, sy1 = -1;
        const LendPlace at{g, botT, botF, x0, y0, w, h};
        Resample(*T, src, at, px, &sx0, &sx1, &sy0, &sy1);
        // Nothing solid came out, so there is no edge to measure the width from and the character
        // stays missing.
        if (sx1 < 0) {
            free(px);
            continue;
        }
        NfGlyph &d = T->g[c];
        d.px = px;
        d.w = static_cast<s16>(w), d.h = static_cast<s16>(h);
        // Makes the solid left edge the origin again, as Glyphs does for letters cut from the
        // sheets.
        d.ox = static_cast<s16>(-sx0);
        d.oy = static_cast<s16>(y0);
        d.sw = static_cast<s16>(sx1 - sx0 + 1);
        d.sy0 = static_cast<s16>(y0 + sy0), d.sy1 = static_cast<s16>(y0 + sy1);
        d.lb = static_cast<float>(src.lb * g), d.rb = static_cast<float>(src.rb * g);
        d.lent = 1;
    }
}

// The lit song style falls back to the plain song style; the other styles have no substitute, and
// null means that there is none to draw with.
const NfStyle *nf_pick(const NfBuilder *b, int s) {
    if (s < 0 || s >= kNfStyles) return nullptr;
    if (s == kNfStyleSongLit && !b->style[s].ok) s = kNfStyleSong;
    return b->style[s].ok ? &b->style[s] : nullptr;
}

namespace {
// The n glyphs drawn at columns gxs on a W-wide canvas with outline and shadow (malloc'd RGBA).
// Only the columns gx0..gx1 the glyphs cover, grown by the outline's and the shadow's reach, can
// be anything but clear: the work is done on that band alone (R columns from x = rx0).
NF_PIXEL_PASS u8 *ComposePixels(const NfStyle &style, const NfGlyph *const *gl, const int *gxs, int n, int gx0, int gx1,
                                int W) {
    const NfStyle *st = &style;
    const int H = st->rowH;
    // The left side allows for outline and shadow together, the right for the shadow's reach plus
    // its shift, which is more than the outline needs. Glyphs covering 100 to 180 give the band 91
    // to 189.
    const int rx0 = std::max(0, gx0 - kOutlineReach - kShadowReach);
    const int rx1 = std::min(W - 1, gx1 + kShadowReach + kShadowDx);
    const int R = std::max(0, rx1 - rx0 + 1);
    const size_t N = static_cast<size_t>(R) * H;
    // A is the fill's coverage, B the outline offers, S the shadow and tmp the half-blurred fill.
    // B starts far below zero so that a pixel with no offer clamps to 0 later.
    std::vector<float> A(N, 0), B(N, -1e9f), S(N, 0), tmp(N, 0);
    std::vector<u8> fill(N * 3, 0);
    // The inked box (band columns): outline and shadow are 0 beyond its reach.
    int ix0 = R, ix1 = -1, iy0 = H, iy1 = -1;
    for (int i = 0; i < n; i++) {
        const NfGlyph &g = *gl[i];
        const int gx = gxs[i] - rx0;
        for (int y = 0; y < g.h; y++)
            for (int x = 0; x < g.w; x++) {
                const int cx = gx + x, cy = g.oy + y;
                if (cx < 0 || cy < 0 || cx >= R || cy >= H) continue;
                const u8 *q = g.px + 4 * (y * g.w + x);
                const float a = q[3] / 255.0f;
                const size_t at = static_cast<size_t>(cy) * R + cx;
                // Where glyphs overlap, the stronger pixel gives both coverage and colour, so a
                // neighbour's soft rim cannot cover a solid stroke.
                if (a > A[at]) {
                    A[at] = a;
                    memcpy(&fill[at * 3], q, 3);
                    ix0 = std::min(ix0, cx), ix1 = std::max(ix1, cx), iy0 = std::min(iy0, cy), iy1 = std::max(iy1, cy);
                }
            }
    }
    // Outline: the fill's coverage grown by three pixels, soft at its edge.
    float dist[2 * kOutlineReach + 1][2 * kOutlineReach + 1];
    for (int dy = -kOutlineReach; dy <= kOutlineReach; dy++)
        for (int dx = -kOutlineReach; dx <= kOutlineReach; dx++)
            dist[dy + kOutlineReach][dx + kOutlineReach] = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    // Each inked pixel offers (its coverage - distance) to the pixels within reach; a pixel keeps
    // the largest offer (a maximum, so the order of offers does not matter). Spreading from the
    // ink costs the inked pixels times the reach, not every pixel of the canvas.
    for (int y = iy0; y <= iy1; y++)
        for (int x = ix0; x <= ix1; x++) {
            const float a = A[static_cast<size_t>(y) * R + x];
            if (!(a > 0)) continue;
            for (int dy = -kOutlineReach; dy <= kOutlineReach; dy++) {
                const int ny = y + dy;
                if (ny < 0 || ny >= H) continue;
                float *row = &B[static_cast<size_t>(ny) * R];
                const float *d = dist[dy + kOutlineReach] + kOutlineReach;
                // Clipping the reach to the band here lets the inner loop run without a bounds
                // test.
                const int lo = std::max(-kOutlineReach, -x), hi = std::min(kOutlineReach, R - 1 - x);
                for (int dx = lo; dx <= hi; dx++) row[x + dx] = std::max(row[x + dx], a - d[dx]);
            }
        }
    // Around a fully covered pixel the outline is 1 up to distance 3, 0.5 at 3.5 and 0 at 4. A
    // pixel with any ink of its own offers itself more than 0 + 3, so it ends up fully opaque.
    for (float &b : B) b = std::clamp(b + 3, 0.0f, 1.0f);
    // Shadow: the fill blurred and moved down-right. Blurred across, the ink reaches kShadowReach
    // columns beyond its box; blurred down and moved, the shadow lies within the box grown by the
    // reach and the offset. Beyond, both stay 0 (terms of clear pixels add nothing).
    float wt[2 * kShadowReach + 1], total = 0;
    // Summed over a wider range than the weights are used in, so the eleven weights add up to
    // slightly less than 1.
    for (int d = -kShadowSum; d <= kShadowSum; d++) total += std::exp(-static_cast<float>(d * d) / kShadowVar);
    for (int d = -kShadowReach; d <= kShadowReach; d++)
        wt[d + kShadowReach] = std::exp(-static_cast<float>(d * d) / kShadowVar) / total;
    // A Gaussian blur splits into a pass across and a pass down, which costs 11 + 11 samples a
    // pixel instead of 121.
    for (int y = iy0; y <= iy1; y++)
        for (int x = std::max(0, ix0 - kShadowReach); x <= std::min(R - 1, ix1 + kShadowReach); x++) {
            float v = 0;
            for (int d = -kShadowReach; d <= kShadowReach; d++) {
                const int nx = x + d;
                if (nx >= 0 && nx < R) v += wt[d + kShadowReach] * A[static_cast<size_t>(y) * R + nx];
            }
            tmp[static_cast<size_t>(y) * R + x] = v;
        }
    const int sy0 = std::max(0, iy0 - kShadowReach + kShadowDy), sy1 = std::min(H - 1, iy1 + kShadowReach + kShadowDy);
    // Starting no further left than the shift keeps the source column x - kShadowDx from going
    // negative.
    const int sx0 = std::max(kShadowDx, ix0 - kShadowReach + kShadowDx);
    const int sx1 = std::min(R - 1, ix1 + kShadowReach + kShadowDx);
    for (int y = sy0; y <= sy1; y++)
        for (int x = sx0; x <= sx1; x++) {
            float v = 0;
            const int sx = x - kShadowDx, sy = y - kShadowDy;
            for (int d = -kShadowReach; d <= kShadowReach; d++) {
                const int ny = sy + d;
                if (ny >= 0 && ny < H) v += wt[d + kShadowReach] * tmp[static_cast<size_t>(ny) * R + sx];
            }
            S[static_cast<size_t>(y) * R + x] = std::min(v, 1.0f);
        }
    u8 *out = static_cast<u8 *>(malloc(static_cast<size_t>(W) * H * 4));
    if (!out) return nullptr;
    // Clear pixels carry the outline colour with alpha 0, so smoothing the picture later does not
    // pull a foreign colour into the letters' edge.
    u8 clear[4];
    memcpy(clear, st->outline, 3);
    clear[3] = 0;
    for (int y = 0; y < H; y++) {
        u8 *line = out + static_cast<size_t>(y) * W * 4;
        for (int x = 0; x < W; x++) {
            u8 *d = line + 4 * x;
            const int bx = x - rx0;
            if (bx < 0 || bx >= R) {
                memcpy(d, clear, 4);
                continue;
            }
            const size_t i = static_cast<size_t>(y) * R + bx;
            // Outline over shadow. With b = 0.5 and S = 0.4, a is 0.5 + 0.5 * 0.4 = 0.7.
            const float b = B[i], a = b + (1 - b) * S[i];
            if (a <= 0) {
                memcpy(d, clear, 4);
                continue;
            }
            const u8 *c = A[i] > 0 ? &fill[i * 3] : st->outline;
            // The shadow is black, so just the outline's share b of the total a carries colour:
            // 0.5 / 0.7 leaves about 71% of it, and a pixel of pure shadow is black.
            for (int k = 0; k < 3; k++) d[k] = static_cast<u8>(std::lround(c[k] * b / a));
            d[3] = static_cast<u8>(std::lround(a * kAlphaOut));
        }
    }
    return out;
}
}  // namespace

// Lays the text out in one pass and lets ComposePixels draw it. It is all or nothing: one
// character the style lacks, or more than kNfComposeMax letters, gives null, so no name comes out
// with holes. The result is malloc'd and the caller frees it.
u8 *nf_compose(const NfStyle *st, int s, const char *text, int *outW, int *outH) {
    if (!st || !st->ok || !text) return nullptr;
    const NfGlyph *gl[kNfComposeMax];
    float pos[kNfComposeMax];
    int n = 0, pending = 0;
    float pen = 0;
    for (const u8 *p = reinterpret_cast<const u8 *>(text); *p; p++) {
        if (*p == ' ') {
            // Spaces before the first letter are ignored, and those after the last never reach the
            // pen, so neither shifts a centred name.
            if (n) pending++;
            continue;
        }
        // Tested before the table is indexed; bytes above the last character, such as those of
        // accented UTF-8 letters, end here.
        if (*p > kNfLastChar || n == kNfComposeMax) return nullptr;
        const NfGlyph *g = &st->g[*p];
        if (!g->px) return nullptr;
        // The distance is the left letter's right bearing, the right letter's left bearing and one
        // space width for each space between: 1.5 + 1 + 6 = 8.5 with a single space of 6.
        if (n) pen += gl[n - 1]->rb + g->lb + static_cast<float>(pending) * st->space;
        pending = 0;
        gl[n] = g;
        pos[n++] = pen;
        pen += g->sw;
    }
    if (!n) return nullptr;
    const int H = st->rowH;
    int W = kNfSheetW;
    float start;
    // Stage names are centred on the column where the disc's names are centred; the song styles
    // start at the disc's left margin.
    if (s == kNfStyleStage) {
        float shift = 0;
        // A name too wide for the sheet widens the canvas, and the centre moves by half the
        // growth. On a 512-wide sheet, a pen of 500 gives W = 524 and a shift of 6.
        if (pen + 24 > W) {
            W = static_cast<int>(std::ceil(pen + 24));
            shift = (pen - 488) / 2;
        }
        start = shift + st->centre - pen / 2;
    } else {
        start = st->margin;
        if (pen + st->margin + 16 > W) W = static_cast<int>(std::ceil(pen + st->margin + 16));
    }
    // Keeps the canvas, and with it the allocations, within 16384 columns.
    if (W <= 0 || W > 1 << 14) return nullptr;
    int gxs[kNfComposeMax];
    int gx0 = W, gx1 = -1;
    for (int i = 0; i < n; i++) {
        const NfGlyph &g = *gl[i];
        // Rounds the solid edge to a whole column before adding the box offset, so glyph pixels
        // are copied without resampling.
        gxs[i] = static_cast<int>(std::floor(start + pos[i] + 0.5f)) + g.ox;
        gx0 = std::min(gx0, gxs[i]), gx1 = std::max(gx1, gxs[i] + g.w - 1);
    }
    u8 *out = ComposePixels(*st, gl, gxs, n, gx0, gx1, W);
    if (!out) return nullptr;
    *outW = W;
    *outH = H;
    return out;
}

// ---- the menus' instance ----

namespace {
// Copies chosen stage rows into new sheets for style 0; false (nothing kept) when a row is missing.
bool NativeSheets(const NfBuilder *b, u8 *out[kNfSheetsMax], int *count, const int *rows, int n) {
    const int per = kNfSheetH / kNfStageRowH;
    *count = (n + per - 1) / per;
    for (int i = 0; i < *count; i++) out[i] = static_cast<u8 *>(calloc(kNfSheetBytes, 1));
    bool ok = true;
    for (int i = 0; i < *count; i++) ok = ok && out[i];
    const size_t stripBytes = static_cast<size_t>(kNfStageRowH) * kNfSheetW * 4;
    for (int r = 0; ok && r < n; r++) {
        // Row rows[r] of the original lands in row r of the copy, so that style_build finds name r
        // in strip r.
        const u8 *src = nf_strip(b, kNfStyleStage, rows[r], kNfStageRowH);
        if (!src) ok = false;
        else memcpy(out[r / per] + static_cast<size_t>(r % per) * stripBytes, src, stripBytes);
    }
    if (!ok)
        for (int i = 0; i < *count; i++) free(out[i]), out[i] = nullptr;
    return ok;
}

bool NamesFilled(const char *const *names, int n) {
    // A single empty entry rejects the whole list, because style_build needs a name for every row.
    for (int i = 0; i < n; i++)
        if (!names[i] || !*names[i]) return false;
    return true;
}
}  // namespace

// Builds the stage style from the built-in names. It swaps in copies of just the rows those names
// cover, since style_build reads the builder's own sheets, and puts the originals back if the
// build fails. Returns 1 on success.
int nf_build_native(NfBuilder *b) {
    const bool en = Port_GameProfileEnglish() != 0;
    const char *const *names = en ? sEnNames : sEsNames;
    const int n = en ? kEnNames : kEsNames;
    if (!NamesFilled(names, n)) return 0;
    int rows[kEnNames];
    for (int i = 0; i < n; i++) rows[i] = en ? i : kEsRows[i];
    u8 *sheets[kNfSheetsMax] = {};
    int count = 0;
    if (!NativeSheets(b, sheets, &count, rows, n)) return 0;
    // The original sheets stay reachable through `taken` until it is known which of the two sets
    // is to be freed.
    u8 *taken[kNfSheetsMax];
    const int takenCount = b->sheetCount[kNfStyleStage];
    memcpy(taken, b->sheet[kNfStyleStage], sizeof taken);
    memcpy(b->sheet[kNfStyleStage], sheets, sizeof sheets);
    b->sheetCount[kNfStyleStage] = count;
    if (style_build(b, kNfStyleStage, names, n, kNfStageRowH)) {
        // Recorded for the menus' own builder alone; another builder passed in must not change
        // what the test report compares.
        if (b == &sB) sCutFrom[kNfStyleStage] = names;
        Port_Log(LogArea::Menu, LogLevel::Info, LogStream::Err, "krv map font: native-stage-atlas=1 samples=%d glyphs=%d\n",
                 b->style[kNfStyleStage].names, b->style[kNfStyleStage].used);
        for (int i = 0; i < kNfSheetsMax; i++) free(taken[i]);
        return 1;
    }
    for (int i = 0; i < kNfSheetsMax; i++) free(b->sheet[kNfStyleStage][i]);
    memcpy(b->sheet[kNfStyleStage], taken, sizeof taken);
    b->sheetCount[kNfStyleStage] = takenCount;
    return 0;
}

namespace {
// Possible once the styles are built, because their glyphs hold copies of the pixels.
void FreeSheets() {
    for (int s = 0; s < kNfStyles; s++) {
        for (u8 *&p : sB.sheet[s]) {
            free(p);
            p = nullptr;
        }
        sB.sheetCount[s] = 0;
    }
}

void TestReport();

// Tries the built-in names first; if that succeeds, the stage style alone is built. Otherwise the
// catalogue's names are used to cut all three styles, which then lend each other missing letters.
void BuildAll() {
    if (!nf_build_native(&sB)) {
        if (MenuTranslation_Ensure()) {
            style_build(&sB, kNfStyleStage, MenuTranslation_StageNames(), kTrStageNames, kNfStageRowH);
            style_build(&sB, kNfStyleSong, MenuTranslation_SongNames(), kTrSongNames, kNfSongRowH);
            style_build(&sB, kNfStyleSongLit, MenuTranslation_SongNames(), kTrSongNames, kNfSongRowH);
            sCutFrom[kNfStyleStage] = MenuTranslation_StageNames();
            sCutFrom[kNfStyleSong] = sCutFrom[kNfStyleSongLit] = MenuTranslation_SongNames();
            const bool s0 = sB.style[0].ok, s1 = sB.style[1].ok, s2 = sB.style[2].ok;
            // Needs both styles usable. The stage style borrows first, which does not affect what
            // it then lends, because style_lend skips borrowed letters.
            if (s0 && s1) {
                style_lend(&sB, kNfStyleStage, kNfStyleSong);
                style_lend(&sB, kNfStyleSong, kNfStyleStage);
            }
            if (s0 && s2) style_lend(&sB, kNfStyleSongLit, kNfStyleStage);
        }
    }
    if (!sB.style[0].ok && !sB.style[1].ok && !sB.style[2].ok)
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: name font: the disc's name lettering was not recognised; names are drawn as plain text\n");
    // The test report compares against the original strips, so in test mode the sheets are kept.
    if (Port_GetEnv(Sw::NameFontTest)) TestReport();
    else FreeSheets();
}

// The one caller that moves 1 -> 2 builds; the rest see "not ready" until 3.
bool EnsureBuilt() {
    int st = sState.load(std::memory_order_acquire);
    if (st == kStateBuilt) return true;
    if (st != kStateSheets) return false;
    // If two threads see kStateSheets together, one wins the exchange; the other returns false at
    // once rather than waiting for the build.
    if (!sState.compare_exchange_strong(st, kStateBuilding, std::memory_order_acq_rel)) return false;
    BuildAll();
    // The release store pairs with the acquire load above, so a thread that sees kStateBuilt also
    // sees the finished styles.
    sState.store(kStateBuilt, std::memory_order_release);
    return true;
}

// ---- test mode ----

void WritePpm(const char *name, const u8 *px, int w, int h) {
    const char *dir = Port_GetEnv(Sw::NameFontOut);
    char path[1024];
    snprintf(path, sizeof path, "%s/%s.ppm", dir && *dir ? dir : ".", name);
    FILE *f = fopen(path, "wb");
    if (!f) return;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int i = 0; i < w * h; i++) {
        const u8 *q = px + 4 * i;
        u8 rgb[3];
        // Blends over the background with rounding, taking alpha 255 as opaque.
        for (int k = 0; k < 3; k++) rgb[k] = static_cast<u8>((q[k] * q[3] + kBack[k] * (255 - q[3]) + 127) / 255);
        fwrite(rgb, 1, 3, f);
    }
    fclose(f);
}

void TestReport() {
    for (int s = 0; s < kNfStyles; s++) {
        const NfStyle &st = sB.style[s];
        int chars = 0;
        std::string own, lent, missing;
        for (int c = kNfFirstChar; c <= kNfLastChar; c++) {
            if (!st.g[c].px) missing += static_cast<char>(c);
            else if (st.g[c].lent) lent += static_cast<char>(c);
            else own += static_cast<char>(c);
            chars += st.g[c].px != nullptr;
        }
        Port_Log(LogArea::Menu, LogLevel::Info, LogStream::Err, "qor: name font: %s: %s, %d of %d names cut, %d characters\n",
                 kNfStyleName[s], st.ok ? "ok" : "NOT USABLE", st.used, st.names, chars);
        if (!st.ok) continue;
        Port_Log(LogArea::Menu, LogLevel::Info, LogStream::Err,
                 "qor: name font: %s: own \"%s\", lent \"%s\", missing \"%s\", outline %02x%02x%02x, space %.1f, "
                 "width spread %d\n",
                 kNfStyleName[s], own.c_str(), lent.c_str(), missing.c_str(), st.outline[0], st.outline[1],
                 st.outline[2], static_cast<double>(st.space), st.widthSpread);
    }
    // The disc's names drawn again over their own strips: alpha difference on the console scale,
    // the best of three horizontal offsets per name.
    for (int s = 0; s < kNfStyles; s++) {
        const NfStyle &st = sB.style[s];
        if (!st.ok || !sCutFrom[s]) continue;
        double sum = 0, worst = 0;
        int names = 0;
        for (int r = 0; r < st.names; r++) {
            const u8 *strip = nf_strip(&sB, s, r, st.rowH);
            int w = 0, h = 0;
            u8 *px = strip ? nf_compose(&st, s, sCutFrom[s][r], &w, &h) : nullptr;
            if (!px) continue;
            double best = 1e9;
            for (int off = -1; off <= 1; off++) {
                double d = 0;
                for (int y = 0; y < st.rowH; y++)
                    for (int x = 0; x < kNfSheetW; x++) {
                        const int cx = x + off;
                        // Brings the composed alpha from 0..255 down to the strips' 0..128 before
                        // comparing. Columns the offset moves outside the picture count as clear.
                        const int a = cx >= 0 && cx < w ? (px[4 * (y * w + cx) + 3] * 128 + 127) / 255 : 0;
                        d += std::abs(a - strip[4 * (y * kNfSheetW + x) + 3]);
                    }
                best = std::min(best, d / (kNfSheetW * st.rowH));
            }
            free(px);
            sum += best;
            worst = std::max(worst, best);
            names++;
        }
        if (names)
            Port_Log(LogArea::Menu, LogLevel::Info, LogStream::Err,
                     "qor: name font: %s: disc names drawn again: mean %.2f, worst %.2f of 128 per pixel\n",
                     kNfStyleName[s], sum / names, worst);
    }
    const char *test = Port_GetEnv(Sw::NameFontTest);
    std::string stage = test ? test : "", song;
    const size_t bar = stage.find('|');
    // The setting reads as stage text, a bar, then song text: "ABC|XY" draws ABC in the stage
    // style and XY in both song styles. Without a bar only the stage style is drawn.
    if (bar != std::string::npos) song = stage.substr(bar + 1), stage.resize(bar);
    const std::pair<int, std::string> texts[] = {{0, stage}, {1, song}, {2, song}};
    for (const auto &t : texts) {
        if (t.second.empty()) continue;
        int w = 0, h = 0;
        u8 *px = nf_compose(nf_pick(&sB, t.first), t.first, t.second.c_str(), &w, &h);
        if (px) WritePpm(kNfStyleName[t.first], px, w, h);
        free(px);
    }
    const char *disc = Port_GetEnv(Sw::NameFontDisc);
    // The setting names a stage row; its strip and the same name composed from cut letters are
    // written as two pictures for comparison by eye.
    if (disc && sB.style[0].ok) {
        const int r = atoi(disc);
        const u8 *strip = nf_strip(&sB, kNfStyleStage, r, kNfStageRowH);
        const char *const *names = MenuTranslation_StageNames();
        if (strip && r >= 0 && r < kTrStageNames && names && names[r]) {
            WritePpm("disc_orig", strip, kNfSheetW, kNfStageRowH);
            int w = 0, h = 0;
            u8 *px = nf_compose(&sB.style[0], 0, names[r], &w, &h);
            if (px) WritePpm("disc_cut", px, w, h);
            free(px);
        }
    }
}
}  // namespace

// Takes the name sheets out of the select screens' texture tables, checking every address and size
// before reading. The stage sheets must all be there; song sheets may be missing. Once sheets are
// installed, later calls return at once.
void Port_NameFontSheets(GAddr stage, GAddr song, GAddr lit) {
    if (sState.load(std::memory_order_acquire) != kStateNone) return;
    const GAddr base[kNfStyles] = {stage, song, lit};
    u8 *taken[kNfStyles][kNfSheetsMax] = {};
    int count[kNfStyles] = {};
    bool stop = false;
    for (int k = 0; k < kNfStyles && !stop; k++) {
        for (int i = 0; i < kNfNeed[k]; i++) {
            const u64 at = static_cast<u64>(base[k]) + static_cast<u64>(i) * sizeof(NfTexEntry);
            bool ok = InImage(at, sizeof(NfTexEntry));
            NfTexEntry e{};
            if (ok) memcpy(&e, Port_Ptr<void>(static_cast<GAddr>(at)), sizeof e);
            // The sizes are compared with the fixed ones first, so the range checks work with
            // known lengths and not with whatever the record says.
            ok = ok && e.pixSize == kPixSize && e.clutSize == kClutSize && InImage(e.pix, e.pixSize) &&
                 InImage(e.clut, e.clutSize);
            u8 *sheet = ok ? static_cast<u8 *>(malloc(kNfSheetBytes)) : nullptr;
            if (sheet && !nf_sheet_from_entry(e, Port_Ptr<u8>(e.pix), e.pixSize, Port_Ptr<u8>(e.clut), e.clutSize, sheet)) {
                free(sheet);
                sheet = nullptr;
            }
            if (!sheet) {
                // The first unusable entry ends the search for the later styles too. They keep a
                // count of 0, and style_build then refuses them for having too few rows.
                stop = true;
                break;
            }
            taken[k][i] = sheet;
            count[k] = i + 1;
        }
        if (k == kNfStyleStage && count[k] < kNfNeed[k]) {
            // Nothing has been installed and the state is still kStateNone, so the next select
            // screen can try again.
            for (u8 *p : taken[k]) free(p);
            // Every select screen tries again: the line is said once.
            static std::atomic<bool> sSaid{false};
            if (!sSaid.exchange(true))
                Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                         "qor: name font: the stage name sheets are not the expected pictures; the disc's names stay\n");
            return;
        }
    }
    // Select screens run on the game thread only: nothing else installs sheets meanwhile.
    for (int k = 0; k < kNfStyles; k++) {
        // The sheets now belong to sB. They are in place before the state changes, since any
        // thread may start the build from then on.
        memcpy(sB.sheet[k], taken[k], sizeof taken[k]);
        sB.sheetCount[k] = count[k];
    }
    sState.store(kStateSheets, std::memory_order_release);
    if (Port_GetEnv(Sw::NameFontTest)) EnsureBuilt();
}

// Not a mere query: the first call after the sheets arrive does the whole build on the calling
// thread.
int NameFont_Ready() { return EnsureBuilt() ? 1 : 0; }

int NameFont_Has(int style, int ch) {
    // The range test comes first, so a character the tables cannot hold does not start a build.
    if (ch < kNfFirstChar || ch > kNfLastChar || !EnsureBuilt()) return 0;
    const NfStyle *st = nf_pick(&sB, style);
    return st && st->g[ch].px ? 1 : 0;
}

// Null until the build is done, and when the style or one of the letters is missing; the caller
// then needs another way to draw the text. Otherwise the caller frees the pixels.
unsigned char *NameFont_Compose(int style, const char *text, int *width, int *height) {
    if (!EnsureBuilt()) return nullptr;
    return nf_compose(nf_pick(&sB, style), style, text, width, height);
}

void NameFont_SetNativeNamesForTest(int english, const char *const *names, int count) {
    const char **to = english ? sEnNames : sEsNames;
    const int n = english ? kEnNames : kEsNames;
    // Keeps the pointers, not copies, so the strings must outlive their use. Slots from `count` on
    // are emptied, which makes NamesFilled refuse a short list.
    for (int i = 0; i < n; i++) to[i] = names && i < count ? names[i] : nullptr;
}

// Must not run while another thread builds or draws, because it frees the styles without taking
// part in the state exchange.
void NameFont_ResetForTest() {
    nf_builder_free(&sB);
    for (auto &n : sCutFrom) n = nullptr;
    sState.store(kStateNone);
    NameFont_SetNativeNamesForTest(1, nullptr, 0);
    NameFont_SetNativeNamesForTest(0, nullptr, 0);
}
NfBuilder *NameFont_BuilderForTest() { return &sB; }
int NameFont_StateForTest() { return sState.load(); }
