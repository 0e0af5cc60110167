/*
 * Plays a voice relay inside a test: WebSocket clients are admitted by path and bearer value, text
 * signals go to the member they name, and binary frames go to the seats in their mask. The
 * server's callbacks and the test's own calls share the rooms, members, fake peers and statistics
 * under one lock. A room has to be added before a client connects to it, because it is checked on
 * admission. Members are appended and not removed here, so their order is the order of joining.
 */
#include "voice_relay.h"

#include <cstdlib>
#include <cstring>

namespace loopkit {
namespace {
constexpr uint32_t kMagic = 0x31565856;  // "VXV1"
// Header layout, low byte first: magic at 0, sender id at 4, sequence number at 8, payload length
// at 10, seat mask at 12, and two zero bytes at 14.
constexpr size_t kHeader = 16, kPayloadMax = 512;
constexpr uint32_t kFirstMemberId = 1000;
constexpr char kPrefix[] = "/v3/voice/";

// Reads from the top byte down. The cast to uint8_t keeps bytes above 0x7F from being
// sign-extended into the result. The caller makes sure that four bytes exist at the offset.
uint32_t Le32(const std::string &s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(s[at + i]);
    return v;
}
uint16_t Le16(const std::string &s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// Turns "a%20b" into "a b". A percent sign without two characters after it is copied as it stands.
std::string Unpercent(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Bytes 14 and 15 keep the zero fill, which Message requires of incoming frames too.
std::string FrameOf(uint32_t from, uint16_t seq, uint16_t mask, const std::string &payload) {
    std::string f(kHeader, '\0');
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; i++) f[at + i] = static_cast<char>(v >> (8 * i));
    };
    put(0, kMagic, 4);
    put(4, from, 4);
    put(8, seq, 2);
    put(10, static_cast<uint32_t>(payload.size()), 2);
    put(12, mask, 2);
    return f + payload;
}
}  // namespace

FakeVoiceRelay::FakeVoiceRelay(const TestPki *tls) : tls_(tls != nullptr), server_(LoopServer::Kind::WebSocket, tls) {
    server_.SetWsAdmit([this](int conn, const Request &req) { return Admit(conn, req); });
    server_.SetWsHandler([this](int conn, const WsMessage &m) { Message(conn, m); });
}

std::string FakeVoiceRelay::Endpoint() const { return server_.Url(tls_ ? "https" : "http"); }

void FakeVoiceRelay::AddRoom(const std::string &path, const std::string &cap) {
    std::lock_guard<std::mutex> guard(lock_);
    rooms_.push_back({path, cap});
}

// A fake peer is kept apart from the real members: it shows up in their hellos, but has no
// connection to receive frames or signals and is not considered for host.
void FakeVoiceRelay::AddFakePeer(const std::string &path, uint32_t id, int seat, const std::string &name) {
    std::lock_guard<std::mutex> guard(lock_);
    Member m;
    m.id = id;
    m.seat = seat;
    m.name = name;
    m.path = path;
    fakes_.push_back({path, m});
    HelloAll(path);
}

// Takes effect from the next hello; members already connected are not told again by this call.
void FakeVoiceRelay::SetHelloExtra(const nlohmann::json &extra) {
    std::lock_guard<std::mutex> guard(lock_);
    extra_ = extra;
}

// Sends each real member of the room a hello of its own, with itself left out of the peers.
// Callers already hold lock_, and as a std::mutex can't be locked twice by one thread, it must not
// be taken here.
void FakeVoiceRelay::HelloAll(const std::string &path) {
    for (const Member &m : stats_.members) {
        if (m.path != path) continue;
        nlohmann::json peers = nlohmann::json::array();
        bool first = true, host = false;
        for (const Member &o : stats_.members) {
            if (o.path != path) continue;
            // The host is the room's earliest member, so the first match in the list settles it
            // for every hello.
            if (first) host = o.conn == m.conn;
            first = false;
            if (o.conn != m.conn)
                peers.push_back({{"id", o.id}, {"seat", o.seat}, {"team", o.seat % 2}, {"name", o.name}});
        }
        for (const auto &f : fakes_)
            if (f.first == path)
                peers.push_back({{"id", f.second.id},
                                 {"seat", f.second.seat},
                                 {"team", f.second.seat % 2},
                                 {"name", f.second.name}});
        nlohmann::json hello = {{"type", "hello"}, {"self", m.id},      {"seat", m.seat},
                                {"host", host},    {"allowRoom", true}, {"peers", peers}};
        // Extras go in last, so a test can replace a standard field such as "host" as well as add
        // new ones.
        for (auto it = extra_.begin(); it != extra_.end(); ++it) hello[it.key()] = it.value();
        server_.Push(m.conn, {hello.dump(), false});
    }
}

// With the prefix removed, "/v3/voice/abc" is looked up as room "abc", and the bearer value must
// belong to that same room. A refusal is only counted. An absent seat header reads as seat 0.
bool FakeVoiceRelay::Admit(int conn, const Request &req) {
    std::lock_guard<std::mutex> guard(lock_);
    const std::string path = req.path.rfind(kPrefix, 0) == 0 ? req.path.substr(strlen(kPrefix)) : "";
    auto header = [&](const char *name) {
        auto it = req.headers.find(name);
        return it == req.headers.end() ? std::string() : it->second;
    };
    bool ok = false;
    for (const auto &room : rooms_)
        ok = ok || (room.first == path && header("authorization") == "Bearer " + room.second);
    if (!ok) {
        stats_.refused++;
        return false;
    }
    Member m;
    m.conn = conn;
    // The id follows from the connection number: connection 2 becomes member 1002.
    m.id = kFirstMemberId + static_cast<uint32_t>(conn);
    m.seat = std::atoi(header("x-krv-seat").c_str());
    m.name = Unpercent(header("x-krv-name"));
    m.path = path;
    // Added before HelloAll so that the newcomer gets a hello too and the others see it as a peer.
    stats_.members.push_back(m);
    HelloAll(path);
    return true;
}

void FakeVoiceRelay::Message(int conn, const WsMessage &m) {
    std::lock_guard<std::mutex> guard(lock_);
    const Member *sender = nullptr;
    for (const Member &x : stats_.members)
        if (x.conn == conn) sender = &x;
    if (!sender) return;
    if (!m.binary) {
        stats_.texts.push_back(m.bytes);
        // Exceptions are off, so malformed text gives a value that is not an object and ends up
        // with an empty type. It has already been recorded in texts by then.
        const nlohmann::json j = nlohmann::json::parse(m.bytes, nullptr, false);
        const std::string type =
            j.is_object() && j.contains("type") && j["type"].is_string() ? j["type"].get<std::string>() : "";
        if (type == "ping") stats_.pings++;
        // The receiver gets the same object with "to" replaced by the sender's id as "from". A
        // negative or quoted "to" is ignored.
        if (type == "signal" && j.contains("to") && j["to"].is_number_unsigned()) {
            nlohmann::json out = j;
            out.erase("to");
            out["from"] = sender->id;
            for (const Member &x : stats_.members)
                if (x.id == j["to"].get<uint32_t>()) server_.Push(x.conn, {out.dump(), false});
        }
        return;
    }
    const std::string &b = m.bytes;
    // The payload must be 1 to 512 bytes and match its length field: 60 bytes of payload make a
    // 76-byte message. The sender id must be the one given to this connection.
    const bool ok = b.size() > kHeader && b.size() <= kHeader + kPayloadMax && Le32(b, 0) == kMagic &&
                    Le32(b, 4) == sender->id && Le16(b, 10) == b.size() - kHeader && Le16(b, 14) == 0;
    if (!ok) {
        stats_.badFrames++;
        return;
    }
    const uint16_t mask = Le16(b, 12);
    stats_.frames.push_back({sender->id, Le16(b, 8), mask, b.substr(kHeader)});
    // Bit n of the mask stands for seat n, so mask 5 reaches seats 0 and 2. The range check comes
    // first because the mask has 16 bits and a negative shift is undefined.
    for (const Member &x : stats_.members)
        if (x.conn != conn && x.path == sender->path && x.seat >= 0 && x.seat < 16 && (mask >> x.seat & 1))
            server_.Push(x.conn, {b, true});
}

// Unlike a relayed frame, this one is neither checked nor recorded, and "from" need not be a
// member, so a fake peer can appear to speak.
void FakeVoiceRelay::SendFrame(const std::string &path, uint32_t from, uint16_t seq, const std::string &payload,
                               uint16_t mask) {
    const std::string frame = FrameOf(from, seq, mask, payload);
    std::lock_guard<std::mutex> guard(lock_);
    for (const Member &x : stats_.members)
        if (x.path == path && x.seat >= 0 && x.seat < 16 && (mask >> x.seat & 1)) server_.Push(x.conn, {frame, true});
}

void FakeVoiceRelay::SendToRoom(const std::string &path, const WsMessage &message) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const Member &x : stats_.members)
        if (x.path == path) server_.Push(x.conn, message);
}

// Returns a copy made under the lock, so the test can read it while the server goes on.
FakeVoiceRelay::Stats FakeVoiceRelay::Get() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stats_;
}

}  // namespace loopkit
