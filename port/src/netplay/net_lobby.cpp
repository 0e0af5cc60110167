// The lobby's common part: the lobby record, the entry points the session layer and the set-up
// call, the command queue and the published view (under one spinlock, so the screens may call from
// any thread), the scripted driver (QOR_LOBBY_DO) and the environment autostart (QOR_LOBBY). The
// owner's, the member's and the tournament's rules live in their own files; everything here runs
// on the game thread except the queue and view calls.
#include <SDL3/SDL_atomic.h>
#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_timer.h>
#include <sys/random.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/exit_status.h"
#include "netplay/net_lobby_internal.h"
#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/quit.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"

namespace {
constexpr u64 kTickEveryMs = 20;
constexpr u64 kViewEveryMs = 50;
constexpr int kQueueMax = 16;
constexpr int kStepMax = 200;
constexpr int kScriptMax = 4096;
constexpr int kJoinHostMax = 127;
constexpr int kCreateBattle = 0, kCreateTime = 3, kCreateSpeed = 100, kCreateRoll = 8, kCreateDelay = 2;
constexpr const char *kDataFailed = "Your game data could not be checked.";

enum : int { kCmdDo = 1, kCmdSay = 2, kCmdCreate = 3, kCmdJoinAddr = 4, kCmdJoinFound = 5 };

// One record serves all kinds, so fields are shared: text holds an address, a code, a chat line,
// the seven packed bytes of a creation, or in its first byte the third argument of a kCmdDo.
struct Cmd {
    int kind, a, b;
    char text[kLobbyTextMax + 1];
    char addrs[kLobbyCandidatesUsed][64];
    int count;
    char self[64];
    sockaddr_in owner;
};

// Process lifetime: the lobby record (game thread), and under the spinlock the queue and view.
Lobby sL;
SDL_SpinLock sLock;
Cmd sQueue[kQueueMax];
int sQueueN;
PortLobbyView sView;
PortLobbyView *sReview;  // the review fixture's copy, read without the lock once it exists
// Keeps the notice about the pending data check to one line, although QueueRun meets the held
// queue on each pass.
bool sHeldLogged;
// Zero makes the next Lobby_Tick run without waiting for the interval.
u64 sTickMs;
// The autostart and the scripted driver.
bool sAutoDone;
long sPumps;
bool sScriptRead, sScriptOver, sScriptStarted;
char sScript[kScriptMax];
int sScriptAt;
u64 sStepFromMs;
// While set, Lobby_Send drops what it is given.
bool sQuiet;
// Test seams.
u64 (*sClock)();
int (*sSessionCan)() = Port_SessionCan;
int (*sFingerprintNeed)() = Port_DataFingerprintNeed;

struct Locked {
    Locked() { SDL_LockSpinlock(&sLock); }
    ~Locked() { SDL_UnlockSpinlock(&sLock); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

// Steady time, so a change of the wall clock cannot stretch or cut the lobby's timers.
u64 RealMs() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// These three kinds open a lobby, and QueueRun holds them until the game data are checked.
bool IsStart(int kind) { return kind == kCmdCreate || kind == kCmdJoinAddr || kind == kCmdJoinFound; }

// The command is copied whole, so the caller's strings may go away as soon as this returns.
void Push(const Cmd &c) {
    Locked lock;
    // A seventeenth command is dropped.
    if (sQueueN >= kQueueMax) return;
    sQueue[sQueueN++] = c;
}

// The view shows the start at once (state 1), before the queue runs it.
void ShowStarting(int owner, int port) {
    Locked lock;
    // A start requested from inside a lobby must not blank the view of the lobby that is still
    // running.
    if (sView.state == kLobbyStIn) return;
    sView = PortLobbyView{};
    sView.state = kLobbyStConnecting;
    sView.owner = owner;
    sView.port = port;
    // Place 0 is a real place, so "not seated" has to be -1.
    sView.me = -1;
    sView.slots = kLobbyPlacesSmall;
}

// Runs one command on the game thread with the spinlock released. The role is looked up now, not
// when the command was queued, so a button pressed just before the lobby closed has no effect.
void RunCmd(const Cmd &c) {
    Lobby &L = sL;
    switch (c.kind) {
    case kCmdDo:
        if (c.a == LOBBY_OK) {
            // Dismisses the closing text, and does so only when no lobby is on; an OK that arrives
            // during a lobby changes nothing.
            if (!L.on) {
                L.error[0] = 0;
                L.state = kLobbyStOff;
                Lobby_ViewUpdate(true);
            }
        } else if (c.a == LOBBY_LEAVE) {
            if (L.on == kLobbyRoleOwner) LobbyOwner_Close();
            else if (L.on == kLobbyRoleMember) LobbyMember_Leave();
        } else if (L.on == kLobbyRoleOwner) {
            // The third argument travelled as one byte; reading it as signed char brings back
            // negative values such as -1.
            LobbyOwner_Do(c.a, c.b, static_cast<signed char>(c.text[0]));
        } else if (L.on == kLobbyRoleMember && c.a == LOBBY_READY) {
            // A member's screen may offer the owner's buttons: only its own wishes count here.
            LobbyMember_Ready(c.b);
        }
        break;
    case kCmdSay:
        if (L.on == kLobbyRoleOwner) LobbyOwner_Say(c.text);
        else if (L.on == kLobbyRoleMember && L.state == kLobbyStIn) LobbyMember_Say(c.text);
        break;
    case kCmdCreate: {
        // The order matches the bytes packed by Port_LobbyCreateAccess. The casts to u8 keep
        // values from 128 to 255 from turning negative where char is signed.
        const LobbyCreate create{c.a,
                                 c.b,
                                 static_cast<u8>(c.text[0]),
                                 static_cast<u8>(c.text[1]),
                                 static_cast<u8>(c.text[2]),
                                 static_cast<u8>(c.text[3]),
                                 static_cast<u8>(c.text[4]),
                                 static_cast<u8>(c.text[5]),
                                 static_cast<u8>(c.text[6])};
        LobbyOwner_Create(create);
        break;
    }
    case kCmdJoinAddr:
        // A negative port marks a join from Lobby_JoinAddress, whose target is in c.owner and not
        // in the text.
        if (c.a < 0) LobbyMember_JoinInvited(c.owner);
        else LobbyMember_JoinAddr(c.text, c.a);
        break;
    case kCmdJoinFound: {
        char addrs[kLobbyCandidatesUsed][64];
        memcpy(addrs, c.addrs, sizeof addrs);
        LobbyMember_JoinFound(addrs, c.count, c.text, c.self);
        break;
    }
    default: break;
    }
}

// Takes the whole queue in order or leaves all of it. The commands are copied out first and run
// after the lock is released, because handlers call Lobby_ViewUpdate, which takes the same
// spinlock, and it cannot be taken twice.
void QueueRun() {
    Cmd run[kQueueMax];
    int count = 0;
    bool failStarts = false;
    {
        Locked lock;
        bool start = false;
        for (int i = 0; i < sQueueN; i++) start = start || IsStart(sQueue[i].kind);
        if (start) {
            // Negative is a failed check and 1 a finished one; any other value means the answer is
            // still pending.
            const int need = sFingerprintNeed();
            if (need < 0) {
                // The check failed: waiting would never end (the starts fail with its reason).
                failStarts = true;
            } else if (need != 1) {
                if (!sHeldLogged)
                    fprintf(stderr,
                            "qor: lobby: this game's gameplay data are still being checked: the lobby begins "
                            "when its fingerprint is known\n");
                sHeldLogged = true;
                // The complete queue stays, including commands that do not depend on the check. A
                // chat line queued behind a creation would otherwise run before the lobby exists.
                return;
            }
        }
        count = sQueueN;
        memcpy(run, sQueue, sizeof(Cmd) * static_cast<size_t>(count));
        sQueueN = 0;
    }
    for (int i = 0; i < count; i++) {
        // Only the starts fail; other commands from the same batch still run in their turn.
        if (failStarts && IsStart(run[i].kind)) {
            const char *why = Port_BuildIdentitySummary();
            Lobby_Fail(why && *why ? why : kDataFailed);
            Lobby_ViewUpdate(true);
            continue;
        }
        RunCmd(run[i]);
    }
}

// ---- the view ----
void Fill(PortLobbyView &v) {
    const Lobby &L = sL;
    v = PortLobbyView{};
    v.state = L.state;
    v.owner = L.on == kLobbyRoleOwner;
    v.me = -1;
    v.slots = Lobby_Slots();
    v.phase = L.phase;
    v.inMatch = Lobby_SessionActive() ? 1 : 0;
    memcpy(v.code, L.code, sizeof v.code);
    // The names and the code are copied as raw bytes, so the last byte is forced to zero.
    v.code[sizeof v.code - 1] = 0;
    v.port = L.port;
    int readyCount = 0;
    for (int i = 0; i < kLobbyPlaces; i++) {
        const u32 id = L.ids[i];
        v.taken[i] = id != 0;
        v.ready[i] = id && L.ready[i];
        v.isOwner[i] = id && id == L.ownerId;
        if (id) memcpy(v.name[i], L.names[i], kLobbyName);
        v.name[i][kLobbyName - 1] = 0;
        // The first place with this player's id counts. A zero id means none has been given yet
        // and must not match an empty place.
        if (id && L.myId && id == L.myId && v.me < 0) v.me = i;
        readyCount += v.ready[i];
    }
    v.readyCount = readyCount;
    v.battle = L.battle;
    v.time = L.time;
    v.speed = L.speed;
    v.rollback = L.roll;
    v.delay = L.delay;
    Lobby_Copy(v.note, sizeof v.note, L.note);
    v.noteSeq = L.noteSeq;
    Lobby_Copy(v.error, sizeof v.error, L.error);
    v.chatCount = L.chatCount;
    for (int i = 0; i < L.chatCount && i < kLobbyChatLines; i++) {
        Lobby_Copy(v.chatName[i], kLobbyName, L.chat[i].name);
        Lobby_Copy(v.chatText[i], kLobbyLine, L.chat[i].text);
    }
    v.logCount = L.logCount;
    v.logTotal = L.logTotal;
    for (int i = 0; i < L.logCount && i < kLobbyLogLines; i++) {
        Lobby_Copy(v.logName[i], kLobbyName, L.log[i].name);
        Lobby_Copy(v.logText[i], kLobbyLine, L.log[i].text);
    }
    v.mode = L.mode;
    const LobbyTour &t = L.t;
    // A bracket of fewer than two is treated as no tournament, and the fields below then get their
    // empty values.
    const bool bracket = t.size >= 2;
    v.tour = bracket ? t.state : 0;
    v.tourGen = t.gen;
    v.tourSize = bracket ? t.size : 0;
    v.tourCount = bracket ? t.count : 0;
    v.tourMe = -1;
    for (int e = 0; e < kLobbyEntrants; e++) {
        const bool in = bracket && e < t.count;
        if (in) Lobby_Copy(v.tourName[e], kLobbyName, t.name[e]);
        v.tourGone[e] = in && t.gone[e];
        // An entrant who is gone for good shows no countdown for coming back.
        v.tourDrop[e] = in && !t.gone[e] ? t.dropSecs[e] : 0;
        if (in && L.myId && t.id[e] == L.myId && v.tourMe < 0) v.tourMe = e;
        v.tourLeaf[e] = bracket && e < t.size ? t.leaf[e] : -1;
    }
    for (int m = 0; m < kLobbyMatches; m++) {
        // A knockout of n leaves has n - 1 matches: with a size of 8, entries 0 to 6 are filled
        // and the rest read -1.
        const bool in = bracket && m < t.size - 1;
        v.tourA[m] = in ? Tour_Side(t, m, 0) : -1;
        v.tourB[m] = in ? Tour_Side(t, m, 1) : -1;
        v.tourWin[m] = in ? t.win[m] : -1;
        v.tourHow[m] = in ? t.how[m] : 0;
    }
    const bool running = bracket && t.state == kTourRunning;
    v.tourCur = running ? t.cur : -1;
    // A match counts as being played only while the lobby's phase is set; between matches the view
    // shows -1.
    v.tourOn = running && L.phase ? t.playing : -1;
    v.tourChamp = bracket && t.state == kTourOver ? t.champ : -1;
    v.tourChoose = running ? t.choose : -1;
    v.tourReadySides = t.readySides;
    v.tourReadySeconds = t.readySeconds;
    // Outside a tournament, or with a count out of range, the smallest entrant number is shown.
    v.entrants = L.mode == kLobbyModeTour && L.entrants >= kLobbyEntrantsMin && L.entrants <= kLobbyEntrants
                     ? L.entrants
                     : kLobbyEntrantsMin;
    int taken = 0;
    // Counts the places up to the entrant number, so people seated beyond it do not make the
    // tournament look full.
    for (int i = 0; i < v.entrants && i < kLobbyPlaces; i++) taken += v.taken[i];
    v.entrantCount = taken;
    // On the owner's side a running match shows the value it was started with. Before that, the
    // option shows as on only if it is wished for and LobbyOwner_AllHave(0) agrees.
    if (L.on == kLobbyRoleOwner)
        v.longBeamClash = L.phase ? L.matchLongBeamClash : (L.longBeamClash && LobbyOwner_AllHave(0)) ? 1 : 0;
    else v.longBeamClash = L.longBeamClash;
}

// QOR_LOBBY_VIEW_LOG: the view's state, places, rules and phase whenever they change.
void LogView(const PortLobbyView &v) {
    // The last printed line is kept here, and an equal one is not printed again.
    static char last[1536];
    char line[1536];
    int at =
        snprintf(line, sizeof line, "state %d phase %d mode %d slots %d places", v.state, v.phase, v.mode, v.slots);
    for (int i = 0; i < kLobbyPlaces && at < static_cast<int>(sizeof line) - 64; i++)
        if (v.taken[i])
            at += snprintf(line + at, sizeof line - static_cast<size_t>(at), " %d:%s%s%s", i, v.name[i],
                           v.isOwner[i] ? "(owner)" : "", v.ready[i] ? "(ready)" : "");
    if (at < static_cast<int>(sizeof line) - 96)
        snprintf(line + at, sizeof line - static_cast<size_t>(at), "; rules %d %d %d %d %d", v.battle, v.time, v.speed,
                 v.rollback, v.delay);
    if (strcmp(line, last) == 0) return;
    Lobby_Copy(last, sizeof last, line);
    fprintf(stderr, "qor: lobby: view: %s\n", line);
}

// ---- the scripted driver ----
bool Starts(const char *step, const char *word) {
    const size_t n = strlen(word);
    return strncmp(step, word, n) == 0 && (step[n] == 0 || step[n] == ' ');
}

int TakenPlaces() {
    int n = 0;
    for (u32 id : sL.ids) n += id != 0;
    return n;
}

int ReadyPlaces() {
    int n = 0;
    for (int i = 0; i < kLobbyPlaces; i++) n += sL.ids[i] && sL.ready[i];
    return n;
}

// The script uses the same queue as the screens, so its command takes effect when QueueRun is next
// called.
void QueueDo(int what, int a, int b) { Port_LobbyDo(what, a, b); }

// Runs one step's command; false when its condition does not hold yet.
bool Step(const char *cmd) {
    Lobby &L = sL;
    const bool owner = L.on == kLobbyRoleOwner;
    const bool session = Lobby_SessionOn();
    // Every branch below either returns its condition or queues a command and falls through to
    // true. A word that matches no branch counts as done, so the script moves on.
    int a = 0, b = 0;
    if (Starts(cmd, "start")) {
        // Until both front places are taken and no match is under way this answers false, and
        // Script tries the step again on its next call.
        if (!owner || !L.ids[0] || !L.ids[1] || L.phase || session) return false;
        QueueDo(LOBBY_START, 0, 0);
    } else if (Starts(cmd, "back")) {
        QueueDo(LOBBY_BACK, 0, 0);
    } else if (Starts(cmd, "leave")) {
        QueueDo(LOBBY_LEAVE, 0, 0);
    } else if (Starts(cmd, "quit")) {
        fprintf(stderr, "qor: lobby: test: quit\n");
        Port_ExitFlushed(ExitStatus::Ok);
    } else if (sscanf(cmd, "kick %d", &a) == 1) {
        QueueDo(LOBBY_KICK, a, 0);
    } else if (sscanf(cmd, "move %d %d", &a, &b) == 2) {
        QueueDo(LOBBY_MOVE, a, b);
    } else if (sscanf(cmd, "rule %d %d", &a, &b) == 2) {
        QueueDo(LOBBY_RULE, a, b);
    } else if (Starts(cmd, "ready")) {
        QueueDo(LOBBY_READY, 1, 0);
    } else if (strncmp(cmd, "say ", 4) == 0) {
        Port_LobbySay(cmd + 4);
    } else if (sscanf(cmd, "wait %d", &a) == 1 && strncmp(cmd, "wait ", 5) == 0) {
        // The added prefix test demands the space, since sscanf alone would also accept "wait3". A
        // member must also be fully in the lobby before the count means anything.
        return TakenPlaces() >= a && L.state == kLobbyStIn;
    } else if (sscanf(cmd, "waitseq %d", &a) == 1) {
        return Port_BattleSeqState() == a;
    } else if (sscanf(cmd, "waitready %d", &a) == 1) {
        return ReadyPlaces() >= a;
    } else if (Starts(cmd, "tourready") && Port_EnvOn(Sw::RenderTest)) {
        const LobbyTour &t = L.t;
        if (t.state != kTourRunning || t.cur < 0 || t.readySeconds <= 0) return false;
        const int s0 = Tour_Side(t, t.cur, 0), s1 = Tour_Side(t, t.cur, 1);
        // True when this player is on either side of the current match; an undecided side is
        // negative and must not be used as an index.
        const bool mine = L.myId && ((s0 >= 0 && t.id[s0] == L.myId) || (s1 >= 0 && t.id[s1] == L.myId));
        if (!mine) return false;
        QueueDo(LOBBY_READY, 1, 0);
    } else if (strncmp(cmd, "tour", 4) == 0 && !Starts(cmd, "waittour")) {
        QueueDo(LOBBY_TOUR_NEW, 0, 0);
    } else if (Starts(cmd, "next")) {
        // Waits for the tournament to allow its next match and for the previous session to be
        // completely gone.
        if (!owner || !Tour_CanStart() || session) return false;
        QueueDo(LOBBY_START, 0, 0);
    } else if (sscanf(cmd, "choose %d", &a) == 1) {
        if (!owner || L.t.choose < 0 || L.phase || session) return false;
        QueueDo(LOBBY_TOUR_CHOOSE, 0, a);
    } else if (Starts(cmd, "waittour")) {
        return L.t.state == kTourOver && !L.phase && !session;
    } else if (Starts(cmd, "waitmatch")) {
        return Lobby_SessionActive();
    } else if (Starts(cmd, "waitlobby")) {
        return !session && !L.phase;
    }
    return true;
}

// The text is a row of "seconds:command" steps separated by bars. In "2:ready|0:wait 3" the first
// step queues the ready wish after two seconds and moves the position by 8; the second is tried on
// each pass until three places are taken.
void Script() {
    // The text is not read and no time is counted until a lobby is on, so the first step's seconds
    // run from that moment.
    if (!sL.on || sScriptOver) return;
    if (!sScriptRead) {
        sScriptRead = true;
        const char *v = Port_GetEnv(Sw::LobbyDo);
        Lobby_Copy(sScript, sizeof sScript, v ? v : "");
        sScriptAt = 0;
    }
    if (!sScript[sScriptAt]) {
        sScriptOver = true;
        return;
    }
    const u64 now = Lobby_NowMs();
    if (!sScriptStarted) {
        sScriptStarted = true;
        sStepFromMs = now;
    }
    const char *start = sScript + sScriptAt;
    const char *bar = strchr(start, '|');
    const int len = bar ? static_cast<int>(bar - start) : static_cast<int>(strlen(start));
    char step[kStepMax];
    const char *colon = static_cast<const char *>(memchr(start, ':', static_cast<size_t>(len)));
    // A step without a colon, or with 200 characters or more, ends the whole script.
    if (len >= kStepMax || !colon) {
        sScriptOver = true;
        return;
    }
    memcpy(step, start, static_cast<size_t>(len));
    step[len] = 0;
    // The conversion stops at the colon, so the command behind it does not disturb the number.
    const double seconds = strtod(step, nullptr);
    if (static_cast<double>(now - sStepFromMs) < seconds * 1000.0) return;
    // The position stays, so a step whose condition fails is tried again on the next pass without
    // waiting its seconds anew.
    if (!Step(step + (colon - start) + 1)) return;
    fprintf(stderr, "qor: lobby: test: %s\n", step);
    sScriptAt += len + (bar ? 1 : 0);
    // The next step's seconds count from the completion of this one, not from the script's start.
    sStepFromMs = now;
}

// ---- the environment autostart ----
void Autostart() {
    if (sAutoDone) return;
    const char *v = Port_GetEnv(Sw::Lobby);
    if (!v || strncmp(v, "lobby", 5) != 0) {
        sAutoDone = true;
        return;
    }
    const char *at = Port_GetEnv(Sw::LobbyAt);
    // Holds the start back until the given pump: with 3, the first two calls return here and the
    // third goes on. Unset or empty starts on the first.
    if (at && *at && ++sPumps < strtol(at, nullptr, 10)) return;
    // Set before the value is parsed, so a malformed one is reported once and not on every pump.
    sAutoDone = true;
    const char *name = Port_GetEnv(Sw::NetName);
    if (name && *name) Port_NetNameSet(name);
    if (strncmp(v, "lobbyjoin:", 10) == 0) {
        const char *host = v + 10, *colon = strrchr(host, ':');
        // Needs a colon with a host before it, and a host short enough for the buffer and its
        // terminator.
        if (!colon || colon == host || colon - host > kJoinHostMax) {
            fprintf(stderr, "qor: lobby: QOR_LOBBY=lobbyjoin: wants <address>:<port>\n");
            return;
        }
        char address[kJoinHostMax + 1];
        memcpy(address, host, static_cast<size_t>(colon - host));
        address[colon - host] = 0;
        Port_LobbyJoin(address, atoi(colon + 1));
    } else if (strncmp(v, "lobby:", 6) == 0) {
        // The number after the colon is the port of a lobby reached by address; the plain form
        // below creates one reached by code.
        Port_LobbyCreate(0, atoi(v + 6), kCreateBattle, kCreateTime, kCreateSpeed, kCreateRoll, kCreateDelay);
    } else {
        Port_LobbyCreate(1, 0, kCreateBattle, kCreateTime, kCreateSpeed, kCreateRoll, kCreateDelay);
    }
}

// One pass: commands, script, the role's reading and timers, the view.
void Pass(bool read) {
    // Commands run before the script, so what a script step queues here waits for the next pass.
    QueueRun();
    Script();
    Lobby &L = sL;
    if (L.on == kLobbyRoleOwner) {
        if (read) LobbyOwner_Read();
        // The role is checked again because reading may have closed the lobby, and its timers must
        // not run after that.
        if (L.on == kLobbyRoleOwner) LobbyOwner_Timers();
    } else if (L.on == kLobbyRoleMember) {
        if (read) LobbyMember_Read();
        if (L.on == kLobbyRoleMember) LobbyMember_Timers();
    }
    Lobby_ViewUpdate(false);
}
}  // namespace

// ---- shared helpers ----
Lobby &Lobby_Record() { return sL; }

u64 Lobby_NowMs() { return sClock ? sClock() : RealMs(); }

u32 Lobby_Random32() {
    u32 v = 0;
    // The call does not wait: if the system has no random data ready it fails, and the mix of
    // SDL's generator and the performance counter below is used.
    if (getrandom(&v, sizeof v, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof v)) return v;
    return SDL_rand_bits() ^ static_cast<u32>(SDL_GetPerformanceCounter()) ^
           static_cast<u32>(SDL_GetPerformanceCounter() >> 32);
}

void Lobby_RandomBytes(u8 *out, int n) {
    // Each drawn word gives up to four bytes, lowest first. For n = 6 the first fills 0 to 3 and
    // the second just 4 and 5.
    for (int i = 0; i < n; i += 4) {
        const u32 v = Lobby_Random32();
        for (int k = 0; k < 4 && i + k < n; k++) out[i + k] = static_cast<u8>(v >> (8 * k));
    }
}

bool Lobby_SameAddr(const sockaddr_in &a, const sockaddr_in &b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// True only while a session has a mode. Lobby_SessionOn also covers the time in which one has been
// requested but does not run yet.
bool Lobby_SessionActive() { return NetIo_SessionMode() != 0; }
bool Lobby_SessionOn() { return NetIo_SessionMode() != 0 || NetIo_SessionStarting() != 0; }
bool Lobby_SessionCan() { return sSessionCan && sSessionCan() != 0; }

namespace {
void Goodbye() {
    if (sL.on == kLobbyRoleOwner) LobbyOwner_Goodbye();
    else if (sL.on == kLobbyRoleMember) LobbyMember_Goodbye();
}
}  // namespace

// Registers the exit handler once per process, however often lobbies are opened; repeated
// registration would send the goodbye several times.
void Lobby_RegisterGoodbye() {
    static bool registered;
    if (registered) return;
    registered = true;
    atexit(Goodbye);
}

void Lobby_SetQuiet(bool quiet) { sQuiet = quiet; }
bool Lobby_Quiet() { return sQuiet; }
void Lobby_FillView(PortLobbyView &out) { Fill(out); }

void Lobby_Send(const u8 *buf, int n, const sockaddr_in &to) {
    // A destination with port zero is an address not known yet and is left out.
    if (n <= 0 || sQuiet || NetIo_Sock() < 0 || !to.sin_port) return;
    NetIo_Send(buf, n, &to);
}

void Lobby_AddLog(const char *name, const char *text) {
    Lobby &L = sL;
    // A full ring drops its oldest line by shifting the others down, so index 0 stays the oldest.
    // logTotal keeps growing, which lets a reader notice a new line although logCount stands
    // still.
    if (L.logCount == kLobbyLogRing) {
        memmove(L.log, L.log + 1, sizeof(LobbyLine) * (kLobbyLogRing - 1));
        L.logCount--;
    }
    LobbyLine &line = L.log[L.logCount++];
    Lobby_Copy(line.name, sizeof line.name, name ? name : "");
    Lobby_Copy(line.text, sizeof line.text, text ? text : "");
    L.logTotal++;
}

void Lobby_AddChat(const char *name, const char *text) {
    Lobby &L = sL;
    if (L.chatCount == kLobbyChatRing) {
        memmove(L.chat, L.chat + 1, sizeof(LobbyLine) * (kLobbyChatRing - 1));
        L.chatCount--;
    }
    LobbyLine &line = L.chat[L.chatCount++];
    Lobby_Copy(line.name, sizeof line.name, name ? name : "");
    Lobby_Copy(line.text, sizeof line.text, text ? text : "");
}

// Records the reason and marks the state closed. It does not touch the role, so a caller with a
// lobby on has to end that itself.
void Lobby_Fail(const char *text) {
    Lobby &L = sL;
    Lobby_Copy(L.error, sizeof L.error, text ? text : "");
    fprintf(stderr, "qor: lobby: %s\n", L.error);
    L.state = kLobbyStClosed;
}

void Lobby_RulesText(char *out, int size) {
    static const char *const kBattles[] = {"single", "team", "TP (10)", "TP (15)", "TP (20)"};
    static const char *const kTimes[] = {"60 s", "90 s", "180 s", "240 s", "no limit"};
    const Lobby &L = sL;
    char roll[16], delay[16];
    if (L.roll == kLobbyRollAuto) snprintf(roll, sizeof roll, "automatic");
    else snprintf(roll, sizeof roll, "%d", L.roll);
    // The stored delay is one higher than the real one so that 0 can mean automatic: a stored 3
    // prints as 2, and a stored 1 as 0.
    if (L.delay == 0) snprintf(delay, sizeof delay, "automatic");
    else snprintf(delay, sizeof delay, "%d", L.delay - 1);
    // The remainder folds an index past the table's end back into it, so 7 reads entry 2.
    snprintf(out, static_cast<size_t>(size), "%s battle, %s, speed %d%%, rollback %s, delay %s, %s%s",
             kBattles[L.battle % 5], kTimes[L.time % 5], L.speed, roll, delay,
             L.mode == kLobbyModeTour ? "tournament" : "versus", L.longBeamClash ? ", extended clashes" : "");
}

void Lobby_LogPlaces() {
    const Lobby &L = sL;
    char line[1024];
    int at = snprintf(line, sizeof line, "qor: lobby: places");
    bool any = false;
    for (int i = 0; i < kLobbyPlaces && at < static_cast<int>(sizeof line) - 64; i++) {
        if (!L.ids[i]) continue;
        any = true;
        at += snprintf(line + at, sizeof line - static_cast<size_t>(at), " %d:%s%s%s", i, L.names[i],
                       L.ids[i] == L.ownerId ? " (owner)" : "", L.ready[i] ? " (ready)" : "");
    }
    fprintf(stderr, "%s%s\n", line, any ? "" : " none");
}

// The owner works the number out; a member uses what was last stored in remoteSlots, and a value
// of 0 or 1 falls back to the small lobby.
int Lobby_Slots() {
    const Lobby &L = sL;
    if (L.on == kLobbyRoleOwner) return LobbyOwner_Slots();
    return L.remoteSlots > 1 ? L.remoteSlots : kLobbyPlacesSmall;
}

// Publishes the record for the other threads, at most every 50 ms unless forced. Force is for
// changes that must show at once, such as a failure.
void Lobby_ViewUpdate(bool force) {
    Lobby &L = sL;
    const u64 now = Lobby_NowMs();
    if (!force && L.lastView && now - L.lastView < kViewEveryMs) return;
    // Zero means "never published", so a clock that reads 0 is stored as 1.
    L.lastView = now ? now : 1;
    // With no lobby and no closing text left to show, the published view is emptied.
    if (!L.on && L.state != kLobbyStClosed) {
        Locked lock;
        // A start still queued keeps its "connecting" view.
        for (int i = 0; i < sQueueN; i++)
            if (IsStart(sQueue[i].kind)) return;
        sView = PortLobbyView{};
        sView.me = -1;
        return;
    }
    static PortLobbyView fresh;  // game thread only; too large for the stack
    Fill(fresh);
    if (!L.on) {
        // Closed: only the closing text and the state remain to show.
        PortLobbyView closed{};
        closed.state = kLobbyStClosed;
        closed.me = -1;
        Lobby_Copy(closed.error, sizeof closed.error, L.error);
        fresh = closed;
    }
    if (Port_EnvOn(Sw::LobbyViewLog)) LogView(fresh);
    // Filling and logging are finished by now, so the lock is held just for the copy and a screen
    // never reads a half-built view.
    Locked lock;
    sView = fresh;
}

// ---- the session layer's entry points ----
int Lobby_Pump() {
    // The autostart comes first, so the command it queues can run in the pass below.
    Autostart();
    LobbyToken_LoadOnce();
    Pass(true);
    return 0;
}

// The lighter pass: timers, queue and view move on, but no datagrams are read. Calls within 20 ms
// of the last one are skipped.
void Lobby_Tick() {
    const u64 now = Lobby_NowMs();
    if (sTickMs && now - sTickMs < kTickEveryMs) return;
    sTickMs = now;
    Pass(false);
}

void Lobby_Packet(const void *pkt, int n, const sockaddr_in *from, int kind) {
    // The role handlers may rely on a full header being there.
    if (!pkt || !from || n < kNetHeader) return;
    const LobbyKind k = static_cast<LobbyKind>(kind);
    if (sL.on == kLobbyRoleOwner) LobbyOwner_Packet(static_cast<const u8 *>(pkt), n, *from, k);
    else if (sL.on == kLobbyRoleMember) LobbyMember_Packet(static_cast<const u8 *>(pkt), n, *from, k);
}

// Only an owner answers senders outside the lobby; in any other role the datagram is ignored.
void Lobby_Stranger(const void *pkt, int n, const sockaddr_in *from, int kind) {
    if (!pkt || !from || sL.on != kLobbyRoleOwner) return;
    LobbyOwner_Stranger(static_cast<const u8 *>(pkt), n, *from, kind);
}

void Lobby_SessionLeaving() {
    if (sL.on == kLobbyRoleOwner) LobbyOwner_SessionLeaving();
    else if (sL.on == kLobbyRoleMember) LobbyMember_SessionLeaving();
}

// Returns what the role decided, 0 without a lobby. The view is then forced out so the screens do
// not go on showing the match.
int Lobby_SessionEnded(int retrySpectator) {
    int kept = 0;
    if (sL.on == kLobbyRoleOwner) kept = LobbyOwner_SessionEnded();
    else if (sL.on == kLobbyRoleMember) kept = LobbyMember_SessionEnded(retrySpectator);
    sTickMs = 0;
    Lobby_ViewUpdate(true);
    return kept;
}

int Lobby_Active() { return sL.on != kLobbyRoleNone ? 1 : 0; }
int Lobby_InMatch() { return sL.on && Lobby_SessionActive() ? 1 : 0; }
int Lobby_ServesSpectators() { return sL.on == kLobbyRoleOwner && Lobby_SessionActive() ? 1 : 0; }

int Lobby_IsMember(const sockaddr_in *addr) {
    if (!addr) return 0;
    const Lobby &L = sL;
    if (L.on == kLobbyRoleOwner) {
        // The scan starts at 1: index 0 is not used for a remote member here.
        for (int i = 1; i < kLobbyPlaces; i++)
            if (L.m[i].on && Lobby_SameAddr(L.m[i].addr, *addr)) return 1;
        return 0;
    }
    // A member knows one address, the owner's, and a zero port means it has not been learned yet.
    if (L.on == kLobbyRoleMember) return L.owner.sin_port && Lobby_SameAddr(L.owner, *addr) ? 1 : 0;
    return 0;
}

int Lobby_MaySpectate(const sockaddr_in *addr) {
    const Lobby &L = sL;
    if (!addr) return 0;
    // In a tournament the owner admits only members listed as watchers, so an entrant who is not
    // on the list is refused. In other modes membership is enough.
    if (L.on == kLobbyRoleOwner && L.mode == kLobbyModeTour) {
        for (int w : L.watchers)
            if (w > 0 && L.m[w].on && Lobby_SameAddr(L.m[w].addr, *addr)) return 1;
        return 0;
    }
    return Lobby_IsMember(addr);
}

int Lobby_SpectatorMayRetry() { return sL.on == kLobbyRoleMember ? LobbyMember_MayRetry() : 0; }

// Returning 0 tells NetIo_Send to use its own socket. Only a member can have a datagram carried
// for it.
int Lobby_RouteSend(const void *buf, int n, const sockaddr_in *to) {
    if (sL.on != kLobbyRoleMember || !buf || !to) return 0;
    return LobbyMember_RouteSend(buf, n, to);
}

// An ordinary datagram comes back with its length unchanged. For a routed one the role's answer
// counts, and NetIo_Recv reads on when that is zero or less.
int Lobby_RouteRecv(void *pkt, int n, sockaddr_in *from) {
    if (!pkt || !from || n < kNetHeader) return n;
    u8 *p = static_cast<u8 *>(pkt);
    NetKind kind;
    if (!NetWire_Header(p, n, &kind) || static_cast<LobbyKind>(kind) != LobbyKind::Route) return n;
    if (sL.on == kLobbyRoleOwner) return LobbyOwner_RouteRecv(p, n, *from);
    if (sL.on == kLobbyRoleMember) return LobbyMember_RouteRecv(p, n, from);
    return 0;  // a routed record without a lobby goes nowhere
}

void Lobby_JoinFound(char (*addresses)[64], int count, const char *code, const char *self) {
    if (!addresses || count < 0) return;
    // Further addresses are dropped; the command has room for this many.
    if (count > kLobbyCandidatesUsed) count = kLobbyCandidatesUsed;
    if (!code || !*code) {
        // The current attempt's candidates change (a new address generation).
        LobbyMember_Candidates(addresses, count);
        return;
    }
    Cmd c{};
    c.kind = kCmdJoinFound;
    for (int i = 0; i < count; i++) Lobby_Copy(c.addrs[i], sizeof c.addrs[i], addresses[i]);
    c.count = count;
    Lobby_Copy(c.text, sizeof c.text, code);
    Lobby_Copy(c.self, sizeof c.self, self ? self : "");
    // Queued before the view is shown: Lobby_ViewUpdate keeps a "connecting" view only while a
    // start is in the queue, and in the other order it could blank it in between.
    Push(c);
    ShowStarting(0, 0);
}

void Lobby_JoinAddress(const sockaddr_in *owner) {
    if (!owner) return;
    Cmd c{};
    c.kind = kCmdJoinAddr;
    // The negative port is the mark by which RunCmd picks the address in c.owner.
    c.a = -1;
    c.owner = *owner;
    Push(c);
    ShowStarting(0, 0);
}

// ---- the screens' calls (any thread) ----
int Port_LobbyCreateAccess(int byCode, int port, int battle, int time, int speed, int rollback, int delay, int listed,
                           int tournament) {
    Cmd c{};
    c.kind = kCmdCreate;
    c.a = byCode ? 1 : 0;
    c.b = port;
    // This order is read back by position in RunCmd, so both places must change together. Each
    // value is cut to one byte: a speed of 100 fits, 256 would arrive as 0.
    const int bytes[] = {battle, time, speed, rollback, delay, listed, tournament};
    for (int i = 0; i < 7; i++) c.text[i] = static_cast<char>(static_cast<u8>(bytes[i]));
    Push(c);
    // A lobby reached by code shows port 0 until its own view replaces this one.
    ShowStarting(1, byCode ? 0 : port);
    return 1;
}

int Port_LobbyCreate(int byCode, int port, int battle, int time, int speed, int rollback, int delay) {
    return Port_LobbyCreateAccess(byCode, port, battle, time, speed, rollback, delay, 0, 0);
}

int Port_LobbyJoin(const char *address, int port) {
    Cmd c{};
    c.kind = kCmdJoinAddr;
    // A port out of range becomes 0, never negative, because a negative one would be taken for an
    // invitation.
    c.a = port > 0 && port <= 0xFFFF ? port : 0;
    Lobby_Copy(c.text, sizeof c.text, address ? address : "");
    Push(c);
    ShowStarting(0, 0);
    return 1;
}

// Shifts its arguments by one field: what goes to c.a, a to c.b, and b into the first text byte,
// which limits b to -128 to 127.
void Port_LobbyDo(int what, int a, int b) {
    Cmd c{};
    c.kind = kCmdDo;
    c.a = what;
    c.b = a;
    c.text[0] = static_cast<char>(static_cast<signed char>(b));
    Push(c);
}

void Port_LobbySay(const char *text) {
    if (!text) return;
    Cmd c{};
    c.kind = kCmdSay;
    // The text is copied here, so the caller may change its buffer at once.
    Lobby_Copy(c.text, sizeof c.text, text);
    Push(c);
}

int Port_LobbyView(PortLobbyView *out) {
    if (!out) return 0;
    // While a review view is set it hides the live one; the copy needs no lock because it was
    // complete before the pointer was set.
    if (sReview) {
        *out = *sReview;
        return out->state != 0;
    }
    Locked lock;
    *out = sView;
    return out->state != 0;
}

int Port_LobbyWantsScreen() {
    // The state is read inside the inner block so the lock is already released when the session is
    // asked about.
    int state;
    {
        Locked lock;
        state = sReview ? sReview->state : sView.state;
    }
    // The screen steps aside as soon as a session is requested, not only once it runs.
    return state != 0 && !Lobby_SessionOn() ? 1 : 0;
}

// ---- seams ----
void Lobby_SetReviewView(const PortLobbyView &view) {
    // A static copy, so the pointer stays valid after the caller's view is gone.
    static PortLobbyView review;
    review = view;
    sReview = &review;
}

void Lobby_SetClockForTest(u64 (*ms)()) { sClock = ms; }
u64 (*Lobby_ClockForTest())() { return sClock; }
// A null pointer brings the real function back.
void Lobby_SetSessionCanForTest(int (*can)()) { sSessionCan = can ? can : Port_SessionCan; }
void Lobby_SetFingerprintNeedForTest(int (*need)()) { sFingerprintNeed = need ? need : Port_DataFingerprintNeed; }

// Returns the lobby to its state at process start. The test clock, the two replaceable checks and
// the quiet flag keep their values, so a test can set them before or after.
void Lobby_ResetForTest() {
    sL = Lobby{};
    {
        Locked lock;
        sQueueN = 0;
        sView = PortLobbyView{};
    }
    sReview = nullptr;
    sHeldLogged = false;
    sTickMs = 0;
    sAutoDone = false;
    sPumps = 0;
    sScriptRead = sScriptOver = sScriptStarted = false;
    sScript[0] = 0;
    sScriptAt = 0;
    sStepFromMs = 0;
    LobbyToken_ResetForTest();
}
