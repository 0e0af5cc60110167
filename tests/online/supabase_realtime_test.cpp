// The project pair's realtime channel against the fake project's websocket over TLS, with the
// tick clock moved by hand: the join and heartbeat messages, broadcasts by channel, the join
// time-out and its pause, the end of the wish, frames the channel never sends and token updates.
#include "supabase_support.h"

namespace {

std::vector<Sj> Messages(const loopkit::FakeProject &p) {
    std::vector<Sj> out;
    for (const auto &f : p.Frames()) out.push_back(f.message);
    return out;
}

// Everything in consumer c's inbox now, after a marker broadcast to every consumer was read.
std::vector<Sj> Drain(int c) {
    // Relies on a krv.closed broadcast already sent by the caller. WaitMessage adds each message
    // it reads to seen, the marker included, so the marker ends the returned list.
    std::vector<Sj> seen;
    WaitMessage(c, EventIs("krv.closed"), nullptr, &seen);
    return seen;
}

TEST_F(SupaTest, JoinThenHeartbeatKeepsItsJoinRef) {
    Ready();
    ASSERT_TRUE(Until([&] { return primary.Frames().size() == 1; }));
    const std::string user = primary.User(1);
    // The raw bytes are compared, not a parsed message, so key order and spacing count too.
    const std::string join = primary.Server().Received()[0].bytes;
    // Compact, keys in ascending order, the reference of both equal to the first serial.
    Sj config = Sj::parse(R"({"broadcast":{"ack":false,"self":false},"postgres_changes":[],)"
                          R"("presence":{"enabled":false},"private":true})");
    EXPECT_EQ(join, Sj({{"event", "phx_join"},
                        {"join_ref", "1"},
                        {"payload", {{"access_token", primary.Tokens()[0]}, {"config", config}}},
                        {"ref", "1"},
                        {"topic", loopkit::FakeProject::Topic(user)}})
                        .dump());
    // The websocket request is the last one the server saw. The project key travels in its query
    // and the access token in the join payload, so no authorization header is sent.
    const loopkit::Request socket = primary.Server().Requests().back();
    EXPECT_EQ(socket.path, "/realtime/v1/websocket?apikey=" + primary.Key() + "&vsn=1.0.0");
    EXPECT_EQ(socket.headers.count("authorization"), 0u);

    uint64_t joinedAt = krvsignal::SupabaseViewForTest().joinAt;
    // The heartbeat is due 20000 ms after the join: nothing leaves at 19999, and the message goes
    // at exactly 20000.
    gWorkerNow = joinedAt + 19999;
    ASSERT_TRUE(Rounds());
    EXPECT_EQ(primary.Frames().size(), 1u);
    gWorkerNow = joinedAt + 20000;
    ASSERT_TRUE(Until([&] { return primary.Frames().size() == 2; }));
    Sj beat = Messages(primary)[1];
    EXPECT_EQ(beat["event"], "heartbeat");
    EXPECT_EQ(beat["topic"], "phoenix");
    EXPECT_EQ(beat["payload"], Sj::object());
    EXPECT_EQ(beat["join_ref"], "1");
    // The heartbeat takes a fresh serial as ref, while join_ref stays at the join's own 1.
    EXPECT_GT(std::stoi(beat["ref"].get<std::string>()), 1);
    // The heartbeat's own reply changes nothing.
    ASSERT_TRUE(Rounds());
    EXPECT_EQ(KrvSignal_Status(), 1);
    EXPECT_TRUE(krvsignal::SupabaseViewForTest().joined);
}

TEST_F(SupaTest, BroadcastBeforeTheJoinReplyIsIgnored) {
    primary.SetJoinMode(loopkit::FakeProject::JoinMode::Silent);
    KrvSignal_Listen(0, 1);
    ASSERT_EQ(KrvSignal_Open(), 1);
    ASSERT_TRUE(Until([&] { return primary.Frames().size() == 1; }));
    const std::string topic = loopkit::FakeProject::Topic(primary.User(1));
    // Builds the broadcast frame by hand, so it can be pushed while the join is still unanswered.
    auto push = [&](const char *data) {
        Sj m{{"event", "broadcast"},
             {"payload",
              {{"event", "krv.signal"}, {"payload", {{"channel", "duel"}, {"data", data}}}, {"type", "broadcast"}}},
             {"ref", nullptr},
             {"topic", topic}};
        primary.PushAll({m.dump(), false});
    };
    push("early");
    // Gives the thread time to read the early frame before the join is answered; otherwise it
    // might be handled after it.
    ASSERT_TRUE(Rounds(5));
    EXPECT_EQ(KrvSignal_Status(), 0);
    primary.AnswerJoins();
    ASSERT_TRUE(WaitMessage(0, EventIs("krv.ready")));
    push("late");
    Sj signal;
    std::vector<Sj> seen;
    ASSERT_TRUE(WaitMessage(0, EventIs("krv.signal"), &signal, &seen));
    EXPECT_EQ(signal["body"]["data"], "late");
    // The late signal is the sole message after krv.ready, so the early one was dropped and not
    // kept for delivery after the join.
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(SupaTest, BroadcastsReachTheirConsumers) {
    for (int c : {1, 2}) KrvSignal_Listen(c, 1);
    Ready();
    // Takes krv.ready out of both inboxes, so the drained lists below start with the broadcasts.
    for (int c : {1, 2}) ASSERT_TRUE(WaitMessage(c, EventIs("krv.ready")));
    const std::string user = primary.User(1);
    const std::string generation = "11111111-2222-4333-8444-555555555555";
    // The channel picks the consumer: duel goes to 0, tag to 1 and voice to 2. The lobby signal
    // and the unknown krv.other reach none of them, while krv.room and krv.closed reach all three.
    primary.Broadcast(user, "krv.signal", Sj{{"channel", "tag"}, {"n", 1}});
    primary.Broadcast(user, "krv.signal", Sj{{"channel", "voice"}, {"n", 2}});
    primary.Broadcast(user, "krv.signal", Sj{{"channel", "lobby"}, {"n", 3}});
    primary.Broadcast(user, "krv.signal", Sj{{"channel", "duel"}, {"n", 4}});
    primary.Broadcast(user, "krv.other", Sj{{"channel", "duel"}, {"n", 5}});
    primary.Broadcast(user, "krv.room", Sj{{"room", "ABCDEF"}, {"generation", generation}});
    primary.Broadcast(user, "krv.closed", Sj{{"n", 6}});
    // Writes each message as event:n. The room broadcast has no n, so it shows as 0.
    auto events = [](const std::vector<Sj> &seen) {
        std::string out;
        for (const Sj &m : seen)
            out += krvsignal::str(m, "event") + ":" + std::to_string(m["body"].value("n", 0)) + " ";
        return out;
    };
    EXPECT_EQ(events(Drain(0)), "krv.signal:4 krv.room:0 krv.closed:6 ");
    EXPECT_EQ(events(Drain(1)), "krv.signal:1 krv.room:0 krv.closed:6 ");
    EXPECT_EQ(events(Drain(2)), "krv.signal:2 krv.room:0 krv.closed:6 ");
    // The room came while none was pinned: it is pinned now.
    EXPECT_EQ(krvsignal::PinnedRoomForTest(), generation);
}

TEST_F(SupaTest, JoinWithoutReplyClosesAndPausesThirtySeconds) {
    primary.SetJoinMode(loopkit::FakeProject::JoinMode::Silent);
    KrvSignal_Listen(0, 1);
    ASSERT_EQ(KrvSignal_Open(), 1);
    ASSERT_TRUE(Until([&] { return krvsignal::SupabaseViewForTest().joinAt != 0; }));
    uint64_t joinAt = krvsignal::SupabaseViewForTest().joinAt;
    // The time-out is strict: at 10000 ms the socket is still open, and at 10001 it closes.
    gWorkerNow = joinAt + 10000;
    ASSERT_TRUE(Rounds());
    EXPECT_TRUE(krvsignal::SupabaseViewForTest().socket);
    gWorkerNow = joinAt + 10001;
    ASSERT_TRUE(Until([] { return !krvsignal::SupabaseViewForTest().socket; }));
    EXPECT_EQ(KrvSignal_Status(), -1);
    // The pause is a flat 30000 ms from the tick of the closing, not from the join.
    EXPECT_EQ(krvsignal::SupabaseViewForTest().reconnect, joinAt + 10001 + 30000);
    gWorkerNow = joinAt + 10001 + 29999;
    ASSERT_TRUE(Rounds());
    // Sockets counts the ones opened so far, so 1 after the closing means no new attempt was made.
    EXPECT_EQ(primary.Sockets(), 1);
    gWorkerNow = joinAt + 10001 + 30000;
    ASSERT_TRUE(Until([&] { return primary.Sockets() == 2; }));
}

TEST_F(SupaTest, RefusedJoinSetsTheStatus) {
    primary.SetJoinMode(loopkit::FakeProject::JoinMode::Error);
    KrvSignal_Listen(0, 1);
    ASSERT_EQ(KrvSignal_Open(), 1);
    ASSERT_TRUE(Until([] { return KrvSignal_Status() == -1; }));
    // A refusal leaves the socket open, unlike a join that gets no reply, which closes it.
    EXPECT_TRUE(krvsignal::SupabaseViewForTest().socket);
    EXPECT_FALSE(krvsignal::SupabaseViewForTest().joined);
}

TEST_F(SupaTest, ClearingEveryWishClosesTheSocket) {
    KrvSignal_Listen(2, 1);
    Ready();
    // Consumer 2 still listens, so the shared socket has to stay; it closes when the last wish is
    // cleared.
    KrvSignal_Listen(0, 0);
    ASSERT_TRUE(Rounds());
    EXPECT_TRUE(krvsignal::SupabaseViewForTest().socket);
    KrvSignal_Listen(2, 0);
    ASSERT_TRUE(Until([] { return !krvsignal::SupabaseViewForTest().socket; }));
    // A closing by choice gives status 0, where a lost or timed-out channel gives -1, and no new
    // socket follows.
    EXPECT_EQ(KrvSignal_Status(), 0);
    EXPECT_EQ(primary.Sockets(), 1);
}

TEST_F(SupaTest, FrameTheChannelNeverSendsOnlySetsTheStatus) {
    Ready();
    // The second member marks the frame as binary, while channel messages are text.
    primary.PushAll({"\x01\x02", true});
    ASSERT_TRUE(Until([] { return KrvSignal_Status() == -1; }));
    krvsignal::SupabaseView v = krvsignal::SupabaseViewForTest();
    EXPECT_TRUE(v.socket);
    EXPECT_TRUE(v.joined);
    // Shapes that are not channel messages change nothing at all.
    for (const char *text : {"not json", "[1]", R"({"event":"broadcast","payload":"x"})",
                             R"({"event":"phx_reply","payload":{"status":"error"},"ref":"99","topic":"phoenix"})"})
        primary.PushAll({text, false});
    // Sent on the same socket after the odd frames, so its arrival shows that they were read and
    // the channel still works.
    primary.Broadcast(primary.User(1), "krv.signal", Sj{{"channel", "duel"}, {"n", 1}});
    ASSERT_TRUE(WaitMessage(0, EventIs("krv.signal")));
    // Neither the ignored frames nor a good broadcast clears the -1 set by the binary frame.
    EXPECT_EQ(KrvSignal_Status(), -1);
    EXPECT_TRUE(krvsignal::SupabaseViewForTest().joined);
    EXPECT_EQ(primary.Sockets(), 1);
}

TEST_F(SupaTest, RenewedTokenReachesTheChannel) {
    // With a lifetime of 120 seconds, moving the clock by 60 seconds is enough to bring on the
    // renewal, well before the token expires.
    primary.SetExpiresIn(120);
    Ready();
    ASSERT_TRUE(Until([&] { return primary.Frames().size() == 1; }));
    gWorkerNow += 60000;
    // Starts as null, so is_object turns true once an access_token message has been found.
    Sj update;
    ASSERT_TRUE(Until([&] {
        for (const Sj &m : Messages(primary))
            if (m["event"] == "access_token") update = m;
        return update.is_object();
    }));
    EXPECT_EQ(primary.Count("/auth/v1/token"), 1);
    EXPECT_EQ(update["payload"], (Sj{{"access_token", primary.Tokens()[2]}}));
    EXPECT_EQ(update["topic"], loopkit::FakeProject::Topic(primary.User(1)));
    EXPECT_EQ(update["join_ref"], "1");

    // A renewal the service refuses closes the channel for 30 seconds.
    primary.SetPathAnswer("/auth/v1/token", 500, Sj{{"msg", "down"}});
    // The renewed token also lasts 120 seconds, so another 60 bring the next renewal, which now
    // fails.
    uint64_t at = gWorkerNow += 60000;
    ASSERT_TRUE(Until([] { return !krvsignal::SupabaseViewForTest().socket; }));
    EXPECT_EQ(KrvSignal_Status(), -1);
    // A failed renewal uses the flat 30000 ms pause, not the doubling delays of a lost socket.
    EXPECT_EQ(krvsignal::SupabaseViewForTest().reconnect, at + 30000);
}

TEST_F(SupaTest, LostSocketBacksOff) {
    Ready();
    // Doubles from 2000 up to 32000 and then stays there, the same steps as for failed calls.
    const uint64_t delays[] = {2000, 4000, 8000, 16000, 32000, 32000};
    for (uint64_t delay : delays) {
        SCOPED_TRACE(delay);
        int sockets = primary.Sockets();
        primary.DropSockets();
        ASSERT_TRUE(Until([] { return !krvsignal::SupabaseViewForTest().socket; }));
        EXPECT_EQ(KrvSignal_Status(), -1);
        krvsignal::SupabaseView v = krvsignal::SupabaseViewForTest();
        EXPECT_EQ(v.reconnect, gWorkerNow + delay);
        // The project is checked against the route policy soon.
        EXPECT_LE(v.nextPolicy, gWorkerNow + 5000);
        // Each new socket stays unjoined so the failures add up.
        primary.SetJoinMode(loopkit::FakeProject::JoinMode::Silent);
        gWorkerNow += delay;
        // A nonzero joinAt means the new socket has sent its join. Dropping it earlier would test
        // a connection still being set up.
        ASSERT_TRUE(Until([&] { return primary.Sockets() == sockets + 1 && krvsignal::SupabaseViewForTest().joinAt; }));
    }
    // The mode covers joins still to come, while AnswerJoins answers the one already pending. That
    // successful join is what clears the failure count.
    primary.SetJoinMode(loopkit::FakeProject::JoinMode::Ok);
    primary.AnswerJoins();
    ASSERT_TRUE(WaitMessage(0, EventIs("krv.ready")));
    EXPECT_EQ(krvsignal::SupabaseViewForTest().failures, 0u);
}

}  // namespace
