// The stand-in's voice back end over espeak-ng. espeak-ng synthesises on its own thread; the
// speaker's calls only queue texts or cancel, so an interrupting text cuts off a long one at once.
#include "stand_in_espeak.h"

#include <espeak-ng/speak_lib.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
constexpr int kChunkMs = 50;  // samples handed over per callback, in milliseconds

// Library lifetime: started once, stopped by the library's destructor.
std::mutex sStartLock;
bool sStarted, sFailed;
int sRate;
FILE *sWav;
uint32_t sWavSamples;
// Set while a cancel waits: the synthesis thread then drops what it makes and stops the text.
std::atomic<bool> sCancelling{false};
// The synthesis thread's count for the text being spoken (reset by a cancel, which waits for that
// thread), and the back end's name, set before it speaks.
uint32_t sTextSamples;
char sName[64];

void LogLine(const char *line) {
    const char *path = getenv("PRISM_STANDIN_LOG");
    if (!path || !path[0]) return;
    if (FILE *f = fopen(path, "a")) {
        fprintf(f, "%s\n", line);
        fclose(f);
    }
}

void Put16(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char *p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// The 44-byte header of a mono 16-bit PCM file holding `samples` samples.
void WriteWavHeader(uint32_t samples) {
    unsigned char h[44];
    memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + samples * 2);
    memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, 1);  // mono
    Put32(h + 24, static_cast<uint32_t>(sRate));
    Put32(h + 28, static_cast<uint32_t>(sRate) * 2);
    Put16(h + 32, 2);
    Put16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    Put32(h + 40, samples * 2);
    fseek(sWav, 0, SEEK_SET);
    fwrite(h, 1, sizeof h, sWav);
    fseek(sWav, 0, SEEK_END);
}

void SleepSamples(int samples) {
    long long ns = 1000000000LL * samples / sRate;
    timespec t = {static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
    while (nanosleep(&t, &t) != 0) {}
}

// espeak-ng's thread: pieces of samples of the text being spoken, then its end as an event.
int OnSamples(short *wav, int count, espeak_EVENT *events) {
    if (sCancelling.load()) return 1;  // stop this text
    if (wav && count > 0) {
        sTextSamples += static_cast<uint32_t>(count);
        if (sWav) {
            fwrite(wav, sizeof(short), static_cast<size_t>(count), sWav);
            sWavSamples += static_cast<uint32_t>(count);
            WriteWavHeader(sWavSamples);  // the file is whole after every piece
            fflush(sWav);
            SleepSamples(count);  // a device takes them in real time
        }
    }
    for (espeak_EVENT *e = events; e && e->type != espeakEVENT_LIST_TERMINATED; e++) {
        if (e->type != espeakEVENT_MSG_TERMINATED) continue;
        char line[96];
        snprintf(line, sizeof line, "done %s %u", sName, sTextSamples);
        LogLine(line);
        sTextSamples = 0;
    }
    return 0;
}

__attribute__((destructor)) void StopVoice() {
    if (!sStarted) return;
    StandInVoice_Cancel();
    espeak_Terminate();
    if (sWav) fclose(sWav);
    sWav = nullptr;
    sStarted = false;
}
}  // namespace

bool StandInVoice_Start(const char *name) {
    std::lock_guard<std::mutex> hold(sStartLock);
    snprintf(sName, sizeof sName, "%s", name);
    if (sStarted || sFailed) return sStarted;
    const char *wavPath = getenv("PRISM_STANDIN_WAV");
    bool toFile = wavPath && wavPath[0];
    sRate = espeak_Initialize(toFile ? AUDIO_OUTPUT_RETRIEVAL : AUDIO_OUTPUT_PLAYBACK, kChunkMs, nullptr, 0);
    if (sRate <= 0 || (toFile && !(sWav = fopen(wavPath, "wb")))) {
        if (sRate > 0) espeak_Terminate();
        sFailed = true;
        return false;
    }
    if (sWav) WriteWavHeader(0);
    sWavSamples = 0;
    espeak_SetSynthCallback(OnSamples);
    sStarted = true;
    return true;
}

void StandInVoice_Cancel() {
    if (!sStarted) return;
    sCancelling = true;
    espeak_Cancel();  // returns once the text being spoken has stopped
    sTextSamples = 0;
    sCancelling = false;
}

int StandInVoice_Say(const char *text, bool interrupt) {
    if (!sStarted || !text) return -1;
    if (interrupt) {
        StandInVoice_Cancel();
        char line[96];
        snprintf(line, sizeof line, "cancel %s", sName);
        LogLine(line);
    }
    espeak_ERROR err = espeak_Synth(text, strlen(text) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    return err == EE_OK ? 0 : 1;
}
