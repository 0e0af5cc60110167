// The effect voices mixed on SDL's audio thread: 48 voices read the console's 4-bit ADPCM blocks
// from the sound RAM image one block at a time, resample them to 48 kHz by their pitch step with
// linear interpolation, apply distance gain, pan and fade-out, and sum with the radar cue into
// signed 16-bit stereo. Fixed buffers only: nothing is allocated here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "port/audio/audio.h"
#include "port/audio/sound_fx.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "snd_se_private.h"

namespace {
// Se_StreamCallback and PortSe_Mix cut a request into pieces of at most kSePiece frames for
// MixPiece. It zeroes two float buses, adds the radar cue, then each sounding voice whose bank is
// not paused, and clamps the sums into interleaved output. MixVoice pulls ADPCM blocks through
// NextBlock and SeDecodeBlock as its read position crosses a block's end. Voice, bank and cue
// state stays in gSe between pieces, so other threads must hold the stream's lock to change it;
// only the cue request is atomic.
constexpr int kFilter[8][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}, {0, 0}, {0, 0}, {0, 0}};
constexpr float kFadeStep = 0.0026041665f;  // 1/384: a stop fades in 8 ms
constexpr double kTwoPi = 6.283185307179586;

// Loads the voice's next block; false when there is none.
bool NextBlock(SeVoice &v) {
    if (v.last || static_cast<u64>(v.pos) + 16 > kSeSpuBytes) return false;
    const u8 *block = gSeSpu + v.pos;
    if (block[1] & 4) v.loopPos = v.pos;
    // Taken before the decode overwrites buf, so interpolation at index 0 still has its left
    // neighbour.
    v.prev = v.have ? v.buf[v.have - 1] : 0;
    SeDecodeBlock(block, v.buf, &v.h1, &v.h2);
    v.have = kSeBlockSamples;
    v.pos += 16;
    if (block[1] & 1) {
        // A zero loopPos means no loop start. The final block still plays out, as last is checked
        // at the next call.
        if ((block[1] & 2) && v.loopPos) v.pos = v.loopPos;
        else v.last = 1;
    }
    return true;
}

void MixCue(float *left, float *right, int frames) {
    // The swap takes the request and clears it in one step. Zero is kept for no request, so pan
    // travels as pan + 2: request 3 gives pan 1, hence gains of 0.78 left and 1.22 right.
    if (int req = SDL_SetAtomicInt(&gSe.cueRequest, 0)) {
        gSe.cueCursor = 0;
        gSe.cuePan = req - 2;
        if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagRadarCueMixed, kSeRate, gSe.cuePan);
    }
    float amp = static_cast<float>(Port_AudioLevels().effects) * Se_Gain() / 100.0f * 22000.0f;
    float fl = 1.0f - 0.22f * static_cast<float>(gSe.cuePan), fr = 1.0f + 0.22f * static_cast<float>(gSe.cuePan);
    for (int k = 0; k < frames && gSe.cueCursor < kSeCueSamples; k++, gSe.cueCursor++) {
        int j = gSe.cueCursor;
        // Two tones of 1488 samples start at 0 and 2112, leaving 624 samples of silence between
        // them.
        int o = j < 2112 ? j : j - 2112;
        if (o > 1487) continue;
        double t = o / 1488.0;
        double e = t < 0.1 ? 10 * t : (1 - t) * (1 - t);
        double s = j < 2112 ? std::sin((1040 + 220 * t) * o * kTwoPi / kSeRate) * e * amp
                            : std::sin((1620 + 220 * t) * o * kTwoPi / kSeRate) * e * amp * 0.7;
        left[k] += static_cast<float>(s) * fl;
        right[k] += static_cast<float>(s) * fr;
    }
}

void MixVoice(SeVoice &v, float *left, float *right, int frames) {
    if (v.owner >= 0) {
        float target = PortAudio_Gain(v.owner, v.bank == 4 || v.bank == 5);
        // Runs once per piece and closes 12% of the gap, so distance changes glide: from 0 towards
        // 1 it goes 0.12, then 0.2256.
        v.proximity += (target - v.proximity) * 0.12f;
        if (std::fabs(target - v.proximity) < 5e-4f) v.proximity = target;
        if (v.loopSound && !PortAudio_Alive(v.owner)) v.stopping = 1;
    }
    for (int k = 0; k < frames; k++) {
        // A loop, not a test, because a large step can cross more than one block in a frame.
        while (v.frac >= v.have) {
            v.frac -= v.have;
            if (!NextBlock(v)) {
                v.ended = 1;
                v.have = 0;
                v.on = 0;
                return;
            }
        }
        int i = static_cast<int>(v.frac);
        // Interpolating back to the previous sample avoids needing the next block: frac 2.25 gives
        // 0.75 * buf[1] + 0.25 * buf[2].
        float a = i == 0 ? static_cast<float>(v.prev) : v.buf[i - 1];
        float b = v.buf[i];
        float s = (a + static_cast<float>(v.frac - i) * (b - a)) * v.fade * v.proximity;
        v.frac += v.step;
        left[k] += v.gl * s;
        right[k] += v.gr * s;
        if (v.stopping) {
            v.fade -= kFadeStep;
            if (v.fade <= 0) {
                v.on = 0;
                return;
            }
        }
    }
}

void MixPiece(s16 *out, int frames) {
    float left[kSePiece] = {}, right[kSePiece] = {};
    MixCue(left, right, frames);
    for (SeVoice &v : gSe.voices)
        if (v.on && !gSe.banks[v.bank].paused) MixVoice(v, left, right, frames);
    for (int k = 0; k < frames; k++) {
        out[2 * k] = static_cast<s16>(std::clamp(left[k], -32768.0f, 32767.0f));
        out[2 * k + 1] = static_cast<s16>(std::clamp(right[k], -32768.0f, 32767.0f));
    }
}
}  // namespace

void SeDecodeBlock(const u8 *block, s16 *out, int *h1, int *h2) {
    int shift = block[0] & 15, filter = (block[0] >> 4) & 7;
    if (shift > 12) shift = 9;
    int f0 = kFilter[filter][0], f1 = kFilter[filter][1];
    for (int n = 0; n < kSeBlockSamples; n++) {
        int nib = (block[2 + n / 2] >> ((n & 1) * 4)) & 15;
        // Shifting the nibble to the top of 16 bits gives it its sign: 15 becomes -4096, and with
        // shift 12 it becomes -1.
        int raw = static_cast<s16>(static_cast<u16>(nib << 12)) >> shift;
        // Adding 32 rounds the division by 64. The clamped result feeds the history, so the next
        // sample predicts from what was output.
        int s = std::clamp(raw + ((f0 * *h1 + f1 * *h2 + 32) >> 6), -32768, 32767);
        *h2 = *h1;
        *h1 = s;
        out[n] = static_cast<s16>(s);
    }
}

void PortSe_Mix(s16 *out, int frames) {
    for (int done = 0; done < frames;) {
        int n = std::min(frames - done, kSePiece);
        MixPiece(out + 2 * done, n);
        done += n;
    }
}

void SDLCALL Se_StreamCallback(void *, SDL_AudioStream *stream, int additional, int) {
    s16 piece[2 * kSePiece];
    for (int frames = additional / 4; frames > 0;) {
        int n = std::min(frames, kSePiece);
        MixPiece(piece, n);
        SDL_PutAudioStreamData(stream, piece, n * 4);
        frames -= n;
    }
}
