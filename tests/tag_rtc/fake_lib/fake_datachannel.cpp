// Test stand-in for the WebRTC data-channel library: the entry points of port/tagnet/rtc_api.h
// over loopback sockets, so two connections (in one process or two) pair up without ICE, DTLS or
// SCTP. A description carries the connection's loopback stream and datagram ports; the offering
// side connects the stream once it has the answer. Reliable channels travel on the stream (in
// order), unreliable ones as datagrams. Media tracks (rtcAddTrackEx) are open while their
// connection is; a message sent on one reaches, as a datagram, the track of the same mid on the
// other side. Every callback runs on the library's own thread.
//
// Test controls (environment, read by this library only): FAKE_DATACHANNEL_LOSS=n drops every
// n-th unreliable message of the process (counted over all channels) while reporting it sent;
// FAKE_DATACHANNEL_RELAY=1 makes the candidates " typ relay". Exported helpers set a channel's
// buffered amount and show the last configuration.
//
// Builds: FAKE_DATACHANNEL_NO_PAIR leaves out rtcGetSelectedCandidatePair (an old library);
// FAKE_DATACHANNEL_NO_TRACK leaves out rtcAddTrackEx (a library without media);
// FAKE_DATACHANNEL_FAIL_CREATE refuses every connection, channel and track.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "port/tagnet/rtc_api.h"

// Peers, channels and tracks are plain structs in one process-wide registry, guarded by a single
// mutex and addressed by integer ids. Entry points take the mutex, change that state or write to a
// socket, and queue callbacks instead of calling them. One detached thread polls the sockets,
// turns incoming bytes into state changes and more queued callbacks, then runs the queue after
// releasing the mutex, so a callback may itself call an entry point. A connection comes up through
// an offer, its answer and then the stream connection, after which each data channel needs an open
// record and an acknowledgement before it carries messages.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

// The library's interface as the program declares it: a definition below that differs fails here.
#define FAKE_DECLARE(result, name, params) FAKE_EXPORT result name params;
RTC_ENTRY_POINTS(FAKE_DECLARE)
#undef FAKE_DECLARE
FAKE_EXPORT int rtcAddTrackEx(int pc, const rtcTrackInit *init);

namespace {
#ifdef FAKE_DATACHANNEL_FAIL_CREATE
constexpr bool kFailCreate = true;
#else
constexpr bool kFailCreate = false;
#endif
// Record types on the stream. kOpen carries a channel's settings, kMsg a payload, while kAck and
// kClose have empty bodies and act on the stream number alone.
enum : uint8_t { kOpen = 1, kAck = 2, kMsg = 3, kClose = 4 };
constexpr int kHeader = 7;                 // type, stream (2), length (4)
constexpr int kMaxMessage = 65536;         // larger stream records end the connection
constexpr int kPendingMax = 1024;          // messages kept for a channel without a message callback
constexpr uint16_t kTrackStream = 0xFFFF;  // a datagram for a media track: then the mid's length and the mid
// The mid's length travels in a single byte of the datagram, so a longer mid could not be encoded.
constexpr size_t kMidMax = 255;

// Represents a data channel or a media track. Entry points reach it by id and incoming data by
// stream number or mid; it is freed by rtcDeleteDataChannel or, with its connection, by Reap.
struct Dc {
    int id = 0;
    int pc = 0;
    // Shared with the other side as the channel's identity, unlike id, which is local. It may
    // change until the local description is set, and stays 0 and unused for lookup on a track.
    uint16_t stream = 0;
    std::string label, protocol;
    rtcReliability rel{};
    bool open = false;
    void *user = nullptr;
    rtcOpenCallbackFunc onOpen = nullptr;
    rtcClosedCallbackFunc onClosed = nullptr;
    rtcMessageCallbackFunc onMessage = nullptr;
    // Messages that arrived before a message callback was set, in arrival order;
    // rtcSetMessageCallback hands them over.
    std::deque<std::string> pending;
    // Changed only by fakeDataChannelSetBuffered; sending does not touch it.
    int buffered = 0;
    bool track = false;  // a media track: open while its connection is, never announced
    std::string mid;
};

// One side of a connection. Only Reap frees it, on the library's thread, so entry points just set
// flags and that thread can use a Pc throughout a locked section.
struct Pc {
    int id = 0;
    void *user = nullptr;
    rtcDescriptionCallbackFunc onDescription = nullptr;
    rtcCandidateCallbackFunc onCandidate = nullptr;
    rtcStateChangeCallbackFunc onState = nullptr;
    rtcDataChannelCallbackFunc onChannel = nullptr;
    // listenFd and udpFd exist from creation, because the description must state their ports;
    // streamFd is -1 until the offerer connects or the answerer accepts.
    int listenFd = -1, udpFd = -1, streamFd = -1;
    uint16_t tcpPort = 0, udpPort = 0, remoteTcp = 0, remoteUdp = 0;
    // deleted is set only together with closed, so Reap has closed the sockets by the time it
    // frees the struct. The id stops resolving in FindPc as soon as deleted is set.
    bool offerer = false, connected = false, closed = false, deleted = false;
    uint16_t nextStream = 0;
    // Stream bytes received but not yet forming a whole record.
    std::string inbuf;
    std::string localCandidate, remoteCandidate;
};

// Everything the entry points and the library's thread share. Hold m for any access; it is not
// recursive, so helpers called under it must not lock again.
struct State {
    std::mutex m;
    std::map<int, Pc *> pcs;
    std::map<int, Dc *> dcs;
    // One counter serves connections, channels and tracks, so an id names just one object of any
    // kind. Starting at 1 leaves 0 free for the wake entry in Loop.
    int nextId = 1;
    int wakeFd = -1;
    bool threadStarted = false;
    // Callbacks waiting for the library's thread, run in the order they were queued.
    std::deque<std::function<void()>> calls;
    unsigned unreliableSends = 0;
    int created = 0;  // connections made since the library was loaded
    int lastPolicy = -1;
    std::string lastServers;
};

// Never destroyed: the library's thread may still run while the process exits.
State &S() {
    static State *s = new State;
    return *s;
}

// Makes poll in Loop return at once instead of at its timeout. Several wakes before the thread
// looks merge into one eventfd count, which a single read clears.
void Wake() {
    uint64_t one = 1;
    (void)!write(S().wakeFd, &one, sizeof one);
}

// The caller must hold the lock, since the queue has no protection of its own. Queued functions
// should capture values rather than Pc or Dc pointers, because the object may be freed before they
// run.
void Post(std::function<void()> fn) {
    S().calls.push_back(std::move(fn));
    Wake();
}

Pc *FindPc(int id) {
    auto it = S().pcs.find(id);
    return it == S().pcs.end() || it->second->deleted ? nullptr : it->second;
}

Dc *FindDc(int id) {
    auto it = S().dcs.find(id);
    return it == S().dcs.end() ? nullptr : it->second;
}

// Tracks are skipped because their stream number stays 0 and would otherwise match the offerer's
// first data channel.
Dc *DcByStream(int pc, uint16_t stream) {
    for (auto &[id, dc] : S().dcs)
        if (dc->pc == pc && !dc->track && dc->stream == stream) return dc;
    return nullptr;
}

Dc *TrackByMid(int pc, const std::string &mid) {
    for (auto &[id, dc] : S().dcs)
        if (dc->pc == pc && dc->track && dc->mid == mid) return dc;
    return nullptr;
}

// Unset, empty and "0" mean off; any other value means on. The environment is read again at each
// call, so a test can switch it between connections.
bool Relay() {
    const char *v = getenv("FAKE_DATACHANNEL_RELAY");
    return v && *v && strcmp(v, "0") != 0;
}

// Finds the port the kernel picked after a bind to port 0.
uint16_t BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    return ntohs(a.sin_port);
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Integers are written lowest byte first: 258 becomes the bytes 2 and 1. Get reads the same order.
void Put16(std::string &s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void Put32(std::string &s, uint32_t v) {
    for (int i = 0; i < 4; i++) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Does no bounds check, so callers must first know that at + bytes fits in s. The cast through
// uint8_t keeps a byte such as 0xFF from being sign-extended and setting the higher bits.
uint32_t Get(const std::string &s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}

// A send may accept only part of the data, so it repeats from where it stopped. MSG_NOSIGNAL turns
// a write to a closed peer into a false result instead of a SIGPIPE that would end the process.
bool WriteAll(int fd, const std::string &data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Header and body go out as one buffer under the lock, so records from different threads cannot
// interleave on the stream. A 5-byte body makes a 12-byte record.
bool SendRecord(Pc *pc, uint8_t type, uint16_t stream, const std::string &body) {
    if (pc->streamFd < 0) return false;
    std::string rec;
    rec += static_cast<char>(type);
    Put16(rec, stream);
    Put32(rec, static_cast<uint32_t>(body.size()));
    rec += body;
    return WriteAll(pc->streamFd, rec);
}

// Body layout: two flag bytes, lifetime and retransmits (4 bytes each), then label and protocol,
// each after a 2-byte length. OnRecord parses exactly this order, so both must change together.
// Label "chat" with no protocol gives 2 + 8 + 2 + 4 + 2 = 18 bytes.
void Announce(Pc *pc, Dc *dc) {
    std::string body;
    body += static_cast<char>(dc->rel.unordered);
    body += static_cast<char>(dc->rel.unreliable);
    Put32(body, dc->rel.maxPacketLifeTime);
    Put32(body, dc->rel.maxRetransmits);
    Put16(body, static_cast<uint16_t>(dc->label.size()));
    body += dc->label;
    Put16(body, static_cast<uint16_t>(dc->protocol.size()));
    body += dc->protocol;
    SendRecord(pc, kOpen, dc->stream, body);
}

void PostState(Pc *pc, rtcState state) {
    if (!pc->onState) return;
    // Callback and user pointer are copied now, so later changes to them affect only later events.
    auto cb = pc->onState;
    int id = pc->id;
    void *user = pc->user;
    Post([=] { cb(id, state, user); });
}

void PostMessage(Dc *dc, const std::string &data) {
    if (!dc->onMessage) {
        // Once kPendingMax messages wait, further ones are dropped without an error to either
        // side.
        if (dc->pending.size() < static_cast<size_t>(kPendingMax)) dc->pending.push_back(data);
        return;
    }
    auto cb = dc->onMessage;
    int id = dc->id;
    void *user = dc->user;
    // The capture copies the bytes, which the callback may read only while it runs; it must copy
    // what it wants to keep.
    Post([=] { cb(id, data.data(), static_cast<int>(data.size()), user); });
}

// Called both when the acknowledgement arrives and when the open callback is set, so whichever
// comes second triggers the event and neither order loses it.
void PostOpen(Dc *dc) {
    if (!dc->onOpen || !dc->open) return;
    auto cb = dc->onOpen;
    int id = dc->id;
    void *user = dc->user;
    Post([=] { cb(id, user); });
}

// Runs on both sides, after connect for the offerer and after accept for the answerer. Tracks open
// at once, whereas data channels created so far are only announced and stay closed until the
// peer's kAck.
void Connected(Pc *pc) {
    pc->connected = true;
    PostState(pc, RTC_CONNECTED);
    for (auto &[id, dc] : S().dcs) {
        if (dc->pc != pc->id) continue;
        if (dc->track) dc->open = true;
        else Announce(pc, dc);
    }
}

void EndStream(Pc *pc) {
    if (pc->streamFd >= 0) close(pc->streamFd);
    pc->streamFd = -1;
    // A stream that ends after rtcClosePeerConnection finds connected already false, so the state
    // callback is not told RTC_CLOSED a second time.
    if (!pc->connected) return;
    pc->connected = false;
    for (auto &[id, dc] : S().dcs)
        if (dc->pc == pc->id) dc->open = false;
    PostState(pc, RTC_DISCONNECTED);
    PostState(pc, RTC_CLOSED);
}

void OnRecord(Pc *pc, uint8_t type, uint16_t stream, const std::string &body) {
    Dc *dc = DcByStream(pc->id, stream);
    // 12 bytes cover the fixed fields and the label's length at offset 10, so the reads below stay
    // in range. An open record for a stream number already in use is ignored.
    if (type == kOpen && !dc && body.size() >= 12) {
        auto *d = new Dc;
        d->id = S().nextId++;
        d->pc = pc->id;
        d->stream = stream;
        d->rel.unordered = body[0] != 0;
        d->rel.unreliable = body[1] != 0;
        d->rel.maxPacketLifeTime = Get(body, 2, 4);
        d->rel.maxRetransmits = Get(body, 6, 4);
        size_t at = 10;
        uint32_t n = Get(body, at, 2);
        // Leaves room for the protocol's 2-byte length after the label. With the label "chat" in
        // an 18-byte body, 10 + 2 + 4 + 2 = 18 just passes, and the protocol length is then read
        // at 16.
        if (at + 2 + n + 2 > body.size()) {
            delete d;
            return;
        }
        d->label = body.substr(at + 2, n);
        at += 2 + n;
        uint32_t m = Get(body, at, 2);
        if (at + 2 + m > body.size()) {
            delete d;
            return;
        }
        d->protocol = body.substr(at + 2, m);
        // The receiving side is open right away, while the creator waits for the kAck. The
        // application learns the new id through onChannel and may set its callbacks late: messages
        // are held in pending and rtcSetOpenCallback reports the open state.
        d->open = true;
        S().dcs[d->id] = d;
        SendRecord(pc, kAck, stream, "");
        if (pc->onChannel) {
            auto cb = pc->onChannel;
            int pcId = pc->id, dcId = d->id;
            void *user = pc->user;
            Post([=] { cb(pcId, dcId, user); });
        }
    } else if (type == kAck && dc) {
        dc->open = true;
        PostOpen(dc);
    } else if (type == kMsg && dc && dc->open) {
        PostMessage(dc, body);
    } else if (type == kClose && dc) {
        // The Dc stays registered after the remote close, so its id remains valid until this side
        // deletes it.
        dc->open = false;
        if (dc->onClosed) {
            auto cb = dc->onClosed;
            int id = dc->id;
            void *user = dc->user;
            Post([=] { cb(id, user); });
        }
    }
}

// One recv may hold part of a record or several, so bytes collect in inbuf and every complete
// record is taken off the front. MSG_DONTWAIT is needed because the socket itself is blocking and
// the lock is held.
void ReadStream(Pc *pc) {
    char buf[16384];
    ssize_t n = recv(pc->streamFd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        EndStream(pc);
        return;
    }
    if (n < 0) return;
    pc->inbuf.append(buf, static_cast<size_t>(n));
    while (pc->inbuf.size() >= static_cast<size_t>(kHeader)) {
        uint32_t len = Get(pc->inbuf, 3, 4);
        // Checked before waiting for the body; otherwise a bad length would leave the buffer
        // growing for a record that may never complete.
        if (len > static_cast<uint32_t>(kMaxMessage)) {
            EndStream(pc);
            return;
        }
        // With a length of 5 the record needs 12 bytes; until they are there, the partial record
        // stays for the next read.
        if (pc->inbuf.size() < kHeader + len) break;
        uint8_t type = static_cast<uint8_t>(pc->inbuf[0]);
        uint16_t stream = static_cast<uint16_t>(Get(pc->inbuf, 1, 2));
        std::string body = pc->inbuf.substr(kHeader, len);
        pc->inbuf.erase(0, kHeader + len);
        OnRecord(pc, type, stream, body);
        if (pc->streamFd < 0) return;
    }
}

void ReadDatagrams(Pc *pc) {
    char buf[kMaxMessage + 2];
    // The limit keeps a busy peer from holding the lock and starving other sockets. Datagrams left
    // over make the next poll return immediately.
    for (int i = 0; i < 256; i++) {
        ssize_t n = recv(pc->udpFd, buf, sizeof buf, MSG_DONTWAIT);
        // Covers an empty queue (-1) as well as a datagram too short for a stream number. Exactly
        // 2 bytes is a valid, empty message.
        if (n < 2) return;
        uint16_t stream = static_cast<uint16_t>(static_cast<uint8_t>(buf[0]) | static_cast<uint8_t>(buf[1]) << 8);
        if (stream == kTrackStream) {
            const size_t midLength = n >= 3 ? static_cast<uint8_t>(buf[2]) : 0;
            // Needs the length byte and the whole mid. For mid "a1" at least 3 + 2 = 5 bytes must
            // have arrived, and 5 means an empty payload.
            if (n < 3 || static_cast<size_t>(n) < 3 + midLength) continue;
            Dc *track = TrackByMid(pc->id, std::string(buf + 3, midLength));
            if (track && track->open)
                PostMessage(track, std::string(buf + 3 + midLength, static_cast<size_t>(n) - 3 - midLength));
            continue;
        }
        Dc *dc = DcByStream(pc->id, stream);
        if (dc && dc->open && dc->rel.unreliable) PostMessage(dc, std::string(buf + 2, static_cast<size_t>(n - 2)));
    }
}

// Sockets of closed connections are closed here, on the polling thread and between polls, so that
// no descriptor is closed, and its number perhaps reused, while poll watches it. Must be called
// with the lock held.
void Reap() {
    for (auto it = S().pcs.begin(); it != S().pcs.end();) {
        Pc *pc = it->second;
        if (pc->closed) {
            for (int *fd : {&pc->listenFd, &pc->udpFd, &pc->streamFd})
                if (*fd >= 0) {
                    close(*fd);
                    *fd = -1;
                }
        }
        if (pc->deleted) {
            // Channels go with their connection, so their ids become invalid here without
            // rtcDeleteDataChannel.
            for (auto d = S().dcs.begin(); d != S().dcs.end();) {
                if (d->second->pc == pc->id) {
                    delete d->second;
                    d = S().dcs.erase(d);
                } else {
                    ++d;
                }
            }
            delete pc;
            it = S().pcs.erase(it);
        } else {
            ++it;
        }
    }
}

// The library's thread: sockets and the callbacks, which run without the lock held.
void Loop() {
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<std::pair<int, int>> owners;  // pc id, which socket (0 listen, 1 stream, 2 datagram)
        {
            std::lock_guard<std::mutex> g(S().m);
            Reap();
            fds.push_back({S().wakeFd, POLLIN, 0});
            owners.push_back({0, -1});
            for (auto &[id, pc] : S().pcs) {
                if (pc->closed) continue;
                // Only the answering side accepts, and only while it has no stream.
                if (pc->streamFd < 0 && pc->listenFd >= 0 && !pc->offerer) {
                    fds.push_back({pc->listenFd, POLLIN, 0});
                    owners.push_back({id, 0});
                }
                // The stream comes before the datagram socket, so an acknowledgement read in this
                // round opens its channel before datagrams for it are looked at; they would be
                // dropped on a closed channel.
                if (pc->streamFd >= 0) {
                    fds.push_back({pc->streamFd, POLLIN, 0});
                    owners.push_back({id, 1});
                }
                fds.push_back({pc->udpFd, POLLIN, 0});
                owners.push_back({id, 2});
            }
        }
        // Runs without the lock so entry points can proceed. The 100 ms timeout bounds how long a
        // change made without a Wake goes unnoticed.
        poll(fds.data(), fds.size(), 100);
        std::deque<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> g(S().m);
            if (fds[0].revents) {
                // The read and the swap below happen under one lock. A call queued earlier is
                // therefore in the swapped queue, and one queued later writes the eventfd again,
                // so none is left waiting.
                uint64_t v;
                (void)!read(S().wakeFd, &v, sizeof v);
            }
            for (size_t i = 1; i < fds.size(); i++) {
                if (!fds[i].revents) continue;
                // Looked up again by id because the connection may have been closed or deleted
                // while poll ran unlocked.
                Pc *pc = FindPc(owners[i].first);
                if (!pc || pc->closed) continue;
                if (owners[i].second == 0 && pc->streamFd < 0) {
                    int fd = accept(pc->listenFd, nullptr, nullptr);
                    if (fd >= 0) {
                        int one = 1;
                        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                        pc->streamFd = fd;
                        Connected(pc);
                    }
                } else if (owners[i].second == 1 && fds[i].fd == pc->streamFd) {
                    ReadStream(pc);
                } else if (owners[i].second == 2) {
                    ReadDatagrams(pc);
                }
            }
            // Taking the whole queue lets the callbacks run unlocked. Calls they queue themselves
            // run in the next round.
            calls.swap(S().calls);
        }
        for (auto &call : calls) call();
    }
}

// Needs the lock, which makes the check and set atomic. wakeFd must exist before the thread
// starts, since Loop polls it first.
void StartThread() {
    if (S().threadStarted) return;
    S().threadStarted = true;
    S().wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::thread(Loop).detach();
}

std::string Candidate(uint16_t port) {
    return "a=candidate:1 1 UDP 2122317823 127.0.0.1 " + std::to_string(port) + (Relay() ? " typ relay" : " typ host");
}

// Returns 0 for a missing key or a port outside 1 to 65535, so 0 can mean "none". strtol stops at
// the line's end: "a=x-loop-stream:40001\r\n" gives 40001.
uint16_t SdpPort(const char *sdp, const char *key) {
    const char *at = strstr(sdp, key);
    if (!at) return 0;
    long v = strtol(at + strlen(key), nullptr, 10);
    return v > 0 && v < 65536 ? static_cast<uint16_t>(v) : 0;
}
}  // namespace

FAKE_EXPORT int rtcCreatePeerConnection(const rtcConfiguration *config) {
    if (kFailCreate) return RTC_ERR_FAILURE;
    std::lock_guard<std::mutex> g(S().m);
    StartThread();
    // Recorded before the sockets are made, so fakeDataChannelLastConfig also shows an attempt
    // that then fails. A null config counts as policy -1 and no servers.
    S().lastPolicy = config ? config->iceTransportPolicy : -1;
    S().lastServers.clear();
    for (int i = 0; config && i < config->iceServersCount; i++) {
        if (i) S().lastServers += '\n';
        S().lastServers += config->iceServers[i] ? config->iceServers[i] : "";
    }
    auto *pc = new Pc;
    pc->listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    pc->udpFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose free ports, so parallel tests do not collide. bind leaves the
    // address unchanged, which is why both sockets can use it.
    sockaddr_in any = Loopback(0);
    if (pc->listenFd < 0 || pc->udpFd < 0 || bind(pc->listenFd, reinterpret_cast<sockaddr *>(&any), sizeof any) ||
        listen(pc->listenFd, 1) || bind(pc->udpFd, reinterpret_cast<sockaddr *>(&any), sizeof any)) {
        if (pc->listenFd >= 0) close(pc->listenFd);
        if (pc->udpFd >= 0) close(pc->udpFd);
        delete pc;
        return RTC_ERR_FAILURE;
    }
    // Asks for a larger receive buffer, so bursts are less likely to lose datagrams beyond those
    // dropped on purpose.
    int big = 1 << 20;
    setsockopt(pc->udpFd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    pc->tcpPort = BoundPort(pc->listenFd);
    pc->udpPort = BoundPort(pc->udpFd);
    pc->id = S().nextId++;
    S().pcs[pc->id] = pc;
    S().created++;
    return pc->id;
}

// Closing twice succeeds without a second RTC_CLOSED. The id stays valid until
// rtcDeletePeerConnection.
FAKE_EXPORT int rtcClosePeerConnection(int id) {
    std::lock_guard<std::mutex> g(S().m);
    Pc *pc = FindPc(id);
    if (!pc) return RTC_ERR_INVALID;
    if (pc->closed) return RTC_ERR_SUCCESS;
    pc->closed = true;
    // shutdown lets the peer see the end of the stream now, while the descriptor itself is left
    // for Reap to close.
    if (pc->streamFd >= 0) shutdown(pc->streamFd, SHUT_RDWR);
    pc->connected = false;
    for (auto &[dcId, dc] : S().dcs)
        if (dc->pc == id) dc->open = false;
    PostState(pc, RTC_CLOSED);
    return RTC_ERR_SUCCESS;
}

// Queues no state callback of its own; a caller that wants RTC_CLOSED must close first. The memory
// is freed by Reap, which the Wake brings forward.
FAKE_EXPORT int rtcDeletePeerConnection(int id) {
    std::lock_guard<std::mutex> g(S().m);
    Pc *pc = FindPc(id);
    if (!pc) return RTC_ERR_INVALID;
    if (!pc->closed && pc->streamFd >= 0) shutdown(pc->streamFd, SHUT_RDWR);
    pc->closed = pc->deleted = true;
    Wake();
    return RTC_ERR_SUCCESS;
}

// Ids are unique across both maps, so at most one lookup succeeds. An unknown id is ignored.
FAKE_EXPORT void rtcSetUserPointer(int id, void *ptr) {
    std::lock_guard<std::mutex> g(S().m);
    if (Pc *pc = FindPc(id)) pc->user = ptr;
    if (Dc *dc = FindDc(id)) dc->user = ptr;
}

FAKE_EXPORT int rtcSetLocalDescriptionCallback(int id, rtcDescriptionCallbackFunc cb) {
    std::lock_guard<std::mutex> g(S().m);
    Pc *pc = FindPc(id);
    if (!pc) return RTC_ERR_INVALID;
    pc->onDescription = cb;
    return RTC_ERR_SUCCESS;
}

FAKE_EXPORT int rtcSetLocalCandidateCallback(int id, rtcCandidateCallbackFunc cb) {
    std::lock_guard<std::mutex> g(S().m);
    Pc *pc = FindPc(id);
    if (!pc) return RTC_ERR_INVALID;
    pc->onCandidate = cb;
    return RTC_ERR_SUCCESS;
}

// An offer only stores the remote ports, which rtcSetLocalDescription requires before it will
// answer. An answer makes the offerer connect at once, and a repeated one leaves the existing
// stream alone.
FAKE_EXPORT int rtcSetRemoteDescription(int id, const char *sdp, const char *type) {
    std::lock_guard<std::mutex> g(S().m);
    Pc *pc = FindPc(id);
    if (!pc || !sdp || !type || pc->closed) return RTC_ERR_INVALID;
    const uint16_t tcp = SdpPort(sdp, "a=x-loop-stream:"), udp = SdpPort(sdp, "a=x-loop-datagram:");
    if (!tcp || !udp) return RTC_ERR_INVALID;
    pc->remoteTcp = tcp;
    pc->remoteUdp = udp;
    if (strcmp(type, "answer") == 0 && pc->offerer && pc->streamFd < 0) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to = Loopback(tcp);
        // Returns before the other side accepts, because the kernel completes the connection from
        // the listen backlog. That matters when both sides share a process: accept runs in Loop,
        // which needs the lock held here.
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            if (fd >= 0) close(fd);
            PostState(pc, RTC_FAILED);
            return RTC_ERR_FAILURE;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        pc->streamFd = fd;
        Connected(pc);
        // Connected wakes the thread only if a state callback is set; this makes Loop add the new
        // stream to its poll list either way.
        Wake();
    }
    return RTC_ERR_SUCCESS;
}

FAKE_EXPORT int rtcSetLocalDescription(int id, const char *type) {
    std::lock_guard<std::mutex> g(S().m);
    Pc *pc = FindPc(id);
    if (!pc || !type || pc->closed) return RTC_ERR_INVALID;
    const bool offer = strcmp(type, "offer") == 0;
    if (!offer && strcmp(type, "answer") != 0) return RTC_ERR_INVALID;
    // Stays set, and decides both the stream parity and which side connects rather than accepts.
    if (offer) pc->offerer = true;
    if (!offer && !pc->remoteTcp) return RTC_ERR_FAILURE;  // no offer to answer
    // Offerer channels get 0, 2, 4 and so on, answerer channels 1, 3, 5, so both sides can create
    // channels without agreeing on numbers. The map is ordered by id, so numbers follow creation
    // order.
    pc->nextStream = pc->offerer ? 0 : 1;
    // Streams of channels made before the description follow the side's parity.
    for (auto &[dcId, dc] : S().dcs)
        if (dc->pc == id && !dc->track) {
            dc->stream = pc->nextStream;
            pc->nextStream += 2;
        }
    std::string sdp = "v=0\r\no=- " + std::to_string(pc->id) +
                      " 0 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
                      "a=mid:0\r\na=x-loop-stream:" +
                      std::to_string(pc->tcpPort) + "\r\na=x-loop-datagram:" + std::to_string(pc->udpPort) + "\r\n";
    for (auto &[dcId, dc] : S().dcs)
        if (dc->pc == id && dc->track)
            sdp += "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:" + dc->mid + "\r\na=sendrecv\r\n";
    pc->localCandidate = Candidate(pc->udpPort);
    if (pc->onDescription) {
        auto cb = pc->onDescription;
        void *user = pc->user;
        std::string t = type;
        // Queued before the candidate, so the application sees the description first. The strings
        // are captured copies, valid only during the callback.
        Post([=] { cb(id, sdp.c_str(), t.c_str(), user); });
    }
    if (pc->onCandidate) {
        auto cb = pc->onCandidate;
        void *user = pc->user;
        std::string cand = pc->localCandidate;
        Post([=] { cb(id, cand.c_str(), "0", user); });
    }
    return RTC_ERR_SUCCESS;
}

// The candidate is only stored for rtcGetSelectedCandidatePair; the connection uses the ports from
// the description.
FAKE_EXPORT int rtcAddRemoteCandidate(int id, const char *cand, const char *mid) {
    (void)mid;
    std::lock_guard<std::mutex> g(S().m);
    Pc *pc = FindPc(id);
    if (!pc || !cand) return RTC_ERR_INVALID;
    pc->remoteCandidate = cand;
    return RTC_ERR_SUCCESS;
}

FAKE_EXPORT int rtcSetStateChangeCallback(int id, rtcStateChangeCallbackFunc cb) {
    std::lock_guard<std::mutex> g(S().m);
    Pc *pc = FindPc(id);
    if (!pc) return RTC_ERR_INVALID;
    pc->onState = cb;
    return RTC_ERR_SUCCESS;
}

FAKE_EXPORT int rtcSetDataChannelCallback(int id, rtcDataChannelCallbackFunc cb) {
    std::lock_guard<std::mutex> g(S().m);
    Pc *pc = FindPc(id);
    if (!pc) return RTC_ERR_INVALID;
    pc->onChannel = cb;
    return RTC_ERR_SUCCESS;
}

// The channel starts closed and opens with the peer's kAck. Without init it is ordered and
// reliable, as rel is all zero.
FAKE_EXPORT int rtcCreateDataChannelEx(int id, const char *label, const rtcDataChannelInit *init) {
    if (kFailCreate) return RTC_ERR_FAILURE;
    std::lock_guard<std::mutex> g(S().m);
    Pc *pc = FindPc(id);
    if (!pc || pc->closed) return RTC_ERR_INVALID;
    auto *dc = new Dc;
    dc->id = S().nextId++;
    dc->pc = id;
    dc->label = label ? label : "";
    if (init) {
        dc->rel = init->reliability;
        dc->protocol = init->protocol ? init->protocol : "";
    }
    dc->stream = pc->nextStream;
    pc->nextStream += 2;
    S().dcs[dc->id] = dc;
    // Before the connection is up, Connected makes the announcement instead.
    if (pc->connected) Announce(pc, dc);
    return dc->id;
}

// The local closed callback is not called. For a data channel the peer gets a kClose record, if
// the connection is up, and must still delete its own end.
FAKE_EXPORT int rtcDeleteDataChannel(int id) {
    std::lock_guard<std::mutex> g(S().m);
    Dc *dc = FindDc(id);
    if (!dc) return RTC_ERR_INVALID;
    if (Pc *pc = FindPc(dc->pc); pc && pc->connected) SendRecord(pc, kClose, dc->stream, "");
    S().dcs.erase(id);
    delete dc;
    return RTC_ERR_SUCCESS;
}

FAKE_EXPORT int rtcSetOpenCallback(int id, rtcOpenCallbackFunc cb) {
    std::lock_guard<std::mutex> g(S().m);
    Dc *dc = FindDc(id);
    if (!dc) return RTC_ERR_INVALID;
    dc->onOpen = cb;
    PostOpen(dc);  // a channel announced by the remote side is open already
    return RTC_ERR_SUCCESS;
}

FAKE_EXPORT int rtcSetClosedCallback(int id, rtcClosedCallbackFunc cb) {
    std::lock_guard<std::mutex> g(S().m);
    Dc *dc = FindDc(id);
    if (!dc) return RTC_ERR_INVALID;
    dc->onClosed = cb;
    return RTC_ERR_SUCCESS;
}

FAKE_EXPORT int rtcSetMessageCallback(int id, rtcMessageCallbackFunc cb) {
    std::lock_guard<std::mutex> g(S().m);
    Dc *dc = FindDc(id);
    if (!dc) return RTC_ERR_INVALID;
    dc->onMessage = cb;
    std::deque<std::string> waiting;
    // PostMessage puts messages back into pending when cb is null, so the loop must run over a
    // separate queue. In that case they simply wait again, in the same order.
    waiting.swap(dc->pending);
    for (auto &m : waiting) PostMessage(dc, m);
    return RTC_ERR_SUCCESS;
}

// Returns the size if the message was accepted, which for datagrams does not mean delivered. An
// empty message is allowed, but a null data pointer is refused even then.
FAKE_EXPORT int rtcSendMessage(int id, const char *data, int size) {
    std::lock_guard<std::mutex> g(S().m);
    Dc *dc = FindDc(id);
    Pc *pc = dc ? FindPc(dc->pc) : nullptr;
    if (!dc || !pc || !dc->open || !pc->connected || !data || size < 0 || size > kMaxMessage) return RTC_ERR_INVALID;
    // Tracks are handled before the loss setting, so their messages are neither dropped by it nor
    // counted.
    if (dc->track) {
        std::string dgram;
        Put16(dgram, kTrackStream);
        dgram += static_cast<char>(dc->mid.size());
        dgram += dc->mid;
        dgram.append(data, static_cast<size_t>(size));
        sockaddr_in to = Loopback(pc->remoteUdp);
        sendto(pc->udpFd, dgram.data(), dgram.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        return size;
    }
    if (!dc->rel.unreliable) return SendRecord(pc, kMsg, dc->stream, std::string(data, size)) ? size : RTC_ERR_FAILURE;
    const char *loss = getenv("FAKE_DATACHANNEL_LOSS");
    const unsigned every = loss ? static_cast<unsigned>(atoi(loss)) : 0;
    // With a loss of 3, the 3rd, 6th and 9th sends are dropped. At 0 the counter does not advance,
    // so counting begins once loss is switched on.
    if (every > 0 && ++S().unreliableSends % every == 0) return size;  // lost on the way
    std::string dgram;
    Put16(dgram, dc->stream);
    dgram.append(data, static_cast<size_t>(size));
    sockaddr_in to = Loopback(pc->remoteUdp);
    sendto(pc->udpFd, dgram.data(), dgram.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    return size;
}

FAKE_EXPORT bool rtcIsOpen(int id) {
    std::lock_guard<std::mutex> g(S().m);
    Dc *dc = FindDc(id);
    Pc *pc = dc ? FindPc(dc->pc) : nullptr;
    return dc && pc && dc->open && pc->connected;
}

FAKE_EXPORT int rtcGetBufferedAmount(int id) {
    std::lock_guard<std::mutex> g(S().m);
    Dc *dc = FindDc(id);
    return dc ? dc->buffered : RTC_ERR_INVALID;
}

// The size returned includes the terminating zero: protocol "abc" needs a buffer of 4 and returns
// 4. A null buffer gives RTC_ERR_TOO_SMALL.
FAKE_EXPORT int rtcGetDataChannelProtocol(int id, char *buffer, int size) {
    std::lock_guard<std::mutex> g(S().m);
    Dc *dc = FindDc(id);
    if (!dc) return RTC_ERR_INVALID;
    const int need = static_cast<int>(dc->protocol.size()) + 1;
    if (!buffer || size < need) return RTC_ERR_TOO_SMALL;
    memcpy(buffer, dc->protocol.c_str(), static_cast<size_t>(need));
    return need;
}

FAKE_EXPORT int rtcGetDataChannelReliability(int id, rtcReliability *reliability) {
    std::lock_guard<std::mutex> g(S().m);
    Dc *dc = FindDc(id);
    if (!dc || !reliability) return RTC_ERR_INVALID;
    *reliability = dc->rel;
    return RTC_ERR_SUCCESS;
}

#ifndef FAKE_DATACHANNEL_NO_TRACK
FAKE_EXPORT int rtcAddTrackEx(int id, const rtcTrackInit *init) {
    if (kFailCreate) return RTC_ERR_FAILURE;
    std::lock_guard<std::mutex> g(S().m);
    Pc *pc = FindPc(id);
    if (!pc || pc->closed || !init || !init->mid || !*init->mid || strlen(init->mid) > kMidMax) return RTC_ERR_INVALID;
    // Incoming datagrams are matched by mid alone, so it must be unique within the connection.
    if (TrackByMid(id, init->mid)) return RTC_ERR_INVALID;
    auto *dc = new Dc;
    dc->id = S().nextId++;
    dc->pc = id;
    dc->track = true;
    dc->mid = init->mid;
    dc->label = init->name ? init->name : "";
    // Connected has already run on a live connection and will not open this track, so it takes the
    // current state.
    dc->open = pc->connected;
    S().dcs[dc->id] = dc;
    return dc->id;
}
#endif

#ifndef FAKE_DATACHANNEL_NO_PAIR
FAKE_EXPORT int rtcGetSelectedCandidatePair(int id, char *local, int localSize, char *remote, int remoteSize) {
    std::lock_guard<std::mutex> g(S().m);
    Pc *pc = FindPc(id);
    if (!pc) return RTC_ERR_INVALID;
    if (!pc->connected) return RTC_ERR_NOT_AVAIL;
    // Without a candidate from the peer, one is made up from its datagram port, with the type
    // given by this process's relay setting.
    const std::string remoteLine = pc->remoteCandidate.empty() ? Candidate(pc->remoteUdp) : pc->remoteCandidate;
    // Each size must exceed the text length to leave room for the terminating zero; both are
    // checked before either buffer is written.
    if (!local || !remote || localSize <= static_cast<int>(pc->localCandidate.size()) ||
        remoteSize <= static_cast<int>(remoteLine.size()))
        return RTC_ERR_TOO_SMALL;
    snprintf(local, static_cast<size_t>(localSize), "%s", pc->localCandidate.c_str());
    snprintf(remote, static_cast<size_t>(remoteSize), "%s", remoteLine.c_str());
    return static_cast<int>(pc->localCandidate.size()) + 1;
}
#endif

// ---- test helpers (not part of the library's interface) ----
FAKE_EXPORT int fakeDataChannelSetBuffered(int id, int bytes) {
    std::lock_guard<std::mutex> g(S().m);
    Dc *dc = FindDc(id);
    if (!dc) return RTC_ERR_INVALID;
    dc->buffered = bytes;
    return RTC_ERR_SUCCESS;
}

// Connections made since the library was loaded.
FAKE_EXPORT int fakeDataChannelCreated() {
    std::lock_guard<std::mutex> g(S().m);
    return S().created;
}

// The last connection's transport policy and its ICE servers joined by line feeds.
FAKE_EXPORT int fakeDataChannelLastConfig(char *servers, int size) {
    std::lock_guard<std::mutex> g(S().m);
    if (servers && size > 0) snprintf(servers, static_cast<size_t>(size), "%s", S().lastServers.c_str());
    return S().lastPolicy;
}
