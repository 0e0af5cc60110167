// Private to the sound-effect driver (snd_se*.cpp) and the spatial layer, shared with tests, the
// benchmark and the bank fuzz target.
#pragma once
#include <cstddef>

#include "port/core/types.h"

enum : u32 {
    kSeVoices = 48,
    kSeSlots = 8,
    kSeActors = 10,
    kSeSpuBytes = 20u << 20,    // the sound RAM image
    kSeConsoleSpu = 0x200000u,  // the console's own 2 MiB
    kSeMiB = 1u << 20,
    kSeHdLimit = 32768,  // chunk search limits
    kSeSqLimit = 16384,
};
constexpr int kSeBlockSamples = 28;
constexpr int kSePiece = 512;  // frames mixed at once
constexpr int kSeCueSamples = 4320;
constexpr int kSeRate = 48000;

// Bytes of bank data that may be read: header data from the game image or from a bank file.
struct SeBytes {
    const u8 *p;
    u32 size;
};

// Offset of the chunk whose 8-byte tag is "IECS" + `name` reversed, searched at 4-byte steps while
// the tag offset + 16 stays within min(limit, size); -1 when there is none.
long SeChunk(SeBytes data, u32 limit, const char *name);

// What an effect id of a bank plays: its sample offset from the bank's base, rate and loop flag.
struct SeSample {
    u32 offset;
    u32 rate;
    int loop;
};
// Resolves an effect id through the sequences (SQ), the set table and the sample list (HD); every
// read is bounded by its chunk limit and the data's size. False when the bank cannot play it.
bool SeResolve(SeBytes hd, SeBytes sq, int id, SeSample *out);

// A bank file's three parts (offsets into the file).
struct SeBankParts {
    u32 hd, hdSize, sq, sqSize, bd, bdSize;
};
bool SeSplitBankFile(const u8 *file, size_t size, SeBankParts *out);

// One ADPCM block of 16 bytes into 28 samples; h1, h2 carry the prediction history.
void SeDecodeBlock(const u8 *block, s16 *out, int *h1, int *h2);

// The sound RAM image (20 MiB).
u8 *PortSe_Spu();
// Mixes `frames` stereo frames into `out` as the stream callback would (no device needed).
void PortSe_Mix(s16 *out, int frames);
// Voices sounding now; a voice's fields for tests.
struct SeVoiceInfo {
    int on, bank, id, handle, stopping;
    u32 serial;
    double step;
    float gl, gr, fade;
};
SeVoiceInfo PortSe_VoiceForTest(int voice);
// Lets the driver work without a stream (tests mix with PortSe_Mix); clears banks, voices,
// owners, records and switches.
void PortSe_ResetForTest(int streamless);
// The spatial layer's state back to its start; `nowMs` overrides the clock when non-negative.
void PortAudio_ResetForTest(long long nowMs);
// The emote mixer's output (mono 32 kHz) for tests.
void PortAudio_MixEmotes(s16 *out, int samples);
// Moves the spatial layer's fake clock (tests).
void PortAudio_SetNowForTest(long long nowMs);
