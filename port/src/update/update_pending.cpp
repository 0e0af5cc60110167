// The least of the online gate that online play needs until it lands: the must-update flag and
// its note, and no route document to fetch.
#include <atomic>

#include "port/core/pending.h"
#include "port/update/update.h"

namespace {
std::atomic<int> sOnlineRequired{0};
}  // namespace

PENDING int Update_OnlineRequired() { return sOnlineRequired.load(); }

// Storing the flag is all until the gate starts the update itself.
PENDING int Update_SetOnlineRequired(int required) { return sOnlineRequired.exchange(required ? 1 : 0); }

PENDING int Update_BlocksOnline() { return Update_OnlineRequired(); }

PENDING const char *Update_OnlineNote() {
    if (Update_OnlineRequired())
        return "A game update is required for online play. Return to a menu to download it and restart.";
    return "An update is ready: online play resumes after it installs at the main menu.";
}

// Installing belongs to the install worker: nothing starts, the ready state stays.
PENDING void Update_Install() {}
PENDING int Update_LastResult(const char **version) {
    if (version) *version = nullptr;
    return 0;
}
PENDING int Update_Relaunch() { return 0; }
PENDING int Update_StartTextureMaintenance(int) { return 0; }

// The route document's fetch belongs to the online gate.
PENDING int Update_FetchOnlineRoute(char *out, size_t capacity) { return 0; }
