// The signalling service's queue, inboxes and lifecycle, with the backend thread idle (it takes
// no jobs), so the queue can be read as the thread would take it.
#include <string>
#include <vector>

#include "loop_server.h"
#include "online_fixture.h"
#include "port/signal/route.h"

namespace {

const std::string kGen(36, 'z');

// An object holding arrays nested to `depth` levels in all.
std::string Nested(int depth) { return "{\"a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}"; }

std::vector<std::string> Ops() {
    std::vector<std::string> ops;
    for (const auto &j : krvsignal::JobsForTest())
        ops.push_back(std::to_string(j.consumer) + ":" + j.op + ":" + std::to_string(j.serial));
    return ops;
}

struct CommandCase {
    const char *name;
    int consumer;
    const char *op;
    std::string args;
    int result;
};

class SignalCommand : public OnlineTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(SignalCommand, QueuesOrRefuses) {
    const CommandCase &c = GetParam();
    EXPECT_EQ(KrvSignal_Command(c.consumer, 7, c.op, c.args.c_str()), c.result);
    EXPECT_EQ(krvsignal::JobsForTest().size(), static_cast<size_t>(c.result));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignalCommand,
    ::testing::Values(CommandCase{"RankedQueueFromTag", 1, "ranked_queue", "{}", 0},
                      CommandCase{"PresenceFromProfiles", 4, "presence", "{}", 0},
                      CommandCase{"RankedReportFromVoice", 2, "ranked_report", "{}", 0},
                      CommandCase{"PresenceFromDuel", 0, "presence", "{}", 0},
                      CommandCase{"JoinFromPresence", 3, "join", "{}", 0},
                      CommandCase{"TurnFromVoice", 2, "turn_credentials", "{}", 0},
                      CommandCase{"SubmitFromProfiles", 4, "quelm_tube_submit", "{}", 0},
                      CommandCase{"UnknownOp", 0, "joins", "{}", 0}, CommandCase{"ConsumerSix", 6, "join", "{}", 0},
                      CommandCase{"ConsumerMinus", -1, "join", "{}", 0}, CommandCase{"BareNumber", 0, "join", "17", 0},
                      CommandCase{"Malformed", 0, "join", "{", 0}, CommandCase{"Array", 0, "join", "[]", 0},
                      CommandCase{"NestedAtLimit", 0, "join", Nested(kSignalJsonDepthMax), 1},
                      CommandCase{"NestedTooDeep", 0, "join", Nested(kSignalJsonDepthMax + 1), 0},
                      CommandCase{"JoinArgsAtLimit", 0, "join", JsonOfSize(18000), 1},
                      CommandCase{"JoinArgsOverLimit", 0, "join", JsonOfSize(18001), 0},
                      CommandCase{"MediaAtLimit", 4, "profile_media_save", JsonOfSize(2400000), 1},
                      CommandCase{"MediaOverLimit", 4, "profile_media_save", JsonOfSize(2400001), 0},
                      CommandCase{"RankedReportFromDuel", 0, "ranked_report", "{}", 1},
                      CommandCase{"MatchReportFromWatcher", 5, "match_report", "{}", 1},
                      CommandCase{"PresenceFromPresence", 3, "presence", "{}", 1},
                      CommandCase{"PreviewSaveFromWatcher", 5, "quelm_tube_preview_save", "{}", 1},
                      CommandCase{"SubmitFromDuel", 0, "quelm_tube_submit", "{}", 1},
                      CommandCase{"SubmitFromWatcher", 5, "quelm_tube_submit", "{}", 1},
                      CommandCase{"TurnFromTag", 1, "turn_credentials", "{}", 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OnlineTest, NullTextsAreRefused) {
    EXPECT_EQ(KrvSignal_Command(0, 1, nullptr, "{}"), 0);
    EXPECT_EQ(KrvSignal_Command(0, 1, "join", nullptr), 0);
}

TEST_F(OnlineTest, FullQueueRefusesTheSixtyFifthJob) {
    for (int i = 0; i < kSignalJobsMax; i++) ASSERT_EQ(KrvSignal_Command(0, i, "get", "{}"), 1);
    EXPECT_EQ(KrvSignal_Command(0, 99, "get", "{}"), 0);
    EXPECT_EQ(krvsignal::JobsForTest().size(), static_cast<size_t>(kSignalJobsMax));
}

TEST_F(OnlineTest, CancelWithdrawsOnlyItsConsumersSearches) {
    ASSERT_EQ(KrvSignal_Command(0, 1, "queue", "{}"), 1);
    ASSERT_EQ(KrvSignal_Command(1, 2, "queue", "{}"), 1);
    ASSERT_EQ(KrvSignal_Command(0, 3, "ranked_queue", "{}"), 1);
    ASSERT_EQ(KrvSignal_Command(0, 4, "get", "{}"), 1);
    ASSERT_EQ(KrvSignal_Command(0, 5, "cancel", "{}"), 1);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"1:queue:2", "0:get:4", "0:cancel:5"}));
}

TEST_F(OnlineTest, CardJobsOvertakeOlderJobs) {
    ASSERT_EQ(KrvSignal_Command(4, 1, "nickname_get", "{}"), 1);
    ASSERT_EQ(KrvSignal_Command(4, 2, "profile_card_save", "{}"), 1);
    ASSERT_EQ(KrvSignal_Command(4, 3, "profile_card_save", "{}"), 1);
    ASSERT_EQ(KrvSignal_Command(4, 4, "profile_card_get", "{}"), 1);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"4:profile_card_get:4", "4:profile_card_save:3", "4:profile_card_save:2",
                                               "4:nickname_get:1"}));
    auto jobs = krvsignal::JobsForTest();
    EXPECT_NE(jobs[1].expires, 0u);
    EXPECT_EQ(jobs[0].expires, 0u);
}

TEST_F(OnlineTest, RoomBoundJobsCarryThePinnedRoom) {
    krvsignal::PinRoomForTest(kGen);
    ASSERT_EQ(KrvSignal_Command(0, 1, "leave", "{}"), 1);
    ASSERT_EQ(KrvSignal_Command(0, 2, "leave", R"({"generation":"mine"})"), 1);
    ASSERT_EQ(KrvSignal_Command(0, 3, "join", "{}"), 1);
    ASSERT_EQ(KrvSignal_Command(4, 4, "nickname_get", "{}"), 1);
    auto jobs = krvsignal::JobsForTest();
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].args, R"({"generation":")" + kGen + "\"}");
    EXPECT_EQ(jobs[0].project, 0);
    EXPECT_EQ(jobs[1].args, R"({"generation":"mine"})");
    EXPECT_EQ(jobs[2].generation, "");  // admission: not bound to a room
    EXPECT_EQ(jobs[2].project, -1);
    EXPECT_EQ(jobs[3].generation, "");  // consumer 4 never is
}

TEST_F(OnlineTest, StoppingListeningKeepsFarewellJobs) {
    KrvSignal_Listen(1, 1);
    krvsignal::emit(1, Sj{{"event", "krv.ready"}});
    for (const char *op : {"get", "leave", "cancel", "signal"}) ASSERT_EQ(KrvSignal_Command(1, 1, op, "{}"), 1);
    ASSERT_EQ(KrvSignal_Command(0, 2, "get", "{}"), 1);
    KrvSignal_Listen(1, 0);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"1:leave:1", "1:cancel:1", "0:get:2"}));
    char buf[64];
    EXPECT_EQ(KrvSignal_Read(1, buf, sizeof buf), 0);
    krvsignal::emit(1, Sj{{"event", "krv.ready"}});  // nobody listens now
    EXPECT_EQ(KrvSignal_Read(1, buf, sizeof buf), 0);
}

TEST_F(OnlineTest, InboxDropsTheHundredTwentyNinthMessage) {
    KrvSignal_Listen(0, 1);
    for (int i = 0; i <= kSignalInboxMax; i++) krvsignal::emit(0, Sj{{"event", "reply"}, {"serial", i}});
    EXPECT_EQ(KrvSignal_Status(), -1);
    char buf[128];
    for (int i = 0; i < kSignalInboxMax; i++) {
        ASSERT_EQ(KrvSignal_Read(0, buf, sizeof buf), 1);
        EXPECT_EQ(std::string(buf), R"({"event":"reply","serial":)" + std::to_string(i) + "}");
    }
    EXPECT_EQ(KrvSignal_Read(0, buf, sizeof buf), 0);
}

TEST_F(OnlineTest, LargeReplyReachesProfilesOnly) {
    KrvSignal_Listen(0, 1);
    KrvSignal_Listen(4, 1);
    Sj reply = {{"event", "reply"}, {"serial", 1}, {"project", "p"}, {"body", {{"gif", std::string(3000000, 'g')}}}};
    krvsignal::emit(4, reply);
    krvsignal::emit(0, reply);
    // A large body without a picture or clip member keeps the small limit.
    krvsignal::emit(4, Sj{{"event", "reply"}, {"body", {{"other", std::string(30000, 'o')}}}});
    std::vector<char> buf(kSignalLargeMessageMax + 1);
    EXPECT_EQ(KrvSignal_Read(0, buf.data(), buf.size()), 0);
    ASSERT_EQ(KrvSignal_Read(4, buf.data(), buf.size()), 1);
    EXPECT_GT(strlen(buf.data()), 3000000u);
    EXPECT_EQ(KrvSignal_Read(4, buf.data(), buf.size()), 0);
    EXPECT_EQ(KrvSignal_Status(), 0);
}

struct ReadCase {
    int consumer;
    size_t capacity;
    int result;
    int after;  // a second read with room to spare
};

class SignalRead : public OnlineTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SignalRead, TooSmallBufferKeepsOrLosesTheMessage) {
    const ReadCase &c = GetParam();
    KrvSignal_Listen(c.consumer, 1);
    Sj m = {{"event", std::string(100 - 12, 'e')}};  // {"event":"..."} is 100 bytes
    ASSERT_EQ(m.dump().size(), 100u);
    krvsignal::emit(c.consumer, m);
    char buf[256];
    EXPECT_EQ(KrvSignal_Read(c.consumer, buf, c.capacity), c.result);
    EXPECT_EQ(KrvSignal_Read(c.consumer, buf, sizeof buf), c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, SignalRead,
                         ::testing::Values(ReadCase{0, 100, -1, 1}, ReadCase{4, 100, -1, 0}, ReadCase{2, 100, -1, 0},
                                           ReadCase{0, 101, 1, 0}, ReadCase{5, 0, 0, 1}));

TEST_F(OnlineTest, ReadRefusesBadArguments) {
    char buf[8];
    EXPECT_EQ(KrvSignal_Read(0, nullptr, 8), 0);
    EXPECT_EQ(KrvSignal_Read(6, buf, sizeof buf), 0);
    EXPECT_EQ(KrvSignal_Read(-1, buf, sizeof buf), 0);
}

TEST_F(OnlineTest, ReleasedRoomsAreBoundedAndUnpinTheRoom) {
    KrvSignal_ReleaseRoom(std::string(35, 'a').c_str());
    KrvSignal_ReleaseRoom(nullptr);
    EXPECT_EQ(krvsignal::ReleasedCountForTest(), 0u);
    for (int i = 0; i < kSignalReleasedMax + 1; i++) KrvSignal_ReleaseRoom(std::string(36, 'a' + i).c_str());
    EXPECT_EQ(krvsignal::ReleasedCountForTest(), static_cast<size_t>(kSignalReleasedMax));
    krvsignal::PinRoomForTest(kGen);
    KrvSignal_ReleaseRoom(kGen.c_str());  // not kept: eight are pending
    ASSERT_EQ(KrvSignal_Open(), 1);
    EXPECT_TRUE(loopkit::LoopServer::WaitFor([] { return krvsignal::ReleasedCountForTest() == 0; }, 5000));
    EXPECT_EQ(krvsignal::PinnedRoomForTest(), kGen);
    KrvSignal_ReleaseRoom(kGen.c_str());
    EXPECT_TRUE(loopkit::LoopServer::WaitFor([] { return krvsignal::PinnedRoomForTest().empty(); }, 5000));
}

TEST_F(OnlineTest, CloseEmptiesEverythingAndACommandReopens) {
    KrvSignal_Listen(0, 1);
    krvsignal::emit(0, Sj{{"event", "krv.ready"}});
    ASSERT_EQ(KrvSignal_Command(0, 1, "get", "{}"), 1);
    KrvSignal_Close();
    EXPECT_TRUE(krvsignal::JobsForTest().empty());
    ASSERT_EQ(KrvSignal_Command(0, 2, "get", "{}"), 1);
    char buf[64];
    EXPECT_EQ(KrvSignal_Read(0, buf, sizeof buf), 0);
    EXPECT_EQ(KrvSignal_Open(), 1);
    EXPECT_EQ(KrvSignal_Status(), 0);
}

TEST_F(OnlineTest, FieldReaderAndProject) {
    Sj v = {{"a", "x"}, {"n", 3}};
    EXPECT_EQ(krvsignal::str(v, "a"), "x");
    EXPECT_EQ(krvsignal::str(v, "n"), "");
    EXPECT_EQ(krvsignal::str(v, "missing"), "");
    EXPECT_EQ(krvsignal::str(Sj::array({1}), "a"), "");
    // The built-in hosts, not the fixture's loopback ones.
    Port_SettingsResetForTest();
    krvsignal::ProjectRereadForTest();
    EXPECT_STREQ(KrvSignal_Project(), "https://worker.zarnoth.example");
    setenv("KRV_ONLINE_BACKEND", "supabase", 1);
    Port_EnvResetForTest();
    EXPECT_STREQ(KrvSignal_Project(), "https://primary.zarnoth.example");
    EXPECT_EQ(KrvSignal_Open(), 1);  // the project pair's thread
    KrvSignal_Close();
    Online_Reset();
    for (const char *op : {"create", "join", "queue", "ranked_queue", "list"}) EXPECT_TRUE(krvroute::admission(op));
    for (const char *op : {"get", "counts", "leave", ""}) EXPECT_FALSE(krvroute::admission(op));
}

}  // namespace
