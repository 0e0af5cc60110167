// Loopback servers for the online client's tests, standing in for the backend service: HTTP/1.1
// JSON with canned bodies and websockets, plain or TLS with a certificate authority made at test
// start. They listen on 127.0.0.1 only; every loop ends on the server's stop, a deadline or a
// count.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace loopkit {

// A test CA and a certificate for 127.0.0.1 signed by it; the CA is written as PEM to `dir`/name.
class TestPki {
public:
    TestPki(const std::string &dir, const std::string &name);
    ~TestPki();
    TestPki(const TestPki &) = delete;
    TestPki &operator=(const TestPki &) = delete;
    const std::string &CaPath() const { return caPath_; }
    SSL_CTX *ServerContext() const { return ctx_; }

private:
    std::string caPath_;
    SSL_CTX *ctx_ = nullptr;
};

struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct Reply {
    Reply(int status = 200, std::string body = "", std::string location = "", long long declaredLength = -1,
          int delayMs = 0, std::string contentType = "application/json")
        : status(status), body(std::move(body)), location(std::move(location)), declaredLength(declaredLength),
          delayMs(delayMs), contentType(std::move(contentType)) {}
    int status;  // 0: the connection ends without an answer
    std::string body;
    std::string location;       // a Location header when not empty (redirects)
    long long declaredLength;   // Content-Length when not negative, else the body's size
    int delayMs;                // wait between the head and the body (a slow server)
    std::string contentType;
    size_t leadBytes = 0;       // with a delay: bytes of the body sent with the head, before the wait
};

struct WsMessage {
    std::string bytes;
    bool binary = false;
    bool raw = false;  // sent by the server: `bytes` are whole frames as they go on the wire (fragments, odd kinds)
};

// A server's unmasked websocket frame; the handshake's answer to a client key.
std::string WsFrame(int opcode, const std::string &payload);
std::string WsAcceptKey(const std::string &key);

// Bounds of every server loop.
inline constexpr int kLoopDeadlineMs = 60000;
inline constexpr int kLoopConnectionsMax = 32;
inline constexpr int kLoopFramesMax = 100000;

class LoopServer {
public:
    // Mixed: websocket handshakes (an "Upgrade: websocket" header) and HTTP on one port.
    enum class Kind { Http, WebSocket, Mixed };
    // `tls` null: plain. The server listens at once.
    explicit LoopServer(Kind kind, const TestPki *tls = nullptr);
    ~LoopServer();
    // Stops accepting and joins every connection's thread (the destructor does it too); handlers
    // that still run may use their owner until this returns.
    void Stop();
    LoopServer(const LoopServer &) = delete;
    LoopServer &operator=(const LoopServer &) = delete;

    int Port() const { return port_; }
    // "scheme://127.0.0.1:port" followed by `path`.
    std::string Url(const std::string &scheme, const std::string &path = "") const;

    // HTTP: the reply for a path, or for a JSON body's "op" on any path (op replies win).
    // Unknown requests get 404 {"error":"NOT_FOUND"}.
    void SetReply(const std::string &path, Reply reply);
    void SetOpReply(const std::string &op, Reply reply);

    // HTTP: a handler answers every request instead of the canned replies (set before traffic;
    // it runs on the connection's thread, without the server's lock).
    void SetHandler(std::function<Reply(const Request &)> handler);
    // Websocket: a handler sees each message received on connection `conn` (numbered from 1 in
    // handshake order); Push queues a message for a connection, sent by its thread within a poll
    // round; Drop ends a connection without a close frame.
    void SetWsHandler(std::function<void(int conn, const WsMessage &)> handler);
    // Websocket: decides on each opening handshake (set before traffic; runs on the connection's
    // thread, without the server's lock): false answers 401 and ends the connection. Messages it
    // pushes for the connection leave right after the handshake.
    void SetWsAdmit(std::function<bool(int conn, const Request &)> admit);
    void Push(int conn, WsMessage message);
    void Drop(int conn);
    // Connections accepted before the accept loop ends (default kLoopConnectionsMax).
    void SetConnectionsMax(int count) { connectionsMax_ = count; }
    // How long the accept loop runs from the server's start (default kLoopDeadlineMs).
    void SetDeadlineMs(int ms) { deadlineMs_ = ms; }

    // Websocket: echo every message with its kind; wait before answering the handshake; send
    // these messages right after it; then close the connection (close frame) when asked.
    void SetEcho(bool echo) { echo_ = echo; }
    void SetHandshakeDelayMs(int ms) { handshakeDelayMs_ = ms; }
    void SetGreeting(std::vector<WsMessage> greeting, bool closeAfter);

    // HTTP requests and websocket handshakes seen, in order.
    std::vector<Request> Requests() const;
    // Websocket messages received from clients, in order.
    std::vector<WsMessage> Received() const;
    // Polls `done` every few ms until it holds or `timeoutMs` passes.
    static bool WaitFor(const std::function<bool()> &done, int timeoutMs);

private:
    struct Conn;
    void AcceptLoop();
    void Serve(int fd);
    void ServeHttp(Conn &c, Request &req);
    void ServeWs(Conn &c, const Request &req);

    Kind kind_;
    const TestPki *tls_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> echo_{false};
    std::atomic<int> handshakeDelayMs_{0};
    mutable std::mutex lock_;
    std::map<std::string, Reply> replies_;
    std::map<std::string, Reply> opReplies_;
    std::vector<WsMessage> greeting_;
    bool closeAfterGreeting_ = false;
    std::vector<Request> requests_;
    std::vector<WsMessage> received_;
    std::function<Reply(const Request &)> handler_;
    std::function<void(int, const WsMessage &)> wsHandler_;
    std::function<bool(int, const Request &)> wsAdmit_;
    std::map<int, std::vector<WsMessage>> outbox_;
    std::map<int, bool> dropped_;
    int wsConnections_ = 0;
    std::atomic<int> connectionsMax_{kLoopConnectionsMax};
    std::atomic<int> deadlineMs_{kLoopDeadlineMs};
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

}  // namespace loopkit
