// The websocket client against the loopback websocket servers: addresses and certificates,
// opening headers, the queue rules of both modes, server messages that fail the link, and an
// echo run of 2,000 messages over TLS.
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "loop_server.h"
#include "online_fixture.h"
#include "port/signal/curl_ws.h"
#include "port/signal/online_settings.h"
#include "test_support.h"

namespace {

using loopkit::LoopServer;
using loopkit::WsMessage;
// Upper limit in milliseconds for the waits on servers and links. The echo run at the end has a
// longer one of its own.
constexpr int kWaitMs = 10000;

// Counts this process's threads by name, reading /proc/self/task/<id>/comm, so it works on Linux
// only. The kernel keeps at most 15 characters of a thread name, and the 13 of this one fit whole.
// A thread that ends between the listing and the read leaves the name empty and is not counted.
int WorkerThreads() {
    int n = 0;
    DIR *d = opendir("/proc/self/task");
    // If the folder could not be opened, the null ends the loop at once and the count is 0.
    while (dirent *e = d ? readdir(d) : nullptr) {
        // Thread folders are named by number, so a leading dot marks "." or "..".
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        n += name == "KRV voice TLS";
    }
    // closedir must not be given a null pointer.
    if (d) closedir(d);
    return n;
}

class VoiceWsTest : public OnlineTest {
protected:
    // The base set-up runs first, then the client is told to trust the authority that signs the
    // TLS servers' certificates.
    void SetUp() override {
        OnlineTest::SetUp();
        Online_Reset(pki.CaPath());
    }
    // The status is 0 while the link is opening, 1 once it is open and -1 after a failure. The
    // result of the wait can be dropped, because a timeout leaves 0 and so returns false as well.
    static bool Opens(VoiceWs &ws) {
        LoopServer::WaitFor([&] { return ws.status.load() != 0; }, kWaitMs);
        return ws.status.load() == 1;
    }
    // Members are built in the order they are declared, and pki needs dir, so dir has to stay
    // first.
    std::string dir = Test_TempDir("voice_ws");
    loopkit::TestPki pki{dir, "ca"};
};

// The test starts no server, so a non-zero return stands for an accepted address and not for a
// finished connection. Plain ws is taken for the loopback addresses but refused for a named host.
TEST_F(VoiceWsTest, UrlsAreRewrittenAndBounded) {
    struct {
        const char *given;
        const char *opened;  // null: refused
    } cases[] = {{"https://127.0.0.1:9/s", "wss://127.0.0.1:9/s"},
                 {"http://127.0.0.1:9/s", "ws://127.0.0.1:9/s"},
                 {"wss://127.0.0.1:9/s", "wss://127.0.0.1:9/s"},
                 {"ws://[::1]:9/s", "ws://[::1]:9/s"},
                 {"ws://relay.example/s", nullptr},
                 {"ftp://127.0.0.1/s", nullptr}};
    for (auto &c : cases) {
        KrvCurlWs w;
        int ok = KrvCurlWs_Open(&w, c.given, nullptr);
        EXPECT_EQ(ok != 0, c.opened != nullptr) << c.given;
        if (ok) EXPECT_STREQ(w.url, c.opened);
        else EXPECT_EQ(w.multi, nullptr);
        KrvCurlWs_Close(&w);
        KrvCurlWs_Close(&w);  // twice is harmless
    }
    // A URL that would be cut to fit opens nothing rather than another address.
    std::string longUrl = "wss://127.0.0.1:9/" + std::string(kOnlineUrlMax, 'a');
    // The prefix has 18 characters, so this address is 18 longer than kOnlineUrlMax.
    KrvCurlWs w;
    EXPECT_EQ(KrvCurlWs_Open(&w, longUrl.c_str(), nullptr), 0);
    EXPECT_EQ(w.easy, nullptr);
    // The constructor cannot return a refusal, so the same address shows up here as status -1.
    VoiceWs ws(longUrl, "", 0, "", true, nullptr, nullptr);
    EXPECT_TRUE(LoopServer::WaitFor([&] { return ws.status.load() == -1; }, kWaitMs));
}

// Letters and digits stay, and the other bytes become %XX, including "-", "_" and "." which
// ordinary URL encoding leaves alone. The encoding goes by UTF-8 byte: "ë" is C3 AB and becomes
// %C3%AB.
TEST_F(VoiceWsTest, NamesArePercentEncoded) {
    EXPECT_EQ(VoiceWs::EncodeName("Zoë-2"), "Zo%C3%AB%2D2");
    EXPECT_EQ(VoiceWs::EncodeName("Ana Li"), "Ana%20Li");
    EXPECT_EQ(VoiceWs::EncodeName("a_b.c"), "a%5Fb%2Ec");
    EXPECT_EQ(VoiceWs::EncodeName(""), "");
}

// ownCa says whether the client trusts the authority that signed the server's certificate; status
// is what the link must end on.
struct CaCase {
    const char *name;
    bool ownCa;
    int status;
};

class VoiceWsCa : public VoiceWsTest, public ::testing::WithParamInterface<CaCase> {};

// One server certificate is tried against two trusted authorities. Where the link opens, the
// recorded request must also show how the constructor's arguments travel: the capability as a
// bearer token, the seat as a number and the name percent-encoded.
TEST_P(VoiceWsCa, OpensOnlyOnTheTrustedAuthority) {
    LoopServer server(LoopServer::Kind::WebSocket, &pki);
    loopkit::TestPki other(dir, "other");
    // The authority has to be swapped before the client is built, since the client starts
    // connecting on its own.
    if (!GetParam().ownCa) Online_Reset(other.CaPath());
    VoiceWs ws(server.Url("https", "/s"), "cap1", -1, "Zoë-2", true, nullptr, nullptr);
    ASSERT_TRUE(LoopServer::WaitFor([&] { return ws.status.load() != 0; }, kWaitMs));
    EXPECT_EQ(ws.status.load(), GetParam().status);
    // A refused certificate leaves no opening request to look at.
    if (GetParam().status != 1) return;
    auto handshakes = server.Requests();
    ASSERT_EQ(handshakes.size(), 1u);
    EXPECT_EQ(handshakes[0].path, "/s");
    EXPECT_EQ(handshakes[0].headers["x-krv-name"], "Zo%C3%AB%2D2");
    EXPECT_EQ(handshakes[0].headers["x-krv-seat"], "-1");
    EXPECT_EQ(handshakes[0].headers["authorization"], "Bearer cap1");
    EXPECT_EQ(handshakes[0].headers["user-agent"], "Zarnoth/WebSocket");
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceWsCa, ::testing::Values(CaCase{"TestCa", true, 1}, CaCase{"OtherCa", false, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

// The two limits drop from opposite ends. A ninth waiting binary pushes out the oldest, while a
// text that finds the queue full is itself left out. Neither case fails the link.
TEST_F(VoiceWsTest, UnorderedKeepsTheLastEightBinariesAndSixtyFourMessages) {
    LoopServer server(LoopServer::Kind::WebSocket);
    // The delayed handshake keeps the link closed while the nine sends pile up in the queue.
    server.SetHandshakeDelayMs(30);
    {
        VoiceWs ws(server.Url("ws", "/v"), "", 1, "p", false, nullptr, nullptr);
        for (int i = 0; i < 9; i++) {
            uint8_t b = static_cast<uint8_t>(i);
            ws.send(&b, 1, true);
        }
        ASSERT_TRUE(LoopServer::WaitFor([&] { return server.Received().size() >= 8; }, kWaitMs));
        auto got = server.Received();
        ASSERT_EQ(got.size(), 8u);
        for (int i = 0; i < 8; i++) {
            // Bytes 0 to 8 were queued and 0 was pushed out, so entry 0 holds 1 and entry 7 holds
            // 8.
            EXPECT_EQ(got[i].bytes, std::string(1, static_cast<char>(i + 1)));
            EXPECT_TRUE(got[i].binary);
        }
    }
    LoopServer slow(LoopServer::Kind::WebSocket);
    slow.SetHandshakeDelayMs(300);
    VoiceWs ws(slow.Url("ws", "/v"), "", 1, "p", false, nullptr, nullptr);
    // One more than fits: with a limit of 64 this queues m0 to m64, and m63 must be the last to
    // arrive.
    for (int i = 0; i < kWsUnorderedQueueMax + 1; i++) ws.text("m" + std::to_string(i));
    ASSERT_TRUE(Opens(ws));
    ASSERT_TRUE(LoopServer::WaitFor([&] { return slow.Received().size() >= kWsUnorderedQueueMax; }, kWaitMs));
    // Gives a surplus message time to arrive, so that the exact count below means something.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto got = slow.Received();
    ASSERT_EQ(got.size(), static_cast<size_t>(kWsUnorderedQueueMax));
    EXPECT_EQ(got.back().bytes, "m63");
    EXPECT_EQ(ws.status.load(), 1);
}

// Ordered mode may not lose a message, so a full queue fails the link instead of dropping
// anything. The status is read straight after the send, so send itself must set it, not the worker
// thread later.
TEST_F(VoiceWsTest, OrderedFailsOnTheTwoThousandFortyNinthWaitingMessage) {
    LoopServer server(LoopServer::Kind::WebSocket);
    // The handshake has to outlast the loop; an open link would drain the queue and the limit
    // would not be reached.
    server.SetHandshakeDelayMs(5000);
    VoiceWs ws(server.Url("ws", "/g"), "", 0, "", true, nullptr, nullptr);
    const char m = 'x';
    for (int i = 0; i < kWsOrderedQueueMax; i++) ws.send(&m, 1, false);
    EXPECT_EQ(ws.status.load(), 0);
    ws.send(&m, 1, false);
    EXPECT_EQ(ws.status.load(), -1);
}

// An empty message and one a byte over the limit are skipped without failing the link, while one
// of exactly kWsMessageMax goes out. That one is sent last, so its arrival shows that the two
// before it were passed over.
TEST_F(VoiceWsTest, SendRefusesEmptyAndOversizeMessages) {
    LoopServer server(LoopServer::Kind::WebSocket);
    VoiceWs ws(server.Url("ws", "/g"), "", 0, "", true, nullptr, nullptr);
    ASSERT_TRUE(Opens(ws));
    std::string big(kWsMessageMax + 1, 'b');
    ws.send(big.data(), 0, true);
    ws.send(big.data(), big.size(), true);
    ws.send(big.data(), kWsMessageMax, true);
    ASSERT_TRUE(LoopServer::WaitFor([&] { return !server.Received().empty(); }, kWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto got = server.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes.size(), static_cast<size_t>(kWsMessageMax));
    EXPECT_EQ(ws.status.load(), 1);
}

// readable counts the messages that read must still hand out, the leading "hello" included.
struct GreetingCase {
    const char *name;
    size_t size;
    bool closeAfter;
    int status;
    size_t readable;
};

class VoiceWsGreeting : public VoiceWsTest, public ::testing::WithParamInterface<GreetingCase> {};

TEST_P(VoiceWsGreeting, ServerMessagesAndClose) {
    const GreetingCase &c = GetParam();
    LoopServer server(LoopServer::Kind::WebSocket, &pki);
    server.SetGreeting({WsMessage{"hello", false}, WsMessage{std::string(c.size, 'z'), true}}, c.closeAfter);
    // Declared before the link so that it is destroyed after it; the worker thread could otherwise
    // notify a counter that is gone.
    std::atomic<int> woken{0};
    auto notify = [](void *p) { static_cast<std::atomic<int> *>(p)->fetch_add(1); };
    VoiceWs ws(server.Url("wss", "/g"), "", 0, "", true, notify, &woken);
    // Wake-ups and the final status may come in either order, so the wait asks for both.
    ASSERT_TRUE(LoopServer::WaitFor([&] { return woken.load() >= static_cast<int>(c.readable) && ws.status.load() == c.status; },
                                    kWaitMs));
    size_t read = 0;
    VoiceWsMessage m;
    // What arrived before the link failed stays readable, so reading goes on even at status -1.
    while (ws.read(m)) {
        // The greeting is a text followed by a binary, so only the second message has the flag.
        EXPECT_EQ(m.binary, read == 1);
        read++;
    }
    EXPECT_EQ(read, c.readable);
}

// 16384 bytes is the largest server message taken. One byte more fails the link and leaves just
// "hello", while a server close after two good messages leaves both.
INSTANTIATE_TEST_SUITE_P(Table, VoiceWsGreeting,
                         ::testing::Values(GreetingCase{"AtLimit", 16384, false, 1, 2},
                                           GreetingCase{"OverLimit", 16385, false, -1, 1},
                                           GreetingCase{"Closed", 10, true, -1, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

struct FloodCase {
    const char *name;
    bool ordered;
    int sent;
    int status;
    int readable;
    int firstRead;  // the number of the oldest message left
};

class VoiceWsFlood : public VoiceWsTest, public ::testing::WithParamInterface<FloodCase> {};

// Ordered mode keeps 2048 unread messages and fails on the next, with number 0 still the oldest.
// Unordered mode keeps the newest 64 and stays open: of 70 messages, 0 to 5 are dropped and
// reading starts at 6.
TEST_P(VoiceWsFlood, UnreadMessagesFailOrderedAndAgeOutUnordered) {
    const FloodCase &c = GetParam();
    LoopServer server(LoopServer::Kind::WebSocket);
    std::vector<WsMessage> flood;
    // Each message carries its own number, so the first one read tells how many were dropped.
    for (int i = 0; i < c.sent; i++) flood.push_back({std::to_string(i), false});
    server.SetGreeting(flood, false);
    std::atomic<int> woken{0};
    auto notify = [](void *p) { static_cast<std::atomic<int> *>(p)->fetch_add(1); };
    VoiceWs ws(server.Url("ws", "/f"), "", 0, "", c.ordered, notify, &woken);
    ASSERT_TRUE(LoopServer::WaitFor(
        [&] { return ws.status.load() == -1 || woken.load() >= std::min(c.sent, int{kWsOrderedQueueMax}); }, kWaitMs));
    // With 2049 sent, the wait can end at 2048 wake-ups; the pause lets the last message arrive
    // and fail the link.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ws.status.load(), c.status);
    VoiceWsMessage m;
    int read = 0;
    while (ws.read(m)) {
        if (read == 0) {
            EXPECT_EQ(std::string(m.bytes.begin(), m.bytes.end()), std::to_string(c.firstRead));
        }
        read++;
    }
    EXPECT_EQ(read, c.readable);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceWsFlood,
                         ::testing::Values(FloodCase{"Ordered2048", true, 2048, 1, 2048, 0},
                                           FloodCase{"Ordered2049", true, 2049, -1, 2048, 0},
                                           FloodCase{"Unordered70", false, 70, 1, 64, 6}),
                         [](const auto &info) { return std::string(info.param.name); });

// The server would hold the handshake for 5 seconds, so a destructor that finishes within one
// second must have broken off the wait rather than sat through it.
TEST_F(VoiceWsTest, DestroyingMidHandshakeLeavesNoThread) {
    LoopServer server(LoopServer::Kind::WebSocket, &pki);
    server.SetHandshakeDelayMs(5000);
    auto ws = std::make_unique<VoiceWs>(server.Url("wss", "/g"), "", 0, "", true, nullptr, nullptr);
    // The server has the opening request but withholds its answer, which puts the worker in the
    // middle of the handshake.
    ASSERT_TRUE(LoopServer::WaitFor([&] { return !server.Requests().empty(); }, kWaitMs));
    EXPECT_EQ(ws->status.load(), 0);
    // Shows that the thread can be found by its name; without this, the count of 0 at the end
    // would prove nothing.
    EXPECT_EQ(WorkerThreads(), 1);
    auto start = std::chrono::steady_clock::now();
    ws.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(WorkerThreads(), 0);
}

// The end to end run: every message comes back whole, in order, with its kind.
TEST_F(VoiceWsTest, OrderedEchoOfTwoThousandMessagesOverTls) {
    // Below the ordered limit of 2048, so the loop may queue the whole run before it reads a
    // single echo.
    constexpr int kMessages = 2000;
    LoopServer server(LoopServer::Kind::WebSocket, &pki);
    server.SetEcho(true);
    VoiceWs ws(server.Url("https", "/echo"), "", 0, "", true, nullptr, nullptr);
    std::vector<VoiceWsMessage> sent;
    // A fixed seed gives the same sizes and kinds on each run; the unsigned arithmetic wraps by
    // design.
    uint32_t seed = 12345;
    for (int i = 0; i < kMessages; i++) {
        seed = seed * 1103515245u + 12345u;
        // The first two messages pin the extremes, 1 byte and the limit, and the rest fall between
        // them. The shift skips the low bits, which repeat quickly in this kind of generator.
        size_t size = i == 0 ? 1 : i == 1 ? size_t{kWsMessageMax} : 1 + (seed >> 8) % kWsMessageMax;
        VoiceWsMessage m;
        m.binary = (seed >> 4) & 1;
        // The letters start at the message's index, so message 3 begins with "d" and neighbours of
        // equal size still differ.
        for (size_t k = 0; k < size; k++) m.bytes.push_back(static_cast<uint8_t>('a' + (i + k) % 26));
        ws.send(m.bytes.data(), m.bytes.size(), m.binary);
        sent.push_back(std::move(m));
    }
    std::vector<VoiceWsMessage> got;
    // The condition itself empties the inbox, so reading keeps pace with the echoes. A failed link
    // ends the wait early and the size check reports it.
    LoopServer::WaitFor(
        [&] {
            VoiceWsMessage m;
            while (ws.read(m)) got.push_back(std::move(m));
            return got.size() >= sent.size() || ws.status.load() < 0;
        },
        60000);
    ASSERT_EQ(got.size(), sent.size());
    for (int i = 0; i < kMessages; i++) {
        ASSERT_EQ(got[i].bytes, sent[i].bytes) << i;
        ASSERT_EQ(got[i].binary, sent[i].binary) << i;
    }
    EXPECT_EQ(ws.status.load(), 1);
}

}  // namespace
