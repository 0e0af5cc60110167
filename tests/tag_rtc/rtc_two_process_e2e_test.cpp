// End to end: two copies of the peer program, each in its own folder with the library stand-in in
// lib/, pass their descriptions and candidates over pipes, accept "KRV Room" and "KRV Inputs",
// and exchange 1,000 frames each way on both channels while the stand-in loses every fifth
// unreliable message (tests/tag_rtc/peer/rtc_peer_main.cpp checks what arrived).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL3/SDL_timer.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

extern char **environ;

namespace {
constexpr u64 kGuardMs = 60000;  // the programs stop themselves after 30 s

// A folder holding the peer program and, when given, the library as lib/libdatachannel.so.
std::string Install(const std::string &name, const char *library) {
    const std::string dir = Test_TempDir(name);
    std::error_code ec;
    std::filesystem::create_hard_link(TAG_RTC_PEER, dir + "/tag_rtc_peer", ec);
    if (ec) std::filesystem::copy_file(TAG_RTC_PEER, dir + "/tag_rtc_peer");
    if (library) {
        std::filesystem::create_directories(dir + "/lib");
        std::filesystem::copy_file(library, dir + "/lib/libdatachannel.so");
    }
    return dir;
}

struct Peer {
    pid_t pid = -1;
    std::string dir;
    int status = -1;
};

// Starts `dir`/tag_rtc_peer reading `in` and writing `out`, its output in dir/out.txt and err.txt.
Peer Start(const std::string &dir, const char *role, int in, int out, const std::vector<int> &others,
           const std::vector<std::string> &extraEnv) {
    Peer p;
    p.dir = dir;
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) env.emplace_back(*e);
    for (const std::string &e : extraEnv) env.push_back(e);
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string exe = dir + "/tag_rtc_peer", inText = std::to_string(in), outText = std::to_string(out);
    std::vector<char *> argv = {const_cast<char *>(exe.c_str()), const_cast<char *>(role),
                                const_cast<char *>(inText.c_str()), const_cast<char *>(outText.c_str()), nullptr};
    const int outFd = open((dir + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = open((dir + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    p.pid = fork();
    if (p.pid == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        for (int fd : others) close(fd);
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(outFd);
    close(errFd);
    return p;
}

void WaitAll(std::vector<Peer *> peers) {
    const u64 start = SDL_GetTicks();
    for (Peer *p : peers) {
        while (p->pid > 0) {
            int st = 0;
            const pid_t r = waitpid(p->pid, &st, WNOHANG);
            if (r == p->pid) {
                p->status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
                p->pid = -1;
            } else if (SDL_GetTicks() - start > kGuardMs) {
                kill(p->pid, SIGKILL);
            } else {
                SDL_Delay(20);
            }
        }
    }
}

TEST(RtcTwoProcesses, ExchangeFramesOverTheLibraryInLib) {
    const std::string hostDir = Install("rtc_e2e_host", FAKE_DATACHANNEL);
    const std::string guestDir = Install("rtc_e2e_guest", FAKE_DATACHANNEL);
    int toGuest[2], toHost[2];
    ASSERT_EQ(pipe(toGuest), 0);
    ASSERT_EQ(pipe(toHost), 0);
    const std::vector<std::string> env = {"KRV_TAG_ROUTE_LOG=1", "FAKE_DATACHANNEL_LOSS=5"};
    Peer host = Start(hostDir, "host", toHost[0], toGuest[1], {toHost[1], toGuest[0]}, env);
    Peer guest = Start(guestDir, "guest", toGuest[0], toHost[1], {toGuest[1], toHost[0]}, env);
    for (int fd : {toGuest[0], toGuest[1], toHost[0], toHost[1]}) close(fd);
    ASSERT_GT(host.pid, 0);
    ASSERT_GT(guest.pid, 0);
    WaitAll({&host, &guest});

    for (const Peer *p : {&host, &guest}) {
        const std::string out = Test_ReadFile(p->dir + "/out.txt"), err = Test_ReadFile(p->dir + "/err.txt");
        EXPECT_EQ(p->status, 0) << out << err;
        EXPECT_NE(out.find("reliable=1000 in_order=1 "), std::string::npos) << out;
        EXPECT_NE(out.find(" duplicates=0 rejected=0 "), std::string::npos) << out;
        EXPECT_NE(err.find("tag P2P route=direct setup_ms="), std::string::npos) << err;
        EXPECT_NE(err.find("tag P2P rtt_ms="), std::string::npos) << err;
    }
    EXPECT_NE(Test_ReadFile(hostDir + "/err.txt").find(" peer=2\n"), std::string::npos);
}

// A library only in the system's search path is not used: only the program's own lib/ copy is.
TEST(RtcTwoProcesses, LibraryOutsideLibIsNotBound) {
    const std::string dir = Install("rtc_e2e_system", nullptr);
    const std::string systemDir = std::filesystem::path(FAKE_DATACHANNEL).parent_path().string();
    const TestRunResult r = Test_Run({dir + "/tag_rtc_peer", "host", "0", "1"}, {"LD_LIBRARY_PATH=" + systemDir}, dir, 10);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("did not bind"), std::string::npos) << r.err;
}
}  // namespace
