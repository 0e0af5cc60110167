// The online gate (must-update flag, blocking states and their texts), the route document fetch,
// and a whole update from the fake release service: check, download, install and relaunch.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "port/core/env.h"
#include "port/update/update.h"
#include "port/update/update_net.h"
#include "support/release_archive.h"
#include "support/release_service.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using loopkit::ReleaseService;
using loopkit::ReleaseSpec;
// Exercises the rules that hold online play back around an update, then runs an update from start
// to finish. The gate tests either force a state or let the fake service answer, and read the
// verdict and its text. The last test goes through check, download, install and relaunch in that
// order, each step needing the state the one before it reached. The must-update flag, the route
// address and the updater's state outlive a test, so the fixture sets them before each one and
// clears them afterwards.
constexpr int kWaitMs = 20000;
constexpr const char *kRequired = "A game update is required for online play. Return to a menu to download it and restart.";
constexpr const char *kDownloading = "An update is downloading: new online sessions are paused until it is verified.";
constexpr const char *kReady = "An update is ready: online play resumes after it installs at the main menu.";

class UpdateGate : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        root_ = dir_ + "/game/";
        fs::create_directories(root_);
        Test_WriteFile(root_ + "Zarnoth.dat", "data");
        Test_WriteFile(root_ + "Zarnoth", "#!/bin/sh\nexit 0\n");
        chmod((root_ + "Zarnoth").c_str(), 0755);
        // Differs from the settings file in the release archive, so an install that overwrote the
        // player's copy would show.
        Test_WriteFile(root_ + "qor_settings.txt", "settings");
        service_ = std::make_unique<ReleaseService>(dir_);
        setenv("KRV_RENDER_TEST", "1", 1);
        setenv("KRV_SIGNAL_TEST_CA", service_->CaPath().c_str(), 1);
        setenv("QOR_UPDATE_API", service_->ApiBase().c_str(), 1);
        unsetenv("QOR_MATCH_CURL");
        unsetenv("QOR_UPDATE_FAIL_AT");
        Port_EnvResetForTest();
        Update_ResetForTest(root_.c_str());
        // The route document has its own base address, set apart from QOR_UPDATE_API. Both point
        // at the same service here.
        updnet::SetRouteBaseForTest(service_->ApiBase().c_str());
        Update_SetOnlineRequired(0);
    }
    void TearDown() override {
        Update_SetOnlineRequired(0);
        Update_ResetForTest(nullptr);
        updnet::SetRouteBaseForTest(nullptr);
        unsetenv("QOR_UPDATE_API");
        Port_EnvResetForTest();
    }
    int State() {
        UpdateStatus s;
        Update_Status(&s);
        return s.state;
    }
    // Waits until the state leaves the working states.
    int Settled() {
        // Installing counts as working here too, since this fixture also waits for Update_Install.
        // If the time runs out the working state is returned, and the caller's comparison fails.
        loopkit::LoopServer::WaitFor(
            [&] {
                int s = State();
                return s != UPD_CHECKING && s != UPD_DOWNLOADING && s != UPD_VERIFYING && s != UPD_INSTALLING;
            },
            kWaitMs);
        return State();
    }
    // Counts only requests for the newest release, so downloads and route fetches do not disturb
    // the number.
    size_t Checks() {
        size_t n = 0;
        for (auto &q : service_->Server().Requests())
            if (q.path == ReleaseService::kLatestPath) n++;
        return n;
    }
    std::string dir_, root_;
    std::unique_ptr<ReleaseService> service_;
};

TEST_F(UpdateGate, SettingTheFlagStartsOneCheck) {
    ReleaseSpec same;
    same.tag = "0.1.39.6-R3.7";
    service_->Publish(same);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Update_SetOnlineRequired(1), 0);
    EXPECT_EQ(Settled(), UPD_NONE);
    // The call returns the value from before, and any non-zero value is kept as 1. The flag was
    // already set, so no second check starts; only clearing it and setting it again brings the
    // count to 2.
    EXPECT_EQ(Update_SetOnlineRequired(7), 1);
    EXPECT_EQ(Settled(), UPD_NONE);
    EXPECT_EQ(Checks(), 1u);
    EXPECT_EQ(Update_OnlineRequired(), 1);
    EXPECT_EQ(Update_SetOnlineRequired(0), 1);
    EXPECT_EQ(Update_SetOnlineRequired(1), 0);
    EXPECT_EQ(Settled(), UPD_NONE);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Checks(), 2u);
}

TEST_F(UpdateGate, BlockingStatesAndTheirTexts) {
    struct {
        int state;
        int blocks;
        const char *note;
    } cases[] = {
        {UPD_IDLE, 0, nullptr},          {UPD_NONE, 0, nullptr},       {UPD_AVAILABLE, 0, nullptr},
        {UPD_DOWNLOADING, 1, kDownloading}, {UPD_VERIFYING, 1, kDownloading}, {UPD_READY, 1, kReady},
        {UPD_INSTALLING, 1, kReady},     {UPD_INSTALLED, 1, kReady},   {UPD_FAILED, 0, nullptr},
    };
    for (auto &c : cases) {
        // Forces the state without any transfer. The must-update flag is clear throughout the
        // loop, so whatever blocks here comes from the state alone.
        Update_SetStateForTest(c.state, "0.1.39.7", "");
        EXPECT_EQ(Update_BlocksOnline(), c.blocks) << c.state;
        if (c.note) {
            EXPECT_STREQ(Update_OnlineNote(), c.note) << c.state;
        }
    }
    // A required update blocks in any state (no check starts while one is ready).
    Update_SetStateForTest(UPD_READY, "0.1.39.7", "");
    Update_SetOnlineRequired(1);
    EXPECT_EQ(Update_BlocksOnline(), 1);
    // The text for a required update takes the place of the one for a ready update, although the
    // state is still UPD_READY.
    EXPECT_STREQ(Update_OnlineNote(), kRequired);
    EXPECT_EQ(Checks(), 0u);
}

// A document needs one byte more than its length: 8000 bytes fit in 8001 but not in 8000. Apart
// from the buffer, 8191 bytes is the most that is accepted, so 8192 fail even with room for 20000.
// An empty document counts as a failure.
TEST_F(UpdateGate, RouteDocumentFitsOnlyWithItsTerminator) {
    struct {
        size_t bytes;
        size_t capacity;
        int ok;
    } cases[] = {
        {8000, 8001, 1}, {8000, 8000, 0}, {8191, 8193, 1}, {8192, 8193, 0}, {8192, 20000, 0}, {1, 2, 1}, {0, 2, 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " in " + std::to_string(c.capacity));
        std::string doc(c.bytes, 'r');
        // An empty string has no first character to overwrite, hence the test.
        if (c.bytes) doc[0] = '{';
        service_->SetRouteFile(doc);
        // Filled with 'x' so that the string can end only at a terminator the fetch has written.
        std::vector<char> out(c.capacity + 1, 'x');
        ASSERT_EQ(Update_FetchOnlineRoute(out.data(), c.capacity), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::string(out.data()), doc);
        }
    }
    char out[16];
    EXPECT_EQ(Update_FetchOnlineRoute(nullptr, 100), 0);
    EXPECT_EQ(Update_FetchOnlineRoute(out, 1), 0);
    // No document at the address.
    service_ = std::make_unique<ReleaseService>(dir_);
    // The replacement service has its own certificate path and address, so both are handed over
    // again. Otherwise the fetch could fail for a reason other than the absent document.
    setenv("KRV_SIGNAL_TEST_CA", service_->CaPath().c_str(), 1);
    Port_EnvResetForTest();
    updnet::SetRouteBaseForTest(service_->ApiBase().c_str());
    EXPECT_EQ(Update_FetchOnlineRoute(out, sizeof out), 0);
}

// The release found by the check, downloaded, verified, installed and started, with the
// player's settings untouched.
TEST_F(UpdateGate, WholeUpdateFromTheService) {
    ReleaseSpec r;
    // A data file of several unpack chunks, not a multiple of them.
    std::string data;
    // Counts upwards, "0,1,2,", until it passes 3 MiB. The text does not repeat, so a lost or
    // swapped chunk would change the result.
    for (int i = 0; data.size() < (3u << 20) + 1; i++) data += std::to_string(i) + ",";
    // The script adds a line to a file beside itself, which proves later that the installed
    // program was the one started. The leading folder of each entry is dropped on install:
    // Zarnoth/Zarnoth.dat ends up directly in root_.
    r.archive = relzip::Build({{"Zarnoth/Zarnoth", "#!/bin/sh\necho run >> \"$(dirname \"$0\")/relaunched.txt\"\n", 0755},
                               {"Zarnoth/Zarnoth.dat", data},
                               {"Zarnoth/qor_settings.txt", "release settings"}});
    ASSERT_FALSE(r.archive.empty());
    service_->Publish(r);
    ::testing::internal::CaptureStderr();
    Update_Check();
    ASSERT_EQ(Settled(), UPD_AVAILABLE);
    Update_Download();
    ASSERT_EQ(Settled(), UPD_READY);
    EXPECT_EQ(Update_BlocksOnline(), 1);
    Update_Install();
    int state = Settled();
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(state, UPD_INSTALLED) << err;
    // The archive has three entries: the program and the data file are installed, and the settings
    // file is the one left alone.
    EXPECT_NE(err.find("qor: update: installed 0.1.39.7: 2 files (1 of the player's left alone)\n"), std::string::npos)
        << err;
    EXPECT_EQ(Test_ReadFile(root_ + "Zarnoth.dat"), data);
    EXPECT_EQ(Test_ReadFile(root_ + "qor_settings.txt"), "settings");
    EXPECT_FALSE(Test_FileExists(root_ + "update/Zarnoth-linux-x64.zip"));
    ::testing::internal::CaptureStderr();
    // Returns here with 1 because the new program runs as a child while the test carries on.
    ASSERT_EQ(Update_Relaunch(), 1);
    ::testing::internal::GetCapturedStderr();
    bool reaped = loopkit::LoopServer::WaitFor(
        [] {
            int status;
            // WNOHANG keeps each poll from blocking: 0 means the child is still running, and -1
            // that there is none. Once it is reaped the script has ended, so its file can be read.
            return waitpid(-1, &status, WNOHANG) > 0;
        },
        kWaitMs);
    ASSERT_TRUE(reaped);
    // The script appends, so starting it twice would leave two lines; one line shows a single
    // start.
    EXPECT_EQ(Test_ReadFile(root_ + "relaunched.txt"), "run\n");
}

}  // namespace
