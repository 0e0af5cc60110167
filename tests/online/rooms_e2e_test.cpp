// Two copies of the program meet in a duel room through one fake worker API over HTTPS and its
// websocket (TLS, the tests' CA): the host shows its room code, the other copy joins with it, each
// asks for the room's TURN credential once, hands its relayed address back, and both end with the
// other's endpoints; leaving names the room. The second copy is this test program run again on a
// disabled child test.
#include <unistd.h>

#include <set>
#include <thread>

#include "online/online_private.h"
#include "port/online/nickname.h"
#include "port/online/room_discovery.h"
#include "worker_support.h"

namespace {

constexpr u64 kContent = 0x5eed5eed12345678ULL;
constexpr int kMeetMs = 30000;

std::string Self() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    return self;
}

bool HasAddress(const KrvDiscoveryStatus &st, const char *address) {
    for (int i = 0; i < st.peerCount && i < 4; i++)
        if (strcmp(st.peerAddr[i], address) == 0) return true;
    return false;
}

// Polls a search as the matchmaking thread does until it reaches state 3 (or fails, or the wait
// ends), handing a relayed address back when credentials come; the status is left in `st`.
bool Meet(u32 gen, const char *relayed, KrvDiscoveryStatus &st, int *turns) {
    bool met = false;
    loopkit::LoopServer::WaitFor(
        [&] {
            if (!KrvDiscovery_Poll(gen, &st) || st.state < 0) return true;
            KrvRoomTurn turn;
            if (KrvDiscovery_TakeTurn(gen, &turn)) {
                if (turns) ++*turns;
                KrvDiscovery_TurnReady(gen, relayed);
            }
            met = st.state == 3;
            return met;
        },
        kMeetMs);
    return met;
}

class RoomsE2e : public WorkerTest {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        krvsignal::SetClockForTest(nullptr);  // both copies on the real clock
        krvonline::ResetForTest();
    }
    void TearDown() override {
        krvonline::ResetForTest();
        WorkerTest::TearDown();
    }
};

TEST_F(RoomsE2e, HostAndJoinerMeetThroughTheBackend) {
    ASSERT_EQ(KrvDiscovery_Begin(1, 1, 7, kContent, "Host", "", R"(["127.0.0.1:40001"])", ""), 1);
    KrvDiscoveryStatus st{};
    ASSERT_TRUE(
        loopkit::LoopServer::WaitFor([&] { return KrvDiscovery_Poll(1, &st) && st.state == 2 && st.code[0]; }, kMeetMs))
        << st.state << " " << st.error;
    const std::string code = st.code;
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(st.role, 1);

    const std::string metFlag = dir + "/host-met";
    TestRunResult r;
    std::thread child([&] {
        r = Test_Run({Self(), "--gtest_also_run_disabled_tests", "--gtest_filter=RoomsChild.DISABLED_Join"},
                     {"KRV_SIGNAL_SESSION_DIR=" + dir + "/child-network", "KRV_SIGNAL_TEST_CA=" + pki.CaPath(),
                      "ZARNOTH_TEST_WORKER_HOST=" + api.Host(), "ZARNOTH_TEST_ROOM_CODE=" + code,
                      "ZARNOTH_TEST_HOST_MET=" + metFlag},
                     "", 60);
    });
    int turns = 0;
    bool met = Meet(1, "[127.0.0.1]:41001", st, &turns);
    KrvProfileCard card{};
    int carded = Port_ProfileCardForPlayer("Joiner", &card);
    // The joiner stays in the room until the host has met it.
    if (FILE *f = fopen(metFlag.c_str(), "w")) fclose(f);
    child.join();
    ASSERT_TRUE(met) << st.state << " " << st.error;
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(st.role, 1);
    EXPECT_STREQ(st.peerName, "Joiner");
    EXPECT_TRUE(HasAddress(st, "127.0.0.1:40002"));
    EXPECT_TRUE(HasAddress(st, "relay=127.0.0.1:41002"));
    EXPECT_EQ(carded, 1) << "the joiner's saved card rides in the room";
    EXPECT_EQ(card.nameColor, 5);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;

    KrvDiscovery_End(1);
    std::vector<loopkit::FakeRoomService::Call> turnCalls = api.Rooms().Calls("turn_credentials");
    ASSERT_EQ(turnCalls.size(), 2u);
    EXPECT_NE(turnCalls[0].user, turnCalls[1].user) << "one request from each copy";
    // Both copies leave by the room's generation.
    const Sj room = turnCalls[0].args["generation"];
    ASSERT_TRUE(room.is_string());
    auto leftByName = [&] {
        std::set<std::string> users;
        for (const auto &c : api.Rooms().Calls("leave"))
            if (c.args.is_object() && c.args.contains("generation") && c.args["generation"] == room)
                users.insert(c.user);
        return users.size();
    };
    EXPECT_TRUE(loopkit::LoopServer::WaitFor([&] { return leftByName() == 2; }, kWorkerWaitMs))
        << "both copies left the room by its generation";
}

// The joining copy: saves its card, takes a nickname, joins the host's code and waits for the
// host's endpoints.
TEST(RoomsChild, DISABLED_Join) {
    const char *host = getenv("ZARNOTH_TEST_WORKER_HOST");
    const char *code = getenv("ZARNOTH_TEST_ROOM_CODE");
    ASSERT_NE(host, nullptr);
    ASSERT_NE(code, nullptr);
    std::string folder = getenv("KRV_SIGNAL_SESSION_DIR");
    Online_Reset(getenv("KRV_SIGNAL_TEST_CA"));
    setenv("KRV_SIGNAL_SESSION_DIR", folder.c_str(), 1);
    Port_EnvResetForTest();
    Port_SettingTextSave("online_worker_host", host);
    krvonline::ResetForTest();

    KrvProfileCard card{};
    card.nameColor = 5;
    Port_ProfileCardRequest(&card);
    KrvProfileCard saved{};
    ASSERT_TRUE(loopkit::LoopServer::WaitFor(
        [&] { return Port_ProfileCardView(&saved) == KRV_CARD_READY && saved.nameColor == 5; }, kWorkerWaitMs));
    char name[kKrvNicknameBytes];
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return Port_OnlineNicknameView(name) == KRV_NICKNAME_REQUIRED; },
                                             kWorkerWaitMs));
    ASSERT_EQ(Port_OnlineNicknameSubmit("Joiner"), 1);
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return Port_OnlineNicknameView(name) == KRV_NICKNAME_READY; },
                                             kWorkerWaitMs));

    ASSERT_EQ(KrvDiscovery_Begin(1, 2, 7, kContent, name, code, R"(["127.0.0.1:40002"])", ""), 1);
    KrvDiscoveryStatus st{};
    int turns = 0;
    ASSERT_TRUE(Meet(1, "[127.0.0.1]:41002", st, &turns)) << st.state << " " << st.error;
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(st.role, 2);
    EXPECT_STREQ(st.code, code);
    EXPECT_STREQ(st.peerName, "Host");
    EXPECT_TRUE(HasAddress(st, "127.0.0.1:40001"));
    EXPECT_TRUE(HasAddress(st, "relay=127.0.0.1:41001"));
    // Stay in the room until the host has our endpoints too.
    const char *met = getenv("ZARNOTH_TEST_HOST_MET");
    ASSERT_NE(met, nullptr);
    EXPECT_TRUE(loopkit::LoopServer::WaitFor(
        [&] {
            KrvDiscovery_Poll(1, &st);
            return access(met, F_OK) == 0;
        },
        kMeetMs));
    KrvDiscovery_End(1);
    EXPECT_TRUE(loopkit::LoopServer::WaitFor(
        [] { return krvsignal::JobsForTest().empty() && krvsignal::WorkerViewForTest().pending == 0; }, kWorkerWaitMs));
    KrvSignal_Close();
}

}  // namespace
