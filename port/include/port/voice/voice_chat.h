// Voice chat as the audio engine and the overlay see it.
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
void PortVoice_Options(PortVoiceOptions *out);
void PortVoice_State(PortVoiceState *out);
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

// The duel's voice room: joins the room derived from the 32-byte key as seat 0 or 1 with the
// player's name.
void PortVoice_DuelKey(const unsigned char key[32], int seat, const char *name);
// 32 random bytes for a new duel room key; 1 on success, else 0 with the key zeroed.
int PortVoice_NewKey(unsigned char key[32]);

// One member of an online room's voice, as the tag-team layer lists them.
struct PortVoiceRoomMember {
    u32 id;
    s32 seat;
    s32 team;
    char name[20];
};
// Direct voice of an online room (mode 1 or 2) from its descriptor JSON text and at most ten members.
void PortVoice_P2PSession(int mode, const char *descriptor, const PortVoiceRoomMember *members, int count);
