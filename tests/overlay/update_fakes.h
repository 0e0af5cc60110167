// A fake updater for the overlay's update tests: the status the test sets, counts of what the
// overlay started, and the menu screen, rooms and progress the offline-menu rule reads.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "overlay/ui_update.h"

namespace update_test {

struct Updater {
    UpdateStatus status{};
    int checks = 0, rechecks = 0, downloads = 0, installs = 0, relaunches = 0, maintenances = 0;
    int relaunchOk = 1, maintenanceOk = 0, onlineRequired = 0;
    const char *lastResult = nullptr;
    const char *driver = "x11";
    const char *notes = "";
    int gameMode = -1, screen = 5, lobby = 0, tagRoom = 0, unsaved = 0;
    const char *blocked = nullptr;
    int updateCheck = -1;  // the "update_check" setting, -1 unset
    int writes = 0, quits = 0;
    std::vector<std::string> opened;
    // What the updater does on a download: the state it goes to at once.
    int downloadTo = UPD_DOWNLOADING;
};
inline Updater gU;

inline UiUpdateNeighbours Fakes() {
    UiUpdateNeighbours n{};
    n.status = [](UpdateStatus *out) { *out = gU.status; };
    n.check = [] { gU.checks++; };
    n.recheck = [] { gU.rechecks++; };
    n.download = [] {
        gU.downloads++;
        gU.status.state = gU.downloadTo;
    };
    n.install = [] { gU.installs++; };
    n.relaunch = [] {
        gU.relaunches++;
        return gU.relaunchOk;
    };
    n.lastResult = [](const char **version) {
        *version = gU.lastResult;
        return gU.lastResult ? 1 : 0;
    };
    n.maintenance = [](int) {
        gU.maintenances++;
        return gU.maintenanceOk;
    };
    n.onlineRequired = [] { return gU.onlineRequired; };
    n.notesFor = [](const char *, char *out, size_t size) { snprintf(out, size, "%s", gU.notes); };
    n.version = [] { return "0.1.39.6 R3.7"; };
    n.videoDriver = [] { return gU.driver; };
    n.gameMode = [] { return gU.gameMode; };
    n.menuScreen = [] { return gU.screen; };
    n.lobbyActive = [] { return gU.lobby; };
    n.tagNetwork = [] { return gU.tagRoom; };
    n.onlineBlocked = [] { return gU.blocked; };
    n.progressUnsaved = [] { return gU.unsaved; };
    n.openUrl = [](const char *url) {
        gU.opened.emplace_back(url);
        return true;
    };
    n.setting = [](const char *name, int def) {
        return std::string(name) == "update_check" && gU.updateCheck >= 0 ? gU.updateCheck : def;
    };
    n.writeSettings = [] { gU.writes++; };
    n.quit = [] { gU.quits++; };
    return n;
}

// A ready release: verified and waiting for a restart.
inline void Ready() {
    gU.status.state = UPD_READY;
    gU.status.canInstall = 1;
    snprintf(gU.status.latest, sizeof gU.status.latest, "%s", "0.1.40");
}

}  // namespace update_test
