// Portrait art for the fight side panels: the game's portrait files decoded (byte pairs, texture
// header, CSM1 palette, GS unswizzle), a 24-slot art cache whose textures hold the colour, grey and
// silhouette bands, the image analysis (head box, face point, theme colour), the face anchors and
// the roster functions of the online profile.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "common/byte_order.h"
#include "fight_panels_ui.h"
#include "port/a11y/game_text.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/test_lines.h"
#include "port/gs/gs_tables.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "port/overlay/fight_panels.h"
#include "ui_core.h"

namespace {

// ---- portrait files ----
constexpr u32 kUnpackedMax = 8388608;
constexpr long kFileMax = 32L << 20;  // a portrait file is far smaller; refuse before reading
constexpr int kBpeStack = 512, kBpeStepsPerByte = 512, kBpeSlack = 2048;
constexpr u64 kTexHeader = 96, kIndexBytes = 131072, kPaletteBytes = 1024;
constexpr int kIndexWordsW = 128, kIndexWordsH = 256;  // the index data as written, 32-bit words
constexpr int kCt32Width = 2, kT8Width = 4;            // buffer widths in 64-pixel units
constexpr int kConsoleOpaque = 128;

using byte_order::Le32;

// Per-byte and per-texel loops: a fuzz build leaves them out of its coverage feedback (the pair
// tables, block sizes and offsets that steer them keep theirs). Tracing their comparisons took
// most of each run.
#if defined(__clang__)
#define PANELS_NO_COVERAGE __attribute__((no_sanitize("coverage"), noinline))
#else
#define PANELS_NO_COVERAGE
#endif

enum Expanded : int { kBlockDone, kOutputFull, kGuardTripped };

// Expands the codes in[at..end) of one block through its pair table into out (o bytes written of
// want): a pair that does not fit the stack is dropped; `steps` counts every code taken, and the
// guard allows 512 per byte written so far plus 2,048 bytes' worth (pairs that never fit would
// otherwise spin for the claimed length x 512 steps).
PANELS_NO_COVERAGE Expanded Expand(const u8 *in, size_t at, size_t end, const u8 *left, const u8 *right, u8 *out,
                                   size_t *o, u32 want, u64 *steps) {
    u8 stack[kBpeStack];
    size_t w = *o;
    u64 n = *steps;
    Expanded result = kBlockDone;
    while (at < end && result == kBlockDone) {
        int sp = 0;
        stack[sp++] = in[at++];
        while (sp > 0) {
            const u8 code = stack[--sp];
            if (++n > (static_cast<u64>(w) + kBpeSlack) * kBpeStepsPerByte) {
                result = kGuardTripped;
                break;
            }
            if (left[code] == code) {
                out[w++] = code;
                if (w >= want) {
                    result = kOutputFull;
                    break;
                }
            } else if (sp + 2 <= kBpeStack) {
                stack[sp++] = right[code];
                stack[sp++] = left[code];
            }
        }
    }
    *o = w;
    *steps = n;
    return result;
}

// Classic byte-pair blocks; false on a cut block, a table past 256 codes or the step guard. Once
// the output is full the rest of the stream is not expanded: nothing more could be written.
bool Unpack(const u8 *in, size_t n, u8 *out, u32 want) {
    u8 left[256], right[256];
    size_t at = 0, o = 0;
    u64 steps = 0;
    while (at < n && o < want) {
        for (int c = 0; c < 256; c++) left[c] = static_cast<u8>(c), right[c] = 0;
        int c = 0;
        for (;;) {
            if (at >= n) return false;
            int count = in[at++];
            if (count > 127) {
                c += count - 127;
                count = 0;
            }
            if (c == 256) break;
            if (c > 256) return false;
            for (int i = 0; i <= count; i++, c++) {
                if (c >= 256 || at >= n) return false;
                left[c] = in[at++];
                if (left[c] != c) {
                    if (at >= n) return false;
                    right[c] = in[at++];
                }
            }
            if (c == 256) break;
        }
        if (n - at < 2) return false;
        const size_t size = static_cast<size_t>(in[at]) << 8 | in[at + 1];
        at += 2;
        if (size > n - at) return false;
        const Expanded e = Expand(in, at, at + size, left, right, out, &o, want, &steps);
        if (e == kGuardTripped) return false;
        if (e == kOutputFull) return true;
        at += size;
    }
    return true;
}

// The palette position of index k in the CSM1 order: bits 3 and 4 exchanged.
u32 Csm1(u32 k) { return (k & ~0x18u) | (k & 8) << 1 | (k & 16) >> 1; }

u8 WidenAlpha(u8 a) { return a < kConsoleOpaque ? static_cast<u8>(a * 2) : 255; }

// Where 32-bit word (x, y) of a buffer of width kCt32Width lands in local memory, in words.
u32 Ct32Word(int x, int y) {
    using namespace gs_layout;
    const u32 block = (x / 64) * 32 + (y / 32) * 32 * kCt32Width + kBlock32[(y / 8) % 4][(x / 8) % 8];
    return block * 64 + kCol32[y % 8][x % 8];
}

// Where 8-bit texel (x, y) of a buffer of width kT8Width lies in local memory, in bytes.
u32 T8Byte(int x, int y) {
    using namespace gs_layout;
    const u32 page = (y >> 6) * (kT8Width / 2) + (x >> 7);
    const u32 block = page * 32 + kBlock32[(y >> 4) & 3][(x >> 4) & 7];
    return block * 256 + ((y >> 2) & 3) * 64 + kCol8First[y & 3][(x ^ (y & 4)) & 15];
}

// For each texel of the portrait, the byte of the index data (as the file stores its 32-bit words)
// it is read from: the data is uploaded as words at buffer width 128 and read back as 8-bit texels
// at width 256. The same for every file, so it is worked out once.
const std::vector<u32> &TexelSources() {
    static const std::vector<u32> table = [] {
        std::vector<u32> wordFrom(kIndexBytes / 4);
        for (int y = 0; y < kIndexWordsH; y++)
            for (int x = 0; x < kIndexWordsW; x++) wordFrom[Ct32Word(x, y)] = static_cast<u32>(y * kIndexWordsW + x);
        std::vector<u32> t(size_t(kPortraitW) * kPortraitH);
        for (int y = 0; y < kPortraitH; y++)
            for (int x = 0; x < kPortraitW; x++) {
                const u32 b = T8Byte(x, y);
                t[static_cast<size_t>(y) * kPortraitW + x] = 4 * wordFrom[b / 4] + b % 4;
            }
        return t;
    }();
    return table;
}

PANELS_NO_COVERAGE void Texels(const u8 *index, const u8 (*colours)[4], u8 *rgba) {
    const u32 *from = TexelSources().data();
    for (size_t i = 0; i < size_t(kPortraitW) * kPortraitH; i++) memcpy(rgba + i * 4, colours[index[from[i]]], 4);
}

bool ReadFile(const char *path, std::vector<u8> *out) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    bool ok = fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? ftell(f) : -1;
    ok = ok && size > 0 && size <= kFileMax && fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(static_cast<size_t>(size));
        ok = fread(out->data(), 1, out->size(), f) == out->size();
    }
    fclose(f);
    return ok;
}

bool DecodeFile(const char *path, u8 *rgba, u32 *signature) {
    std::vector<u8> file;
    if (!ReadFile(path, &file)) return false;
    if (signature) *signature = static_cast<u32>(crc32(0L, file.data(), static_cast<uInt>(file.size())));
    return PortPanels_PortraitDecode(file.data(), file.size(), rgba);
}

// ---- analysis ----
constexpr int kOpaque = 128, kHeadRowCount = 5, kHeadRowsMax = 400, kBandFrom = 30, kBandTo = 129;
constexpr int kHeadMin = 110, kHeadMax = 168, kHeadPad = 20, kSkinRowsBelow = 240;
constexpr int kRegionMin = 100, kRegionCore = 80, kRegionDepth = 54, kFaceDrop = 28, kRegionFar = 170;
constexpr int kScanRowSkin = 7, kScanSkinMin = 150, kScanReach = 255;
constexpr float kFaceBelowHead = 0.45f;
constexpr int kHueBins = 24;
const float kDefaultTheme[3] = {0.85f, 0.55f, 0.15f};

const u8 *Px(const u8 *rgba, int x, int y) { return rgba + (static_cast<size_t>(y) * kPortraitW + x) * 4; }

PANELS_NO_COVERAGE bool Skin(const u8 *p) {
    const int r = p[0], g = p[1], b = p[2];
    return p[3] >= 200 && b >= 91 && r >= 151 && r - g >= 15 && r - g <= 75 && g - b >= 20 && g - b <= 85;
}

// Skin texels of rows [0, rows) as 0/1.
PANELS_NO_COVERAGE void SkinMask(const u8 *rgba, int rows, u8 *mask) {
    for (size_t i = 0; i < static_cast<size_t>(rows) * kPortraitW; i++) mask[i] = Skin(rgba + i * 4);
}

// The first texel from `from` on that is skin and not yet seen, or `total`.
PANELS_NO_COVERAGE size_t NextSeed(const u8 *skin, const u8 *seen, size_t from, size_t total) {
    while (from < total && (seen[from] || !skin[from])) from++;
    return from;
}

// Skin texels of row y in [lo, hi): their count and the sum of their columns.
PANELS_NO_COVERAGE int SkinInRow(const u8 *rgba, int y, int lo, int hi, double *sumX) {
    int n = 0;
    for (int x = lo; x < hi; x++)
        if (Skin(Px(rgba, x, y))) n++, *sumX += x;
    return n;
}

// Opaque texels of row y: their count, and the leftmost and rightmost widened into left, right.
PANELS_NO_COVERAGE int OpaqueInRow(const u8 *rgba, int y, int *left, int *right) {
    int n = 0;
    for (int x = 0; x < kPortraitW; x++)
        if (Px(rgba, x, y)[3] >= kOpaque) n++, *left = std::min(*left, x), *right = std::max(*right, x);
    return n;
}

// The best skin region's face, scanning rows [0, rows); false without one that scores.
bool FaceByRegions(const u8 *rgba, int rows, int scanFrom, float *fx, float *fy) {
    std::vector<u8> seen(static_cast<size_t>(rows) * kPortraitW, 0), skin(seen.size());
    SkinMask(rgba, rows, skin.data());
    std::vector<int> stack, members;
    float best = 0;
    const size_t total = seen.size();
    for (size_t k = NextSeed(skin.data(), seen.data(), 0, total); k < total;
         k = NextSeed(skin.data(), seen.data(), k + 1, total)) {
        const int y = static_cast<int>(k / kPortraitW);
        seen[k] = 1;
        stack.assign(1, static_cast<int>(k));
        members.clear();
        int top = y;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            members.push_back(at);
            const int ax = at % kPortraitW, ay = at / kPortraitW;
            top = std::min(top, ay);
            const int nx[4] = {ax - 1, ax + 1, ax, ax}, ny[4] = {ay, ay, ay - 1, ay + 1};
            for (int d = 0; d < 4; d++) {
                if (nx[d] < 0 || nx[d] >= kPortraitW || ny[d] < 0 || ny[d] >= rows) continue;
                const size_t n = static_cast<size_t>(ny[d]) * kPortraitW + nx[d];
                if (seen[n] || !skin[n]) continue;
                seen[n] = 1;
                stack.push_back(static_cast<int>(n));
            }
        }
        if (members.size() < static_cast<size_t>(kRegionMin)) continue;
        int count = 0;
        double sumX = 0;
        for (int m : members)
            if (m / kPortraitW <= top + kRegionDepth) count++, sumX += m % kPortraitW;
        if (count < kRegionCore) continue;
        const float mean = static_cast<float>(sumX / count);
        const float off = 1 + std::fabs(mean - 128) / 64;
        float score = count / (off * off);
        if (top > scanFrom + kRegionFar) score /= 4;
        if (score > best) best = score, *fx = mean, *fy = static_cast<float>(top + kFaceDrop);
    }
    return best > 0;
}

// The first row with enough skin decides; false when there is none or its band holds too little.
bool FaceByRows(const u8 *rgba, int from, int to, int colLo, int colHi, float *fx, float *fy) {
    for (int y = from; y <= to; y++) {
        double ignored = 0;
        if (SkinInRow(rgba, y, colLo, colHi, &ignored) <= kScanRowSkin) continue;
        int count = 0;
        double sumX = 0;
        for (int r = y; r <= std::min(y + kRegionDepth, kPortraitH - 1); r++)
            count += SkinInRow(rgba, r, colLo, colHi, &sumX);
        if (count < kScanSkinMin) return false;
        *fx = static_cast<float>(sumX / count);
        *fy = static_cast<float>(y + kFaceDrop);
        return true;
    }
    return false;
}

// Saturated, bright texels (every third) weighted into hue bins.
PANELS_NO_COVERAGE void HueBins(const u8 *rgba, double *w, double *cr, double *cg, double *cb) {
    for (size_t i = 0; i < size_t(kPortraitW) * kPortraitH; i += 3) {
        const u8 *p = rgba + i * 4;
        if (p[3] < 200) continue;
        const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
        const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
        if (mx < 0.2f || d < 0.25f) continue;
        const float s = d / mx;
        float h;
        if (mx == r) h = std::fmod((g - b) / d + 6, 6.0f);
        else if (mx == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
        const int bin = static_cast<int>(4 * h) % kHueBins;
        const double weight = static_cast<double>(s) * s * s * mx;
        w[bin] += weight, cr[bin] += weight * r, cg[bin] += weight * g, cb[bin] += weight * b;
    }
}

void Theme(const u8 *rgba, float out[3]) {
    double w[kHueBins] = {}, cr[kHueBins] = {}, cg[kHueBins] = {}, cb[kHueBins] = {};
    HueBins(rgba, w, cr, cg, cb);
    int best = -1;
    double bestScore = 0;
    for (int k = 0; k < kHueBins; k++) {
        if (w[k] <= 0) continue;
        const double score = w[k] + 0.5 * (w[(k + kHueBins - 1) % kHueBins] + w[(k + 1) % kHueBins]);
        if (best < 0 || score > bestScore) best = k, bestScore = score;
    }
    if (best < 0) {
        memcpy(out, kDefaultTheme, sizeof kDefaultTheme);
        return;
    }
    out[0] = static_cast<float>(cr[best] / w[best]);
    out[1] = static_cast<float>(cg[best] / w[best]);
    out[2] = static_cast<float>(cb[best] / w[best]);
}

// ---- face anchors ----
struct FacePoint16 {
    u16 x, y;
};
struct EyeRow {
    u32 crc;
    u16 x, y;
};
constexpr int kFaceOwnIds = 256, kEyeIds = 250, kFaceIds = 161, kFaceCostumes = 8, kFaceFileBase = 760;
constexpr int kFaceMaxX = 255, kFaceMaxY = 511;
// The face points of the game's own portrait files, known by their CRC-32. The rows past the ones
// below are data of the disc's files; a row without its fingerprint never matches.
constexpr EyeRow kKrvEyes[kEyeIds] = {{0, 125, 145}, {0, 125, 155}, {0, 139, 160}};
// Face points of the older portrait files named by number (760 + character); (0, 0) unknown.
constexpr FacePoint16 kFace[kFaceIds] = {{115, 170}, {130, 142}, {138, 162}};
const char *const kFacesFile = "bars/faces.txt";

// Presenting thread: the own anchors, read once.
FacePoint16 sFaceOwn[kFaceOwnIds];
bool sFacesRead;

bool ParseInt(const char **p, const char *end, long *v) {
    const char *s = *p;
    while (s < end && (*s == ' ' || *s == '\t')) s++;
    const char *d = s;
    if (d < end && (*d == '-' || *d == '+')) d++;
    const char *digits = d;
    long n = 0;
    while (d < end && *d >= '0' && *d <= '9' && d - digits < 9) n = n * 10 + (*d++ - '0');
    if (d == digits || (d < end && *d >= '0' && *d <= '9')) return false;
    *v = *s == '-' ? -n : n;
    *p = d;
    return true;
}

void ReadFaces() {
    if (sFacesRead) return;
    sFacesRead = true;
    std::vector<u8> text;
    if (!ReadFile(kFacesFile, &text)) return;
    const int n = PortPanels_FacesParse(reinterpret_cast<const char *>(text.data()), text.size());
    Port_Log(LogArea::Platform, LogLevel::Info, LogStream::Err, "qor: fight panels: %d faces from bars/faces.txt\n", n);
}

bool NamedForCharacter(const char *path, int chara) {
    const char *name = path;
    for (const char *p = path; *p; p++)
        if (*p == '/' || *p == '\\') name = p + 1;
    long n = 0;
    int digits = 0;
    for (; *name >= '0' && *name <= '9'; name++, digits++) {
        if (digits >= 9) return false;
        n = n * 10 + (*name - '0');
    }
    return digits > 0 && strcmp(name, ".bin") == 0 && n == kFaceFileBase + chara;
}

// ---- the cache ----
constexpr double kIdleBeforeReuse = 2.0;
struct Art {
    char path[kArtPath];
    u32 signature;
    u64 tex;
    bool ok;
    PortraitLook look;
    double used;
};
// Presenting thread, process lifetime.
Art sArt[kArtSlots];

void Grey(const u8 *from, u8 *grey, u8 *shape) {
    for (size_t i = 0; i < size_t(kPortraitW) * kPortraitH; i++) {
        const u8 *p = from + i * 4;
        const u8 v = static_cast<u8>((77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8);
        u8 *g = grey + i * 4, *s = shape + i * 4;
        g[0] = g[1] = g[2] = v, g[3] = p[3];
        s[0] = s[1] = s[2] = 255, s[3] = p[3];
    }
}

void Dump(int slot, const Art &a, const u8 *rgba) {
    if (!Port_EnvOn(Sw::RenderTest)) return;
    const char *dir = Port_GetEnv(Sw::PortraitDump);
    if (!dir || !*dir) return;
    char out[512];
    snprintf(out, sizeof out, "%s/portrait-%02d.png", dir, slot);
    stbi_write_png(out, kPortraitW, kPortraitH, 4, rgba, kPortraitW * 4);
    TEST_LINE(PanelsPortraitCrop, a.path, a.look.fx, a.look.fy, a.look.hx, a.look.hy, a.look.hs, out);
}

void Load(int slot, Art &a) {
    u8 *rgba = static_cast<u8 *>(malloc(kPortraitBytes * kArtBands));
    if (!rgba || !DecodeFile(a.path, rgba, &a.signature)) {
        free(rgba);
        Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err, "qor: fight panels: no portrait in %s\n", a.path);
        return;
    }
    PortPanels_PortraitAnalyse(rgba, &a.look);
    Dump(slot, a, rgba);
    Grey(rgba, rgba + kPortraitBytes, rgba + 2 * kPortraitBytes);
    a.tex = Ui_N().makeTexture(rgba, kPortraitW, kPortraitH * kArtBands);
    a.ok = a.tex != 0;
}

Art *ArtFor(const char *path, double now) {
    for (Art &a : sArt)
        if (a.path[0] && strcmp(a.path, path) == 0) {
            a.used = now;
            return a.ok ? &a : nullptr;
        }
    int slot = -1;
    for (int i = 0; i < kArtSlots && slot < 0; i++)
        if (!sArt[i].path[0]) slot = i;
    const bool gotFree = slot >= 0;
    for (int i = 0; i < kArtSlots && !gotFree; i++) {
        if (now - sArt[i].used <= kIdleBeforeReuse) continue;
        if (slot < 0 || sArt[i].used < sArt[slot].used) slot = i;
    }
    if (slot < 0) return nullptr;
    Art &a = sArt[slot];
    if (a.tex) Ui_N().freeTexture(a.tex);
    a = Art{};
    snprintf(a.path, sizeof a.path, "%s", path);
    a.used = now;
    Load(slot, a);
    return a.ok ? &a : nullptr;
}

// ---- names for the Portuguese profile ----
struct Term {
    const char *en, *pt;
};
// In order, each replacing its first occurrence. The roster's own fighter and form names are data
// of the game's roster and left out here.
constexpr Term kTerms[] = {
    {"(Early)", "(Início)"},
    {"(Mid)", "(Meio)"},
    {"(End)", "(Fim)"},
    {"(Teen)", "(Jovem)"},
    {"(Kid)", "(Criança)"},
    {"(Youth)", "(Jovem)"},
    {"(Future)", "(Futuro)"},
    {"(Sword)", "(Espada)"},
    {"(Melee)", "(Corpo a corpo)"},
    {"(1st Form)", "(1ª Forma)"},
    {"(2nd Form)", "(2ª Forma)"},
    {"(3rd Form)", "(3ª Forma)"},
    {"First Form", "Primeira Forma"},
    {"Second Form", "Segunda Forma"},
    {"Third Form", "Terceira Forma"},
    {"Final Form", "Forma Final"},
    {"Full Power", "Poder Máximo"},
    {"Legendary", "Lendário"},
    {"Corrupted", "Corrompido"},
    {"Evil", "Maligno"},
    {"Android", "Androide"},
    {"Hero", "Herói"},
};
constexpr int kTrLineBytes = 80, kNameBytes = 256;

}  // namespace

bool PortPanels_PortraitDecode(const u8 *file, size_t size, u8 *rgba) {
    if (!file || size < 8) return false;
    const u32 want = Le32(file), packed = Le32(file + 4);
    if (want < 1 || want > kUnpackedMax || static_cast<u64>(packed) + 8 > size) return false;
    std::vector<u8> data(static_cast<size_t>(want) + 16, 0);
    if (!Unpack(file + 8, packed, data.data(), want)) return false;
    if (want < kTexHeader) return false;
    const u64 index = kTexHeader + 4ull * Le32(&data[32]), palette = kTexHeader + 4ull * Le32(&data[36]);
    if (index + kIndexBytes > want || palette + kPaletteBytes > want) return false;
    u8 colours[256][4];
    for (u32 k = 0; k < 256; k++) {
        const u8 *e = &data[palette + 4 * Csm1(k)];
        colours[k][0] = e[0], colours[k][1] = e[1], colours[k][2] = e[2], colours[k][3] = WidenAlpha(e[3]);
    }
    Texels(&data[index], colours, rgba);
    return true;
}

void PortPanels_PortraitAnalyse(const u8 *rgba, PortraitLook *out) {
    PortraitLook l{};
    int top = -1;
    for (int y = 0; y < kHeadRowsMax && top < 0; y++) {
        int lo = kPortraitW, hi = -1;
        if (OpaqueInRow(rgba, y, &lo, &hi) > kHeadRowCount) top = y;
    }
    int skinRows, scanFrom, colLo, colHi;
    if (top < 0) {
        l.hx = 58, l.hy = 18, l.hs = 140, l.fx = 128, l.fy = 81;
        skinRows = 254, scanFrom = 14, colLo = 38, colHi = 218;
    } else {
        int left = kPortraitW, right = -1;
        for (int y = top + kBandFrom; y <= std::min(top + kBandTo, kPortraitH - 1); y++)
            OpaqueInRow(rgba, y, &left, &right);
        if (right < 0) {
            l.hx = 48, l.hs = 161, l.fx = 128.5f, l.fy = top + 4 + 72.45f;
            colLo = 28, colHi = 229;
        } else {
            const int t = std::clamp(right - left + 1, kHeadMin, kHeadMax), c = (left + right + 1) >> 1;
            int hx = c - t / 2;
            if (c < t / 2) hx = 0;
            else if (c - t / 2 + t > kPortraitW) hx = kPortraitW - t;
            l.hx = static_cast<float>(hx);
            l.hs = static_cast<float>(t);
            l.fx = hx + t / 2.0f;
            l.fy = top + 4 + kFaceBelowHead * t;
            colLo = std::max(hx - kHeadPad, 0), colHi = std::min(hx + t + kHeadPad, kPortraitW);
        }
        l.hy = static_cast<float>(top + 4);
        skinRows = std::min(top + kSkinRowsBelow, kPortraitH);
        scanFrom = top;
    }
    float fx = 0, fy = 0;
    if (FaceByRegions(rgba, skinRows, scanFrom, &fx, &fy) ||
        FaceByRows(rgba, scanFrom, std::min(static_cast<int>(l.hy) + kScanReach, kPortraitH - 1), colLo, colHi, &fx,
                   &fy))
        l.fx = fx, l.fy = fy;
    Theme(rgba, l.theme);
    *out = l;
}

int PortPanels_FacesParse(const char *text, size_t size) {
    memset(sFaceOwn, 0, sizeof sFaceOwn);
    sFacesRead = true;
    int accepted = 0, bad = 0, firstBad = 0, line = 0;
    const char *p = text, *end = text + size;
    while (p < end) {
        const char *eol = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol) eol = end;
        line++;
        const char *s = p;
        long id = 0, x = 0, y = 0;
        const bool parsed = ParseInt(&s, eol, &id) && ParseInt(&s, eol, &x) && ParseInt(&s, eol, &y);
        bool blank = true;
        for (const char *q = p; q < eol; q++) blank = blank && (*q == ' ' || *q == '\t' || *q == '\r');
        if (parsed && id >= 0 && id < kFaceOwnIds && x >= 0 && x <= kFaceMaxX && y >= 0 && y <= kFaceMaxY) {
            sFaceOwn[id] = {static_cast<u16>(x), static_cast<u16>(y)};
            accepted++;
        } else if (!blank) {
            if (!bad++) firstBad = line;
        }
        p = eol + (eol < end);
    }
    if (bad)
        Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err,
                 "qor: fight panels: %d lines of bars/faces.txt skipped (the first is line %d)\n", bad, firstBad);
    return accepted;
}

void PortPanels_FacePoint(const char *path, int chara, int costume, u32 signature, float artFx, float artFy, float *fx,
                          float *fy) {
    ReadFaces();
    *fx = artFx, *fy = artFy;
    if (chara < 0 || chara >= kFaceOwnIds) return;
    const FacePoint16 own = sFaceOwn[chara];
    if (own.x || own.y) {
        *fx = own.x, *fy = own.y;
        return;
    }
    if (chara >= kEyeIds) return;
    if (signature && kKrvEyes[chara].crc == signature) {
        *fx = kKrvEyes[chara].x, *fy = kKrvEyes[chara].y;
        return;
    }
    if (chara >= kFaceIds || costume < 0 || costume >= kFaceCostumes) return;
    const FacePoint16 f = kFace[chara];
    if ((f.x || f.y) && path && NamedForCharacter(path, chara)) *fx = f.x, *fy = f.y;
}

bool PortPanels_ArtGet(const char *path, double now, PortArtView *out) {
    if (!path || !*path) return false;
    const Art *a = ArtFor(path, now);
    if (!a) return false;
    out->tex = a->tex;
    out->hx = a->look.hx, out->hy = a->look.hy, out->hs = a->look.hs;
    out->fx = a->look.fx, out->fy = a->look.fy;
    memcpy(out->theme, a->look.theme, sizeof a->look.theme);
    out->theme[3] = 1;
    out->signature = a->signature;
    return true;
}

bool FightPanels_Art(const char *path, int chara, int costume, u64 *tex, float *hx, float *hy, float *hs, float *fx,
                     float *fy) {
    PortArtView v{};
    if (!PortPanels_ArtGet(path, Ui_N().nowMs() / 1000.0, &v)) return false;
    if (tex) *tex = v.tex;
    if (hx) *hx = v.hx;
    if (hy) *hy = v.hy;
    if (hs) *hs = v.hs;
    float px, py;
    PortPanels_FacePoint(path, chara, costume, v.signature, v.fx, v.fy, &px, &py);
    if (fx) *fx = px;
    if (fy) *fy = py;
    return true;
}

int Port_ProfileRosterPortrait(int chara, unsigned char *rgba) {
    char path[kArtPath];
    if (!rgba || !Port_ProfilePortraitPath(chara, path, sizeof path)) return 0;
    return DecodeFile(path, rgba, nullptr) ? 1 : 0;
}

int Port_ProfileRosterName(int chara, char *name, int capacity) {
    char path[kArtPath], cached[kNameBytes];
    if (!name || capacity <= 0 || !Port_ProfilePortraitPath(chara, path, sizeof path)) return 0;
    if (!Port_CachedFighterName(chara, cached, sizeof cached) || !cached[0]) return 0;
    std::string out = cached;
    if (Port_GameProfileLanguage() == kProfilePortuguese) {
        char line[kTrLineBytes];
        if (Port_TrLine(cached, line, sizeof line)) {
            out = line;
        } else {
            for (const Term &t : kTerms) {
                const size_t at = out.find(t.en);
                if (at != std::string::npos) out.replace(at, strlen(t.en), t.pt);
            }
        }
    }
    snprintf(name, static_cast<size_t>(capacity), "%s", out.c_str());
    return 1;
}

void PortPanels_ArtResetForTest() {
    for (Art &a : sArt)
        if (a.tex) Ui_N().freeTexture(a.tex);
    for (Art &a : sArt) a = Art{};
    memset(sFaceOwn, 0, sizeof sFaceOwn);
    sFacesRead = false;
}

int PortPanels_ArtSlotForTest(const char *path) {
    for (int i = 0; i < kArtSlots; i++)
        if (sArt[i].path[0] && strcmp(sArt[i].path, path) == 0) return i;
    return -1;
}
