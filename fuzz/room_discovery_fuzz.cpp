// Room discovery over hostile consumer-0 messages. Byte 0: the role (1 to 5 from its low bits),
// bit 3 a ranked search, bit 4 the credentials refused. Then one line each:
//   a JSON object   a message of the inbox (a "serial" of 1 to 64 names the n-th command sent)
//   "+<ms>"         the clock moves on
//   "T"             credentials taken and a relayed address handed back
//   "C"             the queue counts asked
//   "E"             the search ends
// The search is polled after every line. Properties: the status keeps its texts terminated and
// free of control bytes, its counts in range, and only numeric endpoints (or "seen=" entries)
// reach the socket's lists; the record's lists stay within the room's members; the room lookups
// answer within their ranges.
#include <string>

#include "online_rooms_fuzz.h"
#include "port/online/ranked.h"
#include "port/online/room_discovery.h"

namespace {

bool sRefuseTurn = false;
int RecordOrRefuse(int consumer, unsigned serial, const char *op, const char *args) {
    if (sRefuseTurn && std::string(op) == "turn_credentials") return 0;
    return onlinefuzz::Record(consumer, serial, op, args);
}

void Check(const KrvDiscoveryStatus &st) {
    using onlinefuzz::CleanText;
    FUZZ_CHECK(st.state >= -1 && st.state <= 3, "state %d", st.state);
    FUZZ_CHECK(st.peerCount >= 0 && st.peerCount <= 4, "peerCount %d", st.peerCount);
    FUZZ_CHECK(st.watchCount >= 0 && st.watchCount <= 165, "watchCount %d", st.watchCount);
    FUZZ_CHECK(CleanText(st.code, sizeof st.code) && CleanText(st.peerName, sizeof st.peerName) &&
                   CleanText(st.error, sizeof st.error),
               "status texts");
    for (int i = 0; i < st.peerCount; i++)
        FUZZ_CHECK(CleanText(st.peerAddr[i], 64) && onlinefuzz::Endpoint(st.peerAddr[i]), "peer address '%.64s'",
                   st.peerAddr[i]);
    for (int i = 0; i < st.watchCount; i++) {
        const char *w = st.watchAddr[i];
        FUZZ_CHECK(CleanText(w, 64) && (strncmp(w, "seen=", 5) == 0 || onlinefuzz::Endpoint(w)),
                   "watch address '%.64s'", w);
    }
    krvonline::DiscoveryView v = krvonline::DiscoveryViewForTest();
    FUZZ_CHECK(v.earlySignals <= 16, "early signals %zu", v.earlySignals);
    FUZZ_CHECK(v.addresses <= 34 && v.announced <= 34 && v.retryAt <= 34 && v.announcements <= 34,
               "peer maps %zu %zu %zu %zu", v.addresses, v.announced, v.retryAt, v.announcements);
    FUZZ_CHECK(v.localAddresses <= 4, "local addresses %zu", v.localAddresses);
}

void CheckLookups(const std::string &name) {
    KrvProfileCard card;
    Port_ProfileCardForPlayer(name.c_str(), &card);
    FUZZ_CHECK(card.nameColor >= 0 && card.nameColor <= 7 && card.background >= 0 && card.background <= 7 &&
                   card.decoration >= 0 && card.decoration <= 6,
               "card indexes");
    FUZZ_CHECK(
        card.rankedWins >= 0 && card.rankedWins <= 1000000 && card.rankedLosses >= 0 && card.rankedLosses <= 1000000,
        "ranked record");
    FUZZ_CHECK(card.nameRgb <= 0xFFFFFF && card.bannerRgb <= 0xFFFFFF, "colours");
    int rating = Port_RankedRivalPoints(name.c_str());
    FUZZ_CHECK(rating >= -1 && rating <= 100000, "rating %d", rating);
}

}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    onlinefuzz::Initialize();
    krvonline::SetCommandForTest(RecordOrRefuse);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1) return 0;
    onlinefuzz::Begin();
    const int role = 1 + data[0] % 5;
    sRefuseTurn = data[0] & 0x10;
    Port_RankedSearch(data[0] & 0x08);
    const u32 gen = 1;
    if (!KrvDiscovery_Begin(gen, role, 7, 0x1234, "Fuzz", "KRAAAB", R"(["127.0.0.1:4000","[::1]:4001"])", "S"))
        return 0;
    KrvDiscoveryStatus st;
    onlinefuzz::Lines(data + 1, size - 1, [&](std::string_view line) {
        if (line.empty()) return;
        if (line[0] == '+') {
            onlinefuzz::gNow += std::strtoull(std::string(line.substr(1, 9)).c_str(), nullptr, 10);
        } else if (line == "T") {
            KrvRoomTurn turn;
            if (KrvDiscovery_TakeTurn(gen, &turn)) {
                FUZZ_CHECK(memchr(turn.server, 0, sizeof turn.server) &&
                               memchr(turn.username, 0, sizeof turn.username) &&
                               memchr(turn.password, 0, sizeof turn.password),
                           "credential texts");
                KrvDiscovery_TurnReady(gen, "[127.0.0.1]:4002");
            }
        } else if (line == "C") {
            int counts[5];
            KrvDiscovery_Counts(7, 0x1234, counts);
            for (int c : counts) FUZZ_CHECK(c >= 0 && c <= 1000000, "count %d", c);
        } else if (line == "E") {
            KrvDiscovery_End(gen);
        } else {
            Sj m = onlinefuzz::Message(line);
            if (!m.is_discarded()) krvsignal::emit(0, m);
        }
        if (KrvDiscovery_Poll(gen, &st)) Check(st);
    });
    CheckLookups("Fuzz");
    CheckLookups("M");
    KrvDiscovery_End(gen);
    return 0;
}
