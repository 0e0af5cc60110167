// The project pair's backend ("KRV_ONLINE_BACKEND" = supabase): the anonymous sign-in of the
// active project's identity, the readers of what its services send, and views of the backend
// thread for tests and fuzz targets (the thread itself starts through KrvSignal_Open).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "port/signal/signal.h"

enum {
    kSupaRenewDefaultMs = 240000,  // "expires_in" missing or not a count of seconds
    kSupaRenewLongMs = 3540000,    // "expires_in" over an hour
    kSupaRenewShortMs = 60000,     // "expires_in" under two minutes
    kSupaRealtimeFrameMax = 24576,
};

namespace krvsignal {

// Gives the active project's identity an access token usable now: the stored one before its
// renewal time, else a renewal with the refresh token, else an anonymous sign-up. Backend thread
// only (tests call it with the thread stopped).
bool authenticate();

// When a token given with `answer`'s "expires_in" is renewed, in milliseconds from now.
uint64_t RenewAfterMs(const Sj &answer);

// What a sign-in answer gives: both tokens and the user id within their limits.
struct AuthAnswer {
    std::string access;
    std::string refresh;
    std::string user;
    uint64_t renewMs = 0;
};
// Reads a sign-in answer; false, and `out` untouched, unless every member meets its limits.
bool ReadAuthAnswer(const Sj &answer, AuthAnswer &out);

// Wall-clock seconds since 1970 for the route policy (tests may replace the clock).
uint64_t WallSeconds();
void SetWallClockForTest(uint64_t (*now)());

// Tests: the backend thread's state at the end of its last round.
struct SupabaseView {
    bool socket;
    bool joined;
    uint64_t joinAt;
    uint64_t reconnect;
    uint64_t nextPolicy;
    uint64_t retryHttp;
    unsigned failures;
    unsigned httpFailures;
    uint64_t epoch;
    int policyActive;
    bool trusted;
    int activeProject;
    bool queued[2];
    uint64_t uncertain[2];
    bool onlineMenu;
    uint64_t rounds;
};
SupabaseView SupabaseViewForTest();

// Fuzz targets: realtime frames (one a line) read by a joined channel with a live search of
// consumer 1, and remote-call answers (one a line) to admissions, searches and leaves of
// consumers 0 and 1, on thread states of their own and without network. Never throw.
void RealtimeMessagesForFuzz(const uint8_t *data, size_t size);
void RpcRepliesForFuzz(const uint8_t *data, size_t size);

}  // namespace krvsignal
