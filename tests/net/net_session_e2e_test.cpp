// Whole programs on 127.0.0.1: two copies of the game play a session from their start to the duel
// with rollback and lost datagrams and log the same states.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/net_copies.h"
#include "port/core/data_check.h"
#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/team_files.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/versus_files.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

std::string ReadIfThere(const std::string &path) { return Test_FileExists(path) ? Test_ReadFile(path) : ""; }

// A release folder with the title, main-menu and versus data and the table that accepts its base
// programs.
// Every time limit 10 seconds: a short duel that the clock ends.
constexpr s16 kShortFights[8] = {10, 10, 10, 10, 10, 10, 10, 10};

std::string Install(const std::string &name, const std::string &settings) {
    const std::string dir = Test_InstallGame(name);
    netcopies::PrepareRelease(dir, "skip_copyright=1\nskip_logos=1\nskip_intro=1\n" + settings,
                              [&](const std::string &data) {
                                  EXPECT_TRUE(teamfile::WriteResultMenuList(dir, kShortFights));
                                  // An online duel loads its stage's split-screen file: the synthetic
                                  // stage's, under that entry.
                                  fs::copy_file(data + "/phnvus1/01534.bin", data + "/phnvus1/01633.bin",
                                                fs::copy_options::overwrite_existing);
                              });
    return dir;
}

// Waits until `done` holds or both programs ended, bounded by the guard; then stops what still
// runs. Returns whether `done` held.
bool WatchPair(pid_t a, pid_t b, int idleSeconds, const std::function<bool()> &done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kTestRunGuardFactor * idleSeconds);
    bool ok = false, aDone = false, bDone = false;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) {
            ok = true;
            break;
        }
        aDone = aDone || waitpid(a, nullptr, WNOHANG) == a;
        bDone = bDone || waitpid(b, nullptr, WNOHANG) == b;
        if (aDone && bDone) {
            ok = done();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (pid_t p : {a, b}) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
    return ok;
}

// A state log's lines by blank, the last one for each (a re-run replaces what the prediction gave):
// the whole-memory hash, and the rest (the fight record's hash, then its health, positions, clock
// and random word; a zero hash outside fights).
struct LogLine {
    std::string memory, fight;
};
std::map<u32, LogLine> LogByBlank(const std::string &path) {
    std::map<u32, LogLine> out;
    std::istringstream in(ReadIfThere(path));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        u32 blank;
        LogLine v;
        if (!(l >> blank >> v.memory)) continue;
        std::getline(l, v.fight);
        out[blank] = v;
    }
    return out;
}

size_t FightLines(const std::string &path) {
    const std::string text = ReadIfThere(path);
    size_t n = 0;
    for (size_t at = text.find(" hp "); at != std::string::npos; at = text.find(" hp ", at + 1)) n++;
    return n;
}

// The blank from which the script's presses count: past the meeting at the select (about blank
// 1,960 of the synthetic start-up run) and the select's opening.
constexpr int kScriptLead = 2200;

struct DuelCase {
    const char *what;
    bool sameView;  // both copies show side 0's view, with the same HUD
};
class NetSessionE2e : public ::testing::TestWithParam<DuelCase> {};

// Each copy of an online duel shows its own fighter's view and its own side's HUD, and those are
// drawn by the game: the shown view's camera, its matrices and culling planes, the display lists
// and the HUD's layout are in the game's memory, so two copies showing different views hold
// different memory from the battle on. With the same view on both, the whole memory agrees at
// every blank; with their own views, everything the fight is made of does, the random word
// included (the drawing of a view leaves the random words alone).
TEST_P(NetSessionE2e, TwoGamesMeetAtTheSelectAndPlayTheDuelAlike) {
    const DuelCase &c = GetParam();
    const std::string view = c.sameView ? "net_hud_own=0\n" : "";
    const std::string host = Install(std::string("net-duel-host-") + c.what, view),
                      joiner = Install(std::string("net-duel-joiner-") + c.what, view);
    // Both cards hold the same save (a fresh card would stop the start at the card's questions).
    ASSERT_TRUE(netcopies::MakeSave(host));
    fs::copy(host + "/saves", joiner + "/saves", fs::copy_options::recursive);
    // The versus run's select presses, each side's on its own pad (online, side 1 picks for
    // itself): side 0 takes fighter 4 (Cross on the fighter, the item plates, the costume), side 1
    // goes Left from the random cell to fighter 4 and takes it the same way, then side 0 goes Left
    // to stage 12 and takes it; Cross after the fight. Before, the start-up run plays idle inputs
    // whatever the script holds: the presses start after both are at the select.
    const std::vector<std::string> pad0 = {"cross", "cross", "cross", "wait", "wait", "wait", "wait", "left", "cross"};
    const std::vector<std::string> pad1 = {"left", "cross", "cross", "cross", "wait", "wait", "wait", "wait", "wait"};
    std::string bytes = Test_PadScript(std::vector<std::string>{}, kScriptLead);
    for (size_t i = 0; i < pad0.size() + 40; i++)
        for (int t = 0; t < 12; t++) {
            const std::string &a = i < pad0.size() ? pad0[i] : "cross", &b = i < pad1.size() ? pad1[i] : "cross";
            bytes += Test_PadPacket(t < 4 ? Test_PadButton(a) : 0) + Test_PadPacket(t < 4 ? Test_PadButton(b) : 0);
        }
    const std::string script = host + "/pads.bin";
    Test_WriteFile(script, bytes);
    const int port = netcopies::FreeUdpPort();
    const auto env = [&](const std::string &dir, const std::string &role) {
        std::vector<std::string> e = netcopies::BaseEnv(dir);
        const std::vector<std::string> more = {"QOR_GS=off",
                                               "QOR_NET_SESSION=1",
                                               "QOR_NET_ROLLBACK=6",
                                               "QOR_NET_LOSS=15",
                                               "QOR_NET_LOST_MS=60000",
                                               "QOR_NET_SCRIPT=" + script,
                                               "QOR_HASH=" + dir + "/hash.txt",
                                               "QOR_PAD_PLAY",
                                               c.sameView ? "QOR_VIEW=0" : "QOR_VIEW",
                                               role};
        e.insert(e.end(), more.begin(), more.end());
        return e;
    };
    const pid_t h = netcopies::Launch(host, env(host, "QOR_NET_HOST=" + std::to_string(port)));
    const pid_t j = netcopies::Launch(joiner, env(joiner, "QOR_NET_JOIN=127.0.0.1:" + std::to_string(port)));
    // Until both have logged 600 blanks of the duel.
    const bool ok = WatchPair(
        h, j, 240, [&] { return FightLines(host + "/hash.txt") >= 600 && FightLines(joiner + "/hash.txt") >= 600; });
    const std::string he = ReadIfThere(host + "/run.err"), je = ReadIfThere(joiner + "/run.err");
    EXPECT_TRUE(ok) << "host:\n" << he << "\njoiner:\n" << je;
    for (const std::string *err : {&he, &je}) {
        EXPECT_NE(err->find("qor: net: both at the character select (blank "), std::string::npos) << *err;
        EXPECT_NE(err->find("krv: versus select handed off fighters 4 and 4 on stage 12"), std::string::npos) << *err;
        EXPECT_EQ(err->find("differ"), std::string::npos) << *err;  // the session's own checks agreed
    }
    auto a = LogByBlank(host + "/hash.txt"), b = LogByBlank(joiner + "/hash.txt");
    ASSERT_GT(a.size(), 2000u);
    ASSERT_GT(b.size(), 2000u);
    // Blanks both logged, but the last few of the shorter log: they may hold predictions nobody
    // confirmed before the programs were stopped. With their own views the whole memory is
    // compared through the select and its picks, before the battle draws a view.
    const u32 last = std::min(a.rbegin()->first, b.rbegin()->first) - 16;
    const u32 picked = kScriptLead + 9 * 12;
    u32 fights = 0;
    for (const auto &[blank, line] : a) {
        if (blank > last) break;
        const auto other = b.find(blank);
        ASSERT_NE(other, b.end()) << "blank " << blank;
        if (c.sameView || blank <= picked) {
            ASSERT_EQ(line.memory, other->second.memory) << "blank " << blank;
        }
        ASSERT_EQ(line.fight, other->second.fight) << "blank " << blank;
        fights += line.fight.find(" hp ") != std::string::npos;
    }
    EXPECT_GT(fights, 400u) << "the duel was not logged";
}
INSTANTIATE_TEST_SUITE_P(Views, NetSessionE2e,
                         ::testing::Values(DuelCase{"same_view", true}, DuelCase{"own_views", false}),
                         [](const ::testing::TestParamInfo<DuelCase> &i) { return std::string(i.param.what); });
}  // namespace
