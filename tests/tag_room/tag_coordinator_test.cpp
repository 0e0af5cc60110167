// Two scripted clients against the stand-in coordinator, over plain TCP and over TLS websockets:
// open, join, select, choose, load, arm, start and 100 frames of input. Both must see the same
// frames and end on the same room; the coordinator's own notices answer their requests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "loop_server.h"
#include "online/online_fixture.h"
#include "port/signal/curl_ws.h"
#include "tag_coordinator.h"
#include "tag_room/tag_room_fixture.h"
#include "test_support.h"

namespace {

using loopkit::TagCoordinator;
using namespace tagroom_test;
using Clock = std::chrono::steady_clock;
constexpr int kWaitMs = 15000;
constexpr int kFrames = 100;
// Until stops after this many records even if time is left, so a stream of records that never
// satisfies the condition can't keep a test running.
constexpr int kRecordsMax = 100000;

class RecordLink {
public:
    // Client owns its link through a pointer to this base, so the destructor must be virtual for
    // the socket or websocket to be closed.
    virtual ~RecordLink() = default;
    virtual void Send(const std::uint8_t *rec) = 0;
    // One record within `ms`; false when none came.
    virtual bool Receive(std::uint8_t *rec, int ms) = 0;
};

class TcpLink : public RecordLink {
public:
    explicit TcpLink(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    }
    ~TcpLink() override { close(fd_); }
    void Send(const std::uint8_t *rec) override {
        // MSG_NOSIGNAL turns a send on a closed connection into an error that the expectation
        // reports; otherwise SIGPIPE could end the whole test program.
        EXPECT_EQ(send(fd_, rec, kTtwRecordBytes, MSG_NOSIGNAL), kTtwRecordBytes);
    }
    // TCP keeps no record boundaries: one recv can bring half a record or several. Bytes collect
    // in buffered_, which lasts between calls, and exactly one record is taken from its front.
    // What is left serves the next call without touching the socket.
    bool Receive(std::uint8_t *rec, int ms) override {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (buffered_.size() < kTtwRecordBytes && Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            char chunk[4096];
            ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            // A closed or failed connection ends the call at once and doesn't wait for the
            // deadline. A partial record in the buffer is never handed out.
            if (n <= 0) return false;
            buffered_.append(chunk, static_cast<std::size_t>(n));
        }
        if (buffered_.size() < kTtwRecordBytes) return false;
        std::memcpy(rec, buffered_.data(), kTtwRecordBytes);
        buffered_.erase(0, kTtwRecordBytes);
        return true;
    }

private:
    int fd_ = -1;
    std::string buffered_;
};

// The game's own TLS websocket client, in its ordered mode.
class WsLink : public RecordLink {
public:
    explicit WsLink(const std::string &url) : ws_(url, "", 0, "", true, nullptr, nullptr) {}
    void Send(const std::uint8_t *rec) override { ws_.send(rec, kTtwRecordBytes, true); }
    bool Receive(std::uint8_t *rec, int ms) override {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        VoiceWsMessage m;
        // A negative status means the connection is lost, so the wait ends early. One binary
        // message carries one record, which is why nothing is put together here; text messages and
        // messages of another size are read and skipped.
        while (Clock::now() < deadline && ws_.status.load() >= 0) {
            if (ws_.read(m) && m.binary && m.bytes.size() == kTtwRecordBytes) {
                std::memcpy(rec, m.bytes.data(), kTtwRecordBytes);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    int Status() const { return ws_.status.load(); }

private:
    VoiceWs ws_;
};

struct Client {
    std::unique_ptr<RecordLink> link;
    TtMember member = 0;
    TtRoom room{};
    int result = 0;
    char code[kTtwCodeChars + 1] = {};
    std::uint32_t serial = 0;
    std::map<std::uint32_t, std::string> frames;
    std::map<std::uint32_t, std::string> notices;  // by kind

    // The request carries the epoch of the last snapshot absorbed, so a caller has to wait for a
    // new phase before it sends a request meant for that phase. The serial is written after fill,
    // so fill can't change it; the first one is 1.
    void Request(std::uint32_t kind, const std::function<void(std::uint8_t *)> &fill = nullptr) {
        std::uint8_t rec[kTtwRecordBytes];
        Ttw_Request(rec, kind, room.epoch);
        if (fill) fill(rec);
        Ttw_Write(rec + ttw::kSerial, ++serial);
        link->Send(rec);
    }
    // The condition is tested before each receive, so something absorbed during an earlier wait
    // counts at once. Records that arrive in the meantime are absorbed whatever their kind, so a
    // frame isn't lost while waiting for a phase. After a time-out the condition decides the
    // result once more.
    bool Until(const std::function<bool()> &done) {
        auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
        for (int n = 0; n < kRecordsMax && !done(); n++) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            std::uint8_t rec[kTtwRecordBytes];
            if (left <= 0 || !link->Receive(rec, left)) break;
            Absorb(rec);
        }
        return done();
    }
    void Absorb(const std::uint8_t *rec) {
        std::uint32_t kind = Ttw_Read(rec + ttw::kKind);
        if (kind == TTW_STATE) {
            EXPECT_EQ(Ttw_Decode(rec, &room, &member, &result, code), 1);
        } else if (kind == TTW_FRAME) {
            // Frames are keyed by their number, so a repeated frame replaces itself and doesn't
            // raise the count. The length is passed along because records contain zero bytes that
            // would otherwise cut the string short.
            frames[Ttw_Read(rec + ttw::kArg0)] = std::string(reinterpret_cast<const char *>(rec), kTtwRecordBytes);
        } else {
            // Only the latest notice of each kind is kept, so the size of the map is the number of
            // different kinds received.
            notices[kind] = std::string(reinterpret_cast<const char *>(rec), kTtwRecordBytes);
        }
    }
    // Seats without a member are skipped, so a room with nobody in it would pass. Callers
    // therefore wait for both players before they use this.
    bool AllSeats(int TtPlayer::*flag) const {
        for (const TtPlayer &p : room.players)
            if (p.member && !(p.*flag)) return false;
        return true;
    }
};

enum class Transport { Tcp, Wss };

class TagCoordinatorTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override { Online_Reset(pki.CaPath()); }
    void TearDown() override { Online_Reset(); }
    std::unique_ptr<RecordLink> Connect(const std::string &code) {
        if (GetParam() == Transport::Tcp) return std::make_unique<TcpLink>(server.Port());
        return std::make_unique<WsLink>(server.Url("wss", "/v2/room/" + code));
    }
    // The order of these three members matters: pki is built from dir and server gets a pointer to
    // pki. They are constructed in this order and destroyed in reverse.
    std::string dir = Test_TempDir("tag_coordinator");
    loopkit::TestPki pki{dir, "ca"};
    TagCoordinator server{GetParam() == Transport::Tcp ? TagCoordinator::Link::Tcp : TagCoordinator::Link::WebSocket,
                          &pki};
};

TEST_P(TagCoordinatorTest, TwoClientsFightOneHundredFrames) {
    const std::string chosen = "HJK234";  // a websocket room's code is the opener's
    Client host, guest;
    host.link = Connect(chosen);
    host.Request(TTW_OPEN, [](std::uint8_t *p) {
        Ttw_Write(p + ttw::kArg0, 2);
        Ttw_Write(p + ttw::kArg1, 1);
        Ttw_Write(p + ttw::kArg2, 0);  // no input delay
        Ttw_Write64(p + ttw::kWide, kContent);
        Ttw_PutName(p + ttw::kName, "Host");
    });
    ASSERT_TRUE(host.Until([&] { return host.room.phase == TT_LOBBY; }));
    EXPECT_TRUE(loopkit::TagCodeValid(host.code)) << host.code;
    if (GetParam() == Transport::Wss) {
        EXPECT_EQ(std::string(host.code), chosen);
    }
    EXPECT_EQ(host.room.host, host.member);

    // Over TCP the coordinator chose the code itself, so the guest can connect only after the host
    // has absorbed the lobby snapshot that carries it.
    guest.link = Connect(host.code);
    guest.Request(TTW_JOIN, [&](std::uint8_t *p) {
        std::memcpy(p + ttw::kArg0, host.code, kTtwCodeChars);
        Ttw_Write64(p + ttw::kWide, kContent);
        Ttw_PutName(p + ttw::kName, "Guest");
        Ttw_Write(p + ttw::kJoinCaps, kTtwCapsLevel);
    });
    ASSERT_TRUE(guest.Until([&] { return Tt_Seat(&guest.room, guest.member) == 1; }));
    // The two connections are independent: the guest seeing itself in the second seat doesn't mean
    // that the host's snapshot has arrived yet. Each client has to wait on its own link.
    ASSERT_TRUE(host.Until([&] { return Tt_Count(&host.room) == 2; }));
    EXPECT_NE(guest.member, host.member);

    guest.Request(TTW_SELECT);  // only the host may: answered to the guest alone
    ASSERT_TRUE(guest.Until([&] { return guest.result == TT_NOT_OWNER; }));
    host.Request(TTW_SELECT);
    ASSERT_TRUE(host.Until([&] { return host.room.phase == TT_SELECT; }));
    ASSERT_TRUE(guest.Until([&] { return guest.room.phase == TT_SELECT; }));
    for (Client *c : {&host, &guest})
        c->Request(TTW_CHOOSE, [&](std::uint8_t *p) { Ttw_Write(p + ttw::kArg0, c == &host ? 5 : 6); });
    // The host computes the load digest from its own copy of the room, so both choices must be in
    // that copy first. A digest taken earlier would describe a different room.
    ASSERT_TRUE(host.Until([&] { return host.AllSeats(&TtPlayer::confirmed); }));
    host.Request(TTW_LOAD, [&](std::uint8_t *p) { Ttw_Write64(p + ttw::kWide, Tt_LoadDigest(&host.room)); });
    for (Client *c : {&host, &guest}) {
        ASSERT_TRUE(c->Until([&] { return c->room.phase == TT_LOADING; }));
        // Each client returns the digest from its own loading snapshot, so the two have agreed on
        // the same choices before anyone counts as loaded.
        c->Request(TTW_LOADED, [&](std::uint8_t *p) { Ttw_Write64(p + ttw::kWide, c->room.load_digest); });
    }
    ASSERT_TRUE(host.Until([&] { return host.AllSeats(&TtPlayer::loaded); }));
    host.Request(TTW_ARM);
    for (Client *c : {&host, &guest}) {
        ASSERT_TRUE(c->Until([&] { return c->room.phase == TT_ARMED; }));
        c->Request(TTW_ACK);
    }
    ASSERT_TRUE(host.Until([&] { return host.AllSeats(&TtPlayer::armed); }));
    host.Request(TTW_START);
    for (Client *c : {&host, &guest}) ASSERT_TRUE(c->Until([&] { return c->room.phase == TT_FIGHT; }));

    // All 200 inputs are sent without waiting for a frame. Each pad is marked with the sender, 1
    // or 2, and with the frame number, which fits a byte because f stays below 100. That lets the
    // check below trace each pad back to its sender.
    for (std::uint32_t f = 0; f < kFrames; f++)
        for (Client *c : {&host, &guest})
            c->Request(TTW_INPUT, [&](std::uint8_t *p) {
                Ttw_Write(p + ttw::kArg0, f);
                std::uint8_t pad[kTtPadBytes];
                Tt_NeutralPad(pad);
                pad[0] = c == &host ? 1 : 2;
                pad[1] = static_cast<std::uint8_t>(f);
                std::memcpy(p + ttw::kArg1, pad, kTtPadBytes);
            });
    for (Client *c : {&host, &guest})
        ASSERT_TRUE(c->Until([&] { return c->frames.size() >= kFrames && c->frames.count(kFrames - 1); }));
    for (std::uint32_t f = 0; f < kFrames; f++) {
        SCOPED_TRACE(f);
        // Whole records are compared, so any difference in header, late bits or pads shows up, not
        // only one in the input.
        ASSERT_EQ(host.frames[f], guest.frames[f]);
        const auto *rec = reinterpret_cast<const std::uint8_t *>(host.frames[f].data());
        EXPECT_EQ(Ttw_Read(rec + ttw::kEpoch), host.room.epoch);
        // One bit for each seat: with the value 2 only seat 1 was late, and seat 0's pad is still
        // checked. The host in seat 0 must show 1 in its first byte, and the guest in seat 1 must
        // show 2.
        std::uint32_t late = Ttw_Read(rec + ttw::kFrameLate);
        for (int seat = 0; seat < 2; seat++) {
            if (late & (1u << seat)) continue;  // filled at the deadline on a slow machine
            EXPECT_EQ(rec[ttw::kFramePads + seat * kTtPadBytes], seat + 1);
            EXPECT_EQ(rec[ttw::kFramePads + seat * kTtPadBytes + 1], f);
        }
    }
    EXPECT_EQ(host.room.revision, guest.room.revision);
    EXPECT_EQ(host.room.epoch, guest.room.epoch);
    EXPECT_EQ(host.room.load_digest, guest.room.load_digest);
    EXPECT_NE(host.room.load_digest, 0u);

    // Notices: sync comparisons reach every member; tickets and transport answer the asker.
    host.Request(TTW_HASH, [](std::uint8_t *p) {
        Ttw_Write(p + ttw::kArg0, 30);
        Ttw_Write(p + ttw::kArg1, 111);
    });
    guest.Request(TTW_HASH, [](std::uint8_t *p) {
        Ttw_Write(p + ttw::kArg0, 30);
        Ttw_Write(p + ttw::kArg1, 222);
    });
    for (Client *c : {&host, &guest}) {
        ASSERT_TRUE(c->Until([&] { return c->notices.count(TTW_SYNC) > 0; }));
        const auto *n = reinterpret_cast<const std::uint8_t *>(c->notices[TTW_SYNC].data());
        EXPECT_EQ(Ttw_Read(n + ttw::kSyncFrame), 30u);
        EXPECT_EQ(Ttw_Read(n + ttw::kSyncKind), static_cast<std::uint32_t>(TT_SYNC_DIFFERENT));
        EXPECT_EQ(Ttw_Read(n + ttw::kSyncValueA), 111u);
        EXPECT_EQ(Ttw_Read(n + ttw::kSyncValueB), 222u);
    }
    guest.Request(TTW_VOICE_TICKET);
    guest.Request(TTW_DIRECT_TICKET);
    guest.Request(TTW_CAPS, [](std::uint8_t *p) { p[ttw::kArg0] = 3; });
    // The guest has its sync notice already, so the voice, direct and transport notices bring the
    // count of kinds to 4.
    ASSERT_TRUE(guest.Until([&] { return guest.notices.size() >= 4; }));
    for (std::uint32_t kind : {TTW_VOICE, TTW_DIRECT}) {
        const std::string &n = guest.notices[kind];
        std::string ticket = n.substr(ttw::kArg0, kTtwTicketChars);
        EXPECT_EQ(ticket.find_first_not_of("0123456789abcdef"), std::string::npos) << ticket;
        // The byte after the last ticket character must be zero, so the ticket can also be read as
        // a C string.
        EXPECT_EQ(n[ttw::kArg0 + kTtwTicketChars], 0);
    }
    const auto *t = reinterpret_cast<const std::uint8_t *>(guest.notices[TTW_TRANSPORT].data());
    EXPECT_EQ(t[ttw::kArg0] & 1, 1);
    EXPECT_EQ(Ttw_Read(t + ttw::kTransportProtocol), static_cast<std::uint32_t>(kTtwPacingProtocol));
    EXPECT_EQ(Ttw_Read(t + ttw::kTransportEpoch), guest.room.epoch);
}

TEST_P(TagCoordinatorTest, UnknownRoomsAreRefused) {
    Client c;
    // The code is well formed, with none of I, O, 0 or 1, so it is the missing room that gets
    // refused and not the path. Rooms() at 0 shows that a failed join doesn't create one.
    c.link = Connect("QQQ222");
    c.Request(TTW_JOIN, [](std::uint8_t *p) {
        std::memcpy(p + ttw::kArg0, "QQQ222", kTtwCodeChars);
        Ttw_Write(p + ttw::kJoinCaps, kTtwCapsLevel);
    });
    ASSERT_TRUE(c.Until([&] { return c.result == TT_BAD_MEMBER; }));
    EXPECT_EQ(c.room.phase, TT_CLOSED);
    EXPECT_EQ(server.Rooms(), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, TagCoordinatorTest, ::testing::Values(Transport::Tcp, Transport::Wss),
                         [](const auto &info) { return std::string(info.param == Transport::Tcp ? "Tcp" : "Wss"); });

// The invalid codes fail in turn on the letter I, the digits 0 and 1, lower case, five characters
// and seven characters.
TEST(TagCoordinator, RoomPathsNeedTagAlphabetCodes) {
    const struct {
        const char *code;
        bool valid;
    } cases[] = {{"ABC234", true}, {"ABCI23", false}, {"ABC012", false}, {"abc234", false}, {"ABC23", false},
                 {"ABC2345", false}};
    for (const auto &c : cases) EXPECT_EQ(loopkit::TagCodeValid(c.code), c.valid) << c.code;
    Online_Reset();
    TagCoordinator server(TagCoordinator::Link::WebSocket);
    WsLink bad(server.Url("ws", "/v2/room/ABCIO0"));
    // Status is 0 while the connection is undecided, so the test waits for a change and only then
    // requires -1. Checking for -1 alone would hide an accepted connection behind a time-out.
    EXPECT_TRUE(loopkit::LoopServer::WaitFor([&] { return bad.Status() != 0; }, kWaitMs));
    EXPECT_EQ(bad.Status(), -1);
}

}  // namespace
