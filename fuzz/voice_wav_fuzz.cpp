// The WAV file voice plays in place of the microphone in test runs: any bytes as a file, read and
// converted to 16 kHz mono 16-bit. A file that reads gives 1 to 9,600,000 samples; written back as
// a 16 kHz mono 16-bit file, those samples read back unchanged.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "voice/voice_core.h"

namespace {
std::string Wav16k(const std::vector<int16_t> &samples) {
    std::string w;
    auto u32 = [&](uint32_t v) { w.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { w.append(reinterpret_cast<const char *>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    w = "RIFF";
    u32(36 + bytes);
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    u32(32000);
    u16(2);
    u16(16);
    w += "data";
    u32(bytes);
    w.append(reinterpret_cast<const char *>(samples.data()), bytes);
    return w;
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    std::vector<int16_t> out;
    const bool ok = voice::ReadWav(data, size, out);
    FUZZ_CHECK(ok == !out.empty(), "read %d with %zu samples", ok, out.size());
    FUZZ_CHECK(out.size() <= 9600000u, "%zu samples", out.size());
    if (!ok || out.size() > 200000) return 0;
    const std::string again = Wav16k(out);
    std::vector<int16_t> back;
    FUZZ_CHECK(voice::ReadWav(reinterpret_cast<const u8 *>(again.data()), again.size(), back), "rewritten file unread");
    FUZZ_CHECK(back == out, "rewritten file reads %zu samples of %zu", back.size(), out.size());
    return 0;
}
