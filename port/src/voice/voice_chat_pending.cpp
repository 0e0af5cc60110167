// Placeholder of voice chat until it is built: its proximity curve, which the emote clips share.
#include <cmath>

#include "common/exit_status.h"
#include "port/core/pending.h"
#include "port/voice/voice_chat.h"

PENDING float PortVoice_ProximityGain(float distance) {
    if (!std::isfinite(distance) || distance < 0) return 0.0f;
    float t = (distance - 12.0f) / 348.0f;
    if (t <= 0) return 1.0f;
    if (t >= 1) return 0.0f;
    return 1.0f - t * t * (3.0f - 2.0f * t);
}
// No voice chat yet: the harness has nothing to test.
PENDING ExitStatus PortVoice_TestRun() { return ExitStatus::NotImplemented; }
PENDING void PortVoice_World(int, int, int, const float *) {}
// No voice session: options and state all off, so no indicator shows.
PENDING void PortVoice_Options(PortVoiceOptions *out) { *out = PortVoiceOptions{}; }
PENDING void PortVoice_State(PortVoiceState *out) { *out = PortVoiceState{}; }
// Nothing to apply, save or mute: the options read back as they were (all off).
PENDING void PortVoice_OptionsSet(const PortVoiceOptions *) {}
PENDING void PortVoice_DeviceName(int, char *out, int size) {
    if (size > 0) out[0] = 0;
}
PENDING void PortVoice_Mute(unsigned, int) {}
PENDING void PortVoice_Event(const SDL_Event *) {}
// No duel voice room: joining one is only noted (tests watch it).
PENDING void PortVoice_DuelKey(const unsigned char *, int seat, const char *) { PENDING_NOTE(1, seat); }
// No room voice: a room's descriptor is only noted.
PENDING void PortVoice_P2PSession(int mode, const char *, const PortVoiceRoomMember *, int count) {
    PENDING_NOTE(2, mode, count);
}
