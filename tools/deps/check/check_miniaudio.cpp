// miniaudio decodes a WAV this program writes and plays on its null back end.
#define MINIAUDIO_IMPLEMENTATION
#include <miniaudio.h>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Builds a mono 16-bit WAV in memory, saves it, decodes it and compares each sample, then runs a
// silent playback device briefly. put32 and put16 append the low byte first whatever the host's
// byte order, and main uses them for header and samples alike. The file must be closed before the
// decoder opens it.
static void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
static void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

int main(int argc, char** argv) {
  std::printf("miniaudio %s\n", ma_version_string());
  const std::string path = std::string(argc > 1 ? argv[1] : ".") + "/check.wav";
  const uint32_t rate = 22050, frames = 1000;
  std::vector<uint8_t> wav;
  // The RIFF size leaves out its own 8-byte chunk header: 36 + 2000 = 2036 for a 2044-byte file.
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'}); put32(wav, 36 + frames * 2);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}); put32(wav, 16);
  put16(wav, 1); put16(wav, 1); put32(wav, rate); put32(wav, rate * 2); put16(wav, 2); put16(wav, 16);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'}); put32(wav, frames * 2);
  // The ramp runs from -18000 to 999 * 37 - 18000 = 18963, so it stays within int16_t.
  for (uint32_t i = 0; i < frames; ++i) put16(wav, uint16_t(int16_t(i * 37 - 18000)));
  FILE* f = std::fopen(path.c_str(), "wb");
  // fclose flushes buffered data, so its result is tested too.
  if (!f || std::fwrite(wav.data(), 1, wav.size(), f) != wav.size() || std::fclose(f) != 0) {
    std::printf("cannot write %s\n", path.c_str());
    return 1;
  }

  // Asking for the file's own format, channel count and rate avoids conversion, which the exact
  // comparison below needs.
  ma_decoder_config config = ma_decoder_config_init(ma_format_s16, 1, rate);
  ma_decoder decoder;
  if (ma_decoder_init_file(path.c_str(), &config, &decoder) != MA_SUCCESS) {
    std::printf("decoder init failed\n");
    return 1;
  }
  // Ten spare frames let a decoder that returns too many be noticed.
  std::vector<int16_t> out(frames + 10);
  ma_uint64 read = 0;
  ma_decoder_read_pcm_frames(&decoder, out.data(), out.size(), &read);
  ma_decoder_uninit(&decoder);
  if (read != frames) { std::printf("decoded %llu frames, want %u\n", (unsigned long long)read, frames); return 1; }
  for (uint32_t i = 0; i < frames; ++i)
    if (out[i] != int16_t(i * 37 - 18000)) { std::printf("sample %u differs\n", i); return 1; }
  std::printf("decoded %u frames exactly\n", frames);

  ma_backend backends[] = {ma_backend_null};
  ma_context context;
  if (ma_context_init(backends, 1, nullptr, &context) != MA_SUCCESS) {
    std::printf("null back end failed\n");
    return 1;
  }
  ma_device_config dc = ma_device_config_init(ma_device_type_playback);
  dc.playback.format = ma_format_f32;
  dc.playback.channels = 2;
  dc.sampleRate = 48000;
  // The format and channel count here must match those set in dc above.
  dc.dataCallback = [](ma_device*, void* out, const void*, ma_uint32 n) {
    ma_silence_pcm_frames(out, n, ma_format_f32, 2);
  };
  ma_device device;
  if (ma_device_init(&context, &dc, &device) != MA_SUCCESS || ma_device_start(&device) != MA_SUCCESS) {
    std::printf("null device failed\n");
    return 1;
  }
  ma_sleep(20);
  ma_device_uninit(&device);
  ma_context_uninit(&context);
  std::printf("null playback device ran\n");
  return 0;
}
