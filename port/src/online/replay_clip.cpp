// Replay-clip capture and GIF clips: see replay_clip.h. The renderer thread stores frames under
// `clipLock` (the epoch is read without it); the game thread starts and stops epochs and writes
// the GIF while holding the lock, so a frame never lands in the middle of an encoding.
// The vector headers' "undefined" values read as uninitialised to an optimised, checked build.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "online/replay_clip.h"

#include <immintrin.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "online/gif_walk.h"
#include "online/online_private.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/online/replay_clip.h"

namespace krvonline {
namespace {

constexpr u32 kCaptureTestFrame = 315;
constexpr u16 kClearCode = 256, kEndCode = 257, kFirstCode = 258, kCodeLimit = 510;
constexpr size_t kGifHeaderBytes = 13 + 768 + 19;
constexpr size_t kDictEntries = 512 * 256;
constexpr int kSettingLabelMax = 64;
constexpr const char *kWorkerLabelDefault = "worker";
constexpr const char *kPreviewLabelDefault = "previews";

std::atomic<u32> clipEpoch{0};
std::mutex clipLock;
u32 clipNextEpoch;
u32 clipFrames;
// Made on the first capture: 300 + 90 frames (5,616,000 bytes).
std::unique_ptr<ClipFrame[]> clipTail, clipOpening;

u8 Rgb332(const u8 *p) { return static_cast<u8>((p[0] & 0xE0) | ((p[1] >> 3) & 0x1C) | (p[2] >> 6)); }

// A picture's RGB332 bytes into `out` and, when `copy` is given, into it too in the same pass (the
// opening's frames). The wide paths keep the bits of red, green and blue, weight them 64, 8 and 1
// and sum them (the byte times 64), then pack the sums back into pixel order: 32 pixels a step
// with 256-bit integer vectors, 64 with 512-bit ones.
void ToRgb332Plain(const u8 *rgba, u8 *out, u8 *copy) {
    for (int i = 0; i < kClipPixels; i++) {
        const u8 c = Rgb332(rgba + 4 * i);
        out[i] = c;
        if (copy) copy[i] = c;
    }
}

__attribute__((target("avx2"))) void ToRgb332Wide(const u8 *rgba, u8 *out, u8 *copy) {
    static_assert(kClipPixels % 32 == 0);
    const __m256i keep = _mm256_set1_epi32(0x00C0E0E0), weights = _mm256_set1_epi32(0x00010840);
    const __m256i ones = _mm256_set1_epi16(1), order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int i = 0; i < kClipPixels; i += 32) {
        __m256i v[4];
        for (int k = 0; k < 4; k++) {
            const __m256i px =
                _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(rgba + 4 * (i + 8 * k))), keep);
            v[k] = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(px, weights), ones), 6);
        }
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(v[0], v[1]), _mm256_packus_epi32(v[2], v[3]));
        const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, order);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), ordered);
        if (copy) _mm256_storeu_si256(reinterpret_cast<__m256i *>(copy + i), ordered);
    }
}

// The packs work within 128-bit lanes: lane l of the result holds four pixels of each of the
// four loads, so the double words are put back in load order.
__attribute__((target("avx512f,avx512bw"))) void ToRgb332Wider(const u8 *rgba, u8 *out, u8 *copy) {
    static_assert(kClipPixels % 64 == 0);
    const __m512i keep = _mm512_set1_epi32(0x00C0E0E0), weights = _mm512_set1_epi32(0x00010840);
    const __m512i ones = _mm512_set1_epi16(1);
    const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    for (int i = 0; i < kClipPixels; i += 64) {
        __m512i v[4];
        for (int k = 0; k < 4; k++) {
            const __m512i px = _mm512_and_si512(_mm512_loadu_si512(rgba + 4 * (i + 16 * k)), keep);
            v[k] = _mm512_srli_epi32(_mm512_madd_epi16(_mm512_maddubs_epi16(px, weights), ones), 6);
        }
        const __m512i bytes = _mm512_packus_epi16(_mm512_packus_epi32(v[0], v[1]), _mm512_packus_epi32(v[2], v[3]));
        const __m512i ordered = _mm512_permutexvar_epi32(order, bytes);
        _mm512_storeu_si512(out + i, ordered);
        if (copy) _mm512_storeu_si512(copy + i, ordered);
    }
}

enum class CapturePath { Plain, Wide, Wider };
const CapturePath kCapturePath = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return CapturePath::Wider;
    return __builtin_cpu_supports("avx2") ? CapturePath::Wide : CapturePath::Plain;
}();

void ToRgb332(CapturePath path, const u8 *rgba, u8 *out, u8 *copy) {
    switch (path) {
    case CapturePath::Wider: return ToRgb332Wider(rgba, out, copy);
    case CapturePath::Wide: return ToRgb332Wide(rgba, out, copy);
    case CapturePath::Plain: return ToRgb332Plain(rgba, out, copy);
    }
}

void Put16(std::vector<u8> &gif, unsigned v) {
    gif.push_back(static_cast<u8>(v & 0xFF));
    gif.push_back(static_cast<u8>(v >> 8));
}

void AppendHeader(std::vector<u8> &gif) {
    static const u8 kSignature[] = {'G', 'I', 'F', '8', '9', 'a'};
    gif.insert(gif.end(), kSignature, kSignature + 6);
    Put16(gif, kClipW);
    Put16(gif, kClipH);
    gif.push_back(0xF7);
    gif.push_back(0);
    gif.push_back(0);
    // The palette index of a pixel is its RGB332 byte.
    for (unsigned i = 0; i < 256; i++) {
        gif.push_back(static_cast<u8>((i >> 5) * 255 / 7));
        gif.push_back(static_cast<u8>(((i >> 2) & 7) * 255 / 7));
        gif.push_back(static_cast<u8>((i & 3) * 85));
    }
    static const u8 kLoop[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S', 'C', 'A', 'P',
                               'E',  '2',  '.',  '0', 0x03, 0x01, 0,   0,   0};
    gif.insert(gif.end(), kLoop, kLoop + sizeof kLoop);
}

// A disturbed copy of `source` for the clip's first frames and the splice: every fifth row
// (shifted by the frame) a colour bar, the other rows pushed sideways.
void Glitch(const u8 *source, unsigned i, u8 *out) {
    for (unsigned y = 0; y < kClipH; y++) {
        u8 *row = out + y * kClipW;
        const u8 *src = source + y * kClipW;
        if ((i + y) % 5 == 0) {
            for (unsigned x = 0; x < kClipW; x++) row[x] = static_cast<u8>((83 * y + 13 * x) % 224 + 16);
        } else {
            const unsigned shift = (5 * i + 19 * y) % 17;
            for (unsigned x = 0; x < kClipW; x++) row[x] = src[(x + shift) % kClipW];
        }
    }
}

// Codes of 9 bits, least significant bit first, into a buffer with room for a whole-word store
// past its last byte.
struct CodeWriter {
    u8 *out;
    u64 acc = 0;
    unsigned bits = 0;
    void Put(u32 code) {
        acc |= static_cast<u64>(code) << bits;
        bits += 9;
        memcpy(out, &acc, sizeof acc);
        out += bits >> 3;
        acc >>= bits & ~7u;
        bits &= 7;
    }
    void Flush() {
        if (bits > 0) *out++ = static_cast<u8>(acc & 0xFF);
        acc = 0, bits = 0;
    }
};

bool StartsWith(const char *text, const std::string &prefix) {
    return text && strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

std::string OriginPrefix(const char *setting, const char *def) {
    char label[kSettingLabelMax + 1];
    Port_SettingText(setting, def, label, sizeof label);
    if (!label[0]) return "";
    return std::string("https://") + label + ".";
}

// Under clipLock.
void StartEpoch() {
    if (!clipTail) {
        clipTail.reset(new ClipFrame[kClipFrames]);
        clipOpening.reset(new ClipFrame[kClipOpening]);
    }
    clipFrames = 0;
    clipEpoch.store(++clipNextEpoch ? clipNextEpoch : ++clipNextEpoch);
}

std::vector<u8> EncodeLocked(unsigned stride) {
    if (stride == 0 || clipFrames < kClipMinFrames || !clipTail) return {};
    const u32 n = clipFrames < kClipFrames ? clipFrames : kClipFrames;
    const u32 opening = clipFrames > kClipFrames + kClipMinFrames ? kClipOpening : 0;
    std::vector<u8> gif;
    gif.reserve(kGifHeaderBytes + 64 * 1024);
    AppendHeader(gif);
    static ClipFrame glitched;
    for (u32 i = 0; i < n; i += stride) {
        const u8 *frame = i < opening ? clipOpening[i] : clipTail[(i + clipFrames - n) % kClipFrames];
        if (i < 4 || (opening && i >= kClipOpening && i <= kClipOpening + 3)) {
            Glitch(frame, i, glitched);
            frame = glitched;
        }
        const u32 until = i + stride < n ? i + stride : n;
        const unsigned delay = until * 100 / kClipFps - i * 100 / kClipFps;
        appendGifFrame(gif, frame, delay);
        if (gif.size() > kClipGifMax) return {};
    }
    gif.push_back(0x3B);
    return gif;
}

}  // namespace

void appendGifFrame(std::vector<u8> &gif, const u8 *frame, unsigned delay) {
    const u8 control[] = {0x21, 0xF9, 0x04, 0x04, static_cast<u8>(delay & 0xFF), 0, 0, 0};
    gif.insert(gif.end(), control, control + sizeof control);
    gif.push_back(0x2C);
    Put16(gif, 0);
    Put16(gif, 0);
    Put16(gif, kClipW);
    Put16(gif, kClipH);
    gif.push_back(0);
    gif.push_back(8);
    // (prefix code, next byte) -> code, valid only when stamped with the current generation, so
    // a clear (about every 250 codes) is one increment instead of wiping 128 Ki entries.
    static thread_local std::unique_ptr<u32[]> dictionary(new u32[kDictEntries]());
    static thread_local u32 generation = 0;
    u32 *dict = dictionary.get();
    auto clear = [&] {
        if (++generation > 0xFFFF) {
            memset(dict, 0, sizeof(u32) * kDictEntries);
            generation = 1;
        }
    };
    clear();
    // A frame's codes at most: one a pixel, the clears and the end.
    static thread_local std::unique_ptr<u8[]> codes(new u8[kClipPixels * 2 + 64]);
    CodeWriter out{codes.get()};
    out.Put(kClearCode);
    u16 prefix = frame[0], next = kFirstCode;
    for (int k = 1; k < kClipPixels; k++) {
        const u8 p = frame[k];
        u32 &entry = dict[prefix * 256u + p];
        if (entry >> 16 == generation) {
            prefix = static_cast<u16>(entry & 0xFFFF);
            continue;
        }
        out.Put(prefix);
        if (next == kCodeLimit) {
            out.Put(kClearCode);
            clear();
            next = kFirstCode;
        } else {
            entry = generation << 16 | next++;
        }
        prefix = p;
    }
    out.Put(prefix);
    out.Put(kEndCode);
    out.Flush();
    const size_t total = static_cast<size_t>(out.out - codes.get());
    for (size_t at = 0; at < total; at += 255) {
        const size_t len = total - at < 255 ? total - at : 255;
        gif.push_back(static_cast<u8>(len));
        gif.insert(gif.end(), codes.get() + at, codes.get() + at + len);
    }
    gif.push_back(0);
}

bool validClip(const u8 *d, size_t size) {
    if (!d || size < 14 || memcmp(d, "GIF89a", 6) != 0 || d[7] != 0 || d[9] != 0) return false;
    const unsigned sw = d[6], sh = d[8];
    if (!((sw == 160 && sh == 90) || (sw == 128 && sh == 72))) return false;
    unsigned images = 0;
    size_t end = 0;
    const bool walked = WalkGif(
        d, size,
        [&](const GifBlockView &b) {
            if (!b.image) return b.label == 0xF9 || b.label == 0xFF;
            if (++images > static_cast<unsigned>(kClipFrames)) return false;
            if (b.width == 0 || b.height == 0 || b.left + b.width > sw || b.top + b.height > sh) return false;
            return b.codeSize >= 2 && b.codeSize <= 8;
        },
        &end);
    return walked && images > 0 && end == size;
}

bool validClip(const std::vector<u8> &gif) { return validClip(gif.data(), gif.size()); }

void ClipBegin() {
    std::lock_guard<std::mutex> guard(clipLock);
    StartEpoch();
}

void ClipStop() { clipEpoch.store(0); }

bool quelmTubeRecording(const char *project) {
    for (const std::string &prefix : {OriginPrefix("clip_worker_label", kWorkerLabelDefault),
                                      OriginPrefix("clip_preview_label", kPreviewLabelDefault)})
        if (!prefix.empty() && StartsWith(project, prefix)) return true;
    return false;
}

// The online module's project: the signalling service's, or the one a test gives.
bool quelmTubeRecording() { return quelmTubeRecording(Project()); }

std::vector<u8> encodeClip(unsigned stride) {
    std::lock_guard<std::mutex> guard(clipLock);
    return EncodeLocked(stride);
}

std::vector<u8> finishClip() {
    clipEpoch.store(0);
    std::lock_guard<std::mutex> guard(clipLock);
    std::vector<u8> gif = EncodeLocked(1);
    if (gif.empty()) gif = EncodeLocked(2);
    return gif;
}

bool ClipToRgb332ForTest(int path, const u8 *rgba, u8 *out, u8 *copy) {
    if (path < 0 || path > static_cast<int>(kCapturePath)) return false;
    ToRgb332(static_cast<CapturePath>(path), rgba, out, copy);
    return true;
}

u32 ClipFramesForTest() {
    std::lock_guard<std::mutex> guard(clipLock);
    return clipFrames;
}

void ClipResetForTest() {
    clipEpoch.store(0);
    std::lock_guard<std::mutex> guard(clipLock);
    clipFrames = 0;
}

}  // namespace krvonline

u32 Port_QuelmCaptureEpoch() { return krvonline::clipEpoch.load(std::memory_order_relaxed); }

void Port_QuelmCaptureFrame(u32 epoch, const u8 *rgba) {
    using namespace krvonline;
    if (epoch == 0 || !rgba) return;
    u32 k = 0;
    {
        std::lock_guard<std::mutex> guard(clipLock);
        if (epoch != clipEpoch.load() || !clipTail) return;
        k = clipFrames;
        ToRgb332(kCapturePath, rgba, clipTail[k % kClipFrames],
                 k < static_cast<u32>(kClipOpening) ? clipOpening[k] : nullptr);
        clipFrames = k + 1;
    }
    if (k != kCaptureTestFrame || !Port_EnvOn(Sw::RenderTest)) return;
    const char *path = Port_GetEnv(Sw::QuelmCaptureTest);
    if (!path || !path[0] || strcmp(path, "0") == 0 || strcmp(path, "1") == 0) return;
    const std::vector<u8> gif = finishClip();
    if (FILE *f = fopen(path, "wb")) {
        const bool written = fwrite(gif.data(), 1, gif.size(), f) == gif.size();
        if (fclose(f) == 0 && written) fprintf(stderr, "Quelm Tube capture test: wrote %zu GIF bytes\n", gif.size());
    }
}

void Port_QuelmCaptureTestBegin() {
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::QuelmCaptureTest)) krvonline::ClipBegin();
}
