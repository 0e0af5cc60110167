// A fake backend project on the loopback kit: the anonymous sign-in ("/auth/v1/signup", the
// refresh-token grant of "/auth/v1/token"), the remote procedures under "/rest/v1/rpc/" and the
// realtime websocket ("/realtime/v1/websocket": channel join, heartbeat, token updates and
// broadcasts to joined inbox channels). Accounts are made on demand; a "signal" call is relayed
// to the other accounts' inboxes as a "krv.signal" broadcast. And a route server that publishes
// route documents signed with a test key.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "loop_server.h"
#include "online/route_signer.h"

namespace loopkit {

class FakeProject {
public:
    using Json = nlohmann::json;
    // `index` 0 or 1 keeps the two projects' keys, user ids and tokens apart.
    FakeProject(const TestPki *tls, int index);
    ~FakeProject();

    // The host and publishable key settings that point the client here.
    std::string Host() const;
    std::string Key() const;
    LoopServer &Server() { return *server_; }
    // Account n's user id (n from 1) and channel topic.
    std::string User(int n) const;
    static std::string Topic(const std::string &user) { return "realtime:krv:inbox:" + user; }

    // Sign-in: the "expires_in" of the answers (null: left out); a path's fixed answer (without
    // its query; status 0: no answer at all) until cleared; a session known by its refresh token;
    // every access token handed out so far refused from now on.
    void SetExpiresIn(Json seconds);
    void SetPathAnswer(const std::string &path, int status, Json body);
    void ClearPathAnswer(const std::string &path);
    void AddSession(const std::string &refresh, const std::string &user);
    void ExpireAccess();

    // Remote calls, named by operation ("turn_credentials", "ranked_" and the ranked operation,
    // else "p_op"): a fixed answer (status 0: no answer at all), and a hook that sees each call
    // before it is answered (on the server's thread, the fake unlocked).
    void SetAnswer(const std::string &op, int status, Json body);
    void ClearAnswer(const std::string &op);
    void SetCallHook(std::function<void(const std::string &op, const Json &args)> hook);

    // Realtime: how joins are answered (Silent: held until AnswerJoins, which accepts the valid
    // ones or refuses all), broadcasts to a user's joined channels, a raw message to every
    // connection, dropped connections.
    enum class JoinMode { Ok, Error, Silent };
    void SetJoinMode(JoinMode mode);
    void AnswerJoins(bool ok = true);
    void Broadcast(const std::string &user, const std::string &event, const Json &body);
    void PushAll(const WsMessage &message);
    void DropSockets();

    // Logs.
    int Count(const std::string &path) const;  // HTTP requests by path without its query
    std::vector<Json> Bodies(const std::string &path) const;
    std::vector<std::string> Calls() const;  // remote calls by operation, in order
    std::vector<Json> CallArgs() const;      // their arguments, in order
    struct Frame {
        int conn;
        Json message;
    };
    std::vector<Frame> Frames() const;  // realtime messages received, in order
    int Sockets() const;                // realtime connections opened
    int JoinedChannels() const;
    int Accounts() const;
    std::vector<std::string> Tokens() const;  // every token handed out, in order

private:
    struct Account {
        std::string user;
        std::string access;
        std::string refresh;
    };
    struct Channel {
        std::string topic;
        std::string user;
    };
    struct HeldJoin {
        int conn;
        Json reply;
        Channel channel;
        bool valid;
    };
    Reply Http(const Request &request);
    void Ws(int conn, const WsMessage &message);
    Json Session(Account &account);
    Account *ByAccess(const std::string &token);
    Json JoinReply(const Json &message, bool ok) const;
    void BroadcastLocked(const std::string &user, const std::string &event, const Json &body);

    mutable std::mutex lock_;
    std::unique_ptr<LoopServer> server_;
    int index_;
    Json expiresIn_ = 3600;
    JoinMode joinMode_ = JoinMode::Ok;
    int tokens_ = 0;
    std::vector<std::string> issued_;
    std::vector<std::string> expired_;
    std::vector<Account> accounts_;
    std::map<std::string, std::pair<int, Json>> pathAnswers_;
    std::map<std::string, std::pair<int, Json>> answers_;
    std::function<void(const std::string &, const Json &)> hook_;
    std::map<int, Channel> channels_;
    std::vector<HeldJoin> held_;
    std::map<std::string, int> counts_;
    std::map<std::string, std::vector<Json>> bodies_;
    std::vector<std::string> calls_;
    std::vector<Json> callArgs_;
    std::vector<Frame> frames_;
};

// The route server: "/route.json" over TLS, a document signed with the test key (or nothing: 404).
class FakeRoute {
public:
    using Json = nlohmann::json;
    explicit FakeRoute(const TestPki *tls);
    // The "online_route_url" and "online_route_key" settings for this server and its key.
    std::string Url() const;
    std::string KeySetting() const;
    // Signs and serves `payload`; Withdraw serves 404 again.
    void Publish(const Json &payload);
    void Withdraw();
    // The signed document of a payload, as the server would serve it.
    std::string Document(const Json &payload) const { return signer_.Envelope(payload.dump()); }
    int Fetches() const;

private:
    RouteSigner signer_;
    LoopServer server_;
};

}  // namespace loopkit
