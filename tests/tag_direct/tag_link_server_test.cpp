// The stand-in coordinator's taglink as a client meets it: admission by ticket, the hello round,
// signals marked with the sender's ticket, and relayed frames checked against their socket's
// member (a forged sender reaches no peer).
#include <gtest/gtest.h>

#include "port/signal/curl_ws.h"
#include "support/loop_server.h"
#include "support/tag_coordinator.h"
#include "support/tag_direct_stub.h"

namespace {

using loopkit::LoopServer;
using loopkit::TagCoordinator;
using namespace directstub;

constexpr int kWaitMs = 15000;  // generous: the machine may be busy
const std::string kA(64, 'a'), kB(64, 'b'), kStranger(64, 'c');

// The messages of one kind a client received so far (texts parsed).
struct Inbox {
    std::vector<Sj> texts;
    std::vector<std::vector<u8>> frames;
    void Take(VoiceWs &ws) {
        VoiceWsMessage m;
        while (ws.read(m)) {
            if (m.binary) frames.push_back(m.bytes);
            else texts.push_back(krvsignal::parse(std::string(m.bytes.begin(), m.bytes.end())));
        }
    }
    const Sj *Last(const char *type) const {
        for (auto it = texts.rbegin(); it != texts.rend(); ++it)
            if (krvsignal::str(*it, "type") == type) return &*it;
        return nullptr;
    }
};

TEST(TagLinkServer, AdmitsByTicketAndRelaysOnlyTheSocketsOwnFrames) {
    const Armed armed = ArmedRoom();
    TagCoordinator coordinator(TagCoordinator::Link::WebSocket);
    coordinator.AddTaglink(kCode, armed.snapshot, kHost, {{kA, kHost}, {kB, kGuest}});
    const std::string url = coordinator.Url("http", std::string("/v4/taglink/") + kCode);
    VoiceWs one(url, kA, 0, "KRV Rar Aver", true, nullptr, nullptr);
    VoiceWs two(url, kB, 0, "KRV Rar Aver", true, nullptr, nullptr);
    VoiceWs stranger(url, kStranger, 0, "KRV Rar Aver", true, nullptr, nullptr);
    VoiceWs elsewhere(coordinator.Url("http", "/v4/taglink/KRBAAB"), kA, 0, "KRV Rar Aver", true, nullptr, nullptr);
    ASSERT_TRUE(LoopServer::WaitFor([&] { return one.status == 1 && two.status == 1; }, kWaitMs));
    ASSERT_TRUE(LoopServer::WaitFor([&] { return stranger.status == -1 && elsewhere.status == -1; }, kWaitMs));
    ASSERT_TRUE(LoopServer::WaitFor([&] { return coordinator.TaglinkSockets(kCode) == 2; }, kWaitMs));

    Inbox a, b;
    ASSERT_TRUE(LoopServer::WaitFor(
        [&] {
            a.Take(one);
            const Sj *h = a.Last("hello");
            return h && (*h)["peers"].size() == 2;
        },
        kWaitMs));
    const Sj hello = *a.Last("hello");
    EXPECT_EQ(hello["self"], kHost);
    EXPECT_EQ(hello["host"], kHost);
    EXPECT_EQ(hello["epoch"], armed.epoch);
    std::vector<u32> peers;
    for (const Sj &p : hello["peers"]) peers.push_back(p.value("id", 0u));
    std::sort(peers.begin(), peers.end());
    EXPECT_EQ(peers, (std::vector<u32>{kHost, kGuest}));
    const std::string generation = krvsignal::str(hello, "generation");
    ASSERT_EQ(generation.size(), 16u);

    // Member 2 sends a frame as the host, then one as itself: only its own reaches member 1.
    const auto record = Record(TTW_FRAME, armed.epoch, 4);
    const auto forged = Frame(kHost, record, generation.c_str()), own = Frame(kGuest, record, generation.c_str());
    two.send(forged.data(), forged.size(), true);
    two.send(own.data(), own.size(), true);
    // A signal names the sender's ticket, whatever it says itself.
    Sj signal{{"type", "signal"},
              {"version", 1},
              {"epoch", armed.epoch},
              {"generation", generation},
              {"to", kHost},
              {"from", 9},
              {"signal", Sj{{"type", "offer"}, {"sdp", "v=0"}}}};
    two.text(signal.dump());
    ASSERT_TRUE(LoopServer::WaitFor(
        [&] {
            a.Take(one);
            return !a.frames.empty() && a.Last("signal");
        },
        kWaitMs));
    ASSERT_EQ(a.frames.size(), 1u) << coordinator.TaglinkForged();
    EXPECT_EQ(Ttw_Read(a.frames[0].data() + kFrameSenderAt), kGuest);
    EXPECT_EQ(coordinator.TaglinkForged(), 1);
    EXPECT_EQ((*a.Last("signal"))["from"], kGuest);
    b.Take(two);
    EXPECT_TRUE(b.frames.empty());  // nothing comes back to its sender
}

}  // namespace
