// The online hub's services through the worker-API backend thread and the fake worker API over
// TLS: the own card, the nickname, the ranked status and leaderboard, presence, a created lobby in
// the public directory and a host's room with its code.
#include "online/online_private.h"
#include "port/online/nickname.h"
#include "port/online/ranked.h"
#include "port/online/room_discovery.h"
#include "worker_support.h"

namespace {

// Kept at namespace scope because the hook returns a raw pointer into it, which has to stay valid
// for as long as the hook is installed.
std::string gProject;
const char *TestProject() { return gProject.c_str(); }

class RoomsWorkerTest : public WorkerTest {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        // Replies name the fake as their project; the service's own text is fixed for the process.
        gProject = api.Host();
        krvonline::SetProjectForTest(TestProject);
        krvonline::ResetForTest();
    }
    // Mirror of `SetUp`: the services are reset while the project hook still answers, and the base
    // fixture goes last.
    void TearDown() override {
        krvonline::ResetForTest();
        krvonline::SetProjectForTest(nullptr);
        WorkerTest::TearDown();
    }
    // Waits at most `kWorkerWaitMs` for `done` to hold. The predicates may run repeatedly, and
    // most refill a variable of the test, so the checks after a successful wait look at the very
    // snapshot that ended it.
    template <typename Fn>
    static bool Until(Fn done) {
        return loopkit::LoopServer::WaitFor(done, kWorkerWaitMs);
    }
};

TEST_F(RoomsWorkerTest, HubServicesOverTheBackend) {
    Ready();
    KrvProfileCard card{};
    // A null card asks for the stored one; the call with a filled card further down saves it.
    // Editing the loaded card keeps its other fields as they were.
    Port_ProfileCardRequest(nullptr);
    ASSERT_TRUE(Until([&] { return Port_ProfileCardView(&card) == KRV_CARD_READY; }));
    card.nameColor = 5;
    card.hasNameRgb = 1;
    card.nameRgb = 0x102030;
    Port_ProfileCardRequest(&card);
    KrvProfileCard saved{};
    // READY alone could still describe the first load, so the wait also demands the new colour
    // before the other fields are compared.
    ASSERT_TRUE(Until([&] { return Port_ProfileCardView(&saved) == KRV_CARD_READY && saved.nameColor == 5; }));
    EXPECT_EQ(saved.hasNameRgb, 1);
    EXPECT_EQ(saved.nameRgb, 0x102030u);

    char name[kKrvNicknameBytes];
    // The name is submitted after the service has reported that one is required, which shows that
    // the account starts without a nickname.
    ASSERT_TRUE(Until([&] { return Port_OnlineNicknameView(name) == KRV_NICKNAME_REQUIRED; }));
    ASSERT_EQ(Port_OnlineNicknameSubmit("Kestrel"), 1);
    ASSERT_TRUE(Until([&] { return Port_OnlineNicknameView(name) == KRV_NICKNAME_READY; }));
    EXPECT_STREQ(name, "Kestrel");

    KrvRankedView view{};
    // The own status and the leaderboard have separate states, and both must reach 1. The refresh
    // sits inside the predicate, so it is asked for again on every attempt.
    ASSERT_TRUE(Until([&] {
        Port_RankedRefresh(1);
        Port_RankedView(&view);
        return view.state == 1 && view.topState == 1;
    }));
    EXPECT_STREQ(view.season, "Season 1");
    EXPECT_EQ(view.pages, 2);
    KrvRankedEntry ten[10];
    // The return value is the number of entries filled: 7 here, so `ten[7]` to `ten[9]` hold
    // nothing to compare.
    EXPECT_EQ(Port_RankedTopTen(ten), 7);
    EXPECT_STREQ(ten[0].name, "Rival 1");

    EXPECT_TRUE(Until([] { return Port_OnlinePresence(1) == 1; }));

    KrvDiscovery_CreatePrivacy(1, 0);
    // The empty text after the name is the room code: a host leaves it blank and receives a
    // six-character code in `st.code`, while the joining test below fills it in.
    ASSERT_EQ(KrvDiscovery_Begin(1, 5, 7, 0x77, "Open lobby", "", R"(["127.0.0.1:4100"])", ""), 1);
    KrvDiscoveryStatus st{};
    ASSERT_TRUE(Until([&] { return KrvDiscovery_Poll(1, &st) && st.state == 2; }));
    EXPECT_EQ(st.lobby, 1);
    EXPECT_EQ(strlen(st.code), 6u);
    KrvPublicDirectory dir{};
    // The directory is asked with the same 7 and 0x77 that the lobby was opened with, and must
    // then list exactly that lobby under the code its host was given.
    ASSERT_TRUE(Until([&] {
        KrvDiscovery_Directory(7, 0x77, 0x78, &dir);
        return dir.state == 1;
    }));
    ASSERT_EQ(dir.count, 1);
    EXPECT_STREQ(dir.rooms[0].code, st.code);
    EXPECT_STREQ(dir.rooms[0].name, "Open lobby");
    EXPECT_EQ(dir.rooms[0].capacity, 34);
    KrvDiscovery_End(1);
    EXPECT_TRUE(Until([&] { return api.Rooms().Calls("leave").size() == 2; }));
    // The generation sent with the leave must be a 36-character text, the same length as a UUID
    // written with its hyphens.
    EXPECT_EQ(api.Rooms().Calls("leave").back().args["generation"].get<std::string>().size(), 36u);
}

// `Begin` returning 1 means that the attempt was started, not that the room exists. The missing
// room shows up later through `Poll`, as state -1 with a text for the player.
TEST_F(RoomsWorkerTest, JoiningAMissingRoomFailsWithItsText) {
    Ready();
    ASSERT_EQ(KrvDiscovery_Begin(1, 2, 7, 0x77, "Guest", "ZZZZZZ", R"(["127.0.0.1:4100"])", ""), 1);
    KrvDiscoveryStatus st{};
    ASSERT_TRUE(Until([&] { return KrvDiscovery_Poll(1, &st) && st.state == -1; }));
    EXPECT_STREQ(st.error, "No room with that code.");
    KrvDiscovery_End(1);
}

}  // namespace
