// A fake worker API on the loopback kit: the sign-in paths ("/v5/auth/start", "refresh",
// "exchange"), "/v5/api" and the three large-transfer paths over HTTP(S), the "/v5/socket"
// websocket ("authenticate" -> "krv.ready", replies, pushed events) and a project token endpoint
// for the exchange path. Accounts are made on demand; "signal" is relayed to the other accounts'
// sockets as "krv.signal" (to one room member when it names one). Rooms, profiles, the ranked
// board, nicknames and presence are the room service's (fake_room_service.h). Counters by path
// and by socket operation.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_room_service.h"
#include "loop_server.h"

namespace loopkit {

class FakeWorkerApi {
public:
    using Json = nlohmann::json;
    // `tls` null: plain HTTP (loopback only).
    explicit FakeWorkerApi(const TestPki *tls);
    ~FakeWorkerApi();

    // The host setting that points the client here.
    std::string Host() const;
    LoopServer &Server() { return *server_; }

    // Behaviour.
    void SetReady(bool answerReady);                       // "krv.ready" after a good "authenticate"
    void SetHoldReplies(bool hold);                        // socket commands get no reply
    void SetDropOnAuthenticate(bool drop);                 // "authenticate" ends the connection
    void SetAnswer(const std::string &op, int status, Json body);  // a command's answer (both ways)
    void SetPathAnswer(const std::string &path, int status, Json body);  // overrides a path's logic
    // A project session the token endpoint knows: its refresh token and user id.
    void AddProjectSession(const std::string &refresh, const std::string &user);
    // Known refresh tokens stop working (the next "/v5/auth/refresh" is 401 AUTH_REQUIRED).
    void RevokeRefresh();
    // Pushes an event to every socket signed in (all accounts).
    void PushAll(const Json &message);
    void DropSockets();
    // The room and profile operations (answers given with SetAnswer come first).
    FakeRoomService &Rooms() { return rooms_; }

    // Counters and logs.
    int Count(const std::string &path) const;  // HTTP requests by path without its query
    int SocketCount(const std::string &op) const;
    std::vector<Json> Bodies(const std::string &path) const;
    std::vector<Json> SocketMessages() const;  // JSON messages received, in order
    int Accounts() const;
    int SignedInSockets() const;
    std::vector<std::string> Tokens() const;  // every access and refresh token handed out, in order

    // An account's user id (n from 1).
    static std::string UserId(int n);

private:
    struct Account {
        std::string user;
        std::string access;
        std::string refresh;
    };
    Reply Http(const Request &request);
    void Ws(int conn, const WsMessage &message);
    Json Session(Account &account);
    Json Answer(const std::string &op, const Json &args, const std::string &user, int &status);
    Account *ByAccess(const std::string &token);
    void PushUser(const std::string &user, const Json &message);  // with lock_ held

    mutable std::mutex lock_;
    std::unique_ptr<LoopServer> server_;
    bool tls_;
    bool ready_ = true;
    bool hold_ = false;
    bool dropOnAuth_ = false;
    int tokens_ = 0;
    std::vector<std::string> issued_;
    std::vector<Account> accounts_;
    std::map<std::string, std::pair<int, Json>> answers_;
    std::map<std::string, std::pair<int, Json>> pathAnswers_;
    std::map<std::string, std::string> projectRefresh_;  // refresh token -> user
    std::map<std::string, std::string> projectAccess_;   // access token -> user
    std::map<int, std::string> socketUser_;              // connection -> user
    std::map<std::string, int> counts_;
    std::map<std::string, int> socketCounts_;
    std::map<std::string, std::vector<Json>> bodies_;
    std::vector<Json> socketMessages_;
    FakeRoomService rooms_;
};

}  // namespace loopkit
