// The peer room over the signalling service's real threads: the second backend (the project pair
// of tests/support/fake_project.h) with its secondary project active joins a tag room there, since
// tag codes never name a project; and against the fake worker API a host's room is created, leased
// and left.
#include "fake_worker_api.h"
#include "online/supabase_support.h"
#include "peer_fixture.h"

namespace {

constexpr const char *kSecondaryGen = "0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d";

bool Until(const std::function<bool()> &done) { return loopkit::LoopServer::WaitFor(done, kWorkerWaitMs); }

class PeerSupaTest : public SupaTest {
protected:
    void TearDown() override {
        TagPeer_Close();
        PeerRtc_ResetForTest();
        SupaTest::TearDown();
    }
    std::string lib = RtcProgramFolder("tag_peer_supa_lib", FAKE_DATACHANNEL);
};

TEST_F(PeerSupaTest, TagRoomIsJoinedOnTheSecondaryProject) {
    KrvSignal_Listen(1, 1);
    Ready();
    ASSERT_TRUE(WaitMessage(1, EventIs("krv.ready")));
    nlohmann::json next = RoutePayload(gSupaWall);
    next["epoch"] = 9;
    next["active"] = "secondary";
    route.Publish(next);
    gWorkerNow += 60000;
    ASSERT_TRUE(WaitMessage(1, EventIs("krv.ready")));
    ASSERT_EQ(krvsignal::SupabaseViewForTest().activeProject, 1);

    secondary.SetAnswer(
        "join", 200,
        Sj{{"room", "room-9"},
           {"generation", kSecondaryGen},
           {"code", "ABC234"},
           {"self", 2},
           {"host", 1},
           {"members", Sj::array({Sj{{"peer", 1}, {"name", "Host"}}, Sj{{"peer", 2}, {"name", "Guest"}}})}});
    PeerRtc_SetBaseForTest(lib.c_str());
    ASSERT_EQ(TagPeer_Open(), 1);
    ASSERT_EQ(TagPeer_Send(peertest::JoinRecord("ABC234").data()), 1);
    char json[2048];
    ASSERT_TRUE(Until([&] { return TagPeer_Descriptor(json, sizeof json) == 1; })) << TagPeer_Status();
    EXPECT_EQ(Sj::parse(json)["generation"], kSecondaryGen);
    EXPECT_EQ(TagPeer_Status(), 0);  // admitted; the host's snapshot has not come
    EXPECT_EQ(TagPeer_Error(), nullptr);
    // The join went to the secondary project with the code as typed, never refused as another
    // project's room.
    const std::vector<std::string> calls = secondary.Calls();
    ASSERT_NE(std::find(calls.begin(), calls.end(), "join"), calls.end()) << CallList(secondary);
    for (size_t i = 0; i < calls.size(); i++)
        if (calls[i] == "join") {
            EXPECT_EQ(secondary.CallArgs()[i]["code"], "ABC234");
        }
    EXPECT_EQ(CallList(primary).find("join"), std::string::npos) << CallList(primary);
    // The guest reaches for the host: its signals go to the same project.
    EXPECT_TRUE(Until([&] { return CallList(secondary).find("signal") != std::string::npos; })) << CallList(secondary);
}

class PeerWorkerTest : public WorkerTest {
protected:
    void TearDown() override {
        TagPeer_Close();
        PeerRtc_ResetForTest();
        WorkerTest::TearDown();
    }
    std::string lib = RtcProgramFolder("tag_peer_worker_lib", FAKE_DATACHANNEL);
};

TEST_F(PeerWorkerTest, HostCreatesLeasesAndLeavesItsRoom) {
    PeerRtc_SetBaseForTest(lib.c_str());
    ASSERT_EQ(TagPeer_Open(), 1);
    ASSERT_EQ(TagPeer_Send(peertest::OpenRecord().data()), 1);
    ASSERT_TRUE(Until([] { return TagPeer_Status() == 1; })) << TagPeer_Status();
    std::vector<u8> r(kTtwRecordBytes);
    ASSERT_TRUE(Until([&] { return TagPeer_Read(r.data(), nullptr) == 1; }));
    char json[2048];
    ASSERT_EQ(TagPeer_Descriptor(json, sizeof json), 1);
    const Sj descriptor = Sj::parse(json);
    EXPECT_EQ(descriptor["self"], 1);
    EXPECT_EQ(descriptor["host"], 1);
    EXPECT_EQ(descriptor["mode"], "tag");
    ASSERT_TRUE(Until([&] { return api.Rooms().Calls("lease").size() == 1; }));
    EXPECT_EQ(api.Rooms().Calls("lease")[0].args, (Sj{{"joinable", true}}));
    const auto created = api.Rooms().Calls("create");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].args["wire"], "krv-p2p-2");
    const std::string generation = descriptor["generation"];
    TagPeer_Close();
    ASSERT_TRUE(Until([&] {
        for (const auto &c : api.Rooms().Calls("leave"))
            if (c.args == Sj{{"generation", generation}}) return true;
        return false;
    }));
}

}  // namespace
