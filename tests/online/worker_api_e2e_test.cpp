// Two copies of the program against one fake worker API over TLS: the identity slots of a shared
// folder, and a "signal" from one account reaching the other's consumer 0. The second copy is
// this test program run again on a disabled child test.
#include <unistd.h>

#include <thread>

#include "worker_support.h"

namespace {

std::string Self() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    return self;
}

TestRunResult RunChild(const std::string &mode, const std::vector<std::string> &env) {
    std::vector<std::string> all = env;
    all.push_back("ZARNOTH_TEST_WORKER_MODE=" + mode);
    return Test_Run({Self(), "--gtest_also_run_disabled_tests", "--gtest_filter=WorkerChild.DISABLED_Run"}, all, "",
                    30);
}

TEST_F(WorkerTest, SecondCopyTakesTheNextSlot) {
    krvsignal::Identity first;
    ASSERT_TRUE(krvsignal::identitySlotFor(first, krvsignal::kWorkerProjectRef));
    EXPECT_EQ(first.file, folder + "/cloudflare-v5-0.json");
    TestRunResult r = RunChild("slot", {"KRV_SIGNAL_SESSION_DIR=" + folder});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    close(first.lock);
}

TEST_F(WorkerTest, SignalReachesTheOtherCopy) {
    std::string childFolder = dir + "/child-network";
    TestRunResult r;
    std::thread child([&] {
        r = RunChild("peer", {"KRV_SIGNAL_SESSION_DIR=" + childFolder, "KRV_SIGNAL_TEST_CA=" + pki.CaPath(),
                              "ZARNOTH_TEST_WORKER_HOST=" + api.Host()});
    });
    Ready();
    // Both accounts are signed in on their sockets before the signal leaves.
    bool both = loopkit::LoopServer::WaitFor([&] { return api.SignedInSockets() == 2; }, 20000);
    EXPECT_TRUE(both);
    if (both) {
        EXPECT_EQ(KrvSignal_Command(0, 20001, "signal", R"({"channel":"duel","data":"hello"})"), 1);
        EXPECT_TRUE(WaitMessage(0, ReplyTo(20001)));
    }
    child.join();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    EXPECT_EQ(api.Accounts(), 2);
}

// The second copy: "slot" claims a slot of the shared folder, "peer" signs in and waits for the
// duel signal of the other account.
TEST(WorkerChild, DISABLED_Run) {
    const char *mode = getenv("ZARNOTH_TEST_WORKER_MODE");
    ASSERT_NE(mode, nullptr);
    if (std::string(mode) == "slot") {
        std::string folder = getenv("KRV_SIGNAL_SESSION_DIR");
        krvsignal::Identity id;
        ASSERT_TRUE(krvsignal::identitySlotFor(id, krvsignal::kWorkerProjectRef));
        EXPECT_EQ(id.file, folder + "/cloudflare-v5-1.json");
        return;
    }
    const char *host = getenv("ZARNOTH_TEST_WORKER_HOST");
    ASSERT_NE(host, nullptr);
    std::string folder = getenv("KRV_SIGNAL_SESSION_DIR");
    Online_Reset(getenv("KRV_SIGNAL_TEST_CA"));
    setenv("KRV_SIGNAL_SESSION_DIR", folder.c_str(), 1);
    Port_EnvResetForTest();
    Port_SettingTextSave("online_worker_host", host);
    KrvSignal_Listen(0, 1);
    ASSERT_EQ(KrvSignal_Open(), 1);
    ASSERT_TRUE(WaitMessage(0, EventIs("krv.ready")));
    Sj signal;
    ASSERT_TRUE(WaitMessage(0, EventIs("krv.signal"), &signal, nullptr, 20000));
    EXPECT_EQ(signal["body"]["channel"], "duel");
    EXPECT_EQ(signal["body"]["data"], "hello");
    KrvSignal_Close();
}

}  // namespace
