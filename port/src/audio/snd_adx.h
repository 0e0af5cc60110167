// Internals of the stream players shared by their files: the ADX reader and decoder
// (snd_adx_decode.cpp), the time stretcher (snd_adx_timing.cpp) and the player table
// (snd_adx.cpp). Tests, benchmarks and fuzz targets use the decoder through this header.
#pragma once
#include "port/core/types.h"

struct PortPcm;

enum {
    kAdxHeaderMin = 64,     // bytes a playable file has at least
    kAdxBlockSamples = 32,  // samples per channel in one 18-byte frame
    kAdxFrameBytes = 18,
    kAdxDecodeBlocks = 16,                                   // blocks one decode call runs
    kAdxDecodeFrames = kAdxBlockSamples * kAdxDecodeBlocks,  // 512 stereo frames at most per call
    kAdxPanUnset = -128,
};

// The fields of an ADX header the players use.
struct AdxHeader {
    u32 data;      // byte offset of the first frame
    int channels;  // 1 or 2
    u32 rate;      // Hz
    u32 total;     // samples per channel
    u32 cutoff;    // high-pass cut-off frequency (Hz)
};

// 1 when the bytes start with a header of the kind the game uses (magic, encoding 3, 18-byte
// frames, 4 bits, 1 or 2 channels, not encrypted) and at least kAdxHeaderMin bytes.
int Adx_ReadHeader(const u8 *bytes, size_t size, AdxHeader *out);
// 1 with the loop's start and end samples, else 0 with both 0.
int Adx_Loop(const u8 *bytes, size_t size, u32 total, u32 *start, u32 *end);
// The prediction coefficients for a cut-off frequency at a sample rate.
void Adx_Coefs(u32 cutoff, u32 rate, int *c1, int *c2);
// Length in vertical blanks (60,000 per 1,001 seconds), one blank more than the rounded-up count.
s64 Adx_Blanks(u32 rate, u64 frames);

// One stream's decoding state. `file` is the whole file; the owner keeps it alive.
struct AdxDecoder {
    const u8 *file;
    size_t size;
    u32 data;
    int channels;
    u32 rate, total;
    int loop;
    u32 loopStart, loopEnd;
    u32 pos;  // next sample to decode (a block start)
    int c1, c2;
    int hist[2][2];      // per channel the last two samples
    int loopHist[2][2];  // the history at the loop start
    int loopHistSet;
    int pan[2];         // -15 (left) .. 15 (right), kAdxPanUnset
    PortPcm *lossless;  // replaces the ADX data when set (the music player's lossless copy)
    u32 losslessPos;
};

// Sets the decoder up for a file whose header Adx_ReadHeader accepted: position 0, clear
// histories, loop points from the header, pans unset.
void Adx_Open(AdxDecoder *d, const u8 *file, size_t size, const AdxHeader &h);
// Decodes up to kAdxDecodeFrames interleaved stereo frames into `out`; 0 when the stream ended.
// `mono` is the output mono switch.
int Adx_Decode(AdxDecoder *d, int mono, s16 *out);
// Moves to sample `sample` (rounded down to its block), decoding from the start so that the
// prediction history is the one a continuous play would have. Past the end of a looping stream
// the position wraps into the loop.
void Adx_Seek(AdxDecoder *d, u64 sample);

// The synchronised overlap-add time stretch of one stream (speed in thousandths).
enum {
    kStretchInFrames = 12288,
    kStretchTailFrames = 512,
    kStretchFillLimit = 11776,  // no more decoding once this many frames wait
    kStretchHopMax = 3584,
};
struct AdxStretch {
    s16 in[kStretchInFrames * 2];
    int n;
    s16 tail[kStretchTailFrames * 2];
    int hasTail;
    double skip;  // fractional input frames carried to the next hop
};
// A source of up to kAdxDecodeFrames stereo frames per call; 0 at the end.
typedef int (*AdxPull)(void *user, s16 *out);
// Builds the next hop into `out` (room for kStretchInFrames frames); returns the frames written
// (0: the stream has ended). `consumed`, when given, receives the input frames dropped.
int Stretch_Hop(AdxStretch *st, u32 rate, int speed, AdxPull pull, void *user, s16 *out, int *consumed);

// ---- fighters' streams ----

enum {
    kAdxActorPutMax = 4096,  // stereo frames an actor stream hands over per call; the rest is dropped
};
// Scales up to kAdxActorPutMax stereo frames of a fighter's stream by its distance gain in place:
// each frame takes `*gain`, which then moves towards `target` by (target - gain) / (rate x 0.08)
// and snaps to it within 5e-5 (a glide with an 80 ms time constant at any rate). Returns the
// frames kept.
int Adx_DistanceScale(s16 *frames, int n, float *gain, float target, u32 rate);

// ---- stream timing (snd_adx_timing.cpp) ----

struct PortAdxView;
// 1 when stream status must not depend on the host's audio: QOR_SYNCTEST or QOR_SOUND_TICKS (read
// once), an online session or a networked tag-team room.
int Adx_ByTicks();
// The disc's own length in blanks of a disc stream path; 0 unknown, -1 endless.
int Adx_DiscBlanks(const char *path);
// Sets a player's view when its stream starts; `found` is 0 when the file is missing here.
void Adx_ViewStart(PortAdxView *view, int player, const char *path, int found);
// Forgets the switches and the warning read once (tests only).
void Adx_TimingResetForTest();

// Closes the shared device so that the next use opens it again (snd_device.cpp; tests only).
void Port_AudioDeviceResetForTest();

// ---- test access (snd_adx.cpp) ----

struct PortAdxt;
struct PortMaSound;
struct SDL_AudioStream;
// 0: started streams stay unbound, so a test pulls their audio itself.
void PortAdx_SetBindForTest(int bind);
SDL_AudioStream *PortAdx_StreamForTest(PortAdxt *player);
PortMaSound *PortAdx_SoundForTest(PortAdxt *player);
PortAdxt *PortAdx_PlayerForTest(int index);
// The decoder's next sample and the file a player plays.
u32 PortAdx_PosForTest(PortAdxt *player);
const char *PortAdx_PathForTest(PortAdxt *player);
