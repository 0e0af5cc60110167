// Shared set-up of the ranked play, match report and watcher tests: a room search met in a ranked
// (or quick) room through recorded commands, a battle of the test's own (fighters, input tracks,
// latencies), watcher steps driven by hand with no thread, and the worker API as the backend.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "online/ranked_private.h"
#include "port/online/match_observe.h"
#include "rooms_support.h"

namespace rankedtest {

constexpr u64 kContent = 0x0123456789abcdefULL;
constexpr const char *kContentText = "0123456789abcdef";
constexpr const char *kOwn = R"(["127.0.0.1:40002"])";
constexpr int kWatcher = 5;

// The battle the observers read.
struct Battle {
    std::vector<u8> tracks = std::vector<u8>(2 * krvonline::kTrackBytes, 0);
    bool hasTracks = true;
    std::vector<int> roster[2] = {{12}, {34}};
    int latency[2] = {42, 77};
    u32 random[krvonline::kRandomWords] = {};

    void SetCounts(s32 a, s32 b) {
        for (int side = 0; side < 2; side++) {
            const s32 n = side ? b : a;
            memcpy(tracks.data() + side * krvonline::kTrackBytes + krvonline::kTrackCountAt, &n, sizeof n);
        }
    }
};
inline Battle gBattle;

inline const uint8_t *Tracks() { return gBattle.hasTracks ? gBattle.tracks.data() : nullptr; }
inline int Field(int n) { return n >= 0 && n <= 5 ? 10 * n + 1 : -1; }
inline void Stats(int32_t out[3]) {
    out[0] = 5;
    out[1] = 2;
    out[2] = 3;
}
inline const uint32_t *Random() { return gBattle.random; }
inline int Roster(int side, int *ids, int capacity) {
    const std::vector<int> &r = gBattle.roster[side & 1];
    if (r.empty() || static_cast<int>(r.size()) > capacity) return 0;
    for (size_t i = 0; i < r.size(); i++) ids[i] = r[i];
    return static_cast<int>(r.size());
}
inline void Latency(int out[2]) {
    out[0] = gBattle.latency[0];
    out[1] = gBattle.latency[1];
}
inline constexpr krvonline::RankedBattle kBattle = {Tracks, Field, Stats, Random, Roster, Latency};

struct Notice {
    std::string finder;
    unsigned stars;
};
inline std::vector<Notice> gNotices;
inline void TakeNotice(const char *finder, unsigned stars) { gNotices.push_back({finder, stars}); }

inline Sj Member(unsigned peer, const char *name) { return Sj{{"peer", peer}, {"name", name}, {"role", "player"}}; }

inline std::string RoomId(int n) {
    char id[40];
    snprintf(id, sizeof id, "0a1b2c3d-0000-4000-8000-00000000c%03d", n);
    return id;
}

class RankedTest : public RoomsTest {
protected:
    u32 gen = 0;
    std::string room;

    void SetUp() override {
        RoomsTest::SetUp();
        Port_SettingTextSave("online_worker_host", "https://backend-a.test");
        // Clips and shared replays go with the worker deployment whose label starts the address.
        Port_SettingTextSave("clip_worker_label", "backend-a");
        krvonline::SetWatcherThreadForTest(false);
        krvonline::SetRankedBattleForTest(&kBattle);
        krvonline::SetZorvaneNoticeForTest(TakeNotice);
        gBattle = Battle{};
        gBattle.SetCounts(600, 600);
        gNotices.clear();
    }
    void TearDown() override {
        krvonline::ResetForTest();
        krvonline::SetRankedBattleForTest(nullptr);
        krvonline::SetZorvaneNoticeForTest(nullptr);
        krvonline::SetWatcherThreadForTest(true);
        RoomsTest::TearDown();
    }

    // A new search (ranked or quick) admitted into a two-player room; this instance is `self`.
    void Meet(bool ranked = true, unsigned self = 1, Sj extra = Sj::object()) {
        if (gen) KrvDiscovery_End(gen);
        gen++;
        room = RoomId(static_cast<int>(gen));
        Port_RankedSearch(ranked);
        ASSERT_EQ(KrvDiscovery_Begin(gen, 3, 7, kContent, "Player One", "", kOwn, ""), 1);
        Sj descriptor{{"generation", room},
                      {"self", self},
                      {"mode", "duel"},
                      {"code", "KRAAAB"},
                      {"members", {Member(1, "Player One"), Member(2, "Rival")}}};
        descriptor.update(extra);
        Reply(0, Last(ranked ? "ranked_queue" : "queue").serial, descriptor);
        KrvDiscoveryStatus st;
        ASSERT_EQ(KrvDiscovery_Poll(gen, &st), 1);
    }
    // One netplay tick as the session reports it.
    static void Tick(int state, int bits, u32 tick, u32 confirmed, int resim = 0, int concession = -1) {
        Port_OnlineDuelObserve(state, bits, tick, confirmed, resim, 99, "Player One", "Rival");
        if (Port_RankedActive()) Port_RankedObserve(state, bits, tick, confirmed, resim, concession);
    }
    static void Ticks(int state, int bits, u32 from, u32 to, int concession = -1) {
        for (u32 t = from; t <= to; t++) Tick(state, bits, t, t, 0, concession);
    }
    // The clock moves on by `ms`, then a watcher step.
    static void Step(uint64_t ms = 250) {
        gRoomsNow += ms;
        krvonline::WatchStepForTest(gRoomsNow);
    }
    static std::vector<krvonline::RankedWatch> Watches() {
        krvonline::DiscoveryGuard guard;
        return krvonline::WatchesForTest();
    }
    static std::vector<krvonline::QuelmUpload> Uploads() {
        krvonline::DiscoveryGuard guard;
        return krvonline::UploadsForTest();
    }
    static std::vector<krvonline::RankedRockProof> Proofs() {
        krvonline::DiscoveryGuard guard;
        return krvonline::RockProofsForTest();
    }
    static std::deque<krvonline::CharacterReport> Reports() {
        krvonline::DiscoveryGuard guard;
        return krvonline::CharacterReportsForTest();
    }
};

}  // namespace rankedtest
