// The online nickname (consumer 4, read by the profile reply pump under `rankedLock`) and the
// presence of the online hub (consumer 3, read here on the game thread).
#include <cstring>
#include <string>

#include "online/online_private.h"
#include "port/online/nickname.h"

namespace krvonline {
namespace {

constexpr uint64_t kProfileTimeoutMs = 45000;
constexpr uint64_t kRefusedRetryMs = 15000;
constexpr uint64_t kReadyCheckMs = 300000;
constexpr uint64_t kOtherCheckMs = 30000;
// Longest name in bytes, leaving room for the terminator in the caller's buffer.
constexpr size_t kNicknameMax = kKrvNicknameBytes - 1;

// Nickname (under rankedLock).
int sState = KRV_NICKNAME_LOADING;
std::string sNickname;
// Serial of the one request in flight, a read or a save; 0 when there is none.
uint32_t sRequest = 0;
uint64_t sDeadline = 0;
uint64_t sNextCheck = 0;

// Presence (game thread only).
constexpr uint32_t kPresenceSerialBase = 400000;
constexpr uint64_t kPresenceEveryMs = 300000;
constexpr uint32_t kOnlineMax = 100000;
constexpr size_t kPresenceReplyMax = 1024;
// `count` means something only once `known` is set. `request` is the latest announcement, and only
// its answer is accepted.
struct Presence {
    bool wasActive = false;
    uint32_t request = 0;
    uint32_t nextSerial = kPresenceSerialBase;
    uint64_t next = 0;
    bool known = false;
    int count = 0;
};
Presence sPresence;
// Every consumer-3 line fits, so that a long one is read and dropped instead of staying at the
// head of the inbox for good.
char sPresenceInbox[kSignalMessageMax + 1];

// Stores the name as a side effect when it is ready. It must run before `sState` changes, since
// the BAD_REQUEST case depends on the state the request was made in. An empty or overlong name
// leaves the stored one untouched.
int NextState(const Sj &body) {
    std::string state = Text(body, "state");
    if (state == "ready") {
        std::string name = Text(body, "name");
        if (name.empty() || name.size() > kNicknameMax) return KRV_NICKNAME_UNAVAILABLE;
        sNickname = name;
        return KRV_NICKNAME_READY;
    }
    if (state == "required") return KRV_NICKNAME_REQUIRED;
    if (state == "optional") return KRV_NICKNAME_OPTIONAL;
    if (state == "disabled") return KRV_NICKNAME_DISABLED;
    std::string error = Text(body, "error");
    // A backend that does not know the operation answers the first check BAD_REQUEST.
    if (error == "BAD_REQUEST" && sState == KRV_NICKNAME_LOADING) return KRV_NICKNAME_DISABLED;
    if (error == "NICKNAME_TAKEN") return KRV_NICKNAME_TAKEN;
    if (error == "INVALID_NICKNAME") return KRV_NICKNAME_INVALID;
    return KRV_NICKNAME_UNAVAILABLE;
}

}  // namespace

bool NicknameWaits(uint32_t serial) { return sRequest && serial == sRequest; }

bool NicknameReply(uint32_t serial, const Sj &body, uint64_t now) {
    // The zero check keeps a reply without a serial from matching while nothing is in flight. A
    // reply that comes after the sweep gave up is refused here too.
    if (!sRequest || serial != sRequest) return false;
    sRequest = 0;
    sState = NextState(body);
    sNextCheck = now + (sState == KRV_NICKNAME_READY ? kReadyCheckMs : kOtherCheckMs);
    return true;
}

// Gives up on a request after 45 s, a save included. The state becomes unavailable, and the view
// asks again 15 s later.
void NicknameSweep(uint64_t now) {
    if (!sRequest || now < sDeadline) return;
    sRequest = 0;
    sState = KRV_NICKNAME_UNAVAILABLE;
    sNextCheck = now + kRefusedRetryMs;
}

void NicknameReset() {
    sState = KRV_NICKNAME_LOADING;
    sNickname.clear();
    sRequest = 0;
    sDeadline = 0;
    sNextCheck = 0;
}

void PresenceResetForTest() { sPresence = Presence{}; }

}  // namespace krvonline

using namespace krvonline;

void Port_OnlineNicknameBegin() {
    RankedGuard guard;
    ProfileRoute();
    // A save in flight keeps its serial, so its result still arrives. Any other request is
    // forgotten, and loading makes the next view ask afresh.
    if (sState == KRV_NICKNAME_SAVING) return;
    sRequest = 0;
    sState = KRV_NICKNAME_LOADING;
}

// Meant to be called repeatedly: each call takes in replies before it decides whether to ask
// again. Loading asks at once, while unavailable, optional and required wait for `sNextCheck`. A
// taken or invalid name stays on show until the next begin or submit.
int Port_OnlineNicknameView(char *name) {
    RankedGuard guard;
    ProfileRoute();
    uint64_t now = Ticks();
    ProfilePump(now);
    bool recheck =
        sState == KRV_NICKNAME_UNAVAILABLE || sState == KRV_NICKNAME_OPTIONAL || sState == KRV_NICKNAME_REQUIRED;
    if (!sRequest && (sState == KRV_NICKNAME_LOADING || (recheck && now >= sNextCheck))) {
        sRequest = ProfileRequest("nickname_get", Sj::object());
        sDeadline = now + kProfileTimeoutMs;
        // A serial of 0 means the request was not accepted, so no reply will come and the retry is
        // set here.
        if (!sRequest) {
            sState = KRV_NICKNAME_UNAVAILABLE;
            sNextCheck = now + kRefusedRetryMs;
        }
    }
    if (name) CopyText(name, kKrvNicknameBytes, sNickname);
    return sState;
}

int Port_OnlineNicknameSubmit(const char *name) {
    RankedGuard guard;
    ProfileRoute();
    // One request at a time, so a submit during a check returns 0 and must be repeated. A return
    // of 1 means only that the save was sent; its result shows in the view.
    if (sRequest || !name || !*name) return 0;
    sRequest = ProfileRequest("nickname_set", Sj{{"name", name}});
    sDeadline = Ticks() + kProfileTimeoutMs;
    sState = sRequest ? KRV_NICKNAME_SAVING : KRV_NICKNAME_UNAVAILABLE;
    return sRequest ? 1 : 0;
}

int Port_OnlinePresence(int active) {
    Presence &p = sPresence;
    constexpr int kConsumer = static_cast<int>(SignalConsumer::Presence);
    while (KrvSignal_Read(kConsumer, sPresenceInbox, sizeof sPresenceInbox) == 1) {
        if (strlen(sPresenceInbox) >= kPresenceReplyMax) break;
        Sj message = krvsignal::parse(sPresenceInbox);
        uint32_t serial = Number(message, "serial"), online = 0;
        auto body = message.is_object() ? message.find("body") : message.end();
        if (!message.is_object() || serial == 0 || serial != p.request || body == message.end() ||
            !NumberIf(*body, "online", online))
            continue;
        p.known = true;
        // Capped before the cast, so the count fits an int and cannot turn negative, which would
        // read as unknown.
        p.count = static_cast<int>(std::min(online, kOnlineMax));
    }
    uint64_t now = Ticks();
    // Announced at once on entering the hub and then every five minutes while it stays open.
    if (active && (!p.wasActive || now >= p.next)) {
        p.request = ++p.nextSerial;
        Command(kConsumer, p.request, "presence", Sj{{"active", true}});
        p.next = now + kPresenceEveryMs;
    }
    if (!active && p.wasActive) {
        // The new serial replaces that of the last active announcement, whose late answer is then
        // ignored. Leaving is announced once, on the change.
        p.request = ++p.nextSerial;
        Command(kConsumer, p.request, "presence", Sj{{"active", false}});
    }
    p.wasActive = active != 0;
    // The last count is kept between answers and after leaving; -1 is returned until a first one
    // arrives.
    return p.known ? p.count : -1;
}
