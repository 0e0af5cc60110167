// Menu archive readers: files, offset tables, byte-pair screens and the texture decoder. Offsets
// come from disc data as 32-bit words; every product is taken in 64 bits before its bounds check.
#include "menutext/menu_labels.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/gs/gs_tables.h"

namespace {
constexpr MlFile kMlFiles[kMlFileCount] = {
    {5, 701184, 0, false},   {448, 3693312, 0, false}, {449, 1544768, 0, false}, {450, 2884544, 0, false},
    {451, 8374016, 0, false}, {452, 3466880, 0, false}, {453, 1776896, 0, false}, {459, 3329600, 0, false},
    {460, 2398528, 0, false}, {461, 3604416, 0, false}, {463, 875072, 0, false},  {472, 740992, 0, false},
};
MlFile sFiles[kMlFileCount] = {
    kMlFiles[0], kMlFiles[1], kMlFiles[2], kMlFiles[3], kMlFiles[4],  kMlFiles[5],
    kMlFiles[6], kMlFiles[7], kMlFiles[8], kMlFiles[9], kMlFiles[10], kMlFiles[11],
};
constexpr int kAllocsFirst = 256;
constexpr int kHead = 8;             // unpacked size and packed length before packed bytes
constexpr u32 kXferHead = 96;        // GS image-transfer head before transferred bytes
constexpr u32 kTrxRegAt = 48;
constexpr int kEntryWords = 16;
constexpr int kStackMax = 256;
// Every byte standing for itself: a pair table before its block is read.
constexpr struct Identity {
    u8 code[256];
    constexpr Identity() : code() {
        for (int c = 0; c < 256; c++) code[c] = static_cast<u8>(c);
    }
} kIdentity;
constexpr u32 kGsPages = (kMlGsWordMax + 1) / 2048;  // PSMCT32 pages of 2,048 words
constexpr const char *kWrongRelease = "%s is not the file of the USA release (KVRL-83016): its menu textures are "
                                      "numbered differently";
}  // namespace

const MlFile &ml_file(int slot) { return sFiles[slot]; }
int ml_slot_of(int fileNumber) {
    for (int i = 0; i < kMlFileCount; i++)
        if (sFiles[i].number == fileNumber) return i;
    return -1;
}
void ml_set_file_for_test(int slot, u32 size, u32 crc, bool crcKnown) {
    sFiles[slot].size = size ? size : kMlFiles[slot].size;
    sFiles[slot].crc = crc;
    sFiles[slot].crcKnown = crcKnown;
}
void ml_reset_files_for_test() {
    for (int i = 0; i < kMlFileCount; i++) sFiles[i] = kMlFiles[i];
}

MlCtx *ml_ctx_new() {
    MlCtx *ctx = static_cast<MlCtx *>(calloc(1, sizeof(MlCtx)));
    if (ctx) ctx->cap = kMlCtxBytesMax;
    return ctx;
}

void ml_ctx_free(MlCtx *ctx) {
    if (!ctx) return;
    for (int i = 0; i < ctx->nAllocs; i++) free(ctx->allocs[i]);
    free(ctx->allocs);
    free(ctx->sizes);
    free(ctx);
}

int ml_fail(MlCtx *ctx, const char *fmt, ...) {
    if (ctx->why[0]) return 0;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(ctx->why, sizeof ctx->why, fmt, ap);
    va_end(ap);
    if (!ctx->why[0]) snprintf(ctx->why, sizeof ctx->why, "%s", "a menu archive cannot be read");
    return 0;
}

void *ml_alloc(MlCtx *ctx, u64 size) {
    if (size == 0) size = 1;
    // A context may hold several 64 MiB files and their screens: its total is capped instead of
    // leaving the allocator to fail (or the system to end the process) on the last one.
    if (size > ctx->cap || ctx->bytes > ctx->cap - size) {
        ml_fail(ctx, "out of memory");
        return nullptr;
    }
    if (ctx->nAllocs == ctx->capAllocs) {
        const int cap = ctx->capAllocs ? ctx->capAllocs * 2 : kAllocsFirst;
        void **a = static_cast<void **>(realloc(ctx->allocs, sizeof(void *) * static_cast<size_t>(cap)));
        if (a) ctx->allocs = a;
        size_t *s = a ? static_cast<size_t *>(realloc(ctx->sizes, sizeof(size_t) * static_cast<size_t>(cap))) : nullptr;
        if (s) ctx->sizes = s;
        if (!a || !s) {
            ml_fail(ctx, "out of memory");
            return nullptr;
        }
        ctx->capAllocs = cap;
    }
    void *block = calloc(1, static_cast<size_t>(size));
    if (!block) {
        ml_fail(ctx, "out of memory");
        return nullptr;
    }
    ctx->allocs[ctx->nAllocs] = block;
    ctx->sizes[ctx->nAllocs++] = static_cast<size_t>(size);
    ctx->bytes += size;
    return block;
}

void ml_drop(MlCtx *ctx, void *block) {
    if (!block) return;
    for (int i = ctx->nAllocs - 1; i >= 0; i--) {
        if (ctx->allocs[i] != block) continue;
        free(block);
        ctx->bytes -= ctx->sizes[i];
        ctx->allocs[i] = ctx->allocs[ctx->nAllocs - 1];
        ctx->sizes[i] = ctx->sizes[ctx->nAllocs - 1];
        ctx->nAllocs--;
        return;
    }
}

bool ml_get32(const u8 *p, size_t n, u64 at, u32 *out) {
    if (!p || at > n || n - at < 4) return false;
    *out = static_cast<u32>(p[at]) | static_cast<u32>(p[at + 1]) << 8 | static_cast<u32>(p[at + 2]) << 16 |
           static_cast<u32>(p[at + 3]) << 24;
    return true;
}

bool ml_get64(const u8 *p, size_t n, u64 at, u64 *out) {
    u32 lo = 0, hi = 0;
    if (!ml_get32(p, n, at, &lo) || !ml_get32(p, n, at + 4, &hi)) return false;
    *out = static_cast<u64>(hi) << 32 | lo;
    return true;
}

u64 ml_fnv(const u8 *p, size_t n) {
    u64 h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; i++) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

int ml_read_one(MlCtx *ctx, const char *root, int slot, int anyDisc) {
    if (slot < 0 || slot >= kMlFileCount || !root) return -1;
    if (ctx->file[slot].p) return 0;
    const MlFile &f = sFiles[slot];
    char path[1200];
    const int len = snprintf(path, sizeof path, "%s/phnqus1/%05d.bin", root, f.number);
    struct stat st;
    if (len < 0 || len >= static_cast<int>(sizeof path) || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        ml_fail(ctx, "%s is missing (the game data of the USA release, KVRL-83016, is needed)", path);
        return 1;
    }
    FILE *fp = fopen(path, "rb");
    if (!fp) {
        ml_fail(ctx, "%s cannot be read", path);
        return -1;
    }
    struct stat fst;
    if (fstat(fileno(fp), &fst) != 0 || fst.st_size < 0 || static_cast<u64>(fst.st_size) > kMlFileMax ||
        (!anyDisc && static_cast<u64>(fst.st_size) != f.size)) {
        fclose(fp);
        ml_fail(ctx, kWrongRelease, path);
        return 1;
    }
    const size_t size = static_cast<size_t>(fst.st_size);
    u8 *bytes = static_cast<u8 *>(ml_alloc(ctx, size));
    if (!bytes || fread(bytes, 1, size, fp) != size) {
        fclose(fp);
        ml_drop(ctx, bytes);
        ml_fail(ctx, "%s cannot be read", path);
        return -1;
    }
    fclose(fp);
    if (!anyDisc && f.crcKnown) {
        // zlib's crc32: the IEEE polynomial, reflected, with the initial and final complement.
        uLong crc = crc32(0L, Z_NULL, 0);
        for (size_t at = 0; at < size;) {
            const uInt chunk = static_cast<uInt>(size - at > (1u << 30) ? (1u << 30) : size - at);
            crc = crc32(crc, bytes + at, chunk);
            at += chunk;
        }
        if (static_cast<u32>(crc) != f.crc) {
            ml_drop(ctx, bytes);
            ml_fail(ctx, kWrongRelease, path);
            return 1;
        }
    }
    ctx->file[slot] = {bytes, size};
    return 0;
}

bool ml_slice(MlCtx *ctx, MlBuf data, int index, MlBuf *out) {
    u32 word = 0;
    if (index < 1 || !ml_get32(data.p, data.n, static_cast<u64>(index) * 4, &word))
        return ml_fail(ctx, "a menu archive is shorter than its table");
    const u64 at = word & ~3u;
    if (at >= data.n) {
        *out = {data.p + data.n, 0};
        return true;
    }
    *out = {data.p + at, data.n - static_cast<size_t>(at)};
    return true;
}

int ml_screen(MlCtx *ctx, int fileNumber, int screenNumber, MlBuf *out) {
    for (int i = 0; i < ctx->nScreens; i++) {
        if (ctx->screen[i].file == fileNumber && ctx->screen[i].screen == screenNumber) {
            *out = ctx->screen[i].buf;
            return 1;
        }
    }
    const int slot = ml_slot_of(fileNumber);
    if (slot < 0 || ctx->nScreens >= kMlScreenCache)
        return ml_fail(ctx, "the catalogue names more archives than there is room for");
    MlBuf slice{};
    if (!ml_slice(ctx, ctx->file[slot], screenNumber, &slice)) return 0;
    MlBuf screen = slice;
    if (fileNumber != kMlBattleFile) {
        u32 size = 0, packed = 0;
        if (!ml_get32(slice.p, slice.n, 0, &size) || !ml_get32(slice.p, slice.n, 4, &packed) || size > kMlFileMax ||
            packed > slice.n - kHead)
            return ml_fail(ctx, "a menu archive's compressed part has a wrong header");
        u8 *bytes = static_cast<u8 *>(ml_alloc(ctx, size));
        if (!bytes) return 0;
        if (ml_unpack_bytes(slice.p, slice.n, bytes, size) != static_cast<long>(size)) {
            ml_drop(ctx, bytes);
            return ml_fail(ctx, "a menu archive's compressed part is damaged");
        }
        screen = {bytes, size};
    }
    ctx->screen[ctx->nScreens++] = {fileNumber, screenNumber, screen};
    *out = screen;
    return 1;
}

long ml_unpack_bytes(const u8 *in, size_t n, u8 *out, size_t cap) {
    u32 packed = 0;
    if (!in || n < kHead || !ml_get32(in, n, 4, &packed) || packed > n - kHead) return -1;
    size_t pos = kHead;
    const size_t end = kHead + static_cast<size_t>(packed);
    size_t produced = 0;
    u8 left[256], right[256];
    struct Step {
        u8 code;
        bool close;  // the code's halves are out: its bytes are known
    };
    Step todo[kStackMax * 2 + 2];  // the waiting codes and a close for each code being expanded
    size_t spanAt[256], spanLen[256];
    int need[256];
    bool done[256], busy[256];
    u8 pairs[256];  // 1 for a code that stands for a pair
    while (pos < end) {
        // Blocks can be a few bytes each: the tables are reset with whole-array copies.
        memcpy(left, kIdentity.code, sizeof left);
        memset(right, 0, sizeof right);
        memset(pairs, 0, sizeof pairs);
        bool paired = false;
        for (int c = 0; c < 256;) {
            if (pos >= end) return -1;
            int count = in[pos++];
            if (count >= 128) {
                c += count - 127;
                if (c == 256) break;
                if (c > 256) return -1;
                count = 0;
            }
            for (int k = 0; k <= count; k++, c++) {
                if (c > 255 || pos >= end) return -1;
                left[c] = in[pos++];
                if (left[c] != c) {
                    paired = true;
                    pairs[c] = 1;
                    if (pos >= end) return -1;
                    right[c] = in[pos++];
                }
            }
        }
        if (end - pos < 2) return -1;
        const size_t len = static_cast<size_t>(in[pos]) << 8 | in[pos + 1];
        pos += 2;
        if (len > end - pos) return -1;
        if (!paired) {
            // A stored block: its bytes are the output.
            if (len > cap - produced) return -1;
            memcpy(out + produced, in + pos, len);
            produced += len;
            pos += len;
            continue;
        }
        // A pair expands to the same bytes wherever it stands in the block: after its first
        // expansion it is copied from there. `need` keeps the stack slots its expansion took,
        // so that a copy fails where the expansion would have run out of stack.
        memset(done, 0, sizeof done);
        memset(busy, 0, sizeof busy);
        const u8 *src = in + pos;
        for (size_t i = 0; i < len;) {
            // Eight bytes that are all themselves at a time: one test instead of one a byte.
            if (len - i >= 8) {
                u64 eight;
                memcpy(&eight, src + i, 8);
                if (!(pairs[eight & 255] | pairs[eight >> 8 & 255] | pairs[eight >> 16 & 255] | pairs[eight >> 24 & 255] |
                      pairs[eight >> 32 & 255] | pairs[eight >> 40 & 255] | pairs[eight >> 48 & 255] | pairs[eight >> 56])) {
                    if (cap - produced < 8) return -1;
                    memcpy(out + produced, &eight, 8);
                    produced += 8;
                    i += 8;
                    continue;
                }
            }
            const u8 first = src[i++];
            if (left[first] == first) {
                if (produced >= cap) return -1;
                out[produced++] = first;
                continue;
            }
            int sp = 1;  // codes waiting, as a plain expansion's stack counts them
            int tp = 0;
            todo[tp++] = {first, false};
            while (tp > 0) {
                const Step st = todo[--tp];
                const u8 code = st.code;
                if (st.close) {
                    const u8 l = left[code], r = right[code];
                    const int needL = left[l] == l ? 0 : need[l], needR = left[r] == r ? 0 : need[r];
                    need[code] = std::max({2, 1 + needL, needR});
                    spanLen[code] = produced - spanAt[code];
                    done[code] = true;
                    busy[code] = false;
                    continue;
                }
                sp--;
                if (left[code] == code) {
                    if (produced >= cap) return -1;
                    out[produced++] = code;
                } else if (done[code]) {
                    if (sp + need[code] > kStackMax || spanLen[code] > cap - produced) return -1;
                    memcpy(out + produced, out + spanAt[code], spanLen[code]);
                    produced += spanLen[code];
                } else {
                    // The code being expanded counts: it and its two halves need sp + 2 slots. A
                    // code inside its own expansion never ends: the stack or the output runs out.
                    if (sp + 2 > kStackMax || busy[code]) return -1;
                    busy[code] = true;
                    spanAt[code] = produced;
                    todo[tp++] = {code, true};
                    todo[tp++] = {right[code], false};
                    todo[tp++] = {left[code], false};
                    sp += 2;
                }
            }
        }
        pos += len;
    }
    return static_cast<long>(produced);
}

int ml_table_count(const u8 *p, size_t n) {
    u32 count = 0, first = 0;
    if (n < 12 || !ml_get32(p, n, 0, &count) || count < 1 || count > kMlTableMax) return 0;
    const u64 tableEnd = (static_cast<u64>(count) + 2) * 4;
    if (n < tableEnd || !ml_get32(p, n, 4, &first)) return 0;
    u64 prev = first & ~3u;
    if (prev < tableEnd) return 0;
    for (u32 k = 2; k <= count + 1; k++) {
        u32 w = 0;
        if (!ml_get32(p, n, static_cast<u64>(k) * 4, &w)) return 0;
        const u64 at = w & ~3u;
        if (at < prev || at > n) return 0;
        prev = at;
    }
    return static_cast<int>(count);
}

MlBuf ml_part(const u8 *p, size_t n, int index) {
    const int count = ml_table_count(p, n);
    u32 a = 0, b = 0;
    if (index < 1 || index > count || !ml_get32(p, n, static_cast<u64>(index) * 4, &a) ||
        !ml_get32(p, n, static_cast<u64>(index + 1) * 4, &b))
        return {p, 0};
    const u64 from = a & ~3u, to = b & ~3u;
    if (to < from || to > n) return {p, 0};
    return {p + from, static_cast<size_t>(to - from)};
}

u8 *ml_member(const u8 *p, size_t n, int raw, size_t *outLen) {
    *outLen = 0;
    if (!p) return nullptr;
    if (raw) {
        u8 *copy = static_cast<u8 *>(malloc(n ? n : 1));
        if (!copy) return nullptr;
        if (n) memcpy(copy, p, n);
        *outLen = n;
        return copy;
    }
    u32 size = 0, packed = 0;
    if (!ml_get32(p, n, 0, &size) || !ml_get32(p, n, 4, &packed) || size < 1 || size > kMlFileMax ||
        packed > n - kHead)
        return nullptr;
    u8 *out = static_cast<u8 *>(malloc(size));
    if (!out) return nullptr;
    if (ml_unpack_bytes(p, n, out, size) != static_cast<long>(size)) {
        free(out);
        return nullptr;
    }
    *outLen = size;
    return out;
}

namespace {
// Byte of entry `index`'s first word, from the texture table's word index.
u64 EntryAt(u32 table, int index) { return (static_cast<u64>(index) * kEntryWords + table) * 4; }

struct Tex0 {
    u64 raw;
    u32 Psm() const { return static_cast<u32>(raw >> 20) & 63; }
    u32 Tw() const { return static_cast<u32>(raw >> 26) & 15; }
    u32 Th() const { return static_cast<u32>(raw >> 30) & 15; }
    u32 PagesPerRow() const { return static_cast<u32>(raw >> 15) & 31; }
};

bool ReadTex0(const u8 *p, size_t n, int index, Tex0 *out) {
    u32 table = 0;
    return index >= 0 && ml_get32(p, n, 4, &table) && ml_get64(p, n, EntryAt(table, index) + 48, &out->raw);
}

// Where each GS word of a PSMCT32 page lies in the page's 64 x 32 pixels: the inverse of the
// block and column tables.
struct PageSpot {
    u8 x, y;
};
struct PageSpots {
    PageSpot at[2048];
};
const PageSpots &Spots() {
    static const PageSpots spots = [] {
        using namespace gs_layout;
        PageSpots s{};
        for (u32 y = 0; y < 32; y++)
            for (u32 x = 0; x < 64; x++)
                s.at[kBlock32[(y >> 3) & 3][(x >> 3) & 7] * 64 + kCol32[y & 7][x & 7]] = {static_cast<u8>(x),
                                                                                         static_cast<u8>(y)};
        return s;
    }();
    return spots;
}

// A PSMCT32 upload of w x h pixels with buffer width bw at address 0: pixel (x, y) goes to page
// (y / 32) x bw + x / 64. Only the upload is kept; each GS byte's source is worked out when a
// texel asks for it (UploadSource), not by writing a map of the menus' whole memory.
bool MapUpload(MlCtx *ctx, u32 w, u32 h, u32 bw) {
    // Pages grow with x and y: the last pixel's page is the highest.
    if (w && h && static_cast<u64>((h - 1) >> 5) * bw + ((w - 1) >> 6) >= kGsPages) {
        ctx->gsW = 0;
        return ml_fail(ctx, "a texture in a menu archive is uploaded outside the memory menus use");
    }
    ctx->gsW = w, ctx->gsH = h, ctx->gsBw = bw;
    return true;
}

// The upload's source byte of GS byte `byte`, -1 where none. Where pages of the upload meet, the
// pixel uploaded last wins: the lowest tile row that holds the spot, whose column is the smallest
// one (columns grow as rows fall), so only that row needs checking.
s32 UploadSource(const MlCtx *ctx, u64 byte) {
    const u32 w = ctx->gsW, h = ctx->gsH, bw = ctx->gsBw;
    const u64 word = byte >> 2;
    const u64 page = word >> 11;
    const PageSpot spot = Spots().at[word & 2047];
    if (spot.y >= h || page >= kGsPages) return -1;
    u64 row = (h - 1 - spot.y) >> 5;
    if (bw && row > page / bw) row = page / bw;
    const u64 col = page - row * bw;
    const u64 x = col * 64 + spot.x, y = row * 32 + spot.y;
    if (x >= w) return -1;
    return static_cast<s32>(4 * (y * w + x) + (byte & 3));
}

// Texel map of a PSMT8 or PSMT4 texture: 1 filled, 0 a texel no upload covers, -1 failure.
int MapTexels(MlCtx *ctx, Tex0 t, int w, int h) {
    using namespace gs_layout;
    const u64 pw = t.PagesPerRow();
    const bool t4 = t.Psm() == kMlPsmT4;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            u64 byte = 0;
            u32 odd = 0;
            if (!t4) {
                const u64 page = static_cast<u64>(y >> 6) * pw + (x >> 7);
                byte = (page * 32 + kBlock32[(y >> 4) & 3][(x >> 4) & 7]) * 256 + ((y >> 2) & 3) * 64 +
                       kCol8First[y & 3][(x ^ (y & 4)) & 15];
            } else {
                const u64 page = static_cast<u64>(y >> 7) * pw + (x >> 7);
                const u64 nibble = (page * 32 + kBlock16[(y >> 4) & 7][(x >> 5) & 3]) * 512 + ((y >> 2) & 3) * 128 +
                                   kCol4First[y & 3][(x ^ (y & 4)) & 31];
                byte = nibble >> 1;
                odd = static_cast<u32>(nibble & 1);
            }
            if (byte >= kMlGsBytes) {
                ml_fail(ctx, "a texture in a menu archive is read from outside the memory menus use");
                return -1;
            }
            const s32 src = UploadSource(ctx, byte);
            if (src < 0) return 0;
            ctx->map[y * w + x] = src * 2 + static_cast<s32>(odd);
        }
    }
    return 1;
}

// PSMT8 palettes are stored in the GS's CSM1 order: bits 3 and 4 of the index exchanged.
u32 Csm1(u32 k) { return (k & ~0x18u) | (k & 8) << 1 | (k & 16) >> 1; }
}  // namespace

int ml_entry_width(const u8 *p, size_t n, int index, int *width) {
    Tex0 t{};
    if (n < 8 || !ReadTex0(p, n, index, &t)) return 0;
    *width = 1 << t.Tw();
    return 1;
}

int ml_is_texture_file(const u8 *p, size_t n) {
    Tex0 t{};
    if (n <= 15 || !ReadTex0(p, n, 0, &t)) return 0;
    return (t.Psm() == kMlPsmT8 || t.Psm() == kMlPsmT4) && t.Tw() <= 9 && t.Th() <= 9;
}

int ml_texture_palette(MlCtx *ctx, const u8 *p, size_t n, int index, int palette, MlTex *out) {
    u32 table = 0;
    if (!ml_get32(p, n, 4, &table)) {
        ml_fail(ctx, "a texture file in a menu archive is cut short");
        return -1;
    }
    if (index < 0 || palette < 0) return 0;
    const u64 entry = EntryAt(table, index);
    if (entry > n || n - entry < kEntryWords * 4) return 0;
    Tex0 t{};
    u32 pixWord = 0, colWord = 0, bwWord = 0;
    ml_get64(p, n, entry + 48, &t.raw);
    ml_get32(p, n, entry, &pixWord);
    ml_get32(p, n, entry + 4, &colWord);
    ml_get32(p, n, entry + 24, &bwWord);
    if (palette != index && !ml_get32(p, n, EntryAt(table, palette) + 4, &colWord)) {
        ml_fail(ctx, "a palette in a menu archive lies outside its texture table");
        return -1;
    }
    if (t.Tw() > 9 || t.Th() > 9 || (t.Psm() != kMlPsmT8 && t.Psm() != kMlPsmT4) || bwWord > 255) return 0;
    const int w = 1 << t.Tw(), h = 1 << t.Th();
    const u64 pix = static_cast<u64>(pixWord) * 4, col = static_cast<u64>(colWord) * 4;
    u64 trx = 0;
    if (!ml_get64(p, n, pix + kTrxRegAt, &trx)) {
        ml_fail(ctx, "a texture in a menu archive lies outside its file");
        return -1;
    }
    if (!ctx->map) ctx->map = static_cast<s32 *>(ml_alloc(ctx, sizeof(s32) * kMlSideMax * kMlSideMax));
    if (!ctx->map) return -1;
    if (!MapUpload(ctx, static_cast<u32>(trx & 0xFFF), static_cast<u32>(trx >> 32) & 0xFFF, bwWord & 63)) return -1;
    const int mapped = MapTexels(ctx, t, w, h);
    if (mapped <= 0) return mapped;

    const bool t4 = t.Psm() == kMlPsmT4;
    const u32 colours = t4 ? 16 : 256;
    const u64 colAt = col + kXferHead;
    if (colAt > n || n - colAt < static_cast<u64>(colours) * 4) {
        ml_fail(ctx, "a texture's colours in a menu archive lie outside its file");
        return -1;
    }
    const u64 pixAt = pix + kXferHead;
    const u32 mask = t4 ? 15 : 255;
    u8 *rgba = static_cast<u8 *>(ml_alloc(ctx, static_cast<u64>(w) * h * 4));
    if (!rgba) return -1;
    for (int i = 0; i < w * h; i++) {
        const s32 m = ctx->map[i];
        const u64 src = pixAt + static_cast<u64>(m >> 1);
        if (src >= n) {
            ml_drop(ctx, rgba);
            ml_fail(ctx, "a texture's pixels in a menu archive lie outside its file");
            return -1;
        }
        const u32 k = (p[src] >> ((m & 1) * 4)) & mask;
        memcpy(rgba + 4 * static_cast<size_t>(i), p + colAt + 4 * static_cast<u64>(t4 ? k : Csm1(k)), 4);
    }
    *out = {rgba, w, h, ml_fnv(rgba, static_cast<size_t>(w) * h * 4)};
    return 1;
}
