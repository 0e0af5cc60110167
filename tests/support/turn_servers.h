// TURN servers for the relay client's tests, both on 127.0.0.1 only: the system's coturn started
// as a child process, and a small scripted fake for the cases a real server will not produce.
// The fake signs and checks with OpenSSL, never with the client's own digests.
#pragma once
#include <netinet/in.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "port/core/types.h"

// coturn on 127.0.0.1 with the long-term credential mechanism and one user; loopback peers allowed.
class TestCoturn {
public:
    // Starts it with these users (name, password) and waits (at most 10 s) until it answers; false
    // with `error` set when it cannot.
    bool Start(const std::vector<std::pair<std::string, std::string>> &users, const std::string &realm,
               std::string *error);
    ~TestCoturn();
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    int Port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// One STUN attribute as the fake reads or writes it.
struct FakeTurnAttr {
    u16 type;
    std::string value;
};

class FakeTurn {
public:
    struct Request {
        u16 type;
        std::array<u8, 12> txn;
        std::vector<FakeTurnAttr> attrs;
        bool signedOk;  // MESSAGE-INTEGRITY present and right under the user's key
        sockaddr_in from;
        std::string Attr(u16 t) const;
        bool Has(u16 t) const;
    };
    // Challenges an unsigned Allocate (401 with realm and nonce), grants a signed one with the
    // relayed address 127.0.0.1:relayPort, and answers every other signed request with a signed
    // success; unsigned or wrongly signed requests get 401.
    bool Start(const std::string &user, const std::string &password, const std::string &realm, int relayPort);
    ~FakeTurn();
    void Stop();
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    sockaddr_in Addr() const;
    std::vector<Request> Requests();
    // Waits (at most ms) until `count` requests of `type` came; false when they did not.
    bool WaitFor(u16 type, size_t count, int ms);
    // Successes to signed requests go out without MESSAGE-INTEGRITY.
    void SetUnsignedSuccess(bool on) { unsignedSuccess_ = on; }
    // The long-term key: MD5 of user:realm:password.
    std::array<u8, 16> Key() const;
    // A STUN message with these attributes, signed with Key() when `sign`.
    std::string Message(u16 type, const u8 *txn, const std::vector<FakeTurnAttr> &attrs, bool sign) const;
    static std::string XorAddress(const sockaddr_in &a);

private:
    void Loop();
    void Answer(const u8 *p, int n, const sockaddr_in &from);
    int fd_ = -1;
    int port_ = 0;
    int relayPort_ = 0;
    std::string user_, password_, realm_;
    std::string nonce_ = "f4k3n0nc3";
    std::atomic<bool> stop_{false}, unsignedSuccess_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<Request> requests_;
};
