// The match watcher with its steps driven by hand: heartbeats, the forfeit after a local quit,
// settlements and their notices, rock proofs, shared replays and their clips, the project an item
// belongs to, the shutdown; and the thread itself beside the game thread and the profile pump.
#include <thread>

#include "ranked_support.h"

namespace {

using namespace rankedtest;

// A ranked match whose fight started (its watch is open).
class Watcher : public RankedTest {
protected:
    // Ten confirmed ticks of state 3 open the watch. The size check expects exactly one, so a test
    // whose earlier watches are still held cannot use this helper; WatchesAreFourAtMost calls Meet
    // and Ticks itself for that reason.
    void Fight() {
        Meet();
        Ticks(3, 0, 1, 10);
        ASSERT_EQ(Watches().size(), 1u);
    }
    // Searches from the newest command back, so other consumers' later commands do not hide the
    // watcher's. With none found, the consumer is -1 and the op empty, so a comparison fails
    // instead of reading past the list.
    static SentCommand LastOnWatcher() {
        std::vector<SentCommand> all = Sent();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->consumer == kWatcher) return *it;
        return SentCommand{-1, 0, "", Sj()};
    }
};

TEST_F(Watcher, OpenWatchBeatsFiveSecondsAfterAnAnswerAndTwentyFiveWithout) {
    Fight();
    ASSERT_FALSE(krvonline::WatcherStartsForTest().empty());
    EXPECT_EQ(krvonline::WatcherStartsForTest().front(), "KRV Ranked liveness") << "the thread's name";
    Step();
    ASSERT_EQ(SentCount("ranked_heartbeat"), 1u);
    const SentCommand hb = Last("ranked_heartbeat");
    EXPECT_EQ(hb.consumer, kWatcher);
    // The thread test at the end answers serials from 900001 upward and relies on the watcher
    // numbering its commands in that range.
    EXPECT_GT(hb.serial, 900000u);
    // The characters are the first roster entries of gBattle, 12 and 34, and the match is the
    // room's generation from the descriptor.
    EXPECT_EQ(hb.args, Sj::parse(R"({"char_a":12,"char_b":34,"match":")" + room + R"(","peer_gone":false})"));
    Reply(kWatcher, hb.serial, Sj{{"state", "waiting"}});
    // The interval counts from the step that reads the answer, not from the sending. With the
    // answer read at T, the step at T + 4999 sends nothing and the one at T + 5000 sends the
    // second heartbeat.
    Step();
    Step(4999);
    EXPECT_EQ(SentCount("ranked_heartbeat"), 1u);
    Step(1);
    EXPECT_EQ(SentCount("ranked_heartbeat"), 2u);
    // Unanswered, it is still sent again when due.
    Step(24999);
    EXPECT_EQ(SentCount("ranked_heartbeat"), 2u);
    Step(1);
    EXPECT_EQ(SentCount("ranked_heartbeat"), 3u);
}

TEST_F(Watcher, AppliedReportClosesTheWatchWithoutANotice) {
    Fight();
    Step();
    Reply(kWatcher, Last("ranked_heartbeat").serial, Sj{{"state", "waiting"}});
    Step();
    // Thirty confirmed ticks of state 4 bring out the report. Ticks leave the clock alone, so the
    // closing window below can be compared with gRoomsNow exactly.
    Ticks(4, 1, 11, 40);
    ASSERT_EQ(SentCount("ranked_report"), 1u);
    std::vector<krvonline::RankedWatch> w = Watches();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].until, gRoomsNow + 120000) << "the closing window";
    EXPECT_FALSE(w[0].notify);
    // Just 250 ms have passed since the last answer was read, well short of the 5,000 ms interval:
    // the report itself makes the next heartbeat due.
    Step();
    ASSERT_EQ(SentCount("ranked_heartbeat"), 2u) << "due at once";
    Reply(kWatcher, Last("ranked_heartbeat").serial, Sj{{"state", "applied"}, {"rating", 1512}, {"delta", 12}});
    Step();
    EXPECT_TRUE(Watches().empty()) << "finished and removed";
    int rating = 0, delta = 0;
    EXPECT_EQ(Port_RankedTakeSettlement(&rating, &delta), 0);
}

// `taken` is what Port_RankedTakeSettlement returns for the notice: 1 for a plain settlement, 2
// for one under review. Rating and delta are handed out in both cases.
struct SettleCase {
    const char *name;
    bool review;
    int taken;
};
class Settlement : public Watcher, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(Settlement, DisconnectBeforeTheReportGivesOneNotice) {
    Fight();
    Step();
    Reply(kWatcher, Last("ranked_heartbeat").serial, Sj{{"state", "waiting"}});
    Step();
    // The disconnect makes a heartbeat due in the next step, marks the peer as gone in it and asks
    // for a notice, which a match settled through its report does not get.
    Port_RankedDisconnected(1);
    Step();
    ASSERT_EQ(SentCount("ranked_heartbeat"), 2u);
    EXPECT_EQ(Last("ranked_heartbeat").args["peer_gone"], true);
    EXPECT_TRUE(Watches()[0].notify);
    Reply(kWatcher, Last("ranked_heartbeat").serial,
          Sj{{"state", "applied"}, {"rating", 1485}, {"delta", -15}, {"under_review", GetParam().review}});
    Step();
    EXPECT_TRUE(Watches().empty());
    int rating = 0, delta = 0;
    EXPECT_EQ(Port_RankedTakeSettlement(&rating, &delta), GetParam().taken);
    EXPECT_EQ(rating, 1485);
    EXPECT_EQ(delta, -15);
    // Ten seconds is beyond the 2,000 ms spacing between notices, so the 0 that follows means the
    // queue is empty and not that the next notice is held back.
    gRoomsNow += 10000;
    EXPECT_EQ(Port_RankedTakeSettlement(&rating, &delta), 0) << "one notice";
}

INSTANTIATE_TEST_SUITE_P(Table, Settlement,
                         ::testing::Values(SettleCase{"Settled", false, 1}, SettleCase{"UnderReview", true, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Watcher, FiveSettlementsKeepTheLastFourReleasedTwoSecondsApart) {
    // Each match is settled before the next begins, so Fight finds one open watch every time. No
    // notice is taken meanwhile: five settlements queue up and the oldest, rating 1001, is pushed
    // out.
    for (int m = 1; m <= 5; m++) {
        Fight();
        Port_RankedDisconnected(0);
        Step();
        Reply(kWatcher, Last("ranked_heartbeat").serial, Sj{{"state", "applied"}, {"rating", 1000 + m}, {"delta", m}});
        Step();
    }
    int rating = 0, delta = 0;
    std::vector<int> got;
    // Six rounds for four notices: the first gives 1002, the next three give 1003 to 1005 at 2,000
    // ms steps, and the last two find nothing, which shows that no notice is repeated.
    for (int i = 0; i < 6; i++) {
        if (Port_RankedTakeSettlement(&rating, &delta) == 1) got.push_back(rating);
        EXPECT_EQ(Port_RankedTakeSettlement(&rating, &delta), 0) << "not again at once";
        gRoomsNow += 1999;
        EXPECT_EQ(Port_RankedTakeSettlement(&rating, &delta), 0) << "not before 2,000 ms";
        gRoomsNow += 1;
    }
    EXPECT_EQ(got, (std::vector<int>{1002, 1003, 1004, 1005}));
}

TEST_F(Watcher, LocalQuitForfeitsInTheStepThatHearsTheHeartbeatWaiting) {
    // Quit before the first heartbeat: the heartbeat goes out first.
    Fight();
    // The concession argument is 1 here, where other tests leave it at -1; it is what sets
    // `concede` on the watch.
    Ticks(4, 8 | 2, 11, 14, 1);
    ASSERT_TRUE(Watches()[0].concede);
    Step();
    EXPECT_EQ(SentCount("ranked_forfeit"), 0u);
    ASSERT_EQ(SentCount("ranked_heartbeat"), 1u);
    // The forfeit waits for this answer: the server has to have said "waiting" for the match
    // before the quit is sent.
    Reply(kWatcher, Last("ranked_heartbeat").serial, Sj{{"state", "waiting"}});
    Step();
    ASSERT_EQ(SentCount("ranked_forfeit"), 1u);
    const SentCommand f = LastOnWatcher();
    EXPECT_EQ(f.op, "ranked_forfeit");
    EXPECT_EQ(f.args, Sj::parse(R"({"char_a":12,"char_b":34,"match":")" + room + R"(","reason":"local_quit"})"));
    // The forfeit took the place of a further heartbeat in that step.
    EXPECT_EQ(SentCount("ranked_heartbeat"), 1u);
    // An applied answer to the forfeit settles the watch just as one to a heartbeat does, with a
    // notice for the player who quit.
    Reply(kWatcher, f.serial, Sj{{"state", "applied"}, {"rating", 1485}, {"delta", -15}});
    Step();
    EXPECT_TRUE(Watches().empty());
    int rating = 0;
    EXPECT_EQ(Port_RankedTakeSettlement(&rating, nullptr), 1);
    EXPECT_EQ(rating, 1485);
}

TEST_F(Watcher, QuitWhileTheFirstHeartbeatIsUnansweredWaitsForItsWaiting) {
    Fight();
    Step();
    Ticks(4, 8 | 2, 11, 14, 1);
    // Six seconds is past the 5,000 ms interval after an answer but short of the 25,000 ms allowed
    // without one, so neither a second heartbeat nor the forfeit may go yet.
    Step(6000);
    EXPECT_EQ(SentCount("ranked_heartbeat"), 1u) << "in flight: not due again yet";
    Reply(kWatcher, Last("ranked_heartbeat").serial, Sj{{"state", "waiting"}});
    Step();
    EXPECT_EQ(SentCount("ranked_forfeit"), 1u);
}

TEST_F(Watcher, ConcessionAfterTheReportIsNotRecorded) {
    Fight();
    Ticks(4, 1, 11, 40);
    ASSERT_EQ(SentCount("ranked_report"), 1u);
    {
        // WatchFinish is called with the discovery lock held. The block releases it before Watches
        // takes the same lock.
        krvonline::DiscoveryGuard guard;
        krvonline::WatchFinish(true, true, false, gRoomsNow);
    }
    std::vector<krvonline::RankedWatch> w = Watches();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_FALSE(w[0].concede);
    EXPECT_TRUE(w[0].notify) << "the report is not applied yet";
}

TEST_F(Watcher, EndOfTheSearchOpensTheClosingWindow) {
    Fight();
    KrvDiscovery_End(gen);
    std::vector<krvonline::RankedWatch> w = Watches();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].until, gRoomsNow + 120000);
    // A closing watch still sends heartbeats, so a late settlement can arrive within the window.
    // The next step lands 120,250 ms after the end of the search, past `until`, and removes the
    // watch.
    Step();
    EXPECT_EQ(SentCount("ranked_heartbeat"), 1u);
    Step(120000);
    EXPECT_TRUE(Watches().empty()) << "the window ran out";
}

TEST_F(Watcher, ItemsOfAnotherProjectWaitAndExpire) {
    Fight();
    // The watch was opened under the other project. It is kept while the projects differ, and its
    // overdue heartbeat goes out in the first step after the project is back.
    gRoomsProject = "https://backend-b.test";
    Step();
    EXPECT_EQ(SentCount("ranked_heartbeat"), 0u);
    gRoomsProject = "https://backend-a.test";
    Step();
    EXPECT_EQ(SentCount("ranked_heartbeat"), 1u);
}

TEST_F(Watcher, WatchesAreFourAtMost) {
    // No step runs in this loop and the clock stands still, so no watch can settle or run out. The
    // first four matches fill the table and the fifth gets no watch.
    for (int m = 0; m < 5; m++) {
        Meet();
        Ticks(3, 0, 1, 10);
    }
    // The earlier matches' watches are closing but held until their windows pass: no room for a fifth.
    EXPECT_EQ(Watches().size(), 4u);
}

// `finished` tells whether the answer removes the proof from the queue. `finder` is the text
// expected in the notice, after unprintable bytes have been replaced.
struct RockCase {
    const char *name;
    Sj body;
    bool finished;
    const char *finder;  // the notice's finder, null when none
};
class RockProof : public Watcher, public ::testing::WithParamInterface<RockCase> {};

TEST_P(RockProof, AnswerFinishesAndMayShowTheNotice) {
    const RockCase &c = GetParam();
    // No fight is played: the seed in the descriptor and one observed rock are enough to queue a
    // proof, without a watch.
    Meet(true, 1, Sj{{"ranked_rock_seed", 5}});
    Port_RankedObserveRock(3, 4, 10, 10);
    Step();
    ASSERT_EQ(SentCount("ranked_rock"), 1u);
    Reply(kWatcher, Last("ranked_rock").serial, c.body);
    Step();
    EXPECT_EQ(Proofs().empty(), c.finished);
    if (!c.finder) {
        EXPECT_TRUE(gNotices.empty());
    } else {
        ASSERT_EQ(gNotices.size(), 1u);
        EXPECT_EQ(gNotices[0].finder, c.finder);
        EXPECT_EQ(gNotices[0].stars, 3u);
    }
    // An answer such as RATE_LIMITED keeps the proof queued. Counted from the step that read it,
    // 2,500 ms is too early and 3,000 ms sends it again.
    if (!c.finished) {
        Step(2500);
        EXPECT_EQ(SentCount("ranked_rock"), 1u);
        Step(500);
        EXPECT_EQ(SentCount("ranked_rock"), 2u) << "asked again 3 s after the answer";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RockProof,
    ::testing::Values(
        RockCase{"Found", Sj{{"state", "applied"}, {"stars", 3}, {"finder", "Rival"}}, true, "Rival"},
        RockCase{"FinderIsData", Sj{{"state", "applied"}, {"stars", 3}, {"finder", "%s%n\x1b[2J"}}, true, "%s%n?[2J"},
        RockCase{"EightStars", Sj{{"state", "applied"}, {"stars", 8}, {"finder", "Rival"}}, true, nullptr},
        RockCase{"NoStars", Sj{{"state", "applied"}, {"finder", "Rival"}}, true, nullptr},
        RockCase{"EmptyFinder", Sj{{"state", "applied"}, {"stars", 3}, {"finder", ""}}, true, nullptr},
        RockCase{"LongFinder", Sj{{"state", "applied"}, {"stars", 3}, {"finder", std::string(20, 'x')}}, true, nullptr},
        RockCase{"Disputed", Sj{{"state", "disputed"}}, true, nullptr},
        RockCase{"BadEvent", Sj{{"error", "BAD_ROCK_EVENT"}}, true, nullptr},
        RockCase{"RateLimited", Sj{{"error", "RATE_LIMITED"}}, false, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Watcher, RockNoticeNeedsTheSameRoomStillSearched) {
    Meet(true, 1, Sj{{"ranked_rock_seed", 5}});
    Port_RankedObserveRock(3, 4, 10, 10);
    Step();
    // The search ends between the request and its answer, so a valid find arrives for a room the
    // player has left and must not show a notice.
    KrvDiscovery_End(gen);
    Reply(kWatcher, Last("ranked_rock").serial, Sj{{"state", "applied"}, {"stars", 3}, {"finder", "Rival"}});
    Step();
    EXPECT_TRUE(gNotices.empty());
}

TEST_F(Watcher, UploadSendsTheClipAfterTheReplayWaitingAndDropsBothOnMismatch) {
    // The upload is held for 2,000 ms after it is queued, hence the steps of 1,999 and 1.
    // "waiting" counts as the replay being taken and releases the clip; "mismatch" drops the
    // upload with its clip.
    for (const char *answer : {"waiting", "mismatch"}) {
        {
            krvonline::DiscoveryGuard guard;
            krvonline::QueueUpload(Sj{{"id", "m"}}, Sj{{"id", "m"}, {"gif", "R0lGODlh"}}, gRoomsNow);
        }
        Step(1999);
        EXPECT_EQ(SentCount("quelm_tube_submit"), 0u) << answer;
        Step(1);
        ASSERT_EQ(SentCount("quelm_tube_submit"), 1u) << answer;
        Reply(kWatcher, Last("quelm_tube_submit").serial, Sj{{"state", answer}});
        Step();
        if (std::string(answer) == "waiting") {
            ASSERT_EQ(SentCount("quelm_tube_preview_save"), 1u) << "the clip goes in the same step";
            EXPECT_EQ(Last("quelm_tube_preview_save").args["gif"], "R0lGODlh");
            Reply(kWatcher, Last("quelm_tube_preview_save").serial, Sj{{"state", "ready"}});
            Step();
        } else {
            EXPECT_EQ(SentCount("quelm_tube_preview_save"), 0u) << "no clip after a mismatch";
        }
        EXPECT_TRUE(Uploads().empty()) << answer;
        // The second round counts commands from zero, so the first round's are cleared, under the
        // lock that guards the list.
        std::lock_guard<std::mutex> guard(gCommands.lock);
        gCommands.sent.clear();
    }
}

TEST_F(Watcher, UploadWithoutAClipIsDoneOnceTheReplayIsTaken) {
    {
        krvonline::DiscoveryGuard guard;
        // A null clip means there is no second command to send: the answer to the replay alone
        // ends the upload.
        krvonline::QueueUpload(Sj{{"id", "m"}}, Sj(), gRoomsNow);
    }
    Step(2000);
    Reply(kWatcher, Last("quelm_tube_submit").serial, Sj{{"state", "ready"}});
    Step();
    EXPECT_EQ(SentCount("quelm_tube_preview_save"), 0u);
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(Watcher, HostileInboxIsReadThroughAndRepliesMatchingNothingAreDropped) {
    Fight();
    Step();
    const unsigned hb = Last("ranked_heartbeat").serial;
    // Oversized, not JSON, not an object, no serial, serial 0, an unknown serial: all dropped.
    krvsignal::emit(kWatcher, Sj{{"serial", hb}, {"body", {{"state", "waiting"}, {"pad", std::string(4000, 'x')}}}});
    // Text that does not parse is sent as a JSON string, so it still reaches the inbox, as a value
    // that is not an object.
    for (const char *text : {"not json", "[1,2]", R"({"body":{"state":"waiting"}})"})
        krvsignal::emit(kWatcher, krvsignal::parse(text).is_discarded() ? Sj(text) : krvsignal::parse(text));
    Reply(kWatcher, 0, Sj{{"state", "waiting"}});
    // This body would settle the match if it were accepted, so a wrongly matched serial would show
    // up as a missing watch below.
    Reply(kWatcher, 12345, Sj{{"state", "applied"}, {"rating", 1}, {"delta", 1}});
    Step();
    // The heartbeat is still in flight after all this: even the oversized reply, which carried its
    // true serial, did not count as an answer.
    EXPECT_FALSE(Watches()[0].heartbeatAcknowledged);
    EXPECT_TRUE(Watches()[0].pending);
    char buf[64];
    EXPECT_EQ(KrvSignal_Read(kWatcher, buf, sizeof buf), 0) << "the inbox was emptied";
}

TEST_F(Watcher, AfterShutdownNothingStarts) {
    // Set before Fight, because opening the watch is what starts the thread.
    krvonline::SetWatcherThreadForTest(true);
    Fight();
    EXPECT_TRUE(krvonline::WatcherRunningForTest());
    Port_RankedShutdown();
    EXPECT_FALSE(krvonline::WatcherRunningForTest());
    EXPECT_TRUE(Watches().empty());
    // Fight still expects its watch to open after the shutdown; what must not come back is the
    // thread, here or for a rock proof.
    Fight();
    Port_RankedObserveRock(3, 1, 1, 1);
    EXPECT_FALSE(krvonline::WatcherRunningForTest());
    Port_RankedShutdown();
}

// The watcher thread, the game thread's observers and the overlay's profile pump at once: neither
// lock is ever asked for while the other is held.
TEST_F(Watcher, ThreadGameAndPumpNeverHoldBothLocks) {
    krvonline::SetWatcherThreadForTest(true);
    Fight();
    ASSERT_TRUE(krvonline::WatcherRunningForTest());
    std::atomic<bool> stop{false};
    // From here to the joins the test uses EXPECT and no ASSERT: an early return would destroy
    // threads that are still joinable, which ends the process.
    std::thread pump([&] {
        KrvRankedView view;
        KrvProfileCard card;
        while (!stop) {
            Port_RankedView(&view);
            Port_ProfileCardView(&card);
            Port_RankedRefresh(1);
        }
    });
    std::thread replies([&] {
        // Serials are answered in order every 5 ms whether or not they have been sent. Replies
        // that match no request are dropped, so guessing ahead does no harm.
        for (unsigned s = 900001; !stop; s++) {
            Reply(kWatcher, s, Sj{{"state", "waiting"}});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
    // Ticks go on from Fight's tenth. The loop runs for 900 ms of real time while each pass moves
    // the test clock by 30 ms, so intervals of many seconds come due within the run.
    for (u32 t = 11; std::chrono::steady_clock::now() < until; t++) {
        Tick(3, 0, t, t);
        Port_RankedTakeSettlement(nullptr, nullptr);
        Port_RankedResult(nullptr, nullptr);
        gRoomsNow += 30;
    }
    // Both helpers use `stop` and are joined before the shutdown, so no call of theirs can overlap
    // it or outlive the test's locals.
    stop = true;
    pump.join();
    replies.join();
    Port_RankedShutdown();
    EXPECT_EQ(krvonline::LockOrderViolations(), 0u);
    EXPECT_GE(SentCount("ranked_heartbeat"), 1u) << "the thread stepped";
}

}  // namespace
