// The shared audio device and the stream players' host-side services. The device opens on first
// need and lives until the process ends; every SDL audio stream that plays (stream players, the
// sound-effect and emote mixers) is bound to it through Port_AudioBind.
#pragma once

struct SDL_AudioStream;

// ---- device ----

// The SDL playback device, opened on first need; 0 when there is none (QOR_NOSOUND, no SDL audio,
// or no renderer and no QOR_SOUND). A failed open is not retried.
unsigned Port_AudioDevice();
// The device if it is open, without opening it.
unsigned Port_AudioPeekDevice();
// Binds a stream to the device (opening it); 0 when there is no device or SDL refuses.
int Port_AudioBind(SDL_AudioStream *stream);
// Unbinds a stream from whatever device it is bound to.
void Port_AudioUnbind(SDL_AudioStream *stream);

// ---- levels ----

enum {
    kAudioLevelMin = 0,
    kAudioLevelMax = 200,
    kAudioLevelDefault = 100,
};
// The four volume percentages (settings "music", "effects", "voices", "stage_sounds"; 0..200,
// defaults 100, 100 and the effects level for the other two). Each player's gain and each new
// sound effect take their category's level.
struct PortAudioLevels {
    int music, effects, voices, stage;
};
// The levels, read from the settings on first use (values outside 0..200 are clamped with a
// message naming the key).
PortAudioLevels &Port_AudioLevels();
// Takes changed levels (clamped to 0..200) and re-applies every player's gain.
void Port_AudioLevelsSet(const PortAudioLevels &levels);
// `value` clamped to 0..200; with `report`, a clamped value is told on standard error.
int Port_AudioLevelClamp(const char *key, int value, int report);
// Re-applies every player's gain.
void Port_AudioRefresh();

// ---- fighters' streams ----

// Fighter `actor` (0..9)'s voice stream (voice non-zero) or effect stream; null for other actors.
struct PortAdxt;
PortAdxt *Port_ActorAdx(int actor, int voice);
void Port_ActorAdxStop(int actor, int voice);
void Port_ActorAdxStopAll();
// Port_ActorAdxPauseAll is declared with the ADXT_ calls (port/audio/adxt.h).

// ---- timing ----

// Makes the players agree with the views after a game state was loaded: a player that already
// plays its view's file goes on; the others stop and, when their view plays, start its file at
// the position the view's played blanks imply.
void Port_AdxResync();
// Whether the music follows the game's speed (the "music_follows_speed" setting, read once) and its
// change, which takes effect at once; saving the setting is the caller's.
int Port_MusicFollows();
void Port_MusicFollowsSet(int on);
// Pauses (on) or resumes the battle music for emote clips.
void Port_EmotePauseMusic(int on);
// The largest sample of the first five seconds that player `channel` plays of the given file;
// -1 when it does not play that file from an ADX stream, -2 when it is silent or paused.
int Port_AdxStoryProbe(int channel, int partition, int file);

// Stops every player, closes nothing of the device, clears the views and the switches read
// once, and forgets the levels so that the next use reads the settings again (tests only).
void Port_AudioResetForTest();
void Port_AudioLevelsResetForTest();
