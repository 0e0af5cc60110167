// The fake worker API's rooms and profiles (see fake_room_service.h). Its state sits under its own
// lock; the fake calls Answer with its own lock held, and the push function only queues messages.
#include "fake_room_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace loopkit {
namespace {

// A missing key, a value of another type and a non-object all read as "", so the operations below
// can test for an empty string instead of checking the shape of the arguments first.
std::string Text(const nlohmann::json &j, const char *key) {
    if (!j.is_object()) return "";
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

// 0 means "no peer": it comes back for a missing key and for any value not stored as unsigned.
// nlohmann::json keeps a non-negative parsed integer as unsigned, but one built in C++ from a
// plain int is signed and reads as 0 here.
unsigned Peer(const nlohmann::json &j, const char *key) {
    if (!j.is_object()) return 0;
    auto it = j.find(key);
    return it != j.end() && it->is_number_unsigned() ? it->get<unsigned>() : 0;
}

bool Flag(const nlohmann::json &j, const char *key) {
    if (!j.is_object()) return false;
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

// A profile without a capacity, or with 0, gets 8 places. Join and the public room list both go
// through here, so the limit shown is the limit applied.
unsigned Capacity(const nlohmann::json &profile) {
    unsigned capacity = Peer(profile, "capacity");
    return capacity ? capacity : 8;
}

// Refusals are ordinary answers: Answer puts this object in `out` and still returns true.
nlohmann::json Error(const char *code) { return nlohmann::json{{"error", code}}; }

constexpr size_t kSignalsKept = 256;               // per room
// Ordinary queue keys are wire + "|" + rules, so the leading control byte keeps voice entries
// apart from them in the shared waiting list. The hex escape ends at "v" because that is no hex
// digit; a prefix starting with a letter from a to f would be read into the escape.
constexpr const char *kVoiceQueue = "\x01voice|";  // voice rendezvous in the waiting list
constexpr const char *kVoiceWire = "krv-voice-direct-1";
constexpr size_t kSignalsPerGet = 32;  // per "get_signals" answer

// The gate of Answer: an operation not named here is handed back to the caller unlogged, even if
// the chain in Answer has a branch for it. A new operation therefore needs an entry here as well
// as a branch.
constexpr const char *kOps[] = {"create",
                                "join",
                                "queue",
                                "ranked_queue",
                                "get",
                                "lease",
                                "leave",
                                "cancel",
                                "signal",
                                "get_signals",
                                "turn_credentials",
                                "counts",
                                "public_rooms",
                                "profile_card_get",
                                "profile_card_save",
                                "ranked_status",
                                "ranked_top",
                                "nickname_get",
                                "nickname_set",
                                "presence",
                                "ranked_report",
                                "ranked_heartbeat",
                                "ranked_forfeit",
                                "ranked_rock",
                                "quick_rock",
                                "quelm_tube_submit",
                                "quelm_tube_preview_save",
                                "match_report",
                                "voice",
                                "profile_media_save",
                                "profile_media_get",
                                "quelm_tube_list",
                                "quelm_tube_like",
                                "quelm_tube_view",
                                "quelm_tube_fetch",
                                "quelm_tube_preview_get"};

}  // namespace

// A null body brings the built-in status back, since Answer uses this value only when it is not
// null. SetRankedTop works the same way.
void FakeRoomService::SetRankedStatus(Json body) {
    std::lock_guard<std::mutex> guard(lock_);
    rankedStatus_ = std::move(body);
}

void FakeRoomService::SetRankedTop(Json body) {
    std::lock_guard<std::mutex> guard(lock_);
    rankedTop_ = std::move(body);
}

// Added to the current time when credentials are answered, so it affects later answers only; a
// negative value yields credentials that have already expired.
void FakeRoomService::SetTurnLifeSeconds(long seconds) {
    std::lock_guard<std::mutex> guard(lock_);
    turnLife_ = seconds;
}

// With the relay off, a signal is still kept in its room and answered as sent, so the receiver
// gets it only by polling "get_signals".
void FakeRoomService::SetRelaySignals(bool relay) {
    std::lock_guard<std::mutex> guard(lock_);
    relaySignals_ = relay;
}

// Adding an id that exists overwrites its players, record and picture but keeps its likes and
// views, because ClipOf hands back the same entry.
void FakeRoomService::AddClip(const std::string &id, const std::string &playerA, const std::string &playerB,
                              Json record, const std::string &gif) {
    std::lock_guard<std::mutex> guard(lock_);
    Clip &c = ClipOf(id);
    c.players[0] = playerA, c.players[1] = playerB;
    c.record = std::move(record);
    c.gif = gif;
}

// Finds or creates, so a clip's record and its preview can arrive in either order and still end up
// in one entry. Needs lock_ held; callers finish with the reference before they add another clip.
FakeRoomService::Clip &FakeRoomService::ClipOf(const std::string &id) {
    for (Clip &c : clips_)
        if (c.id == id) return c;
    clips_.push_back(Clip{});
    clips_.back().id = id;
    return clips_.back();
}

// Pictures: a save stores the media object under a new id and names it on the card; a removal
// takes the kind off the card.
nlohmann::json FakeRoomService::MediaAnswer(const std::string &op, const Json &args, const std::string &user) {
    // Reading goes by media id alone. Nothing here erases from media_, so a picture that was
    // replaced or removed from a card can still be fetched under its old id.
    if (op == "profile_media_get") {
        auto it = media_.find(Text(args, "id"));
        return it != media_.end() ? it->second : Error("NOT_FOUND");
    }
    const std::string kind = Text(args, "kind");
    if (kind != "avatar" && kind != "motion" && kind != "banner" && kind != "banner_motion")
        return Error("BAD_REQUEST");
    // Works on a copy of the stored or default card; the change takes effect only when the copy is
    // written back to cards_ below. A bad kind has returned before this, so it leaves the card
    // untouched.
    Json card = Card(user);
    if (!card["media"].is_object()) card["media"] = Json::object();
    if (Flag(args, "remove")) {
        card["media"].erase(kind);
    } else {
        // The fixed part is 24 characters and the counter is padded to 12, so the id has the 36
        // characters of a UUID and fits with its terminator. Counter 7 gives an id ending in
        // "b000-000000000007".
        char id[40];
        snprintf(id, sizeof id, "00000000-0000-4000-b000-%012u", ++mediaMade_);
        // The whole argument object is stored, with "id" set to the new one, and this is what
        // "profile_media_get" later returns.
        Json media = args;
        media["id"] = id;
        media_[id] = media;
        card["media"][kind] = id;
    }
    cards_[user] = card;
    return card;
}

// The catalogue: shared replays (uploaded by a ranked match, or added by the test) in order.
nlohmann::json FakeRoomService::CatalogueAnswer(const std::string &op, const Json &args, const std::string &user) {
    const std::string id = Text(args, "id");
    if (op == "quelm_tube_list") {
        Json rows = Json::array();
        for (const Clip &c : clips_) {
            // An entry that has only a preview so far has a null record. It stays out of the list
            // until the replay itself is submitted.
            if (c.record.is_null()) continue;
            const bool liked = std::find(c.likedBy.begin(), c.likedBy.end(), user) != c.likedBy.end();
            rows.push_back(Json{{"id", c.id},
                                {"player_a", c.players[0]},
                                {"player_b", c.players[1]},
                                {"likes", c.likedBy.size()},
                                {"views", c.views},
                                {"liked", liked ? 1 : 0},
                                {"has_preview", c.gif.empty() ? 0 : 1}});
        }
        return Json{{"replays", rows}};
    }
    // From here on the operations concern one existing clip. Unlike ClipOf, this lookup creates
    // nothing, so liking or viewing an unknown id gives NOT_FOUND and leaves the catalogue as it
    // was.
    auto it = std::find_if(clips_.begin(), clips_.end(), [&](const Clip &c) { return c.id == id; });
    if (it == clips_.end()) return Error("NOT_FOUND");
    Clip &c = *it;
    if (op == "quelm_tube_like") {
        // Erasing first makes the call repeatable: liking twice leaves one entry for the user, and
        // a call with "liked" false or missing withdraws the like.
        std::erase(c.likedBy, user);
        if (Flag(args, "liked")) c.likedBy.push_back(user);
        return Json{{"likes", c.likedBy.size()}};
    }
    if (op == "quelm_tube_view") {
        // Views are not tied to a user, so repeated calls by one player each add one.
        c.views++;
        return Json{{"views", c.views}};
    }
    if (op == "quelm_tube_fetch") return c.record.is_null() ? Error("NOT_FOUND") : c.record;
    // What remains is "quelm_tube_preview_get". An empty picture string counts as no preview,
    // matching "has_preview" in the list.
    return c.gif.empty() ? Error("NOT_FOUND") : Json{{"id", c.id}, {"gif", c.gif}};
}

// Returns a copy made under the lock, so a test can go through it while further calls are being
// logged. An operation that was never called gives an empty list.
std::vector<FakeRoomService::Call> FakeRoomService::Calls(const std::string &op) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = calls_.find(op);
    return it == calls_.end() ? std::vector<Call>{} : it->second;
}

// Takes lock_ itself, unlike RoomOf and the other helpers that run inside Answer. Calling it from
// within Answer would lock the same mutex twice.
std::string FakeRoomService::CodeOf(const std::string &user) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const Room &room : rooms_)
        for (const Member &m : room.members)
            if (m.user == user) return room.code;
    return "";
}

// The default card is built for the answer and not stored. That matters to Descriptor, which adds
// "card" to a member only if cards_ has an entry, so a player who saved nothing appears without
// one.
nlohmann::json FakeRoomService::Card(const std::string &user) const {
    auto it = cards_.find(user);
    if (it != cards_.end()) return it->second;
    return Json{{"name_color", 0}, {"background", 0}, {"decoration", 0}, {"media", Json::object()}};
}

// A room as one member sees it: the member list is the same for each receiver, but "self" is the
// peer number of `user`, or 0 if that user is not in the room. Descriptors must therefore be built
// per receiver and not shared.
nlohmann::json FakeRoomService::Descriptor(const Room &room, const std::string &user) const {
    Json members = Json::array();
    unsigned self = 0;
    for (const Member &m : room.members) {
        Json member{{"peer", m.peer}, {"name", m.name}, {"role", m.role}};
        if (cards_.count(m.user)) member["card"] = cards_.at(m.user);
        // Ranked figures follow from the peer number, so a test can predict them: peer 2 shows
        // rating 1520, 6 wins and 2 losses. RankedAnswer starts from the same rating.
        if (room.ranked) member.update(Json{{"rating", 1500 + 10 * m.peer}, {"wins", 3 * m.peer}, {"losses", m.peer}});
        members.push_back(member);
        if (m.user == user) self = m.peer;
    }
    Json descriptor{{"generation", room.generation},
                    {"self", self},
                    {"mode", Text(room.profile, "mode")},
                    {"code", room.code},
                    {"members", members},
                    {"udp", Json::array()}};
    if (!Text(room.profile, "wire").empty()) descriptor["wire"] = Text(room.profile, "wire");
    if (Text(room.profile, "mode") == "tag") {
        descriptor["room"] = room.id;
        // Members are appended on joining and keep their order when one leaves, so the front is
        // the longest present. When the host leaves, the next member in line becomes host in the
        // following descriptor.
        descriptor["host"] = room.members.empty() ? 0u : room.members.front().peer;
    }
    return descriptor;
}

// Gives the first match in order of creation, which matters for a player who is also in a voice
// room. The pointer is good only until rooms_ changes.
FakeRoomService::Room *FakeRoomService::RoomOf(const std::string &user) {
    for (Room &room : rooms_)
        for (const Member &m : room.members)
            if (m.user == user) return &room;
    return nullptr;
}

FakeRoomService::Room *FakeRoomService::RoomByCode(const std::string &code) {
    for (Room &room : rooms_)
        if (room.code == code) return &room;
    return nullptr;
}

// Adds an empty room and returns it; the caller must add the members before building a descriptor.
// The returned reference should not be kept across another change to rooms_.
FakeRoomService::Room &FakeRoomService::NewRoom(const Json &profile) {
    unsigned n = ++roomsMade_;
    Room room;
    char generation[40];
    snprintf(generation, sizeof generation, "00000000-0000-4000-a000-%012u", n);
    room.generation = generation;
    room.id = "room-" + std::to_string(n);
    room.code = "KR";
    // Tag codes take only the tag alphabet's letters (no I or O).
    const std::string letters =
        Text(profile, "mode") == "tag" ? "ABCDEFGHJKLMNPQRSTUVWXYZ" : "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int base = static_cast<int>(letters.size());
    // Writes the room number in the alphabet's base, lowest digit first, padded with "A". Room 1
    // becomes "KRBAAA" and room 27 "KRBBAA"; for a tag room the base is 24, so room 24 becomes
    // "KRABAA". The result has six characters, the length "join" insists on.
    for (int i = 0, v = static_cast<int>(n); i < 4; i++, v /= base) room.code += letters[static_cast<size_t>(v % base)];
    room.profile = profile;
    rooms_.push_back(std::move(room));
    return rooms_.back();
}

// Builds a separate descriptor for each receiver so that "self" is right. `except` is the player
// whose own answer already carries the descriptor. This runs with lock_ held, so `push` must not
// call back into this class.
void FakeRoomService::Notify(const Room &room, const std::string &except, const Push &push) const {
    for (const Member &m : room.members)
        if (m.user != except) push(m.user, Json{{"event", "krv.room"}, {"body", Descriptor(room, m.user)}});
}

void FakeRoomService::Leave(const std::string &user, const Push &push) {
    // Clears the player's waiting entries of all kinds, voice included, even if no room is found
    // afterwards. Otherwise a later caller could be paired with someone who has left.
    std::erase_if(waiting_, [&](const Waiting &w) { return w.user == user; });
    Room *room = RoomOf(user);
    if (!room) return;
    std::erase_if(room->members, [&](const Member &m) { return m.user == user; });
    if (room->members.empty()) {
        // `room` points into rooms_, and erase_if moves elements while it runs, so the comparison
        // needs its own copy of the generation instead of reading through the pointer.
        std::string generation = room->generation;
        std::erase_if(rooms_, [&](const Room &r) { return r.generation == generation; });
        return;
    }
    // The leaver is already out of the member list, so nobody has to be excluded.
    Notify(*room, "", push);
}

// The ranked match operations: a report is applied unless the other member's digest differs; a
// heartbeat waits until its sender reported or someone forfeited; the rating is the room's
// (1500 + 10 x peer) plus the result.
nlohmann::json FakeRoomService::RankedAnswer(const std::string &op, const Json &args, const std::string &user) {
    if (op == "ranked_rock" || op == "quick_rock") {
        const Room *room = RoomOf(user);
        std::string finder;
        if (room)
            for (const Member &m : room->members)
                if (m.user == user) finder = m.name;
        return Json{{"state", "applied"}, {"stars", 1}, {"finder", finder}};
    }
    if (op == "quelm_tube_submit" || op == "quelm_tube_preview_save") {
        // The shared replay joins the catalogue with the room's two players.
        Clip &c = ClipOf(Text(args, "id"));
        if (op == "quelm_tube_preview_save") {
            c.gif = Text(args, "gif");
            return Json{{"state", "ready"}};
        }
        c.record = args;
        // The names come from the submitter's room at the time of the call. Without a room, the
        // clip keeps the player names it had.
        if (const Room *room = RoomOf(user))
            for (size_t i = 0; i < 2 && i < room->members.size(); i++) c.players[i] = room->members[i].name;
        return Json{{"state", "waiting"}};
    }
    if (op == "match_report") return Json{{"state", "recorded"}};
    const std::string match = Text(args, "match");
    // Creates the record on first use, whichever operation comes first. It is keyed by the match
    // id and separate from the rooms, so reports and forfeits outlast the room.
    RankedMatch &m = rankedMatches_[match];
    // Stays 0 if the room is gone or the sender has left it; the rating then starts from a plain
    // 1500.
    unsigned peer = 0;
    for (const Room &room : rooms_)
        if (room.generation == match)
            for (const Member &member : room.members)
                if (member.user == user) peer = member.peer;
    auto settled = [&](int delta) {
        return Json{{"state", "applied"},
                    {"rating", static_cast<int>(1500 + 10 * peer) + delta},
                    {"delta", delta},
                    {"under_review", false}};
    };
    // Outcome is the zero-based number of the winner, so outcome 0 means peer 1 won: peer 1 gets
    // +12 and rating 1522, peer 2 gets -12 and 1508. Outcome 2, or a missing or non-integer one,
    // changes nothing.
    auto byReport = [&](const Json &report) {
        auto outcome = report.find("outcome");
        if (outcome == report.end() || !outcome->is_number_integer() || *outcome == 2) return settled(0);
        return settled(outcome->get<int>() + 1 == static_cast<int>(peer) ? 12 : -12);
    };
    if (op == "ranked_forfeit") {
        // The first forfeit stands. If both players give up, the earlier one gets -15 each time
        // they ask and the other gets +15, whatever the order of later calls.
        if (m.forfeitBy.empty()) m.forfeitBy = user;
        return settled(m.forfeitBy == user ? -15 : 15);
    }
    if (op == "ranked_report") {
        // The check comes before the report is stored, so a disputed report leaves no trace and
        // the sender can report again. Two reports without a digest agree, since both read as "".
        for (const auto &[other, report] : m.reports)
            if (other != user && Text(report, "digest") != Text(args, "digest")) return Json{{"state", "disputed"}};
        // Must be read before the next line stores the report, or the first report would already
        // be answered "already_applied". A repeat replaces the stored report and is settled by the
        // new arguments.
        const bool again = m.reports.count(user) != 0;
        m.reports[user] = args;
        Json answer = byReport(args);
        if (again) answer["state"] = "already_applied";
        return answer;
    }
    // A heartbeat.
    if (!m.forfeitBy.empty()) return settled(m.forfeitBy == user ? -15 : 15);
    // A forfeit has been dealt with above and outranks any report. Here only the sender's own
    // report counts; one from the opponent alone still gives "waiting".
    auto own = m.reports.find(user);
    return own != m.reports.end() ? byReport(own->second) : Json{{"state", "waiting"}};
}

// Returns false, with `out` untouched and nothing logged, when the operation is left to the
// caller. True means `out` holds the answer, which may be an error object. The lock is held from
// the log entry to the end, pushes included, so calls are handled one at a time.
bool FakeRoomService::Answer(const std::string &op, const Json &args, const std::string &user, Json &out,
                             const Push &push) {
    if (std::find_if(std::begin(kOps), std::end(kOps), [&](const char *o) { return op == o; }) == std::end(kOps))
        return false;
    std::lock_guard<std::mutex> guard(lock_);
    // A signal without a room member to reach is the plain relay of the worker API.
    if (op == "signal" && (!args.is_object() || !args.contains("to") || Text(args, "generation").empty())) return false;
    // Steady clock time, so the logged values serve for measuring the gap between calls and not as
    // a date.
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // Logged before it is handled, with a null answer that the end of this method fills in. The
    // turn credentials rely on this order, as their number is the length of the log.
    calls_[op].push_back({user, args, ms, Json()});

    if (op == "create") {
        // Leaving comes first: it may erase a room, which could invalidate a reference to the new
        // one, and if done later it would take the player out of the room just created.
        Leave(user, push);
        Room &room = NewRoom(args);
        room.members.push_back({user, room.nextPeer++, Text(args, "name"), "player"});
        out = Descriptor(room, user);
    } else if (op == "join") {
        std::string code = Text(args, "code");
        // The code is matched in upper case, so typed lower case works. The cast to unsigned char
        // is needed because toupper is undefined for negative values other than EOF.
        for (char &c : code) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        Room *room = code.size() == 6 ? RoomByCode(code) : nullptr;
        std::string role = Text(args, "role") == "spectator" ? "spectator" : "player";
        int players = 0;
        if (room)
            for (const Member &m : room->members) players += m.role == "player";
        // The order decides which error a client sees when several apply: code length, unknown
        // room, differing content, then space. A duel takes two players, but spectators may join
        // up to the capacity, so with the default of 8 there is room for six beside them.
        if (code.size() != 6) out = Error("BAD_CODE");
        else if (!room) out = Error("ROOM_NOT_FOUND");
        else if (Text(args, "content") != Text(room->profile, "content")) out = Error("INCOMPATIBLE_DATA");
        else if (room->members.size() >= Capacity(room->profile) ||
                 (Text(room->profile, "mode") == "duel" && role == "player" && players >= 2))
            out = Error("ROOM_FULL");
        else {
            room->members.push_back({user, room->nextPeer++, Text(args, "name"), role});
            out = Descriptor(*room, user);
            Notify(*room, user, push);
        }
    } else if (op == "queue" || op == "ranked_queue") {
        bool ranked = op == "ranked_queue";
        std::string queue = Text(args, "wire") + "|" + Text(args, "rules");
        // A partner must be another user with the same wire, the same rules and the same ranked
        // flag. The search runs from the front, so the longest waiting match is taken.
        auto other = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting &w) {
            return w.user != user && w.queue == queue && w.ranked == ranked;
        });
        if (other == waiting_.end()) {
            // Queueing again replaces the player's earlier entries and puts the new one at the
            // back, so a player cannot stand in the list twice.
            std::erase_if(waiting_, [&](const Waiting &w) { return w.user == user; });
            waiting_.push_back({user, queue, args, ranked});
            out = Json{{"state", "waiting"}};
        } else {
            // Copied before the erase, which invalidates `other`. The waiting player's profile
            // then shapes the room and that player joins first, taking the lower peer number.
            Waiting first = *other;
            waiting_.erase(other);
            Room &room = NewRoom(first.profile);
            room.ranked = ranked;
            room.members.push_back({first.user, room.nextPeer++, Text(first.profile, "name"), "player"});
            room.members.push_back({user, room.nextPeer++, Text(args, "name"), "player"});
            out = Descriptor(room, user);
            // The second player has the descriptor as the answer; the first, who was told
            // "waiting", learns of the match from this push or a later "get".
            Notify(room, user, push);
        }
    } else if (op == "get") {
        Room *room = RoomOf(user);
        bool waits = std::any_of(waiting_.begin(), waiting_.end(), [&](const Waiting &w) { return w.user == user; });
        // A room outranks a waiting entry, so a client polling with "get" sees the match as soon
        // as it is made.
        out = room ? Descriptor(*room, user) : waits ? Json{{"state", "waiting"}} : Error("ROOM_NOT_FOUND");
    } else if (op == "voice") {
        // Direct voice's rendezvous: two players with the same token meet in a voice room.
        const std::string token = Text(args, "token");
        Room *room = nullptr;
        for (Room &r : rooms_)
            for (const Member &m : r.members)
                if (m.user == user && Text(r.profile, "token") == token) room = &r;
        const std::string queue = std::string(kVoiceQueue) + token;
        auto other = std::find_if(waiting_.begin(), waiting_.end(),
                                  [&](const Waiting &w) { return w.user != user && w.queue == queue; });
        // Asking again after the match returns the same room instead of queueing the player once
        // more.
        if (room) {
            out = Descriptor(*room, user);
        } else if (token.size() != 64) {
            out = Error("BAD_TOKEN");
        } else if (other == waiting_.end()) {
            // Removes only the entry for this token, unlike "queue", so asking for voice does not
            // cost the player a place in a match queue.
            std::erase_if(waiting_, [&](const Waiting &w) { return w.user == user && w.queue == queue; });
            waiting_.push_back({user, queue, args, false});
            out = Json{{"state", "waiting"}};
        } else {
            Waiting first = *other;
            waiting_.erase(other);
            // The token goes into the profile so that the lookup above can find this room on the
            // next call.
            Room &voice = NewRoom(Json{{"mode", "voice"}, {"token", token}, {"wire", kVoiceWire}});
            voice.members.push_back({first.user, voice.nextPeer++, Text(first.profile, "name"), "player"});
            voice.members.push_back({user, voice.nextPeer++, Text(args, "name"), "player"});
            out = Descriptor(voice, user);
            Notify(voice, user, push);
        }
    } else if (op == "lease") {
        // Only membership is checked; no expiry is kept, so a room does not lapse when leases
        // stop.
        out = RoomOf(user) ? Json{{"state", "leased"}} : Error("ROOM_NOT_FOUND");
    } else if (op == "leave") {
        Leave(user, push);
        out = Json{{"state", "left"}};
    } else if (op == "cancel") {
        // Drops waiting entries in all queues, voice too, but leaves a room the player is already
        // in.
        std::erase_if(waiting_, [&](const Waiting &w) { return w.user == user; });
        out = Json{{"state", "cancelled"}};
    } else if (op == "signal") {
        // The room named by its generation: a player may be in a duel room and its voice room.
        Room *room = nullptr;
        for (Room &r : rooms_)
            if (r.generation == Text(args, "generation"))
                for (const Member &m : r.members)
                    if (m.user == user) room = &r;
        // `from` is looked up in the member list and not taken from the arguments. If it stays 0,
        // the sender is not in that room and the signal is refused.
        unsigned to = Peer(args, "to"), from = 0;
        const Member *target = nullptr;
        if (room)
            for (const Member &m : room->members) {
                if (m.user == user) from = m.peer;
                if (m.peer == to) target = &m;
            }
        if (!target || !from) {
            out = Error("PEER_NOT_FOUND");
        } else {
            Json body{{"generation", room->generation},
                      {"from", from},
                      {"to", to},
                      {"channel", Text(args, "channel")},
                      {"kind", Text(args, "kind")},
                      {"body", args.contains("body") ? args["body"] : Json::object()}};
            // Polling does not remove signals, so the limit covers the room's whole life. Past 256
            // a signal is no longer kept and takes no cursor number, but it is still pushed if the
            // relay is on.
            if (room->signals.size() < kSignalsKept) room->signals.push_back({room->nextCursor++, target->user, body});
            if (relaySignals_) push(target->user, Json{{"event", "krv.signal"}, {"body", body}});
            out = Json{{"state", "sent"}};
        }
    } else if (op == "get_signals") {
        Room *room = RoomOf(user);
        unsigned after = Peer(args, "after");
        if (!room || room->generation != Text(args, "generation")) {
            out = Error("ROOM_NOT_FOUND");
        } else {
            Json signals = Json::array();
            // Starts at `after`, so an empty answer leaves the client's position unchanged.
            unsigned cursor = after;
            for (const KeptSignal &k : room->signals) {
                if (k.cursor <= after || k.to != user) continue;
                // Stopping before the cursor moves lets the next call carry on where this one
                // ended. With cursors 1 to 40 addressed to the user and "after" 0, the first
                // answer holds 1 to 32 with cursor 32, the next 33 to 40.
                if (signals.size() >= kSignalsPerGet) break;
                signals.push_back(k.body);
                cursor = k.cursor;
            }
            out = Json{{"signals", signals}, {"cursor", cursor}};
        }
    } else if (op == "turn_credentials") {
        // The log already includes this call, so the first credential is "secret-1" and each later
        // one differs, which lets a test tell a refreshed set from an old one. The username takes
        // the last four characters of the user id, or all of a shorter one.
        out = Json{{"state", "ready"},
                   {"hostname", "turn.loop.test"},
                   {"udp_port", 3478},
                   {"expires_at", static_cast<long long>(time(nullptr)) + turnLife_},
                   {"username", "turn-" + user.substr(user.size() > 4 ? user.size() - 4 : 0)},
                   {"credential", "secret-" + std::to_string(calls_[op].size())}};
    } else if (op == "counts") {
        std::string wire = Text(args, "wire");
        // Rebuilds the key the way "queue" does, so the two must change together. Ranked and
        // unranked entries are counted alike.
        auto count = [&](const std::string &rules) {
            return std::count_if(waiting_.begin(), waiting_.end(),
                                 [&](const Waiting &w) { return w.queue == wire + "|" + rules; });
        };
        if (wire == "krv-p2p-2") out = Json{{"T2", count("T2")}, {"T5", count("T5")}, {"F6", count("F6")}};
        else
            out = Json{{"S", count("S")},
                       {"T", count("T")},
                       {"D10", count("D10")},
                       {"D15", count("D15")},
                       {"D20", count("D20")}};
    } else if (op == "public_rooms") {
        Json rows = Json::array();
        for (const Room &room : rooms_) {
            // Only lobbies whose profile has "listed" set to true appear; full ones are shown too,
            // with occupancy equal to capacity.
            if (Text(room.profile, "mode") != "lobby" || !Flag(room.profile, "listed")) continue;
            rows.push_back(Json{{"code", room.code},
                                {"name", Text(room.profile, "name")},
                                {"kind", Text(room.profile, "rules") == "public-tournament" ? 1 : 0},
                                {"occupancy", room.members.size()},
                                {"capacity", Capacity(room.profile)}});
        }
        out = Json{{"rooms", rows}};
    } else if (op == "profile_card_get") {
        out = Card(user);
    } else if (op == "profile_card_save") {
        if (!args.contains("card") || !args["card"].is_object()) {
            out = Error("BAD_REQUEST");
        } else {
            Json card = Card(user);
            // Only these keys are taken over, and only if present, so a partial save keeps the
            // rest. "media" is not among them: pictures change through MediaAnswer alone.
            for (const char *key : {"name_color", "background", "decoration", "name_rgb", "banner_rgb"})
                if (args["card"].contains(key)) card[key] = args["card"][key];
            cards_[user] = card;
            out = card;
        }
    } else if (op == "ranked_status") {
        out = !rankedStatus_.is_null() ? rankedStatus_
                                       : Json{{"enabled", true},
                                              {"season", "Season 1"},
                                              {"rating", 1500},
                                              {"wins", 3},
                                              {"losses", 1},
                                              {"scoring", "streak"},
                                              {"streak_wins", 2},
                                              {"streak_points", 40},
                                              {"forfeit_penalty", 15},
                                              {"monthly_reset", true},
                                              {"ranked_rocks", false},
                                              {"zorvanes", 2},
                                              {"collection_position", 12},
                                              {"next_reset_at", "2027-01-01T00:00:00Z"}};
    } else if (op == "ranked_top") {
        if (!rankedTop_.is_null()) {
            out = rankedTop_;
        } else {
            Json rows = Json::array();
            // Seven fixed rows from best to worst: the first has rating 2000 with 20 wins and 0
            // losses, the last 1700 with 14 wins and 6 losses.
            for (int i = 0; i < 7; i++)
                rows.push_back(Json{{"name", "Rival " + std::to_string(i + 1)},
                                    {"rating", 2000 - 50 * i},
                                    {"wins", 20 - i},
                                    {"losses", i},
                                    {"zorvanes", i % 8}});
            out = Json{{"season", "Season 1"}, {"updated_at", "2026-12-19T12:00:00Z"}, {"entries", rows}};
        }
    } else if (op == "nickname_get") {
        auto it = nicknames_.find(user);
        out = it != nicknames_.end() ? Json{{"state", "ready"}, {"name", it->second}} : Json{{"state", "required"}};
    } else if (op == "nickname_set") {
        std::string name = Text(args, "name");
        // Where char is signed, bytes from 0x80 up are negative and fail the first test, so only
        // printable ASCII passes there.
        bool printable = std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c != 0x7F; });
        // The comparison is exact, including case. The player's own entry is skipped so that
        // saving the same name again succeeds.
        bool taken = std::any_of(nicknames_.begin(), nicknames_.end(),
                                 [&](const auto &e) { return e.first != user && e.second == name; });
        if (name.empty() || name.size() > 19 || !printable) out = Error("INVALID_NICKNAME");
        else if (taken) out = Error("NICKNAME_TAKEN");
        else {
            nicknames_[user] = name;
            out = Json{{"state", "ready"}, {"name", name}};
        }
    } else if (op == "profile_media_save" || op == "profile_media_get") {
        out = MediaAnswer(op, args, user);
    } else if (op == "quelm_tube_list" || op == "quelm_tube_like" || op == "quelm_tube_view" ||
               op == "quelm_tube_fetch" || op == "quelm_tube_preview_get") {
        out = CatalogueAnswer(op, args, user);
    } else if (op.rfind("ranked_", 0) == 0 || op == "quick_rock" || op.rfind("quelm_tube_", 0) == 0 ||
               op == "match_report") {
        // The prefix tests above match broadly, so this branch has to stay behind those for
        // "ranked_queue", "ranked_status", "ranked_top" and the catalogue. Moved earlier, it would
        // send them to RankedAnswer, where an unknown operation is treated as a heartbeat.
        out = RankedAnswer(op, args, user);
    } else if (op == "presence") {
        // Going inactive stores false instead of removing the entry, hence the count of true
        // values. A missing "active" also means offline.
        present_[user] = Flag(args, "active");
        out = Json{{"online", std::count_if(present_.begin(), present_.end(), [](const auto &e) { return e.second; })}};
    }
    // The lock has been held since the entry was added, so the last one is still this call's.
    calls_[op].back().answer = out;
    return true;
}

}  // namespace loopkit
