// Replay clips. Byte 0 picks:
//   even: a downloaded clip (the rest) through the structural check; one that passes ends with
//         its trailer and has a 160 x 90 or 128 x 72 screen;
//   odd:  a frame of RGB332 bytes (the rest, repeated to 14,400) written as a one-frame clip with
//         delay byte 1; it passes the check and the image library's GIF reader gives back exactly
//         those bytes through the palette.
#include <stb/stb_image.h>

#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "online/replay_clip.h"
#include "port/online/replay_clip.h"

namespace {
std::vector<u8> sHeader;  // screen, colour table and loop extension of a written clip
}

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    std::vector<u8> rgba(krvonline::kClipPixels * 4, 0);
    krvonline::ClipBegin();
    for (u32 i = 0; i < krvonline::kClipMinFrames; i++)
        krvonline::ClipCaptureForTest(Port_QuelmCaptureEpoch(), rgba.data());
    const std::vector<u8> clip = krvonline::finishClip();
    sHeader.assign(clip.begin(), clip.begin() + 800);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2) return 0;
    if (!(data[0] & 1)) {
        if (krvonline::validClip(data + 1, size - 1)) {
            FUZZ_CHECK(data[size - 1] == 0x3B, "a clip ending in %02x", data[size - 1]);
            FUZZ_CHECK((data[7] == 160 && data[9] == 90) || (data[7] == 128 && data[9] == 72), "screen %ux%u", data[7],
                       data[9]);
        }
        return 0;
    }
    const u8 delay = data[1];
    const u8 *rest = data + 2;
    const size_t n = size - 2;
    std::vector<u8> frame(krvonline::kClipPixels, 0);
    if (n)
        for (size_t i = 0; i < frame.size(); i++) frame[i] = rest[i % n];
    std::vector<u8> gif = sHeader;
    krvonline::appendGifFrame(gif, frame.data(), delay);
    gif.push_back(0x3B);
    FUZZ_CHECK(krvonline::validClip(gif), "a written clip fails the check");
    int *delays = nullptr, w = 0, h = 0, z = 0, comp = 0;
    u8 *px = stbi_load_gif_from_memory(gif.data(), static_cast<int>(gif.size()), &delays, &w, &h, &z, &comp, 4);
    FUZZ_CHECK(px && w == krvonline::kClipW && h == krvonline::kClipH && z == 1, "written clip decodes %dx%dx%d", w, h,
               z);
    FUZZ_CHECK(delays && delays[0] == 10 * delay, "delay %d for %u", delays ? delays[0] : -1, delay);
    for (int i = 0; i < krvonline::kClipPixels; i++) {
        const u8 c = frame[i], *p = px + 4 * i;
        FUZZ_CHECK(p[0] == (c >> 5) * 255 / 7 && p[1] == ((c >> 2) & 7) * 255 / 7 && p[2] == (c & 3) * 85,
                   "pixel %d of %02x decodes to %u,%u,%u", i, c, p[0], p[1], p[2]);
    }
    stbi_image_free(px);
    stbi_image_free(delays);
    return 0;
}
