// End to end: the stand-in coordinator's taglink over TLS and two copies of the player program, each in its
// own folder with the WebRTC library stand-in and the test's certificate authority in lib/. The taglink admits both by
// ticket, makes player 1 the host, prepares the armed room and commits once both report ready (their data channel beats
// the relay); frames then reach both players by channel and relay. After 200 frames the stand-in sends "relay": the
// fight goes on by the relay alone. 600 frames, the running hash of every 30th equal on both sides
// (tests/tag_direct/peer/direct_peer_main.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL3/SDL_timer.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/tag_coordinator.h"
#include "support/tag_direct_stub.h"
#include "support/test_support.h"

extern char **environ;

namespace {
constexpr u64 kGuardMs = 90000;  // the programs stop themselves after 60 s
constexpr u32 kFrames = 600;
constexpr u32 kRelayFrom = 200;
const std::string kTicketA(64, 'a'), kTicketB(64, 'b');

struct Player {
    pid_t pid = -1;
    std::string dir;
    int status = -1;
};

Player Start(const std::string &name, const std::string &endpoint, const std::string &ca, const std::string &ticket,
             u32 member, u32 epoch) {
    Player p;
    p.dir = Test_TempDir(name);
    std::error_code ec;
    std::filesystem::create_hard_link(TAG_DIRECT_PEER, p.dir + "/tag_direct_peer", ec);
    if (ec) std::filesystem::copy_file(TAG_DIRECT_PEER, p.dir + "/tag_direct_peer");
    std::filesystem::create_directories(p.dir + "/lib");
    std::filesystem::copy_file(FAKE_DATACHANNEL, p.dir + "/lib/libdatachannel.so");
    std::filesystem::copy_file(ca, p.dir + "/lib/cacert.pem");
    const std::string exe = p.dir + "/tag_direct_peer", m = std::to_string(member), e = std::to_string(epoch),
                      n = std::to_string(kFrames);
    std::vector<char *> argv = {const_cast<char *>(exe.c_str()),       const_cast<char *>(endpoint.c_str()),
                                const_cast<char *>(directstub::kCode), const_cast<char *>(ticket.c_str()),
                                const_cast<char *>(m.c_str()),         const_cast<char *>(e.c_str()),
                                const_cast<char *>(n.c_str()),         nullptr};
    const int outFd = open((p.dir + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = open((p.dir + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    p.pid = fork();
    if (p.pid == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        execve(exe.c_str(), argv.data(), environ);
        _exit(127);
    }
    close(outFd);
    close(errFd);
    return p;
}

// "frame <n> hash <h>" lines of a player's output.
std::map<u32, std::string> Hashes(const Player &p) {
    std::map<u32, std::string> out;
    std::istringstream in(Test_ReadFile(p.dir + "/out.txt"));
    std::string word, hash;
    u32 frame;
    while (in >> word) {
        if (word == "frame" && in >> frame >> word >> hash) out[frame] = hash;
    }
    return out;
}

bool Reached(const Player &p, u32 frame) {
    const auto h = Hashes(p);
    return !h.empty() && h.rbegin()->first >= frame;
}

void Wait(Player &p, u64 start) {
    while (p.pid > 0) {
        int st = 0;
        if (waitpid(p.pid, &st, WNOHANG) == p.pid) {
            p.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            p.pid = -1;
        } else if (SDL_GetTicks() - start > kGuardMs) {
            kill(p.pid, SIGKILL);
        } else {
            SDL_Delay(20);
        }
    }
}

TEST(TagDirectTwoPlayers, CommitThenChannelAndRelayThenRelayAlone) {
    const directstub::Armed armed = directstub::ArmedRoom();
    ASSERT_FALSE(armed.snapshot.empty());
    loopkit::TestPki pki(Test_TempDir("direct_e2e_ca"), "ca");
    loopkit::TagCoordinator coordinator(loopkit::TagCoordinator::Link::WebSocket, &pki);
    coordinator.AddTaglink(directstub::kCode, armed.snapshot, directstub::kHost,
                           {{kTicketA, directstub::kHost}, {kTicketB, directstub::kGuest}});
    const std::string endpoint = coordinator.Url("https");
    const u64 start = SDL_GetTicks();
    Player host = Start("direct_e2e_host", endpoint, pki.CaPath(), kTicketA, directstub::kHost, armed.epoch);
    Player guest = Start("direct_e2e_guest", endpoint, pki.CaPath(), kTicketB, directstub::kGuest, armed.epoch);
    ASSERT_GT(host.pid, 0);
    ASSERT_GT(guest.pid, 0);

    while (SDL_GetTicks() - start < kGuardMs && !(Reached(host, kRelayFrom) && Reached(guest, kRelayFrom)))
        SDL_Delay(20);
    EXPECT_EQ(coordinator.TaglinkCommits(), 1);
    const int relayedBefore = coordinator.TaglinkFramesRelayed();
    EXPECT_GT(relayedBefore, 0);  // both paths carried the frames
    coordinator.TaglinkSend(directstub::kCode, "relay");
    Wait(guest, start);
    Wait(host, start);

    for (const Player *p : {&host, &guest}) {
        EXPECT_EQ(p->status, 0) << Test_ReadFile(p->dir + "/out.txt") << Test_ReadFile(p->dir + "/err.txt");
        EXPECT_NE(Test_ReadFile(p->dir + "/err.txt").find("tag direct: committed epoch="), std::string::npos);
    }
    EXPECT_NE(Test_ReadFile(host.dir + "/err.txt").find("TLS backup active"), std::string::npos);
    const auto a = Hashes(host), b = Hashes(guest);
    EXPECT_EQ(a.size(), kFrames / 30);
    EXPECT_EQ(a, b);
    EXPECT_GT(coordinator.TaglinkFramesRelayed(), relayedBefore + static_cast<int>(kFrames - kRelayFrom) / 2);
    EXPECT_EQ(coordinator.TaglinkForged(), 0);
}

}  // namespace
