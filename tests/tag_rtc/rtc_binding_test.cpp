// Binding the WebRTC library once per run from the program's lib/ folder, the ICE server lists
// with their credential encoders, and the configuration every connection gets.
#include <gtest/gtest.h>

#include <cstring>

#include "port/core/settings.h"
#include "rtc_fixture.h"

namespace {
class RtcBinding : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        PeerRtc_ResetForTest();
    }
    void TearDown() override { PeerRtc_ResetForTest(); }
};

struct BindCase {
    const char *name;
    const char *library;  // null: lib/ stays empty
};

class RtcBindingRefused : public RtcBinding, public ::testing::WithParamInterface<BindCase> {};

// Not bound, and a good library placed there later in the run is not tried.
TEST_P(RtcBindingRefused, StaysUnboundForTheRun) {
    // With a null library the helper does not create lib/ at all, which is why the folder is made
    // further down before the good file is copied in.
    const std::string folder = RtcProgramFolder(std::string("bind_") + GetParam().name, GetParam().library);
    PeerRtc_SetBaseForTest(folder.c_str());
    EXPECT_FALSE(PeerRtc_Load(RtcSide::Room));
    EXPECT_FALSE(PeerRtc_Ready(RtcSide::Room));
    // The entry table can be read even after a refused load. This entry is null also in the case
    // where a library file was present.
    EXPECT_EQ(PeerRtc_Lib(RtcSide::Room).rtcCreatePeerConnection, nullptr);

    // A new file, not the loaded one overwritten in place.
    std::filesystem::create_directories(folder + "lib");
    // Removing a missing file is no error, so this also serves the case without a library. In the
    // other case it is needed, because copy_file without options fails on an existing target.
    std::filesystem::remove(folder + "lib/libdatachannel.so");
    std::filesystem::copy_file(FAKE_DATACHANNEL, folder + "lib/libdatachannel.so");
    EXPECT_FALSE(PeerRtc_Load(RtcSide::Room));
    EXPECT_FALSE(PeerRtc_Ready(RtcSide::Room));
    // The other transport has its own binding: its first try finds a good library.
    const std::string good = RtcProgramFolder(std::string("bind_later_") + GetParam().name, FAKE_DATACHANNEL);
    PeerRtc_SetBaseForTest(good.c_str());
    EXPECT_TRUE(PeerRtc_Load(RtcSide::Link));
    // The base folder now holds a good library and the other side has bound it, yet this side
    // still answers false: the refusal is remembered for the side, not for the folder.
    EXPECT_FALSE(PeerRtc_Load(RtcSide::Room));
}

// The first case has no file to open. The second has one in place that is still refused, so the
// presence of a file is not enough.
INSTANTIATE_TEST_SUITE_P(Libraries, RtcBindingRefused,
                         ::testing::Values(BindCase{"none", nullptr}, BindCase{"old", FAKE_DATACHANNEL_NO_PAIR}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RtcBinding, BindsEveryEntryPointFromTheProgramsLibFolder) {
    const std::string folder = RtcProgramFolder("bind_good", FAKE_DATACHANNEL);
    PeerRtc_SetBaseForTest(folder.c_str());
    ASSERT_TRUE(PeerRtc_Load(RtcSide::Room));
    const RtcEntries &lib = PeerRtc_Lib(RtcSide::Room);
    // Reading the table as an array works only while RtcEntries holds nothing but pointer-sized
    // entries. The count comes from its size, so an entry added later is checked without a change
    // here.
    const auto *slots = reinterpret_cast<void *const *>(&lib);
    for (size_t i = 0; i < sizeof lib / sizeof(void *); i++) EXPECT_NE(slots[i], nullptr) << "entry " << i;
    EXPECT_TRUE(PeerRtc_Load(RtcSide::Room));
    EXPECT_FALSE(PeerRtc_Ready(RtcSide::Link));
}

struct EncodeCase {
    const char *text;
    const char *room;
    const char *link;
};

class RtcCredential : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(RtcCredential, EncodesAsEachTransportDoes) {
    EXPECT_EQ(RtcIce_RoomCredential(GetParam().text), GetParam().room);
    EXPECT_EQ(RtcIce_LinkCredential(GetParam().text), GetParam().link);
}

// The two encoders differ on the dot (0x2E), underscore (0x5F) and tilde (0x7E): the room escapes
// them, the link keeps them. The hyphen stays in both. The 0xFF byte must give exactly %FF, so it
// has to be formatted as an unsigned value and not sign-extended.
INSTANTIATE_TEST_SUITE_P(
    Texts, RtcCredential,
    ::testing::Values(EncodeCase{"ab:c d", "ab%3Ac%20d", "ab%3Ac%20d"},
                      EncodeCase{"a.b_c~", "a%2Eb%5Fc%7E", "a.b_c~"},
                      EncodeCase{"x+y/z=", "x%2By%2Fz%3D", "x%2By%2Fz%3D"},
                      EncodeCase{"Az09-", "Az09-", "Az09-"},
                      EncodeCase{"@?#\xff", "%40%3F%23%FF", "%40%3F%23%FF"},
                      EncodeCase{"", "", ""}));

class RtcIceLists : public RtcBinding {};

TEST_F(RtcIceLists, PeerRoomHasThreeStunServersThenTheTurnServer) {
    Port_SettingsResetForTest();
    const RtcRoomTurn turn{"user+1", "pa/ss", "turn.test", 3478};
    const auto list = RtcIce_RoomServers(&turn);
    ASSERT_EQ(list.size(), 4u);
    for (int i = 0; i < 3; i++) EXPECT_EQ(list[i].rfind("stun:", 0), 0u) << list[i];
    EXPECT_NE(list[0].find(":19302"), std::string::npos);
    EXPECT_NE(list[1].find(":19302"), std::string::npos);
    EXPECT_NE(list[2].find(":3478"), std::string::npos);
    // Only the user and credential are escaped: the plus becomes %2B and the slash %2F. The colon
    // and the at sign between the parts stay plain, since they are what splits the URI.
    EXPECT_EQ(list[3], "turn:user%2B1:pa%2Fss@turn.test:3478?transport=udp");
    EXPECT_EQ(RtcIce_RoomServers(nullptr).size(), 3u);
}

TEST_F(RtcIceLists, StunServersAreSettingsAndMayBeLeftOut) {
    Port_SettingsResetForTest();
    Port_SettingTextSave("tag_stun_1", "127.0.0.1:3478");
    Port_SettingTextSave("tag_stun_2", "");
    // A text with a space and a slash is dropped just like the empty one, so of the three room
    // entries only the first is left, with the stun: scheme put in front.
    Port_SettingTextSave("tag_stun_3", "bad host/x");
    Port_SettingTextSave("tag_link_stun", "");
    EXPECT_EQ(RtcIce_RoomServers(nullptr), std::vector<std::string>{"stun:127.0.0.1:3478"});
    EXPECT_TRUE(RtcIce_LinkServers({}).empty());
    Port_SettingsResetForTest();
}

TEST_F(RtcIceLists, TurnHostThatWouldReshapeTheUriIsLeftOut) {
    Port_SettingsResetForTest();
    // An at sign would end the credentials early and a question mark would start the query. An
    // empty host and ports outside 1 to 65535 are left out too. The three STUN servers stay in the
    // list.
    for (const RtcRoomTurn &turn : {RtcRoomTurn{"u", "c", "evil@host", 3478}, RtcRoomTurn{"u", "c", "h?x=1", 3478},
                                    RtcRoomTurn{"u", "c", "", 3478}, RtcRoomTurn{"u", "c", "host", 0},
                                    RtcRoomTurn{"u", "c", "host", 70000}})
        EXPECT_EQ(RtcIce_RoomServers(&turn).size(), 3u) << turn.host << ":" << turn.port;
}

TEST_F(RtcIceLists, DirectLinkRebuildsTheHellosTurnUris) {
    Port_SettingsResetForTest();
    // Four entries go in and two survive: the http scheme and the turn: entry without a host are
    // dropped. With the link's own STUN server in front, that makes three.
    const auto list = RtcIce_LinkServers({{"turn:relay.test:3478?transport=udp", "a.b", "c d"},
                                          {"turns:relay.test:5349", "u~", "p+"},
                                          {"http://relay.test", "u", "p"},
                                          {"turn:", "u", "p"}});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].rfind("stun:", 0), 0u);
    EXPECT_NE(list[0].find(":3478"), std::string::npos);
    EXPECT_EQ(list[1], "turn:a.b:c%20d@relay.test:3478?transport=udp");
    // The turns: scheme is kept, and no transport query is added where the hello had none.
    EXPECT_EQ(list[2], "turns:u~:p%2B@relay.test:5349");
}

struct RelayCase {
    const char *name;
    const char *switches[2];  // null: not set
    RtcSide side;
    bool hasTurn;
    bool relayOnly;
};

class RtcRelayOnly : public ::testing::TestWithParam<RelayCase> {};

TEST_P(RtcRelayOnly, OnlyInTheTestSetUp) {
    Test_ClearSwitches();
    // The switches are set by separate calls, so the cases with two rely on the second call
    // keeping the first switch.
    for (const char *sw : GetParam().switches)
        if (sw) Test_SetSwitches({sw});
    EXPECT_EQ(RtcIce_RelayOnly(GetParam().side, GetParam().hasTurn), GetParam().relayOnly);
    Test_ClearSwitches();
}

// Relay-only needs both switches. The room also needs a TURN server, since without one a
// relay-only connection would have no candidates; the link goes relay-only regardless.
INSTANTIATE_TEST_SUITE_P(
    Switches, RtcRelayOnly,
    ::testing::Values(
        RelayCase{"RoomWithTurn", {"KRV_RENDER_TEST=1", "KRV_TAG_ICE_RELAY_TEST=1"}, RtcSide::Room, true, true},
        RelayCase{"RoomWithoutTurn", {"KRV_RENDER_TEST=1", "KRV_TAG_ICE_RELAY_TEST=1"}, RtcSide::Room, false, false},
        RelayCase{"LinkWithoutTurn", {"KRV_RENDER_TEST=1", "KRV_TAG_ICE_RELAY_TEST=1"}, RtcSide::Link, false, true},
        RelayCase{"NoRenderTest", {"KRV_TAG_ICE_RELAY_TEST=1", nullptr}, RtcSide::Room, true, false},
        RelayCase{"NoRelaySwitch", {"KRV_RENDER_TEST=1", nullptr}, RtcSide::Link, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RtcConfiguration, CarriesTheServersAndTheFixedSettings) {
    const std::vector<std::string> servers = {"stun:a:1", "turn:u:p@b:2?transport=udp"};
    // The C configuration carries raw pointers, so this array and the strings must outlive every
    // read of it. The second call below reuses the array and therefore comes after those reads.
    std::vector<const char *> ptrs;
    const rtcConfiguration c = RtcIce_Configuration(servers, &ptrs, true);
    ASSERT_EQ(c.iceServersCount, 2);
    EXPECT_STREQ(c.iceServers[0], "stun:a:1");
    EXPECT_STREQ(c.iceServers[1], "turn:u:p@b:2?transport=udp");
    EXPECT_TRUE(c.disableAutoNegotiation);
    EXPECT_EQ(c.maxMessageSize, 2048);
    EXPECT_EQ(c.mtu, 0);
    EXPECT_EQ(c.iceTransportPolicy, RTC_TRANSPORT_POLICY_RELAY);
    EXPECT_EQ(RtcIce_Configuration({}, &ptrs, false).iceTransportPolicy, RTC_TRANSPORT_POLICY_ALL);
}

// The list and policy reach the library's connection.
TEST_F(RtcBinding, ConnectionGetsTheListAndPolicy) {
    const std::string folder = RtcProgramFolder("bind_config", FAKE_DATACHANNEL);
    RtcStartSide(RtcSide::Room, folder);
    // Opening the same path again gives the library that is already loaded, so these helpers see
    // the state left by the side's own connect.
    FakeRtcControls fake = FakeRtcOf(folder);
    ASSERT_NE(fake.lastConfig, nullptr);
    RtcPeer *p = PeerRtc_Peer(RtcSide::Room, 0);
    ASSERT_GE(PeerRtc_Connect(p, 5, {"stun:127.0.0.1:3478", "turn:u:c@127.0.0.1:3478?transport=udp"}, true, 0), 0);
    char servers[256];
    EXPECT_EQ(fake.lastConfig(servers, sizeof servers), RTC_TRANSPORT_POLICY_RELAY);
    EXPECT_STREQ(servers, "stun:127.0.0.1:3478\nturn:u:c@127.0.0.1:3478?transport=udp");
    EXPECT_EQ(p->member.load(), 5u);
    const int first = p->pc.load();
    EXPECT_GE(first, 0);
    // Connecting a record again frees its first connection.
    ASSERT_GE(PeerRtc_Connect(p, 6, {}, false, 0), 0);
    EXPECT_NE(p->pc.load(), first);
    // Closing the old id gives an error because the library no longer knows it.
    EXPECT_LT(PeerRtc_Lib(RtcSide::Room).rtcClosePeerConnection(first), 0);
}

// A connection the library refuses fails the peer room; the direct link only goes without it.
TEST_F(RtcBinding, RefusedConnectionFailsOnlyThePeerRoom) {
    const std::string folder = RtcProgramFolder("bind_fail", FAKE_DATACHANNEL_FAIL);
    RtcStartSide(RtcSide::Room, folder);
    RtcStartSide(RtcSide::Link, folder);
    EXPECT_LT(PeerRtc_Connect(PeerRtc_Peer(RtcSide::Link, 0), 3, {}, false, 0), 0);
    EXPECT_EQ(PeerRtc_Status(RtcSide::Link), 0);
    EXPECT_LT(PeerRtc_Connect(PeerRtc_Peer(RtcSide::Room, 0), 3, {}, false, 0), 0);
    EXPECT_EQ(PeerRtc_Status(RtcSide::Room), -1);
}
}  // namespace
