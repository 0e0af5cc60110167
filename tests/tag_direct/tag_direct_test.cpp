// The direct link: starting and replacing it, the link server's control messages (identity, ICE
// servers, prepare and commit, cancel), readiness, and the frame flow with its duplicate filter,
// the host's clock, the relay backup and resume. The session runs without its thread (test passes
// at a hand-moved clock) against the library stand-in and a taglink that keeps what was sent.
#include <SDL3/SDL_timer.h>
#include <gtest/gtest.h>

#include "support/loop_server.h"
#include "support/tag_direct_stub.h"

namespace {

using namespace directstub;
using loopkit::LoopServer;

// The tests that go through Start use the keeping taglink, so this loopback address only has to
// pass the argument checks.
constexpr const char *kEndpoint = "http://127.0.0.1:9";

class TagDirect : public ::testing::Test {
protected:
    // The relay's round trip is held outside the session, so -1, meaning unknown, is put back
    // before each test; a value left by an earlier test could change what a guest reports as
    // ready.
    void SetUp() override {
        Install();
        Clear();
        gMs = 1000000;
        gExtraNs = 0;
        Kernel_Reset();
        TagDirect_RelayPing(-1);
    }
    void TearDown() override {
        TagDirect_Close();
        TagDirect_SetWireForTest(nullptr);
        TagDirect_SetClockForTest(nullptr, nullptr);
        PeerRtc_ResetForTest();
    }
    // A gtest ASSERT cannot be used in a function that returns a value, so a refused start is only
    // recorded as a failure and the caller still gets whatever session pointer there is.
    tagdirect::Session *Start(u32 self) {
        EXPECT_EQ(TagDirect_StartForTest(kEndpoint, kCode, kTicket, self), 1);
        return TagDirect_SessionForTest();
    }
    // Hello for host 1 and guest 2; as the guest, the host's record gets channel kHostChannel.
    tagdirect::Session *Joined(u32 self, const Armed &a) {
        // The hello carries the armed room's epoch, because a later prepare is held against the
        // epoch the session learned here.
        tagdirect::Session *s = Start(self);
        Control(s, Hello(self, kHost, a.epoch, {kHost, kGuest}));
        if (self == kGuest) {
            RtcPeer *h = PeerRtc_FindMember(RtcSide::Link, kHost);
            EXPECT_NE(h, nullptr);
            if (h) h->channel = kHostChannel;
        }
        return s;
    }
    // Brings the link to a running fight. The order hello, prepare, commit is required, since a
    // commit with nothing prepared is ignored.
    tagdirect::Session *Committed(u32 self, const Armed &a) {
        tagdirect::Session *s = Joined(self, a);
        Control(s, Prepare(a, a.digest));
        Control(s, Commit(a));
        EXPECT_EQ(TagDirect_Active(), 1);
        return s;
    }
    // Counts the waiting records by reading them out, so the queue is empty afterwards and a
    // second call returns 0.
    static int Frames() {
        int n = 0;
        u8 rec[kTtwRecordBytes];
        while (TagDirect_Read(rec, nullptr) == 1) n++;
        return n;
    }
};

TEST_F(TagDirect, StartChecksArgumentsKeepsTheSameLinkAndReplacesAnother) {
    // Bad arguments start nothing, whatever the library.
    const std::string ticket63(kTicket, 63);
    // The altered ticket keeps its full length, so only the check of its digits can refuse it.
    std::string notHex = kTicket;
    notHex[10] = 'g';
    const struct {
        const char *name, *endpoint, *code, *cap;
        u32 self;
    } refused[] = {{"five-character code", kEndpoint, "KRBAA", kTicket, 2},
                   {"code outside the alphabet", kEndpoint, "KRBAA0", kTicket, 2},
                   {"code with a path", kEndpoint, "K/BAAA", kTicket, 2},
                   {"63-character ticket", kEndpoint, kCode, ticket63.c_str(), 2},
                   {"ticket that is not hexadecimal", kEndpoint, kCode, notHex.c_str(), 2},
                   {"member 0", kEndpoint, kCode, kTicket, 0},
                   {"no endpoint", nullptr, kCode, kTicket, 2}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(TagDirect_Session(c.endpoint, c.code, c.cap, c.self));
        // An empty URL shows that the refused call left no link behind, not merely that it
        // returned false.
        EXPECT_EQ(TagDirect_UrlForTest(), "");
    }

    // The real thread and websocket against a loopback server.
    TagDirect_SetWireForTest(nullptr);
    TagDirect_SetClockForTest(nullptr, nullptr);
    LoopServer server(LoopServer::Kind::WebSocket);
    // The two extra slashes must be trimmed: the URL expected below has a single slash before v4.
    const std::string endpoint = server.Url("http") + "//";
    ASSERT_TRUE(TagDirect_Session(endpoint.c_str(), kCode, kTicket, kGuest));
    EXPECT_EQ(TagDirect_UrlForTest(), server.Url("http", "/v4/taglink/KRBAAA"));
    ASSERT_TRUE(LoopServer::WaitFor([&] { return server.Requests().size() == 1; }, 5000));
    // False means that no new link was started, not that the call failed. The exact count of two
    // requests further down confirms that this call made none.
    EXPECT_FALSE(TagDirect_Session(endpoint.c_str(), kCode, kTicket, kGuest));  // the same link keeps running
    std::string other = kTicket;
    // The new first character is still a hexadecimal digit, so the ticket stays valid and the
    // ticket alone makes this another link.
    other[0] = 'f';
    ASSERT_TRUE(TagDirect_Session(endpoint.c_str(), kCode, other.c_str(), kGuest));
    ASSERT_TRUE(LoopServer::WaitFor([&] { return server.Requests().size() == 2; }, 5000));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/v4/taglink/KRBAAA");
    EXPECT_EQ(requests[0].headers.at("authorization"), std::string("Bearer ") + kTicket);
    // The member here is 2 and the header still reads 0, so it does not carry the member number.
    EXPECT_EQ(requests[0].headers.at("x-krv-seat"), "0");
    EXPECT_EQ(requests[1].headers.at("authorization"), "Bearer " + other);
    TagDirect_Close();
    EXPECT_EQ(TagDirect_UrlForTest(), "");
    EXPECT_EQ(TagDirect_Active(), 0);
    EXPECT_EQ(TagDirect_Ping(), -1);
}

TEST_F(TagDirect, LostTaglinkIsMadeAgainWithoutEndingTheLink) {
    TagDirect_SetWireForTest(nullptr);
    TagDirect_SetClockForTest(nullptr, nullptr);
    LoopServer server(LoopServer::Kind::WebSocket);
    ASSERT_TRUE(TagDirect_Session(server.Url("http").c_str(), kCode, kTicket, kGuest));
    ASSERT_TRUE(LoopServer::WaitFor([&] { return server.Requests().size() == 1; }, 5000));
    // Taken before the drop, so the measured time can only be longer than the real wait, never
    // shorter. SDL's clock is used because the hand-moved one is not installed in this test.
    const u64 dropped = SDL_GetTicks();
    server.Drop(1);
    ASSERT_TRUE(LoopServer::WaitFor([&] { return server.Requests().size() == 2; }, 10000));
    EXPECT_GE(SDL_GetTicks() - dropped, 1000u);  // not at once: the next try waits its turn
    EXPECT_EQ(server.Requests()[1].headers.at("authorization"), std::string("Bearer ") + kTicket);
    // 0 and not -1: losing the taglink leaves the link waiting, while -1 is kept for a link that
    // has failed.
    EXPECT_EQ(TagDirect_Active(), 0);
}

TEST_F(TagDirect, HelloNeedsOwnIdentityAndAGenerationOfSixteenDigits) {
    const struct {
        const char *name;
        u32 self, host, epoch;
        const char *generation;
        bool taken;
    } cases[] = {{"as given", kGuest, kHost, 3, kGeneration, true},
                 {"15-character generation", kGuest, kHost, 3, "0a1b2c3d4e5f6a7", false},
                 {"generation not hexadecimal", kGuest, kHost, 3, "0a1b2c3d4e5f6a7x", false},
                 {"another self", 5, kHost, 3, kGeneration, false},
                 {"host 0", kGuest, 0, 3, kGeneration, false},
                 {"epoch 0", kGuest, kHost, 0, kGeneration, false}};
    // Each case gets its own session, since a generation taken by one case would still be there
    // for the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tagdirect::Session *s = Start(kGuest);
        Control(s, Hello(c.self, c.host, c.epoch, {kHost, kGuest}, c.generation));
        // The generation is stored only from an accepted hello, so it doubles as the sign of
        // acceptance; the host's peer record must appear under the same condition.
        EXPECT_EQ(s->generation.empty(), !c.taken);
        EXPECT_EQ(PeerRtc_FindMember(RtcSide::Link, kHost) != nullptr, c.taken);
        TagDirect_Close();
    }
    // Another version, or no object at all, is nothing.
    tagdirect::Session *s = Start(kGuest);
    Sj v2 = Hello(kGuest, kHost, 3, {kHost});
    v2["version"] = 2;
    Control(s, v2);
    // The first text is broken JSON. The second is valid JSON but a string rather than an object,
    // and its length of 7 counts the two quotes. Neither may disturb the session.
    s->controlMessage("[1,2", 4);
    s->controlMessage("\"hello\"", 7);
    EXPECT_TRUE(s->generation.empty());
}

TEST_F(TagDirect, PrepareChecksDigestEpochHostAndArmedRoomThenCommits) {
    const Armed a = ArmedRoom();
    ASSERT_FALSE(a.snapshot.empty());
    // Changes one word of the snapshot and computes the digest again, so bytes and digest still
    // agree and only the changed field can be the reason for a refusal. The cases below use offset
    // 8 for the epoch, 24 for the host and 28 for the phase.
    auto withWord = [&](int at, u32 value) {
        Armed b = a;
        Ttw_Write(b.snapshot.data() + at, value);
        // 64 hexadecimal digits and the terminating zero.
        char hex[65];
        UpdSha256_Hex(b.snapshot.data(), b.snapshot.size(), hex);
        b.digest = hex;
        return b;
    };
    // The same digest in capitals: the comparison is exact, so this spelling is refused although
    // it names the same bytes.
    std::string upper = a.digest;
    for (char &c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const struct {
        const char *name;
        Armed room;
        bool useOwnDigest;
        std::string digest;
        bool prepared;
    } cases[] = {{"as armed", a, true, "", true},
                 {"digest of other bytes", a, false, withWord(100, 1).digest, false},
                 {"digest in upper case", a, false, upper, false},
                 {"snapshot of another epoch", withWord(8, a.epoch + 1), true, "", false},
                 {"snapshot of another host", withWord(24, kGuest), true, "", false},
                 {"room still loading", withWord(28, TT_LOADING), true, "", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Posted looks through everything sent so far, so earlier messages are dropped to make the
        // counts below belong to this case.
        Clear();
        tagdirect::Session *s = Joined(kGuest, a);
        Sj m = Prepare(c.room, c.useOwnDigest ? c.room.digest : c.digest);
        // The message names the session's own epoch in every case, so the snapshot of another
        // epoch has to be caught by the word inside it.
        m["epoch"] = a.epoch;
        Control(s, m);
        EXPECT_EQ(s->prepared, c.prepared);
        const auto prepared = Posted("prepared");
        // A refused prepare is answered with silence; no error message goes back. The check must
        // stop the test on a mismatch because prepared[0] is read next.
        ASSERT_EQ(prepared.size(), c.prepared ? 1u : 0u);
        if (c.prepared) {
            EXPECT_EQ(krvsignal::str(prepared[0], "digest"), a.digest);
            EXPECT_EQ(krvsignal::str(prepared[0], "generation"), kGeneration);
        }
        TagDirect_Close();
    }

    // A commit before any prepare, or naming another digest, is ignored.
    tagdirect::Session *s = Joined(kHost, a);
    Control(s, Commit(a));
    EXPECT_FALSE(s->committed);
    Control(s, Prepare(a, a.digest));
    Sj wrong = Commit(a);
    wrong["digest"] = std::string(64, '0');
    Control(s, wrong);
    EXPECT_FALSE(s->committed);
    // Digest right, epoch one too high: both have to match before the commit counts.
    Sj stale = Commit(a);
    stale["epoch"] = a.epoch + 1;
    Control(s, stale);
    EXPECT_FALSE(s->committed);
    // The refused commits have not used up the prepared state, so the right one still succeeds
    // after them.
    Control(s, Commit(a));
    EXPECT_TRUE(s->committed);
    EXPECT_EQ(TagDirect_Active(), 1);
    EXPECT_EQ(TagDirect_Host(), 1);
    EXPECT_EQ(TagDirect_Ping(), 0);
    // The phase comes from the kernel, which shows that the commit started the armed room and did
    // not only set the session's flag.
    EXPECT_EQ(Kernel_Phase(), TT_FIGHT);
}

TEST_F(TagDirect, RepeatedHelloKeepsTheStateAndCancelAbortsTheRoom) {
    const Armed a = ArmedRoom();
    tagdirect::Session *s = Committed(kGuest, a);
    // Host, epoch and generation are the same as before, so the session treats this hello as a
    // repeat and the running fight goes on.
    Control(s, Hello(kGuest, kHost, a.epoch, {kHost, kGuest}));
    EXPECT_TRUE(s->committed);
    EXPECT_TRUE(s->prepared);
    EXPECT_EQ(TagDirect_Active(), 1);
    EXPECT_NE(PeerRtc_FindMember(RtcSide::Link, kHost), nullptr);

    // Cancel also removes the peer records, which is why a fresh hello has to come before the next
    // prepare below.
    Control(s, Message("cancel", a.epoch));
    EXPECT_EQ(TagDirect_Active(), 0);
    EXPECT_FALSE(s->prepared);
    EXPECT_FALSE(s->committed);
    EXPECT_EQ(Kernel_Phase(), TT_ABORTED);
    EXPECT_EQ(PeerRtc_FindMember(RtcSide::Link, kHost), nullptr);

    // A new identity resets a prepared link too.
    Control(s, Hello(kGuest, kHost, a.epoch, {kHost, kGuest}));
    Control(s, Prepare(a, a.digest));
    ASSERT_TRUE(s->prepared);
    // Only the epoch differs from the previous hello, and that is enough to throw away what was
    // prepared.
    Control(s, Hello(kGuest, kHost, a.epoch + 1, {kHost, kGuest}));
    EXPECT_FALSE(s->prepared);
    EXPECT_EQ(s->epoch, a.epoch + 1);
}

TEST_F(TagDirect, IceServersKeepTurnSchemesAndSkipTheRest) {
    tagdirect::Session *s = Start(kGuest);
    Sj hello = Hello(kGuest, kHost, 3, {kHost});
    // Three entries remain: one STUN server and the two TURN strings of the second entry, whose
    // number 7 is passed over without losing its neighbours. The last three entries are dropped
    // for an empty user name, a user name of 513 characters and a URL of 5 + 1020 = 1025
    // characters.
    hello["iceServers"] =
        Sj::array({Sj{{"urls", "stun:stun.example:3478"}, {"username", "u"}, {"credential", "c"}},
                   Sj{{"urls", Sj::array({"turns:relay.example:5349", 7, "turn:relay.example:3478?transport=udp"})},
                      {"username", "a b"},
                      {"credential", "p/w"}},
                   Sj{{"urls", "turn:nameless.example:3478"}, {"username", ""}, {"credential", "c"}},
                   Sj{{"urls", "turn:long.example:3478"}, {"username", std::string(513, 'u')}, {"credential", "c"}},
                   Sj{{"urls", "turn:" + std::string(1020, 'h')}, {"username", "u"}, {"credential", "c"}}});
    Control(s, hello);
    ASSERT_EQ(s->ice.size(), 3u);
    EXPECT_EQ(s->ice[0].rfind("stun:", 0), 0u);
    // The user name and credential move into the URL, so they are percent-encoded: the space
    // becomes %20 and the slash %2F. A bare slash would end the host part of the URL early.
    EXPECT_EQ(s->ice[1], "turns:a%20b:p%2Fw@relay.example:5349");
    EXPECT_EQ(s->ice[2], "turn:a%20b:p%2Fw@relay.example:3478?transport=udp");

    // At most nine TURN servers follow the STUN server.
    Sj many = Sj::array();
    for (int i = 0; i < 12; i++)
        many.push_back(Sj{{"urls", "turn:r" + std::to_string(i) + ":1"}, {"username", "u"}, {"credential", "c"}});
    hello["iceServers"] = many;
    // A repeated hello keeps the link's state but replaces the server list: the result is 10
    // entries, one STUN and nine of the twelve offered, with nothing left from the first list.
    Control(s, hello);
    EXPECT_EQ(s->ice.size(), 10u);
}

TEST_F(TagDirect, GuestReportsReadyOnlyWhenTheDirectRoundTripBeatsTheRelay) {
    // The direct time must be strictly lower, so 40 against 40 is not ready. A value of -1 on
    // either side means no measurement; compared as a plain number, a direct -1 would wrongly beat
    // a relay time of 40.
    const struct {
        const char *name;
        int rtt, relay;
        bool probed, ready;
    } cases[] = {{"faster than the relay", 20, 40, true, true},
                 {"equal to the relay", 40, 40, true, false},
                 {"relay unknown", 20, -1, true, false},
                 {"no direct sample", -1, 40, true, false},
                 {"never probed", 20, 40, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        tagdirect::Session *s = Start(kGuest);
        Control(s, Hello(kGuest, kHost, 3, {kHost, kGuest}));
        RtcPeer *h = PeerRtc_FindMember(RtcSide::Link, kHost);
        ASSERT_NE(h, nullptr);
        // No real peer answers probes here, so the channel, the probe flag and the round trip are
        // filled in by hand before the pass that reads them.
        h->channel = kHostChannel;
        h->probed = c.probed;
        h->rtt = c.rtt;
        TagDirect_RelayPing(c.relay);
        TagDirect_StepForTest();
        const auto ready = Posted("ready");
        ASSERT_EQ(ready.size(), c.ready ? 1u : 0u);
        if (c.ready) {
            EXPECT_EQ(ready[0]["peers"], Sj::array({Sj{{"id", kHost}, {"rttMs", c.rtt}}}));
        }
        TagDirect_Close();
    }
}

TEST_F(TagDirect, FramesPassTheDuplicateFilterOnce) {
    const Armed a = ArmedRoom();
    tagdirect::Session *s = Committed(kGuest, a);
    const auto f188 = Frame(kHost, Record(TTW_FRAME, a.epoch, 188));
    // The last arguments tell the path: a direct frame names the member whose channel it came on,
    // a relayed one passes 0 and false.
    s->binary(f188.data(), kHost, true, gMs);
    s->binary(f188.data(), 0, false, gMs);  // the same frame by the relay
    EXPECT_EQ(TagDirect_Pending(), 1);
    // 700 - 188 = 512, so both numbers fall on the same filter slot. The filter has to compare the
    // whole frame number, or frame 700 would be lost as a copy of 188.
    const auto f700 = Frame(kHost, Record(TTW_FRAME, a.epoch, 700));
    s->binary(f700.data(), 0, false, gMs);  // slot 188 taken over
    EXPECT_EQ(TagDirect_Pending(), 2);
    u8 rec[kTtwRecordBytes];
    ASSERT_EQ(TagDirect_Read(rec, nullptr), 1);
    EXPECT_EQ(Ttw_Read(rec + ttw::kArg0), 188u);
    ASSERT_EQ(TagDirect_Read(rec, nullptr), 1);
    EXPECT_EQ(Ttw_Read(rec + ttw::kArg0), 700u);
    EXPECT_EQ(TagDirect_Active(), 1);

    // What is not the host's frame of this epoch never reaches the game.
    const struct {
        const char *name;
        std::vector<u8> frame;
        u32 source;
        bool direct;
    } ignored[] = {
        {"from a member that is not the host", Frame(kGuest + 1, Record(TTW_FRAME, a.epoch, 5)), 0, false},
        {"of another epoch", Frame(kHost, Record(TTW_FRAME, a.epoch + 1, 5)), 0, false},
        {"on a channel naming another sender", Frame(kGuest + 1, Record(TTW_FRAME, a.epoch, 5)), kHost, true},
        {"sent as this player", Frame(kGuest, Record(TTW_FRAME, a.epoch, 5)), 0, false}};
    // Gives the third sender a peer record, so its frames are refused for not coming from the host
    // and not merely for an unknown sender.
    PeerRtc_Peer(RtcSide::Link, 1)->member = kGuest + 1;  // a known member
    for (const auto &c : ignored) {
        SCOPED_TRACE(c.name);
        s->binary(c.frame.data(), c.source, c.direct, gMs);
        // The two good frames were read out above, so anything pending here came from the ignored
        // list.
        EXPECT_EQ(TagDirect_Pending(), 0);
    }

    // Frame 700 again with other bytes: the link fails for good.
    const auto other = Frame(kHost, Record(TTW_FRAME, a.epoch, 700, 9));
    s->binary(other.data(), kHost, true, gMs);
    EXPECT_EQ(TagDirect_Active(), -1);
    EXPECT_EQ(TagDirect_Send(Record(TTW_INPUT, a.epoch).data()), 0);
}

TEST_F(TagDirect, GuestInputsTravelThreeTimesOnBothPaths) {
    const Armed a = ArmedRoom();
    Committed(kGuest, a);
    Clear();
    // One input and one pass at a time: input 2 first leaves in the third pass together with 0 and
    // 1, and is repeated in the fourth with 1 and 3. An input lost in one pass can still arrive
    // with a later one.
    for (u32 n = 0; n < 4; n++) {
        ASSERT_EQ(TagDirect_Send(Record(TTW_INPUT, a.epoch, n).data()), 1);
        TagDirect_StepForTest();
    }
    // 1, 2, 3 and 3 sends: the last three inputs each time.
    std::vector<u32> direct, relayed;
    // Other traffic may use the same channel, so only input records are counted. The record begins
    // 16 bytes into the frame, after the header.
    for (const ChannelSend &c : gSends)
        if (c.dc == kHostChannel && Ttw_Read(c.frame.data() + 16 + ttw::kKind) == TTW_INPUT)
            direct.push_back(Ttw_Read(c.frame.data() + 16 + ttw::kArg0));
    for (const auto &f : gRelayed)
        if (Ttw_Read(f.data() + 16 + ttw::kKind) == TTW_INPUT) relayed.push_back(Ttw_Read(f.data() + 16 + ttw::kArg0));
    const std::vector<u32> expected = {0, 0, 1, 0, 1, 2, 1, 2, 3};
    EXPECT_EQ(direct, expected);
    EXPECT_EQ(relayed, expected);
    EXPECT_EQ(Ttw_Read(gRelayed[0].data() + kFrameSenderAt), kGuest);
}

TEST_F(TagDirect, HostClockStreamsFramesAndAsksToResumeWhenTheRelayFellBehind) {
    const Armed a = ArmedRoom();
    tagdirect::Session *s = Committed(kHost, a);
    ASSERT_NE(PeerRtc_FindMember(RtcSide::Link, kGuest), nullptr);
    const int guestChannel = PeerRtc_FindMember(RtcSide::Link, kGuest)->channel.load();
    ASSERT_GE(guestChannel, 0);
    Clear();
    // The guest's input by the relay, the host's own through the game's queue: the clock starts.
    for (u32 n = 0; n < 40; n++) {
        const auto in = Frame(kGuest, Record(TTW_INPUT, a.epoch, n));
        s->binary(in.data(), 0, false, gMs);
        ASSERT_EQ(TagDirect_Send(Record(TTW_INPUT, a.epoch, n).data()), 1);
    }
    TagDirect_StepForTest();
    ASSERT_TRUE(s->clockRunning);
    for (int tick = 0; tick < 50; tick++) {
        // Adds exactly one frame period in nanoseconds; stepping gMs in whole milliseconds could
        // not hit the period exactly.
        gExtraNs += tagdirect::kFramePeriodNs;
        TagDirect_StepForTest();
    }
    const int taken = Frames();
    EXPECT_GE(taken, 50);
    std::vector<u32> relayed;
    for (const auto &f : gRelayed) relayed.push_back(Ttw_Read(f.data() + 16 + ttw::kArg0));
    ASSERT_EQ(relayed.size(), static_cast<size_t>(taken));
    // The relay gets each frame once and in order, unlike the channel, where frames are repeated.
    for (size_t i = 0; i < relayed.size(); i++) EXPECT_EQ(relayed[i], i);
    int onChannel = 0;
    for (const ChannelSend &c : gSends)
        onChannel += c.dc == guestChannel && Ttw_Read(c.frame.data() + 16 + 4) == TTW_FRAME;
    // The newest frame has gone out once and the one before it twice, so 2 + 1 sends are still to
    // come: 50 frames give 147 sends.
    EXPECT_EQ(onChannel, 3 * taken - 3);  // every frame in three ticks (the last two in fewer so far)

    // An answer above the kernel's pending frame is no answer.
    s->relaySynchronized = false;
    Sj ack = Message("resume-ack", a.epoch);
    ack["nextFrame"] = Kernel_PendingFrame() + 1;
    Control(s, ack);
    EXPECT_FALSE(s->relaySynchronized);
    // This answer has no nextFrame at all and must not be read as a request for frame 0.
    Control(s, Message("resume-ack", a.epoch));
    EXPECT_FALSE(s->relaySynchronized);
    ack["nextFrame"] = 2;
    Control(s, ack);
    EXPECT_TRUE(s->relaySynchronized);
    EXPECT_EQ(s->relayNext, 2u);

    // The link server wants frame 0 but the history starts at 40 and nothing was recovered.
    s->hostHistory.Clear();
    s->recoveryHistory.Clear();
    // Frames 40 to 49 are written straight into the history, so the oldest frame the host can
    // offer is 40.
    for (u32 n = 40; n < 50; n++) {
        tagdirect::Wire *w = s->hostHistory.Push();
        memcpy(w->record, Record(TTW_FRAME, a.epoch, n).data(), kTtwRecordBytes);
    }
    s->relayNext = 0;
    s->relaySynchronized = true;
    // With the clock stopped, the passes below add no new frames and the history stays at 40 to 49
    // while the time moves on.
    s->clockRunning = false;
    Clear();
    const u64 start = gMs;
    std::vector<u64> resumes;
    for (u64 t = 0; t <= 4000; t += 250) {
        gMs = start + t;
        // The count before and after the pass tells in which pass a request was sent, without
        // clearing the list.
        const size_t before = Posted("resume").size();
        TagDirect_StepForTest();
        const auto posted = Posted("resume");
        if (posted.size() > before) {
            resumes.push_back(t);
            EXPECT_EQ(posted.back()["firstFrame"], 40);
        }
    }
    // Seventeen passes, 250 ms apart, make only three requests: the first at once, then one every
    // 2000 ms while no answer comes.
    EXPECT_EQ(resumes, (std::vector<u64>{0, 2000, 4000}));
    EXPECT_FALSE(s->relaySynchronized);
    EXPECT_TRUE(gRelayed.empty());
    // Answered: streaming resumes from the recovered copy and the asking stops.
    ack["nextFrame"] = 40;
    Control(s, ack);
    gMs += 250;
    TagDirect_StepForTest();
    // Frames 40 to 49, the whole history, go out in a single pass.
    ASSERT_EQ(gRelayed.size(), 10u);
    EXPECT_EQ(Ttw_Read(gRelayed.front().data() + 16 + ttw::kArg0), 40u);
    const size_t asked = Posted("resume").size();
    // Steps past the 2000 ms interval, when another request would be due if the host were still
    // waiting for an answer.
    gMs += 2000;
    TagDirect_StepForTest();
    EXPECT_EQ(Posted("resume").size(), asked);
}

TEST_F(TagDirect, RelayFallbackClosesChannelsButKeepsMembers) {
    const Armed a = ArmedRoom();
    tagdirect::Session *s = Committed(kHost, a);
    Control(s, Message("relay", a.epoch));
    RtcPeer *g = PeerRtc_FindMember(RtcSide::Link, kGuest);
    ASSERT_NE(g, nullptr);
    // -1 marks the connection and the channel as closed. The member's record has to stay, because
    // the guest's relayed input below is still accepted from it.
    EXPECT_EQ(g->pc.load(), -1);
    EXPECT_EQ(g->channel.load(), -1);
    // The host's first input still starts the clock, and the frames go by the relay alone.
    Clear();
    const auto in = Frame(kGuest, Record(TTW_INPUT, a.epoch, 0));
    s->binary(in.data(), 0, false, gMs);
    ASSERT_EQ(TagDirect_Send(Record(TTW_INPUT, a.epoch, 0).data()), 1);
    TagDirect_StepForTest();
    // The first pass starts the clock; the second comes one frame period later, when a frame is
    // due.
    gExtraNs += tagdirect::kFramePeriodNs;
    TagDirect_StepForTest();
    EXPECT_TRUE(s->clockRunning);
    EXPECT_TRUE(gSends.empty());
    ASSERT_FALSE(gRelayed.empty());
    EXPECT_EQ(Ttw_Read(gRelayed[0].data() + 16 + ttw::kKind), static_cast<u32>(TTW_FRAME));
    // A hello that no longer lists the guest drops it, and the kernel hears it left.
    Control(s, Hello(kHost, kHost, a.epoch, {kHost}));
    EXPECT_EQ(PeerRtc_FindMember(RtcSide::Link, kGuest), nullptr);
}

TEST_F(TagDirect, QueuesKeepTheirCaps) {
    const Armed a = ArmedRoom();
    tagdirect::Session *s = Joined(kGuest, a);  // not committed: requests wait
    for (int i = 0; i < tagdirect::kInputMax; i++) ASSERT_EQ(TagDirect_Send(Record(TTW_INPUT, a.epoch).data()), 1);
    // One input above the cap is refused and also fails the link, since a dropped input would
    // leave a gap.
    EXPECT_EQ(TagDirect_Send(Record(TTW_INPUT, a.epoch).data()), 0);
    EXPECT_EQ(TagDirect_Active(), -1);
    // A failed link stays failed, so it is closed before the second half starts a new one.
    TagDirect_Close();

    s = Committed(kGuest, a);
    for (u32 n = 0; n < static_cast<u32>(tagdirect::kFramesMax); n++)
        s->deliver(Record(TTW_FRAME, a.epoch, n).data(), gMs);
    EXPECT_EQ(TagDirect_Pending(), tagdirect::kFramesMax);
    EXPECT_EQ(TagDirect_Active(), 1);
    s->deliver(Record(TTW_FRAME, a.epoch, 5000).data(), gMs);
    EXPECT_EQ(TagDirect_Active(), -1);
    // The frame that did not fit is not stored, and those already queued remain although the link
    // has failed.
    EXPECT_EQ(TagDirect_Pending(), tagdirect::kFramesMax);
}

}  // namespace
