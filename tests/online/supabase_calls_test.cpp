// The project pair's remote calls against the fake projects over TLS, with the tick clock moved
// by hand: the wire of each procedure, failures and their back-off, the jobs that wait for the
// channel, the checks made before a call, searches moved by a route change, abandoned admissions
// undone, and tokens kept out of the log.
#include <atomic>

#include "port/core/log.h"
#include "supabase_support.h"

namespace {

// Two different generations, so a test can tell whether a leave or a pin refers to the room it
// queued for or to a later one.
const std::string kGen = "11111111-2222-4333-8444-555555555555";
const std::string kOtherGen = "66666666-7777-4888-8999-000000000000";

// The _client object expected in a call's arguments. Tests compare it whole, so an added or
// missing field fails them; the epoch follows the route document in force, 8 at first and 9 or 10
// after a test publishes a newer one.
Sj ClientOf(uint64_t epoch) { return Sj{{"version", "0.1.39.6-R3.7"}, {"capability", 1}, {"epoch", epoch}}; }

// A call hook that holds the backend thread inside a call until released.
struct Gate {
    // The flags are atomic because the hook runs on the backend thread while the test polls
    // entered and sets open.
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    // The wait is bounded at half of kWorkerWaitMs, so a test that fails before opening the gate
    // does not block the backend thread for good.
    void Hold() {
        entered = true;
        loopkit::LoopServer::WaitFor([&] { return open.load(); }, kWorkerWaitMs / 2);
    }
};

// Covers three procedures: relay credentials have their own, ranked operations share
// krv_ranked_api, and the others used here share krv_api.
TEST_F(SupaTest, EachProcedureHasItsWire) {
    Ready();
    Sj reply;
    ASSERT_EQ(KrvSignal_Command(0, 1, "turn_credentials", R"({"generation":"G"})"), 1);
    ASSERT_TRUE(WaitMessage(0, ReplyTo(1), &reply));
    // No relay credentials on this project: 404.
    EXPECT_EQ(reply["body"], (Sj{{"state", "disabled"}}));
    EXPECT_EQ(reply["project"], primary.Host());
    EXPECT_EQ(primary.Bodies("/rest/v1/rpc/krv_turn_credentials")[0], (Sj{{"p_generation", "G"}}));
    EXPECT_EQ(Ask(0, 2, "ranked_queue", R"({"mode":1})")["op"], "ranked_queue");
    // The ranked_ prefix is dropped on the wire: ranked_queue leaves as op queue, with _client
    // added beside the caller's own mode.
    EXPECT_EQ(primary.Bodies("/rest/v1/rpc/krv_ranked_api")[0],
              Sj({{"p_op", "queue"}, {"p_args", {{"mode", 1}, {"_client", ClientOf(8)}}}}));
    Ask(0, 3, "get", "{}");
    Ask(0, 4, "list", "{}");
    std::vector<Sj> api = primary.Bodies("/rest/v1/rpc/krv_api");
    // Stops the test here when a call is missing, since the next lines index both entries.
    ASSERT_EQ(api.size(), 2u);
    // get passes its empty arguments on as they are, while list gains _client although the caller
    // gave it nothing.
    EXPECT_EQ(api[0], Sj({{"p_op", "get"}, {"p_args", Sj::object()}}));
    EXPECT_EQ(api[1], Sj({{"p_op", "list"}, {"p_args", {{"_client", ClientOf(8)}}}}));
    // Every call carries the project's key and the identity's token.
    for (const loopkit::Request &r : primary.Server().Requests()) {
        // rfind with position 0 is a prefix test. It skips the sign-up, which happens before there
        // is a token, and the websocket request, which carries no authorization header.
        if (r.path.rfind("/rest/", 0) != 0) continue;
        EXPECT_EQ(r.headers.at("apikey"), primary.Key());
        EXPECT_EQ(r.headers.at("authorization"), "Bearer " + primary.Tokens()[0]);
    }
}

TEST_F(SupaTest, FailedCallsGetTheirErrors) {
    Ready();
    // Status 0 means the call gets no answer. BOOM is replaced by SIGNALING_UNAVAILABLE, 429
    // becomes RATE_LIMITED whatever the body says, and RATE_LIMITED or AUTH_REQUIRED in a body
    // passes through with its other fields, such as retry 3.
    struct {
        int status;
        Sj answer;
        Sj reply;
    } cases[] = {
        {500, {{"error", "BOOM"}}, {{"error", "SIGNALING_UNAVAILABLE"}}},
        {429, {{"error", "SLOW"}}, {{"error", "RATE_LIMITED"}}},
        {500, {{"error", "RATE_LIMITED"}, {"retry", 3}}, {{"error", "RATE_LIMITED"}, {"retry", 3}}},
        {403, {{"error", "AUTH_REQUIRED"}}, {{"error", "AUTH_REQUIRED"}}},
        {0, Sj::object(), {{"error", "SIGNALING_UNAVAILABLE"}}},
    };
    unsigned serial = 1;
    for (auto &c : cases) {
        SCOPED_TRACE(c.answer.dump());
        primary.SetAnswer("counts", c.status, c.answer);
        EXPECT_EQ(Ask(0, serial++, "counts", "{}"), c.reply);
        // Past the back-off for the next case.
        gWorkerNow += 40000;
        ASSERT_TRUE(Rounds());
    }
    // "counts" is no room request: an unanswered one leaves both projects' outcome known.
    krvsignal::SupabaseView v = krvsignal::SupabaseViewForTest();
    EXPECT_EQ(v.uncertain[0], 0u);
    EXPECT_EQ(v.uncertain[1], 0u);
}

// The back-off is shared by consumers 0 and 4, but here it is fed by consumer 0's "counts" alone.
// The clock moves by hand, so each expected tick is exact.
TEST_F(SupaTest, FailuresBackOffAndProfilesLeaveItAlone) {
    Ready();
    primary.SetAnswer("counts", 500, Sj{{"error", "BOOM"}});
    primary.SetAnswer("nickname_get", 500, Sj{{"error", "BOOM"}});
    primary.SetAnswer("turn_credentials", 500, Sj{{"error", "BOOM"}});
    KrvSignal_Listen(4, 1);
    // The wait doubles from 2000 and stops growing at 32000, so the sixth failure repeats the
    // fifth one's delay.
    const uint64_t delays[] = {2000, 4000, 8000, 16000, 32000, 32000};
    unsigned serial = 1;
    for (size_t i = 0; i < std::size(delays); i++) {
        SCOPED_TRACE(i);
        uint64_t now = gWorkerNow;
        EXPECT_EQ(Ask(0, serial++, "counts", "{}"), (Sj{{"error", "SIGNALING_UNAVAILABLE"}}));
        krvsignal::SupabaseView v = krvsignal::SupabaseViewForTest();
        EXPECT_EQ(v.retryHttp, now + delays[i]);
        // During the back-off nothing is sent.
        size_t calls = primary.Calls().size();
        EXPECT_EQ(Ask(0, serial++, "get", "{}"), (Sj{{"error", "SIGNALING_UNAVAILABLE"}}));
        // The back-off stops consumer 4's calls too, although their own results do not feed it.
        EXPECT_EQ(Ask(4, 800000 + serial++, "nickname_set", "{}"), (Sj{{"error", "SIGNALING_UNAVAILABLE"}}));
        EXPECT_EQ(primary.Calls().size(), calls);
        // Stops exactly on the retry tick: the back-off is already over at equality, so the next
        // pass can send its call.
        gWorkerNow = now + delays[i];
        ASSERT_TRUE(Rounds());
        if (i == 2) {
            // Consumer 4's failures and successes, and a failed relay request, change nothing.
            Ask(4, 800000 + serial++, "nickname_get", "{}");
            Ask(4, 800000 + serial++, "nickname_set", "{}");
            Ask(0, serial++, "turn_credentials", "{}");
            v = krvsignal::SupabaseViewForTest();
            // Three passes have failed by now. Counting the failed nickname_get or
            // turn_credentials would raise this above 3, and counting the nickname_set success
            // would clear it.
            EXPECT_EQ(v.httpFailures, 3u);
            EXPECT_EQ(v.retryHttp, now + delays[i]);
        }
    }
    // The clock already stands at the last retry tick, so this call is sent, and one success
    // clears both the count and the wait.
    primary.ClearAnswer("counts");
    EXPECT_EQ(Ask(0, serial++, "counts", "{}")["ok"], true);
    krvsignal::SupabaseView v = krvsignal::SupabaseViewForTest();
    EXPECT_EQ(v.httpFailures, 0u);
    EXPECT_EQ(v.retryHttp, 0u);
}

TEST_F(SupaTest, OnlySomeJobsGoBeforeTheChannel) {
    // The project leaves the channel's join unanswered, so jobs that need the channel stay queued
    // until AnswerJoins.
    primary.SetJoinMode(loopkit::FakeProject::JoinMode::Silent);
    for (int c : {0, 1, 3}) KrvSignal_Listen(c, 1);
    ASSERT_EQ(KrvSignal_Open(), 1);
    ASSERT_EQ(KrvSignal_Command(1, 1, "signal", R"({"channel":"tag"})"), 1);
    ASSERT_EQ(KrvSignal_Command(1, 2, "join", R"({"code":"ABC234"})"), 1);
    // Same operation and channel as the next command but without kind udp, so this one waits while
    // the next goes ahead of it.
    ASSERT_EQ(KrvSignal_Command(0, 3, "signal", R"({"channel":"duel"})"), 1);
    EXPECT_EQ(Ask(0, 4, "signal", R"({"channel":"duel","kind":"udp"})")["ok"], true);
    EXPECT_EQ(Ask(0, 5, "create", "{}")["ok"], true);
    EXPECT_EQ(Ask(3, 400001, "presence", R"({"active":true})")["ok"], true);
    EXPECT_TRUE(krvsignal::SupabaseViewForTest().onlineMenu);
    EXPECT_EQ(CallList(primary), "signal,create,presence");
    primary.AnswerJoins();
    ASSERT_TRUE(WaitMessage(0, ReplyTo(3)));
    ASSERT_TRUE(WaitMessage(1, ReplyTo(2)));
    // The three held jobs leave in the order they were queued, serials 1, 2 and 3, across both
    // consumers.
    EXPECT_EQ(CallList(primary), "signal,create,presence,signal,join,signal");
}

// A job can change its standing between being queued and being sent. The gate keeps the thread
// inside one call while the clock and the pinned room change, so the checks must happen when the
// job's turn comes.
TEST_F(SupaTest, JobsAreCheckedBeforeTheyLeave) {
    KrvSignal_Listen(4, 1);
    Ready();
    Gate gate;
    primary.SetCallHook([&](const std::string &op, const Sj &) {
        // Holds the first get alone; a second get that wrongly went out would show in the call
        // list instead of blocking.
        if (op == "get" && !gate.entered) gate.Hold();
    });
    ASSERT_EQ(KrvSignal_Command(0, 1, "get", "{}"), 1);
    // The thread must be inside the call before anything else is queued, or the next jobs could
    // run before the pin and the clock move.
    ASSERT_TRUE(Until([&] { return gate.entered.load(); }));
    // Queued while the thread is busy: a save whose deadline passes, a room that is left.
    ASSERT_EQ(KrvSignal_Command(4, 800001, "profile_card_save", "{}"), 1);
    // Jobs 2 and 3 are queued while kGen is pinned and belong to that room. Once kOtherGen is
    // pinned, the get is refused, but the leave still goes out, carrying kGen.
    krvsignal::PinRoomForTest(kGen);
    ASSERT_EQ(KrvSignal_Command(0, 2, "get", "{}"), 1);
    ASSERT_EQ(KrvSignal_Command(0, 3, "leave", "{}"), 1);
    krvsignal::PinRoomForTest(kOtherGen);
    gWorkerNow += kSignalExpiringMs;
    gate.open = true;
    Sj reply;
    ASSERT_TRUE(WaitMessage(4, ReplyTo(800001), &reply));
    EXPECT_EQ(reply["body"], (Sj{{"error", "TIMEOUT"}}));
    ASSERT_TRUE(WaitMessage(0, ReplyTo(2), &reply));
    EXPECT_EQ(reply["body"], (Sj{{"error", "ROOM_ROUTE_EXPIRED"}}));
    ASSERT_TRUE(WaitMessage(0, ReplyTo(3), &reply));
    EXPECT_EQ(reply["body"]["op"], "leave");
    // Neither the expired save nor the get for the old room reached the project.
    EXPECT_EQ(CallList(primary), "get,leave");
    EXPECT_EQ(primary.CallArgs()[1], (Sj{{"generation", kGen}}));
    // A leave of another room keeps the pin.
    EXPECT_EQ(krvsignal::PinnedRoomForTest(), kOtherGen);
}

TEST_F(SupaTest, DuelCodesTellTheirProjectTagJoinsFollowTheActiveOne) {
    KrvSignal_Listen(1, 1);
    Ready();
    // Read now, so the later wait for krv.ready has to be met by the other project's channel.
    ASSERT_TRUE(WaitMessage(1, EventIs("krv.ready")));
    // A leading 0 in a duel code names the secondary project. While the primary is active such a
    // code is refused without a call; ABCDEF names the primary and goes out.
    EXPECT_EQ(Ask(0, 1, "join", R"({"code":"0ABCDE"})"), (Sj{{"error", "ROOM_ROUTE_EXPIRED"}}));
    Ask(0, 2, "join", R"({"code":"ABCDEF"})");
    Ask(1, 3, "join", R"({"code":"ABC234"})");
    EXPECT_EQ(CallList(primary), "join,join");

    nlohmann::json next = RoutePayload(gSupaWall);
    next["epoch"] = 9;
    next["active"] = "secondary";
    route.Publish(next);
    // Moves the clock far enough for the next route fetch to fall due, which brings in the
    // document just published.
    gWorkerNow += 60000;
    ASSERT_TRUE(WaitMessage(1, EventIs("krv.ready")));
    EXPECT_EQ(krvsignal::SupabaseViewForTest().activeProject, 1);
    EXPECT_EQ(Ask(0, 4, "join", R"({"code":"ABCDEF"})"), (Sj{{"error", "ROOM_ROUTE_EXPIRED"}}));
    Sj reply;
    // Ask returns the body alone; the full message is needed here to see which project answered.
    // The tag code that went to the primary before now goes to the secondary.
    ASSERT_EQ(KrvSignal_Command(1, 5, "join", R"({"code":"ABC234"})"), 1);
    ASSERT_TRUE(WaitMessage(1, ReplyTo(5), &reply));
    EXPECT_EQ(reply["body"]["op"], "join");
    EXPECT_EQ(reply["project"], secondary.Host());
    Ask(0, 6, "join", R"({"code":"0ABCDE"})");
    EXPECT_EQ(CallList(secondary), "join,join");
    EXPECT_EQ(secondary.CallArgs()[0]["_client"], ClientOf(9));
    EXPECT_EQ(CallList(primary), "join,join");
}

TEST_F(SupaTest, UnansweredAdmissionHoldsSearchesAndTheOtherProject) {
    Ready();
    // An unanswered create may still have made a room on the server, so the primary's state is
    // unknown, not failed.
    primary.SetAnswer("create", 0, Sj::object());
    uint64_t at = gWorkerNow;
    EXPECT_EQ(Ask(0, 1, "create", "{}"), (Sj{{"error", "SIGNALING_UNAVAILABLE"}}));
    // The hold is one hour and five seconds, 3600000 + 5000 ms, counted from the tick of the call.
    EXPECT_EQ(krvsignal::SupabaseViewForTest().uncertain[0], at + 3605000);
    // The search is accepted but kept back during the hold; its reply is awaited near the end of
    // the test.
    ASSERT_EQ(KrvSignal_Command(0, 2, "queue", R"({"mode":"duel"})"), 1);
    ASSERT_TRUE(Rounds(5));

    // The route moves to the other project while a room is pinned: the switch waits for its end.
    krvsignal::PinRoomForTest(kGen);
    nlohmann::json next = RoutePayload(gSupaWall);
    next["epoch"] = 9;
    next["active"] = "secondary";
    route.Publish(next);
    gWorkerNow = at + 5000;
    // policyActive follows the new document at once, while activeProject stays 0 until the pinned
    // room is released.
    ASSERT_TRUE(Until([] { return krvsignal::SupabaseViewForTest().policyActive == 1; }));
    EXPECT_EQ(krvsignal::SupabaseViewForTest().activeProject, 0);
    KrvSignal_ReleaseRoom(kGen.c_str());
    ASSERT_TRUE(Until([] { return krvsignal::SupabaseViewForTest().activeProject == 1; }));
    // The hold on the primary also blocks admissions on the secondary, since the first create may
    // still count. A get admits nobody, so it goes through.
    EXPECT_EQ(Ask(0, 3, "create", "{}"), (Sj{{"error", "ROUTE_RECOVERING"}}));
    Sj reply;
    ASSERT_EQ(KrvSignal_Command(0, 4, "get", "{}"), 1);
    ASSERT_TRUE(WaitMessage(0, ReplyTo(4), &reply));
    EXPECT_EQ(reply["project"], secondary.Host());
    EXPECT_EQ(CallList(secondary), "get");
    EXPECT_EQ(CallList(primary), "create");

    // An hour and five seconds later the search goes out.
    gWorkerNow = at + 3605000;
    // Serial 2 was queued while the primary was active, yet it goes to the project active when the
    // hold ends.
    ASSERT_TRUE(WaitMessage(0, ReplyTo(2), &reply));
    EXPECT_EQ(reply["project"], secondary.Host());
    EXPECT_EQ(CallList(secondary), "get,queue");
    EXPECT_EQ(secondary.CallArgs()[1]["mode"], "duel");
}

TEST_F(SupaTest, RouteChangeMovesAWaitingSearch) {
    Ready();
    // The waiting state marks the search as open on the project, which is what a later route
    // change has to move.
    primary.SetAnswer("queue", 200, Sj{{"state", "waiting"}});
    primary.SetAnswer("cancel", 200, Sj{{"state", "cancelled"}});
    primary.SetAnswer("leave", 200, Sj{{"state", "left"}});
    std::atomic<int> cancels{0};
    primary.SetCallHook([&](const std::string &op, const Sj &) {
        // Queued while the search is being moved: it comes after the search.
        if (op == "cancel" && cancels++ == 0) KrvSignal_Command(0, 9, "get", "{}");
    });
    EXPECT_EQ(Ask(0, 1, "queue", R"({"mode":"duel"})"), (Sj{{"state", "waiting"}}));
    EXPECT_TRUE(krvsignal::SupabaseViewForTest().queued[0]);

    // A new epoch, the same project.
    nlohmann::json next = RoutePayload(gSupaWall);
    next["epoch"] = 9;
    route.Publish(next);
    gWorkerNow += 60000;
    // The get was queued behind the moved search, so its reply shows that the whole move is over
    // before the calls are compared.
    ASSERT_TRUE(WaitMessage(0, ReplyTo(9)));
    EXPECT_EQ(CallList(primary), "queue,cancel,leave,queue,get");
    std::vector<Sj> args = primary.CallArgs();
    EXPECT_EQ(args[1], Sj::object());
    EXPECT_EQ(args[2], Sj::object());
    // The search is sent again with the caller's own mode, but with _client rebuilt for epoch 9.
    EXPECT_EQ(args[3], Sj({{"mode", "duel"}, {"_client", ClientOf(9)}}));
    EXPECT_TRUE(krvsignal::SupabaseViewForTest().queued[0]);

    // A new epoch on the other project: the search simply goes there, the old one is not asked.
    next["epoch"] = 10;
    next["active"] = "secondary";
    route.Publish(next);
    gWorkerNow += 60000;
    ASSERT_TRUE(Until([&] { return CallList(secondary) == "queue"; }));
    EXPECT_EQ(secondary.CallArgs()[0], Sj({{"mode", "duel"}, {"_client", ClientOf(10)}}));
    EXPECT_EQ(CallList(primary), "queue,cancel,leave,queue,get");
}

TEST_F(SupaTest, SearchNotCancelledOnTheOldProjectIsHeld) {
    Ready();
    primary.SetAnswer("queue", 200, Sj{{"state", "waiting"}});
    // With the cancel refused, the old search may still be running on the server, so sending it
    // again could leave two.
    primary.SetAnswer("cancel", 500, Sj{{"error", "BOOM"}});
    EXPECT_EQ(Ask(0, 1, "queue", "{}"), (Sj{{"state", "waiting"}}));
    nlohmann::json next = RoutePayload(gSupaWall);
    next["epoch"] = 9;
    route.Publish(next);
    // The hold runs from this tick, when the cancel fails, not from the first queue call.
    uint64_t at = gWorkerNow += 60000;
    ASSERT_TRUE(Until([&] { return CallList(primary) == "queue,cancel"; }));
    ASSERT_TRUE(Rounds(5));
    EXPECT_EQ(krvsignal::SupabaseViewForTest().uncertain[0], at + 3605000);
    EXPECT_EQ(CallList(primary), "queue,cancel");
    gWorkerNow = at + 3605000;
    // Serial 1 gets a second reply: Ask already read the first, and the search resumes under the
    // same serial.
    ASSERT_TRUE(WaitMessage(0, ReplyTo(1)));
    EXPECT_EQ(CallList(primary), "queue,cancel,queue");
}

TEST_F(SupaTest, AbandonedAdmissionsAreUndone) {
    Ready();
    // The generation in the answer is what the undoing leave sends back, since the caller never
    // receives it.
    primary.SetAnswer("join", 200, Sj{{"room", "ABCDEF"}, {"generation", kGen}});
    primary.SetAnswer("queue", 200, Sj{{"state", "waiting"}});
    primary.SetCallHook([](const std::string &op, const Sj &) {
        // The consumer stops listening while its admission is on the way.
        if (op == "join" || op == "queue") KrvSignal_Listen(0, 0);
    });
    ASSERT_EQ(KrvSignal_Command(0, 1, "join", R"({"code":"ABCDEF"})"), 1);
    ASSERT_TRUE(Until([&] { return CallList(primary) == "join,leave"; }));
    EXPECT_EQ(primary.CallArgs()[1], (Sj{{"generation", kGen}}));
    ASSERT_TRUE(Until([] { return krvsignal::PinnedRoomForTest().empty(); }));

    KrvSignal_Listen(0, 1);
    ASSERT_EQ(KrvSignal_Command(0, 2, "queue", "{}"), 1);
    // A waiting search has no room to leave yet, so it is undone with cancel where the join was
    // undone with leave.
    ASSERT_TRUE(Until([&] { return CallList(primary) == "join,leave,queue,cancel"; }));
    ASSERT_TRUE(Rounds());
    EXPECT_FALSE(krvsignal::SupabaseViewForTest().queued[0]);
}

TEST_F(SupaTest, RefusedTokenIsRenewedOnce) {
    Ready();
    primary.ExpireAccess();
    EXPECT_EQ(Ask(0, 1, "get", "{}")["ok"], true);
    // One refused get and one repeat with the renewed token.
    EXPECT_EQ(primary.Count("/rest/v1/rpc/krv_api"), 2);
    EXPECT_EQ(primary.Count("/auth/v1/token"), 1);
    // The channel hears of the new token too.
    const std::string renewed = primary.Tokens()[2];
    ASSERT_TRUE(Until([&] {
        for (const auto &f : primary.Frames())
            if (f.message["event"] == "access_token" && f.message["payload"]["access_token"] == renewed) return true;
        return false;
    }));

    // When the renewal fails too, the refusal is the reply.
    primary.ExpireAccess();
    primary.SetPathAnswer("/auth/v1/token", 500, Sj{{"msg", "down"}});
    EXPECT_EQ(Ask(0, 2, "get", "{}"), (Sj{{"error", "AUTH_REQUIRED"}}));
    // The third call is the refused one. Without a new token it is not repeated.
    EXPECT_EQ(primary.Count("/rest/v1/rpc/krv_api"), 3);
}

// What the thread prints leaves every token out: a sign-up, a renewal after a refused token, a
// failed call and the channel's token update.
TEST_F(SupaTest, TokensNeverReachTheLog) {
    // Debug level lets the most detailed lines through, so they are checked as well.
    Port_LogSetLevel(LogLevel::Debug);
    ::testing::internal::CaptureStderr();
    // A failed ASSERT returns from the lambda alone, so the capture is still collected and the log
    // level still reset.
    [&] {
        Ready();
        primary.ExpireAccess();
        Ask(0, 1, "get", "{}");
        primary.SetAnswer("counts", 500, Sj{{"error", "BOOM"}});
        Ask(0, 2, "counts", "{}");
        ASSERT_TRUE(Rounds());
        KrvSignal_Close();
    }();
    const std::string err = ::testing::internal::GetCapturedStderr();
    Port_LogResetForTest();
    // Shows that the capture holds the thread's output; an empty log would pass the token checks
    // for nothing.
    EXPECT_NE(err.find("krv: signaling: RPC counts failed (HTTP 500)"), std::string::npos) << err;
    std::vector<std::string> tokens = primary.Tokens();
    // Sign-up and one renewal, two tokens each. A different count would mean the loop below checks
    // the wrong set.
    EXPECT_EQ(tokens.size(), 4u);
    for (const std::string &token : tokens) EXPECT_EQ(err.find(token), std::string::npos) << token;
}

}  // namespace
