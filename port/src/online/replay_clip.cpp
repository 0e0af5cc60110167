// Replay-clip capture and GIF clips: see replay_clip.h. The renderer thread hands its pictures to
// the capture worker, which stores them under `clipLock` (the epoch is read without it); the game
// thread starts and stops epochs. A clip takes
// its frame list under the lock and encodes outside it (on a few threads), from the ring once the
// epoch has ended, else from a copy, so a frame never lands in the middle of an encoding.
// The vector headers' "undefined" values read as uninitialised to an optimised, checked build.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "online/replay_clip.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "online/gif_walk.h"
#include "online/online_private.h"
#include "online/work_pool.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/online/replay_clip.h"

namespace krvonline {
namespace {

constexpr u32 kCaptureTestFrame = 315;
constexpr u16 kClearCode = 256, kEndCode = 257, kFirstCode = 258, kCodeLimit = 510;
constexpr size_t kGifHeaderBytes = 13 + 768 + 19;
constexpr int kSettingLabelMax = 64;
constexpr const char *kWorkerLabelDefault = "worker";
constexpr const char *kPreviewLabelDefault = "previews";

std::atomic<u32> clipEpoch{0};
std::mutex clipLock;
// Held while an encoder reads the ring outside clipLock, and by a new epoch's start: captures
// only take clipLock, so they wait at most for a clip's frame list (or copy), not its encoding.
std::mutex clipRingLock;
u32 clipNextEpoch;
u32 clipFrames;
// Made on the first epoch: 300 + 90 frames (5,616,000 bytes). Never freed: the capture worker
// may be storing a frame while the process exits.
ClipFrame *clipTail, *clipOpening;
// Under clipRingLock: the copy of ring frames a clip made while captures go on encodes from.
std::unique_ptr<ClipFrame[]> clipSnapshot;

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

// The frame index a picture was stored as, or kNotStored: converts it into the ring slot (and
// the opening's copy) under clipLock unless its epoch is over.
constexpr u32 kNotStored = ~0u;
u32 StoreCapture(u32 epoch, const u8 *rgba) {
    std::lock_guard<std::mutex> guard(clipLock);
    if (epoch == 0 || epoch != clipEpoch.load() || !clipTail) return kNotStored;
    const u32 k = clipFrames;
    ToRgb332(kCapturePath, rgba, clipTail[k % kClipFrames],
             k < static_cast<u32>(kClipOpening) ? clipOpening[k] : nullptr);
    clipFrames = k + 1;
    return k;
}

// The capture test's clip, once its frame is stored: written by the capture worker.
void CaptureTestWrite() {
    if (!Port_EnvOn(Sw::RenderTest)) return;
    const char *path = Port_GetEnv(Sw::QuelmCaptureTest);
    if (!path || !path[0] || strcmp(path, "0") == 0 || strcmp(path, "1") == 0) return;
    const std::vector<u8> gif = finishClip();
    if (FILE *f = fopen(path, "wb")) {
        const bool written = fwrite(gif.data(), 1, gif.size(), f) == gif.size();
        if (fclose(f) == 0 && written) fprintf(stderr, "Quelm Tube capture test: wrote %zu GIF bytes\n", gif.size());
    }
}

// The renderer's pictures are converted on a thread of their own, made with the first epoch and
// never destroyed (like the pool's). The renderer hands over one picture at a time with two plain
// stores and a release flag, no lock and no system call: a wake-up would cost it more than the
// conversion. So the worker looks for a picture every few milliseconds while an epoch records
// (pictures come at most every 33 ms), every quarter second otherwise; `Wait` wakes it at once.
class CaptureWorker {
public:
    static constexpr auto kRecordingPoll = std::chrono::milliseconds(4);
    static constexpr auto kIdlePoll = std::chrono::milliseconds(250);

    CaptureWorker() {
        std::thread([this] { Serve(); }).detach();
    }

    // Render thread. False while the last picture is still held.
    bool HandOff(u32 epoch, const u8 *rgba) {
        if (pending.load(std::memory_order_acquire)) return false;
        handEpoch = epoch;
        handRgba = rgba;
        pending.store(true, std::memory_order_release);
        return true;
    }
    bool Busy() const { return pending.load(std::memory_order_acquire); }

    // Until the picture handed over (if any) is converted or dropped.
    void Wait() {
        std::unique_lock<std::mutex> guard(lock);
        if (!pending.load(std::memory_order_acquire)) return;
        hurry = true;
        wake.notify_one();
        done.wait(guard, [&] { return !pending.load(std::memory_order_acquire); });
    }

    // Tests: while held, the worker takes no picture.
    void Hold(bool on) {
        std::lock_guard<std::mutex> guard(lock);
        held = on;
        wake.notify_one();
    }

    // A new epoch: its first picture is not left waiting for an idle poll.
    void Nudge() {
        std::lock_guard<std::mutex> guard(lock);
        hurry = true;
        wake.notify_one();
    }

private:
    void Serve() {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            const bool recording = clipEpoch.load() != 0 || pending.load(std::memory_order_acquire);
            wake.wait_for(guard, recording ? kRecordingPoll : kIdlePoll,
                          [&] { return !held && (hurry || pending.load(std::memory_order_acquire)); });
            hurry = false;
            if (held || !pending.load(std::memory_order_acquire)) continue;
            guard.unlock();
            const u32 k = StoreCapture(handEpoch, handRgba);
            // The renderer may unmap or reuse the picture from here on.
            pending.store(false, std::memory_order_release);
            guard.lock();
            done.notify_all();
            if (k == kCaptureTestFrame) {
                guard.unlock();
                CaptureTestWrite();
                guard.lock();
            }
        }
    }

    std::atomic<bool> pending{false};  // a picture is handed over and not yet converted
    u32 handEpoch = 0;                 // written before `pending` is set, read after
    const u8 *handRgba = nullptr;
    std::mutex lock;  // hurry, held; the waits
    std::condition_variable wake, done;
    bool hurry = false, held = false;
};

// Made by the first epoch's start; never destroyed.
std::atomic<CaptureWorker *> captureWorker{nullptr};

// Under clipRingLock and clipLock.
void StartEpoch() {
    if (!clipTail) {
        clipTail = new ClipFrame[kClipFrames];
        clipOpening = new ClipFrame[kClipOpening];
    }
    if (!captureWorker.load()) captureWorker.store(new CaptureWorker());
    captureWorker.load()->Nudge();
    clipFrames = 0;
    clipEpoch.store(++clipNextEpoch ? clipNextEpoch : ++clipNextEpoch);
}

// One frame of a clip as the encoder gets it: its pixels (the ring's or the snapshot's), its
// position in the clip (the glitched ones are made from it) and its delay.
struct ClipJob {
    const u8 *pixels;
    u32 index;
    u16 delay;
    bool glitch;
    bool opening;  // from the opening's copy, which captures no longer write
};

// A frame's codes at most: one a pixel, the clears and the end.
constexpr size_t kCodesMax = kClipPixels + kClipPixels / 200 + 16;
// Frames walked side by side: their LZW walks are independent, so their dictionary look-ups
// overlap instead of each waiting for the one before.
constexpr int kLanes = 3;

// Generations of a dictionary: a code's entry carries its generation above its 9 bits, so a
// clear (and a new frame) is a new generation instead of a wipe; the table is wiped once the
// 127 generations that fit are used.
constexpr u32 kGenerationStep = 1u << 9, kGenerationEnd = 1u << 16;

// One thread's encoder state. A dictionary entry (next byte, prefix code) holds the code made
// for it with its generation (0 for none): byte-major, so the look-ups of codes made one after
// another share cache lines.
struct WalkScratch {
    u16 dict[kLanes][256 * 512];
    u32 generation[kLanes];  // the current generation, shifted above the code
    u16 codes[kLanes][kCodesMax];
    ClipFrame frame[kLanes];  // the frames walked (copied or glitched)
};

WalkScratch &Scratch() {
    static thread_local std::unique_ptr<WalkScratch> scratch(new WalkScratch());
    return *scratch;
}

// The next generation of lane `l`'s dictionary.
__attribute__((noinline)) u32 NextGeneration(WalkScratch &s, int l) {
    s.generation[l] += kGenerationStep;
    if (s.generation[l] >= kGenerationEnd) {
        memset(s.dict[l], 0, sizeof s.dict[l]);
        s.generation[l] = kGenerationStep;
    }
    return s.generation[l];
}

// One frame's walk: its prefix code, the next code to make, the codes written so far and the
// dictionary's generation. Its tables are lane `l` of the scratch (one base register for every
// lane), its pixels the copy in `s.frame[l]`; kept in locals (nothing takes their address) so
// they stay in registers.
struct Lane {
    u32 prefix, next, n, generation;
};

template <int l>
Lane StartLane(WalkScratch &s) {
    s.codes[l][0] = kClearCode;
    return Lane{s.frame[l][0], kFirstCode, 1, NextGeneration(s, l)};
}

// One pixel of a walk. No branch depends on the pixel but the clear every 252 codes: a look-up
// that finds nothing of this generation writes the prefix out, stores the next code and
// restarts the prefix at the pixel (a look-up that finds its code rewrites it). A miss in a full
// dictionary stores code 510 too; the clear's new generation drops it with the others. The
// prefix and the stored entry are conditional moves, never a branch (which would guess wrong
// about one pixel in three), since the next look-up waits for them.
template <int l>
__attribute__((always_inline)) inline void Step(WalkScratch &s, Lane &a, int k) {
    const u32 p = s.frame[l][k];
    const u32 at = p << 9 | a.prefix;
    const u32 entry = s.dict[l][at];
    const u32 code = entry ^ a.generation;  // below 512 when the entry is of this generation
    const u32 miss = code >= kGenerationStep;
    u32 prefix = p, stored = a.generation | a.next;
#if defined(__x86_64__)
    asm("cmp %[step], %[code]\n\tcmovb %[code], %[prefix]\n\tcmovb %[entry], %[stored]"
        : [prefix] "+r"(prefix), [stored] "+r"(stored)
        : [code] "r"(code), [entry] "r"(entry), [step] "i"(kGenerationStep)
        : "cc");
#else
    if (!miss) prefix = code, stored = entry;
#endif
    s.codes[l][a.n] = static_cast<u16>(a.prefix);
    a.n += miss;
    s.dict[l][at] = static_cast<u16>(stored);
    a.next += miss;
    a.prefix = prefix;
    if (__builtin_expect(a.next > kCodeLimit, 0)) {
        s.codes[l][a.n++] = kClearCode;
        a.generation = NextGeneration(s, l);
        a.next = kFirstCode;
    }
}

template <int l>
u32 EndLane(WalkScratch &s, Lane &a) {
    s.codes[l][a.n++] = static_cast<u16>(a.prefix);
    s.codes[l][a.n++] = kEndCode;
    return a.n;
}

// The LZW walks of the frames in `s.frame`, up to three at once (side by side, their look-ups
// overlap): each lane's codes, from its clear to its end code, into `s.codes[lane]`, their counts
// into `count`.
void WalkOne(WalkScratch &s, u32 *count) {
    Lane a = StartLane<0>(s);
    for (int k = 1; k < kClipPixels; k++) Step<0>(s, a, k);
    count[0] = EndLane<0>(s, a);
}

void WalkTwo(WalkScratch &s, u32 *count) {
    Lane a = StartLane<0>(s), b = StartLane<1>(s);
    for (int k = 1; k < kClipPixels; k++) {
        Step<0>(s, a, k);
        Step<1>(s, b, k);
    }
    count[0] = EndLane<0>(s, a);
    count[1] = EndLane<1>(s, b);
}

void WalkThree(WalkScratch &s, u32 *count) {
    Lane a = StartLane<0>(s), b = StartLane<1>(s), c = StartLane<2>(s);
    for (int k = 1; k < kClipPixels; k++) {
        Step<0>(s, a, k);
        Step<1>(s, b, k);
        Step<2>(s, c, k);
    }
    count[0] = EndLane<0>(s, a);
    count[1] = EndLane<1>(s, b);
    count[2] = EndLane<2>(s, c);
}

// Codes of 9 bits, least significant bit first: eight codes make nine bytes. Returns the bytes
// written to `out` (with room for eight more past them).
size_t PackCodes(const u16 *codes, u32 count, u8 *out) {
    u8 *const start = out;
    u32 i = 0;
    for (; i + 8 <= count; i += 8, out += 9) {
        u64 word = 0;
        for (int j = 0; j < 8; j++) word |= static_cast<u64>(codes[i + j]) << (9 * j);
        memcpy(out, &word, sizeof word);
        out[8] = static_cast<u8>(codes[i + 7] >> 1);
    }
    CodeWriter tail{out};
    for (; i < count; i++) tail.Put(codes[i]);
    tail.Flush();
    return static_cast<size_t>(tail.out - start);
}

void PutFrameHead(std::vector<u8> &gif, unsigned delay) {
    // The control extension (the delay, in hundredths), then the descriptor of the whole screen
    // without a palette of its own, and the LZW minimum code size.
    const u8 control[] = {0x21, 0xF9, 0x04, 0x04, static_cast<u8>(delay & 0xFF), 0, 0, 0};
    const u8 image[] = {0x2C, 0, 0, 0, 0, kClipW & 0xFF, kClipW >> 8, kClipH & 0xFF, kClipH >> 8, 0, 8};
    const size_t at = gif.size();
    gif.resize(at + sizeof control + sizeof image);
    memcpy(gif.data() + at, control, sizeof control);
    memcpy(gif.data() + at + sizeof control, image, sizeof image);
}

// A frame's block group after its walk: the head, the packed codes in sub-blocks of 255 bytes and
// the terminator.
void PutFrame(std::vector<u8> &gif, unsigned delay, const u16 *codes, u32 count) {
    static thread_local std::unique_ptr<u8[]> packed(new u8[kCodesMax * 9 / 8 + 16]);
    const size_t total = PackCodes(codes, count, packed.get());
    PutFrameHead(gif, delay);
    const size_t at = gif.size();
    gif.resize(at + total + (total + 254) / 255 + 1);
    u8 *out = gif.data() + at;
    for (size_t from = 0; from < total; from += 255) {
        const size_t len = total - from < 255 ? total - from : 255;
        *out++ = static_cast<u8>(len);
        memcpy(out, packed.get() + from, len);
        out += len;
    }
    *out = 0;
}

// The block groups of up to kLanes consecutive frames, appended to `gif`.
void EncodeGroup(std::vector<u8> &gif, const ClipJob *jobs, int count) {
    WalkScratch &s = Scratch();
    for (int l = 0; l < count; l++) {
        if (jobs[l].glitch) Glitch(jobs[l].pixels, jobs[l].index, s.frame[l]);
        else memcpy(s.frame[l], jobs[l].pixels, kClipPixels);
    }
    u32 codes[kLanes];
    static_assert(kLanes == 3);
    if (count == 3) WalkThree(s, codes);
    else if (count == 2) WalkTwo(s, codes);
    else WalkOne(s, codes);
    for (int l = 0; l < count; l++) PutFrame(gif, jobs[l].delay, s.codes[l], codes[l]);
}

// The writer's threads, made on the first clip: with the caller, six walks at once at most; a core
// is left for the renderer. Never destroyed: its threads outlive main.
WorkPool &ClipPool() {
    static WorkPool *pool = new WorkPool(5, 2);
    return *pool;
}

// Under clipRingLock: the block groups of kLanes frames each, written on the pool.
std::vector<u8> clipPieces[(kClipFrames + kLanes - 1) / kLanes];

// The GIF of `jobs` (at most kClipFrames), or nothing when it would pass kClipGifMax. The groups'
// bytes are joined in order, so the file does not depend on which thread wrote what. Under
// clipRingLock.
std::vector<u8> EncodeJobs(const ClipJob *jobs, u32 count) {
    if (count == 0) return {};
    const u32 groups = (count + kLanes - 1) / kLanes;
    std::atomic<size_t> bytes{kGifHeaderBytes};
    std::atomic<bool> over{false};
    WorkPool &pool = ClipPool();
    pool.ForEach(groups, [&](u32 g) {
        // Past the limit already: the clip is dropped, the other groups need not be written.
        if (over.load(std::memory_order_relaxed)) return;
        std::vector<u8> &piece = clipPieces[g];
        piece.clear();
        const u32 first = g * kLanes;
        EncodeGroup(piece, jobs + first, static_cast<int>(std::min<u32>(kLanes, count - first)));
        if (bytes.fetch_add(piece.size()) + piece.size() > kClipGifMax) over.store(true);
    });
    if (over.load() || bytes.load() > kClipGifMax) return {};
    size_t at[sizeof clipPieces / sizeof clipPieces[0] + 1];
    at[0] = kGifHeaderBytes;
    for (u32 g = 0; g < groups; g++) at[g + 1] = at[g] + clipPieces[g].size();
    static const std::vector<u8> header = [] {
        std::vector<u8> h;
        h.reserve(kGifHeaderBytes);
        AppendHeader(h);
        return h;
    }();
    std::vector<u8> gif(at[groups] + 1);
    memcpy(gif.data(), header.data(), kGifHeaderBytes);
    pool.ForEach(groups, [&](u32 g) { memcpy(gif.data() + at[g], clipPieces[g].data(), clipPieces[g].size()); });
    gif.back() = 0x3B;
    return gif;
}

// The frames of a clip of `frames` captures at `stride`: the oldest first, the opening's from its
// copy. Under clipRingLock.
u32 ClipJobs(unsigned stride, u32 frames, ClipJob *jobs) {
    if (stride == 0 || frames < kClipMinFrames || !clipTail) return 0;
    const u32 n = frames < kClipFrames ? frames : kClipFrames;
    const u32 opening = frames > kClipFrames + kClipMinFrames ? kClipOpening : 0;
    u32 count = 0;
    for (u32 i = 0; i < n; i += stride) {
        const u32 until = i + stride < n ? i + stride : n;
        ClipJob &job = jobs[count++];
        job.pixels = i < opening ? clipOpening[i] : clipTail[(i + frames - n) % kClipFrames];
        job.index = i;
        job.delay = static_cast<u16>(until * 100 / kClipFps - i * 100 / kClipFps);
        job.glitch = i < 4 || (opening && i >= kClipOpening && i <= kClipOpening + 3);
        job.opening = i < opening;
    }
    return count;
}

}  // namespace

void appendGifFrame(std::vector<u8> &gif, const u8 *frame, unsigned delay) {
    const ClipJob job{frame, 0, static_cast<u16>(delay), false, false};
    EncodeGroup(gif, &job, 1);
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
    std::lock_guard<std::mutex> reading(clipRingLock);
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
    std::lock_guard<std::mutex> reading(clipRingLock);
    ClipJob jobs[kClipFrames];
    u32 count;
    {
        std::lock_guard<std::mutex> guard(clipLock);
        count = ClipJobs(stride, clipFrames, jobs);
        // While the epoch records, captures overwrite the oldest ring frames: those are copied
        // (the opening's copy is never written again once a clip splices it).
        if (count && clipEpoch.load() != 0) {
            if (!clipSnapshot) clipSnapshot.reset(new ClipFrame[kClipFrames]);
            ClipPool().ForEach(count, [&](u32 j) {
                if (jobs[j].opening) return;
                memcpy(clipSnapshot[j], jobs[j].pixels, kClipPixels);
                jobs[j].pixels = clipSnapshot[j];
            });
        }
    }
    return EncodeJobs(jobs, count);
}

// The epoch ends first, so no capture writes the ring while it is read (a new epoch waits for
// clipRingLock).
std::vector<u8> finishClip() {
    clipEpoch.store(0);
    std::lock_guard<std::mutex> reading(clipRingLock);
    u32 frames;
    {
        std::lock_guard<std::mutex> guard(clipLock);
        frames = clipFrames;
    }
    ClipJob jobs[kClipFrames];
    std::vector<u8> gif = EncodeJobs(jobs, ClipJobs(1, frames, jobs));
    if (gif.empty()) gif = EncodeJobs(jobs, ClipJobs(2, frames, jobs));
    return gif;
}

bool ClipToRgb332ForTest(int path, const u8 *rgba, u8 *out, u8 *copy) {
    if (path < 0 || path > static_cast<int>(kCapturePath)) return false;
    ToRgb332(static_cast<CapturePath>(path), rgba, out, copy);
    return true;
}

bool ClipCaptureForTest(u32 epoch, const u8 *rgba) {
    const bool taken = Port_QuelmCaptureFrame(epoch, rgba) != 0;
    Port_QuelmCaptureWait();
    return taken;
}

u32 ClipStoreForTest(u32 epoch, const u8 *rgba) { return StoreCapture(epoch, rgba); }

void ClipWorkerHoldForTest(bool on) {
    if (CaptureWorker *w = captureWorker.load()) w->Hold(on);
}

u32 ClipFramesForTest() {
    std::lock_guard<std::mutex> guard(clipLock);
    return clipFrames;
}

void ClipResetForTest() {
    clipEpoch.store(0);
    Port_QuelmCaptureWait();
    std::lock_guard<std::mutex> guard(clipLock);
    clipFrames = 0;
}

}  // namespace krvonline

u32 Port_QuelmCaptureEpoch() { return krvonline::clipEpoch.load(std::memory_order_relaxed); }

int Port_QuelmCaptureFrame(u32 epoch, const u8 *rgba) {
    using namespace krvonline;
    if (epoch == 0 || !rgba || epoch != clipEpoch.load(std::memory_order_relaxed)) return 0;
    CaptureWorker *w = captureWorker.load(std::memory_order_acquire);
    return w && w->HandOff(epoch, rgba) ? 1 : 0;
}

int Port_QuelmCaptureBusy() {
    const krvonline::CaptureWorker *w = krvonline::captureWorker.load(std::memory_order_acquire);
    return w && w->Busy() ? 1 : 0;
}

void Port_QuelmCaptureWait() {
    if (krvonline::CaptureWorker *w = krvonline::captureWorker.load(std::memory_order_acquire)) w->Wait();
}

void Port_QuelmCaptureTestBegin() {
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::QuelmCaptureTest)) krvonline::ClipBegin();
}
