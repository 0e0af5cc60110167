// The tests' stand-in tag coordinator (see tag_coordinator.h).
#include "tag_coordinator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <random>

#include "common/tagroom/tag_kernel.h"
#include "port/signal/signal.h"
#include "port/update/update_sign.h"

namespace loopkit {
namespace {

using Clock = std::chrono::steady_clock;
// Longest single wait in the accept, read and write polls, so those loops look at the stop flag
// and their deadline again at least every 20 ms while idle.
constexpr int kPollMs = 20;
// The ticker compares the clock with due times after each sleep, so this sets how finely frames
// are timed, not how many are sent.
constexpr int kTickSleepUs = 500;
constexpr std::size_t kHeadMax = 8192;
// Checked against the announced length before the payload is read, and again against the joined
// fragments, so neither one frame nor a chain of them can grow the buffers past 64 KiB by much.
constexpr std::uint64_t kWsFrameMax = 1 << 16;
constexpr char kRoomPath[] = "/v2/room/";
constexpr char kTaglinkPath[] = "/v4/taglink/";
constexpr char kBearer[] = "Bearer ";
constexpr int kWsText = 1;
constexpr int kWsBinary = 2;
// A 16-byte header (magic at 0, sending member at 12) and then 512 bytes that start with a room
// record.
constexpr std::size_t kLinkFrameBytes = 528;
constexpr std::uint32_t kLinkMagic = 0x314B4C54;  // "TLK1"
constexpr int kGenerationBytes = 8;
constexpr std::uint8_t kDirectOffered = 4;  // TTW_TRANSPORT byte 44, bit 2
constexpr int kWsClose = 8;
constexpr int kWsPing = 9;
constexpr int kWsPong = 10;
// Hex doubles this to 64 characters. Handle copies kTtwTicketChars of them into the reply, so the
// text must be at least that long.
constexpr int kTicketBytes = 32;

// Whole milliseconds, rounded down and never negative: with 0.9 ms left the answer is 0, which
// callers treat as the deadline having passed.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Returns two lower-case digits for each random byte (0xA7 gives "a7"), so the text is 2 * `bytes`
// long. The generator is shared between calls; the callers here hold the coordinator's lock.
std::string Hex(int bytes) {
    static std::random_device device;
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < bytes; i++) {
        unsigned v = device() & 0xff;
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

}  // namespace

bool TagCodeValid(const std::string &code) {
    if (code.size() != kTtwCodeChars) return false;
    // strchr also finds the terminating zero of the alphabet, so a zero character has to be
    // refused before the search or it would pass as valid.
    for (char ch : code)
        if (!ch || !std::strchr(kTagCodeAlphabet, ch)) return false;
    return true;
}

// One client connection; its writes happen under the coordinator's lock.
struct TagCoordinator::Conn {
    int fd = -1;
    SSL *ssl = nullptr;
    bool ws = false;
    // Cleared by a failed write and by Serve's clean-up. Write sends nothing once it is false,
    // which lets other holders of the shared pointer keep calling Record on a connection that has
    // ended.
    bool open = true;
    const std::atomic<bool> *stop = nullptr;
    // Set once at accept and never renewed: it bounds the whole life of the connection, reads and
    // writes together.
    Clock::time_point deadline;
    // Received bytes nobody has consumed yet. One read may bring half a record or several, and
    // frames may arrive right behind the HTTP head, so leftovers must stay here for the next Take.
    std::string buffered;
    // 0 until the first record arrives, when Handle gives out the next number; a taglink socket
    // gets the number its ticket was issued to instead.
    TtMember member = 0;
    std::string code;  // the room it belongs to once seated (or its path's room)
    bool taglink = false;
    // This socket's answers in the taglink's two rounds: "ready" before the prepare message,
    // "prepared" after it. A cancel clears both.
    bool ready = false, prepared = false;

    std::mutex *lock = nullptr;  // the coordinator's: a TLS record is never read and written at once

    // Reads more bytes into `buffered` (the socket is non-blocking); false on close, error, stop
    // or deadline.
    bool Fill() {
        while (!stop->load() && MsLeft(deadline) > 0) {
            bool pending;
            {
                std::lock_guard<std::mutex> guard(*lock);
                // Bytes OpenSSL has already decrypted no longer make the socket readable. Without
                // this check poll could wait for new traffic while a complete message is sitting
                // in the SSL object.
                pending = ssl && SSL_pending(ssl) > 0;
            }
            if (!pending) {
                pollfd p{fd, POLLIN, 0};
                int r = poll(&p, 1, kPollMs);
                if (r < 0) return false;
                if (r == 0) continue;
            }
            char chunk[8192];
            int n, err = 0;
            {
                std::lock_guard<std::mutex> guard(*lock);
                n = ssl ? SSL_read(ssl, chunk, sizeof chunk) : static_cast<int>(recv(fd, chunk, sizeof chunk, 0));
                // The cause is fetched under the same lock as the read, before another thread's
                // SSL_write can change the state SSL_get_error looks at.
                if (n <= 0) err = ssl ? SSL_get_error(ssl, n) : errno;
            }
            if (n > 0) {
                buffered.append(chunk, n);
                return true;
            }
            // A plain recv of 0 means the peer closed. It sets no errno, so the test below must
            // not judge it by a stale value.
            if (!ssl && n == 0) return false;
            // WANT_READ is normal when only part of a TLS record has arrived: poll saw bytes, but
            // there is nothing to hand out yet, so the loop waits again.
            bool again = ssl ? (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE)
                             : (err == EAGAIN || err == EWOULDBLOCK || err == EINTR);
            if (!again) return false;
        }
        return false;
    }
    // Hands out exactly `n` bytes and keeps the rest buffered. On failure `out` is untouched.
    // Asking for 0 succeeds at once without reading, which is how an empty frame payload gets
    // through. Call it without the lock, because Fill takes that lock itself.
    bool Take(std::size_t n, std::string &out) {
        while (buffered.size() < n)
            if (!Fill()) return false;
        out = buffered.substr(0, n);
        buffered.erase(0, n);
        return true;
    }
    // Under the lock: writes everything or marks the connection closed.
    bool Write(const std::string &data) {
        std::size_t done = 0;
        while (open && done < data.size()) {
            // Either call may accept only part of the data: if 200 of 512 bytes go out, the next
            // turn starts at byte 200.
            int n = ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                        : static_cast<int>(send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL));
            if (n > 0) {
                done += n;
                continue;
            }
            int err = ssl ? SSL_get_error(ssl, n) : errno;
            bool again = ssl ? (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE)
                             : (err == EAGAIN || err == EWOULDBLOCK || err == EINTR);
            pollfd p{fd, POLLOUT, 0};
            // A full send buffer is waited on for up to one poll slice and then tried again; a
            // poll that merely times out is no failure. Stop, the deadline or a real error gives
            // the connection up.
            if (!again || stop->load() || MsLeft(deadline) == 0 || poll(&p, 1, kPollMs) < 0) open = false;
        }
        return open;
    }
    // `record` must point at kTtwRecordBytes readable bytes. Plain TCP sends them bare, since the
    // receiver cuts the stream by that fixed size; a websocket wraps them in one binary frame.
    bool Record(const std::uint8_t *record) {
        std::string bytes(reinterpret_cast<const char *>(record), kTtwRecordBytes);
        return Write(ws ? WsFrame(kWsBinary, bytes) : bytes);
    }
};

// One room: the kernel decides the rules and holds the seats, while `members` are the connections
// to write to. The two are kept in step by Handle, which adds a connection once the kernel
// accepted its open or join, and by Leave. The lock guards all of it.
struct TagCoordinator::Room {
    std::string code;
    TagKernel kernel;
    // In order of joining. DelayFrames names its victim by this index, so the others move down
    // when an earlier member leaves.
    std::vector<std::shared_ptr<Conn>> members;
    // Frames held back for the delayed member: when each is due.
    std::vector<std::pair<Clock::time_point, std::string>> delayed;
    // The epoch the frame clock was started for. When the kernel's epoch moves on, the mismatch
    // stops the clock, so frames of an old fight are not carried into the next.
    std::uint32_t epoch = 0;
    bool clock = false;
    Clock::time_point nextTick;
};

// The direct route of one room, agreed in steps: hello to each socket, "ready" from all, prepare
// with the armed snapshot and its digest, "prepared" from all with that same digest, then commit.
// The lock guards it, as it does the rooms.
struct TagCoordinator::LinkRoom {
    // `generation` is random for each link; TaglinkText drops messages that carry another one, so
    // talk meant for a replaced link has no effect. `digest` is the hex SHA-256 of `armed`.
    std::string code, generation, digest;
    std::vector<std::uint8_t> armed;  // empty until the room is armed
    // Both stay 0 until an armed snapshot is known, and TaglinkHello sends nothing while either is
    // 0.
    std::uint32_t host = 0, epoch = 0;
    // Set when the prepare and the commit have gone out, so that repeated answers do not send them
    // again. A cancel clears both and allows a new round.
    bool prepared = false, committed = false;
    std::vector<std::shared_ptr<Conn>> sockets;
};

TagCoordinator::TagCoordinator(Link link, const TestPki *tls) : link_(link), tls_(link == Link::WebSocket ? tls : nullptr) {
    // A TLS write to a client that already hung up would raise SIGPIPE and end the test program
    // (OpenSSL writes the socket with write()); the write fails instead and the link closes.
    signal(SIGPIPE, SIG_IGN);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // plain TCP is for loopback only
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && listen(listener_, 16) == 0) {
        // The address asked for port 0, so the system picked a free one; it is read back here for
        // Url.
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    // The threads start last, when the listener and the port are settled, since AcceptLoop uses
    // the listener at once.
    acceptor_ = std::thread([this] { AcceptLoop(); });
    ticker_ = std::thread([this] { TickLoop(); });
}

TagCoordinator::~TagCoordinator() {
    stop_ = true;
    // The acceptor is joined first because it is the one that adds to `workers_`; only then can
    // the list be walked. The listener is closed after nobody polls it any more.
    acceptor_.join();
    ticker_.join();
    for (std::thread &t : workers_) t.join();
    if (listener_ >= 0) close(listener_);
}

// `path` must bring its own leading slash.
std::string TagCoordinator::Url(const std::string &scheme, const std::string &path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
}

int TagCoordinator::Rooms() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(rooms_.size());
}

// Ends on stop, at its deadline or after kLoopConnectionsMax connections, whichever comes first.
// Accepted connections keep running on their own threads and deadlines.
void TagCoordinator::AcceptLoop() {
    auto deadline = Clock::now() + std::chrono::milliseconds(kLoopDeadlineMs);
    int accepted = 0;
    while (!stop_ && listener_ >= 0 && MsLeft(deadline) > 0 && accepted < kLoopConnectionsMax) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, kPollMs) <= 0) continue;
        int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        accepted++;
        // Shared, because rooms, taglinks and delayed ping answers may hold the connection besides
        // its own thread.
        auto c = std::make_shared<Conn>();
        c->fd = fd;
        c->stop = &stop_;
        c->lock = &lock_;
        c->deadline = Clock::now() + std::chrono::milliseconds(kLoopDeadlineMs);
        c->ws = link_ == Link::WebSocket;
        workers_.emplace_back([this, c] { Serve(c); });
    }
}

// Runs one connection on its own thread from handshake to close. The handshake is done while the
// socket still blocks, and the clean-up at the end happens on every way out of the two serving
// methods.
void TagCoordinator::Serve(std::shared_ptr<Conn> c) {
    int on = 1;
    setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    timeval tv{5, 0};
    setsockopt(c->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    bool ok = true;
    if (tls_) {
        c->ssl = SSL_new(tls_->ServerContext());
        SSL_set_fd(c->ssl, c->fd);
        // Partial writes let Conn::Write advance piece by piece; the moving-buffer mode lifts
        // OpenSSL's demand that a retried write come from the same address.
        SSL_set_mode(c->ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        ok = SSL_accept(c->ssl) == 1;  // blocking, bounded by the receive timeout
    }
    // From here on reads happen while the coordinator's lock is held, so a blocking one would stop
    // every other connection and the ticker.
    fcntl(c->fd, F_SETFL, fcntl(c->fd, F_GETFL) | O_NONBLOCK);
    if (ok) {
        if (c->ws) ServeWs(c);
        else ServeTcp(c);
    }
    {
        // Freeing the SSL object and closing the socket under the lock keeps other threads, which
        // also write under it, from using either halfway through.
        std::lock_guard<std::mutex> guard(lock_);
        if (!c->taglink) Leave(c);  // a taglink socket's member stays in its room
        c->open = false;
        if (c->ssl) {
            SSL_shutdown(c->ssl);
            SSL_free(c->ssl);
            c->ssl = nullptr;
        }
        close(c->fd);
    }
}

void TagCoordinator::ServeTcp(const std::shared_ptr<Conn> &c) {
    std::string record;
    // Take runs outside the lock and Handle inside it. Taking the lock around both would deadlock,
    // as the mutex is not recursive and Fill locks it too.
    for (int n = 0; n < kLoopFramesMax && c->Take(kTtwRecordBytes, record); n++) {
        std::lock_guard<std::mutex> guard(lock_);
        Handle(c, reinterpret_cast<const std::uint8_t *>(record.data()));
    }
}

// Reads the HTTP head, then routes by path: a taglink path with a known ticket goes to
// ServeTaglink, a room path with a valid code is upgraded and its binary messages go to Handle.
// Other requests are refused with an HTTP error.
void TagCoordinator::ServeWs(const std::shared_ptr<Conn> &c) {
    std::size_t end = std::string::npos;
    while ((end = c->buffered.find("\r\n\r\n")) == std::string::npos && c->buffered.size() < kHeadMax)
        if (!c->Fill()) return;
    if (end == std::string::npos) return;
    std::string head = c->buffered.substr(0, end);
    // Removes the head and its blank line; whatever came behind it already belongs to the first
    // frame.
    c->buffered.erase(0, end + 4);
    std::string first = head.substr(0, head.find("\r\n"));
    std::size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    // The text between the first and last space of the request line. For "GET /v2/room/X HTTP/1.1"
    // the spaces are at 3 and 14, which gives the 10 characters from index 4.
    std::string path = sp1 != std::string::npos && sp2 > sp1 ? first.substr(sp1 + 1, sp2 - sp1 - 1) : "";
    std::string key, auth;
    // `pos` stands on the line break before each header, hence the steps of 2. The head was cut
    // before its blank line, so the last header has no break behind it and ends the loop.
    for (std::size_t pos = head.find("\r\n"); pos != std::string::npos && pos < head.size();) {
        std::size_t next = head.find("\r\n", pos + 2);
        std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
        std::string name = line.substr(0, line.find(':'));
        // Header names are case-insensitive in HTTP.
        for (char &ch : name) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        if (name == "sec-websocket-key" && line.size() > name.size() + 1)
            key = line.substr(line.find_first_not_of(' ', name.size() + 1));
        if (name == "authorization" && line.size() > name.size() + 1)
            auth = line.substr(line.find_first_not_of(' ', name.size() + 1));
        pos = next;
    }
    if (path.compare(0, sizeof kTaglinkPath - 1, kTaglinkPath) == 0) {
        const std::string ticket =
            auth.compare(0, sizeof kBearer - 1, kBearer) == 0 ? auth.substr(sizeof kBearer - 1) : "";
        const std::string linkCode = path.substr(sizeof kTaglinkPath - 1);
        bool admitted;
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto t = tickets_.find(ticket);
            // The ticket must have been issued for this very room code, and the link must exist.
            // Admission does not use the ticket up, so the same one can open a socket again.
            admitted = !key.empty() && t != tickets_.end() && t->second.first == linkCode && links_.count(linkCode);
            if (!admitted) {
                c->Write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            } else if (!c->Write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Accept: " +
                                 WsAcceptKey(key) + "\r\n\r\n")) {
                admitted = false;
            }
        }
        // Called after the lock is released, because ServeTaglink takes it itself.
        if (admitted) ServeTaglink(c, linkCode, ticket);
        return;
    }
    std::string code = path.compare(0, sizeof kRoomPath - 1, kRoomPath) == 0 ? path.substr(sizeof kRoomPath - 1) : "";
    if (key.empty() || !TagCodeValid(code)) {
        std::lock_guard<std::mutex> guard(lock_);
        c->Write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set before any record is read: Handle uses it as the code of a room this socket opens
        // and refuses joins to any other room.
        c->code = code;
        if (!c->Write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: " + WsAcceptKey(key) + "\r\n\r\n"))
            return;
    }
    std::string message;
    for (int frames = 0; frames < kLoopFramesMax; frames++) {
        std::string h, ext, mask, payload;
        if (!c->Take(2, h)) return;
        bool fin = h[0] & 0x80;
        int opcode = h[0] & 0x0f;
        // The low seven bits are the length itself up to 125; 126 and 127 announce a longer one in
        // the next 2 or 8 bytes, high byte first. A payload of 300 arrives as 126, 0x01, 0x2C: 256
        // + 44.
        std::uint64_t len = h[1] & 0x7f;
        if (len == 126) {
            if (!c->Take(2, ext)) return;
            len = static_cast<std::uint8_t>(ext[0]) << 8 | static_cast<std::uint8_t>(ext[1]);
        } else if (len == 127) {
            if (!c->Take(8, ext)) return;
            len = 0;
            for (char b : ext) len = len << 8 | static_cast<std::uint8_t>(b);
        }
        if (len > kWsFrameMax) return;
        if ((h[1] & 0x80) && !c->Take(4, mask)) return;
        if (!c->Take(len, payload)) return;
        if (!mask.empty())
            for (std::size_t i = 0; i < payload.size(); i++) payload[i] ^= mask[i & 3];
        // Taken only after all bytes of the frame are in, since Take needs the lock free.
        std::lock_guard<std::mutex> guard(lock_);
        if (opcode == kWsClose) {
            // Echoes the status code, which is the first two bytes of a close payload; an empty
            // payload gives an empty answer.
            c->Write(WsFrame(kWsClose, payload.substr(0, 2)));
            return;
        }
        if (opcode == kWsPing) {
            c->Write(WsFrame(kWsPong, payload));
            continue;
        }
        // Control frames are dealt with before the payload is appended, so one that arrives
        // between two fragments does not end up in the message.
        if (opcode == kWsPong) continue;
        message += payload;
        if (message.size() > kWsFrameMax) return;
        if (!fin) continue;
        // Only whole records count; a text message or another size is ignored.
        if (message.size() == kTtwRecordBytes && (opcode == kWsBinary || opcode == 0))
            Handle(c, reinterpret_cast<const std::uint8_t *>(message.data()));
        message.clear();
    }
}

std::string TagCoordinator::NewCode() {
    static std::random_device device;
    for (;;) {
        std::string code;
        // The mask gives 0 to 31, so the alphabet must have at least 32 characters.
        for (int i = 0; i < kTtwCodeChars; i++) code += kTagCodeAlphabet[device() & 31];
        // Draws again while the code belongs to an open room; the caller's lock keeps the answer
        // true until the room is entered.
        if (!rooms_.count(code)) return code;
    }
}

// Shows one member the room, with its options first if any are set. `ack` is the serial of the
// command being answered, or 0 when nobody asked. The kernel has one output buffer, so each record
// is sent before the next is built.
void TagCoordinator::Snapshot(Room &room, Conn &to, int result, std::uint32_t ack) {
    TagKernel &k = room.kernel;
    if (k.room.options_hash != 0 && k.room.options.version != 0) {
        TagKernel_OptionsSnapshot(&k);
        to.Record(k.output);
    }
    TagKernel_Snapshot(&k, to.member, result, room.code.c_str());
    Ttw_Write(k.output + ttw::kSerial, ack);
    to.Record(k.output);
}

void TagCoordinator::Broadcast(Room &room) {
    // Built anew for each member, because the kernel makes the snapshot from that member's side.
    for (auto &m : room.members) Snapshot(room, *m, TT_OK, 0);
}

void TagCoordinator::SendAll(Room &room, const std::uint8_t *record) {
    for (auto &m : room.members) m->Record(record);
}

void TagCoordinator::DelayFrames(int joinOrder, int ms) {
    // The delay is stored before the index, so a ticker that sees the new member also finds the
    // new delay. An index no member has, such as -1, delays nobody.
    delayMs_ = ms;
    delayedOrder_ = joinOrder;
}

int TagCoordinator::SyncComparisons(int kind) const { return kind >= 0 && kind < 3 ? syncKinds_[kind].load() : 0; }

void TagCoordinator::SendFrame(Room &room, const std::uint8_t *record) {
    const int late = delayedOrder_.load();
    for (std::size_t i = 0; i < room.members.size(); i++) {
        if (static_cast<int>(i) != late) {
            room.members[i]->Record(record);
            continue;
        }
        // The record is copied because it lies in the kernel's output buffer, which the next
        // command or frame overwrites.
        room.delayed.emplace_back(Clock::now() + std::chrono::milliseconds(delayMs_.load()),
                                  std::string(reinterpret_cast<const char *>(record), kTtwRecordBytes));
    }
}

// Sends the late member the frames that have come due, oldest first. It stops at the first one not
// due, so order is kept: with frames due at 10, 26 and 43 ms, a call at 30 ms sends two. Due
// frames are dropped if that member is gone.
void TagCoordinator::FlushDelayed(Room &room) {
    const int late = delayedOrder_.load();
    std::size_t due = 0;
    const auto now = Clock::now();
    while (due < room.delayed.size() && room.delayed[due].first <= now) due++;
    if (due == 0) return;
    if (late >= 0 && late < static_cast<int>(room.members.size()))
        for (std::size_t i = 0; i < due; i++)
            room.members[late]->Record(reinterpret_cast<const std::uint8_t *>(room.delayed[i].second.data()));
    room.delayed.erase(room.delayed.begin(), room.delayed.begin() + static_cast<long>(due));
}

// Takes one record from a room connection; the caller holds the lock. It finds or opens the room,
// answers tickets, capabilities and chat itself, and passes the rest to the kernel. Afterwards it
// brings the frame clock, the member list and the taglink in line with what the kernel did, and
// tells those concerned.
void TagCoordinator::Handle(const std::shared_ptr<Conn> &c, const std::uint8_t *record) {
    std::uint32_t kind = Ttw_Read(record + ttw::kKind);
    std::uint32_t serial = Ttw_Read(record + ttw::kSerial);
    if (c->member == 0) c->member = nextMember_++;
    Room *room = nullptr;
    // For a websocket this is its path's room even before it is seated; a TCP connection has no
    // code until its open or join succeeded.
    if (!c->code.empty() && rooms_.count(c->code)) room = rooms_[c->code].get();
    if (!room && kind == TTW_OPEN) {
        std::string code = c->ws ? c->code : NewCode();
        auto fresh = std::make_unique<Room>();
        fresh->code = code;
        TagKernel_Reset(&fresh->kernel);
        room = fresh.get();
        rooms_[code] = std::move(fresh);
    } else if (!room && kind == TTW_JOIN) {
        std::string code(reinterpret_cast<const char *>(record + ttw::kArg0), kTtwCodeChars);
        bool sameRoom = !c->ws || code == c->code;  // a websocket joins its path's room only
        if (TagCodeValid(code) && sameRoom && rooms_.count(code)) room = rooms_[code].get();
    }
    if (!room) {
        // Nothing to talk to: the sender learns it from a closed room.
        TagKernel scratch;
        TagKernel_Reset(&scratch);
        TagKernel_Snapshot(&scratch, c->member, TT_BAD_MEMBER, nullptr);
        Ttw_Write(scratch.output + ttw::kSerial, serial);
        c->Record(scratch.output);
        return;
    }
    TagKernel &k = room->kernel;
    bool seated = Tt_Seat(&k.room, c->member) >= 0;
    std::uint32_t epoch = Ttw_Read(record + ttw::kEpoch);
    switch (kind) {
    case TTW_VOICE_TICKET:
    case TTW_DIRECT_TICKET: {
        if (!seated) break;
        std::uint8_t out[kTtwRecordBytes];
        Ttw_Request(out, kind == TTW_VOICE_TICKET ? TTW_VOICE : TTW_DIRECT, k.room.epoch);
        std::string ticket = Hex(kTicketBytes);
        std::memcpy(out + ttw::kArg0, ticket.data(), kTtwTicketChars);
        if (kind == TTW_DIRECT_TICKET) {
            // Ties the ticket to this room and member; a taglink socket that presents it is taken
            // for that member.
            tickets_[ticket] = {room->code, c->member};
            auto &link = links_[room->code];
            // The first direct ticket creates the link and later ones share it, so all members get
            // the same generation.
            if (!link) {
                link = std::make_unique<LinkRoom>();
                link->code = room->code;
                link->generation = Hex(kGenerationBytes);
            }
        }
        c->Record(out);
        return;
    }
    case TTW_CAPS: {
        // Paced input is offered to every room; the direct route only at a taglink's commit.
        k.paced_input = 1;
        std::uint8_t out[kTtwRecordBytes];
        Ttw_Request(out, TTW_TRANSPORT, k.room.epoch);
        Ttw_Write(out + ttw::kArg2, 0);
        out[ttw::kArg0] = 1;
        Ttw_Write(out + ttw::kTransportProtocol, kTtwPacingProtocol);
        Ttw_Write(out + ttw::kTransportEpoch, k.room.epoch);
        // Only says that a direct route is possible. kTransportDirect is not set here; TaglinkText
        // writes it in the grant that follows a commit.
        if (offerDirect_) out[ttw::kTransportCaps] = kDirectOffered;
        c->Record(out);
        return;
    }
    case TTW_CHAT: {
        if (!seated) return;
        std::uint8_t out[kTtwRecordBytes];
        std::memcpy(out, record, sizeof out);
        // The sender's number is stamped by the coordinator, whatever the record claimed, and the
        // end byte below guarantees that the text is terminated. The sender gets its own line back
        // too.
        Ttw_Write(out + ttw::kArg0, c->member);
        out[ttw::kChatEnd] = 0;
        SendAll(*room, out);
        return;
    }
    default:
        break;
    }
    // The signed difference keeps the order right when the counter wraps: epoch 0xFFFFFFFF against
    // a room at 1 gives -2, so it counts as old. Ping, open and join pass with any epoch.
    if (kind != TTW_PING && kind != TTW_OPEN && kind != TTW_JOIN &&
        static_cast<std::int32_t>(epoch - k.room.epoch) < 0) {
        if (kind != TTW_INPUT) Snapshot(*room, *c, TT_OK, 0);  // an old epoch: show the room as it is
        return;
    }
    std::memcpy(k.input, record, kTtwRecordBytes);
    // Remembered so that the test after the command can tell whether this one completed a new
    // comparison.
    std::uint32_t syncSerial = k.sync.serial;
    int rc = TagKernel_Command(&k, c->member);
    if (kind == TTW_INPUT) {
        // The clock starts with the first input accepted in the fight, and the first frame is due
        // one period later. Accepted inputs get no reply of their own; the ticker's frames are the
        // answer.
        if (rc == TT_OK && !room->clock && k.room.phase == TT_FIGHT) {
            room->clock = true;
            room->epoch = k.room.epoch;
            room->nextTick = Clock::now() + std::chrono::nanoseconds(kTagFramePeriodNs);
        }
        if (rc != TT_OK) Snapshot(*room, *c, rc, serial);
        return;
    }
    // The connection becomes a member only after the kernel accepted it, so a refused join
    // receives no broadcasts.
    if (rc == TT_OK && (kind == TTW_OPEN || kind == TTW_JOIN)) {
        c->code = room->code;
        room->members.push_back(c);
    }
    if (k.room.epoch != room->epoch || TagKernel_RoundEnded(&k)) room->clock = false;
    if (k.sync.serial != syncSerial) {
        if (k.sync.kind >= 0 && k.sync.kind < 3) syncKinds_[k.sync.kind]++;
        std::uint8_t out[kTtwRecordBytes];
        Ttw_Request(out, TTW_SYNC, k.room.epoch);
        const TagKernelSync &s = k.sync;
        const std::uint32_t fields[] = {s.at,
                                        static_cast<std::uint32_t>(s.kind),
                                        static_cast<std::uint32_t>(s.streak),
                                        static_cast<std::uint32_t>(s.actor),
                                        static_cast<std::uint32_t>(s.field),
                                        static_cast<std::uint32_t>(s.a),
                                        static_cast<std::uint32_t>(s.b),
                                        s.value_a,
                                        s.value_b};
        // Nine values of four bytes in the order listed above; the last, value_b, lands at
        // kSyncFrame + 32.
        for (std::size_t i = 0; i < sizeof fields / sizeof fields[0]; i++)
            Ttw_Write(out + ttw::kSyncFrame + 4 * static_cast<int>(i), fields[i]);
        SendAll(*room, out);
    }
    if (rc == TT_DESYNC) {
        for (auto &m : room->members) Snapshot(*room, *m, rc, 0);
    } else if (kind == TTW_PING && rc == TT_OK && pingDelayMs_ > 0) {
        // Keeps the connection and the serial; TickLoop builds the snapshot when the answer is
        // due, so it shows the room as it is then.
        delayedPings_.emplace_back(Clock::now() + std::chrono::milliseconds(pingDelayMs_.load()), c, serial);
    } else if (rc != TT_OK || kind == TTW_PING) {
        Snapshot(*room, *c, rc, serial);
    } else if (kind != TTW_HASH) {
        Broadcast(*room);
    }
    auto link = links_.find(room->code);
    bool allArmed = k.room.phase == TT_ARMED;
    // Empty seats (member 0) do not count; each seated player must have confirmed, loaded and
    // armed.
    for (const TtPlayer &p : k.room.players)
        if (p.member != 0 && !(p.confirmed && p.loaded && p.armed)) allArmed = false;
    // Done once per link, as `armed` is filled here. These exact bytes, taken from the host's
    // side, are what both ends later check by digest, so they must not be rebuilt. Sockets that
    // connected earlier now get their first hello.
    if (link != links_.end() && allArmed && link->second->armed.empty()) {
        TagKernel_Snapshot(&k, k.room.host, TT_OK, room->code.c_str());
        link->second->armed.assign(k.output, k.output + kTtwRecordBytes);
        link->second->host = k.room.host;
        link->second->epoch = k.room.epoch;
        TaglinkHello(*link->second);
    }
    // Must stay the last step: it destroys the room that `room` and `k` refer to.
    if (k.room.phase == TT_CLOSED && room->members.empty()) rooms_.erase(room->code);
}

// Takes a connection out of its room; the caller holds the lock. It is removed from `members`
// before the broadcast, so the news goes to those who stay. A connection that never got a seat
// causes no broadcast.
void TagCoordinator::Leave(const std::shared_ptr<Conn> &c) {
    auto it = rooms_.find(c->code);
    if (it == rooms_.end()) return;
    Room &room = *it->second;
    auto &ms = room.members;
    for (std::size_t i = 0; i < ms.size(); i++)
        if (ms[i] == c) ms.erase(ms.begin() + static_cast<long>(i--));
    if (Tt_Seat(&room.kernel.room, c->member) >= 0) {
        TagKernel_Leave(&room.kernel, c->member);
        Broadcast(room);
    }
    if (ms.empty()) rooms_.erase(it);
}

// The one thread that drives time: it sends delayed ping answers and late frames that are due,
// then advances the clock of every room in a fight. It holds the lock for a whole pass, so no
// command is handled between the frames of a catch-up.
void TagCoordinator::TickLoop() {
    auto deadline = Clock::now() + std::chrono::milliseconds(kLoopDeadlineMs);
    const auto period = std::chrono::nanoseconds(kTagFramePeriodNs);
    while (!stop_ && MsLeft(deadline) > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(kTickSleepUs));
        std::lock_guard<std::mutex> guard(lock_);
        auto now = Clock::now();
        for (std::size_t i = 0; i < delayedPings_.size(); i++) {
            if (std::get<0>(delayedPings_[i]) > now) continue;
            Conn &to = *std::get<1>(delayedPings_[i]);
            auto room = rooms_.find(to.code);
            // If the room has closed meanwhile, the answer is dropped.
            if (room != rooms_.end()) Snapshot(*room->second, to, TT_OK, std::get<2>(delayedPings_[i]));
            delayedPings_.erase(delayedPings_.begin() + static_cast<long>(i--));
        }
        for (auto &[code, room] : rooms_) {
            FlushDelayed(*room);
            TagKernel &k = room->kernel;
            // Tested on every pass because a member leaving also goes through the kernel, without
            // passing the clock check in Handle.
            if (!room->clock || k.room.phase != TT_FIGHT || k.room.epoch != room->epoch) {
                room->clock = false;
                continue;
            }
            for (int n = 0; n < kTagCatchUpFrames && now >= room->nextTick; n++) {
                TagKernel_DeadlineFrame(&k);
                if (TagKernel_TakeFrame(&k)) {
                    SendFrame(*room, k.output);
                    framesSent_++;
                }
                // Added to the due time, not to the present, so a late wake-up does not slow the
                // average rate: a frame sent 1 ms late leaves the next one due on schedule.
                room->nextTick += period;
            }
            // Fallen behind by more than the catch-up: skip instead of bursting.
            if (room->nextTick + kTagCatchUpFrames * period < now) room->nextTick = now;
        }
    }
}

void TagCoordinator::OfferDirect(int pingDelayMs) {
    offerDirect_ = true;
    pingDelayMs_ = pingDelayMs;
}

// Sets up a taglink directly, without a room having to exist. An existing link of the same code is
// replaced. The epoch is read only from a snapshot of full record size; otherwise it is 0 and no
// hello goes out.
void TagCoordinator::AddTaglink(const std::string &code, const std::vector<std::uint8_t> &armed, std::uint32_t host,
                                const std::map<std::string, std::uint32_t> &tickets) {
    std::lock_guard<std::mutex> guard(lock_);
    auto link = std::make_unique<LinkRoom>();
    link->code = code;
    link->generation = Hex(kGenerationBytes);
    link->armed = armed;
    link->host = host;
    link->epoch = armed.size() == kTtwRecordBytes ? Ttw_Read(armed.data() + ttw::kEpoch) : 0;
    links_[code] = std::move(link);
    for (const auto &[ticket, member] : tickets) tickets_[ticket] = {code, member};
}

int TagCoordinator::TaglinkSockets(const std::string &code) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = links_.find(code);
    return it == links_.end() ? 0 : static_cast<int>(it->second->sockets.size());
}

namespace {
// The fields common to all taglink messages. Callers add their own to the object returned.
Sj LinkMessage(const char *type, std::uint32_t epoch, const std::string &generation) {
    return Sj{{"type", type}, {"version", 1}, {"epoch", epoch}, {"generation", generation}};
}
}  // namespace

void TagCoordinator::TaglinkSend(const std::string &code, const std::string &type) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = links_.find(code);
    if (it == links_.end()) return;
    LinkRoom &link = *it->second;
    const std::string text = LinkMessage(type.c_str(), link.epoch, link.generation).dump();
    for (auto &s : link.sockets) s->Write(WsFrame(kWsText, text));
    // Back to before the prepare, so the sockets must send "ready" again. The armed snapshot and
    // the generation are kept.
    if (type == "cancel") {
        link.prepared = link.committed = false;
        for (auto &s : link.sockets) s->ready = s->prepared = false;
    }
}

// Tells each socket who it is, who hosts and who is connected; the peer list includes the receiver
// itself. It is sent again to everyone whenever a socket comes or goes. The caller holds the lock.
void TagCoordinator::TaglinkHello(LinkRoom &link) {
    if (link.host == 0 || link.epoch == 0) return;  // no armed room yet: nobody to host
    Sj peers = Sj::array();
    for (auto &s : link.sockets) peers.push_back(Sj{{"id", s->member}});
    for (auto &s : link.sockets) {
        Sj m = LinkMessage("hello", link.epoch, link.generation);
        m["self"] = s->member;
        m["host"] = link.host;
        m["peers"] = peers;
        m["iceServers"] = Sj::array();
        s->Write(WsFrame(kWsText, m.dump()));
    }
}

void TagCoordinator::ServeTaglink(const std::shared_ptr<Conn> &c, const std::string &code, const std::string &ticket) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        c->taglink = true;
        c->code = code;
        c->member = tickets_[ticket].second;
        LinkRoom &link = *links_[code];
        link.sockets.push_back(c);
        TaglinkHello(link);
    }
    std::string message;
    // The opcode of a message's first frame. Continuation frames carry 0, so the type has to be
    // kept until the last fragment.
    int kind = 0;
    for (int frames = 0; frames < kLoopFramesMax; frames++) {
        std::string h, ext, mask, payload;
        // Failures break out instead of returning, so that the socket is removed from the link and
        // the others are told below.
        if (!c->Take(2, h)) break;
        bool fin = h[0] & 0x80;
        int opcode = h[0] & 0x0f;
        std::uint64_t len = h[1] & 0x7f;
        if (len == 126) {
            if (!c->Take(2, ext)) break;
            len = static_cast<std::uint8_t>(ext[0]) << 8 | static_cast<std::uint8_t>(ext[1]);
        } else if (len == 127) {
            if (!c->Take(8, ext)) break;
            len = 0;
            for (char b : ext) len = len << 8 | static_cast<std::uint8_t>(b);
        }
        if (len > kWsFrameMax) break;
        if ((h[1] & 0x80) && !c->Take(4, mask)) break;
        if (!c->Take(len, payload)) break;
        if (!mask.empty())
            for (std::size_t i = 0; i < payload.size(); i++) payload[i] ^= mask[i & 3];
        std::lock_guard<std::mutex> guard(lock_);
        if (opcode == kWsClose) {
            c->Write(WsFrame(kWsClose, payload.substr(0, 2)));
            break;
        }
        if (opcode == kWsPing) {
            c->Write(WsFrame(kWsPong, payload));
            continue;
        }
        if (opcode == kWsPong) continue;
        if (opcode != 0) kind = opcode;
        message += payload;
        if (message.size() > kWsFrameMax) break;
        if (!fin) continue;
        if (kind == kWsText) TaglinkText(c, message);
        else if (kind == kWsBinary) TaglinkBinary(c, message);
        message.clear();
    }
    std::lock_guard<std::mutex> guard(lock_);
    auto it = links_.find(code);
    if (it == links_.end()) return;
    auto &sockets = it->second->sockets;
    for (std::size_t i = 0; i < sockets.size(); i++)
        if (sockets[i] == c) sockets.erase(sockets.begin() + static_cast<long>(i--));
    TaglinkHello(*it->second);
}

// Handles one text message under the caller's lock. Anything that is not an object or names
// another generation is ignored.
void TagCoordinator::TaglinkText(const std::shared_ptr<Conn> &c, const std::string &text) {
    LinkRoom &link = *links_[c->code];
    const Sj m = krvsignal::parse(text);
    if (!m.is_object() || krvsignal::str(m, "generation") != link.generation) return;
    const std::string type = krvsignal::str(m, "type");
    if (type == "signal") {
        const std::uint32_t to = m.value("to", 0u);
        for (auto &s : link.sockets) {
            // Only the addressed member gets the signal, and never the socket that sent it; a
            // missing "to" reads as 0.
            if (s->member != to || s == c) continue;
            Sj out = LinkMessage("signal", link.epoch, link.generation);
            out["from"] = c->member;  // the sender's ticket, never its own word
            out["signal"] = m.value("signal", Sj::object());
            s->Write(WsFrame(kWsText, out.dump()));
        }
        return;
    }
    if (type == "resume") {
        Sj out = LinkMessage("resume-ack", link.epoch, link.generation);
        // The requested frame is accepted as it is: a "firstFrame" of 300 is answered with
        // "nextFrame" 300.
        out["nextFrame"] = m.value("firstFrame", 0u);
        c->Write(WsFrame(kWsText, out.dump()));
        return;
    }
    // Counts only once the armed snapshot exists and before the prepare went out; a "ready" that
    // comes earlier is not remembered. At least two sockets must be connected and all of them
    // ready.
    if (type == "ready" && !link.prepared && !link.armed.empty()) {
        c->ready = true;
        bool all = link.sockets.size() >= 2;
        for (auto &s : link.sockets) all = all && s->ready;
        if (!all) return;
        // 64 hex digits of the SHA-256 and the terminating zero.
        char hex[65];
        UpdSha256_Hex(link.armed.data(), link.armed.size(), hex);
        link.digest = hex;
        static const char digits[] = "0123456789abcdef";
        std::string snapshot;
        for (std::uint8_t b : link.armed) {
            snapshot += digits[b >> 4];
            snapshot += digits[b & 15];
        }
        Sj out = LinkMessage("prepare", link.epoch, link.generation);
        out["snapshot"] = snapshot;
        out["digest"] = link.digest;
        link.prepared = true;
        for (auto &s : link.sockets) s->Write(WsFrame(kWsText, out.dump()));
        return;
    }
    // Repeating the digest proves that the socket holds the same snapshot bytes. The commit goes
    // out when the last connected socket has done so, and only once.
    if (type == "prepared" && link.prepared && !link.committed && krvsignal::str(m, "digest") == link.digest) {
        c->prepared = true;
        bool all = true;
        for (auto &s : link.sockets) all = all && s->prepared;
        if (!all) return;
        link.committed = true;
        taglinkCommits_++;
        Sj out = LinkMessage("commit", link.epoch, link.generation);
        out["digest"] = link.digest;
        for (auto &s : link.sockets) s->Write(WsFrame(kWsText, out.dump()));
        // The room's members learn on their room link that the fight of this epoch goes direct.
        auto room = rooms_.find(link.code);
        // A link made by AddTaglink may have no room behind it, and then there is nobody to send
        // the grant to.
        if (room == rooms_.end()) return;
        std::uint8_t grant[kTtwRecordBytes];
        Ttw_Request(grant, TTW_TRANSPORT, link.epoch);
        Ttw_Write(grant + ttw::kArg2, 0);
        grant[ttw::kArg0] = 1;
        Ttw_Write(grant + ttw::kTransportProtocol, kTtwPacingProtocol);
        Ttw_Write(grant + ttw::kTransportDirect, 1);
        Ttw_Write(grant + ttw::kTransportEpoch, link.epoch);
        grant[ttw::kTransportCaps] = kDirectOffered;
        for (auto &m : room->second->members) m->Record(grant);
    }
}

// Passes a frame on unchanged to the other sockets of the link. Wrong size, wrong magic or a
// foreign sender drops the frame but keeps the connection.
void TagCoordinator::TaglinkBinary(const std::shared_ptr<Conn> &c, const std::string &frame) {
    if (frame.size() != kLinkFrameBytes) return;
    const auto *f = reinterpret_cast<const std::uint8_t *>(frame.data());
    if (Ttw_Read(f) != kLinkMagic) return;
    // Each frame names its sender: only the member this socket's ticket admitted passes.
    if (Ttw_Read(f + 12) != c->member) {
        taglinkForged_++;
        return;
    }
    LinkRoom &link = *links_[c->code];
    // The room record begins after the 16-byte header; only frame records are counted, but the
    // other kinds are relayed as well.
    if (Ttw_Read(f + 16 + ttw::kKind) == TTW_FRAME) taglinkFrames_++;
    for (auto &s : link.sockets)
        if (s != c) s->Write(WsFrame(kWsBinary, frame));
}

}  // namespace loopkit
