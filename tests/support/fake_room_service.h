// The room and profile operations of the fake worker API: duel, lobby and tag rooms (create, join
// by code, watch, queue and ranked queue with matching, get, lease, leave, cancel, counts), signals
// between members ("krv.signal" to the named peer, kept for "get_signals" with a cursor) and room
// changes ("krv.room" to the other members), TURN credentials, the public room directory, profile
// cards, the ranked status and leaderboard, nicknames and presence; a ranked match's report,
// heartbeats and forfeit (settled from the room's members: the winner gains 12, a forfeit costs
// 15), rock proofs, the shared replay and its clip, and match reports; profile pictures (saved,
// removed from the card, read back by id) and the replay catalogue (list, like, view, fetch and
// the preview clip of each shared replay). Tag rooms' descriptors also
// carry their room id and host member (1, the first member), and their codes only the tag
// alphabet's letters. Accounts are the worker API's users; events go out through
// the push function the fake gives. Direct voice's "voice" pairs two players who send the same
// token into a voice room (descriptor "wire" "krv-voice-direct-1", to each: the answer to the
// second, "krv.room" to the first); its "signal", "lease" and "leave" are the rooms' own. Every
// call is logged by operation.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace loopkit {

class FakeRoomService {
public:
    using Json = nlohmann::json;
    // Sends an event message to every socket of `user`.
    using Push = std::function<void(const std::string &user, const Json &message)>;

    // True when `op` is one of the service's; its answer goes to `out`.
    bool Answer(const std::string &op, const Json &args, const std::string &user, Json &out, const Push &push);

    // Behaviour.
    void SetRankedStatus(Json body);  // the "ranked_status" answer (a default one otherwise)
    void SetRankedTop(Json body);     // the "ranked_top" answer
    void SetTurnLifeSeconds(long seconds);
    // Signals are relayed (false: only kept for "get_signals", as a lost realtime message).
    void SetRelaySignals(bool relay);
    // A shared replay in the catalogue: its two players, its record (the "quelm_tube_fetch"
    // answer) and its preview clip as base64 (empty: none). Shared replays come first.
    void AddClip(const std::string &id, const std::string &playerA, const std::string &playerB, Json record,
                 const std::string &gif);

    // Logs: every call of `op` (user, arguments, when it came in steady clock ms, and the answer
    // given), in order.
    struct Call {
        std::string user;
        Json args;
        long long ms = 0;
        Json answer;
    };
    std::vector<Call> Calls(const std::string &op) const;
    // The room code a user holds (empty when none).
    std::string CodeOf(const std::string &user) const;

private:
    struct Member {
        std::string user;
        unsigned peer;
        std::string name;
        std::string role;
    };
    struct KeptSignal {
        unsigned cursor;
        std::string to;  // the addressed member's user
        Json body;
    };
    struct Room {
        std::string id;
        std::string generation;
        std::string code;
        Json profile;
        std::vector<Member> members;
        unsigned nextPeer = 1;
        bool ranked = false;
        std::vector<KeptSignal> signals;
        unsigned nextCursor = 1;
    };
    struct Waiting {
        std::string user;
        std::string queue;  // wire and rules
        Json profile;
        bool ranked;
    };
    Json Descriptor(const Room &room, const std::string &user) const;
    Room *RoomOf(const std::string &user);
    Room *RoomByCode(const std::string &code);
    Room &NewRoom(const Json &profile);
    void Notify(const Room &room, const std::string &except, const Push &push) const;
    void Leave(const std::string &user, const Push &push);
    Json Card(const std::string &user) const;
    Json RankedAnswer(const std::string &op, const Json &args, const std::string &user);
    // A ranked match by generation: each user's report and who forfeited.
    struct RankedMatch {
        std::map<std::string, Json> reports;
        std::string forfeitBy;
    };

    mutable std::mutex lock_;
    std::vector<Room> rooms_;
    std::vector<Waiting> waiting_;
    unsigned roomsMade_ = 0;
    std::map<std::string, Json> cards_;
    std::map<std::string, std::string> nicknames_;
    std::map<std::string, bool> present_;
    std::map<std::string, std::vector<Call>> calls_;
    Json rankedStatus_;
    Json rankedTop_;
    long turnLife_ = 3600;
    bool relaySignals_ = true;
    std::map<std::string, RankedMatch> rankedMatches_;
    // Pictures by id (each a media object with its "id").
    std::map<std::string, Json> media_;
    unsigned mediaMade_ = 0;
    struct Clip {
        std::string id, players[2];
        Json record;
        std::string gif;
        std::vector<std::string> likedBy;
        int views = 0;
    };
    std::vector<Clip> clips_;
    Clip &ClipOf(const std::string &id);
    Json MediaAnswer(const std::string &op, const Json &args, const std::string &user);
    Json CatalogueAnswer(const std::string &op, const Json &args, const std::string &user);
};

}  // namespace loopkit
