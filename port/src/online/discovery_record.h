// The room discovery record and what the ranked play, match reports, observers and the match
// watcher share of it. Everything here is reached only with `lock` held (DiscoveryGuard); the
// watcher's step holds it for its whole run, so it never overlaps the game thread's observers.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "online/online_private.h"
#include "port/online/room_discovery.h"

namespace krvonline {

enum class TurnState { NoPeer, Requesting, Ready, Allocating, Finished };

// The single discovery record. Begin resets the search's part of it; the status stays readable
// after End until the next Begin.
struct Discovery {
    uint32_t generation = 0;
    uint32_t init = 0;
    uint32_t countsRequest = 0, tagCountsRequest = 0;
    uint32_t reconcile = 0;
    bool on = false;
    bool waiting = false;
    bool refreshRoom = false;
    KrvDiscoveryStatus status{};
    Sj descriptor;
    std::string room;  // the descriptor's generation (the match id), "" without a descriptor
    Sj profile;
    Sj localAddresses = Sj::array();
    std::string wire, content;
    std::map<uint32_t, Sj> addresses;
    std::map<uint32_t, bool> announced;
    std::map<uint32_t, uint32_t> announcements;  // serial -> peer
    std::map<uint32_t, uint64_t> retryAt;
    std::deque<Sj> earlySignals;
    uint64_t leaseAt = 0, began = 0, lastCounts = 0, reconcileAt = 0, lastTagCounts = 0;
    bool countsAsked = false, tagCountsAsked = false;
    bool countsKnown = false, tagCountsKnown = false;
    uint64_t admissionRetryAt = 0;
    unsigned admissionRetries = 0;
    std::string admissionOp;
    Sj admissionArgs;
    TurnState turnState = TurnState::NoPeer;
    uint32_t turnRequest = 0;
    uint64_t turnDeadline = 0;
    KrvRoomTurn turn{};

    // The ranked match of this search (reset by Begin).
    bool ranked = false;
    bool quick = false;  // a quick match with rock events
    bool sawFight = false;
    bool reportPending = false;  // the last "ranked_report" was queued and is not answered yet
    bool abortClosed = false;    // an aborted battle closed its watches already
    uint32_t outcomeTick = 0;
    uint32_t reportSerial = 0;  // 0: no report sent yet
    int outcomeBits = 0;        // bits 0 to 2 being watched for stability, 8 for an abort
    int reportState = 0;        // 0 none, 1 sent, 2 applied, 3 applied under review, -1 refused
    int resultRating = 0;
    int resultDelta = 0;
    int replayPing = -1;
    uint64_t reportAt = 0;      // earliest retry
    uint64_t reportSentAt = 0;  // the last send
    Sj report;                  // the report's arguments, kept for retries
    Sj characters;              // the fighter selection of this match (null until known)
    uint32_t rockCandidate = 0;
    uint32_t rockCandidateTick = 0;
    bool rockSubmitted = false;
    bool rockEnded = false;  // the battle reached its end once: the rock event is over
};

Discovery &DiscoveryRecord();
// The next consumer-0 serial (from 20001; the discovery and the ranked report share it).
uint32_t NextDuelSerial();
// Queues `op` on consumer 0; "queue" goes out as "ranked_queue" in a ranked search.
int DuelCommand(const char *op, const Sj &args, uint32_t serial);
// Drains at most 64 messages of consumer 0 into the discovery (ranked report replies included).
void DuelPump();
// Clears the ranked match state (Begin).
void RankedBeginMatch();
// The ranked-active flag and the rock seed the game thread reads without the lock.
void SetRankedActive(bool on);
void SetRockSeed(int seed);
int RockSeed();

}  // namespace krvonline
