// The coordinator websocket thread against a loopback websocket server: what a record must look
// like on the wire, records queued while connecting, the rings' limits and a prompt close.
#include <SDL3/SDL.h>

#include <chrono>
#include <thread>

#include "loop_server.h"
#include "session_fixture.h"

namespace {

using namespace tagsession_test;
using loopkit::LoopServer;
using loopkit::WsMessage;
using Clock = std::chrono::steady_clock;
constexpr int kWaitMs = 10000;

// Byte i is (i * 7 + seed) mod 256, so seed 5 gives 5, 12, 19 and so on. A lost, shifted or
// swapped byte shows up in a comparison, and neighbouring seeds give different payloads. Seeds 256
// apart give the same one.
std::string Bytes(std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; i++) s[i] = static_cast<char>(i * 7 + seed);
    return s;
}

// A binary message split into two frames of `first` and the rest bytes.
WsMessage Fragmented(const std::string &payload, std::size_t first) {
    std::string head = loopkit::WsFrame(2, payload.substr(0, first));
    // Clearing the top bit turns the first byte from 0x82 into 0x02, a binary frame with more to
    // follow. The second frame has opcode 0, a continuation, and keeps its final bit, which ends
    // the message.
    head[0] = static_cast<char>(head[0] & 0x7f);  // not the last frame
    return WsMessage{head + loopkit::WsFrame(0, payload.substr(first)), true, true};
}

// Some tests open the websocket directly and others through the session, so the teardown closes
// both. The server is a member and outlives TearDown, so links close while it still exists.
class TagWsThread : public ::testing::Test {
protected:
    void SetUp() override { Online_Reset(); }
    void TearDown() override {
        TagNet_Close();
        TagWs_Close();
    }
    std::string Root() const { return server.Url("http"); }
    LoopServer server{LoopServer::Kind::WebSocket};
};

TEST_F(TagWsThread, OnlyBinaryMessagesOfExactlyOneRecordPass) {
    const struct {
        const char *name;
        WsMessage message;
    } bad[] = {
        {"text", WsMessage{Bytes(512, 1), false}},
        {"511 bytes", WsMessage{Bytes(511, 2), true}},
        {"513 bytes", WsMessage{Bytes(513, 3), true}},
        {"513 in two", Fragmented(Bytes(513, 4), 256)},
        {"empty", WsMessage{"", true}},
    };
    std::string base = Test_TempDir("tag_ws_thread") + "/";
    TagNet_SetLogBaseForTest(base.c_str());
    // Each pass connects again over the failed session of the pass before. The 513 bytes in two
    // frames split into 256 and 257: neither exceeds a record alone, so the limit has to hold for
    // the joined message.
    for (const auto &c : bad) {
        SCOPED_TRACE(c.name);
        server.SetGreeting({c.message}, false);
        ASSERT_EQ(Port_TagConnect(Root().c_str()), 1);
        Port_TagJoin(kCode, "Guest", kContent);
        // On a busy machine the link may have failed before the join's record was queued: the join
        // then already reports the loss.
        ASSERT_TRUE(TagWs_Exists() == 1 || TagNet_State().failed != 0);
        // The pump notices the failed link.
        ASSERT_TRUE(LoopServer::WaitFor(
            [] {
                Port_TagPoll();
                return TagNet_State().failed != 0;
            },
            kWaitMs));
        EXPECT_STREQ(TagNet_State().error, "TAG TEAM connection was lost.");
    }
    TagNet_SetLogBaseForTest(nullptr);

    // A record in two fragments, after a ping, is one record.
    const std::string record = Bytes(512, 9);
    // The fragments are 200 and 312 bytes, 512 together. The ping must not surface as a record,
    // since the first successful read has to return the joined payload.
    server.SetGreeting({WsMessage{loopkit::WsFrame(9, "hi"), false, true}, Fragmented(record, 200)}, false);
    // The link is opened without the session and nothing polls here, so the pump cannot take the
    // record before the read below.
    ASSERT_EQ(TagWs_Open(Root().c_str(), kCode), 1);
    Record got(kTtwRecordBytes);
    std::uint64_t at = 0;
    const std::uint64_t before = SDL_GetTicks();
    ASSERT_TRUE(LoopServer::WaitFor([&] { return TagWs_Read(got.data(), &at) == 1; }, kWaitMs));
    EXPECT_EQ(std::string(got.begin(), got.end()), record);
    EXPECT_GE(at, before);
    EXPECT_EQ(TagWs_Status(), 1);
}

TEST_F(TagWsThread, ARecordSentWhileConnectingLeavesAfterTheHandshake) {
    // The delay keeps the link connecting long enough for the send and the status check below to
    // happen before the handshake ends.
    server.SetHandshakeDelayMs(300);
    ASSERT_EQ(TagWs_Open(Root().c_str(), kCode), 1);
    const std::string record = Bytes(512, 5);
    ASSERT_EQ(TagWs_Send(reinterpret_cast<const std::uint8_t *>(record.data())), 1);
    // Status is 0 while connecting and also after a close, 1 once open and -1 after a failure.
    EXPECT_EQ(TagWs_Status(), 0);
    ASSERT_TRUE(LoopServer::WaitFor([&] { return !server.Received().empty(); }, kWaitMs));
    EXPECT_EQ(TagWs_Status(), 1);
    auto received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].binary);
    EXPECT_EQ(received[0].bytes, record);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, std::string("/v2/room/") + kCode);
    EXPECT_EQ(server.Requests()[0].headers.at("user-agent"), "Zarnoth/WebSocket");
}

TEST_F(TagWsThread, OneMoreRecordThanTheReceiveRingHoldsFailsTheLink) {
    std::vector<WsMessage> flood;
    // The inclusive bound makes one record more than the ring's capacity. Nothing reads until the
    // link has failed, so the last one finds the ring full.
    for (int i = 0; i <= kTagWsRingRecords; i++) flood.push_back(WsMessage{Bytes(512, i), true});
    server.SetGreeting(flood, false);
    ASSERT_EQ(TagWs_Open(Root().c_str(), kCode), 1);
    ASSERT_TRUE(LoopServer::WaitFor([] { return TagWs_Status() == -1; }, kWaitMs));
    unsigned rx = 0, tx = 0;
    TagWs_QueueCounts(&rx, &tx);
    EXPECT_EQ(rx, static_cast<unsigned>(kTagWsRingRecords));
    Record got(kTtwRecordBytes);
    // Records that arrived before the failure stay readable, in order. Only the drained ring
    // reports -1, while sending is refused at once.
    for (int i = 0; i < kTagWsRingRecords; i++) {
        ASSERT_EQ(TagWs_Read(got.data(), nullptr), 1) << i;
        ASSERT_EQ(std::string(got.begin(), got.end()), Bytes(512, i)) << i;
    }
    EXPECT_EQ(TagWs_Read(got.data(), nullptr), -1);
    EXPECT_EQ(TagWs_Send(got.data()), 0);
}

TEST_F(TagWsThread, TheSendRingHoldsOneThousandTwentyFourRecords) {
    // Nothing drains the attached rings, so the count of accepted sends is exactly the capacity.
    ASSERT_EQ(TagNet_AttachRingsForTest("https://coordinator.example"), 1);
    Record r = Request(TTW_PING);
    for (int i = 0; i < kTagWsRingRecords; i++) ASSERT_EQ(TagWs_Send(r.data()), 1) << i;
    EXPECT_EQ(TagWs_Send(r.data()), 0);
    std::string base = Test_TempDir("tag_ws_send") + "/";
    TagNet_SetLogBaseForTest(base.c_str());
    // The same refusal, met through the session, becomes its error text.
    TagNet_Request(r.data());
    EXPECT_STREQ(TagNet_State().error, "TAG TEAM WebSocket send failed.");
    TagNet_SetLogBaseForTest(nullptr);
}

TEST_F(TagWsThread, CloseAndTheIncomingWakeEndWaitsPromptly) {
    ASSERT_EQ(Port_TagConnect(Root().c_str()), 1);
    Port_TagJoin(kCode, "Guest", kContent);
    ASSERT_TRUE(LoopServer::WaitFor([] { return TagWs_Status() == 1; }, kWaitMs));
    // The join went out; the thread now waits on its socket for up to a second.
    ASSERT_TRUE(LoopServer::WaitFor([&] { return !server.Received().empty(); }, kWaitMs));
    // Gives the thread time to settle into its socket wait, so the close below has to interrupt
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Port_TagIncomingWake();
    });
    auto t0 = Clock::now();
    TagWs_WaitIncoming(3000);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    waker.join();
    // The bound lies between the wake at about 20 ms and the 3000 ms timeout, so a missed wake
    // fails the test.
    EXPECT_LT(waited, 1500);
    t0 = Clock::now();
    TagWs_Close();
    auto closed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    // If that wait began as the join left, some 880 ms of it would remain after the 100 and 20 ms
    // sleeps, so a close that merely sat it out would exceed 700.
    EXPECT_LT(closed, 700);  // the thread's own wait is 1,000 ms
    EXPECT_EQ(TagWs_Exists(), 0);
    EXPECT_EQ(TagWs_Status(), 0);
}

}  // namespace
