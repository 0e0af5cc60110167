// The project pair's route policy against the route server over TLS: the private cache file,
// the floor an expired cached document leaves after a restart, a trusted policy past its expiry,
// a required update, and the built-in record when the cache holds nothing signed.
#include <dirent.h>

#include "supabase_support.h"

namespace {

const Sj kRefresh = Sj{{"error", "ROUTE_REFRESH_REQUIRED"}};

std::vector<std::string> Names(const std::string &folder) {
    std::vector<std::string> out;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class SupaRoute : public SupaTest {
protected:
    // An admission refused for the route: the document is fetched right after; returns the reply
    // once that fetch is over.
    Sj Refused(unsigned serial, const char *op = "create") {
        int fetches = route.Fetches();
        Sj body = Ask(0, serial, op, "{}");
        EXPECT_TRUE(Until([&] { return route.Fetches() > fetches; }));
        EXPECT_TRUE(Rounds());
        return body;
    }
};

TEST_F(SupaTest, FetchedDocumentIsCachedPrivately) {
    nlohmann::json payload = RoutePayload(gSupaWall);
    Ready();
    ASSERT_TRUE(Until([&] { return ModeOf(Cache()) != 0; }));
    EXPECT_EQ(Test_ReadFile(Cache()), route.Document(payload));
    EXPECT_EQ(ModeOf(Cache()), 0600u);
    EXPECT_EQ(ModeOf(folder), 0700u);
    krvsignal::SupabaseView v = krvsignal::SupabaseViewForTest();
    EXPECT_TRUE(v.trusted);
    EXPECT_EQ(v.epoch, 8u);

    // A document that does not decode (an older epoch) changes neither the policy nor the file.
    nlohmann::json older = payload;
    older["epoch"] = 7;
    route.Publish(older);
    int fetches = route.Fetches();
    gWorkerNow += 60000;
    ASSERT_TRUE(Until([&] { return route.Fetches() == fetches + 1; }));
    ASSERT_TRUE(Rounds());
    EXPECT_EQ(Test_ReadFile(Cache()), route.Document(payload));
    EXPECT_EQ(krvsignal::SupabaseViewForTest().epoch, 8u);
    // No temporary file is left behind; the identity slot's files sit beside the cache.
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"127-0.json", "127-0.lock", "online-route.json"}));
}

TEST_F(SupaTest, FolderMadeForTheCacheIsPrivate) {
    // The cache is written before any identity file when the route is fetched for a job that
    // waits (consumer 1's signal waits for the channel, which never opens here).
    Port_SettingTextSave("online_primary_host", kOnlineNowhere);
    ASSERT_EQ(KrvSignal_Command(1, 1, "signal", R"({"channel":"tag"})"), 1);
    ASSERT_TRUE(Until([&] { return ModeOf(Cache()) != 0; }));
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(Cache()), 0600u);
}

TEST_F(SupaRoute, ExpiredCachedDocumentIsAFloorAfterARestart) {
    nlohmann::json old = RoutePayload(gSupaWall - 7200);
    old["epoch"] = 12;
    old["active"] = "secondary";
    mkdir(folder.c_str(), 0700);
    Test_WriteFile(Cache(), route.Document(old));
    route.Withdraw();
    Ready();
    krvsignal::SupabaseView v = krvsignal::SupabaseViewForTest();
    EXPECT_TRUE(v.trusted);
    EXPECT_EQ(v.epoch, 12u);
    // The floor keeps the project it named.
    EXPECT_EQ(v.activeProject, 1);
    EXPECT_EQ(secondary.JoinedChannels(), 1);
    // Refused admissions fetch the route at once.
    EXPECT_EQ(Refused(1), kRefresh);

    // A fresh document below the floor is refused too.
    nlohmann::json lower = RoutePayload(gSupaWall);
    lower["epoch"] = 11;
    lower["active"] = "secondary";
    route.Publish(lower);
    EXPECT_EQ(Refused(2, "queue"), kRefresh);
    EXPECT_EQ(Refused(3), kRefresh);

    // One at the floor's epoch, fresh, lets admissions through.
    nlohmann::json fresh = lower;
    fresh["epoch"] = 12;
    route.Publish(fresh);
    EXPECT_EQ(Refused(4), kRefresh);
    EXPECT_EQ(Ask(0, 5, "create", "{}")["ok"], true);
    EXPECT_EQ(CallList(secondary), "create");
    EXPECT_EQ(CallList(primary), "");
    EXPECT_EQ(Test_ReadFile(Cache()), route.Document(fresh));
}

TEST_F(SupaTest, CacheWithoutASignedDocumentKeepsTheBuiltInRecord) {
    route.Withdraw();
    mkdir(folder.c_str(), 0700);
    struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"notJson", "{\"payload\""},
        {"otherKey", RouteSigner(9).Envelope(RoutePayload(gSupaWall).dump())},
        {"tooLong", std::string(8193, ' ')},
        {"empty", ""},
    };
    unsigned serial = 1;
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Test_WriteFile(Cache(), c.text);
        Ready();
        EXPECT_FALSE(krvsignal::SupabaseViewForTest().trusted);
        EXPECT_EQ(Ask(0, serial++, "create", "{}")["ok"], true);
        KrvSignal_Close();
        krvsignal::ResetIdentitiesForTest();
    }
}

TEST_F(SupaRoute, TrustedPolicyPastItsExpiryAsksForAFreshOne) {
    Ready();
    EXPECT_EQ(Ask(0, 1, "create", "{}")["ok"], true);
    gSupaWall += 3600;
    EXPECT_EQ(Refused(2), kRefresh);
    // Other operations go on.
    EXPECT_EQ(Ask(0, 3, "get", "{}")["ok"], true);
    nlohmann::json next = RoutePayload(gSupaWall);
    next["epoch"] = 9;
    route.Publish(next);
    EXPECT_EQ(Refused(4), kRefresh);
    EXPECT_EQ(Ask(0, 5, "create", "{}")["ok"], true);
    EXPECT_EQ(CallList(primary), "create,get,create");
}

TEST_F(SupaTest, RouteRequiringAnUpdateRefusesAdmissions) {
    // With a verified update waiting, the flag starts no release check (no network here).
    Update_SetStateForTest(UPD_READY, "", "");
    nlohmann::json payload = RoutePayload(gSupaWall);
    payload["require_update"] = true;
    payload["minimum"] = "0.1.40.0-R1";
    route.Publish(payload);
    Ready();
    EXPECT_EQ(Ask(0, 1, "create", "{}"), Sj({{"error", "UPDATE_REQUIRED"}, {"minimum", "0.1.40.0-R1"}}));
    EXPECT_EQ(Update_OnlineRequired(), 1);
    EXPECT_EQ(Ask(0, 2, "get", "{}")["ok"], true);
    EXPECT_EQ(CallList(primary), "get");
    // The backend's own answer sets the flag as well.
    Update_SetOnlineRequired(0);
    payload["require_update"] = false;
    payload["epoch"] = 9;
    route.Publish(payload);
    gWorkerNow += 60000;
    ASSERT_TRUE(Until([] { return krvsignal::SupabaseViewForTest().epoch == 9; }));
    primary.SetAnswer("counts", 200, Sj{{"error", "UPDATE_REQUIRED"}});
    Ask(0, 3, "counts", "{}");
    EXPECT_EQ(Update_OnlineRequired(), 1);
    Update_SetOnlineRequired(0);
    Update_ResetForTest(nullptr);
}

}  // namespace
