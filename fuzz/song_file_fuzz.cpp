// A user's song or voice clip through the audio library's decoders, with the calls the game makes
// on one: the format check, the length in vertical blanks for the music timing, a start on the
// engine (panned, sought, paused and stopped), the 16-bit reader of a lossless copy (opened with
// the file's own channels, rate and length), and the clip decoder of emotes. Byte 0 picks the
// file's name (.mp3, .wav, .flac or no extension, found by its first bytes); the rest is the file.
// Properties: the reader gives at most the frames asked and the same frames again after a seek
// to the start (when the first pass gave any); a clip is at most a minute and is refused only
// when it gives nothing.
#include <cstring>
#include <string>
#include <vector>

#include <miniaudio.h>

#include "audio/snd_adx.h"
#include "fuzz_support.h"
#include "port/audio/ma_music.h"

namespace {
const char *const kNames[] = {"song.mp3", "song.wav", "song.flac", "song"};
std::string sDir;
constexpr int kChunk = 512;
constexpr int kChunks = 8;

// Up to kChunks reads of kChunk frames, until one comes short.
std::vector<short> ReadSome(PortPcm *pcm, int channels) {
    std::vector<short> out;
    std::vector<short> buf(static_cast<size_t>(kChunk) * static_cast<size_t>(channels) + 1, 0x5A5A);
    for (int i = 0; i < kChunks; i++) {
        int got = PortPcm_Read(pcm, buf.data(), kChunk);
        FUZZ_CHECK(got >= 0 && got <= kChunk, "a read gave %d frames for %d", got, kChunk);
        FUZZ_CHECK(buf.back() == 0x5A5A, "a read wrote past its %d frames", kChunk);
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<size_t>(got) * static_cast<size_t>(channels));
        if (got < kChunk) break;
    }
    return out;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    sDir = Fuzz_TempDir("song_file");
    PortMa_ResetForTest(1);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 256 * 1024) return 0;
    const std::string path = sDir + "/" + kNames[data[0] & 3];
    Fuzz_WriteFile(path, data + 1, size - 1);
    const int ours = PortMa_Format(path.c_str());
    FUZZ_CHECK(ours || (data[0] & 3) == 3, "a song named %s is not taken", kNames[data[0] & 3]);
    if (!ours) return 0;

    PortMa_Blanks(path.c_str());
    if (PortMaSound *s = PortMa_Start(path.c_str(), data[0] >> 2 & 1)) {
        PortMa_SetPan(s, static_cast<s8>(data[0]) >> 4, -15);
        PortMa_SetVolume(s, 0.5f);
        PortMa_Seek(s, static_cast<unsigned long long>(size) * 37);
        PortMa_Rate(s);
        PortMa_Pause(s, 1);
        PortMa_AtEnd(s);
        PortMa_Pause(s, 0);
        PortMa_Stop(s);
    }

    // The lossless copy is opened only with its own shape: take it from a plain decoder (floats, as
    // the game reads).
    ma_decoder probe;
    ma_decoder_config dc = ma_decoder_config_init(ma_format_f32, 0, 0);
    if (ma_decoder_init_file(path.c_str(), &dc, &probe) == MA_SUCCESS) {
        ma_uint64 frames = 0;
        const bool known = ma_decoder_get_length_in_pcm_frames(&probe, &frames) == MA_SUCCESS;
        const int channels = static_cast<int>(probe.outputChannels);
        const unsigned rate = probe.outputSampleRate;
        ma_decoder_uninit(&probe);
        if (known && channels >= 1 && channels <= 8) {
            Adx_Blanks(rate, frames);
            if (PortPcm *pcm = PortPcm_Open(path.c_str(), channels, rate, frames)) {
                std::vector<short> first = ReadSome(pcm, channels);
                if (PortPcm_Seek(pcm, 0)) {
                    std::vector<short> again = ReadSome(pcm, channels);
                    // A damaged first frame can end the first pass where a seek's rescan finds the
                    // next one; frames once read must read the same again.
                    FUZZ_CHECK(first.empty() || first == again,
                               "a seek to the start reads other frames (%zu, then %zu samples)", first.size(),
                               again.size());
                }
                PortPcm_Seek(pcm, frames / 2);
                ReadSome(pcm, channels);
                PortPcm_Close(pcm);
            }
        }
    }

    std::vector<short> clip;
    const int ok = PortMa_DecodeEmote(path.c_str(), &clip);
    FUZZ_CHECK(clip.size() <= 60u * 32000u, "a clip of %zu samples", clip.size());
    FUZZ_CHECK(!ok || !clip.empty(), "a clip taken without samples");
    return 0;
}
