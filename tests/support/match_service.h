// Stand-ins for the matchmaking client's outside services, on 127.0.0.1 only: a matchmaking web
// service over the loopback kit (HTTPS with the kit's test CA, or plain HTTP) that answers each
// operation from a script or plays a small room service, with a log of every request; and a STUN
// responder that tells each asker its address (or a scripted one) and can answer wrongly on
// purpose. Both stop by themselves after a deadline.
#pragma once
#include <netinet/in.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loop_server.h"

namespace matchkit {

struct Logged {
    std::string op;  // the path's last part ("quick", "host", ...)
    std::string body;
    std::map<std::string, std::string> headers;
};

// The TURN credentials the service hands out.
struct TurnGift {
    std::string server, username, credential;
};

class FakeMatchService {
public:
    // `tls`: HTTPS with the kit's certificate for 127.0.0.1 (its CA at `caDir`/match-ca.pem).
    FakeMatchService(bool tls, const std::string &caDir, int deadlineMs = loopkit::kLoopDeadlineMs);
    ~FakeMatchService();
    std::string Url() const;
    std::string CaPath() const;

    // Scripted answers for an operation, used in order; the last one repeats.
    void Script(const std::string &op, std::vector<std::string> answers);
    // Plays a small room service instead: host gives a code and a key, join and watch find the
    // room's host, the host's poll finds its joiner, addrs updates a side's addresses, relay hands
    // the credentials (or "noRelay"), leave forgets the side. The code is `code`.
    void PlayRooms(const std::string &code, const TurnGift *turn);

    std::vector<Logged> Requests() const;
    std::vector<Logged> Requests(const std::string &op) const;
    // Waits (at most ms) until `count` requests of `op` came.
    bool WaitFor(const std::string &op, size_t count, int ms) const;

private:
    loopkit::Reply Answer(const loopkit::Request &req);
    std::string RoomAnswer(const std::string &op, const std::string &body);

    std::unique_ptr<loopkit::TestPki> pki_;
    std::unique_ptr<loopkit::LoopServer> server_;
    mutable std::mutex lock_;
    std::map<std::string, std::deque<std::string>> script_;
    std::vector<Logged> log_;
    bool rooms_ = false;
    std::string code_;
    bool turnOn_ = false;
    TurnGift turn_;
    // The room: each side's name and address list (JSON array text), and whether it came.
    std::string hostName_, hostAddrs_, joinName_, joinAddrs_;
    bool hosted_ = false, joined_ = false;
};

// A JSON string's content in a request body ("" when absent), and an array's text.
std::string BodyString(const std::string &body, const std::string &key);
std::string BodyArray(const std::string &body, const std::string &key);

class StunResponder {
public:
    enum class Mode {
        Xor,        // XOR-MAPPED-ADDRESS
        Mapped,     // MAPPED-ADDRESS only
        WrongTxn,   // the right address under another transaction id
        Elsewhere,  // the right answer, but sent from another port
        Silent,     // nothing
    };
    // Listens on 127.0.0.1; answers with the asker's own address unless `mapped` is given.
    explicit StunResponder(Mode mode, int deadlineMs = loopkit::kLoopDeadlineMs);
    ~StunResponder();
    void SetMapped(const std::string &ip, int port);
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    int Requests() const { return requests_.load(); }
    // Binding Indications heard (keepalives).
    int Indications() const { return indications_.load(); }

private:
    void Loop();
    Mode mode_;
    int deadlineMs_;
    int fd_ = -1, other_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0}, indications_{0};
    std::mutex lock_;
    bool haveMapped_ = false;
    sockaddr_in mapped_{};
    std::thread thread_;
};

}  // namespace matchkit
