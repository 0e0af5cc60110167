// Whole programs on 127.0.0.1: three copies of the game at their main menus meet in a lobby, one
// owning it on a port (QOR_LOBBY=lobby:<port>), two joining by address (lobbyjoin:), and the owner's
// script starts a match once the three places are taken. The owner hosts it, the first member
// joins, the second watches; after the owner's BACK all three views agree on the places, the rules
// and the lobby phase. With the owner moved to a spectator's place and direct sends outside the
// lobby cut off (KRV_LOBBY_TEST_NO_DIRECT), the two members' match goes through the owner (ROUTE).
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/net_copies.h"
#include "port/core/data_check.h"
#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/versus_files.h"

namespace fs = std::filesystem;

namespace {
constexpr int kIdleSeconds = 120;

std::string ReadIfThere(const std::string &path) { return Test_FileExists(path) ? Test_ReadFile(path) : ""; }

// A release folder whose base programs the test table accepts.
std::string Install(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    netcopies::PrepareRelease(dir, "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    return dir;
}

// Waits until `done` holds or a program ended, bounded by the guard.
bool WaitFor(const std::vector<pid_t> &pids, const std::function<bool()> &done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kTestRunGuardFactor * kIdleSeconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        for (pid_t p : pids)
            if (waitpid(p, nullptr, WNOHANG) == p) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void Stop(const std::vector<pid_t> &pids) {
    for (pid_t p : pids) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
}

// The last view line a copy logged (without its "qor: lobby: view: " lead).
std::string LastView(const std::string &err) {
    const std::string lead = "qor: lobby: view: ";
    const size_t at = err.rfind(lead);
    if (at == std::string::npos) return "";
    const size_t end = err.find('\n', at);
    return err.substr(at + lead.size(), end == std::string::npos ? std::string::npos : end - at - lead.size());
}

struct Three {
    std::string dir[3];  // owner, first member, second member
    std::string Err(int i) const { return ReadIfThere(dir[i] + "/run.err"); }
    bool Has(int i, const std::string &text) const { return Err(i).find(text) != std::string::npos; }
    std::string All() const {
        std::string s;
        for (int i = 0; i < 3; i++) s += "--- copy " + std::to_string(i) + ":\n" + Err(i);
        return s;
    }
};

// Three copies at their main menus: the owner opens its lobby on `port` with `script`, the first
// member joins, then the second. The programs still run when it returns (`pids`).
bool Gather(const std::string &name, const std::string &script, const std::vector<std::string> &extra, Three *out,
            std::vector<pid_t> *pids) {
    const char *names[3] = {"Lobby Owner", "First Member", "Second Member"};
    for (int i = 0; i < 3; i++) out->dir[i] = Install(name + "-" + std::to_string(i));
    if (!netcopies::MakeSave(out->dir[0])) return false;
    for (int i = 1; i < 3; i++) fs::copy(out->dir[0] + "/saves", out->dir[i] + "/saves", fs::copy_options::recursive);
    for (const std::string &dir : out->dir)
        Test_WriteFile(dir + "/menu.bin",
                       Test_PadScript({"start", "cross", "wait", "wait", "wait", "wait", "down", "down"}, 140, 20000));
    const int port = netcopies::FreeUdpPort();
    const auto env = [&](int i) {
        std::vector<std::string> e = netcopies::BaseEnv(out->dir[i]);
        const std::vector<std::string> more = {"QOR_GS=off",
                                               "QOR_NET_NAME=" + std::string(names[i]),
                                               "QOR_PAD_PLAY=" + out->dir[i] + "/menu.bin",
                                               "KRV_PAD_END_QUIT",
                                               "QOR_LOBBY_VIEW_LOG=1",
                                               "QOR_NET_ROLLBACK",
                                               "QOR_NET_DELAY",
                                               i == 0 ? "QOR_LOBBY=lobby:" + std::to_string(port)
                                                      : "QOR_LOBBY=lobbyjoin:127.0.0.1:" + std::to_string(port)};
        e.insert(e.end(), more.begin(), more.end());
        if (i == 0) e.push_back("QOR_LOBBY_DO=" + script);
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    };
    pids->push_back(netcopies::Launch(out->dir[0], env(0)));
    if (!WaitFor(*pids, [&] { return out->Has(0, "qor: lobby: made, on port " + std::to_string(port)); })) return false;
    pids->push_back(netcopies::Launch(out->dir[1], env(1)));
    if (!WaitFor(*pids, [&] { return out->Has(1, "qor: lobby: in the lobby (the owner answered)"); })) return false;
    pids->push_back(netcopies::Launch(out->dir[2], env(2)));
    return WaitFor(*pids, [&] { return out->Has(2, "qor: lobby: in the lobby (the owner answered)"); });
}

TEST(LobbyE2e, TheOwnerHostsTheFirstMemberJoinsTheSecondWatchesAndAllComeBack) {
    Three t;
    std::vector<pid_t> pids;
    const bool gathered = Gather("lobby-e2e-match", "0:wait 3|1:start|0:waitmatch|8:back|0:waitlobby", {}, &t, &pids);
    const bool back =
        gathered && WaitFor(pids, [&] {
            if (!t.Has(0, "qor: lobby: test: 0:waitlobby")) return false;
            // Every copy shows the lobby again with all three places.
            for (int i = 0; i < 3; i++) {
                const std::string v = LastView(t.Err(i));
                if (v.find("phase 0") == std::string::npos || v.find("2:Second Member") == std::string::npos)
                    return false;
            }
            return true;
        });
    Stop(pids);
    ASSERT_TRUE(back) << t.All();
    EXPECT_TRUE(t.Has(0, "qor: lobby: match 1: hosting it (player 1)")) << t.Err(0);
    EXPECT_TRUE(t.Has(1, "qor: lobby: match 1: joining it (player 2)")) << t.Err(1);
    EXPECT_TRUE(t.Has(2, "qor: lobby: match 1: watching it")) << t.Err(2);
    for (int i = 0; i < 2; i++) EXPECT_TRUE(t.Has(i, "qor: net: connected directly;")) << t.Err(i);
    EXPECT_TRUE(t.Has(2, "qor: net: spectating ")) << t.Err(2);
    EXPECT_TRUE(t.Has(0, "qor: lobby: match 1 is over: back to the lobby")) << t.Err(0);
    // The same places, rules and phase on all three.
    const std::string want = LastView(t.Err(0));
    EXPECT_NE(want.find("state 2 phase 0 mode 0 slots 8 places 0:Lobby Owner(owner) 1:First Member 2:Second Member; "
                        "rules 0 3 100 8 2"),
              std::string::npos)
        << want;
    for (int i = 1; i < 3; i++) EXPECT_EQ(LastView(t.Err(i)), want) << t.All();
}

TEST(LobbyE2e, WithoutADirectWayTheMembersMatchGoesThroughTheOwner) {
    Three t;
    std::vector<pid_t> pids;
    const bool gathered =
        Gather("lobby-e2e-route", "0:wait 3|0:move 0 2|1:start", {"KRV_LOBBY_TEST_NO_DIRECT=1"}, &t, &pids);
    // The second member now hosts (place 0), the first joins (place 1), the owner watches.
    const std::string routed = "krv: lobby: match 1 using lobby owner after direct peer timeout\n";
    const bool ran = gathered && WaitFor(pids, [&] {
                         return t.Has(1, routed) && t.Has(2, routed) &&
                                t.Has(1, "qor: net: both at the character select") &&
                                t.Has(2, "qor: net: both at the character select");
                     });
    Stop(pids);
    ASSERT_TRUE(ran) << t.All();
    EXPECT_TRUE(t.Has(2, "qor: lobby: match 1: hosting it (player 1)")) << t.Err(2);
    EXPECT_TRUE(t.Has(1, "qor: lobby: match 1: joining it (player 2)")) << t.Err(1);
    EXPECT_TRUE(t.Has(0, "qor: lobby: match 1: watching it")) << t.Err(0);
    for (int i = 1; i < 3; i++) EXPECT_TRUE(t.Has(i, "qor: net: connected directly;")) << t.Err(i);
}
}  // namespace
