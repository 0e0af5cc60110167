// Match reports and the duel and tag observers that make them: keys per fight, the selection's
// two forms, results after a stable wait, revisions and their acknowledgments, the queue's cap,
// the worker-API check by exact host, the fighter list check and the tag room's seats.
#include "common/tagroom/tag_team.h"
#include "ranked_support.h"

namespace {

using namespace rankedtest;

class MatchReports : public RankedTest {
protected:
    // An unrated duel (a quick match) met in its room.
    void Duel() { Meet(false); }
    // Feeds one observed tick. In these tests state 3 opens a fight, state 4 carries the result
    // bits (1 gives outcome 0, 2 gives outcome 1, 8 aborts) and state 0 ends the fight.
    static void Duel(int state, int bits, u32 tick, u32 seed = 99) {
        Port_OnlineDuelObserve(state, bits, tick, tick, 0, seed, "Player One", "Rival");
    }
    // The guard is held only for the queue call and is released on return, before the test steps
    // the watcher or reads the reports.
    static void Queue(const Sj &args) {
        krvonline::DiscoveryGuard guard;
        krvonline::QueueCharacters(args, gRoomsNow);
    }
};

TEST_F(MatchReports, FightsOfOneRoomAndSeedCountFromOne) {
    Duel();
    Duel(3, 0, 1);
    Duel(3, 0, 2);
    // Twenty-eight equal ticks are more than the 20 tick wait needs, so the first fight gets its
    // outcome before the next round starts.
    for (u32 t = 3; t <= 30; t++) Duel(4, 1, t);
    Duel(0, 0, 31);  // the next round
    Duel(3, 0, 32);
    // No state 0 comes in between: the changed seed alone opens a new fight, and its count starts
    // again at 1.
    Duel(3, 0, 33, 100);  // a new seed
    std::deque<krvonline::CharacterReport> r = Reports();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].key, room + ":99:1");
    EXPECT_EQ(r[1].key, room + ":99:2");
    EXPECT_EQ(r[2].key, room + ":100:1");
    // The second fight never had a result, so comparing all of its args also proves that no
    // outcome or digest is present.
    EXPECT_EQ(r[1].args, Sj::parse(R"({"char_a":12,"char_b":34,"generation":")" + room + R"(","match":")" + room +
                                   R"(:99:2","mode":"duel","names_a":["Player One"],"names_b":["Rival"]})"));
    // The first fight's result made its second revision.
    EXPECT_EQ(r[0].revision, 2u);
    EXPECT_EQ(r[0].args["outcome"], 0);
    // The digest covers the report's key and its outcome, joined by bars behind a fixed prefix.
    EXPECT_EQ(r[0].args["digest"], krvonline::Digest("KRV-ONLINE-V1|" + room + ":99:1|0"));
    ASSERT_FALSE(krvonline::WatcherStartsForTest().empty());
    EXPECT_EQ(krvonline::WatcherStartsForTest().front(), "KRV match reports") << "the thread's name";
}

// One side with two fighters switches both sides to the list form, so the single fighter 34 is
// sent as a list of one and the single-number field is gone.
TEST_F(MatchReports, TwoFightersOnEitherSideGiveListsForBoth) {
    gBattle.roster[0] = {5, 6};
    Duel();
    Duel(3, 0, 1);
    ASSERT_EQ(Reports().size(), 1u);
    const Sj args = Reports()[0].args;
    EXPECT_EQ(args["chars_a"], Sj::array({5, 6}));
    EXPECT_EQ(args["chars_b"], Sj::array({34}));
    EXPECT_FALSE(args.contains("char_a"));
}

// A tick with an empty side or a number above 511 must not mark the fight as reported, or the
// valid roster on the third tick would come too late.
TEST_F(MatchReports, InvalidOrMissingFightersAreTriedAgainNextTick) {
    gBattle.roster[1] = {};
    Duel();
    Duel(3, 0, 1);
    EXPECT_TRUE(Reports().empty());
    gBattle.roster[1] = {512};
    Duel(3, 0, 2);
    EXPECT_TRUE(Reports().empty());
    gBattle.roster[1] = {511};
    Duel(3, 0, 3);
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(MatchReports, FlickeringResultRestartsTheWaitAndAnAbortReportsNothing) {
    Duel();
    Duel(3, 0, 1);
    // Ten ticks of one result are too few. The wait starts again when the bits change at tick 12,
    // so the outcome appears at 12 + 20 = 32.
    for (u32 t = 2; t <= 11; t++) Duel(4, 1, t);
    for (u32 t = 12; t <= 31; t++) Duel(4, 2, t);  // 19 ticks after the change: not yet
    EXPECT_FALSE(Reports()[0].args.contains("outcome"));
    Duel(4, 2, 32);
    EXPECT_EQ(Reports()[0].args["outcome"], 1);

    Duel(0, 0, 40);
    Duel(3, 0, 41);
    // Bit 1 stays set for 39 ticks, well past the wait, so only the abort bit can be holding the
    // outcome back.
    for (u32 t = 42; t <= 80; t++) Duel(4, 8 | 1, t);
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_FALSE(Reports()[1].args.contains("outcome")) << "aborted";
}

// For a ranked duel the fighters travel in the heartbeat, so a match report would send them twice.
TEST_F(MatchReports, RankedDuelQueuesNoReportButCarriesItsSelection) {
    Meet(true);
    Ticks(3, 0, 1, 10);
    EXPECT_TRUE(Reports().empty());
    Step();
    EXPECT_EQ(Last("ranked_heartbeat").args["char_b"], 34);
}

TEST_F(MatchReports, RecordedFirstRevisionDoesNotStopTheSecond) {
    Duel();
    Duel(3, 0, 1);
    Step();
    ASSERT_EQ(SentCount("match_report"), 1u);
    // Copied, because the reply below must carry the first command's serial after revision 2 has
    // been queued.
    const SentCommand first = Last("match_report");
    EXPECT_EQ(first.consumer, kWatcher);
    EXPECT_GT(first.serial, 1000000u);
    for (u32 t = 2; t <= 30; t++) Duel(4, 2, t);  // revision 2 queued
    Reply(kWatcher, first.serial, Sj{{"state", "recorded"}});
    Step();
    // The reply answers revision 1 while the report is already at 2. Accepting it as final would
    // lose the outcome, so the report stays open and is sent again.
    EXPECT_FALSE(Reports()[0].acknowledged);
    Step(3000);
    ASSERT_EQ(SentCount("match_report"), 2u);
    const SentCommand second = Last("match_report");
    EXPECT_EQ(second.args["outcome"], 1);
    Reply(kWatcher, second.serial, Sj{{"state", "recorded"}});
    Step();
    EXPECT_TRUE(Reports()[0].acknowledged);
    // Once acknowledged, a report is kept for two hours instead of the two minutes an unrecorded
    // one gets.
    EXPECT_EQ(Reports()[0].expires, gRoomsNow + 7200000);
    Step(60000);
    EXPECT_EQ(SentCount("match_report"), 2u) << "recorded: not sent again";
}

// Time moves to one millisecond before each limit and then onto it, which fixes the waits at
// exactly 15000 and 3000.
TEST_F(MatchReports, ResendsAfterFifteenSecondsUnansweredAndThreeRefused) {
    Duel();
    Duel(3, 0, 1);
    Step();
    Step(14999);
    EXPECT_EQ(SentCount("match_report"), 1u);
    Step(1);
    EXPECT_EQ(SentCount("match_report"), 2u);
    Refuse("match_report");
    // The resend falls due here but is refused, so the count stays at 2 and the shorter three
    // second wait begins.
    Step(15000);
    Refuse("match_report", false);
    Step(2999);
    EXPECT_EQ(SentCount("match_report"), 2u);
    Step(1);
    EXPECT_EQ(SentCount("match_report"), 3u);
}

// Each of these answers is final. The same key is queued in every pass, which works only because
// the pass before removed its report.
TEST_F(MatchReports, RejectionsDropTheReport) {
    for (Sj body : {Sj{{"state", "characters_disputed"}}, Sj{{"error", "BAD_CHARACTERS"}},
                    Sj{{"error", "NOT_A_MEMBER"}}, Sj{{"error", "NOT_A_PARTICIPANT"}}}) {
        Queue(Sj{{"match", "k"}, {"mode", "duel"}});
        Step();
        Reply(kWatcher, Last("match_report").serial, body);
        Step();
        EXPECT_TRUE(Reports().empty()) << body.dump();
    }
}

// The cap is 16, so after k1 to k17 the queue holds k2 to k17 in order of arrival.
TEST_F(MatchReports, SeventeenthReportPushesOutTheOldest) {
    for (int i = 1; i <= 17; i++) Queue(Sj{{"match", "k" + std::to_string(i)}});
    std::deque<krvonline::CharacterReport> r = Reports();
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(r.front().key, "k2");
    EXPECT_EQ(r.back().key, "k17");
}

// The second call brings no outcome and is ignored. The third brings the first outcome, replaces
// the args including char_a and raises the revision to 2. The fourth comes after an outcome and
// changes nothing.
TEST_F(MatchReports, FirstSelectionAndFirstOutcomeAreFinal) {
    Queue(Sj{{"match", "k"}, {"char_a", 1}});
    Queue(Sj{{"match", "k"}, {"char_a", 2}});
    Queue(Sj{{"match", "k"}, {"char_a", 3}, {"outcome", 0}});
    Queue(Sj{{"match", "k"}, {"char_a", 4}, {"outcome", 1}});
    std::deque<krvonline::CharacterReport> r = Reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].args["char_a"], 3);
    EXPECT_EQ(r[0].revision, 2u);
}

TEST_F(MatchReports, ReportsExpireUnrecordedAfterTwoMinutes) {
    // With every send refused, no acknowledgment can lengthen the report's life, so it ends 120000
    // ms after it was queued.
    Refuse("match_report");
    Queue(Sj{{"match", "k"}});
    Step(119000);
    EXPECT_EQ(Reports().size(), 1u);
    Step(1000);
    EXPECT_TRUE(Reports().empty());
}

// The worker setting no longer matches the project's host, so the report is dropped when it is
// queued rather than when it is sent.
TEST_F(MatchReports, OtherBackendKeepsNothing) {
    Port_SettingTextSave("online_worker_host", "https://worker.elsewhere.test");
    Queue(Sj{{"match", "k"}});
    EXPECT_TRUE(Reports().empty());
}

// The first field goes into the worker host setting, the second into the project URL in use; same
// is the expected verdict.
struct HostCase {
    const char *worker, *project;
    bool same;
};
class WorkerHost : public RankedTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(WorkerHost, IsComparedExactly) {
    Port_SettingTextSave("online_worker_host", GetParam().worker);
    gRoomsProject = GetParam().project;
    EXPECT_EQ(krvonline::WorkerApiInUse(), GetParam().same) << GetParam().project;
}

// Letter case, a path, a trailing slash and the default port 443 make no difference. The worker
// setting may lack a scheme but the project may not. The worker's name inside a longer host, a
// user part, a path or a query does not count as a match.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkerHost,
    ::testing::Values(HostCase{"worker.zarnoth.example", "https://worker.zarnoth.example", true},
                      HostCase{"worker.zarnoth.example", "https://WORKER.Zarnoth.example:443/v5", true},
                      HostCase{"https://worker.zarnoth.example/", "https://worker.zarnoth.example", true},
                      HostCase{"http://127.0.0.1:9", "http://127.0.0.1:9", true},
                      HostCase{"worker.zarnoth.example", "https://worker.zarnoth.example.evil.test", false},
                      HostCase{"worker.zarnoth.example", "https://evilworker.zarnoth.example", false},
                      HostCase{"worker.zarnoth.example", "https://worker.zarnoth.example@evil.test", false},
                      HostCase{"worker.zarnoth.example", "https://evil.test/worker.zarnoth.example", false},
                      HostCase{"worker.zarnoth.example", "https://evil.test?worker.zarnoth.example", false},
                      HostCase{"worker.zarnoth.example", "https://primary.zarnoth.example", false},
                      HostCase{"worker.zarnoth.example", "worker.zarnoth.example", false},
                      HostCase{"worker.zarnoth.example", "", false}));

// Empty lists and repeated numbers are valid, and a free-for-all needs the empty one for its
// second side. The last bad value is 2^64 - 1, which would turn into -1 if it were narrowed to a
// signed type before the range check.
TEST(MatchReportFighters, ListsOfAtMostTenCharacterNumbers) {
    EXPECT_TRUE(krvonline::ValidCharacters(Sj::array()));
    EXPECT_TRUE(krvonline::ValidCharacters(Sj::parse("[0,511,7,7,7,7,7,7,7,7]")));
    for (const char *bad : {"[0,1,2,3,4,5,6,7,8,9,10]", "[-1]", "[512]", "[1.5]", "[\"3\"]", "[true]", "[null]", "{}",
                            "3", "[18446744073709551615]"})
        EXPECT_FALSE(krvonline::ValidCharacters(Sj::parse(bad))) << bad;
}

// ---- the tag observer ----

TtRoom TagRoom(bool freeForAll) {
    TtRoom r{};
    r.seed = 4242;
    r.epoch = 3;
    r.free_for_all = freeForAll;
    // One person on team 0, a computer and a person on team 1, and a seat with member 0. That last
    // seat has a character, 40, which must never show up in a report.
    const struct {
        TtMember member;
        int chara, cpu, team;
    } seats[] = {{7, 10, 0, 0}, {kTtFirstCpu, 20, 1, 1}, {9, 30, 0, 1}, {0, 40, 0, 0}};
    for (size_t i = 0; i < std::size(seats); i++) {
        r.players[i].member = seats[i].member;
        r.players[i].chara = seats[i].chara;
        r.players[i].cpu = seats[i].cpu;
        r.players[i].team = seats[i].team;
    }
    return r;
}

const char *kTagDescriptor = R"({"generation":"tag-room-7","code":"TAGXYZ"})";

TEST_F(MatchReports, FreeForAllTagBattleListsEveryoneOnOneSideAndNoResult) {
    TtRoom r = TagRoom(true);
    Port_OnlineTagObserve(&r, kTagDescriptor, 3, 0);
    // Observing the same state again must not add a second report for the same seed and epoch.
    Port_OnlineTagObserve(&r, kTagDescriptor, 3, 0);
    Port_OnlineTagObserve(&r, kTagDescriptor, 4, 1);
    std::deque<krvonline::CharacterReport> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].key, "tag-room-7:tag:4242:3");
    // The teams set in the seats are ignored, and although a result was observed, the full
    // comparison shows that no outcome is stored.
    EXPECT_EQ(reports[0].args,
              Sj::parse(R"({"chars_a":[10,20,30],"chars_b":[],"peers_a":[7,0,9],"peers_b":[],"free_for_all":true,)"
                        R"("mode":"tag","match":"tag-room-7:tag:4242:3","generation":"tag-room-7"})"));
}

TEST_F(MatchReports, TeamTagBattleSplitsBySideAndReportsItsResult) {
    TtRoom r = TagRoom(false);
    Port_OnlineTagObserve(&r, kTagDescriptor, 3, 0);
    // Result 2 becomes outcome 1 at the first observation; the tag observer has no wait for a
    // stable result as the duel observer does.
    Port_OnlineTagObserve(&r, kTagDescriptor, 5, 2);
    std::deque<krvonline::CharacterReport> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].args["chars_a"], Sj::array({10}));
    EXPECT_EQ(reports[0].args["chars_b"], Sj::array({20, 30}));
    EXPECT_EQ(reports[0].args["peers_b"], Sj::array({0, 9})) << "a computer seat is peer 0";
    EXPECT_EQ(reports[0].args["outcome"], 1);
    r.epoch = 4;
    Port_OnlineTagObserve(&r, kTagDescriptor, 3, 0);
    EXPECT_EQ(Reports().size(), 2u) << "a new epoch is a new match";
    for (const char *bad : {"not json", "{}", R"({"generation":""})", R"({"generation":5})"}) {
        // A fresh epoch gives each bad descriptor a key of its own, so a wrongly accepted one
        // would raise the count instead of being hidden as a duplicate.
        r.epoch++;
        Port_OnlineTagObserve(&r, bad, 3, 0);
    }
    Port_OnlineTagObserve(nullptr, kTagDescriptor, 3, 0);
    Port_OnlineTagObserve(&r, nullptr, 3, 0);
    EXPECT_EQ(Reports().size(), 2u);
}

}  // namespace
