// Whole programs on 127.0.0.1: two copies of the game find each other by a room code through the
// matchmaking service the test runs (https with its own CA) and a STUN responder, one hosting
// (QOR_LOBBY), the other joining by the code (QOR_LOBBY=join:<code>), and connect their session;
// directly, and through coturn when QOR_RELAY_ONLY leaves only the relay and the service hands out
// its credentials.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/net_copies.h"
#include "port/core/data_check.h"
#include "support/game_run.h"
#include "support/match_service.h"
#include "support/pad_script.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/turn_servers.h"
#include "support/versus_files.h"

namespace fs = std::filesystem;

namespace {
constexpr const char *kCode = "K7Q2MX";
constexpr int kIdleSeconds = 120;
constexpr const char *kTurnUser = "duelist", *kTurnPass = "relay-pass", *kTurnRealm = "zarnoth.test";

std::string ReadIfThere(const std::string &path) { return Test_FileExists(path) ? Test_ReadFile(path) : ""; }

// A release folder whose base programs the test table accepts, with the STUN servers set to the
// responder.
std::string Install(const std::string &name, const std::string &stun) {
    const std::string dir = Test_InstallGame(name);
    netcopies::PrepareRelease(dir, "skip_copyright=1\nskip_logos=1\nskip_intro=1\nnet_stun_1=\"" + stun +
                                       "\"\nnet_stun_2=\"" + stun + "\"\nnet_stun_alt=\"" + stun + "\"\n");
    return dir;
}

// Waits until `done` holds or a program ended, bounded by the guard; then stops what still runs.
bool Watch(const std::vector<pid_t> &pids, const std::function<bool()> &done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kTestRunGuardFactor * kIdleSeconds);
    bool ok = false;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) {
            ok = true;
            break;
        }
        bool ended = false;
        for (pid_t p : pids) ended = ended || waitpid(p, nullptr, WNOHANG) == p;
        if (ended) {
            ok = done();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (pid_t p : pids) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
    return ok;
}

struct Pair {
    std::string hostErr, joinErr;
    bool ok;
};

// Hosts a code in one copy, joins it from the other once the service knows the room, and waits
// until both have logged `there` and `connected`.
Pair RunPair(const std::string &name, matchkit::FakeMatchService &service, const matchkit::StunResponder &stun,
             const std::vector<std::string> &extra, const std::string &there, const std::string &connected) {
    const std::string host = Install(name + "-host", stun.Address()),
                      joiner = Install(name + "-joiner", stun.Address());
    if (!netcopies::MakeSave(host)) return {"", "", false};
    fs::copy(host + "/saves", joiner + "/saves", fs::copy_options::recursive);
    // Each copy continues from its save to the main menu and idles there while matchmaking works.
    for (const std::string *dir : {&host, &joiner})
        Test_WriteFile(*dir + "/menu.bin",
                       Test_PadScript({"start", "cross", "wait", "wait", "wait", "wait", "down", "down"}, 140, 20000));
    const auto env = [&](const std::string &dir, const std::string &lobby, const std::string &player) {
        std::vector<std::string> e = {"QOR_DATA",
                                      "QOR_SETTINGS=" + dir + "/settings.txt",
                                      "QOR_SAVES=" + dir + "/saves",
                                      "KRV_RENDER_TEST=1",
                                      "KRV_NET_TEST_LOOPBACK=1",
                                      "KRV_TEST_BASE_FILES=" + dir + "/base-files.txt",
                                      "KRV_SIGNAL_TEST_CA=" + service.CaPath(),
                                      "QOR_MATCH_URL=" + service.Url(),
                                      "QOR_GS=off",
                                      "QOR_NET_NAME=" + player,
                                      "QOR_LOBBY=" + lobby,
                                      "QOR_PAD",
                                      "QOR_PAD_PLAY=" + dir + "/menu.bin",
                                      "KRV_PAD_END_QUIT",
                                      "QOR_MENU_MODE",
                                      "QOR_MKO",
                                      "QOR_DEMO",
                                      "QOR_REPLAY",
                                      "QOR_NET_HOST",
                                      "QOR_NET_JOIN",
                                      "QOR_NET_SESSION",
                                      "QOR_MATCH_CURL",
                                      "KRV_MAINMENU_REVIEW"};
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    };
    const pid_t h = netcopies::Launch(host, env(host, "host", "Hosting One"));
    const bool hosted = service.WaitFor("host", 1, kTestRunGuardFactor * kIdleSeconds * 1000);
    const pid_t j = hosted ? netcopies::Launch(joiner, env(joiner, std::string("join:") + kCode, "Joining Two")) : -1;
    const auto both = [&](const std::string &text) {
        return ReadIfThere(host + "/run.err").find(text) != std::string::npos &&
               ReadIfThere(joiner + "/run.err").find(text) != std::string::npos;
    };
    std::vector<pid_t> pids = {h};
    if (j > 0) pids.push_back(j);
    const bool ok = hosted && Watch(pids, [&] { return both(there) && both(connected); });
    return {ReadIfThere(host + "/run.err"), ReadIfThere(joiner + "/run.err"), ok};
}

TEST(MatchE2e, TwoGamesMeetByARoomCodeAndConnectDirectly) {
    const std::string dir = Test_TempDir("match-e2e-direct");
    matchkit::FakeMatchService service(true, dir, kTestRunGuardFactor * kIdleSeconds * 1000);
    service.PlayRooms(kCode, nullptr);
    matchkit::StunResponder stun(matchkit::StunResponder::Mode::Xor, kTestRunGuardFactor * kIdleSeconds * 1000);
    const Pair r = RunPair("match-direct", service, stun, {"QOR_RELAY_ONLY", "QOR_NO_RELAY"},
                           "qor: lobby: the other player is there (directly)\n", "qor: net: connected directly;");
    EXPECT_TRUE(r.ok) << "host:\n" << r.hostErr << "\njoiner:\n" << r.joinErr;
    EXPECT_NE(r.hostErr.find(std::string("qor: lobby: state 3, code '") + kCode + "'"), std::string::npos) << r.hostErr;
    EXPECT_NE(r.joinErr.find("qor: lobby: state 1, code"), std::string::npos) << r.joinErr;
    for (const std::string *err : {&r.hostErr, &r.joinErr})
        EXPECT_NE(err->find("krv: connect: STUN public=1 alternate=0 mapping-varies=0"), std::string::npos) << *err;
    // The joiner asked with the code; both named themselves and their STUN address.
    const auto join = service.Requests("join");
    ASSERT_FALSE(join.empty());
    EXPECT_EQ(matchkit::BodyString(join[0].body, "code"), kCode);
    EXPECT_EQ(matchkit::BodyString(join[0].body, "name"), "Joining Two");
    EXPECT_NE(service.Requests("host")[0].body.find("\"addrs\":[\"127.0.0.1:"), std::string::npos);
}

TEST(MatchE2e, TwoGamesMeetThroughTheRelayWhenOnlyTheRelayMayCarryThem) {
    TestCoturn coturn;
    std::string error;
    ASSERT_TRUE(coturn.Start({{kTurnUser, kTurnPass}}, kTurnRealm, &error)) << error;
    const std::string dir = Test_TempDir("match-e2e-relay");
    matchkit::FakeMatchService service(true, dir, kTestRunGuardFactor * kIdleSeconds * 1000);
    const matchkit::TurnGift turn{coturn.Address(), kTurnUser, kTurnPass};
    service.PlayRooms(kCode, &turn);
    matchkit::StunResponder stun(matchkit::StunResponder::Mode::Xor, kTestRunGuardFactor * kIdleSeconds * 1000);
    const Pair r = RunPair("match-relay", service, stun, {"QOR_RELAY_ONLY=1", "QOR_NO_RELAY", "QOR_RELAY_LOG=1"},
                           "qor: lobby: the other player is there (through the relay)\n",
                           "qor: net: connected through the relay;");
    EXPECT_TRUE(r.ok) << "host:\n" << r.hostErr << "\njoiner:\n" << r.joinErr;
    EXPECT_NE(r.hostErr.find("relay: asked for when the direct ways stayed silent: the service gave access"),
              std::string::npos)
        << r.hostErr;
    // The host told the service its relayed address; the joiner met it there.
    bool relayed = false;
    for (const auto &a : service.Requests("addrs"))
        relayed = relayed || a.body.find("\"relay=127.0.0.1:") != std::string::npos;
    EXPECT_TRUE(relayed);
}
}  // namespace
