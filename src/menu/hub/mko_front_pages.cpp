// The online hub's front pages, their input: the hub page, quick match and its search, the
// searching and sparring pages, the blocked page, the ranked page, and the nickname gate with the
// nickname and profile pages. Texts from the services (the rival's region, the lobby's error, the
// nickname) are data: filtered, bounded and never used as formats.
#include <cstdlib>
#include <cstring>

#include "menu/hub/mko_front.h"
#include "menu/hub/mko_keypad.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "mko_private.h"
#include "port/a11y/game_text.h"
#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/fpu/host_float.h"
#include "port/gs/input.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_match.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_setup.h"
#include "port/online/nickname.h"
#include "port/online/ranked.h"
#include "port/overlay/overlay_input.h"
#include "port/tagnet/tag_link.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"

namespace {

constexpr s32 kSoundCursor = 0, kSoundConfirm = 1, kSoundBack = 2;
// Quick match: the queue counts are asked again after this many frames.
constexpr s32 kQueueAskFrames = 1801;
// Subtracted from the frame count when quick match opens, so the last ask looks 100000 frames old,
// far beyond kQueueAskFrames, and the page's first update asks for the counts.
constexpr s32 kAskAtOnce = 100000;
// A found rival is handed to the netplay session this many frames later.
constexpr s32 kLaunchFrames = 4;
// Netplay rules: time limit 4 none, 3 240 seconds.
constexpr s32 kTimeNone = 4, kTimeRanked = 3;
// Sparring fighters: ids 0..160, R1/L1 step 10.
constexpr s32 kCharaCount = 161, kCharaJump = 10;
// Tag quick match: the queues 1 Free for All, 2 "2 vs 2", 3 "5 vs 5" and their fighters per team.
constexpr s32 kTagQueueFirst = 1, kTagQueues = 3, kTagQueueDefault = 2;
constexpr s32 kTagRoomLimit = 4;
// Typed keys read in one frame at most (the ring is small; a stuck source cannot hold the frame).
constexpr s32 kKeysPerFrame = 64;
// ASCII control codes as the typed-key source delivers them: backspace, carriage return and
// escape.
constexpr s32 kKeyBack = 8, kKeyEnter = 13, kKeyEscape = 27;
// The local default name.
constexpr const char *kDefaultName = "Player";
// Service texts kept at most: the lobby's error line.
constexpr size_t kLobbyErrorBytes = 150;

// Indexed by region number, in step with kRegionCode below: a region added or moved here must move
// there too, or the page shows one region and searches another.
const char *const kRegionName[kMkRegions] = {"AUTO",   "NORTH AMERICA", "SOUTH AMERICA", "EUROPE",  "MIDDLE EAST",
                                             "AFRICA", "ASIA",          "OCEANIA",       "ANYWHERE"};
const char *const kRegionCode[kMkRegions] = {"auto", "NA", "SA", "EU", "ME", "AF", "AS", "OC", "any"};
// The order is the hub's row order, shared with kHubSay and the row enum below; all three must
// change together.
const char *const kHubName[kMkHubRows] = {"Quick Match", "Ranked",  "Create Match", "Public Rooms", "Rar Aver",
                                          "Tournament",  "Profile", "Training",     "Quelm Tube"};
const char *const kHubSay[kMkHubRows] = {
    "Search for an opponent in a public queue.",
    "View your competitive season, rating and the global leaderboard.",
    "Open a lobby, choose the rules and invite players or spectators.",
    "Browse public rooms or join a private room with its code.",
    "Build two teams for simultaneous battles with players and CPU fighters.",
    "Create an online tournament for up to 32 players. Follow the bracket and watch the matches.",
    "Set the name other players see.",
    "Practice against the CPU and learn Rar Aver mechanics.",
    "Watch the best fights of the last 24 hours.",
};
enum : s32 {
    kHubQuick = 0,
    kHubRanked = 1,
    kHubCreate = 2,
    kHubRooms = 3,
    kHubTag = 4,
    kHubTournament = 5,
    kHubProfile = 6,
    kHubTraining = 7,
    kHubReplays = 8,
};
enum : s32 { kQuickQueueRow = 0, kQuickRegionRow = 1, kQuickSearchRow = 2 };
enum : s32 { kSparMeRow = 0, kSparFoeRow = 1, kSparStartRow = 2 };
// The cursor row doubles as the page number: choosing row 1 or 2 stores it in `rankedPage`, while
// 0 there means the ranked menu itself. kRankedRows is the row count, not a row.
enum : s32 { kRankedFind = 0, kRankedTop = 1, kRankedHow = 2, kRankedRows = 3 };
// The search's kinds (`host`): 0 joining a room by code, 2 matchmaking.
constexpr s32 kHostMatch = 2;

// The game's f32 values go through Port_HostFloat before they reach the port's function, which is
// why the table cannot name PortMko_CommunityBounds directly.
void RealCommunityBounds(int active, f32 left, f32 top, f32 right, f32 bottom) {
    PortMko_CommunityBounds(active, Port_HostFloat(left), Port_HostFloat(top), Port_HostFloat(right),
                            Port_HostFloat(bottom));
}
int RealOtherGlyphs() { return PortInput_XboxGlyphs(0); }
// No tag queue counts are published to the hub yet: unknown.
int RealTagQueueWaiting(int) { return -1; }
int RealTagFingerprint(u64 *content) { return Port_TagDataFingerprint(content); }

// Filled by position, so the order must match the members of MkFrontNeighbours. Two neighbours of
// the same signature swapped here would still compile and call the wrong service.
constexpr MkFrontNeighbours kReal = {
    Port_LobbyRelease,
    Port_OnlineBlocked,
    Port_DataFingerprintNeed,
    Port_DataFingerprintOriginal,
    PortMko_CommunityTake,
    PortMko_OpenCommunity,
    RealCommunityBounds,
    RealOtherGlyphs,
    Port_SettingSave,
    Port_SettingsWrite,
    Port_LobbyQueuesAsk,
    Port_LobbyQueueWaiting,
    RealTagQueueWaiting,
    Port_NetSpeedSet,
    Port_NetRulesSet,
    Port_NetAutomaticOptions,
    Port_NetNameSet,
    Port_NetNameSave,
    Port_LobbyQuickArea,
    Port_LobbyStartQuick,
    Port_LobbyPoll,
    Port_LobbyLaunch,
    Port_LobbyError,
    Port_NetSessionsEnded,
    Port_NetTakeRankedRequeue,
    Port_LobbyWiden,
    Port_LobbyRivalRegion,
    Port_LobbyCode,
    Port_LobbyOther,
    Port_RankedSearch,
    Port_RankedPage,
    Port_RankedTopTen,
    Port_OnlineNicknameView,
    Port_OnlineNicknameSubmit,
    Port_UiOpenProfileCard,
    RealTagFingerprint,
    Port_TagCPUOptions,
    Port_TagConnect,
    Port_TagEndpoint,
    Port_TagError,
    Port_TagModeOptions,
    Port_TagOpen,
    Port_CachedFighterName,
    PortMko_TextRead,
};
// The table in use, starting as a copy of the real one. A test may replace it whole; the render
// script overwrites some of its entries in F().
MkFrontNeighbours sF = kReal;
// Set once the render script has been looked for, so the environment is read on the first use of
// the table and not on each call.
bool sScriptLooked;

// ---- render tests: a scripted matchmaking (KRV_RENDER_LOBBY) ----
constexpr s32 kScriptItems = 64, kScriptRepeatMost = 100000;
// One step of the script: the `state` a poll answers and the number of polls that get it.
struct ScriptItem {
    s32 state, times;
};
ScriptItem sScript[kScriptItems];
// The items read, the item now playing, and how many polls it has answered so far.
s32 sScriptCount, sScriptAt, sScriptUsed;

// "S" or "NxS" items, comma-separated; an item that is neither is skipped.
void ScriptRead(const char *text) {
    sScriptCount = sScriptAt = sScriptUsed = 0;
    for (const char *p = text; *p && sScriptCount < kScriptItems;) {
        char *end = nullptr;
        // The first number is the state unless an 'x' follows; then it was the repeat count and
        // the state is read after the 'x'. "3x5" gives times 3, state 5; a plain "5" gives times
        // 1, state 5.
        long a = strtol(p, &end, 10);
        long times = 1;
        bool ok = end != p;
        if (ok && *end == 'x') {
            const char *q = end + 1;
            times = a;
            a = strtol(q, &end, 10);
            ok = end != q && times >= 1 && times <= kScriptRepeatMost;
        }
        // The number must run right up to a comma or the end, so "5z" is dropped whole. The bounds
        // on the state and on the repeat count also keep both casts to s32 exact.
        ok = ok && (*end == ',' || *end == 0) && a >= -100 && a <= 100;
        if (ok) sScript[sScriptCount++] = {static_cast<s32>(a), static_cast<s32>(times)};
        while (*end && *end != ',') end++;
        // Steps over the comma, but stays on the terminator at the end of the text so that the
        // loop stops there.
        p = *end ? end + 1 : end;
    }
}
int ScriptPoll() {
    // A script without one valid item searches without end.
    if (sScriptCount == 0) return kLobbySearching;
    const ScriptItem &it = sScript[sScriptAt];
    // The step moves on once its polls are used up, but the last item stays and repeats from then
    // on. "2x5,7" answers 5, 5, 7, 7 and so on. `it` was bound before the move, so this poll still
    // returns the old item's state.
    if (++sScriptUsed >= it.times && sScriptAt + 1 < sScriptCount) {
        sScriptAt++;
        sScriptUsed = 0;
    }
    return it.state;
}
int ScriptStart(int queue) {
    // Each new search plays the script from its beginning; the 0 returned below counts as success,
    // since callers treat negative values as failure.
    sScriptAt = sScriptUsed = 0;
    TEST_LINE(MkoSearchStarted, queue);
    return 0;
}
void ScriptLaunch() { TEST_LINE(MkoLaunched); }

// The real table, or under the render tests' switch the scripted matchmaking in its place.
MkFrontNeighbours &F() {
    if (!sScriptLooked) {
        sScriptLooked = true;
        const char *script = Port_EnvOn(Sw::RenderTest) ? Port_GetEnv(Sw::RenderLobby) : nullptr;
        // Applied only while `poll` is still the real one, so a table set by a test is not
        // overwritten.
        if (script && *script && sF.poll == kReal.poll) {
            ScriptRead(script);
            sF.onlineBlocked = []() -> const char * { return nullptr; };
            // Both data checks answer 1, which together with the null block text above lets
            // Mk_Vanilla pass for quick and ranked searches.
            sF.dataNeed = sF.dataOriginal = [] { return 1; };
            sF.queuesAsk = [] {};
            sF.queueWaiting = [](int) { return 1; };
            sF.startQuick = ScriptStart;
            sF.poll = ScriptPoll;
            sF.launch = ScriptLaunch;
            sF.lobbyError = [] { return ""; };
            // A count that stays the same means Mk_SearchNews sees no session end, so a scripted
            // search remains on the found rival after its launch.
            sF.sessionsEnded = [] { return 0; };
            sF.takeRankedRequeue = [] { return 0; };
            sF.widen = [] { return 40; };
            sF.rivalRegion = [] { return "europe"; };
        }
    }
    return sF;
}

bool Pressed(u32 bits) { return (gPad[0].gamePressed & bits) != 0; }
// Input counts only once the page has faded in and while the screen is not already leaving.
bool Live(const MkoScreen *m) { return !m->leaving && Mk_N().fadeInDone(); }

// Back to a page the search or the blocked page came from: text entry on for the entry pages (as
// every page change sets it), and the tag room's notice cleared.
void BackTo(MkoScreen *m, s32 page) {
    if (page == MKO_PAGE_TAG_ROOM) {
        m->note = 0;
        m->noteLine[0] = 0;
    }
    Mk_SetMode(page);
}

// A service's text made fit to show: control bytes become spaces, cut to `size` on a character
// boundary.
void CleanServiceText(char *out, size_t size, const char *in) {
    // `size` must be at least 1, because the terminator is written in any case; a null text gives
    // an empty string.
    size_t n = 0;
    for (const char *p = in ? in : ""; *p && n + 1 < size; p++, n++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        out[n] = c < 32 || c == 127 ? ' ' : static_cast<char>(c);
    }
    // When the text was cut, `in[n]` is the first byte left out. If that is a UTF-8 continuation
    // byte, the cut moves back to the character's lead byte and drops it too. With size 4, the
    // bytes 'a', 'b', C3, A9 stop at n = 3 and step back to 2, giving "ab".
    if (in && strlen(in) > n)
        while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) n--;
    out[n] = 0;
}

// The search is over (ended, refused or left): back to the page it came from, where the
// searching and sparring pages count as the hub.
void SearchBack(MkoScreen *m) {
    const s32 back = m->waitBack;
    BackTo(m, back == MKO_PAGE_SEARCHING || back == MKO_PAGE_SPARRING ? MKO_PAGE_HUB : back);
}

// Stores the room and network choices held in the screen; the values are set first and written out
// together by the last call.
void SettingsSaveRoom(const MkoScreen *m) {
    F().settingSave("mko_battle", m->battle);
    F().settingSave("mko_time", m->time);
    F().settingSave("net_speed_host", m->speed);
    F().settingSave("net_port", m->port);
    F().settingSave("net_delay2", m->delay);
    F().settingSave("net_rollback2", m->roll);
    F().settingsWrite();
}

// The nickname typed, without its trailing spaces.
void TrimName(MkoScreen *m) {
    // Measures the text again before trimming, and keeps `typedLen` in step with the terminator. A
    // name of spaces alone ends up empty, which NameSubmit refuses.
    Mk_TextLen(MK_TEXT_NAME, m->typed, &m->typedLen);
    while (m->typedLen > 0 && m->typed[m->typedLen - 1] == ' ') m->typed[--m->typedLen] = 0;
}

void NameSubmit(MkoScreen *m) {
    TrimName(m);
    if (m->typedLen == 0) {
        Mk_Note("Choose a nickname before playing online.");
        return;
    }
    Mk_Sound(kSoundConfirm);
    // With the nickname service disabled there is nothing to reserve: the name is saved locally
    // and the page is done in the same frame.
    if (m->nicknameState == KRV_NICKNAME_DISABLED) {
        F().nameSave(m->typed);
        Mk_Note("SAVED: YOUR RIVALS WILL SEE THIS NAME");
        Mk_SetMode(MKO_PAGE_PROFILE);
        return;
    }
    // The nickname's state is still being looked up, so nothing is sent; the typed name stays and
    // can be submitted again.
    if (m->nicknameState == KRV_NICKNAME_LOADING) return;
    if (F().nicknameSubmit(m->typed)) {
        // Only marks the reservation as running. Mk_NicknameGate watches the state and finishes
        // the job, whether the name is accepted or refused.
        m->nicknameSaving = 1;
        Mk_Note("Reserving your nickname...");
    }
}

void NameCancel(MkoScreen *m) {
    Mk_Sound(kSoundBack);
    m->nicknameSaving = 0;
    // A required nickname cannot be skipped by cancelling: the player goes back to the local tag
    // section or out to the main menu, not on to an online page.
    if (m->nicknameRequired) {
        if (PortMko_TagEntryNow()) {
            m->nicknameRequired = 0;
            Mk_TagSection(TAG_LOCAL);
        } else {
            Mk_Leave(MKO_RESULT_MAIN_MENU);
        }
        return;
    }
    // Cancelling may have left a reservation under way, so the nickname lookup is begun again
    // before the profile page shows.
    Mk_N().nicknameBegin();
    Mk_SetMode(MKO_PAGE_PROFILE);
}

// The page a settled or released nickname goes on to.
s32 NameDonePage(bool required) {
    // A name changed from the profile returns there; a required one lets the player on to the page
    // the gate was guarding.
    if (!required) return MKO_PAGE_PROFILE;
    return PortMko_TagEntryNow() ? MKO_PAGE_TAG : MKO_PAGE_HUB;
}

// Shared by quick match and ranked, and called after the search has started successfully.
// `waitFrom` lets the sparring page work out how long the search has run, and `back` is where a
// failed or cancelled search returns.
void StartDuelSearch(MkoScreen *m, s32 back) {
    m->host = kHostMatch;
    m->waitFrom = m->frames;
    m->found = 0;
    m->waitBack = back;
    Mk_SetMode(MKO_PAGE_SEARCHING);
}

void TagQuickStart(MkoScreen *m) {
    // `queue` is shared with the duel search, whose values are 0 and 1, so a value outside 1..3
    // falls back to "2 vs 2".
    if (m->queue < kTagQueueFirst || m->queue > kTagQueues) m->queue = kTagQueueDefault;
    F().settingSave("krv_quick_mode", m->queue);
    F().settingsWrite();
    u64 content = 0;
    // `content` is passed to tagOpen, so no connection is tried unless the fingerprint was
    // obtained.
    if (F().tagFingerprint(&content) != 1) return;
    F().tagCpuOptions(0, 2);
    if (!F().tagConnect(F().tagEndpoint())) {
        char why[kMkoNoteBytes];
        CleanServiceText(why, sizeof why, F().tagError());
        Mk_Note(why);
        return;
    }
    F().tagModeOptions(m->queue == 1, 1);
    // Queue 1 takes 3 fighters per team, queue 2 takes 2 and queue 3 takes 5. `tagQuick` below
    // holds both teams together: 6, 4 or 10.
    const s32 perTeam = m->queue == 1 ? 3 : m->queue == 2 ? 2 : 5;
    m->tagQuick = 2 * perTeam;
    m->tagQuickStarted = 0;
    m->tagJoin = 0;
    F().tagOpen(perTeam, kTagRoomLimit, 0, Mk_N().netName(), content);
    Mk_SetMode(MKO_PAGE_TAG_ROOM);
}

// Typed keys of the nickname page; 1 when the name is to be submitted, -1 when the page was left.
s32 NameTypedKeys(MkoScreen *m) {
    s32 submit = 0;
    // Stops at an empty source, at the per-frame limit, or when `typing` goes off. Enter does not
    // stop it: characters already waiting behind it still join the name before the submit.
    for (s32 n = 0; n < kKeysPerFrame && m->typing; n++) {
        const s32 key = F().textRead();
        if (key == 0) break;
        if (key == kKeyBack) Mk_NameBack();
        else if (key == kKeyEnter) submit = 1;
        else if (key == kKeyEscape) {
            // Cancelling may already have changed the page, so the remaining keys are not read and
            // the caller must do nothing more with this frame.
            NameCancel(m);
            return -1;
        } else Mk_NameAdd(key);
    }
    return submit;
}

}  // namespace

void Mk_SetFrontNeighboursForTest(const MkFrontNeighbours *n) {
    // Null brings back the real table and, through the flag below, lets the render script be
    // looked for again.
    sF = n ? *n : kReal;
    sScriptLooked = n != nullptr;  // a test's table stays as it is
}
// A copy of the table as it stands, without the script lookup that Mk_F performs.
MkFrontNeighbours Mk_FrontNeighbours() { return sF; }
const MkFrontNeighbours &Mk_F() { return F(); }

// A number out of range, such as one from an old setting, reads as region 0, so the result can be
// used as an index-checked string without a null test.
const char *Mk_RegionName(s32 region) { return kRegionName[region >= 0 && region < kMkRegions ? region : 0]; }
const char *Mk_RegionCode(s32 region) { return kRegionCode[region >= 0 && region < kMkRegions ? region : 0]; }
const char *Mk_HubRowName(s32 row) { return row >= 0 && row < kMkHubRows ? kHubName[row] : ""; }
const char *Mk_HubRowHelp(s32 row) { return row >= 0 && row < kMkHubRows ? kHubSay[row] : ""; }

// ---- gates ----

s32 Mk_Vanilla(s32 quick) {
    MkoScreen *m = Mk();
    if (!m) return 0;
    // A block from the online service comes first and only shows its reason; the player stays on
    // the current page.
    if (const char *blocked = F().onlineBlocked()) {
        Mk_Sound(kSoundBack);
        char why[kMkoNoteBytes];
        CleanServiceText(why, sizeof why, blocked);
        Mk_Note(why);
        return 0;
    }
    // A room needs the required data only, while a quick search (`quick` not 0) also needs the
    // original data, since both checks must answer 1.
    if (F().dataNeed() == 1 && (!quick || F().dataOriginal() == 1)) return 1;
    // Remembered before the mode changes, because the blocked page returns to `blockBack`; taken
    // afterwards it would lead back to the blocked page itself.
    m->blockBack = m->mode;
    Mk_Sound(kSoundBack);
    Mk_SetMode(MKO_PAGE_BLOCKED);
    return 0;
}

s32 Mk_NicknameCanPlay() {
    MkoScreen *m = Mk();
    if (!m) return 0;
    // Render tests ask no nickname service: nothing to wait for.
    if (!Mk_AskOnline()) return 1;
    const s32 s = m->nicknameState;
    if (s == KRV_NICKNAME_READY || s == KRV_NICKNAME_DISABLED || s == KRV_NICKNAME_OPTIONAL) return 1;
    // A failed lookup is started again here, and this attempt is still refused: the player has to
    // choose the row once more when the answer is in.
    if (s == KRV_NICKNAME_UNAVAILABLE) {
        Mk_N().nicknameBegin();
        Mk_Note("Could not verify your nickname. Try again.");
    } else {
        Mk_Note("Checking your online nickname...");
    }
    return 0;
}

void Mk_OpenName(s32 required) {
    MkoScreen *m = Mk();
    if (!m) return;
    const char *current = Mk_N().netName();
    // When a nickname is required, the default name is not offered as a starting text, so
    // confirming at once cannot submit "Player".
    if (!current || (required && strcmp(current, kDefaultName) == 0)) current = "";
    m->typed[0] = 0;
    m->typedLen = 0;
    // The old name goes through the same character filter as typed input, so what the page starts
    // with obeys the nickname rules.
    for (const char *p = current; *p; p++) Mk_TextAdd(MK_TEXT_NAME, m->typed, &m->typedLen, static_cast<u8>(*p));
    m->nicknameRequired = required;
    m->nicknameSaving = 0;
    m->keyRow = m->keyCol = 0;
    Mk_SetMode(MKO_PAGE_NICKNAME);
}

void Mk_NicknameGate() {
    MkoScreen *m = Mk();
    if (!m) return;
    // Kept to recognise the change into READY, so the name is handed to netplay once and not on
    // each call.
    const s32 previous = m->nicknameState;
    char raw[kKrvNicknameBytes] = {};
    m->nicknameState = F().nicknameView(raw);
    // Ends the buffer whatever the service wrote, since the loop below runs to the terminator.
    raw[kKrvNicknameBytes - 1] = 0;
    // The service's name as the nickname filter takes it (at most 19 of its characters).
    char name[kMkNameMax + 1] = {};
    s32 len = 0;
    for (const char *p = raw; *p; p++) Mk_TextAdd(MK_TEXT_NAME, name, &len, static_cast<u8>(*p));
    const s32 s = m->nicknameState;
    // The reservation has an answer once the state is neither loading nor saving. A refusal only
    // clears the flag and shows why, leaving the player on the page with the typed name to
    // correct.
    if (m->nicknameSaving && s != KRV_NICKNAME_LOADING && s != KRV_NICKNAME_SAVING) {
        m->nicknameSaving = 0;
        if (s == KRV_NICKNAME_INVALID) {
            Mk_Note("Choose a valid nickname.");
        } else if (s == KRV_NICKNAME_TAKEN) {
            Mk_Note("That nickname is already taken.");
        } else if (s == KRV_NICKNAME_READY) {
            F().nameSave(name);
            Mk_Note("SAVED: YOUR RIVALS WILL SEE THIS NAME");
            // The next page depends on `nicknameRequired`, so it must be chosen before the flag is
            // cleared below.
            Mk_SetMode(NameDonePage(m->nicknameRequired != 0));
            m->nicknameRequired = 0;
        } else {
            Mk_Note("Could not verify your nickname. Try again.");
        }
    } else if (s == KRV_NICKNAME_READY && previous != s) {
        F().nameSet(name);
    }
    // The service may stop requiring a name while the player is still on the page; the gate then
    // opens without one.
    if (m->mode == MKO_PAGE_NICKNAME && m->nicknameRequired &&
        (s == KRV_NICKNAME_OPTIONAL || s == KRV_NICKNAME_DISABLED)) {
        m->nicknameRequired = 0;
        Mk_SetMode(NameDonePage(true));
    }
    // Only these pages are interrupted by the gate. A running search, a room or the nickname page
    // itself is left alone, so the page is not reopened and the typed text not wiped on each call.
    const bool gated =
        m->mode == MKO_PAGE_HUB || m->mode == MKO_PAGE_RANKED || (m->mode == MKO_PAGE_TAG && PortMko_TagEntryNow());
    if (Live(m) && s == KRV_NICKNAME_REQUIRED && gated) {
        Mk_OpenName(1);
        Mk_Note("Choose a nickname before playing online.");
    }
}

// ---- starting searches ----

void Mk_QuickStart() {
    MkoScreen *m = Mk();
    if (!m) return;
    // Clears the ranked mark before the gates, so a flag left by an earlier ranked search cannot
    // carry over into this one.
    F().rankedSearch(0);
    if (!Mk_Vanilla(1)) return;
    if (m->quickFromTag) {
        TagQuickStart(m);
        return;
    }
    F().settingSave("mko_queue", m->queue);
    F().settingSave("mko_region", m->region);
    F().settingsWrite();
    // Speed, rules, options, name and area are set before startQuick, so the search begins with
    // them in place.
    F().speedSet(Mk_N().speedStandard());
    F().rulesSet(m->queue, 0, kTimeNone);
    F().automaticOptions();
    F().nameSet(Mk_N().netName());
    F().quickArea(Mk_RegionCode(m->region));
    if (F().startQuick(m->queue) < 0) {
        Mk_Note("THE NETWORK COULD NOT BE OPENED ON THIS PC");
        return;
    }
    StartDuelSearch(m, MKO_PAGE_QUICK);
}

void Mk_RankedStart() {
    MkoScreen *m = Mk();
    if (!m) return;
    KrvRankedView v{};
    Mk_N().rankedView(&v);
    const s32 s = m->nicknameState;
    // The same nickname states pass as in Mk_NicknameCanPlay, but render tests are not exempted
    // here.
    if (s != KRV_NICKNAME_READY && s != KRV_NICKNAME_DISABLED && s != KRV_NICKNAME_OPTIONAL) {
        if (s == KRV_NICKNAME_UNAVAILABLE) {
            Mk_N().nicknameBegin();
            Mk_Note("Could not verify your nickname. Try again.");
        } else {
            Mk_Note("Checking your online nickname...");
        }
        return;
    }
    // Only state 1 may search; 0 is still loading and other values count as unavailable.
    if (v.state != 1) {
        Mk_Say(v.state == 0 ? "Loading Ranked status..."
                            : "Ranked is temporarily unavailable. Please try again later.");
        return;
    }
    if (!Mk_Vanilla(1)) return;
    F().speedSet(Mk_N().speedStandard());
    F().rulesSet(0, 0, kTimeRanked);
    F().automaticOptions();
    // Ranked searches anywhere, whatever region the player chose for quick match.
    F().quickArea(Mk_RegionCode(kMkRegionAnywhere));
    // Must be set before the search starts; a failed start takes it back below, so it does not
    // stay on without a search.
    F().rankedSearch(1);
    if (F().startQuick(0) < 0) {
        F().rankedSearch(0);
        Mk_Note("THE NETWORK COULD NOT BE OPENED ON THIS PC");
        return;
    }
    StartDuelSearch(m, MKO_PAGE_RANKED);
}

// Drives the search for both the searching and the sparring page. Returns 0 while it simply goes
// on, and non-zero when a rival is found or the page may have changed, so the caller must then
// skip its own input.
s32 Mk_SearchNews() {
    MkoScreen *m = Mk();
    if (!m) return 0;
    if (m->found) {
        // `ended` holds the session count from the moment the rival was found; a different count
        // means that match is over.
        if (F().sessionsEnded() != m->ended) {
            m->found = 0;
            if (F().takeRankedRequeue() && m->waitBack == MKO_PAGE_RANKED) {
                Mk_N().lobbyCancel();
                // The ranked page is set before the new search is tried, so a refusal by one of
                // the gates leaves the player there, and the blocked page knows it as its way
                // back.
                Mk_SetMode(MKO_PAGE_RANKED);
                Mk_RankedStart();
            } else {
                Mk_SetMode(MKO_PAGE_HUB);
            }
            return 1;
        }
        if (m->launchIn > 0) {
            // With kLaunchFrames at 4, the count falls 3, 2, 1, 0 on the next four calls and the
            // launch happens once, on the fourth.
            if (--m->launchIn == 0) F().launch();
            return 1;
        }
        return m->found;
    }
    const s32 r = F().poll();
    if (r == kLobbyIn) {
        Mk_Sound(kSoundConfirm);
        Mk_LobbyOpen();
    } else if (r == kLobbyReady) {
        m->found = 1;
        m->launchIn = kLaunchFrames;
        m->ended = F().sessionsEnded();
        Mk_Sound(kSoundConfirm);
        // Also brings the player back from the sparring page, where the found state has no display
        // of its own in the update.
        Mk_SetMode(MKO_PAGE_SEARCHING);
    } else if (r > 0) {
        // Other positive states mean the search is still under way, so the page keeps its input.
        return 0;
    } else {
        // From here the search is over. A result of 0 ends it without a message; negative ones
        // tell the player why.
        if (r == kLobbyNoAnswer) Mk_Note("THE TWO GAMES COULD NOT REACH EACH OTHER, EVEN THROUGH THE RELAY");
        else if (r == kLobbyOtherVersion) Mk_Note("THE OTHER GAME IS ANOTHER VERSION: BOTH NEED THE SAME RELEASE");
        else if (r == kLobbyFailedText) {
            char why[kLobbyErrorBytes + 1];
            CleanServiceText(why, sizeof why, F().lobbyError());
            Mk_Say(why);
            Mk_Note("THE CONNECTION WAS REFUSED");
        } else if (r < 0) Mk_Note("THE SEARCH COULD NOT BE STARTED");
        // The lobby is released before the page changes, so a later search does not start on top
        // of the failed one.
        Mk_N().lobbyCancel();
        SearchBack(m);
    }
    return 1;
}

// ---- pages ----

void Mk_HubUpdate(s32 live) {
    MkoScreen *m = Mk();
    // The release check asks the matchmaking service: not in render tests.
    if (!m->oldTold && Mk_AskOnline()) {
        int needed = 0, latest = 0;
        const int build = F().lobbyRelease(&needed, &latest);
        // Told once per screen: `oldTold` is set only when the build is too old, so until then the
        // check is repeated on each update.
        if (build < needed) {
            m->oldTold = 1;
            Mk_Say("Update available. Online servers are unreachable until you update.");
        }
    }
    Ps_Prompt(0, "Enter");
    Ps_Prompt(2, "Back");
    if (!live) return;
    if (F().communityTake() || Pressed(kGameSelect)) {
        Mk_Sound(kSoundConfirm);
        F().communityOpen();
        return;
    }
    Ps_Move(&m->hubCur, kMkHubRows);
    if (Pressed(kGameTriangle)) {
        Mk_Sound(kSoundBack);
        Mk_Leave(MKO_RESULT_MAIN_MENU);
        return;
    }
    if (!Pressed(kGameCross)) return;
    const s32 row = m->hubCur;
    // Ranked checks the nickname itself when a search starts, and profile and training open
    // without one; the other rows need it first.
    if (row != kHubRanked && row != kHubProfile && row != kHubTraining && !Mk_NicknameCanPlay()) return;
    switch (row) {
    case kHubQuick:
        Mk_Sound(kSoundConfirm);
        m->quickFromTag = 0;
        // Tag quick match stores 1 to 3 in the same `queue`, so the duel value is read afresh from
        // its setting and forced to 0 or 1.
        m->queue = Mk_N().setting("mko_queue", 0) == 1 ? 1 : 0;
        m->qkCur = kQuickSearchRow;
        m->asked = m->frames - kAskAtOnce;
        Mk_SetMode(MKO_PAGE_QUICK);
        break;
    case kHubRanked:
        Mk_Sound(kSoundConfirm);
        m->rankedCur = m->rankedPage = 0;
        Mk_N().rankedRefresh(1);
        Mk_SetMode(MKO_PAGE_RANKED);
        break;
    case kHubCreate:
        Mk_Sound(kSoundConfirm);
        m->crCur = 7;
        Mk_SetMode(MKO_PAGE_CREATE);
        break;
    case kHubRooms:
        Mk_SetMode(MKO_PAGE_ROOMS);
        Mk_Sound(kSoundConfirm);
        break;
    case kHubTag:
        Mk_Sound(kSoundConfirm);
        Mk_Leave(MKO_RESULT_TAG_MENU);
        break;
    case kHubTournament: Mk_OpenPrivacy(MKO_PAGE_HUB, 1); break;
    case kHubProfile:
        Mk_Sound(kSoundConfirm);
        m->prCur = 0;
        Mk_SetMode(MKO_PAGE_PROFILE);
        break;
    case kHubTraining:
        Mk_SetMode(MKO_PAGE_TRAINING);
        Mk_Sound(kSoundConfirm);
        break;
    case kHubReplays:
        Mk_QuelmTubeRow() = 0;
        Mk_SetMode(MKO_PAGE_REPLAYS);
        Mk_N().quelmCatalog(&Mk_QuelmTubeCatalog(), 1);
        Mk_Sound(kSoundConfirm);
        break;
    default:
        Mk_Sound(kSoundBack);
        Mk_Note("THIS ONLINE OPTION IS UNAVAILABLE.");
        break;
    }
}

void Mk_QuickUpdate(s32 live) {
    MkoScreen *m = Mk();
    Ps_Prompt(3, "Change");
    Ps_Prompt(0, m->qkCur == kQuickSearchRow ? "Search" : "Next");
    Ps_Prompt(2, "Back");
    if (m->frames - m->asked >= kQueueAskFrames) {
        m->asked = m->frames;
        // Render tests normally ask nothing online; with a script loaded the ask may run, since it
        // was replaced by an empty function.
        if (Mk_AskOnline() || sScriptCount) F().queuesAsk();
    }
    if (!live) return;
    Ps_Move(&m->qkCur, 3);
    const s32 side = Ps_Side();
    if (side && m->qkCur == kQuickQueueRow) {
        // Steps through queues 1 to 3 and wraps; the added 2 + 3 keeps the sum positive. From 1 to
        // the left: (1 - 1 + 5) % 3 + 1 = 3. From 3 to the right: (3 + 1 + 5) % 3 + 1 = 1.
        if (m->quickFromTag) m->queue = (m->queue + side + 2 + kTagQueues) % kTagQueues + 1;
        else m->queue = m->queue ? 0 : 1;
        Mk_Sound(kSoundCursor);
    } else if (side && m->qkCur == kQuickRegionRow && !m->quickFromTag) {
        // Adding kMkRegions before the remainder keeps a left step from region 0 from going
        // negative; it lands on the last region.
        m->region = (m->region + side + kMkRegions) % kMkRegions;
        Mk_Sound(kSoundCursor);
    }
    if (Pressed(kGameCross | kGameStart)) {
        // Start searches from whichever row the cursor is on, while cross on the upper rows only
        // moves down one.
        if (m->qkCur == kQuickSearchRow || Pressed(kGameStart)) {
            Mk_Sound(kSoundConfirm);
            Mk_QuickStart();
        } else {
            Mk_Sound(kSoundCursor);
            m->qkCur++;
        }
        return;
    }
    if (Pressed(kGameTriangle)) {
        Mk_Sound(kSoundBack);
        Mk_SetMode(m->quickFromTag ? MKO_PAGE_TAG : MKO_PAGE_HUB);
    }
}

void Mk_BlockedUpdate(s32 live) {
    MkoScreen *m = Mk();
    Ps_Prompt(0, "Back");
    if (!live || !Pressed(kGameCircle | kGameCross | kGameTriangle)) return;
    Mk_Sound(kSoundBack);
    Mk_SetMode(m->blockBack);
}

void Mk_SearchingUpdate(s32 live) {
    MkoScreen *m = Mk();
    // Once a rival is found the prompts go and, through the return below, so does the input: the
    // hand-over cannot be cancelled from here.
    if (!m->found) {
        Ps_Prompt(1, "Train While Waiting");
        Ps_Prompt(4, "Cancel");
    }
    // The search is polled before `live` is looked at, so it also advances during fades.
    if (Mk_SearchNews() || m->found || !live) return;
    if (Pressed(kGameSquare)) {
        Mk_Sound(kSoundConfirm);
        m->spCur = kSparStartRow;
        Mk_SetMode(MKO_PAGE_SPARRING);
    } else if (Pressed(kGameCircle | kGameTriangle)) {
        Mk_Sound(kSoundBack);
        Mk_N().lobbyCancel();
        m->say = 0;
        BackTo(m, m->waitBack == MKO_PAGE_SEARCHING ? MKO_PAGE_HUB : m->waitBack);
    }
}

void Mk_SparringUpdate(s32 live) {
    MkoScreen *m = Mk();
    Ps_Prompt(3, "Change");
    Ps_Prompt(0, m->spCur == kSparStartRow ? "Start Training" : "Next");
    Ps_Prompt(2, "Back");
    if (Mk_SearchNews() || !live) return;
    Ps_Move(&m->spCur, 3);
    if (m->spCur == kSparMeRow || m->spCur == kSparFoeRow) {
        // R1 and L1 move ten ids a repeat (R1 before L1, both before the side step).
        const u32 rep = gPad[0].gameRepeat;
        // R1 and L1 take precedence, so Ps_Side is not called while one of them repeats.
        const s32 step = rep & kGameR1 ? kCharaJump : rep & kGameL1 ? -kCharaJump : Ps_Side();
        if (step) {
            s32 &who = m->spCur == kSparMeRow ? m->spMe : m->spFoe;
            // The second remainder handles negative steps, since C++ keeps the sign: 5 - 10 = -5
            // becomes 156, and 159 + 10 = 169 becomes 8.
            who = ((who + step) % kCharaCount + kCharaCount) % kCharaCount;
            Mk_Sound(kSoundCursor);
        }
    }
    if (Pressed(kGameCross | kGameStart)) {
        if (m->spCur == kSparStartRow || Pressed(kGameStart)) {
            Mk_Sound(kSoundConfirm);
            F().settingSave("mko_spar_me", m->spMe);
            F().settingSave("mko_spar_foe", m->spFoe);
            F().settingsWrite();
            // The search must outlive this screen, so it is put in the background and its details
            // are handed over before leaving. The time is passed as frames already waited, not as
            // a start frame.
            Mk_N().lobbyBackground(1);
            Mk_KeepBackgroundSearch(m->host, m->queue, m->frames - m->waitFrom, m->code);
            Mk_Leave(MKO_RESULT_SPARRING);
        } else {
            Mk_Sound(kSoundCursor);
            m->spCur++;
        }
        return;
    }
    if (Pressed(kGameTriangle)) {
        Mk_Sound(kSoundBack);
        // Going back leaves the search running; cancelling is done on the searching page.
        Mk_SetMode(MKO_PAGE_SEARCHING);
    }
}

void Mk_RankedUpdate(s32 live) {
    MkoScreen *m = Mk();
    Ps_Prompt(0, "Enter");
    Ps_Prompt(2, "Back");
    if (m->rankedPage == kRankedTop) Ps_Prompt(3, "Change");
    if (!live) return;
    if (Pressed(kGameCircle | kGameTriangle)) {
        Mk_Sound(kSoundBack);
        // Back closes a sub-page first, and leaves for the hub only from the ranked menu.
        if (m->rankedPage == 0) Mk_SetMode(MKO_PAGE_HUB);
        else m->rankedPage = 0;
        return;
    }
    if (m->rankedPage == 0) {
        Ps_Move(&m->rankedCur, kRankedRows);
        if (!Pressed(kGameCross)) return;
        Mk_Sound(kSoundConfirm);
        if (m->rankedCur == kRankedFind) {
            Mk_RankedStart();
        } else {
            m->rankedPage = m->rankedCur;
            if (m->rankedCur == kRankedTop) {
                // Zero opens the leaderboard's paging; the sideways steps below pass -1 or 1 style
                // moves to the same call.
                F().rankedPage(0);
                Mk_N().rankedRefresh(0);
            }
        }
    } else if (m->rankedPage == kRankedTop) {
        if (const s32 side = Ps_Side()) {
            F().rankedPage(side);
            Mk_Sound(kSoundCursor);
        }
    }
}

void Mk_NicknameUpdate(s32 live) {
    MkoScreen *m = Mk();
    // While a reservation runs the page waits on its notice; triangle still cancels, so a service
    // that never answers cannot hold the player here.
    if (m->nicknameSaving) {
        Ps_Prompt(2, "Cancel");
        if (live && Pressed(kGameTriangle)) NameCancel(m);
        return;
    }
    Ps_Prompt(0, "Enter");
    Ps_Prompt(1, "Delete");
    Ps_Prompt(2, "Cancel");
    if (!live) return;
    s32 submit = NameTypedKeys(m);
    if (submit < 0) return;
    // A positive result is a character to add, a negative one is a function key with its sign
    // turned, and 0 adds nothing.
    const s32 press = Mk_PadUpdateOn(Mk_NameKeypad(m->lower));
    if (press > 0) Mk_NameAdd(press);
    else if (press == -MK_KEY_CASE) {
        m->lower = !m->lower;
        Mk_Sound(kSoundCursor);
    } else if (press == -MK_KEY_SPACE) Mk_NameAdd(' ');
    else if (press == -MK_KEY_DELETE) Mk_NameBack();
    else if (press == -MK_KEY_CONFIRM) submit = 1;
    if (Pressed(kGameSquare)) Mk_NameBack();
    if (Pressed(kGameStart)) submit = 1;
    // Checked before `submit`, so triangle wins when a cancel and a confirm fall in the same
    // frame.
    if (Pressed(kGameTriangle)) {
        NameCancel(m);
        return;
    }
    if (submit) NameSubmit(m);
}

void Mk_ProfileUpdate(s32 live) {
    MkoScreen *m = Mk();
    Ps_Prompt(0, "Type Name");
    Ps_Prompt(1, "Edit Card");
    Ps_Prompt(2, "Back");
    if (!live) return;
    Ps_Move(&m->prCur, 1);
    if (Pressed(kGameCross)) {
        Mk_Sound(kSoundConfirm);
        Mk_OpenName(0);
    } else if (Pressed(kGameSquare)) {
        F().profileCard();
        Mk_Sound(kSoundConfirm);
    } else if (Pressed(kGameTriangle)) {
        Mk_Sound(kSoundBack);
        // The room settings are written when the player leaves for the hub, not on the other ways
        // off this page.
        SettingsSaveRoom(m);
        Mk_SetMode(MKO_PAGE_HUB);
    }
}
