// Room discovery against recorded commands and replies put straight into consumer 0's inbox:
// admissions and their repeats, the descriptor, early signals, relayed addresses, the TURN
// hand-off, the error texts, the queue counts, the lease and refresh, the limits a hostile room
// cannot pass, and the lookups of the current room (cards, rival ratings).
#include <cstring>

#include "rooms_support.h"

namespace {

// The digits run 0 to f so that the "content" text of a request, "0123456789abcdef", shows at once
// that the number is written as sixteen hex digits with its leading zero kept.
constexpr u64 kContent = 0x0123456789abcdefULL;
// This side's own direct address, as the JSON list text that Begin takes. It comes back as the
// first entry of the addresses announced to a peer.
constexpr const char *kOwn = R"(["127.0.0.1:40002"])";
// The number the caller gives a search. It is separate from the room's own generation text: kGen +
// 1 stands for a newer search here and kGen - 1 for an older one.
constexpr u32 kGen = 7;

// One entry of a room's member list. The role decides how the member is treated: a player can
// become the peer of a duel, a spectator goes to the watch list and is passed over by the name
// lookups.
Sj Member(unsigned peer, const char *name, const char *role = "player") {
    return Sj{{"peer", peer}, {"name", name}, {"role", role}};
}

// The same shape serves as the reply to an admission and as the body of a krv.room event. `self`
// is the peer number given to this side, so Room(2, {Member(1, ...), Member(2, ...)}) makes it the
// guest of member 1.
Sj Room(unsigned self, const std::vector<Sj> &members, const char *mode = "duel",
        const char *generation = kRoomGeneration) {
    return Sj{{"generation", generation}, {"self", self}, {"mode", mode}, {"code", "KRAAAB"}, {"members", members}};
}

// The addresses are taken as plain JSON, not as strings, so that a test can also pass an empty
// list or a number. Another generation makes the signal belong to a different room.
Sj Signal(unsigned from, const Sj &addresses, const char *generation = kRoomGeneration) {
    return Sj{{"generation", generation},
              {"from", from},
              {"channel", "duel"},
              {"kind", "udp"},
              {"body", {{"addresses", addresses}, {"nonce", "n"}}}};
}

// `expiresIn` is added to the fixed base 1800000000, so TurnBody(121) carries expires_at
// 1800000121. The body is valid as it stands; the refusal cases change one field of it.
Sj TurnBody(int64_t expiresIn, const char *host = "turn.loop.test") {
    return Sj{{"state", "ready"},   {"hostname", host},  {"udp_port", 3478}, {"expires_at", 1800000000 + expiresIn},
              {"username", "user"}, {"credential", "pw"}};
}

class Discovery : public RoomsTest {
protected:
    // Holds what the last successful poll wrote. Replies and events wait in the inbox until a
    // poll, so a check on st needs a poll after the event it is about.
    KrvDiscoveryStatus st{};

    // The generation must be that of the running search: for another one the poll returns 0 and
    // leaves st as it was. A test that has begun kGen + 1 therefore has to pass it here too.
    bool Poll(u32 gen = kGen) { return KrvDiscovery_Poll(gen, &st) == 1; }
    // Role 1 creates a duel room, 2 joins by code, 3 queues, 4 joins as a spectator and 5 creates
    // a lobby. `queue` matters to roles 3 and 5, whose requests carry rules. The fixed 7 ends up
    // in the wire name, "krv-duel-7".
    int Begin(int role, const char *addresses = kOwn, u32 gen = kGen, const char *queue = "") {
        return KrvDiscovery_Begin(gen, role, 7, kContent, "Player One", "KRAAAB", addresses, queue);
    }
    // Covers the unranked searches. An armed ranked search sends "ranked_queue" instead, so the
    // ranked tests answer that command by hand.
    static const char *AdmissionOp(int role) {
        return role == 1 || role == 5 ? "create" : role == 3 ? "queue" : "join";
    }
    // Admits the search of `role` into `room` (the reply to its admission request) and polls.
    void Admit(int role, const Sj &room) {
        // A reply is matched to its request by serial, so Begin must already have sent the
        // admission when this looks it up.
        Reply(0, Last(AdmissionOp(role)).serial, room);
        // A failed ASSERT leaves this helper but not the test that called it. The poll uses kGen,
        // so a search begun under another number has to be answered and polled by hand.
        ASSERT_TRUE(Poll());
    }
    // A guest of a two-player duel without a relay, signalled by the host.
    void GuestWithHost(const Sj &hostAddresses) {
        // Must come before Begin. With no credentials to wait for, the host's addresses alone are
        // enough to bring the search to state 3.
        Refuse("turn_credentials");
        ASSERT_EQ(Begin(2), 1);
        Admit(2, Room(2, {Member(1, "Host"), Member(2, "Player One")}));
        Event(0, "krv.signal", Signal(1, hostAddresses));
        ASSERT_TRUE(Poll());
    }
};

TEST_F(Discovery, BadBeginChangesNothing) {
    ASSERT_EQ(Begin(1), 1);
    Admit(1, Room(1, {Member(1, "Player One")}));
    ASSERT_EQ(st.state, 2);
    const KrvDiscoveryStatus before = st;
    const size_t sent = SentCount();
    // The calls use kGen + 1, a number that would be accepted, so each refusal is due to the
    // address list: five entries, none, text that is not JSON, an object, and a list holding a
    // number.
    for (const char *bad :
         {R"(["1.1.1.1:1","1.1.1.2:1","1.1.1.3:1","1.1.1.4:1","1.1.1.5:1"])", "[]", "not json", "{}", "[7]"})
        EXPECT_EQ(KrvDiscovery_Begin(kGen + 1, 2, 7, kContent, "Guest", "KRAAAB", bad, ""), 0) << bad;
    EXPECT_EQ(KrvDiscovery_Begin(kGen + 1, 2, 7, kContent, nullptr, "KRAAAB", kOwn, ""), 0);
    EXPECT_EQ(KrvDiscovery_Begin(kGen + 1, 9, 7, kContent, "Guest", "KRAAAB", kOwn, ""), 0);
    EXPECT_EQ(KrvDiscovery_Begin(kGen - 1, 2, 7, kContent, "Guest", "KRAAAB", kOwn, ""), 0) << "an older search";
    // A good Begin sends a leave first. The unchanged count shows that a refused one is turned
    // away before that, so the room being hosted is kept.
    EXPECT_EQ(SentCount(), sent);
    EXPECT_FALSE(Poll(kGen + 1));
    ASSERT_TRUE(Poll());
    EXPECT_EQ(memcmp(&st, &before, sizeof st), 0);
}

TEST_F(Discovery, OtherGenerationsAreIgnored) {
    ASSERT_EQ(Begin(1), 1);
    KrvDiscoveryStatus out;
    // A pattern that a cleared or filled status would not have, so that a write by either refused
    // poll shows up in the byte check.
    memset(&out, 0x5A, sizeof out);
    EXPECT_EQ(KrvDiscovery_Poll(kGen + 1, &out), 0);
    EXPECT_EQ(KrvDiscovery_Poll(kGen - 1, &out), 0);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&out);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof out, [](unsigned char b) { return b == 0x5A; }));
    // Ending a search that is not the running one must not leave the room: the count stays at the
    // one leave sent by Begin, and the poll below still finds state 1.
    KrvDiscovery_End(kGen + 1);
    EXPECT_EQ(SentCount("leave"), 1u) << "only the leave before admitting";
    ASSERT_TRUE(Poll());
    EXPECT_EQ(st.state, 1);
}

TEST_F(Discovery, BeginLeavesThenAdmitsWithTheProfile) {
    ASSERT_EQ(Begin(2), 1);
    std::vector<SentCommand> all = Sent();
    // Order matters here: the leave goes first, even with no earlier room, and the admission
    // follows with the next serial. An admission sent while still in a room can be answered with
    // ALREADY_IN_ROOM.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].op, "leave");
    EXPECT_EQ(all[0].args, Sj::object());
    EXPECT_EQ(all[0].serial, 20001u);
    EXPECT_EQ(all[1].op, "join");
    EXPECT_EQ(all[1].serial, 20002u);
    // Both sides are compared as parsed JSON, so the order of the keys does not matter, but an
    // extra or a missing key fails.
    EXPECT_EQ(all[1].args, Sj::parse(R"({"code":"KRAAAB","content":"0123456789abcdef","name":"Player One",
                                         "role":"player","wire":"krv-duel-7"})"));
    ASSERT_TRUE(Poll());
    EXPECT_EQ(st.state, 1);
}

TEST_F(Discovery, SearchProfilesByRole) {
    // Arms the next quick search as a ranked one. Begin uses the arming up, so it has to be set
    // again before each ranked search.
    Port_RankedSearch(1);
    ASSERT_EQ(Begin(3, kOwn, kGen, "T"), 1);
    // The "T" passed to Begin has no effect on a ranked search: it asks for rules "S" and ruleset
    // "solo" regardless, and its wire name gains ":result2".
    EXPECT_EQ(Last("ranked_queue").args, Sj::parse(R"({"abandonment_version":2,"capacity":8,
        "content":"0123456789abcdef","mode":"duel","name":"Player One","rules":"S","ruleset":"solo",
        "wire":"krv-duel-7:result2"})"));
    EXPECT_EQ(Port_RankedActive(), 1);
    KrvDiscovery_End(kGen);
    EXPECT_EQ(Port_RankedActive(), 0);

    // The ranked status switches rock events on for the next ranked search.
    Port_RankedRefresh(1);
    // The status is asked for by consumer 4, so the answer goes to that inbox and not to the
    // search's inbox 0.
    Reply(4, Last("ranked_status").serial, Sj{{"enabled", true}, {"ranked_rocks", true}});
    KrvRankedView view;
    // The view itself is not checked. The call stands between the reply and the next search so
    // that the rock flag is known when the wire name is built, which then ends in ":rock1".
    Port_RankedView(&view);
    Port_RankedSearch(1);
    ASSERT_EQ(Begin(3, kOwn, kGen + 1), 1);
    EXPECT_EQ(Last("ranked_queue").args["wire"], "krv-duel-7:result2:rock1");

    // Arming is used up: the next quick search is not ranked.
    ASSERT_EQ(Begin(3, kOwn, kGen + 2, "T"), 1);
    EXPECT_EQ(Last("queue").args, Sj::parse(R"({"capacity":8,"content":"0123456789abcdef","mode":"duel",
        "name":"Player One","rock_version":1,"rules":"T","wire":"krv-duel-7"})"));
    EXPECT_EQ(Port_RankedActive(), 0);

    // Holds for one creation. The first lobby is listed and its "D10" gives way to
    // "public-tournament"; the second, begun with the same arguments, is unlisted and sends "D10".
    KrvDiscovery_CreatePrivacy(1, 1);
    ASSERT_EQ(Begin(5, kOwn, kGen + 3, "D10"), 1);
    EXPECT_EQ(Last("create").args, Sj::parse(R"({"capacity":34,"content":"0123456789abcdef","listed":true,
        "mode":"lobby","name":"Player One","rules":"public-tournament","wire":"krv-duel-7"})"));
    ASSERT_EQ(Begin(5, kOwn, kGen + 4, "D10"), 1);
    EXPECT_EQ(Last("create").args["listed"], false);
    EXPECT_EQ(Last("create").args["rules"], "D10");

    // A null code and a null queue are accepted, the code being sent as an empty string. A null
    // name is refused, as BadBeginChangesNothing shows. The long name is cut to 19 characters, the
    // last of which is the space after "than".
    ASSERT_EQ(KrvDiscovery_Begin(kGen + 5, 4, 7, kContent, "A name longer than nineteen", nullptr, kOwn, nullptr), 1);
    EXPECT_EQ(Last("join").args["role"], "spectator");
    EXPECT_EQ(Last("join").args["code"], "");
    EXPECT_EQ(Last("join").args["name"], "A name longer than ");
}

// Signals that arrive before the room is known are held in a queue of sixteen. Which room they
// belong to is checked at admission, so those of other rooms take up places until then.
TEST_F(Discovery, SeventeenthEarlySignalIsDropped) {
    Refuse("turn_credentials");
    const Sj host = Sj::array({"203.0.113.7:40000"});
    const char *other = "99999999-0000-4000-8000-000000000000";
    // Sixteen signals of another room fill the queue: the host's, seventeenth, is dropped.
    ASSERT_EQ(Begin(2), 1);
    for (int i = 0; i < 16; i++) Event(0, "krv.signal", Signal(1, host, other));
    Event(0, "krv.signal", Signal(1, host));
    ASSERT_TRUE(Poll());
    EXPECT_EQ(krvonline::DiscoveryViewForTest().earlySignals, 16u);
    Admit(2, Room(2, {Member(1, "Host"), Member(2, "Player One")}));
    EXPECT_EQ(krvonline::DiscoveryViewForTest().earlySignals, 0u) << "signals of another room go";
    // The credentials are refused, so no relay is being waited for: the search stays at 1 because
    // the host's only signal was the one dropped.
    EXPECT_EQ(st.state, 1);
    EXPECT_EQ(st.peerCount, 0);

    // Kept among the first sixteen, the host's signal is taken as soon as the room is known.
    ASSERT_EQ(Begin(2, kOwn, kGen + 1), 1);
    Event(0, "krv.signal", Signal(1, host));
    // Again seventeen signals, now with the host's first. The queue turns away the newest and does
    // not push out the oldest, so the host's is still there at admission.
    for (int i = 0; i < 16; i++) Event(0, "krv.signal", Signal(1, host, other));
    ASSERT_TRUE(Poll(kGen + 1));
    Reply(0, Last("join").serial, Room(2, {Member(1, "Host"), Member(2, "Player One")}));
    ASSERT_TRUE(Poll(kGen + 1));
    EXPECT_EQ(st.state, 3);
    EXPECT_STREQ(st.peerAddr[0], "203.0.113.7:40000");
    EXPECT_STREQ(st.peerName, "Host");
    EXPECT_EQ(st.role, 2);
}

// One address sent by the host and the text expected in the status. The two can differ, since a
// relayed address is rewritten on the way in.
struct EndpointCase {
    const char *name;
    const char *sent;
    const char *kept;  // "" when the signal is refused
};

class DiscoveryEndpoints : public Discovery, public ::testing::WithParamInterface<EndpointCase> {};

TEST_P(DiscoveryEndpoints, OnlyNumericEndpointsReachTheStatus) {
    const EndpointCase &c = GetParam();
    // The address is the only one in the signal. If it is refused nothing is left, and the guest
    // stays at state 1 as though the host had sent no signal.
    GuestWithHost(Sj::array({c.sent}));
    if (*c.kept) {
        EXPECT_EQ(st.state, 3);
        EXPECT_EQ(st.peerCount, 1);
        EXPECT_STREQ(st.peerAddr[0], c.kept);
    } else {
        EXPECT_EQ(st.state, 1);
        EXPECT_EQ(st.peerCount, 0);
    }
}

// Brackets around an IPv4 address mark it as relayed, which is how this side announces its own
// relay, and they become the "relay=" prefix. Around IPv6 they are plain notation and stay. A
// "seen=" entry is made by the receiver for its watch list and is refused when a peer sends one.
INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryEndpoints,
    ::testing::Values(EndpointCase{"Ipv4", "203.0.113.7:40000", "203.0.113.7:40000"},
                      EndpointCase{"BracketedIpv4IsRelayed", "[127.0.0.1]:4000", "relay=127.0.0.1:4000"},
                      EndpointCase{"Ipv6Unchanged", "[::1]:4000", "[::1]:4000"},
                      EndpointCase{"Ipv6Long", "[2001:db8::7]:61000", "[2001:db8::7]:61000"},
                      EndpointCase{"RelayAsSent", "relay=198.51.100.2:3478", "relay=198.51.100.2:3478"},
                      EndpointCase{"HostName", "peer.example:4000", ""},
                      EndpointCase{"RelayName", "relay=turn.example:3478", ""},
                      EndpointCase{"NoPort", "203.0.113.7", ""}, EndpointCase{"PortZero", "203.0.113.7:0", ""},
                      EndpointCase{"PortTooLarge", "203.0.113.7:65536", ""}, EndpointCase{"ShortIpv4", "10.1:4000", ""},
                      EndpointCase{"Ipv6Bare", "::1:4000", ""}, EndpointCase{"Seen", "seen=203.0.113.7", ""},
                      EndpointCase{"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Discovery, MalformedSignalsAreRefused) {
    // One bad entry does not spoil the list: the host name is skipped, and the relayed address
    // moves up to index 0 and is enough for state 3.
    GuestWithHost(Sj::array({"peer.example:1", "[127.0.0.1]:4000"}));
    ASSERT_EQ(st.state, 3);
    ASSERT_EQ(st.peerCount, 1) << "names are left out";
    EXPECT_STREQ(st.peerAddr[0], "relay=127.0.0.1:4000");
    const Sj refused[] = {
        Signal(1, Sj::array({"1.1.1.1:1", "1.1.1.2:1", "1.1.1.3:1", "1.1.1.4:1", "1.1.1.5:1"})),
        Signal(1, Sj::array()),
        Signal(1, Sj::array({std::string(64, '1')})),
        Signal(1, Sj::array({7})),
        Signal(9, Sj::array({"198.51.100.9:9"})),  // no such member
        Signal(0, Sj::array({"198.51.100.9:9"})),
        Signal(1, Sj::array({"198.51.100.9:9"}), "99999999-0000-4000-8000-000000000000"),
        Sj{{"generation", kRoomGeneration}, {"from", 1}, {"channel", "duel"}, {"kind", "udp"}, {"body", "x"}},
        Sj{{"generation", kRoomGeneration},
           {"from", 1},
           {"channel", "tag"},
           {"kind", "udp"},
           {"body", {{"addresses", {"198.51.100.9:9"}}}}},
    };
    // The events only wait in the inbox here; the single poll below goes through all nine.
    for (const Sj &signal : refused) Event(0, "krv.signal", signal);
    ASSERT_TRUE(Poll());
    EXPECT_STREQ(st.peerAddr[0], "relay=127.0.0.1:4000");
    EXPECT_EQ(st.peerCount, 1);
}

// The relay is settled in steps: credentials asked for, received, taken by the caller, then the
// allocated address handed back through TurnReady. Until the last step the state stays below 3,
// though the host's address is already known, and no announcement goes out.
TEST_F(Discovery, StatusStaysBelowThreeUntilTheRelayIsReady) {
    ASSERT_EQ(Begin(2), 1);
    Admit(2, Room(2, {Member(1, "Host"), Member(2, "Player One")}));
    SentCommand turn = Last("turn_credentials");
    ASSERT_NE(turn.serial, 0u);
    EXPECT_EQ(turn.args, (Sj{{"generation", kRoomGeneration}}));
    Event(0, "krv.signal", Signal(1, Sj::array({"203.0.113.7:40000"})));
    ASSERT_TRUE(Poll());
    EXPECT_LT(st.state, 3) << "while the credentials are asked for";
    EXPECT_EQ(SentCount("signal"), 0u) << "no announcement before the relay is settled";

    Reply(0, turn.serial, TurnBody(3600));
    ASSERT_TRUE(Poll());
    EXPECT_LT(st.state, 3) << "while the credentials wait";
    KrvRoomTurn credentials{};
    // Taking the credentials joins host name and port into one "host:port" text and empties the
    // slot, so a second call returns 0.
    ASSERT_EQ(KrvDiscovery_TakeTurn(kGen, &credentials), 1);
    EXPECT_STREQ(credentials.server, "turn.loop.test:3478");
    EXPECT_STREQ(credentials.username, "user");
    EXPECT_STREQ(credentials.password, "pw");
    EXPECT_EQ(KrvDiscovery_TakeTurn(kGen, &credentials), 0) << "taken once";
    ASSERT_TRUE(Poll());
    EXPECT_LT(st.state, 3) << "while the relay is allocated";

    // The caller reports the allocated address in brackets. The announcement lists the own address
    // first and this one after it, still in brackets, so that the receiver can tell it is relayed.
    KrvDiscovery_TurnReady(kGen, "[127.0.0.1]:41002");
    ASSERT_TRUE(Poll());
    EXPECT_EQ(st.state, 3);
    EXPECT_STREQ(st.peerAddr[0], "203.0.113.7:40000");
    SentCommand announce = Last("signal");
    EXPECT_EQ(announce.args["to"], 1);
    EXPECT_EQ(announce.args["body"]["addresses"], Sj::parse(R"(["127.0.0.1:40002","[127.0.0.1]:41002"])"));
    EXPECT_EQ(announce.args["body"]["nonce"], "0a1b2c3d00004000800000000000c0de");
    EXPECT_EQ(announce.args["generation"], kRoomGeneration);
    EXPECT_EQ(announce.args["channel"], "duel");
    EXPECT_EQ(announce.args["kind"], "udp");

    // The room changing does not ask for credentials again.
    Event(0, "krv.room", Room(2, {Member(1, "Host"), Member(2, "Player One"), Member(3, "Watcher", "spectator")}));
    ASSERT_TRUE(Poll());
    EXPECT_EQ(SentCount("turn_credentials"), 1u);
}

// A complete reply to the credential request and whether TakeTurn should then hand it out.
struct TurnCase {
    const char *name;
    Sj body;
    bool accepted;
};

class DiscoveryTurn : public Discovery, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(DiscoveryTurn, CredentialsAreCheckedBeforeUse) {
    const TurnCase &c = GetParam();
    ASSERT_EQ(Begin(2), 1);
    Admit(2, Room(2, {Member(1, "Host"), Member(2, "Player One")}));
    Reply(0, Last("turn_credentials").serial, c.body);
    ASSERT_TRUE(Poll());
    KrvRoomTurn credentials{};
    EXPECT_EQ(KrvDiscovery_TakeTurn(kGen, &credentials), c.accepted ? 1 : 0);
    // Without a relay the announcement goes out at once.
    EXPECT_EQ(SentCount("signal"), c.accepted ? 0u : 1u);
}

// The first two cases mark the limit on the remaining time: 121 seconds is accepted, 120 is not.
// Credentials must outlast it by at least one second.
INSTANTIATE_TEST_SUITE_P(Table, DiscoveryTurn,
                         ::testing::Values(TurnCase{"Good", TurnBody(121), true},
                                           TurnCase{"ExpiresIn120s", TurnBody(120), false},
                                           TurnCase{"Underscore", TurnBody(3600, "turn_1.test"), false},
                                           TurnCase{"OneLetterHost", TurnBody(3600, "t"), false},
                                           TurnCase{"PortZero",
                                                    [] {
                                                        // Each of these cases starts from a body that would
                                                        // be accepted and changes one field, so the refusal
                                                        // can only come from that field.
                                                        Sj b = TurnBody(3600);
                                                        b["udp_port"] = 0;
                                                        return b;
                                                    }(),
                                                    false},
                                           TurnCase{"PortText",
                                                    [] {
                                                        Sj b = TurnBody(3600);
                                                        // The right number, but as text: it is refused and
                                                        // not converted.
                                                        b["udp_port"] = "3478";
                                                        return b;
                                                    }(),
                                                    false},
                                           TurnCase{"LongUser",
                                                    [] {
                                                        Sj b = TurnBody(3600);
                                                        b["username"] = std::string(129, 'u');
                                                        return b;
                                                    }(),
                                                    false},
                                           TurnCase{"EmptyPassword",
                                                    [] {
                                                        Sj b = TurnBody(3600);
                                                        b["credential"] = "";
                                                        return b;
                                                    }(),
                                                    false},
                                           TurnCase{"NulInUser",
                                                    [] {
                                                        Sj b = TurnBody(3600);
                                                        // The explicit length keeps the zero byte and the
                                                        // "b" after it. Without it the string would end at
                                                        // "a" and be an ordinary user name.
                                                        b["username"] = std::string("a\0b", 3);
                                                        return b;
                                                    }(),
                                                    false},
                                           TurnCase{"NotReady",
                                                    [] {
                                                        Sj b = TurnBody(3600);
                                                        b["state"] = "pending";
                                                        return b;
                                                    }(),
                                                    false},
                                           TurnCase{"Error", Sj{{"error", "RATE_LIMITED"}}, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Discovery, CredentialRequestTimesOut) {
    ASSERT_EQ(Begin(2), 1);
    Admit(2, Room(2, {Member(1, "Host"), Member(2, "Player One")}));
    const unsigned serial = Last("turn_credentials").serial;
    // The request is given 2500 ms: at 2499 the search still holds its announcement back, and at
    // 2500 it goes on without a relay.
    gRoomsNow += 2499;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(SentCount("signal"), 0u);
    gRoomsNow += 1;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(SentCount("signal"), 1u) << "announced without a relay";
    // The answer carries the serial of a request already given up. Taking it would bring up a
    // relay after the peer had been sent addresses without one.
    Reply(0, serial, TurnBody(3600));
    ASSERT_TRUE(Poll());
    KrvRoomTurn credentials{};
    EXPECT_EQ(KrvDiscovery_TakeTurn(kGen, &credentials), 0) << "a late answer is nobody's";
}

TEST_F(Discovery, AnnouncementsRepeatUntilConfirmed) {
    Refuse("turn_credentials");
    ASSERT_EQ(Begin(2), 1);
    Admit(2, Room(2, {Member(1, "Host"), Member(2, "Player One")}));
    ASSERT_EQ(SentCount("signal"), 1u);
    // Refused by the backend: tried again after 2 s; rate limited: after 15 s.
    Reply(0, Last("signal").serial, Sj{{"error", "PEER_NOT_FOUND"}});
    // The clock moves before the refusal is polled, so the 2 s run from the sending and not from
    // the reading: the poll at 1999 ms takes in the refusal and sends nothing, the one at 2000 ms
    // sends again.
    gRoomsNow += 1999;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(SentCount("signal"), 1u);
    gRoomsNow += 1;
    ASSERT_TRUE(Poll());
    ASSERT_EQ(SentCount("signal"), 2u);
    Reply(0, Last("signal").serial, Sj{{"error", "RATE_LIMITED"}});
    // This poll takes in the rate limit before the clock moves, so the 15000 ms are counted from
    // here: nothing at 14999, the third announcement at 15000.
    ASSERT_TRUE(Poll());
    gRoomsNow += 14999;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(SentCount("signal"), 2u);
    gRoomsNow += 1;
    ASSERT_TRUE(Poll());
    ASSERT_EQ(SentCount("signal"), 3u);
    // The "sent" state is the confirmation that ends the repeats. A further minute brings no
    // fourth announcement.
    Reply(0, Last("signal").serial, Sj{{"state", "sent"}});
    gRoomsNow += 60000;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(SentCount("signal"), 3u) << "confirmed";
    // The backend link came back: everything is announced again after a refresh.
    Event(0, "krv.ready", Sj::object());
    ASSERT_TRUE(Poll());
    // Either is enough: the refresh may still be noted as due or may already have gone out as a
    // "get". The fourth announcement is checked once that request has been answered with the room.
    EXPECT_TRUE(krvonline::DiscoveryViewForTest().refreshRoom || SentCount("get") > 0);
    Reply(0, Last("get").serial, Room(2, {Member(1, "Host"), Member(2, "Player One")}));
    ASSERT_TRUE(Poll());
    EXPECT_EQ(SentCount("signal"), 4u);
}

TEST_F(Discovery, TwoRateLimitsDelayTheAdmissionAndTheThirdFails) {
    ASSERT_EQ(Begin(2), 1);
    Reply(0, Last("join").serial, Sj{{"error", "RATE_LIMITED"}});
    ASSERT_TRUE(Poll());
    EXPECT_EQ(st.state, 1);
    // The wait doubles. The first limit is answered by a join after 15000 ms and the second by one
    // after 30000 ms. The reply at the end of the second pass is the third limit, and it ends the
    // search with state -1.
    for (uint64_t delay : {15000u, 30000u}) {
        gRoomsNow += delay - 1;
        ASSERT_TRUE(Poll());
        const size_t joins = SentCount("join");
        gRoomsNow += 1;
        ASSERT_TRUE(Poll());
        ASSERT_EQ(SentCount("join"), joins + 1) << "repeated after " << delay << " ms";
        EXPECT_EQ(st.state, 1);
        Reply(0, Last("join").serial, Sj{{"error", "RATE_LIMITED"}});
        ASSERT_TRUE(Poll());
    }
    EXPECT_EQ(st.state, -1);
    EXPECT_STREQ(st.error, "Too many requests. Wait a moment, then try again.");
}

TEST_F(Discovery, RefusedRepeatIsTriedEverySecond) {
    ASSERT_EQ(Begin(2), 1);
    Reply(0, Last("join").serial, Sj{{"error", "RATE_LIMITED"}});
    ASSERT_TRUE(Poll());
    // Here the request cannot be sent at all, which is different from a refusal by the backend:
    // there is no answer to wait for, so the next try is set 1000 ms ahead.
    Refuse("join");
    gRoomsNow += 15000;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(krvonline::DiscoveryViewForTest().admissionRetryAt, gRoomsNow.load() + 1000);
    Refuse("join", false);
    gRoomsNow += 1000;
    ASSERT_TRUE(Poll());
    // The join sent by Begin and the one that now goes through. The refused attempt in between is
    // not counted.
    EXPECT_EQ(SentCount("join"), 2u);
}

struct ErrorCase {
    const char *code;
    const char *text;
};

class DiscoveryErrors : public Discovery, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DiscoveryErrors, AdmissionErrorsShowTheirText) {
    const ErrorCase &c = GetParam();
    ASSERT_EQ(Begin(2), 1);
    Reply(0, Last("join").serial, Sj{{"error", c.code}});
    ASSERT_TRUE(Poll());
    EXPECT_EQ(st.state, -1);
    EXPECT_STREQ(st.error, c.text);
}

// A code without a text of its own gets the same message as SIGNALING_UNAVAILABLE. The last case
// holds format and escape bytes, and shows that the code itself does not appear in the text on
// screen.
INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryErrors,
    ::testing::Values(
        ErrorCase{"ROUTE_RECOVERING", "The online room service is changing over. Wait a moment and try again."},
        ErrorCase{"ALREADY_IN_ROOM", "Leave the current online room before joining another."},
        ErrorCase{"ROOM_FULL", "Someone has already joined that room."},
        ErrorCase{"ROOM_NOT_FOUND", "No room with that code."},
        ErrorCase{"BAD_CAPACITY", "The room settings are invalid. Review them and try again."},
        ErrorCase{"UPDATE_REQUIRED",
                  "This is an old or incompatible version. Please update the complete KRV launcher."},
        ErrorCase{"RANKED_UNAVAILABLE", "Ranked is temporarily unavailable. Please try again later."},
        ErrorCase{"SIGNALING_UNAVAILABLE", "The matchmaking service could not be reached (is the network up?)."},
        ErrorCase{"SOMETHING_NEW", "The matchmaking service could not be reached (is the network up?)."},
        ErrorCase{"%s%n\x1b[31m", "The matchmaking service could not be reached (is the network up?)."}),
    [](const auto &info) {
        std::string name;
        // Test names may hold only letters and digits, so ROOM_FULL becomes ROOMFULL, and the last
        // code shrinks to "sn31m", which is given a readable name. The cast is needed because
        // isalnum is undefined for negative char values.
        for (const char *p = info.param.code; *p; p++)
            if (isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name == "sn31m" ? std::string("FormatAndControlBytes") : name;
    });

TEST_F(Discovery, AtStateThreeErrorsNoLongerFail) {
    GuestWithHost(Sj::array({"203.0.113.7:40000"}));
    ASSERT_EQ(st.state, 3);
    Event(0, "krv.ready", Sj::object());
    ASSERT_TRUE(Poll());
    SentCommand refresh = Last("get");
    ASSERT_NE(refresh.serial, 0u);
    // During admission this code ends the search. With the peer's addresses already handed out at
    // state 3 the room is no longer needed, so the state stays and no text is set.
    Reply(0, refresh.serial, Sj{{"error", "ROOM_NOT_FOUND"}});
    ASSERT_TRUE(Poll());
    EXPECT_EQ(st.state, 3);
    EXPECT_STREQ(st.error, "");
}

TEST_F(Discovery, SignallingDownFailsAfter45Seconds) {
    ASSERT_EQ(Begin(2), 1);
    krvsignal::SetStatusForTest(-1);
    // The limit must be passed, not just reached: at exactly 45000 ms the search still waits, and
    // at 45001 it fails.
    gRoomsNow += 45000;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(st.state, 1);
    gRoomsNow += 1;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(st.state, -1);
    EXPECT_STREQ(st.error, "The matchmaking service could not be reached (is the network up?).");
}

TEST_F(Discovery, HostRefreshesLeasesAndSeesWatchers) {
    Refuse("turn_credentials");
    ASSERT_EQ(Begin(1), 1);
    Admit(1, Room(1, {Member(1, "Player One")}));
    EXPECT_EQ(st.state, 2);
    EXPECT_EQ(st.role, 1);
    EXPECT_STREQ(st.code, "KRAAAB");
    // Refreshed every 3.5 s while waiting for a peer, one at a time.
    ASSERT_EQ(SentCount("get"), 1u);
    gRoomsNow += 3500;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(SentCount("get"), 1u) << "one refresh in flight";
    Reply(0, Last("get").serial, Sj{{"error", "RATE_LIMITED"}});
    ASSERT_TRUE(Poll());
    // A rate limit replaces the 3.5 s rhythm with a wait of 15 s, counted from the poll that read
    // it: still one "get" at 14999 ms, the second at 15000.
    gRoomsNow += 14999;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(SentCount("get"), 1u);
    gRoomsNow += 1;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(SentCount("get"), 2u);
    EXPECT_EQ(SentCount("lease"), 0u);
    // 18.5 s have passed since Begin without a lease. This minute makes it due, and although it
    // comes late in one jump, one lease goes out.
    gRoomsNow += 60000;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(SentCount("lease"), 1u);

    // A player and a spectator: the player's addresses are the peer's, the spectator is watched.
    Event(0, "krv.room", Room(1, {Member(1, "Player One"), Member(2, "Rival"), Member(3, "Watcher", "spectator")}));
    Event(0, "krv.signal", Signal(3, Sj::array({"198.51.100.3:5000", "[127.0.0.1]:6000"})));
    ASSERT_TRUE(Poll());
    EXPECT_EQ(st.state, 2);
    // Two addresses become three entries: both in the order sent, then "seen=" with the direct
    // address without its port. The rival has sent no addresses yet, so the state is still 2.
    EXPECT_EQ(st.watchCount, 3);
    EXPECT_STREQ(st.watchAddr[0], "198.51.100.3:5000");
    EXPECT_STREQ(st.watchAddr[1], "relay=127.0.0.1:6000");
    EXPECT_STREQ(st.watchAddr[2], "seen=198.51.100.3");
    const int gen = st.watchGen;
    EXPECT_GT(gen, 0);
    Event(0, "krv.signal", Signal(2, Sj::array({"203.0.113.2:7000"})));
    ASSERT_TRUE(Poll());
    EXPECT_EQ(st.state, 3);
    EXPECT_STREQ(st.peerAddr[0], "203.0.113.2:7000");
    EXPECT_STREQ(st.peerName, "Rival");
    EXPECT_EQ(SentCount("signal"), 2u) << "announced to both";
}

TEST_F(Discovery, LobbyHostStaysAtTwoAndWatchesEveryMember) {
    Refuse("turn_credentials");
    ASSERT_EQ(Begin(5), 1);
    Admit(5, Room(1, {Member(1, "Player One"), Member(2, "B"), Member(3, "C")}, "lobby"));
    Event(0, "krv.signal", Signal(2, Sj::array({"198.51.100.2:5000"})));
    Event(0, "krv.signal", Signal(3, Sj::array({"198.51.100.3:5000"})));
    ASSERT_TRUE(Poll());
    EXPECT_EQ(st.state, 2);
    EXPECT_EQ(st.lobby, 1);
    // Two entries for each of the two other members, the address and its "seen=" form, so index 3
    // is the second one of member 3. Unlike in a duel, known addresses do not take a lobby host to
    // state 3.
    EXPECT_EQ(st.watchCount, 4);
    EXPECT_STREQ(st.watchAddr[3], "seen=198.51.100.3");
}

TEST_F(Discovery, RoomsBeyondTheirCapacityAreCut) {
    Refuse("turn_credentials");
    ASSERT_EQ(Begin(1), 1);
    std::vector<Sj> members, udp;
    for (unsigned p = 1; p <= 60; p++) {
        members.push_back(Member(p, "M"));
        udp.push_back(Sj{{"peer", p}, {"addresses", {"198.51.100." + std::to_string(p) + ":5000"}}});
    }
    Sj room = Room(1, members);
    // The room also brings addresses for all 60 peers, so the cut has to hold for these as well as
    // for the member list and the signals that follow.
    room["udp"] = udp;
    Admit(1, room);
    EXPECT_EQ(SentCount("signal"), 7u) << "peers 2 to 8 of a duel room";
    // Peers 9 to 60 are not among the eight members kept, so their signals must not add address or
    // retry entries beyond the seven for peers 2 to 8.
    for (unsigned p = 2; p <= 60; p++) Event(0, "krv.signal", Signal(p, Sj::array({"203.0.113.9:9"})));
    ASSERT_TRUE(Poll());
    krvonline::DiscoveryView view = krvonline::DiscoveryViewForTest();
    EXPECT_LE(view.addresses, 7u);
    EXPECT_LE(view.retryAt, 7u);
    EXPECT_LE(view.earlySignals, 16u);

    // A lobby reads 34 members; the watch list keeps its 165 entries.
    ASSERT_EQ(Begin(5, kOwn, kGen + 1), 1);
    members.clear();
    for (unsigned p = 1; p <= 60; p++) members.push_back(Member(p, "M"));
    Reply(0, Last("create").serial, Room(1, members, "lobby"));
    ASSERT_TRUE(KrvDiscovery_Poll(kGen + 1, &st));
    for (unsigned p = 2; p <= 60; p++)
        Event(0, "krv.signal",
              Signal(p, Sj::array({"203.0.113.1:1", "203.0.113.2:2", "203.0.113.3:3", "203.0.113.4:4"})));
    ASSERT_TRUE(KrvDiscovery_Poll(kGen + 1, &st));
    view = krvonline::DiscoveryViewForTest();
    EXPECT_LE(view.addresses, 33u);
    // Of the 34 members read, 33 are others. Four addresses and one "seen=" entry for each make 33
    // * 5 = 165, so the watch list is exactly full.
    EXPECT_EQ(st.watchCount, 165);
}

TEST_F(Discovery, EndCancelsAWaitAndLeavesTheRoom) {
    ASSERT_EQ(Begin(3), 1);
    // A "waiting" reply admits the search to the queue but gives no room yet. From here End has a
    // wait to cancel.
    Reply(0, Last("queue").serial, Sj{{"state", "waiting"}});
    ASSERT_TRUE(Poll());
    // A waiting search queues again once a minute.
    gRoomsNow += 60000;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(SentCount("queue"), 2u);
    KrvDiscovery_End(kGen);
    std::vector<SentCommand> all = Sent();
    ASSERT_GE(all.size(), 2u);
    // The cancel comes before the leave. The leave carries no generation because no room was ever
    // known.
    EXPECT_EQ(all[all.size() - 2].op, "cancel");
    EXPECT_EQ(all.back().op, "leave");
    EXPECT_EQ(all.back().args, Sj::object());
    EXPECT_FALSE(Poll());

    // The matched room arrives as an event while waiting; End names its generation.
    ASSERT_EQ(Begin(3, kOwn, kGen + 1), 1);
    Reply(0, Last("queue").serial, Sj{{"state", "waiting"}});
    // The match clears the waiting flag, so the End below sends no cancel, and its leave names the
    // room that was given.
    Event(0, "krv.room", Room(2, {Member(1, "Other"), Member(2, "Player One")}));
    ASSERT_TRUE(KrvDiscovery_Poll(kGen + 1, &st));
    EXPECT_FALSE(krvonline::DiscoveryViewForTest().waiting);
    KrvDiscovery_End(kGen + 1);
    EXPECT_EQ(Last("leave").args, (Sj{{"generation", kRoomGeneration}}));
    EXPECT_NE(Sent()[Sent().size() - 2].op, "cancel");
}

TEST_F(Discovery, CountsAreAskedEveryThirtySeconds) {
    int counts[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(KrvDiscovery_Counts(7, kContent, counts), 0);
    // A second call while the request is out returns 0 again and sends nothing more.
    EXPECT_EQ(KrvDiscovery_Counts(7, kContent, counts), 0);
    ASSERT_EQ(SentCount("counts"), 1u);
    EXPECT_EQ(Last("counts").args, Sj::parse(R"({"content":"0123456789abcdef","wire":"krv-duel-7"})"));
    // The error decides, even with a count beside it: the call returns 0, and the next request
    // still waits until 30 s after the first.
    Reply(0, Last("counts").serial, Sj{{"error", "RATE_LIMITED"}, {"S", 5}});
    EXPECT_EQ(KrvDiscovery_Counts(7, kContent, counts), 0);
    gRoomsNow += 29999;
    EXPECT_EQ(KrvDiscovery_Counts(7, kContent, counts), 0);
    EXPECT_EQ(SentCount("counts"), 1u);
    gRoomsNow += 1;
    KrvDiscovery_Counts(7, kContent, counts);
    ASSERT_EQ(SentCount("counts"), 2u);
    Reply(0, Last("counts").serial, Sj{{"S", 5}, {"T", 2}, {"D10", 1}, {"D15", -4}, {"D20", 5000000000ull}});
    EXPECT_EQ(KrvDiscovery_Counts(7, kContent, counts), 1);
    // Counts are brought into the range 0 to 1000000: -4 becomes 0, and 5000000000, which does not
    // fit a 32-bit int, becomes 1000000.
    EXPECT_EQ(std::vector<int>(counts, counts + 5), (std::vector<int>{5, 2, 1, 0, 1000000}));

    int tag[3] = {};
    // The tag counts are asked for at once, though the duel counts were requested at this same
    // clock time: each kind keeps its own interval.
    EXPECT_EQ(KrvDiscovery_TagCounts(kContent, tag), 0);
    EXPECT_EQ(Last("counts").args["wire"], "krv-p2p-2");
    Reply(0, Last("counts").serial, Sj{{"T2", 3}, {"T5", 1}, {"F6", 2}});
    EXPECT_EQ(KrvDiscovery_TagCounts(kContent, tag), 1);
    EXPECT_EQ(std::vector<int>(tag, tag + 3), (std::vector<int>{3, 1, 2}));
}

TEST_F(Discovery, RoomMembersCardsAndRatings) {
    Port_RankedSearch(1);
    Refuse("turn_credentials");
    ASSERT_EQ(Begin(3), 1);
    Sj rival = Member(1, "Rival");
    // Values outside their range are brought into it: the rating of 250000 reads as 100000 and the
    // -3 wins as 0. The avatar has 36 characters and must come through whole.
    rival.update(Sj{{"rating", 250000},
                    {"wins", -3},
                    {"losses", 4},
                    {"card", {{"name_color", 3}, {"media", {{"avatar", "0123456789abcdef0123456789abcdef0123"}}}}}});
    Sj floaty = Member(3, "Floaty");
    // The wins of 2.5 void the whole record, the valid loss included, while the card is still
    // read. The negative rating counts as no rating, -1.
    floaty.update(Sj{{"wins", 2.5}, {"losses", 1}, {"rating", -5}, {"card", {{"decoration", 2}}}});
    // Shares the rival's name but only watches. It stands after the rival in this room and before
    // it in the next, so a lookup that ignored roles would find it there first.
    Sj watcher = Member(4, "Rival", "spectator");
    watcher["rating"] = 10;
    Reply(0, Last("ranked_queue").serial, Room(2, {rival, Member(2, "Player One"), floaty, watcher}));
    ASSERT_TRUE(Poll());

    KrvProfileCard card;
    EXPECT_EQ(Port_ProfileCardForPlayer("Rival", &card), 1);
    EXPECT_EQ(card.nameColor, 3);
    EXPECT_STREQ(card.avatar, "0123456789abcdef0123456789abcdef0123");
    EXPECT_EQ(card.hasRankedRecord, 1);
    EXPECT_EQ(card.rankedWins, 0);
    EXPECT_EQ(card.rankedLosses, 4);
    EXPECT_EQ(Port_ProfileCardForPlayer("Floaty", &card), 1);
    EXPECT_EQ(card.decoration, 2);
    EXPECT_EQ(card.hasRankedRecord, 0) << "a float is no record";
    EXPECT_EQ(Port_ProfileCardForPlayer("Nobody", &card), 0);
    // The card still held Floaty's decoration of 2. A failed lookup clears it, so nothing of the
    // earlier player remains.
    EXPECT_EQ(card.decoration, 0);
    EXPECT_EQ(Port_RankedRivalPoints("Rival"), 100000);
    EXPECT_EQ(Port_ProfileRankedRating("Rival"), 100000);
    EXPECT_EQ(Port_RankedRivalPoints("Floaty"), -1);
    EXPECT_EQ(Port_RankedRivalPoints(""), -1);
    EXPECT_EQ(Port_RankedRivalPoints(nullptr), -1);

    // Outside a ranked room: no rating, no record; a spectator of the name is never the one.
    ASSERT_EQ(Begin(2, kOwn, kGen + 1), 1);
    Reply(0, Last("join").serial, Room(2, {watcher, Member(2, "Player One"), rival}));
    ASSERT_TRUE(KrvDiscovery_Poll(kGen + 1, &st));
    // The same member with the same rating as before, but the room was joined by code, so rating
    // and record are withheld while the card's colour is still given.
    EXPECT_EQ(Port_RankedRivalPoints("Rival"), -1);
    EXPECT_EQ(Port_ProfileCardForPlayer("Rival", &card), 1);
    EXPECT_EQ(card.hasRankedRecord, 0);
    EXPECT_EQ(card.nameColor, 3) << "the player, not the spectator before it";
    KrvDiscovery_End(kGen + 1);
    EXPECT_EQ(Port_ProfileCardForPlayer("Rival", &card), 0) << "no room after End";
}

TEST_F(Discovery, RockSeedOfARankedRoom) {
    Port_RankedSearch(1);
    Refuse("turn_credentials");
    ASSERT_EQ(Begin(3), 1);
    Sj room = Room(2, {Member(1, "Rival"), Member(2, "Player One")});
    room["ranked_rock_seed"] = 8388609;
    // The seed of a quick match, present beside the ranked one. It must not step in when the
    // ranked seed is refused: the result is 0, not 12.
    room["quick_rock_seed"] = 12;
    Reply(0, Last("ranked_queue").serial, room);
    ASSERT_TRUE(Poll());
    EXPECT_EQ(Port_RankedRockSeed(), 0) << "out of range";
    // The largest seed accepted, one below the value refused above. It arrives as a room event, so
    // the seed follows later news of the room and is not fixed at admission.
    room["ranked_rock_seed"] = 8388608;
    Event(0, "krv.room", room);
    ASSERT_TRUE(Poll());
    EXPECT_EQ(Port_RankedRockSeed(), 8388608);
    KrvDiscovery_End(kGen);
    EXPECT_EQ(Port_RankedRockSeed(), 0);
}

}  // namespace
