// Netplay queries and settings: plain reads of the session state and writes of the next
// session's options, on the game thread.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/netplay/net_chat.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"

namespace {
constexpr int kSpeedStandard = 114;
constexpr int kMilliPerPercent = 10;
constexpr int kSpeedMilliNormal = 1000, kSpeedMilliFast = 1200;
constexpr int kCameraTypes = 3;
constexpr int kOwnSaveByteMax = 16;  // a save value at or above this is no camera type or shake
constexpr u32 kShakeOffBits = 0xFE00;  // bits 9-15 of an options word: no screen shake byte
// Byte offset of two little-endian 32-bit values in the save file, the camera type and then the
// screen shake. OwnSave reads both in one 8-byte read.
constexpr long kOwnSaveOptionsAt = 5780;
constexpr int kNameFileRead = 63;
constexpr const char *kNameFile = "online_name.txt";
constexpr const char *kDefaultName = "Player";
constexpr int kTimingStats = 4, kSpecStats = 3;
constexpr int kSlowPoints = 3;

// Process lifetime: the next session's options and the local name.
NetPlay sPlay;
NetPlayOptions sOptions;
char sName[kNetNameSize];
bool sNameLooked;  // the setting and the name file were consulted once
// Switches and settings read once.
int sViewSwitch = -2;  // -2 not read, -1 unset or negative
int sHudOwn = -1;
// One delay in milliseconds per test point: -1 until Port_TestSlow first reads its switch, then 0
// or more.
int sSlowMs[kSlowPoints] = {-1, -1, -1};
bool sSideOptionsLogged;

// In `rollback`, `delay` and `spectatorsAllow`, -1 means nobody has chosen yet, which differs from
// a chosen 0. The rules word starts with the default time limit in the bits from 8 up, and with
// type and dp level 0 below it.
void ResetOptions() {
    sOptions = {};
    sOptions.rollback = -1;
    sOptions.delay = -1;
    sOptions.speed = kSpeedStandard;
    sOptions.rules = static_cast<u32>(kNetTimeDefault) << 8;
    sOptions.spectatorsAllow = -1;
}

// Up to 19 characters of `name`, "Player" when null or empty.
void SetName(const char *name) {
    if (!name || !*name) name = kDefaultName;
    snprintf(sName, sizeof sName, "%s", name);
}

// Runs during static initialisation. It must stay below sPlay, sOptions and sName, since objects
// of one source file are constructed in the order they are defined.
struct Init {
    Init() {
        ResetOptions();
        SetName(nullptr);
        NetPlay_ResetSession();
    }
} sInit;

bool Active() { return sPlay.mode != NetMode::None; }
bool InSession() { return Active() && sPlay.session; }
// Only the joiner is side 1. The host, a spectator and a game outside netplay all get 0, so a
// caller that must tell these apart has to test the mode as well.
int Me() { return sPlay.mode == NetMode::Joiner ? 1 : 0; }

// An unset or empty switch gives the fallback. Text that is not a number gives 0 through atoi, not
// the fallback.
int NumberSwitch(Sw sw, int fallback) {
    const char *v = Port_GetEnv(sw);
    return v && *v ? atoi(v) : fallback;
}

// The own save's two options (camera type, screen shake), each -1 when absent or not below 16.
void OwnSave(int *camera, int *shake) {
    *camera = *shake = -1;
    const char *saves = Port_GetEnv(Sw::Saves);
    char path[1024];
    snprintf(path, sizeof path, "%s/card1/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3", saves && *saves ? saves : "saves");
    FILE *f = fopen(path, "rb");
    if (!f) return;
    u8 b[8];
    // A file too short for all 8 bytes leaves both options at -1.
    if (fseek(f, kOwnSaveOptionsAt, SEEK_SET) == 0 && fread(b, 1, sizeof b, f) == sizeof b) {
        // The top byte is widened to u32 before the shift, because shifting it as an int could
        // reach the sign bit. The values stay unsigned, so a stored -1 becomes 0xFFFFFFFF and
        // fails the range test below.
        u32 c = b[0] | b[1] << 8 | b[2] << 16 | static_cast<u32>(b[3]) << 24;
        u32 s = b[4] | b[5] << 8 | b[6] << 16 | static_cast<u32>(b[7]) << 24;
        if (c < kOwnSaveByteMax) *camera = static_cast<int>(c);
        if (s < kOwnSaveByteMax) *shake = static_cast<int>(s);
    }
    fclose(f);
}
}  // namespace

NetPlay &NetPlay_State() { return sPlay; }
NetPlayOptions &NetPlay_Options() { return sOptions; }

// Clears only the running session. sOptions and the local name live outside sPlay and carry over
// to the next session.
void NetPlay_ResetSession() {
    sPlay = {};
    sPlay.specCatchUp = -1;
}

void NetPlay_ResetForTest() {
    NetPlay_ResetSession();
    ResetOptions();
    SetName(nullptr);
    sNameLooked = false;
    // The cached switches go back to their "not read" values, so a test can change the environment
    // and have it read again.
    sViewSwitch = -2;
    sHudOwn = -1;
    for (int &ms : sSlowMs) ms = -1;
    sSideOptionsLogged = false;
}

// Packs the camera type into bits 0-7 and the shake into bits 8-15, under the tag in the upper
// half: camera 2 with shake 1 gives 0x0102 in the low half. The switch replaces that whole low
// half and skips the save; base 0 lets it be written as 0x102 or 258. An option missing from the
// save is sent as 0.
u32 NetPlay_OwnOptions() {
    const u32 tag = kNetOptsTag << 16;
    const char *v = Port_GetEnv(Sw::NetOpts);
    if (v && *v) return tag | (static_cast<u32>(strtoul(v, nullptr, 0)) & 0xFFFF);
    int camera, shake;
    OwnSave(&camera, &shake);
    u32 w = tag;
    if (camera >= 0) w |= static_cast<u32>(camera);
    if (shake >= 0) w |= static_cast<u32>(shake) << 8;
    return w;
}

// ---- Session state ----
int Port_NetSession() { return InSession(); }
int Port_NetWarp() { return InSession() && !sPlay.met; }
int Port_NetMe() { return Me(); }
int Port_NetSpectating() { return sPlay.mode == NetMode::Spectator; }
int Port_NetVoiceAlt() { return Active() && sPlay.voiceAlt; }
u32 Port_NetSeed() { return sPlay.seed; }
int Port_NetFixedStart() { return InSession() && !Port_GetEnv(Sw::TestOwnStart); }

int Port_NetName(int side, char *out, int cap) {
    if (cap <= 0) return 0;
    out[0] = 0;
    if (!Active() || side < 0 || side > 1 || !sPlay.name[side][0]) return 0;
    snprintf(out, cap, "%s", sPlay.name[side]);
    return 1;
}

int Port_NetView() {
    // Any negative switch is stored as -1, since keeping a -2 would look like "not read" and
    // repeat the lookup on every call.
    if (sViewSwitch == -2) sViewSwitch = NumberSwitch(Sw::View, -1) < 0 ? -1 : NumberSwitch(Sw::View, -1);
    // Only the lowest bit picks the side, so 2 shows side 0 and 3 shows side 1. The switch wins
    // even outside a session.
    if (sViewSwitch >= 0) return sViewSwitch & 1;
    if (!Active()) return -1;
    if (sPlay.mode != NetMode::Spectator) return Me();
    return sPlay.specView == kNetSpecViewBoth ? -1 : sPlay.specView;
}

// The switch forces the swap anywhere and is read on each call. The setting is read once and
// matters only to the joiner, whose own side is 1.
int Port_HudSwap() {
    if (NumberSwitch(Sw::HudSwap, 0)) return 1;
    if (sHudOwn < 0) sHudOwn = Port_Setting("net_hud_own", 1) ? 1 : 0;
    return sHudOwn && Active() && Me() == 1;
}

int Port_NetSideOptions(s32 camera[2], s32 shake[2]) {
    // A zero word means that side's options are not there, so both must be present before either
    // output array is written.
    if (!Active() || !sPlay.options[0] || !sPlay.options[1]) return 0;
    for (int side = 0; side < 2; side++) {
        u32 w = sPlay.options[side];
        u32 cam = w & 0xFF;
        camera[side] = cam < kCameraTypes ? static_cast<s32>(cam) : 0;
        // A shake byte above 1 sets one of the bits 9-15 and counts as 0: 0x0102 gives camera 2
        // and shake 1, while 0x0302 gives camera 2 and shake 0.
        shake[side] = w & kShakeOffBits ? 0 : static_cast<s32>(w >> 8 & 0xFF);
    }
    if (!sSideOptionsLogged) {
        sSideOptionsLogged = true;
        fprintf(stderr, "qor: net: a battle is set up with each side's own camera type and screen shake\n");
    }
    return 1;
}

int Port_NetOwnCamera() {
    u32 cam = NetPlay_OwnOptions() & 0xFF;
    return cam < kCameraTypes ? static_cast<int>(cam) : 0;
}

int Port_NetLobbyOwnerSide() {
    if (!Active()) return -1;
    // The field holds the side plus one, so an empty field becomes -1, meaning no owner, and 1
    // becomes side 0.
    int owner = static_cast<int>((sPlay.rules & kNetRulesOwnerMask) >> kNetRulesOwnerShift) - 1;
    return sPlay.session && owner >= 0 && owner <= 2 ? owner : -1;
}
int Port_NetTournamentResult() {
    return InSession() && Port_NetLobbyOwnerSide() >= 0 && (sPlay.rules & kNetRulesTournament) != 0;
}
int Port_NetLongBeamClash() { return InSession() && (sPlay.rules & kNetRulesLongClash) != 0; }
int Port_NetItemsRestricted() { return InSession() && (sPlay.rules & kNetRulesItemsRestricted) != 0; }

// The speed field is in percent and the result in thousandths: 114, if within the limits, gives
// 1140. A field outside the limits falls back to the single fast bit, 1200 when set and 1000 when
// clear.
int Port_NetSpeedMilli() {
    if (!Active()) return kSpeedMilliNormal;
    int s = static_cast<int>((sPlay.rules & kNetRulesSpeedMask) >> kNetRulesSpeedShift);
    if (s >= kNetSpeedMin && s <= kNetSpeedMax) return s * kMilliPerPercent;
    return sPlay.rules & kNetRulesSpeed120 ? kSpeedMilliFast : kSpeedMilliNormal;
}

int Port_NetRules(int *type, int *dp, int *time) {
    if (type) *type = NetRules_Type(sPlay.rules);
    if (dp) *dp = NetRules_TpLevel(sPlay.rules);
    if (time) *time = NetRules_Time(sPlay.rules);
    return 1;
}

int Port_NetSpeedStandard() { return kSpeedStandard; }

// ---- Statistics ----
int Port_NetStats(int out[kNetStatCount]) {
    bool player = sPlay.mode == NetMode::Host || sPlay.mode == NetMode::Joiner;
    for (int i = 0; i < kNetStatCount; i++) out[i] = player && sPlay.connected ? sPlay.stats[i] : 0;
    return player && sPlay.connected;
}

int Port_NetTimingStats(int out[kTimingStats]) {
    // Nothing is shown before the first sent sample; the output is then filled with zeros.
    bool shown = sPlay.connected && sPlay.adaptive && sPlay.quality.sent > 0;
    const NetQuality &q = sPlay.quality;
    int v[kTimingStats] = {q.median, q.p90, static_cast<int>(q.missed), static_cast<int>(q.sent)};
    for (int i = 0; i < kTimingStats; i++) out[i] = shown ? v[i] : 0;
    return shown;
}

// ---- Spectators ----
int Port_NetWatchers() {
    if (!Active() || sPlay.mode == NetMode::Spectator) return 0;
    // Clamped because Port_NetWatcher uses this count as the bound for its index into the name
    // list.
    return sPlay.watchers < 0 ? 0 : sPlay.watchers > kNetSpecListMax ? kNetSpecListMax : sPlay.watchers;
}

int Port_NetWatcher(int i, char *out, int cap) {
    if (cap <= 0) return 0;
    out[0] = 0;
    if (i < 0 || i >= Port_NetWatchers()) return 0;
    snprintf(out, cap, "%s", sPlay.watcher[i]);
    return 1;
}

int Port_NetSpecStatus(int out[kSpecStats]) {
    // On 0 the output is left untouched, unlike the statistics calls above, which write zeros.
    if (sPlay.mode != NetMode::Spectator || !sPlay.specSetup) return 0;
    out[0] = sPlay.specCatchUp;
    out[1] = sPlay.specAtEnd;
    out[2] = sPlay.specDiffTick;
    return 1;
}

int Port_NetSpecSkip() { return sPlay.mode == NetMode::Spectator && sPlay.specSkip; }
int Port_NetSpecView() { return sPlay.specView; }
void Port_NetSpecViewSet(int view) { sPlay.specView = view >= 0 && view <= kNetSpecViewBoth ? view : 0; }
void Port_NetSpecLeave() { sPlay.specLeave = 1; }
void Port_NetSpectatorsAllow(int on) { sOptions.spectatorsAllow = on ? 1 : 0; }

// ---- Settings for the next session ----
void Port_NetOptions(int rollback, int delay) {
    sOptions.rollback = rollback;
    // A delay of -2 asks for the automatic delay. It is kept in its own flag, and `delay` itself
    // then becomes -1 like any other negative value.
    sOptions.autoDelay = delay == -2;
    sOptions.delay = delay < 0 ? -1 : delay;
}

void Port_NetAutomaticOptions() {
    sOptions.rollback = -2;
    sOptions.autoDelay = 1;
    sOptions.delay = -1;
}

// Builds the word from nothing: type from bit 0, dp level from bit 4, time from bit 8, so 1, 2 and
// 3 give 0x321 when all are in range. Out-of-range type and dp become 0, and a bad time becomes
// the default. The speed comes from sOptions, so an earlier Port_NetSpeedSet is kept.
void Port_NetRulesSet(int type, int dp, int time) {
    u32 w = type >= 0 && type < kNetBattleTypes ? static_cast<u32>(type) : 0;
    if (dp >= 0 && dp < kNetTpLevels) w |= static_cast<u32>(dp) << 4;
    w |= static_cast<u32>(time >= 0 && time < kNetTimeCount ? time : kNetTimeDefault) << 8;
    w |= static_cast<u32>(sOptions.speed) << kNetRulesSpeedShift;
    if (sOptions.speed == kNetSpeedFast) w |= kNetRulesSpeed120;
    sOptions.rules = w;
}

void Port_NetSpeedSet(int percent) {
    sOptions.speed = percent < kNetSpeedMin ? kNetSpeedMin : percent > kNetSpeedMax ? kNetSpeedMax : percent;
    // Only the speed bits are replaced; type, dp level and time stay as they were set.
    u32 w = sOptions.rules & ~(kNetRulesSpeedMask | kNetRulesSpeed120);
    w |= static_cast<u32>(sOptions.speed) << kNetRulesSpeedShift;
    if (percent == kNetSpeedFast) w |= kNetRulesSpeed120;
    sOptions.rules = w;
}

u32 Port_NetRulesWord() { return sOptions.rules; }

void Port_NetNameSet(const char *name) {
    SetName(name);
}

// The first call settles the name: one already set to something other than the default wins, then
// the saved setting, then the first line of the name file. Later calls return sName without
// looking again.
const char *Port_NetNameGet() {
    if (sNameLooked) return sName;
    sNameLooked = true;
    if (strcmp(sName, kDefaultName) != 0) return sName;
    char text[kNameFileRead + 1] = "";
    Port_SettingText("net_name", "", text, sizeof text);
    if (!text[0]) {
        if (FILE *f = fopen(kNameFile, "rb")) {
            size_t got = fread(text, 1, kNameFileRead, f);
            text[got] = 0;
            fclose(f);
            text[strcspn(text, "\r\n")] = 0;
        }
    }
    if (text[0]) SetName(text);
    return sName;
}

void Port_NetNameSave(const char *name) {
    Port_NetNameSet(name);
    // Saves sName rather than the argument, so the stored text is the shortened name, or the
    // default for an empty one.
    Port_SettingTextSave("net_name", sName);
    Port_SettingsWrite();
    if (FILE *f = fopen(kNameFile, "wb")) {
        fputs(sName, f);
        fclose(f);
    } else {
        fprintf(stderr, "qor: net: cannot write %s\n", kNameFile);
    }
}

int Port_NetRankedRequeueSupported() { return Active() && sPlay.peerRequeue; }
void Port_NetRequestRankedRequeue() {
    if (Port_NetRankedRequeueSupported()) sOptions.requeueRequested = 1;
}
// Reading the request also clears it, so each request is acted on once. It sits in sOptions and
// therefore outlives NetPlay_ResetSession.
int Port_NetTakeRankedRequeue() {
    int r = sOptions.requeueRequested;
    sOptions.requeueRequested = 0;
    return r;
}
void Port_NetRequestTournamentExit() { sOptions.tournamentExit = 1; }
int Port_NetTakeTournamentExit() {
    int r = sOptions.tournamentExit;
    sOptions.tournamentExit = 0;
    return r;
}

// ---- Test calls ----
void Port_TestSlow(int what) {
    // The order fixes what each `what` index means, and sSlowMs is indexed the same way.
    static const Sw kSlow[kSlowPoints] = {Sw::TestSlowRead, Sw::TestSlowStart, Sw::TestSlowBlank};
    if (what < 0 || what >= kSlowPoints) return;
    // Zero and negative switches are stored as 0, so they are not taken for "not read" next time.
    if (sSlowMs[what] < 0) sSlowMs[what] = NumberSwitch(kSlow[what], 0) > 0 ? NumberSwitch(kSlow[what], 0) : 0;
    if (sSlowMs[what] > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sSlowMs[what]));
}
