// Voice chat: the options and state the overlay shows, the sessions the online layers start and
// leave, and the proximity curve the audio engine shares. Every call may come from any thread;
// the work itself runs on the voice thread ("KRV voice audio").
#pragma once
#include "port/core/types.h"

enum class ExitStatus : int;  // common/exit_status.h
union SDL_Event;

// Gain 0..1 of a voice at a distance: 1 up to 12, 0 from 360, smooth between; 0 for a negative
// or non-finite distance.
float PortVoice_ProximityGain(float distance);
// The voice test harness ("KRV_VOICE_SELFTEST"); returns the process's exit status.
ExitStatus PortVoice_TestRun();
// The speakers' world this blank: mode, listener and n positions of 16 bytes.
void PortVoice_World(int mode, int listener, int count, const float *positions);

// The voice options the player sets, eleven 32-bit integers in this order.
struct PortVoiceOptions {
    int enabled;
    int mode;          // 0 push to talk, 1 voice activation
    int key;           // push-to-talk key (SDL scan code)
    int button;        // push-to-talk gamepad button, -1 none
    int input;         // capture device: an SDL device id above 0, -1 no microphone, else the system default
    int output;        // playback device: an SDL device id above 0, else the system default
    int gain, volume;  // percent
    int threshold;     // voice activation threshold
    int indicators;    // the microphone indicator shows
    int muted;         // the microphone is muted
};
// One remote player of the voice room.
struct PortVoicePeer {
    unsigned id;  // the peer's id in the room
    int seat, team;
    int muted, speaking;
    int direct;       // the direct connection to this peer is up
    float proximity;  // the peer's smoothed gain 0..1
    char name[64];
};
constexpr int kVoicePeers = 10;
// What voice chat is doing now.
struct PortVoiceState {
    int enabled;
    int sessionMode;  // 0 none, 1 duel, 2 tag room
    int connected, capture, transmitting, speaking;
    int host, allowRoom, channel;
    int count;    // occupied peer records
    float level;  // the microphone's level 0..1 of the last frame
    unsigned sent, received, direct, relayed, decoded;
    char status[160];
    PortVoicePeer peers[kVoicePeers];
};
// One member of a tag room handed to a direct session.
struct PortVoiceRoomMember {
    unsigned id;
    int seat, team;
    char name[20];
};
void PortVoice_Options(PortVoiceOptions *out);
void PortVoice_State(PortVoiceState *out);
// The microphone indicator's state: 2 off (voice off, microphone muted, no gain or no capture
// device), 1 speaking in a room, else 0.
inline int PortVoice_MicStatus(const PortVoiceOptions *o, const PortVoiceState *s) {
    if (!o->enabled || o->muted || o->gain <= 0 || !s->capture) return 2;
    if (!s->connected) return 0;
    return s->speaking ? 1 : 0;
}
// Applies the options (devices re-opened when the input, output or enabled state changed) and
// saves them.
void PortVoice_OptionsSet(const PortVoiceOptions *options);
// The chosen recording (non-zero) or playback device's name into out: "" the system default,
// "@none" no microphone.
void PortVoice_DeviceName(int recording, char *out, int size);
// Mutes or unmutes the peer with that id at once.
void PortVoice_Mute(unsigned id, int muted);
// Voice chat sees every window event (push-to-talk key and button, audio devices coming and going).
void PortVoice_Event(const SDL_Event *event);

// A relay session: joins room `room` of the relay at `endpoint` (https or wss) as `seat` 0..9,
// admitted by the 64-character capability `cap`; mode 1 duel, 2 tag room. Invalid arguments and a
// repeat of the current session change nothing.
void PortVoice_Session(int mode, const char *endpoint, const char *room, const char *cap, int seat, const char *name);
// A direct session from a room descriptor (JSON: "generation", "self", "members"), optionally with
// the tag room's own member list.
void PortVoice_P2PSession(int mode, const char *descriptor, const PortVoiceRoomMember *members, int count);
// Ends the session when it is of this mode.
void PortVoice_Leave(int mode);
// Stops and joins the voice thread (registered at exit).
void PortVoice_Shutdown();

// The duel's voice room: joins the room derived from the 32-byte key as seat 0 or 1 with the
// player's name.
void PortVoice_DuelKey(const unsigned char key[32], int seat, const char *name);
// 32 random bytes for a new duel room key; 1 on success, else 0 with the key zeroed.
int PortVoice_NewKey(unsigned char key[32]);
