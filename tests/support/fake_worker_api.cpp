// The fake worker API (see fake_worker_api.h). All its state sits under one lock; answers to the
// socket are pushed to the connection, which sends them between its reads.
#include "fake_worker_api.h"

#include <cstdio>

namespace loopkit {
namespace {
// Plays the worker API for HTTP requests and websocket messages from one in-memory state. Http
// logs each request, then tries the fixed path answers, the sign-in and token paths, and last the
// command paths. A sign-in there makes the access token that "authenticate" needs in Ws, which
// ties the connection to a user before its commands count. Commands from both sides meet in
// Answer, which tries fixed answers, then the room service, then a plain acknowledgement. Answer,
// Session, ByAccess and PushUser take no lock themselves and rely on Http or Ws holding lock_.
constexpr int kConnectionsMax = 512;

// Without a '?' find gives npos and the whole path stays; "/v5/api?x=1" becomes "/v5/api".
std::string Bare(const std::string &path) { return path.substr(0, path.find('?')); }

// The header is looked up in lower case and the "Bearer " prefix must match exactly. Anything else
// gives an empty token, which ByAccess refuses.
std::string Bearer(const Request &request) {
    auto it = request.headers.find("authorization");
    const std::string prefix = "Bearer ";
    if (it == request.headers.end() || it->second.rfind(prefix, 0) != 0) return "";
    return it->second.substr(prefix.size());
}

// Takes a failed parse too: a discarded value is no object, so it reads as empty, like a missing
// or non-string key.
std::string Text(const nlohmann::json &j, const char *key) {
    if (!j.is_object()) return "";
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

Reply Of(int status, const nlohmann::json &body) { return Reply{status, body.dump()}; }
}  // namespace

FakeWorkerApi::FakeWorkerApi(const TestPki *tls) : tls_(tls != nullptr) {
    server_ = std::make_unique<LoopServer>(LoopServer::Kind::Mixed, tls);
    server_->SetConnectionsMax(kConnectionsMax);
    server_->SetHandler([this](const Request &r) { return Http(r); });
    server_->SetWsHandler([this](int conn, const WsMessage &m) { Ws(conn, m); });
}

// The server's threads call back into this object (and through server_): they end before either
// goes.
FakeWorkerApi::~FakeWorkerApi() {
    // reset() clears the pointer before it deletes the server, so a handler still running then
    // would push through null. Stop has to come first.
    if (server_) server_->Stop();
    server_.reset();
}

std::string FakeWorkerApi::Host() const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(server_->Port());
}

std::string FakeWorkerApi::UserId(int n) {
    char id[40];
    // Twelve padded digits: 7 ends in "000000000007". The id is 36 characters and its terminator,
    // within the 40.
    snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    return id;
}

// While false, a good "authenticate" also leaves the socket unregistered, so its later commands
// are logged but not carried out.
void FakeWorkerApi::SetReady(bool answerReady) {
    std::lock_guard<std::mutex> guard(lock_);
    ready_ = answerReady;
}

// Held commands are dropped before Answer: they are counted and logged but change no room. "ping"
// and "authenticate" still work.
void FakeWorkerApi::SetHoldReplies(bool hold) {
    std::lock_guard<std::mutex> guard(lock_);
    hold_ = hold;
}

void FakeWorkerApi::SetDropOnAuthenticate(bool drop) {
    std::lock_guard<std::mutex> guard(lock_);
    dropOnAuth_ = drop;
}

int FakeWorkerApi::SignedInSockets() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(socketUser_.size());
}

// The status reaches HTTP callers only; a socket reply carries just the body.
void FakeWorkerApi::SetAnswer(const std::string &op, int status, Json body) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_[op] = {status, std::move(body)};
}

void FakeWorkerApi::SetPathAnswer(const std::string &path, int status, Json body) {
    std::lock_guard<std::mutex> guard(lock_);
    pathAnswers_[path] = {status, std::move(body)};
}

void FakeWorkerApi::AddProjectSession(const std::string &refresh, const std::string &user) {
    std::lock_guard<std::mutex> guard(lock_);
    projectRefresh_[refresh] = user;
}

void FakeWorkerApi::RevokeRefresh() {
    std::lock_guard<std::mutex> guard(lock_);
    // Access tokens stay valid, and so do the project endpoint's refresh tokens.
    for (Account &a : accounts_) a.refresh = "revoked";
}

void FakeWorkerApi::PushAll(const Json &message) {
    std::vector<int> conns;
    {
        // The list is fixed before the first push, so a socket that signs in later misses this
        // message.
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto &[conn, user] : socketUser_) conns.push_back(conn);
    }
    for (int conn : conns) server_->Push(conn, WsMessage{message.dump(), false});
}

void FakeWorkerApi::DropSockets() {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto &[conn, user] : socketUser_) server_->Drop(conn);
    socketUser_.clear();
}

int FakeWorkerApi::Count(const std::string &path) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

int FakeWorkerApi::SocketCount(const std::string &op) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = socketCounts_.find(op);
    return it == socketCounts_.end() ? 0 : it->second;
}

std::vector<nlohmann::json> FakeWorkerApi::Bodies(const std::string &path) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = bodies_.find(path);
    return it == bodies_.end() ? std::vector<Json>{} : it->second;
}

std::vector<nlohmann::json> FakeWorkerApi::SocketMessages() const {
    std::lock_guard<std::mutex> guard(lock_);
    return socketMessages_;
}

int FakeWorkerApi::Accounts() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(accounts_.size());
}

std::vector<std::string> FakeWorkerApi::Tokens() const {
    std::lock_guard<std::mutex> guard(lock_);
    return issued_;
}

// Replaces both tokens, so the account's former pair stops matching, while sockets already signed
// in stay tied to their user. The counter is shared with the project endpoint: after access-1 and
// refresh-1, a project refresh hands out number 2.
nlohmann::json FakeWorkerApi::Session(Account &account) {
    tokens_++;
    account.access = "access-" + std::to_string(tokens_);
    account.refresh = "refresh-" + std::to_string(tokens_);
    issued_.insert(issued_.end(), {account.access, account.refresh});
    return Json{{"user", {{"id", account.user}}}, {"access_token", account.access}, {"refresh_token", account.refresh}};
}

// The pointer leads into accounts_ and is good only until an account is added, as growth may move
// the elements.
FakeWorkerApi::Account *FakeWorkerApi::ByAccess(const std::string &token) {
    if (token.empty()) return nullptr;
    for (Account &a : accounts_)
        if (a.access == token) return &a;
    return nullptr;
}

void FakeWorkerApi::PushUser(const std::string &user, const Json &message) {
    for (const auto &[conn, other] : socketUser_)
        if (other == user) server_->Push(conn, WsMessage{message.dump(), false});
}

// A command's answer; "signal" is relayed to every other account's sockets unless it names a room
// member.
nlohmann::json FakeWorkerApi::Answer(const std::string &op, const Json &args, const std::string &user, int &status) {
    status = 200;
    // A fixed answer hides the command from the room service, which neither logs it nor changes a
    // room.
    if (auto it = answers_.find(op); it != answers_.end()) {
        status = it->second.first;
        return it->second.second;
    }
    Json answer;
    // The callback runs with lock_ held, hence PushUser: a std::mutex can't be locked again by the
    // same thread.
    if (rooms_.Answer(op, args, user, answer, [this](const std::string &to, const Json &m) { PushUser(to, m); }))
        return answer;
    if (op == "signal") {
        // Arguments that are no object become an empty one, and "from" overwrites whatever the
        // sender put there.
        Json body = args.is_object() ? args : Json::object();
        body["from"] = user;
        Json event{{"event", "krv.signal"}, {"body", body}};
        for (const auto &[conn, other] : socketUser_)
            if (other != user) server_->Push(conn, WsMessage{event.dump(), false});
    }
    return Json{{"ok", true}, {"op", op}};
}

Reply FakeWorkerApi::Http(const Request &request) {
    std::lock_guard<std::mutex> guard(lock_);
    std::string path = Bare(request.path);
    // Parsing without exceptions turns a bad or empty body into a discarded value. It is counted
    // and logged before the fixed answers, so overridden paths show up in Count and Bodies too.
    Json body = Json::parse(request.body, nullptr, false);
    counts_[path]++;
    bodies_[path].push_back(body);
    if (auto it = pathAnswers_.find(path); it != pathAnswers_.end()) return Of(it->second.first, it->second.second);
    if (path == "/v5/auth/start") {
        // The number comes from all accounts, including exchanged ones that carry a project user
        // id: after one start and one exchange, the next start gets UserId(3).
        accounts_.push_back({UserId(static_cast<int>(accounts_.size()) + 1), "", ""});
        return Of(200, Session(accounts_.back()));
    }
    if (path == "/v5/auth/refresh") {
        std::string refresh = Text(body, "refresh_token");
        // A refresh token works once, since Session replaces it; sending it again gets the 401.
        for (Account &a : accounts_)
            if (!refresh.empty() && a.refresh == refresh) return Of(200, Session(a));
        return Of(401, Json{{"error", "AUTH_REQUIRED"}});
    }
    if (path == "/auth/v1/token") {
        auto it = projectRefresh_.find(Text(body, "refresh_token"));
        if (it == projectRefresh_.end()) return Of(400, Json{{"error_code", "refresh_token_not_found"}});
        // The user is copied out first because erase invalidates the iterator. The old refresh
        // token is gone afterwards, but earlier project access tokens can still be exchanged.
        std::string user = it->second;
        projectRefresh_.erase(it);
        tokens_++;
        std::string access = "project-access-" + std::to_string(tokens_);
        std::string refresh = "project-refresh-" + std::to_string(tokens_);
        projectRefresh_[refresh] = user;
        projectAccess_[access] = user;
        issued_.insert(issued_.end(), {access, refresh});
        return Of(200, Json{{"access_token", access}, {"refresh_token", refresh}, {"user", {{"id", user}}}});
    }
    if (path == "/v5/auth/exchange") {
        auto it = projectAccess_.find(Text(body, "access_token"));
        if (it == projectAccess_.end()) return Of(401, Json{{"error", "AUTH_REQUIRED"}});
        // A project user seen before gets the same account back with new tokens, so repeated
        // exchanges add no accounts.
        for (Account &a : accounts_)
            if (a.user == it->second) return Of(200, Session(a));
        accounts_.push_back({it->second, "", ""});
        return Of(200, Session(accounts_.back()));
    }
    if (path == "/v5/api" || path == "/v5/profile/media" || path == "/v5/quelm-tube/replay" ||
        path == "/v5/quelm-tube/preview") {
        Account *account = ByAccess(Bearer(request));
        if (!account) return Of(401, Json{{"error", "AUTH_REQUIRED"}});
        int status = 200;
        // The operation is read from the body on all four paths; the path itself doesn't choose
        // it.
        Json args = body.is_object() && body.contains("args") ? body["args"] : Json::object();
        Json answer = Answer(Text(body, "op"), args, account->user, status);
        return Of(status, answer);
    }
    return Of(404, Json{{"error", "NOT_FOUND"}});
}

void FakeWorkerApi::Ws(int conn, const WsMessage &message) {
    if (message.binary) return;
    // Answered before the lock and the log, so pings appear in neither SocketMessages nor
    // SocketCount.
    if (message.bytes == "ping") {
        server_->Push(conn, WsMessage{"pong", false});
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    Json m = Json::parse(message.bytes, nullptr, false);
    socketMessages_.push_back(m);
    std::string op = Text(m, "op");
    socketCounts_[op]++;
    if (op == "authenticate") {
        if (dropOnAuth_) {
            server_->Drop(conn);
            return;
        }
        Account *account = ByAccess(Text(m, "access_token"));
        // A bad token gets silence, not an error, and the connection stays open.
        if (!account || !ready_) return;
        socketUser_[conn] = account->user;
        server_->Push(conn, WsMessage{Json{{"event", "krv.ready"}, {"body", {{"user", account->user}}}}.dump(), false});
        return;
    }
    auto user = socketUser_.find(conn);
    // The object check also protects the value() calls below, which throw on anything else.
    if (user == socketUser_.end() || hold_ || !m.is_object()) return;
    int status = 200;
    Json args = m.contains("args") ? m["args"] : Json::object();
    Json body = Answer(op, args, user->second, status);
    // Echoes the command's "consumer" and "serial", 0 when absent, so the client can match the
    // reply. Events that Answer pushed go out ahead of it.
    Json reply{{"event", "reply"}, {"consumer", m.value("consumer", 0)}, {"serial", m.value("serial", 0u)}, {"body", body}};
    server_->Push(conn, WsMessage{reply.dump(), false});
}

}  // namespace loopkit
