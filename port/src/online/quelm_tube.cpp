// The shared replay catalogue: the list of up to ten matches, likes, views, the fetch of a match's
// replay record, and ten preview slots that download a match's GIF clip one at a time, check it,
// and keep it as 160 x 90 RGB565 frames for the renderer. The catalogue, the fetch and the slots'
// requests live under rankedLock; the slots' pictures under previewLock, which the render thread
// takes alone (rankedLock is always taken first). A reply's clip is decoded under neither: the
// pump only keeps it, and the next catalogue or slot call decodes it once it has let go of
// rankedLock.
// The vector headers' "undefined" values read as uninitialised to an optimised, checked build.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <stb_image.h>

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "online/gif_walk.h"
#include "online/online_private.h"
#include "online/profile_codec.h"
#include "online/quelm_tube.h"
#include "online/replay_clip.h"
#include "online/work_pool.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/online/quelm_replay.h"
#include "port/online/replay_catalog.h"
#include "port/online/replay_clip.h"

namespace krvonline {
namespace {

constexpr const char *kBuild = "0.1.39.6-R3.7";
constexpr uint64_t kListTimeoutMs = 12000, kListEveryMs = 15000;
constexpr uint64_t kLikeTimeoutMs = 12000, kFetchTimeoutMs = 12000;
constexpr uint64_t kPreviewTimeoutMs = 20000, kPreviewRetryMs = 5000, kPreviewAnsweredMs = 15000;
constexpr uint32_t kCountMax = 1000000;
constexpr size_t kIdMax = 63, kNameMax = 96;
constexpr uint32_t kStages = 35, kFightersMax = 250, kCostumes = 32, kTimes = 8;
constexpr int kFramesMin = 30, kFramesMax = 9000;
constexpr int kPingLimit = 5000;
constexpr size_t kRandomText = 3344;
constexpr uint32_t kRandomIndexMax = 625;
constexpr int kInputBytesPerFrame = 12;
constexpr int kDelayMin = 30, kDelayMax = 200;
constexpr int kPaddedW = 128, kCropW = 64, kCropH = 32;

// ---- catalogue and fetch (rankedLock) ----
KrvQuelmCatalog quelmCatalog{};
uint32_t quelmRequest = 0;
uint64_t quelmDeadline = 0, quelmNext = 0;
uint32_t quelmLikeRequest = 0;
uint64_t quelmLikeDeadline = 0;
uint32_t quelmFetchRequest = 0;
uint64_t quelmFetchDeadline = 0;
int quelmFetchState = 0;
std::string quelmFetchId;
KrvQuelmReplay quelmReplay, quelmDecoded;  // the record waiting, and the one being checked

// ---- preview slots ----
std::mutex previewLock;
struct QuelmPreview {
    // Under rankedLock.
    std::string id;
    uint32_t request = 0;
    uint64_t retry = 0, deadline = 0;
    bool failed = false;
    // A reply's clip waiting to be decoded, and the ticket of the decoding that took it (both
    // forgotten when the slot is bound again).
    std::string pending;
    u32 decoding = 0;
    // Under previewLock.
    PreviewPixels frames;
    std::vector<u32> ends;
    u32 version = 0;
    uint64_t start = 0;
};
std::array<QuelmPreview, kQuelmSlots> quelmPreviews;
u32 quelmPreviewVersion = 0;
u32 quelmDecodeTicket = 0;  // under rankedLock
std::atomic<bool> previewLibraryOnly{false};

Sj Args(const std::string &id) { return Sj{{"build", kBuild}, {"id", id}}; }

bool Printable(const std::string &s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<u8>(c) < 0x20 || c == 0x7F; });
}

bool UintOf(const Sj &v, uint32_t &out) {
    if (!v.is_number_unsigned() || v.get<uint64_t>() > UINT32_MAX) return false;
    out = static_cast<uint32_t>(v.get<uint64_t>());
    return true;
}
bool MemberUint(const Sj &body, const char *key, uint32_t &out) {
    auto it = body.find(key);
    return it != body.end() && UintOf(*it, out);
}

void ListReply(const Sj &body) {
    quelmRequest = 0;
    quelmCatalog = KrvQuelmCatalog{};
    auto rows = body.find("replays");
    if (rows == body.end() || !rows->is_array()) {
        quelmCatalog.state = -1;
        return;
    }
    quelmCatalog.state = 1;
    for (const Sj &row : *rows) {
        if (quelmCatalog.count >= kQuelmSlots) break;
        if (!row.is_object()) continue;
        const std::string id = Text(row, "id");
        // The id goes back to the backend as it came: one a screen or a C text could not hold is
        // skipped.
        if (id.empty() || id.size() > kIdMax || !Printable(id)) continue;
        KrvQuelmEntry &e = quelmCatalog.entries[quelmCatalog.count++];
        memcpy(e.id, id.c_str(), id.size() + 1);
        const std::string a = Text(row, "player_a"), b = Text(row, "player_b");
        if (a.size() <= kNameMax) CopyText(e.players[0], sizeof e.players[0], a);
        if (b.size() <= kNameMax) CopyText(e.players[1], sizeof e.players[1], b);
        e.likes = static_cast<s32>(std::min(Number(row, "likes"), kCountMax));
        e.views = static_cast<s32>(std::min(Number(row, "views"), kCountMax));
        auto one = [&](const char *key) {
            auto it = row.find(key);
            return it != row.end() && it->is_number_integer() && it->get<int64_t>() == 1 ? 1 : 0;
        };
        e.liked = one("liked");
        e.hasPreview = one("has_preview");
    }
}

void FetchReply(const Sj &body) {
    quelmFetchRequest = 0;
    if (!decodeQuelmReplay(body, quelmFetchId, quelmDecoded)) {
        quelmFetchState = -1;
        return;
    }
    for (int i = 0; i < quelmCatalog.count; i++)
        if (quelmFetchId == quelmCatalog.entries[i].id)
            for (int side = 0; side < 2; side++)
                memcpy(quelmDecoded.hud.names[side], quelmCatalog.entries[i].players[side],
                       sizeof quelmDecoded.hud.names[side]);
    quelmReplay = quelmDecoded;
    quelmFetchState = 2;
}

// The clip is only kept here: a decoding takes some milliseconds, so it is done after the pump,
// without rankedLock (DecodePendingPreview).
void PreviewReply(QuelmPreview &slot, Sj &body, uint64_t now) {
    slot.request = 0;
    slot.retry = now + kPreviewAnsweredMs;
    auto gif = body.find("gif");
    if (Text(body, "id") == slot.id && gif != body.end() && gif->is_string() &&
        !gif->get_ref<std::string &>().empty()) {
        slot.pending = std::move(gif->get_ref<std::string &>());
        return;
    }
    std::lock_guard<std::mutex> guard(previewLock);
    slot.failed = slot.frames.empty();
}

bool HasFrames(QuelmPreview &slot) {
    std::lock_guard<std::mutex> guard(previewLock);
    return !slot.frames.empty();
}

// Bilinear in 8.8 fixed point, odd rows darkened (a scan-line look), stored as RGB565. `rgb(x, y)`
// gives the source pixel's red, green and blue bytes. The columns' sources and weights are worked
// out once; a source of the screen's own size maps one to one (no weight on a neighbour), so its
// pixels take the shortcut of a whole row.
template <class Rgb>
void Scale(Rgb rgb, int sw, int sh, u16 *out) {
    int x0s[kClipW], x1s[kClipW], axs[kClipW];
    for (int i = 0; i < kClipW; i++) {
        const int fx = i * (sw - 1) * 256 / (kClipW - 1);
        x0s[i] = fx >> 8, x1s[i] = std::min(x0s[i] + 1, sw - 1), axs[i] = fx & 255;
    }
    for (int j = 0; j < kClipH; j++) {
        const int fy = j * (sh - 1) * 256 / (kClipH - 1);
        const int y0 = fy >> 8, y1 = std::min(y0 + 1, sh - 1), ay = fy & 255;
        const int dark = j & 1 ? 242 : 255;
        u16 *row = out + j * kClipW;
        for (int i = 0; i < kClipW; i++) {
            const int x0 = x0s[i], x1 = x1s[i], ax = axs[i];
            const u8 *p00 = rgb(x0, y0), *p01 = rgb(x1, y0), *p10 = rgb(x0, y1), *p11 = rgb(x1, y1);
            int c[3];
            for (int k = 0; k < 3; k++) {
                const int top = (256 - ax) * p00[k] + ax * p01[k], bottom = (256 - ax) * p10[k] + ax * p11[k];
                c[k] = ((top * (256 - ay) + ay * bottom) >> 16) * dark / 255;
            }
            row[i] = static_cast<u16>((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3));
        }
    }
}

// The RGB565 of every colour index of an RGB table, for even and for darkened odd rows (the
// scaling's one-to-one case).
using ShadedTable = std::array<std::array<u16, 256>, 2>;
void Shade(const u8 *table, int entries, ShadedTable &out) {
    for (int odd = 0; odd < 2; odd++) {
        const int dark = odd ? 242 : 255;
        for (int i = 0; i < 256; i++) {
            const u8 *c = table + 3 * std::min(i, entries - 1);
            const int r = c[0] * dark / 255, g = c[1] * dark / 255, b = c[2] * dark / 255;
            out[odd][i] = static_cast<u16>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        }
    }
}

// A 160 x 90 frame of colour indexes through its shaded table. With 512-bit vectors, 32 indexes
// at a time look up each quarter of the table (64 entries in two registers) and the index's top
// two bits pick the quarter.
void ShadeFramePlain(const ShadedTable &shaded, const u8 *index, u16 *px) {
    for (int y = 0; y < kClipH; y++) {
        const u16 *row = shaded[y & 1].data();
        for (int x = 0; x < kClipW; x++) px[y * kClipW + x] = row[index[y * kClipW + x]];
    }
}

__attribute__((target("avx512f,avx512bw"))) void ShadeFrameWide(const ShadedTable &shaded, const u8 *index, u16 *px) {
    static_assert(kClipW % 32 == 0);
    __m512i table[2][8];
    for (int odd = 0; odd < 2; odd++)
        for (int k = 0; k < 8; k++)
            table[odd][k] = _mm512_loadu_si512(shaded[static_cast<size_t>(odd)].data() + 32 * k);
    const __m512i bit6 = _mm512_set1_epi16(0x40), bit7 = _mm512_set1_epi16(0x80);
    for (int y = 0; y < kClipH; y++) {
        const __m512i *t = table[y & 1];
        for (int x = 0; x < kClipW; x += 32) {
            const int at = y * kClipW + x;
            const __m512i i = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(index + at)));
            const __mmask32 high = _mm512_test_epi16_mask(i, bit6), top = _mm512_test_epi16_mask(i, bit7);
            const __m512i low = _mm512_mask_blend_epi16(high, _mm512_permutex2var_epi16(t[0], i, t[1]),
                                                        _mm512_permutex2var_epi16(t[2], i, t[3]));
            const __m512i upper = _mm512_mask_blend_epi16(high, _mm512_permutex2var_epi16(t[4], i, t[5]),
                                                          _mm512_permutex2var_epi16(t[6], i, t[7]));
            _mm512_storeu_si512(px + at, _mm512_mask_blend_epi16(top, low, upper));
        }
    }
}
const bool kWideShade = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"));

void ShadeFrame(const ShadedTable &shaded, const u8 *index, u16 *px) {
    if (kWideShade) return ShadeFrameWide(shaded, index, px);
    ShadeFramePlain(shaded, index, px);
}

// A clip whose every image covers the whole screen, not interlaced, shown opaque (no transparent
// index in force), with every index inside its colour table and exactly one pixel per screen
// pixel in its LZW data: the image library would show each frame as its own pixels whatever the
// disposals, so it is read here straight into colour indexes, with the library's delays (the
// last control block's, in ms). Anything else goes to the library.
struct IndexedFrame {
    const u8 *table;  // its RGB table, inside the file
    int tableEntries;
    int delay;
    int codeSize;
    size_t data;  // its first sub-block
};
struct IndexedClip {
    int w = 0, h = 0;
    // Frame f's w x h at f x stride: a frame's string stores go up to 15 bytes past its end, and
    // frames are read at the same time, so each has room for them (and its own cache lines).
    size_t stride = 0;
    std::vector<u8> indexes;
    std::vector<IndexedFrame> frames;
};

constexpr int kLzwCodes = 4096, kLzwLibraryCodes = 8192;
// The frames' LZW streams are independent once the walk has found them, so a long clip is read
// by a few threads (the caller and helpers), each taking the next frame.
constexpr int kDecodeThreadsMax = 6, kFramesPerThread = 24;

// The preview's threads, made on the first long clip (never destroyed: they outlive main).
WorkPool &DecodePool() {
    static WorkPool *pool = new WorkPool(kDecodeThreadsMax - 1, 1);
    return *pool;
}

// A thread's `State`, kept for the next preview (large work spaces are left unset).
template <class State>
State &ThreadState() {
    static thread_local std::unique_ptr<State> state(new State());
    return *state;
}

// Runs work(i, state) for every i below n, each thread with its own `State`; false from one stops
// them all (the result is then false). Fewer than `alone` pieces stay on the caller's thread.
template <class State, class Work>
bool EveryFrame(int n, const Work &work, int alone = kFramesPerThread) {
    if (n < alone) {
        State &state = ThreadState<State>();
        for (int i = 0; i < n; i++)
            if (!work(i, state)) return false;
        return true;
    }
    std::atomic<bool> good{true};
    DecodePool().ForEach(static_cast<u32>(n), [&](u32 i) {
        if (good.load(std::memory_order_relaxed) && !work(static_cast<int>(i), ThreadState<State>())) good.store(false);
    });
    return good.load();
}

// Each code keeps the first 16 indexes of its string beside it, so writing a string never reads
// back the indexes just written (a load the processor would wait on); longer strings are copied
// from where their first code wrote them.
struct alignas(32) LzwEntry {
    __m128i head;
    size_t length;
    const u8 *at;
};
using LzwTable = LzwEntry[kLzwCodes];

// One image's LZW data (its sub-blocks gathered in `data`, eight zero bytes after them) into
// exactly `pixels` indexes, as the library's reader takes codes: a clear code first, codes up to
// the next free one, 12 bits at most. `entries` is the caller's work space. After a clear the
// next code defines nothing (a root, a clear or the end); every other code takes one test for
// the rare cases (a clear, the end, a code past the next free one) and writes its string with
// 16-byte stores, the first 16 indexes from its entry, the rest from where its first code wrote
// them (`out` has 16 bytes to spare after `pixels`).
__attribute__((always_inline)) inline bool DecodeImageBody(const u8 *data, size_t bytes, int minCodeSize, u8 *out,
                                                           size_t pixels, LzwTable &entries) {
    using Entry = LzwEntry;
    // Row n keeps bytes below n of a string's head and puts the next index at n; row 16 keeps all.
    static const auto positions = [] {
        std::array<std::array<u8, 16>, 17> t{};
        for (size_t i = 0; i < 16; i++) t[i][i] = 0xFF;
        return t;
    }();
    const size_t clear = size_t{1} << minCodeSize;
    for (size_t i = 0; i < clear; i++) entries[i] = Entry{_mm_cvtsi32_si128(static_cast<int>(i)), 1, out};
    size_t codeSize = static_cast<size_t>(minCodeSize) + 1, mask = (size_t{1} << codeSize) - 1, avail = clear + 2;
    size_t code = 0, bit = 0;
    u8 *to = out;  // the next index's place
    u8 *const end = out + pixels;
    const size_t bits = bytes * 8;
    auto nextCode = [&] {
        if (bit + codeSize > bits) return false;
        u64 word;
        memcpy(&word, data + bit / 8, sizeof word);
        code = (word >> (bit & 7)) & mask;
        bit += codeSize;
        return true;
    };
    // Grows the codes once the next free one needs another bit.
    auto grow = [&] {
        if ((avail & mask) == 0 && avail <= 0xFFF) codeSize++, mask = (size_t{1} << codeSize) - 1;
    };
    // Anything but a clear first: the end (an image of no pixels) or a refusal.
    if (!nextCode()) return to == end;
    if (code != clear) return code == clear + 1 && to == end;
    for (;;) {
        // A clear code was read.
        codeSize = static_cast<size_t>(minCodeSize) + 1, mask = (size_t{1} << codeSize) - 1, avail = clear + 2;
        if (!nextCode()) return to == end;
        if (code == clear) continue;
        if (code == clear + 1) return to == end;
        if (code > clear) return false;  // the next free code or past it, with no string before
        if (to == end) return false;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), entries[code].head);
        to += 1;
        grow();
        const Entry *prev = &entries[code];
        for (;;) {
            if (!nextCode()) return to == end;
            if (__builtin_expect((code - clear < 2) | (code > avail), 0)) {
                if (code == clear) break;
                if (code == clear + 1) return to == end;
                return false;
            }
            // The previous string and the first index of this one (of the previous, for the code
            // being defined by this very code).
            if (__builtin_expect(avail < kLzwCodes, 1)) {
                const __m128i lead = (code == avail ? prev : &entries[code])->head;
                const size_t prevLength = prev->length;
                const __m128i at = _mm_loadu_si128(
                    reinterpret_cast<const __m128i *>(positions[std::min<size_t>(prevLength, 16)].data()));
                const __m128i firstIndex = _mm_set1_epi8(static_cast<char>(_mm_cvtsi128_si32(lead)));
                Entry &e = entries[avail];
                e.head = _mm_or_si128(_mm_andnot_si128(at, prev->head), _mm_and_si128(at, firstIndex));
                e.length = prevLength + 1, e.at = to - prevLength;
                ++avail;
            } else if (++avail > kLzwLibraryCodes) {
                return false;
            }
            const Entry &e = entries[code];
            const size_t length = e.length;
            if (length > static_cast<size_t>(end - to)) return false;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to), e.head);
            if (__builtin_expect(length > 16, 0)) {
                // The string defined by this very code ends with the index about to be written.
                const u8 *from = e.at;
                for (size_t i = 16; i < length - 1; i += 16)
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i)));
                to[length - 1] = from + length - 1 == to ? from[0] : from[length - 1];
            }
            to += length;
            grow();
            prev = &e;
        }
    }
}

// The same code built for processors with 256-bit integer vectors and the BMI2 shifts (its byte
// broadcasts and shifts take one instruction there).
__attribute__((target("avx2,bmi,bmi2"))) bool DecodeImageWide(const u8 *data, size_t bytes, int minCodeSize, u8 *out,
                                                              size_t pixels, LzwTable &entries) {
    return DecodeImageBody(data, bytes, minCodeSize, out, pixels, entries);
}
const bool kWideLzw = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2"));

bool DecodeImage(const u8 *data, size_t bytes, int minCodeSize, u8 *out, size_t pixels, LzwTable &entries) {
    if (kWideLzw) return DecodeImageWide(data, bytes, minCodeSize, out, pixels, entries);
    return DecodeImageBody(data, bytes, minCodeSize, out, pixels, entries);
}

// The walk of a clip read straight into indexes: its frames, or false for the library.
bool WalkWholeFrames(const std::vector<u8> &gif, IndexedClip &clip) {
    const u8 *d = gif.data();
    clip.w = d[6] | d[7] << 8, clip.h = d[8] | d[9] << 8;
    const u8 *global = d[10] & 0x80 ? d + 13 : nullptr;
    const int globalEntries = 2 << (d[10] & 7);
    int delay = 0;
    bool transparent = false;
    clip.frames.clear();
    const bool walked = WalkGif(d, gif.size(), [&](const GifBlockView &b) {
        if (!b.image) {
            if (b.label != 0xF9) return true;
            if (b.at + 5 >= gif.size() || d[b.at + 1] != 4) return false;
            delay = 10 * (d[b.at + 3] | d[b.at + 4] << 8);
            transparent = d[b.at + 2] & 1;
            return true;
        }
        if (transparent || b.left || b.top || static_cast<int>(b.width) != clip.w ||
            static_cast<int>(b.height) != clip.h || (b.flags & 0x40))
            return false;
        const u8 *table = global;
        int entries = globalEntries;
        if (b.flags & 0x80) table = d + b.at + 9, entries = 2 << (b.flags & 7);
        if (!table || clip.frames.size() >= static_cast<size_t>(kClipFrames)) return false;
        // The sub-blocks after the code size byte, which the walk has checked.
        const size_t data = b.at + 9 + (b.flags & 0x80 ? 3u * entries : 0u) + 1;
        clip.frames.push_back(IndexedFrame{table, entries, delay, b.codeSize, data});
        return true;
    });
    if (!walked || clip.frames.empty()) return false;
    clip.stride = (static_cast<size_t>(clip.w) * clip.h + 16 + 63) / 64 * 64;
    const size_t bytes = clip.frames.size() * clip.stride;
    // Grown only: the buffer of the last clip is written over, not cleared first.
    if (clip.indexes.size() < bytes) clip.indexes.resize(bytes);
    return true;
}

// Frame f of a walked clip into its indexes, each inside its colour table. `data` gathers the
// sub-blocks.
bool DecodeWholeFrame(const std::vector<u8> &gif, IndexedClip &clip, int f, std::vector<u8> &data, LzwTable &entries) {
    const IndexedFrame &frame = clip.frames[static_cast<size_t>(f)];
    const u8 *d = gif.data();
    size_t pos = frame.data;
    data.clear();
    while (pos < gif.size() && gif[pos]) {
        const size_t n = gif[pos];
        if (n > gif.size() - pos - 1) return false;
        data.insert(data.end(), d + pos + 1, d + pos + 1 + n);
        pos += 1 + n;
    }
    const size_t bytes = data.size();
    data.resize(bytes + 8, 0);
    const size_t pixels = static_cast<size_t>(clip.w) * clip.h;
    u8 *out = clip.indexes.data() + static_cast<size_t>(f) * clip.stride;
    if (!DecodeImage(data.data(), bytes, frame.codeSize, out, pixels, entries)) return false;
    return frame.tableEntries >= 256 || *std::max_element(out, out + pixels) < frame.tableEntries;
}

// A 128-pixel capture whose picture sits in its top-left 64 x 32 (a capture of a smaller screen).
// `rgb(f, x, y)` gives frame f's pixel as red, green and blue bytes.
template <class Rgb>
bool PaddedCapture(Rgb rgb, int w, int h, int frames) {
    if (w != kPaddedW || frames <= 3) return false;
    int content = 0, cropped = 0;
    for (int f = 3; f < frames; f += 8) {
        int inside = 0, outside = 0;
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x <= 126; x += 3) {
                const u8 *p = rgb(f, x, y);
                if (!(p[0] | p[1] | p[2])) continue;
                if (x <= 59 && y <= 27) inside++;
                if (x > 67 || y > 35) outside++;
            }
        if (inside > 30) {
            content++;
            if (outside == 0) cropped++;
        }
    }
    return content >= 3 && 4 * cropped >= 3 * content;
}

// Base64 groups [from, to) of `text` into 3 bytes each at out + 3 x group: the first group that is
// not four characters of the alphabet (none: `to`). `table` maps a character to its six bits or -1.
size_t DecodeGroupsPlain(const char *text, size_t from, size_t to, const int8_t *table, u8 *out) {
    size_t g = from;
    for (; g < to; g++) {
        const char *c = text + 4 * g;
        const int a = table[static_cast<u8>(c[0])], b = table[static_cast<u8>(c[1])], d = table[static_cast<u8>(c[2])],
                  e = table[static_cast<u8>(c[3])];
        if ((a | b | d | e) < 0) break;
        const uint32_t v = static_cast<uint32_t>(a) << 18 | static_cast<uint32_t>(b) << 12 |
                           static_cast<uint32_t>(d) << 6 | static_cast<uint32_t>(e);
        u8 *o = out + 3 * g;
        o[0] = static_cast<u8>(v >> 16), o[1] = static_cast<u8>(v >> 8), o[2] = static_cast<u8>(v);
    }
    return g;
}

// The same 16 groups (64 characters) a step with 512-bit byte permutes: the characters through a
// 128-entry table (0x80 for anything outside the alphabet, as for every byte above 127), the six
// bits of each group joined into 24 and their three bytes packed. A step with a bad character is
// left to the plain code, which finds its first bad group.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t DecodeGroupsWide(const char *text, size_t from, size_t to,
                                                                               const int8_t *table, u8 *out) {
    alignas(64) int8_t ascii[128];
    for (int i = 0; i < 128; i++) ascii[i] = table[i] < 0 ? static_cast<int8_t>(-128) : table[i];
    const __m512i low = _mm512_load_si512(ascii), high = _mm512_load_si512(ascii + 64);
    const __m512i pairs = _mm512_set1_epi32(0x01400140), quads = _mm512_set1_epi32(0x00011000);
    alignas(64) u8 order[64];
    for (int j = 0; j < 64; j++) order[j] = static_cast<u8>(j < 48 ? 4 * (j / 3) + 2 - j % 3 : 0);
    const __m512i pack = _mm512_load_si512(order);
    size_t g = from;
    for (; g + 16 <= to; g += 16) {
        const __m512i c = _mm512_loadu_si512(text + 4 * g);
        const __m512i v = _mm512_permutex2var_epi8(low, c, high);
        if (_mm512_movepi8_mask(_mm512_or_si512(v, c))) break;
        const __m512i joined = _mm512_madd_epi16(_mm512_maddubs_epi16(v, pairs), quads);
        _mm512_mask_storeu_epi8(out + 3 * g, (1ull << 48) - 1, _mm512_permutexvar_epi8(pack, joined));
    }
    return DecodeGroupsPlain(text, g, to, table, out);
}
const bool kWideBase64 =
    (__builtin_cpu_init(),
     __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi"));

// The base64 of a preview into `gif`, exactly as Base64Decode reads it (at most the wire's bytes):
// whole groups of four good characters in a few stretches at once, then, from the first other
// group on, the rest by Base64Decode itself.
bool Base64Clip(const std::string &text, std::vector<u8> &gif) {
    const int8_t *table = Base64Values();
    constexpr size_t kLimit = kClipWireMax / 4 * 3, kStretchGroups = 16 * 1024;
    const size_t groups = std::min(text.size() / 4, kLimit / 3);
    gif.resize(groups * 3);
    const int stretches = static_cast<int>((groups + kStretchGroups - 1) / kStretchGroups);
    std::vector<size_t> good(static_cast<size_t>(stretches));
    EveryFrame<char>(
        stretches,
        [&](int k, char &) {
            const size_t from = static_cast<size_t>(k) * kStretchGroups, to = std::min(groups, from + kStretchGroups);
            good[static_cast<size_t>(k)] = kWideBase64 ? DecodeGroupsWide(text.data(), from, to, table, gif.data())
                                                       : DecodeGroupsPlain(text.data(), from, to, table, gif.data());
            return true;
        },
        2);
    size_t first = groups;  // the first group that is not four good characters
    for (int k = 0; k < stretches; k++)
        if (good[static_cast<size_t>(k)] < std::min(groups, (static_cast<size_t>(k) + 1) * kStretchGroups)) {
            first = good[static_cast<size_t>(k)];
            break;
        }
    gif.resize(first * 3);
    if (first == text.size() / 4) return true;
    std::vector<u8> rest;
    if (!Base64Decode(std::string_view(text).substr(4 * first), kLimit - 3 * first, rest)) return false;
    gif.insert(gif.end(), rest.begin(), rest.end());
    return true;
}

struct StbFree {
    void operator()(void *p) const { stbi_image_free(p); }
};

}  // namespace

bool decodeQuelmInput(std::string_view text, u8 *out, size_t size) {
    const int8_t *table = Base64Values();
    if (!out || text.size() % 4 != 0 || text.size() / 4 * 3 > size) return false;
    for (size_t g = 0; g < text.size(); g += 4) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; k++) {
            const int c = table[static_cast<u8>(text[g + k])];
            if (c < 0) return false;
            v = v << 6 | static_cast<uint32_t>(c);
        }
        u8 *o = out + g / 4 * 3;
        o[0] = static_cast<u8>(v >> 16), o[1] = static_cast<u8>(v >> 8), o[2] = static_cast<u8>(v);
    }
    return true;
}

bool decodeQuelmReplay(const Sj &body, const std::string &id, KrvQuelmReplay &out) {
    if (!body.is_object() || Text(body, "build") != kBuild || Text(body, "id") != id || id.empty()) return false;
    uint32_t stage = 0, frames = 0;
    if (!MemberUint(body, "stage", stage) || stage >= kStages) return false;
    if (!MemberUint(body, "frames", frames) || frames < kFramesMin || frames > kFramesMax) return false;
    auto fighters = body.find("fighters");
    if (fighters == body.end() || !fighters->is_array() || fighters->size() != 2) return false;
    memset(&out, 0, offsetof(KrvQuelmReplay, inputs));
    for (size_t side = 0; side < 2; side++) {
        const Sj &pair = (*fighters)[side];
        uint32_t fighter = 0, costume = 0;
        if (!pair.is_array() || pair.size() != 2 || !UintOf(pair[0], fighter) || !UintOf(pair[1], costume) ||
            fighter >= kFightersMax || costume >= kCostumes)
            return false;
        out.fighters[side][0] = static_cast<s32>(fighter);
        out.fighters[side][1] = static_cast<s32>(costume);
    }
    out.stage = static_cast<s32>(stage);
    out.frames = static_cast<s32>(frames);
    out.hud.ping[0] = out.hud.ping[1] = -1;
    if (auto pings = body.find("pings"); pings != body.end() && pings->is_array())
        for (size_t side = 0; side < 2 && side < pings->size(); side++) {
            uint32_t ms = 0;
            if (UintOf((*pings)[side], ms) && ms < kPingLimit) out.hud.ping[side] = static_cast<s32>(ms);
        }
    out.trackFrames[0] = out.trackFrames[1] = out.frames;
    if (auto tracks = body.find("tracks"); tracks != body.end()) {
        if (!tracks->is_array() || tracks->size() != 2) return false;
        for (size_t side = 0; side < 2; side++) {
            uint32_t n = 0;
            if (!UintOf((*tracks)[side], n) || n < kFramesMin || n > frames) return false;
            out.trackFrames[side] = static_cast<s32>(n);
        }
    }
    out.time = 4;
    out.hasRandom = 0;
    if (auto random = body.find("random"); random != body.end()) {
        uint32_t time = 0;
        if (!MemberUint(body, "time", time) || time >= kTimes) return false;
        if (!random->is_string() || random->get_ref<const std::string &>().size() != kRandomText) return false;
        u8 bytes[kRandomText / 4 * 3];
        if (!decodeQuelmInput(random->get_ref<const std::string &>(), bytes, sizeof bytes)) return false;
        for (int w = 0; w < kQuelmRandomWords; w++)
            out.random[w] = static_cast<u32>(bytes[4 * w]) | static_cast<u32>(bytes[4 * w + 1]) << 8 |
                            static_cast<u32>(bytes[4 * w + 2]) << 16 | static_cast<u32>(bytes[4 * w + 3]) << 24;
        if (out.random[624] > kRandomIndexMax) return false;
        out.time = static_cast<s32>(time);
        out.hasRandom = 1;
    }
    auto inputs = body.find("inputs");
    if (inputs == body.end() || !inputs->is_string()) return false;
    const std::string &text = inputs->get_ref<const std::string &>();
    if (text.size() != static_cast<size_t>(frames) * 16) return false;
    static_assert(sizeof out.inputs == static_cast<size_t>(kFramesMax) * kInputBytesPerFrame);
    return decodeQuelmInput(text, out.inputs, sizeof out.inputs);
}

bool decodeQuelmPreview(const std::string &text, DecodedPreview &out) {
    out = DecodedPreview{};
    if (text.empty() || text.size() > kClipWireMax || text.size() % 4 != 0) return false;
    // Kept for the next preview, as the indexes below (the helper threads see the caller's
    // through the references).
    static thread_local std::vector<u8> keptGif;
    std::vector<u8> &gif = keptGif;
    if (!Base64Clip(text, gif) || !validClip(gif)) return false;
    auto fill = [&out](int frames, auto delayOf, auto scale) {
        out.frames.resize(static_cast<size_t>(frames) * kClipPixels);
        out.ends.resize(static_cast<size_t>(frames));
        u32 total = 0;
        for (int f = 0; f < frames; f++) {
            total += static_cast<u32>(std::clamp(delayOf(f), kDelayMin, kDelayMax));
            out.ends[static_cast<size_t>(f)] = total;
        }
        return EveryFrame<char>(frames, [&](int f, char &) {
            scale(f, out.frames.data() + static_cast<size_t>(f) * kClipPixels);
            return true;
        });
    };
    // Kept for the next preview: its indexes are most of a clip's memory (at most 4.3 MB).
    static thread_local IndexedClip keptClip;
    IndexedClip &clip = keptClip;
    if (!previewLibraryOnly.load(std::memory_order_relaxed) && WalkWholeFrames(gif, clip)) {
        const int w = clip.w, h = clip.h, frames = static_cast<int>(clip.frames.size());
        auto delayOf = [&](int f) { return clip.frames[static_cast<size_t>(f)].delay; };
        out.ends.resize(static_cast<size_t>(frames));
        u32 total = 0;
        for (int f = 0; f < frames; f++) {
            total += static_cast<u32>(std::clamp(delayOf(f), kDelayMin, kDelayMax));
            out.ends[static_cast<size_t>(f)] = total;
        }
        out.frames.resize(static_cast<size_t>(frames) * kClipPixels);
        // Kept by each thread from preview to preview: its shaded table is of this one's
        // `decoding` only.
        struct Worker {
            std::vector<u8> data;
            const u8 *shadedFor = nullptr;
            u32 shadedIn = 0;
            ShadedTable shaded;
            LzwTable lzw;
        };
        static std::atomic<u32> decodings{0};
        const u32 decoding = decodings.fetch_add(1) + 1;
        bool read = false;
        if (w == kClipW && h == kClipH) {
            // Nothing to scale and never a padded capture: each frame is shaded as it is read.
            read = EveryFrame<Worker>(frames, [&](int f, Worker &worker) {
                if (!DecodeWholeFrame(gif, clip, f, worker.data, worker.lzw)) return false;
                const IndexedFrame &frame = clip.frames[static_cast<size_t>(f)];
                if (worker.shadedFor != frame.table || worker.shadedIn != decoding) {
                    worker.shadedFor = frame.table, worker.shadedIn = decoding;
                    Shade(frame.table, frame.tableEntries, worker.shaded);
                }
                ShadeFrame(worker.shaded, clip.indexes.data() + static_cast<size_t>(f) * clip.stride,
                           out.frames.data() + static_cast<size_t>(f) * kClipPixels);
                return true;
            });
        } else if (EveryFrame<Worker>(frames, [&](int f, Worker &worker) {
                       return DecodeWholeFrame(gif, clip, f, worker.data, worker.lzw);
                   })) {
            auto rgbOf = [&](int f, int x, int y) {
                const size_t f0 = static_cast<size_t>(f);
                return clip.frames[f0].table + 3 * clip.indexes[f0 * clip.stride + static_cast<size_t>(y) * w + x];
            };
            out.padded = PaddedCapture(rgbOf, w, h, frames);
            const int sw = out.padded ? kCropW : w, sh = out.padded ? kCropH : h;
            read = EveryFrame<char>(frames, [&](int f, char &) {
                Scale([&](int x, int y) { return rgbOf(f, x, y); }, sw, sh,
                      out.frames.data() + static_cast<size_t>(f) * kClipPixels);
                return true;
            });
        }
        if (read) return true;
        out = DecodedPreview{};
    }
    TameGifDisposals(gif);
    int *delays = nullptr, w = 0, h = 0, z = 0, comp = 0;
    std::unique_ptr<u8, StbFree> px(
        stbi_load_gif_from_memory(gif.data(), static_cast<int>(gif.size()), &delays, &w, &h, &z, &comp, 4));
    std::unique_ptr<int, StbFree> hold(delays);
    if (!px || !delays || z < 1 || z > kClipFrames || w != gif[6] || h != gif[8]) return false;
    const u8 *rgba = px.get();
    auto rgbOf = [&](int f, int x, int y) {
        return rgba + ((static_cast<size_t>(f) * h + static_cast<size_t>(y)) * w + static_cast<size_t>(x)) * 4;
    };
    out.padded = PaddedCapture(rgbOf, w, h, z);
    const int sw = out.padded ? kCropW : w, sh = out.padded ? kCropH : h;
    fill(
        z, [&](int f) { return delays[f]; },
        [&](int f, u16 *frame) { Scale([&](int x, int y) { return rgbOf(f, x, y); }, sw, sh, frame); });
    return true;
}

void QuelmPreviewLibraryOnlyForTest(bool on) { previewLibraryOnly.store(on); }

bool QuelmClipBase64ForTest(const std::string &text, std::vector<u8> &gif) { return Base64Clip(text, gif); }

bool QuelmWaits(uint32_t serial) {
    if (serial == quelmFetchRequest || serial == quelmLikeRequest || serial == quelmRequest) return serial != 0;
    for (const QuelmPreview &p : quelmPreviews)
        if (p.request && p.request == serial) return true;
    return false;
}

bool QuelmReply(uint32_t serial, Sj &body, uint64_t now) {
    if (!serial) return false;
    if (serial == quelmFetchRequest) {
        FetchReply(body);
        return true;
    }
    for (QuelmPreview &p : quelmPreviews)
        if (p.request == serial) {
            PreviewReply(p, body, now);
            return true;
        }
    if (serial == quelmLikeRequest) {
        quelmLikeRequest = 0;
        quelmNext = 0;
        return true;
    }
    if (serial == quelmRequest) {
        ListReply(body);
        return true;
    }
    return false;
}

void QuelmSweep(uint64_t now) {
    if (quelmRequest && now >= quelmDeadline) {
        quelmRequest = 0;
        quelmCatalog.state = -1;
    }
    if (quelmLikeRequest && now >= quelmLikeDeadline) {
        quelmLikeRequest = 0;
        quelmNext = 0;
    }
    if (quelmFetchRequest && now >= quelmFetchDeadline) {
        quelmFetchRequest = 0;
        quelmFetchState = -1;
    }
}

void QuelmReset() {
    quelmCatalog = KrvQuelmCatalog{};
    quelmRequest = 0, quelmDeadline = 0, quelmNext = 0;
    quelmLikeRequest = 0, quelmLikeDeadline = 0;
    quelmFetchRequest = 0, quelmFetchDeadline = 0, quelmFetchState = 0;
    quelmFetchId.clear();
}

void QuelmPreviewsResetForTest() {
    std::lock_guard<std::mutex> guard(previewLock);
    for (QuelmPreview &p : quelmPreviews) p = QuelmPreview{};
    quelmPreviewVersion = 0;
}

namespace {

// Decodes a slot's waiting clip outside rankedLock (the caller holds no lock): the clip is taken
// out under the lock with a ticket, and the pictures are kept only if the slot still holds that
// ticket afterwards (not bound again, not reset).
void DecodePendingPreview() {
    size_t index = 0;
    std::string text;
    u32 ticket = 0;
    {
        RankedGuard guard;
        while (index < quelmPreviews.size() && quelmPreviews[index].pending.empty()) index++;
        if (index == quelmPreviews.size()) return;
        QuelmPreview &slot = quelmPreviews[index];
        text = std::move(slot.pending);
        slot.pending = std::string();
        ticket = ++quelmDecodeTicket ? quelmDecodeTicket : ++quelmDecodeTicket;
        slot.decoding = ticket;
    }
    DecodedPreview clip;
    const bool decoded = decodeQuelmPreview(text, clip);
    text = std::string();
    RankedGuard guard;
    QuelmPreview &slot = quelmPreviews[index];
    if (slot.decoding != ticket) return;
    slot.decoding = 0;
    std::lock_guard<std::mutex> lock(previewLock);
    if (decoded) {
        slot.frames = std::move(clip.frames);
        slot.ends = std::move(clip.ends);
        slot.start = Ticks();
        slot.version = ++quelmPreviewVersion ? quelmPreviewVersion : ++quelmPreviewVersion;
        if (Port_EnvOn(Sw::RenderTest)) {
            TEST_LINE(QuelmPreviewDecoded, static_cast<int>(slot.ends.size()), static_cast<unsigned>(slot.ends.back()));
            if (clip.padded) TEST_LINE(QuelmPreviewPadded);
        }
    }
    slot.failed = slot.frames.empty();
}

}  // namespace

}  // namespace krvonline

using namespace krvonline;

void Port_QuelmTubeCatalog(KrvQuelmCatalog *out, int refresh) {
    {
        RankedGuard guard;
        ProfileRoute();
        const uint64_t now = Ticks();
        ProfilePump(now);
        if (!quelmRequest && (refresh || now >= quelmNext)) {
            quelmRequest = ProfileRequest("quelm_tube_list", Sj{{"build", kBuild}});
            quelmDeadline = now + kListTimeoutMs;
            quelmNext = now + kListEveryMs;
            if (!quelmRequest) quelmCatalog.state = -1;
        }
        if (out) *out = quelmCatalog;
    }
    DecodePendingPreview();
}

void Port_QuelmTubeLike(const char *id, int liked) {
    RankedGuard guard;
    ProfileRoute();
    const uint64_t now = Ticks();
    ProfilePump(now);
    if (quelmLikeRequest || !id || !id[0]) return;
    Sj args = Args(id);
    args["liked"] = liked != 0;
    quelmLikeRequest = ProfileRequest("quelm_tube_like", args);
    quelmLikeDeadline = now + kLikeTimeoutMs;
}

void Port_QuelmTubeFetch(const char *id) {
    RankedGuard guard;
    ProfileRoute();
    const uint64_t now = Ticks();
    ProfilePump(now);
    if (quelmFetchRequest || !id || !id[0]) return;
    quelmFetchId = id;
    quelmFetchRequest = ProfileRequest("quelm_tube_fetch", Args(quelmFetchId));
    quelmFetchDeadline = now + kFetchTimeoutMs;
    quelmFetchState = quelmFetchRequest ? 1 : -1;
}

int Port_QuelmTubeTake(KrvQuelmReplay *out) {
    RankedGuard guard;
    ProfileRoute();
    ProfilePump(Ticks());
    const int state = quelmFetchState;
    if (state == 2 && out) {
        *out = quelmReplay;
        quelmFetchState = 0;
    } else if (state < 0) {
        quelmFetchState = 0;
    }
    return state;
}

void Port_QuelmTubeCancel() {
    RankedGuard guard;
    quelmFetchId.clear();
    quelmFetchRequest = 0;
    quelmFetchState = 0;
}

void Port_QuelmTubeViewed() {
    RankedGuard guard;
    ProfileRoute();
    if (!quelmFetchId.empty()) ProfileRequest("quelm_tube_view", Args(quelmFetchId));
    quelmFetchId.clear();
    quelmNext = 0;
}

int Port_QuelmPreviewSlot(unsigned index, const char *id) {
    if (index >= kQuelmSlots) return 0;
    const std::string want = id ? id : "";
    DecodePendingPreview();
    RankedGuard guard;
    const uint64_t now = Ticks();
    QuelmPreview &slot = quelmPreviews[index];
    if (slot.id != want) {
        {
            std::lock_guard<std::mutex> lock(previewLock);
            slot = QuelmPreview{};
        }
        slot.id = want;
    }
    if (slot.request && now >= slot.deadline) {
        slot.request = 0;
        slot.retry = now + kPreviewRetryMs;
        slot.failed = true;
    }
    if (HasFrames(slot)) return 1;
    if (slot.id.empty()) return slot.failed ? -1 : 0;
    // One clip at a time, from its request to the end of its decoding.
    const bool loading = std::any_of(quelmPreviews.begin(), quelmPreviews.end(), [](const QuelmPreview &p) {
        return p.request != 0 || !p.pending.empty() || p.decoding != 0;
    });
    if (now >= slot.retry && !loading) {
        ProfileRoute();
        slot.request = ProfileRequest("quelm_tube_preview_get", Args(slot.id));
        slot.deadline = now + kPreviewTimeoutMs;
        slot.retry = now + kPreviewRetryMs;
    }
    return slot.failed ? -1 : 0;
}

int Port_QuelmPreviewPixels(int index, u32 *generation, u32 *frame, u32 *pixels) {
    if (index < 0 || index >= kQuelmSlots || !generation || !frame || !pixels) return 0;
    std::lock_guard<std::mutex> guard(previewLock);
    QuelmPreview &slot = quelmPreviews[static_cast<size_t>(index)];
    if (slot.frames.empty() || slot.ends.empty() || slot.ends.back() == 0) return 0;
    const uint64_t now = Ticks();
    const u32 t = static_cast<u32>((now >= slot.start ? now - slot.start : 0) % slot.ends.back());
    const u32 n = static_cast<u32>(std::upper_bound(slot.ends.begin(), slot.ends.end(), t) - slot.ends.begin());
    if (slot.version == *generation && n == *frame) return 0;
    if (slot.version == *generation && n < *frame && Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::QuelmAllGifs))
        TEST_LINE(QuelmPreviewLooped, static_cast<unsigned>(index));
    const u16 *src = slot.frames.data() + static_cast<size_t>(n) * kClipPixels;
    u8 *out = reinterpret_cast<u8 *>(pixels);
    for (int i = 0; i < kClipPixels; i++) {
        const u32 c = src[i], r = c >> 11, g = (c >> 5) & 63, b = c & 31;
        out[4 * i] = static_cast<u8>(r << 3 | r >> 2);
        out[4 * i + 1] = static_cast<u8>(g << 2 | g >> 4);
        out[4 * i + 2] = static_cast<u8>(b << 3 | b >> 2);
        out[4 * i + 3] = 128;
    }
    *generation = slot.version;
    *frame = n;
    return 1;
}
