// The replay-clip capture and its GIF: which captured frames a clip holds (the ring, the splice
// of the opening to the end), the glitched frames, the delays, the size limit with its second
// pass, epochs, and the structural check of downloaded clips. Clips are decoded by the image
// library's GIF reader, so the LZW stream is checked by an independent decoder.
#include <stb/stb_image.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "online/replay_clip.h"
#include "port/core/settings.h"
#include "port/online/replay_clip.h"
#include "support/gif_file.h"

namespace {

using krvonline::kClipPixels;

// Frame f's pixel i as RGB332; a frame of `noise` is a hash of both.
u8 Pixel(u32 f, int i, bool noise) {
    if (!noise) return static_cast<u8>(f * 7 + (i / 40) * 13);
    u32 v = (f + 1) * 2654435761u ^ static_cast<u32>(i) * 2246822519u;
    v ^= v >> 15;
    v *= 2654435761u;
    return static_cast<u8>(v >> 24);
}

// An RGBA picture whose RGB332 bytes are the frame's pixels (low bits set to show they are cut).
std::vector<u8> Rgba(u32 f, bool noise = false) {
    std::vector<u8> px(kClipPixels * 4);
    for (int i = 0; i < kClipPixels; i++) {
        const u8 c = Pixel(f, i, noise);
        px[4 * i] = static_cast<u8>((c & 0xE0) | 0x1F);
        px[4 * i + 1] = static_cast<u8>((c & 0x1C) << 3 | 7);
        px[4 * i + 2] = static_cast<u8>((c & 3) << 6 | 0x3F);
        px[4 * i + 3] = 255;
    }
    return px;
}

void Capture(u32 frames, bool noise = false) {
    krvonline::ClipResetForTest();
    krvonline::ClipBegin();
    const u32 epoch = Port_QuelmCaptureEpoch();
    ASSERT_NE(epoch, 0u);
    for (u32 f = 0; f < frames; f++) krvonline::ClipCaptureForTest(epoch, Rgba(f, noise).data());
    ASSERT_EQ(krvonline::ClipFramesForTest(), frames);
}

struct Decoded {
    int frames = 0;
    std::vector<u8> rgb332;   // frames x 14,400
    std::vector<int> delays;  // ms
};

// The clip through the image library's GIF reader, each pixel mapped back to its palette index.
Decoded Decode(const std::vector<u8> &gif) {
    Decoded d;
    int *delays = nullptr, w = 0, h = 0, z = 0, comp = 0;
    u8 *px = stbi_load_gif_from_memory(gif.data(), static_cast<int>(gif.size()), &delays, &w, &h, &z, &comp, 4);
    if (!px) return d;
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 90);
    d.frames = z;
    d.rgb332.resize(static_cast<size_t>(z) * kClipPixels);
    size_t offPalette = 0;
    for (size_t i = 0; i < d.rgb332.size(); i++) {
        const u8 *p = px + 4 * i;
        const int r = (p[0] * 7 + 127) / 255, g = (p[1] * 7 + 127) / 255, b = p[2] / 85;
        offPalette += p[0] != r * 255 / 7 || p[1] != g * 255 / 7 || p[2] != b * 85 || p[3] != 255;
        d.rgb332[i] = static_cast<u8>(r << 5 | g << 2 | b);
    }
    EXPECT_EQ(offPalette, 0u) << "pixels not of the RGB332 palette";
    d.delays.assign(delays, delays + z);
    stbi_image_free(px);
    stbi_image_free(delays);
    return d;
}

bool FrameIs(const Decoded &d, int clipFrame, u32 source, bool noise = false) {
    for (int i = 0; i < kClipPixels; i++)
        if (d.rgb332[static_cast<size_t>(clipFrame) * kClipPixels + i] != Pixel(source, i, noise)) return false;
    return true;
}

TEST(ReplayClip, HoldsTheOpeningAndTheEndOfLongMatches) {
    struct Case {
        u32 captured;
        int clipFrames;
        u32 firstSource;  // source of clip frame 4
        bool splice;      // clip frames 0..89 are 0..89, then captured - 210 onwards
    };
    for (const Case &c : {Case{8, 8, 4, false}, Case{300, 300, 4, false}, Case{308, 300, 12, false},
                          Case{309, 300, 4, true}, Case{620, 300, 4, true}}) {
        Capture(c.captured);
        const Decoded d = Decode(krvonline::encodeClip(1));
        ASSERT_EQ(d.frames, c.clipFrames) << c.captured;
        for (int j = 0; j < 4; j++) EXPECT_FALSE(FrameIs(d, j, c.firstSource - 4 + j)) << "glitch " << j;
        for (int j = 4; j < d.frames; j++) {
            const bool glitched = c.splice && j >= 90 && j <= 93;
            const u32 source = !c.splice ? c.firstSource - 4 + j : j < 90 ? j : c.captured - 300 + j;
            EXPECT_EQ(FrameIs(d, j, source), !glitched) << c.captured << " clip frame " << j << " of " << source;
        }
    }
    Capture(7);
    EXPECT_TRUE(krvonline::encodeClip(1).empty());
    EXPECT_TRUE(krvonline::finishClip().empty());
}

TEST(ReplayClip, GlitchedFramesHaveColourBarsAndShiftedRows) {
    Capture(8);
    const Decoded d = Decode(krvonline::encodeClip(1));
    ASSERT_EQ(d.frames, 8);
    // Frame 1: row 4 is a bar ((1 + 4) % 5 == 0), row 0 is frame 1's row 0 moved by 5 + 0.
    for (int x = 0; x < 160; x++) {
        EXPECT_EQ(d.rgb332[kClipPixels + 4 * 160 + x], (83 * 4 + 13 * x) % 224 + 16) << x;
        EXPECT_EQ(d.rgb332[kClipPixels + x], Pixel(1, (x + 5) % 160, false)) << x;
    }
}

TEST(ReplayClip, DelaysMakeThirtyFramesASecond) {
    Capture(30);
    Decoded d = Decode(krvonline::encodeClip(1));
    ASSERT_EQ(d.frames, 30);
    int sum = 0;
    for (int ms : d.delays) {
        EXPECT_TRUE(ms == 30 || ms == 40) << ms;
        sum += ms;
    }
    EXPECT_EQ(sum, 1000);
    d = Decode(krvonline::encodeClip(2));
    ASSERT_EQ(d.frames, 15);
    sum = 0;
    for (int ms : d.delays) {
        EXPECT_TRUE(ms == 60 || ms == 70) << ms;
        sum += ms;
    }
    EXPECT_EQ(sum, 1000);
    EXPECT_TRUE(FrameIs(d, 7, 14));
}

// Noise does not compress: 300 frames come to about 4.9 MB, over the limit; every other frame
// (about 2.45 MB) fits.
TEST(ReplayClip, TooLargeClipsKeepEveryOtherFrame) {
    Capture(300, true);
    EXPECT_TRUE(krvonline::encodeClip(1).empty());
    const std::vector<u8> gif = krvonline::finishClip();
    ASSERT_FALSE(gif.empty());
    EXPECT_LE(gif.size(), krvonline::kClipGifMax);
    EXPECT_TRUE(krvonline::validClip(gif));
    const Decoded d = Decode(gif);
    ASSERT_EQ(d.frames, 150);
    EXPECT_TRUE(FrameIs(d, 2, 4, true));
    EXPECT_TRUE(FrameIs(d, 149, 298, true));
    // Finishing ended the epoch: later frames are not stored.
    EXPECT_EQ(Port_QuelmCaptureEpoch(), 0u);
}

TEST(ReplayClip, FramesOfAnOldEpochAreDropped) {
    Capture(3);
    const u32 old = Port_QuelmCaptureEpoch();
    krvonline::ClipBegin();
    const u32 now = Port_QuelmCaptureEpoch();
    EXPECT_NE(now, old);
    EXPECT_EQ(krvonline::ClipFramesForTest(), 0u);
    krvonline::ClipCaptureForTest(old, Rgba(0).data());
    krvonline::ClipCaptureForTest(0, Rgba(0).data());
    EXPECT_EQ(krvonline::ClipFramesForTest(), 0u);
    krvonline::ClipCaptureForTest(now, Rgba(0).data());
    EXPECT_EQ(krvonline::ClipFramesForTest(), 1u);
    krvonline::ClipStop();
    krvonline::ClipCaptureForTest(now, Rgba(1).data());
    EXPECT_EQ(krvonline::ClipFramesForTest(), 1u);
}

// The renderer hands a picture over and goes on; the capture's worker converts it. Until then the
// picture is held (a second one is not taken, so the renderer keeps its buffer), and the frame
// stored is the one handed over. A picture whose epoch ends before it is converted is dropped.
TEST(ReplayClip, HandedPicturesAreHeldUntilConvertedAndStoredAsHanded) {
    Capture(4);
    const u32 epoch = Port_QuelmCaptureEpoch();
    const std::vector<u8> handed = Rgba(4), other = Rgba(77);
    krvonline::ClipWorkerHoldForTest(true);
    EXPECT_EQ(Port_QuelmCaptureFrame(epoch, handed.data()), 1);
    EXPECT_EQ(Port_QuelmCaptureBusy(), 1);
    EXPECT_EQ(Port_QuelmCaptureFrame(epoch, other.data()), 0) << "a second picture while one is held";
    EXPECT_EQ(krvonline::ClipFramesForTest(), 4u);
    EXPECT_EQ(Port_QuelmCaptureBusy(), 1);
    krvonline::ClipWorkerHoldForTest(false);
    Port_QuelmCaptureWait();
    EXPECT_EQ(Port_QuelmCaptureBusy(), 0);
    EXPECT_EQ(krvonline::ClipFramesForTest(), 5u);
    for (u32 f = 5; f < 9; f++) ASSERT_TRUE(krvonline::ClipCaptureForTest(epoch, Rgba(f).data()));
    const Decoded d = Decode(krvonline::encodeClip(1));
    ASSERT_EQ(d.frames, 9);
    for (int c = 4; c < 9; c++) EXPECT_TRUE(FrameIs(d, c, static_cast<u32>(c))) << "clip frame " << c;

    // Handed over, then the epoch ends (a new one starts, or the capture stops) before the worker
    // takes it: nothing is stored and the picture is let go.
    for (const bool restart : {true, false}) {
        krvonline::ClipBegin();
        const u32 now = Port_QuelmCaptureEpoch();
        krvonline::ClipWorkerHoldForTest(true);
        ASSERT_EQ(Port_QuelmCaptureFrame(now, handed.data()), 1);
        if (restart) krvonline::ClipBegin();
        else krvonline::ClipStop();
        krvonline::ClipWorkerHoldForTest(false);
        Port_QuelmCaptureWait();
        EXPECT_EQ(Port_QuelmCaptureBusy(), 0);
        EXPECT_EQ(krvonline::ClipFramesForTest(), 0u) << (restart ? "new epoch" : "stopped");
    }
}

// Shutting down while the worker converts: once the wait returns, nothing reads the picture, so
// its memory may go at once (the checked build reports a read of freed memory), whether the
// picture was stored or its epoch ended meanwhile.
TEST(ReplayClip, PicturesMayBeFreedOnceTheWaitReturns) {
    Capture(0);
    const std::vector<u8> source = Rgba(3, true);
    u32 taken = 0;
    for (int round = 0; round < 200; round++) {
        std::unique_ptr<u8[]> px(new u8[source.size()]);
        memcpy(px.get(), source.data(), source.size());
        taken += static_cast<u32>(Port_QuelmCaptureFrame(Port_QuelmCaptureEpoch(), px.get()));
        if (round % 3 == 1) std::this_thread::yield();
        if (round % 3 == 2) krvonline::ClipStop();
        Port_QuelmCaptureWait();
        EXPECT_EQ(Port_QuelmCaptureBusy(), 0);
        px.reset();
        if (round % 3 == 2) krvonline::ClipBegin();
    }
    EXPECT_EQ(taken, 200u);
    EXPECT_EQ(krvonline::ClipFramesForTest(), 2u) << "the last epoch's two pictures";
    krvonline::ClipStop();
}

// A frame of one colour fills the dictionary with ever longer runs and clears it at code 510;
// the image library decodes what the writer made.
TEST(ReplayClip, LzwRunsAndNoiseDecode) {
    Capture(8);
    const std::vector<u8> clip = krvonline::encodeClip(1);
    ASSERT_GT(clip.size(), 800u);
    for (int kind = 0; kind < 3; kind++) {
        std::vector<u8> frame(kClipPixels);
        for (int i = 0; i < kClipPixels; i++)
            frame[i] = kind == 0 ? 0xA5 : kind == 1 ? Pixel(3, i, true) : static_cast<u8>(i % 3 == 0 ? 1 : 200);
        std::vector<u8> gif(clip.begin(), clip.begin() + 800);  // header, colour table, loop
        krvonline::appendGifFrame(gif, frame.data(), 5);
        gif.push_back(0x3B);
        ASSERT_TRUE(krvonline::validClip(gif));
        const Decoded d = Decode(gif);
        ASSERT_EQ(d.frames, 1);
        EXPECT_EQ(d.delays[0], 50);
        EXPECT_TRUE(memcmp(d.rgb332.data(), frame.data(), kClipPixels) == 0) << "pattern " << kind;
        if (kind == 0) {
            EXPECT_LT(gif.size(), 800u + 1000) << "a flat frame compresses";
        }
    }
}

// 64-bit FNV-1a of `size` bytes.
u64 Fnv(const void *data, size_t size) {
    u64 h = 14695981039346656037ull;
    for (size_t i = 0; i < size; i++) h = (h ^ static_cast<const u8 *>(data)[i]) * 1099511628211ull;
    return h;
}

// Frame f of a match-like capture, by f % 4: one colour, noise, a gradient with a moving disc,
// and stripes of runs broken by noise (the low bits of every channel set, to be cut).
std::vector<u8> MixedRgba(u32 f) {
    std::vector<u8> px(kClipPixels * 4);
    for (int i = 0; i < kClipPixels; i++) {
        const int x = i % 160, y = i / 160, dx = x - 20 - static_cast<int>(f % 120), dy = y - 45;
        const u8 noise = Pixel(f, i, true);
        u8 c = 0;
        switch (f % 4) {
        case 0: c = static_cast<u8>(f * 11); break;
        case 1: c = noise; break;
        case 2: c = dx * dx + dy * dy < 200 ? 0xE4 : static_cast<u8>((x / 20) << 5 | (y / 12) << 2 | (f & 3)); break;
        default: c = (x + y / 3) % 16 < 13 ? static_cast<u8>(y * 3) : noise; break;
        }
        px[4 * i] = static_cast<u8>((c & 0xE0) | 0x1F);
        px[4 * i + 1] = static_cast<u8>((c & 0x1C) << 3 | 7);
        px[4 * i + 2] = static_cast<u8>((c & 3) << 6 | 0x3F);
        px[4 * i + 3] = 255;
    }
    return px;
}

// The writer's bytes for a spliced match of mixed frames, at both strides and for one frame of
// each kind alone: faster writers must give the same files.
TEST(ReplayClip, WriterBytesStayTheSame) {
    krvonline::ClipResetForTest();
    krvonline::ClipBegin();
    for (u32 f = 0; f < 333; f++) krvonline::ClipCaptureForTest(Port_QuelmCaptureEpoch(), MixedRgba(f).data());
    struct Case {
        unsigned stride;
        size_t size;
        u64 fnv;
    };
    for (const Case &c : {Case{1, 1834137, 9941871106512050417ull}, Case{2, 1203283, 14773308400077573924ull}}) {
        const std::vector<u8> gif = krvonline::encodeClip(c.stride);
        ASSERT_TRUE(krvonline::validClip(gif)) << c.stride;
        EXPECT_EQ(gif.size(), c.size) << "stride " << c.stride;
        EXPECT_EQ(Fnv(gif.data(), gif.size()), c.fnv) << "stride " << c.stride;
    }
    const u64 frameFnv[4] = {25046034310649322ull, 13648818723619236273ull, 6625149827148554844ull,
                             216795946100922539ull};
    for (u32 kind = 0; kind < 4; kind++) {
        const std::vector<u8> rgba = MixedRgba(40 + kind);
        std::vector<u8> frame(kClipPixels);
        for (int i = 0; i < kClipPixels; i++)
            frame[i] = static_cast<u8>((rgba[4 * i] & 0xE0) | (rgba[4 * i + 1] >> 3 & 0x1C) | rgba[4 * i + 2] >> 6);
        std::vector<u8> block;
        krvonline::appendGifFrame(block, frame.data(), 3);
        EXPECT_EQ(Fnv(block.data(), block.size()), frameFnv[kind]) << "kind " << kind;
    }
}

// Captures go on while clips are written on another thread (the clip is encoded outside the
// capture's lock): every clip still holds whole frames of consecutive captures, where a frame
// the ring overwrote during the encoding would mix two pictures. Pixels repeat every 256 frames.
TEST(ReplayClip, ClipsWrittenWhileCapturesGoOnHoldWholeConsecutiveFrames) {
    Capture(300);
    const u32 epoch = Port_QuelmCaptureEpoch();
    std::vector<std::vector<u8>> pictures;
    for (u32 f = 0; f < 256; f++) pictures.push_back(Rgba(f));
    std::atomic<bool> done{false};
    std::thread capturer([&] {
        for (u32 f = 300; f < 300 + 2000 && !done.load(); f++)
            krvonline::ClipCaptureForTest(epoch, pictures[f % 256].data());
    });
    std::vector<std::vector<u8>> clips;
    for (int i = 0; i < 3; i++) clips.push_back(krvonline::encodeClip(1));
    done.store(true);
    capturer.join();
    for (const std::vector<u8> &clip : clips) {
        ASSERT_TRUE(krvonline::validClip(clip));
        const Decoded d = Decode(clip);
        ASSERT_EQ(d.frames, 300);
        // The opening (or the oldest frames) up to the splice, then the latest frames.
        for (const auto &run : {std::pair<int, int>{4, 90}, std::pair<int, int>{94, 300}}) {
            u32 base = 0;
            while (base < 256 && !FrameIs(d, run.first, base)) base++;
            ASSERT_LT(base, 256u) << "clip frame " << run.first << " is not a captured picture";
            for (int c = run.first; c < run.second; c++)
                EXPECT_TRUE(FrameIs(d, c, base + static_cast<u32>(c - run.first))) << "clip frame " << c;
        }
    }
}

std::vector<u8> Bytes(const std::string &s) { return std::vector<u8>(s.begin(), s.end()); }

TEST(ReplayClip, DownloadedClipsAreCheckedBlockByBlock) {
    Capture(8);
    const std::vector<u8> clip = krvonline::encodeClip(1);
    ASSERT_TRUE(krvonline::validClip(clip));
    std::vector<u8> palette(768, 9);
    auto frames = [](int count, int w, int h) {
        std::vector<GifFrameSpec> f(static_cast<size_t>(count));
        for (GifFrameSpec &s : f) s.w = w, s.h = h, s.indexes.assign(static_cast<size_t>(w) * h, 2);
        return f;
    };
    std::vector<u8> comment = clip;
    const u8 text[] = {0x21, 0xFE, 0x03, 'a', 'b', 'c', 0x00};
    comment.insert(comment.begin() + 800, text, text + sizeof text);
    std::vector<u8> after = clip;
    after.push_back(0);
    std::vector<u8> codeSize = Bytes(GifFile(160, 90, palette, frames(1, 4, 4)));
    codeSize[13 + 768 + 8 + 10] = 9;
    std::vector<u8> outside = Bytes(GifFile(160, 90, palette, frames(1, 4, 4)));
    outside[13 + 768 + 8 + 1] = 157;  // left 157 + width 4 > 160
    struct Case {
        const char *name;
        std::vector<u8> gif;
        bool valid;
    };
    for (const Case &c : {Case{"small screen", Bytes(GifFile(128, 72, palette, frames(2, 128, 72))), true},
                          Case{"300 images", Bytes(GifFile(160, 90, palette, frames(300, 1, 1))), true},
                          Case{"301 images", Bytes(GifFile(160, 90, palette, frames(301, 1, 1))), false},
                          Case{"comment", comment, false}, Case{"after the trailer", after, false},
                          Case{"other screen", Bytes(GifFile(160, 91, palette, frames(1, 4, 4))), false},
                          Case{"code size 9", codeSize, false}, Case{"outside the screen", outside, false},
                          Case{"no trailer", std::vector<u8>(clip.begin(), clip.end() - 1), false},
                          Case{"cut in a block", std::vector<u8>(clip.begin(), clip.begin() + 2000), false},
                          Case{"no image", std::vector<u8>(clip.begin(), clip.begin() + 800), false},
                          Case{"short", std::vector<u8>(clip.begin(), clip.begin() + 13), false}}) {
        std::vector<u8> g = c.gif;
        if (std::string(c.name) == "no image") g.push_back(0x3B);
        EXPECT_EQ(krvonline::validClip(g), c.valid) << c.name;
    }
    // GIF87a is not a clip.
    std::vector<u8> old = clip;
    old[4] = '7';
    EXPECT_FALSE(krvonline::validClip(old));
}

// The backend's address is never read here: it is read once a process.
TEST(ReplayClip, RecordsForTheWorkerAndPreviewDeployments) {
    struct Case {
        const char *project;
        bool records;
    };
    for (const Case &c : {Case{"https://worker.zarnoth.example", true}, Case{"https://previews.zarnoth.example", true},
                          Case{"https://primary.zarnoth.example", false},
                          Case{"https://workers.zarnoth.example", false}, Case{"http://worker.zarnoth.example", false},
                          Case{"http://127.0.0.1:4000", false}, Case{"", false}, Case{nullptr, false}})
        EXPECT_EQ(krvonline::quelmTubeRecording(c.project), c.records) << (c.project ? c.project : "null");
    // Both labels are settings: another deployment's takes the place of the default one.
    Port_SettingTextSave("clip_worker_label", "games");
    Port_SettingTextSave("clip_preview_label", "");
    EXPECT_TRUE(krvonline::quelmTubeRecording("https://games.zarnoth.example"));
    EXPECT_FALSE(krvonline::quelmTubeRecording("https://worker.zarnoth.example"));
    EXPECT_FALSE(krvonline::quelmTubeRecording("https://previews.zarnoth.example"));
    Port_SettingTextSave("clip_worker_label", "worker");
    Port_SettingTextSave("clip_preview_label", "previews");
}

// Every conversion path the processor has gives the plain code's bytes, into the ring slot and
// into the opening's copy alike, on random pictures and on the channels' extremes.
TEST(ReplayClip, CapturePathsGiveThePlainBytes) {
    std::vector<u8> rgba(kClipPixels * 4);
    std::vector<u8> plain(kClipPixels), out(kClipPixels), copy(kClipPixels);
    u32 seed = 12345;
    for (int round = 0; round < 4; round++) {
        for (size_t i = 0; i < rgba.size(); i++) {
            seed = seed * 1103515245u + 12345u;
            rgba[i] = round == 3 ? static_cast<u8>(i % 8 < 4 ? 0xFF : 0) : static_cast<u8>(seed >> 24);
        }
        ASSERT_TRUE(krvonline::ClipToRgb332ForTest(0, rgba.data(), plain.data(), nullptr));
        for (int i = 0; i < kClipPixels; i += 997) {
            const u8 *p = &rgba[4 * static_cast<size_t>(i)];
            ASSERT_EQ(plain[static_cast<size_t>(i)], (p[0] & 0xE0) | (p[1] >> 5) << 2 | p[2] >> 6) << i;
        }
        for (int path = 0; path <= 2; path++) {
            std::fill(out.begin(), out.end(), 0x5A);
            std::fill(copy.begin(), copy.end(), 0xA5);
            if (!krvonline::ClipToRgb332ForTest(path, rgba.data(), out.data(), copy.data())) continue;
            EXPECT_TRUE(out == plain && copy == plain) << "path " << path << ", round " << round;
            std::fill(out.begin(), out.end(), 0x5A);
            krvonline::ClipToRgb332ForTest(path, rgba.data(), out.data(), nullptr);
            EXPECT_TRUE(out == plain) << "path " << path << " without a copy, round " << round;
        }
    }
}

}  // namespace
