// Voice chat's entry points: the options and their settings, the published state, the sessions
// (relay, direct, duel key) and the proximity curve. Every call copies plain records in or out
// under the voice lock; the voice thread does the rest.
#include <SDL3/SDL.h>
#include <pthread.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/core/test_lines.h"
#include "port/signal/online_settings.h"
#include "port/signal/signal.h"
#include "port/update/update_sign.h"
#include "voice/voice_core.h"

namespace voice {
namespace {
// Process lifetime: the record, the peer table and the room's own id.
VoiceControl sV;
VoicePeer sPeers[kVoicePeers];
std::atomic<uint32_t> sSelfId{0};
// Process lifetime: the exit hook is registered once; once it ran no thread starts again.
bool sExitHooked;
// Raised by ExitShutdown without the voice lock, so it is atomic; StartThreadLocked reads it.
std::atomic<bool> sExiting{false};
// Process lifetime: one shutdown joins at a time; no thread starts while one is being joined
// (`sJoining` under the voice lock).
std::mutex sJoinLock;
// Covers the time in which PortVoice_Shutdown has let go of the voice lock and waits for the
// thread to end.
bool sJoining;
// Process lifetime: serials of backend commands (the first one used is 30001).
std::atomic<uint32_t> sDirectSerial{30000};

// A fork (tests fork the test program to run sessions in children) takes every voice lock first,
// so that none is left held by a thread the child does not have; the child forgets the voice
// thread, which did not come along (joining it would wait forever), and starts its own when asked.
void ForkPrepare() {
    // The order is the voice lock, then the peers by rising slot, then the shared locks;
    // ForkRelease undoes it backwards. Code that holds more than one of these must take them in
    // the same order, or a fork can deadlock with it.
    sV.lock.lock();
    for (VoicePeer &p : sPeers) p.lock.lock();
    LockSharedForFork();
}
void ForkRelease(bool child) {
    UnlockSharedAfterFork(child);
    for (int i = kVoicePeers - 1; i >= 0; i--) sPeers[i].lock.unlock();
    if (child) {
        // With the handle gone StartThreadLocked sees no thread and can create one in the child. A
        // join that was under way belonged to a parent thread, so its mark goes too.
        sV.thread = nullptr;
        sJoining = false;
    }
    sV.lock.unlock();
}
void ForkParent() { ForkRelease(false); }
void ForkChild() { ForkRelease(true); }

void ExitShutdown() {
    // Raised before the join: a call from another thread could otherwise start a new voice thread
    // just after the old one ended.
    sExiting = true;
    PortVoice_Shutdown();
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

std::string TextSetting(const char *key) {
    char buf[256];
    Port_SettingText(key, "", buf, sizeof buf);
    return buf;
}

// Under the lock: reads the settings once.
void InitLocked() {
    // Later calls cost one test, so the entry points can call this freely. The mutex is not
    // recursive: the caller holds it, and nothing in here may lock it again.
    if (sV.initialized) return;
    PortVoiceOptions &o = sV.options;
    o.enabled = Port_Setting("voice_enabled", 1) != 0;
    o.mode = Port_Setting("voice_mode", 0) == 1 ? 1 : 0;
    o.key = Port_Setting("voice_key", 65);
    o.button = Port_Setting("voice_button", -1);
    // Device ids are not saved, only names. The id starts at 0 even when a saved name is loaded
    // below, so a caller that hands back input 0 unchanged keeps the saved device in
    // PortVoice_OptionsSet.
    o.input = 0;
    o.output = 0;
    o.gain = Clamp(Port_Setting("voice_gain", 100), 0, 200);
    o.volume = Clamp(Port_Setting("voice_volume", 100), 0, 150);
    o.threshold = Clamp(Port_Setting("voice_threshold", 15), 1, 200);
    o.indicators = Port_Setting("voice_indicators", 1) != 0;
    o.muted = Port_Setting("voice_mic_muted", 1) != 0;
    sV.inputName = TextSetting("voice_input");
    sV.outputName = TextSetting("voice_output");
    if (sV.name.empty()) sV.name = "Player";
    // Written directly rather than through Status(), which would take the lock the caller already
    // holds.
    snprintf(sV.state.status, sizeof sV.state.status, "%s", o.enabled ? kStatusReady : kStatusOff);
    sV.initialized = true;
}

// Under the lock: the voice thread runs afterwards (unless the process is ending).
void StartThreadLocked() {
    if (sV.thread || sExiting || sJoining) return;
    // The exit hook comes with the first thread. The TLS library registers its own clean-up at
    // exit when it starts: started first, so that this hook, registered later, runs earlier and
    // the relay's worker has ended before the library is torn down.
    if (!sExitHooked) {
        KrvCurlWs_Global();
        sExitHooked = atexit(ExitShutdown) == 0;
        pthread_atfork(ForkPrepare, ForkParent, ForkChild);
    }
    // Cleared before the thread exists: the flag is still set after an earlier shutdown, and a new
    // thread could read it and end at once.
    sV.quit = false;
    // If creation fails the handle is null, so the next call that wants the thread tries again.
    sV.thread = SDL_CreateThread(voiceThread, "KRV voice audio", nullptr);
}

// Turns an option's device id into the name that VoiceAudio::open takes. A positive id gives the
// device's name, or "" (the default device) when SDL no longer knows it; -1 gives "@none" for
// recording only; other ids give "".
std::string DeviceNameOf(int id, bool recording) {
    if (id > 0) {
        const char *n = SDL_GetAudioDeviceName(static_cast<SDL_AudioDeviceID>(id));
        return n ? n : "";
    }
    return recording && id == -1 ? "@none" : "";
}

// Two lowercase digits per byte, high half first: 0x3f becomes "3f", and 32 bytes become 64
// characters.
std::string Hex(const unsigned char *bytes, size_t n) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; i++) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

// A JSON field by the voice rules: a string value, else "".
std::string JsonText(const Sj &parent, const char *key) {
    if (!parent.is_object()) return "";
    auto it = parent.find(key);
    return it != parent.end() && it->is_string() ? it->get<std::string>() : "";
}
}  // namespace

VoiceControl &V() { return sV; }
VoicePeer &Peer(int slot) { return sPeers[slot]; }
std::atomic<uint32_t> &SelfId() { return sSelfId; }
uint32_t NextDirectSerial() { return ++sDirectSerial; }

// Only integers count: 3.5, "7" and -5 give the fallback. Values beyond 32 bits wrap, so
// 4294967297 gives 1.
uint32_t JsonNumber(const Sj &parent, const char *key, uint32_t fallback) {
    if (!parent.is_object()) return fallback;
    auto it = parent.find(key);
    if (it == parent.end()) return fallback;
    if (it->is_number_unsigned()) return static_cast<uint32_t>(it->get<uint64_t>());
    if (it->is_number_integer() && it->get<int64_t>() >= 0) return static_cast<uint32_t>(it->get<int64_t>());
    return fallback;
}

std::string JsonString(const Sj &parent, const char *key) { return JsonText(parent, key); }

bool EndpointAllowed(const std::string &endpoint) {
    for (const char *secure : {"https://", "wss://"})
        if (endpoint.rfind(secure, 0) == 0) return endpoint.size() > strlen(secure);
    // Differs from the first form, which took any address: the capability is a bearer token, so
    // it leaves in the clear only to this machine, and only in test runs.
    if (!Port_EnvOn(Sw::RenderTest)) return false;
    for (const char *plain : {"http://", "ws://"}) {
        if (endpoint.rfind(plain, 0) != 0) continue;
        const std::string rest = endpoint.substr(strlen(plain));
        for (const char *host : {"127.0.0.1", "[::1]"}) {
            const size_t n = strlen(host);
            // The host text must end there or be followed by a port or path; a longer name that
            // merely begins with it does not match.
            if (rest.compare(0, n, host) == 0 && (rest.size() == n || rest[n] == ':' || rest[n] == '/')) return true;
        }
    }
    return false;
}

// All fields are copied under one lock, so the generation, URL and capability belong to the same
// session, and the voice thread can work on the copy without holding up callers. The push-to-talk
// flags are not part of it, being atomics. A new field needs a line here and in ResetForTest.
Snapshot TakeSnapshot() {
    Snapshot s;
    std::lock_guard<std::mutex> guard(sV.lock);
    const PortVoiceOptions &o = sV.options;
    s.mode = o.mode;
    s.enabled = o.enabled;
    s.gain = o.gain;
    s.volume = o.volume;
    s.threshold = o.threshold;
    s.muted = o.muted;
    s.generation = sV.generation;
    s.sessionMode = sV.sessionMode;
    s.seat = sV.seat;
    s.url = sV.url;
    s.cap = sV.cap;
    s.name = sV.name;
    s.direct = sV.direct;
    s.manualRoom = sV.manualRoom;
    s.directRoster = sV.directRoster;
    s.rendezvous = sV.rendezvous;
    s.inputName = sV.inputName;
    s.outputName = sV.outputName;
    // The whole array is copied, so entries from worldCount on may be left over from an earlier,
    // larger call; worldCount bounds the valid ones.
    memcpy(s.positions, sV.positions, sizeof s.positions);
    s.worldMode = sV.worldMode;
    s.listener = sV.listener;
    s.worldCount = sV.worldCount;
    s.worldAt = sV.worldAt;
    return s;
}

// Takes the voice lock itself: calling it with the lock held would deadlock. Text beyond 159 bytes
// is cut.
void Status(const char *text) {
    std::lock_guard<std::mutex> guard(sV.lock);
    snprintf(sV.state.status, sizeof sV.state.status, "%.*s", static_cast<int>(kStatusMax), text);
}

void EnableForTestRun() {
    std::lock_guard<std::mutex> guard(sV.lock);
    InitLocked();
    sV.options.enabled = 1;
}

void ResetForTest() {
    // The thread must be gone first, because the peer fields below are reset without their locks.
    PortVoice_Shutdown();
    ResetDirectForTest();
    ResetSelfTestForTest();
    sDirectSerial = 30000;
    CloseAllPeers();
    for (VoicePeer &p : sPeers) {
        p.muted = 0;
        p.seat = p.team = 0;
        p.name.clear();
    }
    sSelfId = 0;
    SetSignaling(nullptr);
    ResetIceServers();
    std::lock_guard<std::mutex> guard(sV.lock);
    sV.thread = nullptr;
    sV.quit = false;
    sV.pttKey = sV.pttPad = false;
    sV.options = PortVoiceOptions{};
    sV.state = PortVoiceState{};
    // Makes the next entry point read the settings again. sExitHooked is deliberately absent from
    // this list: the exit and fork hooks stay registered, and a second registration would run them
    // twice.
    sV.initialized = false;
    sV.generation = 0;
    sV.sessionMode = sV.seat = 0;
    sV.url.clear();
    sV.cap.clear();
    sV.name.clear();
    sV.inputName.clear();
    sV.outputName.clear();
    sV.direct = sV.manualRoom = false;
    sV.directRoster.clear();
    sV.rendezvous.clear();
    memset(sV.positions, 0, sizeof sV.positions);
    sV.worldMode = sV.listener = sV.worldCount = 0;
    sV.worldAt = 0;
    sExiting = false;
}

}  // namespace voice

using namespace voice;

float PortVoice_ProximityGain(float distance) {
    // NaN, infinity and negative distances are silent, so a bad position never reaches the curve.
    if (!std::isfinite(distance) || distance < 0) return 0.0f;
    const float t = (distance - 12.0f) / 348.0f;
    if (t <= 0) return 1.0f;
    if (t >= 1) return 0.0f;
    // A smooth fade, full up to 12 and silent from 360, with no jump at either end. At 186, t is
    // 174 / 348 = 0.5 and the gain 1 - 0.25 * 2 = 0.5; at 99, t is 0.25 and the gain about 0.84.
    return 1.0f - t * t * (3.0f - 2.0f * t);
}

void PortVoice_Options(PortVoiceOptions *out) {
    if (!out) return;
    std::lock_guard<std::mutex> guard(sV.lock);
    InitLocked();
    *out = sV.options;
}

void PortVoice_OptionsSet(const PortVoiceOptions *o) {
    if (!o) return;
    bool saveInput = false, saveOutput = false;
    std::string inputName, outputName;
    {
        std::lock_guard<std::mutex> guard(sV.lock);
        InitLocked();
        PortVoiceOptions &cur = sV.options;
        // Only a device or on/off change starts a new generation, which the voice thread compares
        // with the one it last saw. Gain, volume, mode and the like reach it through the next
        // snapshot without disturbing the session.
        if (o->input != cur.input || o->output != cur.output || o->enabled != cur.enabled) {
            sV.generation++;
            sV.pttKey = sV.pttPad = false;
        }
        // Compared with the old options, so this must come before they are overwritten below. An
        // unchanged id leaves the stored name alone.
        if (o->input != cur.input) {
            sV.inputName = DeviceNameOf(o->input, true);
            inputName = sV.inputName;
            saveInput = true;
        }
        if (o->output != cur.output) {
            sV.outputName = DeviceNameOf(o->output, false);
            outputName = sV.outputName;
            saveOutput = true;
        }
        cur = *o;
        // A direct session gets its messages through inbox 2, so listening follows the switch.
        // Turning voice off does not end the thread here; it sees the option in its snapshot.
        if (sV.direct) KrvSignal_Listen(2, o->enabled);
        if (o->enabled) StartThreadLocked();
    }
    // The settings store has its own lock: saved after the voice lock is released.
    if (saveInput) Port_SettingTextSave("voice_input", inputName.c_str());
    if (saveOutput) Port_SettingTextSave("voice_output", outputName.c_str());
    Port_SettingSave("voice_enabled", o->enabled);
    Port_SettingSave("voice_mode", o->mode);
    Port_SettingSave("voice_key", o->key);
    Port_SettingSave("voice_button", o->button);
    Port_SettingSave("voice_gain", o->gain);
    Port_SettingSave("voice_volume", o->volume);
    Port_SettingSave("voice_threshold", o->threshold);
    Port_SettingSave("voice_indicators", o->indicators);
    Port_SettingSave("voice_mic_muted", o->muted);
    Port_SettingsWrite();
}

void PortVoice_State(PortVoiceState *out) {
    if (!out) return;
    std::lock_guard<std::mutex> guard(sV.lock);
    InitLocked();
    *out = sV.state;
    // These two are filled in at read time from the option and the session, so the published state
    // need not keep them current.
    out->enabled = sV.options.enabled;
    out->sessionMode = sV.sessionMode;
}

void PortVoice_Event(const SDL_Event *e) {
    if (!e) return;
    std::lock_guard<std::mutex> guard(sV.lock);
    InitLocked();
    const PortVoiceOptions &o = sV.options;
    // Nothing is tracked while voice is off. A device change missed here does no harm, as turning
    // voice on raises the generation anyway.
    if (!o.enabled) return;
    switch (e->type) {
    case SDL_EVENT_AUDIO_DEVICE_ADDED:
    case SDL_EVENT_AUDIO_DEVICE_REMOVED:
        // The new generation makes the thread set up again with the current devices. The
        // microphone readings are zeroed at once, so that a reader does not see the old device's
        // values until then.
        sV.generation++;
        sV.state.capture = sV.state.transmitting = sV.state.speaking = 0;
        sV.state.level = 0;
        break;
    // The key's release may go to another window, which would leave the microphone open; the same
    // holds for a gamepad that is removed while its button is down.
    case SDL_EVENT_WINDOW_FOCUS_LOST: sV.pttKey = sV.pttPad = false; break;
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
        // Repeats keep the flag set: they are not filtered.
        if (static_cast<int>(e->key.scancode) == o.key) sV.pttKey = e->type == SDL_EVENT_KEY_DOWN;
        break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
        // Compared as 0..255: the unbound -1 never matches.
        if (e->gbutton.button == static_cast<unsigned>(o.button)) sV.pttPad = e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN;
        break;
    case SDL_EVENT_GAMEPAD_REMOVED: sV.pttPad = false; break;
    default: break;
    }
}

// Works without the voice lock, since id and muted are atomics. An id that no slot holds is not
// remembered for a player who joins later.
void PortVoice_Mute(unsigned id, int muted) {
    for (VoicePeer &p : sPeers)
        if (p.id.load() == id) p.muted = muted ? 1 : 0;
}

void PortVoice_DeviceName(int recording, char *out, int size) {
    if (!out || size <= 0) return;
    std::lock_guard<std::mutex> guard(sV.lock);
    InitLocked();
    snprintf(out, static_cast<size_t>(size), "%s", (recording ? sV.inputName : sV.outputName).c_str());
}

void PortVoice_Session(int mode, const char *endpoint, const char *room, const char *cap, int seat, const char *name) {
    {
        std::lock_guard<std::mutex> guard(sV.lock);
        InitLocked();
    }
    // The capability must be exactly 64 characters and the seat 0 to 9. A refused call leaves the
    // running session as it was.
    if (!room || !cap || !endpoint || strlen(cap) != kCapLength || seat < 0 || seat > 9) return;
    if (!EndpointAllowed(endpoint)) return;
    // Mode 2 selects "tag/", other modes "duel/": mode 1 with room "abc" ends in
    // /v3/voice/duel/abc.
    const std::string url = std::string(endpoint) + "/v3/voice/" + (mode == 2 ? "tag/" : "duel/") + room;
    if (url.size() > kOnlineUrlMax) return;
    std::lock_guard<std::mutex> guard(sV.lock);
    InitLocked();
    // A repeated call keeps the live connection. A different seat or name alone is not taken over.
    if (url == sV.url && cap == sV.cap && mode == sV.sessionMode) return;
    sV.direct = sV.manualRoom = false;
    sV.rendezvous.clear();
    sV.directRoster.clear();
    KrvSignal_Listen(2, 0);
    sV.sessionMode = mode;
    sV.url = url;
    sV.cap = cap;
    sV.seat = seat;
    sV.name = name ? std::string(name).substr(0, kNameMax) : "Player";
    sV.generation++;
    if (sV.options.enabled) StartThreadLocked();
}

void PortVoice_DuelKey(const unsigned char *key, int seat, const char *name) {
    if (!key) return;
    {
        std::lock_guard<std::mutex> guard(sV.lock);
        InitLocked();
        // A direct duel is already set up, perhaps with a roster from PortVoice_P2PSession.
        // Starting over would discard it, so only the seat changes, without a new generation.
        if (sV.direct && sV.sessionMode == 1) {
            sV.seat = seat;
            return;
        }
    }
    // `key` must point to 32 bytes. Their 64 hex digits have just the length PortVoice_Session
    // demands of a capability, and the hash is taken over this text, not the raw bytes; both
    // players must do the same to meet in one room.
    const std::string keyhex = Hex(key, 32);
    char token[65];
    UpdSha256_Hex(keyhex.data(), keyhex.size(), token);
    const char *server = Port_GetEnv(Sw::VoiceServer);
    if (server && *server) {
        // The hash names the room and the key text serves as the capability. Called with the voice
        // lock free, because PortVoice_Session takes it.
        PortVoice_Session(1, server, token, keyhex.c_str(), seat, name);
        return;
    }
    std::lock_guard<std::mutex> guard(sV.lock);
    // The lock was released since the first check, so the same room may have been set up
    // meanwhile; raising the generation again would restart it.
    if (sV.manualRoom && sV.rendezvous == token) return;
    sV.direct = sV.manualRoom = true;
    sV.rendezvous = token;
    sV.sessionMode = 1;
    const char *project = KrvSignal_Project();
    sV.url = project ? project : "";
    // The room has no generation text yet; PortVoice_P2PSession stores it here once a descriptor
    // arrives, and that difference counts as a new session.
    sV.cap.clear();
    sV.seat = seat;
    sV.name = name ? std::string(name).substr(0, kNameMax) : "Player";
    sV.directRoster.clear();
    sV.generation++;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(VoiceManualRendezvous, sV.options.enabled, seat);
    if (sV.options.enabled) {
        KrvSignal_Listen(2, 1);
        StartThreadLocked();
    }
}

void PortVoice_P2PSession(int mode, const char *descriptor, const PortVoiceRoomMember *members, int count) {
    {
        std::lock_guard<std::mutex> guard(sV.lock);
        InitLocked();
    }
    if (!descriptor || count < 0 || count > kVoicePeers || (mode != 1 && mode != 2)) return;
    const Sj d = krvsignal::parse(descriptor);
    if (!d.is_object()) return;
    const std::string generation = JsonText(d, "generation");
    const uint32_t self = JsonNumber(d, "self", 0);
    auto list = d.find("members");
    if (generation.size() != kRoomGenerationLength || self == 0 || list == d.end() || !list->is_array() ||
        list->size() > kVoicePeers)
        return;
    Sj peers = Sj::array();
    int ownSeat = 0;
    std::string ownName = "Player";
    if (members && count > 0) {
        for (int i = 0; i < count; i++) {
            const PortVoiceRoomMember &m = members[i];
            // A name may fill its array without a terminator, so the length is bounded by the
            // array.
            const std::string mname(m.name, strnlen(m.name, sizeof m.name));
            if (m.id == self) {
                ownSeat = m.seat;
                ownName = mname;
            } else {
                peers.push_back({{"id", m.id}, {"seat", m.seat}, {"team", m.team}, {"name", mname}});
            }
        }
    } else {
        // Without a member list from the caller, the position in the descriptor gives seat and
        // team: index 3 becomes seat 3, team 1. The own entry sets the local seat and name and
        // stays out of the peers.
        for (size_t i = 0; i < list->size(); i++) {
            const Sj &entry = (*list)[i];
            const uint32_t peer = JsonNumber(entry, "peer", 0);
            if (peer == self) {
                ownSeat = static_cast<int>(i);
                ownName = JsonText(entry, "name");
            } else {
                peers.push_back({{"id", peer},
                                 {"seat", static_cast<int>(i)},
                                 {"team", static_cast<int>(i % 2)},
                                 {"name", JsonText(entry, "name")}});
            }
        }
    }
    // Shaped like the relay's hello message, so that a direct roster can go through the same
    // control handling. Member 1 is the host.
    const Sj hello = {{"type", "hello"},   {"self", self},   {"seat", ownSeat},          {"host", self == 1},
                      {"allowRoom", true}, {"peers", peers}, {"iceServers", Sj::array()}};
    std::lock_guard<std::mutex> guard(sV.lock);
    InitLocked();
    // Worked out before the fields are overwritten. The same generation with other members only
    // replaces the roster and keeps the session running.
    const bool changed = !sV.direct || mode != sV.sessionMode || generation != sV.cap;
    sV.direct = true;
    sV.manualRoom = JsonText(d, "wire") == "krv-voice-direct-1";
    if (!sV.manualRoom) sV.rendezvous.clear();
    sV.sessionMode = mode;
    const char *project = KrvSignal_Project();
    sV.url = project ? project : "";
    sV.cap = generation;
    sV.seat = ownSeat;
    sV.name = ownName.substr(0, kNameMax);
    // A name with invalid UTF-8 would make the default dump throw; here the bad bytes are
    // replaced.
    sV.directRoster = hello.dump(-1, ' ', false, Sj::error_handler_t::replace);
    if (changed) sV.generation++;
    if (sV.options.enabled) {
        KrvSignal_Listen(2, 1);
        StartThreadLocked();
    }
}

void PortVoice_Leave(int mode) {
    std::lock_guard<std::mutex> guard(sV.lock);
    InitLocked();
    // A late leave for one mode must not end a session of another mode that has begun since.
    if (mode != sV.sessionMode) return;
    // The release and the "leave" command need the generation text and the manual flag, so both
    // come before the fields are cleared.
    KrvSignal_ReleaseRoom(sV.cap.c_str());
    if (sV.manualRoom && KrvSignal_Status() == 1) {
        DirectCommand("leave", Sj{{"generation", sV.cap}});
    }
    if (sV.direct) KrvSignal_Listen(2, 0);
    sV.direct = sV.manualRoom = false;
    sV.rendezvous.clear();
    sV.directRoster.clear();
    sV.sessionMode = 0;
    sV.url.clear();
    sV.cap.clear();
    sV.generation++;
    sV.pttKey = sV.pttPad = false;
}

void PortVoice_World(int mode, int listener, int count, const float *positions) {
    // Runs before the checks and outside the voice lock, so it also sees calls whose positions are
    // rejected.
    GameFixture(mode);
    if (count > kWorldMax || count < 0 || !positions) return;
    std::lock_guard<std::mutex> guard(sV.lock);
    InitLocked();
    sV.worldMode = mode;
    sV.listener = listener;
    sV.worldCount = count;
    // Four floats per entry: the limit of 10 entries fills the 40-float array exactly. A count of
    // 0 copies nothing but still renews the time stamp.
    memcpy(sV.positions, positions, sizeof(float) * 4 * static_cast<size_t>(count));
    sV.worldAt = Now();
}

void PortVoice_Shutdown() {
    // Taken before the voice lock. A second caller waits here, then finds no thread left and
    // returns without joining twice.
    std::lock_guard<std::mutex> join(sJoinLock);
    SDL_Thread *thread = nullptr;
    {
        std::lock_guard<std::mutex> guard(sV.lock);
        // Threads are started only after the settings were read, so there is none to stop.
        if (!sV.initialized) return;
        sV.quit = true;
        thread = sV.thread;
        sJoining = thread != nullptr;
    }
    // Waits without the voice lock: the thread needs it for snapshots and status texts and could
    // not finish otherwise.
    if (thread) SDL_WaitThread(thread, nullptr);
    std::lock_guard<std::mutex> guard(sV.lock);
    // SDL frees the thread with the wait, so the handle must not be used again. Voice can start
    // anew from here unless the process is ending.
    sV.thread = nullptr;
    sJoining = false;
}
