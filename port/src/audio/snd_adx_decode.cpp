// ADX reader and decoder: 4-bit adaptive differential PCM in 18-byte frames (a big-endian
// scale and 32 nibbles per channel and block), decoded into interleaved stereo 16-bit frames
// with the player's pans and the mono switch. Integer arithmetic only, no allocation: it runs
// in the audio callback.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "port/audio/ma_music.h"
#include "snd_adx.h"

namespace {
u32 Be16(const u8 *p) { return (static_cast<u32>(p[0]) << 8) | p[1]; }
u32 Be32(const u8 *p) { return (Be16(p) << 16) | Be16(p + 2); }

s16 Clamp16(int v) { return static_cast<s16>(std::clamp(v, -32768, 32767)); }

// Element `ch` is the weight of input channel `ch` in that output side. A mono file leaves index 1
// at zero, so the mix in Adx_Decode can use both terms for either kind of file.
struct Gains {
    float l[2], r[2];
};

// Unset pans keep a stereo file's sides apart and centre a mono file; a pan only attenuates the
// far side; equal pans on a stereo file keep its image.
Gains ChannelGains(const AdxDecoder &d, int mono) {
    Gains g{};
    for (int ch = 0; ch < d.channels; ch++) {
        int p = d.pan[ch];
        if (p == kAdxPanUnset) {
            if (d.channels == 1) g.l[ch] = g.r[ch] = 1.0f;
            else g.l[ch] = ch == 0 ? 1.0f : 0.0f, g.r[ch] = ch == 0 ? 0.0f : 1.0f;
        } else if (mono) {
            g.l[ch] = g.r[ch] = 1.0f;
        } else if (p > 0) {
            // Pan 5 on a channel gives left 10/15 = 0.67 and right 1; pan 15 silences the left
            // side.
            g.l[ch] = static_cast<float>(15 - p) / 15.0f, g.r[ch] = 1.0f;
        } else {
            g.l[ch] = 1.0f, g.r[ch] = static_cast<float>(p + 15) / 15.0f;
        }
    }
    if (d.channels == 2) {
        if (mono) {
            // Half of each side, so two full-scale channels add up to no more than full scale.
            g = Gains{{0.5f, 0.5f}, {0.5f, 0.5f}};
        } else if (d.pan[0] == d.pan[1]) {
            int p = d.pan[0];
            float e = 1.0f, r = 1.0f;
            if (p != kAdxPanUnset && p > 0) e = static_cast<float>(15 - p) / 15.0f;
            if (p != kAdxPanUnset && p < 0) r = static_cast<float>(p + 15) / 15.0f;
            g = Gains{{e, 0.0f}, {0.0f, r}};
        }
    }
    return g;
}

// One block of one channel into 32 samples, carrying the history.
void DecodeFrame(const u8 *frame, int c1, int c2, int *hist, int *out) {
    // The stored scale is one less than the factor, so a stored 0 still multiplies by 1.
    int scale = static_cast<int>(Be16(frame)) + 1;
    int s1 = hist[0], s2 = hist[1];
    for (int i = 0; i < kAdxBlockSamples; i++) {
        u8 b = frame[2 + i / 2];
        // The high nibble comes first. Values 8 to 15 stand for -8 to -1, so 0xF becomes -1.
        int n = (i & 1) ? (b & 0xF) : (b >> 4);
        if (n & 8) n -= 16;
        // The coefficients carry 12 fractional bits, hence the shift. With a clear history, nibble
        // 3 and factor 100 give 300. The clamped value is what enters the history, so clamping
        // later would change the samples that follow.
        int s = std::clamp(n * scale + ((c1 * s1 + c2 * s2) >> 12), -32768, 32767);
        s2 = s1;
        s1 = s;
        out[i] = s;
    }
    hist[0] = s1;
    hist[1] = s2;
}
}  // namespace

int Adx_ReadHeader(const u8 *b, size_t size, AdxHeader *out) {
    if (size < kAdxHeaderMin || b[0] != 0x80 || b[1] != 0x00) return 0;
    if (b[4] != 3 || b[5] != kAdxFrameBytes || b[6] != 4 || (b[7] != 1 && b[7] != 2)) return 0;
    if (b[19] & 0x08) return 0;  // encrypted
    // The stored offset counts from byte 4, so a stored 32 puts the first frame at byte 36.
    out->data = Be16(b + 2) + 4;
    out->channels = b[7];
    out->rate = Be32(b + 8);
    out->total = Be32(b + 12);
    out->cutoff = Be16(b + 16);
    return 1;
}

int Adx_Loop(const u8 *b, size_t size, u32 total, u32 *start, u32 *end) {
    *start = *end = 0;
    if (size < 20 || b[0] != 0x80 || b[1] != 0x00 || (b[7] != 1 && b[7] != 2) || b[19] != 0) return 0;
    u32 base, minData;
    // The two header versions keep the same loop fields at different places: the start sample is
    // at byte 28 or 40 and the end sample at byte 36 or 48. Both fit in kAdxHeaderMin bytes, which
    // is as much as Adx_ViewStart reads.
    if (b[18] == 3) base = 20, minData = 50;
    else if (b[18] == 4) base = 32, minData = 62;
    else return 0;
    if (Be16(b + 2) + 4 < minData || size < base + 20) return 0;
    u32 s = Be32(b + base + 8), e = Be32(b + base + 16);
    // An empty or reversed loop is refused. Adx_Seek relies on this: it divides by the loop's
    // length, which must not be zero.
    if (Be32(b + base + 4) == 0 || s >= e || e > total) return 0;
    *start = s;
    *end = e;
    return 1;
}

void Adx_Coefs(u32 cutoff, u32 rate, int *c1, int *c2) {
    *c1 = *c2 = 0;
    if (rate == 0) return;  // no header of a playable file has it; keeps the maths defined
    // Fixed point with 12 fractional bits: c1 is 2c and c2 is -c squared, each times 4096. A
    // cut-off of 500 Hz at 44100 Hz gives c = 0.8953, so c1 = 7334 and c2 = -3283.
    double z = std::cos(2.0 * M_PI * cutoff / rate);
    double a = std::sqrt(2.0) - z, b = std::sqrt(2.0) - 1.0;
    double c = (a - std::sqrt((a + b) * (a - b))) / b;
    *c1 = static_cast<int>(c * 8192.0);
    *c2 = static_cast<int>(c * c * -4096.0);
}

s64 Adx_Blanks(u32 rate, u64 frames) {
    if (rate == 0) return 0;
    u64 per = static_cast<u64>(rate) * 1001;
    // The division rounds up and one more blank is added. 44100 frames at 44100 Hz last 59.94
    // blanks, which makes 60 and then 61; zero frames give 1.
    return static_cast<s64>((per + frames * 60000 - 1) / per + 1);
}

void Adx_Open(AdxDecoder *d, const u8 *file, size_t size, const AdxHeader &h) {
    // This also clears `lossless`, so a lossless copy has to be attached after this call.
    memset(d, 0, sizeof *d);
    d->file = file;
    d->size = size;
    d->data = h.data;
    d->channels = h.channels;
    d->rate = h.rate;
    d->total = h.total;
    d->loop = Adx_Loop(file, size, h.total, &d->loopStart, &d->loopEnd);
    Adx_Coefs(h.cutoff, h.rate, &d->c1, &d->c2);
    d->pan[0] = d->pan[1] = kAdxPanUnset;
}

int Adx_Decode(AdxDecoder *d, int mono, s16 *out) {
    Gains g = ChannelGains(*d, mono);
    int written = 0;
    for (int step = 0; step < kAdxDecodeBlocks; step++) {
        u32 f = d->pos, end;
        if (d->loop) {
            end = d->loopEnd;
            // The loop restarts at the start of the block that holds loopStart, since decoding
            // only works from whole blocks: a start of 100 goes back to 96.
            u32 loopBlock = d->loopStart & ~31u;
            if (f < end) {
                // First arrival at the loop's block: the history is kept so that later passes
                // predict from the same two samples as the first one.
                if (!d->loopHistSet && f == loopBlock) {
                    memcpy(d->loopHist, d->hist, sizeof d->hist);
                    d->loopHistSet = 1;
                }
            } else {
                f = d->pos = loopBlock;
                if (d->loopHistSet) memcpy(d->hist, d->loopHist, sizeof d->hist);
                else memcpy(d->loopHist, d->hist, sizeof d->hist), d->loopHistSet = 1;
            }
        } else {
            end = d->total;
            if (f >= end) break;
        }
        u32 blockStart = f & ~31u;
        // The last block is cut at the end. With an end of 1010 the block at 992 yields 18
        // samples; `pos` then becomes 1024, and the next step wraps or stops.
        int n = static_cast<int>(std::min<u32>(end - blockStart, kAdxBlockSamples));
        int samples[2][kAdxBlockSamples];
        if (d->lossless) {
            int want = static_cast<int>(std::min<u32>(end - f, kAdxBlockSamples));
            // Reading on in order needs no seek. One is made after a loop wrap or an Adx_Seek,
            // when the two positions differ.
            if (f != d->losslessPos && !PortPcm_Seek(d->lossless, f)) return written;
            s16 pcm[kAdxBlockSamples * 2];
            int got = PortPcm_Read(d->lossless, pcm, want);
            if (got < want) return written;
            d->losslessPos = f + static_cast<u32>(got);
            for (int i = 0; i < got; i++)
                for (int ch = 0; ch < d->channels; ch++) samples[ch][f - blockStart + i] = pcm[i * d->channels + ch];
        } else {
            u64 block = blockStart / kAdxBlockSamples;
            // Byte just past this block's last frame, in 64 bits so that large sample positions do
            // not overflow. A block holds one frame per channel, one after the other.
            u64 need = d->data + (block * d->channels + d->channels) * kAdxFrameBytes;
            if (need > d->size) {  // truncated file: it ends at the last whole block
                d->loop = 0;
                // With `total` set to the current position, the next call stops at once and
                // returns 0.
                d->total = f;
                break;
            }
            for (int ch = 0; ch < d->channels; ch++) {
                const u8 *frame = d->file + d->data + (block * d->channels + ch) * kAdxFrameBytes;
                DecodeFrame(frame, d->c1, d->c2, d->hist[ch], samples[ch]);
            }
        }
        for (int i = static_cast<int>(f & 31); i < n; i++) {
            int s0 = samples[0][i], s1 = d->channels == 2 ? samples[1][i] : 0;
            out[written * 2] = Clamp16(static_cast<int>(g.l[0] * s0 + g.l[1] * s1));
            out[written * 2 + 1] = Clamp16(static_cast<int>(g.r[0] * s0 + g.r[1] * s1));
            written++;
        }
        d->pos = blockStart + kAdxBlockSamples;
    }
    return written;
}

void Adx_Seek(AdxDecoder *d, u64 sample) {
    u32 loopBlock = d->loopStart & ~31u;
    // One pass runs from the loop's block to loopEnd, as in Adx_Decode. With a start of 100 and an
    // end of 1010 a pass has 914 samples, so sample 1110 becomes 96 + 1014 % 914 = 196, and then
    // block 192.
    if (d->loop && sample >= d->loopEnd) sample = loopBlock + (sample - loopBlock) % (d->loopEnd - loopBlock);
    u32 target = static_cast<u32>(std::min<u64>(sample, d->loop ? d->loopEnd : d->total)) & ~31u;
    memset(d->hist, 0, sizeof d->hist);
    d->loopHistSet = 0;
    d->pos = target;
    if (d->lossless) return;  // no history to rebuild: the copy is read where the decoder stands
    int scratch[kAdxBlockSamples];
    // Each block depends on the samples before it, so the cost grows with the target position. The
    // output is thrown away; only the histories matter, which is why the channels can share
    // `scratch`.
    for (u32 f = 0; f < target; f += kAdxBlockSamples) {
        if (d->loop && f == loopBlock) {
            memcpy(d->loopHist, d->hist, sizeof d->hist);
            d->loopHistSet = 1;
        }
        u64 block = f / kAdxBlockSamples;
        if (d->data + (block * d->channels + d->channels) * kAdxFrameBytes > d->size) {
            d->loop = 0;  // truncated: ends here, as a play would
            d->total = d->pos = f;
            return;
        }
        for (int ch = 0; ch < d->channels; ch++)
            DecodeFrame(d->file + d->data + (block * d->channels + ch) * kAdxFrameBytes, d->c1, d->c2, d->hist[ch],
                        scratch);
    }
}
