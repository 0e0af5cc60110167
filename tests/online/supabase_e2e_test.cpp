// Two copies of the program with the project pair chosen ("KRV_ONLINE_BACKEND" = supabase), each
// with its own identity folder, against the fake projects and the route server over TLS: a duel
// "signal" from one reaches the other's consumer 0 as a "krv.signal" broadcast on its realtime
// channel. The second copy is this test program run again on a disabled child test.
#include <unistd.h>

#include <thread>

#include "supabase_support.h"

namespace {

std::string Self() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    return self;
}

TEST_F(SupaTest, DuelSignalReachesTheOtherCopyByBroadcast) {
    std::string childFolder = dir + "/child-network";
    std::vector<std::string> env = {"KRV_ONLINE_BACKEND=supabase",
                                    "KRV_SIGNAL_SESSION_DIR=" + childFolder,
                                    "KRV_SIGNAL_TEST_CA=" + pki.CaPath(),
                                    "ZARNOTH_TEST_SUPA_PRIMARY=" + primary.Host(),
                                    "ZARNOTH_TEST_SUPA_PRIMARY_KEY=" + primary.Key(),
                                    "ZARNOTH_TEST_SUPA_SECONDARY=" + secondary.Host(),
                                    "ZARNOTH_TEST_SUPA_SECONDARY_KEY=" + secondary.Key(),
                                    "ZARNOTH_TEST_SUPA_ROUTE=" + route.Url(),
                                    "ZARNOTH_TEST_SUPA_ROUTE_KEY=" + route.KeySetting()};
    TestRunResult r;
    std::thread child([&] {
        r = Test_Run({Self(), "--gtest_also_run_disabled_tests", "--gtest_filter=SupaChild.DISABLED_Run"}, env, "", 30);
    });
    Ready();
    // Both accounts have joined their inbox channels before the signal leaves.
    bool both = loopkit::LoopServer::WaitFor([&] { return primary.JoinedChannels() == 2; }, 20000);
    EXPECT_TRUE(both);
    if (both) {
        Sj reply;
        EXPECT_EQ(KrvSignal_Command(0, 20001, "signal", R"({"channel":"duel","data":"hello"})"), 1);
        EXPECT_TRUE(WaitMessage(0, ReplyTo(20001), &reply));
        EXPECT_EQ(reply["project"], primary.Host());
    }
    child.join();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    EXPECT_EQ(primary.Accounts(), 2);
    EXPECT_EQ(primary.Count("/auth/v1/signup"), 2);
    // Each copy fetched the route and cached it in its own folder.
    EXPECT_EQ(ModeOf(Cache()), 0600u);
    EXPECT_EQ(ModeOf(childFolder + "/online-route.json"), 0600u);
    EXPECT_EQ(ModeOf(childFolder + "/127-0.json"), 0600u);
}

// The second copy: signs up with its own folder, joins its channel and waits for the duel signal
// of the other account.
TEST(SupaChild, DISABLED_Run) {
    auto env = [](const char *name) {
        const char *value = getenv(name);
        return std::string(value ? value : "");
    };
    std::string backend = env("KRV_ONLINE_BACKEND"), folder = env("KRV_SIGNAL_SESSION_DIR");
    ASSERT_EQ(backend, "supabase");
    ASSERT_FALSE(folder.empty());
    Online_Reset(env("KRV_SIGNAL_TEST_CA"));
    setenv("KRV_ONLINE_BACKEND", backend.c_str(), 1);
    setenv("KRV_SIGNAL_SESSION_DIR", folder.c_str(), 1);
    Port_EnvResetForTest();
    Port_SettingTextSave("online_primary_host", env("ZARNOTH_TEST_SUPA_PRIMARY").c_str());
    Port_SettingTextSave("online_primary_key", env("ZARNOTH_TEST_SUPA_PRIMARY_KEY").c_str());
    Port_SettingTextSave("online_secondary_host", env("ZARNOTH_TEST_SUPA_SECONDARY").c_str());
    Port_SettingTextSave("online_secondary_key", env("ZARNOTH_TEST_SUPA_SECONDARY_KEY").c_str());
    Port_SettingTextSave("online_route_url", env("ZARNOTH_TEST_SUPA_ROUTE").c_str());
    Port_SettingTextSave("online_route_key", env("ZARNOTH_TEST_SUPA_ROUTE_KEY").c_str());
    KrvSignal_Listen(0, 1);
    ASSERT_EQ(KrvSignal_Open(), 1);
    ASSERT_TRUE(WaitMessage(0, EventIs("krv.ready"), nullptr, nullptr, 20000));
    Sj signal;
    ASSERT_TRUE(WaitMessage(0, EventIs("krv.signal"), &signal, nullptr, 20000));
    EXPECT_EQ(signal["body"]["channel"], "duel");
    EXPECT_EQ(signal["body"]["data"], "hello");
    KrvSignal_Close();
    // From the other account.
    std::string own = krvsignal::identity(kIdentityPrimary).user;
    EXPECT_EQ(own.size(), 36u);
    EXPECT_NE(signal["body"]["from"], own);
    EXPECT_EQ(signal["body"]["from"].get<std::string>().size(), 36u);
}

}  // namespace
