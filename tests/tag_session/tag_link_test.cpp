// The session's links: which transport an endpoint gives, the room code and address checks, the
// records that opening and joining send, the plain TCP send queue and the transport report.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "loop_server.h"
#include "net/base_files.h"
#include "session_fixture.h"

namespace {

using namespace tagsession_test;

// A loopback listener that takes one connection and reads whole records from it.
class RecordListener {
public:
    // The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname
    // reads it back. That keeps the tests free of fixed port numbers.
    RecordListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        EXPECT_EQ(listen(fd_, 4), 0);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~RecordListener() {
        if (conn_ >= 0) close(conn_);
        close(fd_);
    }
    // Names the loopback address because plain TCP endpoints are refused for other hosts.
    std::string Endpoint() const { return "127.0.0.1:" + std::to_string(port_); }
    // The next record, pumping the session while waiting (at most 5 s).
    bool Take(Record &out) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The session and this listener share one thread. Each round therefore runs the session's
        // poll first, or its connect would not complete and its queued records would not leave.
        while (std::chrono::steady_clock::now() < deadline) {
            Port_TagPoll();
            if (conn_ < 0) {
                pollfd p{fd_, POLLIN, 0};
                // The connection is accepted here, not in the constructor, so a test that never
                // calls Take leaves it waiting in the backlog. The continue gives the session
                // another poll before the first read.
                if (poll(&p, 1, 5) > 0) conn_ = accept(fd_, nullptr, nullptr);
                continue;
            }
            pollfd p{conn_, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            char chunk[kTtwRecordBytes];
            // The length asked for shrinks by what is already held, so buffered_ never grows past
            // one record. With 200 bytes held, at most kTtwRecordBytes - 200 are read, and the
            // next record's bytes stay in the socket.
            ssize_t n = recv(conn_, chunk, sizeof chunk - buffered_.size() % kTtwRecordBytes, 0);
            // A closed connection or a receive error gives false at once; otherwise false comes
            // only when the deadline passes.
            if (n <= 0) return false;
            buffered_.append(chunk, static_cast<std::size_t>(n));
            if (buffered_.size() >= kTtwRecordBytes) {
                out.assign(buffered_.begin(), buffered_.begin() + kTtwRecordBytes);
                buffered_.erase(0, kTtwRecordBytes);
                return true;
            }
        }
        return false;
    }

private:
    // -1 in conn_ means that nothing has been accepted yet; Take and the destructor both test for
    // it.
    int fd_ = -1, conn_ = -1, port_ = 0;
    // The part of a record read so far. It outlives a Take that timed out, so the next call goes
    // on from there.
    std::string buffered_;
};

class TagLink : public ::testing::Test {
protected:
    void SetUp() override {
        Online_Reset();
        Test_ClearSwitches();
        setenv("QOR_SETTINGS", "", 1);
        setenv("KRV_RENDER_TEST", "1", 1);
        // Has to come after the setenv calls, so that the new values are the ones in force. The
        // endpoint test repeats this step after its unsetenv.
        Port_EnvResetForTest();
        base = Test_TempDir("tag_link") + "/";
        // base is a member, so this pointer stays good until TearDown takes it back. Reports land
        // in the test's own directory, which lets the tests count them.
        TagNet_SetLogBaseForTest(base.c_str());
        Port_TagModeOptions(0, 0);
        Port_TagCPUOptions(0, 2);
        TagNet_Prefs().configured_left = TagNet_Prefs().configured_right = 0;
    }
    void TearDown() override {
        TagNet_Close();
        TagNet_SetLogBaseForTest(nullptr);
        Port_BuildIdentityResetForTest(nullptr);
        Test_ClearSwitches();
    }
    // The data identity check passes (the three base programs under a data root).
    void WithBaseFiles() {
        // data stays a member because the joining test passes the same switch again, together with
        // its own two.
        Test_WriteBaseFiles(Test_TempDir("tag_link_data"), &files);
        data = "QOR_DATA=" + files.root;
        Test_SetSwitches({data.c_str()});
        Port_BuildIdentityResetForTest(files.table);
    }
    // Returned as std::string so that EXPECT_EQ compares the text and not a pointer.
    static std::string Error() { return TagNet_State().error; }
    std::string base, data;
    TestBaseFiles files;
};

TEST_F(TagLink, TheEndpointChoosesTheTransport) {
    // An empty endpoint means an offline session: it has a local room with member 1 and neither a
    // socket nor a websocket.
    EXPECT_EQ(Port_TagConnect(""), 1);
    EXPECT_EQ(TagNet_State().local_room, 1);
    EXPECT_EQ(TagNet_State().member, 1u);
    EXPECT_EQ(TagNet_State().client.sock, -1);
    EXPECT_EQ(TagWs_Exists(), 0);

    const std::string longest = "https://" + std::string(383 - 8, 'a');
    // The port must be a plain number from 1 to 65535: 0, 70000, an empty port and "80a" all fail.
    // An endpoint without a colon, or with a 64-character host, gets the "set a server first" text
    // instead. Private network addresses are well formed but refused too, since plain TCP is for
    // this computer only.
    const struct {
        std::string endpoint;
        int result;
        const char *error;
        int ws;
    } cases[] = {
        {longest, 1, "", 1},
        {longest + "a", 0, "TAG TEAM endpoint is too long.", 0},
        {"http://127.0.0.1:5", 1, "", 1},  // test runs only
        {"127.0.0.1:0", 0, "Invalid TAG TEAM server address.", 0},
        {"127.0.0.1:70000", 0, "Invalid TAG TEAM server address.", 0},
        {"127.0.0.1:", 0, "Invalid TAG TEAM server address.", 0},
        {"127.0.0.1:80a", 0, "Invalid TAG TEAM server address.", 0},
        {"localhost:5000", 0, "Invalid TAG TEAM server address.", 0},
        {"coordinator", 0, "Set a TAG TEAM server (IPv4:port) first.", 0},
        {std::string(64, '1') + ":5000", 0, "Set a TAG TEAM server (IPv4:port) first.", 0},
        {"192.168.1.20:5000", 0, "Plain TAG TEAM servers work only on this computer; use an https:// server.", 0},
        {"10.0.0.1:5000", 0, "Plain TAG TEAM servers work only on this computer; use an https:// server.", 0},
        {KrvSignal_Project(), 0, "Cannot initialize the direct connection.", 0},  // no peer room service yet
    };
    // The cases run one after another with no close between them, so each connect must also
    // replace the error and the websocket mode that the case before it left behind.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.endpoint);
        EXPECT_EQ(Port_TagConnect(c.endpoint.c_str()), c.result);
        EXPECT_EQ(Error(), c.error);
        EXPECT_EQ(TagNet_State().ws_mode, c.ws);
        EXPECT_EQ(TagNet_State().client.sock, -1);
        EXPECT_EQ(TagWs_Exists(), 0);  // a websocket starts with a room
    }
    // Outside test runs plain http is no coordinator address.
    unsetenv("KRV_RENDER_TEST");
    Port_EnvResetForTest();
    EXPECT_EQ(Port_TagConnect("http://127.0.0.1:5"), 0);
    EXPECT_EQ(Error(), "Invalid TAG TEAM server address.");
    // A loopback address connects (the pump completes it) and writes no report.
    RecordListener listener;
    EXPECT_EQ(Port_TagConnect(listener.Endpoint().c_str()), 1);
    EXPECT_GE(TagNet_State().client.sock, 0);
    // This count covers the refused endpoints above as well: a connect that is turned down shows
    // its error but writes no report.
    EXPECT_EQ(Logs(base, "tag-transport-").size(), 0u);
}

TEST_F(TagLink, RoomCodesUseTheTagAlphabet) {
    const std::uint8_t bytes[kTtwCodeChars] = {0, 31, 255, 32, 8, 13};
    char code[kTtwCodeChars + 1];
    TagNet_CodeFromBytes(bytes, code);
    EXPECT_STREQ(code, "A99AJP");
    EXPECT_TRUE(TagNet_CodeValid(code));
    // The check takes upper case only. Port_TagJoinCode accepts "ab2cd3" in the next test, so the
    // folding to upper case happens before a code gets here.
    for (const char *bad : {"A99AJ", "A99AJP2", "A99AJ0", "A99AJI", "a99ajp", ""})
        EXPECT_FALSE(TagNet_CodeValid(bad)) << bad;

    // Empty, null and overlong codes ask for six characters; a short code or one with an excluded
    // character gets the longer hint. The last row is a valid code that stops at the data check,
    // because this test never calls WithBaseFiles. The code is thus judged before the data.
    const struct {
        const char *code;
        const char *error;
    } refused[] = {
        {"ABCDE0", "Use the six characters shown in the Rar Aver lobby. Room codes do not contain I, O, 0 or 1."},
        {"ABCDEI", "Use the six characters shown in the Rar Aver lobby. Room codes do not contain I, O, 0 or 1."},
        {"ABC", "Use the six characters shown in the Rar Aver lobby. Room codes do not contain I, O, 0 or 1."},
        {"ABCDEFG", "Enter a six-character room code."},
        {"", "Enter a six-character room code."},
        {nullptr, "Enter a six-character room code."},
        {"AB2CD3", "This is an old or incompatible version. Apply the complete KRV patch."},  // no data
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.code ? c.code : "(null)");
        EXPECT_EQ(Port_TagJoinCode(c.code), 0);
        EXPECT_EQ(Error(), c.error);
    }
}

TEST_F(TagLink, JoiningByCodeSendsTheJoin) {
    WithBaseFiles();
    RecordListener listener;
    const std::string server = "KRV_TAG_SERVER=" + listener.Endpoint();
    Test_SetSwitches({data.c_str(), server.c_str(), "KRV_RENDER_TEST=1"});
    std::uint64_t fingerprint = 0;
    ASSERT_EQ(Port_TagDataFingerprint(&fingerprint), 1);
    std::uint64_t identity = 0;
    ASSERT_EQ(Port_BuildIdentity(&identity), 1);
    EXPECT_NE(fingerprint, identity);  // tag rooms never match duel rooms
    EXPECT_STREQ(Port_TagEndpoint(), listener.Endpoint().c_str());
    // Values unlike those expected after the join, which must put the fill back to 0 and the
    // difficulty to 2.
    Port_TagCPUOptions(1, 4);
    ASSERT_EQ(Port_TagJoinCode("ab2cd3"), 1) << Error();
    EXPECT_EQ(TagNet_Prefs().cpu_fill, 0);
    EXPECT_EQ(TagNet_Prefs().cpu_difficulty, 2);
    Record join;
    ASSERT_TRUE(listener.Take(join));
    EXPECT_EQ(Ttw_Read(join.data() + ttw::kKind), static_cast<std::uint32_t>(TTW_JOIN));
    // The code fills six bytes and is read by length, not up to a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(join.data() + ttw::kArg0), 6), "AB2CD3");
    EXPECT_EQ(Ttw_Read64(join.data() + ttw::kWide), fingerprint);
    EXPECT_EQ(Ttw_Read(join.data() + ttw::kJoinCaps), static_cast<std::uint32_t>(kTtwCapsLevel));
    // The join is the session's first request, so serials start at 1.
    EXPECT_EQ(Ttw_Read(join.data() + ttw::kSerial), 1u);
    EXPECT_NE(join[ttw::kName], 0);
}

TEST_F(TagLink, AQuickFreeForAllRoomOpensAtSizeThreeWithPlainOptions) {
    RecordListener listener;
    ASSERT_EQ(Port_TagConnect(listener.Endpoint().c_str()), 1);
    Port_SettingSave("tag_revive_seconds", 12);  // a quick room ignores the settings
    // The first argument is free for all and the second the quick flag: the offline test passes
    // (1, 0) and gets a free-for-all room.
    Port_TagModeOptions(1, 1);
    Port_TagCPUOptions(1, 3);
    // Size 5 and delay 4 are asked for, but a quick free-for-all room goes out with size 3 and
    // delay 0. The time of 2 is kept.
    Port_TagOpen(5, 2, 4, "Host", kContent);
    Record open;
    ASSERT_TRUE(listener.Take(open)) << Error();
    const std::uint8_t *p = open.data();
    EXPECT_EQ(Ttw_Read(p + ttw::kKind), static_cast<std::uint32_t>(TTW_OPEN));
    EXPECT_EQ(Ttw_Read(p + ttw::kArg0), 3u);
    EXPECT_EQ(Ttw_Read(p + ttw::kArg1), 2u);
    EXPECT_EQ(p[ttw::kArg2], 0);
    EXPECT_EQ(Ttw_Read64(p + ttw::kWide), kContent);
    EXPECT_STREQ(reinterpret_cast<const char *>(p + ttw::kName), "Host");
    EXPECT_EQ(Ttw_Read(p + ttw::kOpenFill), 1u);
    EXPECT_EQ(Ttw_Read(p + ttw::kOpenDifficulty), 3u);
    EXPECT_EQ(Ttw_Read(p + ttw::kOpenFreeForAll), 1u);
    EXPECT_EQ(Ttw_Read(p + ttw::kOpenQuick), 1u);
    TtOptions o, plain;
    ASSERT_EQ(Ttw_GetOptions(p + ttw::kOpenOptions, &o), 1);
    Tt_OptionsDefault(&plain);
    // Presets off is the one difference from the default options. The saved revive time of 12 must
    // not show up in the comparison below.
    plain.value[TT_OPT_PRESETS] = 0;
    EXPECT_EQ(o.version, 1u);
    EXPECT_EQ(std::memcmp(&o, &plain, sizeof o), 0);
    // The stand-in's authority takes it as a quick room.
    Authority a;
    EXPECT_EQ(a.Apply(open, kHostId), TT_OK);
}

TEST_F(TagLink, ARoomsOptionsComeFromTheSettingsBySlot) {
    RecordListener listener;
    ASSERT_EQ(Port_TagConnect(listener.Endpoint().c_str()), 1);
    // Teams of two and three decide the slot numbers: seats alternate until team 1 is full after
    // seat 2, so seat 4 goes to team 2's third member.
    Port_TagInitialTeams(2, 3);
    Port_SettingSave("tag_revive_seconds", 12);
    Port_SettingSave("tag_combat23", 51300 + 5);  // team 2's third member: lobby slot 4
    Port_SettingSave("tag_hp14_max", 900);        // team 1's fourth member: lobby slot 8
    Port_TagOpenListedWithRules(3, 1, 40, "Host", kContent, 5, 9);
    Record open;
    ASSERT_TRUE(listener.Take(open)) << Error();
    EXPECT_EQ(open[ttw::kArg2], 0);  // a delay above 12 becomes 0
    EXPECT_EQ(Ttw_Read(open.data() + ttw::kOpenRules), 5u);
    EXPECT_EQ(Ttw_Read(open.data() + ttw::kOpenListed), 1u);
    TtOptions o;
    ASSERT_EQ(Ttw_GetOptions(open.data() + ttw::kOpenOptions, &o), 1);
    EXPECT_EQ(o.version, 2u);
    EXPECT_EQ(o.value[TT_OPT_REVIVE_TIME], 12);
    for (int j = 0; j < kTtSeats; j++) EXPECT_EQ(o.value[kTtCombatFirst + j], j == 4 ? 51305 : 51300) << j;
    // Each slot has kTtHealthWords words, and word 1 is the maximum. Slot 7 is checked next to
    // show that the value did not spill into its neighbour.
    EXPECT_EQ(o.value[kTtHealthFirst + 8 * kTtHealthWords + 1], 900);
    EXPECT_EQ(o.value[kTtHealthFirst + 7 * kTtHealthWords + 1], 0);
    // Invalid settings open nothing and end the session.
    Port_SettingSave("tag_revive_seconds", 4000);
    // The range check happens when the open gathers the settings, so the bad value surfaces here
    // and not when it is saved.
    Port_TagOpen(2, 1, 0, "Host", kContent);
    EXPECT_EQ(Error(), "Invalid shared TAG TEAM settings.");
}

TEST_F(TagLink, AnOfflineSessionOpensItsRoomInPlace) {
    ASSERT_EQ(Port_TagConnect(nullptr), 1);
    Port_TagModeOptions(1, 0);
    Port_TagCPUOptions(1, 4);
    Port_TagOpenWithRules(2, 3, 5, "Solo", kContent, 2);
    const TtRoom &r = TagNet_State().state;
    EXPECT_EQ(r.phase, TT_LOBBY);
    EXPECT_EQ(r.host, 1u);
    EXPECT_EQ(r.time, 3);
    EXPECT_EQ(r.delay, 5);
    EXPECT_EQ(r.battle_rules, 2u);
    EXPECT_EQ(r.free_for_all, 1);
    // Two a side makes four seats, and with the fill on, CPU players take the three that the host
    // leaves.
    EXPECT_EQ(Tt_Count(&r), 4);
    EXPECT_EQ(r.players[1].difficulty, 4);
    // The name contains O and 0, which the code alphabet leaves out, so no generated room code can
    // equal it.
    EXPECT_STREQ(TagNet_State().room_code, "LOCAL0");
    EXPECT_EQ(TagNet_State().request_serial, 0u);  // nothing sent
}

TEST_F(TagLink, AFullTcpQueueFailsWithItsReport) {
    RecordListener listener;  // never accepted: nothing is flushed
    ASSERT_EQ(Port_TagConnect(listener.Endpoint().c_str()), 1);
    // Port_TagPoll is not called in between, so all 32 joins stay queued. They just fit, and the
    // 33rd is the one that fails.
    for (int i = 0; i < 32; i++) Port_TagJoin("ABC234", "Guest", kContent);
    EXPECT_EQ(Error(), "");
    Port_TagJoin("ABC234", "Guest", kContent);
    EXPECT_EQ(Error(), "TAG TEAM send queue overflow.");
    EXPECT_EQ(TagNet_State().state.phase, TT_ABORTED);
    EXPECT_EQ(TagNet_State().client.sock, -1);
    auto reports = Logs(base, "tag-transport-");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("/tag-transport-"), std::string::npos);
    std::string text = Test_ReadFile(reports[0]);
    // rfind with position 0 matches only at the start, so this is a test for a prefix.
    EXPECT_EQ(text.rfind("reason=TAG TEAM send queue overflow.\nphase=0 epoch=0 paced=0 ping_ms=-1 ", 0), 0u) << text;
    EXPECT_NE(text.find(" tx_queue=0 seconds_since_reply="), std::string::npos) << text;
}

TEST_F(TagLink, AWebsocketSessionOpensOneRoom) {
    loopkit::LoopServer server(loopkit::LoopServer::Kind::WebSocket);
    // A plain http address is accepted here only because SetUp marks this as a test run.
    ASSERT_EQ(Port_TagConnect(server.Url("http").c_str()), 1);
    Port_TagOpen(2, 1, 0, "Host", kContent);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(TagWs_Exists(), 1);
    // Opening the room only starts the websocket; the request reaches the server later, hence the
    // wait.
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return !server.Requests().empty(); }, 10000));
    const std::string path = server.Requests()[0].path;
    EXPECT_EQ(path.rfind("/v2/room/", 0), 0u) << path;
    // "/v2/room/" is 9 characters long, so the rest of the path is the code the session made up
    // for the room.
    EXPECT_TRUE(TagNet_CodeValid(path.substr(9).c_str())) << path;
    // A second room on the same link is refused, and ends the session.
    Port_TagJoin("ABC234", "Host", kContent);
    EXPECT_EQ(Error(), "Cannot open secure TAG TEAM room.");
    EXPECT_EQ(TagWs_Exists(), 0);
}

}  // namespace
