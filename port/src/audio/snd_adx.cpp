// The stream library's players (ADXT_*) on the host: 40 players, each playing an ADX file on its
// own SDL audio stream (fed from SDL's audio thread by Feed) or an MP3, WAV or FLAC file on
// miniaudio, with a game-visible view per player kept in the program's image so that a restored
// game state can make the players agree with it again (Port_AdxResync).
#include <SDL3/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/a11y/a11y_game.h"
#include "port/audio/adx_view.h"
#include "port/audio/adxt.h"
#include "port/audio/audio.h"
#include "port/audio/ma_music.h"
#include "port/audio/sound_fx.h"
#include "port/core/env.h"
#include "port/core/extras.h"
#include "port/core/files.h"
#include "port/core/settings.h"
#include "port/core/test_lines.h"
#include "port/menutext/game_profile.h"
#include "port/netplay/net_session.h"
#include "port/pacing/vblank.h"
#include "port/tagnet/tag_team_net.h"
#include "snd_adx.h"

// Created handles are numbered in creation order, so the music, stage and voice roles belong to
// whichever players the game creates at those positions. The actor range must match kActors: ten
// actors with two streams each fill 16 to 16 + 2 * 9 + 1 = 35.
enum {
    kPlayers = kPortAdxViews,
    kCreated = 16,     // players ADXT_Create hands out
    kActorFirst = 16,  // fighter a's effect stream is 16 + 2a, its voice stream 17 + 2a
    kActorLast = 35,
    kActors = 10,
    kPlayerPathMax = 512,
    kMusicPlayer = 0,
    kStagePlayer = 1,
    kVoicePlayer = 4,
    kVoicePlayer2 = 5,
    kSilentVol = -960,  // 0.1 dB: this and below is silence
};

// At most one of `stream` and `ma` is set, because Start stops the player before it opens either;
// both are null when nothing plays. While a stream exists, the audio thread works on `dec`, `st`
// and `proximity`, so the game side changes `dec` under the stream's lock.
struct PortAdxt {
    SDL_AudioStream *stream;
    PortMaSound *ma;
    char path[kPlayerPathMax];       // the file playing
    char viewPath[kPortAdxPathMax];  // the view's path it plays for (Port_AdxResync compares it)
    // Owned malloc block that the ADX decoder reads from during playback, so it must outlive the
    // stream. It stays null for miniaudio players, which open the file by path.
    u8 *file;
    size_t size;
    AdxDecoder dec;
    std::atomic<int> stat;  // 0 idle, 3 playing, 5 ended; the audio thread stores 5
    std::atomic<int> paused;
    int vol;
    float proximity;  // actor players: the distance gain now applied (the audio thread moves it)
    AdxStretch st;
};

namespace {
// Process lifetime: the players and what is read once.
PortAdxt sPlayers[kPlayers];
std::atomic<unsigned> sFeedCalls;
int sMono;
// Kept apart from the music player's own `paused`, so ending an emote does not resume music the
// game itself has paused.
int sEmotePausesMusic;
// The "music_follows_speed" setting, read at the first stream start or query; the settings window
// changes it while SDL's audio thread reads it.
std::atomic<int> sMusicFollows{-1};
// Opened at the first block written and kept open until the test reset.
FILE *sMusicDump, *sVoiceDump;
bool sBind = true;  // tests pull the streams themselves

// Game image: the views and the count of created handles, saved and restored with the game state.
struct AdxImage {
    // Indexed like sPlayers: view i describes player i.
    PortAdxView views[kPortAdxViews];
    // Also the index of the next player ADXT_Create hands out. After a restore to an earlier
    // state, the next create therefore reuses the same player.
    int count;
};
AdxImage sImage;

int Index(const PortAdxt *p) { return static_cast<int>(p - sPlayers); }
PortAdxView &ViewOf(const PortAdxt *p) { return sImage.views[Index(p)]; }

// Null or foreign handles make the calls do nothing.
PortAdxt *Player(ADXT h) {
    if (h < sPlayers || h >= sPlayers + kPlayers) return nullptr;
    return h;
}

bool Verbose() { return Port_GetEnv(Sw::AdxVerbose) != nullptr; }

// Maps a player index to its volume slider. Within the actor range odd offsets are voices: player
// 17 gives (17 - 16) % 2 = 1 and uses the voice level, player 16 the effects level. Created
// players without a role of their own also count as effects.
int CategoryPercent(int i) {
    const PortAudioLevels &l = Port_AudioLevels();
    if (i == kMusicPlayer) return l.music;
    if (i == kStagePlayer) return l.stage;
    if (i == kVoicePlayer || i == kVoicePlayer2) return l.voices;
    if (i >= kActorFirst && i <= kActorLast && (i - kActorFirst) % 2 == 1) return l.voices;
    return l.effects;
}

// Volume is in tenths of a decibel, so the amplitude is 10^(vol / 200): -200 (-20 dB) gives 0.1,
// and a 50 percent category level makes it 0.05 before the speech layer's factor. At -960 and
// below the result is exactly zero rather than a very small number.
float PlayerGain(const PortAdxt *p) {
    if (p->vol < kSilentVol + 1) return 0.0f;
    int i = Index(p);
    return std::pow(10.0f, static_cast<float>(p->vol) / 200.0f) * static_cast<float>(CategoryPercent(i)) / 100.0f *
           PortA11y_StreamGain(i);
}

void ApplyVolume(PortAdxt *p) {
    float g = PlayerGain(p);
    if (p->stream) SDL_SetAudioStreamGain(p->stream, g);
    if (p->ma) PortMa_SetVolume(p->ma, g);
}

// Gives null when the switch is unset, even if the file is already open. A failed open is tried
// again at the next block.
FILE *OpenDump(FILE **f, Sw sw) {
    const char *path = Port_GetEnv(sw);
    if (path && !*f) *f = fopen(path, "wb");
    return path ? *f : nullptr;
}

bool IsActor(int i) { return i >= kActorFirst && i <= kActorLast; }
int ActorOf(int i) { return (i - kActorFirst) / 2; }
int IsVoice(int i) { return (i - kActorFirst) % 2; }

// A frame is two s16 samples, 4 bytes. Dumps hold the decoded samples before the player's volume,
// which is applied as the stream's gain instead. Actor streams are scaled by distance in place
// here, because that gain glides from sample to sample.
void PutPcm(PortAdxt *p, SDL_AudioStream *stream, s16 *frames, int n) {
    int i = Index(p);
    FILE *dump = i == kMusicPlayer   ? OpenDump(&sMusicDump, Sw::SndDump)
                 : i == kVoicePlayer ? OpenDump(&sVoiceDump, Sw::VoiceDump)
                                     : nullptr;
    if (dump) {
        fwrite(frames, 4, static_cast<size_t>(n), dump);
        fflush(dump);
    }
    if (IsActor(i))
        n = Adx_DistanceScale(frames, n, &p->proximity, PortAudio_Gain(ActorOf(i), IsVoice(i)), p->dec.rate);
    SDL_PutAudioStreamData(stream, frames, n * 4);
}

// Source callback for Stretch_Hop: the stretcher fetches its input through the same decoder that
// plays at normal speed, so both paths share one file position.
int Pull(void *user, s16 *out) { return Adx_Decode(&static_cast<PortAdxt *>(user)->dec, sMono, out); }

// SDL's audio thread: decode (or stretch) until the stream has what it asked for.
void SDLCALL Feed(void *user, SDL_AudioStream *stream, int additional, int) {
    PortAdxt *p = static_cast<PortAdxt *>(user);
    thread_local s16 buf[kStretchInFrames * 2];
    sFeedCalls++;
    int i = Index(p);
    // Status and pause are checked again before each block. Whole blocks are put, so the last one
    // may exceed the request; `additional` then goes negative and the loop ends.
    while (p->stat == kAdxtStatPlaying && !p->paused && additional > 0) {
        int speed = Port_SpeedMilli();
        // Players above the stage player follow the game speed in every case; music and stage do
        // so only with the setting on. A value of -1, not read yet, counts as off.
        bool follows = i > kStagePlayer || sMusicFollows > 0;
        int n;
        // Speed is in thousandths, so 1000 is normal and needs no stretching; zero or negative
        // speeds also play unstretched.
        if (speed <= 0 || speed == 1000 || !follows) {
            if (p->st.n > 0) {  // what the stretcher had read already comes first
                n = p->st.n;
                memcpy(buf, p->st.in, sizeof(s16) * 2 * static_cast<size_t>(n));
                p->st.n = 0;
                p->st.hasTail = 0;
            } else {
                n = Adx_Decode(&p->dec, sMono, buf);
            }
        } else {
            n = Stretch_Hop(&p->st, p->dec.rate, speed, Pull, p, buf, nullptr);
        }
        if (n <= 0) {
            // Covers the decoder and the stretcher alike: a block with no frames means the file is
            // over. The stream itself stays until the game side calls Stop.
            p->stat = kAdxtStatEnded;
            return;
        }
        PutPcm(p, stream, buf, n);
        additional -= n * 4;
    }
}

// The order matters: destroying the stream waits for a running Feed, and only then may the
// lossless copy and the file buffer go, since the decoder reads both. Path, volume, pans and pause
// flag survive, so a following start inherits them. The view is left alone; ADXT_Stop updates it.
void Stop(PortAdxt *p) {
    int i = Index(p);
    if (p->stream && Verbose())
        fprintf(stderr, "adx: stop player %d at %.1f s, status %d, volume %d; %u callbacks so far\n", i,
                p->dec.rate ? static_cast<double>(p->dec.pos) / p->dec.rate : 0.0, p->stat.load(), p->vol,
                sFeedCalls.load());
    else if (p->ma && Verbose())
        fprintf(stderr, "adx: stop player %d (miniaudio), status %d, volume %d\n", i, p->stat.load(), p->vol);
    PortMa_Stop(p->ma);
    p->ma = nullptr;
    if (p->stream) SDL_DestroyAudioStream(p->stream);  // waits for a running callback
    p->stream = nullptr;
    PortPcm_Close(p->dec.lossless);
    p->dec.lossless = nullptr;
    free(p->file);
    p->file = nullptr;
    p->size = 0;
    p->stat = kAdxtStatIdle;
}

// Stop comes first so that no callback reads the decoder while it is wiped. The pans are put back
// to the unset marker after the memset, because zero would be a real pan setting.
void Clear(PortAdxt *p) {
    Stop(p);
    p->path[0] = p->viewPath[0] = 0;
    int pans[2] = {kAdxPanUnset, kAdxPanUnset};
    memset(&p->dec, 0, sizeof p->dec);
    memcpy(p->dec.pan, pans, sizeof pans);
    p->paused = 0;
    p->vol = 0;
    p->st.n = p->st.hasTail = 0;
    p->st.skip = 0.0;
}

// The other voice set's file for a voice path, when an online session asks for it and it exists.
bool AltVoicePath(const char *path, char *out, size_t size) {
    if (!Port_NetVoiceAlt()) return false;
    struct Folder {
        const char *name;
        int base;
    };
    // The number in the file name plus the folder's base gives a global id, the ranges below move
    // that id to its counterpart, and subtracting the base gives the new file name. Example:
    // phnvus0/25002.bin is id 93802, maps to 68802 and becomes phnvus0/00002.bin.
    for (Folder f : {Folder{"phnvus0/", 68800}, Folder{"zidazo2/", 3400}}) {
        const char *at = strstr(path, f.name);
        if (!at) continue;
        const char *num = at + strlen(f.name);
        char *end;
        long n = strtol(num, &end, 10);
        // Only a plain number followed by exactly ".bin" qualifies; the upper limit keeps the sum
        // with the base small.
        if (end == num || strcmp(end, ".bin") != 0 || n < 0 || n > 1000000) return false;
        long id = n + f.base, mapped = id;
        if (id >= 93802 && id <= 118801) mapped = id - 25000;
        else if (id >= 34772 && id <= 36143) mapped = id - 1372;
        else if (id >= 52274 && id <= 68373) mapped = id - 16100;
        else if (id >= 68460 && id <= 68515) mapped = id - 56;
        // An unchanged id lies outside the ranges and has no counterpart; a negative difference
        // would name a file before the folder's first one.
        if (mapped == id || mapped - f.base < 0) return false;
        snprintf(out, size, "%.*s%05ld.bin", static_cast<int>(num - path), path, mapped - f.base);
        // Opened only to see whether it exists; without it the caller plays the path it was asked
        // for.
        FILE *probe = fopen(out, "rb");
        if (!probe) return false;
        fclose(probe);
        if (Verbose())
            fprintf(stderr, "adx: voice %#lx played from the other voice set (%#lx)\n", static_cast<unsigned long>(id),
                    static_cast<unsigned long>(mapped));
        return true;
    }
    return false;
}

// The caller owns the result and releases it with free. An empty file still yields a one-byte
// block with size 0, so null means failure. `size` is the count really read and is left untouched
// on failure.
u8 *ReadWhole(const char *path, size_t *size) {
    FILE *f = fopen(path, "rb");
    if (!f) return nullptr;
    u8 *data = nullptr;
    long n = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    if (n >= 0 && fseek(f, 0, SEEK_SET) == 0 && (data = static_cast<u8 *>(malloc(n ? n : 1)))) {
        *size = fread(data, 1, static_cast<size_t>(n), f);
    }
    fclose(f);
    return data;
}

// 64-bit FNV-1a over the whole file. StartAdx builds the lossless copy's name from it, so the copy
// is found by the song's content and not by its path.
u64 Fnv1a(const u8 *data, size_t size) {
    u64 h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < size; i++) h = (h ^ data[i]) * 0x100000001B3ull;
    return h;
}

// Expects a stopped player. On failure it leaves `ma` null and the status idle.
bool StartMiniaudio(PortAdxt *p, const char *path) {
    int i = Index(p);
    int loop = PortSongs_IsFile(path) || i == kMusicPlayer;
    p->ma = PortMa_Start(path, loop);
    if (!p->ma) return false;
    PortMa_SetPan(p->ma, p->dec.pan[0], p->dec.pan[1]);
    if (i == kMusicPlayer && (p->paused || sEmotePausesMusic)) PortMa_Pause(p->ma, 1);
    p->stat = kAdxtStatPlaying;
    ApplyVolume(p);
    if (Verbose())
        fprintf(stderr, "adx: player %d: start (miniaudio) %s, loop %d, volume %d, paused %d\n", i, path, loop, p->vol,
                p->paused.load());
    return true;
}

// Takes ownership of `file`: it is freed here when the header is refused, and otherwise stored in
// the player, where Stop frees it.
void StartAdx(PortAdxt *p, const char *path, u8 *file, size_t size) {
    int i = Index(p);
    AdxHeader h;
    if (!Adx_ReadHeader(file, size, &h)) {
        fprintf(stderr, "qor: %s is not an ADX file of the kind the game uses\n", path);
        free(file);
        return;
    }
    // Pans the game set before the start are carried across Adx_Open.
    int pans[2] = {p->dec.pan[0], p->dec.pan[1]};
    Adx_Open(&p->dec, file, size, h);
    memcpy(p->dec.pan, pans, sizeof pans);
    p->file = file;
    p->size = size;
    // Song files without loop points of their own repeat from the beginning. The loop end is
    // rounded down to a multiple of 32 samples, ADX's usual block length: a total of 100 gives 96.
    // Requiring 64 samples keeps the loop at least two blocks long.
    if (!p->dec.loop && PortSongs_IsFile(path) && h.total >= 64) {
        p->dec.loop = 1;
        p->dec.loopStart = 0;
        p->dec.loopEnd = h.total & ~31u;
    }
    if (i == kMusicPlayer && !Port_GetEnv(Sw::MusicNoCache)) {
        char copy[64];
        snprintf(copy, sizeof copy, "mko/music/v1/%016llx.flac", static_cast<unsigned long long>(Fnv1a(file, size)));
        p->dec.lossless = PortPcm_Open(copy, h.channels, h.rate, h.total);
        if (p->dec.lossless && Verbose())
            fprintf(stderr, "krv: lossless music %s (%u Hz, %u channels, unity gain)\n", copy, h.rate, h.channels);
    }
    SDL_AudioSpec spec = {SDL_AUDIO_S16, 2, static_cast<int>(h.rate)};
    // SDL holds the rate as a signed int, so zero and anything above 0x7FFFFFFF are refused before
    // the stream is created.
    p->stream = h.rate && h.rate <= 0x7FFFFFFF ? SDL_CreateAudioStream(&spec, &spec) : nullptr;
    if (!p->stream) {
        fprintf(stderr, "qor: sound stream: %s\n", h.rate ? SDL_GetError() : "no sample rate");
        // File and lossless copy already belong to the player, so Stop releases both.
        Stop(p);
        return;
    }
    // Stop does not clear the stretcher, and input left from the previous file would be played
    // first.
    p->st.n = p->st.hasTail = 0;
    p->st.skip = 0.0;
    // Called for its side effect: it loads the setting before the callback is installed, because
    // Feed reads just the cached value.
    Port_MusicFollows();
    if (Verbose())
        fprintf(stderr,
                "adx: player %d: start %s: %u ch, %u Hz, %.1f s, loop %d, volume %d (0.1 dB), paused %d, pan %d/%d\n",
                i, path, h.channels, h.rate, static_cast<double>(h.total) / h.rate, p->dec.loop, p->vol,
                p->paused.load(), p->dec.pan[0], p->dec.pan[1]);
    if (IsActor(i)) {
        // Starts at the fighter's distance gain now: no glide in from silence or full level.
        p->proximity = PortAudio_Gain(ActorOf(i), IsVoice(i));
        if (Verbose())
            fprintf(stderr, "tag stream: actor=%d voice=%d path=%s gain=%.4f\n", ActorOf(i), IsVoice(i), path,
                    static_cast<double>(p->proximity));
    }
    // Set before the callback is installed and the stream bound: Feed produces nothing for a
    // player that is not marked as playing.
    p->stat = kAdxtStatPlaying;
    ApplyVolume(p);
    SDL_SetAudioStreamGetCallback(p->stream, Feed, p);
    // Music started during an emote stays unbound; Port_EmotePauseMusic binds it when the emote
    // ends.
    if (sBind && !(i == kMusicPlayer && sEmotePausesMusic) && !Port_AudioBind(p->stream))
        fprintf(stderr, "qor: sound stream: %s\n", SDL_GetError());
}

void Start(PortAdxt *p, const char *asked) {
    char alt[kPlayerPathMax];
    const char *path = AltVoicePath(asked, alt, sizeof alt) ? alt : asked;
    // A re-simulated start of what already plays must not restart it.
    if (gPortResim && (p->stream || p->ma) && strcmp(p->path, path) == 0) return;
    Stop(p);
    // Recorded even if the start fails below. The repeat check above also asks for a live stream
    // or sound, so a failed start is tried again.
    snprintf(p->path, sizeof p->path, "%s", path);
    if (!Port_AudioDevice()) return;
    size_t size = 0;
    u8 *file = ReadWhole(path, &size);
    if (!file) {
        fprintf(stderr, "qor: sound file not found: %s\n", path);
        return;
    }
    // The content decides first: a file that begins with 80 00 goes to the ADX decoder even if its
    // name suggests another format.
    bool adxMagic = size >= 2 && file[0] == 0x80 && file[1] == 0x00;
    if (!adxMagic && PortMa_Format(path)) {
        free(file);
        StartMiniaudio(p, path);
        return;
    }
    StartAdx(p, path, file, size);
}

// Starts a file for the game and sets the view; `found` is 0 when only the view is kept.
void StartForView(PortAdxt *p, const char *play, const char *viewPath, int found) {
    // The path is copied back from the view as the view stored it, so Port_AdxResync compares
    // equal strings. It can differ from `path`, which names the file really playing, such as one
    // from the other voice set.
    if (found) Start(p, play);
    Adx_ViewStart(&ViewOf(p), Index(p), viewPath, found);
    snprintf(p->viewPath, sizeof p->viewPath, "%s", ViewOf(p).path);
}

void SetPaused(PortAdxt *p, int on) {
    int i = Index(p);
    if (Verbose() && p->paused != on) fprintf(stderr, "adx: player %d pause %d\n", i, on);
    if (p->ma) PortMa_Pause(p->ma, on || (i == kMusicPlayer && sEmotePausesMusic));
    if (p->stream) {
        // The lock keeps Feed out, so no block can slip in between setting the flag and clearing
        // the queue.
        SDL_LockAudioStream(p->stream);
        p->paused = on;
        if (on) SDL_ClearAudioStream(p->stream);  // a resumed stream must not play stale audio
        SDL_UnlockAudioStream(p->stream);
    } else {
        p->paused = on;
    }
}

// Moves a freshly started player to the sample a view's played blanks imply.
void SeekToView(PortAdxt *p, const PortAdxView &v) {
    // A blank lasts 1001/60000 s, so 600 blanks at 48000 Hz give 600 * 48000 * 1001 / 60000 =
    // 480480 samples. The cast comes first because the product before the division exceeds 32
    // bits.
    if (p->ma) {
        PortMa_Seek(p->ma, static_cast<u64>(v.played) * PortMa_Rate(p->ma) * 1001 / 60000);
        return;
    }
    if (!p->stream) return;
    SDL_LockAudioStream(p->stream);
    Adx_Seek(&p->dec, static_cast<u64>(v.played) * p->dec.rate * 1001 / 60000);
    SDL_UnlockAudioStream(p->stream);
}
}  // namespace

// Moves the gain toward `target` by 1/(rate * 0.08) of the remaining gap per frame, which avoids
// clicks. At 48000 Hz that is 1/3840, so a fade from 1 to 0 stands near 0.37 after 80 ms. Both
// channels of a frame share one gain. The caller must use the returned count, which is limited to
// kAdxActorPutMax.
int Adx_DistanceScale(s16 *frames, int n, float *gain, float target, u32 rate) {
    n = std::clamp(n, 0, static_cast<int>(kAdxActorPutMax));
    float step = rate ? 1.0f / (static_cast<float>(rate) * 0.08f) : 1.0f;
    float g = *gain;
    for (int f = 0; f < n; f++) {
        for (int c = 0; c < 2; c++) {
            s16 &s = frames[2 * f + c];
            s = static_cast<s16>(std::clamp(std::lrint(static_cast<float>(s) * g), -32768L, 32767L));
        }
        g += (target - g) * step;
        // Each step covers only a part of the gap; the snap lets a fade to silence end at exactly
        // 0.
        if (std::fabs(target - g) < 5e-5f) g = target;
    }
    *gain = g;
    return n;
}

// ---- console calls ----

void ADXT_Init() {}
void ADXT_SetReloadSct(ADXT, int) {}
void ADXT_SetSvrFreq(ADXT, int) {}

// The arguments are ignored. Players are handed out in order and not taken back; the count falls
// only through a restored game state or the test reset. The negative check matters because the
// count is part of that restored state.
ADXT ADXT_Create(int, void *, int) {
    int &count = sImage.count;
    if (count < 0 || count >= kCreated) {
        fprintf(stderr, "qor: sound: all %d stream players are taken; a new one does nothing\n", kCreated);
        return nullptr;
    }
    PortAdxt *p = &sPlayers[count++];
    Clear(p);
    ViewOf(p) = PortAdxView{};
    ViewOf(p).pan[0] = ViewOf(p).pan[1] = kAdxPanUnset;
    return p;
}

void ADXT_StartAfs(ADXT h, int partition, int file) {
    PortAdxt *p = Player(h);
    if (!p) return;
    char path[kPortHostPathMax];
    if (partition == 0 && (file == 40196 || file == 15196)) {
        // One voice clip of the added fighter stands in for the disc file, by language.
        const char *lang = file == 15196 || Port_NetVoiceAlt() ? "japanese"
                           : Port_GameProfileEnglish()         ? "english"
                                                               : "spanish";
        const char *base = SDL_GetBasePath();
        snprintf(path, sizeof path, "%smko/audio/tharvek/%s.adx", base ? base : "", lang);
        if (FILE *f = fopen(path, "rb")) {
            fclose(f);
            StartForView(p, path, path, 1);
            return;
        }
        // Without the added clip, a neighbouring disc file is used: 40196 becomes 40145 and 15196
        // becomes 15145.
        file -= 51;
    }
    if (Port_FilePath(partition, file, nullptr, path, sizeof path)) {
        char alt[kPortHostPathMax];
        // An alternative song changes just what is heard; the view and the speech layer still get
        // the disc file's path.
        const char *play = path;
        if (Index(p) == kMusicPlayer && Port_GameProfileAltMusicPath(partition, file, alt, sizeof alt)) play = alt;
        Start(p, play);
        PortA11y_StreamStart(path);
        Adx_ViewStart(&ViewOf(p), Index(p), path, 1);
        snprintf(p->viewPath, sizeof p->viewPath, "%s", ViewOf(p).path);
        return;
    }
    // Missing here: online, the view still counts the disc's length so both machines agree.
    char rel[kPortRelMax + 1];
    if (Adx_ByTicks() && (Port_NetActive() || Port_TagNetwork()) &&
        Port_FilePartitionRel(partition, file, rel, sizeof rel) && Adx_DiscBlanks(rel) != 0) {
        // StartForView does not touch the sound when only the view is kept, so the old one has to
        // be stopped here.
        Stop(p);
        StartForView(p, rel, rel, 0);
    }
}

// A name that cannot be resolved changes nothing: whatever the player had goes on.
void ADXT_StartFname(ADXT h, const char *name) {
    PortAdxt *p = Player(h);
    if (!p || !name) return;
    char path[kPortHostPathMax];
    if (Port_FilePath(0, 0, name, path, sizeof path)) StartForView(p, path, path, 1);
}

void ADXT_Stop(ADXT h) {
    PortAdxt *p = Player(h);
    if (!p) return;
    Stop(p);
    // Without this, Port_AdxResync would take the view as still playing and start the sound again.
    ViewOf(p).stat = 0;
}

void ADXT_Pause(ADXT h, int on) {
    PortAdxt *p = Player(h);
    if (!p) return;
    ViewOf(p).paused = on;
    SetPaused(p, on);
}

void ADXT_SetOutVol(ADXT h, int vol) {
    PortAdxt *p = Player(h);
    if (!p) return;
    if (Verbose() && p->vol != vol) fprintf(stderr, "adx: player %d volume %d\n", Index(p), vol);
    p->vol = vol;
    ViewOf(p).vol = vol;
    ApplyVolume(p);
}

int ADXT_GetOutVol(ADXT h) {
    PortAdxt *p = Player(h);
    // Answers from the view, so the game reads back the value that belongs to its restored state.
    return p ? ViewOf(p).vol : 0;
}

void ADXT_SetOutPan(ADXT h, int channel, int pan) {
    PortAdxt *p = Player(h);
    if (!p || channel < 0 || channel > 1) return;
    // Feed's decoding uses the decoder on the audio thread, hence the lock around the pan change.
    if (p->stream) SDL_LockAudioStream(p->stream);
    p->dec.pan[channel] = pan;
    ViewOf(p).pan[channel] = pan;
    if (p->stream) SDL_UnlockAudioStream(p->stream);
    PortMa_SetPan(p->ma, p->dec.pan[0], p->dec.pan[1]);
}

void ADXT_SetOutputMono(int on) {
    sMono = on;
    PortMa_SetMono(on);
}

int ADXT_GetStat(ADXT h) {
    PortAdxt *p = Player(h);
    if (!p) return 0;
    // In this mode the answer comes from the game-state view, not from how far the audio thread
    // has got.
    if (Adx_ByTicks()) return ViewOf(p).stat;
    // Feed marks the end of ADX streams; miniaudio sounds have no such callback, so their end is
    // noticed when the game asks.
    if (p->stat == kAdxtStatPlaying && p->ma && PortMa_AtEnd(p->ma)) p->stat = kAdxtStatEnded;
    return p->stat;
}

// ---- views ----

PortAdxView *Port_AdxViews() { return sImage.views; }
int &Port_AdxCount() { return sImage.count; }

// ---- host services ----

void Port_AudioRefresh() {
    // Gains are computed when applied, so a changed level is not heard until they are applied
    // again.
    for (PortAdxt &p : sPlayers) ApplyVolume(&p);
}

// Actor 3's voice is player 16 + 2 * 3 + 1 = 23. An actor out of range gives null, which the ADXT
// calls ignore.
PortAdxt *Port_ActorAdx(int actor, int voice) {
    if (actor < 0 || actor >= kActors) return nullptr;
    return &sPlayers[kActorFirst + 2 * actor + (voice ? 1 : 0)];
}

void Port_ActorAdxStop(int actor, int voice) { ADXT_Stop(Port_ActorAdx(actor, voice)); }

void Port_ActorAdxStopAll() {
    for (int i = kActorFirst; i <= kActorLast; i++) ADXT_Stop(&sPlayers[i]);
}

void Port_ActorAdxPauseAll(int on) {
    for (int i = kActorFirst; i <= kActorLast; i++) ADXT_Pause(&sPlayers[i], on);
}

// Run after a game state is restored: the views are the truth and the players are brought into
// line. A player that has ended while its view still plays is started again and moved to the
// view's position; one whose view is no longer playing is stopped.
void Port_AdxResync() {
    for (int i = 0; i < kPlayers; i++) {
        PortAdxt *p = &sPlayers[i];
        const PortAdxView &v = sImage.views[i];
        // Handles not yet created in the restored state are stopped and skipped; actor players
        // exist without being created.
        bool kept = i < sImage.count || (i >= kActorFirst && i <= kActorLast);
        bool wanted = kept && v.stat == kPortAdxPlaying && v.path[0];
        // Differs from restarting every player from its beginning after each rollback: what
        // already plays the view's file goes on, so music and voices do not jump back.
        bool same = wanted && p->stat == kAdxtStatPlaying && strncmp(p->viewPath, v.path, sizeof v.path) == 0;
        if (!same) Stop(p);
        if (!kept) continue;
        p->vol = v.vol;
        if (p->stream) SDL_LockAudioStream(p->stream);
        p->dec.pan[0] = v.pan[0];
        p->dec.pan[1] = v.pan[1];
        if (p->stream) SDL_UnlockAudioStream(p->stream);
        PortMa_SetPan(p->ma, v.pan[0], v.pan[1]);
        // Set before the start as well, so that a paused player's new stream decodes nothing
        // before the seek. The call after the seek then applies the pause to the new stream or
        // sound.
        SetPaused(p, v.paused);
        if (wanted && !same) {
            Start(p, v.path);
            snprintf(p->viewPath, sizeof p->viewPath, "%s", v.path);
            SeekToView(p, v);
            SetPaused(p, v.paused);
        }
        ApplyVolume(p);
    }
}

// Reads the setting once and caches it; -1 means not read yet.
int Port_MusicFollows() {
    int follows = sMusicFollows.load();
    if (follows < 0) {
        follows = Port_Setting("music_follows_speed", 0) != 0;
        sMusicFollows.store(follows);
    }
    return follows;
}

void Port_MusicFollowsSet(int on) { sMusicFollows.store(on != 0); }

void Port_EmotePauseMusic(int on) {
    if (on == sEmotePausesMusic) return;
    sEmotePausesMusic = on;
    PortAdxt *music = &sPlayers[kMusicPlayer];
    // Resumes only if the game has not paused the music itself.
    if (music->ma) PortMa_Pause(music->ma, on || music->paused);
    if (music->stream) {
        if (on) Port_AudioUnbind(music->stream);  // keeps its position
        else if (sBind && !Port_AudioBind(music->stream))
            fprintf(stderr, "krv: restore battle music: %s\n", SDL_GetError());
    }
    if (Verbose()) fprintf(stderr, "krv: emote battle music paused=%d cursor=%u\n", on, music->dec.pos);
}

// Decodes up to five seconds from the start of the file on this channel and returns the loudest
// sample. Gives -1 when the channel has no stream playing exactly that file, and -2 when it would
// be inaudible because of zero gain or a pause.
int Port_AdxStoryProbe(int channel, int partition, int file) {
    if (channel < 0 || channel >= kPlayers) return -1;
    char path[kPortHostPathMax];
    PortAdxt *p = &sPlayers[channel];
    if (!Port_FilePath(partition, file, nullptr, path, sizeof path) || !p->stream || strcmp(p->path, path) != 0)
        return -1;
    static s16 buf[kAdxDecodeFrames * 2];
    SDL_LockAudioStream(p->stream);
    // The stream's lock is held until the decoder is put back, so Feed never sees the probe's
    // position and playback continues where it was.
    AdxDecoder saved = p->dec;
    p->dec.pos = 0;
    memset(p->dec.hist, 0, sizeof p->dec.hist);
    int peak = 0;
    u64 limit = static_cast<u64>(p->dec.rate) * 5, done = 0;
    while (done < limit) {
        int n = Adx_Decode(&p->dec, sMono, buf);
        if (n <= 0) break;
        for (int k = 0; k < n * 2; k++) peak = std::max(peak, std::abs(static_cast<int>(buf[k])));
        done += static_cast<u64>(n);
    }
    p->dec = saved;
    p->dec.losslessPos = ~0u;  // the copy was read elsewhere: the next block seeks first
    SDL_UnlockAudioStream(p->stream);
    float gain = PlayerGain(p);
    TEST_LINE(StoryAudioProbe, channel, partition, file, static_cast<unsigned long long>(done), peak,
              static_cast<double>(gain), p->paused.load());
    return gain == 0.0f || p->paused ? -2 : peak;
}

// ---- tests ----

void PortAdx_SetBindForTest(int bind) { sBind = bind != 0; }
SDL_AudioStream *PortAdx_StreamForTest(ADXT h) { return Player(h) ? h->stream : nullptr; }
PortMaSound *PortAdx_SoundForTest(ADXT h) { return Player(h) ? h->ma : nullptr; }
ADXT PortAdx_PlayerForTest(int index) { return index >= 0 && index < kPlayers ? &sPlayers[index] : nullptr; }

void Port_AudioResetForTest() {
    // Streams go first: Feed writes to the dump files from the audio thread, so they may be closed
    // only once no callback can run.
    for (PortAdxt &p : sPlayers) Clear(&p);
    sImage = AdxImage{};
    sMono = 0;
    sEmotePausesMusic = 0;
    sMusicFollows = -1;
    Port_AudioLevelsResetForTest();
    sBind = true;
    if (sMusicDump) fclose(sMusicDump);
    if (sVoiceDump) fclose(sVoiceDump);
    sMusicDump = sVoiceDump = nullptr;
    Adx_TimingResetForTest();
}

u32 PortAdx_PosForTest(ADXT h) { return Player(h) ? h->dec.pos : 0; }
const char *PortAdx_PathForTest(ADXT h) { return Player(h) ? h->path : ""; }
