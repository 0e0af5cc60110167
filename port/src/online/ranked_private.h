// What the ranked report, the match reports, the match observers and the match watcher share:
// all of it runs with `lock` held (the discovery record's mutex), on the game thread or inside the
// watcher's step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "online/discovery_record.h"

namespace krvonline {

// ---- the running battle as ranked play reads it ----
struct RankedBattle {
    const uint8_t *(*tracks)();  // the two recorded input tracks (2 x 54,008 bytes), null when none
    int (*field)(int n);         // 0 stage, 1/2 side 0's fighter and costume, 3/4 side 1's, 5 time
    void (*stats)(int32_t out[3]);
    const uint32_t *(*random)();  // the 627 words of the generators at the battle's load
    int (*roster)(int side, int *ids, int capacity);
    void (*latency)(int out[2]);  // each side's round trip in ms, -1 unknown
};
const RankedBattle &Battle();
// Tests: their own battle (null: the real one).
void SetRankedBattleForTest(const RankedBattle *battle);

enum : int {
    kTrackFrames = 9000,
    kTrackBytes = 54008,
    kTrackButtonsAt = 18000,
    kTrackCountAt = 54000,
    kRandomWords = 627,
};

// ---- ranked report (ranked_report.cpp) ----
// The reply to `reportSerial` (from the consumer-0 pump).
void RankedReportReply(const Sj &body, uint64_t now);
// The shared replay record of the running battle for `match`, or null when its tracks do not
// qualify (none, the shorter one below 30 frames, the longer above 9,000).
Sj ReplayRecord(const std::string &match, int ping);

// ---- match reports (match_reports.cpp) ----
// SHA-256 of `text` as 64 lowercase hex digits.
std::string Digest(std::string_view text);
// A JSON array of at most 10 integers 0 to 511.
bool ValidCharacters(const Sj &list);
void QueueCharacters(const Sj &args, uint64_t now);
void FinishCharacters(const std::string &key, int bits, uint64_t now);
void CharacterStep(uint64_t now);
// True when the message answered a report.
bool CharacterReply(const Sj &message, uint64_t now);

struct CharacterReport {
    std::string key;
    std::string project;
    Sj args;
    uint64_t next = 0;
    uint64_t expires = 0;
    uint32_t request = 0;
    uint32_t revision = 1;
    uint32_t sentRevision = 0;
    bool pending = false;
    bool acknowledged = false;
};
std::deque<CharacterReport> CharacterReportsForTest();
void CharacterReportsResetForTest();

// ---- match observers (match_observers.cpp) ----
void ObserversResetForTest();

// ---- match watcher (match_watcher.cpp) ----
struct RankedWatch {
    std::string match;
    std::string project;
    uint64_t next = 0;
    uint64_t until = 0;  // 0 open, 1 finished, else the end of the closing window
    uint32_t request = 0;
    bool concede = false;
    bool peerGone = false;
    bool pending = false;
    bool notify = false;
    bool sentConcede = false;
    bool heartbeatAcknowledged = false;
    bool settled = false;
    bool review = false;
    int rating = 0;
    int delta = 0;
    Sj characters;
};
struct RankedRockProof {
    std::string match;
    std::string project;
    uint32_t event = 0;
    uint32_t request = 0;
    bool ranked = false;
    uint64_t next = 0;
    uint64_t until = 0;
};
struct QuelmUpload {
    std::string project;
    Sj replay;  // null once accepted
    Sj clip;    // null when none
    uint32_t request = 0;
    uint64_t next = 0;
    uint64_t until = 0;
};

// Starts the watcher thread under `name` unless it runs or the watcher was shut down.
void EnsureMatchWatcher(const char *name);
// One step: replies of consumer 5, heartbeats, rock proofs, uploads, match reports.
void WatchStep(uint64_t now);
// Opens the watch of the current match (the fight started).
void WatchFight();
// Closes the watches of the current match.
void WatchFinish(bool concede, bool disconnected, bool peerGone, uint64_t now);
// The room search ended: open watches of its match get their closing window.
void WatchRoomEnded(uint64_t now);
bool QueueRockProof(const std::string &match, uint32_t event, bool ranked, uint64_t now);
size_t UploadCount();
void QueueUpload(Sj replay, Sj clip, uint64_t now);

// Tests: no thread starts (the starts are only counted by name); one step as the thread runs it
// (with `lock`); the collectible notice's receiver (null: the overlay's).
void SetWatcherThreadForTest(bool allowed);
std::vector<std::string> WatcherStartsForTest();
void WatchStepForTest(uint64_t now);
void SetZorvaneNoticeForTest(void (*notice)(const char *finder, unsigned stars));
std::vector<RankedWatch> WatchesForTest();
std::vector<RankedRockProof> RockProofsForTest();
std::vector<QuelmUpload> UploadsForTest();
void WatcherResetForTest();
bool WatcherRunningForTest();

}  // namespace krvonline
