// The matchmaking client's insides (net_match*.cpp): the client record and the search thread's
// status writes, the text answer readers, the STUN messages, the web-service transport and the
// service flows. The tests, the fuzz target and the set-up front end reach the pure readers here.
#pragma once
#include <netinet/in.h>

#include <atomic>
#include <mutex>

#include "port/core/types.h"
#include "port/netplay/net_match.h"

enum : int {
    kMatchAnswerMax = 4096,  // answers of the search flows
    kMatchHelloAnswerMax = 256,
    kMatchQueuesAnswerMax = 512,
    kMatchAddrListMax = 3 * 70,  // the address list: three quoted addresses and commas
    kMatchCodeMax = 7,           // characters of a code read from an answer
    kMatchKeyMax = 39,
    kMatchStunHeader = 20,
    kMatchStunTxn = 12,
    kMatchStunKeepMax = 2,
};

// ---- the client record (net_match.cpp) ----
struct MatchClient {
    std::mutex lock;
    std::atomic<int> cancel{0}, sockBusy{0}, relayAsk{0}, relayGen{0};
    std::atomic<u32> gen{0};
    MatchStatus st{};
    int role = 0, sock = -1, localPort = 0;
    u32 version = 0;
    char code[8] = "", name[20] = "", queue[8] = "", area[8] = "auto";
    int watch = 0;
    char watchAddr[kMatchWatchersMax][kMatchWatcherText] = {};
    int watchCount = 0;
    u32 watchGen = 0;
};
MatchClient &Match_Client();
// The search thread's generation (thread-local; 0 outside a search thread).
u32 Match_ThreadGen();
void Match_SetThreadGen(u32 gen);
// The search is still this thread's: not cancelled and its generation current.
bool Match_Current();
// Writes the status under the lock while the search is current; false when it is not.
template <class F>
bool Match_Write(F &&write) {
    MatchClient &c = Match_Client();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!Match_Current()) return false;
    write(c.st);
    return true;
}
// The search fails with this text (only while current).
void Match_Fail(const char *text);
// Waits `ms`, testing every 100 ms; false when the search is no longer current.
bool Match_Wait(int ms);
// Replaces the watcher list when its count or content differ (raises its generation).
void Match_TakeWatchers(char (*texts)[kMatchWatcherText], int count);
// The socket is the thread's for a while: raised, then a pause so that a read in progress ends.
void Match_HoldSocket(int pauseMs);
void Match_ReleaseSocket();
// Tests: every wait of the search flows is divided by this (1: real time).
void Match_SetWaitDivisorForTest(int divisor);
// Tests: cancels the search, waits for its thread and forgets the client.
void Match_ResetForTest();

// ---- text answers (net_match_answer.cpp); answers are hostile: data, never formats ----
// The characters between "key":" and the next double quote; 0 when the key is absent, the text
// unterminated, or not shorter than `size`.
int MatchAnswer_Str(const char *answer, const char *key, char *out, int size);
// The integer after "key":, or `fallback`.
long long MatchAnswer_Int(const char *answer, const char *key, long long fallback);
// 1 when `word` appears anywhere in the answer.
int MatchAnswer_Has(const char *answer, const char *word);
struct MatchPeer {
    char name[20];
    char addr[kMatchPeersMax][64];
    int count;
};
// The "peer" object's name (19 characters at most, control bytes replaced) and up to 4 address
// strings of its "addrs" array (each under 64 characters); 0 and count 0 when there is no array
// or it does not start with a string.
int MatchAnswer_Peer(const char *answer, MatchPeer *out);
// The "watchers" array of arrays of address strings, flattened (at most `max`); -1 when missing
// or malformed (nothing to take), else the count.
int MatchAnswer_Watchers(const char *answer, char (*out)[kMatchWatcherText], int max);
// An address text of a candidate list: 1 plain "a.b.c.d:port", 2 "relay=a.b.c.d:port", 3
// "seen=a.b.c.d" (the port may be there or not), 0 when it does not parse.
enum : int { kMatchAddrNone = 0, kMatchAddrPlain = 1, kMatchAddrRelay = 2, kMatchAddrSeen = 3 };
int MatchAddr_Parse(const char *text, sockaddr_in *out);

// ---- STUN (net_match_answer.cpp) ----
// A 20-byte Binding Request (no attributes) with this transaction id.
void MatchStun_Request(u8 out[kMatchStunHeader], const u8 txn[kMatchStunTxn]);
// A Binding Indication (zero transaction id), sent to hold the mapping.
void MatchStun_Indication(u8 out[kMatchStunHeader]);
// A Binding Success answer to the request with `txn`: the first XOR-MAPPED-ADDRESS or
// MAPPED-ADDRESS (IPv4, at least 8 bytes) as "a.b.c.d:port" in out; 0 for anything else.
int MatchStun_Read(const u8 *msg, int n, const u8 txn[kMatchStunTxn], char *out, int size);

// ---- the web service (net_match_http.cpp) ----
// The base URL may be spoken to: https://, or http:// only to 127.0.0.1, [::1] or localhost.
int MatchHttp_UrlAllowed(const char *base);
// POSTs the JSON body to base/v1/op and reads the answer (terminated, cut to `size`); 0 when
// nothing came back (or the base URL is refused).
int MatchHttp_Post(const char *base, const char *op, const char *body, char *answer, int size);
// Reads "now": of an answer: a Unix time sets the clock's offset.
void MatchHttp_LearnClock(const char *answer);
long long MatchHttp_ClockAhead();
// Requests that went to the library (or tried to load it): none with QOR_MATCH_CURL.
int MatchHttp_LibraryUses();
void MatchHttp_ResetForTest();

// ---- the service flows (net_match_flow.cpp): a search thread's work after its preamble ----
struct MatchSearch {
    u32 gen;
    int role;
    int sock;
    u32 version;
    char base[256];
    char name[20];
    char code[8];
    char queue[8];
    char area[8];
    int watch;
    char addrs[kMatchAddrListMax];  // the address list, quoted and comma-separated
    char relayAddr[64];             // this thread's relayed address ("" none)
    u64 startMs;
};
void MatchFlow_Run(MatchSearch &s);
// The quick-match searcher id: 16 lower-case letters drawn once per process.
const char *Match_Searcher();
// Milliseconds of the steady clock.
u64 Match_NowMs();
