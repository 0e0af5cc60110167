// The matchmaking client: the status record under its lock, the search thread "qor-match" with its
// preamble (name, STUN on the game's socket, LAN address, address list), the backend's room
// discovery path with its room relay, and the "qor-hello" and "qor-queues" threads. A new search
// abandons the old thread: every status write checks the thread's generation under the lock, and
// every wait ends the thread quietly once it is no longer current.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "netplay/net_match_internal.h"
#include "netplay/net_relay_internal.h"
#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/netplay/net_relay.h"
#include "port/online/room_discovery.h"

namespace {
// The longest single sleep in Match_Wait, so a thread whose search was cancelled or replaced finds
// out within about 100 ms instead of at the end of a long wait.
constexpr int kWaitStepMs = 100;
// Three sends with 50 reads each and 10 ms after a read without an answer: a silent server costs
// about 1.5 s, and three silent servers hold a search for about 4.5 s plus name lookups.
constexpr int kStunSends = 3;
constexpr int kStunReads = 50;
constexpr int kStunPauseMs = 10;
constexpr int kStunPacketMax = 576;
constexpr int kKeepaliveMs = 15000;
constexpr int kDiscoveryPauseMs = 10;
// How long PrepareRoomTurn waits after raising the busy flag before it uses the socket.
constexpr int kRoomTurnPauseMs = 40;
constexpr int kSearcherLetters = 16;
constexpr const char *kLanProbeIp = "192.0.2.1";  // a documentation address: nothing is sent to it
constexpr u16 kLanProbePort = 9;
constexpr const char *kNotStarted = "The matchmaking could not be started.";
constexpr const char *kNoAddress = "This computer's address could not be found (no network?).";
// The precision bounds the summary: 59 characters of fixed text plus at most 180 fit the 256 byte
// buffer in Discovery.
constexpr const char *kDataBad = "The installed battle data is incompatible with this build: %.180s";

// The STUN servers: settings holding "host" or "host:port" (two of one provider, one of another).
struct StunServer {
    const char *setting;
    const char *fallback;
    // Used when the configured text names no port, or one outside 1..65535.
    u16 port;
};
constexpr StunServer kStunServers[3] = {
    {"net_stun_1", "stun1.stun.example", 19302},
    {"net_stun_2", "stun2.stun.example", 19302},
    {"net_stun_alt", "stun.other.example", 3478},
};

// The lock guards the plain fields. The generation, the cancel flag, the busy flag and the relay
// counters are atomics, so they can be read without it.
MatchClient sClient;
// The generation this thread works for. It is per thread so that an abandoned thread keeps its old
// number while the client's moves on; it stays 0 in threads that never set it, and Match_Current
// is then false.
thread_local u32 tGen;
std::atomic<int> sWaitDivisor{1};
// The newest search thread only. Match_Begin detaches its predecessor, so older threads can no
// longer be joined.
std::thread sThread;
// Remembered STUN servers for keepalives (this search's).
sockaddr_in sStunKeep[kMatchStunKeepMax];
int sStunKeepCount;
// Hello and queues.
std::atomic<int> sHelloBusy{0}, sQueuesBusy{0};
// Both stay 0 until a hello answer has been read.
std::atomic<int> sRelMin{0}, sRelLatest{0};
// Holds the count plus one, so the initial 0 means "not known" and 1 means that nobody waits.
std::atomic<int> sQueueCount[kMatchQueueCount];
char sSearcher[kSearcherLetters + 1];
std::once_flag sSearcherOnce;

bool Loopback() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::NetTestLoopback); }

// Cuts the text to size - 1 bytes and always terminates it, so size must be at least 1. A null
// source gives an empty text. Bytes after the terminator keep their old content.
void CopyText(char *dst, int size, const char *src) {
    const size_t n = src ? strnlen(src, static_cast<size_t>(size) - 1) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = 0;
}

// The base URL of the web service ("" for the backend path).
const char *Base() {
    const char *v = Port_GetEnv(Sw::MatchUrl);
    return v ? v : "";
}

// ---- STUN ----
bool Resolve(const char *setting, const char *fallback, u16 port, sockaddr_in *out) {
    char text[kSettingTextMax + 1];
    Port_SettingText(setting, fallback, text, sizeof text);
    char host[kSettingTextMax + 1];
    snprintf(host, sizeof host, "%s", text);
    // The part after the last colon is cut off even when it is no valid port: "host:4000" gives
    // port 4000, while "host:" and "host:99999" both give "host" with the default port.
    char *colon = strrchr(host, ':');
    if (colon) {
        const long p = strtol(colon + 1, nullptr, 10);
        if (p > 0 && p <= 0xFFFF) port = static_cast<u16>(p);
        *colon = 0;
    }
    if (!*host) return false;
    addrinfo hints{}, *res = nullptr;
    // Limiting the lookup to IPv4 is what allows the result to be read as a sockaddr_in below.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return false;
    *out = *reinterpret_cast<sockaddr_in *>(res->ai_addr);
    // The lookup was made without a service, so the port has to be filled in here, in network byte
    // order.
    out->sin_port = htons(port);
    freeaddrinfo(res);
    return true;
}

bool SameAddr(const sockaddr_in &a, const sockaddr_in &b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// Remembers a server that answered, once per address and port. When the table is full a further
// server is left out, which only costs its keepalives.
void Keep(const sockaddr_in &server) {
    for (int i = 0; i < sStunKeepCount; i++)
        if (SameAddr(sStunKeep[i], server)) return;
    if (sStunKeepCount < kMatchStunKeepMax) sStunKeep[sStunKeepCount++] = server;
}

// One Binding Request from the game socket; the mapped address, taken only from the queried
// server's address and port and only for this request's random id.
bool StunAsk(int sock, const StunServer &s, char *out, int size) {
    sockaddr_in server;
    if (!Resolve(s.setting, s.fallback, s.port, &server)) return false;
    u8 txn[kMatchStunTxn];
    u8 req[kMatchStunHeader];
    // Each send uses a fresh id, so a late answer to an earlier send no longer matches. The
    // generation is checked once per send, so an abandoned thread may go on reading for about half
    // a second.
    for (int send = 0; send < kStunSends; send++) {
        if (!Match_Current()) return false;
        Relay_NewTxn(txn);
        MatchStun_Request(req, txn);
        sendto(sock, req, sizeof req, 0, reinterpret_cast<const sockaddr *>(&server), sizeof server);
        for (int read = 0; read < kStunReads; read++) {
            u8 buf[kStunPacketMax];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            // The read does not block; the sleep below sets the pace. A datagram that is not the
            // awaited answer is consumed and dropped, which also uses up one of the 50 reads.
            const ssize_t n = recvfrom(sock, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len);
            if (n > 0 && SameAddr(from, server) && MatchStun_Read(buf, static_cast<int>(n), txn, out, size)) {
                Keep(server);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kStunPauseMs));
        }
    }
    return false;
}

// The local address a route to the outside would use, with the game's port ("" when none).
void LanAddress(int localPort, char *out, int size) {
    out[0] = 0;
    if (Loopback()) return;  // test runs speak to this computer only
    // A separate socket, because connecting the game's own would tie it to a single peer.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kLanProbePort);
    inet_pton(AF_INET, kLanProbeIp, &to.sin_addr);
    sockaddr_in local{};
    socklen_t len = sizeof local;
    // Connecting a UDP socket sends no packet; it makes the system choose a route and with it the
    // source address, which getsockname then reports.
    if (connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) == 0 && local.sin_addr.s_addr != 0) {
        char ip[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &local.sin_addr, ip, sizeof ip);
        snprintf(out, static_cast<size_t>(size), "%s:%d", ip, localPort);
    }
    close(fd);
}

// Appends one entry to a comma separated list: adding A and then B gives "A","B" with the quotes
// included. Empty addresses leave no gap. Discovery adds the enclosing brackets.
void AddQuoted(char *list, int size, const char *addr) {
    if (!*addr) return;
    const size_t used = strlen(list);
    snprintf(list + used, static_cast<size_t>(size) - used, "%s\"%s\"", used ? "," : "", addr);
}

// Keep letters, space, '-', '.', digits and '_', at most 19; "Player" when nothing is left.
void CleanName(const char *in, char out[20]) {
    // Only kept characters count towards the 19, which leaves the last of the 20 bytes for the
    // terminator. "Joe<3!" becomes "Joe3".
    int n = 0;
    for (const char *c = in; *c && n < 19; c++) {
        const char ch = *c;
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ' ||
            ch == '-' || ch == '.' || ch == '_')
            out[n++] = ch;
    }
    out[n] = 0;
    if (!n) snprintf(out, 20, "Player");
}

// ---- the backend's room discovery ----
int RoomTurnCancelled() { return Match_Current() ? 0 : 1; }

// Obtains a relayed address over the game's socket and reports the outcome for this generation,
// whether or not there is one. The caller's turn record is erased on the way, so it can't be used
// again afterwards.
void PrepareRoomTurn(int sock, KrvRoomTurn &turn, u32 gen) {
    Match_HoldSocket(kRoomTurnPauseMs);
    char relayed[64] = "";
    RelayState *prepared = nullptr;
    if (Match_Current())
        prepared = Relay_PrepareRoom(sock, turn.server, turn.username, turn.password, relayed, sizeof relayed,
                                     RoomTurnCancelled);
    // The credentials are overwritten as soon as the relay call has used them. Writing through a
    // volatile pointer keeps the compiler from dropping stores that nothing reads later.
    volatile char *wipe = reinterpret_cast<volatile char *>(&turn);
    for (size_t i = 0; i < sizeof turn; i++) wipe[i] = 0;
    char bracketed[80] = "";
    if (prepared && Match_Current()) {
        // Rewrites "ip:port" as "[ip]:port". Splitting at the last colon keeps an address that
        // contains colons itself in one piece.
        char *colon = strrchr(relayed, ':');
        if (colon) {
            *colon = 0;
            snprintf(bracketed, sizeof bracketed, "[%s]:%s", relayed, colon + 1);
        }
        Relay_FinishRoom(prepared, 1);
    } else {
        // Reached with a null state when nothing was prepared, and with a real one when the search
        // ended in the meantime.
        Relay_FinishRoom(prepared, 0);
    }
    if (Match_Current()) Match_ReleaseSocket();
    fprintf(stderr, "krv: room TURN allocation=%s\n", bracketed[0] ? "ready" : "unavailable");
    KrvDiscovery_TurnReady(gen, bracketed[0] ? bracketed : nullptr);
}

// Runs a search through the backend: starts it, then polls about every 10 ms and copies each
// result into the shared status until the search is replaced, cancelled or reports a negative
// state.
void Discovery(MatchSearch &s) {
    u64 content = 0;
    if (Port_BuildIdentity(&content) != 1) {
        char text[256];
        snprintf(text, sizeof text, kDataBad, Port_BuildIdentitySummary());
        Match_Fail(text);
        return;
    }
    // Two bytes more than the list, for the brackets.
    char addresses[kMatchAddrListMax + 2];
    snprintf(addresses, sizeof addresses, "[%s]", s.addrs);
    if (!KrvDiscovery_Begin(s.gen, s.role, static_cast<int>(s.version), content, s.name, s.code, addresses, s.queue)) {
        Match_Fail(kNotStarted);
        return;
    }
    static KrvDiscoveryStatus d;  // large: one search thread at a time reads it
    // Starting from now puts the first keepalive 15 seconds into the loop.
    u64 lastKeep = Match_NowMs();
    while (Match_Current()) {
        const u64 now = Match_NowMs();
        if (now - lastKeep >= static_cast<u64>(kKeepaliveMs)) {
            lastKeep = now;
            // A STUN indication asks for no answer, so nothing has to be read back. Sending it
            // from the game's socket keeps the NAT mapping behind the advertised public address
            // from expiring.
            u8 ind[kMatchStunHeader];
            MatchStun_Indication(ind);
            for (int i = 0; i < sStunKeepCount; i++)
                sendto(s.sock, ind, sizeof ind, 0, reinterpret_cast<const sockaddr *>(&sStunKeep[i]),
                       sizeof sStunKeep[i]);
        }
        if (!KrvDiscovery_Poll(s.gen, &d)) break;
        KrvRoomTurn turn;
        // A relay offer is handled before the status of this round; the next round polls again at
        // once and publishes fresh data.
        if (KrvDiscovery_TakeTurn(s.gen, &turn)) {
            PrepareRoomTurn(s.sock, turn, s.gen);
            continue;
        }
        Match_Write([&](MatchStatus &st) {
            st.state = d.state;
            st.role = d.role;
            st.lobby = d.lobby;
            CopyText(st.code, sizeof st.code, d.code);
            CopyText(st.error, sizeof st.error, d.error);
            CopyText(st.peerName, sizeof st.peerName, d.peerName);
            const int count = d.peerCount < 0 ? 0 : d.peerCount > kMatchPeersMax ? kMatchPeersMax : d.peerCount;
            // The address generation rises only when the count or an entry differs, so a reader
            // can compare one number. Polling the same list again leaves it alone; the same
            // addresses in another order count as a change.
            bool changed = count != st.peerCount;
            for (int i = 0; i < count && !changed; i++) changed = strncmp(st.peerAddr[i], d.peerAddr[i], 64) != 0;
            if (changed) {
                for (int i = 0; i < count; i++) CopyText(st.peerAddr[i], 64, d.peerAddr[i]);
                st.peerCount = count;
                st.addrGen++;
            }
        });
        const int watchers = d.watchCount < 0 ? 0 : d.watchCount > kMatchWatchersMax ? kMatchWatchersMax : d.watchCount;
        // Match_TakeWatchers copies whole rows, so each must be terminated before it is handed
        // over.
        for (int i = 0; i < watchers; i++) d.watchAddr[i][kMatchWatcherText - 1] = 0;
        Match_TakeWatchers(d.watchAddr, watchers);
        // Tested only after the status write, so the final state and its error text have already
        // been published.
        if (d.state < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kDiscoveryPauseMs));
    }
    // Every way out of the loop comes here, including a search that was replaced; the generation
    // tells which one to end.
    KrvDiscovery_End(s.gen);
}

// ---- the search thread ----
void SearchThread(u32 gen) {
    // Must come first: Match_Current compares this value, and with 0 the thread would count as
    // abandoned.
    Match_SetThreadGen(gen);
    MatchClient &c = sClient;
    MatchSearch s{};
    {
        // The parameters are copied under the lock that Match_Begin holds while it raises the
        // generation and stores new ones. With the check inside, the copy belongs entirely to this
        // search or is not made.
        std::lock_guard<std::mutex> guard(c.lock);
        if (!Match_Current()) return;
        s.gen = gen;
        s.role = c.role;
        s.sock = c.sock;
        s.version = c.version;
        CopyText(s.code, sizeof s.code, c.code);
        CopyText(s.queue, sizeof s.queue, c.queue);
        CopyText(s.area, sizeof s.area, c.area);
        s.watch = c.watch;
        CleanName(c.name, s.name);
    }
    CopyText(s.base, sizeof s.base, Base());
    s.startMs = Match_NowMs();
    sStunKeepCount = 0;
    char pub[64] = "", alt[64] = "";
    // The second server is asked only when the first gives no address.
    if (!StunAsk(s.sock, kStunServers[0], pub, sizeof pub)) StunAsk(s.sock, kStunServers[1], pub, sizeof pub);
    // Asked even after a success, because a different address here shows that the mapping depends
    // on the destination.
    StunAsk(s.sock, kStunServers[2], alt, sizeof alt);
    // With only the alternate known, it becomes the public address. An alternate equal to the
    // public one is cleared, so the list names no address twice and "mapping-varies" is 1 only for
    // two different ones.
    if (!pub[0]) {
        memcpy(pub, alt, sizeof pub);
        alt[0] = 0;
    } else if (strcmp(pub, alt) == 0) {
        alt[0] = 0;
    }
    fprintf(stderr, "krv: connect: STUN public=%d alternate=%d mapping-varies=%d\n", pub[0] != 0, alt[0] != 0,
            pub[0] && alt[0]);
    char lan[64];
    LanAddress(c.localPort, lan, sizeof lan);
    if (!Match_Write([&](MatchStatus &st) { CopyText(st.self, sizeof st.self, pub); })) return;
    // The order of the list is public, local, alternate.
    AddQuoted(s.addrs, sizeof s.addrs, pub);
    AddQuoted(s.addrs, sizeof s.addrs, lan);
    AddQuoted(s.addrs, sizeof s.addrs, alt);
    if (!s.addrs[0]) {
        Match_Fail(kNoAddress);
        return;
    }
    if (s.base[0]) MatchFlow_Run(s);
    else Discovery(s);
}

// Runs once, from whichever of Match_Begin and Match_Searcher comes first, so the id stays the
// same for the life of the process.
void Searcher() {
    std::mt19937_64 rng(static_cast<u64>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int i = 0; i < kSearcherLetters; i++) sSearcher[i] = static_cast<char>('a' + rng() % 26);
    sSearcher[kSearcherLetters] = 0;
}

void HelloThread() {
    char answer[kMatchHelloAnswerMax];
    char body[32];
    snprintf(body, sizeof body, "{\"rel\":%d}", kMatchRelease);
    // Without a "min" field the answer is ignored and the previously learned numbers stay.
    if (MatchHttp_Post(Base(), "hello", body, answer, sizeof answer) && MatchAnswer_Has(answer, "\"min\":")) {
        sRelMin = static_cast<int>(MatchAnswer_Int(answer, "min", 0));
        sRelLatest = static_cast<int>(MatchAnswer_Int(answer, "latest", 0));
        MatchHttp_LearnClock(answer);
    }
    // Cleared after success and failure alike; otherwise Match_HelloAsk would refuse every later
    // request.
    sHelloBusy = 0;
}

void QueuesThread(u32 version) {
    int counts[kMatchQueueCount];
    // Marks which entries of the uninitialised counts array were filled in.
    bool known[kMatchQueueCount] = {};
    if (Base()[0]) {
        char answer[kMatchQueuesAnswerMax];
        char body[32];
        snprintf(body, sizeof body, "{\"v\":%d}", static_cast<int>(version));
        if (MatchHttp_Post(Base(), "queues", body, answer, sizeof answer) && MatchAnswer_Has(answer, "\"waiting\""))
            for (int q = 0; q < kMatchQueueCount; q++) {
                // The default of -1 separates a queue the answer doesn't mention from an empty
                // one.
                const long long n = MatchAnswer_Int(answer, kMatchQueues[q], -1);
                if (n >= 0) {
                    counts[q] = n > 1000000 ? 1000000 : static_cast<int>(n);
                    known[q] = true;
                }
            }
    } else {
        u64 content = 0;
        if (Port_BuildIdentity(&content) == 1 && KrvDiscovery_Counts(static_cast<int>(version), content, counts))
            for (bool &k : known) k = true;
    }
    // Queues without a fresh number keep their last one, so a failed request does not turn a known
    // count into an unknown one.
    for (int q = 0; q < kMatchQueueCount; q++)
        if (known[q] && counts[q] >= 0) sQueueCount[q] = counts[q] + 1;
    sQueuesBusy = 0;
}
}  // namespace

MatchClient &Match_Client() { return sClient; }
u32 Match_ThreadGen() { return tGen; }
void Match_SetThreadGen(u32 gen) { tGen = gen; }
// A steady clock, unaffected by changes of the system time. Its values are useful only as
// differences from each other.
u64 Match_NowMs() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Cancel is tested separately because Match_Cancel leaves the generation unchanged. The result can
// be outdated a moment later unless the caller holds the client's lock, under which Match_Begin
// and Match_Cancel make their changes.
bool Match_Current() { return tGen != 0 && sClient.cancel.load() == 0 && sClient.gen.load() == tGen; }

void Match_Fail(const char *text) {
    Match_Write([&](MatchStatus &st) {
        st.state = kMatchFailed;
        CopyText(st.error, sizeof st.error, text);
    });
}

// Sleeps in steps and returns false as soon as the search has ended: 250 ms become 100, 100 and
// 50. With a test divisor of 10 the same wait is 25 ms. A wait of 0 only performs the check.
bool Match_Wait(int ms) {
    const int divisor = sWaitDivisor.load();
    int left = divisor > 1 ? ms / divisor : ms;
    while (left > 0) {
        if (!Match_Current()) return false;
        const int step = left < kWaitStepMs ? left : kWaitStepMs;
        std::this_thread::sleep_for(std::chrono::milliseconds(step));
        left -= step;
    }
    return Match_Current();
}

// Replaces the watcher list only when it differs, so the generation tells readers whether they
// need to fetch it again.
void Match_TakeWatchers(char (*texts)[kMatchWatcherText], int count) {
    MatchClient &c = sClient;
    std::lock_guard<std::mutex> guard(c.lock);
    if (!Match_Current()) return;
    if (count > kMatchWatchersMax) count = kMatchWatchersMax;
    bool changed = count != c.watchCount;
    for (int i = 0; i < count && !changed; i++) changed = strncmp(c.watchAddr[i], texts[i], kMatchWatcherText) != 0;
    if (!changed) return;
    for (int i = 0; i < count; i++) memcpy(c.watchAddr[i], texts[i], kMatchWatcherText);
    c.watchCount = count;
    c.watchGen++;
}

void Match_HoldSocket(int pauseMs) {
    {
        std::lock_guard<std::mutex> guard(sClient.lock);
        sClient.sockBusy = 1;
    }
    // Sleeping after the lock is released gives the socket's other user time to see
    // Match_SocketBusy, without blocking callers of Match_Poll meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
}

void Match_ReleaseSocket() {
    // A newer search owns the flag now.
    if (sClient.gen.load() == tGen) sClient.sockBusy = 0;
}

// Starts a search without waiting for the previous one. The old thread is detached first because
// assigning to a std::thread that is still joinable terminates the program.
void Match_Begin(int role, int sock, int localPort, const char *code, const char *name, u32 version) {
    MatchClient &c = sClient;
    // The old thread notices the new generation and stops touching shared state.
    if (sThread.joinable()) sThread.detach();
    u32 gen;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        // Raised before cancel is cleared. In the other order a cancelled old thread could briefly
        // see itself as current again.
        gen = c.gen.fetch_add(1) + 1;
        if (!gen) gen = c.gen.fetch_add(1) + 1;  // 0 means "no search"
        // The abandoned thread may have left the flag set, and its own Match_ReleaseSocket no
        // longer clears it.
        c.sockBusy = 0;
        c.cancel = 0;
        c.st = MatchStatus{};
        c.st.state = kMatchSearching;
        c.role = role;
        c.sock = sock;
        c.localPort = localPort;
        c.version = version;
        // Keeps the first six letters or digits in upper case: "ab-12c" becomes "AB12C".
        int n = 0;
        for (const char *p = code ? code : ""; *p && n < 6; p++) {
            const char ch = *p;
            if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z')) c.code[n++] = ch;
            else if (ch >= 'a' && ch <= 'z') c.code[n++] = static_cast<char>(ch - 'a' + 'A');
        }
        c.code[n] = 0;
        n = 0;
        // The queue name goes into a request body: letters and digits only.
        for (const char *p = role == kMatchQuick && code ? code : ""; *p && n < 7; p++)
            if ((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) c.queue[n++] = *p;
        c.queue[n] = 0;
        CopyText(c.name, sizeof c.name, name ? name : "Player");
        CopyText(c.st.code, sizeof c.st.code, c.code);
        c.watchCount = 0;
        // Raised rather than reset, so a reader holding the previous search's number notices that
        // the list is now empty.
        c.watchGen++;
        c.relayAsk = 0;
    }
    std::call_once(sSearcherOnce, Searcher);
    try {
        sThread = std::thread([gen] {
            pthread_setname_np(pthread_self(), "qor-match");
            SearchThread(gen);
        });
    } catch (...) {
        // Reached when the system can't start a thread. The status already says "searching" and
        // would stay so. It is written directly because this thread does not carry the new
        // search's generation.
        std::lock_guard<std::mutex> guard(c.lock);
        c.st.state = kMatchFailed;
        CopyText(c.st.error, sizeof c.st.error, kNotStarted);
    }
}

void Match_Poll(MatchStatus *out) {
    if (!out) return;
    std::lock_guard<std::mutex> guard(sClient.lock);
    *out = sClient.st;
}

// Returns without waiting for the thread. The status is idle at once, and the thread stops at its
// next check of Match_Current.
void Match_Cancel() {
    MatchClient &c = sClient;
    std::lock_guard<std::mutex> guard(c.lock);
    c.cancel = 1;
    c.st.state = kMatchIdle;
}

// Match_Begin leaves this and the area untouched, so a choice made before a search also holds for
// later ones.
void Match_Watch(int on) {
    std::lock_guard<std::mutex> guard(sClient.lock);
    sClient.watch = on ? 1 : 0;
}

void Match_Area(const char *area) {
    std::lock_guard<std::mutex> guard(sClient.lock);
    // The area goes into a request body: letters, digits, '-' and '_' only.
    int n = 0;
    // Other characters are skipped and don't count towards the seven: "eu west!" becomes "euwest".
    for (const char *p = area ? area : ""; *p && n < 7; p++)
        if ((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || *p == '-' || *p == '_')
            sClient.area[n++] = *p;
    sClient.area[n] = 0;
    if (!n) CopyText(sClient.area, sizeof sClient.area, "auto");
}

// With null texts it returns 0 but still delivers the generation, a cheap way to ask whether the
// list has changed.
int Match_Watchers(char (*texts)[kMatchWatcherText], int max, u32 *generation) {
    std::lock_guard<std::mutex> guard(sClient.lock);
    const int n = max < sClient.watchCount ? max : sClient.watchCount;
    for (int i = 0; i < n && texts; i++) memcpy(texts[i], sClient.watchAddr[i], kMatchWatcherText);
    if (generation) *generation = sClient.watchGen;
    return texts ? n : 0;
}

int Match_SocketBusy() { return sClient.sockBusy.load(); }

void Match_RelayAsk() {
    if (!Base()[0]) return;
    int idle = 0;
    // Only an idle request is raised to 1; one already under way keeps its value.
    sClient.relayAsk.compare_exchange_strong(idle, 1);
}

int Match_RelayGen() { return sClient.relayGen.load(); }
int Match_KeepSession() { return Base()[0] ? 0 : 1; }

void Match_HelloAsk() {
    // The URL is tested first, so a call without one never sets the busy flag. The exchange lets a
    // single caller through even when several ask together.
    if (!Base()[0] || sHelloBusy.exchange(1)) return;
    try {
        std::thread([] {
            pthread_setname_np(pthread_self(), "qor-hello");
            HelloThread();
        }).detach();
    } catch (...) {
        // No thread exists to clear the flag, so it must be done here.
        sHelloBusy = 0;
    }
}

int Match_Release(int *min, int *latest) {
    if (min) *min = sRelMin.load();
    if (latest) *latest = sRelLatest.load();
    return kMatchRelease;
}

// Unlike the hello, this needs no web service, as QueuesThread can also ask the backend.
void Match_QueuesAsk(u32 version) {
    if (sQueuesBusy.exchange(1)) return;
    try {
        std::thread([version] {
            pthread_setname_np(pthread_self(), "qor-queues");
            QueuesThread(version);
        }).detach();
    } catch (...) {
        sQueuesBusy = 0;
    }
}

int Match_QueueWaiting(int queue) {
    if (queue < 0 || queue >= kMatchQueueCount) return -1;
    // A stored 1 gives 0 waiting and a stored 5 gives 4; 0 gives -1, not known.
    const int v = sQueueCount[queue].load();
    return v > 0 ? v - 1 : -1;
}

const char *Match_Searcher() {
    std::call_once(sSearcherOnce, Searcher);
    return sSearcher;
}

// Values below 2 leave waits at full length, which also rules out a division by zero.
void Match_SetWaitDivisorForTest(int divisor) { sWaitDivisor = divisor > 1 ? divisor : 1; }

// Cancels and joins before taking the lock, since the thread needs that lock to finish and joining
// while holding it would deadlock. The generation is not reset, so threads detached by earlier
// searches still don't match it.
void Match_ResetForTest() {
    MatchClient &c = sClient;
    c.cancel = 1;
    if (sThread.joinable()) sThread.join();
    std::lock_guard<std::mutex> guard(c.lock);
    c.cancel = 0;
    c.sockBusy = 0;
    c.relayAsk = 0;
    c.relayGen = 0;
    c.st = MatchStatus{};
    c.role = 0;
    c.sock = -1;
    c.watch = 0;
    c.watchCount = 0;
    c.watchGen = 0;
    CopyText(c.area, sizeof c.area, "auto");
    for (auto &q : sQueueCount) q = 0;
    sRelMin = sRelLatest = 0;
    sWaitDivisor = 1;
}
