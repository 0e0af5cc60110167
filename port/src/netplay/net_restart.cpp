// The in-process session restart. Both copies of a session must run the game from its very start,
// so a session asked for from the menus saves the game as it stands, starts the session and puts
// back the snapshot taken at the first blank; when the session ends, the saved state comes back
// and the player is where they left. Without a region list (no snapshots) the program starts
// itself again with the session in its environment, and again without it afterwards. A session
// plays on a throw-away memory card, never on the player's own.
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/exit_status.h"
#include "netplay/net_session_internal.h"
#include "netplay/net_watch_internal.h"
#include "port/audio/audio.h"
#include "port/console/memory_card.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "port/core/quit.h"
#include "port/gs/gs_core.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_match.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_relay.h"
#include "port/netplay/net_session.h"
#include "port/netplay/state.h"
#include "port/overlay/overlay_input.h"

std::atomic<int> gPortNetWindowClose;

namespace {
constexpr int kAddressMax = 127;
constexpr int kSavesMax = 511;
constexpr int kPathMax = 1024;
constexpr const char *kSaveDir = "BAKVRL-83016KLXM3";
constexpr const char *kCardFiles[] = {"BAKVRL-83016KLXM3", "icon.sys", "klxsm.ico"};
constexpr long kVoiceAt = 5640;
constexpr u32 kVoiceDefaultBit = 1;  // clear: the other voice set
constexpr const char *kDefaultSaves = "saves";
constexpr const char *kSelf = "/proc/self/exe";
constexpr int kRoleHost = 1, kRoleJoin = 2, kRoleWatch = 3;

struct Request {
    int role;
    char address[kAddressMax + 1];
    int port;
};

// Process lifetime, outside the game's memory: the snapshots do not touch any of it.
StateSnapshot *sBoot, *sOwn;
int sBootTaken;  // 0 not yet, 1 taken, -1 impossible (no region list)
int sOwnKept;    // a session started in this process runs
bool sAsked;
Request sReq;
int sEnded;
// The player's own saves location, as it was before the first session.
bool sSavesKnown, sSavesWasSet;
char sSavesWas[kSavesMax + 1];
int sOwnVoiceAlt = -1;  // the own save's voice choice at the last session start (-1 none)
// The session test.
u32 sPolls;
bool sTestRead, sTestOn, sLeaveOn;
Request sTest;
u32 sTestAt, sLeaveAt;
long sLeaveAfter, sAgainAfter = -1;
const char *sProgram = kSelf;

const char *Name(Sw sw) { return Port_SwitchName(sw); }
void Set(Sw sw, const char *value) { setenv(Name(sw), value, 1); }
void Unset(Sw sw) { unsetenv(Name(sw)); }

void Remember(Request *r, int role, const char *address, int port) {
    r->role = role;
    snprintf(r->address, sizeof r->address, "%s", address ? address : "");
    r->port = port;
}

// Remembers the player's own saves location before the first session changes it.
void RememberOwnSaves() {
    if (sSavesKnown) return;
    sSavesKnown = true;
    const char *v = getenv(Name(Sw::Saves));
    sSavesWasSet = v != nullptr;
    snprintf(sSavesWas, sizeof sSavesWas, "%s", v ? v : "");
}

const char *OwnSaves() { return sSavesWasSet && sSavesWas[0] ? sSavesWas : kDefaultSaves; }

std::string SessionFolder() {
    const char *v = Port_GetEnv(Sw::NetSaves);
    if (v && *v) return v;
    return "net_session/" + std::to_string(static_cast<unsigned long>(getpid()));
}

// A fresh card: the session's card files go (the folder stays for the next session). The folder
// is made here: the card layer makes only its last level.
void ClearCard(const std::string &folder) {
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    for (const char *file : kCardFiles) {
        const std::string path = folder + "/card1/" + kSaveDir + "/" + file;
        unlink(path.c_str());
    }
}

// The own save's voice choice: bit 0 of the word at byte 5640 clear means the other voice set. No
// save (or a short one) means the default voices.
int OwnVoiceAlt() {
    char path[kPathMax];
    snprintf(path, sizeof path, "%s/card1/%s/%s", OwnSaves(), kSaveDir, kSaveDir);
    FILE *f = fopen(path, "rb");
    if (!f) return 0;
    u8 b[4];
    const bool read = fseek(f, kVoiceAt, SEEK_SET) == 0 && fread(b, 1, sizeof b, f) == sizeof b;
    fclose(f);
    if (!read) return 0;
    const u32 word = b[0] | b[1] << 8 | b[2] << 16 | static_cast<u32>(b[3]) << 24;
    return (word & kVoiceDefaultBit) ? 0 : 1;
}

// The own saves location comes back: the environment for a later start of the program, the card
// layer for the game (it read the switch once).
void RestoreOwnSaves() {
    if (!sSavesKnown) return;
    if (sSavesWasSet) Set(Sw::Saves, sSavesWas);
    else Unset(Sw::Saves);
    Port_McSetRoot(nullptr);
}

// Replaces the process by the program; returns only when that failed.
void Exec() {
    fflush(nullptr);
    char *const argv[] = {const_cast<char *>(sProgram), nullptr};
    execv(sProgram, argv);
}

// QOR_SESSION_TEST "role:address:port:blank", read once.
void ReadTest() {
    sTestRead = true;
    const char *v = Port_GetEnv(Sw::SessionTest);
    if (!v || !*v) return;
    int role = 0, port = 0, at = 0;
    char address[kAddressMax + 1] = "";
    // The address may be empty: "1::7000:600".
    if (sscanf(v, "%d:%127[^:]:%d:%d", &role, address, &port, &at) != 4 &&
        sscanf(v, "%d::%d:%d", &role, &port, &at) != 3) {
        fprintf(stderr, "qor: session test: QOR_SESSION_TEST wants role:address:port:blank\n");
        return;
    }
    if (role < kRoleHost || role > kRoleWatch || at < 0) {
        fprintf(stderr, "qor: session test: role %d or blank %d is not one\n", role, at);
        return;
    }
    Remember(&sTest, role, address, port);
    sTestAt = static_cast<u32>(at);
    sTestOn = true;
    const char *leave = Port_GetEnv(Sw::SessionLeave);
    sLeaveAfter = leave && *leave ? strtol(leave, nullptr, 10) : -1;
    const char *again = Port_GetEnv(Sw::SessionAgain);
    sAgainAfter = again && *again ? strtol(again, nullptr, 10) : -1;
}

void SessionTest() {
    if (!sTestRead) ReadTest();
    if (sLeaveOn && sPolls == sLeaveAt) {
        sLeaveOn = false;
        // The next start is set first: leaving does not come back here.
        if (sAgainAfter >= 0) {
            sTestOn = true;
            sTestAt = sPolls + static_cast<u32>(sAgainAfter);
        }
        fprintf(stderr, "qor: session test: leaving\n");
        Port_NetLeave();
    }
    if (!sTestOn || sPolls != sTestAt) return;
    sTestOn = false;
    fprintf(stderr, "qor: session test: asked for at blank %u\n", sPolls);
    if (sLeaveAfter >= 0) {
        sLeaveOn = true;
        sLeaveAt = sPolls + static_cast<u32>(sLeaveAfter);
    }
    Port_SessionRequest(sTest.role, sTest.address, sTest.port);
}

void RunRequest() {
    const Request r = sReq;
    sAsked = false;
    if (sBootTaken < 0) Port_NetRelaunch(r.role, r.address, r.port);
    if (sOwnKept) {
        // Already in a session started here: the state to go back to stays the one kept first.
        Port_NetSessionEnd();
        sOwnKept = 1;
        Port_NetSessionBegin(r.role, r.address, r.port);
        State_Load(sBoot);
    }
    Gs_StateKeep();
    if (!sOwn) sOwn = State_NewSnapshot();
    if (State_Save(sOwn) == 0) {
        sOwnKept = 1;
        Port_NetSessionBegin(r.role, r.address, r.port);
        // The game starts over with the session on.
        State_Load(sBoot);
    }
    // Back from the session (Port_SessionReturn). The overlay is not game memory: the session's
    // banner (the rival's card of a session left before the select) would stay over the menus.
    gPortResim = 0;
    Gs_StateBack();
    Port_AdxResync();
    Port_UiBanner(nullptr, 0);
    gPortNetWindowClose = 1;
}
}  // namespace

void Port_SessionPoll() {
    if (sBootTaken == 0) {
        // A session asked for by switches starts here, at the first blank: the menus must see it
        // from their first entry on (they apply its rules once, when they are first entered).
        Port_NetActive();
        if (!Port_RollCan()) {
            sBootTaken = -1;
            fprintf(stderr, "qor: net: no region list: online sessions start the program again\n");
        } else {
            sBootTaken = 1;
            sBoot = State_NewSnapshot();
            // 1: the boot state came back for a session; its streams follow the restored views.
            if (State_Save(sBoot) == 1) Port_AdxResync();
            return;
        }
    }
    sPolls++;
    if (sAsked) RunRequest();
    SessionTest();
}

void Port_SessionRequest(int role, const char *address, int port) {
    PENDING_NOTE(2, role, port);
    Remember(&sReq, role, address, port);
    sAsked = true;
}

int Port_SessionCan() { return sBootTaken > 0; }
int Port_SessionAsked() { return sOwnKept; }

void Port_SessionReturn() {
    Port_NetSessionEnd();
    if (!sOwnKept || !sOwn) {
        // Nothing to go back to (not started here): the end of a session ends the program.
        Port_ExitFlushed(ExitStatus::Ok);
    }
    sOwnKept = 0;
    State_Load(sOwn);
}

void Port_NetSessionBegin(int role, const char *address, int port) {
    RememberOwnSaves();
    const std::string folder = SessionFolder();
    ClearCard(folder);
    sOwnVoiceAlt = OwnVoiceAlt();
    Set(Sw::Saves, folder.c_str());
    Port_McSetRoot(folder.c_str());
    NetIo_Close();
    NetPlay &p = NetPlay_State();
    p.session = 1;
    p.starting = 0;
    char host[16], join[kAddressMax + 16];
    snprintf(host, sizeof host, "%d", port);
    snprintf(join, sizeof join, "%s:%d", address ? address : "", port);
    const NetMode mode = role == kRoleHost ? NetMode::Host : role == kRoleJoin ? NetMode::Joiner : NetMode::Spectator;
    fprintf(stderr, "qor: net: a session in this process (memory card %s)\n", folder.c_str());
    NetSession_Start(mode, role == kRoleHost ? host : nullptr, role == kRoleHost ? nullptr : join);
}

void Port_NetSessionEnd() {
    sEnded++;
    NetPlay &p = NetPlay_State();
    const bool kept = Lobby_SessionEnded(NetSpec_Rejoining()) != 0;
    // In a lobby the lobby decides whether a spectator watches again.
    if (Lobby_Active()) NetSpec_ForgetRejoin();
    if (kept) {
        p.connected = 0;
    } else {
        Match_Cancel();
        Relay_Close(NetIo_Sock());
        NetIo_Close();
    }
    p.mode = NetMode::None;
    p.session = 0;
    sOwnVoiceAlt = -1;
    RestoreOwnSaves();
}

int Port_NetSessionsEnded() { return sEnded; }

int NetRestart_VoiceAlt() {
    const char *v = Port_GetEnv(Sw::NetVoice);
    if (v && *v) return strcmp(v, "alt") == 0;
    return sOwnVoiceAlt > 0;
}

void Port_NetRelaunch(int role, const char *join, int port) {
    for (Sw sw : {Sw::NetHost, Sw::NetJoin, Sw::NetSpectate, Sw::NetSession, Sw::SoundTicks}) Unset(sw);
    // The copy started again must not ask for the test's session once more.
    Unset(Sw::SessionTest);
    RememberOwnSaves();
    char text[kAddressMax + 16];
    if (role >= kRoleHost && role <= kRoleWatch) {
        if (role == kRoleHost) {
            snprintf(text, sizeof text, "%d", port);
            Set(Sw::NetHost, text);
        } else {
            snprintf(text, sizeof text, "%s:%d", join ? join : "", port);
            Set(role == kRoleJoin ? Sw::NetJoin : Sw::NetSpectate, text);
        }
        Set(Sw::NetSession, "1");
        Set(Sw::NetName, NetIo_MyName());
        if (const int reuse = NetIo_ReusePort()) {
            snprintf(text, sizeof text, "%d", reuse);
            Set(Sw::NetLocalPort, text);
        } else {
            Unset(Sw::NetLocalPort);
        }
        const sockaddr_in punch = NetIo_PunchTarget();
        if (punch.sin_port) {
            char ip[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &punch.sin_addr, ip, sizeof ip);
            snprintf(text, sizeof text, "%s:%d", ip, ntohs(punch.sin_port));
            Set(Sw::NetPunch, text);
        } else {
            Unset(Sw::NetPunch);
        }
        if (role == kRoleHost) {
            snprintf(text, sizeof text, "%u", NetPlay_Options().rules);
            Set(Sw::NetRules, text);
        } else {
            Unset(Sw::NetRules);
        }
        Set(Sw::SoundTicks, "1");
        Set(Sw::NoMovie, "1");
        if (!getenv(Name(Sw::NetVoice))) Set(Sw::NetVoice, OwnVoiceAlt() ? "alt" : "default");
        if (!getenv(Name(Sw::NetOpts))) {
            snprintf(text, sizeof text, "%u", NetPlay_OwnOptions() & 0xFFFF);
            Set(Sw::NetOpts, text);
        }
        // The own saves location goes along, so that the copy at the menus afterwards finds it.
        if (sSavesWasSet) Set(Sw::NetOwnSaves, sSavesWas);
        else Unset(Sw::NetOwnSaves);
        const std::string folder = SessionFolder();
        ClearCard(folder);
        Set(Sw::Saves, folder.c_str());
    } else {
        // Differs from unsetting the saves switch: a player whose own saves live elsewhere would
        // come back to the default card.
        const char *own = getenv(Name(Sw::NetOwnSaves));
        if (own && *own) Set(Sw::Saves, own);
        else Unset(Sw::Saves);
        Unset(Sw::NetOwnSaves);
        Set(Sw::NoMovie, "1");
    }
    // The socket goes with this process: the new one binds the same port.
    NetIo_Close();
    const int handed = NetIo_TakeHandedOver();
    if (handed >= 0) close(handed);
    Exec();
    fprintf(stderr, "qor: net: could not start the program again\n");
    Port_ExitFlushed(ExitStatus::Fatal);
}

void Port_Restart(const char *language) {
    const char *settings = getenv(Name(Sw::Settings));
    if (settings && !*settings && language) Set(Sw::MenuLang, language);
    Exec();
    fprintf(stderr, "qor: language: could not restart the program\n");
    Port_ExitFlushed(ExitStatus::Fatal);
}

void NetRestart_SetProgramForTest(const char *path) { sProgram = path ? path : kSelf; }

void NetRestart_ResetForTest() {
    sBootTaken = sOwnKept = sEnded = 0;
    sAsked = false;
    sSavesKnown = sSavesWasSet = false;
    sOwnVoiceAlt = -1;
    sPolls = 0;
    sTestRead = sTestOn = sLeaveOn = false;
    sAgainAfter = -1;
    sProgram = kSelf;
}
