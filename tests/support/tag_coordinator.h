// The tests' stand-in for the tag-team coordinator server: rooms run by the shared authority
// kernel (one TagKernel per room), reached over plain TCP (512-byte records back to back) or over
// websockets at "/v2/room/<code>" (one binary 512-byte message per record), plain or TLS. It
// listens on 127.0.0.1 only; every loop ends on the server's stop, a deadline or a count.
//
// Member ids are handed out per connection from 1 upward; room codes use the tag alphabet. It
// answers as a room host does: rejections and pings go to the sender, accepted requests are
// broadcast as snapshots (options snapshot first when the room has options), inputs and hashes get
// no answer; a frame deadline falls every 29,239,766 ns of a fight once its first input arrived,
// and each taken frame goes to every member. Sync comparisons become TTW_SYNC notices for every
// member; TTW_VOICE, TTW_TRANSPORT and TTW_DIRECT answer their requests. A test may hold back one
// member's frames (the others' and every other record go at once).
//
// Beside the rooms, the taglink websocket "/v4/taglink/<code>" of direct links: a socket is
// admitted only with a ticket of that room in its "Authorization: Bearer" header (one a direct
// ticket request handed out, or one a test registered). Every admission and leave sends each
// socket of the room a "hello" (its own id, the host, the armed room's epoch, a 16-digit
// generation, every admitted member); once every admitted member reported "ready", each gets
// "prepare" with the armed room and its digest, and once every one answered "prepared", "commit".
// "signal" goes to its "to" member marked as from the sender's ticket; "resume" is answered with
// "resume-ack" from the frame asked for. A binary frame is relayed to the room's other sockets
// only when it names the member its socket's ticket admitted; a test can send "relay" and
// "cancel".
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "loop_server.h"

namespace loopkit {

// The room code alphabet: no I, O, 0 or 1.
inline constexpr char kTagCodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::int64_t kTagFramePeriodNs = 29239766;
inline constexpr int kTagCatchUpFrames = 4;

// True for six characters of the tag alphabet.
bool TagCodeValid(const std::string &code);

class TagCoordinator {
public:
    using Clock = std::chrono::steady_clock;
    enum class Link { Tcp, WebSocket };
    // `tls` only for websockets (TCP is plain and loopback only).
    explicit TagCoordinator(Link link, const TestPki *tls = nullptr);
    ~TagCoordinator();
    TagCoordinator(const TagCoordinator &) = delete;
    TagCoordinator &operator=(const TagCoordinator &) = delete;

    int Port() const { return port_; }
    // "scheme://127.0.0.1:port" followed by `path`.
    std::string Url(const std::string &scheme, const std::string &path = "") const;
    // Rooms held and frames sent (to all members) so far.
    int Rooms() const;
    int FramesSent() const { return framesSent_.load(); }
    // The frames of a room's member (by join order: 0 the one who opened it) go out `ms` late.
    void DelayFrames(int joinOrder, int ms);
    // The sync comparisons made so far with each outcome (TT_SYNC_EQUAL, _ROUNDING, _DIFFERENT).
    int SyncComparisons(int kind) const;

    // Rooms offer direct links (the transport notice says so, tickets lead to the taglink, and the
    // commit grants each member the direct route for the epoch); ping answers go out `pingDelayMs`
    // late, so that the coordinator's round trip is not the loopback's.
    void OfferDirect(int pingDelayMs);
    // Taglink: a room of direct links for `code` with its armed snapshot (512 bytes), the host and
    // a ticket for each member.
    void AddTaglink(const std::string &code, const std::vector<std::uint8_t> &armed, std::uint32_t host,
                    const std::map<std::string, std::uint32_t> &tickets);
    // "relay" or "cancel" to every socket of the room.
    void TaglinkSend(const std::string &code, const std::string &type);
    // Sockets admitted now; commits sent; frames relayed (room records of kind 101) and frames
    // dropped because they named another sender than their socket's member.
    int TaglinkSockets(const std::string &code) const;
    int TaglinkCommits() const { return taglinkCommits_.load(); }
    int TaglinkFramesRelayed() const { return taglinkFrames_.load(); }
    int TaglinkForged() const { return taglinkForged_.load(); }

private:
    struct Conn;
    struct Room;
    void AcceptLoop();
    void Serve(std::shared_ptr<Conn> c);
    void ServeWs(const std::shared_ptr<Conn> &c);
    void ServeTcp(const std::shared_ptr<Conn> &c);
    void TickLoop();
    // Under lock_: one record from a member; the leave of a closed connection.
    void Handle(const std::shared_ptr<Conn> &c, const std::uint8_t *record);
    void Leave(const std::shared_ptr<Conn> &c);
    struct LinkRoom;
    // Under lock_: the taglink's socket loop, its text and binary messages, the hello round.
    void ServeTaglink(const std::shared_ptr<Conn> &c, const std::string &code, const std::string &ticket);
    void TaglinkText(const std::shared_ptr<Conn> &c, const std::string &text);
    void TaglinkBinary(const std::shared_ptr<Conn> &c, const std::string &frame);
    void TaglinkHello(LinkRoom &link);
    void Snapshot(Room &room, Conn &to, int result, std::uint32_t ack);
    void Broadcast(Room &room);
    void SendAll(Room &room, const std::uint8_t *record);
    // A frame to every member, the delayed one's queued; the queue's due frames go out.
    void SendFrame(Room &room, const std::uint8_t *record);
    void FlushDelayed(Room &room);
    std::string NewCode();

    Link link_;
    const TestPki *tls_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> framesSent_{0};
    std::atomic<int> delayedOrder_{-1}, delayMs_{0};
    std::atomic<int> syncKinds_[3] = {};
    mutable std::mutex lock_;  // rooms, members and every send
    std::map<std::string, std::unique_ptr<Room>> rooms_;
    std::map<std::string, std::unique_ptr<LinkRoom>> links_;
    std::map<std::string, std::pair<std::string, std::uint32_t>> tickets_;  // ticket: room code, member
    std::atomic<int> taglinkCommits_{0}, taglinkFrames_{0}, taglinkForged_{0};
    std::atomic<bool> offerDirect_{false};
    std::atomic<int> pingDelayMs_{0};
    // Ping answers held back: when each is due, its connection and record.
    // Ping replies held back to make the relay look slow: the snapshot is made when one is sent, so it
    // never carries a revision older than the options record sent before it.
    std::vector<std::tuple<Clock::time_point, std::shared_ptr<Conn>, std::uint32_t>> delayedPings_;
    std::uint32_t nextMember_ = 1;
    std::thread acceptor_;
    std::thread ticker_;
    std::vector<std::thread> workers_;
};

}  // namespace loopkit
