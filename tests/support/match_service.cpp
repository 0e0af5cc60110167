// The matchmaking client's stand-in services on 127.0.0.1 (see match_service.h).
#include "support/match_service.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace matchkit {
namespace {
using Clock = std::chrono::steady_clock;
// Upper bound on one wait in the STUN loop, and so roughly how long the destructor can block in
// join before the thread notices stop_.
constexpr int kPollMs = 20;
constexpr int kConnectionsMax = 4000;
// The STUN magic cookie: it goes into the reply header and also masks the address and port in
// XOR-MAPPED-ADDRESS.
constexpr uint32_t kCookie = 0x2112A442u;

std::string Quoted(const std::string &s) { return "\"" + s + "\""; }

// Both Put helpers write the high byte first, the network order STUN uses, whatever the machine's
// own order.
void Put16(std::string &m, uint16_t v) {
    m += static_cast<char>(v >> 8);
    m += static_cast<char>(v & 255);
}
void Put32(std::string &m, uint32_t v) {
    for (int i = 3; i >= 0; i--) m += static_cast<char>((v >> (8 * i)) & 255);
}
}  // namespace

// A plain text search, not a JSON parser: the key must be followed directly by a colon and a
// quote, with no spaces. A missing key and an empty value both give "".
std::string BodyString(const std::string &body, const std::string &key) {
    const std::string needle = "\"" + key + "\":\"";
    const size_t at = body.find(needle);
    if (at == std::string::npos) return "";
    const size_t start = at + needle.size(), end = body.find('"', start);
    return end == std::string::npos ? "" : body.substr(start, end - start);
}

std::string BodyArray(const std::string &body, const std::string &key) {
    const std::string needle = "\"" + key + "\":[";
    const size_t at = body.find(needle);
    if (at == std::string::npos) return "[]";
    const size_t end = body.find(']', at);
    // The slice keeps both brackets. For {"addrs":["a"]} the needle is 9 long at 1 and the closing
    // bracket is at 13, so 5 characters from 9 give ["a"]. The first closing bracket ends it, so
    // the array must be flat.
    return end == std::string::npos ? "[]" : body.substr(at + needle.size() - 1, end - at - needle.size() + 2);
}

FakeMatchService::FakeMatchService(bool tls, const std::string &caDir, int deadlineMs) {
    // Made before the server, which receives the raw pointer; for plain HTTP it stays null, and
    // Url and CaPath use that as their test.
    if (tls) pki_ = std::make_unique<loopkit::TestPki>(caDir, "match-ca.pem");
    server_ = std::make_unique<loopkit::LoopServer>(loopkit::LoopServer::Kind::Http, pki_.get());
    server_->SetConnectionsMax(kConnectionsMax);
    server_->SetDeadlineMs(deadlineMs);
    server_->SetHandler([this](const loopkit::Request &r) { return Answer(r); });
}

// The server goes first because its handler uses the lock, log and script, which are declared
// after it and would otherwise be destroyed before it.
FakeMatchService::~FakeMatchService() { server_.reset(); }

std::string FakeMatchService::Url() const { return server_->Url(pki_ ? "https" : "http"); }
std::string FakeMatchService::CaPath() const { return pki_ ? pki_->CaPath() : ""; }

void FakeMatchService::Script(const std::string &op, std::vector<std::string> answers) {
    std::lock_guard<std::mutex> g(lock_);
    // Replaces what was left of an earlier script for this operation. An empty list makes the
    // operation answer "bad request".
    script_[op] = std::deque<std::string>(answers.begin(), answers.end());
}

void FakeMatchService::PlayRooms(const std::string &code, const TurnGift *turn) {
    std::lock_guard<std::mutex> g(lock_);
    rooms_ = true;
    code_ = code;
    // The credentials are copied, so the caller's object need not outlive this call; null makes
    // relay answer "noRelay".
    turnOn_ = turn != nullptr;
    if (turn) turn_ = *turn;
}

std::vector<Logged> FakeMatchService::Requests() const {
    std::lock_guard<std::mutex> g(lock_);
    return log_;
}

std::vector<Logged> FakeMatchService::Requests(const std::string &op) const {
    std::vector<Logged> out;
    // The other overload takes the lock and returns a copy. Holding the lock here as well would
    // deadlock, since the mutex is not recursive.
    for (const Logged &l : Requests())
        if (l.op == op) out.push_back(l);
    return out;
}

bool FakeMatchService::WaitFor(const std::string &op, size_t count, int ms) const {
    return loopkit::LoopServer::WaitFor([&] { return Requests(op).size() >= count; }, ms);
}

loopkit::Reply FakeMatchService::Answer(const loopkit::Request &req) {
    const size_t slash = req.path.rfind('/');
    const std::string op = slash == std::string::npos ? req.path : req.path.substr(slash + 1);
    std::lock_guard<std::mutex> g(lock_);
    // Logged before any check, so requests that get a 404 are counted by Requests and WaitFor too.
    log_.push_back({op, req.body, req.headers});
    if (req.method != "POST" || req.path.rfind("/v1/", 0) != 0) return {404, R"({"error":"not found"})"};
    // Room play takes precedence over any script.
    if (rooms_) return {200, RoomAnswer(op, req.body)};
    auto it = script_.find(op);
    if (it == script_.end() || it->second.empty()) return {200, R"({"error":"bad request"})"};
    std::string answer = it->second.front();
    // The last answer is never popped: a script of A, B answers A, B, B and so on.
    if (it->second.size() > 1) it->second.pop_front();
    return {200, answer};
}

// Called under the lock.
std::string FakeMatchService::RoomAnswer(const std::string &op, const std::string &body) {
    // Keys follow from the code alone, so a request's side can be told without storing keys: code
    // "AB" gives "host-AB" and "join-AB".
    const std::string hostKey = "host-" + code_, joinKey = "join-" + code_;
    const std::string key = BodyString(body, "key");
    const auto peer = [](const std::string &name, const std::string &addrs) {
        return "\"peer\":{\"name\":" + Quoted(name) + ",\"addrs\":" + addrs + "}";
    };
    if (op == "hello") return R"({"min":100,"latest":139})";
    if (op == "host") {
        hosted_ = true;
        // Hosting again empties the joiner's place, so a new join is not refused as full.
        joined_ = false;
        hostName_ = BodyString(body, "name");
        hostAddrs_ = BodyArray(body, "addrs");
        return "{\"code\":" + Quoted(code_) + ",\"key\":" + Quoted(hostKey) + "}";
    }
    if (op == "join" || op == "watch") {
        if (!hosted_ || BodyString(body, "code") != code_) return R"({"error":"no room"})";
        // Watch gets the same reply as join but does not take the single joiner's place.
        if (op == "join") {
            if (joined_) return R"({"error":"full"})";
            joined_ = true;
            joinName_ = BodyString(body, "name");
            joinAddrs_ = BodyArray(body, "addrs");
        }
        return "{\"region\":\"EU\"," + peer(hostName_, hostAddrs_) + ",\"key\":" + Quoted(joinKey) + "}";
    }
    if (op == "addrs") {
        if (key == hostKey) hostAddrs_ = BodyArray(body, "addrs");
        else if (key == joinKey) joinAddrs_ = BodyArray(body, "addrs");
        return R"({"ok":true})";
    }
    if (op == "poll") {
        // Checked before the keys, so once the host has left, the joiner's poll also says "no
        // room".
        if (!hosted_) return R"({"error":"no room"})";
        if (key == hostKey)
            return joined_ ? "{\"region\":\"EU\"," + peer(joinName_, joinAddrs_) + "}" : R"({"waiting":true})";
        if (key == joinKey) return "{" + peer(hostName_, hostAddrs_) + "}";
        return R"({"error":"no room"})";
    }
    if (op == "relay") {
        if (!turnOn_) return R"({"noRelay":"this service has no relay"})";
        return "{\"turn\":true,\"server\":" + Quoted(turn_.server) + ",\"username\":" + Quoted(turn_.username) +
               ",\"credential\":" + Quoted(turn_.credential) + "}";
    }
    if (op == "leave") {
        if (key == hostKey) hosted_ = false;
        return R"({"ok":true})";
    }
    return R"({"error":"bad request"})";
}

StunResponder::StunResponder(Mode mode, int deadlineMs) : mode_(mode), deadlineMs_(deadlineMs) {
    // Port 0 lets the system pick, so the two sockets get different ports; other_ is used just for
    // sending in Elsewhere mode.
    for (int *fd : {&fd_, &other_}) {
        *fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(*fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because the loop uses the sockets set up above.
    thread_ = std::thread([this] { Loop(); });
}

StunResponder::~StunResponder() {
    stop_ = true;
    // Join before closing, since the loop may still be using both descriptors.
    thread_.join();
    close(fd_);
    close(other_);
}

void StunResponder::SetMapped(const std::string &ip, int port) {
    std::lock_guard<std::mutex> g(lock_);
    haveMapped_ = true;
    mapped_ = {};
    mapped_.sin_family = AF_INET;
    inet_pton(AF_INET, ip.c_str(), &mapped_.sin_addr);
    mapped_.sin_port = htons(static_cast<uint16_t>(port));
}

void StunResponder::Loop() {
    const auto until = Clock::now() + std::chrono::milliseconds(deadlineMs_);
    while (!stop_ && Clock::now() < until) {
        pollfd p{fd_, POLLIN, 0};
        // A timeout or an error just leads back to the stop and deadline checks.
        if (poll(&p, 1, kPollMs) <= 0) continue;
        unsigned char buf[576];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        // A STUN header is 20 bytes; anything shorter cannot be a message.
        if (n < 20) continue;
        const uint16_t type = static_cast<uint16_t>(buf[0] << 8 | buf[1]);
        if (type == 0x0011) {
            indications_++;
            continue;
        }
        if (type != 0x0001) continue;
        // Counted before the mode check, so a Silent responder still shows that it was asked.
        requests_++;
        if (mode_ == Mode::Silent) continue;
        sockaddr_in shown = from;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (haveMapped_) shown = mapped_;
        }
        const uint32_t ip = ntohl(shown.sin_addr.s_addr);
        const uint16_t port = ntohs(shown.sin_port);
        std::string attr;
        if (mode_ == Mode::Mapped) {
            Put16(attr, 0x0001);
            Put16(attr, 8);
            attr += '\0';
            attr += '\1';
            Put16(attr, port);
            Put32(attr, ip);
        } else {
            // An unknown attribute first: a reader must walk past it.
            Put16(attr, 0x8022);
            Put16(attr, 5);
            // Five value bytes plus three of padding to the 4-byte boundary; the declared length
            // leaves the padding out. The explicit size keeps the zeros in the string.
            attr += std::string("fake\0\0\0\0", 8);
            Put16(attr, 0x0020);
            Put16(attr, 8);
            attr += '\0';
            attr += '\1';
            // The port is masked with the cookie's top half: 5000 (0x1388) is sent as 0x329A.
            Put16(attr, static_cast<uint16_t>(port ^ (kCookie >> 16)));
            Put32(attr, ip ^ kCookie);
        }
        std::string msg;
        Put16(msg, 0x0101);
        // The length excludes the 20-byte header: 12 for Mapped, 24 for the modes with the extra
        // attribute.
        Put16(msg, static_cast<uint16_t>(attr.size()));
        Put32(msg, kCookie);
        std::string txn(reinterpret_cast<const char *>(buf + 8), 12);
        // XOR with a nonzero value guarantees an id that differs from the asker's.
        if (mode_ == Mode::WrongTxn) txn[0] = static_cast<char>(txn[0] ^ 0x5A);
        msg += txn + attr;
        const int out = mode_ == Mode::Elsewhere ? other_ : fd_;
        sendto(out, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
    }
}

}  // namespace matchkit
