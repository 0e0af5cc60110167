// Shared set-up of the project pair's tests: two fake projects and a route server over TLS, the
// project pair chosen, a hand-moved tick clock for the backend thread and a wall clock for the
// route policy.
#pragma once
#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <string>
#include <vector>

#include "fake_project.h"
#include "port/signal/route.h"
#include "port/signal/supabase.h"
#include "port/update/update.h"
#include "signal/signal_thread.h"
#include "worker_support.h"

inline std::atomic<uint64_t> gSupaWall{0};
inline uint64_t SupaWallClock() { return gSupaWall.load(); }

// The mode bits of a file or folder (0 when it does not exist).
inline unsigned ModeOf(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The remote calls a project saw, by operation, joined with commas.
inline std::string CallList(const loopkit::FakeProject &p) {
    std::string out;
    for (const std::string &op : p.Calls()) out += (out.empty() ? "" : ",") + op;
    return out;
}

class SupaTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        Online_Reset(pki.CaPath());
        setenv("KRV_ONLINE_BACKEND", "supabase", 1);
        setenv("KRV_SIGNAL_SESSION_DIR", folder.c_str(), 1);
        Port_EnvResetForTest();
        Port_SettingTextSave("online_primary_host", primary.Host().c_str());
        Port_SettingTextSave("online_primary_key", primary.Key().c_str());
        Port_SettingTextSave("online_secondary_host", secondary.Host().c_str());
        Port_SettingTextSave("online_secondary_key", secondary.Key().c_str());
        Port_SettingTextSave("online_route_url", route.Url().c_str());
        Port_SettingTextSave("online_route_key", route.KeySetting().c_str());
        krvroute::SetKeyForTest(nullptr);
        krvsignal::SetProjectIndex(0);
        Update_SetOnlineRequired(0);
        gWorkerNow = 1000000;
        krvsignal::SetClockForTest(WorkerClock);
        gSupaWall = static_cast<uint64_t>(time(nullptr));
        krvsignal::SetWallClockForTest(SupaWallClock);
        route.Publish(RoutePayload(gSupaWall));
    }
    void TearDown() override {
        KrvSignal_Close();
        krvsignal::SetClockForTest(nullptr);
        krvsignal::SetWallClockForTest(nullptr);
        krvsignal::ResetIdentitiesForTest();
        krvsignal::SetProjectIndex(0);
        Update_SetOnlineRequired(0);
        unsetenv("KRV_ONLINE_BACKEND");
        Port_EnvResetForTest();
        OnlineTest::TearDown();
    }
    // Waits until the thread has run `n` more rounds (so it has seen the clocks just set).
    bool Rounds(uint64_t n = 3) {
        uint64_t start = krvsignal::SupabaseViewForTest().rounds;
        return loopkit::LoopServer::WaitFor([&] { return krvsignal::SupabaseViewForTest().rounds >= start + n; },
                                            kWorkerWaitMs);
    }
    bool Until(const std::function<bool()> &done) { return loopkit::LoopServer::WaitFor(done, kWorkerWaitMs); }
    // Opens consumer `c` and waits for the joined channel.
    void Ready(int c = 0) {
        KrvSignal_Listen(c, 1);
        ASSERT_EQ(KrvSignal_Open(), 1);
        ASSERT_TRUE(WaitMessage(c, EventIs("krv.ready")));
        EXPECT_EQ(KrvSignal_Status(), 1);
    }
    // Sends a command and waits for its reply's body.
    Sj Ask(int c, unsigned serial, const char *op, const char *args) {
        Sj reply;
        EXPECT_EQ(KrvSignal_Command(c, serial, op, args), 1) << op;
        EXPECT_TRUE(WaitMessage(c, ReplyTo(serial), &reply)) << op;
        return reply.is_object() && reply.contains("body") ? reply["body"] : Sj();
    }
    std::string Cache() const { return folder + "/online-route.json"; }

    std::string dir = Test_TempDir("supabase");
    std::string folder = dir + "/network";
    loopkit::TestPki pki{dir, "ca"};
    loopkit::FakeProject primary{&pki, 0};
    loopkit::FakeProject secondary{&pki, 1};
    loopkit::FakeRoute route{&pki};
};
