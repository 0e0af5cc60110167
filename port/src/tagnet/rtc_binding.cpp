// The WebRTC library's binding (one per transport, never shared) and the ICE servers every peer
// connection is configured with.
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_loadso.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "rtc_private.h"

namespace {
constexpr const char *kLibFolder = "lib/";
constexpr const char *kLibName = "libdatachannel.so";
constexpr int kPathBytes = 1024;
constexpr int kMaxMessageBytes = 2048;
constexpr int kTurnPortMax = 65535;

constexpr const char *kEntryNames[] = {
#define RTC_ENTRY_NAME(result, name, params) #name,
    RTC_ENTRY_POINTS(RTC_ENTRY_NAME)
#undef RTC_ENTRY_NAME
};
constexpr size_t kEntryPointCount = 22;  // the transports rely on exactly these
static_assert(sizeof kEntryNames / sizeof kEntryNames[0] == kEntryPointCount);
static_assert(sizeof kEntryNames / sizeof kEntryNames[0] * sizeof(void *) == sizeof(RtcEntries));

// Process lifetime: tried at most once per run (PeerRtc_ResetForTest forgets it).
struct Binding {
    SDL_SharedObject *module = nullptr;
    std::atomic<bool> ready{false};
    bool attempted = false;
    std::mutex lock;
    RtcEntries api{};
};
Binding sBinding[2];
char sBaseForTest[kPathBytes];
bool sHaveBaseForTest;

// STUN servers as settings ("host:port"; empty leaves one out). No host is built in: the
// defaults name the project's own deployment.
constexpr const char *kRoomStunSetting[] = {"tag_stun_1", "tag_stun_2", "tag_stun_3"};
constexpr const char *kRoomStunDefault[] = {"stun1.zarnoth.example:19302", "stun2.zarnoth.example:19302",
                                             "stun3.zarnoth.example:3478"};
constexpr const char *kLinkStunSetting = "tag_link_stun";
constexpr const char *kLinkStunDefault = "stun.zarnoth.example:3478";
static_assert(sizeof kRoomStunSetting == sizeof kRoomStunDefault);

bool HostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr(".-_:[]", c);
}

// A host name (with an optional port) that cannot change the meaning of the URI around it.
bool HostText(const std::string &s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!HostChar(c)) return false;
    return true;
}

std::string Encode(const std::string &text, const char *keep) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c && strchr(keep, c))) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string StunUri(const char *setting, const char *def) {
    char text[kSettingTextMax + 1];
    Port_SettingText(setting, def, text, sizeof text);
    std::string host = text;
    if (!HostText(host)) return "";
    return "stun:" + host;
}
}  // namespace

namespace rtcpriv {
const RtcEntries *Bound(RtcSide side) {
    Binding &b = sBinding[Index(side)];
    return b.ready.load(std::memory_order_acquire) ? &b.api : nullptr;
}
}  // namespace rtcpriv

bool PeerRtc_Load(RtcSide side) {
    Binding &b = sBinding[rtcpriv::Index(side)];
    std::lock_guard<std::mutex> guard(b.lock);
    if (b.attempted) return b.ready.load();
    b.attempted = true;
    // Differs from the first form, which also tried the plain name through the system's library
    // search: only the copy that ships in the program's own lib/ folder is trusted.
    const char *base = sHaveBaseForTest ? sBaseForTest : SDL_GetBasePath();
    if (!base) return false;
    char path[kPathBytes];
    int n = snprintf(path, sizeof path, "%s%s%s", base, kLibFolder, kLibName);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return false;
    b.module = SDL_LoadObject(path);
    if (!b.module) return false;
    auto *slots = reinterpret_cast<SDL_FunctionPointer *>(&b.api);
    for (size_t i = 0; i < sizeof kEntryNames / sizeof kEntryNames[0]; i++) {
        slots[i] = SDL_LoadFunction(b.module, kEntryNames[i]);
        if (!slots[i]) {
            b.api = {};
            return false;  // the library stays loaded; nothing else is undone
        }
    }
    b.ready.store(true, std::memory_order_release);
    return true;
}

bool PeerRtc_Ready(RtcSide side) { return rtcpriv::Bound(side) != nullptr; }

const RtcEntries &PeerRtc_Lib(RtcSide side) { return sBinding[rtcpriv::Index(side)].api; }

void PeerRtc_SetBaseForTest(const char *folder) {
    sHaveBaseForTest = folder != nullptr;
    if (folder) snprintf(sBaseForTest, sizeof sBaseForTest, "%s", folder);
}

void PeerRtc_BindForTest(RtcSide side, const RtcEntries *entries) {
    Binding &b = sBinding[rtcpriv::Index(side)];
    std::lock_guard<std::mutex> guard(b.lock);
    b.ready.store(false, std::memory_order_release);
    b.api = entries ? *entries : RtcEntries{};
    b.attempted = entries != nullptr;
    b.ready.store(entries != nullptr, std::memory_order_release);
}

// The library stays loaded (its threads may still run); only the binding is forgotten.
void RtcBinding_ResetForTest() {
    for (Binding &b : sBinding) {
        std::lock_guard<std::mutex> guard(b.lock);
        b.module = nullptr;
        b.ready = false;
        b.attempted = false;
        b.api = {};
    }
}

std::string RtcIce_RoomCredential(const std::string &text) { return Encode(text, "-"); }

std::string RtcIce_LinkCredential(const std::string &text) { return Encode(text, "-._~"); }

std::vector<std::string> RtcIce_RoomServers(const RtcRoomTurn *turn) {
    std::vector<std::string> list;
    for (size_t i = 0; i < sizeof kRoomStunSetting / sizeof kRoomStunSetting[0]; i++) {
        std::string uri = StunUri(kRoomStunSetting[i], kRoomStunDefault[i]);
        if (!uri.empty()) list.push_back(uri);
    }
    // A host that is not a plain host name would let the backend's text reshape the URI.
    if (turn && HostText(turn->host) && turn->port > 0 && turn->port <= kTurnPortMax)
        list.push_back("turn:" + RtcIce_RoomCredential(turn->user) + ":" + RtcIce_RoomCredential(turn->credential) +
                       "@" + turn->host + ":" + std::to_string(turn->port) + "?transport=udp");
    return list;
}

std::vector<std::string> RtcIce_LinkServers(const std::vector<RtcLinkTurn> &turns) {
    std::vector<std::string> list;
    std::string stun = StunUri(kLinkStunSetting, kLinkStunDefault);
    if (!stun.empty()) list.push_back(stun);
    for (const RtcLinkTurn &t : turns) {
        size_t colon = t.uri.find(':');
        if (colon == std::string::npos) continue;
        std::string scheme = t.uri.substr(0, colon + 1);
        if (scheme != "turn:" && scheme != "turns:") continue;
        std::string rest = t.uri.substr(colon + 1);
        if (rest.empty()) continue;
        list.push_back(scheme + RtcIce_LinkCredential(t.user) + ":" + RtcIce_LinkCredential(t.credential) + "@" + rest);
    }
    return list;
}

bool RtcIce_RelayOnly(RtcSide side, bool hasTurn) {
    if (!Port_EnvOn(Sw::RenderTest) || !Port_EnvOn(Sw::TagIceRelayTest)) return false;
    return side == RtcSide::Link || hasTurn;
}

rtcConfiguration RtcIce_Configuration(const std::vector<std::string> &servers, std::vector<const char *> *ptrs,
                                      bool relayOnly) {
    ptrs->clear();
    for (const std::string &s : servers) ptrs->push_back(s.c_str());
    rtcConfiguration config{};
    config.iceServers = ptrs->empty() ? nullptr : ptrs->data();
    config.iceServersCount = static_cast<int>(ptrs->size());
    config.iceTransportPolicy = relayOnly ? RTC_TRANSPORT_POLICY_RELAY : RTC_TRANSPORT_POLICY_ALL;
    config.disableAutoNegotiation = true;
    config.maxMessageSize = kMaxMessageBytes;
    config.mtu = 0;
    return config;
}
