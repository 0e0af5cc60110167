// Menu art swap: an index of the USA menu textures that differ from a European language bank's,
// built once on the art worker and published with sArtReady last; the renderer's uploads of an
// indexed USA texture receive the European pixels. Also the European language selector's pictures.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "menutext/menu_art.h"
#include "menutext/menu_labels.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/menutext/menu_text.h"

namespace {
// Compares the USA menu textures with those of one European bank and keeps, for each pair that
// differs, the USA picture's hash and the place of the European one. MenuLabels_Art gathers this
// in a local MlArtBuild, hands the arrays to the globals and then releases sArtReady;
// MenuLabels_ArtSwap acquires that flag before it reads them, so its searches take no lock. An
// upload is sifted by size, by its middle row's hash and by its full hash before anything is
// decoded. The selector functions use none of this and read their own file at each call.
constexpr int kBanks = 4;
constexpr int kWalkDepth = 4;
constexpr int kWalkTextures = 64;
// Just above 64 x 64 x 2 = 8192, the entries of a file whose 64 textures each pair with 64
// palettes and are entered twice, so one step covers a whole file.
constexpr int kRoomStep = 8194;
constexpr int kFilesFirst = 256;
constexpr int kStripW = 512, kStripH = 128, kStripTopRows = 96;
constexpr size_t kStripTopBytes = static_cast<size_t>(kStripW) * kStripTopRows * 4;
constexpr int kStripFile = 449;
// Log2 results index sArtSize, so sides of 1 to 512 (2^0 to 2^9) fit; kMlSideMax must not pass 512
// unless this grows with it.
constexpr int kSizeBits = 10;
constexpr unsigned kArtKey = 0x41525431;  // "ART1"
constexpr u64 kSelectorMax = 1u << 20;
constexpr int kPathMax = 1200;

// hash and mid are taken from the USA pixels, while file, index and palette say where to decode
// the European ones. With top set, hash covers the first 96 rows alone, and the swap rewrites just
// those.
struct MlArt {
    u64 hash, mid;
    int w, h;
    u32 file;
    u16 index, palette;
    int top;
};
struct KeptFile {
    u8 *p;
    size_t n;
};
// Owns its blocks until MenuLabels_Art hands them to the globals; a failed build gives them back
// through FreeBuild. walkFailed ends the whole build, while a texture that cannot be compared is
// passed over without setting it.
struct MlArtBuild {
    MlArt *art;
    int n, cap;
    KeptFile *files;
    u32 nFiles, capFiles;
    u64 keptBytes;
    bool walkFailed;
    char why[kMlWhyLen];
};

// Published index: written by the build before sArtReady, read-only afterwards.
KeptFile *sArtFile;
u32 sArtFileCount;
// Sorted by hash for the search in MenuLabels_ArtSwap; equal hashes lie side by side in no fixed
// order.
MlArt *sArt;
// Sorted on its own, so position i here has nothing to do with sArt[i]: it answers whether a
// middle row is known at all.
u64 *sArtMid;
int sArtCount, sArtMidCount;
bool sArtSize[kSizeBits][kSizeBits];
std::atomic<int> sArtReady{0};
std::mutex sArtLock;
// Held through a whole build or reset, so a second caller waits and then finds the index ready.
std::mutex sArtBuildLock;
int (*sSwapSeam)(unsigned *, unsigned, unsigned);

struct LanguageArt {
    unsigned id;
    int entry, w, h;
    u64 hash;
    bool hashKnown;
};
// The released selector pictures' hashes are data slots; an unknown slot checks the size only.
LanguageArt sLanguageArt[3] = {
    {512, 1, 256, 512, 0, false},
    {513, 6, 32, 32, 0, false},
    {514, 5, 32, 32, 0, false},
};

// The exponent of a power of two up to kMlSideMax, else -1: 512 gives 9, while 96 and 0 give -1.
int Log2(unsigned v) {
    if (v < 1 || v > static_cast<unsigned>(kMlSideMax) || (v & (v - 1))) return -1;
    int k = 0;
    while ((1u << k) < v) k++;
    return k;
}

bool ArtLog() { return Port_EnvOn(Sw::ArtLog); }

void FreeBuild(MlArtBuild &b) {
    free(b.art);
    for (u32 i = 0; i < b.nFiles; i++) free(b.files[i].p);
    free(b.files);
    b = {};
}

// The first message of a build (a path may be cut to the message's room).
void BuildSay(MlArtBuild &b, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void BuildSay(MlArtBuild &b, const char *fmt, ...) {
    if (b.why[0]) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(b.why, sizeof b.why, fmt, ap);
    va_end(ap);
}

// Keeps the first reason, and returns false so that callers can return it straight on. The flag is
// needed as well, because ArtOne's result has no value for a failed build.
bool BuildFail(MlArtBuild &b, const char *why) {
    if (!b.why[0]) snprintf(b.why, sizeof b.why, "%s", why);
    b.walkFailed = true;
    return false;
}

// Room for at least kRoomStep more entries; the build's total is capped like a context's.
bool EnsureRoom(MlArtBuild &b) {
    if (b.cap - b.n >= kRoomStep) return true;
    // Capacities run 8194, 24582 and so on. The product is checked in 64 bits before the realloc,
    // and b.art changes only on success, so a failure leaves the old block for FreeBuild.
    const u64 cap = static_cast<u64>(b.cap) * 2 + kRoomStep;
    if (cap * sizeof(MlArt) > kMlCtxBytesMax) return BuildFail(b, "out of memory");
    MlArt *a = static_cast<MlArt *>(realloc(b.art, static_cast<size_t>(cap) * sizeof(MlArt)));
    if (!a) return BuildFail(b, "out of memory");
    b.art = a;
    b.cap = static_cast<int>(cap);
    return true;
}

// The European texture file kept for the swap: copied once, on its first differing entry.
bool KeepFile(MlArtBuild &b, const u8 *p, size_t n, u32 *kept, bool *have, u64 ctxBytes) {
    // kept and have live in ArtWalk for one texture file, so its later entries share the copy made
    // by the first.
    if (*have) return true;
    if (b.nFiles == b.capFiles) {
        const u32 cap = b.capFiles ? b.capFiles * 2 : kFilesFirst;
        KeptFile *f = static_cast<KeptFile *>(realloc(b.files, sizeof(KeptFile) * cap));
        if (!f) return BuildFail(b, "out of memory");
        b.files = f;
        b.capFiles = cap;
    }
    // The two decoding contexts are alive at this moment, so their bytes count against the same
    // cap as the kept files.
    if (b.keptBytes + n + ctxBytes > kMlCtxBytesMax) return BuildFail(b, "out of memory");
    u8 *copy = static_cast<u8 *>(malloc(n ? n : 1));
    if (!copy) return BuildFail(b, "out of memory");
    memcpy(copy, p, n);
    b.files[b.nFiles] = {copy, n};
    *kept = b.nFiles++;
    b.keptBytes += n;
    *have = true;
    return true;
}

// path[0] is the member's number in the archive file and path[1] to path[depth] are the part
// numbers below it, counted from 1.
struct WalkAt {
    int usFile;
    u32 path[kWalkDepth + 2];
    int depth;
};

void LogEntry(const WalkAt &at, const MlArt &e) {
    if (!ArtLog()) return;
    char where[96];
    int len = snprintf(where, sizeof where, "%05d/%u", at.usFile, at.path[0]);
    // snprintf returns the length it wanted, which may pass the buffer; the test on len stops the
    // loop before the remaining size would wrap.
    for (int k = 1; k <= at.depth && len > 0 && len < static_cast<int>(sizeof where); k++)
        len += snprintf(where + len, sizeof where - static_cast<size_t>(len), "/%u", at.path[k]);
    Port_Log(LogArea::Menu, LogLevel::Debug, LogStream::Err, "qor: menu art: %s texture %u colours %u: %dx%d %016llx\n",
             where, e.index, e.palette, e.w, e.h, static_cast<unsigned long long>(e.hash));
}

// One texture with one palette from both files: 1 entries added (pictures differ), 0 identical,
// -1 not comparable (a decode failed or the sizes differ).
int ArtOne(MlArtBuild &b, MlBuf us, MlBuf eu, int i, int p, bool strip, const WalkAt &at, u32 *kept, bool *have) {
    MlCtx *cu = ml_ctx_new();
    MlCtx *ce = ml_ctx_new();
    int result = -1;
    MlTex tu{}, te{};
    if (cu && ce && ml_texture_palette(cu, us.p, us.n, i, p, &tu) == 1 &&
        ml_texture_palette(ce, eu.p, eu.n, i, p, &te) == 1 && tu.w == te.w && tu.h == te.h) {
        const size_t bytes = static_cast<size_t>(tu.w) * tu.h * 4;
        result = 0;
        // Decoded pixels are compared, so files that differ in their bytes but show the same
        // picture add nothing.
        if (memcmp(tu.rgba, te.rgba, bytes) != 0) {
            result = 1;
            // If the copy cannot be kept, the result is still 1 and no entry is written; the
            // caller learns of it from walkFailed.
            if (KeepFile(b, eu.p, eu.n, kept, have, cu->bytes + ce->bytes)) {
                const size_t row = static_cast<size_t>(tu.w) * 4;
                MlArt e{tu.hash, ml_fnv(tu.rgba + row * static_cast<size_t>(tu.h / 2), row), tu.w, tu.h, *kept,
                        static_cast<u16>(i), static_cast<u16>(p), 0};
                b.art[b.n++] = e;
                LogEntry(at, e);
                if (strip && tu.w == kStripW && tu.h == kStripH) {
                    // A second entry lets a strip match by its top 96 rows when the lower 32
                    // differ. mid stays valid for it, because the middle row of 128 is row 64,
                    // inside the top part.
                    e.hash = ml_fnv(tu.rgba, kStripTopBytes);
                    e.top = 1;
                    b.art[b.n++] = e;
                    LogEntry(at, e);
                }
            }
        }
    }
    ml_ctx_free(cu);
    ml_ctx_free(ce);
    return result;
}

// Descends both files in step and returns false only when the build has failed. Parts that do not
// pair up return true, so the walk goes on with their neighbours.
bool ArtWalk(MlArtBuild &b, MlBuf us, MlBuf eu, WalkAt at) {
    // Equal bytes end the descent early; the length test keeps memcmp away from empty parts.
    if (us.n == eu.n && (us.n == 0 || memcmp(us.p, eu.p, us.n) == 0)) return true;
    if (ml_is_texture_file(us.p, us.n) && ml_is_texture_file(eu.p, eu.n)) {
        u32 count = 0;
        ml_get32(us.p, us.n, 0, &count);
        if (count < 1 || count > kWalkTextures) return true;
        const bool strip = at.usFile == kStripFile && at.depth == 1 && at.path[0] == 2 &&
                           (at.path[1] == 5 || at.path[1] == 6);
        u32 kept = 0;
        bool have = false;
        for (int i = 0; i < static_cast<int>(count); i++) {
            // Room for every pairing of this texture (two entries each for a strip).
            if (!EnsureRoom(b)) return false;
            // The texture's own palette decides: if that picture is the same or not comparable,
            // the other palettes are not tried.
            if (ArtOne(b, us, eu, i, i, strip, at, &kept, &have) != 1) {
                if (b.walkFailed) return false;
                continue;
            }
            // The texture may also be uploaded with another palette of its file, which gives
            // another hash. Of three textures, a differing texture 0 is entered with palette 0 and
            // then tried with 1 and 2.
            for (int p = 0; p < static_cast<int>(count); p++) {
                if (p == i) continue;
                if (!EnsureRoom(b)) return false;
                ArtOne(b, us, eu, i, p, strip, at, &kept, &have);
                if (b.walkFailed) return false;
            }
        }
        return true;
    }
    // A part at depth 4 is still compared if it is a texture file, but it is not opened as a
    // table.
    if (at.depth >= kWalkDepth) return true;
    const int count = ml_table_count(us.p, us.n);
    // Parts are paired by number, which means nothing when the two tables differ in length.
    if (count < 1 || count != ml_table_count(eu.p, eu.n)) return true;
    for (int n = 1; n <= count; n++) {
        WalkAt next = at;
        next.depth = at.depth + 1;
        next.path[next.depth] = static_cast<u32>(n);
        const MlBuf pu = ml_part(us.p, us.n, n), pe = ml_part(eu.p, eu.n, n);
        if (!ArtWalk(b, pu, pe, next)) return false;
    }
    return true;
}

// The European bank's file for a USA archive file.
int EuropeanFile(int usFile, int bank) { return usFile == kMlBattleFile ? bank + 5 : usFile + 31 * bank + 3; }

// Reads a whole file of `minSize` to `maxSize` bytes into the context.
u8 *ReadWhole(MlCtx *ctx, const char *path, u64 minSize, u64 maxSize, size_t *outLen) {
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<u64>(st.st_size) < minSize ||
        static_cast<u64>(st.st_size) > maxSize)
        return nullptr;
    FILE *fp = fopen(path, "rb");
    if (!fp) return nullptr;
    const size_t n = static_cast<size_t>(st.st_size);
    u8 *bytes = static_cast<u8 *>(ml_alloc(ctx, n));
    // One byte more is asked for after the read, so a file that grew since the stat is refused
    // like one that came up short.
    if (!bytes || fread(bytes, 1, n, fp) != n || fgetc(fp) != EOF) {
        ml_drop(ctx, bytes);
        fclose(fp);
        return nullptr;
    }
    fclose(fp);
    *outLen = n;
    return bytes;
}

bool MidLess(u64 a, u64 b) { return a < b; }

const char *DataRoot() {
    const char *root = Port_GetEnv(Sw::Data);
    return root && root[0] ? root : "gamedata";
}
}  // namespace

// Returns the number of entries, or -1 with the reason in msg. A failure leaves the globals as
// they were, so the call can be repeated; after a success, later calls report the finished index
// whatever bank they name.
int MenuLabels_Art(const char *dataRoot, int bank, char *msg, int size) {
    auto say = [&](const char *text) {
        if (msg && size > 0) snprintf(msg, static_cast<size_t>(size), "%s", text);
    };
    say("out of memory");
    if (bank < 1 || bank > kBanks || !dataRoot) return -1;
    std::lock_guard<std::mutex> once(sArtBuildLock);
    if (sArtReady.load(std::memory_order_acquire)) {
        if (msg && size > 0)
            snprintf(msg, static_cast<size_t>(size), "%d textures in %u texture files", sArtCount, sArtFileCount);
        return sArtCount;
    }
    MlCtx *ctx = ml_ctx_new();
    if (!ctx) return -1;
    MlArtBuild b{};
    for (int slot = 0; slot < kMlFileCount; slot++) {
        if (ml_read_one(ctx, dataRoot, slot, 0) != 0) {
            say(ctx->why[0] ? ctx->why : "out of memory");
            ml_ctx_free(ctx);
            return -1;
        }
    }
    for (int slot = 0; slot < kMlFileCount && !b.walkFailed; slot++) {
        const int usFile = ml_file(slot).number;
        char path[kPathMax];
        // By the plain rule file 449 of bank 2 is 449 + 62 + 3 = 514, read as 00514.bin; the
        // battle file of bank 2 is 2 + 5 = 7.
        snprintf(path, sizeof path, "%s/phnqeu1/%05d.bin", dataRoot, EuropeanFile(usFile, bank));
        size_t euLen = 0;
        u8 *euBytes = ReadWhole(ctx, path, 12, kMlFileMax, &euLen);
        if (!euBytes) {
            // A context message (out of memory) says more than ours; without one, ours names the path.
            if (ctx->why[0]) BuildSay(b, "%s", ctx->why);
            BuildSay(b, "%s is missing or cannot be read", path);
            b.walkFailed = true;
            break;
        }
        const MlBuf us = ctx->file[slot];
        const int count = ml_table_count(us.p, us.n);
        if (count >= 1 && count == ml_table_count(euBytes, euLen)) {
            const int raw = usFile == kMlBattleFile;
            for (int n = 1; n <= count && !b.walkFailed; n++) {
                const MlBuf pu = ml_part(us.p, us.n, n), pe = ml_part(euBytes, euLen, n);
                size_t lu = 0, le = 0;
                u8 *mu = ml_member(pu.p, pu.n, raw, &lu);
                u8 *me = mu ? ml_member(pe.p, pe.n, raw, &le) : nullptr;
                if (mu && me) {
                    WalkAt at{usFile, {static_cast<u32>(n)}, 0};
                    // The result can be dropped, since a false return comes with walkFailed set
                    // and the loops test that.
                    ArtWalk(b, {mu, lu}, {me, le}, at);
                }
                // Both unpacked members go after each round, which is why KeepFile copies what the
                // index needs.
                free(mu);
                free(me);
            }
        }
        ml_drop(ctx, euBytes);
    }
    ml_ctx_free(ctx);
    if (b.walkFailed) {
        say(b.why[0] ? b.why : "out of memory");
        FreeBuild(b);
        return -1;
    }
    // Asks for one element even with no entries, so an empty index is not taken for a failed
    // malloc; it is published with a count of 0.
    u64 *mids = static_cast<u64 *>(malloc(sizeof(u64) * static_cast<size_t>(b.n ? b.n : 1)));
    if (!mids) {
        FreeBuild(b);
        return -1;
    }
    std::sort(b.art, b.art + b.n, [](const MlArt &x, const MlArt &y) { return x.hash < y.hash; });
    for (int i = 0; i < b.n; i++) {
        sArtSize[Log2(static_cast<unsigned>(b.art[i].w))][Log2(static_cast<unsigned>(b.art[i].h))] = true;
        mids[i] = b.art[i].mid;
    }
    std::sort(mids, mids + b.n, MidLess);
    sArt = b.art;
    sArtMid = mids;
    sArtCount = sArtMidCount = b.n;
    sArtFile = b.files;
    sArtFileCount = b.nFiles;
    if (msg && size > 0)
        snprintf(msg, static_cast<size_t>(size), "%d textures in %u texture files", b.n, b.nFiles);
    // All stores above must come first: a thread whose acquire load sees 1 then also sees the
    // tables. The arrays now belong to the globals, so b must not be freed.
    sArtReady.store(1, std::memory_order_release);
    return b.n;
}

// Returns 1 when the caller's pixels were overwritten in place and 0 when they were left alone.
int MenuLabels_ArtSwap(unsigned *pixels, unsigned width, unsigned height) {
    if (sSwapSeam) return sSwapSeam(pixels, width, height);
    const int lw = Log2(width), lh = Log2(height);
    if (!sArtReady.load(std::memory_order_acquire) || !pixels || lw < 0 || lh < 0 || !sArtSize[lw][lh]) return 0;
    const u8 *px = reinterpret_cast<const u8 *>(pixels);
    const size_t row = static_cast<size_t>(width) * 4;
    // For a 512 x 128 upload this hashes 2048 bytes instead of 262144, so most pictures outside
    // the index are turned away cheaply.
    const u64 mid = ml_fnv(px + row * (height / 2), row);
    if (!std::binary_search(sArtMid, sArtMid + sArtMidCount, mid)) return 0;
    auto find = [](u64 hash, int top) -> const MlArt * {
        const MlArt *it = std::lower_bound(sArt, sArt + sArtCount, hash,
                                           [](const MlArt &e, u64 h) { return e.hash < h; });
        // Full and top entries share one array, so the run of equal hashes is searched for the
        // wanted kind; the first one found is used.
        for (; it != sArt + sArtCount && it->hash == hash; ++it)
            if (it->top == top) return it;
        return nullptr;
    };
    const u64 hash = ml_fnv(px, row * height);
    const MlArt *e = find(hash, 0);
    if (!e && width == kStripW && height == kStripH) e = find(ml_fnv(px, kStripTopBytes), 1);
    if (ArtLog())
        Port_Log(LogArea::Menu, LogLevel::Debug, LogStream::Err, "qor: menu art: %ux%u %016llx %s\n", width, height,
                 static_cast<unsigned long long>(hash), e ? "swapped" : "not one");
    // The hash covers bytes and not shape: 256 x 512 and 512 x 256 pictures have equally many
    // bytes.
    if (!e || e->w != static_cast<int>(width) || e->h != static_cast<int>(height)) return 0;
    int swapped = 0;
    std::lock_guard<std::mutex> lock(sArtLock);
    if (MlCtx *ctx = ml_ctx_new()) {
        MlTex t{};
        const KeptFile &f = sArtFile[e->file];
        if (ml_texture_palette(ctx, f.p, f.n, e->index, e->palette, &t) == 1 && t.w == e->w && t.h == e->h) {
            // Written only after the decode and size checks have passed. A top match replaces 96
            // rows and leaves the caller's lower 32 as they are.
            memcpy(pixels, t.rgba, e->top ? kStripTopBytes : row * height);
            swapped = 1;
        }
        ml_ctx_free(ctx);
    }
    // A decode that fails leaves the game's texture and says so (the disc picture is kept).
    return swapped;
}

// 0 until the index is published, then one constant that depends on neither the bank nor the
// entries.
unsigned MenuLabels_ArtKey() { return sArtReady.load(std::memory_order_acquire) ? kArtKey : 0; }

// Tests only that the file is there; MenuLabels_LanguageArtPixels can still return 0 for it.
int MenuLabels_LanguageArtAvailable() {
    char path[kPathMax];
    const int len = snprintf(path, sizeof path, "%s/phnqeu0/00001.bin", DataRoot());
    struct stat st;
    return len > 0 && len < kPathMax && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// On success the caller owns *pixels and releases it with free. On failure *pixels is null, and
// width and height are not written.
int MenuLabels_LanguageArtPixels(unsigned id, unsigned char **pixels, unsigned *width, unsigned *height) {
    if (pixels) *pixels = nullptr;
    const LanguageArt *row = nullptr;
    for (const LanguageArt &a : sLanguageArt)
        if (a.id == id) row = &a;
    if (!row || !pixels || !width || !height) return 0;
    char path[kPathMax];
    const int len = snprintf(path, sizeof path, "%s/phnqeu0/00001.bin", DataRoot());
    if (len < 0 || len >= kPathMax) return 0;
    MlCtx *ctx = ml_ctx_new();
    if (!ctx) return 0;
    int ok = 0;
    size_t n = 0, memberLen = 0;
    const u8 *bytes = ReadWhole(ctx, path, 1, kSelectorMax, &n);
    u8 *member = bytes ? ml_member(bytes, n, 0, &memberLen) : nullptr;
    if (member && ml_table_count(member, memberLen) > 0) {
        const MlBuf part = ml_part(member, memberLen, 1);
        MlTex t{};
        if (part.n && ml_texture_palette(ctx, part.p, part.n, row->entry, row->entry, &t) == 1 && t.w == row->w &&
            t.h == row->h && (!row->hashKnown || t.hash == row->hash)) {
            const size_t bytesOut = static_cast<size_t>(t.w) * t.h * 4;
            // The decoded picture belongs to the context freed below, so the caller gets a copy of
            // its own.
            if (u8 *out = static_cast<u8 *>(malloc(bytesOut))) {
                memcpy(out, t.rgba, bytesOut);
                *pixels = out;
                *width = static_cast<unsigned>(t.w);
                *height = static_cast<unsigned>(t.h);
                ok = 1;
            }
        }
    }
    free(member);
    ml_ctx_free(ctx);
    return ok;
}

void MenuLabels_ArtSwapSeamForTest(int (*swap)(unsigned *, unsigned, unsigned)) { sSwapSeam = swap; }

void MenuLabels_SetLanguageArtHashForTest(unsigned id, u64 hash, bool known) {
    for (LanguageArt &a : sLanguageArt)
        if (a.id == id) a.hash = hash, a.hashKnown = known;
}

// No MenuLabels_ArtSwap may be running: it reads these tables without the build lock. The swap
// seam and the language hashes are kept.
void MenuLabels_ArtResetForTest() {
    std::lock_guard<std::mutex> once(sArtBuildLock);
    sArtReady.store(0, std::memory_order_release);
    free(sArt);
    free(sArtMid);
    for (u32 i = 0; i < sArtFileCount; i++) free(sArtFile[i].p);
    free(sArtFile);
    sArt = nullptr, sArtMid = nullptr, sArtFile = nullptr;
    sArtCount = sArtMidCount = 0;
    sArtFileCount = 0;
    memset(sArtSize, 0, sizeof sArtSize);
}
