// The tests' stand-in voice relay on the loopback kit: websockets at "/v3/voice/<kind>/<room>"
// admitted by the room's capability as bearer token (401 otherwise), a room hello to every member
// whenever the room changes, "signal" messages forwarded to their "to" with "from" set, and audio
// frames checked ("VXV1", sender, length, reserved word) and forwarded to the members whose seats
// the mask holds. Fake peers are listed in the hellos without a connection; the test sends their
// frames. It listens on 127.0.0.1 only; its loops end as the loopback server's do.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "loop_server.h"

namespace loopkit {

class FakeVoiceRelay {
public:
    explicit FakeVoiceRelay(const TestPki *tls);
    FakeVoiceRelay(const FakeVoiceRelay &) = delete;
    FakeVoiceRelay &operator=(const FakeVoiceRelay &) = delete;

    // "https://127.0.0.1:port" (TLS) or "http://127.0.0.1:port": the endpoint sessions are given.
    std::string Endpoint() const;
    // A room at "/v3/voice/" + `path` ("duel/<room>" or "tag/<room>") admitting `cap`.
    void AddRoom(const std::string &path, const std::string &cap);
    // A member of the room without a connection, listed in every hello.
    void AddFakePeer(const std::string &path, uint32_t id, int seat, const std::string &name);
    // Members added to every hello (such as "iceServers").
    void SetHelloExtra(const nlohmann::json &extra);
    // An audio frame from a fake peer to the room's connected members whose seats `mask` holds.
    void SendFrame(const std::string &path, uint32_t from, uint16_t seq, const std::string &payload,
                   uint16_t mask = 0xFFFF);
    // Any message to every connected member of the room.
    void SendToRoom(const std::string &path, const WsMessage &message);

    struct Member {
        int conn = 0;
        uint32_t id = 0;
        int seat = 0;
        std::string name, path;
    };
    struct Frame {
        uint32_t from = 0;
        uint16_t seq = 0, mask = 0;
        std::string payload;
    };
    struct Stats {
        int refused = 0;
        std::vector<Member> members;
        int pings = 0;
        std::vector<Frame> frames;  // checked and forwarded
        int badFrames = 0;          // failed a check
        std::vector<std::string> texts;
    };
    Stats Get() const;

private:
    bool Admit(int conn, const Request &req);
    void Message(int conn, const WsMessage &m);
    void HelloAll(const std::string &path);  // under lock_

    bool tls_;
    mutable std::mutex lock_;
    std::vector<std::pair<std::string, std::string>> rooms_;  // path, capability
    std::vector<std::pair<std::string, Member>> fakes_;
    nlohmann::json extra_ = nlohmann::json::object();
    Stats stats_;
    // Last, so that its threads (which call back into the members above) end first.
    LoopServer server_;
};

}  // namespace loopkit
