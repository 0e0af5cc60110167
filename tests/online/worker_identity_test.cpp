// The identity store (slots, locks, files and their permissions) and the worker API's sign-in
// against the fake worker API.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "port/core/env.h"
#include "port/core/log.h"
#include "port/signal/backend_http.h"
#include "worker_support.h"

namespace {

namespace fs = std::filesystem;
using krvsignal::Identity;

mode_t Mode(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kUser = loopkit::FakeWorkerApi::UserId(7);
// Longer than any reconnection or sign-in back-off of the backend.
constexpr uint64_t kBackOffPastMs = 120000;

TEST_F(WorkerTest, SlotsAreClaimedOnceEachAndFilesHoldNoAccessToken) {
    Identity first, second;
    ASSERT_TRUE(krvsignal::identitySlotFor(first, krvsignal::kWorkerProjectRef));
    ASSERT_TRUE(krvsignal::identitySlotFor(second, krvsignal::kWorkerProjectRef));
    EXPECT_EQ(first.file, folder + "/cloudflare-v5-0.json");
    EXPECT_EQ(second.file, folder + "/cloudflare-v5-1.json");
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Mode(folder + "/cloudflare-v5-0.lock"), 0600u);

    Sj session = {{"user", {{"id", kUser}}}, {"access_token", "secret-access"}, {"refresh_token", "r1"}};
    Identity &worker = krvsignal::identity(kIdentityWorker);
    worker = first;
    mode_t old = umask(0);
    EXPECT_TRUE(krvsignal::cloudStoreSession(session, worker));
    umask(old);
    std::string text = Slurp(worker.file);
    EXPECT_EQ(text, R"({"refresh_token":"r1","user_id":")" + kUser + "\"}");
    EXPECT_EQ(text.find("secret-access"), std::string::npos);
    EXPECT_EQ(Mode(worker.file), 0600u);

    // A third copy takes slot 2; once every slot is held the next claim fails.
    std::vector<Identity> more(kIdentitySlots - 2);
    for (Identity &id : more) EXPECT_TRUE(krvsignal::identitySlotFor(id, krvsignal::kWorkerProjectRef));
    Identity last;
    EXPECT_FALSE(krvsignal::identitySlotFor(last, krvsignal::kWorkerProjectRef));
    EXPECT_EQ(last.lock, -1);
    for (Identity *id : {&first, &second, &last}) close(id->lock);
    for (Identity &id : more) close(id.lock);
    worker = Identity{};
}

struct FileCase {
    const char *name;
    std::string text;
    bool refresh;
    bool user;
};

class IdentityFile : public WorkerTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(IdentityFile, MalformedValuesAreLeftOut) {
    const FileCase &c = GetParam();
    fs::create_directories(folder);
    Test_WriteFile(folder + "/cloudflare-v5-0.json", c.text);
    Identity id;
    ASSERT_TRUE(krvsignal::identitySlotFor(id, krvsignal::kWorkerProjectRef));
    EXPECT_EQ(!id.refresh.empty(), c.refresh);
    EXPECT_EQ(!id.user.empty(), c.user);
    EXPECT_EQ(id.file, folder + "/cloudflare-v5-0.json");  // the slot stays claimed
    close(id.lock);
}

std::string IdentityText(const std::string &refresh, const std::string &user) {
    return Sj{{"refresh_token", refresh}, {"user_id", user}}.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Table, IdentityFile,
    ::testing::Values(FileCase{"Whole", IdentityText("r", kUser), true, true},
                      FileCase{"User35", IdentityText("r", kUser.substr(1)), true, false},
                      FileCase{"Refresh1024", IdentityText(std::string(1024, 'r'), kUser), true, true},
                      FileCase{"Refresh1025", IdentityText(std::string(1025, 'r'), kUser), false, true},
                      FileCase{"NotJson", "{\"refresh_token\":", false, false},
                      FileCase{"Array", "[1,2]", false, false},
                      FileCase{"Numbers", R"({"refresh_token":5,"user_id":6})", false, false},
                      FileCase{"Empty", "", false, false},
                      FileCase{"TooLarge", IdentityText(std::string(1000, 'r'), kUser) + std::string(3100, ' '), false,
                               false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WorkerTest, FailedSaveKeepsTheOldFile) {
    Identity id;
    ASSERT_TRUE(krvsignal::identitySlotFor(id, krvsignal::kWorkerProjectRef));
    id.refresh = "old";
    id.user = kUser;
    krvsignal::saveIdentityFor(id);
    std::string before = Slurp(id.file);
    // The temporary file's name is taken by a folder: nothing can be written.
    fs::create_directories(id.file + ".tmp");
    id.refresh = "new";
    krvsignal::saveIdentityFor(id);
    EXPECT_EQ(Slurp(id.file), before);
    close(id.lock);
}

TEST_F(WorkerTest, FreshInstallStartsOneAccount) {
    ASSERT_TRUE(krvsignal::cloudAuthenticate());
    EXPECT_EQ(api.Count("/v5/auth/start"), 1);
    ASSERT_EQ(api.Bodies("/v5/auth/start").size(), 1u);
    EXPECT_EQ(api.Bodies("/v5/auth/start")[0], Sj::object());
    Sj stored = Sj::parse(Slurp(folder + "/cloudflare-v5-0.json"), nullptr, false);
    EXPECT_EQ(krvsignal::str(stored, "user_id"), loopkit::FakeWorkerApi::UserId(1));
    EXPECT_FALSE(krvsignal::str(stored, "refresh_token").empty());

    // The token is reused until 840,000 ms have passed, then renewed with the refresh token.
    gWorkerNow += kIdentityAccessLifeMs - 1;
    EXPECT_TRUE(krvsignal::cloudAuthenticate());
    EXPECT_EQ(api.Count("/v5/auth/refresh"), 0);
    gWorkerNow += 1;
    EXPECT_TRUE(krvsignal::cloudAuthenticate());
    EXPECT_EQ(api.Count("/v5/auth/refresh"), 1);
    EXPECT_EQ(api.Count("/v5/auth/start"), 1);
}

TEST_F(WorkerTest, RefusedRefreshNeverReplacesTheAccount) {
    ASSERT_TRUE(krvsignal::cloudAuthenticate());
    krvsignal::dropWorkerAccess();
    api.RevokeRefresh();
    EXPECT_FALSE(krvsignal::cloudAuthenticate());
    EXPECT_EQ(krvsignal::lastHttpStatus, 401);
    EXPECT_EQ(api.Count("/v5/auth/start"), 1);
    // The stored account stays for the next try.
    EXPECT_FALSE(krvsignal::identity(kIdentityWorker).refresh.empty());
}

TEST_F(WorkerTest, OtherUsersProjectSessionIsSkipped) {
    // The worker account of user 7 was lost (its refresh token is refused); the secondary
    // project holds a session of another user, the primary one of user 7. Both project
    // identities use the reference of the loopback host: the secondary claims slot 0 first.
    fs::create_directories(folder);
    Test_WriteFile(folder + "/cloudflare-v5-0.json", IdentityText("lost", kUser));
    Test_WriteFile(folder + "/127-0.json", IdentityText("other-session", ""));
    Test_WriteFile(folder + "/127-1.json", IdentityText("own-session", ""));
    api.AddProjectSession("other-session", loopkit::FakeWorkerApi::UserId(9));
    api.AddProjectSession("own-session", kUser);
    ASSERT_TRUE(krvsignal::cloudAuthenticate());
    EXPECT_EQ(api.Count("/v5/auth/start"), 0);
    ASSERT_EQ(api.Bodies("/v5/auth/exchange").size(), 1u);
    EXPECT_EQ(krvsignal::str(api.Bodies("/v5/auth/exchange")[0], "source"), "primary");
    EXPECT_EQ(krvsignal::identity(kIdentityWorker).user, kUser);
    EXPECT_EQ(krvsignal::projectIndex(), 0);  // the active project is restored
}

// Every line a sign-in prints, the backend's traces included, leaves the tokens out: a fresh
// account and its socket sign-in, a command, a renewal, a refused renewal, and an account found
// again through the project's session.
TEST_F(WorkerTest, TokensNeverReachTheLog) {
    const std::string lost = "lost-worker-refresh-token", project = "own-project-session-token";
    setenv("KRV_SIGNAL_DIAGNOSTICS", "1", 1);
    Port_EnvResetForTest();
    Port_LogSetLevel(LogLevel::Debug);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // No assertion ends the test while the output is captured.
    [&] {
        KrvSignal_Listen(0, 1);
        EXPECT_EQ(KrvSignal_Open(), 1);
        EXPECT_TRUE(WaitMessage(0, EventIs("krv.ready")));
        EXPECT_EQ(KrvSignal_Command(0, 1, "signal", R"({"channel":"duel","data":"x"})"), 1);
        EXPECT_TRUE(WaitMessage(0, ReplyTo(1)));
        gWorkerNow += kIdentityAccessLifeMs;
        EXPECT_TRUE(loopkit::LoopServer::WaitFor(
            [&] { return api.Count("/v5/auth/refresh") == 1 && api.SocketCount("authenticate") == 2; }, kWorkerWaitMs));
        // The renewal is refused; so is the sign-in of the next connection, past its back-off.
        api.RevokeRefresh();
        gWorkerNow += kIdentityAccessLifeMs;
        EXPECT_TRUE(loopkit::LoopServer::WaitFor([&] { return api.Count("/v5/auth/refresh") >= 2; }, kWorkerWaitMs));
        gWorkerNow += kBackOffPastMs;
        EXPECT_TRUE(loopkit::LoopServer::WaitFor([&] { return api.Count("/v5/auth/refresh") >= 3; }, kWorkerWaitMs));
        EXPECT_TRUE(Passes());
        KrvSignal_Close();

        krvsignal::ResetIdentitiesForTest();
        Test_WriteFile(folder + "/cloudflare-v5-0.json", IdentityText(lost, kUser));
        Test_WriteFile(folder + "/127-0.json", IdentityText(project, ""));
        api.AddProjectSession(project, kUser);
        EXPECT_TRUE(krvsignal::cloudAuthenticate());
        EXPECT_EQ(api.Count("/v5/auth/exchange"), 1);
    }();
    const std::string out = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    Port_LogResetForTest();
    unsetenv("KRV_SIGNAL_DIAGNOSTICS");
    Port_EnvResetForTest();

    // The traces were on, and the refused renewal was reported.
    EXPECT_NE(out.find("krv: Cloudflare event=krv.ready"), std::string::npos) << out;
    EXPECT_NE(out.find("krv: Cloudflare identity unavailable HTTP=401"), std::string::npos) << out;
    std::vector<std::string> tokens = api.Tokens();
    EXPECT_GE(tokens.size(), 8u);  // the start, the renewal, the project's session and the exchange
    tokens.insert(tokens.end(), {lost, project});
    for (const std::string &token : tokens) EXPECT_EQ(out.find(token), std::string::npos) << token << " in:\n" << out;
}

TEST_F(WorkerTest, DeadProjectSessionStartsNoAccount) {
    fs::create_directories(folder);
    Test_WriteFile(folder + "/127-0.json", IdentityText("gone", ""));
    EXPECT_FALSE(krvsignal::cloudAuthenticate());
    EXPECT_EQ(api.Count("/auth/v1/token"), 1);
    // A project session existed but is dead: no new account is made for it.
    EXPECT_EQ(api.Count("/v5/auth/start"), 0);
}

}  // namespace
