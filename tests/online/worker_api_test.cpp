// The worker API's backend thread against the fake worker API over TLS: the socket's sign-in,
// commands and replies, losses and back-off, the HTTPS fallback with its searching poll, the
// must-update state and the clean-up of commands whose consumer stopped listening.
#include "port/update/update.h"
#include "worker_support.h"

namespace {

// The room used across these tests. The "Pinned" row of the WorkerLeave table spells out the same
// text and must change with it.
const std::string kGeneration = "11111111-2222-4333-8444-555555555555";

// Counts what reached the API on the socket, while api.Count counts HTTPS requests by path. The
// tests use the two together to show which way a command went.
int SocketOps(const loopkit::FakeWorkerApi &api, const std::string &op) { return api.SocketCount(op); }

// The join must leave with a "_client" entry added to its arguments, while the signal's arguments
// arrive exactly as given. Sign-in comes first on the socket, and commands follow in the order
// they were queued.
TEST_F(WorkerTest, SocketCarriesCommandsAndStampsAdmissions) {
    Ready();
    ASSERT_EQ(KrvSignal_Command(0, 20001, "join", R"({"code":"ABCDEF"})"), 1);
    ASSERT_EQ(KrvSignal_Command(0, 20002, "signal", R"({"channel":"duel","data":"x"})"), 1);
    Sj reply;
    ASSERT_TRUE(WaitMessage(0, ReplyTo(20002), &reply));
    EXPECT_EQ(reply["body"]["op"], "signal");
    EXPECT_EQ(reply["project"], "https://127.0.0.1:" + std::to_string(api.Server().Port()));
    std::vector<Sj> sent = api.SocketMessages();
    // The entries below are indexed directly, so a short list has to stop the test here.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0]["op"], "authenticate");
    EXPECT_EQ(sent[1]["op"], "join");
    EXPECT_EQ(sent[1]["args"]["_client"], Sj::parse(R"({"version":"0.1.39.6-R3.7","capability":2})"));
    EXPECT_EQ(sent[1]["serial"], 20001);
    EXPECT_EQ(sent[1]["consumer"], 0);
    EXPECT_EQ(sent[2]["args"], Sj::parse(R"({"channel":"duel","data":"x"})"));
    EXPECT_EQ(api.Count("/v5/api"), 0);
}

// Far more commands than the queue holds, so filling it and reading the replies must take turns.
TEST_F(WorkerTest, BurstOfCommandsGetsEveryReply) {
    Ready();
    constexpr unsigned kBurst = 200;
    unsigned queued = 0, replies = 0;
    loopkit::LoopServer::WaitFor(
        [&] {
            // The count moves on success alone, so a command refused by a full queue is offered
            // again with the same serial on the next turn.
            while (queued < kBurst && KrvSignal_Command(0, 30000 + queued, "signal", R"({"channel":"duel"})") == 1)
                queued++;
            std::vector<Sj> seen;
            // No message satisfies this condition, so the call just collects what arrives within 5
            // ms. Later tests gather messages the same way.
            WaitMessage(0, [](const Sj &) { return false; }, nullptr, &seen, 5);
            for (const Sj &m : seen) replies += krvsignal::str(m, "event") == "reply";
            return replies == kBurst;
        },
        30000);
    EXPECT_EQ(replies, kBurst);
    EXPECT_EQ(SocketOps(api, "signal"), static_cast<int>(kBurst));
}

// A command too long for the socket is sent over HTTPS by itself, although the socket is up, and
// its consumer gets the reply in the usual way.
TEST_F(WorkerTest, OverLongSocketCommandGoesOverHttps) {
    Ready();
    std::string big = Sj{{"channel", "duel"}, {"data", std::string(17000, 'x')}}.dump();
    ASSERT_EQ(KrvSignal_Command(0, 40001, "signal", big.c_str()), 1);
    Sj reply;
    ASSERT_TRUE(WaitMessage(0, ReplyTo(40001), &reply));
    EXPECT_EQ(reply["body"]["ok"], true);
    EXPECT_EQ(api.Count("/v5/api"), 1);
    EXPECT_EQ(SocketOps(api, "signal"), 0);
}

// op and args go in; path is the HTTPS address that must receive them.
struct RouteCase {
    const char *name;
    const char *op;
    const char *args;
    const char *path;
};

class WorkerRoute : public WorkerTest, public ::testing::WithParamInterface<RouteCase> {};

// The socket is ready before the command is given, so the use of HTTPS is a choice made for this
// kind of command and not a fallback.
TEST_P(WorkerRoute, TransfersAlwaysUseHttps) {
    const RouteCase &c = GetParam();
    KrvSignal_Listen(4, 1);
    Ready();
    ASSERT_EQ(KrvSignal_Command(4, 800001, c.op, c.args), 1);
    ASSERT_TRUE(WaitMessage(4, ReplyTo(800001)));
    EXPECT_EQ(api.Count(c.path), 1);
    EXPECT_EQ(SocketOps(api, c.op), 0);
}

// The two profile_media_save rows differ in their arguments alone: an "animation" entry sends the
// command to the media path, without it the command takes the common one.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkerRoute,
    ::testing::Values(RouteCase{"MediaGet", "profile_media_get", "{}", "/v5/api"},
                      RouteCase{"MediaAnimation", "profile_media_save", R"({"animation":"a"})", "/v5/profile/media"},
                      RouteCase{"MediaPlain", "profile_media_save", R"({"still":"a"})", "/v5/api"},
                      RouteCase{"ReplayFetch", "quelm_tube_fetch", "{}", "/v5/quelm-tube/replay"},
                      RouteCase{"PreviewGet", "quelm_tube_preview_get", "{}", "/v5/quelm-tube/preview"}),
    [](const auto &info) { return std::string(info.param.name); });

// While an update is required, "create" is answered locally and does not reach the socket, but
// "get" still goes through. Commands that let a player in are refused, not the whole connection.
TEST_F(WorkerTest, MustUpdateRefusesAdmissionsOnly) {
    Ready();
    // With a verified update waiting, setting the flag starts no release check (no network here).
    Update_SetStateForTest(UPD_READY, "", "");
    Update_SetOnlineRequired(1);
    ASSERT_EQ(KrvSignal_Command(0, 1, "create", "{}"), 1);
    ASSERT_EQ(KrvSignal_Command(0, 2, "get", "{}"), 1);
    Sj reply;
    ASSERT_TRUE(WaitMessage(0, ReplyTo(1), &reply));
    EXPECT_EQ(reply["body"], Sj::parse(R"({"error":"UPDATE_REQUIRED"})"));
    ASSERT_TRUE(WaitMessage(0, ReplyTo(2)));
    EXPECT_EQ(SocketOps(api, "create"), 0);
    EXPECT_EQ(SocketOps(api, "get"), 1);

    // The backend's own answer switches the program into the must-update state.
    Update_SetOnlineRequired(0);
    // The flag was cleared just before, so it can be set again only by this answer. The HTTP-style
    // status is 200, so the error in the body is what counts.
    api.SetAnswer("counts", 200, Sj{{"error", "UPDATE_REQUIRED"}});
    ASSERT_EQ(KrvSignal_Command(0, 3, "counts", "{}"), 1);
    ASSERT_TRUE(WaitMessage(0, ReplyTo(3)));
    EXPECT_EQ(Update_OnlineRequired(), 1);
    // The flag and the update state belong to the whole program, so they are put back for the
    // tests that follow.
    Update_SetOnlineRequired(0);
    Update_ResetForTest(nullptr);
}

// op is the admission whose consumer goes away, body its late answer, and cleanup with args the
// command that must then undo it.
struct CleanupCase {
    const char *name;
    const char *op;
    Sj body;
    const char *cleanup;
    Sj args;
};

class WorkerCleanup : public WorkerTest, public ::testing::WithParamInterface<CleanupCase> {};

// The clean-up goes out ahead of the commands already waiting: consumer 1's signals fill the
// commands the backend has in flight on the socket (24, with the admission), and three more wait.
TEST_P(WorkerCleanup, StoppedConsumerLetsTheRoomGo) {
    const CleanupCase &c = GetParam();
    // The 24 in flight are the admission and 23 signals. With the 3 that wait, consumer 1 sends 26
    // signals, serials 21000 to 21025.
    constexpr unsigned kInFlight = 24, kWaiting = 3, kFirstSignal = 21000;
    KrvSignal_Listen(1, 1);
    Ready();
    // Unanswered commands keep their places on the socket, which is what holds the last three
    // back.
    api.SetHoldReplies(true);
    ASSERT_EQ(KrvSignal_Command(0, 20010, c.op, "{}"), 1);
    // The admission must be on the socket before the signals are queued, so that it holds one of
    // the 24 places.
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return SocketOps(api, c.op) == 1; }, kWorkerWaitMs));
    for (unsigned i = 0; i < kInFlight - 1 + kWaiting; i++)
        ASSERT_EQ(KrvSignal_Command(1, kFirstSignal + i, "signal", R"({"channel":"tag"})"), 1);
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return SocketOps(api, "signal") == kInFlight - 1; }, kWorkerWaitMs));
    // Gives the backend a chance to send too much; the count must still be 23 afterwards.
    ASSERT_TRUE(Passes());
    ASSERT_EQ(SocketOps(api, "signal"), static_cast<int>(kInFlight - 1));
    // Consumer 0 has to stop listening before its answer arrives, otherwise the answer would
    // simply be delivered and nothing would need undoing.
    KrvSignal_Listen(0, 0);
    // Pushed by hand because replies are held. It frees a single place, for which the clean-up
    // competes with signal 21023.
    api.PushAll(Sj{{"event", "reply"}, {"consumer", 0}, {"serial", 20010}, {"body", c.body}});
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return SocketOps(api, c.cleanup) == 1; }, kWorkerWaitMs))
        << "the clean-up did not take the slot the answer freed";
    Sj last = api.SocketMessages().back();
    EXPECT_EQ(last["op"], c.cleanup);
    // The backend issues this command itself, so the serial is none of those the test handed out.
    EXPECT_EQ(last["serial"], 0xF0000001u);
    // A leave names the room from the late answer; a cancel has nothing to name.
    EXPECT_EQ(last["args"], c.args);
    // Once the signals are answered the waiting ones follow, after the clean-up.
    for (unsigned i = 0; i < kInFlight - 1; i++)
        api.PushAll(Sj{{"event", "reply"}, {"consumer", 1}, {"serial", kFirstSignal + i}, {"body", {{"ok", true}}}});
    ASSERT_TRUE(loopkit::LoopServer::WaitFor(
        [&] { return SocketOps(api, "signal") == static_cast<int>(kInFlight - 1 + kWaiting); }, kWorkerWaitMs));
    std::vector<Sj> sent = api.SocketMessages();
    std::vector<std::string> after;  // what went out from the clean-up on
    // from starts past the end, so nothing is collected until the clean-up is found; from there on
    // each entry is taken.
    for (size_t i = 0, from = sent.size(); i < sent.size(); i++) {
        if (sent[i]["op"] == c.cleanup) from = i;
        if (i >= from) after.push_back(sent[i]["op"].get<std::string>() + " " + sent[i]["serial"].dump());
    }
    std::vector<std::string> expected = {std::string(c.cleanup) + " " + std::to_string(0xF0000001u)};
    // The three signals that had to wait: 21023, 21024 and 21025, in the order they were queued.
    for (unsigned i = kInFlight - 1; i < kInFlight - 1 + kWaiting; i++)
        expected.push_back("signal " + std::to_string(kFirstSignal + i));
    EXPECT_EQ(after, expected);
    // Listening again must not bring the late answer back, so the inbox is watched for 100 ms for
    // serial 20010.
    KrvSignal_Listen(0, 1);
    std::vector<Sj> seen;
    WaitMessage(0, [](const Sj &) { return false; }, nullptr, &seen, 100);
    for (const Sj &m : seen) EXPECT_NE(m.value("serial", 0u), 20010u) << m.dump();
    // The abandoned join must not leave its room pinned.
    EXPECT_EQ(krvsignal::PinnedRoomForTest(), "");
}

// A join answered with a room is undone by leaving that room, a queue answered with "waiting" by
// cancelling the search.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkerCleanup,
    ::testing::Values(CleanupCase{"JoinLeaves", "join", Sj{{"generation", kGeneration}}, "leave",
                                  Sj{{"generation", kGeneration}}},
                      CleanupCase{"QueueCancels", "queue", Sj{{"state", "waiting"}}, "cancel", Sj::object()}),
    [](const auto &info) { return std::string(info.param.name); });

// The API accepts the sign-in message but sends no ready event. The socket is given up once more
// than 12000 ms have passed, and HTTPS alone is used for the next 60000 ms.
TEST_F(WorkerTest, NoReadyInTwelveSecondsFallsBackToHttps) {
    api.SetReady(false);
    KrvSignal_Listen(0, 1);
    ASSERT_EQ(KrvSignal_Open(), 1);
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return SocketOps(api, "authenticate") == 1; }, kWorkerWaitMs));
    // The backend runs at the old time first, so that the 12 seconds are counted from before the
    // jump.
    ASSERT_TRUE(Passes());
    gWorkerNow += 12000;
    ASSERT_TRUE(Passes());
    EXPECT_TRUE(krvsignal::WorkerViewForTest().socket);  // not yet
    // The limit is exclusive: at 12000 ms the socket is still there, at 12001 it goes.
    gWorkerNow += 1;
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([] { return !krvsignal::WorkerViewForTest().socket; }, kWorkerWaitMs));
    EXPECT_EQ(krvsignal::WorkerViewForTest().httpOnlyUntil, gWorkerNow.load() + 60000);

    // The next sign-in renews the rejected token; commands go over HTTPS, no socket for 60 s.
    gWorkerNow += 600;
    ASSERT_EQ(KrvSignal_Command(0, 5, "get", "{}"), 1);
    ASSERT_TRUE(WaitMessage(0, ReplyTo(5)));
    EXPECT_EQ(api.Count("/v5/auth/refresh"), 1);
    EXPECT_EQ(api.Count("/v5/api"), 1);
    EXPECT_EQ(KrvSignal_Status(), 1);
    // 600 + 59000 = 59600 ms since the fallback, still inside the 60000 ms window.
    gWorkerNow += 59000;
    ASSERT_TRUE(Passes());
    EXPECT_FALSE(krvsignal::WorkerViewForTest().socket);
    // Now 120600 ms since the fallback, so a second socket may be tried.
    gWorkerNow += 61000;
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return SocketOps(api, "authenticate") == 2; }, kWorkerWaitMs));
}

// Each socket is dropped as it signs in, and the wait before the next try doubles from 500 to 8000
// ms.
TEST_F(WorkerTest, ConsecutiveLossesBackOff) {
    api.SetDropOnAuthenticate(true);
    KrvSignal_Listen(0, 1);
    ASSERT_EQ(KrvSignal_Open(), 1);
    for (uint64_t delay : {500, 1000, 2000, 4000, 8000}) {
        // The clock jump of the round before has put the old retry time in the past, so a retry
        // time ahead of the clock can only come from a new loss.
        ASSERT_TRUE(loopkit::LoopServer::WaitFor(
            [&] { return !krvsignal::WorkerViewForTest().socket && krvsignal::WorkerViewForTest().retry > gWorkerNow; },
            kWorkerWaitMs));
        EXPECT_EQ(krvsignal::WorkerViewForTest().retry, gWorkerNow.load() + delay);
        // Past the retry time and the HTTPS-only window, the next socket opens.
        int handshakes = SocketOps(api, "authenticate");
        gWorkerNow += 60000 + delay;
        ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return SocketOps(api, "authenticate") > handshakes; },
                                                 kWorkerWaitMs));
    }
    // Losing sockets does not cost the account: the first sign-in is kept through all five losses.
    EXPECT_EQ(api.Count("/v5/auth/start"), 1);
}

// Commands sent but not yet answered return to the queue when the socket drops, and keep their
// order when they are sent a second time.
TEST_F(WorkerTest, LostSocketPutsCommandsBackInOrder) {
    Ready();
    // Without answers the three commands are still open when the socket goes.
    api.SetHoldReplies(true);
    for (unsigned s = 1; s <= 3; s++) ASSERT_EQ(KrvSignal_Command(0, s, "signal", "{}"), 1);
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return SocketOps(api, "signal") == 3; }, kWorkerWaitMs));
    api.DropSockets();
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([] { return !krvsignal::WorkerViewForTest().socket; }, kWorkerWaitMs));
    // The clock moves only by hand, so the retry cannot come due while the queue is inspected.
    std::vector<krvsignal::JobView> jobs = krvsignal::JobsForTest();
    ASSERT_EQ(jobs.size(), 3u);
    for (unsigned i = 0; i < 3; i++) EXPECT_EQ(jobs[i].serial, i + 1);
    EXPECT_EQ(KrvSignal_Status(), 0);
    // They leave again once the delay of a second has passed, in order.
    gWorkerNow += 1000;
    // Three first sends and three repeats. Counting them on the socket also shows that losing a
    // ready socket brings no minute of HTTPS only.
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return SocketOps(api, "signal") == 6; }, kWorkerWaitMs));
    std::vector<Sj> sent = api.SocketMessages();
    std::vector<unsigned> serials;
    for (const Sj &m : sent)
        if (krvsignal::str(m, "op") == "signal") serials.push_back(m.value("serial", 0u));
    EXPECT_EQ(serials, (std::vector<unsigned>{1, 2, 3, 1, 2, 3}));
}

// A lost socket hands its commands back to the queue, but here the queue is full. The 24 that were
// in flight are answered with an error, so no consumer waits for a reply that will not come.
TEST_F(WorkerTest, CommandsThatCannotGoBackAreAnswered) {
    Ready();
    api.SetHoldReplies(true);
    unsigned serial = 1;
    // 24 wait on the socket, then the queue fills to its limit of 64.
    for (; serial <= 24; serial++) ASSERT_EQ(KrvSignal_Command(0, serial, "signal", "{}"), 1);
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return SocketOps(api, "signal") == 24; }, kWorkerWaitMs));
    while (KrvSignal_Command(0, serial, "signal", "{}") == 1) serial++;
    // The loop above ended on the first refusal, with serials 25 to 88 waiting.
    EXPECT_EQ(krvsignal::JobsForTest().size(), static_cast<size_t>(kSignalJobsMax));
    api.DropSockets();
    int refused = 0;
    std::vector<Sj> seen;
    // The condition counts matching errors as messages pass through it and ends the wait at the
    // 24th; other messages do not disturb the count.
    WaitMessage(
        0,
        [&](const Sj &m) {
            refused += m.value("serial", 0u) <= 24 && krvsignal::str(m["body"], "error") == "SIGNALING_UNAVAILABLE";
            return refused == 24;
        },
        nullptr, &seen);
    EXPECT_EQ(refused, 24);
}

// A "waiting" answer to "queue" starts a "get" every 2000 ms. The poll stops when an answer names
// a room, which is then pinned and announced to the consumer as krv.room.
TEST_F(WorkerTest, SearchingPollEveryTwoSecondsOverHttps) {
    setenv("KRV_SIGNAL_HTTPS_ONLY", "", 1);
    Port_EnvResetForTest();
    api.SetAnswer("queue", 200, Sj{{"state", "waiting"}});
    api.SetAnswer("get", 200, Sj{{"state", "waiting"}});
    KrvSignal_Listen(0, 1);
    ASSERT_EQ(KrvSignal_Command(0, 7, "queue", "{}"), 1);
    ASSERT_TRUE(WaitMessage(0, ReplyTo(7)));
    EXPECT_EQ(KrvSignal_Status(), 1);
    // Commands share the path /v5/api, so the polls have to be picked out by the op in the body.
    auto gets = [&] {
        int n = 0;
        for (const Sj &b : api.Bodies("/v5/api")) n += krvsignal::str(b, "op") == "get";
        return n;
    };
    ASSERT_TRUE(Passes());
    // Taken after the backend has run, so a request made at the current time is already included.
    int before = gets();
    // One millisecond short of the interval must send nothing, and the next one must send exactly
    // one request.
    gWorkerNow += 1999;
    ASSERT_TRUE(Passes());
    EXPECT_EQ(gets(), before);
    gWorkerNow += 1;
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return gets() == before + 1; }, kWorkerWaitMs));
    // The next poll finds a room; no socket is open here, so the event comes from this answer.
    api.SetAnswer("get", 200, Sj{{"generation", kGeneration}});
    gWorkerNow += 2000;
    Sj room;
    ASSERT_TRUE(WaitMessage(0, EventIs("krv.room"), &room));
    EXPECT_EQ(room["body"]["generation"], kGeneration);
    EXPECT_EQ(krvsignal::PinnedRoomForTest(), kGeneration);
    int after = gets();
    // Two full intervals without a further request show that the poll has ended.
    gWorkerNow += 4000;
    ASSERT_TRUE(Passes());
    EXPECT_EQ(gets(), after);
    EXPECT_EQ(SocketOps(api, "authenticate"), 0);  // never a socket
}

// The same 500 answer has two outcomes. A failed transfer is reported to its own consumer and the
// connection status stays 1, while a failed ordinary command turns it to -1.
TEST_F(WorkerTest, FailedTransfersLeaveTheStatus) {
    setenv("KRV_SIGNAL_HTTPS_ONLY", "1", 1);
    Port_EnvResetForTest();
    KrvSignal_Listen(4, 1);
    api.SetAnswer("quelm_tube_fetch", 500, Sj{{"error", "BROKEN"}});
    api.SetAnswer("signal", 500, Sj{{"error", "BROKEN"}});
    ASSERT_EQ(KrvSignal_Command(4, 1, "quelm_tube_fetch", "{}"), 1);
    Sj reply;
    ASSERT_TRUE(WaitMessage(4, ReplyTo(1), &reply));
    EXPECT_EQ(reply["body"]["error"], "BROKEN");
    EXPECT_EQ(KrvSignal_Status(), 1);
    ASSERT_EQ(KrvSignal_Command(0, 2, "signal", "{}"), 1);
    ASSERT_TRUE(WaitMessage(0, ReplyTo(2)));
    EXPECT_EQ(KrvSignal_Status(), -1);
}

// The wait doubles from 2000 ms and is capped: after 16000 comes 30000 instead of 32000, and it
// stays there. The status is -1 during each wait.
TEST_F(WorkerTest, SignInFailureBacksOffAndReports) {
    api.SetPathAnswer("/v5/auth/start", 503, Sj{{"error", "DOWN"}});
    KrvSignal_Listen(0, 1);
    ASSERT_EQ(KrvSignal_Open(), 1);
    for (uint64_t delay : {2000, 4000, 8000, 16000, 30000, 30000}) {
        // Read before the clock moves, so that the retry counts as a new request.
        int tries = api.Count("/v5/auth/start");
        ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return krvsignal::WorkerViewForTest().retry > gWorkerNow; },
                                                 kWorkerWaitMs));
        EXPECT_EQ(krvsignal::WorkerViewForTest().retry, gWorkerNow.load() + delay);
        EXPECT_EQ(KrvSignal_Status(), -1);
        // This lands exactly on the retry time, which must already be enough for the next try.
        gWorkerNow += delay;
        ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return api.Count("/v5/auth/start") > tries; }, kWorkerWaitMs));
    }
    // 429 waits a minute and does not count as a failure.
    api.SetPathAnswer("/v5/auth/start", 429, Sj{{"error", "SLOW"}});
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return krvsignal::WorkerViewForTest().retry == gWorkerNow + 60000; },
                                             kWorkerWaitMs));
}

}  // namespace

namespace {

// requests counts sends of the command itself, renewals counts token refreshes.
struct AuthRetryCase {
    const char *name;
    Sj answer;
    int requests;
    int renewals;
};

class WorkerAuthRetry : public WorkerTest, public ::testing::WithParamInterface<AuthRetryCase> {};

// Both rows answer 401, so the error text decides. AUTH_REQUIRED renews the token and sends the
// command once more, giving two requests and one refresh; any other error goes straight to the
// consumer.
TEST_P(WorkerAuthRetry, RefusedCommandIsSentAgainAfterAFreshSignIn) {
    const AuthRetryCase &c = GetParam();
    setenv("KRV_SIGNAL_HTTPS_ONLY", "", 1);
    Port_EnvResetForTest();
    // The answer stays the same for each attempt, so the test also shows that the repeats end.
    api.SetAnswer("get", 401, c.answer);
    KrvSignal_Listen(0, 1);
    ASSERT_EQ(KrvSignal_Command(0, 1, "get", "{}"), 1);
    Sj reply;
    ASSERT_TRUE(WaitMessage(0, ReplyTo(1), &reply));
    EXPECT_EQ(reply["body"], c.answer);  // passed through after the last attempt
    EXPECT_EQ(api.Count("/v5/api"), c.requests);
    EXPECT_EQ(api.Count("/v5/auth/refresh"), c.renewals);
}

INSTANTIATE_TEST_SUITE_P(Table, WorkerAuthRetry,
                         ::testing::Values(AuthRetryCase{"AuthRequired", Sj{{"error", "AUTH_REQUIRED"}}, 2, 1},
                                           AuthRetryCase{"OtherError", Sj{{"error", "FORBIDDEN"}}, 1, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

struct EventCase {
    const char *name;
    const char *message;
    std::vector<int> consumers;  // inboxes that get an event
};

// Built on OnlineTest because no API is needed: the messages are handed directly to the event
// code.
class WorkerEvents : public OnlineTest, public ::testing::WithParamInterface<EventCase> {};

// Feeds one raw message in and notes which inboxes it lands in. Malformed input must reach no
// inbox.
TEST_P(WorkerEvents, FanOutByEventAndChannel) {
    const EventCase &c = GetParam();
    for (int consumer = 0; consumer < kSignalConsumers; consumer++) KrvSignal_Listen(consumer, 1);
    KrvSignal_Listen(1, 0);  // consumer 1 does not listen
    std::string text = c.message;
    krvsignal::WorkerEventsForFuzz(reinterpret_cast<const uint8_t *>(text.data()), text.size());
    std::vector<char> buf(kSignalMessageMax + 1);
    // One entry for each message read, in consumer order, so a message delivered twice would show
    // up as a repeated number.
    std::vector<int> got;
    for (int consumer = 0; consumer < kSignalConsumers; consumer++)
        while (KrvSignal_Read(consumer, buf.data(), buf.size()) == 1) got.push_back(consumer);
    EXPECT_EQ(got, c.consumers);
}

// Ready and closed go to consumers 0 and 2, and signals go by channel: duel to 0, voice to 2.
// Nobody hears tag while consumer 1 is off. A reply needs a known pair of consumer and serial:
// serial 3 of consumer 2 is delivered, serial 4 is not.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkerEvents,
    ::testing::Values(
        EventCase{"Ready", R"({"event":"krv.ready","body":{}})", {0, 2}},
        EventCase{"DuelSignal", R"({"event":"krv.signal","body":{"channel":"duel"}})", {0}},
        EventCase{"TagSignalUnheard", R"({"event":"krv.signal","body":{"channel":"tag"}})", {}},
        EventCase{"VoiceSignal", R"({"event":"krv.signal","body":{"channel":"voice"}})", {2}},
        EventCase{"OtherChannel", R"({"event":"krv.signal","body":{"channel":"x"}})", {}},
        EventCase{"Closed", R"({"event":"krv.closed","body":{}})", {0, 2}},
        EventCase{"Reply", R"({"event":"reply","consumer":2,"serial":3,"body":{}})", {2}},
        EventCase{"ReplyUnknownKey", R"({"event":"reply","consumer":2,"serial":4,"body":{}})", {}},
        EventCase{"ReplyNegativeSerial", R"({"event":"reply","consumer":0,"serial":-1,"body":{}})", {}},
        EventCase{"ReplyTextSerial", R"({"event":"reply","consumer":0,"serial":"1","body":{}})", {}},
        EventCase{"BodyNotObject", R"({"event":"krv.room","body":[]})", {}},
        EventCase{"NotJson", R"({"event":)", {}},
        EventCase{"UnknownEvent", R"({"event":"krv.other","body":{}})", {}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// pinKept says whether the room must still be pinned after the leave.
struct LeaveCase {
    const char *name;
    const char *args;
    bool pinKept;
};

class WorkerLeave : public WorkerTest, public ::testing::WithParamInterface<LeaveCase> {};

// A late leave for some earlier room must not release the current one. A leave that names no room
// counts as leaving the pinned one.
TEST_P(WorkerLeave, OnlyLeavingThePinnedRoomUnpinsIt) {
    const LeaveCase &c = GetParam();
    Ready();
    // Pins the room directly, so no join is needed and the leave alone decides the result.
    krvsignal::PinRoomForTest(kGeneration);
    ASSERT_EQ(KrvSignal_Command(0, 50, "leave", c.args), 1);
    ASSERT_TRUE(WaitMessage(0, ReplyTo(50)));
    EXPECT_EQ(krvsignal::PinnedRoomForTest(), c.pinKept ? kGeneration : "");
}

// The "Other" room differs from kGeneration in its first group alone, so a comparison of the
// endings would not tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkerLeave,
    ::testing::Values(LeaveCase{"Other", R"({"generation":"99999999-2222-4333-8444-555555555555"})", true},
                      LeaveCase{"Pinned", R"({"generation":"11111111-2222-4333-8444-555555555555"})", false},
                      LeaveCase{"Unnamed", "{}", false}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
