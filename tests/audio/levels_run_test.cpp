// The settings' sound levels heard in the program's mixed output: the game plays a duel of the
// synthetic data (its battle music a looping tone written here) with the device's mixed buffers
// captured to a file, once per settings file; the level the capture measures follows the music
// level.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/startup_list_format.h"
#include "support/adx_builder.h"
#include "support/game_run.h"
#include "support/test_support.h"

namespace {
constexpr int kRate = 44100;
constexpr int kPeriod = 64;      // samples per cycle of the tone
constexpr int kLoop = 64 * 128;  // samples of the looping file: whole cycles and whole blocks
constexpr double kAmplitude = 8000;

// A looping mono ADX tone. The blocks are found by running the decoder's own prediction (cut-off
// 0 gives coefficients 2 and -1), so the file decodes close to the sine without a real encoder.
std::string ToneFile() {
    AdxSpec spec;
    spec.rate = kRate;
    spec.total = kLoop;
    spec.loopOn = 1, spec.loopStart = 0, spec.loopEnd = kLoop;
    std::string frames;
    int s1 = 0, s2 = 0;
    for (int block = 0; block < kLoop / 32; block++) {
        const int scale = 24;
        std::string f(18, '\0');
        AdxPutBe(f, 0, scale - 1, 2);
        for (int i = 0; i < 32; i++) {
            const int n = block * 32 + i;
            const double want = kAmplitude * std::sin(2 * M_PI * n / kPeriod);
            const int pred = (8192 * s1 - 4096 * s2) >> 12;
            const int nib = std::clamp(static_cast<int>(std::lround((want - pred) / scale)), -8, 7);
            const int s = std::clamp(nib * scale + pred, -32768, 32767);
            s2 = s1, s1 = s;
            const uint8_t v = static_cast<uint8_t>(nib & 0xF);
            f[2 + i / 2] = static_cast<char>(static_cast<uint8_t>(f[2 + i / 2]) | (i & 1 ? v : v << 4));
        }
        frames += f;
    }
    return AdxBuild(spec, frames);
}

// The game's stream channel gains come with the disc's program, which the synthetic data lacks:
// the start-up data list gives the music channel (0) the gain that, with the default volume option,
// plays it at the volume the game asks for (256: 64 x 256 x 9 / 1,152 is the full 128).
void WriteMusicChannelGain(const std::string &dir) {
    const u32 table = Test_ProgramSymbol(dir + "/Zarnoth", "gAdxChannelGainTbl");
    ASSERT_NE(table, 0u);
    const s32 gain = 256;
    const std::string program = "gain" + std::string(reinterpret_cast<const char *>(&gain), 4);
    const StartupRecord record{table, kStartupSourceMenu, 4, 4};
    std::string list(kStartupHeaderSize, '\0');
    std::memcpy(&list[0], "QORD", 4);
    const u32 count = 1;
    std::memcpy(&list[4], &count, 4);
    list.append(reinterpret_cast<const char *>(&record), sizeof record);
    Startup_PutHash(reinterpret_cast<std::uint8_t *>(&list[0]),
                    Port_Fnv1a64(kStartupHashBasis, program.data() + record.offset, record.length));
    Test_WriteFile(dir + "/gamedata/disc/BIN/KLXP.BIN", program);
    Test_WriteFile(dir + "/Zarnoth.dat", list);
}

// The level of a capture of 32-bit float samples at `rate` x `channels` samples a second: the
// median RMS of its loud tenths of a second (at least half the loudest), so that the silence
// before the music and a fade at the end do not count. 0 when nothing was captured.
double Level(const std::string &capture, int rate, int channels) {
    const size_t n = capture.size() / 4;
    std::vector<float> pcm(n);
    if (n) std::memcpy(pcm.data(), capture.data(), n * 4);
    const size_t kPiece = static_cast<size_t>(std::max(rate * channels / 10, 1));
    std::vector<double> rms;
    for (size_t at = 0; at + kPiece <= n; at += kPiece) {
        double sum = 0;
        for (size_t k = at; k < at + kPiece; k++) sum += static_cast<double>(pcm[k]) * pcm[k];
        rms.push_back(std::sqrt(sum / kPiece));
    }
    if (rms.empty()) return 0;
    const double loudest = *std::max_element(rms.begin(), rms.end());
    std::vector<double> loud;
    for (double r : rms)
        if (r >= loudest / 2) loud.push_back(r);
    std::sort(loud.begin(), loud.end());
    return loud[loud.size() / 2];
}

struct DuelSound {
    double level = 0;
    std::string err;
};

// One duel of 180 frames (3 s at the console's pace) with this settings file; the mixed output
// goes to a file in the folder.
DuelSound PlayDuel(const std::string &dir, const std::string &settings, const std::string &name) {
    const std::string settingsPath = dir + "/" + name + ".txt", capture = dir + "/" + name + ".f32";
    Test_WriteFile(settingsPath, settings);
    std::remove(capture.c_str());
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA", "QOR_SETTINGS=" + settingsPath, "KRV_RENDER_TEST=1",
                                      "KRV_BATTLE_FRAMES=180", "QOR_GS=off", "QOR_PACED=1", "QOR_PAD_PLAY", "QOR_DEMO",
                                      "QOR_REPLAY=" + dir + "/duel.rep", "QOR_SOUND=1", "QOR_NOSOUND",
                                      "SDL_AUDIO_DRIVER=dummy", "KRV_TAG_AUDIO_FILE=" + capture},
                                     dir, 300);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out << r.err;
    const size_t line = r.err.find("tag audio capture: ");
    const size_t format = line == std::string::npos ? line : r.err.find(" rate=", line);
    int rate = 0, channels = 0;
    if (format != std::string::npos) std::sscanf(r.err.c_str() + format, " rate=%d channels=%d", &rate, &channels);
    EXPECT_GT(rate * channels, 0) << r.err;
    return {Level(Test_FileExists(capture) ? Test_ReadFile(capture) : "", rate, channels), r.err};
}
}  // namespace

// Music at 100, 40 and an out-of-range 500 (clamped to 200, with a message); the other levels at 0
// keep the battle's sound effects out of the measure.
TEST(SoundLevelsRun, TheMusicLevelScalesTheMixedOutput) {
    const std::string dir = Test_InstallGame("levels-run");
    Test_WriteFile(dir + "/gamedata/phnvus1/02077.bin", ToneFile());  // battle music 8
    WriteMusicChannelGain(dir);
    Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(2, 29, 400));
    const std::string quiet = "effects=0\nvoices=0\nstage_sounds=0\n";
    const DuelSound full = PlayDuel(dir, "music=100\n" + quiet, "full");
    const DuelSound lower = PlayDuel(dir, "music=40\n" + quiet, "lower");
    const DuelSound loud = PlayDuel(dir, "music=500\n" + quiet, "loud");
    // At 100 the tone is heard as written: RMS 8,000 / 32,768 / sqrt 2.
    ASSERT_NEAR(full.level, kAmplitude / 32768 / std::sqrt(2.0), 0.005) << full.err;
    EXPECT_NEAR(lower.level / full.level, 0.4, 0.01) << lower.err;
    EXPECT_NEAR(loud.level / full.level, 2.0, 0.04) << loud.err;
    EXPECT_NE(loud.err.find("qor: settings: music=500 is outside 0..200; 200 is used\n"), std::string::npos)
        << loud.err;
}
