// The match watcher over hostile consumer-5 inboxes. Byte 0: bit 0 a ranked search (else a quick
// one with a rock seed), bit 1 this instance is the room's second member. Then one line each:
//   a JSON object   a message of consumer 5 (a "serial" of 1 to 64 names the n-th command sent)
//   "@" and one     the same for consumer 0 (the ranked report's replies)
//   "+<ms>"         the clock moves on
//   "S"             a watcher step
//   "F" / "R" / "A" the fight runs / is decided (side 0 won) / is aborted, for 25 ticks
//   "Q" / "D"       this player quit (concession) / the session was left with the peer gone
//   "K"             a rock event, confirmed
//   "U" / "M"       a shared replay with a clip / a match report is queued
//   "P"             the backend project switches (and back on the next "P")
//   "T"             a settlement is taken
//   "E"             the search ends (and a new one begins on the next "F")
// Properties: every queue keeps its cap; only the watcher's operations go out on consumer 5; a
// notice's finder is 1 to 19 bytes without control bytes and its stars 1 to 7; settlements and
// results stay in their ranges.
#include <string>

#include "online/ranked_private.h"
#include "online_rooms_fuzz.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/online/match_observe.h"
#include "port/online/ranked.h"
#include "port/online/replay_clip.h"
#include "port/online/room_discovery.h"

namespace {

std::vector<uint8_t> sTracks(2 * krvonline::kTrackBytes, 0);
uint32_t sRandom[krvonline::kRandomWords];
const uint8_t *Tracks() { return sTracks.data(); }
int Field(int n) { return n; }
void Stats(int32_t out[3]) { out[0] = out[1] = out[2] = 1; }
const uint32_t *Random() { return sRandom; }
int Roster(int side, int *ids, int capacity) {
    if (capacity < 1) return 0;
    ids[0] = 10 + side;
    return 1;
}
void Latency(int out[2]) { out[0] = out[1] = 30; }
constexpr krvonline::RankedBattle kBattle = {Tracks, Field, Stats, Random, Roster, Latency};

void Notice(const char *finder, unsigned stars) {
    const size_t n = strlen(finder);
    FUZZ_CHECK(n >= 1 && n <= 19, "finder of %zu bytes", n);
    FUZZ_CHECK(onlinefuzz::CleanText(finder, n + 1), "finder bytes");
    FUZZ_CHECK(stars >= 1 && stars <= 7, "stars %u", stars);
}

const char *kProjects[2] = {"https://fuzz.test", "https://other.fuzz.test"};

void CheckQueues() {
    krvonline::DiscoveryGuard guard;
    FUZZ_CHECK(krvonline::WatchesForTest().size() <= 4, "watches %zu", krvonline::WatchesForTest().size());
    FUZZ_CHECK(krvonline::RockProofsForTest().size() <= 4, "proofs");
    FUZZ_CHECK(krvonline::UploadsForTest().size() <= 4, "uploads");
    FUZZ_CHECK(krvonline::CharacterReportsForTest().size() <= 16, "match reports");
}

void CheckSent() {
    static const std::string kOps[] = {"ranked_heartbeat",  "ranked_forfeit",          "ranked_rock", "quick_rock",
                                       "quelm_tube_submit", "quelm_tube_preview_save", "match_report"};
    for (const onlinefuzz::Recorded &r : onlinefuzz::gSent) {
        if (r.consumer != 5) continue;
        bool known = false;
        for (const std::string &op : kOps) known |= r.op == op;
        FUZZ_CHECK(known, "operation %s on consumer 5", r.op.c_str());
        FUZZ_CHECK(r.serial > 900000, "serial %u", r.serial);
    }
}

}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    onlinefuzz::Initialize();
    krvonline::SetWatcherThreadForTest(false);
    krvonline::SetRankedBattleForTest(&kBattle);
    krvonline::SetZorvaneNoticeForTest(Notice);
    Port_SettingTextSave("online_worker_host", kProjects[0]);
    const int32_t counts[2] = {600, 600};
    for (int side = 0; side < 2; side++)
        memcpy(sTracks.data() + side * krvonline::kTrackBytes + krvonline::kTrackCountAt, &counts[side], 4);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1) return 0;
    onlinefuzz::Begin();
    const bool ranked = data[0] & 1;
    const unsigned self = data[0] & 2 ? 2 : 1;
    u32 gen = 0, tick = 0;
    bool other = false;
    auto begin = [&] {
        gen++;
        Port_RankedSearch(ranked);
        if (!KrvDiscovery_Begin(gen, 3, 7, 0x1234, "Fuzz", "", R"(["127.0.0.1:4000"])", "S")) return;
        Sj room{{"generation", "0a1b2c3d-0000-4000-8000-00000000c0d" + std::to_string(gen % 10)},
                {"self", self},
                {"mode", "duel"},
                {"members", {{{"peer", 1}, {"name", "Fuzz"}}, {{"peer", 2}, {"name", "M"}}}},
                {ranked ? "ranked_rock_seed" : "quick_rock_seed", 9}};
        krvsignal::emit(0, Sj{{"event", "reply"}, {"serial", onlinefuzz::gSent.back().serial}, {"body", room}});
        KrvDiscoveryStatus st;
        KrvDiscovery_Poll(gen, &st);
    };
    auto ticks = [&](int state, int bits, int concession) {
        for (int i = 0; i < 25; i++, tick++) {
            Port_OnlineDuelObserve(state, bits, tick, tick, 0, 7, "Fuzz", "M");
            Port_RankedObserve(state, bits, tick, tick, 0, concession);
            Port_RankedObserveRock(state, 0, tick, tick);
        }
    };
    begin();
    onlinefuzz::Lines(data + 1, size - 1, [&](std::string_view line) {
        if (line.empty()) return;
        const uint64_t now = onlinefuzz::gNow;
        if (line[0] == '+') {
            onlinefuzz::gNow += std::strtoull(std::string(line.substr(1, 9)).c_str(), nullptr, 10);
        } else if (line == "S") {
            krvonline::WatchStepForTest(now);
        } else if (line == "F") {
            ticks(3, 0, -1);
        } else if (line == "R") {
            ticks(4, 1, -1);
        } else if (line == "A") {
            ticks(4, 8, -1);
        } else if (line == "Q") {
            ticks(4, 8 | 2, 1);
        } else if (line == "D") {
            Port_RankedDisconnected(1);
        } else if (line == "K") {
            Port_RankedObserveRock(3, 77, tick, tick);
        } else if (line == "U") {
            krvonline::DiscoveryGuard guard;
            krvonline::QueueUpload(Sj{{"id", "m"}}, Sj{{"id", "m"}, {"gif", "R0lG"}}, now);
        } else if (line == "M") {
            krvonline::DiscoveryGuard guard;
            krvonline::QueueCharacters(Sj{{"match", "k" + std::to_string(now % 40)}, {"mode", "duel"}}, now);
        } else if (line == "P") {
            other = !other;
            onlinefuzz::gProject = kProjects[other];
        } else if (line == "T") {
            int rating = -1, delta = -1;
            const int got = Port_RankedTakeSettlement(&rating, &delta);
            FUZZ_CHECK(got >= 0 && got <= 2, "settlement %d", got);
            if (got)
                FUZZ_CHECK(rating >= 0 && rating <= 100000 && delta >= -100000 && delta <= 100000, "settlement %d %d",
                           rating, delta);
        } else if (line == "E") {
            KrvDiscovery_End(gen);
            begin();
        } else {
            const bool duel = line[0] == '@';
            Sj m = onlinefuzz::Message(duel ? line.substr(1) : line);
            if (!m.is_discarded()) krvsignal::emit(duel ? 0 : 5, m);
        }
        CheckQueues();
    });
    int rating = -1, delta = -1;
    const int state = Port_RankedResult(&rating, &delta);
    FUZZ_CHECK(state >= -1 && state <= 3, "report state %d", state);
    FUZZ_CHECK(rating >= 0 && rating <= 100000 && delta >= -100000 && delta <= 100000, "result %d %d", rating, delta);
    CheckSent();
    KrvDiscovery_End(gen);
    return 0;
}
