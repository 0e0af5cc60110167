// End to end on 127.0.0.1: two processes greet each other through the netplay socket, and the
// game program on the synthetic data accepts its base programs under the test table.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "net/base_files.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_wire.h"
#include "support/game_run.h"
#include "support/test_support.h"

namespace {
constexpr int kTries = 200;      // rounds of each side's loop
constexpr int kRoundMs = 10;
constexpr u64 kSharedFp = 0x5EED5EED5EED5EEDull;

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u16>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    return a;
}

void SendFprint(const sockaddr_in &to) {
    u8 pkt[20];
    u64 fp = 0;
    NetIo_Fingerprint(&fp);
    NetWire_EncodeFprint(fp, pkt, sizeof pkt);
    NetIo_Send(pkt, sizeof pkt, &to);
}

// The host: answers the short greeting with the short answer and its fingerprint, and waits for
// the joiner's fingerprint. Exit status 0 when both came.
int Host(int port) {
    bool greeted = false, heard = false;
    for (int round = 0; round < kTries && !(greeted && heard); round++) {
        u8 pkt[kNetDatagramMax];
        sockaddr_in from{};
        for (int n; (n = NetIo_Recv(pkt, sizeof pkt, &from)) > 0;) {
            NetKind kind;
            if (!NetWire_Header(pkt, n, &kind)) continue;
            NetHello hello;
            u64 fp;
            if (kind == NetKind::Hello && NetWire_DecodeHello(pkt, n, &hello) && hello.shortForm &&
                hello.version == kNetVersion && hello.lobbyCap == kNetLobbyCap) {
                NetHelloAck ack{};
                ack.shortForm = 1;
                ack.version = NetIo_Version();
                u8 out[16];
                int len = NetWire_EncodeHelloAck(ack, out, sizeof out);
                NetIo_Send(out, len, &from);
                SendFprint(from);
                greeted = true;
            } else if (kind == NetKind::Fprint && NetWire_DecodeFprint(pkt, n, &fp)) {
                heard = NetIo_FingerprintHeard(fp) == 1 && fp == kSharedFp;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRoundMs));
    }
    (void)port;
    return greeted && heard ? 0 : 1;
}

// The joiner: greets the host (short form, with its fingerprint) until it has the answer and the
// host's fingerprint.
int Joiner(int hostPort) {
    sockaddr_in host = Loopback(hostPort);
    bool answered = false, heard = false;
    for (int round = 0; round < kTries && !(answered && heard); round++) {
        if (!answered || !heard) {
            NetHello hello{};
            hello.shortForm = 1;
            hello.version = NetIo_Version();
            hello.lobbyCap = kNetLobbyCap;
            u8 out[16];
            int len = NetWire_EncodeHello(hello, out, sizeof out);
            NetIo_Send(out, len, &host);
            SendFprint(host);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRoundMs));
        u8 pkt[kNetDatagramMax];
        sockaddr_in from{};
        for (int n; (n = NetIo_Recv(pkt, sizeof pkt, &from)) > 0;) {
            NetKind kind;
            NetHelloAck ack;
            u64 fp;
            if (!NetWire_Header(pkt, n, &kind) || from.sin_port != host.sin_port) continue;
            if (kind == NetKind::HelloAck && NetWire_DecodeHelloAck(pkt, n, &ack))
                answered = ack.shortForm && ack.version == kNetVersion;
            else if (kind == NetKind::Fprint && NetWire_DecodeFprint(pkt, n, &fp))
                heard = NetIo_FingerprintHeard(fp) == 1 && fp == kSharedFp;
        }
    }
    return answered && heard ? 0 : 1;
}

// Waits (bounded) for a child; kills it when it overstays.
int WaitChild(pid_t pid) {
    for (int i = 0; i < 1000; i++) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -2;
}

TEST(NetWireE2e, TwoProcessesExchangeGreetingAndFingerprints) {
    TestBaseFiles files;
    Test_WriteBaseFiles(Test_TempDir("net-e2e-pair"), &files);
    std::string data = "QOR_DATA=" + files.root;
    Test_ClearSwitches();
    Test_SetSwitches({data.c_str(), "QOR_TEST_FPRINT=5eed5eed5eed5eed"});
    Port_BuildIdentityResetForTest(files.table);
    NetIo_ResetForTest();

    // The host's socket is opened here so the joiner knows its port; each child then owns one.
    int hostPort = NetIo_Open(0);
    ASSERT_GT(hostPort, 0);
    fflush(nullptr);
    pid_t host = fork();
    ASSERT_GE(host, 0);
    if (host == 0) _exit(Host(hostPort));
    NetIo_ResetForTest();  // the parent lets the host child keep the socket
    pid_t joiner = fork();
    ASSERT_GE(joiner, 0);
    if (joiner == 0) {
        if (NetIo_Open(0) <= 0) _exit(3);
        _exit(Joiner(hostPort));
    }
    EXPECT_EQ(WaitChild(joiner), 0);
    EXPECT_EQ(WaitChild(host), 0);
    Port_BuildIdentityResetForTest(nullptr);
    Test_ClearSwitches();
}

TEST(NetWireE2e, GameProgramAcceptsTheSyntheticBaseProgramsUnderTheTestTable) {
    const std::string dir = Test_InstallGame("net-e2e-identity");
    const std::string data = dir + "/gamedata";
    // The synthetic data set has no second BIN program: write one, then the table of all three.
    Test_WriteFile(data + "/disc/BIN/KLX4.BIN", std::string(4096, '\x5A'));
    std::string table = "# the synthetic data's base programs\n";
    for (const char *rel : {"disc/MDRV_512.40", "disc/BIN/KLX4.BIN", "disc/BIN/KLXP.BIN"}) {
        std::string b = Test_ReadFile(data + "/" + rel);
        char line[160];
        u32 crc = Port_Crc32(0, b.data(), b.size());
        snprintf(line, sizeof line, "%s %zu %08x %zu %08x\n", rel, b.size(), crc, b.size(), crc);
        table += line;
    }
    Test_WriteFile(dir + "/base-files.txt", table);
    Test_WriteFile(dir + "/settings.txt", "skip_logos=1\nskip_intro=1\n");
    const std::vector<std::string> env = {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "KRV_RENDER_TEST=1",
                                          "KRV_TEST_BASE_FILES=" + dir + "/base-files.txt"};
    TestRunResult r = Test_Run({dir + "/Zarnoth"}, env, dir);
    EXPECT_EQ(r.signal, 0) << r.err;
    const std::string line = "krv online compatibility: family=KRV-B14-Rev2-balance-r3.1 protocol=54540009 ";
    size_t at = r.err.find(line);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << "logged twice:\n" << r.err;
    size_t end = r.err.find('\n', at);
    EXPECT_NE(r.err.substr(at, end - at).find(" base-files=3 "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(at, end - at).substr(end - at - 17), "status=compatible") << r.err;
    EXPECT_NE(r.err.find("krv build identity: compatible base data"), std::string::npos) << r.err;

    // Without the test run the release's figures hold: the same data is not compatible.
    r = Test_Run({dir + "/Zarnoth"}, {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "KRV_RENDER_TEST",
                                      "KRV_TEST_BASE_FILES=" + dir + "/base-files.txt"},
                 dir);
    EXPECT_NE(r.err.find("status=Unsupported or damaged KRV base file: disc/MDRV_512.40"), std::string::npos) << r.err;
}
}  // namespace
