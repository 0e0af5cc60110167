// Voice chat as the audio engine and the overlay see it.
#pragma once
#include "port/core/types.h"

enum class ExitStatus : int;  // common/exit_status.h

// Gain 0..1 of a voice at a distance: 1 up to 12, 0 from 360, smooth between; 0 for a negative
// or non-finite distance.
float PortVoice_ProximityGain(float distance);
// The voice test harness ("KRV_VOICE_SELFTEST"); returns the process's exit status.
ExitStatus PortVoice_TestRun();
// The speakers' world this blank: mode, listener and n positions of 16 bytes.
void PortVoice_World(int mode, int listener, int count, const float *positions);

// The voice options the player sets (percentages 0..100 for gain, volume and threshold).
struct PortVoiceOptions {
    int enabled, mode, key, button;
    char input[128], output[128];  // device names: "" the system default, "@none" no microphone
    int gain, volume, threshold;
    int indicators;  // the microphone indicator shows
    int muted;       // the microphone is muted
};
// What voice chat is doing now.
struct PortVoiceState {
    int enabled;
    int session;  // voice session mode, 0 = no voice session
    int connected, capture, transmitting, speaking;
    float level;
    char status[128];
    int peers;
};
void PortVoice_Options(PortVoiceOptions *out);
void PortVoice_State(PortVoiceState *out);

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
// Relay voice of a room (mode 2: the tag room) on the voice channel of `endpoint` for `room`, with
// the 64-character ticket, as seat 0..9 named `name`; the same call again changes nothing.
void PortVoice_Session(int mode, const char *endpoint, const char *room, const char *ticket, int seat,
                       const char *name);
// Direct voice of an online room (mode 1 or 2) from its descriptor JSON text and at most ten members.
void PortVoice_P2PSession(int mode, const char *descriptor, const PortVoiceRoomMember *members, int count);
// Leaves the voice session of `mode` (nothing when another mode's or none is running).
void PortVoice_Leave(int mode);
