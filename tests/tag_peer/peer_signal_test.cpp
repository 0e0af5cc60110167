// The peer room's signalling with the library stand-in bound: the checks on received signals, the
// role rules, candidates kept until the remote description, signals kept until their peer exists,
// the retry table, the recovery poll, TURN credentials and the star of connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "peer_fixture.h"

namespace {

using namespace peertest;

// A loopback TCP listener: the stand-in's offering side connects to the port an answer names.
struct Listener {
    int fd = -1;
    u16 port = 0;
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        // The port is 0 at bind, so the system picks a free one and getsockname reads it back. If
        // a step fails, port stays 0, which the test checks for. Nothing calls accept: the system
        // completes connections into the backlog by itself.
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(fd, 4) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) == 0)
            port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
};

// A description the stand-in accepts (its loopback ports).
std::string Sdp(u16 port = 9) {
    return "v=0\r\na=x-loop-stream:" + std::to_string(port) + "\r\na=x-loop-datagram:" + std::to_string(port) + "\r\n";
}

Sj Signal(u32 from, u32 to, const char *kind, const Sj &body, const char *gen = kGen) {
    // The envelope is the same for each kind of signal, so a test can spoil one field of a valid
    // signal and know that this field alone caused the drop.
    return Sj{{"generation", gen}, {"from", from}, {"to", to}, {"channel", "tag"}, {"kind", kind}, {"body", body}};
}
Sj Offer(u32 from, u32 to, u16 port = 9) { return Signal(from, to, "offer", Sj{{"sdp", Sdp(port)}}); }
Sj Answer(u32 from, u32 to, u16 port = 9) { return Signal(from, to, "answer", Sj{{"sdp", Sdp(port)}}); }
Sj Candidate(u32 from, u32 to, const std::string &mid = "0") {
    return Signal(from, to, "candidate", Sj{{"candidate", "a=candidate:1 1 UDP 1 127.0.0.1 9 typ host"}, {"mid", mid}});
}

Sj UsableTurn() {
    // The expiry is worked out from gUnix at the time of the call, an hour ahead. The credential
    // has '+' and '/' in it on purpose, since both must be percent-encoded in a server URL.
    return Sj{{"state", "ready"}, {"hostname", "turn.loop.test"}, {"udp_port", 3478}, {"expires_at", gUnix + 3600},
              {"username", "u"},  {"credential", "c+/"}};
}

class PeerSignalTest : public PeerTest {
protected:
    void SetUp() override {
        PeerTest::SetUp();
        BindLibrary();
    }
    // The session's peer state of `member` (null when it has no record).
    tagpeer::PeerState *StateOf(u32 member) {
        RtcPeer *p = PeerRtc_FindMember(RtcSide::Room, member);
        // The record's slot is also the index into the session's peers, so the pointer refers to
        // session state and must be fetched again after a close.
        return p ? &S().peers[p->slot] : nullptr;
    }
    // Lets a pending TURN request run out, so the connections open without it.
    void NoTurn() {
        // 2500 ms is the point at which the session gives up on the TURN answer. The step after it
        // opens the connections that were held back.
        Advance(2500);
        Step();
    }
    std::string LastServers() {
        char servers[2048] = {};
        FakeRtcOf(folder).lastConfig(servers, sizeof servers);
        return servers;
    }
};

TEST_F(PeerSignalTest, SignalsOfAnotherShapeAreDropped) {
    Guest();
    // Kept means that the list of early signals grew during one pass. A signal that was used up at
    // once would also count as not kept, so the signals come from member 5, which has no
    // connection here.
    auto kept = [&](const Sj &signal) {
        const size_t before = S().earlySignals.size();
        Push("krv.signal", signal);
        Step();
        return S().earlySignals.size() > before;
    };
    // Member 5 has no record here: a well-formed signal from it waits.
    EXPECT_TRUE(kept(Candidate(5, 2)));
    EXPECT_TRUE(kept(Candidate(5, 2, "")));
    Sj noHyphens = Candidate(5, 2);
    noHyphens["generation"] = "0a1b2c3d4e5f4a6b8c7d8e9f0a1b2c3d";
    Sj otherChannel = Candidate(5, 2);
    otherChannel["channel"] = "duel";
    Sj textFrom = Candidate(5, 2);
    textFrom["from"] = "5";
    Sj fractionTo = Candidate(5, 2);
    fractionTo["to"] = 2.5;
    Sj bodyText = Candidate(5, 2);
    bodyText["body"] = "x";
    // The size limits are tried from both sides. A mid of 65, a candidate of 2049 and an sdp of
    // 14001 characters are dropped here, while 64, 2048 and 14000 are kept below. A missing or
    // empty text is no better than a long one, but an empty mid is allowed.
    const Sj dropped[] = {
        noHyphens,
        otherChannel,
        textFrom,
        fractionTo,
        bodyText,
        Candidate(0, 2),
        Candidate(5, 0),
        Candidate(2, 2),
        Candidate(5, 2, std::string(65, 'm')),
        Signal(5, 2, "candidate", Sj{{"candidate", ""}, {"mid", "0"}}),
        Signal(5, 2, "candidate", Sj{{"candidate", std::string(2049, 'c')}}),
        Signal(5, 2, "offer", Sj{{"sdp", ""}}),
        Signal(5, 2, "answer", Sj{{"sdp", std::string(14001, 's')}}),
        Signal(5, 2, "bye", Sj{{"sdp", "x"}}),
    };
    for (const Sj &s : dropped) EXPECT_FALSE(kept(s)) << s.dump().substr(0, 200);
    EXPECT_TRUE(kept(Signal(5, 2, "answer", Sj{{"sdp", std::string(14000, 's')}})));
    EXPECT_TRUE(
        kept(Signal(5, 2, "candidate", Sj{{"candidate", std::string(2048, 'c')}, {"mid", std::string(64, 'm')}})));
    // Another room's or another member's signal is not kept either.
    EXPECT_FALSE(kept(Candidate(5, 3)));
    EXPECT_FALSE(kept(Signal(5, 2, "candidate", Sj{{"candidate", "c"}}, "ffffffff-4e5f-4a6b-8c7d-8e9f0a1b2c3d")));
}

// Of 40 signals 32 are kept, and the rest are dropped without failing the session. After 10001 ms
// those 32 have expired, so the signal from member 6 is the only one left; had they stayed, the
// full list would have had no room for it.
TEST_F(PeerSignalTest, KeptSignalsAreBoundedAndExpire) {
    Guest();
    for (int i = 0; i < 40; i++) Push("krv.signal", Candidate(5, 2));
    Step();
    EXPECT_EQ(S().earlySignals.size(), 32u);
    Advance(10001);
    Push("krv.signal", Candidate(6, 2));
    Step();
    EXPECT_EQ(S().earlySignals.size(), 1u);
}

// The host takes only answers and a guest only offers. A description of the wrong kind for a peer
// that has a record is discarded at once. Keeping it would be pointless, because the role can't
// change while the room lasts.
TEST_F(PeerSignalTest, WrongRolesDescriptionsAreUsedUpNotKept) {
    Host(Members({1, 2}));
    NoTurn();
    ASSERT_NE(StateOf(2), nullptr);
    Push("krv.signal", Offer(2, 1));
    Step();
    EXPECT_FALSE(StateOf(2)->remote);
    EXPECT_TRUE(S().earlySignals.empty());
    TagPeer_Close();

    Start(JoinRecord());
    Reply(SerialOf("join"), Meta(2, Members({1, 2})));
    Step();
    NoTurn();
    ASSERT_NE(StateOf(1), nullptr);
    Push("krv.signal", Answer(1, 2));
    Step();
    EXPECT_FALSE(StateOf(1)->remote);
    EXPECT_TRUE(S().earlySignals.empty());
}

TEST_F(PeerSignalTest, CandidateBeforeTheOfferIsAddedRightAfterIt) {
    Start(JoinRecord());
    Reply(SerialOf("join"), Meta(2, Members({1, 2})));
    Step();
    NoTurn();
    ASSERT_NE(StateOf(1), nullptr);
    Push("krv.signal", Candidate(1, 2));
    Step();
    // The peer has a record already, so the candidate waits in that peer's own list and not among
    // the early signals. The list is emptied as soon as the remote description is set, since a
    // candidate can't be applied before it.
    EXPECT_EQ(StateOf(1)->candidates.size(), 1u);
    EXPECT_FALSE(StateOf(1)->remote);
    Push("krv.signal", Offer(1, 2));
    Step();
    EXPECT_TRUE(StateOf(1)->remote);
    EXPECT_TRUE(StateOf(1)->candidates.empty());
    // The stand-in's answer goes back to the host as a signal.
    ASSERT_TRUE(StepUntil([] {
        for (const Command &c : Commands("signal"))
            if (c.args["kind"] == "answer") return true;
        return false;
    }));
    for (const Command &c : Commands("signal")) {
        EXPECT_EQ(c.args["to"], 1);
        EXPECT_EQ(c.args["generation"], kGen);
        EXPECT_EQ(c.args["channel"], "tag");
    }
    // A second offer changes nothing; a later candidate goes straight in.
    Push("krv.signal", Offer(1, 2));
    Push("krv.signal", Candidate(1, 2));
    Step();
    EXPECT_TRUE(StateOf(1)->candidates.empty());
}

TEST_F(PeerSignalTest, AnswerBeforeItsRecordIsUsedWhenTheRecordComesWithinTenSeconds) {
    Listener listener;
    ASSERT_NE(listener.port, 0);
    Host(Members({1}));
    // The answer names a real listening port because the offering side connects to it once the
    // answer is applied.
    Push("krv.signal", Answer(3, 1, listener.port));
    Step();
    EXPECT_EQ(S().earlySignals.size(), 1u);
    // 9000 ms is inside the ten seconds for which an early signal is kept. The record itself
    // appears only after the TURN answer below, still without further waiting, so the kept answer
    // is applied in that same pass.
    Advance(9000);
    Push("krv.room", Meta(1, Members({1, 3})));
    Step();
    Reply(SerialOf("turn_credentials"), UsableTurn());
    Step();
    ASSERT_NE(StateOf(3), nullptr);
    EXPECT_TRUE(StateOf(3)->remote);
    EXPECT_TRUE(S().earlySignals.empty());

    // Past ten seconds the kept answer is gone when the record comes.
    Push("krv.signal", Answer(4, 1, listener.port));
    Step();
    Advance(10001);
    Push("krv.room", Meta(1, Members({1, 3, 4})));
    // One pass is enough for member 4 to get its record: the credentials received for member 3 are
    // still usable, so no request has to be waited for.
    Step();
    ASSERT_NE(StateOf(4), nullptr);
    EXPECT_FALSE(StateOf(4)->remote);
    EXPECT_TRUE(S().earlySignals.empty());
}

TEST_F(PeerSignalTest, GuestOpensOneConnectionTheHostOneForEachMember) {
    Start(JoinRecord());
    Reply(SerialOf("join"), Meta(2, Members({1, 2, 3})));
    Step();
    NoTurn();
    EXPECT_EQ(Records(), 1);
    EXPECT_NE(PeerRtc_FindMember(RtcSide::Room, 1), nullptr);
    TagPeer_Close();
    Kernel_Reset();
    gCommands.clear();
    Host(Members({1, 2, 3}));
    NoTurn();
    EXPECT_EQ(Records(), 2);
    EXPECT_NE(PeerRtc_FindMember(RtcSide::Room, 2), nullptr);
    EXPECT_NE(PeerRtc_FindMember(RtcSide::Room, 3), nullptr);
    // Only the host makes the channels and the offer.
    ASSERT_TRUE(StepUntil([] { return Commands("signal").size() >= 4; }));
    int offers = 0;
    for (const Command &c : Commands("signal")) offers += c.args["kind"] == "offer";
    EXPECT_EQ(offers, 2);
    // Members that leave the list keep their connections.
    Push("krv.room", Meta(1, Members({1})));
    Step();
    EXPECT_EQ(Records(), 2);
}

// Eleven entries are one over the limit of ten. The list is ignored as a whole and not cut to its
// first ten, so there is neither a connection nor a TURN request.
TEST_F(PeerSignalTest, MemberListOfMoreThanTenIsIgnored) {
    Sj many = Sj::array();
    for (u32 id = 1; id <= 11; id++) many.push_back(Sj{{"peer", id}, {"name", "x"}});
    Host(many);
    NoTurn();
    EXPECT_EQ(Records(), 0);
    EXPECT_TRUE(Commands("turn_credentials").empty());
}

TEST_F(PeerSignalTest, NoFreeRecordFailsTheSession) {
    Sj ten = Members({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    Host(ten);
    NoTurn();
    // Ten members make nine connections, as the host needs none to itself. The attached test peer
    // takes the tenth record, so member 11 finds none free, and that fails the whole session and
    // not just the one connection.
    EXPECT_EQ(Records(), 9);
    EXPECT_EQ(TagPeer_Status(), 1);
    TagPeer_AttachPeerForTest(50, "late", -1, -1);  // takes the last record
    Push("krv.room", Meta(1, Members({1, 11})));
    Step();
    EXPECT_EQ(TagPeer_Status(), -1);
}

// Each case changes one key of an answer that would be usable. An unusable answer still ends the
// wait: the connection opens in the same pass, only without a "turn:" server. Credentials need
// more than 120 s of life left, so 120 is refused and 121 accepted.
TEST_F(PeerSignalTest, TurnAnswersThatCannotServeAreLeftOut) {
    struct Case {
        const char *why;
        const char *key;
        Sj value;
        bool usable;
    };
    const Case cases[] = {
        {"usable", "state", "ready", true},
        {"expires within 120 s", "expires_at", gUnix + 120, false},
        {"expires in 121 s", "expires_at", gUnix + 121, true},
        {"no port", "udp_port", 0, false},
        {"port too high", "udp_port", 65536, false},
        {"underscore in host", "hostname", "turn_relay.test", false},
        {"one-letter host", "hostname", "t", false},
        {"not ready", "state", "pending", false},
        {"no user", "username", "", false},
        {"long credential", "credential", std::string(129, 'c'), false},
        {"port as text", "udp_port", "3478", false},
    };
    for (const Case &c : cases) {
        TagPeer_Close();
        Kernel_Reset();
        gCommands.clear();
        Host(Members({1, 2}));
        ASSERT_EQ(Commands("turn_credentials").size(), 1u) << c.why;
        EXPECT_EQ(Commands("turn_credentials")[0].args, (Sj{{"generation", kGen}}));
        EXPECT_EQ(Records(), 0) << c.why;  // the connections wait for the answer
        Sj answer = UsableTurn();
        answer[c.key] = c.value;
        Reply(SerialOf("turn_credentials"), answer);
        Step();
        EXPECT_EQ(Records(), 1) << c.why;
        EXPECT_EQ(S().haveTurn, c.usable) << c.why;
        const std::string servers = LastServers();
        const bool hasTurn = servers.find("turn:") != std::string::npos;
        EXPECT_EQ(hasTurn, c.usable) << c.why << "\n" << servers;
        if (c.usable) {
            // The credential "c+/" has to appear as c%2B%2F. A raw '/' would end the part of the
            // URL that holds the user and the host.
            EXPECT_NE(servers.find("turn:u:c%2B%2F@turn.loop.test:3478?transport=udp"), std::string::npos);
        }
    }
}

TEST_F(PeerSignalTest, TwoMemberListsWithinAMinuteAskForTurnOnce) {
    Host(Members({1, 2}));
    Reply(SerialOf("turn_credentials"), UsableTurn());
    Step();
    Advance(30000);
    Push("krv.room", Meta(1, Members({1, 2, 3})));
    Step();
    EXPECT_EQ(Commands("turn_credentials").size(), 1u);
    EXPECT_EQ(Records(), 2);
    // Credentials about to expire are dropped; the next new member asks again.
    gUnix += 3600 - 120;
    Advance(31000);
    Push("krv.room", Meta(1, Members({1, 2, 3, 4})));
    Step();
    EXPECT_EQ(Commands("turn_credentials").size(), 2u);
    EXPECT_FALSE(S().haveTurn);

    // An answer that was no use also holds the next request back for a minute.
    TagPeer_Close();
    Kernel_Reset();
    gCommands.clear();
    Host(Members({1, 2}));
    Reply(SerialOf("turn_credentials"), Sj{{"error", "TURN_UNAVAILABLE"}});
    Step();
    // 59 s after the failed request the hold still applies. Member 3 therefore gets its connection
    // at once and without TURN, not after another wait.
    Advance(59000);
    Push("krv.room", Meta(1, Members({1, 2, 3})));
    Step();
    EXPECT_EQ(Commands("turn_credentials").size(), 1u);
    EXPECT_EQ(Records(), 2);
    // A list that arrives while a request is pending replaces the one waiting.
    TagPeer_Close();
    Kernel_Reset();
    gCommands.clear();
    Host(Members({1, 2}));
    // This replaces the list {1, 2} before any connection was opened from it. Member 2 therefore
    // never gets a record, and the single one belongs to member 3.
    Push("krv.room", Meta(1, Members({1, 3})));
    Step();
    NoTurn();
    EXPECT_EQ(Records(), 1);
    EXPECT_NE(PeerRtc_FindMember(RtcSide::Room, 3), nullptr);
}

TEST_F(PeerSignalTest, RefusedTurnRequestOpensAtOnce) {
    Start(OpenRecord());
    // The room starts with member 1 alone, so no TURN request has been made when gRefuse is set.
    // The first one is then refused, and the connection opens without the 2500 ms wait.
    Reply(SerialOf("create"), Meta(1, Members({1})));
    Step();
    gRefuse = true;
    Push("krv.room", Meta(1, Members({1, 2})));
    Step();
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(TagPeer_Status(), 1);
}

TEST_F(PeerSignalTest, SentSignalsAreRetriedUntilAcknowledgedOrOld) {
    Host(Members({1, 2}));
    NoTurn();
    ASSERT_TRUE(StepUntil([] { return Commands("signal").size() >= 2; }));
    const Command offer = Commands("signal")[0], candidate = Commands("signal")[1];
    EXPECT_EQ(offer.args["kind"], "offer");
    EXPECT_EQ(offer.args["to"], 2);
    EXPECT_FALSE(offer.args["body"]["sdp"].get<std::string>().empty());
    EXPECT_EQ(candidate.args["kind"], "candidate");
    EXPECT_EQ(candidate.args["body"]["mid"], "0");
    // The signals were first sent at this time or a little earlier, so sentAt + 60000 is certain
    // to be at or past the end of their minute.
    const u64 sentAt = gMs;
    Reply(offer.serial, Sj{{"state", "sent"}});
    Reply(candidate.serial, Sj{{"state", "queued"}});  // not delivered yet: again in 2 s
    Step();
    Advance(1999);
    Step();
    EXPECT_EQ(Commands("signal").size(), 2u);
    Advance(1);
    Step();
    ASSERT_EQ(Commands("signal").size(), 3u);
    const Command again = Commands("signal")[2];
    EXPECT_EQ(again.args, candidate.args);
    EXPECT_GT(again.serial, candidate.serial);
    // Unanswered: every 25 s until a minute after it was first sent.
    Advance(25000);
    Step();
    EXPECT_EQ(Commands("signal").size(), 4u);
    Advance(25000);
    Step();
    EXPECT_EQ(Commands("signal").size(), 5u);
    gMs = sentAt + 60000;
    Step();
    Advance(30000);
    Step();
    EXPECT_EQ(Commands("signal").size(), 5u);
    EXPECT_TRUE(S().outgoing.empty());
}

TEST_F(PeerSignalTest, RecoveryPollFetchesMissedSignalsWhileAPeerIsNotAdmitted) {
    Start(JoinRecord());
    Reply(SerialOf("join"), Meta(2, Members({1, 2})));
    Step();
    NoTurn();
    ASSERT_EQ(Commands("get_signals").size(), 1u);
    EXPECT_EQ(Commands("get_signals")[0].args, (Sj{{"generation", kGen}, {"after", 0}}));
    // The batch is handled like pushed signals: the candidate in front of the offer waits for it,
    // and the one addressed to member 3 isn't for this player. The cursor 7 becomes the "after" of
    // the next poll.
    Reply(SerialOf("get_signals"),
          Sj{{"signals", Sj::array({Candidate(1, 2), Offer(1, 2), Candidate(1, 3)})}, {"cursor", 7}});
    Step();
    EXPECT_TRUE(StateOf(1)->remote);
    // Once a poll is answered the next one follows after 1000 ms, so 999 sends nothing.
    Advance(999);
    Step();
    EXPECT_EQ(Commands("get_signals").size(), 1u);
    Advance(1);
    Step();
    ASSERT_EQ(Commands("get_signals").size(), 2u);
    EXPECT_EQ(Commands("get_signals")[1].args["after"], 7);
    // Unanswered, the next poll waits 25 s; a smaller cursor never lowers it.
    Advance(24999);
    Step();
    EXPECT_EQ(Commands("get_signals").size(), 2u);
    // This late answer brings the next poll back to 1000 ms. Its cursor 3 is below the 7 already
    // reached; taking it over would fetch signals a second time.
    Reply(SerialOf("get_signals"), Sj{{"signals", Sj::array()}, {"cursor", 3}});
    Step();
    Advance(1000);
    Step();
    ASSERT_EQ(Commands("get_signals").size(), 3u);
    EXPECT_EQ(Commands("get_signals")[2].args["after"], 7);
}

}  // namespace
