// The online gate: the flag by which the online client says this build is too old for online
// play, whether the update blocks online play and why, and the fetch of the signed route document.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "port/signal/online_settings.h"
#include "port/update/update.h"
#include "port/update/update_net.h"
#include "update_record.h"

namespace {

constexpr const char *kRoutePath = "/zarnoth-project/zarnoth/online-routing/policy.json";
constexpr size_t kRouteCapacityMin = 2;

std::atomic<int> sOnlineRequired{0};
std::mutex sRouteLock;
std::string sRouteBase;  // tests: the fake service in place of the hosting service

}  // namespace

namespace updnet {

void SetRouteBaseForTest(const char *base) {
    std::lock_guard<std::mutex> guard(sRouteLock);
    sRouteBase = base ? base : "";
}

}  // namespace updnet

int Update_OnlineRequired() { return sOnlineRequired.load(); }

int Update_SetOnlineRequired(int required) {
    int previous = sOnlineRequired.exchange(required ? 1 : 0);
    // The overlay offers the required update as soon as the check has found it.
    if (required && !previous) Update_Recheck();
    return previous;
}

int Update_BlocksOnline() {
    if (Update_OnlineRequired()) return 1;
    int state = updrec::State().load();
    return state >= UPD_DOWNLOADING && state <= UPD_INSTALLED;
}

const char *Update_OnlineNote() {
    if (Update_OnlineRequired())
        return "A game update is required for online play. Return to a menu to download it and restart.";
    if (updrec::State().load() < UPD_READY)
        return "An update is downloading: new online sessions are paused until it is verified.";
    return "An update is ready: online play resumes after it installs at the main menu.";
}

int Update_FetchOnlineRoute(char *out, size_t capacity) {
    if (!out || capacity < kRouteCapacityMin) return 0;
    std::string url;
    {
        std::lock_guard<std::mutex> guard(sRouteLock);
        url = sRouteBase.empty() ? krvonline::RouteUrl() : sRouteBase + kRoutePath;
    }
    char *body = nullptr;
    size_t size = 0;
    // The transfer's limit counts the terminator: a document of 8,192 bytes or more fails.
    if (!updnet::http_get(url.c_str(), 0, nullptr, &body, &size, kUpdRouteMax)) {
        free(body);
        return 0;
    }
    int ok = size < capacity;
    if (ok) {
        memcpy(out, body, size);
        out[size] = 0;
    }
    free(body);
    return ok;
}
