// Loopback HTTP and websocket servers for the online client's tests (see loop_server.h).
#include "loop_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

namespace loopkit {
namespace {

using Clock = std::chrono::steady_clock;
// Waits are cut into slices of this length, so it bounds how long an idle thread takes to notice a
// stop, a drop or a pushed message.
constexpr int kPollMs = 20;
// A request head that reaches this size without its closing blank line ends the connection
// unanswered.
constexpr size_t kHeadMax = 65536;
constexpr size_t kBodyMax = 8 << 20;
// Bounds one frame, not a message joined from several fragments.
constexpr uint64_t kWsFrameMax = 1 << 20;

// Makes a signed certificate, signed by itself when `issuer` is null. The caller owns the result
// and keeps its keys. The steps depend on each other: the subject name is set before it can serve
// as issuer name, the public key before the extension that hashes it, and the signature comes last
// because it covers everything else.
X509 *MakeCert(EVP_PKEY *key, const char *cn, X509 *issuer, EVP_PKEY *issuerKey, bool ca, long serial) {
    X509 *x = X509_new();
    // The field counts from 0, so 2 means version 3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
    // Starts an hour in the past, so a small clock difference does not make it not yet valid; it
    // ends a day from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    // Gives the extension code both certificates: "hash" is taken from the subject's key, and
    // "keyid" is copied from the issuer's key identifier. The CA therefore needs its own
    // identifier before it can issue.
    X509V3_set_ctx(&v3, issuer ? issuer : x, x, nullptr, nullptr, 0);
    std::vector<std::pair<int, const char *>> exts;
    if (ca) {
        exts = {{NID_basic_constraints, "critical,CA:TRUE"},
                {NID_key_usage, "critical,keyCertSign,cRLSign"},
                {NID_subject_key_identifier, "hash"}};
    } else {
        // Clients that connect to an IP address compare it with the alternative names, so the
        // loopback addresses have to be listed there.
        exts = {{NID_basic_constraints, "CA:FALSE"},
                {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
                {NID_ext_key_usage, "serverAuth"},
                {NID_subject_alt_name, "IP:127.0.0.1,IP:::1"},
                {NID_authority_key_identifier, "keyid"}};
    }
    for (auto &[nid, value] : exts) {
        X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
        // Adds a copy at the end of the list, so the extension made here is still ours to free.
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256());
    return x;
}

std::string Lower(std::string s) {
    // The cast matters: tolower is undefined for negative values, which plain char can hold for
    // bytes above 127.
    for (char &c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// Never negative, so callers can test for 0. Less than a full millisecond also counts as nothing
// left.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

TestPki::TestPki(const std::string &dir, const std::string &name) {
    EVP_PKEY *caKey = EVP_EC_gen("P-256");
    EVP_PKEY *serverKey = EVP_EC_gen("P-256");
    // The name is part of the subject, so CAs made for different names can be told apart.
    X509 *ca = MakeCert(caKey, ("Zarnoth test CA " + name).c_str(), nullptr, nullptr, true, 1);
    // Signed with the CA's key and given another serial number, since serials of one issuer must
    // differ.
    X509 *server = MakeCert(serverKey, "127.0.0.1", ca, caKey, false, 2);
    caPath_ = dir + "/" + name + ".pem";
    if (FILE *f = fopen(caPath_.c_str(), "wb")) {
        PEM_write_X509(f, ca);
        fclose(f);
    }
    ctx_ = SSL_CTX_new(TLS_server_method());
    // The context takes its own references to the certificate and key, which is why the local ones
    // can be freed below.
    SSL_CTX_use_certificate(ctx_, server);
    SSL_CTX_use_PrivateKey(ctx_, serverKey);
    X509_free(ca);
    X509_free(server);
    EVP_PKEY_free(caKey);
    EVP_PKEY_free(serverKey);
}

// Every new TLS connection asks this object for its context, so it must outlive the LoopServer
// that was given it.
TestPki::~TestPki() { SSL_CTX_free(ctx_); }

// One accepted connection, plain or TLS, with bounded reads.
struct LoopServer::Conn {
    // Borrowed, like `ssl`: Serve opens and releases both.
    int fd = -1;
    SSL *ssl = nullptr;
    const std::atomic<bool> *stop = nullptr;
    // One deadline for the whole connection; reads and writes do not extend it.
    Clock::time_point deadline;
    // Holds whatever arrived beyond the last Take, such as a body or first frame that came
    // together with the head.
    std::string buffered;
    // Called on every idle poll round and before each read; false ends the connection.
    std::function<bool()> idle;

    // Reads more bytes into `buffered`; false on close, error, stop or deadline.
    bool Fill() {
        while (!stop->load() && MsLeft(deadline) > 0) {
            if (idle && !idle()) return false;
            // OpenSSL may already hold decrypted bytes while the socket has nothing new. Polling
            // then would wait for data that is already here.
            if (!ssl || SSL_pending(ssl) == 0) {
                pollfd p{fd, POLLIN, 0};
                int r = poll(&p, 1, kPollMs);
                if (r < 0) return false;
                // A quiet round goes back to the loop's checks and the idle call.
                if (r == 0) continue;
            }
            char chunk[16384];
            int n = ssl ? SSL_read(ssl, chunk, sizeof chunk) : static_cast<int>(recv(fd, chunk, sizeof chunk, 0));
            if (n > 0) {
                buffered.append(chunk, n);
                return true;
            }
            // TLS can use up input without yielding application data yet; that is not an error, so
            // the wait goes on.
            if (ssl && SSL_get_error(ssl, n) == SSL_ERROR_WANT_READ) continue;
            return false;
        }
        return false;
    }
    // Hands over exactly n bytes and keeps the rest for the next call. With n 0 it succeeds
    // without reading. On failure `out` is untouched and the partial bytes stay buffered.
    bool Take(size_t n, std::string &out) {
        while (buffered.size() < n)
            if (!Fill()) return false;
        out = buffered.substr(0, n);
        buffered.erase(0, n);
        return true;
    }
    bool Write(const std::string &data) {
        size_t done = 0;
        // A send may accept only part of the data, so this repeats from `done`. Stop and deadline
        // are looked at between sends.
        while (done < data.size()) {
            if (stop->load() || MsLeft(deadline) == 0) return false;
            // The flag suppresses SIGPIPE for plain sockets only; SSL_write has no such flag and
            // relies on the constructor ignoring the signal.
            int n = ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                        : static_cast<int>(send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL));
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }
};

LoopServer::LoopServer(Kind kind, const TestPki *tls) : kind_(kind), tls_(tls) {
    // TLS writes to a client that already hung up (an answer it refused as too long) would raise
    // SIGPIPE and end the test program; the write fails instead.
    signal(SIGPIPE, SIG_IGN);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0, so the system picks a free one and servers can run side by side.
    // getsockname then tells which it was; port_ stays 0 if binding or listening failed.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && listen(listener_, 16) == 0) {
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    // Comes last, because the new thread uses the listener at once.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopServer::~LoopServer() {
    // The threads must be gone before the listener is closed, or the accept loop could poll a
    // descriptor that is no longer its own.
    Stop();
    if (listener_ >= 0) close(listener_);
}

void LoopServer::Stop() {
    stop_ = true;
    // The acceptor goes first: it is the one that adds workers, so afterwards the list no longer
    // changes. The joinable tests let Stop run twice, as when the destructor follows an explicit
    // call. A handler must not call it, since it would wait for its own thread.
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread &t : workers_)
        if (t.joinable()) t.join();
}

std::string LoopServer::Url(const std::string &scheme, const std::string &path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopServer::SetReply(const std::string &path, Reply reply) {
    // The setters lock because connection threads read the same tables while a test changes them.
    std::lock_guard<std::mutex> guard(lock_);
    replies_[path] = std::move(reply);
}

void LoopServer::SetOpReply(const std::string &op, Reply reply) {
    std::lock_guard<std::mutex> guard(lock_);
    opReplies_[op] = std::move(reply);
}

void LoopServer::SetHandler(std::function<Reply(const Request &)> handler) {
    std::lock_guard<std::mutex> guard(lock_);
    handler_ = std::move(handler);
}

void LoopServer::SetWsHandler(std::function<void(int, const WsMessage &)> handler) {
    std::lock_guard<std::mutex> guard(lock_);
    wsHandler_ = std::move(handler);
}

void LoopServer::Push(int conn, WsMessage message) {
    std::lock_guard<std::mutex> guard(lock_);
    // The queue is created on first use, so a message may be pushed before the connection has
    // finished its handshake.
    outbox_[conn].push_back(std::move(message));
}

void LoopServer::SetWsAdmit(std::function<bool(int, const Request &)> admit) {
    std::lock_guard<std::mutex> guard(lock_);
    wsAdmit_ = std::move(admit);
}

void LoopServer::Drop(int conn) {
    std::lock_guard<std::mutex> guard(lock_);
    // Only a mark: the connection's own thread sees it in its next idle call and ends. Numbers are
    // not reused, so it cannot hit a later connection.
    dropped_[conn] = true;
}

void LoopServer::SetGreeting(std::vector<WsMessage> greeting, bool closeAfter) {
    std::lock_guard<std::mutex> guard(lock_);
    // Each connection copies the greeting after its handshake, so a change reaches only those that
    // get there later.
    greeting_ = std::move(greeting);
    closeAfterGreeting_ = closeAfter;
}

std::vector<Request> LoopServer::Requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy made under the lock, so the caller can read it while more requests arrive.
    return requests_;
}

std::vector<WsMessage> LoopServer::Received() const {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
}

bool LoopServer::WaitFor(const std::function<bool()> &done, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // `done` is tested before the time, so even a timeout of 0 checks once. It runs without the
    // lock and may call Requests or Received.
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void LoopServer::AcceptLoop() {
    const auto start = Clock::now();
    int accepted = 0;
    // The limits are read again each round, so a test can change them while the loop runs; the
    // time counts from the loop's start.
    while (!stop_ && listener_ >= 0 && MsLeft(start + std::chrono::milliseconds(deadlineMs_.load())) > 0 &&
           accepted < connectionsMax_.load()) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, kPollMs) <= 0) continue;
        int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        accepted++;
        // Needs no lock: workers_ is touched only by this thread until Stop has joined it.
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LoopServer::Serve(int fd) {
    int on = 1;
    // Small frames and partial bodies leave at once instead of being held back to fill a packet.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A blocked send, receive or TLS handshake gives up after 5 seconds, so Stop is not left
    // joining a stuck thread.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    Conn c;
    c.fd = fd;
    c.stop = &stop_;
    c.deadline = Clock::now() + std::chrono::milliseconds(kLoopDeadlineMs);
    bool ok = true;
    if (tls_) {
        c.ssl = SSL_new(tls_->ServerContext());
        SSL_set_fd(c.ssl, fd);
        // A client that refuses the certificate ends here.
        ok = SSL_accept(c.ssl) == 1;
    }
    Request req;
    size_t end = std::string::npos;
    while (ok && (end = c.buffered.find("\r\n\r\n")) == std::string::npos && c.buffered.size() < kHeadMax) ok = c.Fill();
    if (ok && end != std::string::npos) {
        std::string head = c.buffered.substr(0, end);
        // Removes the head and its blank line; what remains is already body or websocket data and
        // Take will find it.
        c.buffered.erase(0, end + 4);
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        // The path lies between the first and last space: "GET /a HTTP/1.1" has them at 3 and 6,
        // which gives "/a". Without two spaces method and path stay empty.
        size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
        if (sp1 != std::string::npos && sp2 > sp1) {
            req.method = first.substr(0, sp1);
            req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
        }
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t next = head.find("\r\n", pos);
            if (next == std::string::npos) next = head.size();
            std::string line = head.substr(pos, next - pos);
            size_t colon = line.find(':');
            // A line without a colon is skipped, and a repeated header keeps its last value.
            if (colon != std::string::npos) {
                size_t v = line.find_first_not_of(' ', colon + 1);
                req.headers[Lower(line.substr(0, colon))] = v == std::string::npos ? "" : line.substr(v);
            }
            pos = next + 2;
        }
        auto upgrade = req.headers.find("upgrade");
        bool ws = kind_ == Kind::WebSocket ||
                  (kind_ == Kind::Mixed && upgrade != req.headers.end() && Lower(upgrade->second) == "websocket");
        if (ws) ServeWs(c, req);
        else ServeHttp(c, req);
    }
    // The TLS goodbye is written to the socket, so it has to come before close; freeing the SSL
    // does not close the descriptor.
    if (c.ssl) {
        SSL_shutdown(c.ssl);
        SSL_free(c.ssl);
    }
    close(fd);
}

void LoopServer::ServeHttp(Conn &c, Request &req) {
    // A request without Content-Length is taken to have no body.
    size_t length = 0;
    if (auto it = req.headers.find("content-length"); it != req.headers.end()) length = strtoul(it->second.c_str(), nullptr, 10);
    if (length > kBodyMax) return;
    // Such a client holds its body back until it gets this interim answer, so it must go out
    // before the body is read.
    if (auto it = req.headers.find("expect"); it != req.headers.end() && Lower(it->second) == "100-continue")
        if (!c.Write("HTTP/1.1 100 Continue\r\n\r\n")) return;
    // A body cut short is neither recorded nor answered.
    if (!c.Take(length, req.body)) return;
    Reply reply{404, R"({"error":"NOT_FOUND"})"};
    std::function<Reply(const Request &)> handler;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Recorded before any answer is sent, so a client holding its reply can rely on Requests
        // listing it.
        requests_.push_back(req);
        // Copied so that it can run after the lock is released; a handler may then call the
        // server's own methods, which take the same lock.
        handler = handler_;
    }
    if (handler) {
        reply = handler(req);
    } else {
        std::lock_guard<std::mutex> guard(lock_);
        // Parsing without exceptions: a body that is not JSON gives a discarded value, so `op`
        // becomes empty and the path decides.
        nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
        std::string op = body.is_object() && body.contains("op") && body["op"].is_string() ? body["op"].get<std::string>() : "";
        if (auto it = opReplies_.find(op); !op.empty() && it != opReplies_.end()) reply = it->second;
        else if (auto it2 = replies_.find(req.path); it2 != replies_.end()) reply = it2->second;
    }
    // Status 0: the connection ends without an answer (a request lost on the way).
    if (reply.status == 0) return;
    // A declared length that differs from the body lets a test announce too much or too little;
    // the body itself is sent whole either way.
    long long declared = reply.declaredLength >= 0 ? reply.declaredLength : static_cast<long long>(reply.body.size());
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Canned\r\nContent-Type: " + reply.contentType +
                       "\r\n" + (reply.location.empty() ? "" : "Location: " + reply.location + "\r\n") +
                       "Content-Length: " + std::to_string(declared) + "\r\nConnection: close\r\n\r\n";
    if (reply.delayMs <= 0) {
        c.Write(head + reply.body);
        return;
    }
    // Capped at the body's size, since substr throws when it starts past the end.
    const size_t lead = std::min(reply.leadBytes, reply.body.size());
    if (!c.Write(head + reply.body.substr(0, lead))) return;
    // The wait is slept in short slices so that a stop cuts it off; the rest of the body is then
    // not sent.
    auto wake = Clock::now() + std::chrono::milliseconds(reply.delayMs);
    while (!stop_ && Clock::now() < wake) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    if (!stop_) c.Write(reply.body.substr(lead));
}

std::string WsFrame(int opcode, const std::string &payload) {
    std::string f;
    // The top bit marks the frame as final, so each call makes a complete message; the kind sits
    // in the low four bits.
    f += static_cast<char>(0x80 | opcode);
    size_t n = payload.size();
    // Sizes up to 125 fit in the length byte; 126 and 127 announce 2 or 8 further bytes, highest
    // first. A payload of 300 bytes is written as 126, 1, 44.
    if (n < 126) {
        f += static_cast<char>(n);
    } else if (n < 65536) {
        f += static_cast<char>(126);
        f += static_cast<char>(n >> 8);
        f += static_cast<char>(n & 0xff);
    } else {
        f += static_cast<char>(127);
        for (int i = 7; i >= 0; i--) f += static_cast<char>((static_cast<uint64_t>(n) >> (8 * i)) & 0xff);
    }
    return f + payload;
}

std::string WsAcceptKey(const std::string &key) {
    // The fixed text comes from the websocket standard; the client does the same sum to check that
    // the server understood its handshake.
    std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char *>(joined.data()), joined.size(), digest);
    unsigned char out[64];
    // The 20 digest bytes become 28 base64 characters, well within the buffer.
    int n = EVP_EncodeBlock(out, digest, sizeof digest);
    return std::string(reinterpret_cast<char *>(out), n);
}

void LoopServer::ServeWs(Conn &c, const Request &req) {
    int id;
    std::function<void(int, const WsMessage &)> handler;
    std::function<bool(int, const Request &)> admit;
    {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(req);
        // Each handshake that reaches this point takes a number, also one refused below.
        id = ++wsConnections_;
        handler = wsHandler_;
        admit = wsAdmit_;
    }
    auto key = req.headers.find("sec-websocket-key");
    if (key == req.headers.end()) return;
    // Runs without the lock, so it may push messages for this connection; they wait in the outbox
    // until the idle call is in place.
    if (admit && !admit(id, req)) {
        c.Write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    auto wake = Clock::now() + std::chrono::milliseconds(handshakeDelayMs_.load());
    while (!stop_ && Clock::now() < wake) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (stop_) return;
    if (!c.Write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Accept: " + WsAcceptKey(key->second) + "\r\n\r\n"))
        return;
    std::vector<WsMessage> greeting;
    bool closeAfter;
    {
        std::lock_guard<std::mutex> guard(lock_);
        greeting = greeting_;
        closeAfter = closeAfterGreeting_;
    }
    // Raw messages go out as they stand; the others are wrapped as a binary (2) or text (1) frame.
    for (const WsMessage &m : greeting)
        if (!c.Write(m.raw ? m.bytes : WsFrame(m.binary ? 2 : 1, m.bytes))) return;
    // Pushed messages leave between reads; a dropped connection just ends.
    c.idle = [this, id, &c] {
        std::vector<WsMessage> out;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Tested before the queue is taken, so messages still waiting are not sent. The false
            // travels through Fill and Take and ends the frame loop.
            if (dropped_[id]) return false;
            // Swapped out under the lock and written without it, so a slow client does not hold up
            // other threads.
            out.swap(outbox_[id]);
        }
        for (const WsMessage &m : out)
            if (!c.Write(m.raw ? m.bytes : WsFrame(m.binary ? 2 : 1, m.bytes))) return false;
        return true;
    };
    if (closeAfter) {
        // The two bytes are 1000, the code for a normal close. The length is passed explicitly to
        // build the string.
        c.Write(WsFrame(8, std::string("\x03\xe8", 2)));
        return;
    }
    std::string message;
    int kind = 1;
    for (int frames = 0; frames < kLoopFramesMax; frames++) {
        // Two bytes start each frame: final bit and kind, then mask bit and short length. A second
        // byte of 0x85 means masked with 5 bytes.
        std::string head;
        if (!c.Take(2, head)) return;
        bool fin = head[0] & 0x80;
        int opcode = head[0] & 0x0f;
        bool masked = head[1] & 0x80;
        uint64_t len = head[1] & 0x7f;
        std::string ext;
        if (len == 126) {
            if (!c.Take(2, ext)) return;
            // The casts keep bytes above 127 from turning negative before they are joined.
            len = static_cast<uint8_t>(ext[0]) << 8 | static_cast<uint8_t>(ext[1]);
        } else if (len == 127) {
            if (!c.Take(8, ext)) return;
            len = 0;
            for (char b : ext) len = len << 8 | static_cast<uint8_t>(b);
        }
        // Refused before the payload is read, so an oversized frame is not gathered in memory.
        if (len > kWsFrameMax) return;
        std::string mask, payload;
        if (masked && !c.Take(4, mask)) return;
        if (!c.Take(len, payload)) return;
        // Byte i is combined with mask byte i & 3, so byte 5 uses mask[1]. An unmasked frame is
        // accepted as it is.
        if (masked)
            for (size_t i = 0; i < payload.size(); i++) payload[i] ^= mask[i & 3];
        if (opcode == 8) {
            // Answers a close with the client's own code; a close without one gets an empty
            // payload.
            c.Write(WsFrame(8, payload.substr(0, 2)));
            return;
        }
        // Pings are answered with their own payload and skip the joining below, so one arriving
        // between two fragments leaves the message intact.
        if (opcode == 9) {
            if (!c.Write(WsFrame(10, payload))) return;
            continue;
        }
        if (opcode == 10) continue;
        // Fragments after the first carry kind 0, so the kind and the start of the buffer come
        // from the first frame.
        if (opcode != 0) {
            kind = opcode;
            message.clear();
        }
        message += payload;
        if (!fin) continue;
        WsMessage m{message, kind == 2};
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Recorded before the echo, so a client that has its echo can count on Received
            // holding the message.
            received_.push_back(m);
        }
        if (echo_ && !c.Write(WsFrame(kind, message))) return;
        // Runs without the lock, so it may call Push or Drop; this thread acts on either at its
        // next Fill.
        if (handler) handler(id, m);
        message.clear();
    }
}

}  // namespace loopkit
