// The ADX reader and decoder over a whole file as it comes from the data folder (or the user's
// songs folder): the header checks, loop points, up to 4 decode calls, a seek back to the
// start, and the time stretch fed from the decoder. Properties: a call never writes more than
// 512 frames; a stream without a loop never gives more frames than its header's total; decoding
// again from a seek to 0 repeats the first call's frames; a hop never passes the stretch buffer.
// Also the disc-length lookup over the first bytes as a path.
#include <cstring>
#include <string>

#include "audio/snd_adx.h"
#include "fuzz_support.h"

namespace {
AdxStretch sStretch;
s16 sOut[kStretchInFrames * 2];

// -15..15, or unset.
int PanOf(u8 b) {
    int p = b % 32 - 16;
    return p == -16 ? kAdxPanUnset : p;
}

int PullFrom(void *user, s16 *out) { return Adx_Decode(static_cast<AdxDecoder *>(user), 0, out); }
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    std::string path(reinterpret_cast<const char *>(data), size < 80 ? size : 80);
    Adx_DiscBlanks(path.c_str());

    u32 start, end;
    Adx_Loop(data, size, size >= 16 ? 0xFFFFFFFFu : 0, &start, &end);
    AdxHeader h;
    if (!Adx_ReadHeader(data, size, &h)) return 0;
    Adx_Blanks(h.rate, h.total);

    AdxDecoder d;
    Adx_Open(&d, data, size, h);
    // The last header bytes choose pans and the mono switch, as the game would set them.
    int mono = data[63] & 1;
    d.pan[0] = PanOf(data[62]);
    d.pan[1] = PanOf(data[61]);
    static s16 first[kAdxDecodeFrames * 2], again[kAdxDecodeFrames * 2], buf[kAdxDecodeFrames * 2];
    int firstN = Adx_Decode(&d, mono, first);
    FUZZ_CHECK(firstN >= 0 && firstN <= kAdxDecodeFrames, "a call gave %d frames", firstN);
    u64 frames = static_cast<u64>(firstN);
    for (int call = 1; call < 4; call++) {
        int n = Adx_Decode(&d, mono, buf);
        FUZZ_CHECK(n >= 0 && n <= kAdxDecodeFrames, "a call gave %d frames", n);
        if (n == 0) break;
        frames += static_cast<u64>(n);
    }
    if (!d.loop) FUZZ_CHECK(frames <= h.total, "%llu frames from a stream of %u", (unsigned long long)frames, h.total);

    Adx_Seek(&d, 0);
    int againN = Adx_Decode(&d, mono, again);
    if (d.total == h.total)
        FUZZ_CHECK(againN == firstN && memcmp(first, again, sizeof(s16) * 2 * static_cast<size_t>(firstN)) == 0,
                   "decoding after a seek to 0 differs (%d and %d frames)", firstN, againN);

    Adx_Seek(&d, static_cast<u64>(data[60]) * 97);
    sStretch.n = sStretch.hasTail = 0;
    sStretch.skip = 0.0;
    for (int hop = 0; hop < 2; hop++) {
        int consumed = 0;
        // Rates up to 111,000 Hz reach all three hop sizes; the seek range grows with the rate.
        u32 rate = 1000 + h.rate % 110000;
        int n = Stretch_Hop(&sStretch, rate, 500 + data[59] * 8, PullFrom, &d, sOut, &consumed);
        FUZZ_CHECK(n >= 0 && n <= kStretchInFrames, "a hop gave %d frames", n);
        FUZZ_CHECK(sStretch.n >= 0 && sStretch.n <= kStretchInFrames, "the stretch holds %d frames", sStretch.n);
        if (n == 0) break;
    }
    return 0;
}
