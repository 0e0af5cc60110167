// Private to the project pair's backend thread: its state and the steps its files share (the
// realtime channel in supabase_realtime.cpp, jobs and the route policy in supabase_signal.cpp).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "port/signal/curl_ws.h"
#include "port/signal/route.h"
#include "signal/signal_thread.h"

namespace krvsupa {

inline constexpr int kSearchConsumers = 2;  // consumers 0 and 1 keep their searches tracked
inline constexpr uint64_t kRouteRecheckSoonMs = 5000;

// The thread's state, one per running thread (fuzz targets make their own).
struct Thread {
    // The realtime channel.
    std::unique_ptr<VoiceWs> ws;
    uint32_t serial = 0;
    std::string joinRef;
    bool joined = false;
    uint64_t nextBeat = 0;
    uint64_t joinAt = 0;
    uint64_t reconnect = 0;
    std::string topic;         // the channel joined on this socket
    std::string channelToken;  // the access token the channel last received
    std::string channelUser;
    // Jobs and the route policy.
    uint64_t nextPolicy = 0;
    uint64_t retryHttp = 0;
    uint32_t failures = 0;
    uint32_t httpFailures = 0;
    krvroute::Policy policy;
    std::string pinnedGeneration;
    bool onlineMenu = false;
    krvsignal::Job queueJob[kSearchConsumers];
    bool queued[kSearchConsumers] = {};
    uint64_t uncertain[krvroute::kProjects] = {};
    int activeProject = 0;
    uint32_t cleanupSerial = 0xF0000000u;
};

// The delay of the next try after a failure: the counter rises first, then 2, 4, 8, 16 and from
// the fifth failure on 32 seconds.
uint64_t Backoff(uint32_t &counter);
void SetPin(Thread &t, const std::string &generation);
// A reply or event naming a room ("room" and "generation") pins it when none is, and ends the
// consumer's tracked search.
void RememberRoom(Thread &t, int consumer, const Sj &body);

// The realtime channel: one step per round, the handler of one received message, and the
// socket's end.
void RealtimeStep(Thread &t, uint64_t now);
void HandleRealtime(Thread &t, bool binary, std::string_view text);
void Disconnect(Thread &t);

}  // namespace krvsupa
